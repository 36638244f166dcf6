// The command line of a preview program: its plain word names the variant
// to show.
#pragma once

#include "afx/app.h"

#include <string>

namespace afx_test {

class PreviewArgs : public afx::CCommandLineInfo {
public:
    explicit PreviewArgs(std::wstring fallback = {}) : variant(std::move(fallback)) {}
    void ParseParam(const wchar_t* param, bool isSwitch, bool isLast) override {
        CCommandLineInfo::ParseParam(param, isSwitch, isLast);
        if (!isSwitch) variant = param;
    }

    std::wstring variant;
};

}  // namespace afx_test
