/*
 * Reads a server's settings from the [Server] section of an ini file into a server_config. The
 * path is turned into a wide string for the wide profile calls, integers and texts are read with
 * fallbacks, and texts come back as ANSI narrow strings. Block and white list names without a
 * folder are placed in the process folder. A notice is logged when AntiFlood is off.
 */
#include "library.h"

#include "netbase/address.h"
#include "text/ansi.h"

#include <windows.h>

namespace zorvnet {

namespace {

struct ini_file {
    std::wstring path;

    // A missing key gives the fallback; the unsigned result is cast back, so negative values
    // survive.
    std::int32_t integer(const wchar_t* key, std::int32_t fallback) const {
        return static_cast<std::int32_t>(
            GetPrivateProfileIntW(L"Server", key, static_cast<INT>(fallback), path.c_str()));
    }

    // The value as narrow text in the ANSI code page, read into 256 characters.
    std::string text(const wchar_t* key, const wchar_t* fallback) const {
        wchar_t value[256] = {};
        GetPrivateProfileStringW(L"Server", key, fallback, value, 256, path.c_str());
        std::string narrow = text::to_ansi(std::u16string_view(reinterpret_cast<const char16_t*>(value)));
        // Converting to ANSI can take more bytes than characters: 200 characters in a double-byte
        // code page can give up to 400 bytes, cut here to 255.
        if (narrow.size() > 255) narrow.resize(255);
        return narrow;
    }
};

std::wstring wide(const std::string& ansi) {
    // Goes through UTF-16 and copies element by element, which matches wchar_t on Windows.
    const std::u16string w = text::from_ansi(ansi);
    return std::wstring(w.begin(), w.end());
}

// A list file named without a folder lies in the process folder.
std::string list_file(std::string name, const std::string& proc_dir) {
    // Only a backslash counts as a folder: "blockip.txt" becomes the process folder plus
    // "\blockip.txt", while "lists\b.txt" is kept as given.
    if (name.find('\\') == std::string::npos) name = proc_dir + "\\" + name;
    return name;
}

}  // namespace

server_config read_server_config(const std::string& path, const std::string& proc_dir) {
    const ini_file ini{wide(path)};
    server_config c;
    c.path = path;
    c.id = ini.integer(L"ID", 0);
    const std::string ip = ini.text(L"ListenIP", L"");
    // An empty ListenIP gives address 0, which binds to every local address.
    c.listen_ip = ip.empty() ? 0 : netbase::resolve_ipv4(ip.c_str());
    // The cast keeps the low 16 bits, so 70000 would become 4464.
    c.listen_port = static_cast<std::uint16_t>(ini.integer(L"ListenPort", 0));
    c.worker_count = ini.integer(L"WorkerCount", 0);
    c.block_file = list_file(ini.text(L"IPBlockFile", L"blockip.txt"), proc_dir);
    c.white_file = list_file(ini.text(L"IPWhiteFile", L"whiteip.txt"), proc_dir);
    c.anti_flood = ini.integer(L"AntiFlood", 1) != 0;
    if (!c.anti_flood) log_line(level_notice, "防洪水攻击功能未开启！");
    // A default-constructed server_config supplies the fallback, so a missing key keeps the
    // built-in queue size.
    c.send_queue_bytes = static_cast<std::uint32_t>(
        ini.integer(L"SendQueueBytes", static_cast<std::int32_t>(server_config{}.send_queue_bytes)));
    return c;
}

}  // namespace zorvnet
