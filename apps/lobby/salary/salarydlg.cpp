/*
 * Builds the salary dialog on the skin kit. OnInitDialog sizes and skins the window, makes the two
 * page buttons and the claim button, writes the fixed texts and fills the grade list from
 * lobby::SalaryGrades. SetSalaryInfo keeps both weeks and the nickname, writes their figures into
 * named draw items and redraws the current page. ShowPage asks lobby::ViewOfSalaryPage what the
 * page and last week's claimed flag make visible, then applies that to the buttons, the draw
 * items, the claim button and the list; MarkClaimed and both page commands end in it. Claims, tips
 * and the end of the blink go through the ISalaryOwner.
 */
#include "salarydlg.h"

#include "dskin.h"
#include "res/salary_resource.h"

#include <cwchar>

namespace {

// Window size given to Resize; the end-to-end test expects a 554 by 499 window.
constexpr int kWidth = 554, kHeight = 499;
// Height given to every grade list row in FillGradeList; the window test reads 37 back.
constexpr int kRowHeight = 37;

struct NamedText {
    const wchar_t* item;
    const wchar_t* value;
};
// Fixed texts written once in OnInitDialog. The per-player figures (the l2 and l4 items) and the
// nickname are written by SetSalaryInfo instead.
constexpr NamedText kTexts[] = {
    {L"welcome", L",您好！"},
    {L"l1t1", L"上周总经验"},     {L"l1t2", L"上周经验增长"}, {L"l1t3", L"上周可领工资"}, {L"l1t4", L"状态"},
    {L"l3t1", L"本周总经验"},     {L"l3t2", L"本周经验增长"}, {L"l3t3", L"本周可领工资"}, {L"l3t4", L"状态"},
    {L"recvtip", L"温馨提示："},
    {L"recvtipcon", L"本周工资下周可领，每周日晚24:00重置经验和可领额度。"},
    {L"systitle", L"工资对照表"},
    {L"stitle1", L"档位"},        {L"stitle2", L"标识"},      {L"stitle3", L"总经验值"},
    {L"stitle4", L"周经验要求"},  {L"stitle5", L"晶豆/周"},
    {L"systip", L"工资领取要求:"},
    {L"systipcon1", L"1.达到总经验和周经验增长要求，即可领取工资。"},
    {L"systipcon2", L"2.工资保留一周时间，逾期系统将自动清零。"},
};

// The named texts of each page: the skin draws both pages on one window.
constexpr const wchar_t* kFiguresTexts[] = {
    L"l1t1", L"l1t2", L"l1t3", L"l1t4", L"l2t1", L"l2t2", L"l2t3", L"l2t4", L"l3t1", L"l3t2",
    L"l3t3", L"l3t4", L"l4t1", L"l4t2", L"l4t3", L"l4t4", L"recvtip", L"recvtipcon"};
// These are shown only on the grade page, as kFiguresTexts are shown only on the figures page.
constexpr const wchar_t* kGradeTexts[] = {L"systitle", L"stitle1", L"stitle2", L"stitle3", L"stitle4",
                                          L"stitle5", L"systip", L"systipcon1", L"systipcon2"};

// Widens each UTF-16 unit to one wchar_t. On Windows wchar_t is 16 bits, so the text stays the
// same.
std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// Gives the decimal text of value. 16 wide chars hold any int with its sign and terminator; for
// example, 15 gives L"15".
std::wstring Number(int value) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%d", value);
    return text;
}

}  // namespace

using Map = afx::MessageMap<CSalaryDlg>;
// Adds the two page commands, the claim command and WM_SHOWWINDOW, and chains to
// CWishBaseDialog::messageMap for all other messages.
const Map CSalaryDlg::messageMap{&CWishBaseDialog::messageMap, {
    Map::Command(IDC_SALARY_FIGURES, &CSalaryDlg::OnFiguresPage),
    Map::Command(IDC_SALARY_GRADES, &CSalaryDlg::OnGradePage),
    Map::Command(IDC_SALARY_CLAIM, &CSalaryDlg::OnClaim),
    Map::On(WM_SHOWWINDOW, &CSalaryDlg::OnShowWindow),
}};

// Only keeps a reference to the owner, so the owner must outlive the dialog. The window itself is
// made later by Create.
CSalaryDlg::CSalaryDlg(ISalaryOwner& owner) : CWishBaseDialog(IDD_SALARY), owner_(owner) {}

CSalaryDlg::~CSalaryDlg() = default;

// gradeList_ is the template's IDC_SALARY_LIST control, unlike the buttons, which are made in
// code.
void CSalaryDlg::DoDataExchange(afx::DataExchange& dx) { dx.Control(IDC_SALARY_LIST, gradeList_); }

// Creates a visible push button whose command id is id, gives it the dialog's font and skins it
// with the named skin item. The caller subclasses the returned handle.
HWND CSalaryDlg::MakeButton(int id, const wchar_t* text, int x, int y, int w, int h, const wchar_t* skin) {
    HWND button = ::CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, y, w, h, m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(button, WM_SETFONT, Send(WM_GETFONT), FALSE);
    dsSkinWindow(button, DS_KIND_BUTTON, skin, 0);
    return button;
}

// Each control is made before ShowPage(kFiguresPage), the last step, shows or hides it. The dialog
// opens on the figures page even though page_ starts as kGradePage.
BOOL CSalaryDlg::OnInitDialog() {
    CWishBaseDialog::OnInitDialog();
    SetText(L"工资领取");
    Resize(kWidth, kHeight);
    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"salarydlg", 1);
    // Tab buttons at x 19 and 134. ShowPage toggles their draw items 1 and 2 to mark the chosen
    // page.
    figuresButton_.SubclassWindow(MakeButton(IDC_SALARY_FIGURES, L"领取工资", 19, 42, 108, 44, L"recvbtn"));
    gradeButton_.SubclassWindow(MakeButton(IDC_SALARY_GRADES, L"工资对照表", 134, 42, 108, 44, L"sysbtn"));
    for (const NamedText& t : kTexts) dsSetDrawItemValue(m_hWnd, t.item, t.value, 1);
    // Sets position 30,163 and size 491 by 226; the window test checks the left, the top and the
    // width.
    gradeList_.Move(30, 163, 491, 226);
    dsSkinWindow(gradeList_, DS_KIND_LISTBOX, L"salarylistbox", 0);
    FillGradeList();
    // Made with WS_VISIBLE, but ShowPage right after sets its visibility from the page view.
    claimButton_.SubclassWindow(MakeButton(IDC_SALARY_CLAIM, L"领取", 450, 202, 60, 27, L"salarybtnget"));
    ShowPage(kFiguresPage);
    return TRUE;
}

// Empties the list first, so a second call adds no duplicate rows. Row r shows grade r+1; for
// example, row 0 gets grade "1" and flag "salary.exp1". Odd rows get the rowbg value and even rows
// hide it; only row 0 hides its rowline.
void CSalaryDlg::FillGradeList() {
    gradeList_.ResetContent();
    const auto& grades = lobby::SalaryGrades();
    for (int r = 0; r < static_cast<int>(grades.size()); ++r) {
        const lobby::SalaryGrade& g = grades[static_cast<std::size_t>(r)];
        const int row = gradeList_.InsertItem(r, 0);
        gradeList_.SetItemHeight(row, kRowHeight);
        if (r == 0) dsSetDrawItemVisibleEx(gradeList_, row, 0, L"rowline", 0, 0);
        if (r % 2 == 1) dsSetDrawItemValueEx(gradeList_, row, 0, L"rowbg", L"salary.sys.rowbg", 0);
        else dsSetDrawItemVisibleEx(gradeList_, row, 0, L"rowbg", 0, 0);
        dsSetDrawItemValueEx(gradeList_, row, 0, L"grade", Number(r + 1).c_str(), 0);
        dsSetDrawItemValueEx(gradeList_, row, 0, L"flag", (L"salary.exp" + Number(r + 1)).c_str(), 0);
        // The threshold and gain texts come from lobby's formatters. The window test expects "3W"
        // in row 3 and "增加1500经验" in row 7.
        dsSetDrawItemValueEx(gradeList_, row, 0, L"totalexp", W(lobby::GradeThresholdText(g.threshold)).c_str(), 0);
        dsSetDrawItemValueEx(gradeList_, row, 0, L"weekexp", W(lobby::GradeGainText(g.weeklyGain)).c_str(), 0);
        dsSetDrawItemValueEx(gradeList_, row, 0, L"salarycount", Number(g.salary).c_str(), 0);
    }
    gradeList_.Invalidate();
}

// Stores the weeks before redrawing, because ShowPage reads lastWeek_.claimed. A reply with
// claimed set therefore hides the claim button at once. It redraws page_ and does not switch
// pages.
void CSalaryDlg::SetSalaryInfo(const lobby::SalaryWeek& lastWeek, const lobby::SalaryWeek& thisWeek,
                               const std::wstring& nickname) {
    lastWeek_ = lastWeek;
    thisWeek_ = thisWeek;
    nickname_ = nickname;
    const struct {
        const wchar_t* item;
        std::u16string value;
    } figures[] = {
        {L"l2t1", lobby::FigureText(lastWeek.totalExp)}, {L"l2t2", lobby::FigureText(lastWeek.gainedExp)},
        {L"l2t3", lobby::BeansText(lastWeek.salary)},    {L"l4t1", lobby::FigureText(thisWeek.totalExp)},
        {L"l4t2", lobby::FigureText(thisWeek.gainedExp)}, {L"l4t3", lobby::BeansText(thisWeek.salary)},
        {L"l4t4", u"暂不可领"},
    };
    // The l4t4 status is always the same fixed text; it does not depend on thisWeek.
    for (const auto& f : figures) dsSetDrawItemValue(m_hWnd, f.item, W(f.value).c_str(), 1);
    dsSetDrawItemValue(m_hWnd, L"nickname", nickname.c_str(), 1);
    ShowPage(page_);
}

// Every visibility comes from ViewOfSalaryPage(page, lastWeek_.claimed); this method only applies
// it. Numbered items 10 to 13 follow the figures items, 20 to 23 follow the grade items, and 15 is
// the claimed mark. page_ is set after the view is applied, so Page() reports the page last drawn.
void CSalaryDlg::ShowPage(int page) {
    const lobby::SalaryPageView v = lobby::ViewOfSalaryPage(page, lastWeek_.claimed);
    dsSetDrawItemVisible(figuresButton_, 1, 1, v.figuresTabOn, 1);
    dsSetDrawItemVisible(figuresButton_, 2, 2, !v.figuresTabOn, 1);
    dsSetDrawItemVisible(gradeButton_, 1, 1, v.gradesTabOn, 1);
    dsSetDrawItemVisible(gradeButton_, 2, 2, !v.gradesTabOn, 1);
    dsSetDrawItemVisible(m_hWnd, 10, 13, v.figuresItems, 1);
    dsSetDrawItemVisible(m_hWnd, 20, 23, v.gradeItems, 1);
    // Both pages' named texts sit on the one window, so each page's set is shown or hidden item by
    // item.
    for (const wchar_t* item : kFiguresTexts) dsSetDrawItemVisibleEx(m_hWnd, DS_WINDOW_ROW, 0, item, v.figuresItems, 0);
    for (const wchar_t* item : kGradeTexts) dsSetDrawItemVisibleEx(m_hWnd, DS_WINDOW_ROW, 0, item, v.gradeItems, 0);
    claimButton_.Show(v.claimButton);
    dsSetDrawItemVisible(m_hWnd, 15, 15, v.claimedMark, 1);
    gradeList_.Show(v.gradeList);
    page_ = page;
    Invalidate();
}

// Changes only the local copy. A later SetSalaryInfo with claimed 0 brings the claim button back.
void CSalaryDlg::MarkClaimed() {
    lastWeek_.claimed = 1;
    ShowPage(page_);
}

void CSalaryDlg::OnFiguresPage(UINT) { ShowPage(kFiguresPage); }
void CSalaryDlg::OnGradePage(UINT) { ShowPage(kGradePage); }

// Sends the claim only when MayClaimSalary accepts the user id and last week's salary. The window
// test shows that a user id of 0 or a salary of 0 each gives the tip and no request.
void CSalaryDlg::OnClaim(UINT) {
    if (lobby::MayClaimSalary(owner_.SalaryUserId(), lastWeek_.salary)) owner_.SendSalaryGetReq();
    else owner_.ShowSalaryTip(W(lobby::kNoSalaryText));
}

// Lets default handling run first, then stops the blink and sets seen_. This happens on hiding
// too, because the show flag in WPARAM is not checked.
LRESULT CSalaryDlg::OnShowWindow(WPARAM, LPARAM) {
    const LRESULT result = Default();
    owner_.StopSalaryBlink();
    seen_ = 1;
    return result;
}
