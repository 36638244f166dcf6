/*
 * Implements the wish link's host interface for the lobby's main window, mostly by forwarding to
 * the dialog, the app's session and the award tip. Members are built in the order pictures_,
 * awardTip_, link_: the tip keeps the loader's address, and its click action reaches link_ only
 * through this, so that action must not run during construction. ShowAwards and
 * UpdateAwardProgress do nothing while the tip has no window.
 */
#include "lobby_wish_host.h"

#include "lobby_app.h"
#include "lobby_messages.h"
#include "lobby_sockets.h"
#include "lobbydlg.h"
#include "win_profile.h"
#include "protocol/notice_messages.h"
#include "system.h"
#include "wish_guide.h"

namespace {

// Award pictures are cached under the program folder's wishAward, which OnInitDialog creates; the
// placeholder comes from the skin folder.
AwardPicLoader::Settings PictureSettings() {
    AwardPicLoader::Settings s;
    s.cacheFolder = GetModuleDir() + L"\\wishAward";
    s.placeholder = GetModuleDir() + L"\\resource\\skin\\main\\MyWish\\award_default_s.png";
    return s;
}

}  // namespace

LobbyWishHost::LobbyWishHost(CLobbyDlg& dlg)
    : dlg_(dlg),
      pictures_(PictureSettings()),
      awardTip_([this] { link_.ShowWishAwardWindow(); }, &pictures_),
      link_(*this, App().wishWindow) {}

void LobbyWishHost::CreateAwardTip(HWND gamesPane) {
    if (!awardTip_.Create(gamesPane)) return;
    // kPlace holds edges and Move takes a width and height: {10, 20, 110, 70} becomes Move(10, 20,
    // 100, 50).
    const RECT& r = CAwardTipDlg::kPlace;
    awardTip_.Move(r.left, r.top, r.right - r.left, r.bottom - r.top);
    awardTip_.Show(true);
    awardTip_.ShowAwardRows(false);
    // Registered only after a successful create, so a failed create leaves the loader without this
    // owner.
    pictures_.AddOwner(&awardTip_);
}

void LobbyWishHost::ResetAwardTip() {
    // Does nothing until CreateAwardTip has made the window.
    if (!awardTip_.IsWindow()) return;
    awardTip_.Show(true);
    awardTip_.ShowAwardRows(false);
}

void LobbyWishHost::StartWishProgram() {
    ResetAwardTip();
    link_.Start();
}

void LobbyWishHost::Close() {
    link_.LobbyExit();
    // The link hears of the exit first; the tip is destroyed only if its window exists, and the
    // downloads stop last.
    if (awardTip_.IsWindow()) awardTip_.Destroy();
    pictures_.CloseDownloads();
}

HWND LobbyWishHost::LobbyWindow() { return dlg_.m_hWnd; }
HWND LobbyWishHost::GamesPane() { return dlg_.Games().m_hWnd; }
std::wstring LobbyWishHost::ProgramFolder() { return GetModuleDir(); }

bool LobbyWishHost::LoggedIn() { return App().session.loggedIn; }

wishlink::WishLogin LobbyWishHost::LoginValues() {
    const CLobbyApp& app = App();
    wishlink::WishLogin l;
    l.userId = app.session.userId;
    l.password = U(app.session.keptPassword);  // already the cipher text
    l.token = app.session.token;
    l.account = app.session.player.account;
    l.netType = app.session.line;
    l.platform = app.sourceId;
    // Any guest value other than 1 gives loginType 0.
    l.loginType = app.session.guest == 1 ? 1 : 0;
    return l;
}

void LobbyWishHost::ShowStartFailed() { ShowTipsMessage(L"Granter启动失败"); }

void LobbyWishHost::RequestWebToken(std::int32_t linkKind) {
    dlg_.SendOssTokenReq(linkKind);
}

void LobbyWishHost::PostShowAward() { dlg_.Post(WM_WISH_SHOW_AWARD); }
void LobbyWishHost::OpenAwardCenter() { dlg_.Post(WM_OPEN_WEB_LINK, 10); }

void LobbyWishHost::GuestLogout() {
    dlg_.LogOutGuest();
    ResetAwardTip();
}

void LobbyWishHost::ShowAwards(const std::vector<AwardItem>& awards) {
    if (awardTip_.IsWindow()) awardTip_.ShowAwards(awards);
}

void LobbyWishHost::UpdateAwardProgress(const std::vector<AwardItem>& awards) {
    if (awardTip_.IsWindow()) awardTip_.UpdateAwardProgress(awards);
}

std::wstring LobbyWishHost::SettingIni() {
    const std::wstring dir = GetUserProfileDir(App().session.userId);
    // With no profile folder the result is empty, not a bare "\setting.ini".
    return dir.empty() ? std::wstring() : dir + L"\\setting.ini";
}

void LobbyWishHost::RunWishGuide() {
    // Modal on the lobby window: returns only when the guide closes.
    CWishNewManDlg guide(dlg_.m_hWnd, GetModuleDir());
    guide.DoModal();
}

void LobbyWishHost::Log(const std::string& line) { LogLine(line); }
