/*
 * Sends the salary info and claim requests on the lobby socket and handles their replies.
 * openOnReply_ decides what the next info reply does: after the salary button it opens the dialog,
 * and after a login it only sets the button's blink. week_ keeps the reply's week for the claim
 * request.
 */
#include "lobby_salary.h"

#include "lobby_app.h"
#include "lobby_sockets.h"
#include "lobbydlg.h"
#include "protocol/salary_messages.h"
#include "yindaodlg.h"

void LobbySalary::Create(HWND mainWindow) {
    // Created at most once; later calls keep the existing window.
    if (!dialog_.IsWindow()) dialog_.Create(mainWindow);
}

std::int64_t LobbySalary::SalaryUserId() const { return App().session.userId; }

void LobbySalary::SendSalaryInfoReq() {
    protocol::CMD_SalaryInfoReq req;
    req.nUserId = App().session.userId;
    send_cmd(req, App().lobbySocket.get());
}

void LobbySalary::SendSalaryGetReq() {
    protocol::CMD_SalaryGetReq req;
    req.nUserId = App().session.userId;
    // The week of the last info reply; 0 before any reply and after Logout.
    req.nWeek = week_;
    send_cmd(req, App().lobbySocket.get());
}

void LobbySalary::ShowSalaryTip(const std::wstring& text) { ShowTipsText(text, 0); }

void LobbySalary::StopSalaryBlink() { main_.SelfInfo().BlinkSalaryButton(false); }

void LobbySalary::OnSalaryButton() {
    if (App().session.loggedIn) {
        SendSalaryInfoReq();
        // Set after sending; the reply comes through a later message, so it sees the flag.
        openOnReply_ = true;
        return;
    }
    ShowTipsText(L"您还没有登录，请先登录。", 0);
    main_.ShowLoginWindow();
}

void LobbySalary::AfterLogin() {
    SendSalaryInfoReq();
    // Cleared so the reply only sets the blink, even after an earlier button press.
    openOnReply_ = false;
}

void LobbySalary::RunGuideOnce(HWND mainWindow) {
    if (IsGuideShown()) return;
    CYindaoDlg guide(mainWindow);
    guide.step = 1;
    guide.DoModal();
    // Marked shown only after the guide closes; without a signed-in user nothing is saved, so the
    // guide shows again next time.
    SetGuideShown();
}

void LobbySalary::Logout() {
    openOnReply_ = false;
    week_ = 0;
    if (dialog_.IsWindow() && dialog_.IsVisible()) dialog_.Show(false);
}

bool LobbySalary::OnMessage(wirepack::IMsgReader* reader) {
    switch (reader->GetId()) {
    case protocol::CMD_SalaryInfoRsp::kId: {
        protocol::CMD_SalaryInfoRsp m;
        if (m.FromReader(reader)) OnSalaryInfoRsp(m);
        // The message counts as handled even when it fails to parse.
        return true;
    }
    case protocol::CMD_SalaryGetRsp::kId: {
        protocol::CMD_SalaryGetRsp m;
        if (m.FromReader(reader)) OnSalaryGetRsp(m);
        return true;
    }
    default:
        return false;
    }
}

void LobbySalary::OnSalaryInfoRsp(const protocol::CMD_SalaryInfoRsp& m) {
    const lobby::SalaryReply r{m.nLastWeek1, m.nLastWeek2, m.nWeek, m.nLastSalary, m.nClaimState, m.nTotalExp, m.nWeekExp};
    week_ = m.nWeek;
    if (openOnReply_) {
        openOnReply_ = false;
        const std::u16string& nick = App().session.player.nickname;
        // Each UTF-16 unit of the nickname is copied into one wchar_t.
        dialog_.SetSalaryInfo(lobby::LastWeekOf(r), lobby::ThisWeekOf(r), std::wstring(nick.begin(), nick.end()));
        dialog_.CenterWindow();
        dialog_.Show(true);
        return;
    }
    // Otherwise the button blinks when lobby::SalaryWaits(r) is true and stops blinking when it is
    // false.
    main_.SelfInfo().BlinkSalaryButton(lobby::SalaryWaits(r));
}

void LobbySalary::OnSalaryGetRsp(const protocol::CMD_SalaryGetRsp& m) {
    if (m.nResult == lobby::kSalaryClaimed) {
        dialog_.MarkClaimed();
        return;
    }
    const std::u16string text = lobby::SalaryClaimText(m.nResult);
    // Any other result shows its text through the server box queue.
    ShowServerTip(std::wstring(text.begin(), text.end()));
}
