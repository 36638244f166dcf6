/*
 * Builds the right-hand frame. The constructor loads the rich edit library before the template's
 * pane is created. OnInitDialog creates the page, loads the system icon from iconPath, places the
 * message pane and sets it up with the frame's callbacks, skins the frame and opens firstPage. The
 * frame deletes the icon when it is destroyed; the pane only borrows it.
 */
#include "rightframe.h"

#include "afx/str.h"
#include "dskin.h"
#include "lobby/web_links.h"
#include "res/web_resource.h"

using Map = afx::MessageMap<CRightFrame>;
const Map CRightFrame::messageMap{&afx::CDialogEx::messageMap, {
    // The pane handles its links itself.
    Map::Notify(EN_LINK, IDC_MESSAGE_PANE, &CRightFrame::OnPaneLink),
}};

bool LoadRichEdit() {
    // The static local loads the library on the first call only; later calls report that first
    // result.
    static const HMODULE module = ::LoadLibraryW(L"riched20.dll");
    return module != nullptr;
}

CRightFrame::CRightFrame() : afx::CDialogEx(IDD_RIGHT_FRAME), page_(lobby::kPageRightFrame) { LoadRichEdit(); }

CRightFrame::~CRightFrame() {
    if (icon_) ::DeleteObject(icon_);
}

void CRightFrame::DoDataExchange(afx::DataExchange& dx) { dx.Control(IDC_MESSAGE_PANE, pane_); }

BOOL CRightFrame::OnInitDialog() {
    afx::CDialogEx::OnInitDialog();
    page_.log = log;
    page_.Create(m_hWnd, kPageRect);
    icon_ = static_cast<HBITMAP>(::LoadImageW(nullptr, iconPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!icon_) {
        const std::wstring text = afx::Format(L"导入图片%s失败!", iconPath.c_str());
        ::MessageBoxW(m_hWnd, text.c_str(), L"图片导入", MB_OK | MB_ICONERROR);
    }
    pane_.Move(kPaneRect.left, kPaneRect.top, kPaneRect.right - kPaneRect.left, kPaneRect.bottom - kPaneRect.top);
    pane_.SetDefaults();
    pane_.systemIcon = icon_;
    pane_.openLink = openLink;
    pane_.log = log;
    dsSkinWindow(m_hWnd, DS_KIND_CHILD_DIALOG, L"transdialog", 1);
    page_.Navigate(firstPage);
    ::HideCaret(pane_);
    return TRUE;
}
