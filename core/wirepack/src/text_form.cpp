// The message's text form: one key and value per line.
#include "wirepack/qwirepack.h"

#include "text/ansi.h"

#include <cstdio>
#include <cstring>

namespace wirepack {

const char* QWirepack::ToText() {
    std::string body;
    char line[64];
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(line, sizeof line, fmt, args...);
        body += line;
    };
    add("kind=%d\n", int(kind_));
    add("id=%d\n", int(id_));
    add("f_count=%u\n", count_);
    for_each_field([&](const Field& f) {
        std::string value;
        switch (f.type) {
        case FT_INT32: value = std::to_string(GetInt32(f.id)); break;
        case FT_INT64: value = std::to_string(GetInt64(f.id)); break;
        case FT_UTF16LE:
        case FT_UTF16BE: {
            const wchar16* w = GetWText(f.id);
            std::size_t n = 0;
            while (n < f.len / 2 && w[n]) ++n;
            value = text::to_ansi(std::u16string_view(w, n));
            break;
        }
        case FT_TEXT: value = GetText(f.id); break;
        default: break;  // binary data does not travel in the text form
        }
        add("fieldid=%d\n", int(f.id));
        add("ftype_%d=%d\n", int(f.id), int(f.type));
        add("f_len_%d=%zu\n", int(f.id), value.size());
        add("fdata_%d=", int(f.id));
        body += value;
        body += '\n';
    });
    std::snprintf(line, sizeof line, "%06zu\n", body.size() + 1);
    text_form_ = line;
    text_form_ += body;
    return text_form_.c_str();
}

namespace {

// Decimal with an optional sign; anything else reads as 0. Saturates
// instead of overflowing.
std::int64_t read_number(const char* s) {
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    std::uint64_t v = 0;
    const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    for (; *s >= '0' && *s <= '9'; ++s) {
        const unsigned digit = unsigned(*s - '0');
        v = (v > (limit - digit) / 10) ? limit : v * 10 + digit;
    }
    return negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

// Walks a text form line by line, cutting each consumed line at its line feed.
class TextCursor {
public:
    explicit TextCursor(char* text) : at_(text + strnlen(text, 7)) {}

    // Finds `key` from the cursor on; the value runs to the end of its line.
    const char* value_of(const char* key) {
        char* found = std::strstr(at_, key);
        if (!found) return nullptr;
        char* value = found + std::strlen(key);
        char* lf = std::strchr(value, '\n');
        if (lf) {
            *lf = '\0';
            at_ = lf + 1;
        } else {
            at_ = value + std::strlen(value);
        }
        return value;
    }

private:
    char* at_;
};

}  // namespace

bool QWirepack::FromText(char* text) {
    if (!text) return false;
    TextCursor cursor(text);
    const char* v = cursor.value_of("kind=");
    if (!v) return false;
    SetKind(static_cast<std::uint16_t>(read_number(v)));
    if (!(v = cursor.value_of("id="))) return false;
    SetId(static_cast<std::uint16_t>(read_number(v)));
    if (!(v = cursor.value_of("f_count="))) return false;
    const std::int64_t count = read_number(v);

    char key[32];
    for (std::int64_t i = 0; i < count; ++i) {
        if (!(v = cursor.value_of("fieldid="))) return false;
        const std::int64_t n = read_number(v);
        if (n < 0 || n > 255) return false;  // field ids are one byte
        const auto id = static_cast<std::uint8_t>(n);
        std::snprintf(key, sizeof key, "ftype_%d=", int(id));
        if (!(v = cursor.value_of(key))) return false;
        const std::int64_t type = read_number(v);
        std::snprintf(key, sizeof key, "f_len_%d=", int(id));
        if (!cursor.value_of(key)) return false;
        std::snprintf(key, sizeof key, "fdata_%d=", int(id));
        if (!(v = cursor.value_of(key))) return false;
        switch (type) {
        case FT_INT32: AddInt32(id, static_cast<std::int32_t>(read_number(v))); break;
        case FT_INT64: AddInt64(id, read_number(v)); break;
        case FT_UTF16LE:
        case FT_UTF16BE: AddWText(id, text::from_ansi(v).c_str()); break;
        case FT_TEXT: AddText(id, v); break;
        default: break;  // binary and unknown entries add nothing but still count
        }
    }
    return true;
}

}  // namespace wirepack
