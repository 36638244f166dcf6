// The benchmark's reference: a framed echo server on asio, the same job as
// echo-host on ZorvNet (frames of 16 to 65535 bytes with a 4-byte big-endian
// length word, each echoed back to its sender).
//   asio-echo.exe PORT THREADS [MAX_SECONDS]
// Listens on 127.0.0.1:PORT until its standard input ends or MAX_SECONDS
// (default 600) have passed.
#define ASIO_STANDALONE
#include <asio.hpp>

#include "input_end.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using asio::ip::tcp;

namespace {

constexpr std::size_t buffer_size = 65536;

class session : public std::enable_shared_from_this<session> {
public:
    explicit session(tcp::socket s) : m_socket(std::move(s)), m_buffer(new char[buffer_size]) {}
    void start() { read(); }

private:
    void read() {
        auto self = shared_from_this();
        m_socket.async_read_some(asio::buffer(m_buffer.get() + m_held, buffer_size - m_held),
                                 [this, self](std::error_code ec, std::size_t n) {
                                     if (ec) return;
                                     m_held += n;
                                     cut();
                                 });
    }

    // Echoes every whole frame received so far in one write.
    void cut() {
        std::size_t at = 0;
        while (m_held - at >= 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.get() + at);
            const std::uint64_t length =
                ((std::uint64_t{b[0]} << 24) | (std::uint64_t{b[1]} << 16) | (std::uint64_t{b[2]} << 8) | b[3]) + 4;
            if (length < 16 || length > 65535) return;  // a bad peer: drop it
            if (m_held - at < length) break;
            at += static_cast<std::size_t>(length);
        }
        if (at == 0) {
            read();
            return;
        }
        auto self = shared_from_this();
        asio::async_write(m_socket, asio::buffer(m_buffer.get(), at), [this, self, at](std::error_code ec, std::size_t) {
            if (ec) return;
            std::memmove(m_buffer.get(), m_buffer.get() + at, m_held - at);
            m_held -= at;
            read();
        });
    }

    tcp::socket m_socket;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_held = 0;
};

void accept_next(tcp::acceptor& acceptor) {
    acceptor.async_accept([&acceptor](std::error_code ec, tcp::socket s) {
        if (!ec) {
            std::error_code ignored;
            s.set_option(tcp::no_delay(true), ignored);  // each echo goes out at once
            std::make_shared<session>(std::move(s))->start();
        }
        if (acceptor.is_open()) accept_next(acceptor);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: asio-echo.exe PORT THREADS [MAX_SECONDS]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int threads = std::atoi(argv[2]);
    const int max_seconds = argc > 3 ? std::atoi(argv[3]) : 600;
    if (port <= 0 || port > 65535 || threads <= 0 || max_seconds <= 0) return 2;

    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    accept_next(acceptor);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back([&io] { io.run(); });

    wait_for_input_end(max_seconds);
    io.stop();
    for (auto& t : pool) t.join();
    std::fflush(stdout);
    ExitProcess(0);
}
