/*
 * Implements the message object, whose fields come from the Add calls or from Parse and which
 * Serialize packs back into a big-endian frame. A presence bitmap over 256 ids and a position
 * table find each field directly. Records sit in a fixed first block and then in heap blocks that
 * never move. Parse keeps one copy of the received packet, and long text and binary fields point
 * into that copy until the next Parse detaches them. Integers are held in host order and converted
 * only at the wire.
 */
#include "wirepack/qwirepack.h"

#include "byteorder.h"

#include <bit>
#include <cstring>
#include <new>

namespace wirepack {

namespace {
const std::uint32_t kOrderProbe = 0x12345678;  // first byte 0x78 on a little-endian host
const wchar16 kEmptyW[1] = {0};
}  // namespace

// Reads the lowest-addressed byte of the probe; on a little-endian host this is its low byte.
bool HostIsLittleEndian() noexcept {
    std::uint8_t first;
    std::memcpy(&first, &kOrderProbe, 1);
    return first == 0x78;
}

namespace detail {
std::uint8_t host_utf16_type() noexcept { return HostIsLittleEndian() ? FT_UTF16LE : FT_UTF16BE; }
// Only the two UTF-16 codes can need a swap, and only when they name the byte order opposite to
// the host's.
bool utf16_needs_swap(std::uint8_t type) noexcept {
    return (type == FT_UTF16LE || type == FT_UTF16BE) && type != host_utf16_type();
}
}  // namespace detail

using namespace detail;

QWirepack::QWirepack() noexcept = default;

// Only positions below count_ hold fields, so this frees exactly the owned copies of present
// fields.
QWirepack::~QWirepack() {
    for (unsigned i = 0; i < count_; ++i) free_value(at(i));
}

long QWirepack::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

// The acquire-release decrement makes every holder's earlier writes visible to the thread that
// deletes; AddRef only raises the count and needs no ordering.
long QWirepack::Release() {
    const long left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

QWirepack::Field& QWirepack::at(unsigned pos) noexcept {
    // Positions 0 to 15 are in first_, and later ones fill blocks of 16; for example, position 37
    // maps to block (37-16)/16 = 1, slot 5.
    return pos < kBlock ? first_[pos] : more_[(pos - kBlock) / kBlock][(pos - kBlock) % kBlock];
}

QWirepack::Field* QWirepack::find(std::uint8_t id) noexcept {
    // The top two bits of the id pick the bitmap word and the low six bits pick the bit; for
    // example, id 70 tests bit 6 of word 1.
    if (!(present_[id >> 6] & (std::uint64_t(1) << (id & 63)))) return nullptr;
    return &at(pos_[id]);
}

// An existing id is reused in place after its old value is freed, so adding an id again keeps its
// position and count_ counts distinct ids.
QWirepack::Field& QWirepack::slot(std::uint8_t id) {
    if (Field* f = find(id)) {
        free_value(*f);
        return *f;
    }
    // A new block is pushed exactly when count_ reaches 16, 32, 48 and so on; with one-byte ids,
    // count_ stays at most 256, so each position fits in pos_.
    if (count_ >= kBlock && (count_ - kBlock) % kBlock == 0) more_.push_back(std::make_unique<Field[]>(kBlock));
    const unsigned pos = count_++;
    pos_[id] = static_cast<std::uint8_t>(pos);
    present_[id >> 6] |= std::uint64_t(1) << (id & 63);
    Field& f = at(pos);
    f.id = id;
    f.len = 0;
    f.storage = Storage::Inline;
    return f;
}

void QWirepack::free_value(Field& f) noexcept {
    if (f.storage == Storage::Owned) delete[] f.v.ptr;
    f.storage = Storage::Inline;
    f.len = 0;
}

// Values of up to 8 bytes are copied inline even when borrow is asked; only longer ones are
// borrowed or copied into the fresh array.
void QWirepack::put(std::uint8_t id, std::uint8_t type, const void* data, std::uint32_t len, bool swap16,
                    bool borrow) {
    std::uint8_t* owned = nullptr;
    if (len > sizeof(Field::v.bytes) && !borrow) {
        owned = new std::uint8_t[len];  // before touching the old field: a failed add changes nothing
    }
    Field& f = slot(id);
    f.type = type;
    f.len = len;
    std::uint8_t* dst;
    if (len <= sizeof(f.v.bytes)) {
        f.storage = Storage::Inline;
        dst = f.v.bytes;
    } else if (borrow) {
        f.storage = Storage::Borrowed;
        f.v.ptr = static_cast<std::uint8_t*>(const_cast<void*>(data));
        return;
    } else {
        f.storage = Storage::Owned;
        f.v.ptr = owned;
        dst = owned;
    }
    // A zero-length value has nothing to copy and stays inline.
    if (len == 0) return;
    if (swap16)
        copy_swapped16(dst, static_cast<const std::uint8_t*>(data), len);
    else
        std::memcpy(dst, data, len);
}

std::uint8_t QWirepack::GetFieldType(std::uint8_t id) {
    const Field* f = find(id);
    return f ? f->type : 0;
}

std::uint32_t QWirepack::GetFieldLen(std::uint8_t id) {
    const Field* f = find(id);
    return f ? f->len : 0;
}

// Getters never read past a field's data: a field of another type answers
// 0 or an empty text unless its bytes hold what the getter needs.
const wchar16* QWirepack::GetWText(std::uint8_t id) {
    // Returns the field's own storage, whose zero unit comes from AddWText or from Parse's
    // acceptance check; missing or non-UTF-16 fields give a shared empty text.
    const Field* f = find(id);
    if (!f || (f->type != FT_UTF16LE && f->type != FT_UTF16BE)) return kEmptyW;
    return reinterpret_cast<const wchar16*>(f->data());
}

std::int32_t QWirepack::GetInt32(std::uint8_t id) {
    const Field* f = find(id);
    // Type and length must both match, so a 4-byte binary field still reads as 0.
    if (!f || f->type != FT_INT32 || f->len != 4) return 0;
    std::int32_t v;
    std::memcpy(&v, f->data(), 4);
    return v;
}

std::int64_t QWirepack::GetInt64(std::uint8_t id) {
    const Field* f = find(id);
    if (!f || f->type != FT_INT64 || f->len != 8) return 0;
    std::int64_t v;
    std::memcpy(&v, f->data(), 8);
    return v;
}

const char* QWirepack::GetText(std::uint8_t id) {
    const Field* f = find(id);
    // A text is returned only if a zero byte lies within the field's length, which keeps strlen
    // inside the field.
    if (!f || f->len == 0 || !std::memchr(f->data(), 0, f->len)) return "";
    return reinterpret_cast<const char*>(f->data());
}

const void* QWirepack::GetBinary(std::uint8_t id) {
    const Field* f = find(id);
    // A present field of length 0 still gives a non-null pointer to its inline bytes; only an
    // absent id gives null.
    return f ? f->data() : nullptr;
}

void QWirepack::AddText(std::uint8_t id, const char* text) {
    if (!text) text = "";
    // The stored length counts the terminator; for example, "abc" stores 4 bytes inline.
    put(id, FT_TEXT, text, static_cast<std::uint32_t>(std::strlen(text) + 1));
}

void QWirepack::AddInt32(std::uint8_t id, std::int32_t value) { put(id, FT_INT32, &value, 4); }

void QWirepack::AddInt64(std::uint8_t id, std::int64_t value) { put(id, FT_INT64, &value, 8); }

void QWirepack::AddBinary(std::uint8_t id, std::uint32_t length, const void* data) {
    // A null pointer becomes an empty field, which HasField still reports but Serialize leaves
    // out.
    if (!data) length = 0;
    put(id, FT_BINARY, data, length);
}

void QWirepack::AddWText(std::uint8_t id, const wchar16* text) {
    if (!text) text = kEmptyW;
    std::size_t units = 0;
    while (text[units]) ++units;
    // The text is stored in host order under the matching type code; for example, "hi" takes
    // (2+1)*2 = 6 bytes.
    put(id, host_utf16_type(), text, static_cast<std::uint32_t>((units + 1) * 2));
}

namespace {

// Whether the parser accepts a record of this type and data.
bool accepted(std::uint8_t type, const std::uint8_t* data, std::uint32_t len) {
    switch (type) {
    // A zero-length record of any type is refused, so every parsed field has data.
    case FT_BINARY: return len >= 1;
    case FT_INT32: return len == 4;
    case FT_INT64: return len == 8;
    case FT_UTF16LE:
    case FT_UTF16BE: return len >= 2 && len % 2 == 0 && data[len - 2] == 0 && data[len - 1] == 0;
    case FT_TEXT: return len >= 1 && data[len - 1] == 0;
    default: return false;
    }
}

}  // namespace

// Copies as many bytes as the length word plus four, so the caller must supply that many. Fields
// from earlier calls remain unless the packet repeats their id. A false return after the header
// leaves the header values and earlier records applied.
bool QWirepack::Parse(const void* packet) {
    if (!packet) return false;
    const auto* in = static_cast<const std::uint8_t*>(packet);
    const std::uint32_t length = load_be32(in);
    // A length below 12 cannot cover the rest of the 16-byte header.
    if (length < kHeaderSize - 4) return false;
    const std::uint64_t total = std::uint64_t(length) + 4;
    if (total + 2 > SIZE_MAX) return false;

    // Fields still pointing into an earlier received copy take copies first.
    for (unsigned i = 0; i < count_; ++i) {
        Field& f = at(i);
        if (f.storage == Storage::Borrowed) {
            auto* copy = new std::uint8_t[f.len];
            std::memcpy(copy, f.v.ptr, f.len);
            f.v.ptr = copy;
            f.storage = Storage::Owned;
        }
    }
    std::unique_ptr<std::uint8_t[]> rx(new std::uint8_t[total + 2]);
    std::memcpy(rx.get(), in, total);
    rx[total] = 0;
    rx[total + 1] = 0;
    // Assigning rx_ frees the previous copy, which is why the loop above first detached the
    // borrowed fields.
    rx_ = std::move(rx);
    rx_len_ = static_cast<std::uint32_t>(total);

    const std::uint8_t* p = rx_.get();
    // The length word is at offset 0, kind at 8, id at 10 and serial at 12, all big-endian.
    kind_ = load_be16(p + 8);
    id_ = load_be16(p + 10);
    serial_ = load_be32(p + 12);

    std::uint64_t at_pos = kHeaderSize;
    // Records must end exactly at total; for example, total 26 holds one int32 record: a 16-byte
    // header, a 6-byte record header and 4 data bytes.
    while (at_pos != total) {
        if (total - at_pos < kFieldHeaderSize) return false;
        const std::uint8_t fid = p[at_pos];
        const std::uint8_t type = p[at_pos + 1];
        const std::uint32_t len = load_be32(p + at_pos + 2);
        const std::uint64_t data_at = at_pos + kFieldHeaderSize;
        // The comparison against the remaining bytes is done in 64 bits, so a huge len cannot wrap
        // past the end.
        if (len > total - data_at) return false;
        const std::uint8_t* data = p + data_at;
        if (!accepted(type, data, len)) return false;

        // Integers become host order; UTF-16 in the other byte order is swapped into a copy;
        // everything else longer than 8 bytes is borrowed from rx_.
        if (type == FT_INT32) {
            const std::int32_t v = static_cast<std::int32_t>(load_be32(data));
            put(fid, type, &v, 4);
        } else if (type == FT_INT64) {
            const std::int64_t v = static_cast<std::int64_t>(load_be64(data));
            put(fid, type, &v, 8);
        } else if (utf16_needs_swap(type)) {
            put(fid, type, data, len, /*swap16=*/true);
        } else {
            put(fid, type, data, len, false, /*borrow=*/true);
        }
        at_pos = data_at + len;
    }
    return true;
}

// The first pass sizes the frame and skips empty fields; for example, one int32 field gives 16+6+4
// = 26 bytes and a length word of 22.
void QWirepack::Serialize() {
    std::uint64_t size = kHeaderSize;
    for_each_field([&](const Field& f) {
        if (f.len > 0) size += kFieldHeaderSize + std::uint64_t(f.len);
    });
    if (size > 0xFFFFFFF0u) return;  // cannot be framed; the previous packet stays

    // The buffer is reused when the new frame fits within the last frame's length, and replaced
    // otherwise.
    if (!tx_ || size > tx_len_) tx_.reset(new std::uint8_t[size + 15]);
    tx_len_ = static_cast<std::uint32_t>(size);

    std::uint8_t* out = tx_.get();
    store_be32(out, static_cast<std::uint32_t>(size - 4));
    // The magic word is copied in host byte order, unlike the other header fields.
    std::memcpy(out + 4, &kMagic, 4);
    store_be16(out + 8, kind_);
    store_be16(out + 10, id_);
    store_be32(out + 12, serial_);
    out += kHeaderSize;
    for_each_field([&](const Field& f) {
        if (f.len == 0) return;
        out[0] = f.id;
        out[1] = f.type;
        store_be32(out + 2, f.len);
        out += kFieldHeaderSize;
        const std::uint8_t* data = f.data();
        // Integers are written big-endian from host order, UTF-16 stored under the non-host code
        // is swapped, and everything else is copied as stored.
        if (f.type == FT_INT32 && f.len == 4) {
            std::int32_t v;
            std::memcpy(&v, data, 4);
            store_be32(out, static_cast<std::uint32_t>(v));
        } else if (f.type == FT_INT64 && f.len == 8) {
            std::int64_t v;
            std::memcpy(&v, data, 8);
            store_be64(out, static_cast<std::uint64_t>(v));
        } else if (utf16_needs_swap(f.type)) {
            copy_swapped16(out, data, f.len);
        } else {
            std::memcpy(out, data, f.len);
        }
        out += f.len;
    });
}

// A nothrow new gives null when memory runs out; the object starts with one reference, which the
// caller's Release drops.
IMsgReader* NewMsgReader() noexcept { return new (std::nothrow) QWirepack; }
IMsgWriter* NewMsgWriter() noexcept { return new (std::nothrow) QWirepack; }

}  // namespace wirepack
