// QWirepack: the message object behind IMsgReader and IMsgWriter.
#pragma once

#include "wirepack/wirepack.h"

#include <atomic>
#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace wirepack {

// One thread at a time uses an object; only the reference count is shared
// (a reader made on an I/O thread is released on the UI thread).
class QWirepack final : public virtual IMsgReader, public virtual IMsgWriter {
public:
    QWirepack() noexcept;
    virtual ~QWirepack();
    QWirepack(const QWirepack&) = delete;
    QWirepack& operator=(const QWirepack&) = delete;

    // IMsgReader
    bool Parse(const void* packet) override;
    std::uint16_t GetKind() override { return kind_; }
    std::uint16_t GetId() override { return id_; }
    std::uint32_t MessageSerial() override { return serial_; }
    bool HasField(std::uint8_t id) override { return find(id) != nullptr; }
    std::uint8_t GetFieldType(std::uint8_t id) override;
    std::uint32_t GetFieldLen(std::uint8_t id) override;
    const wchar16* GetWText(std::uint8_t id) override;
    std::int32_t GetInt32(std::uint8_t id) override;
    std::int64_t GetInt64(std::uint8_t id) override;
    const char* GetText(std::uint8_t id) override;
    const void* GetBinary(std::uint8_t id) override;
    long Release() override;
    long AddRef() override;
    IMsgWriter* GetWriter() override { return this; }
    bool FromText(char* text) override;
    std::uint32_t GetPacketLength() override { return rx_len_; }
    const void* GetPacketData() override { return rx_.get(); }

    // IMsgWriter
    void SetKind(std::uint16_t kind) override { kind_ = kind; }
    void SetId(std::uint16_t id) override { id_ = id; }
    void SetSerial(std::uint32_t serial) override { serial_ = serial; }
    void AddText(std::uint8_t id, const char* text) override;
    void AddInt32(std::uint8_t id, std::int32_t value) override;
    void AddInt64(std::uint8_t id, std::int64_t value) override;
    void AddBinary(std::uint8_t id, std::uint32_t length, const void* data) override;
    void AddWText(std::uint8_t id, const wchar16* text) override;
    void Serialize() override;
    std::uint32_t GetLength() override { return tx_len_; }
    const void* GetBuffer() override { return tx_.get(); }
    IMsgReader* GetReader() override { return this; }
    const char* ToText() override;

private:
    enum class Storage : std::uint8_t { Inline, Owned, Borrowed };

    // Values of up to 8 bytes live in the record itself; longer ones are an
    // owned copy or, after Parse, a view into the received packet copy.
    struct Field {
        std::uint32_t len;
        std::uint8_t id;
        std::uint8_t type;
        Storage storage;
        union {
            std::uint8_t bytes[8];
            std::uint8_t* ptr;
        } v;
        const std::uint8_t* data() const { return storage == Storage::Inline ? v.bytes : v.ptr; }
    };
    static constexpr unsigned kBlock = 16;

    Field* find(std::uint8_t id) noexcept;
    Field& slot(std::uint8_t id);
    Field& at(unsigned pos) noexcept;
    void free_value(Field& f) noexcept;
    // Stores a field; `swap16` stores UTF-16 units byte-swapped; `borrow`
    // keeps a pointer to data that outlives the field (the received copy).
    void put(std::uint8_t id, std::uint8_t type, const void* data, std::uint32_t len, bool swap16 = false,
             bool borrow = false);
    // Visits the fields in ascending id.
    template <class Fn>
    void for_each_field(Fn&& fn) {
        for (unsigned word = 0; word < 4; ++word) {
            for (std::uint64_t bits = present_[word]; bits; bits &= bits - 1) {
                fn(at(pos_[word * 64 + static_cast<unsigned>(std::countr_zero(bits))]));
            }
        }
    }

    std::atomic<long> refs_{1};
    std::uint16_t kind_ = 0;
    std::uint16_t id_ = 0;
    std::uint32_t serial_ = 0;

    std::uint64_t present_[4] = {};  // bit per field id
    std::uint8_t pos_[256];          // position of each present id in the storage
    unsigned count_ = 0;
    Field first_[kBlock];
    std::vector<std::unique_ptr<Field[]>> more_;  // blocks of kBlock, addresses stay put

    std::string text_form_;
    std::unique_ptr<std::uint8_t[]> tx_;
    std::uint32_t tx_len_ = 0;
    std::unique_ptr<std::uint8_t[]> rx_;
    std::uint32_t rx_len_ = 0;
};

}  // namespace wirepack
