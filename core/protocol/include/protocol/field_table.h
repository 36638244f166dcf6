// Field tables: one description of a message class's fields, from which its
// reader and its writer both follow.
//
// A class lists its steps in `static auto Fields()`, in the order of its
// table. Reading runs the steps in that order and stops at the first refusal
// (members stored before it keep their new values); writing runs them all.
// The codec serializes fields in ascending id whatever order they are added.
//
//   field(id, &C::member)            one scalar field; the member's type picks
//                                    the wire type (see FieldCodec)
//     .optional()                    read without checks: absent gives 0 / empty
//     .if_present()                  read only when present, without checks
//     .if_present_checked()          read only when present; a wrong type or
//                                    length refuses the message
//     .le_only()                     a text must be FT_UTF16LE
//     .type_only()                   check the type but not the length
//     .present_only()                must be present; type and length unchecked
//     .nonzero()                     written only when not 0
//   count_of(id, &C::count, &C::list) an i32 count read into its member and
//                                    written as the list's size
//   list(id, &C::vector)             a list of records in one binary field
//     .gated_by(&C::count)           not read while the count is 0
//     .at_most(&C::count)            read at most `count` records
//     .optional() / .if_present()    as for fields (default: required)
//     .lenient()                     a value of another type ends the list
//                                    without refusing the message
//     .write_always()                add the field even for an empty list
//   embed(&C::record, steps...)      steps that work on a member record
//   read_if(pred, steps...)          steps read only when pred(object); always written
//   only_if(pred, steps...)          steps read and written only when pred(object)
//   present(first, last)             fields first..last must all be present
//   require_kind()                   the header kind must equal the object's kind
//   custom(read_fn, write_fn)        hand-written step for a special rule
#pragma once

#include "wirepack/wirepack.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace protocol {

using wirepack::IBuffer4Read;
using wirepack::IBuffer4Write;
using wirepack::IMsgReader;
using wirepack::IMsgWriter;
using wirepack::wchar16;

// Raw bytes of a binary field or stream value.
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Message fields: how a member type travels as one field.

// Copies a UTF-16 text of at most `max_units` units, up to its zero.
std::u16string CopyWText(const wchar16* text, std::size_t max_units);
// Copies a narrow text of at most `max_bytes` bytes, up to its zero.
std::string CopyText(const char* text, std::size_t max_bytes);

template <class T>
struct FieldCodec;  // specialise for further member types

template <>
struct FieldCodec<std::int32_t> {
    static constexpr std::uint32_t kWidth = 4;
    static bool TypeOk(std::uint8_t type, bool) { return type == wirepack::FT_INT32; }
    static void Get(IMsgReader* r, std::uint8_t id, std::int32_t& v) { v = r->GetInt32(id); }
    static void Put(IMsgWriter* w, std::uint8_t id, std::int32_t v) { w->AddInt32(id, v); }
    static bool IsZero(std::int32_t v) { return v == 0; }
};

template <>
struct FieldCodec<std::int64_t> {
    static constexpr std::uint32_t kWidth = 8;
    static bool TypeOk(std::uint8_t type, bool) { return type == wirepack::FT_INT64; }
    static void Get(IMsgReader* r, std::uint8_t id, std::int64_t& v) { v = r->GetInt64(id); }
    static void Put(IMsgWriter* w, std::uint8_t id, std::int64_t v) { w->AddInt64(id, v); }
    static bool IsZero(std::int64_t v) { return v == 0; }
};

// A flag travels as an i32: true exactly when it is 1; written as 1 or 0.
template <>
struct FieldCodec<bool> {
    static constexpr std::uint32_t kWidth = 4;
    static bool TypeOk(std::uint8_t type, bool) { return type == wirepack::FT_INT32; }
    static void Get(IMsgReader* r, std::uint8_t id, bool& v) { v = r->GetInt32(id) == 1; }
    static void Put(IMsgWriter* w, std::uint8_t id, bool v) { w->AddInt32(id, v ? 1 : 0); }
    static bool IsZero(bool v) { return !v; }
};

// UTF-16 text, either byte order unless the table says LE only.
template <>
struct FieldCodec<std::u16string> {
    static constexpr std::uint32_t kWidth = 0;
    static bool TypeOk(std::uint8_t type, bool le_only) {
        return type == wirepack::FT_UTF16LE || (!le_only && type == wirepack::FT_UTF16BE);
    }
    static void Get(IMsgReader* r, std::uint8_t id, std::u16string& v);
    static void Put(IMsgWriter* w, std::uint8_t id, const std::u16string& v) { w->AddWText(id, v.c_str()); }
    static bool IsZero(const std::u16string& v) { return v.empty(); }
};

// Narrow text in the ANSI code page.
template <>
struct FieldCodec<std::string> {
    static constexpr std::uint32_t kWidth = 0;
    static bool TypeOk(std::uint8_t type, bool) { return type == wirepack::FT_TEXT; }
    static void Get(IMsgReader* r, std::uint8_t id, std::string& v);
    static void Put(IMsgWriter* w, std::uint8_t id, const std::string& v) { w->AddText(id, v.c_str()); }
    static bool IsZero(const std::string& v) { return v.empty(); }
};

// Raw bytes kept as they are.
template <>
struct FieldCodec<Bytes> {
    static constexpr std::uint32_t kWidth = 0;
    static bool TypeOk(std::uint8_t type, bool) { return type == wirepack::FT_BINARY; }
    static void Get(IMsgReader* r, std::uint8_t id, Bytes& v);
    static void Put(IMsgWriter* w, std::uint8_t id, const Bytes& v);
    static bool IsZero(const Bytes& v) { return v.empty(); }
};

// How a reader treats a field.
enum class ReadRule : std::uint8_t {
    Required,          // present, of its type and, for numbers, of its width
    Optional,          // read without checks; absent gives 0 or empty
    IfPresent,         // read only when present, without checks
    IfPresentChecked,  // read only when present; a wrong type or width refuses
    PresentOnly,       // must be present; type and width are not checked
};

// True when the field `id` has the type (and, with check_width, the width)
// that `Codec` expects.
template <class Codec>
bool FieldTypeOk(IMsgReader* r, std::uint8_t id, bool le_only, bool check_width) {
    if (!Codec::TypeOk(r->GetFieldType(id), le_only)) return false;
    return !check_width || Codec::kWidth == 0 || r->GetFieldLen(id) == Codec::kWidth;
}

// Applies a read rule: false refuses the message, `*take` says whether the
// value is to be read.
template <class Codec>
bool CheckField(IMsgReader* r, std::uint8_t id, ReadRule rule, bool le_only, bool check_width, bool* take) {
    *take = true;
    switch (rule) {
    case ReadRule::Required:
        return r->HasField(id) && FieldTypeOk<Codec>(r, id, le_only, check_width);
    case ReadRule::Optional:
        return true;
    case ReadRule::PresentOnly:
        return r->HasField(id);
    case ReadRule::IfPresent:
        *take = r->HasField(id);
        return true;
    case ReadRule::IfPresentChecked:
        *take = r->HasField(id);
        return !*take || FieldTypeOk<Codec>(r, id, le_only, check_width);
    }
    return false;
}

template <class M, class T>
struct Field {
    using Codec = FieldCodec<T>;
    std::uint8_t id;
    T M::*member;
    ReadRule rule = ReadRule::Required;
    bool le = false;
    bool width = true;
    bool only_nonzero = false;

    constexpr Field optional() const { return with(&Field::rule, ReadRule::Optional); }
    constexpr Field if_present() const { return with(&Field::rule, ReadRule::IfPresent); }
    constexpr Field if_present_checked() const { return with(&Field::rule, ReadRule::IfPresentChecked); }
    constexpr Field present_only() const { return with(&Field::rule, ReadRule::PresentOnly); }
    constexpr Field le_only() const { return with(&Field::le, true); }
    constexpr Field type_only() const { return with(&Field::width, false); }
    constexpr Field nonzero() const { return with(&Field::only_nonzero, true); }

    bool Read(M& m, IMsgReader* r) const {
        bool take;
        if (!CheckField<Codec>(r, id, rule, le, width, &take)) return false;
        if (take) Codec::Get(r, id, m.*member);
        return true;
    }
    void Write(const M& m, IMsgWriter* w) const {
        if (only_nonzero && Codec::IsZero(m.*member)) return;
        Codec::Put(w, id, m.*member);
    }

private:
    template <class V>
    constexpr Field with(V Field::*what, V value) const {
        Field f = *this;
        f.*what = value;
        return f;
    }
};

template <class M, class T>
constexpr Field<M, T> field(std::uint8_t id, T M::*member) {
    return Field<M, T>{id, member};
}

// ---------------------------------------------------------------------------
// Typed value streams: how a record's values travel inside a binary field.

// One stream value. Every Get answers 0 (read), 1 (no value left) or -1 (a
// value of another type), as the stream does.
template <class T>
struct StreamCodec;  // specialise for further value types

template <>
struct StreamCodec<std::int32_t> {
    static int Get(IBuffer4Read* in, std::int32_t& v) { return in->GetInt32(&v); }
    static void Put(IBuffer4Write* out, std::int32_t v) { out->PutInt32(v); }
};

template <>
struct StreamCodec<std::int64_t> {
    static int Get(IBuffer4Read* in, std::int64_t& v) { return in->GetInt64(&v); }
    static void Put(IBuffer4Write* out, std::int64_t v) { out->PutInt64(v); }
};

// A boolean travels as an int32: true exactly when it is 1.
template <>
struct StreamCodec<bool> {
    static int Get(IBuffer4Read* in, bool& v) {
        std::int32_t x = 0;
        const int rc = in->GetInt32(&x);
        if (rc == 0) v = x == 1;
        return rc;
    }
    static void Put(IBuffer4Write* out, bool v) { out->PutInt32(v ? 1 : 0); }
};

// Texts are copied out at once: the stream points into the message.
template <>
struct StreamCodec<std::u16string> {
    static int Get(IBuffer4Read* in, std::u16string& v);
    static void Put(IBuffer4Write* out, const std::u16string& v) { out->PutWText(v.c_str()); }
};

template <>
struct StreamCodec<std::string> {
    static int Get(IBuffer4Read* in, std::string& v);
    static void Put(IBuffer4Write* out, const std::string& v) { out->PutText(v.c_str()); }
};

template <>
struct StreamCodec<Bytes> {
    static int Get(IBuffer4Read* in, Bytes& v);
    static void Put(IBuffer4Write* out, const Bytes& v);
};

template <class T>
concept StreamValue = requires(IBuffer4Read* in, IBuffer4Write* out, T& v) {
    { StreamCodec<T>::Get(in, v) } -> std::same_as<int>;
    StreamCodec<T>::Put(out, v);
};

// One record of a list. A record type either lists its members in stream
// order in `static auto Values()` (a tuple of member pointers), or is a
// single stream value (a list of plain int64, for instance), or has its own
// specialisation of RecordCodec.
template <class R>
struct RecordCodec {
    // 0 when every value was read, else the first non-zero stream result;
    // the record is then partly filled and is dropped by the list reader.
    static int Read(IBuffer4Read* in, R& rec) {
        if constexpr (StreamValue<R>) {
            return StreamCodec<R>::Get(in, rec);
        } else {
            // Each record takes at least one value, so a list read ends.
            static_assert(std::tuple_size_v<decltype(R::Values())> > 0, "a record needs at least one value");
            int rc = 0;
            std::apply([&](auto... values) {
                (void)(((rc = StreamCodec<std::remove_cvref_t<decltype(rec.*values)>>::Get(in, rec.*values)) == 0) &&
                       ...);
            }, R::Values());
            return rc;
        }
    }
    static void Write(IBuffer4Write* out, const R& rec) {
        if constexpr (StreamValue<R>) {
            StreamCodec<R>::Put(out, rec);
        } else {
            std::apply([&](auto... values) {
                (StreamCodec<std::remove_cvref_t<decltype(rec.*values)>>::Put(out, rec.*values), ...);
            }, R::Values());
        }
    }
};

// Result of reading a list from a stream.
enum class ListEnd : std::uint8_t {
    Complete,   // the data ended (a record cut short is dropped) or the limit was reached
    WrongType,  // a value of another type than expected
    NoStream,   // no stream reader could be made
};

// Reads records from a stream's bytes into `out` (appending) until the data
// ends, a value has another type, or `limit` records were read. Each record
// starts from its default state. Every record takes at least one byte of
// the data, so the vector never grows beyond what the data can hold.
template <class R>
ListEnd ReadRecords(const void* data, std::uint32_t length, std::vector<R>& out,
                    std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    wirepack::MsgRef<IBuffer4Read> in(wirepack::NewReadBuffer());
    if (!in) return ListEnd::NoStream;
    in->Attach(data, length);
    for (std::size_t n = 0; n < limit; ++n) {
        R rec{};
        const int rc = RecordCodec<R>::Read(in.get(), rec);
        if (rc == -1) return ListEnd::WrongType;
        if (rc != 0) break;
        out.push_back(std::move(rec));
    }
    return ListEnd::Complete;
}

// Reads the list in field `id` of a message: the field's bytes as a stream.
template <class R>
ListEnd ReadRecordList(IMsgReader* r, std::uint8_t id, std::vector<R>& out,
                       std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    const void* data = r->GetBinary(id);
    return ReadRecords(data, data ? r->GetFieldLen(id) : 0, out, limit);
}

// Puts the records into one stream; its bytes become binary field `id`.
// An empty list adds no field unless `even_empty` (then a field of 0 bytes,
// which the codec does not send). A stream that cannot be made leaves the
// field out.
template <class R>
void WriteRecordList(IMsgWriter* w, std::uint8_t id, const std::vector<R>& records, bool even_empty = false) {
    if (records.empty()) {
        if (even_empty) w->AddBinary(id, 0, "");
        return;
    }
    wirepack::MsgRef<IBuffer4Write> out(wirepack::NewWriteBuffer());
    if (!out) return;
    for (const R& rec : records) RecordCodec<R>::Write(out.get(), rec);
    w->AddBinary(id, out->GetLength(), out->GetData());
}

// Number of records as an i32 count field carries it.
template <class R>
std::int32_t ListCount(const std::vector<R>& records) {
    constexpr std::size_t kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(records.size() < kMax ? records.size() : kMax);
}

template <class M, class R>
struct ListField {
    std::uint8_t id;
    std::vector<R> M::*member;
    ReadRule rule = ReadRule::Required;
    std::int32_t M::*gate = nullptr;   // not read while this count is 0
    std::int32_t M::*limit = nullptr;  // read at most this many records
    bool tolerant = false;
    bool even_empty = false;

    constexpr ListField optional() const { return with(&ListField::rule, ReadRule::Optional); }
    constexpr ListField if_present() const { return with(&ListField::rule, ReadRule::IfPresent); }
    constexpr ListField if_present_checked() const { return with(&ListField::rule, ReadRule::IfPresentChecked); }
    constexpr ListField gated_by(std::int32_t M::*count) const { return with(&ListField::gate, count); }
    // Gated by the count and read to at most that many records.
    constexpr ListField at_most(std::int32_t M::*count) const {
        return with(&ListField::gate, count).with(&ListField::limit, count);
    }
    constexpr ListField lenient() const { return with(&ListField::tolerant, true); }
    constexpr ListField write_always() const { return with(&ListField::even_empty, true); }

    bool Read(M& m, IMsgReader* r) const {
        if (gate && m.*gate == 0) return true;
        const bool here = r->HasField(id);
        if (!here && (rule == ReadRule::IfPresent || rule == ReadRule::IfPresentChecked)) return true;
        if (rule == ReadRule::PresentOnly && !here) return false;
        const bool checked = rule == ReadRule::Required || rule == ReadRule::IfPresentChecked;
        if (checked && (!here || r->GetFieldType(id) != wirepack::FT_BINARY)) return false;
        // A negative count allows no record.
        const std::size_t most = !limit ? std::numeric_limits<std::size_t>::max()
                                        : m.*limit < 0 ? 0 : static_cast<std::size_t>(m.*limit);
        switch (ReadRecordList(r, id, m.*member, most)) {
        case ListEnd::Complete: return true;
        case ListEnd::WrongType: return tolerant;
        case ListEnd::NoStream: return false;
        }
        return false;
    }
    void Write(const M& m, IMsgWriter* w) const { WriteRecordList(w, id, m.*member, even_empty); }

private:
    template <class V>
    constexpr ListField with(V ListField::*what, V value) const {
        ListField f = *this;
        f.*what = value;
        return f;
    }
};

template <class M, class R>
constexpr ListField<M, R> list(std::uint8_t id, std::vector<R> M::*member) {
    return ListField<M, R>{id, member};
}

// An i32 count: read into its member by the usual rules, written as the
// number of records of its list.
template <class M, class R>
struct CountField {
    Field<M, std::int32_t> count;
    std::vector<R> M::*records;

    constexpr CountField optional() const { return {count.optional(), records}; }
    constexpr CountField if_present() const { return {count.if_present(), records}; }

    bool Read(M& m, IMsgReader* r) const { return count.Read(m, r); }
    void Write(const M& m, IMsgWriter* w) const { FieldCodec<std::int32_t>::Put(w, count.id, ListCount(m.*records)); }
};

template <class M, class R>
constexpr CountField<M, R> count_of(std::uint8_t id, std::int32_t M::*count, std::vector<R> M::*records) {
    return CountField<M, R>{field(id, count), records};
}

// ---------------------------------------------------------------------------
// Running a table.

template <class Obj, class... Steps>
bool ReadSteps(Obj& obj, IMsgReader* r, const std::tuple<Steps...>& steps) {
    return std::apply([&](const auto&... s) { return (s.Read(obj, r) && ...); }, steps);
}

template <class Obj, class... Steps>
void WriteSteps(const Obj& obj, IMsgWriter* w, const std::tuple<Steps...>& steps) {
    std::apply([&](const auto&... s) { (s.Write(obj, w), ...); }, steps);
}

// Steps that work on a member record (PlayerInfo inside a login reply).
template <class M, class Rec, class... Steps>
struct Embedded {
    Rec M::*member;
    std::tuple<Steps...> steps;

    bool Read(M& m, IMsgReader* r) const { return ReadSteps(m.*member, r, steps); }
    void Write(const M& m, IMsgWriter* w) const { WriteSteps(m.*member, w, steps); }
};

template <class M, class Rec, class... Steps>
constexpr Embedded<M, Rec, Steps...> embed(Rec M::*member, Steps... steps) {
    return {member, std::tuple<Steps...>(steps...)};
}

template <class M, class Rec, class... Steps>
constexpr Embedded<M, Rec, Steps...> embed(Rec M::*member, std::tuple<Steps...> steps) {
    return {member, steps};
}

// Steps under a condition on the object. With `gate_writes` the condition
// decides writing too; otherwise the steps are always written.
template <class Pred, class... Steps>
struct Conditional {
    Pred pred;
    bool gate_writes;
    std::tuple<Steps...> steps;

    template <class M>
    bool Read(M& m, IMsgReader* r) const {
        return !pred(std::as_const(m)) || ReadSteps(m, r, steps);
    }
    template <class M>
    void Write(const M& m, IMsgWriter* w) const {
        if (!gate_writes || pred(m)) WriteSteps(m, w, steps);
    }
};

template <class Pred, class... Steps>
constexpr Conditional<Pred, Steps...> read_if(Pred pred, Steps... steps) {
    return {pred, false, std::tuple<Steps...>(steps...)};
}

template <class Pred, class... Steps>
constexpr Conditional<Pred, Steps...> only_if(Pred pred, Steps... steps) {
    return {pred, true, std::tuple<Steps...>(steps...)};
}

// Fields first..last must all be present before their types are checked.
struct PresentRun {
    std::uint8_t first;
    std::uint8_t last;

    template <class M>
    bool Read(M&, IMsgReader* r) const {
        for (unsigned id = first; id <= last; ++id) {
            if (!r->HasField(static_cast<std::uint8_t>(id))) return false;
        }
        return true;
    }
    template <class M>
    void Write(const M&, IMsgWriter*) const {}
};

constexpr PresentRun present(std::uint8_t first, std::uint8_t last) { return {first, last}; }

// The header kind must equal the object's kind.
struct KindCheck {
    template <class M>
    bool Read(M& m, IMsgReader* r) const { return r->GetKind() == m.kind; }
    template <class M>
    void Write(const M&, IMsgWriter*) const {}
};

constexpr KindCheck require_kind() { return {}; }

// A hand-written step for a rule no other step expresses.
template <class M>
struct CustomStep {
    bool (*read)(M& m, IMsgReader* r);
    void (*write)(const M& m, IMsgWriter* w);

    bool Read(M& m, IMsgReader* r) const { return !read || read(m, r); }
    void Write(const M& m, IMsgWriter* w) const {
        if (write) write(m, w);
    }
};

template <class M>
constexpr CustomStep<M> custom(bool (*read)(M&, IMsgReader*), void (*write)(const M&, IMsgWriter*)) {
    return {read, write};
}

// The whole table of a class.
template <class... Steps>
constexpr std::tuple<Steps...> fields(Steps... steps) {
    return std::tuple<Steps...>(steps...);
}

}  // namespace protocol
