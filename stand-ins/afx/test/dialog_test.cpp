// Dialogs from templates: modeless and child creation, modal runs and how
// they end, the owner while modal, pre-translation, and data exchange.
#include "afx/afx.h"
#include "test_resource.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using afx::MessageMap;

// Private messages posted to ProbeDialog: kRunScript runs the script from inside the dialog's own
// message loop, and kEndWith carries the result to end with in wParam.
constexpr UINT kRunScript = WM_APP + 10;
constexpr UINT kEndWith = WM_APP + 11;

// A list box that counts what reflection brings it.
class CountingList : public afx::CListBox {
public:
    // Counters raised only by the reflected draw and delete calls below.
    int drawn = 0;
    int deleted = 0;

protected:
    void DrawItem(DRAWITEMSTRUCT&) override { ++drawn; }
    void DeleteItem(DELETEITEMSTRUCT&) override { ++deleted; }
};

class ProbeDialog : public afx::CDialog {
public:
    // The parent becomes the owner of a modal run, which the test below expects to be disabled
    // only while the run lasts.
    explicit ProbeDialog(HWND parent = nullptr) : CDialog(IDD_PROBE, parent) {}

    // Runs once the dialog is up (from inside its message loop when modal).
    std::function<void(ProbeDialog&)> script;
    // Raised once per OnInitDialog; each test expects exactly 1, even for a modal run.
    int initCount = 0;

    std::wstring name;
    int agree = BST_UNCHECKED;
    // Index of the checked radio counted from IDC_SIZE_SMALL, so 0 to 2, with -1 when none is
    // checked; it is read back as -1 after a save with every button cleared.
    int size = -1;
    CountingList list;
    afx::CComboBox combo;
    afx::CTreeCtrl tree;
    afx::CListCtrl report;
    afx::CRichEditCtrl rich;
    afx::CProgressCtrl progress;
    afx::CScrollBar scroll;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const MessageMap<ProbeDialog> messageMap;

protected:
    // The base call runs first, and the tests show that data exchange has loaded the controls once
    // Create returns. The script is posted rather than called, so it runs only after the modal
    // loop has started pumping.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ++initCount;
        Post(kRunScript);
        return TRUE;
    }
    // Each Control call binds the control with that ID to its member object, and the tests show
    // that a second load keeps those bindings.
    void DoDataExchange(afx::DataExchange& dx) override {
        dx.Text(IDC_NAME, name);
        dx.Check(IDC_AGREE, agree);
        // Passed the first button of the group; the chosen button is stored as its offset from
        // this one.
        dx.Radio(IDC_SIZE_SMALL, size);
        dx.Control(IDC_LIST, list);
        dx.Control(IDC_COMBO, combo);
        dx.Control(IDC_TREE, tree);
        dx.Control(IDC_REPORT, report);
        dx.Control(IDC_RICH, rich);
        dx.Control(IDC_PROGRESS, progress);
        dx.Control(IDC_SCROLL, scroll);
    }

private:
    LRESULT OnRunScript(WPARAM, LPARAM) {
        if (script) script(*this);
        return 0;
    }
    LRESULT OnEndWith(WPARAM result, LPARAM) {
        // The posted wParam becomes the DoModal result, as in 42 for the EndDialog case.
        EndDialog(static_cast<INT_PTR>(result));
        return 0;
    }
};

using PM = MessageMap<ProbeDialog>;
// Chains to CDialog's map, so messages not listed here fall through to the dialog's standard
// handling.
const PM ProbeDialog::messageMap{&afx::CDialog::messageMap, {
    PM::On(kRunScript, &ProbeDialog::OnRunScript),
    PM::On(kEndWith, &ProbeDialog::OnEndWith),
}};

// Keeps Escape from reaching the dialog's keyboard handling.
class EscapeProofDialog : public ProbeDialog {
public:
    bool PreTranslateMessage(MSG& msg) override {
        // Returning true ends the message here, so Escape never reaches the dialog's keyboard
        // handling and cannot cancel it.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) return true;
        return ProbeDialog::PreTranslateMessage(msg);
    }
};

class MissingControlDialog : public afx::CDialog {
public:
    MissingControlDialog() : CDialog(IDD_PROBE) {}
    std::wstring text;

protected:
    // 9999 is not on the template, so both directions of UpdateData fail and the member is left
    // unchanged.
    void DoDataExchange(afx::DataExchange& dx) override { dx.Text(9999, text); }
};

class PanelDialog : public afx::CDialog {
public:
    // The IDD_PANEL template yields a WS_CHILD window, so Create is given the parent.
    PanelDialog() : CDialog(IDD_PANEL) {}
};

// Counts the moves and size changes the system is asked for.
template <class Dialog>
class MovesCounted : public Dialog {
public:
    int asked = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // WM_WINDOWPOSCHANGING is counted before forwarding, which includes requests that end up
        // changing nothing.
        if (message == WM_WINDOWPOSCHANGING) ++asked;
        return Dialog::WindowProc(message, wParam, lParam);
    }
};

// Posts a key press to the window that has the keyboard focus.
// A key for the dialog's focused control, or for the dialog when this
// thread has no focus (a window of another program running beside took it).
void PressKey(HWND dialog, UINT key) {
    HWND target = ::GetFocus();
    // A focus outside the dialog would send the key to another window, so the dialog itself takes
    // the key.
    if (!target || (target != dialog && !::IsChild(dialog, target))) target = dialog;
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

class DialogTest : public ::testing::Test {
protected:
    // The controls are loaded before any template that uses them is created.
    void SetUp() override { afx_test::LoadControls(); }
};

TEST_F(DialogTest, ModelessDialogComesFromItsTemplate) {
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.initCount, 1);
    EXPECT_EQ(dialog.Text(), L"探针对话框");
    EXPECT_EQ(dialog.Item(IDC_LABEL).Text(), L"标签");
    EXPECT_EQ(dialog.Item(IDOK).Text(), L"确定");
    EXPECT_EQ(afx::CWnd::FromHandle(dialog), &dialog);
    EXPECT_FALSE(dialog.IsModal());
    // A second Create on the same object fails while its window still exists.
    EXPECT_FALSE(dialog.Create());  // one window per object
}

TEST_F(DialogTest, ChildPanelLivesInsideItsParent) {
    ProbeDialog parent;
    ASSERT_TRUE(parent.Create());
    PanelDialog panel;
    ASSERT_TRUE(panel.Create(parent));
    EXPECT_EQ(::GetParent(panel), parent.Handle());
    EXPECT_TRUE((panel.Style() & WS_CHILD) != 0);
    EXPECT_EQ(panel.Item(IDC_PANEL_TEXT).Text(), L"面板");
}

// Centring a window already in the centre asks for no move (a skinned
// window paints itself whole again at each), on the screen and in a parent.
TEST_F(DialogTest, CentringAWindowInTheCentreMovesNothing) {
    MovesCounted<ProbeDialog> top;
    ASSERT_TRUE(top.Create());
    MovesCounted<PanelDialog> panel;
    ASSERT_TRUE(panel.Create(top));
    const auto centreTwice = [](auto& window) {
        // Starting from (1, 1) makes sure the first centring really moves the window, which is
        // checked through left != 1.
        window.MoveTo(1, 1);
        window.CenterWindow();
        const RECT centred = window.RectInParent();
        EXPECT_NE(centred.left, 1);
        window.asked = 0;
        window.CenterWindow();
        EXPECT_EQ(window.asked, 0);
        const RECT now = window.RectInParent();
        EXPECT_EQ(now.left, centred.left);
        EXPECT_EQ(now.top, centred.top);
    };
    centreTwice(top);
    centreTwice(panel);
}

TEST_F(DialogTest, ModalRunEndsTheWayItWasEnded) {
    struct Case {
        const char* what;
        std::function<void(ProbeDialog&)> script;
        INT_PTR result;
    };
    // The close box and Escape both end with IDCANCEL, Enter ends with IDOK, and destroying the
    // window instead of ending it makes DoModal return -1.
    const Case cases[] = {
        {"EndDialog", [](ProbeDialog& d) { d.Post(kEndWith, 42); }, 42},
        {"OK button", [](ProbeDialog& d) { d.Post(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(d.Item(IDOK).Handle())); }, IDOK},
        {"Cancel button", [](ProbeDialog& d) { d.Post(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(d.Item(IDCANCEL).Handle())); }, IDCANCEL},
        {"close box", [](ProbeDialog& d) { d.Post(WM_CLOSE); }, IDCANCEL},
        {"Escape key", [](ProbeDialog& d) { PressKey(d.Handle(), VK_ESCAPE); }, IDCANCEL},
        {"Enter key", [](ProbeDialog& d) { PressKey(d.Handle(), VK_RETURN); }, IDOK},
        {"destroyed", [](ProbeDialog& d) { d.Destroy(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeDialog dialog;
        dialog.script = c.script;
        EXPECT_EQ(dialog.DoModal(), c.result);
        // However the run ended, the window is gone once DoModal returns.
        EXPECT_EQ(dialog.Handle(), nullptr);
        EXPECT_EQ(dialog.initCount, 1);
    }
}

TEST_F(DialogTest, OkSavesTheControlsIntoTheMembers) {
    ProbeDialog dialog;
    dialog.name = L"旧";
    dialog.script = [](ProbeDialog& d) {
        EXPECT_EQ(d.Item(IDC_NAME).Text(), L"旧");
        d.Item(IDC_NAME).SetText(L"新名字");
        d.Item(IDC_AGREE).Send(BM_SETCHECK, BST_CHECKED);
        d.Item(IDC_SIZE_LARGE).Send(BM_SETCHECK, BST_CHECKED);
        // An IDOK command with no control handle still saves through data exchange before the
        // dialog ends.
        d.Post(WM_COMMAND, IDOK);
    };
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.name, L"新名字");
    EXPECT_EQ(dialog.agree, BST_CHECKED);
    // 2 is the third button of the group, which is IDC_SIZE_LARGE.
    EXPECT_EQ(dialog.size, 2);
}

TEST_F(DialogTest, OwnerIsDisabledOnlyWhileModal) {
    ProbeDialog owner;
    ASSERT_TRUE(owner.Create());
    ProbeDialog dialog(owner.Handle());
    bool ownerEnabledInside = true;
    HWND ownerSeen = nullptr;
    dialog.script = [&](ProbeDialog& d) {
        ownerEnabledInside = owner.IsEnabled();
        // The modal window's owner is the handle passed to the constructor.
        ownerSeen = ::GetWindow(d, GW_OWNER);
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_EQ(ownerSeen, owner.Handle());
    EXPECT_TRUE(owner.IsEnabled());
}

TEST_F(DialogTest, MissingTemplateFailsAndLeavesTheOwnerEnabled) {
    ProbeDialog owner;
    ASSERT_TRUE(owner.Create());
    afx::CDialog missing(IDD_MISSING, owner);
    // A missing template makes DoModal return -1 without leaving the owner disabled.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_TRUE(owner.IsEnabled());
    afx::CDialog modeless(IDD_MISSING);
    EXPECT_FALSE(modeless.Create());
}

TEST_F(DialogTest, PreTranslateCanKeepAKeyFromTheDialog) {
    EscapeProofDialog dialog;
    dialog.script = [](ProbeDialog& d) {
        PressKey(d.Handle(), VK_ESCAPE);
        // If Escape got through, the run would end with IDCANCEL before this message arrived.
        d.Post(kEndWith, 7);  // arrives after the key
    };
    EXPECT_EQ(dialog.DoModal(), 7);
}

TEST_F(DialogTest, QuitDuringAModalRunEndsItAndStaysQueued) {
    ProbeDialog dialog;
    dialog.script = [](ProbeDialog&) { ::PostQuitMessage(3); };
    // WM_QUIT ends the run with -1 and is put back in the queue, so the outer loop still sees its
    // exit code.
    EXPECT_EQ(dialog.DoModal(), -1);
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(DialogTest, ModelessEndHidesTheDialog) {
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    // On a modeless dialog, Cancel only hides it; the window stays alive.
    dialog.Send(WM_COMMAND, IDCANCEL);
    EXPECT_TRUE(dialog.IsWindow());
    EXPECT_FALSE(dialog.IsVisible());
}

TEST_F(DialogTest, DataExchangeLoadsAndSaves) {
    ProbeDialog dialog;
    dialog.name = L"张三";
    dialog.agree = BST_CHECKED;
    dialog.size = 1;
    ASSERT_TRUE(dialog.Create());  // OnInitDialog loads
    EXPECT_EQ(dialog.Item(IDC_NAME).Text(), L"张三");
    EXPECT_EQ(dialog.Item(IDC_AGREE).Send(BM_GETCHECK), BST_CHECKED);
    // size = 1 checks only the middle button.
    const int expected[] = {BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dialog.Item(IDC_SIZE_SMALL + i).Send(BM_GETCHECK), expected[i]) << i;

    // Every control bound to its object.
    EXPECT_EQ(dialog.list.Handle(), dialog.Item(IDC_LIST).Handle());
    EXPECT_EQ(afx::CWnd::FromHandle(dialog.Item(IDC_SCROLL)), &dialog.scroll);

    dialog.Item(IDC_NAME).SetText(L"李四");
    dialog.Item(IDC_AGREE).Send(BM_SETCHECK, BST_UNCHECKED);
    dialog.Item(IDC_SIZE_MEDIUM).Send(BM_SETCHECK, BST_UNCHECKED);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.name, L"李四");
    EXPECT_EQ(dialog.agree, BST_UNCHECKED);
    EXPECT_EQ(dialog.size, -1);  // no radio checked

    // A second load keeps the bindings and moves the radio choice.
    dialog.size = 0;
    // A load after a save rebinds nothing twice and moves the radio check to index 0.
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.Item(IDC_SIZE_SMALL).Send(BM_GETCHECK), BST_CHECKED);
}

TEST_F(DialogTest, DataExchangeWithAMissingControlFails) {
    MissingControlDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.text = L"x";
    EXPECT_FALSE(dialog.UpdateData(false));
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.text, L"x");
}

// ---- controls bound by data exchange

TEST_F(DialogTest, OwnerDrawnListBoxDrawsAndDeletesThroughReflection) {
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(dialog.list.AddString(L"一"), 0);
    // Inserting at 0 shifts "一" to index 1, which is why the later calls use 1.
    EXPECT_EQ(dialog.list.InsertString(0, L"零"), 0);
    EXPECT_EQ(dialog.list.GetCount(), 2);
    EXPECT_EQ(dialog.list.GetText(1), L"一");
    dialog.list.SetItemData(1, 77);
    EXPECT_EQ(dialog.list.GetItemData(1), 77u);
    dialog.list.SetItemHeight(0, 43);
    EXPECT_EQ(dialog.list.GetItemHeight(0), 43);
    RECT row{};
    ASSERT_TRUE(dialog.list.GetItemRect(1, row));
    bool outside = true;
    // A point two pixels inside row 1 maps to that row, with outside cleared.
    EXPECT_EQ(dialog.list.ItemFromPoint({row.left + 2, row.top + 2}, outside), 1);
    EXPECT_FALSE(outside);

    dialog.list.Invalidate();
    // Update paints at once, so the parent's WM_DRAWITEM has been reflected to the list before the
    // check.
    dialog.list.Update();
    EXPECT_GT(dialog.list.drawn, 0);
    dialog.list.DeleteString(0);
    // Deleting one string brings exactly one reflected delete call.
    EXPECT_EQ(dialog.list.deleted, 1);
}

TEST_F(DialogTest, ControlWrappersReachTheirControls) {
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create());

    dialog.combo.AddString(L"甲");
    dialog.combo.AddString(L"乙");
    dialog.combo.SetCurSel(1);
    EXPECT_EQ(dialog.combo.GetCount(), 2);
    EXPECT_EQ(dialog.combo.GetCurSel(), 1);
    EXPECT_EQ(dialog.combo.GetLBText(1), L"乙");

    HTREEITEM group = dialog.tree.InsertItem(L"分组");
    HTREEITEM leaf = dialog.tree.InsertItem(L"比赛", group);
    dialog.tree.SetItemData(leaf, 99);
    EXPECT_EQ(dialog.tree.GetRootItem(), group);
    EXPECT_EQ(dialog.tree.GetChildItem(group), leaf);
    EXPECT_EQ(dialog.tree.GetParentItem(leaf), group);
    EXPECT_EQ(dialog.tree.GetItemText(leaf), L"比赛");
    EXPECT_EQ(dialog.tree.GetItemData(leaf), 99u);
    EXPECT_TRUE(dialog.tree.ItemHasChildren(group));
    dialog.tree.Expand(group, TVE_EXPAND);
    EXPECT_TRUE(dialog.tree.IsExpanded(group));
    RECT leafRect{};
    ASSERT_TRUE(dialog.tree.GetItemRect(leaf, leafRect, false));
    // Hit-tests a point inside the leaf's full row rectangle, since textOnly is false.
    EXPECT_EQ(dialog.tree.HitTest({leafRect.left + 40, leafRect.top + 2}), leaf);
    // A text of 1000 characters checks that GetItemText is not cut short on the way back.
    const std::wstring longText(1000, L'长');
    dialog.tree.SetItemText(leaf, longText);
    EXPECT_EQ(dialog.tree.GetItemText(leaf), longText);

    EXPECT_EQ(dialog.report.InsertColumn(0, L"名次", LVCFMT_LEFT, 40), 0);
    EXPECT_EQ(dialog.report.InsertColumn(1, L"昵称", LVCFMT_LEFT, 60), 1);
    EXPECT_EQ(dialog.report.InsertItem(0, L"1"), 0);
    EXPECT_TRUE(dialog.report.SetItemText(0, 1, L"玩家"));
    dialog.report.SetItemData(0, 5);
    EXPECT_EQ(dialog.report.GetItemCount(), 1);
    EXPECT_EQ(dialog.report.GetItemText(0, 1), L"玩家");
    EXPECT_EQ(dialog.report.GetItemData(0), 5u);

    dialog.rich.ReplaceSel(L"你好世界");
    EXPECT_EQ(dialog.rich.GetTextLength(), 4);
    dialog.rich.SetSel(2, 4);
    const CHARRANGE sel = dialog.rich.GetSel();
    EXPECT_EQ(sel.cpMin, 2);
    EXPECT_EQ(sel.cpMax, 4);
    // An end of -1 reads to the end of the text, and a reversed range gives an empty string.
    EXPECT_EQ(dialog.rich.GetTextRange(2, -1), L"世界");
    EXPECT_EQ(dialog.rich.GetTextRange(3, 2), L"");

    dialog.progress.SetRange(0, 100);
    dialog.progress.SetPos(60);
    EXPECT_EQ(dialog.progress.GetPos(), 60);

    dialog.scroll.SetScrollRange(0, 50);
    dialog.scroll.SetScrollPos(20);
    SCROLLINFO info{};
    ASSERT_TRUE(dialog.scroll.GetScrollInfo(info));
    EXPECT_EQ(info.nMax, 50);
    EXPECT_EQ(dialog.scroll.GetScrollPos(), 20);

    afx::CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(dialog, TTS_ALWAYSTIP));
    EXPECT_TRUE(tip.AddTool(dialog.Item(IDC_LABEL), L"提示"));
    // A tool can be added by ID and rectangle as well as by window; deleting the window tool
    // leaves only this one.
    EXPECT_TRUE(tip.AddTool(1, RECT{0, 0, 10, 10}, L"区域"));
    EXPECT_EQ(tip.GetToolCount(), 2);
    tip.DelTool(dialog.Item(IDC_LABEL));
    EXPECT_EQ(tip.GetToolCount(), 1);
}

}  // namespace
