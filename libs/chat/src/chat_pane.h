// The chat pane: a child dialog (template 3001) with the output, the input
// line, the Send, quick-message and emotion buttons, their two popups, and
// the open questions ("asks") whose options are links in the output. The
// exports forward to its members; everything runs on its UI thread.
#pragma once

#include "afx/controls.h"
#include "afx/dialog.h"
#include "chat.h"
#include "popups.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// The input line: leaves Enter, Tab and Escape to itself, and Enter acts as Send.
class CChatInputEdit : public afx::CEdit {
public:
    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CChatInputEdit> messageMap;

private:
    LRESULT OnGetDlgCode(WPARAM, LPARAM);
    LRESULT OnKeyDown(WPARAM key, LPARAM);
};

struct AskRecord {
    int id = 0;
    LONG promptStart = 0;
    LONG promptEnd = 0;  // before the line break
    AskCallback callback = nullptr;
    void* user = nullptr;
    std::vector<std::pair<LONG, LONG>> options;
};

class CChatPane : public afx::CDialog {
public:
    CChatPane();
    ~CChatPane() override;

    // The pane behind a handle: a pane window of this library on the calling thread, else null.
    static CChatPane* Lookup(HWND hwnd);
    // Creates the window as a child of parent; the object then deletes itself with its window.
    bool CreatePane(HWND parent, int controlId);

    void HideInput(bool hide);
    void GetInputRaw(wchar_t* buffer, int bytes) const;
    int GetInputLine(wchar_t* buffer, unsigned short capacity) const;
    void SetInputText(const wchar_t* text);
    void InsertInputText(const wchar_t* text);
    void OutputText(const wchar_t* text, bool newline, COLORREF colour, const LOGFONTW* font);
    void OutputChat(int kind, int flag, const wchar_t* name, const wchar_t* text);
    void ClearOutput();
    int Ask(const wchar_t* prompt, const wchar_t* const* options, AskCallback callback, void* user, COLORREF colour);
    void CancelAsk(int id);
    void LayoutControls(int width, int height);

    // Output text beyond this many characters drops whole lines from the top
    // until kOutputKeep are left.
    static constexpr LONG kOutputCap = 60000;
    static constexpr LONG kOutputKeep = 45000;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CChatPane> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void DoDataExchange(afx::DataExchange& dx) override;
    void PostNcDestroy() override;

private:
    LRESULT OnSize(WPARAM, LPARAM size);
    LRESULT OnDestroy(WPARAM, LPARAM);
    void OnSend(UINT);
    void OnClearContent(UINT);
    void OnQuickMsgButton(UINT);
    void OnEmotionButton(UINT);
    LRESULT OnOutputLink(NMHDR& header);
    LRESULT OnOutputMsgFilter(NMHDR& header);

    LONG OutputLength() const { return output_.GetTextLength(); }
    // Appends text at the end and gives it the format; returns the new length.
    LONG Append(const std::wstring& text, CHARFORMAT2W format);
    void ScrollToEnd() const { output_.Post(WM_VSCROLL, SB_BOTTOM); }
    void TrimOutput();
    void PlacePopup(afx::CWindow popup, int buttonId, int dx, int dy);

    bool ready_ = false;
    bool inputHidden_ = false;
    bool ownsItself_ = false;
    std::map<int, AskRecord> asks_;
    int nextAskId_ = 0;
    int backgroundColor_;
    CQuickMsgDlg quickMsg_;
    CEmotionWnd emotion_;
    afx::CRichEditCtrl output_;
    CChatInputEdit input_;
};
