// The salary dialog and the new-player guide as real windows under the skin
// kit, driven from a second thread: what each page shows (read through the
// skin's draw items), the claim and the claimed mark, and the guide's steps.
#include "dskin.h"
#include "lobby_messages.h"
#include "res/salary_resource.h"
#include "salarydlg.h"
#include "testkit/window_test.h"
#include "windriver/windriver.h"
#include "yindaodlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Bound passed to every wait and to DriveWhilePumping.
constexpr DWORD kBound = 30000;

// Dispatches whatever is already queued on this thread without blocking. Messages that
// pretranslation consumes are not dispatched.
void PumpWaiting() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (afx::WalkPreTranslate(msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Runs drive on a driver thread while this (the windows') thread handles
// messages; returns when the driver is done.
void Drive(const std::function<void()>& drive) {
    testkit::DriveWhilePumping(drive, [](MSG& msg) { return afx::WalkPreTranslate(msg); }, kBound);
}

// A button press handled in one go (see the tip dialog's test).
void Press(HWND button) { ::PostMessageW(button, BM_CLICK, 0, 0); }

// Stands in for the lobby main window as the salary dialog's owner.
class Owner : public ISalaryOwner {
public:
    // Nonzero by default, so MayClaimSalary's user check passes; the nothing-to-claim test sets it
    // to 0.
    std::int64_t userId = 10001;
    // Atomic because the driver thread polls claims while the window thread counts them.
    std::atomic<int> claims{0};
    std::atomic<int> blinkStops{0};
    // Each tip text in order; the tests expect at most one.
    std::vector<std::wstring> tips;

    std::int64_t SalaryUserId() const override { return userId; }
    void SendSalaryGetReq() override { ++claims; }
    void ShowSalaryTip(const std::wstring& text) override { tips.push_back(text); }
    void StopSalaryBlink() override { ++blinkStops; }
};

struct Shown {
    bool visible;
    RECT place;
};
// visible is false when the control is missing or hidden.
Shown ControlOf(HWND dialog, int id) {
    HWND c = wd::Control(dialog, id);
    return {c && wd::IsShown(c), wd::Place(c)};
}

class SalaryWindowTest : public ::testing::Test {
protected:
    // Loads the skin kit once for the whole suite, before any dialog is made; GuideWindowTest
    // inherits this.
    static void SetUpTestSuite() { dsLoadSkin((testkit::ModuleDir() + L"\\resource\\skin").c_str(), 0); }
    static void TearDownTestSuite() { dsExitSkin(); }
};

// Last week: 3 total experience, 1200 gained, 800 salary, not claimed. Page 1 shows these as "3",
// "1200" and "800晶豆".
const lobby::SalaryWeek kLastWeek{3, 1200, 800, 0};
const lobby::SalaryWeek kThisWeek{12000, 1600, 400, 0};

// Makes the dialog hidden, then fills and shows it on this thread. Drive checks it from a second
// thread while this one pumps: first page 1, then page 0 after the grades button, then page 1
// again.
TEST_F(SalaryWindowTest, FiguresPageThenGradePage) {
    Owner owner;
    CSalaryDlg dialog(owner);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_FALSE(dialog.IsVisible());  // made hidden; shown on the reply
    dialog.SetSalaryInfo(kLastWeek, kThisWeek, L"测试玩家");
    dialog.CenterWindow();
    dialog.Show(true);
    EXPECT_EQ(owner.blinkStops, 1);  // showing it stops the salary button for good
    EXPECT_TRUE(dialog.Seen());
    HWND w = dialog.m_hWnd;

    Drive([&] {
        const RECT r = wd::Place(w);
        EXPECT_EQ(r.right - r.left, 554);
        EXPECT_EQ(r.bottom - r.top, 499);
        EXPECT_EQ(wd::Text(w), L"工资领取");
        EXPECT_EQ(wd::SkinOf(w).item, L"salarydlg");
        const struct {
            const wchar_t* item;
            const wchar_t* value;
        } texts[] = {
            {L"welcome", L",您好！"}, {L"nickname", L"测试玩家"}, {L"l1t1", L"上周总经验"}, {L"l2t1", L"3"},
            {L"l2t2", L"1200"},       {L"l2t3", L"800晶豆"},    {L"l4t1", L"12000"},      {L"l4t2", L"1600"},
            {L"l4t3", L"400晶豆"},    {L"l4t4", L"暂不可领"},   {L"stitle5", L"晶豆/周"},
            {L"recvtipcon", L"本周工资下周可领，每周日晚24:00重置经验和可领额度。"},
        };
        // Reads each value back from the skin, which covers both the fixed kTexts and the figures
        // from SetSalaryInfo.
        for (const auto& t : texts) EXPECT_EQ(wd::NamedDrawItem(w, t.item).value, t.value) << t.item;
        // Page 1: the figures, the claim button, no claimed mark, no list.
        const Shown claim = ControlOf(w, IDC_SALARY_CLAIM);
        EXPECT_TRUE(claim.visible);
        EXPECT_EQ(claim.place.left, 450);
        EXPECT_EQ(claim.place.top, 202);
        EXPECT_EQ(claim.place.right - claim.place.left, 60);
        // Numbered item 15 is the claimed mark, 10 is a figures-page item and 20 is a grade-page
        // item.
        EXPECT_FALSE(wd::NumberedDrawItem(w, 15).visible);
        EXPECT_TRUE(wd::NumberedDrawItem(w, 10).visible);
        EXPECT_FALSE(wd::NumberedDrawItem(w, 20).visible);
        EXPECT_TRUE(wd::NamedDrawItem(w, L"l2t3").visible);
        EXPECT_FALSE(wd::NamedDrawItem(w, L"systitle").visible);
        EXPECT_FALSE(ControlOf(w, IDC_SALARY_LIST).visible);
        HWND figures = wd::Control(w, IDC_SALARY_FIGURES);
        EXPECT_EQ(wd::Place(figures).left, 19);
        EXPECT_TRUE(wd::NumberedDrawItem(figures, 1).visible);
        EXPECT_FALSE(wd::NumberedDrawItem(figures, 2).visible);
        EXPECT_FALSE(wd::NumberedDrawItem(wd::Control(w, IDC_SALARY_GRADES), 1).visible);

        // Page 0: the grade table.
        Press(wd::Control(w, IDC_SALARY_GRADES));
        HWND list = wd::Control(w, IDC_SALARY_LIST);
        // Press only posts BM_CLICK, so the page switch happens later on the window thread.
        // Waiting for the list lets the checks below see page 0.
        ASSERT_TRUE(wd::WaitUntil([&] { return wd::IsShown(list); }, kBound));
        EXPECT_FALSE(ControlOf(w, IDC_SALARY_CLAIM).visible);
        EXPECT_FALSE(wd::NumberedDrawItem(w, 15).visible);
        EXPECT_TRUE(wd::NumberedDrawItem(w, 20).visible);
        EXPECT_FALSE(wd::NumberedDrawItem(w, 10).visible);
        EXPECT_TRUE(wd::NamedDrawItem(w, L"systitle").visible);
        EXPECT_FALSE(wd::NamedDrawItem(w, L"l2t3").visible);
        HWND grades = wd::Control(w, IDC_SALARY_GRADES);
        EXPECT_TRUE(wd::NumberedDrawItem(grades, 1).visible);  // the chosen page's mark
        EXPECT_FALSE(wd::NumberedDrawItem(grades, 2).visible);
        EXPECT_FALSE(wd::NumberedDrawItem(figures, 1).visible);
        EXPECT_TRUE(wd::NumberedDrawItem(figures, 2).visible);
        const RECT place = wd::Place(list);
        EXPECT_EQ(place.left, 30);
        EXPECT_EQ(place.top, 163);
        EXPECT_EQ(place.right - place.left, 491);
        // 15 rows, one per grade from lobby::SalaryGrades, each 37 high.
        EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 15);
        EXPECT_EQ(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 37);
        const struct {
            int row;
            const wchar_t* cell;
            const wchar_t* value;
        } cells[] = {
            {0, L"grade", L"1"},          {0, L"flag", L"salary.exp1"},    {0, L"totalexp", L"3000"},
            {2, L"totalexp", L"12000"},   {3, L"totalexp", L"3W"},         {14, L"totalexp", L"350W"},
            {14, L"grade", L"15"},        {14, L"flag", L"salary.exp15"},  {14, L"salarycount", L"10000"},
            {7, L"weekexp", L"增加1500经验"}, {1, L"rowbg", L"salary.sys.rowbg"},
        };
        for (const auto& c : cells)
            EXPECT_EQ(wd::NamedDrawItem(list, c.cell, c.row).value, c.value) << c.row << " " << c.cell;
        // Only row 0 hides rowline. Even rows hide rowbg, while odd rows carry salary.sys.rowbg.
        EXPECT_FALSE(wd::NamedDrawItem(list, L"rowline", 0).visible);
        EXPECT_TRUE(wd::NamedDrawItem(list, L"rowline", 1).visible);
        EXPECT_FALSE(wd::NamedDrawItem(list, L"rowbg", 2).visible);

        // Escape does not close it; the figures button brings page 1 back.
        wd::PressKey(w, VK_ESCAPE);
        Press(wd::Control(w, IDC_SALARY_FIGURES));
        // The page switch shows and hides from the dialog's thread: wait for both.
        EXPECT_TRUE(wd::WaitUntil([&] { return ControlOf(w, IDC_SALARY_CLAIM).visible && !wd::IsShown(list); }, kBound));
        EXPECT_TRUE(wd::IsShown(w));
    });
    // Read after Drive has returned: the page drawn last was page 1.
    EXPECT_EQ(dialog.Page(), CSalaryDlg::kFiguresPage);
    EXPECT_EQ(owner.claims, 0);
    dialog.Destroy();
}

// The claim is pressed with a user and a salary that pass, so the owner counts one request and no
// tip. MarkClaimed then marks last week claimed.
TEST_F(SalaryWindowTest, ClaimThenClaimedMark) {
    Owner owner;
    CSalaryDlg dialog(owner);
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.SetSalaryInfo(kLastWeek, kThisWeek, L"测试玩家");
    dialog.Show(true);
    HWND w = dialog.m_hWnd;
    Drive([&] {
        Press(wd::Control(w, IDC_SALARY_CLAIM));
        EXPECT_TRUE(wd::WaitUntil([&] { return owner.claims == 1; }, kBound));
    });
    EXPECT_TRUE(owner.tips.empty());

    // The server's answer 0: last week is claimed.
    dialog.MarkClaimed();
    Drive([&] {
        EXPECT_FALSE(ControlOf(w, IDC_SALARY_CLAIM).visible);
        EXPECT_TRUE(wd::NumberedDrawItem(w, 15).visible);
        EXPECT_EQ(wd::NumberedDrawItem(w, 15).value, L"已领取");
        // The grade page hides the mark; page 1 shows it again.
        Press(wd::Control(w, IDC_SALARY_GRADES));
        EXPECT_TRUE(wd::WaitUntil([&] { return !wd::NumberedDrawItem(w, 15).visible; }, kBound));
        Press(wd::Control(w, IDC_SALARY_FIGURES));
        EXPECT_TRUE(wd::WaitUntil([&] { return wd::NumberedDrawItem(w, 15).visible; }, kBound));
        EXPECT_FALSE(ControlOf(w, IDC_SALARY_CLAIM).visible);
    });
    // MarkClaimed changed only the dialog's copy of last week.
    EXPECT_EQ(dialog.LastWeek().claimed, 1);

    // A reply that says claimed shows the mark at once.
    dialog.SetSalaryInfo({3, 1200, 800, 1}, kThisWeek, L"测试玩家");
    // Checked at once, without Drive, because SetSalaryInfo hides the button through ShowPage on
    // this thread.
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(w, IDC_SALARY_CLAIM)));
    dialog.Destroy();
}

// Each case fails one condition of MayClaimSalary, a salary of 0 or a user id of 0. Either must
// give exactly one tip and no claim.
TEST_F(SalaryWindowTest, NothingToClaimShowsTheTipAndSendsNothing) {
    const struct {
        const char* what;
        std::int64_t user;
        lobby::SalaryWeek last;
    } cases[] = {
        {"no salary", 10001, {3, 1200, 0, 0}},
        {"not logged in", 0, kLastWeek},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner;
        owner.userId = c.user;
        CSalaryDlg dialog(owner);
        ASSERT_TRUE(dialog.Create(nullptr));
        dialog.SetSalaryInfo(c.last, kThisWeek, L"x");
        dialog.Show(true);
        HWND w = dialog.m_hWnd;
        Drive([&] { Press(wd::Control(w, IDC_SALARY_CLAIM)); });
        // A second Drive keeps this thread pumping while the tip is awaited, because the press was
        // only posted.
        Drive([&] { wd::WaitUntil([&] { return !owner.tips.empty(); }, kBound); });
        EXPECT_EQ(owner.claims, 0);
        ASSERT_EQ(owner.tips.size(), 1u);
        EXPECT_EQ(owner.tips[0], L"您没有工资需要领取");
        dialog.Destroy();
    }
}

// ---- the new-player guide ----------------------------------------------------------

// The guide's parent: counts WM_GUIDE_FINISHED.
class GuideParent : public afx::CWnd {
public:
    // A plain top-level window whose only use is to parent the guide and count its finish message.
    bool Create() {
        return CreateEx(0, testkit::PlainWindowClass(L"GuideParentStandIn"), L"大厅", WS_OVERLAPPEDWINDOW,
                        RECT{0, 0, 300, 200}, nullptr, 0);
    }
    // Read on this thread after the modal loop ends, and from the driver thread in the tour test.
    std::atomic<int> finished{0};

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<GuideParent> messageMap;

private:
    LRESULT OnFinished(WPARAM, LPARAM) {
        ++finished;
        return 0;
    }
};
using GM = afx::MessageMap<GuideParent>;
const GM GuideParent::messageMap{&afx::CWnd::messageMap, {GM::On(WM_GUIDE_FINISHED, &GuideParent::OnFinished)}};

// Every guide button id, so ExpectStep can also check that the buttons outside a step are hidden.
constexpr int kGuideButtons[] = {IDC_YINDAO_SKIP,   IDC_YINDAO_BAOMING, IDC_YINDAO_ADD,  IDC_YINDAO_TUTORIAL,
                                 IDC_YINDAO_SIGNUP, IDC_YINDAO_START,   IDC_YINDAO_NEXT, IDC_YINDAO_START2,
                                 IDC_YINDAO_BACK,   IDC_YINDAO_CLOSE};

// The step's buttons, and only they, shown where the step puts them.
void ExpectStep(HWND w, int step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    // ButtonsOfStep gives the id and the x,y of each button the step shows. Its last entry is the
    // one waited for.
    const auto placed = CYindaoDlg::ButtonsOfStep(step);
    // The step is drawn once its background and its last button are in place.
    ASSERT_TRUE(wd::WaitUntil([&] {
        const Shown last = ControlOf(w, placed.back().id);
        // The background item's value names the step; for example, step 3 gives yindao.bg.step3.
        return wd::NamedDrawItem(w, L"bg.step").value == L"yindao.bg.step" + std::to_wstring(step) && last.visible &&
               last.place.left == placed.back().x && last.place.top == placed.back().y;
    }, kBound));
    // Each known button must be visible exactly when the step lists it, and then sit at the listed
    // place.
    for (int id : kGuideButtons) {
        const auto it = std::find_if(placed.begin(), placed.end(), [&](const auto& p) { return p.id == id; });
        const Shown s = ControlOf(w, id);
        EXPECT_EQ(s.visible, it != placed.end()) << "button " << id;
        if (it == placed.end()) continue;
        EXPECT_EQ(s.place.left, it->x) << "button " << id;
        EXPECT_EQ(s.place.top, it->y) << "button " << id;
    }
}

// Runs the guide at step 1 modally while drive(window) runs.
INT_PTR RunGuide(GuideParent& parent, const std::function<void(HWND)>& drive) {
    // The guide is modal on this thread, so the checks run on a separate thread that first finds
    // the window by its title and class.
    CYindaoDlg guide(parent.m_hWnd);
    guide.step = 1;
    std::thread driver([&] {
        HWND w = wd::WaitForWindow(::GetCurrentProcessId(), {L"新手引导", L"#32770"}, kBound);
        if (w) drive(w);
        // If drive has not closed the guide within the bound, a close command is posted so that
        // DoModal returns and the join can finish.
        if (w && !wd::WaitForClose(w, kBound)) ::PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_YINDAO_CLOSE, BN_CLICKED), 0);
    });
    const INT_PTR result = guide.DoModal();
    driver.join();
    // Handles any messages still queued after the modal loop has ended.
    PumpWaiting();
    return result;
}

class GuideWindowTest : public SalaryWindowTest {};

// Start and Close at step 1 each end the guide with IDOK and without a finish message. The size
// and skin checks run once per button.
TEST_F(GuideWindowTest, StartAtStepOneClosesWithoutFinishing) {
    for (int button : {IDC_YINDAO_START, IDC_YINDAO_CLOSE}) {
        GuideParent parent;
        ASSERT_TRUE(parent.Create());
        const INT_PTR result = RunGuide(parent, [&](HWND w) {
            const RECT r = wd::Place(w);
            EXPECT_EQ(r.right - r.left, 1024);
            EXPECT_EQ(r.bottom - r.top, 739);
            EXPECT_EQ(wd::SkinOf(w).item, L"yindaodialog");
            EXPECT_EQ(wd::SkinOf(wd::Control(w, IDC_YINDAO_TUTORIAL)).item, L"yindaodlgBtnJiaocheng");
            const RECT tutorial = wd::Place(wd::Control(w, IDC_YINDAO_TUTORIAL));
            EXPECT_EQ(tutorial.right - tutorial.left, 313);
            EXPECT_EQ(tutorial.bottom - tutorial.top, 52);
            ExpectStep(w, 1);
            Press(wd::Control(w, button));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(parent.finished, 0);
        parent.Destroy();
    }
}

// Checks steps 2 to 9, each before the button that leaves it. Only Start2 on step 9 makes the
// parent count a finish.
TEST_F(GuideWindowTest, TheTourForwardAndBackThenSignUpAndStart) {
    GuideParent parent;
    ASSERT_TRUE(parent.Create());
    const INT_PTR result = RunGuide(parent, [&](HWND w) {
        Press(wd::Control(w, IDC_YINDAO_TUTORIAL));
        ExpectStep(w, 2);
        Press(wd::Control(w, IDC_YINDAO_BACK));
        ExpectStep(w, 1);
        Press(wd::Control(w, IDC_YINDAO_TUTORIAL));
        // Steps 2 to 5 by "下一步", 6 by its sign-up button, 7 by its sign-up
        // button, 8 and 9 by "下一步".
        const int forward[] = {IDC_YINDAO_NEXT, IDC_YINDAO_NEXT, IDC_YINDAO_NEXT, IDC_YINDAO_BAOMING,
                               IDC_YINDAO_SIGNUP, IDC_YINDAO_NEXT, IDC_YINDAO_NEXT};
        // step is the step expected before each press; seven presses move it from 2 to 9.
        int step = 2;
        for (int button : forward) {
            ExpectStep(w, step);
            Press(wd::Control(w, button));
            ++step;
        }
        ExpectStep(w, 9);
        EXPECT_EQ(parent.finished, 0);
        Press(wd::Control(w, IDC_YINDAO_START2));
    });
    EXPECT_EQ(result, IDOK);
    // Exactly one finish message reached the parent.
    EXPECT_EQ(parent.finished, 1);
    parent.Destroy();
}

}  // namespace
