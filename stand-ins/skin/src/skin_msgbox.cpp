// dsMessageBox: a modal message box drawn by the kit, built from an
// in-memory template so the DLL needs no resources.
#include <windows.h>

#include <algorithm>
#include <string>

#include "dskin.h"
#include "skin_kit.h"

namespace {

constexpr int kIcon = 100, kText = 101;
constexpr int kCaption = 32, kMargin = 22, kIconSize = 36, kButtonW = 96, kButtonH = 32;

struct BoxArgs {
    std::wstring text, caption;
    UINT flags;
};

SIZE MeasureText(HWND hwnd, const std::wstring& text, HFONT font) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 380, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

HWND Child(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, int id, int x, int y, int w, int h) {
    return CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

INT_PTR CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        const BoxArgs& args = *reinterpret_cast<const BoxArgs*>(lp);
        // lp is only available with this message, so the flags go into GWLP_USERDATA for
        // WM_COMMAND to read later.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(args.flags));
        SetWindowTextW(hwnd, args.caption.c_str());
        // Only MB_OKCANCEL gets a second button; every other button type shows one default button.
        bool cancel = (args.flags & MB_TYPEMASK) == MB_OKCANCEL;
        // DT_CALCRECT only measures: the text wraps at 380 pixels, so the height grows with the
        // line count and the width may come out below 380.
        SIZE text = MeasureText(hwnd, args.text, skin::Kit::Get().DefaultFont());
        // Example: text measuring 100x20 gives text_w 160 and text_h 36; width =
        // max(22+36+16+160+22 = 256, 2*96+3*22 = 258) = 258 and height = 32+22+36+22+32+18 = 162.
        int text_w = std::max<int>(text.cx, 160), text_h = std::max<int>(text.cy, kIconSize);
        int width = std::max(kMargin + kIconSize + 16 + text_w + kMargin, 2 * kButtonW + 3 * kMargin);
        int height = kCaption + kMargin + text_h + kMargin + kButtonH + 18;
        // The icon is centred vertically on the text block; the offset is 0 when the text is
        // exactly one icon tall.
        HWND icon = Child(hwnd, L"STATIC", L"", 0, kIcon, kMargin, kCaption + kMargin + (text_h - kIconSize) / 2, kIconSize, kIconSize);
        HWND label = Child(hwnd, L"STATIC", args.text, SS_LEFT | SS_NOPREFIX, kText, kMargin + kIconSize + 16,
                           kCaption + kMargin, text_w, text_h);
        int by = height - kButtonH - 18;
        HWND ok, no = nullptr;
        if (cancel) {
            // The two buttons sit symmetrically about the centre with a 16-pixel gap between them.
            ok = Child(hwnd, L"BUTTON", L"确定", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, width / 2 - kButtonW - 8, by, kButtonW, kButtonH);
            no = Child(hwnd, L"BUTTON", L"取消", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, width / 2 + 8, by, kButtonW, kButtonH);
        } else {
            ok = Child(hwnd, L"BUTTON", L"确定", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, (width - kButtonW) / 2, by, kButtonW, kButtonH);
        }
        dsSkinWindow(hwnd, DS_KIND_DIALOG, L"messagebox", 1);
        dsSkinWindow(icon, DS_KIND_STATIC, L"messagebox.icon", 0);
        dsSkinWindow(label, DS_KIND_STATIC, L"messagebox.text", 0);
        dsSkinWindow(ok, DS_KIND_BUTTON, L"messagebox.button", 0);
        if (no) dsSkinWindow(no, DS_KIND_BUTTON, L"messagebox.button", 0);
        UINT icon_kind = args.flags & MB_ICONMASK;
        // Only error and information icons get an image; any other icon flag leaves the value
        // empty.
        dsSetDrawItemValue(icon, L"icon", icon_kind == MB_ICONERROR ? L"#msgbox.error" : icon_kind == MB_ICONINFORMATION ? L"#msgbox.info" : L"", 1);
        // The box is centred on its owner, or on the work area when there is no visible owner or
        // the owner's rectangle cannot be read.
        RECT owner{};
        HWND parent = GetWindow(hwnd, GW_OWNER);
        if (!parent || !IsWindowVisible(parent) || !GetWindowRect(parent, &owner))
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
        SetWindowPos(hwnd, HWND_TOP, (owner.left + owner.right - width) / 2, (owner.top + owner.bottom - height) / 2,
                     width, height, 0);
        SetFocus(ok);
        // FALSE because focus was set above; TRUE would let the dialog manager move focus to its
        // own choice of control.
        return FALSE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wp);
        if (id == IDOK || id == IDCANCEL) {
            UINT flags = static_cast<UINT>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            bool cancel = (flags & MB_TYPEMASK) == MB_OKCANCEL;
            // Without a Cancel button, IDCANCEL (Esc or the close box) still ends with IDOK, so a
            // plain OK box only ever reports IDOK.
            EndDialog(hwnd, id == IDCANCEL && cancel ? IDCANCEL : IDOK);
            return TRUE;
        }
        break;
    }
    case WM_CLOSE:
        // Closing goes through the same path as Cancel, so the result rule above applies to it
        // too.
        SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

DSKIN_API int dsMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags) {
    try {
        // wcsnlen reads at most 8192 characters of text and 256 of caption, and longer input is
        // cut there; a null pointer becomes an empty string.
        BoxArgs args{text ? std::wstring(text, wcsnlen(text, 8192)) : L"",
                     caption ? std::wstring(caption, wcsnlen(caption, 256)) : L"", flags};
        // The template is a DLGTEMPLATE followed by three zero WORDs: no menu, the default dialog
        // class, an empty title. tpl{} zeroes them, and WM_INITDIALOG replaces the size with
        // SetWindowPos.
        struct {
            DLGTEMPLATE t;
            WORD menu, cls, title;
        } tpl{};
        tpl.t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        tpl.t.cx = 200;
        tpl.t.cy = 80;
        // An owner handle that no longer names a window is dropped, and the box appears unowned.
        if (owner && !IsWindow(owner)) owner = nullptr;
        HMODULE self = nullptr;
        // Finds the module holding BoxProc, without adding a reference, to use as the dialog's
        // instance.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&BoxProc), &self);
        INT_PTR r = DialogBoxIndirectParamW(self, &tpl.t, owner, BoxProc, reinterpret_cast<LPARAM>(&args));
        // EndDialog here only ever receives IDOK or IDCANCEL, so a result of 0 or -1 can only come
        // from a failed dialog.
        if (r == -1 || r == 0) {  // no dialog could be made: the system's box says it instead
            skin::LogLine(L"dsMessageBox: cannot create the dialog");
            return MessageBoxW(owner, args.text.c_str(), args.caption.c_str(), flags);
        }
        return r == IDCANCEL ? IDCANCEL : IDOK;
    } catch (...) {
        // Any exception, such as a failed string allocation, is reported as IDOK.
        return IDOK;
    }
}
