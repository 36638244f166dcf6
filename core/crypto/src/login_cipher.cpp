/*
 * Connects text conversion, the DES routines and MD5 for the login cipher and the password proof.
 * EncryptToHex narrows text to the ANSI code page, checks that it converts back unchanged, runs
 * the reverse direction over zero-padded blocks and writes each 4 bytes as a hex word.
 * DecryptFromHex reads the words back, runs the forward direction and cuts the result at the first
 * zero byte. Both take the key from the settings passed in, by default the process-wide copy in a
 * function-local static.
 */
#include "crypto/login_cipher.h"

#include "crypto/md5.h"
#include "text/ansi.h"

namespace crypto {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Most significant nibble first and always 8 digits, so 0x1A becomes 0000001a.
std::string word_hex(std::uint32_t w) {
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, w >>= 4) out[std::size_t(i)] = kHexDigits[w & 0xF];
    return out;
}

std::uint32_t le_word(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::u16string widen_ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

CipherSettings& process_settings() {
    // Built with the default values on first use; SetProcessCipherSettings overwrites it in place
    // without locking.
    static CipherSettings settings;
    return settings;
}

}  // namespace

const CipherSettings& ProcessCipherSettings() { return process_settings(); }

void SetProcessCipherSettings(const CipherSettings& settings) { process_settings() = settings; }

std::string IntsToHex(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() / 4 * 8);
    // Bytes 01 02 03 04 become the word 0x04030201 and so the digits 04030201. Trailing bytes that
    // fall short of a word are skipped.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) out += word_hex(le_word(bytes.data() + i));
    return out;
}

std::vector<std::uint8_t> HexToInts(std::string_view hex) {
    std::vector<std::uint8_t> out;
    out.reserve(hex.size() / 8 * 4);
    for (std::size_t g = 0; g + 8 <= hex.size(); g += 8) {
        std::uint32_t w = 0;
        // The inner loop stops at the first character that is not a hex digit, so 12zz5678 yields
        // 0x12, stored as 12 00 00 00.
        for (std::size_t i = g; i < g + 8 && hex_value(hex[i]) >= 0; ++i) w = w << 4 | std::uint32_t(hex_value(hex[i]));
        for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(w >> (8 * k)));
    }
    return out;
}

std::optional<std::u16string> EncryptToHex(std::u16string_view text, const CipherSettings& settings) {
    const std::string narrow = text::to_ansi(text);
    // A text the code page cannot hold comes back changed from from_ansi and is refused here.
    if (narrow.size() > kMaxCipherText || text::from_ansi(narrow) != text) return std::nullopt;
    if (narrow.empty()) return std::u16string();
    std::vector<std::uint8_t> cipher((narrow.size() + 7) / 8 * 8);
    const auto* plain = reinterpret_cast<const std::uint8_t*>(narrow.data());
    if (!DesCryptBuffer(std::span(plain, narrow.size()), settings.key, DesDirection::reverse, cipher))
        return std::nullopt;
    // The cipher buffer is a whole number of blocks, so every byte becomes part of a word: 16
    // digits per 8 bytes.
    return widen_ascii(IntsToHex(cipher));
}

std::optional<std::string> DecryptFromHex(std::string_view hex, const CipherSettings& settings) {
    if (hex.size() > kMaxCipherHex) return std::nullopt;
    if (!DesSetKey(settings.key)) return std::nullopt;
    // m/2 bytes of cipher text, of which the whole groups were read; the
    // rest of the last block is zeros.
    std::vector<std::uint8_t> cipher = HexToInts(hex);
    // A 20-digit text gives 8 bytes from its two whole groups and is then padded to 10 bytes;
    // deciphering covers 16.
    cipher.resize(hex.size() / 2, 0);
    if (cipher.empty()) return std::string();
    std::vector<std::uint8_t> plain((cipher.size() + 7) / 8 * 8);
    // This call cannot fail here: the key was checked, cipher is not empty, and plain has the
    // rounded length.
    DesCryptBuffer(cipher, settings.key, DesDirection::forward, plain);
    std::string out(plain.begin(), plain.end());
    return out.substr(0, out.find('\0'));
}

std::optional<std::string> DecryptFromHex(std::u16string_view hex, const CipherSettings& settings) {
    return DecryptFromHex(text::to_ansi(hex), settings);
}

std::optional<std::u16string> DecryptTextFromHex(std::u16string_view hex, const CipherSettings& settings) {
    const auto plain = DecryptFromHex(hex, settings);
    if (!plain) return std::nullopt;
    return text::from_ansi(*plain);
}

// For a 3-unit password the hash input is 6 bytes of units, then 4 bytes of the constant, then 4
// of the token, 14 in all. The digest words fold as a+d+constant and b+c+token, modulo 2^32.
std::u16string MakePasswordProof(std::u16string_view password, std::uint32_t token, const CipherSettings& settings) {
    std::vector<std::uint8_t> input;
    input.reserve(password.size() * 2 + 8);
    for (char16_t unit : password) {
        input.push_back(std::uint8_t(unit));
        input.push_back(std::uint8_t(unit >> 8));
    }
    for (std::uint32_t word : {settings.proof_constant, token})
        for (int k = 0; k < 4; ++k) input.push_back(std::uint8_t(word >> (8 * k)));
    const Md5Digest digest = Md5(input);
    const std::uint32_t a = le_word(&digest[0]), b = le_word(&digest[4]), c = le_word(&digest[8]),
                        d = le_word(&digest[12]);
    return widen_ascii(word_hex(a + d + settings.proof_constant) + word_hex(b + c + token));
}

}  // namespace crypto
