/*
 * Classifies each app: command with its prefix put back, and passes it on only when the page kind
 * may give it; other commands are logged and dropped.
 */
#include "page_ctrl.h"

#include "lobby/web_links.h"

void CPageCtrl::OnAppCommand(const std::wstring& text) {
    const lobby::AppCommand command = lobby::ClassifyNavigation(u"app:" + std::u16string(text.begin(), text.end()));
    if (!lobby::PageMayCommand(pageKind_, command)) {
        if (log) log("refused a page command of page kind " + std::to_string(pageKind_));
        return;
    }
    CHtmlCtrl::OnAppCommand(text);
}
