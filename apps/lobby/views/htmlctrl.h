// The lobby's page control: a child window that shows web pages in the
// system's browser control where an HTML engine renders them, and
// otherwise fetches a page over HTTP and shows its title, text and links
// (the text view, chosen once at creation and logged once per process).
// Every navigation, a clicked link included, passes OnBeforeNavigate2, so
// "app:" addresses become commands for the lobby and never load. Also
// FetchPageText, the lobby's small text reader.
//
// UI thread only. The text view's pages are fetched on worker threads; a
// worker hands its page to the window that asked for it while that window
// exists, and frees it either way, so a window that is gone leaves nothing
// behind.
#pragma once

#include "afx/afx.h"
#include "lobby/web.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BrowserHost;

class CHtmlCtrl : public afx::CWnd {
public:
    CHtmlCtrl();
    ~CHtmlCtrl() override;

    // How pages are shown; set before Create. Auto: the browser control
    // where an HTML engine renders, else the text view.
    enum class View { Auto, Browser, Text };
    // What new controls start with (tests host the browser control here,
    // where it has no engine, to drive its events).
    inline static View defaultView = View::Auto;
    View view = defaultView;
    // Where the choice of the text view and refused commands are reported
    // (a log line); may be empty.
    std::function<void(const std::string&)> log;

    // A visible child (control id 0) at the rectangle of the parent.
    bool Create(HWND parent, const RECT& rect);
    // Starts a navigation: app commands run, other addresses load.
    void Navigate(const std::wstring& url);
    // No script error boxes or other dialogs of the page (the browser only).
    void SetSilent(bool silent);
    bool IsSilent() const;
    // True when the browser control shows the pages, false for the text view.
    bool ShowsBrowser() const { return browser_ != nullptr; }
    // True when the navigation is cancelled (an "app:" address).
    virtual bool OnBeforeNavigate2(const std::wstring& url);
    virtual void OnAppCommand(const std::wstring& text);

    // 1: the page may show scroll bars.
    int hostFlag = 0;
    // The document host flags the browser shows the page with: never a
    // border, scroll bars only with the host flag.
    DWORD HostInfoFlags() const;

    // The text view's page (empty in the browser).
    const lobby::PageText& Page() const { return page_; }
    // The page shown or being loaded.
    std::wstring Url() const;
    bool Loading() const { return loading_; }
    // What a click on the link's line does.
    void ClickLink(std::size_t index);

    // A right-button press is swallowed (no context menu); keys go to the
    // page first, so Tab and Enter work in its forms.
    bool PreTranslateMessage(MSG& msg) override;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CHtmlCtrl> messageMap;

private:
    void OpenBrowser();
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnRButtonDown(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    LRESULT OnPageLoaded(WPARAM generation, LPARAM page);
    int LinkAt(POINT p) const;
    static std::u16string U16(const std::wstring& s);

    std::wstring url_;
    lobby::PageText page_;
    bool loading_ = false;
    WPARAM generation_ = 0;  // of the navigation whose page is awaited
    std::vector<RECT> linkRects_;
    std::unique_ptr<BrowserHost> browser_;
};

// Reads the body of an http or https page on a worker thread, its lines
// each ended by CR LF (empty on any failure), and sends it to `window` as
// `message` (lParam: the text's std::wstring, valid during the call) while
// the window exists. Without a window the text is read and dropped, for a
// request whose answer nobody uses. Returns at once.
void FetchPageText(const std::wstring& url, HWND window = nullptr, UINT message = 0);

// Pages being fetched or on their way to their windows (for tests).
int PageFetchesInFlight();
