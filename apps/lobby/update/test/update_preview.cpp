// Shows the game update dialog with a download that stays at a given
// percentage (or fails), for looking at (scripts/screenshot):
//   update_preview [PERCENT|fail]
#include "dskin.h"
#include "preview_args.h"
#include "updatedlg.h"
#include "testkit/window_test.h"

#include <string>

namespace {

// Reports the percentage, then waits until the process ends (or fails at once).
class StuckSystem : public GameUpdateSystem {
public:
    explicit StuckSystem(std::wstring variant) : variant_(std::move(variant)) {}
    int Update(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
               GameUpdateProgressFn progress, void* context) override {
        if (variant_ == L"fail") return -5;
        progress(context, _wtoi(variant_.c_str()), 100);
        ::Sleep(INFINITE);
        return -1;
    }
    std::optional<int> RunRenewer(const std::wstring&, const std::wstring&) override { return std::nullopt; }
    bool WriteVersion(const std::wstring&, const std::wstring&, const std::wstring&) override { return false; }

private:
    std::wstring variant_;
};

class PreviewApp : public afx::CWinApp {
public:
    bool InitInstance() override {
        afx_test::PreviewArgs args(L"40");
        ParseCommandLine(args);
        dsLoadSkin((testkit::ModuleDir() + L"\\resource\\skin").c_str(), 0);
        CUpdateDlg dialog(std::make_shared<StuckSystem>(args.variant));
        GameUpdateJob job;
        job.engine = L"ddz";
        job.gameName = L"斗地主";
        dialog.AddTask(job);
        dialog.DoModal();
        dsExitSkin();
        ::ExitProcess(0);  // the stuck worker goes with the process
    }
};

PreviewApp app;

}  // namespace
