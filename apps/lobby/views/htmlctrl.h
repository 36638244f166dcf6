// The lobby's page control: a child window that fetches a page over HTTP
// and shows its title, text and links. Every navigation, a clicked link
// included, passes OnBeforeNavigate2, so "app:" addresses become commands
// for the lobby and never load. Also FetchPageText, the lobby's small text
// reader.
//
// UI thread only. Pages are fetched on worker threads; a worker hands its
// page to the window that asked for it while that window exists, and frees
// it either way, so a window that is gone leaves nothing behind.
#pragma once

#include "afx/afx.h"
#include "lobby/web.h"

#include <cstdint>
#include <string>
#include <vector>

class CHtmlCtrl : public afx::CWnd {
public:
    CHtmlCtrl() = default;

    // A visible child (control id 0) at the rectangle of the parent.
    bool Create(HWND parent, const RECT& rect);
    // Starts a navigation: app commands run, other addresses load.
    void Navigate(const std::wstring& url);
    // True when the navigation is cancelled (an "app:" address).
    virtual bool OnBeforeNavigate2(const std::wstring& url);
    virtual void OnAppCommand(const std::wstring& text);

    // 1: the page may show scroll bars (kept for the hosts that set it).
    int hostFlag = 0;

    const lobby::PageText& Page() const { return page_; }
    const std::wstring& Url() const { return url_; }
    bool Loading() const { return loading_; }
    // What a click on the link's line does.
    void ClickLink(std::size_t index);

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CHtmlCtrl> messageMap;

private:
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
};

// Reads the body of an http or https page on a worker thread, its lines
// each ended by CR LF (empty on any failure), and sends it to `window` as
// `message` (lParam: the text's std::wstring, valid during the call) while
// the window exists. Without a window the text is read and dropped, for a
// request whose answer nobody uses. Returns at once.
void FetchPageText(const std::wstring& url, HWND window = nullptr, UINT message = 0);

// Pages being fetched or on their way to their windows (for tests).
int PageFetchesInFlight();
