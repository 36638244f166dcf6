/*
 * Reads the fixed file version from a file's version resource, for the given path or for the
 * running executable, and prints versions as dotted text.
 */
#include "netbase/version.h"

#include "text/ansi.h"

#include <winsock2.h>
#include <windows.h>

#include <vector>

namespace netbase {

std::uint64_t module_version(const wchar_t* path) {
    std::wstring own;
    if (path == nullptr) {
        // 32768 wide characters holds the longest extended-length path. A result that fills the
        // whole buffer means the path was cut short, so 0 is returned.
        own.resize(32768);
        const DWORD n = GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
        if (n == 0 || n >= own.size()) return 0;
        own.resize(n);
        path = own.c_str();
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) return 0;
    std::vector<unsigned char> info(size);
    if (!GetFileVersionInfoW(path, 0, size, info.data())) return 0;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixed_size = 0;
    // The path "\\" asks for the root VS_FIXEDFILEINFO block. A missing or short block counts as
    // no version.
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size) ||
        fixed == nullptr || fixed_size < sizeof(VS_FIXEDFILEINFO))
        return 0;
    return (std::uint64_t{fixed->dwFileVersionMS} << 32) | fixed->dwFileVersionLS;
}

std::uint64_t module_version(const char* path) {
    if (path == nullptr) return module_version(static_cast<const wchar_t*>(nullptr));
    const std::u16string wide = text::from_ansi(path);
    // An empty conversion returns 0 here, so it is never passed on as an empty path.
    if (wide.empty()) return 0;
    return module_version(reinterpret_cast<const wchar_t*>(wide.c_str()));
}

std::string version_string(std::uint64_t version, int parts) {
    if (parts < 1) parts = 1;
    if (parts > 4) parts = 4;
    std::string out;
    for (int i = 0; i < parts; ++i) {
        if (i > 0) out += '.';
        // Part i is the 16 bits starting at bit 48 - 16i. For 0x0001000200030004 with parts 2,
        // shifts of 48 and 32 give "1.2".
        out += std::to_string((version >> (48 - 16 * i)) & 0xFFFF);
    }
    return out;
}

}  // namespace netbase
