/*
 * Holds the one application object and drives its life: RunApplication calls InitInstance, then
 * Run's message loop, then ExitInstance. Each message Run takes from the queue is first offered to
 * PreTranslateMessage, which walks the target's windows outward, before it is translated and
 * dispatched. SplitCommandLine breaks a command line into arguments by quote and backslash rules,
 * and ParseCommandLine passes each one after the program name to a CCommandLineInfo, with a
 * leading slash or dash stripped from switches.
 */
#include "afx/app.h"

#include <string>
#include <vector>

namespace afx {

namespace {
// Set by the first CWinApp constructed and cleared only by that object's destructor; later objects
// never take its place.
CWinApp* g_app = nullptr;
}

void CCommandLineInfo::ParseParam(const wchar_t*, bool, bool) {}

std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine) {
    std::vector<std::wstring> args;
    if (!commandLine) return args;
    const wchar_t* p = commandLine;
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };

    // The program name: up to the closing quote, or the first blank; no escapes.
    std::wstring name;
    if (*p == L'"') {
        for (++p; *p && *p != L'"'; ++p) name += *p;
        if (*p) ++p;
    } else {
        for (; *p && !blank(*p); ++p) name += *p;
    }
    args.push_back(name);

    for (;;) {
        while (blank(*p)) ++p;
        if (!*p) break;
        std::wstring arg;
        bool quoted = false;
        while (*p && (quoted || !blank(*p))) {
            size_t backslashes = 0;
            // Backslashes count specially only before a quote: three then a quote give one
            // backslash and a literal quote, two give one backslash and toggle quoting; before any
            // other character all are kept.
            while (*p == L'\\') {
                ++backslashes;
                ++p;
            }
            if (*p == L'"') {
                arg.append(backslashes / 2, L'\\');
                if (backslashes % 2) {
                    arg += L'"';  // an escaped quote
                    ++p;
                } else if (quoted && p[1] == L'"') {
                    arg += L'"';  // two quotes inside quotes: one literal quote
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                arg.append(backslashes, L'\\');
                // After the backslashes may come the end or a blank outside quotes, which end the
                // argument instead of joining it.
                if (*p && (quoted || !blank(*p))) arg += *p++;
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

void ParseCommandLine(const wchar_t* commandLine, CCommandLineInfo& info) {
    const std::vector<std::wstring> args = SplitCommandLine(commandLine);
    for (size_t i = 1; i < args.size(); ++i) {
        const wchar_t* param = args[i].c_str();
        const bool isSwitch = param[0] == L'/' || param[0] == L'-';
        // The last flag is true only for the final argument: for prog a /b the calls are (a,
        // false, false) then (b, true, true).
        info.ParseParam(isSwitch ? param + 1 : param, isSwitch, i + 1 == args.size());
    }
}

CWinApp::CWinApp() {
    if (!g_app) g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

int CWinApp::Run() {
    MSG msg;
    for (;;) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // GetMessage gives 0 on WM_QUIT, whose wParam carries the exit code, and -1 on failure.
        if (got == 0) {
            exitCode_ = static_cast<int>(msg.wParam);
            return exitCode_;
        }
        if (got < 0) {
            exitCode_ = -1;
            return exitCode_;
        }
        if (!PreTranslateMessage(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

bool CWinApp::PreTranslateMessage(MSG& msg) { return WalkPreTranslate(msg); }

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const { afx::ParseCommandLine(::GetCommandLineW(), info); }

CWinApp* App() { return g_app; }

int RunApplication() {
    CWinApp* app = App();
    if (!app) return -1;
    if (app->InitInstance()) {
        app->Run();
    } else if (CWnd* main = MainWnd(); main && main->Handle()) {
        ::DestroyWindow(main->Handle());
        // The destroyed main window posted a quit message; take it away.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    // Run's code is dropped; ExitInstance's result is what RunApplication returns.
    return app->ExitInstance();
}

// Without an application object the window walk still runs, so windows can pre-translate their
// messages.
bool PreTranslate(MSG& msg) {
    CWinApp* app = App();
    return app ? app->PreTranslateMessage(msg) : WalkPreTranslate(msg);
}

}  // namespace afx
