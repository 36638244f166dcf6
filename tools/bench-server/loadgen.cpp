// The benchmark's native load generator: loopback connections to an echo
// server of 4-byte big-endian length frames. Bounded in time and count.
//   loadgen echo PORT CONNECTIONS FRAME_BYTES SECONDS [SERVER_PID WINESERVER_PID]
//     each connection keeps one frame in flight; prints
//     "frames_per_s=... p50_us=... p99_us=... errors=..." and, given the
//     pids, the context switches, read and write calls and CPU time per
//     echoed frame of the server process and of the wineserver ("srv_cs=...
//     srv_rw=... srv_cpu_us=... ws_cs=... ws_rw=... ws_cpu_us=..."): each
//     switch is a wait in the kernel, most of them for a wineserver
//     request, so they count the transitions; each wineserver request is a
//     write and a read of the client, so srv_rw counts the requests.
//   loadgen hold PORT CONNECTIONS SERVER_PID [WINESERVER_PID]
//     opens the connections, proves each with one round trip, and prints
//     "held=... kib_per_conn=..." from the server's resident memory. Holds
//     no more than its own descriptors and the wineserver's (which keeps one
//     per socket) allow, and stops at a batch that makes no progress.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

struct connection {
    int fd = -1;
    std::size_t sent = 0;      // bytes of the current frame written
    std::size_t received = 0;  // bytes of its echo read
    clock_type::time_point started;
    bool done = false;
};

std::string make_frame(std::uint32_t size) {
    std::string f(size, 'b');
    const std::uint32_t word = htonl(size - 4);
    std::memcpy(f.data(), &word, 4);
    return f;
}

int open_connection(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

void close_reset(int fd) {
    linger l{1, 0};  // a reset leaves no TIME_WAIT behind
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    close(fd);
}

long status_kib(long pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == field) {
            long v = 0;
            in >> v;
            return v;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

long rss_kib(long pid) { return status_kib(pid, "VmRSS:"); }

// Context switches of every thread of a process, its read and write calls,
// and its CPU time in microseconds.
struct usage {
    long long switches = 0;
    long long calls = 0;
    long long cpu_us = 0;
};

usage usage_of(long pid) {
    usage u;
    if (pid <= 0) return u;
    const std::string base = "/proc/" + std::to_string(pid);
    if (DIR* tasks = opendir((base + "/task").c_str())) {
        while (dirent* d = readdir(tasks)) {
            if (d->d_name[0] == '.') continue;
            std::ifstream in(base + "/task/" + d->d_name + "/status");
            std::string key;
            while (in >> key) {
                long long v = 0;
                if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
                    in >> v;
                    u.switches += v;
                } else {
                    in.ignore(1 << 16, '\n');
                }
            }
        }
        closedir(tasks);
    }
    std::ifstream io(base + "/io");
    std::string key;
    while (io >> key) {
        long long v = 0;
        io >> v;
        if (key == "syscr:" || key == "syscw:") u.calls += v;
    }
    std::ifstream stat(base + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(line.substr(close + 2));
        std::string f;
        long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14) utime = std::atoll(f.c_str());
            if (i == 15) stime = std::atoll(f.c_str());
        }
        u.cpu_us = (utime + stime) * 1000000 / sysconf(_SC_CLK_TCK);
    }
    return u;
}

// Drives the connections: each writes its frame, reads its echo, and (while
// `again` says so) starts over. Returns when all are done or time is up.
template <class Again, class Done>
int drive(std::vector<connection>& conns, const std::string& frame, clock_type::time_point end, Again again,
          Done done) {
    const int ep = epoll_create1(0);
    for (std::size_t i = 0; i < conns.size(); ++i) {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT;
        ev.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, conns[i].fd, &ev);
        conns[i].started = clock_type::now();
    }
    std::vector<char> sink(frame.size());
    std::vector<epoll_event> events(1024);
    std::size_t open = conns.size();
    int errors = 0;
    while (open > 0 && clock_type::now() < end) {
        const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 100);
        for (int k = 0; k < n; ++k) {
            connection& c = conns[events[k].data.u64];
            if (c.done) continue;
            bool failed = (events[k].events & (EPOLLERR | EPOLLHUP)) != 0;
            if (!failed && c.sent < frame.size() && (events[k].events & EPOLLOUT)) {
                const ssize_t w = send(c.fd, frame.data() + c.sent, frame.size() - c.sent, MSG_NOSIGNAL);
                if (w > 0) c.sent += static_cast<std::size_t>(w);
                else if (w < 0 && errno != EAGAIN) failed = true;
            }
            if (!failed && (events[k].events & EPOLLIN)) {
                const ssize_t r = recv(c.fd, sink.data(), frame.size() - c.received, 0);
                if (r > 0) c.received += static_cast<std::size_t>(r);
                else if (r == 0 || errno != EAGAIN) failed = true;
            }
            if (failed) {
                ++errors;
                c.done = true;
                --open;
                epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
                continue;
            }
            if (c.received == frame.size()) {
                done(clock_type::now() - c.started);
                c.sent = c.received = 0;
                c.started = clock_type::now();
                if (!again()) {
                    c.done = true;
                    --open;
                    epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
                    continue;
                }
            }
            epoll_event ev{};
            ev.events = EPOLLIN | (c.sent < frame.size() ? EPOLLOUT : 0u);
            ev.data.u64 = events[k].data.u64;
            epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
        }
    }
    close(ep);
    return errors;
}

std::vector<connection> connect_all(std::uint16_t port, int count) {
    std::vector<connection> conns;
    for (int i = 0; i < count; ++i) {
        connection c;
        c.fd = open_connection(port);
        if (c.fd < 0) break;
        const int one = 1;
        setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        conns.push_back(c);
    }
    return conns;
}

int run_echo(std::uint16_t port, int count, std::uint32_t size, double seconds, long server_pid,
             long wineserver_pid) {
    auto conns = connect_all(port, count);
    const std::string frame = make_frame(size);
    std::vector<double> latencies;
    latencies.reserve(1 << 20);
    // A short warm-up first, not counted.
    drive(conns, frame, clock_type::now() + std::chrono::milliseconds(500), [] { return true; }, [](auto) {});
    // Frames still in flight carry on: the byte streams stay aligned.
    const usage server_before = usage_of(server_pid), wineserver_before = usage_of(wineserver_pid);
    const auto start = clock_type::now();
    const int errors = drive(
        conns, frame, start + std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(seconds)),
        [] { return true; },
        [&](clock_type::duration d) {
            if (latencies.size() < latencies.capacity()) latencies.push_back(std::chrono::duration<double, std::micro>(d).count());
        });
    const double elapsed = std::chrono::duration<double>(clock_type::now() - start).count();
    const usage server_after = usage_of(server_pid), wineserver_after = usage_of(wineserver_pid);
    for (auto& c : conns) close_reset(c.fd);
    std::sort(latencies.begin(), latencies.end());
    auto pct = [&](double p) { return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(p * (latencies.size() - 1))]; };
    std::printf("frames_per_s=%.0f p50_us=%.0f p99_us=%.0f errors=%d", latencies.size() / elapsed, pct(0.50),
                pct(0.99), errors + static_cast<int>(count - conns.size()));
    if (server_pid > 0 && !latencies.empty()) {
        const double frames = static_cast<double>(latencies.size());
        std::printf(" srv_cs=%.2f srv_rw=%.1f srv_cpu_us=%.1f ws_cs=%.2f ws_rw=%.1f ws_cpu_us=%.1f",
                    (server_after.switches - server_before.switches) / frames,
                    (server_after.calls - server_before.calls) / frames,
                    (server_after.cpu_us - server_before.cpu_us) / frames,
                    (wineserver_after.switches - wineserver_before.switches) / frames,
                    (wineserver_after.calls - wineserver_before.calls) / frames,
                    (wineserver_after.cpu_us - wineserver_before.cpu_us) / frames);
    }
    std::printf("\n");
    return 0;
}

// Descriptors a process may still open: its limit less those open; -1 when unknown.
long descriptors_left(long pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    long limit = -1;
    while (std::getline(limits, line))
        if (line.rfind("Max open files", 0) == 0) limit = std::atol(line.c_str() + 14);
    if (limit <= 0) return -1;
    long open = 0;
    if (DIR* fds = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (dirent* d = readdir(fds))
            if (d->d_name[0] != '.') ++open;
        closedir(fds);
    } else {
        return -1;
    }
    return limit - open;
}

int run_hold(std::uint16_t port, int count, long pid, long wineserver_pid) {
    // A few descriptors stay free, for reading the server's memory at the end.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur != RLIM_INFINITY && static_cast<long>(files.rlim_cur) - 64 < count)
        count = static_cast<int>(files.rlim_cur) - 64;
    // The wineserver keeps a descriptor per socket, and some for its clients.
    const long server_room = wineserver_pid > 0 ? descriptors_left(wineserver_pid) : -1;
    if (server_room >= 0 && server_room - 64 < count) count = static_cast<int>(std::max(0L, server_room - 64));
    const long before = rss_kib(pid);
    std::vector<connection> all;
    int held = 0;
    const std::string frame = make_frame(16);
    const auto end = clock_type::now() + std::chrono::seconds(180);
    // In batches, each proven by one round trip before the next.
    while (static_cast<int>(all.size()) < count && clock_type::now() < end) {
        auto batch = connect_all(port, std::min(500, count - static_cast<int>(all.size())));
        if (batch.empty()) break;
        int ok = 0;
        // Until every connection of the batch is through, or 20 s pass
        // with none getting through: the server has stopped accepting.
        std::vector<connection> waiting = batch;
        for (;;) {
            const int before_step = ok;
            drive(waiting, frame, std::min(end, clock_type::now() + std::chrono::seconds(20)),
                  [] { return false; }, [&](auto) { ++ok; });
            waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [](const connection& c) { return c.done; }),
                          waiting.end());
            if (waiting.empty() || ok == before_step || clock_type::now() >= end) break;
        }
        held += ok;
        all.insert(all.end(), batch.begin(), batch.end());
        if (ok < static_cast<int>(batch.size())) break;
    }
    const long after = rss_kib(pid);
    for (auto& c : all) close_reset(c.fd);
    if (held > 0 && before > 0 && after > 0)
        std::printf("held=%d kib_per_conn=%.1f\n", held, double(after - before) / held);
    else
        std::printf("held=%d kib_per_conn=-\n", held);  // the server has gone
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "echo" && (argc == 6 || argc == 8)) {
        const double seconds = std::atof(argv[5]);
        const int conns = std::atoi(argv[3]);
        const long size = std::atol(argv[4]);
        if (seconds <= 0 || seconds > 120 || conns <= 0 || conns > 20000 || size < 16 || size > 65535) return 2;
        const long server_pid = argc == 8 ? std::atol(argv[6]) : 0;
        const long wineserver_pid = argc == 8 ? std::atol(argv[7]) : 0;
        return run_echo(static_cast<std::uint16_t>(std::atoi(argv[2])), conns, static_cast<std::uint32_t>(size), seconds,
                        server_pid, wineserver_pid);
    }
    if (mode == "hold" && (argc == 5 || argc == 6)) {
        const int conns = std::atoi(argv[3]);
        if (conns <= 0 || conns > 20000) return 2;
        return run_hold(static_cast<std::uint16_t>(std::atoi(argv[2])), conns, std::atol(argv[4]),
                        argc == 6 ? std::atol(argv[5]) : 0);
    }
    std::fprintf(stderr, "usage: loadgen echo PORT CONNECTIONS FRAME_BYTES SECONDS [SERVER_PID WINESERVER_PID] | "
                         "loadgen hold PORT CONNECTIONS PID [WINESERVER_PID]\n");
    return 2;
}
