// The lobby's page control: a child window that fetches a page over HTTP
// and shows its title, text and links. Every navigation, a clicked link
// included, passes OnBeforeNavigate2, so "app:" addresses become commands
// for the lobby and never load. Also FetchPageText, the lobby's small
// synchronous text reader.
//
// UI thread only; a page is fetched on a worker thread and handed back by a
// posted message (dropped with its result when the window is gone).
#pragma once

#include "afx/afx.h"
#include "lobby/web.h"

#include <cstdint>
#include <string>
#include <vector>

class CHtmlCtrl : public afx::CWnd {
public:
    CHtmlCtrl() = default;
    ~CHtmlCtrl() override;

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
    LRESULT OnPageLoaded(WPARAM, LPARAM);
    int LinkAt(POINT p) const;
    static std::u16string U16(const std::wstring& s);

    std::wstring url_;
    lobby::PageText page_;
    bool loading_ = false;
    std::uint32_t generation_ = 0;
    std::vector<RECT> linkRects_;
};

// The body of an http or https page, its lines each ended by CR LF; empty
// on any failure. Blocks the caller (at most a few seconds).
std::wstring FetchPageText(const std::wstring& url);
