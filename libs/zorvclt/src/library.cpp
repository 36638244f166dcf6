/*
 * Keeps the library's process-wide state: whether it is initialised, the log handle that lines go
 * to, a Winsock holder kept alive while initialised, and a count of client sockets that exist.
 * library_init records the log, writes a load line with the module's version, then takes Winsock.
 * library_uninit undoes this only while the socket count is zero, so init and uninit must bracket
 * the lives of all sockets. write_log turns each UTF-8 line into the ANSI code page before handing
 * it to the log.
 */
#include "library.h"

#include "netbase/exception.h"
#include "netbase/use_winsock.h"
#include "netbase/version.h"
#include "text/ansi.h"

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

namespace zorvclt {

namespace {

struct library_state {
    bool initialised = false;
    log_handle log = nullptr;
    std::unique_ptr<netbase::use_winsock> winsock;
};
library_state g_library;
std::atomic<int> g_sockets{0};

// The file this code was loaded from (the DLL, or a test program linking it statically).
std::wstring own_file() {
    // Finds the module holding own_file's own address without adding a reference, so nothing has
    // to be freed afterwards.
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&own_file), &self))
        return {};
    // 32768 wide characters holds the longest extended path; GetModuleFileNameW returns the full
    // buffer size when it truncates, so n >= size counts as failure and the version falls back to
    // 0.
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size()) return {};
    path.resize(n);
    return path;
}

}  // namespace

bool library_init(log_handle log) {
    // A second init returns true and keeps the first log handle.
    if (g_library.initialised) return true;
    try {
        // The log is set first so the load line and any failure below reach it.
        g_library.log = log;
        const std::wstring file = own_file();
        const std::uint64_t version = file.empty() ? 0 : netbase::module_version(file.c_str());
        write_log(2, "已载入zorvclt.dll[" + netbase::version_string(version, 4) + "]" + "[调试版]");
        g_library.winsock = std::make_unique<netbase::use_winsock>();
        g_library.initialised = true;
        return true;
    } catch (const netbase::my_exception& e) {
        write_log(16, netbase::exception_text(e));
    } catch (const std::exception& e) {
        write_log(16, netbase::exception_text(netbase::my_exception("init_zorvclt()", e.what())));
    }
    // Undoes a partial setup; with no sockets counted the reset runs even if Winsock was never
    // taken.
    library_uninit();
    return false;
}

void count_socket(int change) { g_sockets.fetch_add(change); }

void library_uninit() {
    // Ending Winsock would pull it from under their I/O threads.
    if (const int open = g_sockets.load(); open > 0) {
        // The refusal leaves Winsock, the log and the initialised flag as they were.
        write_log(16, "uninit_zorvclt refused: " + std::to_string(open) + " sockets not released");
        return;
    }
    g_library.winsock.reset();
    g_library.log = nullptr;
    g_library.initialised = false;
}

bool library_initialised() { return g_library.initialised; }

log_handle library_log() { return g_library.log; }

// The lines are UTF-8 here; the programs' logs hold the ANSI code page.
void write_log(int level, const std::string& text) {
    if (g_library.log != nullptr) log_write(g_library.log, text::to_ansi(text::from_utf8(text)).c_str(), level, 1);
}

}  // namespace zorvclt
