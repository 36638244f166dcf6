#include "iocpss.h"

#include "library.h"
#include "zorvnet_impl.h"

#include "netbase/address.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using netbase::my_exception;
using netbase::scoped_lock;
using netbase::win_exception;
using zorvnet::log_line;

// ---- io_completion_port -------------------------------------------------

io_completion_port::io_completion_port()
    : m_port(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0)) {
    if (m_port == nullptr)
        throw win_exception("io_completion_port::io_completion_port()::CreateIoCompletionPort()",
                            static_cast<int>(GetLastError()));
}

io_completion_port::~io_completion_port() { CloseHandle(m_port); }

void io_completion_port::associate(SOCKET s, ULONG_PTR key) {
    if (CreateIoCompletionPort(reinterpret_cast<HANDLE>(s), m_port, key, 0) == nullptr)
        throw win_exception("io_completion_port::associate()::CreateIoCompletionPort()",
                            static_cast<int>(GetLastError()));
}

void io_completion_port::post_io_status(DWORD code, ULONG_PTR key, OVERLAPPED* record) {
    if (!PostQueuedCompletionStatus(m_port, code, key, record))
        throw win_exception("io_completion_port::post_io_status()::PostQueuedCompletionStatus()",
                            static_cast<int>(GetLastError()));
}

bool io_completion_port::get_io_status(OVERLAPPED_ENTRY* entries, ULONG max, ULONG* got, DWORD ms) {
    return GetQueuedCompletionStatusEx(m_port, entries, max, got, ms, FALSE) != FALSE;
}

// ---- timer thread -------------------------------------------------------

iocpss::timer_thread::timer_thread(iocpss* server) : thread("iocpss timer thread"), m_server(server) {}

iocpss::timer_thread::~timer_thread() {
    if (is_alive()) stop();
}

void iocpss::timer_thread::set_timer(std::int32_t id, std::uint32_t period_ms) {
    static const char* const where = "iocpss::timer_thread::set_timer()";
    if (period_ms < 1000 || period_ms % 1000 != 0) throw my_exception(where, "elapse不是1000的整数倍");
    if (is_alive()) throw my_exception(where, "timer线程已经启动，不能添加新的timer");
    m_schedule.set(id, period_ms);
}

void iocpss::timer_thread::start() {
    m_schedule.restart();
    thread::start(true);
}

void iocpss::timer_thread::stop() {
    m_stop.set();
    wait(INFINITE);
}

unsigned iocpss::timer_thread::run() {
    // Ticks are waits of one second, not readings of a clock.
    const auto next_tick = [this] {
        if (m_ticks != nullptr) return m_ticks->wait_tick(m_stop.handle());
        return WaitForSingleObject(m_stop.handle(), 1000) == WAIT_TIMEOUT;
    };
    while (next_tick()) {
        m_schedule.tick([this](std::int32_t id) {
            try {
                m_server->post(work_timer, static_cast<ULONG_PTR>(static_cast<std::intptr_t>(id)));
            } catch (const my_exception& e) {
                log_line(zorvnet::level_error, name() + "\r\n" + zorvnet::failure_text(e));
            }
        });
    }
    return 0;
}

// ---- workers ------------------------------------------------------------

namespace {
// The server whose worker the calling thread is, if any.
thread_local const iocpss* t_worker_of = nullptr;
}  // namespace

unsigned zorvnet_worker::run() {
    std::srand(GetTickCount() % 1000);
    t_worker_of = m_server;
    if (m_server->on_worker_start(name().c_str())) m_server->worker_loop();
    m_server->on_worker_end(name().c_str());
    return 0;
}

void iocpss::queue_turn(zorvnet_sock_impl* s) {
    s->add_ref();
    std::size_t waiting;
    {
        scoped_lock guard(&m_turns_lock);
        m_turns.push_back(s);
        waiting = m_turns.size();
    }
    // The worker that queued it takes the front next; a second one waiting
    // wants another worker, and one asleep on the port is woken for it.
    if (waiting < 2 || m_sleeping.load() == 0 || m_wake_posted.exchange(true)) return;
    try {
        post(work_wake, 0);
    } catch (const my_exception& e) {
        m_wake_posted = false;
        log_line(zorvnet::level_error, name() + "\r\n" + zorvnet::failure_text(e));
    }
}

void iocpss::drop_turns() {
    scoped_lock guard(&m_turns_lock);
    m_turns.clear();  // their objects go with the pool
}

zorvnet_sock_impl* iocpss::next_turn() {
    scoped_lock guard(&m_turns_lock);
    if (m_turns.empty()) return nullptr;
    zorvnet_sock_impl* s = m_turns.front();
    m_turns.pop_front();
    return s;
}

void iocpss::worker_loop() {
    const std::string who = zorvnet_worker::thread_name + std::string("[") +
                            std::to_string(GetCurrentThreadId()) + "]";
    OVERLAPPED_ENTRY entries[batch];
    unsigned turns = 0;  // taken from the turn queue since the port was looked at
    for (;;) {
        // Connections waiting their turn first; between them, every so
        // often, a look at the port without waiting; with none waiting, a
        // wait on the port. Under Wine a look that finds the port empty is
        // a server request of its own, so it is not made at every turn.
        if (turns < m_turns_between_polls) {
            if (zorvnet_sock_impl* s = next_turn()) {
                ++turns;
                try {
                    s->take_turn();
                } catch (...) {
                    log_line(zorvnet::level_error, who + "\r\n" + zorvnet::current_failure_text());
                }
                continue;
            }
        }
        turns = 0;
        bool idle;
        {
            scoped_lock guard(&m_turns_lock);
            idle = m_turns.empty();
        }
        ULONG got = 0;
        if (idle) ++m_sleeping;
        const bool ok = m_port.get_io_status(entries, batch, &got, idle ? INFINITE : 0);
        const DWORD error = ok ? 0 : GetLastError();
        if (idle) --m_sleeping;
        if (!ok && error == WAIT_TIMEOUT) continue;
        if (!ok) {
            // The port itself failed: nothing more can come from it.
            log_line(zorvnet::level_error,
                     who + "\r\n" +
                         zorvnet::failure_text(win_exception("iocpss_worker_thread::run()::get_io_status()",
                                                             static_cast<int>(error))));
            return;
        }
        // Everything taken is handled, quit items included, before leaving;
        // quit items meant for other workers go back to the port.
        ULONG quits = 0;
        for (ULONG i = 0; i < got; ++i) {
            const OVERLAPPED_ENTRY& e = entries[i];
            if (is_posting_record(e.lpOverlapped) && e.dwNumberOfBytesTransferred == work_quit)
                ++quits;
            else
                handle_completion(e, who);
        }
        if (quits == 0) continue;
        for (ULONG i = 1; i < quits; ++i) {
            try {
                post(work_quit, 0);
            } catch (const my_exception& e) {
                log_line(zorvnet::level_error, who + "\r\n" + zorvnet::failure_text(e));
            }
        }
        return;
    }
}

void iocpss::handle_completion(const OVERLAPPED_ENTRY& entry, const std::string& who) {
    const DWORD bytes = entry.dwNumberOfBytesTransferred;
    const ULONG_PTR key = entry.lpCompletionKey;
    OVERLAPPED* record = entry.lpOverlapped;
    // A failure in one item is logged and the worker goes on with the next.
    try {
        if (is_posting_record(record) && bytes != work_connect && bytes != work_disconnect) {
            handle_work(bytes, key);
        } else if (key != 0) {
            auto* s = reinterpret_cast<zorvnet_sock_impl*>(key);
            // A socket operation's outcome is the status in its record.
            const auto status = is_posting_record(record) ? 0 : static_cast<long>(record->Internal);
            if (status == 0)
                s->handle_io_status(bytes, record);
            else
                s->io_failed(static_cast<int>(status));
        }
    } catch (...) {
        log_line(zorvnet::level_error, who + "\r\n" + zorvnet::current_failure_text());
    }
}

void iocpss::handle_work(DWORD code, ULONG_PTR key) {
    switch (code) {
    case work_timer:
        on_timer(static_cast<int>(static_cast<std::intptr_t>(key)));
        return;
    case work_wake:
        m_wake_posted = false;  // this worker now serves the turn queue
        return;
    case work_call: {
        auto* call = reinterpret_cast<posted_call*>(key);
        const posted_call c = *call;
        delete call;
        c.fn(this, c.argument);
        return;
    }
    default:
        throw my_exception("iocpss_socket::on_work()", "unknown work item type: " + std::to_string(code));
    }
}

// ---- the server object --------------------------------------------------

int iocpss::default_worker_count() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const int n = static_cast<int>(info.dwNumberOfProcessors) + 1;
    return n < 3 ? n : 3;
}

namespace {

// Whether every IPv4 TCP provider hands out handles the completion port
// sees directly; a layered provider that does not must get every packet.
bool tcp_handles_are_ifs() {
    int protocols[] = {IPPROTO_TCP, 0};
    DWORD size = 0;
    if (WSAEnumProtocolsW(protocols, nullptr, &size) != SOCKET_ERROR || WSAGetLastError() != WSAENOBUFS)
        return false;
    std::vector<WSAPROTOCOL_INFOW> infos(size / sizeof(WSAPROTOCOL_INFOW) + 1);
    size = static_cast<DWORD>(infos.size() * sizeof(WSAPROTOCOL_INFOW));
    const int n = WSAEnumProtocolsW(protocols, infos.data(), &size);
    if (n == SOCKET_ERROR || n == 0) return false;
    for (int i = 0; i < n; ++i)
        if (infos[static_cast<std::size_t>(i)].iAddressFamily == AF_INET &&
            (infos[static_cast<std::size_t>(i)].dwServiceFlags1 & XP1_IFS_HANDLES) == 0)
            return false;
    return true;
}

}  // namespace

iocpss::iocpss(std::string name, std::uint32_t ip, std::uint16_t port, int worker_count)
    : m_thread(this, std::move(name)),
      m_worker_count(worker_count > 0 ? worker_count : default_worker_count()),
      m_ip(ip),
      m_port_number(port),
      m_timers(this),
      m_can_skip(tcp_handles_are_ifs()) {}

std::int64_t iocpss::now_seconds() const {
    return m_ticks != nullptr ? m_ticks->now_seconds() : static_cast<std::int64_t>(_time64(nullptr));
}

bool iocpss::workers_alive() const {
    for (const auto& w : m_workers)
        if (w->is_alive()) return true;
    return false;
}

void iocpss::free_left_behind() {
    if (workers_alive()) return;
    m_workers.clear();
    if (!m_pool) return;
    drop_turns();
    abandon_sockets();
    scoped_lock guard(&m_pool_lock);
    m_pool.reset();
}

bool iocpss::on_own_thread() const {
    return t_worker_of == this || (GetCurrentThreadId() == m_thread.id() && m_thread.is_alive());
}

iocpss::~iocpss() = default;

bool iocpss::start() {
    if (m_thread.handle() != INVALID_HANDLE_VALUE) return false;  // one run per server object
    m_thread.start(true);
    return true;
}

void iocpss::stop(bool wait) {
    if (!m_thread.is_alive()) return;
    if (WaitForSingleObject(m_stopping.handle(), 0) != WAIT_OBJECT_0) end_accepting();
    // Neither the server thread (a start or stop callback) nor one of its
    // workers (any other callback) can wait for the server thread's end.
    if (wait && GetCurrentThreadId() != m_thread.id() && t_worker_of != this) m_thread.wait(INFINITE);
}

void iocpss::post(DWORD code, ULONG_PTR key) { m_port.post_io_status(code, key, &m_posting); }

bool iocpss::post_call(call_fn fn, void* argument) {
    auto* call = new (std::nothrow) posted_call{fn, argument};
    if (call == nullptr) return false;
    try {
        post(work_call, reinterpret_cast<ULONG_PTR>(call));
    } catch (const my_exception&) {
        delete call;
        return false;
    }
    return true;
}

zorvnet_sock_impl* iocpss::take_sock(zorvnet_impl* owner, SOCKET s, std::uint32_t send_limit) {
    scoped_lock guard(&m_pool_lock);
    if (!m_pool) return nullptr;
    zorvnet_sock_impl* p = m_pool->take(owner, s, send_limit);
    if (p != nullptr) m_taken.fetch_add(1);
    return p;
}

void iocpss::free_sock(zorvnet_sock_impl* s) {
    s->dispose();
    {
        scoped_lock guard(&m_pool_lock);
        m_pool->give_back(s);
    }
    if (m_given_back.fetch_add(1) + 1 == m_taken.load()) {
        try {
            m_all_back.set();  // a stop may be waiting for this
        } catch (const my_exception&) {
        }
    }
}

// ---- the run ------------------------------------------------------------

void iocpss::run_engine() {
    if (WaitForSingleObject(m_stopping.handle(), 0) == WAIT_OBJECT_0) {
        m_stopping.reset();  // a stop arrived before the engine ran
        return;
    }
    try {
        {
            scoped_lock guard(&m_pool_lock);
            m_pool = std::make_unique<object_pool<zorvnet_sock_impl>>(32);
        }
        for (int i = 0; i < m_worker_count; ++i) {
            m_workers.push_back(std::make_unique<zorvnet_worker>(this));
            m_workers.back()->start(true);
        }
        start_listen();
        if (m_timers.has_timers()) m_timers.start();
        m_running.set();
        accept_loop();
    } catch (...) {
        end_run();
        throw;
    }
    end_run();
}

void iocpss::start_listen() {
    if (m_listen != INVALID_SOCKET) return;
    SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (s == INVALID_SOCKET) throw win_exception("iocpss::start_listen()::WSASocket()", WSAGetLastError());
    const auto fail = [s](const char* where) {
        const int code = WSAGetLastError();
        closesocket(s);
        throw win_exception(where, code);
    };
    BOOL exclusive = TRUE;
    if (setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                   sizeof(exclusive)) != 0)
        fail("iocpss::start_listen()::setsockopt()");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = m_ip;
    addr.sin_port = htons(m_port_number);
    if (bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
        fail("iocpss::start_listen()::bind()");
    if (listen(s, SOMAXCONN) != 0) fail("iocpss::start_listen()::listen()");
    scoped_lock guard(&m_listen_lock);
    if (WaitForSingleObject(m_stopping.handle(), 0) == WAIT_OBJECT_0) {
        closesocket(s);  // stopped while listening was being set up
        return;
    }
    m_listen = s;
}

int CALLBACK iocpss::accept_condition(LPWSABUF caller_id, LPWSABUF, LPQOS, LPQOS, LPWSABUF, LPWSABUF,
                                      GROUP*, DWORD_PTR context) {
    const auto* self = reinterpret_cast<const iocpss*>(context);
    if (self->live_sockets() >= self->m_max_connections) {
        log_line(zorvnet::level_notice, "到达服务器连接数上限，拒绝连接");
        return CF_REJECT;
    }
    if (caller_id == nullptr || caller_id->buf == nullptr || caller_id->len < sizeof(sockaddr_in) ||
        reinterpret_cast<const sockaddr*>(caller_id->buf)->sa_family != AF_INET)
        return CF_REJECT;
    return CF_ACCEPT;
}

void iocpss::accept_loop() {
    SOCKET listener;
    {
        scoped_lock guard(&m_listen_lock);
        listener = m_listen;
    }
    if (listener == INVALID_SOCKET) return;  // stopped before the loop began
    DWORD pause_ms = 0;  // grows while accepting fails, back to 0 at the next success
    for (;;) {
        sockaddr_in addr{};
        int size = sizeof(addr);
        SOCKET s = WSAAccept(listener, reinterpret_cast<sockaddr*>(&addr), &size, &iocpss::accept_condition,
                             reinterpret_cast<DWORD_PTR>(this));
        if (s != INVALID_SOCKET) pause_ms = 0;
        if (s == INVALID_SOCKET) {
            const int code = WSAGetLastError();
            // Closing the listen socket interrupts the accept: 10004 on
            // Windows, 995 under Wine; a stop in progress ends it either way.
            if (code == WSAEINTR || code == WSA_OPERATION_ABORTED ||
                WaitForSingleObject(m_stopping.handle(), 0) == WAIT_OBJECT_0)
                return;
            // Refused by the condition, deferred, or a peer gone before its
            // accept completed (Wine reports that as not connected): the
            // next connection is unaffected.
            if (code == WSAECONNREFUSED || code == WSATRY_AGAIN || code == WSAECONNRESET ||
                code == WSAECONNABORTED || code == WSAENOTCONN)
                continue;
            if (code == WSAENOBUFS) {
                pause_accepting(1);
                continue;
            }
            // Anything else (out of sockets, a failing network) is logged and
            // accepting goes on after a pause that doubles while it lasts;
            // only a stop ends the loop.
            const win_exception e("iocpss::run()::WSAAccept()", code);
            std::string text = name() + "\r\n" + zorvnet::failure_text(e);
            if (code == WSAEMFILE) text += "\r\ntotal sockets: " + std::to_string(live_sockets());
            log_line(zorvnet::level_error, text);
            pause_ms = pause_ms == 0 ? 1 : std::min<DWORD>(pause_ms * 2, max_accept_pause_ms);
            pause_accepting(pause_ms);
            continue;
        }
        if (!accept_sock(s)) closesocket(s);
    }
}

void iocpss::pause_accepting(DWORD ms) { WaitForSingleObject(m_stopping.handle(), ms); }

void iocpss::end_accepting() {
    m_running.reset();
    m_stopping.set();
    scoped_lock guard(&m_listen_lock);
    // Closing the listen socket wakes the accept loop.
    if (m_listen != INVALID_SOCKET) {
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
    }
}

void iocpss::end_run() {
    end_accepting();
    if (m_timers.is_alive()) m_timers.stop();
    // Connections still open are closed and their disconnects run on the
    // workers; the pool goes only when the last of them has been given back.
    // The wait is bounded: a host callback that never returns keeps its
    // connection, which is then abandoned with the pool.
    bool abandon = false;
    if (m_pool) {
        m_all_back.reset();
        close_all_sockets();
        const ULONGLONG until = GetTickCount64() + m_stop_wait_ms;
        while (live_sockets() != 0) {
            bool serving = false;
            for (auto& w : m_workers) serving = serving || w->is_alive();
            if (!serving) {
                // No worker is left to run their disconnects (every init_worker
                // callback refused): close their handles and let the pool go.
                log_line(zorvnet::level_fault, name() + ": 没有工作线程处理剩余的连接, total sockets: " +
                                                   std::to_string(live_sockets()));
                abandon = true;
                break;
            }
            const ULONGLONG now = GetTickCount64();
            if (now >= until) {
                log_line(zorvnet::level_fault, name() + ": 停止时仍有连接未释放, total sockets: " +
                                                   std::to_string(live_sockets()));
                abandon = true;
                break;
            }
            // Woken by the last connection going back; a worker that ends
            // early is noticed within the step.
            WaitForSingleObject(m_all_back.handle(), static_cast<DWORD>(std::min<ULONGLONG>(until - now, 100)));
        }
    }
    for (std::size_t i = 0; i < m_workers.size(); ++i) {
        try {
            post(work_quit, 0);
        } catch (const my_exception& e) {
            log_line(zorvnet::level_error, name() + "\r\n" + zorvnet::failure_text(e));
        }
    }
    // The workers get a bound of their own. One that a host callback keeps
    // past it may still touch the connections, the pool and this object:
    // they are all left as they are (svr_release then keeps the object), and
    // the worker ends on its quit item whenever the callback returns.
    const ULONGLONG until = GetTickCount64() + m_stop_wait_ms;
    for (auto& w : m_workers) {
        const ULONGLONG now = GetTickCount64();
        w->wait(now >= until ? 0 : static_cast<DWORD>(until - now));
    }
    if (workers_alive()) {
        log_line(zorvnet::level_fault, name() + ": 停止时工作线程未结束, total sockets: " + std::to_string(live_sockets()));
        m_stopping.reset();
        return;
    }
    m_workers.clear();
    if (abandon) {  // no worker touches them any more
        drop_turns();
        abandon_sockets();
    }
    {
        scoped_lock guard(&m_pool_lock);
        m_pool.reset();
    }
    m_stopping.reset();
}
