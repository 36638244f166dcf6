// Typed value streams: record lists packed into one binary field.
#include "wirepack/wirepack.h"

#include "byteorder.h"

#include <cstring>
#include <new>
#include <vector>

namespace wirepack {

using namespace detail;

namespace {

// Appends each value as a one-byte type code and its data. Integers take 4 or 8 big-endian bytes.
// Text, UTF-16 and binary values carry a big-endian 32-bit byte count first; for example,
// PutText("ab") appends 1+4+3 = 8 bytes.
class XBuffOut final : public IBuffer4Write {
public:
    void PutInt32(std::int32_t value) override {
        std::uint8_t* p = grow(5);
        p[0] = FT_INT32;
        store_be32(p + 1, static_cast<std::uint32_t>(value));
    }
    void PutInt64(std::int64_t value) override {
        std::uint8_t* p = grow(9);
        p[0] = FT_INT64;
        store_be64(p + 1, static_cast<std::uint64_t>(value));
    }
    // UTF-16 is written in host order under the host's type code, terminator included; a reader on
    // a host with the other byte order swaps it.
    void PutWText(const wchar16* text) override {
        static const wchar16 empty[1] = {0};
        if (!text) text = empty;
        std::size_t units = 0;
        while (text[units]) ++units;
        counted(host_utf16_type(), text, static_cast<std::uint32_t>((units + 1) * 2));
    }
    void PutText(const char* text) override {
        if (!text) text = "";
        counted(FT_TEXT, text, static_cast<std::uint32_t>(std::strlen(text) + 1));
    }
    void PutBinary(const void* data, std::uint32_t length) override {
        // A null pointer writes an empty record instead of reading length bytes.
        counted(FT_BINARY, data, data ? length : 0);
    }
    std::uint32_t GetLength() override { return static_cast<std::uint32_t>(bytes_.size()); }
    const void* GetData() override { return bytes_.data(); }
    void Release() override { delete this; }

private:
    // The returned pointer covers only the new tail and becomes invalid after the next grow,
    // because resize may move the vector.
    std::uint8_t* grow(std::size_t n) {
        bytes_.resize(bytes_.size() + n);
        return bytes_.data() + bytes_.size() - n;
    }
    void counted(std::uint8_t type, const void* data, std::uint32_t n) {
        std::uint8_t* p = grow(5 + std::size_t(n));
        p[0] = type;
        store_be32(p + 1, n);
        if (n) std::memcpy(p + 5, data, n);
    }

    std::vector<std::uint8_t> bytes_;
};

// The cursor advances only after a whole value has been checked to fit, so cur_ never passes len_
// and left() cannot wrap.
class XBufferIn final : public IBuffer4Read {
public:
    // Attaching rewinds to the start; the buffer must outlive every pointer handed out.
    void Attach(const void* data, std::uint32_t length) override {
        base_ = static_cast<const std::uint8_t*>(data);
        len_ = length;
        cur_ = 0;
    }
    int GetInt32(std::int32_t* out) override {
        const int r = check(FT_INT32, FT_INT32);
        if (r != 0) return r;
        // A matching type byte is not enough: all five bytes must be present, or the call answers
        // 1 with the cursor unmoved.
        if (left() < 5) return 1;
        *out = static_cast<std::int32_t>(load_be32(base_ + cur_ + 1));
        cur_ += 5;
        return 0;
    }
    int GetInt64(std::int64_t* out) override {
        const int r = check(FT_INT64, FT_INT64);
        if (r != 0) return r;
        if (left() < 9) return 1;
        *out = static_cast<std::int64_t>(load_be64(base_ + cur_ + 1));
        cur_ += 9;
        return 0;
    }
    int GetWText(wchar16** out) override {
        const std::uint8_t* data;
        std::uint32_t n;
        const int r = counted(FT_UTF16LE, FT_UTF16BE, &data, &n);
        if (r != 0) return r;
        // A text ends in its zero unit inside its counted bytes.
        if (n < 2 || n % 2 != 0 || data[n - 2] != 0 || data[n - 1] != 0) return 1;
        auto* units = const_cast<std::uint8_t*>(data);
        // The type byte is tested before cur_ moves, because it is read at the cursor; the swap
        // rewrites the attached bytes in place.
        if (utf16_needs_swap(base_[cur_])) copy_swapped16(units, units, n);  // in place: each text is read once
        *out = reinterpret_cast<wchar16*>(units);
        cur_ += 5 + n;
        return 0;
    }
    int GetText(const char** out) override {
        const std::uint8_t* data;
        std::uint32_t n;
        const int r = counted(FT_TEXT, FT_TEXT, &data, &n);
        if (r != 0) return r;
        // A text must end in its zero byte within its count.
        if (n < 1 || data[n - 1] != 0) return 1;
        *out = reinterpret_cast<const char*>(data);
        cur_ += 5 + n;
        return 0;
    }
    int GetBinary(const void** out, std::uint32_t* length) override {
        const std::uint8_t* data;
        std::uint32_t n;
        const int r = counted(FT_BINARY, FT_BINARY, &data, &n);
        if (r != 0) return r;
        *out = data;
        *length = n;
        cur_ += 5 + n;
        return 0;
    }
    void Release() override { delete this; }

private:
    std::uint32_t left() const { return len_ - cur_; }
    // 1 when nothing is left, -1 when the next value has another type.
    int check(std::uint8_t type_a, std::uint8_t type_b) const {
        // Also covers a reader with nothing attached and an empty buffer.
        if (!base_ || len_ == 0 || cur_ >= len_) return 1;
        const std::uint8_t t = base_[cur_];
        return (t == type_a || t == type_b) ? 0 : -1;
    }
    int counted(std::uint8_t type_a, std::uint8_t type_b, const std::uint8_t** data, std::uint32_t* n) const {
        const int r = check(type_a, type_b);
        if (r != 0) return r;
        if (left() < 5) return 1;
        const std::uint32_t count = load_be32(base_ + cur_ + 1);
        // Here left() is at least 5, so the subtraction cannot wrap; for example, 12 bytes at
        // cursor 0 allow a count of at most 7.
        if (count > left() - 5) return 1;
        *data = base_ + cur_ + 5;
        *n = count;
        return 0;
    }

    const std::uint8_t* base_ = nullptr;
    std::uint32_t len_ = 0;
    std::uint32_t cur_ = 0;
};

}  // namespace

// Both return null when memory runs out; a new reader answers 1 until Attach is called.
IBuffer4Read* NewReadBuffer() noexcept { return new (std::nothrow) XBufferIn; }
IBuffer4Write* NewWriteBuffer() noexcept { return new (std::nothrow) XBuffOut; }

}  // namespace wirepack
