// What the system's web browser control does here: prints whether an HTML
// engine is there, then hosts the control in a window of its own, navigates
// to an "app:" address, about:blank and an http address, and prints the
// control's events, whether it holds a document, the windows it made and
// any top-level window that appeared meanwhile on the desktop.
#include "browser_host.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// One top-level window at the moment of listing: handle, owning process, class and title.
struct Seen {
    HWND hwnd;
    DWORD pid;
    std::wstring cls, title;
};

std::vector<Seen> TopWindows() {
    std::vector<Seen> all;
    ::EnumWindows([](HWND w, LPARAM p) -> BOOL {
        Seen s{w, 0, std::wstring(256, L'\0'), std::wstring(256, L'\0')};
        ::GetWindowThreadProcessId(w, &s.pid);
        // The 256-character buffers are cut to the returned length, so a failed call leaves an
        // empty string.
        s.cls.resize(::GetClassNameW(w, s.cls.data(), 256));
        s.title.resize(::GetWindowTextW(w, s.title.data(), 256));
        reinterpret_cast<std::vector<Seen>*>(p)->push_back(s);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&all));
    return all;
}

void PrintChildren(HWND parent, int depth) {
    // Walks all children depth first, indenting two spaces per level.
    for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[128];
        ::GetClassNameW(c, cls, 128);
        RECT r;
        ::GetWindowRect(c, &r);
        std::printf("%*schild %ls visible=%d %ldx%ld\n", depth * 2, "", cls, ::IsWindowVisible(c), r.right - r.left,
                    r.bottom - r.top);
        PrintChildren(c, depth + 1);
    }
}

// Runs the thread's messages for a while (a probe, not a test).
void Pump(DWORD ms) {
    const DWORD end = ::GetTickCount() + ms;
    for (;;) {
        const DWORD now = ::GetTickCount();
        // The signed difference stays right when GetTickCount wraps: 16 ticks past end gives
        // 0xFFFFFFF0, which is -16 as LONG, so the loop stops.
        if (static_cast<LONG>(end - now) <= 0) break;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Unbuffered, so each line is out even if the control ends the process.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::string why;
    // Looks for this export in ntdll to tell whether the probe runs under Wine.
    std::printf("wine: %s\n", ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") ? "yes" : "no");
    HMODULE mshtml = ::LoadLibraryW(L"mshtml.dll");
    std::printf("mshtml.dll loads: %s (error %lu)\n", mshtml ? "yes" : "no", mshtml ? 0ul : ::GetLastError());
    if (mshtml) ::FreeLibrary(mshtml);
    const bool engine = HtmlEngineAvailable(&why);
    std::printf("engine available: %s %s\n", engine ? "yes" : "no", why.c_str());

    // --engine ends the probe after the engine lines.
    if (argc > 1 && std::string(argv[1]) == "--engine") return 0;
    std::set<HWND> before;
    // Windows present before the control exists, compared against at the end.
    for (const Seen& s : TopWindows()) before.insert(s.hwnd);

    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ProbeHost";
    ::RegisterClassW(&wc);
    HWND window = ::CreateWindowExW(0, L"ProbeHost", L"probe", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                    wc.hInstance, nullptr);
    std::vector<std::wstring> before2;
    BrowserHost::Handlers h;
    h.beforeNavigate = [](const std::wstring& url) {
        const bool app = url.rfind(L"app:", 0) == 0;
        std::printf("  BeforeNavigate2 %ls -> %s\n", url.c_str(), app ? "cancel" : "go on");
        return app;
    };
    h.hostFlags = [] {
        std::printf("  GetHostInfo asked\n");
        return DWORD(0x4 | 0x8);
    };
    h.event = [](DISPID id) { std::printf("  event %ld\n", static_cast<long>(id)); };
    auto host = BrowserHost::Open(window, h, &why);
    std::printf("host opened: %s %s\n", host ? "yes" : "no", host ? "" : why.c_str());
    if (host) {
        PrintChildren(window, 1);
        host->SetSilent(true);
        // Any argument other than --engine makes the last entry null, so the loop stops before the
        // local server address.
        for (const wchar_t* url : {L"app:cancle", L"about:blank", L"app:gourl:http://127.0.0.1/x",
                                   L"http://127.0.0.1:1/nothing.html",
                                   argc > 1 ? nullptr : L"http://127.0.0.1:8765/p.html"}) {
            if (!url) break;
            std::printf("Navigate2 %ls: %s\n", url, host->Navigate(url) ? "ok" : "failed");
            // Each navigation gets 1.5 seconds of message handling for its events before the
            // document check.
            Pump(1500);
            std::printf("  document: %s\n", host->HasDocument() ? "yes" : "no");
        }
        PrintChildren(window, 1);
        // The host is closed while its window still exists.
        host.reset();
        std::printf("host closed\n");
    }
    ::DestroyWindow(window);
    // Gives late windows time to appear or close before the final listing.
    Pump(300);
    // Lists only windows missing from the first snapshot, other than the probe's own, and marks
    // those of this process.
    for (const Seen& s : TopWindows())
        if (!before.count(s.hwnd) && s.hwnd != window)
            std::printf("new top-level window: pid %lu%s class %ls title %ls visible=%d\n", s.pid,
                        s.pid == ::GetCurrentProcessId() ? " (ours)" : "", s.cls.c_str(), s.title.c_str(),
                        ::IsWindowVisible(s.hwnd));
    std::printf("done\n");
    return 0;
}
