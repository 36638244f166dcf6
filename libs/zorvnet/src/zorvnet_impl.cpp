/*
 * Carries the server's events between the engine and the host's callbacks: the server thread in
 * run, worker start and end, accepting, connecting, frames, disconnects and timers. Every host
 * callback except the start callback goes through call_host, so a host exception is logged and
 * becomes false instead of leaving the worker. Connections live in m_table under m_lock_sockets.
 * The table holds one reference to each connection, added in alloc_sock_id and dropped in
 * on_disconnect or drop_new_sock. The work item and find_sock callers hold references of their
 * own.
 */
#include "zorvnet_impl.h"

#include "library.h"

#include "netbase/address.h"
#include "netbase/version.h"

#include <cstdlib>

using netbase::my_exception;
using netbase::scoped_lock;
using zorvnet::log_line;

namespace {

// Calls a host callback. A failure it throws is logged as "<what>发生异常[<id>]"
// (or "发生未知异常" when it carries no location) and reported as false.
template <class Call>
bool call_host(const char* what, int id, Call&& call) {
    try {
        call();
        return true;
    } catch (const my_exception& e) {
        log_line(zorvnet::level_error, std::string(what) + "发生异常[" + std::to_string(id) + "]" + "\r\n" +
                                           zorvnet::failure_text(e));
    } catch (...) {
        log_line(zorvnet::level_fault, std::string(what) + "发生未知异常[" + std::to_string(id) + "]" +
                                           "\r\n" + zorvnet::current_failure_text());
    }
    // Reached only after a throw. on_connect closes the connection on false, and on_packet hands
    // the false to its caller.
    return false;
}

}  // namespace

zorvnet_impl::zorvnet_impl(svr_pamgr_t mgr, std::string name, std::uint32_t ip, std::uint16_t port,
                           int worker_count, std::uint32_t send_queue_bytes)
    : iocpss(zorvnet::from_host(name), ip, port, worker_count),
      m_host_name(std::move(name)),
      m_mgr(mgr),
      m_send_queue_bytes(send_queue_bytes) {}

zorvnet_impl::~zorvnet_impl() {
    // Releasing a running server would pull its memory from under its threads.
    stop(true);
    free_left_behind();
}

// ---- the server thread --------------------------------------------------

unsigned zorvnet_impl::run() {
    log_line(zorvnet::level_banner,
             name() + "启动" + "[" + netbase::version_string(netbase::module_version(static_cast<const char*>(nullptr)), 4) + "]");
    log_line(zorvnet::level_banner, "监听地址: " + netbase::ipv4_text(ip()) + ":" + std::to_string(port()));
    log_line(zorvnet::level_banner, " 工作线程数: " + std::to_string(worker_count()));
    std::srand(GetTickCount() % 1000);
    try {
        // The sweep runs every second, so no-data time-outs are checked to the second. The count
        // timer logs the live sockets every 900 seconds.
        timers().set_timer(sweep_timer, 1000);
        timers().set_timer(count_timer, 900000);
        bool go = true;
        // The start callback is not wrapped in call_host, so its exception lands in the catch
        // below. A false from it skips run_engine, and nothing listens.
        if (start_cb.fn != nullptr) go = start_cb.fn(start_cb.user, this);
        if (go) run_engine();
    } catch (...) {
        std::string text = name() + "[" + std::to_string(server_thread_id()) + "]" + "\r\n" +
                           zorvnet::current_failure_text();
        // Rethrows only to classify the failure. For the Winsock codes for no buffer space or too
        // many sockets, the live socket count is added to the line.
        try {
            throw;
        } catch (const netbase::win_exception& e) {
            if (e.code() == WSAENOBUFS || e.code() == WSAEMFILE)
                text += "\r\ntotal sockets: " + std::to_string(live_sockets());
        } catch (...) {
        }
        log_line(zorvnet::level_error, text);
    }
    // Runs on every way out of the try, including a failed listen or a refused start.
    if (stop_cb.fn != nullptr) call_host("停止回调", 0, [this] { stop_cb.fn(stop_cb.user, this); });
    log_line(zorvnet::level_banner, name() + "已停止");
    log_line(zorvnet::level_banner, "");
    return 0;
}

bool zorvnet_impl::on_worker_start(const char* worker_name) {
    if (init_worker_cb.fn == nullptr) return true;
    // Starts false, so an init callback that throws counts as a refusal of the worker.
    bool go = false;
    const std::string host_text = zorvnet::to_host(worker_name);
    call_host("工作线程初始化", 0, [&] { go = init_worker_cb.fn(init_worker_cb.user, this, host_text.c_str()); });
    return go;
}

void zorvnet_impl::on_worker_end(const char* worker_name) {
    if (uninit_worker_cb.fn == nullptr) return;
    const std::string host_text = zorvnet::to_host(worker_name);
    call_host("工作线程结束", 0, [&] { uninit_worker_cb.fn(uninit_worker_cb.user, this, host_text.c_str()); });
}

// ---- the connection table -----------------------------------------------

zorvnet_sock_impl* zorvnet_impl::alloc_sock_id(SOCKET s) {
    zorvnet_sock_impl* sock = take_sock(this, s, m_send_queue_bytes);
    // A null from take_sock refuses the connection, and accept_sock then returns false.
    if (sock == nullptr) return nullptr;
    scoped_lock guard(&m_lock_sockets);
    // Zero means no time-out in check_nodata. That stays until the host sets one, for example from
    // its connect callback.
    sock->set_nodata_timeout(0);
    sock->set_accepted_time(now_seconds());
    sock->set_id(m_table.insert(sock, [](const std::string& fault) { log_line(zorvnet::level_fault, fault); }));
    // The table's reference, kept until on_disconnect or drop_new_sock removes the entry.
    sock->add_ref();  // the table's
    return sock;
}

void zorvnet_impl::drop_new_sock(zorvnet_sock_impl* s) {
    {
        scoped_lock guard(&m_lock_sockets);
        m_table.remove(s->id(), s);
    }
    // The handle is forgotten first, so the release below cannot close a socket that the accept
    // loop also closes.
    s->forget_handle();  // the accept loop closes the socket
    s->release();        // the table's: the object goes back to the pool
}

bool zorvnet_impl::accept_sock(SOCKET s) {
    zorvnet_sock_impl* sock = alloc_sock_id(s);
    if (sock == nullptr) return false;
    try {
        associate(s, reinterpret_cast<ULONG_PTR>(sock));
    } catch (const my_exception& e) {
        log_line(zorvnet::level_error, name() + "\r\n" + zorvnet::failure_text(e));
        drop_new_sock(sock);
        return false;
    }
    // Operations that finish at once are finished by the thread that started them.
    if (can_skip_completions() &&
        SetFileCompletionNotificationModes(reinterpret_cast<HANDLE>(s),
                                           FILE_SKIP_COMPLETION_PORT_ON_SUCCESS | FILE_SKIP_SET_EVENT_ON_HANDLE))
        sock->skip_completions();
    // Taken before post, so the reference exists before any worker can run the item. If post
    // fails, this reference and then the table's are dropped.
    sock->add_ref();  // the connect work item's
    try {
        post(work_connect, reinterpret_cast<ULONG_PTR>(sock));
    } catch (const my_exception& e) {
        log_line(zorvnet::level_error, name() + "\r\n" + zorvnet::failure_text(e));
        sock->release();
        drop_new_sock(sock);
        return false;
    }
    return true;
}

zorvnet_sock_impl* zorvnet_impl::find_sock(int id) {
    scoped_lock guard(&m_lock_sockets);
    // Adds the reference while the lock is held. on_disconnect removes the entry under the same
    // lock before its release, so the object cannot go between the lookup and add_ref.
    zorvnet_sock_impl* sock = m_table.find(id);
    if (sock != nullptr) sock->add_ref();
    return sock;
}

void zorvnet_impl::close_all_sockets() {
    scoped_lock guard(&m_lock_sockets);
    m_table.for_each([](zorvnet_sock_impl* s) { s->close(false); });
}

void zorvnet_impl::abandon_sockets() {
    scoped_lock guard(&m_lock_sockets);
    m_table.for_each([](zorvnet_sock_impl* s) { s->dispose(); });
    // After dispose, the table is replaced by an empty one, and its ids and free-id queue go with
    // it.
    m_table = {};
}

// ---- connection events --------------------------------------------------

void zorvnet_impl::on_connect(zorvnet_sock_impl* s) {
    const int id = s->id();
    bool ok;
    if (connect_cb.fn != nullptr)
        ok = call_host("连接处理过程", id, [&] { connect_cb.fn(connect_cb.user, this, id); });
    else
        ok = call_host("连接处理过程", id, [&] { svr_def_connect_cb(this, id); });
    // A connect callback that failed closes the connection. finish_delivery runs either way.
    if (!ok) s->close(false);
    s->finish_delivery();
}

bool zorvnet_impl::on_packet(zorvnet_sock_impl* s, const char* frame, std::uint32_t length) {
    if (handle_pack_cb.fn == nullptr) return true;
    const int id = s->id();
    return call_host("数据包处理过程", id, [&] {
        handle_pack_cb.fn(handle_pack_cb.user, this, id, frame, static_cast<int>(length));
    });
}

void zorvnet_impl::on_disconnect(zorvnet_sock_impl* s) {
    if (!s->begin_disconnect()) return;  // the frame in hand goes first
    const int id = s->id();
    if (disconnect_cb.fn != nullptr)
        call_host("断开处理过程", id, [&] { disconnect_cb.fn(disconnect_cb.user, this, id); });
    bool removed;
    {
        scoped_lock guard(&m_lock_sockets);
        // The id is removed only while it still maps to this object. A false result is logged as
        // an internal fault.
        removed = m_table.remove(id, s);
    }
    if (removed)
        s->release();  // the table's; the handle closes with the last reference
    else
        log_line(zorvnet::level_fault, "程序内部错误，未找到要释放的socket[" + std::to_string(id) + "]");
}

// ---- timers -------------------------------------------------------------

void zorvnet_impl::on_timer(int id) {
    call_host("计时器处理过程", id, [&] {
        // The internal timer ids are matched first, so the host's timer_cb never sees them.
        if (id == static_cast<int>(sweep_timer))
            check_nodata();
        else if (id == static_cast<int>(count_timer))
            log_sock_count();
        else if (timer_cb.fn != nullptr)
            timer_cb.fn(timer_cb.user, this, id);
    });
}

void zorvnet_impl::check_nodata() {
    scoped_lock guard(&m_lock_sockets);
    const std::int64_t now = now_seconds();
    m_table.for_each([now](zorvnet_sock_impl* s) {
        const std::int64_t timeout = s->nodata_timeout();
        // The deadline counts from acceptance, not from the last data. For example, a connection
        // accepted at 100 with a time-out of 2 is closed by the sweep at 102, whatever it sent at
        // 101.
        if (timeout != 0 && now - s->accepted_time() >= timeout) s->close(false);
    });
}

void zorvnet_impl::log_sock_count() {
    log_line(zorvnet::level_banner, "total sockets: " + std::to_string(live_sockets()));
}
