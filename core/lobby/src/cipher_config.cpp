/*
 * Reads the [Cipher] section of lobby.cfg (Key and ProofConstant) and installs the result as the
 * process's cipher settings. The file's bytes are decoded to text, wrapped in a MemoryProfile and
 * read through ProfileReader. A blank value leaves the default silently. A value that fails its
 * check is logged and also leaves the default, so a bad file never blocks start-up.
 */
#include "lobby/cipher_config.h"

#include "lobby/config.h"

#include "text/ansi.h"

#include <charconv>
#include <fstream>
#include <optional>

namespace lobby {
namespace {

constexpr char16_t kSection[] = u"Cipher";

// Only reports the refusal; the caller has already left the default setting in place.
void Refuse(const std::function<void(const std::string&)>& log, const std::string& line) {
    if (log) log("lobby.cfg [Cipher] " + line + "; the default is kept");
}

// Any character outside printable ASCII (0x20 to 0x7E) refuses the whole text, so control or
// non-Latin characters never reach the key; an empty input gives an empty string.
std::optional<std::string> Ascii(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x20 || c > 0x7E) return std::nullopt;
        out += char(c);
    }
    return out;
}

// "0x1F" reads as 31. "0x" alone is too short for the prefix, so base 10 stops at 'x' and it is
// refused. from_chars on an unsigned type refuses a sign and anything above 4294967295, and any
// trailing character also refuses.
std::optional<std::uint32_t> Constant(std::u16string_view text) {
    const auto ascii = Ascii(text);
    if (!ascii || ascii->empty()) return std::nullopt;
    std::string_view digits = *ascii;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// The file's text as the profile functions read it: UTF-16 after its byte
// order mark, otherwise the ANSI code page.
std::u16string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(2 * MemoryProfile::kMaxText + 2, '\0');  // more than the profile keeps
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // Shrinks to the bytes actually read, so a missing or short file gives a short or empty text.
    bytes.resize(std::size_t(in.gcount()));
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        std::u16string units;
        // Little-endian pairs; a final odd byte is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
        return units;
    }
    return text::from_ansi(bytes);
}

}  // namespace

crypto::CipherSettings ReadCipherSettings(const ProfileReader& lobbyCfg,
                                          const std::function<void(const std::string&)>& log) {
    crypto::CipherSettings settings;
    // A blank Key keeps the default key without a log line; only a non-blank value is checked.
    const std::u16string key = lobbyCfg.String(kSection, u"Key", u"", kProfileText);
    if (!key.empty()) {
        const auto ascii = Ascii(key);
        if (ascii && ascii->size() == 8) settings.key = *ascii;
        else Refuse(log, "Key refused: not exactly 8 ASCII characters");
    }
    const std::u16string constant = lobbyCfg.String(kSection, u"ProofConstant", u"", kProfileText);
    if (!constant.empty()) {
        if (const auto value = Constant(constant)) settings.proof_constant = *value;
        else Refuse(log, "ProofConstant refused: not a 32-bit decimal or 0x hexadecimal number");
    }
    return settings;
}

void LoadCipherSettings(const std::filesystem::path& lobbyCfg, const std::function<void(const std::string&)>& log) {
    crypto::SetProcessCipherSettings(ReadCipherSettings(MemoryProfile(FileText(lobbyCfg)), log));
}

}  // namespace lobby
