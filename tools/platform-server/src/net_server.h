// The Platform's listeners on ZorvNet.dll: one server per listener, frames
// and connection events handed to the Platform, its sends and closes carried
// out. Open and Stop are called from one thread; Send and Close from any.
#pragma once

#include "platform/hostile.h"
#include "platform/platform.h"

#include <zorvnet/zorvnet.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform {

class NetServer final : public Link, public HostilePeer::Wire {
public:
    NetServer();
    ~NetServer() override;
    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;

    // Opens every listener of the platform that no fault keeps closed; a port
    // of 0 becomes a free port first (line 2 takes line 1's port when it
    // can: the lobby has one port for both lines), chosen again when another
    // program takes it before it is bound. Returns once each one
    // accepts connections; false with the reason when one cannot be opened,
    // and then nothing stays open.
    bool Open(Platform& platform, std::string* error);
    void Stop();

    void Send(ConnId conn, const Frame& frame) override;
    void Close(ConnId conn) override;

    // The lobby lines' connections meet `peer` (null: none) from now on.
    void SetHostile(HostilePeer* peer) { hostile_ = peer; }
    // Whole frames go through the server library, anything else straight
    // to the socket (the library sends no frame it would not take).
    bool SendBytes(ConnId conn, const Frame& bytes) override;

private:
    struct Listener;

    static int OnConnect(void* user, svr_handle server, int id);
    static int OnPacket(void* user, svr_handle server, int id, const char* frame, int length);
    static void OnDisconnect(void* user, svr_handle server, int id);
    static void OnStop(void* user, svr_handle server);

    bool ChoosePorts(Platform& platform, std::string* error);
    bool OpenListeners(Platform& platform, std::string* error);
    bool OpenOne(Listener& l, std::string* error);
    Listener* ListenerOf(ConnId conn);
    HostilePeer* HostileOf(const Listener& l) const;

    Platform* platform_ = nullptr;
    std::uint32_t mgr_ = 0;
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::atomic<HostilePeer*> hostile_{nullptr};
};

}  // namespace platform
