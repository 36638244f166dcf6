// lobby.exe end to end: installed into a folder of its own beside a local
// platform server on free loopback ports, started as a player starts it and
// driven through its windows from this process.
#include "platform_server.h"
#include "windriver/windriver.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kMainTitle[] = L"Corvalo竞技";
constexpr wchar_t kLoginTitle[] = L"登录";
constexpr wchar_t kTipTitle[] = L"提示";
constexpr DWORD kBound = 20000;

// Login window controls.
constexpr int kLoginOk = IDOK, kAccount = 1084, kPassword = 1002, kRemember = 1004, kDropDown = 1085,
              kAccountList = 1086, kGuest = 1116, kLine2 = 1160;
// Main window and its panels.
constexpr int kMainLogin = 1025, kNick = 1013, kCoin1 = 1036, kOnline = 1120, kDate = 1040;
// Tip box and close dialog.
constexpr int kTipLine2 = 1124, kCloseSwitch = 1089;

class LockedLog final : public platform::LogSink {
public:
    void Line(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        all_ += text + "\n";
    }
    std::string All() {
        std::lock_guard<std::mutex> lock(mutex_);
        return all_;
    }
    bool Has(const std::string& what) { return All().find(what) != std::string::npos; }
    std::size_t Count(const std::string& what) {
        const std::string all = All();
        std::size_t n = 0;
        for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) ++n;
        return n;
    }

private:
    std::mutex mutex_;
    std::string all_;
};

const std::string kScenario = R"(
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

std::wstring Wide(const std::string& utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(n, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

// A control anywhere below a window (panels are child dialogs).
HWND Descendant(HWND top, int id) {
    struct Search {
        int id;
        HWND found;
    } s{id, nullptr};
    ::EnumChildWindows(top, [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (::GetDlgCtrlID(w) != s->id) return TRUE;
        s->found = w;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

void CopyTree(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory()) fs::create_directories(target);
        else fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
}

bool Checked(HWND button) {
    DWORD_PTR state = 0;
    ::SendMessageTimeoutW(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    return state == BST_CHECKED;
}

// One player's installation with its own platform server and lobby process.
class LobbyInstall {
public:
    explicit LobbyInstall(const std::string& scenarioExtra = "", const std::string& serverLine = "",
                          const std::string& updateTree = "current")
        : server_(log) {
        static int next = 0;
        const int n = next++;
        dir_ = fs::current_path() / ("lobby-e2e-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(n));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "LobbyDate");
        for (const char* file : {"lobby.exe", "zorv_mem.dll", "zorvclt.dll", "log.dll", "skin.dll", "velupd.dll"})
            fs::copy_file(fs::current_path() / file, dir_ / file);
        fs::copy_file(fs::current_path() / "fakes" / "renewer.exe", dir_ / "renewer.exe");
        fs::copy(fs::current_path() / "resource", dir_ / "resource", fs::copy_options::recursive);
        CopyTree(fs::path("Z:" SCENARIO_DIR).make_preferred() / "www" / "update", dir_ / "www" / "update");
        Write("www/index.html", "<html><head><title>首页</title></head><body><p>本地测试平台</p></body></html>");
        Write("www/member/LogClientLogin.html", "ok");

        auto loaded = scenario::LoadScenario(kScenario + scenarioExtra);
        for (const auto& e : loaded.errors) ADD_FAILURE() << scenario::FormatDiagnostic(e);
        std::vector<std::string> problems;
        started_ = server_.Start(std::move(loaded.scenario), dir_, &problems);
        for (const auto& p : problems) ADD_FAILURE() << p;
        const int port = server_.Listeners()[0].endpoint.port;
        const std::string web = "http://127.0.0.1:" + std::to_string(server_.HttpPort());
        // Each install has its own portal id, so their single-instance mutexes differ.
        portal_ = 5000 + static_cast<int>(::GetCurrentProcessId() % 1000) * 10 + n;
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
        server_.Stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void Write(const std::string& name, const std::string& content) const {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const {
        std::ifstream f(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // userlist.ini as the system writes it (UTF-16 or narrow).
    std::wstring UserList() const {
        const std::string raw = Read("LobbyDate/userlist.ini");
        if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE)
            return std::wstring(reinterpret_cast<const wchar_t*>(raw.data() + 2), (raw.size() - 2) / 2);
        return std::wstring(raw.begin(), raw.end());
    }

    // Starts lobby.exe; its process information.
    PROCESS_INFORMATION Start() {
        const std::wstring exe = (dir_ / "lobby.exe").wstring();
        std::wstring command = L"\"" + exe + L"\"";
        STARTUPINFOW si{sizeof si};
        PROCESS_INFORMATION pi{};
        EXPECT_TRUE(::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     dir_.wstring().c_str(), &si, &pi));
        processes_.push_back(pi);
        return pi;
    }
    const fs::path& dir() const { return dir_; }
    // Where the lobby stages its own update (GetUpdateDir of "Lobby").
    fs::path StagingDir() const {
        wchar_t base[MAX_PATH] = {};
        ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base);
        return fs::path(base) / "QNTech" / "QNGame" / std::to_string(portal_) / "Cache" / "Update" / "Lobby";
    }
    DWORD pid() const { return processes_.empty() ? 0 : processes_.front().dwProcessId; }
    HANDLE process() const { return processes_.front().hProcess; }
    bool started() const { return started_; }

    // The login window once its controls are usable (the update check ended).
    HWND ReadyLogin() {
        HWND login = wd::WaitForWindow(pid(), {kLoginTitle, L""}, kBound);
        if (!login) return nullptr;
        if (!wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kLoginOk)) != FALSE; }, kBound)) return nullptr;
        return login;
    }
    HWND Main() { return wd::WaitForWindow(pid(), {kMainTitle, L"#32770"}, kBound); }
    // The tip box (not the close dialog) and its text; closes it with OK.
    std::wstring TakeTip() {
        HWND tip = nullptr;
        wd::WaitUntil([&] {
            tip = wd::FindWindowOf(pid(), {kTipTitle, L""});
            return tip && !wd::Control(tip, kCloseSwitch);
        }, kBound);
        if (!tip) return L"(no tip)";
        const std::wstring text = wd::Text(wd::Control(tip, kTipLine2));
        wd::Click(wd::Control(tip, IDOK));
        wd::WaitForClose(tip, kBound);
        return text;
    }
    void LogIn(HWND login, const std::wstring& account, const std::wstring& password, bool remember = false) {
        wd::SetText(wd::Control(login, kAccount), account);
        wd::SetText(wd::Control(login, kPassword), password);
        if (remember && !Checked(wd::Control(login, kRemember))) wd::Click(wd::Control(login, kRemember));
        wd::Click(wd::Control(login, kLoginOk));
    }
    // Waits until the main window's self-information panel shows a nickname
    // that begins with `nick` (a guest's name ends in its number).
    bool ShowsPlayer(const std::wstring& nick) {
        return wd::WaitUntil([&] {
            HWND main = wd::FindWindowOf(pid(), {kMainTitle, L"#32770"});
            HWND n = main ? Descendant(main, kNick) : nullptr;
            return n && ::IsWindowVisible(n) && wd::Text(n).rfind(nick, 0) == 0;
        }, kBound);
    }
    bool Exited(DWORD bound = kBound) { return ::WaitForSingleObject(process(), bound) == WAIT_OBJECT_0; }

    LockedLog log;

private:
    fs::path dir_;
    platform::PlatformServer server_;
    bool started_ = false;
    int portal_ = 0;
    std::vector<PROCESS_INFORMATION> processes_;
};

// The faster line wins the speed test; the account logs in on it and the
// main window shows the player; a second lobby brings the first to the
// front and ends; heartbeats go out; a remembered account is saved with its
// cipher only; changing the account and deleting it forgets it; closing
// through the close dialog logs out and ends the lobby.
TEST(LobbyEndToEnd, AccountSessionFromSpeedTestToClose) {
    LobbyInstall lobby("[fault slow-line1]\non = 265\naction = delay 150\nlistener = line1\n");
    ASSERT_TRUE(lobby.started());
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    EXPECT_TRUE(Checked(wd::Control(login, kLine2)));  // line 2 answered faster
    EXPECT_GE(lobby.log.Count("line2 <- CMD_SpeedReq"), 5u);

    lobby.LogIn(login, L"test", L"test123", true);
    ASSERT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
    EXPECT_TRUE(lobby.log.Has("line2 <- CMD_LoginReq"));
    HWND main = lobby.Main();
    ASSERT_TRUE(main);
    EXPECT_TRUE(wd::WaitUntil([&] { return wd::Text(Descendant(main, kCoin1)) == L"晶币:5000"; }, kBound));
    EXPECT_TRUE(wd::WaitUntil([&] { return wd::Text(Descendant(main, kOnline)).rfind(L"已在线  01:0", 0) == 0; }, kBound));
    EXPECT_FALSE(::IsWindowVisible(Descendant(main, kDate)));
    EXPECT_FALSE(::IsWindowVisible(wd::Control(main, kMainLogin)));
    EXPECT_FALSE(::IsWindowVisible(login));

    // userlist.ini keeps the account and only the cipher of its password.
    const std::wstring saved = lobby.UserList();
    EXPECT_NE(saved.find(L"User0=test"), std::wstring::npos) << saved;
    EXPECT_NE(saved.find(L"Pwd0="), std::wstring::npos);
    EXPECT_EQ(saved.find(L"test123"), std::wstring::npos);
    EXPECT_EQ(lobby.Read("playvane.log").find("test123"), std::string::npos);

    // A second lobby of the same installation ends at once.
    PROCESS_INFORMATION second = lobby.Start();
    EXPECT_EQ(::WaitForSingleObject(second.hProcess, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(lobby.process(), 0), WAIT_TIMEOUT);
    EXPECT_TRUE(::IsWindowVisible(main));

    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_HeartBeat"); }, 15000));

    // Change the account: log out, the login window comes back.
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    HWND closing = nullptr;
    ASSERT_TRUE(wd::WaitUntil([&] {
        closing = wd::FindWindowOf(lobby.pid(), {kTipTitle, L""});
        return closing && wd::Control(closing, kCloseSwitch);
    }, kBound));
    wd::Click(wd::Control(closing, kCloseSwitch));
    wd::Click(wd::Control(closing, IDOK));
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_Logout_Req"); }, kBound));
    EXPECT_TRUE(wd::WaitUntil([&] { return ::IsWindowVisible(login) != FALSE; }, kBound));
    EXPECT_EQ(wd::Text(wd::Control(login, kPassword)), L"test123");  // the remembered password is offered again

    // Delete the saved account through the list's delete box.
    wd::Click(wd::Control(login, kDropDown));
    HWND list = wd::Control(login, kAccountList);
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowVisible(list) != FALSE; }, kBound));
    const SIZE size = wd::ClientSize(list);
    wd::ClickAt(list, {size.cx - 9, 17});
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.UserList().find(L"Count=0") != std::wstring::npos; }, kBound));
    EXPECT_EQ(lobby.UserList().find(L"User0"), std::wstring::npos);
    EXPECT_EQ(lobby.UserList().find(L"Pwd0"), std::wstring::npos);

    // Close for good: the login window's cancel while the main window shows.
    lobby.LogIn(login, L"test", L"test123");
    ASSERT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(wd::WaitUntil([&] {
        closing = wd::FindWindowOf(lobby.pid(), {kTipTitle, L""});
        return closing && wd::Control(closing, kCloseSwitch);
    }, kBound));
    wd::Click(wd::Control(closing, IDOK));
    ASSERT_TRUE(lobby.Exited());
    DWORD code = 1;
    ::GetExitCodeProcess(lobby.process(), &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(lobby.log.Count("<- CMD_Logout_Req"), 2u);
    EXPECT_NE(lobby.Read("playvane.log").find("大厅退出"), std::string::npos);
}

// Refused logins show their texts and leave the login window usable (never
// the lost-connection text); a guest then logs in.
TEST(LobbyEndToEnd, RefusalsThenGuest) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started());
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    const struct {
        const wchar_t* account;
        const wchar_t* password;
        const wchar_t* text;
    } cases[] = {
        {L"test", L"wrong", L"密码不正确"},
        {L"nobody", L"test123", L"账号不存在"},
        {L"locked", L"test123", L"账号被锁定"},
    };
    for (const auto& c : cases) {
        lobby.LogIn(login, c.account, c.password);
        EXPECT_EQ(lobby.TakeTip(), c.text);
        ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kLoginOk)) != FALSE; }, kBound));
    }
    wd::Click(wd::Control(login, kGuest));
    EXPECT_TRUE(lobby.ShowsPlayer(L"游客甲")) << lobby.log.All();
    EXPECT_EQ(lobby.log.Count("<- CMD_TokenReq"), 3u);  // the guest asks for none
}

// Line 1 answers no probe: its time-out moves the test to line 2, which is
// chosen. A token request left unanswered ends in the connect-failure text.
TEST(LobbyEndToEnd, SilentLineAndLostToken) {
    LobbyInstall lobby(
        "[fault mute-line1]\non = 265\naction = silent\nlistener = line1\n"
        "[fault no-token]\non = 257\naction = silent\ntimes = 1\n");
    ASSERT_TRUE(lobby.started());
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    EXPECT_TRUE(Checked(wd::Control(login, kLine2)));
    lobby.LogIn(login, L"test", L"test123");
    EXPECT_EQ(lobby.TakeTip(), L"连接服务器失败(10060)");
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kLoginOk)) != FALSE; }, kBound));
    lobby.LogIn(login, L"test", L"test123");  // the fault has fired: this one gets through
    EXPECT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
}

// The server drops a logged-in connection: the lost-connection text, the
// session ends, and the player logs in again.
TEST(LobbyEndToEnd, DroppedConnectionThenLoginAgain) {
    LobbyInstall lobby("[fault cut]\non = 2051\naction = drop\ntimes = 1\n");
    ASSERT_TRUE(lobby.started());
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    lobby.LogIn(login, L"test", L"test123");
    EXPECT_EQ(lobby.TakeTip(), L"与服务器的连接中断");
    HWND main = lobby.Main();
    ASSERT_TRUE(main);
    HWND loginButton = wd::Control(main, kMainLogin);
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowVisible(loginButton) != FALSE; }, kBound));
    EXPECT_FALSE(::IsWindowVisible(Descendant(main, kNick)));
    wd::Click(loginButton);
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowVisible(login) != FALSE; }, kBound));
    lobby.LogIn(login, L"test", L"test123");
    EXPECT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
}

// No server answers: the speed test ends without a line, and a login tries
// six times before one failure text.
TEST(LobbyEndToEnd, UnreachableServerGivesOneFailureText) {
    LobbyInstall lobby("", "127.0.0.1,127.0.0.2:1");
    ASSERT_TRUE(lobby.started());
    lobby.Start();
    HWND login = wd::WaitForWindow(lobby.pid(), {kLoginTitle, L""}, kBound);
    ASSERT_TRUE(login);
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kGuest)) != FALSE; }, kBound));
    wd::Click(wd::Control(login, kGuest));
    EXPECT_EQ(lobby.TakeTip(), L"连接服务器失败(10061)");
    EXPECT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(wd::Control(login, kGuest)) != FALSE; }, kBound));
    const std::string log = lobby.Read("playvane.log");
    EXPECT_NE(log.find("第 6 次"), std::string::npos);
    EXPECT_EQ(log.find("第 7 次"), std::string::npos);
}

}  // namespace

namespace {

// The update check: a newer lobby is staged and handed to the updater, which
// gets the folders and the lobby to start again; the lobby then ends.
TEST(LobbyEndToEnd, NewerLobbyIsStagedForTheUpdater) {
    LobbyInstall lobby("", "", "newer");
    ASSERT_TRUE(lobby.started());
    std::error_code ec;
    fs::remove_all(lobby.StagingDir(), ec);
    lobby.Start();
    ASSERT_TRUE(lobby.Exited());
    const fs::path stage = lobby.StagingDir();
    EXPECT_TRUE(fs::exists(stage / "update.cl.cache"));
    EXPECT_TRUE(fs::exists(stage / "readme-update.txt.cache"));
    EXPECT_TRUE(wd::WaitUntil([&] { return !lobby.Read("renewer.cmdline.txt").empty(); }, kBound));
    const std::wstring command = Wide(lobby.Read("renewer.cmdline.txt"));
    const std::wstring dir = lobby.dir().wstring();
    EXPECT_NE(command.find(L"/d:\"\"\"" + dir + L"\"\"\""), std::wstring::npos) << command;
    EXPECT_NE(command.find(L"/s:\"\"\"" + stage.wstring() + L"\"\"\""), std::wstring::npos) << command;
    EXPECT_NE(command.find(L"/l:\"\"\"" + dir + L"\\lobby.exe\"\"\""), std::wstring::npos) << command;
    EXPECT_NE(command.find(L"/waitparentexit"), std::wstring::npos) << command;
    fs::remove_all(stage, ec);
}

// No check list at all: the player may skip the update and log in.
TEST(LobbyEndToEnd, MissingCheckListCanBeSkipped) {
    LobbyInstall lobby("", "", "missing");
    ASSERT_TRUE(lobby.started());
    lobby.Start();
    HWND box = wd::WaitForWindow(lobby.pid(), {L"信息", L""}, kBound);
    ASSERT_TRUE(box);
    EXPECT_EQ(wd::Text(wd::Control(box, 0xFFFF)), L"很抱歉,大厅更新失败! 是否跳过更新?");
    wd::Click(wd::Control(box, IDYES));
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    EXPECT_FALSE(::IsWindowVisible(wd::Control(login, 1006)));  // the progress bar is gone
    EXPECT_FALSE(fs::exists(lobby.dir() / "renewer.cmdline.txt"));
}

}  // namespace
