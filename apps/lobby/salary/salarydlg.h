// The salary dialog: last week's and this week's figures with the claim
// button on its first page, the fixed table of salary grades on its second.
// The lobby main window creates it once, modeless and hidden, fills it from
// the salary reply and shows it. UI thread only.
#pragma once

#include "afx/afx.h"
#include "lobby/salary.h"
#include "wishlink/wish_widgets.h"

#include <cstdint>
#include <string>

// What the dialog asks of the lobby main window.
class ISalaryOwner {
public:
    virtual std::int64_t SalaryUserId() const = 0;
    // Sends the claim of last week's salary.
    virtual void SendSalaryGetReq() = 0;
    // A modal tip box without countdown.
    virtual void ShowSalaryTip(const std::wstring& text) = 0;
    // The salary button stops blinking for good.
    virtual void StopSalaryBlink() = 0;

protected:
    ~ISalaryOwner() = default;
};

class CSalaryDlg : public CWishBaseDialog {
public:
    static constexpr int kFiguresPage = 1;
    static constexpr int kGradePage = 0;

    explicit CSalaryDlg(ISalaryOwner& owner);
    ~CSalaryDlg() override;

    void SetSalaryInfo(const lobby::SalaryWeek& lastWeek, const lobby::SalaryWeek& thisWeek,
                       const std::wstring& nickname);
    static std::int64_t GetSalaryForExp(std::int64_t totalExp) { return lobby::SalaryForExp(totalExp); }
    void ShowPage(int page);
    // A successful claim: last week is marked claimed and the page redrawn.
    void MarkClaimed();

    int Page() const { return page_; }
    bool Seen() const { return seen_ != 0; }
    const lobby::SalaryWeek& LastWeek() const { return lastWeek_; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CSalaryDlg> messageMap;

protected:
    void DoDataExchange(afx::DataExchange& dx) override;
    BOOL OnInitDialog() override;

private:
    HWND MakeButton(int id, const wchar_t* text, int x, int y, int w, int h, const wchar_t* skin);
    void FillGradeList();
    void OnFiguresPage(UINT);
    void OnGradePage(UINT);
    void OnClaim(UINT);
    LRESULT OnShowWindow(WPARAM, LPARAM);

    ISalaryOwner& owner_;
    lobby::SalaryWeek lastWeek_;
    lobby::SalaryWeek thisWeek_;
    std::wstring nickname_;
    int page_ = kGradePage;
    afx::CButton figuresButton_;
    afx::CButton gradeButton_;
    afx::CButton claimButton_;
    afx::CListBox gradeList_;
    int seen_ = 0;
};
