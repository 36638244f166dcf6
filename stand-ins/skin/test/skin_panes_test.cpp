// The kinds a chat pane and a table's panels skin: rich edit and edit boxes
// (107) and report list views (109), plain and owner-data.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <string>

#include "dskin.h"
#include "skin_test_ids.h"
#include "skin_test_support.h"

namespace {

// The two edit items differ in both back and text colour, so the edit-box test can tell which item
// is attached. A cell box "4 0 -4 0" starts 4 px in from the left and ends 4 px short of the right
// edge. The detaillist's linkstatic style replaces textdefault with a blue version for any cell
// given that style.
const char kPaneSkin[] =
    "[item chatpane]\nbackground = #1a2734\n"
    "[item richedit]\nback = #1a2734\nframe = #3a4a5a\n"
    "[item edit]\nback = #ffffff\ncolor = #000000\n"
    "[item editImageBk]\nback = #f0e0c0\ncolor = #202020\n"
    "[item userlist]\nrow.selected = #3d5a80\ncell.textdefault = text 4 0 -4 0\n"
    "[item detaillist]\ncell.textdefault = text 4 0 -4 0\ncell.textdefault1 = text 4 0 -4 0 align=center\n"
    "[style detaillist linkstatic]\ncell.textdefault = text 4 0 -4 0 color=#0000ff\n";

// The last link the dialog was told of, as the chat pane hears of clicks.
CHARRANGE g_link;
// Counts link clicks seen on button release. The link test zeroes it just before clicking, so
// exactly one click must show as 1.
int g_links;

// Handles only EN_LINK and returns TRUE for every EN_LINK. It records the range just for
// WM_LBUTTONUP, so the button-down half of a click is not counted. Any other message returns TRUE
// only for WM_INITDIALOG.
INT_PTR CALLBACK PaneDialog(HWND, UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == EN_LINK) {
        auto* link = reinterpret_cast<ENLINK*>(lp);
        if (link->msg == WM_LBUTTONUP) {
            g_link = link->chrg;
            ++g_links;
        }
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

// Adds count report columns, each 40 px wide and with a subitem index equal to its position.
// Column c in a draw-item query is therefore subitem c of the list view.
void AddColumns(HWND list, int count) {
    for (int c = 0; c < count; ++c) {
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        col.cx = 40;
        col.pszText = const_cast<wchar_t*>(L"列");
        col.iSubItem = c;
        SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
    }
}

// Returns the index the list view gave the new row, or -1 if the insert failed. The row test
// checks that the index equals `at`.
LRESULT InsertRow(HWND list, int at, const wchar_t* text) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = at;
    item.pszText = const_cast<wchar_t*>(text);
    return SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// Gives the cell's textdefault value as a wstring, so it compares directly with wide literals. The
// tests expect an empty string for a cell that holds no value.
std::wstring CellValue(HWND list, dsRow row, int column) {
    return Query(list, row, column, L"textdefault").value;
}

class SkinPanes : public ::testing::Test {
protected:
    // Loading riched20.dll once per suite registers the rich edit window class. This must happen
    // before any dialog that contains a rich edit is created.
    static void SetUpTestSuite() { LoadLibraryW(L"riched20.dll"); }
    // Each test gets a freshly loaded skin and a new dialog. The last argument 1 makes the kit
    // skin the dialog's children as well, which the first test relies on.
    void SetUp() override {
        ASSERT_EQ(dsLoadSkin(WriteSkin(L"panes", kPaneSkin).c_str(), 0), 1);
        dlg_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PANES), nullptr, PaneDialog, 0);
        ASSERT_NE(dlg_, nullptr);
        ASSERT_EQ(dsSkinWindow(dlg_, DS_KIND_CHILD_DIALOG, L"chatpane", 1), 1);
        ShowWindow(dlg_, SW_SHOW);
    }
    // Destroys the dialog before dsExitSkin, so the kit is shut down with no skinned windows left
    // and the next SetUp starts from nothing.
    void TearDown() override {
        if (dlg_) DestroyWindow(dlg_);
        dsExitSkin();
    }
    HWND Item(int id) { return GetDlgItem(dlg_, id); }
    HWND dlg_ = nullptr;
};

// Only the dialog was skinned, with flag 1, yet each pane control must report itself as skinned
// with the kind named in its case. Querying "x", a name no item defines, reads just the window's
// skinned flag and kind.
TEST_F(SkinPanes, ADialogSkinsItsRichEditEditAndListViews) {
    struct Case {
        int id, kind;
    };
    const Case cases[] = {{IDC_OUTPUT, DS_KIND_EDIT}, {IDC_INPUT, DS_KIND_EDIT},
                          {IDC_USERLIST, DS_KIND_LISTCTRL}, {IDC_DETAILLIST, DS_KIND_LISTCTRL}};
    for (const Case& c : cases) {
        dsTestDrawItem d = Query(Item(c.id), DS_WINDOW_ROW, 0, L"x");
        EXPECT_TRUE(d.skinned) << c.id;
        EXPECT_EQ(d.kind, c.kind) << c.id;
    }
}

// The rich edit takes the item's background and still reports link clicks
// to its dialog.
TEST_F(SkinPanes, RichEditKeepsItsLinks) {
    HWND output = Item(IDC_OUTPUT);
    // Skinning the output window again with its own item replaces the item the dialog gave it.
    ASSERT_EQ(dsSkinWindow(output, DS_KIND_EDIT, L"richedit", 0), 1);
    // EM_SETBKGNDCOLOR answers with the colour it replaces: the skin's.
    EXPECT_EQ(SendMessageW(output, EM_SETBKGNDCOLOR, 0, RGB(0x1a, 0x27, 0x34)), RGB(0x1a, 0x27, 0x34));

    // Without ENM_LINK in the event mask, the rich edit sends no EN_LINK notifications to the
    // dialog.
    SendMessageW(output, EM_SETEVENTMASK, 0, ENM_LINK | ENM_MOUSEEVENTS);
    // Code page 1200 makes the rich edit read the text as UTF-16 wide characters.
    SETTEXTEX set{ST_DEFAULT, 1200};
    SendMessageW(output, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set), reinterpret_cast<LPARAM>(L"同意吗？ yes / no"));
    CHARFORMAT2W link{};
    link.cbSize = sizeof(link);
    link.dwMask = CFM_LINK;
    link.dwEffects = CFE_LINK;
    // Characters 5 to 8 cover "yes". Positions 0 to 3 are the four wide characters and position 4
    // is the space before it.
    SendMessageW(output, EM_SETSEL, 5, 8);
    SendMessageW(output, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&link));
    UpdateWindow(dlg_);
    Pump();

    POINTL at{};
    // Finds where character 6 starts, the middle letter of the link. The click lands 2 px right
    // and 4 px down from there, so it falls inside the glyph and not on its edge.
    SendMessageW(output, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 6);
    LPARAM point = MAKELPARAM(at.x + 2, at.y + 4);
    g_links = 0;
    // A full button-down and button-up pair is sent. Only the release is counted, so one click
    // must give g_links 1 and the range 5..8.
    SendMessageW(output, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(output, WM_LBUTTONUP, 0, point);
    Pump();
    ASSERT_EQ(g_links, 1);
    EXPECT_EQ(g_link.cpMin, 5);
    EXPECT_EQ(g_link.cpMax, 8);
}

// An edit box skinned a second time takes the second item's colours.
TEST_F(SkinPanes, EditBoxTakesTheColoursOfItsLastItem) {
    HWND input = Item(IDC_INPUT);
    struct Case {
        const wchar_t* item;
        COLORREF back, text;
    };
    // The items are applied in order to the same box, and the checks after each step expect that
    // step's colours, so the second item must fully replace the first.
    const Case cases[] = {
        {L"edit", RGB(0xff, 0xff, 0xff), RGB(0, 0, 0)},
        {L"editImageBk", RGB(0xf0, 0xe0, 0xc0), RGB(0x20, 0x20, 0x20)},
    };
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    for (const Case& c : cases) {
        ASSERT_EQ(dsSkinWindow(input, DS_KIND_EDIT, c.item, 0), 1);
        EXPECT_STREQ(Query(input, DS_WINDOW_ROW, 0, L"x").item, c.item);
        // Seeds the DC with a colour that neither item uses, so a matching colour afterwards
        // proves that WM_CTLCOLOREDIT set it.
        SetBkColor(dc, RGB(1, 2, 3));
        // The dialog answers WM_CTLCOLOREDIT for its skinned edit. It must return a nonzero brush
        // and leave the DC's background and text colours set from the item attached at that
        // moment.
        LRESULT brush = SendMessageW(dlg_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(input));
        EXPECT_NE(brush, 0);
        EXPECT_EQ(GetBkColor(dc), c.back) << c.item;
        EXPECT_EQ(GetTextColor(dc), c.text) << c.item;
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // The box still edits.
    SendMessageW(input, WM_CHAR, L'好', 0);
    wchar_t text[8] = {};
    GetWindowTextW(input, text, 8);
    EXPECT_STREQ(text, L"好");
}

// Each cell of a report list view has its own draw items, and they move
// with their rows.
TEST_F(SkinPanes, ListViewCellsFollowTheirRows) {
    HWND list = Item(IDC_USERLIST);
    ASSERT_EQ(dsSkinWindow(list, DS_KIND_LISTCTRL, L"userlist", 0), 1);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // A background colour that no skin item uses. The test only checks that cell values survive
    // painting over it.
    SendMessageW(list, LVM_SETBKCOLOR, 0, RGB(0x9f, 0x83, 0x68));
    AddColumns(list, 3);
    const wchar_t* names[] = {L"张三", L"李四", L"王五"};
    for (int row = 0; row < 3; ++row) {
        // Each insert must land at its own index, otherwise the row numbers used for draw items
        // would not match the list's rows.
        ASSERT_EQ(InsertRow(list, row, names[row]), row);
        // Every cell gets a different value, "name:column", so a value found at a row shows which
        // original row it came from.
        for (int column = 0; column < 3; ++column)
            dsSetDrawItemValueEx(list, row, column, L"textdefault",
                                 (std::wstring(names[row]) + L":" + std::to_wstring(column)).c_str(), 0);
    }
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(CellValue(list, 1, 0), L"李四:0");
    EXPECT_EQ(CellValue(list, 1, 2), L"李四:2");

    struct Step {
        const char* what;
        void (*change)(HWND list);
        const wchar_t* rows[4];  // column 1 of rows 0..3 afterwards
    };
    // The steps run in order on one list. A new top row has no values and pushes the three rows
    // down to 1..3. Deleting row 2 then removes the second original row, so the third moves up to
    // 2 and row 3 is empty. Deleting all rows leaves no values anywhere.
    const Step steps[] = {
        {"insert at the top", [](HWND l) { InsertRow(l, 0, L"赵六"); }, {L"", L"张三:1", L"李四:1", L"王五:1"}},
        {"delete row 2", [](HWND l) { SendMessageW(l, LVM_DELETEITEM, 2, 0); }, {L"", L"张三:1", L"王五:1", L""}},
        {"delete all", [](HWND l) { SendMessageW(l, LVM_DELETEALLITEMS, 0, 0); }, {L"", L"", L"", L""}},
    };
    for (const Step& step : steps) {
        step.change(list);
        for (int row = 0; row < 4; ++row) EXPECT_EQ(CellValue(list, row, 1), step.rows[row]) << step.what << " row " << row;
    }
}

// The detail list has no text of its own (owner data): its cells show what
// the kit was given, and one cell may carry a row style.
TEST_F(SkinPanes, OwnerDataListViewShowsItsCells) {
    HWND list = Item(IDC_DETAILLIST);
    ASSERT_EQ(dsSkinWindow(list, DS_KIND_LISTCTRL, L"detaillist", 0), 1);
    AddColumns(list, 6);
    for (int row = 0; row < 3; ++row) {
        // The row text is only a space. What the cells show comes from the draw items set on the
        // next lines.
        InsertRow(list, row, L" ");
        // Column 1 uses the centred textdefault1 cell and holds the numbers 1 to 3, one per row.
        dsSetDrawItemValueEx(list, row, 1, L"textdefault1", std::to_wstring(row + 1).c_str(), 0);
        dsSetDrawItemValueEx(list, row, 2, L"textdefault", L"玩家", 0);
    }
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    // The style is set on the single cell at row 2, column 5.
    EXPECT_EQ(dsSetItemStyle(list, 2, 5, L"linkstatic", 0), 1);
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);

    EXPECT_STREQ(Query(list, 1, 1, L"textdefault1").value, L"2");
    EXPECT_STREQ(Query(list, 1, 2, L"textdefault").value, L"玩家");
    // The style must not spread beyond that cell: column 4 of the same row and column 5 of row 1
    // both report an empty style.
    EXPECT_STREQ(Query(list, 2, 5, L"textdefault").style, L"linkstatic");
    EXPECT_STREQ(Query(list, 2, 4, L"textdefault").style, L"");
    EXPECT_STREQ(Query(list, 1, 5, L"textdefault").style, L"");

    // Clearing the rows must also drop every style and value stored for them.
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_STREQ(Query(list, 2, 5, L"textdefault").style, L"");
    EXPECT_STREQ(Query(list, 1, 1, L"textdefault1").value, L"");
}

}  // namespace
