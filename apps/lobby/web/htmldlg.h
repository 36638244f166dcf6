// The page dialog: one web page in a modal dialog, sized, titled and
// skinned by its page kind (registration, recharge, the player's record,
// partner login, ...). A kind past the table keeps the template and shows
// no page.
//
// UI thread only. Callers set the page kind and the address, run it
// modally and drop it.
#pragma once

#include "afx/afx.h"
#include "page_ctrl.h"

#include <functional>
#include <memory>
#include <string>

class CHtmlDlg : public afx::CDialog {
public:
    explicit CHtmlDlg(HWND parent = nullptr);
    ~CHtmlDlg() override;

    void SetUrl(const std::wstring& url) { url_ = url; }
    const std::wstring& Url() const { return url_; }
    int pageKind = 0;
    std::function<void(const std::string&)> log;

    // The page control; null for a kind past the table.
    CPageCtrl* Page() { return page_.get(); }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CHtmlDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}  // Enter does not close the page

private:
    std::wstring url_ = L"about:blank";
    std::unique_ptr<CPageCtrl> page_;
};
