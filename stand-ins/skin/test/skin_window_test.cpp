// The kit on real windows: a dialog from a template with one control of
// each kind, skinned and queried through the exports.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "dskin.h"
#include "skin_test_ids.h"
#include "skin_test_support.h"
#include "tree_rows.h"

namespace {

// testdialog has a 30 px caption and a 2 px border in #000080. It also has a logo text plus two
// draw items, 11 hidden and 12 shown. testlist gives each row a text cell and a line cell, and its
// Plan style adds a planname cell with a default value.
const char kTestSkin[] =
    "[font default]\nface = WenQuanYi Micro Hei\nsize = 13\n"
    "[image bg]\nshape = rect 0 0 0 0 fill=#ffffff:#e0e8f0 border=#8090a0 radius=3\n"
    "[item testdialog]\ncaption = 30\nborder = 2\nborder.color = #000080\nbackground = bg\n"
    "draw.logo = text 10 40 100 20 value=默认\ndraw.11 = image 0 0 20 20 value=bg hidden\n"
    "draw.12 = image 0 0 20 20 value=bg\n"
    "[item panel]\nbackground = #eeeeee\n"
    "[item testlist]\ncell.textdefault = text 4 0 0 0\ncell.rowline = line 0 -1 0 1 border=#cccccc\n"
    "[style testlist Plan]\ncell.planname = text 20 0 0 0 value=计划\n";

// Copies the kit's last error message into a buffer of up to 512 characters, terminator included.
std::wstring LastError() {
    wchar_t text[512];
    dsTestGetLastError(text, 512);
    return text;
}

INT_PTR CALLBACK PlainDialog(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class SkinWindow : public ::testing::Test {
protected:
    // The dialog is created but not skinned, so each test picks the kind, the item and the flag
    // itself.
    void SetUp() override {
        ASSERT_EQ(dsLoadSkin(WriteSkin(L"good", kTestSkin).c_str(), 0), 1) << std::string(LastError().begin(), LastError().end());
        dlg_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr, PlainDialog, 0);
        ASSERT_NE(dlg_, nullptr);
    }
    void TearDown() override {
        // Skips a dialog the test has already destroyed.
        if (dlg_ && IsWindow(dlg_)) DestroyWindow(dlg_);
        dsExitSkin();
    }
    HWND Item(int id) { return GetDlgItem(dlg_, id); }
    HWND dlg_ = nullptr;
};

TEST_F(SkinWindow, DialogFrameAndClientRectangle) {
    RECT before;
    // The size is measured before skinning, to check that removing the caption keeps the window's
    // size.
    GetWindowRect(dlg_, &before);
    EXPECT_EQ(dsSkinWindow(dlg_, DS_KIND_DIALOG, L"testdialog", 1), 1);
    ShowWindow(dlg_, SW_SHOW);
    UpdateWindow(dlg_);
    Pump();
    // The kit draws the frame: the system caption is gone, the size is kept.
    EXPECT_FALSE(GetWindowLongW(dlg_, GWL_STYLE) & WS_CAPTION);
    RECT after, client, inner;
    GetWindowRect(dlg_, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    GetClientRect(dlg_, &client);
    // With the system frame gone, the client area spans the whole window width.
    EXPECT_EQ(client.right, after.right - after.left);
    ASSERT_TRUE(dsGetClientRect(dlg_, &inner));
    // The kit's client rectangle sits inside its own frame. The 30 px caption sets the top, and
    // the 2 px border sets the left, right and bottom.
    EXPECT_EQ(inner.left, 2);
    EXPECT_EQ(inner.top, 30);
    EXPECT_EQ(inner.right, client.right - 2);
    EXPECT_EQ(inner.bottom, client.bottom - 2);
    // A window the kit does not draw: its plain client rectangle.
    RECT plain, edit;
    ASSERT_TRUE(dsGetClientRect(Item(IDC_EDIT), &edit));
    GetClientRect(Item(IDC_EDIT), &plain);
    EXPECT_TRUE(EqualRect(&plain, &edit));
    // A null window or a null output pointer makes the call return false.
    EXPECT_FALSE(dsGetClientRect(nullptr, &plain));
    EXPECT_FALSE(dsGetClientRect(dlg_, nullptr));

    // A null name with number 0 reads only the window's own state: kind 100 for a dialog skinned
    // as testdialog.
    dsTestDrawItem d = Query(dlg_, DS_WINDOW_ROW, 0, nullptr, 0);
    EXPECT_TRUE(d.skinned);
    EXPECT_EQ(d.kind, 100);
    EXPECT_STREQ(d.item, L"testdialog");
}

int g_cancels;

INT_PTR CALLBACK CountingDialog(HWND, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) ++g_cancels;
    // Every WM_COMMAND is reported as handled, so the dialog's default processing does nothing
    // more with IDCANCEL.
    return msg == WM_INITDIALOG || msg == WM_COMMAND;
}

// The kit's caption drags the window and its close box cancels the dialog.
TEST(SkinCaption, DragsAndCloses) {
    ASSERT_EQ(dsLoadSkin(WriteSkin(L"caption", kTestSkin).c_str(), 0), 1);
    HWND dlg = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr, CountingDialog, 0);
    ASSERT_EQ(dsSkinWindow(dlg, DS_KIND_DIALOG, L"testdialog", 1), 1);
    // The window is made exactly 300 wide, since the close box position below is worked out from
    // that width.
    SetWindowPos(dlg, nullptr, 50, 60, 300, 200, SWP_NOZORDER | SWP_SHOWWINDOW);
    Pump();
    // WM_NCHITTEST takes screen coordinates, so client points are converted first.
    auto hit = [&](int x, int y) {
        POINT pt{x, y};
        ClientToScreen(dlg, &pt);
        return SendMessageW(dlg, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    // caption 30, border 2: the close box is 28 x 18 at the right end, 7 from the top.
    const int close_x = 300 - 2 - 6 - 14, close_y = 7 + 9;
    EXPECT_EQ(hit(40, 15), HTCAPTION);
    // The close box answers HTCLIENT, so its clicks reach the kit's own mouse handling. The rest
    // of the caption answers HTCAPTION, which lets the system drag the window.
    EXPECT_EQ(hit(close_x, close_y), HTCLIENT);
    EXPECT_EQ(hit(40, 100), HTCLIENT);

    g_cancels = 0;
    SendMessageW(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close_x, close_y));
    // Pressing on the close box and releasing elsewhere must not cancel. Only a press and release
    // both on the box produce one IDCANCEL.
    SendMessageW(dlg, WM_LBUTTONUP, 0, MAKELPARAM(40, 100));  // let go elsewhere: nothing
    Pump();
    EXPECT_EQ(g_cancels, 0);
    SendMessageW(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close_x, close_y));
    SendMessageW(dlg, WM_LBUTTONUP, 0, MAKELPARAM(close_x, close_y));
    Pump();
    EXPECT_EQ(g_cancels, 1);
    DestroyWindow(dlg);
    dsExitSkin();
}

TEST_F(SkinWindow, ChildrenAreSkinnedUnlessTheyOptOut) {
    HWND picture = Item(IDC_PICTURE);
    // The opt-out property only needs to be present while dsSkinWindow runs. Removing it
    // afterwards does not skin the picture, as the check below shows.
    SetPropW(picture, DS_NO_SKIN_PROP, picture);
    ASSERT_EQ(dsSkinWindow(dlg_, DS_KIND_DIALOG, L"testdialog", 1), 1);
    RemovePropW(picture, DS_NO_SKIN_PROP);
    struct Case {
        int id, kind;
    };
    const Case cases[] = {{IDC_LINE1, 106}, {IDOK, 103}, {IDC_CHECK, 104}, {IDC_RADIO1, 105}, {IDC_EDIT, 107},
                          {IDC_LIST, 108}, {IDC_PROGRESS, 119}, {IDC_COMBO, 110}, {IDC_TREE, 121}};
    for (const Case& c : cases) {
        dsTestDrawItem d = Query(Item(c.id), DS_WINDOW_ROW, 0, L"x");
        EXPECT_TRUE(d.skinned) << c.id;
        EXPECT_EQ(d.kind, c.kind) << c.id;
    }
    EXPECT_EQ(Query(picture, DS_WINDOW_ROW, 0, L"x").skinned, 0);
    // Flag 0 draws the window only.
    HWND other = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr, PlainDialog, 0);
    ASSERT_EQ(dsSkinWindow(other, DS_KIND_DIALOG, L"panel", 0), 1);
    EXPECT_TRUE(GetWindowLongW(other, GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(Query(GetDlgItem(other, IDOK), DS_WINDOW_ROW, 0, L"x").skinned, 0);
    // An explicit item replaces the one a dialog gave.
    ASSERT_EQ(dsSkinWindow(Item(IDOK), DS_KIND_BUTTON, L"commonbutton", 0), 1);
    EXPECT_STREQ(Query(Item(IDOK), DS_WINDOW_ROW, 0, L"x").item, L"commonbutton");
    DestroyWindow(other);
}

TEST_F(SkinWindow, DrawItemsOfTheWindow) {
    ASSERT_EQ(dsSkinWindow(dlg_, DS_KIND_DIALOG, L"testdialog", 1), 1);
    ShowWindow(dlg_, SW_SHOW);
    // What the skin defines, before any call.
    dsTestDrawItem logo = Query(dlg_, DS_WINDOW_ROW, 0, L"logo");
    EXPECT_TRUE(logo.known);
    EXPECT_TRUE(logo.visible);
    EXPECT_STREQ(logo.value, L"默认");
    // Numbered items are looked up with a null name. 11 starts hidden, 12 starts shown, and 13 is
    // unknown because the skin does not define it.
    EXPECT_FALSE(Query(dlg_, DS_WINDOW_ROW, 0, nullptr, 11).visible);
    EXPECT_TRUE(Query(dlg_, DS_WINDOW_ROW, 0, nullptr, 12).visible);
    EXPECT_FALSE(Query(dlg_, DS_WINDOW_ROW, 0, nullptr, 13).known);

    EXPECT_EQ(dsSetDrawItemValue(dlg_, L"logo", L"晶币 100", 1), 1);
    // dlg_bg is not in the skin, yet it becomes known once a value is set for it.
    EXPECT_EQ(dsSetDrawItemValue(dlg_, L"dlg_bg", L"#mywish.awardtip_over.bg", 0), 1);
    // Numbers 11..12 are shown, and then 12 alone is hidden, leaving 11 shown and 12 hidden.
    EXPECT_EQ(dsSetDrawItemVisible(dlg_, 11, 12, 1, 1), 1);
    EXPECT_EQ(dsSetDrawItemVisible(dlg_, 12, 12, 0, 1), 1);
    UpdateWindow(dlg_);
    Pump();
    EXPECT_STREQ(Query(dlg_, DS_WINDOW_ROW, 0, L"logo").value, L"晶币 100");
    dsTestDrawItem bg = Query(dlg_, DS_WINDOW_ROW, 0, L"dlg_bg");
    EXPECT_TRUE(bg.known);
    EXPECT_STREQ(bg.value, L"#mywish.awardtip_over.bg");
    EXPECT_TRUE(Query(dlg_, DS_WINDOW_ROW, 0, nullptr, 11).visible);
    EXPECT_FALSE(Query(dlg_, DS_WINDOW_ROW, 0, nullptr, 12).visible);

    // Draw items may be set before the window is skinned.
    HWND label = Item(IDC_PICTURE);
    // Visibility set on the label before it is skinned is still there after dsSkinWindow.
    EXPECT_EQ(dsSetDrawItemVisible(label, 100, 100, 1, 0), 1);
    ASSERT_EQ(dsSkinWindow(label, DS_KIND_STATIC, L"signupstatic", 0), 1);
    EXPECT_TRUE(Query(label, DS_WINDOW_ROW, 0, nullptr, 100).visible);

    // Refusals: no window, another process's window, bad kinds.
    EXPECT_EQ(dsSetDrawItemValue(nullptr, L"a", L"b", 1), 0);
    // The desktop window belongs to another process, so the kit refuses it.
    EXPECT_EQ(dsSetDrawItemValue(GetDesktopWindow(), L"a", L"b", 1), 0);
    EXPECT_EQ(dsSkinWindow(dlg_, 99, L"x", 0), 0);
    // Kinds 99 and 122 are refused; they lie just outside the range 100 to 121 that the tests use.
    EXPECT_EQ(dsSkinWindow(dlg_, 122, L"x", 0), 0);
    EXPECT_EQ(dsSkinWindow(nullptr, 100, L"x", 1), 0);
    EXPECT_EQ(dsSetDrawItemValue(dlg_, nullptr, L"b", 1), 0);
}

TEST_F(SkinWindow, RowsOfAListBoxFollowItsItems) {
    HWND list = Item(IDC_LIST);
    ASSERT_EQ(dsSkinWindow(list, DS_KIND_LISTBOX, L"testlist", 0), 1);
    ShowWindow(dlg_, SW_SHOW);
    for (int i = 0; i < 3; ++i) {
        SendMessageW(list, LB_ADDSTRING, 0, i);
        dsSetDrawItemValueEx(list, i, 0, L"textdefault", (L"第" + std::to_wstring(i) + L"行").c_str(), 0);
    }
    // Hides rowline on row 0 only, then shows numbers 10 to 12 on row 2.
    EXPECT_EQ(dsSetDrawItemVisibleEx(list, 0, 0, L"rowline", 0, 1), 1);
    EXPECT_EQ(dsSetDrawItemVisibleEx2(list, 2, 0, 10, 12, 1, 1), 1);
    // List boxes have one cell a row, whatever column the caller names.
    EXPECT_EQ(dsSetDrawItemVisibleEx(list, 1, 1, L"101_nomal", 1, 0), 1);
    EXPECT_TRUE(Query(list, 1, 0, L"101_nomal").visible);
    EXPECT_TRUE(Query(list, 1, 7, L"101_nomal").known);
    UpdateWindow(list);
    EXPECT_FALSE(Query(list, 0, 0, L"rowline").visible);
    EXPECT_TRUE(Query(list, 1, 0, L"rowline").visible);
    EXPECT_TRUE(Query(list, 2, 0, nullptr, 11).visible);

    // Inserting a row at 1 pushes the old rows down by one. The old row 1's text moves to row 2,
    // and row 2's number 11 moves to row 3.
    SendMessageW(list, LB_INSERTSTRING, 1, 9);  // a new row 1
    EXPECT_STREQ(Query(list, 0, 0, L"textdefault").value, L"第0行");
    EXPECT_STREQ(Query(list, 1, 0, L"textdefault").value, L"");
    EXPECT_STREQ(Query(list, 2, 0, L"textdefault").value, L"第1行");
    EXPECT_TRUE(Query(list, 3, 0, nullptr, 11).visible);
    // Deleting row 0 moves every row up by one, so the old first row's text returns to row 1.
    SendMessageW(list, LB_DELETESTRING, 0, 0);
    EXPECT_STREQ(Query(list, 1, 0, L"textdefault").value, L"第1行");
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // After a reset, row 1 is either unknown or has an empty value.
    EXPECT_FALSE(Query(list, 1, 0, L"textdefault").known == 1 && Query(list, 1, 0, L"textdefault").value[0]);

    // Row styles bring their own cells.
    SendMessageW(list, LB_ADDSTRING, 0, 0);
    // Styles go on rows, so setting one on the window row is refused with 0.
    EXPECT_EQ(dsSetItemStyle(list, 0, 0, L"Plan", 1), 1);
    EXPECT_EQ(dsSetItemStyle(list, DS_WINDOW_ROW, 0, L"Plan", 1), 0);
    // The planname cell exists only through the Plan style, and its value is the style's default.
    dsTestDrawItem plan = Query(list, 0, 0, L"planname");
    EXPECT_STREQ(plan.style, L"Plan");
    EXPECT_TRUE(plan.known);
    EXPECT_STREQ(plan.value, L"计划");
    UpdateWindow(list);
    Pump();
}

TEST_F(SkinWindow, TreeItemsAreForgottenWithTheirSubtree) {
    HWND tree = Item(IDC_TREE);
    ASSERT_EQ(dsSkinWindow(tree, DS_KIND_TREE, L"testlist", 0), 1);
    ShowWindow(dlg_, SW_SHOW);
    auto add = [&](HTREEITEM parent, const wchar_t* text) { return AddTreeRow(tree, parent, text); };
    HTREEITEM group = add(TVI_ROOT, L"锦标赛");
    HTREEITEM match = add(group, L"牛牛大赛");
    HTREEITEM other = add(TVI_ROOT, L"其他");
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(group));
    for (HTREEITEM item : {group, match, other})
        dsSetDrawItemValueEx(tree, reinterpret_cast<dsRow>(item), 0, L"textdefault", L"x", 0);
    dsSetItemStyle(tree, reinterpret_cast<dsRow>(match), 0, L"Plan", 1);
    UpdateWindow(tree);
    EXPECT_STREQ(Query(tree, reinterpret_cast<dsRow>(match), 0, L"x").style, L"Plan");

    // Deleting the group drops its own values and also the style of its child. The sibling keeps
    // its value, and deleting TVI_ROOT then clears that too.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(group));
    EXPECT_STREQ(Query(tree, reinterpret_cast<dsRow>(group), 0, L"textdefault").value, L"");
    EXPECT_STREQ(Query(tree, reinterpret_cast<dsRow>(match), 0, L"x").style, L"");
    EXPECT_STREQ(Query(tree, reinterpret_cast<dsRow>(other), 0, L"textdefault").value, L"x");
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_STREQ(Query(tree, reinterpret_cast<dsRow>(other), 0, L"textdefault").value, L"");
}

TEST_F(SkinWindow, DestroyedWindowsAreForgotten) {
    HWND button = Item(IDOK);
    ASSERT_EQ(dsSkinWindow(button, DS_KIND_BUTTON, L"commonbutton", 0), 1);
    dsSetDrawItemValue(button, L"normal_state", L"#mywish.guide.btn.ok1", 0);
    // Destroying the dialog also destroys the button. The kit must then forget the button: the
    // query fails and reports it as not skinned.
    DestroyWindow(dlg_);
    dlg_ = nullptr;
    dsTestDrawItem d;
    EXPECT_EQ(dsTestGetDrawItem(button, DS_WINDOW_ROW, 0, L"normal_state", 0, &d), 0);
    EXPECT_EQ(d.skinned, 0);
}

TEST_F(SkinWindow, EveryKindPaints) {
    ASSERT_EQ(dsSkinWindow(dlg_, DS_KIND_DIALOG, L"testdialog", 1), 1);
    // Puts the controls into non-default states before painting: a progress position, a selected
    // combo entry, a checked box, new text and a disabled Cancel button.
    SendMessageW(Item(IDC_PROGRESS), PBM_SETPOS, 40, 0);
    SendMessageW(Item(IDC_COMBO), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"电信"));
    SendMessageW(Item(IDC_COMBO), CB_SETCURSEL, 0, 0);
    SendMessageW(Item(IDC_CHECK), BM_SETCHECK, BST_CHECKED, 0);
    SetWindowTextW(Item(IDC_LINE2), L"新的文字");
    EnableWindow(Item(IDCANCEL), FALSE);
    ShowWindow(dlg_, SW_SHOW);
    RedrawWindow(dlg_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Paints the OK button while it is hovered and pressed.
    SendMessageW(Item(IDOK), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    SendMessageW(Item(IDOK), BM_SETSTATE, TRUE, 0);
    UpdateWindow(Item(IDOK));
    Pump();
    // The frame's border shows in its colour on both sides of the dialog.
    RECT client;
    GetClientRect(dlg_, &client);
    HDC dc = GetDC(dlg_);
    // Checks the two outermost columns on each side at mid-height. They must all be #000080, the 2
    // px border colour.
    for (int x : {0, 1, int(client.right) - 2, int(client.right) - 1})
        EXPECT_EQ(GetPixel(dc, x, client.bottom / 2), RGB(0, 0, 0x80)) << x;
    ReleaseDC(dlg_, dc);
    wchar_t text[64];
    GetWindowTextW(Item(IDC_LINE2), text, 64);
    EXPECT_STREQ(text, L"新的文字");  // the control still works underneath
    EXPECT_EQ(SendMessageW(Item(IDC_CHECK), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST(SkinLoad, MissingOrMalformedFoldersAreRefused) {
    struct Case {
        std::wstring folder;
        const wchar_t* error_part;
    };
    // The folder exists but has no skin.ini in it.
    std::wstring empty_dir = TempFolder(L"empty");
    // Each case fails at a different stage: an empty path, a missing folder, a folder with no skin
    // file, an item naming an undefined image, and an image whose file is absent.
    const Case cases[] = {
        {L"", L"no usable skin folder"},
        {L"C:\\no\\such\\skin\\folder", L"does not exist"},
        {empty_dir, L"cannot open"},
        {WriteSkin(L"bad", "[item a]\nbackground = nosuch\n"), L"item 'a', line 1: unknown image 'nosuch'"},
        {WriteSkin(L"nofile", "[image a]\nfile = main/none.png\n"), L"no file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dsLoadSkin(c.folder.c_str(), 0), 0);
        std::wstring error = LastError();
        EXPECT_NE(error.find(c.error_part), std::wstring::npos) << std::string(error.begin(), error.end());
    }
    // A null folder is refused in the same way.
    EXPECT_EQ(dsLoadSkin(nullptr, 0), 0);
    // Windows are still drawn, in the kit's own look.
    HWND dlg = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr, PlainDialog, 0);
    // Skinning still succeeds after every load has failed.
    ASSERT_EQ(dsSkinWindow(dlg, DS_KIND_DIALOG, L"tipsdialog", 1), 1);
    ShowWindow(dlg, SW_SHOW);
    UpdateWindow(dlg);
    Pump();
    DestroyWindow(dlg);
    dsExitSkin();
    dsExitSkin();  // twice is harmless
}

TEST(SkinLoad, ALoadedSkinReplacesTheLookOfSkinnedWindows) {
    ASSERT_EQ(dsLoadSkin(WriteSkin(L"first", kTestSkin).c_str(), 0), 1);
    HWND dlg = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr, PlainDialog, 0);
    HWND list = GetDlgItem(dlg, IDC_LIST);
    ASSERT_EQ(dsSkinWindow(list, DS_KIND_LISTBOX, L"testlist", 0), 1);
    HFONT first = dsGetFont(L"#default");
    // A skinned list box is given the skin's default font.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)), first);

    // Loading a second skin must hand the list its new default font. The old font handle must stay
    // a valid font object, and the list keeps its item name.
    ASSERT_EQ(dsLoadSkin(WriteSkin(L"second", "[font default]\nface = WenQuanYi Micro Hei\nsize = 20\n").c_str(), 0), 1);
    HFONT second = dsGetFont(L"#default");
    EXPECT_NE(second, first);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)), second);
    LOGFONTW lf{};
    EXPECT_TRUE(GetObjectW(first, sizeof(lf), &lf));  // still valid for whoever holds it
    EXPECT_STREQ(Query(list, DS_WINDOW_ROW, 0, L"x").item, L"testlist");
    DestroyWindow(dlg);
    dsExitSkin();
}

TEST(SkinLoad, FontsByName) {
    ASSERT_EQ(dsLoadSkin(WriteSkin(L"fonts", kTestSkin).c_str(), 0), 1);
    HFONT f = dsGetFont(L"#default");
    ASSERT_NE(f, nullptr);
    // The '#' prefix is optional when looking up a font. An unknown name or a null name gives
    // nullptr.
    EXPECT_EQ(dsGetFont(L"default"), f);
    LOGFONTW lf{};
    ASSERT_TRUE(GetObjectW(f, sizeof(lf), &lf));
    EXPECT_STREQ(lf.lfFaceName, L"WenQuanYi Micro Hei");
    EXPECT_EQ(dsGetFont(L"#nosuchfont"), nullptr);
    EXPECT_EQ(dsGetFont(nullptr), nullptr);
    dsExitSkin();
}

// The key the timer presses in the box for the current case.
WPARAM g_key;
// Counts timer calls that fire before the box appears.
int g_ticks;

// Presses g_key in the message box once it shows (the timer runs inside its modal loop).
void CALLBACK PressKeyInBox(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = FindWindowW(nullptr, L"提示框测试");
    if (!box) {
        // At 50 ms per tick, about 10 s pass before WM_QUIT is posted.
        if (++g_ticks > 200) PostQuitMessage(0);  // never shown: give up
        return;
    }
    HWND focus = GetFocus();
    // The key goes to the focused control inside the box, or to the box itself if nothing has
    // focus.
    PostMessageW(focus ? focus : box, WM_KEYDOWN, g_key, 0);
}

// The message box answers as its buttons say; Escape cancels an OK/Cancel box.
TEST(SkinMessageBox, Answers) {
    struct Case {
        UINT flags;
        WPARAM key;
        int expect;
    };
    // Escape on a box with only OK still answers IDOK.
    const Case cases[] = {
        {MB_ICONERROR | MB_OK, VK_RETURN, IDOK},
        {MB_ICONINFORMATION | MB_OK, VK_ESCAPE, IDOK},
        {MB_ICONINFORMATION | MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_ICONINFORMATION | MB_OKCANCEL, VK_RETURN, IDOK},
    };
    for (const Case& c : cases) {
        g_key = c.key;
        g_ticks = 0;
        // A new timer is made for each case and killed once the box returns, so it cannot press
        // keys in the next box.
        UINT_PTR timer = SetTimer(nullptr, 0, 50, PressKeyInBox);
        int r = dsMessageBox(nullptr, L"连接服务器失败，请稍后再试。", L"提示框测试", c.flags);
        KillTimer(nullptr, timer);
        EXPECT_EQ(r, c.expect) << c.flags << " " << c.key;
    }
    dsExitSkin();
}

}  // namespace
