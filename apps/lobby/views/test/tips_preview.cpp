// Shows one variant of the tip dialog until it is closed, for looking at
// (scripts/screenshot): tips_preview notice|twolines|question|okcaption|nomoney|myqn
#include "tipsdlg.h"

#include "dskin.h"
#include "preview_args.h"
#include "testkit/window_test.h"

#include <string>

namespace {

class PreviewApp : public afx::CWinApp {
public:
    bool InitInstance() override {
        // With no variant given, or one not matched below, the last branch shows the plain notice
        // with only the second line set.
        afx_test::PreviewArgs args(L"notice");
        ParseCommandLine(args);
        // The skin is loaded before the dialog is made, so DoModal draws it skinned; dsExitSkin
        // releases it only after the dialog has closed.
        dsLoadSkin((testkit::ModuleDir() + L"\\resource\\skin").c_str(), 0);

        CTipsDlg dialog;
        if (args.variant == L"twolines") {
            // Mode 1 with a countdown of 5 shows both lines and the seconds left.
            dialog.mode = 1;
            dialog.countdown = 5;
            dialog.SetLine1(L"恭喜您，报名成功！");
            dialog.SetLine2(L"比赛开始前请不要离开大厅");
        } else if (args.variant == L"question") {
            dialog.mode = 2;
            dialog.SetLine1(L"确定要退出这场比赛吗？");
            dialog.SetLine2(L"退赛后报名费将退还到您的账户");
        } else if (args.variant == L"okcaption") {
            dialog.okCaption = L"注册";
            dialog.SetLine2(L"游客不能参加此比赛，请先注册账号");
        } else if (args.variant == L"nomoney") {
            // The link-button variants set only skin, size and mode, so their lines stay empty.
            dialog.SetSkin(L"nomoneytipsdialog");
            dialog.width = 469;
            dialog.height = 323;
        } else if (args.variant == L"myqn") {
            dialog.SetSkin(L"myqndialog");
            dialog.mode = 3;
            dialog.width = 469;
            dialog.height = 300;
        } else {
            dialog.SetLine2(L"您已成功退出比赛，报名费已退还");
        }
        dialog.DoModal();
        dsExitSkin();
        return false;  // nothing more to run
    }
};

PreviewApp app;

}  // namespace
