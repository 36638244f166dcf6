/*
 * Sets the page dialog up from the table entry for its pageKind: size, title, skin, and a
 * CPageCtrl inside it that then goes to the set address. A kind the table lacks gets the common
 * skin and no page.
 */
#include "htmldlg.h"

#include "dskin.h"
#include "lobby/web_links.h"
#include "res/web_resource.h"

#include <algorithm>

using Map = afx::MessageMap<CHtmlDlg>;
const Map CHtmlDlg::messageMap{&afx::CDialog::messageMap, {}};

CHtmlDlg::CHtmlDlg(HWND parent) : CDialog(IDD_HTML_DIALOG, parent) {}

CHtmlDlg::~CHtmlDlg() = default;

BOOL CHtmlDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    afx::CWindow paper = Item(IDC_HTML_PAPER);
    paper.Enable(false);
    const lobby::PageKind* kind = lobby::FindPageKind(pageKind);
    if (kind) {
        const int w = kind->width, h = kind->height;
        Resize(w, h);
        SetText(std::wstring(kind->title, kind->title + std::char_traits<char16_t>::length(kind->title)));
        const std::u16string skin = kind->skin;
        dsSkinWindow(m_hWnd, DS_KIND_DIALOG, std::wstring(skin.begin(), skin.end()).c_str(), 1);
        // The page starts below the skin's caption when that is taller.
        RECT inside{};
        dsGetClientRect(m_hWnd, &inside);
        // For example, a table top of 20 and a skin whose client area starts at 30 put the page at
        // 30.
        const int top = std::max<int>(kind->top, inside.top);
        page_ = std::make_unique<CPageCtrl>(pageKind);
        page_->log = log;
        page_->hostFlag = kind->scrollBars ? 1 : 0;
        page_->Create(m_hWnd, RECT{kind->left, top, w - kind->rightInset, h - kind->bottomInset});
        // The paper's top is one pixel above the page's top, but never above 14. Its height
        // shrinks by as much as the page starts below 15; a top of 30 gives h - 60.
        if (kind->paperStatic) paper.Move(5, std::max(14, top - 1), w - 10, h - 45 - std::max(0, top - 15));
    } else {
        dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"commondialog", 1);
    }
    dsSkinWindow(Item(IDCANCEL), DS_KIND_BUTTON, L"commonbutton", 0);
    dsSkinWindow(paper, DS_KIND_STATIC, L"paperstatic", 0);
    if (page_) {
        page_->SetSilent(true);
        page_->Navigate(url_);
    }
    CenterWindow();
    return TRUE;
}
