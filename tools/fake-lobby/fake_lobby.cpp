#include "fake_lobby.h"

#include "crypto/login_cipher.h"
#include "protocol/notice_messages.h"
#include "protocol/salary_messages.h"
#include "protocol/session_messages.h"
#include "wirepack/wirepack.h"
#include "wishlink/launch_marker.h"
#include "wishlink/wish_window.h"

#include <ws2tcpip.h>

#include <algorithm>

using namespace wishlink;

namespace {

constexpr wchar_t kClass[] = L"FakeLobbyWindow";

// Serializes one message into a frame and copies GetLength bytes out of the writer's buffer.
Bytes Encode(const protocol::CMD_base& m) {
    wirepack::MsgRef<wirepack::IMsgWriter> w(wirepack::NewMsgWriter());
    m.ToWriter(w.get());
    w->Serialize();
    const auto* p = static_cast<const std::uint8_t*>(w->GetBuffer());
    return Bytes(p, p + w->GetLength());
}

}  // namespace

// The window gets `this` as its create parameter so Proc can find the object. The child's
// rectangle is what SendHandshake passes as the lobby's area. WSAStartup here is what allows the
// later socket calls, and the destructor pairs it with WSACleanup.
FakeLobby::FakeLobby() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hbrBackground = ::CreateSolidBrush(RGB(0x16, 0x42, 0x7f));
    wc.lpszClassName = kClass;
    ::RegisterClassW(&wc);
    window_ = ::CreateWindowExW(0, kClass, L"测试大厅", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 30, 1000, 700, nullptr,
                                nullptr, wc.hInstance, this);
    child_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 60, 300, 500, window_, nullptr, nullptr,
                               nullptr);
    ::ShowWindow(window_, SW_SHOW);
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
}

// A wish program still running is ended with exit code 99, and the destructor waits up to 5
// seconds for it.
FakeLobby::~FakeLobby() {
    if (lobby_ != INVALID_SOCKET) ::closesocket(lobby_);
    if (process_) {
        if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_, 99);
            ::WaitForSingleObject(process_, 5000);
        }
        ::CloseHandle(process_);
    }
    if (window_) ::DestroyWindow(window_);
    ::WSACleanup();
}

// Messages before WM_NCCREATE see a null self and go to DefWindowProc. Each WM_COPYDATA becomes a
// Record of its code, the sender from wParam and its payload, and TRUE is returned to the sender.
// WM_DESTROY clears window_ so the destructor and Vanish do not destroy it again.
LRESULT CALLBACK FakeLobby::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<FakeLobby*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_COPYDATA && self) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        Record r{std::uint32_t(cds->dwData), reinterpret_cast<HWND>(wParam), {}};
        if (const auto bytes = CopyDataBytes(*cds)) r.payload.assign(bytes->begin(), bytes->end());
        self->received_.push_back(std::move(r));
        return TRUE;
    }
    if (message == WM_DESTROY && self) self->window_ = nullptr;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The lobby server.

bool FakeLobby::SendFrame(const Bytes& frame) {
    // send may take only part of the buffer, so the loop resends the rest until all is written or
    // the socket fails.
    std::size_t done = 0;
    while (done < frame.size()) {
        const int n = ::send(lobby_, reinterpret_cast<const char*>(frame.data()) + done, int(frame.size() - done), 0);
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// A frame is a 4-byte big-endian length and then that many bytes, and the returned frame keeps the
// prefix. For example, an inbox of 00 00 00 03 61 62 63 64 yields a 7-byte frame and leaves 64 for
// the next call. With ms 0 it only takes what has already arrived.
bool FakeLobby::ReadFrame(Bytes& frame, DWORD ms) {
    const DWORD until = ::GetTickCount() + ms;
    for (;;) {
        if (inbox_.size() >= 4) {
            const std::uint32_t n = (std::uint32_t(inbox_[0]) << 24) | (inbox_[1] << 16) | (inbox_[2] << 8) | inbox_[3];
            if (inbox_.size() >= 4 + std::size_t(n)) {
                frame.assign(inbox_.begin(), inbox_.begin() + 4 + n);
                inbox_.erase(inbox_.begin(), inbox_.begin() + 4 + n);
                return true;
            }
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(lobby_, &set);
        // Once the deadline has passed, the unsigned difference wraps to a negative long, which is
        // clamped to 0 so select just polls.
        const long left = std::max(0L, long(until - ::GetTickCount()));
        timeval tv{left / 1000, (left % 1000) * 1000};
        if (::select(0, &set, nullptr, nullptr, &tv) <= 0) return false;
        char buffer[4096];
        const int got = ::recv(lobby_, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        inbox_.insert(inbox_.end(), buffer, buffer + got);
    }
}

// The login first asks for a token, then sends the password as a proof made from that token.
// Frames that do not parse as the expected reply are skipped until 5 seconds pass with nothing
// read. The credentials are kept only when the result is 0.
bool FakeLobby::LobbyLogin(std::uint16_t port, const std::u16string& account, const std::u16string& password) {
    if (lobby_ != INVALID_SOCKET) ::closesocket(lobby_);  // a change of account
    lobby_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(lobby_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    if (!SendFrame(Encode(protocol::CMD_TokenReq{}))) return false;
    Bytes frame;
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    protocol::CMD_TokenRsp token;
    while (ReadFrame(frame, 5000)) {
        if (r->Parse(frame.data()) && token.FromReader(r.get())) break;
    }
    protocol::CMD_LoginReq login;
    login.strAccount = account;
    login.strPassword = crypto::MakePasswordProof(password, std::uint32_t(token.nServerToken));
    login.nToken = token.nServerToken;
    if (!SendFrame(Encode(login))) return false;
    protocol::CMD_Login_Rsp rsp;
    while (ReadFrame(frame, 5000)) {
        if (r->Parse(frame.data()) && rsp.FromReader(r.get())) {
            if (rsp.nResult != 0) return false;
            userId_ = rsp.info.userId;
            sessionToken_ = rsp.nSessionToken;
            account_ = account;
            password_ = password;
            return true;
        }
    }
    return false;
}

// The reply is not read here; it reaches the wish program later through Pump and Forward.
void FakeLobby::RequestWallet() {
    protocol::CMD_FundAgentMoneyInfoReq req;
    req.nUserId = userId_;
    SendFrame(Encode(req));
}

// Only the wallet reply and the task-finished reply are passed on, and every other frame is
// dropped. Each wallet list entry keeps its currency and amount with an empty third field.
void FakeLobby::Forward(const Bytes& frame) {
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    if (!r->Parse(frame.data())) return;
    if (r->GetId() == protocol::CMD_FundAgentMoneyInfoRsp::kId) {
        protocol::CMD_FundAgentMoneyInfoRsp m;
        if (!m.FromReader(r.get())) return;
        WishMoneyLists lists;
        for (const auto& e : m.wallet) lists.first.push_back({e.currency, e.amount, u""});
        for (const auto& e : m.wallet2) lists.second.push_back({e.currency, e.amount, u""});
        Send(WISH_CD_FUND_MONEY, EncodeMoney(lists));
    } else if (r->GetId() == protocol::CMD_TaskFinshRsp::kId) {
        protocol::CMD_TaskFinshRsp m;
        if (!m.FromReader(r.get())) return;
        Send(WISH_CD_TASK_FINISHED, EncodeTaskFinished({m.nTaskId, m.nGoalId, m.nFinished, m.nProgress, m.nFinal}));
    }
}

// Drains every complete frame already received without waiting.
void FakeLobby::Pump() {
    if (lobby_ == INVALID_SOCKET) return;
    Bytes frame;
    while (ReadFrame(frame, 0)) Forward(frame);
}

// ---------------------------------------------------------------------------
// The wish program.

bool FakeLobby::Launch(const std::wstring& exe, const std::wstring& arguments) {
    // The path is quoted so spaces survive, and the program starts in its own folder.
    std::wstring command = L"\"" + exe + L"\" " + arguments;
    const std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return false;
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
    tid_ = pi.dwThreadId;
    ::CloseHandle(pi.hThread);
    ::WaitForInputIdle(process_, 10000);
    // Polls for the wish window in steps of a fifth of the interval, five times as often as
    // kFindWishRetries, and stops early once the process has ended.
    for (int i = 0; i <= kFindWishRetries * 5 && !wish_; ++i) {
        wish_ = FindWishWindowOnce(pid_, tid_);
        if (!wish_ && ::WaitForSingleObject(process_, kFindWishIntervalMs / 5) != WAIT_TIMEOUT) break;
    }
    return wish_ != nullptr;
}

bool FakeLobby::Dock() { return wish_ && ::SetParent(wish_, window_) != nullptr; }

// Returns -1 if nothing was launched or the process is still running after ms. While waiting it
// keeps dispatching messages and pumping.
int FakeLobby::WaitExit(DWORD ms) {
    if (!process_) return -1;
    WaitFor([&] { return ::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }, ms);
    DWORD code = 0;
    if (::WaitForSingleObject(process_, 0) != WAIT_OBJECT_0 || !::GetExitCodeProcess(process_, &code)) return -1;
    return int(code);
}

// Succeeds only when the record is delivered and the wish window answers nonzero. The sender
// defaults to the lobby window.
bool FakeLobby::Send(std::uint32_t code, const Bytes& payload, HWND sender) {
    LRESULT result = 0;
    return SendWishRecord(wish_, sender ? sender : window_, code, payload, 10000, &result) && result != 0;
}

bool FakeLobby::SendArgs(std::uint32_t code, std::uint32_t w0, std::uint32_t w1) {
    return Send(code, EncodeArgs({{w0, w1, 0, 0}}));
}

// The window handles go first, then the login text, whose password is encrypted to hex, or left
// empty if that fails.
bool FakeLobby::SendHandshake(int netType, int loginType) {
    if (!SendArgs(WISH_CD_LOBBY_WINDOW, HandleWord(std::uintptr_t(window_)), HandleWord(std::uintptr_t(child_))))
        return false;
    WishLogin login;
    login.userId = userId_;
    login.password = crypto::EncryptToHex(password_).value_or(u"");
    login.token = sessionToken_;
    login.account = account_;
    login.netType = netType;
    login.loginType = loginType;
    return Send(WISH_CD_LOGIN, EncodeText(FormatLoginText(login)));
}

// Each matching record adds 1, since the comparison converts to 0 or 1.
std::size_t FakeLobby::CountOf(std::uint32_t code) const {
    std::size_t n = 0;
    for (const Record& r : received_) n += r.code == code;
    return n;
}

// With INFINITE, left stays 20 and the wait never times out. Each turn waits at most 20 ms for
// input, dispatches everything queued, then pumps the lobby socket.
bool FakeLobby::WaitFor(const std::function<bool()>& done, DWORD ms) {
    const DWORD until = ::GetTickCount() + ms;
    while (!done()) {
        const long left = ms == INFINITE ? 20 : long(until - ::GetTickCount());
        if (left <= 0) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(std::min<long>(left, 20)), QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        Pump();
    }
    return true;
}

// Destroys the lobby window so tests can see how the wish program handles the lobby vanishing.
void FakeLobby::Vanish() {
    if (window_) ::DestroyWindow(window_);
    window_ = nullptr;
}

namespace {

// Carries the wanted process and size into EnumWindows and the match back out.
struct SizedSearch {
    DWORD pid;
    int width, height;
    HWND found;
};

// Returning FALSE stops the enumeration at the first visible top-level window of that process with
// exactly that outer size.
BOOL CALLBACK OnSizedWindow(HWND h, LPARAM l) {
    auto& s = *reinterpret_cast<SizedSearch*>(l);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    RECT r{};
    ::GetWindowRect(h, &r);
    if (pid != s.pid || !::IsWindowVisible(h) || r.right - r.left != s.width || r.bottom - r.top != s.height) return TRUE;
    s.found = h;
    return FALSE;
}

}  // namespace

HWND FakeLobby::VisibleWishWindow(int width, int height) const {
    SizedSearch s{pid_, width, height, nullptr};
    ::EnumWindows(&OnSizedWindow, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The clicks are posted, so this returns before the window handles them. The point is half the
// outer size, taken as client coordinates.
bool FakeLobby::ClickWishWindow(int width, int height) {
    const HWND found = VisibleWishWindow(width, height);
    if (!found) return false;
    const LPARAM middle = MAKELPARAM(width / 2, height / 2);
    ::PostMessageW(found, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    ::PostMessageW(found, WM_LBUTTONUP, 0, middle);
    return true;
}
