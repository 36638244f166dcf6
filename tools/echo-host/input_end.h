// Shared by the benchmark's servers: they run until their standard input
// ends (the script that started them closes it) or a time limit passes.
#pragma once

#include <windows.h>

inline DWORD WINAPI read_until_input_ends(void*) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[256];
    DWORD got = 0;
    while (in != nullptr && in != INVALID_HANDLE_VALUE && ReadFile(in, buffer, sizeof(buffer), &got, nullptr) &&
           got > 0) {
    }
    return 0;
}

// Returns when the standard input has ended or max_seconds have passed.
inline void wait_for_input_end(int max_seconds) {
    const DWORD limit = static_cast<DWORD>(max_seconds) * 1000;
    HANDLE reader = CreateThread(nullptr, 0, &read_until_input_ends, nullptr, 0, nullptr);
    if (reader == nullptr) {
        Sleep(limit);
        return;
    }
    WaitForSingleObject(reader, limit);
    CloseHandle(reader);
}
