/*
 * Answers matchdata::MatchLobby's requests from the lobby's shared state. Session fields and the
 * three sockets are reached through App(), and the main dialog's timers, panels and tip box
 * through dlg_. setting.ini and the program folder are reached through the lobby_app helpers.
 * Wealth and match connections are reopened through one helper that closes the socket, tags it and
 * reconnects. Tips raised by server messages are queued through App().serverBoxes, so only one
 * shows at a time.
 */
#include "lobby_match_host.h"

#include "lobby/config.h"
#include "lobby_app.h"
#include "lobby_game_update.h"
#include "lobby_sockets.h"
#include "lobbydlg.h"
#include "system.h"
#include "text/ansi.h"
#include "tipsdlg.h"
#include "win_profile.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Passed to connect as its time-out in seconds.
constexpr int kConnectSeconds = 10;

void Reconnect(custom_socket& socket, std::uint32_t address, std::int32_t port, std::int32_t planId) {
    socket.close_by_lobby(false);
    // The plan id travels with the connection as its connect wparam.
    socket.set_connect_wparam(static_cast<std::uint32_t>(planId));
    socket.connect(AddressText(static_cast<std::int32_t>(address)), port, kConnectSeconds);
}

}  // namespace

std::int64_t LobbyMatchHost::UserId() const { return App().session.userId; }
bool LobbyMatchHost::LoggedIn() const { return App().session.loggedIn; }
int LobbyMatchHost::LineChoice() const { return App().session.line; }
std::u16string LobbyMatchHost::PasswordCipher() const { return U(App().session.keptPassword); }

void LobbyMatchHost::Send(const protocol::CMD_base& message) { send_cmd(message, App().lobbySocket.get()); }

void LobbyMatchHost::ConnectWealthServer(std::uint32_t address, std::int32_t port, std::int32_t planId) {
    LogLine("-------连接财富服务器-------");
    Reconnect(*App().wealthSocket, address, port, planId);
}

void LobbyMatchHost::ConnectMatchServer(std::uint32_t address, std::int32_t port, std::int32_t planId) {
    // The address is logged as its signed 32-bit value and the plan id as unsigned.
    LogLine("-------连接比赛服务器询问当前玩家的重返权限-------ip=" + std::to_string(static_cast<std::int32_t>(address)) +
            ", port=" + std::to_string(port) + ", matchid=" + std::to_string(static_cast<std::uint32_t>(planId)));
    Reconnect(*App().matchSocket, address, port, planId);
}

std::int64_t LobbyMatchHost::NowSeconds() const { return static_cast<std::int64_t>(std::time(nullptr)); }

matchdata::LocalTime LobbyMatchHost::LocalNow() const {
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

void LobbyMatchHost::Log(const std::u16string& line) { LogLine(text::to_utf8(line)); }

void LobbyMatchHost::StartListTimer(unsigned milliseconds) { dlg_.SetTimer(CLobbyDlg::kMatchListTimer, milliseconds); }
void LobbyMatchHost::StopListTimer() { dlg_.KillTimer(CLobbyDlg::kMatchListTimer); }
// Fixed 3000 ms period.
void LobbyMatchHost::StartTableRefreshTimer() { dlg_.SetTimer(CLobbyDlg::kMatchStatusTimer, 3000); }
void LobbyMatchHost::ShowInfoText(const std::u16string& text) { dlg_.ShowInfoText(W(text)); }
void LobbyMatchHost::HideInfoText() { dlg_.HideInfoText(); }

std::int32_t LobbyMatchHost::ReadLastZone() {
    // Re-reads setting.ini on each call; without a signed-in user, the value already in memory is
    // returned.
    ReadLastGameId();
    return App().lastGameId;
}

void LobbyMatchHost::WriteLastZone(std::int32_t zone) {
    // Kept in memory even when SaveLastGameId writes nothing (no signed-in user, or a zone of 0 or
    // below).
    App().lastGameId = zone;
    SaveLastGameId();
}

bool LobbyMatchHost::ZoneHasImage(std::int32_t zone) {
    std::vector<std::int32_t> groups;
    // The configured group list is parsed again on each call.
    lobby::ParseGroupList(App().cfg.groupImgStr, groups);
    return std::find(groups.begin(), groups.end(), zone) != groups.end();
}

void LobbyMatchHost::SetClockPanel(std::int64_t seconds) { dlg_.Clock().SetClock(seconds); }

int LobbyMatchHost::ShowTip(const matchdata::TipRequest& tip) {
    CTipsDlg dlg(dlg_.m_hWnd);
    ApplyTipRequest(dlg, tip);
    // Any result other than IDOK maps to 0.
    return dlg.DoModal() == IDOK ? matchdata::kTipOk : 0;
}

void LobbyMatchHost::QueueTip(const matchdata::TipRequest& tip, std::function<void(int)> then) {
    // this and a copy of tip are captured, so the host must still exist when a queued box shows.
    App().serverBoxes.Show([this, tip] { return ShowTip(tip); }, std::move(then));
}

std::u16string LobbyMatchHost::String(matchdata::LobbyString id) { return U(LoadText(static_cast<UINT>(id))); }

void LobbyMatchHost::ShowWallet(const matchdata::Wallet& wallet) {
    auto& kept = App().session.wallet;
    // The session's wallet is replaced, not merged, and the panel shows that kept copy.
    kept.clear();
    for (const auto& e : wallet) kept.push_back({e.currency, e.amount});
    dlg_.SelfInfo().ShowWallet(kept);
}

void LobbyMatchHost::ForwardWalletToWish(const protocol::CMD_base& reply) {
    // Other replies are ignored; the cast relies on this id check.
    if (reply.id == protocol::CMD_FundAgentMoneyInfoRsp::kId)
        dlg_.Wish().Link().ForwardWallet(static_cast<const protocol::CMD_FundAgentMoneyInfoRsp&>(reply));
}

std::u16string LobbyMatchHost::ProgramFolder() const { return U(GetModuleDir()); }

bool LobbyMatchHost::RunGameUpdateDialog(const matchdata::GameInfo& game) {
    return RunGameUpdateModal(dlg_.m_hWnd, game);
}

std::string LobbyMatchHost::ReadGameConfig(const std::u16string& engine) {
    // An engine name is one folder name, never a path.
    if (engine.empty() || engine.find_first_of(u"\\/:") != std::u16string::npos || engine == u"." || engine == u"..")
        return {};
    const std::wstring name = W(engine);
    // For engine E the file is <program folder>\\E\\E.cfg, e.g. chess\\chess.cfg.
    std::ifstream in(std::filesystem::path(GetModuleDir() + L"\\" + name + L"\\" + name + L".cfg"), std::ios::binary);
    if (!in) return {};
    // Reads at most 64 KiB: a longer file is cut there, a shorter one is returned whole, and a
    // missing file gives an empty string.
    constexpr std::size_t kMaxConfig = 64 * 1024;
    std::string text(kMaxConfig, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}
