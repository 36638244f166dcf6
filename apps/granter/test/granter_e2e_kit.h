// What the wish program's end-to-end tests share: the platform server's
// scenario with its wish service, a player's folder with Granter.exe and
// its wish.ini, and readers of what the program left behind.
#pragma once

#include "fake_lobby.h"
#include "testkit/local_platform.h"
#include "wishlink/launch_marker.h"
#include "wishlink/link_records.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace granter_e2e {

using namespace wishlink;
namespace fs = std::filesystem;

inline const char kScenario[] = R"(
[server]
line1 = 127.0.0.1:0
line2 = 127.0.0.2:0
[account test]
password = test123
user_id = 10001
wallet = 3:100
wallet2 = 101:4, 103:5
[account second]
password = test123
user_id = 10002
[wish]
listen = 127.0.0.1:0
%FAULTS%
[goal 101]
name = 小熊玩偶
fragments = 10
price = 30
[goal 102]
name = 智能手机
fragments = 50
[goal 103]
name = 马克杯
fragments = 5
price = 12
[goal 104]
name = 幸运星
fragments = 8
[goal 105]
name = 充值卡
fragments = 20
[goal 106]
name = 神秘礼盒
fragments = 15
[goal 107]
name = 足球
fragments = 12
[wishtask 201]
name = 参加3场牛牛定时赛
goal = 101
target = 3
[wishtask 202]
name = 在比赛中获得前三名
goal = 101
[wishtask 203]
name = 累计游戏30分钟
goal = 103
target = 30
[wishtask 204]
name = 赢得一局牛牛
goal = 104
[wishtask 205]
name = 登录游戏大厅
goal = 105
[wishtask 206]
name = 报名一场比赛
goal = 106
[wishuser test]
follow = 101, 103
accepted = 202:1
refreshes = 1
[account third]
password = test123
user_id = 10003
%THIRD%
)";

// The automatic first wishes of wish.ini.
inline const char kFirstWishes[] = "award1=104\naward2=105\naward3=106\n";

// A platform server of this process on free ports.
class Server {
public:
    // faults: lines of [wish]; third: the [wishuser third] section, if any;
    // sixGoals: the award list without its seventh goal.
    explicit Server(const std::string& faults = "", const std::string& third = "", bool sixGoals = false) {
        std::string text = kScenario;
        text.replace(text.find("%FAULTS%"), 8, faults);
        text.replace(text.find("%THIRD%"), 7, third);
        if (sixGoals) {
            const std::string seventh = "[goal 107]\nname = 足球\nfragments = 12\n";
            text.erase(text.find(seventh), seventh.size());
        }
        platform_.Start(text, fs::temp_directory_path());
        EXPECT_EQ(platform_.Problems(), "");
    }
    bool Started() const { return platform_.Started(); }
    std::uint16_t LobbyPort() const { return platform_.Port("line1"); }
    int WishPort() const { return platform_.Port("wish"); }
    std::string Log() { return platform_.log.All(); }
    bool LogHas(const std::string& text) { return platform_.log.Has(text); }
    bool SetHostile(const platform::HostileSettings& settings) {
        return platform_.Server().SetHostile(platform::HostileRole::Wish, settings);
    }

private:
    testkit::LocalPlatform platform_;
};

// Granter.exe and its libraries in a folder of their own, with the wish.ini
// the test wants.
class Install {
public:
    // skin: the skin's files too (resource\skin), as a player's folder has them.
    explicit Install(int wishPort, const std::string& awards = "award1=0\n", bool skin = false) {
        static int next = 0;
        folder_ = fs::temp_directory_path() / ("granter-e2e-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                              std::to_string(::GetTickCount()) + "-" + std::to_string(next++));
        std::error_code ec;
        fs::remove_all(folder_, ec);
        fs::create_directories(folder_ / "LobbyDate");
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        const fs::path bin = fs::path(self).parent_path();
        for (const auto& e : fs::directory_iterator(bin)) {
            const auto ext = e.path().extension();
            if (ext == ".dll" || e.path().filename() == "Granter.exe") fs::copy_file(e.path(), folder_ / e.path().filename(), fs::copy_options::overwrite_existing);
        }
        if (skin) fs::copy(bin / "resource", folder_ / "resource", fs::copy_options::recursive);
        std::ofstream(folder_ / "LobbyDate" / "wish.ini")
            << "[server]\nip=127.0.0.1\nport=" << wishPort << "\n" << awards;
    }
    ~Install() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::wstring Exe() const { return (folder_ / "Granter.exe").wstring(); }
    fs::path Folder() const { return folder_; }
    std::string Log() const {
        std::ifstream in(folder_ / "Granter.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    fs::path folder_;
};

inline std::wstring TextOf(HWND h) {
    wchar_t text[256] = {};
    ::GetWindowTextW(h, text, 256);
    return text;
}

inline void Click(HWND dialog, int id) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// The per-user settings file of an account (the program and the test share the Wine prefix).
inline fs::path SettingFile(std::int64_t userId) {
    wchar_t local[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
    return fs::path(local) / "QNTech" / "QNGame" / "Profile" / std::to_string(userId) / "setting.ini";
}

inline bool WishDefaultAwardSet(std::int64_t userId) {
    return ::GetPrivateProfileIntW(L"Lobby", L"WishDefaultAward", 0, SettingFile(userId).c_str()) != 0;
}

inline void ForgetWishDefaultAward(std::int64_t userId) {
    std::error_code ec;
    fs::remove(SettingFile(userId), ec);
}

// The goal ids of the last wish list the program sent.
inline std::vector<std::uint32_t> LastWishes(const FakeLobby& lobby) {
    const auto& r = lobby.Received();
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if (it->code == WISH_CD_WISH_ITEMS) {
            std::vector<std::uint32_t> ids;
            for (const auto& item : DecodeItems(it->payload).value_or(std::vector<WishItem>{})) ids.push_back(item.goalId);
            return ids;
        }
    return {};
}

inline std::size_t CountIn(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}


// A fake lobby that starts, docks and logs in the wish program.
class GranterFixture : public testing::Test {
protected:
    // A started, docked program that was sent its login.
    void StartDocked(Server& server, Install& install) { StartDockedBy(lobby, server, install, u"test"); }
    // The same from a lobby of the test's own, logged in as the account.
    static void StartDockedBy(FakeLobby& player, Server& server, Install& install, const std::u16string& account) {
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(player.LobbyLogin(server.LobbyPort(), account, u"test123"));
        ASSERT_TRUE(player.Launch(install.Exe(), WISH_LAUNCH_MARKER));
        ASSERT_TRUE(player.Dock());
        ASSERT_TRUE(player.SendHandshake());
    }
    bool WaitLog(Install& install, const std::string& text, DWORD ms = 15000) {
        return lobby.WaitFor([&] { return install.Log().find(text) != std::string::npos; }, ms);
    }
    FakeLobby lobby;
};

}  // namespace granter_e2e
