/*
 * Serves one folder over HTTP on a background thread. Open binds and listens, then Run accepts
 * clients one at a time and passes each to Serve. Serve reads the request head, then tries, in
 * order, the method check, the containment check, a fault sidecar, a redirect sidecar and finally
 * the file itself. Stop closes the listener, which makes accept fail so Run returns, joins the
 * thread and releases Winsock.
 */
#include "http_server.h"

#include "platform/http_fault.h"
#include "platform/http_redirect.h"
#include "platform/http_request.h"
#include "sockets.h"

#include <ws2tcpip.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace platform {
namespace {

// Bounds each recv, so one silent client cannot hold the one-at-a-time loop longer than five
// seconds.
constexpr DWORD kReceiveTimeoutMs = 5000;
// Larger files get a 500 instead of being read into memory.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

void SendAll(SOCKET s, const char* data, std::size_t length) {
    while (length > 0) {
        // send takes an int length, so at most 1 MiB goes per call. On an error or a closed peer
        // the rest is dropped without a report.
        const int n = send(s, data, int(std::min<std::size_t>(length, 1 << 20)), 0);
        if (n <= 0) return;
        data += n;
        length -= std::size_t(n);
    }
}

// True when `file` lies inside `root` once links and dots are resolved.
bool Inside(const std::filesystem::path& root, const std::filesystem::path& file) {
    std::error_code ec;
    const auto r = std::filesystem::weakly_canonical(root, ec);
    if (ec) return false;
    const auto f = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    const auto rel = f.lexically_relative(r);
    // Example: root C:/www and file C:/www/../x canonicalise to C:/x, whose relative path ../x
    // starts with .., so it is refused. An empty result, when no relative path exists, is refused
    // too.
    return !rel.empty() && *rel.begin() != "..";
}

// The text of a sidecar file, if there is one.
std::optional<std::string> SidecarText(const std::filesystem::path& sidecar) {
    std::ifstream in(sidecar, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The text of the "NAME.fault" file beside a served file, if there is one.
std::optional<std::string> FaultText(const std::filesystem::path& file) { return SidecarText(HttpFaultFile(file)); }

}  // namespace

HttpServer::HttpServer(LogSink& log) : log_(log) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Open(const scenario::Endpoint& at, const std::filesystem::path& root, std::string* error) {
    // Opening again first releases the previous listener, thread and Winsock reference.
    Stop();
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        *error = "Winsock could not start";
        return false;
    }
    // Set at once so every failure below, which goes through Stop, pairs this WSAStartup with a
    // WSACleanup.
    winsock_ = true;
    root_ = root;
    listener_ = BoundSocket(at.host, at.port);
    if (listener_ == INVALID_SOCKET || listen(listener_, SOMAXCONN) != 0) {
        *error = "the web server could not listen on " + at.host + ":" + std::to_string(at.port) + " (error " +
                 std::to_string(WSAGetLastError()) + ")";
        Stop();
        return false;
    }
    // Read back from the socket, so with port 0 Port reports the port the system chose.
    port_ = LocalPort(listener_);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void HttpServer::Stop() {
    if (listener_ != INVALID_SOCKET) closesocket(listener_);  // ends the accept loop
    // The join must happen before listener_ is reset. Each step checks its own state, so Stop can
    // run again, as the destructor does.
    if (thread_.joinable()) thread_.join();
    listener_ = INVALID_SOCKET;
    if (winsock_) WSACleanup();
    winsock_ = false;
}

void HttpServer::Run() {
    for (;;) {
        sockaddr_in peer{};
        int len = sizeof peer;
        const SOCKET client = accept(listener_, reinterpret_cast<sockaddr*>(&peer), &len);
        if (client == INVALID_SOCKET) {
            const int e = WSAGetLastError();
            // These errors follow from Stop closing the listener and end the thread. Any other
            // accept failure is skipped and the loop waits for the next client.
            if (e == WSAEINTR || e == WSAENOTSOCK || e == WSAEINVAL || e == ERROR_OPERATION_ABORTED) return;
            continue;
        }
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&kReceiveTimeoutMs),
                   sizeof kReceiveTimeoutMs);
        Serve(client, Dotted(peer));
        // Sending the end of the stream before closing lets the client see where the response
        // ends.
        shutdown(client, SD_SEND);
        closesocket(client);
    }
}

void HttpServer::Serve(SOCKET client, const std::string& peer) {
    std::string head;
    HttpRequest request;
    HeadResult parsed = HeadResult::NeedMore;
    char buffer[4096];
    // Bytes build up until ParseHttpHead decides. A close, error or timeout before that drops the
    // connection with a log line and no response.
    while (parsed == HeadResult::NeedMore) {
        const int n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            log_.Line("http " + peer + " closed before a whole request");
            return;
        }
        head.append(buffer, std::size_t(n));
        parsed = ParseHttpHead(head, request);
    }
    // Every non-200 answer goes through here with a plain-text body. For HEAD only the head is
    // sent, still carrying the body's length.
    const auto answer = [&](int status, const std::string& body, const char* why) {
        log_.Line("http " + peer + " " + request.method + " " + request.target + " -> " + std::to_string(status) +
                  " (" + why + ")");
        const std::string h = ResponseHead(status, "text/plain; charset=utf-8", body.size());
        SendAll(client, h.data(), h.size());
        if (request.method != "HEAD") SendAll(client, body.data(), body.size());
    };
    // A bad head leaves method and target unreliable, so both are set to "?" for the log line.
    if (parsed == HeadResult::Bad) {
        request.method = "?";
        request.target = "?";
        answer(400, "bad request\n", "not a request");
        return;
    }
    if (request.method != "GET" && request.method != "HEAD") {
        answer(405, "only GET and HEAD\n", "method");
        return;
    }
    const auto file = ResolveUnder(root_, request.path);
    if (!file || !Inside(root_, *file)) {
        answer(403, "forbidden\n", "outside the served folder");
        return;
    }
    // The fault sidecar comes before the redirect and the file. Its delay always runs first; then
    // a nonzero status ends the request, while status 0 lets serving carry on.
    if (const auto text = FaultText(*file)) {
        const auto fault = ParseHttpFault(*text);
        if (!fault) {
            answer(500, "unclear fault file\n", "unclear fault file");
            return;
        }
        if (fault->delayMs > 0) Sleep(DWORD(fault->delayMs));
        if (fault->status != 0) {
            answer(fault->status, "injected\n", "injected fault");
            return;
        }
    }
    // A redirect sidecar answers even when the file itself does not exist, because existence is
    // checked only afterwards.
    if (const auto text = SidecarText(HttpRedirectFile(*file))) {
        const auto target = RedirectTarget(*text, request.query);
        if (!target) {
            answer(500, "unclear redirect\n", "unclear redirect");
            return;
        }
        log_.Line("http " + peer + " " + request.method + " " + request.path + " -> 302 " + *target);
        const std::string r = RedirectResponse(*target);
        SendAll(client, r.data(), r.size());
        return;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(*file, ec);
    // A missing file or a directory fails here, and anything that is not a regular file becomes a
    // 404.
    if (ec || !std::filesystem::is_regular_file(*file, ec)) {
        answer(404, "not found\n", "no such file");
        return;
    }
    if (size > kMaxFileBytes) {
        answer(500, "file too large\n", "file too large");
        return;
    }
    std::ifstream in(*file, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A complete read stops at eof. A failure without eof, including a file that could not be
    // opened, gets a 500.
    if (!in && !in.eof()) {
        answer(500, "read error\n", "read error");
        return;
    }
    log_.Line("http " + peer + " " + request.method + " " + request.target + " -> 200 (" +
              std::to_string(body.size()) + " bytes)");
    const std::string h = ResponseHead(200, ContentTypeFor(*file), body.size());
    SendAll(client, h.data(), h.size());
    if (request.method != "HEAD") SendAll(client, body.data(), body.size());
}

}  // namespace platform
