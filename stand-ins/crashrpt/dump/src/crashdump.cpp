/*
 * Implements the dump writer declared in crashdump.h. Start prepares everything a crash needs
 * ahead of time: the folder path with room for a name, two auto-reset events and a writing thread.
 * Write, called from a crash filter, stores the crash under busy_, signals requested_ and waits on
 * done_ up to the bound. Run answers by calling WriteNow on the writing thread and then signalling
 * done_. WriteNow makes the folder, writes a MiniDumpNormal dump with an optional comment stream,
 * and WriteAndReport names that dump from the local time and prints one line about the outcome.
 */
#include "crashdump/crashdump.h"

namespace crashdump {

Name TimeName(const wchar_t* prefix, const SYSTEMTIME& t) {
    Name name;
    // Every field but the milliseconds has a width, so month 3 becomes " 3" padded with a blank;
    // milliseconds are printed bare, so 7 ms gives "7".
    name.Text(prefix).Number(t.wYear, 4).Text(L"-").Number(t.wMonth, 2).Text(L"-").Number(t.wDay, 2).Text(L"-");
    name.Number(t.wHour, 2).Text(L"-").Number(t.wMinute, 2).Text(L"-").Number(t.wSecond, 2).Text(L"-");
    return name.Number(t.wMilliseconds).Text(L".dmp");
}

bool Writer::Start(const std::wstring& folder, const std::string& comment, DWORD boundMs) {
    Stop();
    boundMs_ = boundMs;
    folderSize_ = folder.size();
    path_.assign(folder.begin(), folder.end());
    path_.push_back(L'\\');
    // Reserves MAX_PATH+1 characters after the backslash so WriteNow can copy a name in place
    // during a crash without growing the vector.
    path_.resize(path_.size() + MAX_PATH + 1, L'\0');
    comment_ = comment;
    stopping_ = false;
    // Both events are auto-reset: each SetEvent releases one wait and clears itself, so one
    // request produces exactly one write.
    requested_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    done_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The thread is created only when both events exist, because Run waits on requested_ and Write
    // waits on done_.
    if (requested_ && done_) thread_ = ::CreateThread(nullptr, 0, &Run, this, 0, &threadId_);
    // Stop closes whichever event was made and leaves thread_ null, so Write falls back to writing
    // on the calling thread.
    if (!thread_) Stop();
    return thread_ != nullptr;
}

void Writer::Stop() {
    if (thread_) {
        // stopping_ is set before the signal so that Run, once woken, returns instead of writing a
        // dump.
        stopping_ = true;
        ::SetEvent(requested_);
        ::WaitForSingleObject(thread_, INFINITE);
        ::CloseHandle(thread_);
        thread_ = nullptr;
        threadId_ = 0;
    }
    // Both handles are closed and nulled, so Stop can run again; Start and the destructor both
    // call it.
    for (HANDLE* event : {&requested_, &done_}) {
        if (*event) ::CloseHandle(*event);
        *event = nullptr;
    }
}

DWORD WINAPI Writer::Run(void* self) {
    Writer& writer = *static_cast<Writer*>(self);
    for (;;) {
        ::WaitForSingleObject(writer.requested_, INFINITE);
        // The flag is checked after every wake, because the same event carries both crash requests
        // and the stop request.
        if (writer.stopping_) return 0;
        // The crash fields were stored by Write while it held busy_, and outcome_ is set before
        // done_ is signalled, so Write reads a finished result.
        writer.outcome_ = writer.WriteNow(writer.name_, writer.failingThread_, writer.pointers_);
        ::SetEvent(writer.done_);
    }
}

Outcome Writer::Write(const wchar_t* name, EXCEPTION_POINTERS* pointers) {
    // Without the writing thread, or when it is the one that failed, there is
    // no one else to write.
    if (!thread_ || ::GetCurrentThreadId() == threadId_) return WriteNow(name, ::GetCurrentThreadId(), pointers);
    ::AcquireSRWLockExclusive(&busy_);
    // Holding busy_ makes a second crashing thread wait until this crash's dump is written or
    // given up.
    name_ = name;
    failingThread_ = ::GetCurrentThreadId();
    pointers_ = pointers;
    ::ResetEvent(done_);  // a dump given up on may have ended since
    // Signals requested_ and begins waiting on done_ in one call; on timeout the caller gets
    // {true, WAIT_TIMEOUT} instead of outcome_.
    const bool done = ::SignalObjectAndWait(requested_, done_, boundMs_, FALSE) == WAIT_OBJECT_0;
    const Outcome outcome = done ? outcome_ : Outcome{true, WAIT_TIMEOUT};
    ::ReleaseSRWLockExclusive(&busy_);
    return outcome;
}

Outcome Writer::WriteNow(const wchar_t* name, DWORD thread, EXCEPTION_POINTERS* pointers) {
    const wchar_t* path = name;
    if (!path_.empty()) {
        // The folder part is terminated for a moment so CreateDirectoryW can run. Its result is
        // ignored: an existing folder is fine, and a real failure surfaces when CreateFileW fails.
        path_[folderSize_] = L'\0';
        ::CreateDirectoryW(path_.data(), nullptr);
        path_[folderSize_] = L'\\';
        std::size_t at = folderSize_ + 1;
        // The copy stops one short of the buffer's end, so an overlong name is cut and the path
        // still ends with a null.
        for (const wchar_t* c = name; *c && at + 1 < path_.size(); ++c) path_[at++] = *c;
        path_[at] = L'\0';
        path = path_.data();
    }
    const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {false, ::GetLastError()};
    MINIDUMP_EXCEPTION_INFORMATION exception{};
    exception.ThreadId = thread;
    exception.ExceptionPointers = pointers;
    exception.ClientPointers = FALSE;
    MINIDUMP_USER_STREAM comment{};
    comment.Type = CommentStreamA;
    // BufferSize includes the terminating null of the comment.
    comment.BufferSize = static_cast<ULONG>(comment_.size() + 1);
    comment.Buffer = const_cast<char*>(comment_.c_str());
    MINIDUMP_USER_STREAM_INFORMATION streams{1, &comment};
    // Symbols are not needed for the dump; loading them (under Wine: parsing
    // every module's debug information) takes minutes.
    ::SymSetOptions(::SymGetOptions() | SYMOPT_DEFERRED_LOADS);
    // MiniDumpNormal: threads, stacks, modules; never the whole memory.
    const bool written = ::MiniDumpWriteDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file, MiniDumpNormal,
                                             pointers ? &exception : nullptr, comment_.empty() ? nullptr : &streams,
                                             nullptr);
    const DWORD error = written ? 0 : ::GetLastError();
    // If the write fails while GetLastError returns 0, ERROR_GEN_FAILURE is reported instead,
    // because error 0 means the dump was written.
    const Outcome outcome{true, written || error != 0 ? error : DWORD(ERROR_GEN_FAILURE)};
    ::CloseHandle(file);
    return outcome;
}

namespace {

void Report(const wchar_t* name, const Outcome& outcome) {
    FixedText<char, 2 * MAX_PATH> line;
    if (!outcome.created) {
        // The array starts zero-filled and the conversion may use at most size-1 bytes, so the
        // name stays terminated even when cut.
        char narrow[2 * MAX_PATH] = {};
        ::WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
        line.Text("Create File ").Text(narrow).Text(" Failed ").Number(outcome.error).Text("\n");
    } else if (outcome.error == 0) {
        line.Text("Create Dump File Success!\n");
    } else {
        line.Text("MiniDumpWriteDump Failed: ").Number(outcome.error).Text("\n");
    }
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.c_str(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

// A prefix L"x" at 3 seconds and 7 ms past a minute yields a name ending "- 3-7.dmp", written
// under the writer's folder.
Outcome WriteAndReport(Writer& writer, const wchar_t* prefix, EXCEPTION_POINTERS* pointers) {
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    const Name name = TimeName(prefix, t);
    const Outcome outcome = writer.Write(name.c_str(), pointers);
    Report(name.c_str(), outcome);
    return outcome;
}

}  // namespace crashdump
