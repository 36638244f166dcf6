// The echo host program on ZorvNet.dll: started with a pipe as its input, it
// echoes frames of every size until the pipe closes, then exits by itself.
#include "environment.h"

#include <gtest/gtest.h>

using namespace test;

TEST(EchoHost, EchoesFramesUntilItsInputEnds) {
    const std::uint16_t port = free_port();
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string exe(self);
    exe = exe.substr(0, exe.find_last_of('\\')) + "\\echo-host.exe";
    std::string command = "\"" + exe + "\" " + std::to_string(port) + " 2 120";

    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = read_end;
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(read_end);

    std::unique_ptr<client> c;
    ASSERT_TRUE(eventually([&] {
        c = std::make_unique<client>(port);
        return c->connected();
    }));
    for (std::uint32_t size : {16u, 1024u, 16384u, 65535u}) {
        const std::string f = frame_of(size, static_cast<char>(size));
        ASSERT_TRUE(c->send_all(f));
        std::string back;
        ASSERT_TRUE(c->read_frame(back)) << size;
        EXPECT_EQ(back, f) << size;
    }

    CloseHandle(write_end);  // the host's input ends: it stops
    const DWORD waited = WaitForSingleObject(pi.hProcess, 30000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(c->wait_closed());  // its connection went with it
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}
