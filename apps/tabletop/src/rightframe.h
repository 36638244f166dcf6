// CRightFrame: the match panel on the right of the main window: match name
// and counts, clock, own rank, the value display, the player list and the
// chat pane with its flood control.
#pragma once

#include "afx/controls.h"
#include "afx/dialog.h"
#include "table_logic.h"

#include <cstdint>
#include <string>

namespace tabletop {

struct PlayerRow {
    std::int64_t userId = 0;
    std::int32_t rank = 0;
    std::int64_t score = 0;
    std::u16string nickname;
};

class CRightFrame final : public afx::CDialogEx {
public:
    CRightFrame();

    HWND ChatPane() const { return chat_; }
    afx::CListCtrl& List() { return list_; }

    void SetupPlayerColumns();
    void ShowClock(bool show);
    void ShowOwnRank(bool show);
    void SetInfoPos(int layout, std::int64_t value);
    void SetText(int id, const std::wstring& text);
    // A system line (colour 0xBEC8DC, new line).
    void SystemLine(const std::wstring& text);
    void Output(const std::wstring& text, bool newLine, COLORREF colour);
    void StartTimer(UINT_PTR id) { SetTimer(id, 1000); }
    void StopTimer(UINT_PTR id) { KillTimer(id); }

    std::int32_t elimination = 0;
    std::uint32_t outScorePercent = 0;
    std::uint32_t clockSeconds = 0;
    std::uint32_t ownRank = 0;
    std::uint32_t total = 0;
    std::int32_t promoted = 0;
    std::wstring matchDetail = L" ";
    std::wstring prizeScheme = L" ";

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CRightFrame> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    bool PreTranslateMessage(MSG& msg) override;

private:
    LRESULT OnChatSend(NMHDR& header);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnMeasureItem(WPARAM, LPARAM);
    void OnClockTimer(UINT_PTR id);
    void OnFloodTimer(UINT_PTR id);
    void Place(int id, int x, int y, int w, int h);
    void ShowDigit(int id, int item, bool show);

    afx::CListCtrl list_;
    HWND chat_ = nullptr;
    HFONT headerFont_ = nullptr;
    ChatFlood flood_;
};

}  // namespace tabletop
