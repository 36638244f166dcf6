// The lobby's right-hand pane: its page on top and the system message pane
// below. A child dialog of the main window (template 150).
//
// UI thread only.
#pragma once

#include "afx/afx.h"
#include "myrichedit.h"
#include "page_ctrl.h"

#include <functional>
#include <string>

class CRightFrame : public afx::CDialogEx {
public:
    static constexpr RECT kPageRect{0, 0, 234, 475};
    static constexpr RECT kPaneRect{1, 510, 1 + 232, 510 + 105};

    CRightFrame();
    ~CRightFrame() override;

    // Set before Create: the system icon's file and the first page.
    std::wstring iconPath;
    std::wstring firstPage = L"about:blank";
    // Where a clicked message link goes, and log lines; set before Create.
    std::function<void(const std::wstring&)> openLink;
    std::function<void(const std::string&)> log;

    CMyRichEdit& Pane() { return pane_; }
    CPageCtrl& Page() { return page_; }
    HBITMAP SystemIcon() const { return icon_; }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CRightFrame> messageMap;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(afx::DataExchange& dx) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnPaneLink(NMHDR&) { return 0; }

    CPageCtrl page_;
    CMyRichEdit pane_;
    HBITMAP icon_ = nullptr;
};

// Loads the rich edit control's library once per process.
bool LoadRichEdit();
