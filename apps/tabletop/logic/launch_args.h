// The lobby's switch argument to the table frame: key:value pairs separated
// by "/", each key searched anywhere in the text, the first occurrence
// winning; a value runs to the next "/" after its key or to the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabletop {

struct LaunchArgs {
    std::int64_t myID = 0;
    std::wstring password;        // hexadecimal cipher text, deciphered on each use
    std::string serverAddress;    // dotted IPv4
    std::int32_t port = 0;
    std::int32_t netType = 0;
    std::int64_t matchId = 0;     // 32-bit on the command line, sign-extended
    std::int32_t matchType = 0;   // 1: start-when-full match
    std::int32_t signUp = 0;
    std::int32_t feeType = 0;
    std::int32_t feeCount = 0;
    std::wstring gameName = L"bullrush";
    std::int32_t lookOn = 0;
    std::int64_t lookOnId = 0;
};

// Parses one switch token (the text after its leading "/"); keys that are
// absent leave their members as they were.
void ParseLaunchSwitch(std::wstring_view token, LaunchArgs& args);

// Decimal as the run-time's wide conversions read it: leading blanks, a
// sign, digits up to the first non-digit; 0 when there are none. Values out
// of range are clamped.
std::int64_t ReadDecimal64(std::wstring_view text);
std::int32_t ReadDecimal32(std::wstring_view text);

// The address word as it lies in memory (least significant byte first) as
// dotted text.
std::string AddressWordToDotted(std::int32_t word);

// The password of a "pwd:" cipher text, read back in the code page the
// lobby enciphered it in; empty when the text does not decipher.
std::u16string DecipherPassword(std::wstring_view cipherHex);

// A game name names files and folders: letters, digits, "_" and "-" only,
// 1 to 32 characters.
bool IsPlainGameName(std::wstring_view name);

}  // namespace tabletop
