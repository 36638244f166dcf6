/*
 * Turns UTF-16 text into the lobby link's query strings and decides which window may send a
 * record. PercentEncode goes through a local UTF-8 conversion, ExchangeRecordAddress builds on it
 * after a scheme check, and LinkSenderAllowed compares the windows the caller passes as plain
 * integers.
 */
#include "link_logic.h"

#include "wishlink/link_records.h"

#include <cstdio>
#include <cwctype>

namespace {

// Converts UTF-16 to UTF-8 by hand; a high surrogate followed by a low one is first joined into
// one code point, so D83D DE00 becomes U+1F600 and then the four bytes F0 9F 98 80.
std::string Utf8(std::wstring_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool StartsNoCase(const std::wstring& s, const wchar_t* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || towlower(s[i]) != prefix[i]) return false;
    return true;
}

}  // namespace

// Each byte of the UTF-8 form is kept or written as two upper-case hex digits, so a space becomes
// %20 and é (C3 A9) becomes %C3%A9.
std::wstring PercentEncode(std::wstring_view value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::wstring out;
    for (unsigned char b : Utf8(value)) {
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~';
        if (plain) {
            out.push_back(wchar_t(b));
        } else {
            out.push_back(L'%');
            out.push_back(wchar_t(kHex[b >> 4]));
            out.push_back(wchar_t(kHex[b & 15]));
        }
    }
    return out;
}

std::wstring ExchangeRecordAddress(const std::wstring& urlJump, std::int64_t userId, std::int32_t token,
                                   const std::wstring& proof, const std::wstring& exchangeRecordUrl) {
    // The scheme test ignores case; any other value, such as about:blank or a file path, gives an
    // empty string, which OpenExchangeRecordPage takes as no address.
    if (!StartsNoCase(urlJump, L"http://") && !StartsNoCase(urlJump, L"https://")) return {};
    return urlJump + L"?userid=" + std::to_wstring(userId) + L"&token=" + std::to_wstring(token) + L"&pwd=" +
           PercentEncode(proof) + L"&flag=1&gourl=" + PercentEncode(exchangeRecordUrl);
}

std::wstring NormalizeUrlJump(const std::wstring& value) {
    const std::size_t first = value.find_first_not_of(L" \t\r\n");
    // Only space, tab, CR and LF count as blank; an empty or all-blank value gives about:blank,
    // any other is trimmed at both ends.
    if (first == std::wstring::npos) return L"about:blank";
    const std::size_t last = value.find_last_not_of(L" \t\r\n");
    return value.substr(first, last - first + 1);
}

bool LinkSenderAllowed(std::uint32_t code, std::uintptr_t sender, std::uintptr_t dockParent, std::uintptr_t knownLobby,
                       std::uintptr_t namedLobby) {
    // Codes not of the lobby-to-program direction and a null sender are refused before any window
    // is compared.
    if (!wishlink::IsLobbyToWish(code) || sender == 0) return false;
    if (code == wishlink::WISH_CD_LOBBY_WINDOW) return sender == dockParent && namedLobby == sender;
    return sender == knownLobby;
}
