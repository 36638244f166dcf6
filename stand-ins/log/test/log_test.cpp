/*
 * Tests the logging library both directly, through log_object and the devices, and through the
 * exported C functions. Most tests give the log a fixed clock or one the test controls, so stamped
 * lines can be compared byte for byte. Each file test works in a folder named after the test,
 * which the fixture creates empty and removes afterwards. Files are read back with read_file and
 * split with lines_of while the devices may still hold them open, which works because both sides
 * open with full sharing.
 */
#include "log.h"
#include "log_core.h"
#include "text/ansi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Widens byte by byte, so it suits only ASCII text; the Chinese path below goes through
// text::to_ansi and a u"" literal instead.
std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string read_file(const std::u16string& path) {
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    // A marker that differs from the empty string, so a file that was never created fails a
    // comparison with an expected empty file.
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
    CloseHandle(h);
    return out;
}

std::vector<std::string> lines_of(const std::string& s) {
    // Splits on CR LF. The final CR LF leaves no empty last entry, so "a\r\nb\r\n" gives two
    // lines, and a tail with no CR LF is kept as a line.
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < s.size()) {
        const std::size_t end = s.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(s.substr(at));
            break;
        }
        out.push_back(s.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

SYSTEMTIME at(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
    SYSTEMTIME t{};
    t.wYear = y; t.wMonth = mo; t.wDay = d; t.wHour = h; t.wMinute = mi; t.wSecond = s; t.wMilliseconds = ms;
    return t;
}

// A folder of its own for each test, emptied first.
class LogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = "log_test_" + std::string(info->name());
        // The folder is also wiped before creating it, so files left by an earlier failed run do
        // not leak into this one.
        wipe();
        CreateDirectoryW(reinterpret_cast<const wchar_t*>(wide(dir).c_str()), nullptr);
    }
    void TearDown() override { wipe(); }
    void wipe() {
        WIN32_FIND_DATAW fd;
        const std::u16string pattern = wide(dir + "\\*");
        HANDLE f = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.c_str()), &fd);
        if (f != INVALID_HANDLE_VALUE) {
            do {
                // Only files are deleted; the . and .. entries fail to delete and are passed over,
                // and then the emptied folder is removed.
                std::u16string name = wide(dir + "\\") + reinterpret_cast<const char16_t*>(fd.cFileName);
                DeleteFileW(reinterpret_cast<const wchar_t*>(name.c_str()));
            } while (FindNextFileW(f, &fd));
            FindClose(f);
        }
        RemoveDirectoryW(reinterpret_cast<const wchar_t*>(wide(dir).c_str()));
    }
    std::u16string path(const std::string& name) const { return wide(dir + "\\" + name); }

    std::string dir;
};

}  // namespace

TEST(LogLine, StampAndLevel) {
    const SYSTEMTIME t = at(2024, 5, 1, 9, 8, 7, 6);
    EXPECT_EQ(logging::format_line(t, 2, "hello", LOG_STAMP), "2024-05-01 09:08:07.006 [2] hello\r\n");
    EXPECT_EQ(logging::format_line(t, 16, "", LOG_STAMP), "2024-05-01 09:08:07.006 [16] \r\n");
    EXPECT_EQ(logging::format_line(t, 4, "raw", 0), "raw\r\n");
}

TEST_F(LogFiles, LevelMaskChoosesTheLines) {
    struct { unsigned mask; std::vector<int> kept; } cases[] = {
        {127, {1, 2, 4, 8, 16}},
        {126, {2, 4, 8, 16}},
        {2 | 8, {2, 8}},
        {0, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::u16string file = path("mask" + std::to_string(n++) + ".log");
        // A fresh log and file for each case; the fixed clock makes every stamp 2024-01-02
        // 03:04:05.006.
        log_object log([] { return at(2024, 1, 2, 3, 4, 5, 6); });
        auto* dev = logging::file_device::open(file, c.mask);
        ASSERT_NE(dev, nullptr);
        log.bind(dev);
        // Released right after bind; the log's own reference keeps the device alive.
        dev->Release();
        log.start();
        for (int level : {1, 2, 4, 8, 16}) log.write(("level " + std::to_string(level)).c_str(), level, LOG_STAMP);
        std::string want;
        for (int level : c.kept)
            want += "2024-01-02 03:04:05.006 [" + std::to_string(level) + "] level " + std::to_string(level) + "\r\n";
        // File devices write synchronously, so the file is complete before the log goes out of
        // scope.
        EXPECT_EQ(read_file(file), want) << c.mask;
    }
}

TEST_F(LogFiles, HeldUntilStartedAndWrittenAtRelease) {
    const std::u16string file = path("held.log");
    auto* dev = logging::file_device::open(file, 127);
    ASSERT_NE(dev, nullptr);
    {
        log_object log([] { return at(2024, 1, 1, 0, 0, 0, 0); });
        log.bind(dev);
        log.write("before start", 2, 0);
        // Empty rather than <missing>, because opening the device already created the file.
        EXPECT_EQ(read_file(file), "");
        log.start();
        EXPECT_EQ(read_file(file), "before start\r\n");
        log.write("running", 2, 0);
        log.stop();
        log.write("after stop", 2, 0);
        // The line written after stop is held, not written.
        EXPECT_EQ(read_file(file), "before start\r\nrunning\r\n");
    }
    // Released: the held line is written, and the device (still ours) outlives the log.
    EXPECT_EQ(read_file(file), "before start\r\nrunning\r\nafter stop\r\n");
    dev->Release();
}

TEST_F(LogFiles, TooManyHeldLinesAreCounted) {
    const std::u16string file = path("dropped.log");
    log_object log([] { return at(2024, 1, 1, 0, 0, 0, 0); });
    auto* dev = logging::file_device::open(file, 127);
    log.bind(dev);
    dev->Release();
    // 4101 writes before start: 4096 are held and 5 are counted as dropped.
    for (std::size_t i = 0; i < log_object::max_held + 5; ++i) log.write("x", 2, 0);
    log.start();
    const auto lines = lines_of(read_file(file));
    // The 4096 held lines plus the dropped note, which is stamped with the fixed clock at level
    // 16, a level mask 127 passes.
    ASSERT_EQ(lines.size(), log_object::max_held + 1);
    EXPECT_EQ(lines.back(), "2024-01-01 00:00:00.000 [16] [log] 5 lines dropped while the log was not started");
}

TEST_F(LogFiles, DailyFileRollsAtMidnight) {
    // The clock captures now by reference, so changing now moves the log's time between writes.
    // 2024 is a leap year, so the next day is 02-29.
    SYSTEMTIME now = at(2024, 2, 28, 23, 59, 59, 999);
    log_object log([&] { return now; });
    auto* daily = new logging::daily_file_device(path("%t.log"), 126, 0);
    log.bind(daily);
    daily->Release();
    log.start();
    log.write("last of the day", 2, LOG_STAMP);
    now = at(2024, 2, 29, 0, 0, 0, 0);
    log.write("first of the next", 4, LOG_STAMP);
    now = at(2024, 2, 29, 12, 0, 0, 0);
    log.write("noon", 8, LOG_STAMP);
    // Level 1 is outside mask 126, so this line reaches neither file.
    log.write("level 1 is not in mask 126", 1, LOG_STAMP);
    EXPECT_EQ(read_file(path("2024-02-28.log")), "2024-02-28 23:59:59.999 [2] last of the day\r\n");
    EXPECT_EQ(read_file(path("2024-02-29.log")),
              "2024-02-29 00:00:00.000 [4] first of the next\r\n2024-02-29 12:00:00.000 [8] noon\r\n");
}

TEST_F(LogFiles, DailyFileContinuesInPartsWhenFull) {
    const SYSTEMTIME now = at(2024, 3, 1, 8, 0, 0, 0);
    auto run = [&](int lines) {
        log_object log([&] { return now; });
        // A 20-byte limit with 12-byte lines fits one line per part.
        auto* daily = new logging::daily_file_device(path("srv_%t.log"), 127, 20);
        log.bind(daily);
        daily->Release();
        log.start();
        for (int i = 0; i < lines; ++i) log.write("0123456789", 2, 0);  // 12 bytes a line
    };
    // Three lines: part 0 takes the first, and each later line would make 24 bytes, so it opens
    // the next part, which is empty.
    run(3);
    EXPECT_EQ(read_file(path("srv_2024-03-01.log")), "0123456789\r\n");
    EXPECT_EQ(read_file(path("srv_2024-03-01.1.log")), "0123456789\r\n");
    EXPECT_EQ(read_file(path("srv_2024-03-01.2.log")), "0123456789\r\n");
    // A later run skips the parts already full and goes on in the last.
    run(1);
    // The new device opens part 0 at 12 bytes and steps past parts 1 and 2 for the same reason. It
    // writes in the empty part 3 and leaves part 2 unchanged.
    EXPECT_EQ(read_file(path("srv_2024-03-01.3.log")), "0123456789\r\n");
    EXPECT_EQ(read_file(path("srv_2024-03-01.2.log")), "0123456789\r\n");
}

TEST(DailyFileName, DatePlacedInThePattern) {
    struct { const char* pattern; unsigned part; const char* want; } cases[] = {
        {"log\\%t.log", 0, "log\\2024-12-31.log"},
        {"log\\%t.log", 2, "log\\2024-12-31.2.log"},
        {"a%t_b%t", 0, "a2024-12-31_b2024-12-31"},
        {"log\\server.log", 0, "log\\server_2024-12-31.log"},
        {"log.d\\server", 0, "log.d\\server_2024-12-31"},
    };
    for (const auto& c : cases) {
        auto* d = new logging::daily_file_device(wide(c.pattern), 127, 0);
        EXPECT_EQ(d->file_name(at(2024, 12, 31, 0, 0, 0, 0), c.part), wide(c.want)) << c.pattern;
        // Release drops the only reference, which deletes the device.
        d->Release();
    }
}

TEST_F(LogFiles, ManyThreadsWriteWholeLines) {
    const std::u16string file = path("threads.log");
    log_object log;
    auto* dev = logging::file_device::open(file, 127);
    log.bind(dev);
    dev->Release();
    log.start();
    // 4000 lines in all, each with 100 repeated letters, all at level 2.
    constexpr int threads = 8, each = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&log, t] {
            const std::string text = "thread " + std::to_string(t) + " " + std::string(100, char('a' + t));
            for (int i = 0; i < each; ++i) log.write(text.c_str(), 2, LOG_STAMP);
        });
    for (auto& w : writers) w.join();
    const auto lines = lines_of(read_file(file));
    ASSERT_EQ(lines.size(), std::size_t(threads * each));
    std::vector<int> per_thread(threads);
    for (const auto& l : lines) {
        ASSERT_GT(l.size(), 28u);
        const std::string body = l.substr(28);  // after "YYYY-MM-DD hh:mm:ss.mmm [2] "
        // body[7] is the digit after "thread ", and threads run 0 to 7, so one digit is enough.
        const int t = body[7] - '0';
        ASSERT_TRUE(t >= 0 && t < threads) << l;
        EXPECT_EQ(body, "thread " + std::to_string(t) + " " + std::string(100, char('a' + t)));
        ++per_thread[t];
    }
    // Every thread's 500 lines arrive, none of them cut or merged.
    for (int n : per_thread) EXPECT_EQ(n, each);
}

TEST_F(LogFiles, LibraryInterface) {
    // Null handles and devices do nothing.
    log_write(nullptr, "x", 2, 1);
    log_stop(nullptr);
    log_release(nullptr);
    EXPECT_FALSE(log_start(nullptr));
    EXPECT_FALSE(log_bind_dev(nullptr, nullptr));
    EXPECT_EQ(log_create_dev_file(nullptr, 127), nullptr);
    // The folder does not exist and CreateFileW does not create folders, so the open fails and
    // gives null.
    EXPECT_EQ(log_create_dev_file((dir + "\\no folder\\x.log").c_str(), 127), nullptr);
    // An empty pattern is refused before any device is made.
    EXPECT_EQ(log_create_dev_daily_file("", 127, 0, 0), nullptr);

    // An ANSI (code page 936) path with Chinese characters, and the devices
    // released before the log, as the server library does.
    const std::string ansi_name = dir + "\\" + text::to_ansi(u"日志.log");
    log_handle log = log_create();
    ASSERT_NE(log, nullptr);
    log_device* file = log_create_dev_file(ansi_name.c_str(), 127);
    ASSERT_NE(file, nullptr);
    log_device* console = log_create_dev_console(0);  // mask 0: writes nothing
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(log_bind_dev(log, file));
    EXPECT_TRUE(log_bind_dev(log, console));
    EXPECT_FALSE(log_bind_dev(log, nullptr));
    // Written before start, so it is held; flag 1 is LOG_STAMP.
    log_write(log, "已载入zorvclt.dll[1.0.0.1][调试版]", 2, 1);
    EXPECT_TRUE(log_start(log));
    // The devices are released while still bound; the log's references keep them alive until
    // log_release.
    file->Release();
    console->Release();
    // Level 16 with flags 0 gives no stamp, just the text.
    log_write(log, "second", 16, 0);
    // A null text is dropped before the lock and adds no line.
    log_write(log, nullptr, 2, 1);
    log_stop(log);
    // Nothing is held at release, since the only held line went out at start.
    log_release(log);
    const auto lines = lines_of(read_file(path("") + u"日志.log"));
    ASSERT_EQ(lines.size(), 2u);
    // substr(24) skips the date, the time and the space after them, so the level and the ANSI text
    // compare as written.
    EXPECT_EQ(lines[0].substr(24), "[2] 已载入zorvclt.dll[1.0.0.1][调试版]");
    EXPECT_EQ(lines[1], "second");
}
