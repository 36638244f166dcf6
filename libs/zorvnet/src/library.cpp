/*
 * Holds the library's process-wide state and its start-up and shut-down. It resolves the process
 * folder, the log folder and the configuration path into fixed buffers whose pointers the C
 * interface hands out. init_zorvnet brings up the crash reporter, the log with its console and
 * daily-file devices, Winsock and the server configuration, in that order. Every failure there
 * goes through uninit_zorvnet, which undoes whatever exists. Lines refused before the log runs are
 * held and written once it starts.
 */
#include "library.h"

#include "crashrpt.h"
#include "log.h"
#include "netbase/use_winsock.h"
#include "netbase/version.h"
#include "text/ansi.h"
#include "zorvnet/zorvnet.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace zorvnet {

namespace {

// Paths up to 259 bytes, as the interface hands out stable pointers to them.
constexpr std::size_t path_size = 260;

// proc_dir_known makes the executable lookup run once, even when it found no folder.
struct library_state {
    bool initialized = false;
    unsigned int crash_handle = 0;
    log_handle log = nullptr;
    log_device* console = nullptr;
    log_device* daily = nullptr;
    std::unique_ptr<netbase::use_winsock> winsock;
    std::string proc_folder;  // whatever its length; empty when unknown
    char proc_dir[path_size] = {};
    bool proc_dir_known = false;
    char log_dir[path_size] = {};
    char cfg_path[path_size] = {};
    std::vector<std::string> early_lines;  // refusals before the log ran, written at start-up
    server_config cfg;
};

library_state g;

std::wstring wide(const std::string& ansi) {
    const std::u16string w = text::from_ansi(ansi);
    return std::wstring(w.begin(), w.end());
}

// Strictly less leaves room for the terminator: a 259-byte path copies 260 bytes.
bool fits(const std::string& path) { return path.size() < path_size; }

// Copies a path into a buffer; a path that does not fit is refused with a
// log line (at start-up when the log does not run yet) and leaves the buffer
// as it was.
bool set_path(char (&buffer)[path_size], const std::string& path) {
    if (!fits(path)) {
        // The path is host ANSI, so it is turned into UTF-8 like the rest of the line; log_line
        // converts the whole line back.
        const std::string line = "路径超过" + std::to_string(path_size - 1) + "字节, 未采用: " + from_host(path);
        // Before init_zorvnet has created the log the line is queued; init_zorvnet writes the
        // queue right after log_start.
        if (g.log != nullptr)
            log_line(level_fault, line);
        else
            g.early_lines.push_back(line);
        return false;
    }
    // The copy includes the terminating NUL.
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

const std::string& process_folder() {
    // Called only for its side effect of filling proc_folder on first use.
    svr_proc_dir();
    return g.proc_folder;
}

// A path not set yet becomes the process folder + leaf; it stays empty when
// the folder is unknown or the path does not fit, never the drive root.
const char* default_path(char (&buffer)[path_size], const char* leaf) {
    // The fits check keeps an oversized default from logging a refusal here; missing_path_reason
    // reports that case at start-up instead.
    if (buffer[0] == '\0' && !process_folder().empty() && fits(process_folder() + leaf))
        set_path(buffer, process_folder() + leaf);
    return buffer;
}

// Why start-up has no log folder or configuration path ("" when it has both).
std::string missing_path_reason() {
    // The log folder is checked before the configuration path, and only the first empty one is
    // reported.
    for (const auto& [buffer, name, leaf] : {std::tuple{g.log_dir, "日志目录", "\\log"},
                                            std::tuple{g.cfg_path, "配置文件", "\\config.ini"}}) {
        if (buffer[0] != '\0') continue;
        // An empty buffer with a known folder can only mean the folder plus leaf was too long.
        if (process_folder().empty()) return std::string("初始化失败, 无法取得进程目录, ") + name + "未设置";
        return std::string("初始化失败, ") + name + "路径超过" + std::to_string(path_size - 1) +
               "字节: " + from_host(process_folder() + leaf);
    }
    return {};
}

std::string own_module_path() {
    HMODULE self = nullptr;
    // Looking up the module by init_zorvnet's address finds this library rather than the host
    // executable, and leaves its reference count unchanged.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&init_zorvnet), &self);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(self, path, MAX_PATH);
    return text::to_ansi(std::u16string_view(reinterpret_cast<const char16_t*>(path)));
}

}  // namespace

void log_line(int level, const std::string& text) {
    // Lines are dropped while no log exists.
    if (g.log != nullptr) log_write(g.log, to_host(text).c_str(), level, LOG_STAMP);
}

std::string from_host(const std::string& ansi) { return text::to_utf8(text::from_ansi(ansi)); }
std::string to_host(const std::string& utf8) { return text::to_ansi(text::from_utf8(utf8)); }

std::string failure_text(const netbase::my_exception& e) {
    std::string text = "exception at: " + e.location() + "\r\n";
    if (const auto* w = dynamic_cast<const netbase::win_exception*>(&e))
        text += "code: " + std::to_string(w->code()) + "\r\n";
    return text + "description: " + e.description();
}

std::string current_failure_text() {
    try {
        // Rethrows the exception being handled, so this must be called from inside a catch block.
        throw;
    } catch (const netbase::my_exception& e) {
        return failure_text(e);
    } catch (const std::exception& e) {
        return std::string("description: ") + e.what();
    } catch (...) {
        return "description: unknown";
    }
}

const server_config& config() { return g.cfg; }
bool initialized() { return g.initialized; }

}  // namespace zorvnet

using namespace zorvnet;

const char* svr_proc_dir() {
    if (!g.proc_dir_known) {
        g.proc_dir_known = true;
        // 32768 wide characters covers extended-length paths; a result equal to the buffer size
        // means truncation, and the folder is then left unknown.
        std::wstring path(32768, L'\0');
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        const std::string exe =
            n < path.size() ? text::to_ansi(std::u16string_view(reinterpret_cast<const char16_t*>(path.data()), n))
                            : std::string();
        const std::size_t slash = exe.find_last_of('\\');
        // C:\srv\host.exe gives C:\srv, with no trailing backslash; a path without a backslash
        // leaves the folder empty.
        if (slash != std::string::npos) g.proc_folder = exe.substr(0, slash);
        // A folder over 259 bytes leaves proc_dir empty, while proc_folder keeps the full text.
        set_path(g.proc_dir, g.proc_folder);
    }
    return g.proc_dir;
}

const char* svr_log_dir() { return default_path(g.log_dir, "\\log"); }

void svr_set_log_dir(const char* dir) {
    if (dir != nullptr) set_path(g.log_dir, dir);
}

const char* svr_cfg_path() { return default_path(g.cfg_path, "\\config.ini"); }

void svr_set_cfg_path(const char* path) {
    if (path != nullptr) set_path(g.cfg_path, path);
}

svr_log_handle svr_log() { return g.log; }

int svr_debug_level() { return 0; }

bool init_zorvnet(unsigned int, bool flag, unsigned int a, unsigned int b) {
    // A second call succeeds without reading anything again.
    if (g.initialized) return true;
    try {
        const std::string log_dir = svr_log_dir();
        svr_cfg_path();  // its default, if it has none
        // The reason is found before the log exists but logged after it starts, so it reaches the
        // log.
        const std::string missing = missing_path_reason();
        // No folder: the crash reporter's own ("log" beside the host program).
        g.crash_handle = CR_Install2(CR_VERSION, flag, nullptr, a, b);
        g.log = log_create();
        g.console = log_create_dev_console(126);
        // The daily file device is created only when a log folder is known.
        if (!log_dir.empty()) g.daily = log_create_dev_daily_file((log_dir + "\\%t.log").c_str(), 126, 1048576, 0);
        if (g.console != nullptr) log_bind_dev(g.log, g.console);
        if (g.daily != nullptr) log_bind_dev(g.log, g.daily);
        // The result is not checked, so a folder that already exists does no harm.
        if (!log_dir.empty()) CreateDirectoryW(wide(log_dir).c_str(), nullptr);
        log_start(g.log);
        log_line(level_banner, "已载入zorvnet.dll[" +
                                   netbase::version_string(netbase::module_version(own_module_path().c_str()), 4) +
                                   "]" + "[调试版]");
        for (const std::string& line : g.early_lines) log_line(level_fault, line);
        g.early_lines.clear();
        if (!missing.empty()) {
            log_line(level_fault, missing);
            // initialized is still false here, so a later call tries again from the start.
            uninit_zorvnet();
            return false;
        }
        try {
            g.winsock = std::make_unique<netbase::use_winsock>();
        } catch (const netbase::my_exception& e) {
            log_line(level_fault, "exception at: " + e.location() + "\r\n" + "description: " + e.description());
            uninit_zorvnet();
            return false;
        }
        // The configuration is read only once everything else has come up.
        g.cfg = read_server_config(svr_cfg_path(), process_folder());
        g.initialized = true;
        return true;
    } catch (...) {
        // Any other throw, from the crash reporter, the log or the configuration, ends here.
        log_line(level_fault, current_failure_text());
        uninit_zorvnet();
        return false;
    }
}

void uninit_zorvnet() {
    g.winsock.reset();
    // The log is stopped before its devices are released, and released itself only after them.
    if (g.log != nullptr) log_stop(g.log);
    if (g.console != nullptr) g.console->Release();
    if (g.daily != nullptr) g.daily->Release();
    g.console = nullptr;
    g.daily = nullptr;
    if (g.log != nullptr) log_release(g.log);
    g.log = nullptr;
    // A zero handle means no crash reporter is installed.
    if (g.crash_handle != 0) CR_Uninstall(g.crash_handle);
    g.crash_handle = 0;
    g.initialized = false;
}
