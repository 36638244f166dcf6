/*
 * Parses the lobby's switch token into LaunchArgs and supplies the conversions it needs.
 * ParseLaunchSwitch looks up each key with FindValue and turns its text into a number with
 * ReadDecimal64 or ReadDecimal32, into an address with AddressWordToDotted, or checks it with
 * IsPlainGameName. The password is kept as hexadecimal cipher text, and DecipherPassword turns it
 * into plain text through the crypto library when it is needed.
 */
#include "launch_args.h"

#include "crypto/login_cipher.h"

#include <limits>

namespace tabletop {
namespace {

// The value of `key` in the token, or none.
bool FindValue(std::wstring_view token, std::wstring_view key, std::wstring_view* value) {
    // A plain substring search, so a key can also match inside a longer key or inside a value.
    const size_t at = token.find(key);
    if (at == std::wstring_view::npos) return false;
    // Every key ends in ':', so this finds the key's own colon and the value starts right after
    // it.
    const size_t colon = token.find(L':', at);
    const size_t slash = token.find(L'/', at);
    const size_t begin = colon + 1;
    // Without a later "/" the value runs to the end of the token.
    const size_t end = slash == std::wstring_view::npos ? token.size() : slash;
    *value = begin <= end ? token.substr(begin, end - begin) : std::wstring_view{};
    return true;
}

}  // namespace

std::int64_t ReadDecimal64(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    // A negative number may reach 2^63 in magnitude, so the minimum int64 can be represented.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t v = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        const unsigned digit = unsigned(text[i] - L'0');
        // If the next step would pass the limit, the value sticks at the limit; once there it
        // stays, because the limit exceeds (limit - digit) / 10. Twenty nines therefore read as
        // the maximum int64.
        v = v > (limit - digit) / 10 ? limit : v * 10 + digit;
    }
    // The negation is done in unsigned arithmetic, so a magnitude of 2^63 becomes the minimum
    // int64.
    return negative ? std::int64_t(0 - v) : std::int64_t(v);
}

std::int32_t ReadDecimal32(std::wstring_view text) {
    const std::int64_t v = ReadDecimal64(text);
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(v);
}

std::string AddressWordToDotted(std::int32_t word) {
    const auto w = std::uint32_t(word);
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (i) out += '.';
        out += std::to_string((w >> (8 * i)) & 0xFF);
    }
    return out;
}

bool IsPlainGameName(std::wstring_view name) {
    if (name.empty() || name.size() > 32) return false;
    // ASCII letters only, no other alphabet.
    for (wchar_t c : name) {
        const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
                        c == L'-';
        if (!ok) return false;
    }
    return true;
}

void ParseLaunchSwitch(std::wstring_view token, LaunchArgs& a) {
    std::wstring_view v;
    // Each key searches the whole token, so the order of these lookups does not matter.
    if (FindValue(token, L"uid:", &v)) a.myID = ReadDecimal64(v);
    if (FindValue(token, L"pwd:", &v)) a.password.assign(v);
    if (FindValue(token, L"ip:", &v)) a.serverAddress = AddressWordToDotted(ReadDecimal32(v));
    if (FindValue(token, L"port:", &v)) a.port = ReadDecimal32(v);
    if (FindValue(token, L"nettype:", &v)) a.netType = ReadDecimal32(v);
    // Read as 32-bit and then widened, so a negative value is sign-extended into the 64-bit
    // member.
    if (FindValue(token, L"matchid:", &v)) a.matchId = ReadDecimal32(v);
    if (FindValue(token, L"matchtype:", &v)) a.matchType = ReadDecimal32(v);
    if (FindValue(token, L"signup:", &v)) a.signUp = ReadDecimal32(v);
    if (FindValue(token, L"feetype:", &v)) a.feeType = ReadDecimal32(v);
    if (FindValue(token, L"feecnt:", &v)) a.feeCount = ReadDecimal32(v);
    // The name forms paths: anything but a plain name keeps the default.
    if (FindValue(token, L"gamename:", &v) && IsPlainGameName(v)) a.gameName.assign(v);
    if (FindValue(token, L"blookon:", &v)) a.lookOn = ReadDecimal32(v);
    if (FindValue(token, L"lookonid:", &v)) a.lookOnId = ReadDecimal64(v);
}

std::u16string DecipherPassword(std::wstring_view cipherHex) {
    const std::u16string hex(cipherHex.begin(), cipherHex.end());
    // The hex text is widened character by character; a failed decryption gives an empty password.
    return crypto::DecryptTextFromHex(hex).value_or(std::u16string());
}

}  // namespace tabletop
