/*
 * Serves the Platform's listeners through the ZorvNet server library. Each Listener record owns
 * one library server, and its static callbacks get the record as their user pointer and pass
 * connects, frames and disconnects to the Platform under a connection id that joins the record's
 * slot and the library's socket id. Open chooses free ports, creates the servers and confirms that
 * each one accepts by connecting probe sockets that the callbacks recognise by local port and keep
 * away from the Platform. Sends and closes go back through the library by the same id. A hostile
 * peer, when set, sees the lobby listeners' traffic only.
 */
#include "net_server.h"

#include "sockets.h"

#include <winsock2.h>
#include <windows.h>

#include <zorv_mem.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr int kWorkers = 2;
constexpr int kProbeTries = 250;    // readiness probes, 20 ms apart
constexpr int kProbeWaitTries = 300;  // 10 ms apart, for our server to see a probe
constexpr int kOpenAttempts = 5;      // rounds of free ports chosen and bound
constexpr std::size_t kMaxLibraryFrame = 65535;  // the largest frame ZorvNet sends

// The slot goes in the high 32 bits and the library id in the low ones: slot 2 with id 7 gives (2
// << 32) | 7.
ConnId MakeConn(std::size_t listener, int id) { return (ConnId(listener) << 32) | std::uint32_t(id); }

}  // namespace

struct NetServer::Listener {
    NetServer* owner = nullptr;
    std::size_t slot = 0;   // its place in listeners_, the high word of its connections
    std::size_t index = 0;  // the platform's listener it serves
    std::string name;
    std::string host;
    std::uint16_t port = 0;
    svr_handle server = nullptr;
    // Set by OnStop on a library thread; ends the probe loops of OpenOne.
    std::atomic<bool> stopped{false};
    // Our own readiness probes: their local ports until accepted, then their ids.
    std::mutex probeMutex;
    // OnConnect erases a port it finds here, which is the sign OpenOne waits for.
    std::set<std::uint16_t> probePorts;
    // Lets OnDisconnect drop the probe's disconnect as well.
    std::set<int> probeIds;
};

NetServer::NetServer() = default;

NetServer::~NetServer() { Stop(); }

bool NetServer::Open(Platform& platform, std::string* error) {
    Stop();
    if (!init_zorvnet(0, false, 0, 0)) {
        *error = "ZorvNet.dll could not start";
        return false;
    }
    platform_ = &platform;
    std::vector<bool> chosen;
    // Remembers which listeners asked for a free port, since ChoosePorts overwrites their ports.
    for (const auto& setup : platform.Listeners()) chosen.push_back(setup.endpoint.port == 0);
    // A free port is chosen before it is bound, and another program may take
    // it in between: then the free ports are chosen again.
    for (int attempt = 1;; ++attempt) {
        if (!ChoosePorts(platform, error)) return false;
        if (OpenListeners(platform, error)) return true;
        Stop();
        // Gives up after kOpenAttempts rounds, or at once when every port was fixed, since binding
        // the same fixed ports again would fail the same way.
        if (attempt == kOpenAttempts || std::find(chosen.begin(), chosen.end(), true) == chosen.end()) return false;
        for (std::size_t i = 0; i < chosen.size(); ++i)
            if (chosen[i]) platform.SetListenerPort(i, 0);
    }
}

// A match's own server on line 1's address answers on line 2's too: the
// lobby maps it there when it is logged in on line 2.
static const std::string* AlsoOnLine2(const std::vector<ListenerSetup>& setups, std::size_t i) {
    if (setups.size() < 2 || setups[i].kind != ListenerKind::Match) return nullptr;
    if (setups[i].endpoint.host != setups[0].endpoint.host || setups[1].endpoint.host == setups[0].endpoint.host)
        return nullptr;
    return &setups[1].endpoint.host;
}

bool NetServer::ChoosePorts(Platform& platform, std::string* error) {
    const auto& setups = platform.Listeners();
    // Line 2 shares line 1's port when both are left open.
    for (std::size_t i = 0; i < setups.size(); ++i) {
        if (setups[i].endpoint.port != 0) continue;
        std::uint16_t port = 0;
        const bool pairLines = i == 0 && setups.size() > 1 && setups[1].endpoint.port == 0;
        const std::string* second = AlsoOnLine2(setups, i);
        for (int tries = 0; tries < 20 && port == 0; ++tries) {
            port = FreePort(setups[i].endpoint.host);
            if (pairLines && port != 0 && !PortIsFree(setups[1].endpoint.host, port)) port = 0;
            if (second && port != 0 && !PortIsFree(*second, port)) port = 0;
        }
        if (i == 1 && PortIsFree(setups[1].endpoint.host, setups[0].endpoint.port)) port = setups[0].endpoint.port;
        if (port == 0) {
            *error = "no free port on " + setups[i].endpoint.host + " for " + setups[i].name;
            return false;
        }
        platform.SetListenerPort(i, port);
    }
    return true;
}

bool NetServer::OpenListeners(Platform& platform, std::string* error) {
    mgr_ = pa_create_mgr();
    const auto& setups = platform.Listeners();
    for (std::size_t i = 0; i < setups.size(); ++i) {
        // Refused listeners get no record, so a record's slot can differ from its listener index.
        if (setups[i].refused) continue;
        std::vector<std::string> hosts{setups[i].endpoint.host};
        if (const std::string* second = AlsoOnLine2(setups, i)) hosts.push_back(*second);
        for (const auto& host : hosts) {
            auto l = std::make_unique<Listener>();
            l->owner = this;
            l->slot = listeners_.size();
            l->index = i;
            l->name = setups[i].name;
            l->host = host;
            l->port = setups[i].endpoint.port;
            listeners_.push_back(std::move(l));
            // Stops at the first failure, leaving the records opened so far for Open's Stop to
            // release.
            if (!OpenOne(*listeners_.back(), error)) return false;
        }
    }
    return true;
}

bool NetServer::OpenOne(Listener& l, std::string* error) {
    l.server = svr_create(mgr_, l.name.c_str(), l.host.c_str(), l.port, kWorkers);
    if (!l.server) {
        *error = "ZorvNet refused to create the server " + l.name;
        return false;
    }
    // Each Listener sits in a unique_ptr, so &l stays valid while listeners_ grows.
    svr_set_connect_cb(l.server, &NetServer::OnConnect, &l);
    svr_set_handle_pack_cb(l.server, &NetServer::OnPacket, &l);
    svr_set_disconnect_cb(l.server, &NetServer::OnDisconnect, &l);
    svr_set_stop_cb(l.server, &NetServer::OnStop, &l);
    svr_start(l.server);

    // ZorvNet listens on its own thread: connect to it until it answers.
    const sockaddr_in target = Address(l.host, l.port);
    for (int tries = 0; tries < kProbeTries && !l.stopped; ++tries) {
        // Bound to port 0 first so that its local port is known and recorded before it connects.
        const SOCKET probe = BoundSocket(l.host, 0);
        if (probe == INVALID_SOCKET) break;
        const std::uint16_t local = LocalPort(probe);
        {
            std::lock_guard<std::mutex> lock(l.probeMutex);
            l.probePorts.insert(local);
        }
        const bool connected = connect(probe, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
        // Keep the probe open until the server has seen it, so that it is
        // known as ours and never reaches the Platform. A probe that connects
        // but never reaches our server met another program on the port.
        bool seen = false;
        for (int wait = 0; connected && !l.stopped && wait < kProbeWaitTries; ++wait) {
            {
                std::lock_guard<std::mutex> lock(l.probeMutex);
                seen = !l.probePorts.count(local);
            }
            if (seen) break;
            Sleep(10);
        }
        closesocket(probe);
        if (seen) return true;
        {
            std::lock_guard<std::mutex> lock(l.probeMutex);
            // Drops the entry of a probe the server never saw.
            l.probePorts.erase(local);
        }
        // A connect that succeeded but was never seen reached another program on the port, so
        // retrying cannot help.
        if (connected) break;
        Sleep(20);
    }
    *error = "could not listen on " + l.host + ":" + std::to_string(l.port) + " (" + l.name + ")";
    return false;
}

void NetServer::Stop() {
    for (auto& l : listeners_) {
        if (!l->server) continue;
        // Each server is stopped and released before the records are cleared, because its
        // callbacks point into them.
        svr_stop(l->server, true);
        svr_release(l->server);
        l->server = nullptr;
    }
    listeners_.clear();
    if (mgr_) pa_release_mgr(mgr_);
    mgr_ = 0;
}

NetServer::Listener* NetServer::ListenerOf(ConnId conn) {
    // Ids whose high word is past the last record give null.
    const std::size_t slot = std::size_t(conn >> 32);
    return slot < listeners_.size() ? listeners_[slot].get() : nullptr;
}

void NetServer::Send(ConnId conn, const Frame& frame) {
    Listener* l = ListenerOf(conn);
    if (!l || !l->server) return;
    HostilePeer* peer = HostileOf(*l);
    if (peer && peer->Holds(conn)) return;
    // The low word of the connection id is the library's socket id.
    svr_send_packet(l->server, int(std::uint32_t(conn)), reinterpret_cast<const char*>(frame.data()),
                    int(frame.size()));
    if (peer) peer->OnSent(conn, frame.data(), frame.size());
}

HostilePeer* NetServer::HostileOf(const Listener& l) const {
    // The atomic is read once, so one call works with a single peer even if SetHostile runs
    // meanwhile.
    HostilePeer* peer = hostile_;
    if (!peer || !platform_ || l.index >= platform_->Listeners().size()) return nullptr;
    return platform_->Listeners()[l.index].kind == ListenerKind::Lobby ? peer : nullptr;
}

bool NetServer::SendBytes(ConnId conn, const Frame& bytes) {
    Listener* l = ListenerOf(conn);
    if (!l || !l->server) return false;
    const int id = int(std::uint32_t(conn));
    // Frames whose length word checks out and that fit the library's limit go through the library;
    // anything else is written straight to the socket, looping over partial sends.
    if (FrameLengthOk(bytes.data(), bytes.size()) && bytes.size() <= kMaxLibraryFrame) {
        svr_send_packet(l->server, id, reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        return true;
    }
    const SOCKET s = svr_sock_handle(l->server, id);
    for (std::size_t done = 0; done < bytes.size();) {
        const int n = ::send(s, reinterpret_cast<const char*>(bytes.data()) + done, int(bytes.size() - done), 0);
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

void NetServer::Close(ConnId conn) {
    Listener* l = ListenerOf(conn);
    if (!l || !l->server) return;
    svr_sock_close(l->server, int(std::uint32_t(conn)), false);
}

int NetServer::OnConnect(void* user, svr_handle server, int id) {
    auto& l = *static_cast<Listener*>(user);
    sockaddr_in peer{};
    int len = sizeof peer;
    if (getpeername(svr_sock_handle(server, id), reinterpret_cast<sockaddr*>(&peer), &len) != 0) peer = {};
    {
        std::lock_guard<std::mutex> lock(l.probeMutex);
        // A connection from one of our own probes is marked as seen and closed without reaching
        // the Platform.
        if (l.probePorts.erase(ntohs(peer.sin_port))) {
            l.probeIds.insert(id);
            svr_sock_close(server, id, false);
            return 0;
        }
    }
    svr_set_nodata_timeout(server, id, 0);  // the lobby's connections may idle
    // The Platform can refuse a connection, and then it is closed at once.
    if (!l.owner->platform_->OnConnect(MakeConn(l.slot, id), l.index, Dotted(peer), peer.sin_addr.s_addr))
        svr_sock_close(server, id, false);
    return 0;
}

int NetServer::OnPacket(void* user, svr_handle, int id, const char* frame, int length) {
    auto& l = *static_cast<Listener*>(user);
    // Empty or negative lengths are ignored; the Platform sees each frame before the hostile peer
    // does.
    if (length <= 0) return 0;
    l.owner->platform_->OnFrame(MakeConn(l.slot, id), frame, std::size_t(length));
    if (HostilePeer* peer = l.owner->HostileOf(l)) peer->OnReceived(MakeConn(l.slot, id), frame, std::size_t(length));
    return 0;
}

void NetServer::OnDisconnect(void* user, svr_handle, int id) {
    auto& l = *static_cast<Listener*>(user);
    {
        std::lock_guard<std::mutex> lock(l.probeMutex);
        // Disconnects of our own probes stop here.
        if (l.probeIds.erase(id)) return;
    }
    l.owner->platform_->OnDisconnect(MakeConn(l.slot, id));
    if (HostilePeer* peer = l.owner->HostileOf(l)) peer->OnClosed(MakeConn(l.slot, id));
}

void NetServer::OnStop(void* user, svr_handle) { static_cast<Listener*>(user)->stopped = true; }

}  // namespace platform
