/*
 * Runs the lobby's page control in one of two modes, fixed when the window is created. OpenBrowser
 * either gives the window a BrowserHost, whose BeforeNavigate2 handler sends "app:" addresses to
 * OnAppCommand, or leaves browser_ empty so the control draws pages itself. In the text view,
 * Navigate resets the page, stamps it with a generation number shared by all controls, and passes
 * the HTTP fetch to FetchForWindow. That worker sends the parsed page back through a registered
 * message, and OnPageLoaded keeps it only while the generation still matches. OnPaint lays out the
 * title, body and links and records each link's line in linkRects_, which clicks and the cursor
 * use.
 */
#include "htmlctrl.h"

#include "browser_host.h"
#include "dskin.h"
#include "lobby_messages.h"
#include "text/ansi.h"

#include <mshtmhst.h>
#include <windowsx.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr DWORD kFetchTimeoutMs = 5000;
constexpr COLORREF kInk = RGB(0x23, 0x34, 0x4d);
constexpr COLORREF kLink = RGB(0x2b, 0x6c, 0xc4);
constexpr int kMargin = 10;

// A message of its own, so a page never reaches a window of another kind.
UINT PageLoadedMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"LobbyPageLoaded");
    return message;
}

// Raised before a worker starts and lowered only after its result is destroyed and its
// SendMessageW has returned, so zero means no worker can still reach a window.
std::atomic<int> g_fetchesInFlight{0};

// Runs fetch on a worker thread and sends its result to the window (lParam:
// the result, valid during the call) while the window exists; the worker
// owns the result and frees it either way.
template <class Result>
void FetchForWindow(HWND window, UINT message, WPARAM tag, std::function<Result()> fetch) {
    ++g_fetchesInFlight;
    std::thread([window, message, tag, fetch = std::move(fetch)] {
        {
            // Result lives on the worker's stack and SendMessageW blocks until the handler
            // returns, so lParam stays valid for the whole call and the handler may move from it;
            // if the window is gone the send fails and nothing reads it.
            Result result = fetch();
            // A null window, FetchPageText's default, builds the result and drops it without any
            // message.
            if (window) ::SendMessageW(window, message, tag, reinterpret_cast<LPARAM>(&result));
        }
        --g_fetchesInFlight;
    }).detach();
}

afx::HttpResponse GetPage(const std::wstring& url) {
    afx::HttpOptions options;
    options.timeoutMs = kFetchTimeoutMs;
    options.maxBodyBytes = lobby::kMaxPageBytes;
    return afx::HttpGet(url, options);
}

std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

const wchar_t* ClassName() {
    // Static initialisation runs the lambda once per process, even with several threads, so the
    // class is registered only on first use.
    static const wchar_t* name = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"LobbyPageControl";
        ::RegisterClassExW(&wc);
        return L"LobbyPageControl";
    }();
    return name;
}

// The text view's reason, logged for the first page control that has a log.
void ReportTextView(const std::function<void(const std::string&)>& log, const std::string& why) {
    // At most one line is logged per process; a control with an empty log returns before setting
    // the flag, leaving the report to a later control that has one.
    static bool reported = false;
    if (reported || !log) return;
    reported = true;
    log("网页以文字显示: " + why);
}

HFONT SkinFont(const wchar_t* name) {
    HFONT f = dsGetFont(name);
    return f ? f : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

using Map = afx::MessageMap<CHtmlCtrl>;
const Map CHtmlCtrl::messageMap{&afx::CWnd::messageMap, {
    Map::On(WM_SIZE, &CHtmlCtrl::OnSize),
    Map::On(WM_DESTROY, &CHtmlCtrl::OnDestroy),
    Map::On(WM_PAINT, &CHtmlCtrl::OnPaint),
    Map::On(WM_LBUTTONDOWN, &CHtmlCtrl::OnLButtonDown),
    Map::On(WM_RBUTTONDOWN, &CHtmlCtrl::OnRButtonDown),
    Map::On(WM_SETCURSOR, &CHtmlCtrl::OnSetCursor),
    Map::On(PageLoadedMessage(), &CHtmlCtrl::OnPageLoaded),
}};

CHtmlCtrl::CHtmlCtrl() = default;

CHtmlCtrl::~CHtmlCtrl() = default;

bool CHtmlCtrl::Create(HWND parent, const RECT& rect) {
    // OpenBrowser needs m_hWnd, so the browser is chosen only after the window exists, and view
    // must already be set.
    if (!CreateEx(0, ClassName(), L"", WS_CHILD | WS_VISIBLE, rect, parent, 0)) return false;
    OpenBrowser();
    return true;
}

void CHtmlCtrl::OpenBrowser() {
    std::string why;
    // Text returns without logging; Browser skips the engine check and always tries the host; Auto
    // tries it only when an engine is found and logs why otherwise.
    if (view == View::Text || (view == View::Auto && !HtmlEngineAvailable(&why))) {
        if (view == View::Auto) ReportTextView(log, why);
        return;
    }
    BrowserHost::Handlers handlers;
    handlers.beforeNavigate = [this](const std::wstring& url) { return OnBeforeNavigate2(url); };
    handlers.hostFlags = [this] { return HostInfoFlags(); };
    browser_ = BrowserHost::Open(m_hWnd, std::move(handlers), &why);
    // Logged whatever the view; with browser_ still empty the control works as the text view.
    if (!browser_) ReportTextView(log, "the browser control: " + why);
}

DWORD CHtmlCtrl::HostInfoFlags() const {
    // hostFlag 0 gives NO3DBORDER | SCROLL_NO; any nonzero value drops SCROLL_NO so the page may
    // scroll.
    return hostFlag ? DOCHOSTUIFLAG_NO3DBORDER : DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
}

void CHtmlCtrl::SetSilent(bool silent) {
    if (browser_) browser_->SetSilent(silent);
}

bool CHtmlCtrl::IsSilent() const { return browser_ && browser_->IsSilent(); }

std::wstring CHtmlCtrl::Url() const { return browser_ ? browser_->LocationUrl() : url_; }

bool CHtmlCtrl::PreTranslateMessage(MSG& msg) {
    // Checked before the browser, so the press is swallowed in both views whatever window it
    // targets.
    if (msg.message == WM_RBUTTONDOWN) return true;
    return browser_ && browser_->TranslateKey(msg);
}

LRESULT CHtmlCtrl::OnSize(WPARAM, LPARAM) {
    if (browser_) browser_->FitToWindow();
    return 0;
}

LRESULT CHtmlCtrl::OnDestroy(WPARAM, LPARAM) {
    browser_.reset();  // closed while its window still exists
    return Default();
}

void CHtmlCtrl::Navigate(const std::wstring& url) {
    if (browser_) {
        browser_->Navigate(url);  // its BeforeNavigate2 event takes the "app:" addresses
        return;
    }
    // An "app:" address runs its command and leaves the page, url_ and generation untouched.
    if (OnBeforeNavigate2(url)) return;
    url_ = url;
    page_ = {};
    linkRects_.clear();
    // Numbered across all controls: a page never lands in a later window
    // that happens to get this one's handle.
    static std::atomic<WPARAM> navigations{0};
    // Each accepted navigation, a non-web one included, gets a new number, so any page still in
    // flight for this control is dropped when it arrives.
    generation_ = ++navigations;
    if (!lobby::IsWebAddress(U16(url))) {  // about:blank and the like: an empty page
        loading_ = false;
        Invalidate();
        return;
    }
    loading_ = true;
    Invalidate();
    // The lambda copies url; only m_hWnd and the generation tie the worker to this control.
    FetchForWindow<lobby::PageText>(m_hWnd, PageLoadedMessage(), generation_, [url] {
        const afx::HttpResponse r = GetPage(url);
        // A transport failure or any status but 200 yields a page with only a fixed title, so
        // loading always ends.
        if (r.ok() && r.status == 200) return lobby::ParsePage(r.body);
        lobby::PageText failed;
        failed.title = u"无法显示该网页";
        return failed;
    });
}

std::u16string CHtmlCtrl::U16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

bool CHtmlCtrl::OnBeforeNavigate2(const std::wstring& url) {
    const lobby::AppCommand command = lobby::ClassifyNavigation(U16(url));
    // Any kind other than NotApp cancels the navigation, even kinds OnAppCommand ignores.
    if (command.kind == lobby::AppCommandKind::NotApp) return false;
    OnAppCommand(Wide(command.text));
    return true;
}

void CHtmlCtrl::OnAppCommand(const std::wstring& text) {
    const lobby::AppCommand command = lobby::ClassifyNavigation(U16(L"app:" + text));
    HWND parent = ::GetParent(m_hWnd);
    HWND main = afx::MainWindow();
    switch (command.kind) {
    case lobby::AppCommandKind::Cancel:
        if (parent) ::PostMessageW(parent, WM_COMMAND, IDCANCEL, 0);
        break;
    case lobby::AppCommandKind::Login:
        // SendMessageW returns only after the main window has handled it, so the pointer to text
        // stays valid; the parent is closed only after that.
        if (main && ::IsWindow(main)) ::SendMessageW(main, WM_WEB_COMMAND, reinterpret_cast<WPARAM>(text.c_str()), 0);
        if (parent) ::PostMessageW(parent, WM_COMMAND, IDCANCEL, 0);
        break;
    case lobby::AppCommandKind::Forward:
        if (main && ::IsWindow(main)) ::SendMessageW(main, WM_WEB_COMMAND, reinterpret_cast<WPARAM>(text.c_str()), 0);
        break;
    default:
        break;
    }
}

void CHtmlCtrl::ClickLink(std::size_t index) {
    if (index >= page_.links.size()) return;
    // Resolved against url_, the page the link came from, and passed through Navigate, so "app:"
    // links run commands too.
    Navigate(Wide(lobby::ResolveLink(U16(url_), page_.links[index].href)));
}

LRESULT CHtmlCtrl::OnPageLoaded(WPARAM generation, LPARAM page) {
    // A null page or an older generation means a newer navigation started since this fetch; the
    // worker frees the page.
    if (!page || generation != generation_) return 0;  // a later navigation won
    page_ = std::move(*reinterpret_cast<lobby::PageText*>(page));
    loading_ = false;
    Invalidate();
    return 0;
}

LRESULT CHtmlCtrl::OnPaint(WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (browser_) {  // the browser's window covers it all
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    RECT client = ClientRect();
    TRIVERTEX v[2] = {{0, 0, 0xFF00, 0xFF00, 0xFF00, 0}, {client.right, client.bottom, 0xE800, 0xF000, 0xFA00, 0}};
    GRADIENT_RECT g{0, 1};
    ::GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
    ::SetBkMode(dc, TRANSPARENT);
    RECT r{kMargin, kMargin, client.right - kMargin, client.bottom - kMargin};
    // Rebuilt on every paint; links that do not fit keep an empty rectangle, which PtInRect never
    // hits.
    linkRects_.assign(page_.links.size(), RECT{});
    if (loading_) {
        ::SelectObject(dc, SkinFont(L"default"));
        ::SetTextColor(dc, kInk);
        ::DrawTextW(dc, L"正在载入...", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {
        if (!page_.title.empty()) {
            ::SelectObject(dc, SkinFont(L"title"));
            ::SetTextColor(dc, kInk);
            RECT t = r;
            const std::wstring title = Wide(page_.title);
            ::DrawTextW(dc, title.c_str(), -1, &t, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            r.top += 24;
        }
        ::SelectObject(dc, SkinFont(L"default"));
        ::SetTextColor(dc, kInk);
        const std::wstring body = Wide(page_.text);
        // Measured on a copy, because the drawing call needs the untouched rectangle and the
        // height places the links.
        RECT measure = r;
        ::DrawTextW(dc, body.c_str(), -1, &measure, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        const int bodyHeight = measure.bottom - measure.top;
        ::DrawTextW(dc, body.c_str(), -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        r.top += bodyHeight + 4;
        ::SetTextColor(dc, kLink);
        // Each link gets an 18-pixel row while its row would start above the bottom margin. With a
        // 300-pixel client, r runs from 10 to 290. After a title (top 34) and a 40-pixel body (top
        // 78), rows start at 78, 96 ... 276, so twelve links are drawn and the thirteenth, at 294,
        // is not.
        for (std::size_t i = 0; i < page_.links.size() && r.top < r.bottom; ++i) {
            const std::wstring text = Wide(page_.links[i].text.empty() ? page_.links[i].href : page_.links[i].text);
            RECT line{r.left, r.top, r.right, r.top + 18};
            ::DrawTextW(dc, text.c_str(), -1, &line, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            linkRects_[i] = line;
            r.top += 18;
        }
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

int CHtmlCtrl::LinkAt(POINT p) const {
    for (std::size_t i = 0; i < linkRects_.size(); ++i)
        if (::PtInRect(&linkRects_[i], p)) return static_cast<int>(i);
    return -1;
}

LRESULT CHtmlCtrl::OnLButtonDown(WPARAM, LPARAM lParam) {
    const int link = LinkAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    if (link >= 0) ClickLink(static_cast<std::size_t>(link));
    return 0;
}

LRESULT CHtmlCtrl::OnRButtonDown(WPARAM, LPARAM) { return 0; }  // no context menu

LRESULT CHtmlCtrl::OnSetCursor(WPARAM, LPARAM) {
    // FALSE leaves the cursor to the browser's own child windows.
    if (browser_) return FALSE;  // the browser's windows keep the page's own cursors
    POINT p;
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    ::SetCursor(::LoadCursorW(nullptr, LinkAt(p) >= 0 ? IDC_HAND : IDC_ARROW));
    return TRUE;
}

void FetchPageText(const std::wstring& url, HWND window, UINT message) {
    FetchForWindow<std::wstring>(window, message, 0, [url]() -> std::wstring {
        if (!lobby::IsWebAddress(std::u16string(url.begin(), url.end()))) return {};
        const afx::HttpResponse r = GetPage(url);
        if (!r.ok() || r.status != 200) return {};
        std::string result;
        std::string_view body = r.body;
        // Gives every line a CR LF ending: "a\nb\r\n" becomes "a\r\nb\r\n", and a last line with
        // no newline, "x", becomes "x\r\n".
        while (!body.empty()) {
            const std::size_t end = body.find('\n');
            std::string_view line = body.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            result.append(line);
            result += "\r\n";
            body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
        }
        const std::u16string wide = text::from_utf8(result);
        return std::wstring(wide.begin(), wide.end());
    });
}

int PageFetchesInFlight() { return g_fetchesInFlight; }
