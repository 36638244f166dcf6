// The crash dump of a process: its threads with their registers and stacks
// and the loaded modules. No heap and no data sections, so what a program
// keeps there (a session token, a password's cipher text) never reaches a
// file that players send in.
#pragma once

#include <windows.h>
#include <dbghelp.h>

#include <cstddef>
#include <string>
#include <vector>

namespace crashdump {

// Text built in place, for the crashing thread: nothing is allocated, and
// what does not fit is cut.
template <typename Char, std::size_t Capacity>
class FixedText {
public:
    FixedText& Text(const Char* text) {
        while (text && *text) Put(*text++);
        return *this;
    }
    // The decimal number, padded on the left to `width` with `pad`.
    FixedText& Number(unsigned long value, std::size_t width = 0, Char pad = Char(' ')) {
        Char digits[24];
        std::size_t count = 0;
        do digits[count++] = Char('0' + value % 10);
        while ((value /= 10) != 0);
        for (; width > count; --width) Put(pad);
        while (count > 0) Put(digits[--count]);
        return *this;
    }
    const Char* c_str() const { return text_; }
    std::size_t size() const { return size_; }

private:
    void Put(Char c) {
        if (size_ + 1 < Capacity) text_[size_++] = c;
        text_[size_] = Char(0);
    }

    Char text_[Capacity] = {};
    std::size_t size_ = 0;
};

using Name = FixedText<wchar_t, MAX_PATH>;

// prefix + "%4d-%2d-%2d-%2d-%2d-%2d-%d.dmp" of the time: year, month, day,
// hour, minute, second, millisecond, padded with blanks.
Name TimeName(const wchar_t* prefix, const SYSTEMTIME& time);

struct Outcome {
    bool created = false;  // the file could be created
    DWORD error = 0;       // 0: written; else the system error of the failed step
};

// Writes the dumps of a crash filter. The crashing thread may have broken the
// heap or hold its lock, so all a dump needs (its folder, a thread that
// writes it) is made when the filter is installed, and Write hands the crash
// to that thread and waits, allocating nothing.
class Writer {
public:
    static constexpr DWORD kWriteBoundMs = 120000;  // far past a dump under a loaded Wine

    Writer() = default;
    ~Writer() { Stop(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Dumps go into `folder` (made when a dump is written), each with
    // `comment` as its comment stream when that is not empty. False when the
    // writing thread cannot start; Write then writes on the crashing thread.
    // Write waits at most `boundMs` for the dump: the writing thread needs the
    // heap, which the crashing thread may hold locked.
    bool Start(const std::wstring& folder, const std::string& comment = {}, DWORD boundMs = kWriteBoundMs);
    // Ends the writing thread.
    void Stop();

    // Writes <folder>\<name> of this process with the calling thread as the
    // failing one (pointers may be null), replacing a file of that name.
    // Crashes on several threads are written one after another. A dump not
    // written within the bound gives WAIT_TIMEOUT.
    Outcome Write(const wchar_t* name, EXCEPTION_POINTERS* pointers);

private:
    static DWORD WINAPI Run(void* self);
    Outcome WriteNow(const wchar_t* name, DWORD thread, EXCEPTION_POINTERS* pointers);

    std::vector<wchar_t> path_;  // the folder, "\" and room for a name
    std::size_t folderSize_ = 0;
    std::string comment_;
    DWORD boundMs_ = kWriteBoundMs;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HANDLE requested_ = nullptr, done_ = nullptr;
    SRWLOCK busy_ = SRWLOCK_INIT;
    // One crash at a time, handed over under busy_.
    const wchar_t* name_ = nullptr;
    DWORD failingThread_ = 0;
    EXCEPTION_POINTERS* pointers_ = nullptr;
    Outcome outcome_;
    bool stopping_ = false;
};

// The programs' crash filters: a dump named TimeName(prefix, the local
// time), then the report on standard output: "Create File <name> Failed
// <error>", "Create Dump File Success!" or "MiniDumpWriteDump Failed:
// <error>". Allocates nothing.
Outcome WriteAndReport(Writer& writer, const wchar_t* prefix, EXCEPTION_POINTERS* pointers);

}  // namespace crashdump
