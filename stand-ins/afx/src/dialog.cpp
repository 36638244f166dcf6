/*
 * Moves values between dialog controls and member variables, and runs dialogs either modelessly or
 * in a modal loop of its own. A DataExchange is built with a direction: each call either reads a
 * control into a variable (save) or writes the variable into the control. It remembers the first
 * control that was missing or could not be attached, so UpdateData can report it. DoModal disables
 * the owner, creates the dialog and pumps messages until EndDialog marks it ended. It then
 * re-enables the owner and destroys the window.
 */
#include "afx/dialog.h"

#include "afx/app.h"

namespace afx {

// ---- DataExchange

HWND DataExchange::Item(int id) {
    HWND item = ::GetDlgItem(dialog_, id);
    // Only the first failure is kept; an id of 0 is stored as -1 so the failedId_ == 0 test cannot
    // let a later miss overwrite it.
    if (!item && failedId_ == 0) failedId_ = id ? id : -1;
    return item;
}

void DataExchange::Text(int id, std::wstring& value) {
    CWindow item = Item(id);
    if (!item) return;
    if (save_) value = item.Text();
    else item.SetText(value);
}

void DataExchange::Check(int id, int& state) {
    CWindow item = Item(id);
    if (!item) return;
    if (save_) state = static_cast<int>(item.Send(BM_GETCHECK));
    else item.Send(BM_SETCHECK, static_cast<WPARAM>(state));
}

void DataExchange::Radio(int firstId, int& index) {
    HWND first = Item(firstId);
    if (!first) return;
    // On save the index starts at -1, so it stays -1 when no button in the group is checked.
    if (save_) index = -1;
    // The group runs from its first button to the next control that starts a group.
    int position = 0;
    for (HWND item = first; item; item = ::GetWindow(item, GW_HWNDNEXT)) {
        const LONG_PTR style = ::GetWindowLongPtrW(item, GWL_STYLE);
        if (item != first && (style & WS_GROUP)) break;
        const bool isRadio = (::SendMessageW(item, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
        if (!isRadio) continue;
        // On load every radio button but the one at index is cleared, so an index of -1 clears the
        // whole group.
        if (save_) {
            // index < 0 keeps the first checked button when more than one reports checked.
            if (::SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED && index < 0) index = position;
        } else {
            ::SendMessageW(item, BM_SETCHECK, position == index ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++position;
    }
}

void DataExchange::Control(int id, CWnd& control) {
    HWND item = Item(id);
    // A control object already wrapping this very item is left as it is.
    if (!item || control.Handle() == item) return;
    // A control object already wrapping another window, or one whose subclassing fails, marks the
    // id as failed.
    if (control.Handle() || !control.SubclassWindow(item)) failedId_ = id;
}

// ---- CDialog

const MessageMap<CDialog> CDialog::messageMap{&CWnd::messageMap, {
    MessageMap<CDialog>::Command(IDOK, &CDialog::OnOkCommand),
    MessageMap<CDialog>::Command(IDCANCEL, &CDialog::OnCancelCommand),
}};

// The CDialog pointer arrives as the lParam of WM_INITDIALOG, passed by Create through
// CreateDialogParamW.
INT_PTR CALLBACK CDialog::DialogProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    // Everything but the start goes through the window procedure and the map.
    if (message == WM_INITDIALOG) return reinterpret_cast<CDialog*>(lParam)->OnInitDialog();
    return FALSE;
}

bool CDialog::Create(HWND parent) {
    if (m_hWnd) return false;
    // The scope lets the creation hook attach this object as the dialog window is made, so m_hWnd
    // is set before OnInitDialog runs.
    CreationScope scope(this);
    HWND hwnd = ::CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), parent, &CDialog::DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    return hwnd != nullptr && m_hWnd == hwnd;
}

INT_PTR CDialog::DoModal() {
    if (m_hWnd) return -1;
    // The owner is the top-level ancestor of parent_, or the main window when no parent is set.
    HWND owner = parent_ ? ::GetAncestor(parent_, GA_ROOT) : MainWindow();
    // An owner that was already disabled stays disabled, as it is only re-enabled when this call
    // disabled it.
    const bool disableOwner = owner && ::IsWindowEnabled(owner);
    if (disableOwner) ::EnableWindow(owner, FALSE);

    modal_ = Modal::Running;
    result_ = -1;
    // modal_ is tested again because OnInitDialog may already have called EndDialog during Create.
    if (Create(owner) && modal_ == Modal::Running) {
        if (!IsVisible()) ShowWindow(SW_SHOWNORMAL);
        MSG msg;
        // The loop also ends when m_hWnd goes null, which happens when the window is destroyed and
        // unhooked at WM_NCDESTROY.
        while (modal_ == Modal::Running && m_hWnd) {
            const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) {  // the program is quitting: end here, keep the quit for the outer loop
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            // A GetMessageW error ends the loop, and the result stays -1 unless EndDialog set it.
            if (got < 0) break;
            if (!PreTranslate(msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    // The owner is enabled before the dialog goes, so it gets the activation back.
    if (disableOwner) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    // Destroying the window after the loop is what closes a modal dialog; EndDialog only marks it
    // ended.
    if (m_hWnd) ::DestroyWindow(m_hWnd);
    modal_ = Modal::None;
    return result_;
}

// During DoModal the result is stored and the loop woken; otherwise the call goes to the system
// EndDialog with the window handle.
void CDialog::EndDialog(INT_PTR result) {
    if (modal_ == Modal::Running) {
        result_ = result;
        modal_ = Modal::Ended;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the modal loop
    } else if (m_hWnd) {
        ::EndDialog(m_hWnd, result);
    }
}

// Returns false when DoDataExchange named a control that was not found or could not be attached.
bool CDialog::UpdateData(bool save) {
    DataExchange dx(m_hWnd, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

BOOL CDialog::OnInitDialog() {
    // Loads the member values into the controls; returning TRUE lets the system give focus to the
    // first control.
    UpdateData(false);
    return TRUE;
}

void CDialog::OnOK() {
    // The dialog stays open when reading the controls fails.
    if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(DataExchange&) {}

void CDialog::OnOkCommand(UINT) { OnOK(); }
void CDialog::OnCancelCommand(UINT) { OnCancel(); }

bool CDialog::PreTranslateMessage(MSG& msg) {
    const bool input = (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                       (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST);
    // Only keyboard and mouse messages for the dialog or one of its children reach
    // IsDialogMessageW, which handles Tab, arrow, Enter and Escape navigation; every other message
    // goes on to normal dispatch.
    if (!input || !m_hWnd) return false;
    if (msg.hwnd != m_hWnd && !::IsChild(m_hWnd, msg.hwnd)) return false;
    return ::IsDialogMessageW(m_hWnd, &msg) != FALSE;
}

}  // namespace afx
