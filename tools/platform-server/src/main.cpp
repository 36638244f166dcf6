// platform-server.exe --scenario FILE [--match FILE] [--table MATCH_ID=FILE ...]
// Plays the platform's servers from a scenario file: prints the addresses it
// listens on, then "ready", then logs every message in and out until it is
// stopped (Ctrl+C, or the console closing). --match adds the match service
// that plays one table for the table frame from a match script (its
// [server] port, 0 or absent for a free one), printed as "match HOST:PORT".
// --table plays a match script behind the own server of a scenario's match,
// where the table frame that the lobby starts for that match logs in.
// --hostile SEED makes the lobby lines, the wish service and the match
// service hostile to the first connection of each that logs in (test
// infrastructure: random and broken frames, a flood, then the ending
// --ending names: overlong, the default, short, cut or none).
#include "console_log.h"
#include "match_server.h"
#include "platform_server.h"
#include "text/ansi.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <vector>

namespace {

HANDLE g_stop = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD) {
    SetEvent(g_stop);
    return TRUE;
}

int Usage(const char* why) {
    std::fprintf(stderr,
                 "%s\nusage: platform-server.exe --scenario FILE [--match FILE] [--table MATCH_ID=FILE ...]"
                 " [--hostile SEED [--ending overlong|short|cut|none]]\n",
                 why);
    return 2;
}

struct TableArgument {
    std::int64_t match = 0;
    std::wstring file;
};

// "MATCH_ID=FILE" with a positive decimal match id.
bool ParseTable(const std::wstring& text, TableArgument* out) {
    const std::size_t eq = text.find(L'=');
    if (eq == 0 || eq == std::wstring::npos || eq > 18 || eq + 1 == text.size()) return false;
    std::int64_t id = 0;
    for (std::size_t i = 0; i < eq; ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        id = id * 10 + (text[i] - L'0');
    }
    if (id <= 0) return false;
    *out = {id, text.substr(eq + 1)};
    return true;
}

// A decimal seed.
bool ParseSeed(const std::wstring& text, std::uint64_t* seed) {
    if (text.empty() || text.size() > 19) return false;
    std::uint64_t n = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        n = n * 10 + std::uint64_t(c - L'0');
    }
    *seed = n;
    return true;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return Usage("cannot read the command line");
    std::wstring file, matchFile;
    std::vector<TableArgument> tables;
    bool hostile = false;
    platform::HostileSettings hostility;
    hostility.heartbeatWaitMs = 30000;
    for (int i = 1; i < argc; ++i) {
        TableArgument table;
        if (std::wcscmp(argv[i], L"--scenario") == 0 && i + 1 < argc && file.empty()) {
            file = argv[++i];
        } else if (std::wcscmp(argv[i], L"--match") == 0 && i + 1 < argc && matchFile.empty()) {
            matchFile = argv[++i];
        } else if (std::wcscmp(argv[i], L"--hostile") == 0 && i + 1 < argc && !hostile &&
                   ParseSeed(argv[i + 1], &hostility.seed)) {
            hostile = true;
            ++i;
        } else if (std::wcscmp(argv[i], L"--ending") == 0 && i + 1 < argc &&
                   platform::ParseHostileEnding(text::to_utf8(reinterpret_cast<const char16_t*>(argv[i + 1])),
                                                &hostility.ending)) {
            ++i;
        } else if (std::wcscmp(argv[i], L"--table") == 0 && i + 1 < argc && ParseTable(argv[i + 1], &table)) {
            tables.push_back(table);
            ++i;
        } else {
            LocalFree(argv);
            return Usage("unknown or repeated argument");
        }
    }
    LocalFree(argv);
    if (file.empty()) return Usage("no scenario given");

    platform::ConsoleLog log;
    const std::filesystem::path path(file);
    scenario::Scenario sc;
    std::vector<std::string> problems;
    platform::PlatformServer server(log);
    if (!platform::LoadScenarioFile(path, &sc, &problems) ||
        !server.Start(std::move(sc), std::filesystem::absolute(path).parent_path(), &problems)) {
        for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
        uninit_zorvnet();
        return 2;
    }

    for (const auto& t : tables) {
        platform::MatchScript script;
        std::string problem;
        if (!platform::LoadMatchScript(t.file, &script, &problem) || !server.AddTable(t.match, std::move(script))) {
            std::fprintf(stderr, "%s\n", problem.empty() ? ("table: match " + std::to_string(t.match) +
                                                          " has no server of its own").c_str()
                                                       : problem.c_str());
            server.Stop();
            uninit_zorvnet();
            return 2;
        }
        log.Plain("table of match " + std::to_string(t.match));
    }

    std::unique_ptr<platform::MatchServer> match;
    if (!matchFile.empty()) {
        platform::MatchScript script;
        std::string problem;
        bool ok = platform::LoadMatchScript(matchFile, &script, &problem);
        if (ok) {
            const std::uint16_t port = script.port;
            match = std::make_unique<platform::MatchServer>(std::move(script), log);
            if (hostile) match->SetHostile(hostility, log);
            ok = match->Start("127.0.0.1", port, &problem);
        }
        if (!ok) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            match.reset();
            server.Stop();
            uninit_zorvnet();
            return 2;
        }
    }

    if (hostile) {
        server.SetHostile(platform::HostileRole::Lobby, hostility);
        platform::HostileSettings wish = hostility;
        wish.heartbeatWaitMs = 0;  // the wish program sends none
        server.SetHostile(platform::HostileRole::Wish, wish);
        log.Plain("hostile, seed " + std::to_string(hostility.seed) + ", ending " +
                  platform::HostileEndingName(hostility.ending));
    }

    g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
    for (const auto& line : server.Addresses()) log.Plain(line);
    if (match) log.Plain("match 127.0.0.1:" + std::to_string(match->Port()));
    log.Plain("ready");
    WaitForSingleObject(g_stop, INFINITE);

    log.Line("stopping");
    match.reset();
    server.Stop();
    uninit_zorvnet();
    CloseHandle(g_stop);
    return 0;
}
