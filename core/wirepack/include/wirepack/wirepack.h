// The tagged binary message of every protocol, its text form and the typed
// value streams that carry record lists inside a binary field.
#pragma once

#include <cstdint>

namespace wirepack {

// Field type codes on the wire.
enum MsgFieldType : std::uint8_t {
    FT_BINARY = 1,
    FT_INT32 = 2,
    FT_INT64 = 3,
    FT_UTF16LE = 4,
    FT_UTF16BE = 5,
    FT_TEXT = 6,
};

constexpr std::uint32_t kHeaderSize = 16;      // length, magic, kind, id, serial
constexpr std::uint32_t kFieldHeaderSize = 6;  // id, type, u32 length
constexpr std::uint32_t kMagic = 26723;        // 0x6863, written in host order

// Message kinds.
constexpr std::uint16_t MSG_KIND_FRAME_EVENT = 0;
constexpr std::uint16_t MSG_KIND_PLATFORM = 0x0101;
constexpr std::uint16_t MSG_KIND_TASK = 0x010D;
constexpr std::uint16_t MSG_KIND_GOAL = 0x010E;
constexpr std::uint16_t MSG_KIND_GAME = 0x1009;

// UTF-16 text unit. On Windows this is layout-identical to wchar_t, so
// Windows code converts pointers at the boundary (see wp_w()).
using wchar16 = char16_t;

struct IMsgWriter;

// Reading side of a message object. Slot order is part of the binary
// interface between our modules: do not reorder.
struct IMsgReader {
    virtual bool Parse(const void* packet) = 0;
    virtual std::uint16_t GetKind() = 0;
    virtual std::uint16_t GetId() = 0;
    virtual std::uint32_t MessageSerial() = 0;
    virtual bool HasField(std::uint8_t id) = 0;
    virtual std::uint8_t GetFieldType(std::uint8_t id) = 0;
    virtual std::uint32_t GetFieldLen(std::uint8_t id) = 0;
    virtual const wchar16* GetWText(std::uint8_t id) = 0;
    virtual std::int32_t GetInt32(std::uint8_t id) = 0;
    virtual std::int64_t GetInt64(std::uint8_t id) = 0;
    virtual const char* GetText(std::uint8_t id) = 0;
    virtual const void* GetBinary(std::uint8_t id) = 0;
    virtual long Release() = 0;
    virtual long AddRef() = 0;
    virtual IMsgWriter* GetWriter() = 0;
    virtual bool FromText(char* text) = 0;
    virtual std::uint32_t GetPacketLength() = 0;
    virtual const void* GetPacketData() = 0;
};

// Writing side of a message object (same object, same reference count).
struct IMsgWriter {
    virtual void SetKind(std::uint16_t kind) = 0;
    virtual void SetId(std::uint16_t id) = 0;
    virtual void SetSerial(std::uint32_t serial) = 0;
    virtual void AddText(std::uint8_t id, const char* text) = 0;
    virtual void AddInt32(std::uint8_t id, std::int32_t value) = 0;
    virtual void AddInt64(std::uint8_t id, std::int64_t value) = 0;
    virtual void AddBinary(std::uint8_t id, std::uint32_t length, const void* data) = 0;
    virtual void AddWText(std::uint8_t id, const wchar16* text) = 0;
    virtual long Release() = 0;
    virtual long AddRef() = 0;
    virtual void Serialize() = 0;
    virtual std::uint32_t GetLength() = 0;
    virtual const void* GetBuffer() = 0;
    virtual IMsgReader* GetReader() = 0;
    virtual const char* ToText() = 0;
};

// Writer of a typed value stream (an owned, growing byte string).
struct IBuffer4Write {
    virtual void PutInt32(std::int32_t value) = 0;
    virtual void PutInt64(std::int64_t value) = 0;
    virtual void PutWText(const wchar16* text) = 0;
    virtual void PutText(const char* text) = 0;
    virtual void PutBinary(const void* data, std::uint32_t length) = 0;
    virtual std::uint32_t GetLength() = 0;
    virtual const void* GetData() = 0;
    virtual void Release() = 0;
};

// Reader of a typed value stream over a buffer the caller owns.
// Every get answers 0 (read, cursor moved), 1 (no value left, or the value
// does not fit or is malformed) or -1 (the next value has another type);
// on 1 and -1 neither the cursor nor the output changes.
struct IBuffer4Read {
    virtual void Attach(const void* data, std::uint32_t length) = 0;
    virtual int GetInt32(std::int32_t* out) = 0;
    virtual int GetInt64(std::int64_t* out) = 0;
    virtual int GetWText(wchar16** out) = 0;
    virtual int GetText(const char** out) = 0;
    virtual int GetBinary(const void** out, std::uint32_t* length) = 0;
    virtual void Release() = 0;
};

// Factories of the portable core (the DLL exports forward to these).
// Each returns null when no memory is left.
IMsgReader* NewMsgReader() noexcept;
IMsgWriter* NewMsgWriter() noexcept;
IBuffer4Read* NewReadBuffer() noexcept;
IBuffer4Write* NewWriteBuffer() noexcept;

// True on a little-endian host, decided at run time.
bool HostIsLittleEndian() noexcept;

// Releases a reference-counted message on scope exit.
template <class T>
class MsgRef {
public:
    MsgRef() = default;
    explicit MsgRef(T* p) noexcept : p_(p) {}
    MsgRef(const MsgRef&) = delete;
    MsgRef& operator=(const MsgRef&) = delete;
    MsgRef(MsgRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    MsgRef& operator=(MsgRef&& o) noexcept { if (this != &o) { reset(); p_ = o.p_; o.p_ = nullptr; } return *this; }
    ~MsgRef() { reset(); }
    void reset() noexcept { if (p_) p_->Release(); p_ = nullptr; }
    T* release() noexcept { T* p = p_; p_ = nullptr; return p; }
    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
private:
    T* p_ = nullptr;
};

}  // namespace wirepack

#ifdef _WIN32
// wchar_t and char16_t are both 16-bit UTF-16 units on Windows.
inline const wchar_t* wp_w(const char16_t* s) noexcept { return reinterpret_cast<const wchar_t*>(s); }
inline const char16_t* wp_u(const wchar_t* s) noexcept { return reinterpret_cast<const char16_t*>(s); }
#endif
