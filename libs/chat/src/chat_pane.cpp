/*
 * A dialog-based chat pane and its input edit. OnInitDialog skins the controls and sets up the
 * rich edit output, and WM_SIZE lays the controls out. Text goes onto the end of the output as
 * runs, each with its own character format; the output is then cut back to a cap and scrolled
 * down. A question is written as plain and link runs, and the character ranges of its prompt and
 * options are kept in asks_ under its id, so a link click can be matched to its question and
 * option; trimming shifts or drops these ranges. Enter in the input and the Send button both lead
 * to OnSend, which notifies the parent and then empties the input.
 */
#include "chat_pane.h"

#include "afx/str.h"
#include "chat_app.h"
#include "dskin.h"
#include "res/resource.h"

#include <algorithm>
#include <string_view>

namespace {

// The number of characters the input accepts.
constexpr int kInputLimit = 80;
// The output's background when the app's setting is negative.
constexpr COLORREF kDefaultBackground = 0x1A2734;
constexpr COLORREF kNameColour = 0xC44119;
// The -1 colour of chat_output, meaning the automatic text colour.
constexpr COLORREF kAutoColour = static_cast<COLORREF>(-1);
constexpr int kQuickPopupWidth = 220, kQuickPopupHeight = 155;
// The rich edit's own limit, far above what the pane keeps (kOutputCap).
constexpr LONG kOutputTextLimit = 16 << 20;

std::wstring TextOf(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// Plain text in a colour; never a link, also where it follows one.
CHARFORMAT2W ColourFormat(COLORREF colour) {
    CHARFORMAT2W f{};
    f.cbSize = sizeof(f);
    f.dwMask = CFM_COLOR | CFM_LINK;
    // CFE_AUTOCOLOR together with CFM_COLOR picks the default text colour in place of crTextColor.
    if (colour == kAutoColour) f.dwEffects = CFE_AUTOCOLOR;
    else f.crTextColor = colour;
    return f;
}

CHARFORMAT2W LinkFormat() {
    CHARFORMAT2W f{};
    f.cbSize = sizeof(f);
    f.dwMask = CFM_LINK;
    f.dwEffects = CFE_LINK;
    return f;
}

// While it lives, a visible output does not repaint after every change:
// each change would lay out and paint at once, many times per line.
class RedrawPause {
public:
    // A hidden output is never paused; a null output_ makes the destructor do nothing.
    explicit RedrawPause(HWND output) : output_(::IsWindowVisible(output) ? output : nullptr) {
        if (output_) ::SendMessageW(output_, WM_SETREDRAW, FALSE, 0);
    }
    // Redraw comes back on and the whole output is invalidated once for all the changes made
    // meanwhile.
    ~RedrawPause() {
        if (!output_) return;
        ::SendMessageW(output_, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(output_, nullptr, FALSE);
    }
    RedrawPause(const RedrawPause&) = delete;
    RedrawPause& operator=(const RedrawPause&) = delete;

private:
    HWND output_;
};

}  // namespace

// ---- CChatInputEdit

using IE = afx::MessageMap<CChatInputEdit>;
const IE CChatInputEdit::messageMap{&afx::CWnd::messageMap, {
    IE::On(WM_GETDLGCODE, &CChatInputEdit::OnGetDlgCode),
    IE::On(WM_KEYDOWN, &CChatInputEdit::OnKeyDown),
}};

// DLGC_WANTALLKEYS keeps the dialog from taking Enter for itself, so Enter reaches OnKeyDown.
LRESULT CChatInputEdit::OnGetDlgCode(WPARAM, LPARAM) { return Default() | DLGC_WANTALLKEYS; }

LRESULT CChatInputEdit::OnKeyDown(WPARAM key, LPARAM) {
    // Enter sends the pane the same IDC_SEND command that the Send button sends; every other key
    // gets default handling.
    if (key != VK_RETURN) return Default();
    ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, IDC_SEND, 0);
    return 0;
}

// ---- CChatPane

using CP = afx::MessageMap<CChatPane>;
const CP CChatPane::messageMap{&afx::CDialog::messageMap, {
    CP::On(WM_SIZE, &CChatPane::OnSize),
    CP::Command(IDC_SEND, &CChatPane::OnSend),
    CP::Notify(EN_LINK, IDC_OUTPUT, &CChatPane::OnOutputLink),
    CP::Notify(EN_MSGFILTER, IDC_OUTPUT, &CChatPane::OnOutputMsgFilter),
    CP::Command(ID_CLEAR_CONTENT, &CChatPane::OnClearContent),
    CP::Command(IDC_QUICK_MSG, &CChatPane::OnQuickMsgButton),
    CP::Command(IDC_EMOTION, &CChatPane::OnEmotionButton),
    CP::On(WM_DESTROY, &CChatPane::OnDestroy),
}};

// The background colour is read from the app settings here, so setting calls made later do not
// reach this pane.
CChatPane::CChatPane()
    : CDialog(IDD_CHAT_PANE),
      backgroundColor_(ChatApp().backgroundColor),
      quickMsg_(this, ChatApp().quickMessages),
      emotion_(this, ChatApp().emotionNames, ChatApp().imagePath) {
    ChatApp().PaneCreated();
}

CChatPane::~CChatPane() { ChatApp().PaneDestroyed(); }

CChatPane* CChatPane::Lookup(HWND hwnd) {
    // Only windows of the calling thread are looked up, and the dynamic_cast returns null for a
    // library window that is not a pane.
    if (!hwnd || ::GetWindowThreadProcessId(hwnd, nullptr) != ::GetCurrentThreadId()) return nullptr;
    return dynamic_cast<CChatPane*>(afx::CWnd::FromHandle(hwnd));
}

bool CChatPane::CreatePane(HWND parent, int controlId) {
    if (!parent || !Create(parent)) return false;
    ::SetWindowLongPtrW(m_hWnd, GWLP_ID, controlId);
    // The pane deletes itself in PostNcDestroy only when it was created through this path.
    ownsItself_ = true;
    return true;
}

void CChatPane::PostNcDestroy() {
    if (ownsItself_) delete this;
}

void CChatPane::DoDataExchange(afx::DataExchange& dx) {
    dx.Control(IDC_OUTPUT, output_);
    dx.Control(IDC_INPUT, input_);
}

BOOL CChatPane::OnInitDialog() {
    CDialog::OnInitDialog();
    dsSkinWindow(m_hWnd, DS_KIND_CHILD_DIALOG, L"chatdlg", 1);
    dsSkinWindow(output_, DS_KIND_EDIT, L"richedit", 0);
    dsSkinWindow(input_, DS_KIND_EDIT, L"edit", 0);
    dsSkinWindow(Item(IDC_SEND), DS_KIND_BUTTON, L"btnSend", 0);
    dsSkinWindow(Item(IDC_QUICK_MSG), DS_KIND_BUTTON, L"btnQuickMsg", 0);
    dsSkinWindow(Item(IDC_EMOTION), DS_KIND_BUTTON, L"btnEmotion", 0);
    dsSkinWindow(Item(IDC_INPUT), DS_KIND_EDIT, L"editImageBk", 0);

    input_.LimitText(kInputLimit);
    output_.SetBackgroundColor(backgroundColor_ >= 0 ? static_cast<COLORREF>(backgroundColor_) : kDefaultBackground);
    // ENM_LINK delivers the EN_LINK clicks on questions, and ENM_MOUSEEVENTS delivers the
    // EN_MSGFILTER that opens the right-click menu.
    output_.SetEventMask(ENM_LINK | ENM_MOUSEEVENTS);
    output_.LimitText(kOutputTextLimit);
    output_.Send(EM_SETUNDOLIMIT, 0);  // a read-only output keeps no undo history

    quickMsg_.CreatePopup(m_hWnd, kQuickPopupWidth, kQuickPopupHeight);
    emotion_.CreatePicker(m_hWnd);
    // LayoutControls does nothing until this is set, because the controls are bound only by this
    // point.
    ready_ = true;
    return TRUE;
}

LRESULT CChatPane::OnSize(WPARAM, LPARAM size) {
    Default();
    LayoutControls(LOWORD(size), HIWORD(size));
    return 0;
}

// The popups are owned by the host's top-level window (a child cannot own
// them), so they end here with the pane, the picker releasing its engine objects.
LRESULT CChatPane::OnDestroy(WPARAM, LPARAM) {
    const LRESULT result = Default();
    if (quickMsg_.Handle()) quickMsg_.Destroy();
    if (emotion_.Handle()) emotion_.Destroy();
    return result;
}

// For a 300x200 client area: the output is at (6,10) and 288x160; the input at (8,172) is 200
// wide; the quick message, Send and emotion buttons sit at x 208, 235 and 266.
void CChatPane::LayoutControls(int w, int h) {
    if (!ready_) return;
    if (inputHidden_) {
        output_.Move(0, 0, w, h, true);
        return;
    }
    output_.Move(6, 10, w - 12, h - 40, true);
    input_.Move(8, h - 28, w - 100, 18, true);
    Item(IDC_EMOTION).Move(w - 34, h - 28, 19, 19, true);
    Item(IDC_SEND).Move(w - 65, h - 30, 55, 22, true);
    Item(IDC_QUICK_MSG).Move(w - 92, h - 27, 17, 16, true);
}

void CChatPane::HideInput(bool hide) {
    if (hide == inputHidden_) return;
    inputHidden_ = hide;
    const RECT client = ClientRect();
    LayoutControls(client.right, client.bottom);
    for (int id : {IDC_INPUT, IDC_SEND, IDC_QUICK_MSG, IDC_EMOTION}) Item(id).Show(!hide);
    // The emotion picker is hidden whether the input is being hidden or shown.
    emotion_.ShowWindow(SW_HIDE);
}

// ---- input

void CChatPane::GetInputRaw(wchar_t* buffer, int bytes) const {
    // bytes counts bytes, not characters: 10 characters plus the zero need 22 bytes, so a 20-byte
    // buffer receives an empty text.
    if (!buffer || bytes < 2) return;
    const long long n = ::GetWindowTextLengthW(input_);
    buffer[0] = L'\0';  // also what a buffer too small for the text and its zero gets
    if ((n + 1) * 2 <= bytes) ::GetWindowTextW(input_, buffer, static_cast<int>(n + 1));
}

int CChatPane::GetInputLine(wchar_t* buffer, unsigned short capacity) const {
    if (!buffer) return 0;
    buffer[0] = static_cast<wchar_t>(capacity);  // EM_GETLINE reads the capacity from here
    // The result is the number of characters copied; EM_GETLINE writes no terminating zero.
    return static_cast<int>(input_.Send(EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer)));
}

void CChatPane::SetInputText(const wchar_t* text) {
    input_.SetSel(0, -1);
    input_.Send(EM_SCROLLCARET);
    input_.ReplaceSel(L"", false);
    input_.SetSel(0, -1);
    input_.Send(EM_SCROLLCARET);
    // The old text is cleared first, then the new text replaces whatever is selected, which is now
    // empty.
    input_.ReplaceSel(TextOf(text), false);
}

void CChatPane::InsertInputText(const wchar_t* text) {
    input_.SetSel(-1, 0);  // drops the selection, keeps the caret
    input_.Send(EM_SCROLLCARET);
    input_.ReplaceSel(TextOf(text), false);
}

// ---- output

LONG CChatPane::Append(const std::wstring& text, CHARFORMAT2W format) {
    // Inserts at the end, then selects just the inserted range to give it the format, then puts
    // the caret at the end; the returned end is where the next run starts, which Ask relies on.
    const LONG from = OutputLength();
    output_.SetSel(from, from);
    output_.ReplaceSel(text, false);
    const LONG end = OutputLength();
    output_.SetSel(from, end);
    output_.SetSelectionCharFormat(format);
    output_.SetSel(end, end);
    return end;
}

void CChatPane::OutputText(const wchar_t* text, bool newline, COLORREF colour, const LOGFONTW* font) {
    CHARFORMAT2W format = ColourFormat(colour);
    // Only nonzero LOGFONT fields are applied; lfHeight goes into yHeight as it is.
    if (font) {
        if (font->lfFaceName[0]) {
            format.dwMask |= CFM_FACE;
            wcsncpy_s(format.szFaceName, font->lfFaceName, _TRUNCATE);
        }
        if (font->lfHeight) {
            format.dwMask |= CFM_SIZE;
            format.yHeight = font->lfHeight;
        }
        if (font->lfWeight) {
            format.dwMask |= CFM_WEIGHT;
            format.wWeight = static_cast<WORD>(font->lfWeight);
        }
        if (font->lfItalic) {
            format.dwMask |= CFM_ITALIC;
            format.dwEffects |= CFE_ITALIC;
        }
        if (font->lfUnderline) {
            format.dwMask |= CFM_UNDERLINE;
            format.dwEffects |= CFE_UNDERLINE;
        }
    }
    // One pause covers the append, the trim and the scroll.
    const RedrawPause pause(output_);
    // The line break goes in with the text: it has the text's format either way.
    Append(newline ? TextOf(text) + L"\n" : TextOf(text), format);
    TrimOutput();
    ScrollToEnd();
}

void CChatPane::OutputChat(int kind, int flag, const wchar_t* name, const wchar_t* text) {
    if (kind == 1 && flag == 0) {
        OutputText(text, true, kAutoColour, nullptr);
        return;
    }
    // The name label comes from the IDS_CHAT_NAME format string; it is written in the name colour
    // without a line break, and the text follows as its own line.
    const std::wstring label = afx::Format(afx::LoadStr(IDS_CHAT_NAME).c_str(), TextOf(name).c_str());
    OutputText(label.c_str(), false, kNameColour, nullptr);
    OutputText(text, true, kAutoColour, nullptr);
}

void CChatPane::ClearOutput() {
    const RedrawPause pause(output_);
    output_.SetSel(0, -1);
    output_.ReplaceSel(L"", false);
    // Every stored range pointed into the text that was just removed, so all questions are
    // forgotten.
    asks_.clear();
}

// Drops whole lines from the top once the output passes its cap; the asks
// move with their text, and those whose prompt is cut are forgotten.
void CChatPane::TrimOutput() {
    const LONG length = OutputLength();
    if (length <= kOutputCap) return;
    // With a keep of 1000 and a length of 5000, the search starts at 4000; if the first line break
    // after that is 12 characters in, the cut is at 4013, and the first whole line kept starts
    // there.
    const LONG from = length - kOutputKeep;
    const std::wstring ahead = output_.GetTextRange(from, std::min(length, from + 4096));
    const size_t lineEnd = ahead.find_first_of(L"\r\n");
    // When no break turns up in the next 4096 characters, the cut falls in the middle of a line at
    // from.
    const LONG cut = lineEnd == std::wstring::npos ? from : from + static_cast<LONG>(lineEnd) + 1;
    output_.SetSel(0, cut);
    output_.ReplaceSel(L"", false);
    const LONG end = OutputLength();
    output_.SetSel(end, end);
    for (auto it = asks_.begin(); it != asks_.end();) {
        AskRecord& r = it->second;
        // A question is dropped as soon as its prompt starts before the cut, even if part of it
        // remains.
        if (r.promptStart < cut) {
            it = asks_.erase(it);
            continue;
        }
        r.promptStart -= cut;
        r.promptEnd -= cut;
        for (auto& [start, stop] : r.options) {
            start -= cut;
            stop -= cut;
        }
        ++it;
    }
}

int CChatPane::Ask(const wchar_t* prompt, const wchar_t* const* options, AskCallback callback, void* user,
                   COLORREF colour) {
    // Options are searched for in array order, each after the end of the previous match: for
    // "Join? Yes / No" with "Yes" and "No", the runs are "Join? " plain, "Yes" link, " / " plain
    // and "No" link.
    const std::wstring text = TextOf(prompt);
    const CHARFORMAT2W plain = ColourFormat(colour), link = LinkFormat();
    const RedrawPause pause(output_);
    const LONG start = OutputLength();
    output_.SetSel(start, start);
    // Ids count up within each pane.
    const int id = nextAskId_++;
    LONG last = start;
    AskRecord record{id, start, start, callback, user, {}};

    size_t p = 0;
    const std::wstring_view whole(text);
    // The search ends at the end of the prompt or at the first option that is not found; the
    // options left over are not recorded, so the recorded indices still match the array.
    for (size_t i = 0; options && options[i] && p < whole.size(); ++i) {
        const std::wstring_view option(options[i]);
        if (option.empty()) {  // found where the search stands: it links nothing
            record.options.emplace_back(last, last);
            continue;
        }
        const size_t at = whole.find(option, p);
        if (at == std::wstring_view::npos) break;
        if (at > p) last = Append(std::wstring(whole.substr(p, at - p)), plain);
        const LONG optionStart = last;
        last = Append(std::wstring(option), link);
        record.options.emplace_back(optionStart, last);
        p = at + option.size();
    }
    if (p < whole.size()) last = Append(std::wstring(whole.substr(p)), plain);
    // The prompt's range ends before the line break added below, so the break never counts as part
    // of the question.
    record.promptEnd = last;
    asks_[id] = std::move(record);

    Append(L"\n", plain);
    // Trimming can drop this same question when the output was already far over its cap.
    TrimOutput();
    ScrollToEnd();
    return id;
}

void CChatPane::CancelAsk(int id) {
    auto it = asks_.find(id);
    if (it == asks_.end()) return;
    // The closed answers keep their text but are drawn in the automatic colour, disabled and
    // underlined, with the link removed, so they can no longer be clicked.
    CHARFORMAT2W closed{};
    closed.cbSize = sizeof(closed);
    closed.dwMask = CFM_COLOR | CFM_DISABLED | CFM_LINK | CFM_UNDERLINE;
    closed.dwEffects = CFE_AUTOCOLOR | CFE_DISABLED | CFE_UNDERLINE;
    for (const auto& [from, to] : it->second.options) {
        output_.SetSel(from, to);
        output_.SetSelectionCharFormat(closed);
    }
    asks_.erase(it);
}

LRESULT CChatPane::OnOutputLink(NMHDR& header) {
    const auto& link = reinterpret_cast<const ENLINK&>(header);
    // Only the left button's release answers a question.
    if (link.msg != WM_LBUTTONUP) return 0;
    const CHARRANGE range = link.chrg;
    auto it = asks_.begin();
    for (; it != asks_.end(); ++it)
        if (range.cpMin >= it->second.promptStart && range.cpMax <= it->second.promptEnd) break;
    if (it == asks_.end()) return 0;

    // Id, callback and user are copied out because CancelAsk erases the record.
    const int id = it->first;
    const AskCallback callback = it->second.callback;
    void* const user = it->second.user;
    int index = -1;
    for (size_t i = 0; i < it->second.options.size(); ++i) {
        const auto& [from, to] = it->second.options[i];
        // Without a break, the last option that holds the range wins; a click inside the prompt
        // but on no option leaves -1.
        if (range.cpMin >= from && range.cpMax <= to) index = static_cast<int>(i);
    }
    // The question is closed even when no option was hit, and always before the callback runs.
    CancelAsk(id);
    const LONG end = OutputLength();
    // CancelAsk leaves the last option selected, so the caret goes back to the end.
    output_.SetSel(end, end);
    if (callback && id >= 0 && index >= 0) {
        // The clicked text is still there, because closing a question changes only its format.
        const std::wstring text = output_.GetTextRange(range.cpMin, range.cpMax);
        callback(user, id, index, text.c_str());  // may destroy this pane: nothing after it
    }
    return 0;
}

LRESULT CChatPane::OnOutputMsgFilter(NMHDR& header) {
    const auto& filter = reinterpret_cast<const MSGFILTER&>(header);
    // The pane owns the menu, so its commands, such as ID_CLEAR_CONTENT, come back to the pane;
    // returning 0 lets the rich edit handle the click as usual.
    if (filter.msg != WM_RBUTTONDOWN) return 0;
    if (HMENU menu = ::LoadMenuW(afx::ResourceModule(), MAKEINTRESOURCEW(IDR_OUTPUT_MENU))) {
        POINT at{};
        ::GetCursorPos(&at);
        ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr);
        ::DestroyMenu(menu);
    }
    return 0;
}

void CChatPane::OnClearContent(UINT) { ClearOutput(); }

// ---- buttons

void CChatPane::OnSend(UINT) {
    // Both handles are read before the notification, because the host's handler may destroy the
    // pane.
    const HWND self = m_hWnd;
    const HWND input = input_.Handle();
    if (HWND parent = ::GetParent(self)) {
        NMHDR header{self, static_cast<UINT_PTR>(::GetDlgCtrlID(self)), CHATN_SEND};
        ::SendMessageW(parent, WM_NOTIFY, reinterpret_cast<WPARAM>(self), reinterpret_cast<LPARAM>(&header));
    }
    if (!::IsWindow(self)) return;  // the host ended the pane inside its handler
    ::SetWindowTextW(input, L"");
    ::SetFocus(input);
}

void CChatPane::PlacePopup(afx::CWindow popup, int buttonId, int dx, int dy) {
    // Does nothing if the popup does not exist or is already showing.
    if (!popup.IsWindow() || popup.IsVisible()) return;
    const RECT b = Item(buttonId).WindowRect();
    const RECT own = popup.WindowRect();
    const int w = own.right - own.left, h = own.bottom - own.top;
    // Centred on the button and placed just above it: a button from 400 to 420 with a 220-wide
    // popup gives x = 410 - 110 = 300.
    int x = (b.left + b.right) / 2 - w / 2;
    const int screen = ::GetSystemMetrics(SM_CXFULLSCREEN);
    // Only the right edge is kept on screen.
    if (x + w > screen) x = screen - w;
    popup.Move(x + dx, b.top - h + dy, w, h, true);
    popup.ShowWindow(SW_SHOW);
}

// The quick message popup sits 28 pixels left of centre and 5 pixels higher.
void CChatPane::OnQuickMsgButton(UINT) { PlacePopup(quickMsg_, IDC_QUICK_MSG, -28, -5); }

void CChatPane::OnEmotionButton(UINT) { PlacePopup(emotion_, IDC_EMOTION, 0, 0); }
