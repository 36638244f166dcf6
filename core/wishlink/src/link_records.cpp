/*
 * Converts the records passed on the wish link between in-memory structs and little-endian byte
 * payloads, and gives each message code its direction and payload kind. Each encoder fills a
 * zero-filled Writer buffer of the record's full size at fixed offsets, so unused text room stays
 * zero. Each decoder first checks the payload size against a fixed size or against the counts in
 * its header, then reads with a Reader that does no checks of its own. Texts are UTF-16LE in fixed
 * rooms, cut to one unit less than the room on the way out. Login data travels as a
 * slash-separated key:value text that FormatLoginText builds and ParseLoginText reads back.
 */
#include "wishlink/link_records.h"

#include <algorithm>
#include <limits>

namespace wishlink {
namespace {

// Fixed-size output buffer written at absolute offsets, low byte first; offsets are not checked,
// so each encoder sizes it for its whole record up front.
class Writer {
public:
    explicit Writer(std::size_t size) : out_(size, 0) {}
    // Stores v little-endian: 0x01020304 at offset 0 gives the bytes 04 03 02 01.
    void U32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_[at + i] = std::uint8_t(v >> (8 * i));
    }
    void I64(std::size_t at, std::int64_t v) {
        // Writes the two's complement bytes, so -2 becomes FE followed by seven FF bytes.
        const auto u = std::uint64_t(v);
        for (int i = 0; i < 8; ++i) out_[at + i] = std::uint8_t(u >> (8 * i));
    }
    // At most units - 1 units and a zero (the rest of the room stays zero).
    void Text(std::size_t at, std::u16string_view text, std::size_t units) {
        // The units - 1 cap keeps at least one zero unit in the room, which Reader::Text takes as
        // the end; units must be at least 1.
        const std::size_t n = std::min(text.size(), units - 1);
        for (std::size_t i = 0; i < n; ++i) {
            // Each UTF-16 unit goes low byte first.
            out_[at + 2 * i] = std::uint8_t(text[i]);
            out_[at + 2 * i + 1] = std::uint8_t(text[i] >> 8);
        }
    }
    // Moves the buffer out, leaving the Writer moved-from, so call it once, last.
    Bytes Take() { return std::move(out_); }

private:
    Bytes out_;
};

// Reads inside a payload whose size has been checked by the caller.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : d_(data) {}
    std::uint32_t U32(std::size_t at) const {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(d_[at + i]) << (8 * i);
        return v;
    }
    // Reassembles the eight bytes and reinterprets them as two's complement, the inverse of
    // Writer::I64.
    std::int64_t I64(std::size_t at) const {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(d_[at + i]) << (8 * i);
        return std::int64_t(v);
    }
    // Up to the first zero unit, never past the room of `units`.
    std::u16string Text(std::size_t at, std::size_t units) const {
        std::u16string s;
        for (std::size_t i = 0; i < units; ++i) {
            // A full room with no zero unit yields all of its units, 64 for a 64-unit name.
            const char16_t c = char16_t(d_[at + 2 * i] | (d_[at + 2 * i + 1] << 8));
            if (c == 0) break;
            s.push_back(c);
        }
        return s;
    }

private:
    // Borrowed view; the payload must outlive the Reader.
    std::span<const std::uint8_t> d_;
};

// Total payload size of a header plus counted records, in 64 bits: two
// 32-bit counts times a record size cannot overflow it.
std::uint64_t Counted(std::uint64_t header, std::uint64_t count, std::uint64_t record) {
    // For example 8 + 2 * 144 = 296 bytes for a money payload with two records.
    return header + count * record;
}

// Reads an optional sign and the digits after it, stopping at the first other unit; no digits
// gives 0, so "x" and "" yield 0 and "12ab" yields 12.
std::int64_t LeadingNumber(std::u16string_view v) {
    std::size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) negative = v[i++] == u'-';
    std::uint64_t n = 0;
    constexpr std::uint64_t kLimit = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) {
        n = n * 10 + std::uint64_t(v[i] - u'0');
        // A negative value may reach kLimit + 1 so that -9223372036854775808 can map to the int64
        // minimum below.
        if (n > kLimit) n = kLimit + (negative ? 1 : 0);
    }
    if (negative) return n > kLimit ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(n);
    return std::int64_t(std::min(n, kLimit));
}

// Clamps to the int32 range: 5000000000 becomes 2147483647 and -5000000000 becomes -2147483648.
std::int32_t Narrow32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(v);
}

// ASCII-only lower-casing; every other unit is compared as it is.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Case-insensitive prefix test used to match login keys, so "UID:" matches "uid:".
bool StartsNoCase(std::u16string_view s, std::u16string_view key) {
    if (s.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (Lower(s[i]) != Lower(key[i])) return false;
    return true;
}

// to_string emits only ASCII digits and '-', so widening each byte gives the same text in UTF-16.
std::u16string Decimal(std::int64_t v) {
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

// Codes without a dedicated layout, unknown ones included, carry the four-word args record.
Payload PayloadOf(std::uint32_t code) {
    switch (code) {
    case WISH_CD_FUND_MONEY: return Payload::Money;
    case WISH_CD_TASK_FINISHED: return Payload::TaskFinished;
    case WISH_CD_LOGIN: return Payload::Login;
    // Both item codes share the counted item record layout.
    case WISH_CD_WISH_ITEMS:
    case WISH_CD_WISH_PROGRESS: return Payload::Items;
    default: return Payload::Args;
    }
}

// Codes in the wish range go lobby to wish except the listed ones, which go the other way; codes
// outside the range give false.
bool IsLobbyToWish(std::uint32_t code) {
    switch (code) {
    case WISH_CD_WISH_EXIT:
    case WISH_CD_WISH_ITEMS:
    case WISH_CD_WISH_PROGRESS:
    case WISH_CD_LOBBY_ACTION:
    case WISH_CD_TASK_DETAILS:
    case WISH_CD_AWARD_CENTER:
    case WISH_CD_GUEST_LOGOUT: return false;
    default: return code >= kFirstWishCode && code <= kLastWishCode;
    }
}

// Sixteen bytes: the four words at offsets 0, 4, 8 and 12.
Bytes EncodeArgs(const WishCopyArgs& args) {
    Writer w(kArgsBytes);
    for (std::size_t i = 0; i < 4; ++i) w.U32(4 * i, args.words[i]);
    return w.Take();
}

Bytes EncodeMoney(const WishMoneyLists& lists) {
    // Header of two 32-bit counts, then every record of first followed by every record of second;
    // the decoder splits them again by the first count.
    Writer w(8 + kMoneyRecordBytes * (lists.first.size() + lists.second.size()));
    w.U32(0, std::uint32_t(lists.first.size()));
    w.U32(4, std::uint32_t(lists.second.size()));
    std::size_t at = 8;
    for (const auto* list : {&lists.first, &lists.second}) {
        for (const WishMoney& m : *list) {
            // Record layout: currency at 0, four zero bytes, amount at 8, name from 16 to the
            // record end.
            w.U32(at, std::uint32_t(m.currency));
            w.I64(at + 8, m.amount);
            w.Text(at + 16, m.name, kMoneyNameUnits);
            at += kMoneyRecordBytes;
        }
    }
    return w.Take();
}

Bytes EncodeTaskFinished(const WishTaskFinished& t) {
    Writer w(kTaskFinishedBytes);
    // Signed fields are stored as 32-bit two's complement, so -2 becomes FE FF FF FF.
    const std::int32_t values[] = {t.taskId, t.goalId, t.finished, t.progress, t.finalValue};
    for (std::size_t i = 0; i < 5; ++i) w.U32(4 * i, std::uint32_t(values[i]));
    return w.Take();
}

Bytes EncodeItems(const std::vector<WishItem>& items) {
    // Count header, then records holding goalId at 0, total at 4, name at 8, picture at 136, state
    // at 648 and done at 652.
    Writer w(4 + kItemRecordBytes * items.size());
    w.U32(0, std::uint32_t(items.size()));
    std::size_t at = 4;
    for (const WishItem& item : items) {
        w.U32(at, item.goalId);
        w.U32(at + 4, item.total);
        w.Text(at + 8, item.name, kItemNameUnits);
        w.Text(at + 136, item.picture, kItemPictureUnits);
        w.U32(at + 648, item.state);
        w.U32(at + 652, item.done);
        at += kItemRecordBytes;
    }
    return w.Take();
}

// Variable-length UTF-16LE with one zero unit appended: "ab" gives 61 00 62 00 00 00.
Bytes EncodeText(std::u16string_view text) {
    Bytes out;
    out.reserve(2 * (text.size() + 1));
    for (char16_t c : text) {
        out.push_back(std::uint8_t(c));
        out.push_back(std::uint8_t(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::optional<WishCopyArgs> DecodeArgs(std::span<const std::uint8_t> data) {
    // Any other length, shorter or longer, is rejected.
    if (data.size() != kArgsBytes) return std::nullopt;
    const Reader r(data);
    WishCopyArgs args;
    for (std::size_t i = 0; i < 4; ++i) args.words[i] = r.U32(4 * i);
    return args;
}

std::optional<WishMoneyLists> DecodeMoney(std::span<const std::uint8_t> data) {
    // Both counts must be readable before the total size can be checked.
    if (data.size() < 8) return std::nullopt;
    const Reader r(data);
    const std::uint64_t first = r.U32(0);
    const std::uint64_t second = r.U32(4);
    // Sizes are compared in 64 bits, so counts whose 32-bit sum or product would wrap cannot match
    // a small payload; the exact match also bounds every Reader access below.
    if (Counted(8, first + second, kMoneyRecordBytes) != data.size()) return std::nullopt;
    WishMoneyLists lists;
    std::size_t at = 8;
    // Records with an index below the first count go to the first list, the rest to the second.
    for (std::uint64_t i = 0; i < first + second; ++i, at += kMoneyRecordBytes) {
        WishMoney m;
        m.currency = std::int32_t(r.U32(at));
        m.amount = r.I64(at + 8);
        m.name = r.Text(at + 16, kMoneyNameUnits);
        (i < first ? lists.first : lists.second).push_back(std::move(m));
    }
    return lists;
}

std::optional<WishTaskFinished> DecodeTaskFinished(std::span<const std::uint8_t> data) {
    // Exactly five 32-bit fields.
    if (data.size() != kTaskFinishedBytes) return std::nullopt;
    const Reader r(data);
    WishTaskFinished t;
    t.taskId = std::int32_t(r.U32(0));
    t.goalId = std::int32_t(r.U32(4));
    t.finished = std::int32_t(r.U32(8));
    t.progress = std::int32_t(r.U32(12));
    t.finalValue = std::int32_t(r.U32(16));
    return t;
}

std::optional<std::vector<WishItem>> DecodeItems(std::span<const std::uint8_t> data) {
    if (data.size() < 4) return std::nullopt;
    const Reader r(data);
    const std::uint64_t n = r.U32(0);
    // Exact match against 4 + n * record size in 64 bits; it bounds the reads below and keeps
    // reserve from being asked for more records than the payload holds.
    if (Counted(4, n, kItemRecordBytes) != data.size()) return std::nullopt;
    std::vector<WishItem> items;
    items.reserve(std::size_t(n));
    std::size_t at = 4;
    for (std::uint64_t i = 0; i < n; ++i, at += kItemRecordBytes) {
        WishItem item;
        item.goalId = r.U32(at);
        item.total = r.U32(at + 4);
        item.name = r.Text(at + 8, kItemNameUnits);
        item.picture = r.Text(at + 136, kItemPictureUnits);
        item.state = r.U32(at + 648);
        item.done = r.U32(at + 652);
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<std::u16string> DecodeText(std::span<const std::uint8_t> data) {
    // At least the zero unit must fit, and a payload with half a unit is rejected.
    if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
    std::u16string s;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        // Bytes after the first zero unit are ignored.
        if (c == 0) return s;
        s.push_back(c);
    }
    return std::nullopt;  // no terminating zero inside the record
}

// Keys come in the fixed order ParseLoginText expects; the string fields are inserted as they are,
// so a '/' in one would end that value early when parsed.
std::u16string FormatLoginText(const WishLogin& l) {
    return u"uid:" + Decimal(l.userId) + u"/pwd:" + l.password + u"/mytoken:" + Decimal(l.token) +
           u"/myaccount:" + l.account + u"/nettype:" + Decimal(l.netType) + u"/platform:" + Decimal(l.platform) +
           u"/logintype:" + Decimal(l.loginType);
}

// Keys must appear in exactly this order, each right after the previous value; matching stops at
// the first key that is missing or out of place. Fields already read stay in out even when false
// is returned, and found, when not null, receives how many keys matched.
bool ParseLoginText(std::u16string_view text, WishLogin& out, int* found) {
    static constexpr std::u16string_view kKeys[] = {u"uid:",      u"pwd:",     u"mytoken:",  u"myaccount:",
                                                    u"nettype:",  u"platform:", u"logintype:"};
    std::u16string rest(text);
    // The added slash ends the last value, so each value ends at the next slash.
    rest.push_back(u'/');
    std::u16string_view r = rest;
    int n = 0;
    for (std::u16string_view key : kKeys) {
        if (!StartsNoCase(r, key)) break;
        r.remove_prefix(key.size());
        const std::size_t slash = r.find(u'/');  // the appended one at the latest
        const std::u16string_view value = r.substr(0, slash);
        r.remove_prefix(slash + 1);
        switch (n) {
        case 0: out.userId = LeadingNumber(value); break;
        case 1: out.password.assign(value); break;
        case 2: out.token = LeadingNumber(value); break;
        case 3: out.account.assign(value); break;
        // The narrow fields take the clamped leading number, so "nettype:x" gives 0.
        case 4: out.netType = Narrow32(LeadingNumber(value)); break;
        case 5: out.platform = Narrow32(LeadingNumber(value)); break;
        case 6: out.loginType = Narrow32(LeadingNumber(value)); break;
        }
        ++n;
    }
    if (found) *found = n;
    return n == 7;
}

// Keeps the low 32 bits of the handle.
std::uint32_t HandleWord(std::uintptr_t handle) { return std::uint32_t(handle); }

// Sign-extends through int32: 0xFFFFFFFE becomes the pointer-width value of -2, while 0x00010FA2
// stays as it is.
std::uintptr_t WordHandle(std::uint32_t word) {
    return std::uintptr_t(std::intptr_t(std::int32_t(word)));
}

}  // namespace wishlink
