// lobby.exe started with its switches: /RenewNow runs the updater (a stand-in
// that ends with the code a test gives it) and goes on only when it succeeded;
// /Restart waits for the process that started it; both then clean up what the
// updater left in the program folder. And the self-update check without a
// network.
#include "lobby_install.h"

#include "checklist/aside.h"

#include <gtest/gtest.h>

namespace {

using namespace lobbytest;

constexpr int kBoxText = 0xFFFF;  // the system message box's text

// What the updater leaves in the program folder, and what the clean-up makes
// of it: each file by its name and whether it is there afterwards.
struct Planted {
    const char* name;
    bool keptAfterCleanUp;
};

std::string Aside(const char* file) {
    const std::u16string name = checklist::AsideName(std::u16string(file, file + std::strlen(file)));
    return std::string(name.begin(), name.end());
}

std::vector<Planted> PlantLeftovers(const LobbyInstall& lobby) {
    static const std::string asideAlone = Aside("moved.dll"), asideBeside = Aside("kept.dll");
    const std::vector<Planted> files = {
        {"a.dll", true},
        {"a.dll.del3", false},  // beside its file: deleted
        {"sub/b.dll", true},
        {"sub/b.dll.del9", false},  // in a sub-folder too
        {"a.del", true},
        {"a.DEL3", true},
        {"a.del12", true},
        {"kept.dll", true},
        {asideBeside.c_str(), true},  // a player's own file: no record names it
        {asideAlone.c_str(), false},  // put back: "moved.dll" below
    };
    for (const Planted& f : files) lobby.Write(f.name, f.name);
    // What the updater set aside, as its record says.
    lobby.Write(std::string(checklist::kAsideRecordName.begin(), checklist::kAsideRecordName.end()),
                checklist::AsideRecordText({u"moved.dll", checklist::AsideName(u"moved.dll")}));
    return files;
}

void ExpectCleanedUp(const LobbyInstall& lobby, const std::vector<Planted>& files, bool cleaned) {
    for (const Planted& f : files)
        EXPECT_EQ(fs::exists(lobby.dir() / f.name), cleaned ? f.keptAfterCleanUp : true) << f.name;
    EXPECT_EQ(fs::exists(lobby.dir() / "moved.dll"), cleaned);
    EXPECT_EQ(fs::exists(lobby.dir() / "update.aside"), !cleaned);  // the record goes once it is settled
    if (cleaned) {
        EXPECT_EQ(lobby.Read("moved.dll"), Aside("moved.dll"));  // the set-aside file's own content
    }
}

// A message box of the lobby (before its skin exists): its text, closed with OK.
std::wstring TakeBox(DWORD pid, const std::wstring& title) {
    HWND box = wd::WaitForWindow(pid, {title, L"#32770"}, kBound);
    if (!box) return L"(no box)";
    const std::wstring text = wd::SeenText(wd::Control(box, kBoxText));
    wd::Click(wd::Control(box, IDOK));
    return text;
}

// The updater's exit codes: 0 and -2 let the lobby start (after the clean-up);
// any other code ends it with one box and touches nothing.
TEST(LobbyStart, RenewNowFollowsTheUpdatersExitCode) {
    const struct {
        int exitCode;
        bool starts;
    } cases[] = {{0, true}, {-2, true}, {-1, false}, {-3, false}, {7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        LobbyInstall lobby;
        ASSERT_TRUE(lobby.started()) << lobby.problems();
        lobby.Write("renewer.exitcode.txt", std::to_string(c.exitCode));
        const auto files = PlantLeftovers(lobby);
        lobby.Start(L"/RenewNow");
        if (c.starts) {
            ASSERT_TRUE(lobby.ReadyLogin());
        } else {
            EXPECT_EQ(TakeBox(lobby.pid(), L""), L"安装大厅更新失败");
            ASSERT_TRUE(lobby.Exited());
            EXPECT_EQ(wd::FindWindowOf(lobby.pid(), {kLoginTitle, L""}), nullptr);
        }
        ExpectCleanedUp(lobby, files, c.starts);
        // The updater got the program folder and the lobby's staging folder, nothing else.
        const std::wstring command = Wide(lobby.Read("renewer.cmdline.txt"));
        const std::wstring options = L" /d:\"\"\"" + lobby.dir().wstring() + L"\"\"\" /s:\"\"\"" +
                                     lobby.StagingDir().wstring() + L"\"\"\"\r\n";
        EXPECT_EQ(command.substr(command.find(L".exe\"") + 5), options) << command;
    }
}

TEST(LobbyStart, RenewNowWithoutTheUpdater) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    fs::remove(lobby.dir() / "renewer.exe");
    const auto files = PlantLeftovers(lobby);
    lobby.Start(L"-renewnow");
    EXPECT_EQ(TakeBox(lobby.pid(), kTipTitle), L"文件没有找到！");
    ASSERT_TRUE(lobby.Exited());
    ExpectCleanedUp(lobby, files, false);
}

// /Restart: nothing happens while the starting process lives (a second lobby
// of the installation meanwhile starts and shows its login window); once it
// ends, the clean-up runs and the first lobby, finding the second, ends.
TEST(LobbyStart, RestartWaitsForItsParent) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    const auto files = PlantLeftovers(lobby);

    // The parent: a program that does nothing until it is ended.
    const std::wstring parentExe = (lobby.dir() / "renewer.exe").wstring();
    std::wstring parentCommand = L"\"" + parentExe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION parent{};
    ASSERT_TRUE(::CreateProcessW(parentExe.c_str(), parentCommand.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                 nullptr, lobby.dir().wstring().c_str(), &si, &parent));
    const PROCESS_INFORMATION restarted = lobby.Start(L"/restart", parent.hProcess);
    ASSERT_TRUE(lobby.started()) << lobby.problems();

    const PROCESS_INFORMATION second = lobby.Start();
    ASSERT_TRUE(testkit::lobby::ReadyLogin(second.dwProcessId, kBound));
    EXPECT_EQ(::WaitForSingleObject(restarted.hProcess, 0), WAIT_TIMEOUT);
    ExpectCleanedUp(lobby, files, false);

    ::TerminateProcess(parent.hProcess, 0);
    ::CloseHandle(parent.hThread);
    ::CloseHandle(parent.hProcess);
    EXPECT_EQ(::WaitForSingleObject(restarted.hProcess, kBound), WAIT_OBJECT_0);
    ExpectCleanedUp(lobby, files, true);
    EXPECT_EQ(::WaitForSingleObject(second.hProcess, 0), WAIT_TIMEOUT);
}

// The system's network-alive test answers "none" for the lobby of this
// installation: a stand-in library beside it, which Wine prefers to its own
// for lobby.exe while this lives (programs without one keep the system's).
class NoNetwork {
public:
    explicit NoNetwork(const LobbyInstall& lobby) {
        fs::copy_file(fs::current_path() / "fakes" / "sensapi.dll", lobby.dir() / "sensapi.dll");
        const wchar_t order[] = L"native,builtin";
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kOverrides, L"sensapi", REG_SZ, order, sizeof order);
    }
    ~NoNetwork() { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kOverrides, L"sensapi"); }

private:
    static constexpr wchar_t kOverrides[] = L"Software\\Wine\\AppDefaults\\lobby.exe\\DllOverrides";
};

// The update client fails and there is no network: one box that offers no
// skipping, then the lobby ends without a usable login window.
TEST(LobbyStart, FailedSelfUpdateWithoutNetworkEndsTheLobby) {
    LobbyInstall lobby("", "", "missing");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    NoNetwork none(lobby);
    lobby.Start();
    HWND box = wd::WaitForWindow(lobby.pid(), {L"信息", L"#32770"}, kBound);
    ASSERT_TRUE(box);
    EXPECT_EQ(wd::SeenText(wd::Control(box, kBoxText)), L"很抱歉，大厅更新失败！请检查您的网络，退出大厅重试。");
    EXPECT_EQ(wd::Control(box, IDYES), nullptr);
    EXPECT_EQ(wd::Control(box, IDNO), nullptr);
    HWND login = wd::FindWindowOf(lobby.pid(), {kLoginTitle, L""});
    ASSERT_TRUE(login);
    EXPECT_FALSE(::IsWindowEnabled(wd::Control(login, kLoginOk)));
    wd::Click(wd::Control(box, IDOK));
    EXPECT_TRUE(lobby.Exited());
    EXPECT_FALSE(fs::exists(lobby.dir() / "renewer.cmdline.txt"));
}

}  // namespace
