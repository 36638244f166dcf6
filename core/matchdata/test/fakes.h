// A host, views and process starter that record what the match logic asks.
#pragma once

#include "matchdata/match_lobby.h"
#include "protocol/lobby_messages.h"
#include "text/ansi.h"

#include <functional>
#include <string>
#include <vector>

namespace matchdata::test {

// The text a tip box shows of a request: its notice layout (mode 0 or any
// other but 1 to 3) shows the second line only, modes 1 and 2 both lines,
// mode 3 none.
inline std::string Shown(const TipRequest& t) {
    // Mode 0 and any value outside 1 to 3 fall to the default.
    switch (t.mode) {
    case 1:
    case 2: return text::to_utf8(t.line1 + t.line2);
    case 3: return "";
    default: return text::to_utf8(t.line2);
    }
}

// Every default below is a fixed value tests can compare against; tests set the public fields
// before a call to steer the answers.
struct FakeHost : ILobbyHost {
    std::int64_t userId = 10001;
    bool loggedIn = true;
    int line = 0;
    std::int64_t now = 1'700'000'000;
    LocalTime local{2026, 3, 10, 8, 0, 0};
    std::int32_t lastZone = 0;
    std::u16string folder = u"C:\\lobby";
    std::string gameConfig;
    bool updateResult = false;
    int updateRuns = 0;
    int tipAnswer = kTipOk;
    std::function<void(const TipRequest&)> onTip;

    std::vector<std::uint16_t> sentIds;
    std::vector<protocol::CMD_SignUpReq> signUps;
    std::vector<protocol::CMD_ClientMatchStartRsp> startReplies;
    std::vector<protocol::CMD_AllMatchInfoReq> listRequests;
    std::vector<TipRequest> tips;
    std::vector<std::string> log;
    int timer5 = 0;  // 0 stopped, else its period
    int tableTimerStarts = 0;
    std::vector<std::string> connects;

    std::int64_t UserId() const override { return userId; }
    bool LoggedIn() const override { return loggedIn; }
    int LineChoice() const override { return line; }
    std::u16string PasswordCipher() const override { return u"c0ffee"; }
    // Every message adds its id; only the three request types tests inspect are also copied, found
    // by their dynamic type.
    void Send(const protocol::CMD_base& m) override {
        sentIds.push_back(m.id);
        if (auto* s = dynamic_cast<const protocol::CMD_SignUpReq*>(&m)) signUps.push_back(*s);
        if (auto* s = dynamic_cast<const protocol::CMD_ClientMatchStartRsp*>(&m)) startReplies.push_back(*s);
        if (auto* s = dynamic_cast<const protocol::CMD_AllMatchInfoReq*>(&m)) listRequests.push_back(*s);
    }
    // Address and port are ignored; only the kind of server and the plan reach the record.
    void ConnectWealthServer(std::uint32_t, std::int32_t, std::int32_t plan) override {
        connects.push_back("wealth " + std::to_string(plan));
    }
    void ConnectMatchServer(std::uint32_t, std::int32_t, std::int32_t plan) override {
        connects.push_back("match " + std::to_string(plan));
    }
    std::int64_t NowSeconds() const override { return now; }
    LocalTime LocalNow() const override { return local; }
    void Log(const std::u16string& line) override { log.push_back(text::to_utf8(line)); }
    void StartListTimer(unsigned ms) override { timer5 = static_cast<int>(ms); }
    void StopListTimer() override { timer5 = 0; }
    void StartTableRefreshTimer() override { ++tableTimerStarts; }
    void ShowInfoText(const std::u16string&) override {}
    void HideInfoText() override {}
    std::int32_t ReadLastZone() override { return lastZone; }
    void WriteLastZone(std::int32_t zone) override { lastZone = zone; }
    bool ZoneHasImage(std::int32_t) override { return true; }
    void SetClockPanel(std::int64_t) override {}
    // onTip runs before the answer is returned, so a handler can change tipAnswer for the current
    // call.
    int ShowTip(const TipRequest& tip) override {
        tips.push_back(tip);
        if (onTip) onTip(tip);
        return tipAnswer;
    }
    // Answers # plus the numeric id, so tests can match texts without real strings.
    std::u16string String(LobbyString id) override { return u"#" + text::from_utf8(std::to_string(int(id))); }
    void ShowWallet(const Wallet&) override {}
    void ForwardWalletToWish(const protocol::CMD_base&) override {}
    std::u16string ProgramFolder() const override { return folder; }
    bool RunGameUpdateDialog(const GameInfo&) override {
        ++updateRuns;
        return updateResult;
    }
    std::string ReadGameConfig(const std::u16string&) override { return gameConfig; }

    // Substring match over every logged line.
    bool Logged(const std::string& text) const {
        for (const auto& l : log)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// Keeps only what tests assert on: zone ids added, fill counts, refreshed ids and dialog events as
// short strings.
struct FakeViews : IMatchViews {
    std::vector<std::int32_t> zoneRows;
    int selectedRow = -1;
    int treeFills = 0, roomFills = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> refreshed, roomUpdates;
    std::u16string rankTitle;
    std::int32_t rankExp = -1, rankNext = -1;
    std::vector<std::string> dialogs;
    std::vector<Table> tables;
    bool signupVisible = false;
    int hideProcess = 0;

    void ClearZoneRows() override { zoneRows.clear(); }
    void AddZoneRow(const ZoneEntry& z) override { zoneRows.push_back(z.zoneId); }
    void SelectZoneRow(int row) override { selectedRow = row; }
    void LayoutLists() override {}
    void FillMatchTree() override { ++treeFills; }
    void FillRoomList() override { ++roomFills; }
    void RefreshMatchItem(std::int32_t zone, std::int32_t id) override { refreshed.emplace_back(zone, id); }
    void UpdateRoomItem(std::int32_t zone, std::int32_t id) override { roomUpdates.emplace_back(zone, id); }
    void ShowRank(const std::u16string& title, std::int32_t exp, std::int32_t next) override {
        rankTitle = title;
        rankExp = exp;
        rankNext = next;
    }
    void HideRank() override {}
    void ShowSignupDialog(std::uint32_t key, std::int32_t plan) override {
        dialogs.push_back("signup " + std::to_string(key) + " " + std::to_string(plan));
    }
    bool SignupDialogVisible() override { return signupVisible; }
    void UpdateSignupCount(const protocol::CMD_SignUpUserNumRsp&) override { dialogs.push_back("count"); }
    void ShowMatchProcess(std::uint32_t key, std::int32_t plan) override {
        dialogs.push_back("process " + std::to_string(key) + " " + std::to_string(plan));
    }
    void HideMatchProcess() override { ++hideProcess; }
    void PrepareMatchDisplay(std::uint32_t key, bool rules) override {
        dialogs.push_back("display " + std::to_string(key) + (rules ? " rules" : " tables"));
    }
    // Replaces the stored tables rather than appending.
    void ShowMatchTables(const std::vector<Table>& t, std::int32_t) override { tables = t; }
};

// Each start is recorded, and the result is controlled by succeed.
struct FakeStarter : IProcessStarter {
    bool succeed = true;
    std::vector<std::u16string> programs, lines;
    int terminated = 0;
    bool Start(const std::u16string& program, const std::u16string& line, const std::u16string&, ProcessEntry& e,
               std::uint32_t& error) override {
        programs.push_back(program);
        lines.push_back(line);
        // Process ids count the starts so far, beginning at 1.
        e.processId = static_cast<std::uint32_t>(programs.size());
        // The error out-value is set to 2 on every call, whether or not the start succeeds.
        error = 2;
        return succeed;
    }
    // Counts the entries only; the vector is left unchanged.
    void TerminateAll(std::vector<ProcessEntry>& entries) override { terminated += static_cast<int>(entries.size()); }
    // Empty when nothing has been started.
    std::string LastLine() const { return lines.empty() ? "" : text::to_utf8(lines.back()); }
};

}  // namespace matchdata::test
