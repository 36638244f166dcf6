// Library start-up, configuration, paths, timers and the checks of the C
// interface that need no connection.
#include "dump_probe.h"
#include "environment.h"
#include "library.h"
#include "zorvnet_impl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace test;

TEST(Library, StartsOnceAndWritesItsBanner) {
    const svr_log_handle log = svr_log();
    ASSERT_NE(log, nullptr);
    // A second init_zorvnet while running succeeds and keeps the same log handle.
    EXPECT_TRUE(init_zorvnet(0, false, 0, 0));
    EXPECT_EQ(svr_log(), log);
    EXPECT_EQ(svr_debug_level(), 0);
    EXPECT_TRUE(log_has("已载入zorvnet.dll["));
    EXPECT_TRUE(log_has("][调试版]"));  // in every build, as the client library's
    EXPECT_TRUE(log_has("防洪水攻击功能未开启！"));
}

// The library's own texts and the host's (a server's name, a path, a
// worker's name handed to the host) share the ANSI code page of the
// interface; one log file holds one encoding.
TEST(Library, OneEncodingForTheLogAndTheHost) {
    const std::uint16_t port = free_port();
    // host_text turns the UTF-8 literal into the ANSI code page, the encoding the interface takes.
    svr_handle s = svr_create(mgr(), host_text("编码服务器").c_str(), "127.0.0.1", port, 1);
    ASSERT_NE(s, nullptr);
    // Statics, because the callback lambda captures nothing so it can convert to the library's
    // callback type; they are how it reaches the test.
    static std::string worker_name;
    static HANDLE named = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    svr_set_init_worker_cb(s, [](void*, svr_handle, const char* name) {
        worker_name = name;
        SetEvent(named);
        return true;
    }, nullptr);
    svr_start(s);
    ASSERT_EQ(WaitForSingleObject(named, wait_ms), WAIT_OBJECT_0) << "no worker started";
    svr_stop(s, true);
    svr_release(s);
    EXPECT_EQ(worker_name, host_text("工作线程"));
    // The 300 extra bytes push the path past 259, so it is refused. The refusal line logs the
    // ANSI-encoded prefix, and log_text converts the log back to UTF-8, so finding "未采用: 日志aaa"
    // shows both texts share one encoding.
    const std::string too_long = host_text("日志") + std::string(300, 'a');
    svr_set_log_dir(too_long.c_str());
    EXPECT_TRUE(log_has("编码服务器已停止"));
    EXPECT_TRUE(log_has("未采用: 日志aaa"));
    EXPECT_TRUE(log_has("已载入zorvnet.dll["));
}

// The crash reporter is installed without a folder of ours: its dumps go
// to its own, the "log" folder beside the host program, not to the log
// folder the host set.
TEST(Library, CrashReporterKeepsItsOwnFolder) {
    const std::wstring own = std::filesystem::path(svr_proc_dir()).wstring() + L"\\log";
    const std::wstring set = std::filesystem::path(g_folder + "\\log").wstring();
    const auto before = crashdump::testing::DumpsIn(own);
    const auto set_before = crashdump::testing::DumpsIn(set);
    // Setting a null filter returns the installed one, which is then put back, so this reads the
    // reporter without replacing it.
    LPTOP_LEVEL_EXCEPTION_FILTER reporter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(reporter);
    ASSERT_NE(reporter, nullptr);
    // Exactly one new dump in the program's own log folder and none in the folder set through
    // svr_set_log_dir.
    EXPECT_EQ(crashdump::testing::CallFilter(reporter), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_TRUE(crashdump::testing::TakeNewDumps(set, set_before).empty());
    EXPECT_EQ(crashdump::testing::TakeNewDumps(own, before).size(), 1u);
}

TEST(Library, CreateNeedsTheLibraryAndAManager) {
    // A zero manager is refused even with the library running.
    EXPECT_EQ(svr_create(0, "x", "127.0.0.1", 1, 1), nullptr);
    // After uninit there is no log, and even a valid manager is refused; the library is started
    // again so later tests find it running.
    uninit_zorvnet();
    EXPECT_EQ(svr_log(), nullptr);
    EXPECT_EQ(svr_create(mgr(), "x", "127.0.0.1", 1, 1), nullptr);
    ASSERT_TRUE(init_zorvnet(0, false, 0, 0));
}

TEST(Library, ServerTakesWhatItIsNotGivenFromTheConfiguration) {
    svr_handle s = svr_create(mgr(), host_text("配置").c_str(), nullptr, 0, 0);
    ASSERT_NE(s, nullptr);
    // A null IP, port 0 and worker count 0 count as not given, so config.ini's ListenIP,
    // ListenPort and WorkerCount=2 are used.
    EXPECT_EQ(svr_port(s), g_config_port);
    EXPECT_EQ(svr_worker_count(s), 2);
    EXPECT_STREQ(svr_ip(s), "127.0.0.1");
    EXPECT_EQ(svr_name(s), host_text("配置"));
    EXPECT_EQ(svr_pamgr(s), mgr());
    svr_release(s);

    // 70000 - 65536 = 4464, the value kept in 16 bits.
    s = svr_create(mgr(), "given", "127.0.0.2", 70000, 1);  // the port's low 16 bits
    EXPECT_EQ(svr_port(s), 70000 - 65536);
    EXPECT_EQ(svr_worker_count(s), 1);
    EXPECT_STREQ(svr_ip(s), "127.0.0.2");
    svr_release(s);
}

TEST(Library, DefaultWorkerCountIsProcessorsPlusOneAtMostThree) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    // One processor gives 2; two or more give the cap of 3.
    const int expected = std::min<int>(static_cast<int>(info.dwNumberOfProcessors) + 1, 3);
    EXPECT_EQ(iocpss::default_worker_count(), expected);
    svr_handle s = svr_create(mgr(), "n", "127.0.0.1", 1, -1);  // no usable count: the default
    EXPECT_EQ(svr_worker_count(s), expected);
    svr_release(s);
}

TEST(Library, NullServerDoesNothing) {
    EXPECT_EQ(svr_pamgr(nullptr), 0u);
    // A null server yields empty strings, not null pointers.
    EXPECT_STREQ(svr_name(nullptr), "");
    EXPECT_STREQ(svr_ip(nullptr), "");
    EXPECT_EQ(svr_port(nullptr), 0);
    EXPECT_EQ(svr_worker_count(nullptr), 0);
    EXPECT_EQ(svr_sock_handle(nullptr, 1), INVALID_SOCKET);
    svr_start(nullptr);
    svr_stop(nullptr, true);
    svr_sock_close(nullptr, 1, true);
    svr_set_nodata_timeout(nullptr, 1, 5);
    svr_set_timer(nullptr, 5, 1000);
    svr_set_connect_cb(nullptr, nullptr, nullptr);
    svr_send_packet(nullptr, 1, frame_of(16).data(), 16);
    svr_release(nullptr);
}

TEST(Library, PathsAndLogFolder) {
    const std::string proc = svr_proc_dir();
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    EXPECT_EQ(proc, std::string(exe).substr(0, std::string(exe).find_last_of('\\')));
    EXPECT_EQ(std::string(svr_cfg_path()), g_folder + "\\config.ini");

    // A new log folder is reported at once but the running log stays where it is.
    const std::string before = svr_log_dir();
    // The new folder is reported at once; setting the old one back lets log_text, which reads
    // svr_log_dir, find the running log again.
    svr_set_log_dir((g_folder + "\\other").c_str());
    EXPECT_EQ(std::string(svr_log_dir()), g_folder + "\\other");
    svr_set_log_dir(before.c_str());
    EXPECT_TRUE(log_has("已载入zorvnet.dll["));

    // A path of 260 bytes or more does not fit and changes nothing.
    svr_set_log_dir(std::string(300, 'a').c_str());
    EXPECT_EQ(std::string(svr_log_dir()), before);
    EXPECT_TRUE(log_has("路径超过259字节"));

    // Refused before start-up, when there is no log yet: the line comes with the start.
    uninit_zorvnet();
    // Set while the library is stopped: refused, and the line is logged once init_zorvnet opens
    // the log. The stored path keeps the value from the environment.
    svr_set_cfg_path((std::string(280, 'c') + "\\config.ini").c_str());
    ASSERT_TRUE(init_zorvnet(0, false, 0, 0));
    EXPECT_EQ(std::string(svr_cfg_path()), g_folder + "\\config.ini");
    EXPECT_TRUE(log_has("路径超过259字节, 未采用: " + std::string(280, 'c')));
}

TEST(Library, ReadsTheServerSection) {
    const std::string proc = svr_proc_dir();
    struct row {
        const char* body;
        std::int32_t id;
        std::uint32_t ip;
        std::uint16_t port;
        std::int32_t workers;
        std::string block, white;
        bool anti_flood;
        std::uint32_t queue;
    };
    // Row one, an empty section: defaults, with both lists beside the program, anti-flood on and 8
    // MiB of queue. Row two: negative ID kept, the absolute block file kept, the relative white
    // file joined to proc, AntiFlood=9 means on, SendQueueBytes=0 kept. Row three: the name
    // localhost becomes the loopback address; listen_ip is in network byte order.
    const row rows[] = {
        {"", 0, 0, 0, 0, proc + "\\blockip.txt", proc + "\\whiteip.txt", true, 8u << 20},
        {"ID=-3\r\nListenIP=127.0.0.2\r\nListenPort=4000\r\nWorkerCount=5\r\nIPBlockFile=c:\\lists\\b.txt\r\n"
         "IPWhiteFile=w.txt\r\nAntiFlood=9\r\nSendQueueBytes=0\r\n",
         -3, htonl(0x7F000002), 4000, 5, "c:\\lists\\b.txt", proc + "\\w.txt", true, 0},
        {"ListenIP=localhost\r\nAntiFlood=0\r\n", 0, htonl(INADDR_LOOPBACK), 0, 0, proc + "\\blockip.txt",
         proc + "\\whiteip.txt", false, 8u << 20},
    };
    const std::string path = g_folder + "\\read.ini";
    for (const auto& r : rows) {
        // Truncating rewrites the file for each row.
        std::ofstream(path, std::ios::trunc) << "[Server]\r\n" << r.body;
        const zorvnet::server_config c = zorvnet::read_server_config(path, proc);
        EXPECT_EQ(c.id, r.id) << r.body;
        EXPECT_EQ(c.listen_ip, r.ip) << r.body;
        EXPECT_EQ(c.listen_port, r.port) << r.body;
        EXPECT_EQ(c.worker_count, r.workers) << r.body;
        EXPECT_EQ(c.block_file, r.block) << r.body;
        EXPECT_EQ(c.white_file, r.white) << r.body;
        EXPECT_EQ(c.anti_flood, r.anti_flood) << r.body;
        EXPECT_EQ(c.send_queue_bytes, r.queue) << r.body;
    }
    DeleteFileA(path.c_str());
}

TEST(Library, TimerArgumentsAreChecked) {
    server s;
    struct row {
        int id, period;
        bool refused;
    };
    // By the expected log line: refused are id 1000, and id 5 with periods 500, 1500 or 0;
    // accepted are 999 every 60000 and -4 every 1000.
    const row rows[] = {{1000, 1000, true}, {5, 500, true}, {5, 1500, true}, {5, 0, true},
                        {999, 60000, false}, {-4, 1000, false}};
    for (const auto& r : rows) {
        svr_set_timer(s.handle(), r.id, r.period);
        const std::string line = "设置的timer无效, id=" + std::to_string(r.id) + ", elapse=" + std::to_string(r.period);
        // The whole log is searched, so each row's line is checked on its own; the rows' ids and
        // periods differ, so no line matches another row.
        EXPECT_EQ(log_text().find(line) != std::string::npos, r.refused) << line;
    }
    s.start();
    // Once started, the timer thread takes no new timers.
    svr_set_timer(s.handle(), 6, 1000);  // the timer thread runs now
    EXPECT_TRUE(log_has("timer线程已经启动，不能添加新的timer"));
}

TEST(Library, UserTimersFallDueOnTheWorkers) {
    manual_clock clock;
    server s;
    // Set before start, so the timer thread takes its ticks from the manual clock instead of real
    // time.
    s.handle()->set_tick_source(&clock);
    svr_set_timer(s.handle(), 5, 1000);
    svr_set_timer(s.handle(), 6, 2000);
    s.start();
    // Six one-second ticks: timer 5 (1000 ms) falls due on each, 6 times; timer 6 (2000 ms) on
    // every second, 3 times.
    clock.advance(6);
    ASSERT_TRUE(s.events.wait([&] { return s.events.timers.size() == 9; }));  // 6 fives and 3 sixes
    std::lock_guard<std::mutex> g(s.events.lock);
    int fives = 0, sixes = 0;
    for (int id : s.events.timers) {
        // Timer ids the host did not set are not passed to its callback.
        EXPECT_TRUE(id == 5 || id == 6) << id;  // the library's own never reach the host
        fives += id == 5;
        sixes += id == 6;
    }
    EXPECT_EQ(fives, 6);
    EXPECT_EQ(sixes, 3);
}
