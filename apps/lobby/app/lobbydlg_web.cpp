// The main window's web pages, account actions and notices: web links of a
// kind, the registration, recharge and partner login pages, the guest
// restriction, the web token and its page, and the server's texts for the
// player (tip box, system message pane). The decisions are lobby/web_links.
#include "htmldlg.h"
#include "lobby/login_data.h"
#include "lobby/web_links.h"
#include "lobby_app.h"
#include "lobby_messages.h"
#include "lobby_sockets.h"
#include "lobbydlg.h"
#include "protocol/notice_messages.h"
#include "res/resource.h"
#include "system.h"
#include "tipsdlg.h"
#include "win_profile.h"

namespace {

// COLORREF keeps bytes as blue, green, red; all three are 0x5A here, giving the grey of notices in
// the message pane.
constexpr COLORREF kNoticeColour = 0x5A5A5A;
constexpr wchar_t kPleaseLogIn[] = L"您还没有登录，请先登录。";

lobby_socket* LobbySocket() { return App().lobbySocket.get(); }

// Only guest == 1 counts as a guest, as in the session code.
lobby::WebUser CurrentUser() {
    const LobbySession& s = App().session;
    return {s.loggedIn, s.guest == 1, s.userId};
}

// An empty address becomes about:blank, so a frame never navigates to nothing.
std::wstring WithBlank(const std::u16string& url) { return url.empty() ? L"about:blank" : W(url); }

}  // namespace

void CLobbyDlg::CreateRightFrame() {
    right_.iconPath = GetSkinMainDir() + L"\\LobbyInfo\\xtxx.bmp";
    right_.firstPage = WithBlank(App().cfg.urlRight);
    // The frame opens links and writes log lines through these callbacks.
    right_.openLink = [](const std::wstring& url) { OpenWebAddress(url); };
    right_.log = [](const std::string& line) { LogLine(line); };
    right_.Create(m_hWnd);
    right_.Show(true);
}

// ---- pages of the views' requests -------------------------------------------------------

LRESULT CLobbyDlg::OnOpenWebLink(WPARAM kind, LPARAM) {
    const int linkKind = static_cast<int>(kind);
    // The link kind arrives in wParam; DecideWebLink picks the action from it, the session and the
    // config.
    const lobby::LinkDecision d = lobby::DecideWebLink(linkKind, CurrentUser(), App().cfg);
    switch (d.action) {
    case lobby::LinkAction::OpenAddress: OpenWebAddress(W(d.address)); break;
    case lobby::LinkAction::AskLogin: AskForLogin(); break;
    case lobby::LinkAction::GuestLimit: ShowGuestLimit(); break;
    case lobby::LinkAction::PageDialog: OpenPageDialog(d.pageKind, W(d.address)); break;
    // The kind goes to the server, comes back as nLinkKind, and OnOssTokenRsp opens the page for
    // it.
    case lobby::LinkAction::TokenRequest: SendOssTokenReq(linkKind); break;
    case lobby::LinkAction::Nothing: break;
    }
    return 0;
}

LRESULT CLobbyDlg::OnShowWebLogin(WPARAM, LPARAM) {
    CLobbyApp& app = App();
    app.ReadCustomIni();
    OpenPageDialog(lobby::kPageRegister, afx::Format(L"%s?s=%d&source=%s", W(app.cfg.urlRegister).c_str(), app.sourceId,
                                                     W(app.installerName).c_str()));
    return 0;
}

LRESULT CLobbyDlg::OnPartnerLogin(WPARAM, LPARAM) {
    const CLobbyApp& app = App();
    // The partner name comes from the combo when the login window exists; a partner missing from
    // webLogin opens about:blank.
    const std::wstring chosen = login_.IsWindow() ? login_.Item(IDC_LOGIN_PARTNER).Text() : std::wstring();
    const std::int32_t partner = lobby::PartnerNumber(app.sourceId, app.platforms, U(chosen), app.cfg);
    const auto it = app.cfg.webLogin.find(partner);
    OpenPageDialog(lobby::kPagePartnerLogin, it == app.cfg.webLogin.end() ? L"about:blank" : WithBlank(it->second));
    return 0;
}

LRESULT CLobbyDlg::OnRecharge(WPARAM, LPARAM) {
    // Order matters: a player not logged in is asked to log in, a guest gets the limit box, and
    // only a full account reaches the recharge page.
    const lobby::WebUser user = CurrentUser();
    if (!user.loggedIn) AskForLogin();
    else if (user.guest) ShowGuestLimit();
    else OpenPageDialog(lobby::kPageRecharge, WithBlank(App().cfg.urlPrepaid));
    return 0;
}

LRESULT CLobbyDlg::OnGuestLimit(WPARAM, LPARAM) {
    ShowGuestLimit();
    return 0;
}

void CLobbyDlg::AskForLogin() {
    ShowTipsMessage(kPleaseLogIn);
    ShowLoginWindow();
}

void CLobbyDlg::ShowGuestLimit() {
    CTipsDlg tips(m_hWnd);
    tips.mode = 0;
    tips.SetLine2(L"您还不是正式用户，部分功能受限!");
    tips.okCaption = L"立即注册";
    // The OK button reads "register now", and it logs the guest out.
    if (tips.DoModal() != IDOK) return;
    LogOutGuest();
}

void CLobbyDlg::OpenPageDialog(int pageKind, const std::wstring& url) {
    CHtmlDlg page(m_hWnd);
    page.pageKind = pageKind;
    page.SetUrl(url);
    page.log = [](const std::string& line) { LogLine(line); };
    page.DoModal();
    // The end of the modal run enabled this window again; while the login
    // window shows (a page's login, the partner page) it stays disabled.
    if (login_.IsWindow() && login_.IsVisible()) Enable(false);
}

// ---- the web token and the server's notices ---------------------------------------------

void CLobbyDlg::SendOssTokenReq(int kind) {
    protocol::CMD_OSSTokenReq req;
    req.nUserId = App().session.userId;
    req.nLinkKind = kind;
    send_cmd(req, LobbySocket());
}

void CLobbyDlg::AppendWelcome() {
    const CLobbyApp& app = App();
    if (!app.cfg.msgWelcome.empty())
        right_.Pane().AppendMessage(W(app.cfg.msgWelcome) + L"\n", kNoticeColour, true);
}

// Each id it knows returns true even when the message fails to read or is for another user, so the
// dispatcher goes no further; only other ids return false.
bool CLobbyDlg::DispatchWebMessage(wirepack::IMsgReader* reader) {
    const std::int64_t me = App().session.userId;
    switch (reader->GetId()) {
    case protocol::CMD_OSSTokenRsp::kId: {
        protocol::CMD_OSSTokenRsp m;
        // A token is used only when addressed to this user and nRet is 0.
        if (m.FromReader(reader) && m.nUserId == me && m.nRet == 0) OnOssTokenRsp(m);
        return true;
    }
    case protocol::CMD_TextMessage::kId: {
        protocol::CMD_TextMessage m;
        if (m.FromReader(reader) && m.nUserId == me) OnTextMessage(m);
        return true;
    }
    case protocol::CMD_SysBroadcast::kId: {
        protocol::CMD_SysBroadcast m;
        if (m.FromReader(reader)) OnSysBroadcast(m);
        return true;
    }
    default:
        return false;
    }
}

void CLobbyDlg::OnOssTokenRsp(const protocol::CMD_OSSTokenRsp& m) {
    CLobbyApp& app = App();
    // The page gets the kept password deciphered here, which is why login keeps an enciphered
    // copy.
    const lobby::TokenPage page = lobby::PageForToken(m.nLinkKind, m.nServerToken, m.nUserId,
                                                      lobby::DecipherPassword(U(app.session.keptPassword)),
                                                      app.webAddType, app.cfg);
    switch (page.target) {
    case lobby::TokenTarget::WishProgram: {
        wish_.Link().SendArgs(wishlink::WISH_CD_EXCHANGE_RECORD, static_cast<std::uint32_t>(page.wishValue),
                              static_cast<std::uint32_t>(m.nServerToken));
        break;
    }
    case lobby::TokenTarget::RightFrame:
        right_.Page().Navigate(W(page.address));
        break;
    case lobby::TokenTarget::Shell:
        OpenWebAddress(W(page.address));
        break;
    }
}

void CLobbyDlg::OnTextMessage(const protocol::CMD_TextMessage& m) { ShowServerTip(W(m.strText)); }

void CLobbyDlg::OnSysBroadcast(const protocol::CMD_SysBroadcast& m) {
    // Empty broadcasts add nothing to the pane.
    if (m.strText.empty()) return;
    right_.Pane().AppendMessage(W(m.strText), kNoticeColour, true, false, L"", true);
}
