#include "htmlctrl.h"

#include "dskin.h"
#include "lobby_messages.h"
#include "text/ansi.h"

#include <windowsx.h>

#include <memory>
#include <thread>

namespace {

constexpr UINT WM_PAGE_LOADED = WM_APP + 0x31;
constexpr DWORD kFetchTimeoutMs = 5000;
constexpr COLORREF kInk = RGB(0x23, 0x34, 0x4d);
constexpr COLORREF kLink = RGB(0x2b, 0x6c, 0xc4);
constexpr int kMargin = 10;

// A fetched page on its way back to the UI thread.
struct LoadedPage {
    std::uint32_t generation;
    lobby::PageText page;
};

std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

const wchar_t* ClassName() {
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

HFONT SkinFont(const wchar_t* name) {
    HFONT f = dsGetFont(name);
    return f ? f : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

using Map = afx::MessageMap<CHtmlCtrl>;
const Map CHtmlCtrl::messageMap{&afx::CWnd::messageMap, {
    Map::On(WM_PAINT, &CHtmlCtrl::OnPaint),
    Map::On(WM_LBUTTONDOWN, &CHtmlCtrl::OnLButtonDown),
    Map::On(WM_RBUTTONDOWN, &CHtmlCtrl::OnRButtonDown),
    Map::On(WM_SETCURSOR, &CHtmlCtrl::OnSetCursor),
    Map::On(WM_PAGE_LOADED, &CHtmlCtrl::OnPageLoaded),
}};

CHtmlCtrl::~CHtmlCtrl() {
    if (IsWindow()) {
        // Pages still on their way are dropped with the window.
        MSG msg;
        while (::PeekMessageW(&msg, m_hWnd, WM_PAGE_LOADED, WM_PAGE_LOADED, PM_REMOVE))
            delete reinterpret_cast<LoadedPage*>(msg.lParam);
    }
}

bool CHtmlCtrl::Create(HWND parent, const RECT& rect) {
    return CreateEx(0, ClassName(), L"", WS_CHILD | WS_VISIBLE, rect, parent, 0);
}

void CHtmlCtrl::Navigate(const std::wstring& url) {
    if (OnBeforeNavigate2(url)) return;
    url_ = url;
    page_ = {};
    linkRects_.clear();
    const std::uint32_t generation = ++generation_;
    if (!lobby::IsWebAddress(U16(url))) {  // about:blank and the like: an empty page
        loading_ = false;
        Invalidate();
        return;
    }
    loading_ = true;
    Invalidate();
    const HWND window = m_hWnd;
    std::thread([window, url, generation] {
        afx::HttpOptions options;
        options.timeoutMs = kFetchTimeoutMs;
        options.maxBodyBytes = lobby::kMaxPageBytes;
        const afx::HttpResponse r = afx::HttpGet(url, options);
        auto* loaded = new LoadedPage{generation, {}};
        if (r.ok() && r.status == 200) loaded->page = lobby::ParsePage(r.body);
        else loaded->page.title = u"无法显示该网页";
        if (!::PostMessageW(window, WM_PAGE_LOADED, 0, reinterpret_cast<LPARAM>(loaded))) delete loaded;
    }).detach();
}

std::u16string CHtmlCtrl::U16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

bool CHtmlCtrl::OnBeforeNavigate2(const std::wstring& url) {
    const lobby::AppCommand command = lobby::ClassifyNavigation(U16(url));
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
    Navigate(Wide(lobby::ResolveLink(U16(url_), page_.links[index].href)));
}

LRESULT CHtmlCtrl::OnPageLoaded(WPARAM, LPARAM lParam) {
    std::unique_ptr<LoadedPage> loaded(reinterpret_cast<LoadedPage*>(lParam));
    if (!loaded || loaded->generation != generation_) return 0;  // a later navigation won
    page_ = std::move(loaded->page);
    loading_ = false;
    Invalidate();
    return 0;
}

LRESULT CHtmlCtrl::OnPaint(WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client = ClientRect();
    TRIVERTEX v[2] = {{0, 0, 0xFF00, 0xFF00, 0xFF00, 0}, {client.right, client.bottom, 0xE800, 0xF000, 0xFA00, 0}};
    GRADIENT_RECT g{0, 1};
    ::GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
    ::SetBkMode(dc, TRANSPARENT);
    RECT r{kMargin, kMargin, client.right - kMargin, client.bottom - kMargin};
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
        RECT measure = r;
        ::DrawTextW(dc, body.c_str(), -1, &measure, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        const int bodyHeight = measure.bottom - measure.top;
        ::DrawTextW(dc, body.c_str(), -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        r.top += bodyHeight + 4;
        ::SetTextColor(dc, kLink);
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
    POINT p;
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    ::SetCursor(::LoadCursorW(nullptr, LinkAt(p) >= 0 ? IDC_HAND : IDC_ARROW));
    return TRUE;
}

std::wstring FetchPageText(const std::wstring& url) {
    if (!lobby::IsWebAddress(std::u16string(url.begin(), url.end()))) return {};
    afx::HttpOptions options;
    options.timeoutMs = kFetchTimeoutMs;
    options.maxBodyBytes = lobby::kMaxPageBytes;
    const afx::HttpResponse r = afx::HttpGet(url, options);
    if (!r.ok() || r.status != 200) return {};
    std::string result;
    std::string_view body = r.body;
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
}
