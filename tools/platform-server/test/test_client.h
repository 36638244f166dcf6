// A client of the platform server on the client library (zorvclt) and the
// protocol classes, as the lobby talks to it. Every wait is bounded.
#pragma once

#include "platform/wire.h"

#include <zorvclt.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace platform::testing {

constexpr auto kWait = std::chrono::seconds(10);

class TestClient {
public:
    TestClient() {
        static const bool library = init_zorvclt(nullptr);
        EXPECT_TRUE(library);
        mgr_ = pa_create_mgr();
        sock_ = clt_create_sock(mgr_);
        clt_set_connect_cb(sock_, &TestClient::OnConnect, this);
        clt_set_disconnect_cb(sock_, &TestClient::OnDisconnect, this);
        clt_set_io_error_cb(sock_, &TestClient::OnIoError, this);
        clt_set_handle_pack_cb(sock_, &TestClient::OnPacket, this);
    }
    ~TestClient() {
        clt_release_sock(sock_);
        pa_release_mgr(mgr_);
    }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    // The connect result: 0 connected, else the Winsock error; -1 when no
    // result came in time.
    int Connect(const std::string& host, std::uint16_t port) {
        clt_connect(sock_, host.c_str(), port, 5);
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, kWait, [this] { return connectResult_ != kNone; })) return -1;
        return connectResult_;
    }

    void Send(const protocol::CMD_base& message) {
        const Frame f = Encode(message);
        clt_send_packet(sock_, f.data(), std::uint32_t(f.size()));
    }

    // Waits for the first frame of the message's id not taken before; its
    // frame, or an empty one when none came (or the connection ended first).
    Frame WaitFrame(std::uint16_t id) {
        std::unique_lock<std::mutex> lock(mutex_);
        Frame found;
        changed_.wait_for(lock, kWait, [&] {
            for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
                if (FrameId(*it) != id) continue;
                found = *it;
                inbox_.erase(it);
                return true;
            }
            return disconnected_;
        });
        return found;
    }

    // Waits for a message and reads it with its class; false when none came
    // or it did not read.
    template <class Msg>
    bool Wait(Msg& msg) {
        const Frame f = WaitFrame(Msg::kId);
        wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
        return !f.empty() && r->Parse(f.data()) && msg.FromReader(r.get());
    }

    bool WaitDisconnected() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kWait, [this] { return disconnected_; });
    }

    // Ids of every frame received, in arrival order.
    std::vector<std::uint16_t> Arrivals() {
        std::lock_guard<std::mutex> lock(mutex_);
        return arrivals_;
    }

    // Ids of the frames received and not taken, in order.
    std::vector<std::uint16_t> Waiting() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::uint16_t> ids;
        for (const auto& f : inbox_) ids.push_back(FrameId(f));
        return ids;
    }

private:
    static constexpr int kNone = -2;

    static void __cdecl OnConnect(void* user, clt_handle, int result) {
        auto* self = static_cast<TestClient*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->connectResult_ = result;
        self->changed_.notify_all();
    }
    static void __cdecl OnDisconnect(void* user, clt_handle) {
        auto* self = static_cast<TestClient*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->disconnected_ = true;
        self->changed_.notify_all();
    }
    static void __cdecl OnIoError(void*, clt_handle, int) {}
    static void __cdecl OnPacket(void* user, clt_handle, const void* frame, std::uint32_t length) {
        auto* self = static_cast<TestClient*>(user);
        const auto* p = static_cast<const std::uint8_t*>(frame);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->inbox_.emplace_back(p, p + length);
        self->arrivals_.push_back(FrameId(self->inbox_.back()));
        self->changed_.notify_all();
    }

    pa_mgr mgr_ = 0;
    clt_handle sock_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> inbox_;
    std::vector<std::uint16_t> arrivals_;
    int connectResult_ = kNone;
    bool disconnected_ = false;
};

}  // namespace platform::testing
