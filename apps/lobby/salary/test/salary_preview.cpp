// Shows the salary dialog or the new-player guide until it is closed, for
// looking at (scripts/screenshot):
//   salary_preview figures|grades|claimed|guide [STEP]
#include "dskin.h"
#include "salarydlg.h"
#include "testkit/window_test.h"
#include "yindaodlg.h"

#include <string>

namespace {

// The first character decides the argument's use: one starting with a digit sets the guide step,
// and any other non-switch argument sets the variant. A later argument of the same kind replaces
// an earlier one.
class PreviewArgs : public afx::CCommandLineInfo {
public:
    std::wstring variant = L"figures";
    int step = 1;
    void ParseParam(const wchar_t* param, bool isSwitch, bool isLast) override {
        CCommandLineInfo::ParseParam(param, isSwitch, isLast);
        if (isSwitch) return;
        if (param[0] >= L'0' && param[0] <= L'9') step = _wtoi(param);
        else variant = param;
    }
};

// Answers a claim at once as successful through MarkClaimed and shows tips in a message box. Its
// user id is nonzero, so MayClaimSalary's user check passes.
class PreviewOwner : public ISalaryOwner {
public:
    CSalaryDlg* dialog = nullptr;
    std::int64_t SalaryUserId() const override { return 10001; }
    void SendSalaryGetReq() override {
        if (dialog) dialog->MarkClaimed();  // as the server's answer 0 would
    }
    void ShowSalaryTip(const std::wstring& text) override { ::MessageBoxW(nullptr, text.c_str(), L"提示", MB_OK); }
    void StopSalaryBlink() override {}
};

class PreviewApp : public afx::CWinApp {
public:
    // Loads the skin before any dialog is made. Variant "guide" runs the guide modally at the
    // given step. Any other variant shows the salary dialog: "claimed" marks last week claimed,
    // and "grades" opens on the grade page.
    bool InitInstance() override {
        PreviewArgs args;
        ParseCommandLine(args);
        dsLoadSkin((testkit::ModuleDir() + L"\\resource\\skin").c_str(), 0);

        if (args.variant == L"guide") {
            CYindaoDlg guide;
            guide.step = args.step;
            guide.DoModal();
        } else {
            PreviewOwner owner;
            CSalaryDlg dialog(owner);
            owner.dialog = &dialog;
            dialog.Create(nullptr);
            const std::int64_t claimed = args.variant == L"claimed" ? 1 : 0;
            // This week's salary is worked out from 12000 experience by the same lobby rule that
            // the dialog exposes.
            dialog.SetSalaryInfo({3, 1200, 800, claimed}, {12000, 1600, dialog.GetSalaryForExp(12000), 0}, L"测试玩家");
            if (args.variant == L"grades") dialog.ShowPage(CSalaryDlg::kGradePage);
            dialog.CenterWindow();
            dialog.Show(true);
            MSG msg;
            // Pumps messages only while the dialog is visible, so the loop ends once closing hides
            // the modeless dialog, and Destroy follows.
            while (dialog.IsVisible() && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
                if (afx::WalkPreTranslate(msg)) continue;
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            dialog.Destroy();
        }
        dsExitSkin();
        return false;  // nothing more to run
    }
};

PreviewApp app;

}  // namespace
