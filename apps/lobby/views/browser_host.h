// The system's web browser control hosted in a window of ours: its client
// site, in-place site and frame, the document host's UI handler (host
// flags, no context menu) and the sink of its navigation events, written
// from the control's public COM interfaces.
//
// UI thread only: the control is apartment-threaded and calls back on the
// thread that opened it, from inside that thread's message loop.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <memory>
#include <string>

class BrowserHost {
public:
    struct Handlers {
        // Before each navigation (the page's own links included); true
        // cancels it.
        std::function<bool(const std::wstring& url)> beforeNavigate;
        // The document host flags (DOCHOSTUIFLAG_...) the page is shown with.
        std::function<DWORD()> hostFlags;
        // Every event the control fires, by its dispatch id (for the probe).
        std::function<void(DISPID)> event;
    };

    // The control in-place active over the whole client area of `window`;
    // null with the reason in `why` when it cannot be created or activated.
    static std::unique_ptr<BrowserHost> Open(HWND window, Handlers handlers, std::string* why);
    ~BrowserHost();
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    bool Navigate(const std::wstring& url);
    // No script error boxes or other dialogs of the page.
    void SetSilent(bool silent);
    bool IsSilent() const;
    // After the host window's size has changed.
    void FitToWindow();
    // Keys for the page (Tab and Enter in its forms) before the dialog's own
    // handling; true when the page took the key.
    bool TranslateKey(MSG& msg);
    // Whether the control holds a document (an engine has shown a page).
    bool HasDocument() const;
    // The address of the page shown or being loaded.
    std::wstring LocationUrl() const;

    class Site;

private:
    explicit BrowserHost(Site* site);
    Site* site_;
};

// Whether an HTML engine is there to render pages, asked without creating a
// document (under Wine, creating one without its engine installed would
// start the engine's installer). Decided once per process.
bool HtmlEngineAvailable(std::string* why = nullptr);
