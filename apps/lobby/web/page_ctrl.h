// The page control of one page kind: its "app:" commands are taken only
// when that kind of page may give them; others are logged and dropped.
#pragma once

#include "htmlctrl.h"

#include <string>

class CPageCtrl : public CHtmlCtrl {
public:
    explicit CPageCtrl(int pageKind) : pageKind_(pageKind) {}
    int PageKind() const { return pageKind_; }

    void OnAppCommand(const std::wstring& text) override;

private:
    int pageKind_;
};
