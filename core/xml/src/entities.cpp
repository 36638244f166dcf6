/*
 * Converts between raw text and XML-escaped text, and reads an attribute value as an int.
 * xml_escape replaces markup characters with the five named entities. xml_unescape reverses them
 * and also decodes decimal and hex character references through char_reference, which checks
 * digits with digit_value and encodes the code point with utf8_of. xml_attr::to_int unescapes the
 * stored value before parsing it, so references inside a number count as digits.
 */
#include "xml/xml_document.h"

#include "text/ansi.h"

#include <algorithm>
#include <climits>

namespace xml {
namespace {

struct NamedEntity {
    std::string_view entity;
    char character;
};
constexpr NamedEntity kNamed[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};

int digit_value(char c, int base) {
    // Any non-digit maps to 99, which no base up to 16 accepts, so the result is -1; for example
    // 'a' gives 10 in base 16 but -1 in base 10.
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    return v < base ? v : -1;
}

std::string utf8_of(char32_t c) {
    // Zero, values past U+10FFFF and surrogate values are replaced by U+FFFD, so the UTF-16 built
    // below is always well formed.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    std::u16string units;
    // Above the BMP the value is split into a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
    // which gives units 0xD83D and 0xDE00.
    if (c >= 0x10000) {
        units += char16_t(0xD800 + ((c - 0x10000) >> 10));
        units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        units += char16_t(c);
    }
    return text::to_utf8(units);
}

// A character reference at text[at] ("&#..."): its UTF-8 form and length,
// or no length when it has no digits.
std::size_t char_reference(std::string_view text, std::size_t at, std::string& out) {
    std::size_t i = at + 2;
    int base = 10;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    const std::size_t first_digit = i;
    char32_t value = 0;
    for (; i < text.size() && digit_value(text[i], base) >= 0; ++i) {
        // Once the value passes 0x10FFFF it stops growing, so a run of twenty digits cannot
        // overflow char32_t and still ends as U+FFFD.
        value = value > 0x10FFFF ? value : value * char32_t(base) + char32_t(digit_value(text[i], base));
    }
    // Returning zero makes xml_unescape copy the '&' literally, so '&#;' and '&#xg;' pass through
    // unchanged.
    if (i == first_digit) return 0;
    // The ';' is optional: '&#65a' yields 'A' and leaves the 'a' for the caller.
    if (i < text.size() && text[i] == ';') ++i;
    out += utf8_of(value);
    return i - at;
}

}  // namespace

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            // An '&' followed by '#' is copied unchanged so that character references survive
            // escaping; any other '&' becomes '&amp;'.
            case '&': out += (i + 1 < text.size() && text[i + 1] == '#') ? "&" : "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string xml_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        std::size_t used = 0;
        for (const auto& named : kNamed) {
            if (text.substr(i).starts_with(named.entity)) {
                out += named.character;
                used = named.entity.size();
                break;
            }
        }
        if (used == 0 && text.substr(i).starts_with("&#")) used = char_reference(text, i, out);
        // An '&' that starts no known entity or reference is copied and only one byte is consumed,
        // so '&&amp;' gives '&&'.
        if (used == 0) {
            out += '&';
            used = 1;
        }
        i += used;
    }
    return out;
}

int xml_attr::to_int() const {
    const std::string v = xml_unescape(value);
    std::size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || (v[i] >= '\t' && v[i] <= '\r'))) ++i;
    const bool negative = i < v.size() && v[i] == '-';
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    long long n = 0;
    // Capping at INT_MAX + 1 keeps n from overflowing on long digit runs and lets the negation
    // reach INT_MIN exactly, while the clamp below turns a positive cap into INT_MAX.
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min(n * 10 + (v[i] - '0'), 1LL + INT_MAX);
    n = negative ? -n : n;
    return int(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

}  // namespace xml
