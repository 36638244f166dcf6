#include "chat_app.h"

#include "vel2d.h"

#include <commctrl.h>
#include <objbase.h>

namespace {
CChatApp g_app;
}  // namespace

CChatApp& ChatApp() { return g_app; }

bool CChatApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), 0xFF};
    ::InitCommonControlsEx(&controls);
    ::LoadLibraryW(L"RICHED20.DLL");  // the output's "RichEdit20W" class; kept for the process
    return afx::CWinApp::InitInstance();
}

void CChatApp::PaneCreated() {
    if (++paneCount_ != 1) return;
    // Uninitialise later only what this call initialised.
    comStarted_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    vel2d_init(0);
}

void CChatApp::PaneDestroyed() {
    if (paneCount_ <= 0 || --paneCount_ != 0) return;
    vel2d_uninit();
    if (comStarted_) ::CoUninitialize();
    comStarted_ = false;
}
