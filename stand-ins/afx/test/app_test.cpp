// The application object's life: start-up, message loop, shutdown.
#include "afx/afx.h"
#include "test_resource.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Posted from InitInstance and swallowed by PreTranslateMessage, so it never reaches the dialog;
// the first test expects exactly one sighting.
constexpr UINT kPing = WM_APP + 20;

class TestApp : public afx::CWinApp {
public:
    bool startOk = true;
    std::vector<std::string> steps;
    int pingsSeen = 0;
    // Created in InitInstance and made the main window; destroying it through the WM_APP + 21
    // message is what the first test expects to end the loop.
    afx::CDialog main{IDD_PROBE};

    bool InitInstance() override {
        steps.push_back("init");
        afx_test::LoadControls();
        if (!main.Create()) return false;
        afx::SetMainWnd(&main);
        // Both posts wait in the queue until the loop starts pumping, so a failed start must leave
        // neither one handled.
        main.Post(kPing);
        main.Post(WM_APP + 21);
        return startOk;
    }
    int ExitInstance() override {
        steps.push_back("exit");
        // Adding 100 shows that RunApplication returns ExitInstance's value; both tests expect
        // exactly 100, so the base returns 0 in these runs.
        return CWinApp::ExitInstance() + 100;
    }
    bool PreTranslateMessage(MSG& msg) override {
        if (msg.message == kPing) {
            ++pingsSeen;
            return true;
        }
        // Destroys the main window and still forwards the message to the base.
        if (msg.message == WM_APP + 21) ::DestroyWindow(msg.hwnd);
        return CWinApp::PreTranslateMessage(msg);
    }
};

TEST(Application, RunsInitLoopAndExitInOrder) {
    TestApp app;
    // Constructing the object is enough to make it the application.
    EXPECT_EQ(afx::App(), &app);
    EXPECT_EQ(afx::RunApplication(), 100);
    EXPECT_EQ(app.steps, (std::vector<std::string>{"init", "exit"}));
    EXPECT_EQ(app.pingsSeen, 1);
    EXPECT_EQ(app.main.Handle(), nullptr);
}

TEST(Application, FailedStartSkipsTheLoopButNotTheExit) {
    TestApp app;
    app.startOk = false;
    EXPECT_EQ(afx::RunApplication(), 100);
    EXPECT_EQ(app.steps, (std::vector<std::string>{"init", "exit"}));
    EXPECT_EQ(app.pingsSeen, 0);
    EXPECT_EQ(app.main.Handle(), nullptr);  // the main window is taken down
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // Drains the messages InitInstance posted so they cannot reach a later test on this thread.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(Application, OnlyTheFirstObjectIsTheApplication) {
    TestApp first;
    {
        TestApp second;
        // A second object neither replaces the first nor clears it when it is destroyed.
        EXPECT_EQ(afx::App(), &first);
    }
    EXPECT_EQ(afx::App(), &first);
}

}  // namespace
