/*
 * Writes log lines to standard output in UTF-8. Each line is written and flushed under one lock so
 * lines from different threads never mix, and Line prefixes the local time to the millisecond.
 */
#include "console_log.h"

#include <windows.h>

#include <cstdio>

namespace platform {

ConsoleLog::ConsoleLog() { SetConsoleOutputCP(CP_UTF8); }

void ConsoleLog::Line(const std::string& text) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u.%03u ", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    Plain(stamp + text);
}

void ConsoleLog::Plain(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace platform
