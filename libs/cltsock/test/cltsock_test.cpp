#include "cltsock/clt_socket.h"

#include "protocol/session_messages.h"

#include <gtest/gtest.h>

namespace {

// A reader that counts the live objects and parses what its test says.
int g_live = 0;
bool g_parses = true;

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
    return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

std::vector<unsigned char> Frame(std::uint32_t bodyAfterLength) {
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
    EXPECT_EQ(g_live, 2);

    // Refused before a reader exists: a length that disagrees, a short frame.
    EXPECT_FALSE(cltsock::PostFrame(w, kMessage, 0, good.data(), 23, &NewCounted));
    EXPECT_FALSE(cltsock::PostFrame(w, kMessage, 0, good.data(), 8, &NewCounted));
    EXPECT_FALSE(cltsock::PostFrame(w, kMessage, 0, nullptr, 24, &NewCounted));
    // A frame that does not parse is released at once.
    g_parses = false;
    EXPECT_FALSE(cltsock::PostFrame(w, kMessage, 0, good.data(), 24, &NewCounted));
    EXPECT_EQ(g_live, 2);
    g_parses = true;

    // One dispatched and released by its handler's guard.
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, w, kMessage, kMessage, PM_REMOVE));
    { cltsock::PostedReader reader(msg.lParam); }
    EXPECT_EQ(g_live, 1);
    // The one left queued at destroy.
    EXPECT_EQ(cltsock::ReleaseQueuedReaders(w, kMessage), 1);
    EXPECT_EQ(g_live, 0);

    // A window that is gone takes no reader.
    DestroyWindow(w);
    EXPECT_FALSE(cltsock::PostFrame(w, kMessage, 0, good.data(), 24, &NewCounted));
    EXPECT_EQ(g_live, 0);
}

TEST(SendCmd, NeedsAWriter) {
    protocol::CMD_HeartBeat beat;
    EXPECT_FALSE(cltsock::send_cmd(beat, nullptr, nullptr));
    EXPECT_TRUE(cltsock::send_cmd(beat, nullptr, &wirepack::NewMsgWriter));  // a null socket drops it
}

}  // namespace
