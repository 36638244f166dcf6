// A small echo server on ZorvNet: every frame a client sends comes back to
// it. Used by tests and the benchmark.
//   echo-host.exe PORT [WORKERS [MAX_SECONDS]]
// Listens on 127.0.0.1:PORT until its standard input ends or MAX_SECONDS
// (default 600) have passed, then stops and exits with 0.
// Built on the library's static form (echo-host-turns.exe), it also takes
// the engine's turn settings, for the benchmark to try others:
//   echo-host-turns.exe PORT WORKERS MAX_SECONDS IN_PLACE TURNS_BETWEEN_POLLS
#include "input_end.h"
#include "zorv_mem.h"
#include "zorvnet/zorvnet.h"
#ifdef ZORVNET_STATIC
#include "zorvnet_impl.h"
#endif

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

int on_connect(void*, svr_handle server, int id) {
    svr_set_nodata_timeout(server, id, 0);  // clients stay as long as they like
    // Each echo goes out at once, as the benchmark's asio server's does.
    const BOOL on = TRUE;
    setsockopt(svr_sock_handle(server, id), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
    return 0;
}

int on_frame(void*, svr_handle server, int id, const char* frame, int length) {
    svr_send_packet(server, id, frame, length);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: echo-host.exe PORT [WORKERS [MAX_SECONDS]]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int workers = argc > 2 ? std::atoi(argv[2]) : 0;
    const int max_seconds = argc > 3 ? std::atoi(argv[3]) : 600;
    if (port <= 0 || port > 65535 || workers < 0 || max_seconds <= 0) {
        std::fprintf(stderr, "echo-host: bad arguments\n");
        return 2;
    }
    if (!init_zorvnet(0, false, 0, 0)) return 1;
    svr_handle server = svr_create(pa_create_mgr(), "echo-host", "127.0.0.1", port, workers);
    if (server == nullptr) {
        uninit_zorvnet();
        return 1;
    }
#ifdef ZORVNET_STATIC
    if (argc > 5) static_cast<zorvnet_impl*>(server)->set_turns(std::atoi(argv[4]), std::atoi(argv[5]));
#endif
    svr_set_connect_cb(server, &on_connect, nullptr);
    svr_set_handle_pack_cb(server, &on_frame, nullptr);
    svr_start(server);
    wait_for_input_end(max_seconds);
    svr_stop(server, true);
    svr_release(server);
    uninit_zorvnet();
    std::fflush(stdout);
    // The reader may still be blocked on its input.
    ExitProcess(0);
}
