// A library with an application object of its own, as chat.dll is: its
// strings and templates come from its own instance, its windows are routed
// by its own copy of the framework.
#include "afx/app.h"
#include "afx/dialog.h"
#include "afx/dll.h"
#include "afx/str.h"

#include <cwchar>

#define IDS_LIBRARY_TEXT 7001
#define IDD_LIBRARY_PANEL 7002
#define PROBE_API extern "C" __declspec(dllexport)

namespace {

class LibraryApp : public afx::CWinApp {
public:
    bool InitInstance() override {
        ++initCount;
        return afx::CWinApp::InitInstance();
    }
    int initCount = 0;
};
LibraryApp g_app;

class Panel : public afx::CDialog {
public:
    Panel() : CDialog(IDD_LIBRARY_PANEL) {}

protected:
    void PostNcDestroy() override { delete this; }
};

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) { return afx::DllMainEntry(instance, reason); }

PROBE_API int probe_init_count(void) { return g_app.initCount; }

PROBE_API int probe_load_string(wchar_t* out, int capacity) {
    const std::wstring text = afx::LoadStr(IDS_LIBRARY_TEXT);
    if (!out || capacity <= static_cast<int>(text.size())) return 0;
    wcscpy_s(out, static_cast<size_t>(capacity), text.c_str());
    return static_cast<int>(text.size());
}

PROBE_API HWND probe_create_panel(HWND parent) {
    auto* panel = new Panel;
    if (panel->Create(parent)) return panel->Handle();
    delete panel;
    return nullptr;
}

PROBE_API int probe_routes(HWND window) { return afx::CWnd::FromHandle(window) != nullptr; }
