// Shows skinned windows for people to look at (scripts/screenshot):
//   skin_gallery controls | tiles | lists | panes | messagebox
// The skin is the one beside the program (resource\skin).
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <string>

#include "dskin.h"
#include "skin_test_ids.h"
#include "tree_rows.h"

namespace {

// Returns the folder of the running executable without a trailing backslash, cut at the last
// backslash of the module path; GetModuleFileNameW's return value sets the string length, so no
// terminator search is needed.
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path, n);
    return s.substr(0, s.find_last_of(L'\\'));
}

// Builds the general sample from the IDD_SAMPLE resource: it skins the dialog and some of its
// controls by item name, fills the other controls with sample content, and ends the message loop
// on OK or Cancel.
INT_PTR CALLBACK Controls(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowTextW(hwnd, L"皮肤样例");
        SetWindowPos(hwnd, nullptr, 80, 80, 420, 380, SWP_NOZORDER);
        // The opt-out property is set only for the dialog's own skinning call and removed right
        // after it, so this radio keeps the system look while later explicit skinning calls are
        // unaffected.
        HWND plain = GetDlgItem(hwnd, IDC_RADIO2);  // left to the system, as the login window's line radios
        SetPropW(plain, DS_NO_SKIN_PROP, plain);
        dsSkinWindow(hwnd, DS_KIND_DIALOG, L"tipsdialog", 1);
        RemovePropW(plain, DS_NO_SKIN_PROP);
        // The two lines, the buttons and the dialog are given item names here, while the remaining
        // controls rely on the dialog-level call above.
        dsSkinWindow(GetDlgItem(hwnd, IDC_LINE1), DS_KIND_STATIC, L"tipdlgcenterstatic", 0);
        dsSkinWindow(GetDlgItem(hwnd, IDC_LINE2), DS_KIND_STATIC, L"tipdlgboldcenterstatic", 0);
        dsSkinWindow(GetDlgItem(hwnd, IDOK), DS_KIND_BUTTON, L"commonbutton", 0);
        dsSkinWindow(GetDlgItem(hwnd, IDCANCEL), DS_KIND_BUTTON, L"commonbutton", 0);
        // Cancel is disabled so the screenshot shows a skinned button in its disabled state; OK
        // stays the only button that can end the sample.
        EnableWindow(GetDlgItem(hwnd, IDCANCEL), FALSE);
        SendDlgItemMessageW(hwnd, IDC_CHECK, BM_SETCHECK, BST_CHECKED, 0);
        SendDlgItemMessageW(hwnd, IDC_RADIO1, BM_SETCHECK, BST_CHECKED, 0);
        SetDlgItemTextW(hwnd, IDC_EDIT, L"玩家昵称");
        SendDlgItemMessageW(hwnd, IDC_PROGRESS, PBM_SETPOS, 65, 0);
        HWND combo = GetDlgItem(hwnd, IDC_COMBO);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"电信线路"));
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        HWND list = GetDlgItem(hwnd, IDC_LIST);
        // The row height is set before any row is added, so all four rows use 22 pixels.
        SendMessageW(list, LB_SETITEMHEIGHT, 0, 22);
        const wchar_t* rows[] = {L"斗地主 新手场", L"牛牛 欢乐赛", L"德州 锦标赛", L"麻将 积分赛"};
        for (int i = 0; i < 4; ++i) {
            // Each row's list data is just its index; the text on screen comes from the draw value
            // set next under textdefault, not from the list's own string.
            SendMessageW(list, LB_ADDSTRING, 0, i);
            dsSetDrawItemValueEx(list, i, 0, L"textdefault", rows[i], 0);
        }
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        HWND tree = GetDlgItem(hwnd, IDC_TREE);
        HTREEITEM group = AddTreeRow(tree, TVI_ROOT, L"定时赛");
        AddTreeRow(tree, group, L"牛牛大奖赛");
        AddTreeRow(tree, group, L"周末冠军赛");
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(group));
        return TRUE;
    }
    case WM_COMMAND:
        // Either button posts WM_QUIT, which makes wWinMain's GetMessageW return 0 and leave its
        // loop.
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

// The link-button layouts of the tip dialog's account menu.
INT_PTR CALLBACK Tiles(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    // Shows eight skinned link buttons laid out on the resource dialog, with all of the resource's
    // own controls hidden.
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowTextW(hwnd, L"我的账户");
        // The tile positions below are derived from W and H, so the dialog size and the grid stay
        // in step.
        const int W = 469, H = 300;
        SetWindowPos(hwnd, nullptr, 80, 80, W, H, SWP_NOZORDER);
        // Every control from the dialog resource is hidden so only the tiles created below remain
        // visible.
        for (int id : {IDC_LINE1, IDC_LINE2, IDOK, IDCANCEL, IDC_CHECK, IDC_RADIO1, IDC_RADIO2, IDC_EDIT, IDC_LIST,
                       IDC_PROGRESS, IDC_COMBO, IDC_TREE, IDC_PICTURE})
            ShowWindow(GetDlgItem(hwnd, id), SW_HIDE);
        dsSkinWindow(hwnd, DS_KIND_DIALOG, L"myqndialog", 1);
        struct Tile { const wchar_t* text; const wchar_t* item; int x, y; };
        // With W/2 = 234 (integer division), the four columns start at x = 45, 152, 259 and 366,
        // each 107 pixels apart, and the two rows start at y = 65 and y = 188.
        const Tile tiles[] = {
            {L"完善资料", L"myqnbtn_wszl", W / 2 - 189, H - 235}, {L"获奖查询", L"myqnbtn_hjcx", W / 2 - 82, H - 235},
            {L"官方网站", L"myqnbtn_gfwz", W / 2 + 25, H - 235}, {L"分红推广", L"myqnbtn_fhtg", W / 2 + 132, H - 235},
            {L"个人账户", L"myqnbtn_grzh", W / 2 - 189, H - 112}, {L"游戏帮助", L"myqnbtn_yxbz", W / 2 - 82, H - 112},
            {L"论坛交流", L"myqnbtn_ltjl", W / 2 + 25, H - 112}, {L"意见反馈", L"myqnbtn_yjfk", W / 2 + 132, H - 112},
        };
        for (const Tile& t : tiles) {
            // Tiles are created without a control ID, so clicking one sends WM_COMMAND with ID 0,
            // which the handler below ignores; only IDCANCEL closes the sample.
            HWND b = CreateWindowExW(0, L"BUTTON", t.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, t.x, t.y, 57, 83, hwnd,
                                     nullptr, nullptr, nullptr);
            dsSkinWindow(b, DS_KIND_BUTTON, t.item, 0);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL) PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

// An empty page of its own size, skinned as `item`, for controls made at run time.
void EmptyPage(HWND page, const wchar_t* title, int width, int height, const wchar_t* item) {
    SetWindowTextW(page, title);
    SetWindowPos(page, nullptr, 40, 40, width, height, SWP_NOZORDER);
    // The first child is looked up again after each DestroyWindow, so the loop ends only when the
    // page has no children left, whatever the order of the child chain.
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(page, GW_CHILD)) DestroyWindow(c);
    dsSkinWindow(page, DS_KIND_DIALOG, item, 1);
}

// Creates a visible child with empty text, no control ID and no instance handle; the caller's
// style bits are added to WS_CHILD | WS_VISIBLE.
HWND MakeChild(HWND parent, const wchar_t* cls, DWORD style, int x, int y, int w, int h) {
    return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

// The games pane's three lists with the rows the lobby gives them.
INT_PTR CALLBACK Lists(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        // The resource's controls are destroyed first, so only the three lists made below are on
        // the page.
        EmptyPage(hwnd, L"列表样例", 800, 420, L"maindlg");
        HWND zones = MakeChild(hwnd, L"LISTBOX", LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 10, 110, 135, 200);
        dsSkinWindow(zones, DS_KIND_LISTBOX, L"gamelistbox", 0);
        // Rows are 43 pixels high; LBS_NOINTEGRALHEIGHT keeps the 200-pixel box from being
        // shortened to a whole number of rows.
        SendMessageW(zones, LB_SETITEMHEIGHT, 0, 43);
        for (int r = 0; r < 4; ++r) {
            SendMessageW(zones, LB_INSERTSTRING, r, 0);
            // For row r the image names are built from 101 + r; row 2, for example, makes
            // 103_nomal, 103_over and 103_check visible.
            std::wstring id = std::to_wstring(101 + r);
            for (const wchar_t* suffix : {L"_nomal", L"_over", L"_check"})
                dsSetDrawItemVisibleEx(zones, r, r, (id + suffix).c_str(), 1, 0);
        }
        SendMessageW(zones, LB_SETCURSEL, 1, 0);

        HWND tree = MakeChild(hwnd, L"SysTreeView32", TVS_FULLROWSELECT | TVS_SHOWSELALWAYS | WS_BORDER, 155, 110, 416, 290);
        dsSkinWindow(tree, DS_KIND_TREE, L"matchteectrl", 0);
        SendMessageW(tree, TVM_SETITEMHEIGHT, 30, 0);
        auto add = [&](HTREEITEM parent, const wchar_t* text) { return AddTreeRow(tree, parent, text); };
        // The kit identifies tree rows by dsRow, so each HTREEITEM is cast to that type when
        // passed to a draw call.
        auto row = [&](HTREEITEM item) { return reinterpret_cast<dsRow>(item); };
        HTREEITEM group = add(TVI_ROOT, L"");
        // The group row gets the Type style and the match rows get the Plan style; the plan rows
        // added later set no style.
        dsSetItemStyle(tree, row(group), 0, L"Type", 0);
        dsSetDrawItemValueEx(tree, row(group), 0, L"itemtext", L"定时赛", 0);
        dsSetDrawItemValueEx(tree, row(group), 0, L"itemtext.hot", L"定时赛", 0);
        struct M { const wchar_t* name; const wchar_t* tag; const wchar_t* button; const wchar_t* look; };
        const M matches[] = {{L"牛牛大奖赛", L"hot", L"baoming", L"match.tree.btn.baoming"},
                             {L"周末冠军赛", L"new", L"tuisai", L"match.tree.btn.tuisai"},
                             {L"新手练习赛", L"free", L"matching", L"match.tree.btn.matching"}};
        for (const M& m : matches) {
            HTREEITEM item = add(group, L"");
            dsSetItemStyle(tree, row(item), 0, L"Plan", 0);
            dsSetDrawItemValueEx(tree, row(item), 0, L"itemtext", m.name, 0);
            dsSetDrawItemValueEx(tree, row(item), 0, L"itemtext.hot", m.name, 0);
            // Each match turns on its own tag image and one button, whose look comes from the
            // value set just before it under the same name.
            dsSetDrawItemVisibleEx(tree, row(item), 0, m.tag, 1, 0);
            dsSetDrawItemValueEx(tree, row(item), 0, L"matchnum", L"128人", 0);
            dsSetDrawItemValueEx(tree, row(item), 0, L"matchtime", L"20:30", 0);
            dsSetDrawItemValueEx(tree, row(item), 0, m.button, m.look, 0);
            dsSetDrawItemVisibleEx(tree, row(item), 0, m.button, 1, 0);
        }
        // The first child of the group is the first match added above, so the two plan rows are
        // nested under 牛牛大奖赛.
        HTREEITEM parent_match = TreeView_GetChild(tree, group);
        for (int i = 0; i < 2; ++i) {
            HTREEITEM plan = add(parent_match, L"");
            dsSetDrawItemValueEx(tree, row(plan), 0, L"itemtext", L"开赛点", 0);
            dsSetDrawItemValueEx(tree, row(plan), 0, L"itemtext.hot", L"开赛点", 0);
            // Only the second plan row (i == 1) shows itembg, so the two plan rows can be told
            // apart in the picture.
            dsSetDrawItemVisibleEx(tree, row(plan), 0, L"itembg", i == 1, 0);
            dsSetDrawItemValueEx(tree, row(plan), 0, L"matchtime", i ? L"21:00" : L"20:30", 0);
            dsSetDrawItemValueEx(tree, row(plan), 0, L"zhunbei", L"match.tree.btn.ready", 0);
            dsSetDrawItemVisibleEx(tree, row(plan), 0, L"zhunbei", 1, 0);
        }
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(group));
        // The group is expanded before its child; otherwise the plan rows would stay hidden under
        // a collapsed group.
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent_match));

        HWND rooms = MakeChild(hwnd, L"LISTBOX", LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 580, 110, 194, 240);
        dsSkinWindow(rooms, DS_KIND_LISTBOX, L"roomlistbox", 0);
        SendMessageW(rooms, LB_SETITEMHEIGHT, 0, 80);
        const int levels[] = {3, 12, 20};
        for (int r = 0; r < 3; ++r) {
            SendMessageW(rooms, LB_INSERTSTRING, r, 0);
            std::wstring lv = std::to_wstring(levels[r]);
            // Only levels 11 to 19 take the .1119 sign-up button; with levels 3, 12 and 20, only
            // the middle row gets it.
            std::wstring suffix = levels[r] >= 11 && levels[r] <= 19 ? L".1119" : L"";
            dsSetDrawItemValueEx(rooms, r, 0, L"roomicon", (L"room.listbox.item.icon.lv" + lv).c_str(), 0);
            dsSetDrawItemValueEx(rooms, r, 0, L"roomicon_over", (L"room.listbox.item.icon.lv" + lv + L".over").c_str(), 0);
            dsSetDrawItemValueEx(rooms, r, 0, L"btnsignup", (L"room.listbox.item.btn_roomsignup" + suffix).c_str(), 0);
            // Row 0 gets the trial text and rows 1 and 2 get the entry terms.
            dsSetDrawItemValueEx(rooms, r, 0, L"roominfo", r ? L"底:5豆, 1000豆进场, 可回兑" : L"仅供体验, 不回兑", 0);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL) PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

// A chat pane's output and input beside a table's player list with its
// header, in the kit's own look where the skin names no item.
INT_PTR CALLBACK Panes(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    // Builds a chat output and input beside a player list; none of these controls come from the
    // resource.
    switch (msg) {
    case WM_INITDIALOG: {
        EmptyPage(hwnd, L"牌桌样例", 560, 330, L"tipsdialog");
        HWND output = MakeChild(hwnd, RICHEDIT_CLASSW, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER, 16, 50, 250, 200);
        HWND input = MakeChild(hwnd, L"EDIT", ES_AUTOHSCROLL | WS_BORDER, 16, 260, 250, 22);
        dsSkinWindow(output, DS_KIND_EDIT, L"richedit", 0);
        dsSkinWindow(input, DS_KIND_EDIT, L"edit", 0);
        // With wParam 0, EM_SETBKGNDCOLOR uses the color passed in lParam rather than the system
        // color.
        SendMessageW(output, EM_SETBKGNDCOLOR, 0, RGB(0x34, 0x27, 0x1a));
        // Code page 1200 marks the text as UTF-16, so the wide string is taken as it is.
        SETTEXTEX set{ST_DEFAULT, 1200};
        SendMessageW(output, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                     reinterpret_cast<LPARAM>(L"张三: 大家好\n同意加时吗？ yes / no\n"));
        CHARFORMAT2W look{};
        look.cbSize = sizeof(look);
        look.dwMask = CFM_COLOR;
        look.crTextColor = RGB(0xdc, 0xc8, 0xbe);
        // The color is applied to all text first; the same structure is then reused with a new
        // mask so the link step changes only the link effect and leaves the color alone.
        SendMessageW(output, EM_SETSEL, 0, -1);
        SendMessageW(output, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&look));
        look.dwMask = CFM_LINK;
        look.dwEffects = CFE_LINK;
        // Counting each character and each line break as one position, 15 to 18 selects "yes" on
        // the second line.
        SendMessageW(output, EM_SETSEL, 15, 18);
        SendMessageW(output, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&look));
        // Collapsing the selection to the end leaves no text highlighted after the formatting.
        SendMessageW(output, EM_SETSEL, -1, -1);
        SetWindowTextW(input, L"/e12");

        HWND list = MakeChild(hwnd, WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, 280, 50, 260, 232);
        dsSkinWindow(list, DS_KIND_LISTCTRL, L"userlist", 0);
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        SendMessageW(list, LVM_SETBKCOLOR, 0, RGB(0x9f, 0x83, 0x68));
        const wchar_t* titles[] = {L"排名", L"昵称", L"积分"};
        for (int c = 0; c < 3; ++c) {
            LVCOLUMNW col{};
            col.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
            // The name column is 120 wide and the other two are 60 each, 240 in total, which fits
            // inside the 260-pixel list.
            col.cx = c == 1 ? 120 : 60;
            col.pszText = const_cast<wchar_t*>(titles[c]);
            col.iSubItem = c;
            SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
        }
        const wchar_t* rows[][3] = {{L"1", L"张三", L"1200"}, {L"2", L"李四", L"980"}, {L"-", L"王五", L"0"}};
        for (int r = 0; r < 3; ++r) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = r;
            item.pszText = const_cast<wchar_t*>(rows[r][0]);
            // Inserting the row sets only the first column; the other columns of that row are
            // filled by LVM_SETITEMTEXTW with the row index r in wParam.
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            for (int c = 1; c < 3; ++c) {
                item.iSubItem = c;
                item.pszText = const_cast<wchar_t*>(rows[r][c]);
                SendMessageW(list, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
            }
        }
        SetFocus(input);  // the dialog would select the whole output otherwise
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL) PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// The command line picks one sample: messagebox shows only the kit's message box, while tiles,
// lists and panes pick their dialog; any other text, or none, shows the controls sample.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR args, int) {
    // Registers the common control classes used by the tree, list view and progress bar before any
    // dialog creates them.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    // Loading riched20.dll registers the rich edit class that the panes sample creates.
    LoadLibraryW(L"riched20.dll");
    // The skin is loaded before any window exists, so every dsSkinWindow call in the samples can
    // find its items.
    dsLoadSkin((ProgramFolder() + L"\\resource\\skin").c_str(), 0);
    std::wstring what = args ? args : L"";
    if (what == L"messagebox") {
        dsMessageBox(nullptr, L"与服务器的连接已断开，请检查网络后重新登录。", L"错误", MB_ICONERROR | MB_OK);
    } else {
        HWND dlg = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_SAMPLE), nullptr,
                                      what == L"tiles"   ? Tiles
                                      : what == L"lists" ? Lists
                                      : what == L"panes" ? Panes
                                                         : Controls,
                                      0);
        ShowWindow(dlg, SW_SHOW);
        MSG msg;
        // The loop ends when WM_QUIT arrives (0) or GetMessageW fails (-1); IsDialogMessageW
        // handles the dialog's keyboard navigation first.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (IsDialogMessageW(dlg, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        DestroyWindow(dlg);
    }
    // The kit is shut down only after the dialog has been destroyed or the message box has
    // returned.
    dsExitSkin();
    return 0;
}
