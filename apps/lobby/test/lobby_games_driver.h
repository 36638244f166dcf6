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


}  // namespace lobbytest
