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
#include "buffer_pool.h"
#include "object_pool.h"
#include "socket.h"
#include "timer_schedule.h"

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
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
    // Waits up to `ms` for up to `max` completions; false with last error set
    // when none came (WAIT_TIMEOUT) or the port itself failed.
    bool get_io_status(OVERLAPPED_ENTRY* entries, ULONG max, ULONG* got, DWORD ms);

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
    // work_wake only wakes a worker for connections waiting their turn.
    enum : DWORD { work_quit = 0, work_connect = 1, work_disconnect = 2, work_timer = 3, work_wake = 4, work_call = 101 };
    static constexpr long max_connections = 50000;
    static constexpr std::uint32_t sweep_timer = 1000;  // no-data sweep, every second
    static constexpr std::uint32_t count_timer = 1001;  // connection count line, every 900 s
    // Completions a worker takes per wait. One: under Wine every completion
    // taken is a server request of its own and a larger batch ends with one
    // more that finds the port empty, and a worker holding several serves
    // them in turn while the others may idle.
    static constexpr ULONG batch = 1;
    // Receive buffers kept by connections with nothing held (16 MiB of them).
    static constexpr std::size_t recv_buffer_budget = 256;
    // Connections served from the turn queue between two looks at the port.
    static constexpr unsigned default_turns_between_polls = 16;
    static constexpr DWORD drain_wait_ms = 30000;      // for open connections and workers at a stop
    static constexpr DWORD max_accept_pause_ms = 1000; // backing off after accept errors

    using call_fn = void (*)(iocpss* server, void* argument);

    // The server's clock: the timer thread's one-second tick and the
    // calendar seconds the no-data time-out counts in. Tests drive it.
    struct tick_source {
        virtual ~tick_source() = default;
        // Waits for the next tick: true when it came, false when `stop` was set first.
        virtual bool wait_tick(HANDLE stop) = 0;
        virtual std::int64_t now_seconds() = 0;
    };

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
        // Set before the thread starts; null: waits of one second.
        void set_tick_source(tick_source* ticks) { m_ticks = ticks; }
        unsigned run();

    private:
        iocpss* m_server;
        tick_source* m_ticks = nullptr;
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
    // A connection whose frames have gone to the host waits here for its
    // next receive, behind the others (the queue holds a reference).
    void queue_turn(zorvnet_sock_impl* s);
    // Runs fn(server, argument) on a worker; false when it cannot be posted.
    bool post_call(call_fn fn, void* argument);
    bool is_posting_record(const OVERLAPPED* record) const { return record == &m_posting; }

    long live_sockets() const { return m_taken.load() - m_given_back.load(); }
    // Set before the server starts; null: the real clock.
    void set_tick_source(tick_source* ticks) {
        m_ticks = ticks;
        m_timers.set_tick_source(ticks);
    }
    std::int64_t now_seconds() const;
    // How long a stop waits for open connections, and then for the workers
    // (each bound on its own). Set before the server starts; tests shorten it.
    void set_stop_wait(DWORD ms) { m_stop_wait_ms = ms; }
    // The live connections past which accepting refuses (max_connections).
    // Set before the server starts; tests lower it.
    void set_max_connections(long n) { m_max_connections = n; }
    // WSAAccept's condition, the server as context: refuses past the cap
    // (with a log line) and any caller that is not IPv4.
    static int CALLBACK accept_condition(LPWSABUF caller_id, LPWSABUF caller_data, LPQOS sqos,
                                         LPQOS gqos, LPWSABUF callee_id, LPWSABUF callee_data,
                                         GROUP* group, DWORD_PTR context);
    // A worker of the last run has not ended (a host callback kept it past
    // the stop): the object must not be destroyed under it.
    bool workers_alive() const;
    buffer_pool& recv_buffers() { return m_recv_buffers; }
    // Operations that finish at once may skip their completion packets: every
    // TCP provider hands out handles the completion port sees directly.
    bool can_skip_completions() const { return m_can_skip; }
    // The calling thread is this server's own thread or one of its workers.
    bool on_own_thread() const;
    // Gives a connection object back to the pool once its last reference went.
    void free_sock(zorvnet_sock_impl* s);

    const std::string& name() const { return m_thread.name(); }
    std::uint32_t ip() const { return m_ip; }
    std::uint16_t port() const { return m_port_number; }
    int worker_count() const { return m_worker_count; }
    std::uint32_t server_thread_id() const { return m_thread.id(); }
    timer_thread& timers() { return m_timers; }

    // How receives that finish at once are served: so many in a row in place
    // (the default 0: none, every connection waits its turn), and so many
    // turns between two looks at the port. Set before the server starts;
    // the benchmark tries others.
    void set_turns(unsigned in_place, unsigned between_polls) {
        m_in_place = in_place;
        m_turns_between_polls = between_polls > 0 ? between_polls : 1;
    }
    unsigned in_place_receives() const { return m_in_place; }

    // The worker count a server uses when none is given: processors + 1, at most 3.
    static int default_worker_count();

protected:
    // The engine's run on the server thread: workers, listen, timers, accept
    // loop, then the stop sequence. Failures are thrown after the stop
    // sequence has undone what was started.
    void run_engine();
    zorvnet_sock_impl* take_sock(zorvnet_impl* owner, SOCKET s, std::uint32_t send_limit);
    // What a stop left to a worker that a host callback kept (the
    // connections, the pool) goes once no worker is alive. For the server
    // class's destructor, while its connection handling is still there.
    void free_left_behind();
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
    void handle_completion(const OVERLAPPED_ENTRY& entry, const std::string& who);
    zorvnet_sock_impl* next_turn();
    void drop_turns();  // once no worker runs
    void handle_work(DWORD code, ULONG_PTR key);
    void pause_accepting(DWORD ms);  // returns early at a stop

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
    // Before the pool: connection objects give their buffers back as they go.
    buffer_pool m_recv_buffers{iocpss_socket::recv_buffer_size, recv_buffer_budget};
    std::unique_ptr<object_pool<zorvnet_sock_impl>> m_pool;
    netbase::lock m_pool_lock;
    // The turn queue: connections whose next receive is due, oldest first.
    // Every receive that brought frames sends its connection to the back,
    // so a peer that answers at once is served no sooner than the others.
    netbase::lock m_turns_lock;
    std::deque<zorvnet_sock_impl*> m_turns;
    std::atomic<int> m_sleeping{0};          // workers waiting on the port without limit
    std::atomic<bool> m_wake_posted{false};  // a work_wake is on its way
    unsigned m_in_place = 0;
    unsigned m_turns_between_polls = default_turns_between_polls;
    timer_thread m_timers;
    netbase::event m_running{nullptr, nullptr, true};
    netbase::event m_stopping{nullptr, nullptr, true};
    std::atomic<long> m_taken{0};
    std::atomic<long> m_given_back{0};
    netbase::event m_all_back{nullptr, nullptr, true};  // set when the last connection object went back
    bool m_can_skip;
    tick_source* m_ticks = nullptr;
    DWORD m_stop_wait_ms = drain_wait_ms;
    long m_max_connections = max_connections;
};
