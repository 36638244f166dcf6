// lobby.exe end to end against the local platform server: the weekly salary
// (the blinking salary button, the dialog, a refused and a good claim, the
// claimed mark), the new-player guide shown once per player, and the
// installation id and machine report that a login sends.
#include "lobby_install.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace {

using namespace lobbytest;

constexpr int kSalaryButton = 1032, kClaim = 4003, kGuideStart = 1104;
constexpr wchar_t kSalaryTitle[] = L"工资领取";
constexpr wchar_t kGuideTitle[] = L"新手引导";

// A player of this test's own: the guide and the salary state are per user.
std::int64_t OwnUserId(int n) { return 30000 + static_cast<std::int64_t>(::GetCurrentProcessId() % 5000) * 4 + n; }

std::string Account(const std::string& name, std::int64_t userId, const std::string& extra = "") {
    return "[account " + name + "]\npassword = test123\nuser_id = " + std::to_string(userId) + "\nnickname = 领工资的人\n" +
           "wallet = 1:100, 2:3000, 3:10\n" + extra;
}

// The pixels of a window as the screen shows them.
std::vector<DWORD> Pixels(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<DWORD> pixels(static_cast<std::size_t>(w > 0 && h > 0 ? w * h : 0));
    if (pixels.empty()) return pixels;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ::SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

TEST(SalaryEndToEnd, BlinkingButtonDialogClaimAndClaimedMark) {
    const std::int64_t user = OwnUserId(0);
    LobbyInstall lobby(Account("salaried", user, "salary = 3, 1200, 202401, 800, 0, 12000, 1600, 0\n") +
                       "[fault claim-fails]\non = 2070\naction = result 7\ntimes = 1\n");
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    LobbyInstall::SetGuideSeen(user, true);
    HWND main = lobby.StartAndLogIn(L"salaried", L"test123", L"领工资的人");
    ASSERT_TRUE(main);
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Count("<- CMD_SalaryInfoReq") == 1; }, kBound));

    // Last week's salary waits: the salary button blinks.
    HWND button = Descendant(main, kSalaryButton);
    ASSERT_TRUE(button);
    // Above the windows of tests that run beside this one while it looks.
    ::SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const std::vector<DWORD> first = Pixels(button);
    EXPECT_TRUE(wd::WaitUntil([&] { return Pixels(button) != first; }, kBound));
    ::SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(wd::FindWindowOf(lobby.pid(), {kSalaryTitle, L"#32770"}), nullptr);

    // The button asks for the figures again and the reply opens the dialog.
    wd::Click(button);
    HWND dialog = wd::WaitForWindow(lobby.pid(), {kSalaryTitle, L"#32770"}, kBound);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(lobby.log.Count("<- CMD_SalaryInfoReq"), 2u);
    const RECT r = wd::Place(dialog);
    EXPECT_EQ(r.right - r.left, 554);
    EXPECT_EQ(r.bottom - r.top, 499);
    HWND claim = wd::Control(dialog, kClaim);
    ASSERT_TRUE(claim);
    EXPECT_TRUE(::IsWindowVisible(claim));

    // The first claim is refused by the server, the second is paid.
    wd::Click(claim);
    EXPECT_EQ(lobby.TakeTip(), L"领取工资失败[7]");
    EXPECT_TRUE(::IsWindowVisible(claim));
    // Usable again once the tip has gone.
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowEnabled(dialog) && ::IsWindowEnabled(claim); }, kBound));
    wd::Click(claim);
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Count("<- CMD_SalaryGetReq") == 2; }, kBound));
    EXPECT_TRUE(wd::WaitUntil([&] { return !::IsWindowVisible(claim); }, kBound));
    EXPECT_TRUE(::IsWindowVisible(dialog));
    EXPECT_EQ(lobby.log.Count("<- CMD_SalaryGetReq"), 2u) << lobby.Read("playvane.log");
    EXPECT_TRUE(lobby.log.Has("202401")) << lobby.log.All();  // the week of the reply goes back

    // Closed and opened again: the server says claimed, the mark stays.
    ::PostMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(wd::WaitUntil([&] { return !::IsWindowVisible(dialog); }, kBound));
    wd::Click(button);
    EXPECT_TRUE(wd::WaitUntil([&] { return ::IsWindowVisible(dialog) != FALSE; }, kBound));
    EXPECT_EQ(lobby.log.Count("<- CMD_SalaryInfoReq"), 3u);
    EXPECT_FALSE(::IsWindowVisible(claim));
}

TEST(SalaryEndToEnd, GuideShowsOnceForANewPlayer) {
    const std::int64_t user = OwnUserId(1);
    LobbyInstall lobby(Account("newcomer", user));
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    LobbyInstall::SetGuideSeen(user, false);
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    lobby.LogIn(login, L"newcomer", L"test123");
    HWND guide = wd::WaitForWindow(lobby.pid(), {kGuideTitle, L"#32770"}, kBound);
    ASSERT_TRUE(guide);
    EXPECT_TRUE(::IsWindowVisible(wd::Control(guide, kGuideStart)));
    // The salary request follows the guide.
    EXPECT_EQ(lobby.log.Count("<- CMD_SalaryInfoReq"), 0u);
    wd::Click(wd::Control(guide, kGuideStart));
    EXPECT_TRUE(wd::WaitForClose(guide, kBound));
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Count("<- CMD_SalaryInfoReq") == 1; }, kBound));
    std::ifstream ini(LobbyInstall::SettingIni(user), std::ios::binary);
    const std::string settings(std::istreambuf_iterator<char>(ini), {});
    EXPECT_NE(settings.find("Yindao=1"), std::string::npos) << settings;

    // The next login of the same player goes straight on.
    HWND main = lobby.Main();
    ASSERT_TRUE(lobby.CloseMain(main, true));
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowVisible(login) != FALSE; }, kBound));
    lobby.LogIn(login, L"newcomer", L"test123");
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Count("<- CMD_SalaryInfoReq") == 2; }, kBound));
    EXPECT_EQ(wd::FindWindowOf(lobby.pid(), {kGuideTitle, L"#32770"}), nullptr);
}

// An account login reports the installation id (made once and kept in the
// registry) with the machine text, and the machine report after the login;
// a guest sends neither.
TEST(SalaryEndToEnd, InstallationIdAndMachineReport) {
    LobbyInstall lobby;
    ASSERT_TRUE(lobby.started()) << lobby.problems();
    lobby.Start();
    HWND login = lobby.ReadyLogin();
    ASSERT_TRUE(login);
    wd::Click(wd::Control(login, kGuest));
    ASSERT_TRUE(lobby.ShowsPlayer(L"游客甲"));
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_SalaryInfoReq"); }, kBound));
    EXPECT_FALSE(lobby.log.Has("CMD_GuidInfo"));
    // After the login reply once the machine's probes have ended, for guests too.
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Has("<- CMD_ClientSoftAndHardWareInfo"); }, kBound));

    HWND main = lobby.Main();
    ASSERT_TRUE(lobby.CloseMain(main, true));
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowVisible(login) != FALSE; }, kBound));
    lobby.LogIn(login, L"test", L"test123");
    ASSERT_TRUE(lobby.ShowsPlayer(L"测试玩家"));
    EXPECT_TRUE(wd::WaitUntil([&] { return lobby.log.Count("<- CMD_ClientSoftAndHardWareInfo") == 2; }, kBound));
    const std::string all = lobby.log.All();
    const std::size_t guid = all.find("<- CMD_GuidInfo");
    ASSERT_NE(guid, std::string::npos) << all;
    EXPECT_LT(guid, all.find("<- CMD_LoginReq", all.find("<- CMD_TokenReq")));  // on the connection, before the login
    const std::string report = all.substr(guid, all.find("\n#", guid) - guid);
    EXPECT_TRUE(std::regex_search(report, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}\[[0-9A-F]{8}\])")))
        << report;
    for (const char* label : {"System:", " Graphics:", " OpenGL:", " DrectX:", " Memory:", " Cpu:", " Network:"})
        EXPECT_NE(report.find(label), std::string::npos) << label << "\n" << report;
    EXPECT_NE(report.find("corvalo_S1D"), std::string::npos) << report;
    // The probes ran on their own thread, the OpenGL one with its own window and context.
    EXPECT_EQ(report.find("GLubyte* NULL"), std::string::npos) << report;
    EXPECT_EQ(report.find("ChoosePixelFormat Failed"), std::string::npos) << report;

    // The id is kept under HKCU\Software\Playvane.
    wchar_t stored[300] = {};
    DWORD size = sizeof stored;
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Playvane", L"InsGUID", RRF_RT_REG_SZ, nullptr, stored, &size),
              ERROR_SUCCESS);
    const std::wstring id(stored);
    EXPECT_NE(Wide(report).find(id), std::wstring::npos);

    // A stored id is sent as it stands, whatever its form.
    const std::wstring custom = L"安装-" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Playvane", L"InsGUID", REG_SZ, custom.c_str(),
                                static_cast<DWORD>((custom.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ASSERT_TRUE(lobby.CloseMain(main, true));
    ASSERT_TRUE(wd::WaitUntil([&] { return ::IsWindowVisible(login) != FALSE; }, kBound));
    lobby.LogIn(login, L"test", L"test123");
    ASSERT_TRUE(wd::WaitUntil([&] { return lobby.log.Count("<- CMD_GuidInfo") == 2; }, kBound));
    const std::string again = lobby.log.All().substr(lobby.log.All().rfind("<- CMD_GuidInfo"));
    EXPECT_NE(Wide(again).find(L"fdata_0=" + custom + L"\n"), std::wstring::npos) << again;
    // Back to an id of the proper form for the other tests of this machine.
    ::RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Playvane", L"InsGUID", REG_SZ, id.c_str(),
                      static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t)));
}

}  // namespace
