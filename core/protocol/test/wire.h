// Test helpers for message classes: packets and value streams encoded by
// hand (not by the codec's writer), and reading and writing a class through
// the real codec.
#pragma once

#include "protocol/cmd_base.h"
#include "wirepack/wirepack.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wiretest {

using Bytes = std::vector<std::uint8_t>;

// "00 00 00 0C 63 68" -> bytes; anything but hex digits is ignored.
inline Bytes hex(const std::string& s) {
    Bytes out;
    int hi = -1;
    for (char c : s) {
        const int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0) continue;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(std::uint8_t(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

// Bytes as spaced hex, for readable comparisons.
inline std::string ToHex(const Bytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t x : b) {
        if (!s.empty()) s.push_back(' ');
        s.push_back(digits[x >> 4]);
        s.push_back(digits[x & 15]);
    }
    return s;
}

inline void be32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
}
inline void be64(Bytes& b, std::uint64_t v) {
    for (int s = 56; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
}
inline Bytes utf16(const std::u16string& s, bool big_endian) {
    Bytes b;
    for (char16_t c : s) {
        const std::uint8_t lo = std::uint8_t(c), hi = std::uint8_t(c >> 8);
        b.push_back(big_endian ? hi : lo);
        b.push_back(big_endian ? lo : hi);
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// A typed value stream, value by value.
class Stream {
public:
    Stream() = default;
    explicit Stream(const Bytes& start) : b_(start) {}
    Stream& i32(std::int32_t v) { b_.push_back(2); be32(b_, std::uint32_t(v)); return *this; }
    Stream& i64(std::int64_t v) { b_.push_back(3); be64(b_, std::uint64_t(v)); return *this; }
    Stream& wtext(const std::u16string& s, bool big_endian = false) {
        return counted(big_endian ? 5 : 4, utf16(s, big_endian));
    }
    Stream& text(const std::string& s) {
        Bytes d(s.begin(), s.end());
        d.push_back(0);
        return counted(6, d);
    }
    Stream& bin(const Bytes& d) { return counted(1, d); }
    Stream& raw(const Bytes& d) { b_.insert(b_.end(), d.begin(), d.end()); return *this; }
    // Drops the last n bytes (a value cut short by the end of the data).
    Stream& cut(std::size_t n) { b_.resize(b_.size() - n); return *this; }
    const Bytes& bytes() const { return b_; }
    operator Bytes() const { return b_; }

private:
    Stream& counted(std::uint8_t type, const Bytes& d) {
        b_.push_back(type);
        be32(b_, std::uint32_t(d.size()));
        b_.insert(b_.end(), d.begin(), d.end());
        return *this;
    }
    Bytes b_;
};

// A packet, field by field, in the order given.
class Packet {
public:
    Packet(std::uint16_t kind, std::uint16_t id) : kind_(kind), id_(id) {}
    Packet& i32(std::uint8_t f, std::int32_t v) { Bytes d; be32(d, std::uint32_t(v)); return put(f, 2, d); }
    Packet& i64(std::uint8_t f, std::int64_t v) { Bytes d; be64(d, std::uint64_t(v)); return put(f, 3, d); }
    Packet& wtext(std::uint8_t f, const std::u16string& s, bool big_endian = false) {
        return put(f, big_endian ? 5 : 4, utf16(s, big_endian));
    }
    Packet& text(std::uint8_t f, const std::string& s) {
        Bytes d(s.begin(), s.end());
        d.push_back(0);
        return put(f, 6, d);
    }
    Packet& bin(std::uint8_t f, const Bytes& d) { return put(f, 1, d); }
    Packet& put(std::uint8_t f, std::uint8_t type, const Bytes& d) {
        body_.push_back(f);
        body_.push_back(type);
        be32(body_, std::uint32_t(d.size()));
        body_.insert(body_.end(), d.begin(), d.end());
        return *this;
    }
    Bytes bytes() const {
        Bytes p;
        be32(p, std::uint32_t(12 + body_.size()));
        p.insert(p.end(), {0x63, 0x68, 0, 0});
        p.push_back(std::uint8_t(kind_ >> 8));
        p.push_back(std::uint8_t(kind_));
        p.push_back(std::uint8_t(id_ >> 8));
        p.push_back(std::uint8_t(id_));
        be32(p, 0);
        p.insert(p.end(), body_.begin(), body_.end());
        return p;
    }
    operator Bytes() const { return bytes(); }

private:
    std::uint16_t kind_;
    std::uint16_t id_;
    Bytes body_;
};

// The packet that a message object writes.
inline Bytes Written(const protocol::CMD_base& msg) {
    wirepack::MsgRef<wirepack::IMsgWriter> w(wirepack::NewMsgWriter());
    msg.ToWriter(w.get());
    w->Serialize();
    const auto* p = static_cast<const std::uint8_t*>(w->GetBuffer());
    return Bytes(p, p + w->GetLength());
}

// Parses a packet and reads it into `msg`; false when either refuses.
inline bool Read(protocol::CMD_base& msg, const Bytes& packet) {
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    if (!r->Parse(packet.data())) return false;
    return msg.FromReader(r.get());
}

}  // namespace wiretest
