#include "wishlink/award_cache.h"

#include "crypto/md5.h"

#include <cstdint>
#include <vector>

namespace wishlink {
namespace {

bool PlainChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'_' || c == u'-';
}

// The last part of the address's path: after the last "/" and before any
// query or fragment.
std::u16string_view LastPart(std::u16string_view address) {
    const std::size_t end = address.find_first_of(u"?#");
    std::u16string_view path = address.substr(0, end);
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// ".png" and the like: a dot and 1 to 5 letters or digits at the end.
std::u16string_view PlainExtension(std::u16string_view name) {
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos || dot == 0) return {};
    const std::u16string_view ext = name.substr(dot);
    if (ext.size() < 2 || ext.size() > 6) return {};
    for (char16_t c : ext.substr(1))
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return {};
    return ext;
}

}  // namespace

bool IsPlainFileName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxPlainNameUnits || name[0] == u'.') return false;
    for (char16_t c : name)
        if (!PlainChar(c)) return false;
    return true;
}

std::u16string AwardCacheName(std::u16string_view address) {
    const std::u16string_view last = LastPart(address);
    // A query makes the address name a different picture than its path alone.
    const bool hasExtra = address.find_first_of(u"?#") != std::u16string_view::npos;
    if (!hasExtra && IsPlainFileName(last)) return std::u16string(last);

    std::vector<std::uint8_t> bytes;
    bytes.reserve(address.size() * 2);
    for (char16_t c : address) {
        bytes.push_back(std::uint8_t(c));
        bytes.push_back(std::uint8_t(c >> 8));
    }
    const crypto::Md5Digest digest = crypto::Md5(bytes);
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string name;
    for (std::uint8_t b : digest) {
        name.push_back(kHex[b >> 4]);
        name.push_back(kHex[b & 15]);
    }
    name += PlainExtension(last);
    return name;
}

}  // namespace wishlink
