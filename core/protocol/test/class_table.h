// A table of message classes, one row a class: its name and each field's
// id, type and read rule, written out by hand apart from the classes' own
// field tables, so the two check each other. CheckClass builds a full
// packet from a row and verifies, for one class:
//   - the full packet is read and written back byte for byte (round trip);
//   - another header kind is accepted, unless the class checks its kind;
//   - another id is refused;
//   - each field missing, of another type, or (numbers) of another length is
//     refused or accepted as its rule says;
//   - the members hold the values of their fields (the class's own check).
#pragma once

#include "wire.h"

#include "protocol/cmd_base.h"
#include "wirepack/wirepack.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wiretest {

// What the reader does with a field that is missing or of another type.
enum class Rule {
    Req,       // missing: refused; other type or length: refused
    Opt,       // missing: accepted; other type: accepted
    OptTyped,  // missing: accepted; other type or length: refused
    PresOnly,  // missing: refused; other type: accepted
    OptTypeOnly,  // missing: accepted; other type refused, other length accepted
};

struct FieldRow {
    std::uint8_t id;
    std::uint8_t type;  // wirepack::MsgFieldType
    Rule rule;
    Bytes data;
};

// The value a field gets unless the table names one.
inline std::int32_t v32(std::uint8_t id) { return 1000 + id; }
inline std::int64_t v64(std::uint8_t id) { return 0x100000000LL + id; }
inline std::u16string vtext(std::uint8_t id) {
    std::u16string s = u"t";
    for (char c : std::to_string(id)) s.push_back(char16_t(c));
    return s + u"牛";
}

inline FieldRow I32(std::uint8_t id, Rule rule = Rule::Req, std::optional<std::int32_t> v = {}) {
    Bytes d;
    be32(d, std::uint32_t(v.value_or(v32(id))));
    return {id, wirepack::FT_INT32, rule, d};
}
inline FieldRow I64(std::uint8_t id, Rule rule = Rule::Req, std::optional<std::int64_t> v = {}) {
    Bytes d;
    be64(d, std::uint64_t(v.value_or(v64(id))));
    return {id, wirepack::FT_INT64, rule, d};
}
inline FieldRow WT(std::uint8_t id, Rule rule = Rule::Req, std::optional<std::u16string> v = {}) {
    return {id, wirepack::FT_UTF16LE, rule, utf16(v.value_or(vtext(id)), false)};
}
inline FieldRow BIN(std::uint8_t id, Rule rule, const Bytes& stream) {
    return {id, wirepack::FT_BINARY, rule, stream};
}

struct ClassRow {
    const char* name;
    std::uint16_t kind;
    std::uint16_t id;
    std::function<std::unique_ptr<protocol::CMD_base>()> make;
    std::vector<FieldRow> fields;  // ascending ids
    std::function<void(const protocol::CMD_base&)> check;
    bool kind_checked = false;  // the reader refuses another header kind
};

// A class entry; `check` receives the object read from the full packet.
template <class C>
ClassRow Class(const char* name, std::vector<FieldRow> fields,
                std::function<void(const C&)> check = nullptr) {
    ClassRow s{name, C::kKind, C::kId, [] { return std::make_unique<C>(); }, std::move(fields), nullptr};
    if (check) s.check = [check](const protocol::CMD_base& m) { check(static_cast<const C&>(m)); };
    return s;
}

inline Bytes Build(std::uint16_t kind, std::uint16_t id, const std::vector<FieldRow>& fields,
                   int skip = -1, const FieldRow* replace = nullptr) {
    Packet p(kind, id);
    for (const FieldRow& f : fields) {
        if (f.id == skip) continue;
        if (replace && f.id == replace->id) p.put(f.id, replace->type, replace->data);
        else p.put(f.id, f.type, f.data);
    }
    return p.bytes();
}

// The same field with another type: numbers swap widths, the rest become i32.
inline FieldRow OtherType(const FieldRow& f) {
    if (f.type == wirepack::FT_INT32) return I64(f.id, f.rule, 5);
    return I32(f.id, f.rule, 5);
}

// A reader that reports one field with another length than it holds (a
// codec that parses packets never hands one out, but the classes check).
class LengthLiar final : public wirepack::IMsgReader {
public:
    LengthLiar(wirepack::IMsgReader* inner, std::uint8_t id, std::uint32_t len) : in_(inner), id_(id), len_(len) {}
    bool Parse(const void* p) override { return in_->Parse(p); }
    std::uint16_t GetKind() override { return in_->GetKind(); }
    std::uint16_t GetId() override { return in_->GetId(); }
    std::uint32_t MessageSerial() override { return in_->MessageSerial(); }
    bool HasField(std::uint8_t id) override { return in_->HasField(id); }
    std::uint8_t GetFieldType(std::uint8_t id) override { return in_->GetFieldType(id); }
    std::uint32_t GetFieldLen(std::uint8_t id) override { return id == id_ ? len_ : in_->GetFieldLen(id); }
    const wirepack::wchar16* GetWText(std::uint8_t id) override { return in_->GetWText(id); }
    std::int32_t GetInt32(std::uint8_t id) override { return in_->GetInt32(id); }
    std::int64_t GetInt64(std::uint8_t id) override { return in_->GetInt64(id); }
    const char* GetText(std::uint8_t id) override { return in_->GetText(id); }
    const void* GetBinary(std::uint8_t id) override { return in_->GetBinary(id); }
    long Release() override { return 1; }
    long AddRef() override { return 1; }
    wirepack::IMsgWriter* GetWriter() override { return in_->GetWriter(); }
    bool FromText(char* text) override { return in_->FromText(text); }
    std::uint32_t GetPacketLength() override { return in_->GetPacketLength(); }
    const void* GetPacketData() override { return in_->GetPacketData(); }

private:
    wirepack::IMsgReader* in_;
    std::uint8_t id_;
    std::uint32_t len_;
};

inline bool ReadWithLength(protocol::CMD_base& msg, const Bytes& packet, std::uint8_t id, std::uint32_t len) {
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    if (!r->Parse(packet.data())) return false;
    LengthLiar liar(r.get(), id, len);
    return msg.FromReader(&liar);
}

inline void CheckClass(const ClassRow& c) {
    SCOPED_TRACE(c.name);
    const Bytes full = Build(c.kind, c.id, c.fields);
    {
        auto m = c.make();
        EXPECT_EQ(m->kind, c.kind);
        EXPECT_EQ(m->id, c.id);
        ASSERT_TRUE(Read(*m, full)) << "full packet refused";
        EXPECT_EQ(ToHex(Written(*m)), ToHex(full)) << "written back differently";
        if (c.check) c.check(*m);
    }
    {
        auto m = c.make();
        EXPECT_EQ(Read(*m, Build(std::uint16_t(c.kind ^ 0x5A5A), c.id, c.fields)), !c.kind_checked)
            << "another kind";
        EXPECT_FALSE(Read(*m, Build(c.kind, std::uint16_t(c.id + 1), c.fields))) << "another id accepted";
    }
    for (const FieldRow& f : c.fields) {
        SCOPED_TRACE("field " + std::to_string(f.id));
        const bool missing_ok = f.rule == Rule::Opt || f.rule == Rule::OptTyped || f.rule == Rule::OptTypeOnly;
        const bool other_type_ok = f.rule == Rule::Opt || f.rule == Rule::PresOnly;
        auto m = c.make();
        EXPECT_EQ(Read(*m, Build(c.kind, c.id, c.fields, f.id)), missing_ok) << "missing";
        const FieldRow other = OtherType(f);
        m = c.make();
        EXPECT_EQ(Read(*m, Build(c.kind, c.id, c.fields, -1, &other)), other_type_ok) << "other type";
        if (f.type == wirepack::FT_INT32 || f.type == wirepack::FT_INT64) {
            m = c.make();
            const std::uint32_t wrong = f.type == wirepack::FT_INT32 ? 3 : 4;
            EXPECT_EQ(ReadWithLength(*m, full, f.id, wrong), other_type_ok || f.rule == Rule::OptTypeOnly)
                << "other length";
        }
    }
}

}  // namespace wiretest
