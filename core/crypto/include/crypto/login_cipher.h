// The login cipher and the password proof shared by the lobby, the table
// frame and the wish program.
//
// The cipher is DES with the standard tables, but bit k of a block is bit
// (k mod 8) of byte (k div 8), least significant first; substitution-box
// outputs are placed least significant bit first; the halves are not
// exchanged before the final permutation, and the reverse direction mirrors
// the forward rounds. Passwords are enciphered in the reverse direction, ECB,
// zero-padded, and written as lower-case hex of little-endian 32-bit words.
// Every function is reentrant: round keys live in the caller's storage.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crypto {

// Values the three programs and the server must agree on; a program loads
// them from its configuration at start-up.
struct CipherSettings {
    // Only the first 8 bytes are used; a shorter key enciphers nothing.
    std::string key = "Rw3kQz7m";
    // Mixed into every password proof; the server checks with the same value.
    std::uint32_t proof_constant = 0x5EC2A71D;
};

// The process-wide values the routines below use unless given others.
// Set once at start-up, before other threads run.
const CipherSettings& ProcessCipherSettings();
void SetProcessCipherSettings(const CipherSettings& settings);

// Longest narrow text EncryptToHex takes, and so the longest hex text
// DecryptFromHex takes (its cipher text: 16 digits per started 8 bytes).
inline constexpr std::size_t kMaxCipherText = 127;
inline constexpr std::size_t kMaxCipherHex = (kMaxCipherText + 7) / 8 * 16;

enum class DesDirection { forward, reverse };

struct DesRoundKeys {
    std::array<std::uint64_t, 16> k;  // K1..K16, 48 bits each
};

// Round keys from the first 8 bytes of the key; none when it is shorter.
std::optional<DesRoundKeys> DesSetKey(std::string_view key);

void DesCryptBlock(const DesRoundKeys& keys, DesDirection direction,
                   std::span<const std::uint8_t, 8> in, std::span<std::uint8_t, 8> out);

// Runs the block cipher over the input rounded up to whole blocks, each
// block on its own; the last block is padded with zero bytes (nothing past
// the input is read). False when the key is too short, the input is empty
// or the output is smaller than the rounded length.
bool DesCryptBuffer(std::span<const std::uint8_t> input, std::string_view key,
                    DesDirection direction, std::span<std::uint8_t> output);

// Every whole 4 bytes as one little-endian word in 8 lower-case hex digits;
// a remainder of fewer than 4 bytes is ignored.
std::string IntsToHex(std::span<const std::uint8_t> bytes);
// Every whole group of 8 characters read as a hex number (either case) and
// stored as 4 little-endian bytes; a group yields the value of its leading
// hex digits (0 when it starts with none); a remainder is ignored.
std::vector<std::uint8_t> HexToInts(std::string_view hex);

// The cipher text of a text, converted to the ANSI code page first. Empty
// for an empty text; none (refused) when the narrow text is longer than
// kMaxCipherText bytes, the code page cannot hold the text, or the key is
// unusable.
std::optional<std::u16string> EncryptToHex(std::u16string_view text,
                                           const CipherSettings& settings = ProcessCipherSettings());

// The narrow (ANSI) text that EncryptToHex enciphered: the plain bytes up to
// the first zero byte. None (refused) when the hex text is longer than
// kMaxCipherHex characters or the key is unusable.
std::optional<std::string> DecryptFromHex(std::string_view hex,
                                          const CipherSettings& settings = ProcessCipherSettings());
std::optional<std::string> DecryptFromHex(std::u16string_view hex,
                                          const CipherSettings& settings = ProcessCipherSettings());

// The text that EncryptToHex enciphered, read back in the code page it was
// enciphered in (the ANSI code page): how the table frame and the wish
// program read the lobby's password cipher text. None (refused) as
// DecryptFromHex.
std::optional<std::u16string> DecryptTextFromHex(std::u16string_view hex,
                                                 const CipherSettings& settings = ProcessCipherSettings());

// 16 lower-case hex digits proving the password to the server: MD5 over the
// password's UTF-16LE units, the proof constant and the token (4 bytes each,
// little-endian), folded into two words.
std::u16string MakePasswordProof(std::u16string_view password, std::uint32_t token,
                                 const CipherSettings& settings = ProcessCipherSettings());

}  // namespace crypto
