// The completion-port engine behind a server handle: one listening socket
// and its accept loop on the server's own thread, one completion port, a
// fixed set of worker threads that take every completion and work item from
// it, a timer thread, and the pool of connection objects.
//
// Threads: the host calls start and stop; the server thread runs the accept
// loop and the stop sequence; workers run completions, work items and every
// connection, packet, disconnect and timer callback.
#pragma once

#include "netbase/event.h"
#include "netbase/exception.h"
#include "netbase/lock.h"
#include "netbase/thread.h"
#include "netbase/use_winsock.h"
#include "object_pool.h"
#include "socket.h"
#include "timer_schedule.h"

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class io_completion_port {
public:
    io_completion_port();  // concurrency 0: as many running threads as processors
    ~io_completion_port();
    io_completion_port(const io_completion_port&) = delete;
    io_completion_port& operator=(const io_completion_port&) = delete;

    void associate(SOCKET s, ULONG_PTR key);
    void post_io_status(DWORD code, ULONG_PTR key, OVERLAPPED* record);
    // Waits without limit for one completion; false with last error set when it failed.
    bool get_io_status(DWORD* bytes, ULONG_PTR* key, OVERLAPPED** record);

private:
    HANDLE m_port;
};

class iocpss;
struct zorvnet_impl;

class zorvnet_worker : public netbase::thread<zorvnet_worker> {
public:
    static constexpr const char* thread_name = "工作线程";
    explicit zorvnet_worker(iocpss* server) : thread(thread_name), m_server(server) {}
    unsigned run();

private:
    iocpss* m_server;
};

class iocpss {
public:
    // Work items: the code travels in the byte count, the key in the completion key.
    enum : DWORD { work_quit = 0, work_connect = 1, work_disconnect = 2, work_timer = 3, work_call = 101 };
    static constexpr long max_connections = 50000;
    static constexpr std::uint32_t sweep_timer = 1000;  // no-data sweep, every second
    static constexpr std::uint32_t count_timer = 1001;  // connection count line, every 900 s

    using call_fn = void (*)(iocpss* server, void* argument);

    // Ticks once a second and posts a timer work item for every timer due.
    class timer_thread : public netbase::thread<timer_thread> {
    public:
        explicit timer_thread(iocpss* server);
        ~timer_thread();
        // Throws my_exception "iocpss::timer_thread::set_timer()" while running
        // or for a period that is not a whole number of seconds.
        void set_timer(std::int32_t id, std::uint32_t period_ms);
        void start();
        void stop();  // waits for the thread
        bool has_timers() const { return !m_schedule.empty(); }
        unsigned run();

    private:
        iocpss* m_server;
        netbase::event m_stop;
        timer_schedule m_schedule;
    };

    iocpss(std::string name, std::uint32_t ip, std::uint16_t port, int worker_count);
    virtual ~iocpss();
    iocpss(const iocpss&) = delete;
    iocpss& operator=(const iocpss&) = delete;

    // Starts the server thread; false when it already runs.
    bool start();
    // Ends the accept phase; with wait, returns after the server thread ended.
    void stop(bool wait);

    void post(DWORD code, ULONG_PTR key);
    // Runs fn(server, argument) on a worker; false when it cannot be posted.
    bool post_call(call_fn fn, void* argument);
    bool is_posting_record(const OVERLAPPED* record) const { return record == &m_posting; }

    long live_sockets() const { return m_taken.load() - m_given_back.load(); }
    // Gives a connection object back to the pool once its last reference went.
    void free_sock(zorvnet_sock_impl* s);

    const std::string& name() const { return m_thread.name(); }
    std::uint32_t ip() const { return m_ip; }
    std::uint16_t port() const { return m_port_number; }
    int worker_count() const { return m_worker_count; }
    std::uint32_t server_thread_id() const { return m_thread.id(); }
    timer_thread& timers() { return m_timers; }

    // The worker count a server uses when none is given: processors + 1, at most 3.
    static int default_worker_count();

protected:
    // The engine's run on the server thread: workers, listen, timers, accept
    // loop, then the stop sequence. Failures are thrown after the stop
    // sequence has undone what was started.
    void run_engine();
    zorvnet_sock_impl* take_sock(zorvnet_impl* owner, SOCKET s, std::uint32_t send_limit);
    void associate(SOCKET s, ULONG_PTR key) { m_port.associate(s, key); }

    // Supplied by the server class.
    virtual unsigned run() = 0;  // the server thread's body
    // Takes an accepted socket into the server; false: the caller closes it.
    virtual bool accept_sock(SOCKET s) = 0;
    virtual void on_timer(int id) = 0;
    virtual bool on_worker_start(const char* worker_name) = 0;
    virtual void on_worker_end(const char* worker_name) = 0;
    virtual void close_all_sockets() = 0;
    virtual void abandon_sockets() = 0;

private:
    friend class zorvnet_worker;

    class server_thread : public netbase::thread<server_thread> {
    public:
        server_thread(iocpss* owner, std::string name) : thread(std::move(name)), m_owner(owner) {}
        unsigned run() { return m_owner->run(); }

    private:
        iocpss* m_owner;
    };

    struct posted_call {
        call_fn fn;
        void* argument;
    };

    void start_listen();
    void accept_loop();
    void end_accepting();  // marks the stop and closes the listen socket
    void end_run();
    void worker_loop();
    void handle_work(DWORD code, ULONG_PTR key);
    static int CALLBACK accept_condition(LPWSABUF caller_id, LPWSABUF caller_data, LPQOS sqos,
                                         LPQOS gqos, LPWSABUF callee_id, LPWSABUF callee_data,
                                         GROUP* group, DWORD_PTR context);

    server_thread m_thread;
    netbase::use_winsock m_winsock;
    int m_worker_count;
    io_completion_port m_port;
    std::vector<std::unique_ptr<zorvnet_worker>> m_workers;
    SOCKET m_listen = INVALID_SOCKET;
    netbase::lock m_listen_lock;  // the listen socket between the server thread and stop
    OVERLAPPED m_posting{};
    std::uint32_t m_ip;
    std::uint16_t m_port_number;
    std::unique_ptr<object_pool<zorvnet_sock_impl>> m_pool;
    netbase::lock m_pool_lock;
    timer_thread m_timers;
    netbase::event m_running{nullptr, nullptr, true};
    netbase::event m_stopping{nullptr, nullptr, true};
    std::atomic<long> m_taken{0};
    std::atomic<long> m_given_back{0};
};
