/*
 * Helpers for the dump tests: heap strings to look for, a filter call with a made-up access
 * violation, and reading and collecting dump files. MakeHeapSecrets puts a random token and an
 * encrypted password on the heap. SecretsIn then looks for both in a dump's bytes, as stored and
 * as UTF-16.
 */
#include "dump_probe.h"

#include "crypto/login_cipher.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace crashdump::testing {

namespace {

std::string Utf16Bytes(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

// Each char becomes one char16_t, which is enough for the hex-digit token.
std::u16string Widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

// Not inlined: its frame is gone when the filter runs.
__attribute__((noinline)) HeapSecrets MakeHeapSecrets() {
    std::random_device random;
    HeapSecrets secrets;
    secrets.token = std::make_unique<std::string>();
    // Random digits make the token unlikely to appear in a dump by chance.
    for (int i = 0; i < 32; ++i) secrets.token->push_back("0123456789abcdef"[random() % 16]);
    std::u16string password = u"pw-";
    for (int i = 0; i < 12; ++i) password.push_back(u'a' + random() % 26);
    // A failed encryption leaves an empty cipher, which the test asserts against before searching.
    secrets.cipher = std::make_unique<std::u16string>(crypto::EncryptToHex(password).value_or(u""));
    return secrets;
}

__attribute__((noinline)) LONG CallFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    CONTEXT context{};
    ::RtlCaptureContext(&context);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    // Pointing the exception address at this function puts the recorded fault inside the test's
    // own code.
    record.ExceptionAddress = reinterpret_cast<void*>(&CallFilter);
    EXCEPTION_POINTERS pointers{&record, &context};
    return filter(&pointers);
}

std::vector<std::wstring> DumpsIn(const std::wstring& folder) {
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW((folder + L"\\*.dmp").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return found;
    do found.push_back(folder + L"\\" + data.cFileName);
    while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return found;
}

std::string ReadFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Dumps named in `before` are left alone; each new one is read and then deleted, so a later call
// does not take it again.
std::vector<std::string> TakeNewDumps(const std::wstring& folder, const std::vector<std::wstring>& before) {
    std::vector<std::string> taken;
    for (const std::wstring& dump : DumpsIn(folder)) {
        if (std::find(before.begin(), before.end(), dump) != before.end()) continue;
        taken.push_back(ReadFile(dump));
        ::DeleteFileW(dump.c_str());
    }
    return taken;
}

std::vector<std::string> SecretsIn(const std::string& bytes, const HeapSecrets& secrets) {
    // Each char16_t narrows to one char here, giving the cipher as 8-bit text.
    const std::string cipher(secrets.cipher->begin(), secrets.cipher->end());
    const struct {
        const char* name;
        std::string pattern;
    } patterns[] = {
        {"cipher text", cipher},
        {"cipher text (UTF-16)", Utf16Bytes(*secrets.cipher)},
        {"token", *secrets.token},
        {"token (UTF-16)", Utf16Bytes(Widened(*secrets.token))},
    };
    std::vector<std::string> found;
    for (const auto& p : patterns)
        if (bytes.find(p.pattern) != std::string::npos) found.push_back(p.name);
    return found;
}

}  // namespace crashdump::testing
