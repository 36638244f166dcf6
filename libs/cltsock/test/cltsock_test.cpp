/*
 * Checks the frame path to a window, and send_cmd. CountedReader keeps g_live as the number of
 * readers not yet released, so each step can show whether PostFrame, PostedReader and
 * ReleaseQueuedReaders release every reader once. g_parses decides what Parse answers. The send
 * test connects a zorvclt socket to a plain loopback listener and compares the bytes the peer
 * receives with a second serialization of the same message.
 */
#include "cltsock/clt_socket.h"

#include "protocol/session_messages.h"

#include <gtest/gtest.h>

namespace {

// A reader that counts the live objects and parses what its test says.
int g_live = 0;
bool g_parses = true;

// A reader starts with one reference, the one PostFrame hands to the message; the final Release
// deletes it and lowers g_live.
struct CountedReader final : wirepack::IMsgReader {
    long refs = 1;
    CountedReader() { ++g_live; }
    bool Parse(const void*) override { return g_parses; }
    std::uint16_t GetKind() override { return 0; }
    std::uint16_t GetId() override { return 0; }
    std::uint32_t MessageSerial() override { return 0; }
    bool HasField(std::uint8_t) override { return false; }
    std::uint8_t GetFieldType(std::uint8_t) override { return 0; }
    std::uint32_t GetFieldLen(std::uint8_t) override { return 0; }
    const wirepack::wchar16* GetWText(std::uint8_t) override { return nullptr; }
    std::int32_t GetInt32(std::uint8_t) override { return 0; }
    std::int64_t GetInt64(std::uint8_t) override { return 0; }
    const char* GetText(std::uint8_t) override { return nullptr; }
    const void* GetBinary(std::uint8_t) override { return nullptr; }
    long Release() override {
        const long left = --refs;
        if (left == 0) {
            --g_live;
            delete this;
        }
        return left;
    }
    long AddRef() override { return ++refs; }
    wirepack::IMsgWriter* GetWriter() override { return nullptr; }
    bool FromText(char*) override { return false; }
    std::uint32_t GetPacketLength() override { return 0; }
    const void* GetPacketData() override { return nullptr; }
};
wirepack::IMsgReader* NewCounted() { return new CountedReader; }

constexpr UINT kMessage = WM_APP + 7;

HWND NewWindow() {
    // HWND_MESSAGE makes a message-only window, which is enough to queue posted messages without
    // showing anything.
    return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

std::vector<unsigned char> Frame(std::uint32_t bodyAfterLength) {
    // The length word counts the bytes after it, so Frame(20) is 24 bytes starting 00 00 00 14,
    // followed by zeros.
    std::vector<unsigned char> f(4 + bodyAfterLength, 0);
    f[0] = static_cast<unsigned char>(bodyAfterLength >> 24);
    f[1] = static_cast<unsigned char>(bodyAfterLength >> 16);
    f[2] = static_cast<unsigned char>(bodyAfterLength >> 8);
    f[3] = static_cast<unsigned char>(bodyAfterLength);
    return f;
}

TEST(PostFrame, EveryReaderIsReleasedOnce) {
    HWND w = NewWindow();
    ASSERT_TRUE(w);
    const auto good = Frame(20);
    g_parses = true;
    EXPECT_TRUE(cltsock::PostFrame(w, kMessage, 0, good.data(), 24, &NewCounted));
    EXPECT_TRUE(cltsock::PostFrame(w, kMessage, 0, good.data(), 24, &NewCounted));
    // Both readers sit queued in messages and are not yet released.
    EXPECT_EQ(g_live, 2);

    // Refused before a reader exists: a length that disagrees, a short frame.
    EXPECT_FALSE(cltsock::PostFrame(w, kMessage, 0, good.data(), 23, &NewCounted));
    // Eight bytes against a declared 20 fails the length check even where the header size would
    // pass.
    EXPECT_FALSE(cltsock::PostFrame(w, kMessage, 0, good.data(), 8, &NewCounted));
    EXPECT_FALSE(cltsock::PostFrame(w, kMessage, 0, nullptr, 24, &NewCounted));
    // A frame that does not parse is released at once.
    g_parses = false;
    EXPECT_FALSE(cltsock::PostFrame(w, kMessage, 0, good.data(), 24, &NewCounted));
    // The reader made for the failed parse was created and released, leaving the count at the two
    // queued ones.
    EXPECT_EQ(g_live, 2);
    g_parses = true;

    // One dispatched and released by its handler's guard.
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, w, kMessage, kMessage, PM_REMOVE));
    { cltsock::PostedReader reader(msg.lParam); }
    // Leaving the block ran ~PostedReader, which released the dispatched reader.
    EXPECT_EQ(g_live, 1);
    // The one left queued at destroy.
    EXPECT_EQ(cltsock::ReleaseQueuedReaders(w, kMessage), 1);
    EXPECT_EQ(g_live, 0);

    // A window that is gone takes no reader.
    DestroyWindow(w);
    // PostMessageW fails for a destroyed window, so PostFrame releases the reader it made.
    EXPECT_FALSE(cltsock::PostFrame(w, kMessage, 0, good.data(), 24, &NewCounted));
    EXPECT_EQ(g_live, 0);
}

TEST(SendCmd, NeedsAWriter) {
    protocol::CMD_HeartBeat beat;
    // With no factory there is no writer, so the call answers false.
    EXPECT_FALSE(cltsock::send_cmd(beat, nullptr, nullptr));
    EXPECT_TRUE(cltsock::send_cmd(beat, nullptr, &wirepack::NewMsgWriter));  // a null socket drops it
}

// The peer receives the message's packet as its writer serializes it.
TEST(SendCmd, ThePeerGetsTheSerializedMessage) {
    log_handle log = log_create();
    ASSERT_TRUE(init_zorvclt(log));
    WSADATA wsa;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    int size = sizeof at;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);

    clt_handle sock = clt_create_sock(pa_create_mgr());
    ASSERT_NE(sock, nullptr);
    clt_connect(sock, "127.0.0.1", ntohs(at.sin_port), 5);
    SOCKET peer = ::accept(listener, nullptr, nullptr);
    ASSERT_NE(peer, INVALID_SOCKET);
    // The same 10 s bounds both the receive timeout below and the wait for the connection.
    const DWORD bound = 10000;
    ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&bound), sizeof bound);
    const ULONGLONG start = ::GetTickCount64();
    while (!clt_is_connected(sock) && ::GetTickCount64() - start < bound) ::Sleep(5);
    ASSERT_TRUE(clt_is_connected(sock)) << "the connect callback within 10 s";

    protocol::CMD_SpeedReq probe;
    probe.nCounter = 0x0102030405060708LL;
    wirepack::MsgRef<wirepack::IMsgWriter> w(wirepack::NewMsgWriter());
    probe.ToWriter(w.get());
    w->Serialize();
    // The expected bytes come from a separate writer, so the comparison checks send_cmd's bytes on
    // the wire against a direct serialization.
    const std::string expected(static_cast<const char*>(w->GetBuffer()), w->GetLength());
    EXPECT_TRUE(cltsock::send_cmd(probe, sock, &wirepack::NewMsgWriter));
    std::string got(expected.size(), '\0');
    std::size_t have = 0;
    // TCP may deliver the packet in pieces; the loop stops on a timeout or a close, which leaves
    // `have` short.
    while (have < got.size()) {
        const int n = ::recv(peer, got.data() + have, static_cast<int>(got.size() - have), 0);
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(have, expected.size()) << "the packet within 10 s";
    EXPECT_EQ(got, expected);

    ::closesocket(peer);
    ::closesocket(listener);
    clt_release_sock(sock);
    uninit_zorvclt();
    log_release(log);
    ::WSACleanup();
}

}  // namespace
