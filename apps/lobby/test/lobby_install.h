// A player's installation of the lobby for tests and benchmarks: lobby.exe
// and its DLLs in a folder of their own beside a local platform server on
// free loopback ports, started as a player starts it and driven through its
// windows from this process.
#pragma once

#include "testkit/local_platform.h"
#include "text/ansi.h"
#include "testkit/lobby_road.h"
#include "windriver/windriver.h"

#include <windows.h>
#include <shlobj.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace lobbytest {

using namespace testkit::lobby;

constexpr wchar_t kTipTitle[] = L"提示";
constexpr DWORD kBound = 20000;

// Login window controls.
constexpr int kRemember = 1004, kDropDown = 1085, kAccountList = 1086, kGuest = 1116, kLine1 = 1159, kLine2 = 1160;
// Main window and its panels.
constexpr int kMainLogin = 1025, kOnline = 1120, kDate = 1040;
// Tip box and close dialog.
constexpr int kTipLine1 = 1123, kTipLine2 = 1124, kCloseSwitch = 1089;

inline const std::string kScenario = R"(
[server]
line1 = 127.0.0.1:0
line2 = 127.0.0.2:0
http = 127.0.0.1:0
http_root = www

[guest]
allowed = yes
password = guest8888
nickname = 游客甲

[account test]
password = test123
user_id = 10001
nickname = 测试玩家
head = 3
flags = 4
birth = 19900101
online_seconds = 3700
wallet = 1:5000, 2:20000, 3:100, 4:1200

[account player2]
password = test123
user_id = 10002
nickname = 第二位玩家

[account locked]
password = test123
user_id = 10003
locked = yes
)";

inline std::wstring Wide(const std::string& utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(n, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

inline std::string Utf8(const std::wstring& wide) {
    return text::to_utf8(std::u16string(wide.begin(), wide.end()));
}

inline void CopyTree(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory()) fs::create_directories(target);
        else fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
}

// The colour of the page control's links (its text view).
constexpr COLORREF kPageLink = RGB(0x2b, 0x6c, 0xc4);

// The visible tip boxes of the lobby (its close dialog included).
inline int TipBoxes(DWORD pid) {
    struct Count {
        DWORD pid;
        int n;
    } count{pid, 0};
    ::EnumWindows([](HWND w, LPARAM p) -> BOOL {
        auto* c = reinterpret_cast<Count*>(p);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner == c->pid && wd::IsSeen(w) && wd::Text(w) == kTipTitle) ++c->n;
        return TRUE;
    }, reinterpret_cast<LPARAM>(&count));
    return count.n;
}

// A point of the window's client area, in row fromRow or below, where the
// screen shows the colour (the area read from the screen at once, then
// searched).
inline std::optional<POINT> FindColour(HWND window, COLORREF colour, int fromRow = 0) {
    RECT r{};
    ::GetClientRect(window, &r);
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = r.right;
    info.bmiHeader.biHeight = -r.bottom;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP picture = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::optional<POINT> found;
    if (picture && bits) {
        HGDIOBJ before = ::SelectObject(memory, picture);
        ::BitBlt(memory, 0, 0, r.right, r.bottom, screen, origin.x, origin.y, SRCCOPY);
        ::SelectObject(memory, before);
        const auto* pixel = static_cast<const std::uint32_t*>(bits);
        const std::uint32_t want = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        for (int y = fromRow < 0 ? 0 : fromRow; y < r.bottom && !found; ++y)
            for (int x = 0; x < r.right && !found; ++x)
                if ((pixel[y * r.right + x] & 0xFFFFFF) == want) found = POINT{x, y};
    }
    if (picture) ::DeleteObject(picture);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return found;
}

inline bool Checked(HWND button) {
    DWORD_PTR state = 0;
    ::SendMessageTimeoutW(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    return state == BST_CHECKED;
}

// One player's installation with its own platform server and lobby process.
class LobbyInstall {
public:
    explicit LobbyInstall(const std::string& scenarioExtra = "", const std::string& serverLine = "",
                          const std::string& updateTree = "current", const std::string& baseScenario = kScenario,
                          platform::Clock* clock = nullptr)
        : platform_(clock), log(platform_.log) {
        static int next = 0;
        const int n = next++;
        dir_ = fs::current_path() / ("lobby-e2e-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(n));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "LobbyDate");
        for (const char* file : {"lobby.exe", "zorv_mem.dll", "zorvclt.dll", "log.dll", "skin.dll", "velupd.dll"})
            fs::copy_file(fs::current_path() / file, dir_ / file);
        fs::copy_file(fs::current_path() / "fakes" / "renewer.exe", dir_ / "renewer.exe");
        // The wish program the lobby starts after a login; its wish server is
        // none unless a test names one (LobbyDate\wish.ini).
        for (const char* file : {"Granter.exe", "wirepack.dll"})
            if (fs::exists(fs::current_path() / file)) fs::copy_file(fs::current_path() / file, dir_ / file);
        Write("LobbyDate/wish.ini", "[server]\r\nip=127.0.0.1\r\nport=9\r\n");
        fs::copy(fs::current_path() / "resource", dir_ / "resource", fs::copy_options::recursive);
        CopyTree(fs::path("Z:" SCENARIO_DIR).make_preferred() / "www" / "update", dir_ / "www" / "update");
        Write("www/index.html", "<html><head><title>首页</title></head><body><p>本地测试平台</p></body></html>");
        Write("www/member/LogClientLogin.html", "ok");

        // The new-player guide shows once per user of the machine: the
        // scenario's players (and its first guests) have seen it; the
        // guide's own test takes it back for a player of its own.
        const auto players = scenario::LoadScenario(baseScenario + scenarioExtra);
        for (const auto& account : players.scenario.accounts) SetGuideSeen(account.userId, true);
        for (int guest = 0; guest < 4; ++guest) SetGuideSeen(players.scenario.guest.firstUserId + guest, true);
        platform_.Start(baseScenario + scenarioExtra, dir_);
        problems_ += platform_.Problems();
        const int port = platform_.Port("line1");
        const std::string web = "http://127.0.0.1:" + std::to_string(platform_.Server().HttpPort());
        ClaimPortal();
        Write("LobbyDate/lobby.cfg", "[Lobby]\r\nPortalId=" + std::to_string(portal_) + "\r\nUrlLoginAd=" + web +
                                         "/index.html\r\nUrlCltLgn=" + web + "/member/LogClientLogin.html\r\n" +
                                         "UrlUpdate=" + web + "/update/" + updateTree + "/\r\n");
        Write("LobbyDate/svrlist.cfg",
              serverLine.empty() ? "127.0.0.1,127.0.0.2:" + std::to_string(port) + "\r\n" : serverLine + "\r\n");
        Write("custom.ini", "[main]\r\nsetupfilename=corvalo_S1D.exe\r\n");
    }
    ~LobbyInstall() {
        for (auto& p : processes_) {
            if (::WaitForSingleObject(p.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(p.hProcess, 9);
            ::WaitForSingleObject(p.hProcess, 10000);
            ::CloseHandle(p.hProcess);
            ::CloseHandle(p.hThread);
        }
        {
            // The wish program ends within seconds of the lobby window.
            const RunningProgram granter(dir_ / "Granter.exe");
            if (granter.handle) ::WaitForSingleObject(granter.handle, 15000);
        }
        platform_.Server().Stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
        if (portalClaim_) ::CloseHandle(portalClaim_);
    }

    void Write(const std::string& name, const std::string& content) const {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    // The lobby's log (its lines in the ANSI code page) as UTF-8.
    std::string Log() const { return text::to_utf8(text::from_ansi(Read("playvane.log"))); }
    std::string Read(const std::string& name) const {
        std::ifstream f(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // The command line the started game `engine` recorded, once it can be
    // read; empty past the bound. (The record appears by a rename, and under
    // Wine the renaming program holds it open for deletion a moment longer,
    // so a reader that does not share deletion may not open it yet.)
    std::string StartedGameCommandLine(const std::string& engine) const {
        const std::string record = engine + "/" + engine + ".exe.cmdline.txt";
        std::string line;
        wd::WaitUntil([&] { return !(line = Read(record)).empty(); }, kBound);
        return line;
    }
    // userlist.ini as the system writes it (UTF-16 or narrow).
    std::wstring UserList() const {
        const std::string raw = Read("LobbyDate/userlist.ini");
        if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE)
            return std::wstring(reinterpret_cast<const wchar_t*>(raw.data() + 2), (raw.size() - 2) / 2);
        return std::wstring(raw.begin(), raw.end());
    }

    // Starts lobby.exe with the arguments given, as a child of `parent`
    // when one is given; its process information.
    PROCESS_INFORMATION Start(const std::wstring& arguments = L"", HANDLE parent = nullptr) {
        const std::wstring exe = (dir_ / "lobby.exe").wstring();
        std::wstring command = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        STARTUPINFOEXW si{};
        si.StartupInfo.cb = sizeof si;
        std::vector<char> attributes;
        if (parent) {
            SIZE_T size = 0;
            ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
            attributes.resize(size);
            si.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
            if (!::InitializeProcThreadAttributeList(si.lpAttributeList, 1, 0, &size) ||
                !::UpdateProcThreadAttribute(si.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &parent,
                                             sizeof parent, nullptr, nullptr))
                problems_ += "no parent for lobby.exe\n";
        }
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE,
                              parent ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, dir_.wstring().c_str(),
                              &si.StartupInfo, &pi))
            problems_ += "lobby.exe did not start\n";
        if (parent) ::DeleteProcThreadAttributeList(si.lpAttributeList);
        processes_.push_back(pi);
        return pi;
    }
    const fs::path& dir() const { return dir_; }
    // The per-user settings file of the lobby (setting.ini [Lobby] Yindao).
    static fs::path SettingIni(std::int64_t userId) { return testkit::lobby::SettingIni(userId); }
    static void SetGuideSeen(std::int64_t userId, bool seen) { testkit::lobby::SetGuideSeen(userId, seen); }
    // Where the lobby stages its own update (GetUpdateDir of "Lobby").
    fs::path StagingDir() const {
        wchar_t base[MAX_PATH] = {};
        ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base);
        return fs::path(base) / "QNTech" / "QNGame" / std::to_string(portal_) / "Cache" / "Update" / "Lobby";
    }
    DWORD pid() const { return processes_.empty() ? 0 : processes_.front().dwProcessId; }
    HANDLE process() const { return processes_.front().hProcess; }
    bool started() const { return platform_.Started() && problems_.empty(); }
    // The port a listener of the server took ("line1", "match 5001"); 0 if none.
    int ListenerPort(const std::string& name) const { return platform_.Port(name); }
    // Stops the platform server: its lines refuse connections from then on.
    void StopServer() { platform_.Server().Stop(); }
    platform::PlatformServer& server() { return platform_.Server(); }
    const std::string& problems() const { return problems_; }

    // The login window once its controls are usable (the update check ended).
    HWND ReadyLogin() {
        if (HWND login = testkit::lobby::ReadyLogin(pid(), kBound)) return login;
        std::fprintf(stderr, "the login window did not become usable within %lu ms\n%s", kBound, Shown().c_str());
        return nullptr;
    }
    // What the lobby shows: its seen top-level windows with their titles,
    // whether it still runs, and the logs.
    std::string Shown() {
        struct Windows {
            DWORD pid;
            std::string text;
        } w{pid(), ""};
        ::EnumWindows([](HWND window, LPARAM p) -> BOOL {
            auto* all = reinterpret_cast<Windows*>(p);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == all->pid && wd::IsSeen(window))
                all->text += "  \"" + Utf8(wd::Text(window)) + "\"" + (::IsWindowEnabled(window) ? "" : " (disabled)") + "\n";
            return TRUE;
        }, reinterpret_cast<LPARAM>(&w));
        return "the lobby " + std::string(::WaitForSingleObject(process(), 0) == WAIT_TIMEOUT ? "runs" : "has ended") +
               "; its windows seen:\n" + w.text + "--- server log:\n" + log.All() + "\n--- playvane.log:\n" + Log() +
               "\n";
    }
    HWND Main() { return wd::WaitForWindow(pid(), {kMainTitle, L"#32770"}, kBound); }
    // The tip box (not the close dialog) and the text it shows (the second
    // line; the first into line1 when asked; a hidden line shows nothing);
    // closes it with OK.
    std::wstring TakeTip(std::wstring* line1 = nullptr) {
        HWND tip = nullptr;
        wd::WaitUntil([&] {
            tip = wd::FindWindowOf(pid(), {kTipTitle, L""});
            return tip && !wd::Control(tip, kCloseSwitch);
        }, kBound);
        if (!tip) return L"(no tip)";
        const std::wstring text = wd::SeenText(wd::Control(tip, kTipLine2));
        if (line1) *line1 = wd::SeenText(wd::Control(tip, kTipLine1));
        wd::Click(wd::Control(tip, IDOK));
        wd::WaitForClose(tip, kBound);
        return text;
    }
    void LogIn(HWND login, const std::wstring& account, const std::wstring& password, bool remember = false) {
        EnterAccount(login, account, password);
        if (remember && !Checked(wd::Control(login, kRemember))) wd::Click(wd::Control(login, kRemember));
        wd::Click(wd::Control(login, kLoginOk));
    }
    // Starts the lobby and logs the account in: the main window once it
    // shows the player, else null.
    HWND StartAndLogIn(const std::wstring& account, const std::wstring& password, const std::wstring& nick) {
        Start();
        HWND login = ReadyLogin();
        if (!login) return nullptr;
        LogIn(login, account, password);
        return ShowsPlayer(nick) ? Main() : nullptr;
    }
    // Waits until the main window's self-information panel shows a nickname
    // that begins with `nick` (a guest's name ends in its number).
    // When it does not, says what the window showed instead, with the logs.
    bool ShowsPlayer(const std::wstring& nick) {
        if (testkit::lobby::ShowsPlayer(pid(), nick, kBound)) return true;
        HWND main = wd::FindWindowOf(pid(), {kMainTitle, L"#32770"});
        HWND name = main ? Descendant(main, kNick) : nullptr;
        const std::wstring shown = name ? wd::Text(name) : L"";
        std::fprintf(stderr, "the main window did not show the player %s within %lu ms: main window %s, name box %s, "
                             "its text \"%s\"\n%s",
                     Utf8(nick).c_str(), kBound, main ? (wd::IsSeen(main) ? "seen" : "not seen") : "not found",
                     name ? (wd::IsSeen(name) ? "seen" : "not seen") : "not found", Utf8(shown).c_str(),
                     Shown().c_str());
        return false;
    }
    // The games: the game list and the match servers' lines of the install
    // tree, and `engine`'s program (the recording stand-in) with its version.
    void InstallGames(const std::string& engine) {
        const fs::path res = fs::path("Z:" SCENARIO_DIR).make_preferred() / ".." / "lobby";
        for (const char* file : {"gamelist.xml", "gamesvrlist.cfg"})
            fs::copy_file(res / "LobbyDate" / file, dir_ / "LobbyDate" / file, fs::copy_options::overwrite_existing);
        fs::create_directories(dir_ / engine);
        fs::copy_file(res / engine / (engine + ".cfg"), dir_ / engine / (engine + ".cfg"));
        fs::copy_file(fs::current_path() / "stub_game.exe", dir_ / engine / (engine + ".exe"));
    }
    // Closes the main window through its close dialog: changing the account
    // or exiting. False when the dialog did not come.
    bool CloseMain(HWND main, bool switchAccount) {
        ::PostMessageW(main, WM_CLOSE, 0, 0);
        HWND closing = nullptr;
        if (!wd::WaitUntil([&] {
                closing = wd::FindWindowOf(pid(), {kTipTitle, L""});
                return closing && wd::Control(closing, kCloseSwitch);
            }, kBound))
            return false;
        if (switchAccount) wd::Click(wd::Control(closing, kCloseSwitch));
        wd::Click(wd::Control(closing, IDOK));
        return true;
    }
    bool Exited(DWORD bound = kBound) { return ::WaitForSingleObject(process(), bound) == WAIT_OBJECT_0; }

private:
    testkit::LocalPlatform platform_;

public:
    testkit::LockedLog& log;

private:
    // Each install has its own portal id, so the lobbies' single-instance
    // mutexes and update caches differ, also between test programs running
    // side by side: the id is held by a named object of the tests' own.
    void ClaimPortal() {
        for (int id = 5000;; ++id) {
            const std::wstring name = L"Local\\lobby-test-portal-" + std::to_wstring(id);
            HANDLE claim = ::CreateMutexW(nullptr, FALSE, name.c_str());
            if (claim && ::GetLastError() != ERROR_ALREADY_EXISTS) {
                portalClaim_ = claim;
                portal_ = id;
                return;
            }
            if (claim) ::CloseHandle(claim);
        }
    }

    fs::path dir_;
    std::string problems_;
    int portal_ = 0;
    HANDLE portalClaim_ = nullptr;
    std::vector<PROCESS_INFORMATION> processes_;
};

}  // namespace lobbytest
