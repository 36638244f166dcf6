// Field and stream value codecs of the member types that need more than a
// getter call.
#include "protocol/field_table.h"

#include <cstring>

namespace protocol {

std::u16string CopyWText(const wchar16* text, std::size_t max_units) {
    if (!text) return {};
    std::size_t n = 0;
    while (n < max_units && text[n] != 0) ++n;
    return std::u16string(text, n);
}

std::string CopyText(const char* text, std::size_t max_bytes) {
    if (!text) return {};
    std::size_t n = 0;
    while (n < max_bytes && text[n] != 0) ++n;
    return std::string(text, n);
}

namespace {

constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

bool IsUtf16(std::uint8_t type) { return type == wirepack::FT_UTF16LE || type == wirepack::FT_UTF16BE; }

}  // namespace

// The getters answer an empty text for a field of another type; a text
// field is read no further than its own bytes.
void FieldCodec<std::u16string>::Get(IMsgReader* r, std::uint8_t id, std::u16string& v) {
    const std::size_t bound = IsUtf16(r->GetFieldType(id)) ? r->GetFieldLen(id) / 2 : kUnbounded;
    v = CopyWText(r->GetWText(id), bound);
}

void FieldCodec<std::string>::Get(IMsgReader* r, std::uint8_t id, std::string& v) {
    const std::size_t bound = r->GetFieldType(id) == wirepack::FT_TEXT ? r->GetFieldLen(id) : kUnbounded;
    v = CopyText(r->GetText(id), bound);
}

void FieldCodec<Bytes>::Get(IMsgReader* r, std::uint8_t id, Bytes& v) {
    const auto* data = static_cast<const std::uint8_t*>(r->GetBinary(id));
    if (!data) {
        v.clear();
        return;
    }
    v.assign(data, data + r->GetFieldLen(id));
}

void FieldCodec<Bytes>::Put(IMsgWriter* w, std::uint8_t id, const Bytes& v) {
    w->AddBinary(id, static_cast<std::uint32_t>(v.size()), v.data());
}

int StreamCodec<std::u16string>::Get(IBuffer4Read* in, std::u16string& v) {
    wchar16* text = nullptr;
    const int rc = in->GetWText(&text);
    if (rc == 0) v = CopyWText(text, kUnbounded);  // the stream checked its zero unit
    return rc;
}

int StreamCodec<std::string>::Get(IBuffer4Read* in, std::string& v) {
    const char* text = nullptr;
    const int rc = in->GetText(&text);
    if (rc == 0) v = CopyText(text, kUnbounded);
    return rc;
}

int StreamCodec<Bytes>::Get(IBuffer4Read* in, Bytes& v) {
    const void* data = nullptr;
    std::uint32_t n = 0;
    const int rc = in->GetBinary(&data, &n);
    if (rc == 0) {
        const auto* b = static_cast<const std::uint8_t*>(data);
        v.assign(b, b + n);
    }
    return rc;
}

void StreamCodec<Bytes>::Put(IBuffer4Write* out, const Bytes& v) {
    out->PutBinary(v.data(), static_cast<std::uint32_t>(v.size()));
}

}  // namespace protocol
