// The reference of the lobby's start-up benchmark: the smallest program
// built and started the way the lobby is (the framework, the skin kit, one
// skinned dialog from a template).
#include "afx/afx.h"
#include "dskin.h"

namespace {

std::wstring ModuleDir() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    return dir.substr(0, dir.find_last_of(L'\\'));
}

class MinimalApp : public afx::CWinApp {
public:
    bool InitInstance() override {
        dsLoadSkin((ModuleDir() + L"\\resource\\skin").c_str(), 0);
        dialog_.Create(nullptr);
        dsSkinWindow(dialog_, 100, L"tipsdialog", 1);
        dialog_.Show(true);
        afx::SetMainWnd(&dialog_);
        return true;
    }
    int ExitInstance() override {
        dsExitSkin();
        return CWinApp::ExitInstance();
    }

private:
    afx::CDialog dialog_{100};
};

MinimalApp theApp;

}  // namespace
