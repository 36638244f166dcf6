// A suite of the lobby's windows under the skin kit, with a stand-in for the
// lobby main window (made once for the suite) as the program's main window.
#pragma once

#include "afx/wnd.h"
#include "dskin.h"
#include "testkit/window_test.h"

#include <gtest/gtest.h>

template <class MainWindow>
class SkinnedSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dsLoadSkin((testkit::ModuleDir() + L"\\resource\\skin").c_str(), 0);
        main_ = new MainWindow;
        main_->Create();
        afx::SetMainWnd(main_);
    }
    static void TearDownTestSuite() {
        afx::SetMainWnd(nullptr);
        delete main_;
        main_ = nullptr;
        dsExitSkin();
    }

    static inline MainWindow* main_ = nullptr;
};
