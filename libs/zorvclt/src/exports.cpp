// The C interface of zorvclt.dll. No exception leaves it.
#include "zorvclt.h"

#include "client_socket.h"
#include "library.h"

#include "netbase/exception.h"

#include <new>

using zorvclt::client_socket;

namespace {

// Runs f; an exception is logged at level 16 and `fallback` returned.
template <class T, class F>
T guarded(T fallback, F f) {
    // Handlers are tried in order: netbase's own exceptions and bad_alloc get their own text,
    // other std::exceptions are wrapped in a my_exception tagged "zorvclt" to share its
    // formatting, and anything else returns the fallback with no log line.
    try {
        return f();
    } catch (const netbase::my_exception& e) {
        zorvclt::write_log(16, netbase::exception_text(e));
    } catch (const std::bad_alloc&) {
        zorvclt::write_log(16, "无法分配内存");
    } catch (const std::exception& e) {
        zorvclt::write_log(16, netbase::exception_text(netbase::my_exception("zorvclt", e.what())));
    } catch (...) {
    }
    return fallback;
}

template <class F>
void guarded(F f) {
    // The void form reuses the value form through a lambda that returns 0, and the 0 fallback is
    // discarded.
    guarded(0, [&] {
        f();
        return 0;
    });
}

client_socket* socket_of(clt_handle h) { return client_socket::from_handle(h); }

}  // namespace

bool init_zorvclt(log_handle log) {
    return guarded(false, [&] { return zorvclt::library_init(log); });
}

void uninit_zorvclt() {
    guarded([] { zorvclt::library_uninit(); });
}

log_handle clt_log() { return zorvclt::library_log(); }

clt_handle clt_create_sock(pa_mgr mgr) {
    // Before library_init, or with a zero manager, this returns null without logging; a
    // constructor exception also ends as a null handle through guarded.
    if (!zorvclt::library_initialised() || mgr == 0) return nullptr;
    return guarded(clt_handle{}, [&] { return (new client_socket(mgr))->as_handle(); });
}

void clt_release_sock(clt_handle sock) {
    if (sock == nullptr) return;
    // A handle is the object's address, so any non-null value is cast back as it stands.
    client_socket* s = socket_of(sock);
    // Both checks come before delete, because the destructor waits for the I/O thread and must not
    // run where that wait or the ongoing delivery would hang.
    if (s->on_io_thread()) {
        // The release waits for the I/O thread, which cannot wait for itself.
        zorvclt::write_log(16, "clt_release_sock refused: called on the socket's own I/O thread");
        return;
    }
    if (s->delivering_here()) {
        // The socket is still delivering to this thread once the callback returns.
        zorvclt::write_log(16, "clt_release_sock refused: called from one of the socket's callbacks");
        return;
    }
    // The destructor closes at once and frees what is still queued; no disconnect is waited for
    // beyond the I/O thread's end.
    guarded([&] { delete s; });
}

// A null handle gives manager 0 here, and INVALID_SOCKET in clt_sock_handle, rather than failing.
pa_mgr clt_pamgr(clt_handle sock) { return sock != nullptr ? socket_of(sock)->manager() : 0; }

void clt_set_connect_cb(clt_handle sock, clt_connect_cb cb, void* user) {
    if (sock != nullptr) socket_of(sock)->set_connect_cb(cb, user);
}

void clt_set_disconnect_cb(clt_handle sock, clt_disconnect_cb cb, void* user) {
    if (sock != nullptr) socket_of(sock)->set_disconnect_cb(cb, user);
}

void clt_set_io_error_cb(clt_handle sock, clt_io_error_cb cb, void* user) {
    if (sock != nullptr) socket_of(sock)->set_io_error_cb(cb, user);
}

void clt_set_handle_pack_cb(clt_handle sock, clt_handle_pack_cb cb, void* user) {
    if (sock != nullptr) socket_of(sock)->set_handle_pack_cb(cb, user);
}

void clt_def_connect_cb(clt_handle sock, int result) { zorvclt::default_connect_cb(sock, result); }

void clt_connect(clt_handle sock, const char* host, std::uint16_t port, int timeout) {
    if (sock != nullptr) guarded([&] { socket_of(sock)->connect(host, port, timeout); });
}

bool clt_is_connected(clt_handle sock) { return sock != nullptr && socket_of(sock)->is_connected(); }

SOCKET clt_sock_handle(clt_handle sock) { return sock != nullptr ? socket_of(sock)->handle() : INVALID_SOCKET; }

void clt_sock_close(clt_handle sock, bool graceful) {
    // Passes wait as true, so the C caller returns only after the close has waited for the I/O
    // thread.
    if (sock != nullptr) guarded([&] { socket_of(sock)->close(graceful, true); });
}

void clt_send_packet(clt_handle sock, const void* frame, std::uint32_t length) {
    if (sock != nullptr) guarded([&] { socket_of(sock)->send(frame, length); });
}
