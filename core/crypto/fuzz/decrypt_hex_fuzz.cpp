// Any text deciphers or is refused; any short text survives a round trip.
#include "crypto/login_cipher.h"
#include "text/ansi.h"

#include <cstdlib>

// Deciphering may refuse only input longer than kMaxCipherHex, and it never yields a zero byte.
// Enciphering text that survives the code page round trip within kMaxCipherText bytes must
// succeed, and must decipher back to its narrow form unless that form holds a zero byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto plain = crypto::DecryptFromHex(input);
    if (size <= crypto::kMaxCipherHex && !plain) std::abort();
    if (plain && plain->find('\0') != std::string::npos) std::abort();
    (void)crypto::HexToInts(input);

    const std::u16string text = text::from_ansi(input);
    const std::string narrow = text::to_ansi(text);
    const auto hex = crypto::EncryptToHex(text);
    if (!hex) {
        if (narrow.size() <= crypto::kMaxCipherText && text::from_ansi(narrow) == text) std::abort();
        return 0;
    }
    if (narrow.find('\0') == std::string::npos && crypto::DecryptFromHex(*hex) != narrow) std::abort();
    return 0;
}
