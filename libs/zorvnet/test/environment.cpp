// The library is started once for the whole test program, with its log and
// "config.ini" in a folder of its own.
#include "environment.h"

#include "zorvnet/zorvnet.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

namespace test {

// Set once by the environment's SetUp and read by the tests, so every test in the program sees the
// same folder and port.
std::string g_folder;
std::uint16_t g_config_port = 0;

namespace {

// SetUp runs once before the first test and TearDown once after the last, so the library stays
// started across tests; a test that calls uninit_zorvnet starts it again before it ends.
class environment : public ::testing::Environment {
public:
    void SetUp() override {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id in the name gives each running test program its own log and config.ini.
        g_folder = std::string(temp) + "zorvnet_test_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(g_folder.c_str(), nullptr);
        g_config_port = free_port();
        std::ofstream ini(g_folder + "\\config.ini");
        ini << "[Server]\r\nID=7\r\nListenIP=127.0.0.1\r\nListenPort=" << g_config_port
            << "\r\nWorkerCount=2\r\nAntiFlood=0\r\nSendQueueBytes=" << test_send_queue_bytes << "\r\n";
        ini.close();
        // Both paths are set before init_zorvnet, so the library reads this config.ini and opens
        // its log in this folder.
        svr_set_log_dir((g_folder + "\\log").c_str());
        svr_set_cfg_path((g_folder + "\\config.ini").c_str());
        ASSERT_TRUE(init_zorvnet(0, false, 0, 0));
    }

    void TearDown() override {
        uninit_zorvnet();
        WSACleanup();
        remove_folder(g_folder);
    }

    // Depth-first: each subfolder is emptied and removed before its parent's RemoveDirectoryA;
    // failures are ignored.
    static void remove_folder(const std::string& dir) {
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &data);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = data.cFileName;
                if (name == "." || name == "..") continue;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    remove_folder(dir + "\\" + name);
                else
                    DeleteFileA((dir + "\\" + name).c_str());
            } while (FindNextFileA(h, &data));
            FindClose(h);
        }
        RemoveDirectoryA(dir.c_str());
    }
};

// Registering during static initialisation hands the environment to gtest without any call from
// main.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new environment);

}  // namespace

}  // namespace test
