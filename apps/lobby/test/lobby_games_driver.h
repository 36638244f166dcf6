// What lobby tests drive of the games pane: its scenario on free loopback
// ports and the match tree's buttons.
#pragma once

#include "lobby_install.h"

#include <cstring>

namespace lobbytest {

// matches.ini on free loopback ports.
inline std::string MatchesScenario() {
    std::ifstream f(fs::path("Z:" SCENARIO_DIR).make_preferred() / "matches.ini", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(f), {});
    for (const char* fixed : {"127.0.0.1:9100", "127.0.0.2:9100", "127.0.0.1:9180"}) {
        const std::string host = std::string(fixed).substr(0, std::string(fixed).find(':'));
        for (std::size_t at = text.find(fixed); at != std::string::npos; at = text.find(fixed, at))
            text.replace(at, std::strlen(fixed), host + ":0");
    }
    return text;
}

// Presses the button of a match's row in the games pane's tree.
inline bool PressTreeButton(LobbyInstall& lobby, HWND main, const std::wstring& match) {
    HWND tree = Descendant(main, kMatchTree);
    POINT button{};
    return tree && TreeRowButton(tree, lobby.pid(), match, &button, kBound) && wd::ClickAt(tree, button);
}

// After login: chooses the zone (its row in the zone list) and presses the
// sign-up button of the tree row with that text; false when the row never
// comes.
inline bool PressTreeSignUp(LobbyInstall& lobby, HWND main, int zoneRow, const std::wstring& rowText) {
    HWND zones = Descendant(main, kZoneList), tree = Descendant(main, kMatchTree);
    if (!zones || !tree) return false;
    POINT row{}, button{};
    if (!ZoneRow(zones, zoneRow, &row, kBound)) return false;
    wd::ClickAt(zones, row);
    return TreeRowButton(tree, lobby.pid(), rowText, &button, kBound) && wd::ClickAt(tree, button);
}

// A player still in a running match of the second game, whose match server
// listens at `matchServer` ("127.0.0.1:0": a free port of the platform server).
inline std::string ReturnScenario(const std::string& matchServer = "127.0.0.1:0") {
    return R"(
[server]
line1 = 127.0.0.1:0
line2 = 127.0.0.2:0
http = 127.0.0.1:0
http_root = www

[account busy]
password = test123
user_id = 10005
nickname = 比赛中玩家
wallet = 2:20000
return_plan = 6103

[zone 102]
name = 斗地主赛区
order = 1
exp_currency = 4
rank_game = 2301

[match 6001]
zone = 102
name = 斗地主晚场
game = 2301
kind = 2
server = )" + matchServer + R"(
category = 定时赛
order = 1
players = 60
min_players = 3
max_players = 60

[plan 6103]
match = 6001
start = +0
signed = 30
state = 3
)";
}

}  // namespace lobbytest
