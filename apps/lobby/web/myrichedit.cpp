/*
 * Builds the message pane by appending parts at the end of its text. Each part is written where
 * the text ends and is then formatted as a link or in its colour. Each link is recorded twice: by
 * its text in links_ for its address, and by its character range in linkRanges_. On a
 * left-button-up, OnLink finds the recorded link under the pointer, or else reads the control's
 * range, looks the text up and hands only web addresses to openLink.
 */
#include "myrichedit.h"

#include "lobby/message_markup.h"
#include "lobby/web.h"
#include "picture_object.h"

#include <richedit.h>
#include <richole.h>
#include <windowsx.h>

#include <algorithm>

namespace {

// 200 twips are 10 points.
constexpr LONG kTextHeightTwips = 200;

std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

using Map = afx::MessageMap<CMyRichEdit>;
const Map CMyRichEdit::messageMap{&afx::CWnd::messageMap, {
    Map::On(WM_RBUTTONDOWN, &CMyRichEdit::OnRButtonDown),
    Map::ReflectedNotify(EN_LINK, &CMyRichEdit::OnLink),
}};

void CMyRichEdit::SetDefaults() {
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_COLOR | CFM_SIZE;
    cf.crTextColor = kDefaultColour;
    cf.yHeight = kTextHeightTwips;
    Send(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    Send(EM_SETREADONLY, TRUE);
    Send(EM_SETEVENTMASK, 0, ENM_LINK);
    Send(EM_SETBKGNDCOLOR, 0, RGB(255, 255, 255));
}

LONG CMyRichEdit::TextLength() const {
    // Code page 1200 is UTF-16, so the count is in UTF-16 characters.
    GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, 1200};
    return static_cast<LONG>(Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how)));
}

void CMyRichEdit::AppendMessage(const std::wstring& text, COLORREF colour, bool lineBreak, bool link,
                                const std::wstring& url, bool withIcon) {
    // A message that comes before the control exists is dropped.
    if (!IsWindow()) return;
    if (withIcon) {
        // The icon goes at the end as it stands, and the text follows it on
        // its line: no line break before either.
        InsertSystemIcon();
        lineBreak = false;
    }
    if (colour == kUseDefault) colour = kDefaultColour;
    if (link) {
        // links_ is keyed by text alone, so a later link with the same text replaces the earlier
        // address.
        links_[text] = url.empty() ? text : url;
        InsertPart(text, colour, lineBreak, true);
        return;
    }
    // SplitMessage decides the parts and which of them carries the line break; markup links keep
    // their own addresses.
    for (const lobby::MessagePart& part : lobby::SplitMessage(std::u16string(text.begin(), text.end()), lineBreak)) {
        const std::wstring shown = Wide(part.text);
        if (part.link) links_[shown] = Wide(part.url);
        InsertPart(shown, colour, part.lineBreak, part.link);
    }
}


void CMyRichEdit::InsertPart(const std::wstring& text, COLORREF colour, bool lineBreak, bool link) {
    LONG at = TextLength();
    CHARRANGE range{at, at};
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof cf;
    // A break goes only after existing text, so the first message starts on the pane's first line.
    if (lineBreak && at > 0) {
        Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"\n"));
        // The break takes the format before it: never a link's.
        range = {at, -1};
        Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        cf.dwMask = CFM_LINK;
        Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        // The break adds a character, so the length is read again and the text goes after it.
        at = TextLength();
        range = {at, at};
    }
    if (text.empty()) return;
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    // {at, -1} selects from the insert point to the end, which is the text just put in.
    range = {at, -1};
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    // Plain text takes its colour and never the link effect of text before it.
    cf.dwMask = link ? CFM_LINK : CFM_COLOR | CFM_LINK;
    cf.dwEffects = link ? CFE_LINK : 0;
    cf.crTextColor = colour;
    Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    // The current length is the link's end. Because parts are only appended, linkRanges_ stays in
    // text order, which the binary search in LinkAt needs.
    if (link) linkRanges_.push_back({at, TextLength(), text});
    // Clears the selection. The posted SB_BOTTOM then scrolls to the last line once the control
    // handles it.
    range = {-1, -1};
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    Post(WM_VSCROLL, SB_BOTTOM);
}

bool CMyRichEdit::InsertSystemIcon() {
    // With no icon nothing is inserted, yet AppendMessage still drops the line break.
    if (!systemIcon) return false;
    IRichEditOle* ole = nullptr;
    if (!Send(EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole)) || !ole) return false;
    const LONG at = TextLength();
    CHARRANGE range{at, at};
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    bool inserted = false;
    IOleClientSite* site = nullptr;
    ole->GetClientSite(&site);
    // The object comes with one reference, and it is released here whatever InsertObject answers.
    if (IOleObject* picture = CreatePictureObject(systemIcon)) {
        REOBJECT object{};
        object.cbStruct = sizeof object;
        object.cp = REO_CP_SELECTION;
        object.poleobj = picture;
        object.polesite = site;
        object.dvaspect = DVASPECT_CONTENT;
        inserted = SUCCEEDED(ole->InsertObject(&object));
        picture->Release();
    }
    // The site and the OLE interface are released on every path once the interface has been
    // obtained.
    if (site) site->Release();
    ole->Release();
    return inserted;
}

std::wstring CMyRichEdit::LinkUrl(const std::wstring& text) const {
    const auto it = links_.find(text);
    return it == links_.end() ? std::wstring() : it->second;
}

LONG CMyRichEdit::CharAt(POINTL point) const {
    LONG at = static_cast<LONG>(Send(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point)));
    // The control may answer with the nearer edge: a point on the right half
    // of a character gives the next one, which starts right of the point or
    // on the next line.
    if (at > 0) {
        POINTL start{};
        Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&start), at);
        // For example, a point on the right half of character 5 may be answered with 6; character
        // 6 starts right of the point, so 5 is taken.
        if (start.y > point.y || start.x > point.x) --at;
    }
    return at;
}

const CMyRichEdit::LinkRange* CMyRichEdit::LinkAt(LONG at, const CHARRANGE& within) const {
    // For example, with adjacent links [4,8) and [8,12), upper_bound finds the first link starting
    // past `at`, and the one before it holds `at` when `at` < to: 7 gives the first link and 9 the
    // second.
    if (at < within.cpMin || at >= within.cpMax) return nullptr;
    const auto after = std::upper_bound(linkRanges_.begin(), linkRanges_.end(), at,
                                        [](LONG cp, const LinkRange& r) { return cp < r.from; });
    if (after == linkRanges_.begin()) return nullptr;
    const LinkRange& r = *std::prev(after);
    return at < r.to ? &r : nullptr;
}

LRESULT CMyRichEdit::OnLink(NMHDR& header) {
    const auto& notice = reinterpret_cast<const ENLINK&>(header);
    if (notice.msg != WM_LBUTTONUP) return 0;
    CHARRANGE range = notice.chrg;
    // An empty or reversed range has no text to read.
    if (range.cpMax <= range.cpMin) return 0;
    std::wstring text;
    // A hit replaces the control's range, which may span two adjacent links, with the single link
    // under the pointer.
    if (const LinkRange* hit = LinkAt(CharAt({GET_X_LPARAM(notice.lParam), GET_Y_LPARAM(notice.lParam)}), range)) {
        range = {hit->from, hit->to};
        text = hit->text;
    } else {
        // One extra character leaves room for the terminator that EM_GETTEXTRANGE writes; the
        // string is then cut to the count it returns.
        text.assign(static_cast<std::size_t>(range.cpMax - range.cpMin) + 1, L'\0');
        TEXTRANGEW tr{range, text.data()};
        const LRESULT n = Send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    range.cpMin = range.cpMax;
    // The link is selected and the selection is then collapsed to its end, leaving the caret after
    // the link.
    Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    if (text.empty()) return 0;
    const std::wstring url = LinkUrl(text);
    if (url.empty()) return 0;
    // An address that IsWebAddress rejects is logged and never reaches openLink.
    if (!lobby::IsWebAddress(std::u16string(url.begin(), url.end()))) {
        if (log) log("refused to open a message link that is no web address");
        return 0;
    }
    if (openLink) openLink(url);
    return 0;
}

LRESULT CMyRichEdit::OnRButtonDown(WPARAM, LPARAM) {
    // Focus comes first, and the control's own right-click handling follows.
    SetFocus();
    return Default();
}
