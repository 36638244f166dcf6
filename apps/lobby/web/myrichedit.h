// The system message pane: a read-only rich edit that the lobby appends
// messages to (colours, links written in the message markup, the system
// icon in front). A click on a link hands its address to the opener, which
// opens web addresses only. The pane keeps where each link lies, since the
// control runs two adjacent links of one format together into one range.
//
// UI thread only. Routes control 1140 of the right-hand frame.
#pragma once

#include "afx/afx.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CMyRichEdit : public afx::CWnd {
public:
    static constexpr COLORREF kDefaultColour = RGB(90, 90, 90);
    static constexpr COLORREF kUseDefault = static_cast<COLORREF>(-1);

    // Appends one message: `colour` (kUseDefault for grey), a line break
    // before it unless the pane is empty, the whole text a link to `url`
    // (the text itself when empty) or else read for markup, the system icon
    // first. Markup links keep their own addresses.
    void AppendMessage(const std::wstring& text, COLORREF colour, bool lineBreak, bool link = false,
                       const std::wstring& url = L"", bool withIcon = false);
    // The look the pane starts with: grey 10-point text, read-only, link
    // notices on, white background.
    void SetDefaults();

    // The picture put before messages with the icon (not owned); none: no picture.
    HBITMAP systemIcon = nullptr;
    // Opens a clicked link's address (web addresses only reach it), and
    // takes a line about a refused one.
    std::function<void(const std::wstring&)> openLink;
    std::function<void(const std::string&)> log;

    // The address a link text leads to (empty when unknown).
    std::wstring LinkUrl(const std::wstring& text) const;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CMyRichEdit> messageMap;

private:
    // One link's characters [from, to) and its text, the key of links_.
    struct LinkRange {
        LONG from = 0, to = 0;
        std::wstring text;
    };

    void InsertPart(const std::wstring& text, COLORREF colour, bool lineBreak, bool link);
    bool InsertSystemIcon();
    LONG TextLength() const;
    // True for an empty pane or one whose text ends a line.
    // The character under a point of the client area.
    LONG CharAt(POINTL point) const;
    // The link holding character `at` inside `within`; null when none.
    const LinkRange* LinkAt(LONG at, const CHARRANGE& within) const;
    LRESULT OnLink(NMHDR& header);
    LRESULT OnRButtonDown(WPARAM, LPARAM);

    std::map<std::wstring, std::wstring> links_;
    std::vector<LinkRange> linkRanges_;  // in text order
};
