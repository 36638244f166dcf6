// The server object behind a server handle: the engine, the host's
// callbacks and the connection table with its reusable ids.
#pragma once

#include "connection_table.h"
#include "iocpss.h"
#include "netbase/lock.h"
#include "zorvnet/zorvnet.h"

#include <cstdint>
#include <string>

struct zorvnet_impl : public iocpss {
public:
    template <class Fn>
    struct callback {
        Fn fn = nullptr;
        void* user = nullptr;
    };

    zorvnet_impl(svr_pamgr_t mgr, std::string name, std::uint32_t ip, std::uint16_t port,
                 int worker_count, std::uint32_t send_queue_bytes);
    ~zorvnet_impl() override;

    svr_pamgr_t pamgr() const { return m_mgr; }
    // The name as the host gave it (ANSI code page); name() is its UTF-8 form.
    const std::string& host_name() const { return m_host_name; }
    svr_handle handle() { return this; }

    // A connection by id with a reference added (drop it with release), or null.
    zorvnet_sock_impl* find_sock(int id);

    // Connection events, on the workers.
    void on_connect(zorvnet_sock_impl* s);
    void on_disconnect(zorvnet_sock_impl* s);
    // Hands one frame to the host; false when the host's callback failed.
    bool on_packet(zorvnet_sock_impl* s, const char* frame, std::uint32_t length);
    void check_nodata();
    void log_sock_count();

    callback<svr_start_cb> start_cb;
    callback<svr_stop_cb> stop_cb;
    callback<svr_init_worker_cb> init_worker_cb;
    callback<svr_uninit_worker_cb> uninit_worker_cb;
    callback<svr_handle_pack_cb> handle_pack_cb;
    callback<svr_timer_cb> timer_cb;
    callback<svr_connect_cb> connect_cb;
    callback<svr_disconnect_cb> disconnect_cb;

protected:
    unsigned run() override;
    bool accept_sock(SOCKET s) override;
    void on_timer(int id) override;
    bool on_worker_start(const char* worker_name) override;
    void on_worker_end(const char* worker_name) override;
    void close_all_sockets() override;
    void abandon_sockets() override;

private:
    zorvnet_sock_impl* alloc_sock_id(SOCKET s);
    void drop_new_sock(zorvnet_sock_impl* s);  // an accepted connection the host never saw

    std::string m_host_name;
    svr_pamgr_t m_mgr;
    std::uint32_t m_send_queue_bytes;
    connection_table<zorvnet_sock_impl> m_table;
    netbase::lock m_lock_sockets;  // the table and its free-id queue
};
