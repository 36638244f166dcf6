#include "chat_app.h"

#include "afx/str.h"
#include "vel2d.h"

#include <commctrl.h>
#include <algorithm>
#include <objbase.h>

namespace {
CChatApp g_app;
constexpr DWORD kIniText = 260;
// A count from the file beyond this is taken as this: a list is never longer.
constexpr int kMaxIniEntries = 1000;
}  // namespace

CChatApp& ChatApp() { return g_app; }

std::vector<std::wstring> ReadIniList(const wchar_t* iniFile, const wchar_t* section, const wchar_t* keyPattern) {
    std::vector<std::wstring> list;
    if (!iniFile) return list;
    const int count = std::min(static_cast<int>(::GetPrivateProfileIntW(section, L"count", 0, iniFile)), kMaxIniEntries);
    for (int i = 0; i < count; ++i) {
        const std::wstring key = afx::Format(keyPattern, i);
        wchar_t text[kIniText] = {};
        ::GetPrivateProfileStringW(section, key.c_str(), L"", text, kIniText, iniFile);
        std::wstring entry = afx::Trim(text);
        if (!entry.empty()) list.push_back(std::move(entry));
    }
    return list;
}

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
