// The echo host program on ZorvNet.dll: started with a pipe as its input, it
// echoes frames of every size until the pipe closes, then exits by itself.
#include "environment.h"

#include "text/ansi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace test;

namespace {

// The folder of this test program (and of echo-host.exe and its DLLs).
std::wstring own_folder() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring exe(self);
    return exe.substr(0, exe.find_last_of(L'\\'));
}

// Starts "<folder>\echo-host.exe args" with a pipe as its input, whose
// write end comes back in *input; its output goes to `output`.
bool start_echo_host(const std::wstring& folder, const std::string& args, HANDLE output, HANDLE* input,
                     PROCESS_INFORMATION* pi) {
    const std::wstring exe = folder + L"\\echo-host.exe";
    std::wstring command = L"\"" + exe + L"\" " + std::wstring(args.begin(), args.end());
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read_end = nullptr;
    if (!CreatePipe(&read_end, input, &inherit, 0)) return false;
    SetHandleInformation(*input, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = read_end;
    si.hStdOutput = output;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const bool started =
        CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &si, pi) != FALSE;
    CloseHandle(read_end);
    if (!started) CloseHandle(*input);
    return started;
}

}  // namespace

TEST(EchoHost, EchoesFramesUntilItsInputEnds) {
    const std::uint16_t port = free_port();
    HANDLE write_end = nullptr;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(start_echo_host(own_folder(), std::to_string(port) + " 2 120", GetStdHandle(STD_OUTPUT_HANDLE),
                                &write_end, &pi));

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

// A host program in a folder of 260 bytes or more (in the ANSI code page of
// the interface: here 140 Chinese characters, a short path for Windows): the
// default log folder and "config.ini" do not fit, and the library says so on
// the console and does not start, rather than taking them at the drive root.
TEST(EchoHost, InAFolderTooLongForItsPathsRefusesToStart) {
    const std::wstring deep = std::filesystem::path(g_folder).wstring() + L"\\" + std::wstring(140, L'\u76EE');
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    for (const wchar_t* file : {L"echo-host.exe", L"ZorvNet.dll", L"zorv_mem.dll", L"log.dll", L"velcrashrpt.dll"})
        ASSERT_TRUE(CopyFileW((own_folder() + L"\\" + file).c_str(), (deep + L"\\" + file).c_str(), FALSE));
    const std::wstring root_log = deep.substr(0, 2) + L"\\log";
    const bool root_log_before = GetFileAttributesW(root_log.c_str()) != INVALID_FILE_ATTRIBUTES;

    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr;
    ASSERT_TRUE(CreatePipe(&out_read, &out_write, &inherit, 0));
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = nullptr;
    PROCESS_INFORMATION pi{};
    const bool started = start_echo_host(deep, std::to_string(free_port()) + " 1 60", out_write, &input, &pi);
    CloseHandle(out_write);
    ASSERT_TRUE(started);
    CloseHandle(input);  // a host that did start stops at once
    std::string output;
    std::thread reader([&] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(out_read, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    });
    const DWORD waited = WaitForSingleObject(pi.hProcess, wait_ms);
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    reader.join();
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(out_read);

    EXPECT_EQ(code, 1u);  // init_zorvnet failed
    const std::string shown = text::to_utf8(text::from_ansi(output));  // the console gets the ANSI code page
    EXPECT_NE(shown.find("初始化失败, 日志目录路径超过259字节: "), std::string::npos) << shown;
    if (!root_log_before) {
        EXPECT_EQ(GetFileAttributesW(root_log.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    std::error_code ignored;
    std::filesystem::remove_all(deep, ignored);
}
