// The C interface of servers: every call checks its server handle, catches
// every failure and logs it; none crosses the interface.
#include "library.h"
#include "zorv_mem.h"
#include "zorvnet/zorvnet.h"
#include "zorvnet_impl.h"

#include "netbase/address.h"
#include "netbase/framing.h"

#include <cstring>

using namespace zorvnet;

namespace {

// Runs an operation on a looked-up connection, holding a reference meanwhile.
template <class Op>
void with_sock(svr_handle server, int id, Op&& op) {
    if (server == nullptr) return;
    zorvnet_sock_impl* s = server->find_sock(id);
    // The lookup hands back a connection with a reference held, and the release below always runs
    // once, whether op returns or throws.
    if (s == nullptr) return;
    try {
        op(s);
    } catch (...) {
        log_line(level_fault, "[" + std::to_string(id) + "]\r\n" + current_failure_text());
    }
    s->release();
}

template <class Fn>
void set_pair(svr_handle server, zorvnet_impl::callback<Fn> zorvnet_impl::*pair, Fn fn, void* user) {
    // Sets the function and its user pointer together through a pointer to member; a null handle
    // is ignored.
    if (server != nullptr) server->*pair = {fn, user};
}

}  // namespace

svr_handle svr_create(svr_pamgr_t mgr, const char* name, const char* address, int port, int worker_count) {
    // A server cannot be made before init_zorvnet or without a packet manager; both give a null
    // handle.
    if (!initialized() || mgr == 0) return nullptr;
    try {
        const server_config& c = config();
        // Each argument left empty or 0 falls back to the config. For example, address null, port
        // 7000 and worker_count 0 give the config's ListenIP, port 7000 and its WorkerCount. If
        // WorkerCount is also 0, the server picks one more than the processor count, at most 3.
        const std::uint32_t ip =
            address != nullptr && *address != '\0' ? netbase::resolve_ipv4(address) : c.listen_ip;
        const std::uint16_t listen_port = port != 0 ? static_cast<std::uint16_t>(port) : c.listen_port;
        const int workers = worker_count != 0 ? worker_count : c.worker_count;
        return new zorvnet_impl(mgr, name != nullptr ? name : "", ip, listen_port, workers, c.send_queue_bytes);
    } catch (...) {
        log_line(level_fault, current_failure_text());
        return nullptr;
    }
}

void svr_release(svr_handle server) {
    if (server == nullptr) return;
    if (server->on_own_thread()) {
        // Its threads would be destroyed under the callback that is running on one of them.
        log_line(level_fault, server->name() + ": svr_release refused: called on one of the server's own threads");
        return;
    }
    try {
        // Waits for the server thread when called from outside it, so the workers have had their
        // bounded time to end before the check.
        server->stop(true);
        if (server->workers_alive()) {
            // A host callback still runs on a worker of the stopped server: the
            // object stays for it, at the cost of its memory.
            log_line(level_fault, server->name() + ": svr_release: 工作线程未结束, 服务器对象未释放");
            return;
        }
        delete server;
    } catch (...) {
        log_line(level_fault, current_failure_text());
    }
}

void svr_start(svr_handle server) {
    if (server == nullptr) return;
    try {
        // start refuses a second run of the same object, even after a stop.
        if (!server->start()) log_line(level_fault, server->name() + ": 服务器已经启动过，不能再次启动");
    } catch (...) {
        log_line(level_fault, server->name() + "\r\n" + current_failure_text());
    }
}

void svr_stop(svr_handle server, bool wait) {
    if (server == nullptr) return;
    try {
        server->stop(wait);
    } catch (...) {
        log_line(level_fault, server->name() + "\r\n" + current_failure_text());
    }
}

svr_pamgr_t svr_pamgr(svr_handle server) { return server != nullptr ? server->pamgr() : 0; }

// The pointer is into the server's own string and lasts as long as the server.
const char* svr_name(svr_handle server) { return server != nullptr ? server->host_name().c_str() : ""; }

const char* svr_ip(svr_handle server) {
    if (server == nullptr) return "";
    in_addr a{};
    a.s_addr = server->ip();
    // inet_ntoa returns a per-thread buffer that the next Winsock call on this thread may
    // overwrite.
    return inet_ntoa(a);
}

int svr_port(svr_handle server) { return server != nullptr ? server->port() : 0; }

int svr_worker_count(svr_handle server) { return server != nullptr ? server->worker_count() : 0; }

void svr_set_timer(svr_handle server, int timer_id, int period_ms) {
    // Checked before the handle, so bad periods are logged even for a null server: 1500 is
    // refused, 2000 is accepted.
    if (timer_id >= 1000 || period_ms < 1000 || period_ms % 1000 != 0) {
        log_line(level_error, "设置的timer无效, id=" + std::to_string(timer_id) + ", elapse=" + std::to_string(period_ms));
        return;
    }
    if (server == nullptr) return;
    try {
        // This throws once the timer thread runs, so timers set after svr_start are logged and
        // dropped.
        server->timers().set_timer(timer_id, static_cast<std::uint32_t>(period_ms));
    } catch (const netbase::my_exception& e) {
        log_line(level_fault, failure_text(e));
    }
}

void svr_set_start_cb(svr_handle s, svr_start_cb fn, void* user) { set_pair(s, &zorvnet_impl::start_cb, fn, user); }
void svr_set_stop_cb(svr_handle s, svr_stop_cb fn, void* user) { set_pair(s, &zorvnet_impl::stop_cb, fn, user); }
void svr_set_init_worker_cb(svr_handle s, svr_init_worker_cb fn, void* user) {
    set_pair(s, &zorvnet_impl::init_worker_cb, fn, user);
}
void svr_set_uninit_worker_cb(svr_handle s, svr_uninit_worker_cb fn, void* user) {
    set_pair(s, &zorvnet_impl::uninit_worker_cb, fn, user);
}
void svr_set_handle_pack_cb(svr_handle s, svr_handle_pack_cb fn, void* user) {
    set_pair(s, &zorvnet_impl::handle_pack_cb, fn, user);
}
void svr_set_timer_cb(svr_handle s, svr_timer_cb fn, void* user) { set_pair(s, &zorvnet_impl::timer_cb, fn, user); }
void svr_set_connect_cb(svr_handle s, svr_connect_cb fn, void* user) {
    set_pair(s, &zorvnet_impl::connect_cb, fn, user);
}
void svr_set_disconnect_cb(svr_handle s, svr_disconnect_cb fn, void* user) {
    set_pair(s, &zorvnet_impl::disconnect_cb, fn, user);
}

void svr_send_packet(svr_handle server, int id, const char* data, int length) {
    const netbase::send_refusal refusal = netbase::check_send(data, length, zorvnet_sock_impl::max_frame);
    const auto refuse = [&] {
        log_line(level_fault, netbase::send_refusal_text(refusal, data, length, zorvnet_sock_impl::max_frame,
                                                         netbase::pack_len_is::announced));
    };
    // Malformed frames are refused whatever the id. A frame that is too long is refused only when
    // the connection exists.
    if (refusal != netbase::send_refusal::none && refusal != netbase::send_refusal::too_long) return refuse();
    // The upper bound is the connection's: a frame for no connection goes without a line.
    with_sock(server, id, [&](zorvnet_sock_impl* s) {
        if (refusal == netbase::send_refusal::too_long) return refuse();  // before anything is allocated
        // The frame is copied to start 16 bytes before the returned pointer, and that pointer and
        // the full length go to send_packet.
        auto* packet = static_cast<char*>(pa_alloc_packet(server->pamgr(), static_cast<std::uint32_t>(length)));
        if (packet == nullptr) {
            log_line(level_fault, "无法分配内存");
            // A frame that cannot be stored closes the connection gracefully.
            s->close(true);
            return;
        }
        std::memcpy(packet - 16, data, static_cast<std::size_t>(length));
        s->send_packet(packet, static_cast<std::uint32_t>(length));
    });
}

void svr_sock_close(svr_handle server, int id, bool graceful) {
    with_sock(server, id, [graceful](zorvnet_sock_impl* s) { s->close(graceful); });
}

SOCKET svr_sock_handle(svr_handle server, int id) {
    SOCKET h = INVALID_SOCKET;
    // Stays INVALID_SOCKET when no connection has this id.
    with_sock(server, id, [&h](zorvnet_sock_impl* s) { h = s->handle(); });
    return h;
}

void svr_set_nodata_timeout(svr_handle server, int id, int seconds) {
    with_sock(server, id, [seconds](zorvnet_sock_impl* s) { s->set_nodata_timeout(seconds); });
}

// Usable as a connect callback: the connection is closed 30 seconds after acceptance unless the
// timeout is changed.
void svr_def_connect_cb(svr_handle server, int id) { svr_set_nodata_timeout(server, id, 30); }
