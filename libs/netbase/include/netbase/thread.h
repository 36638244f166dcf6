// Thread wrapper over a derived class whose run() is the thread's body and
// whose result is its exit code. Stopping the thread is the owner's business;
// a thread object is started and waited on by its owner.
#pragma once

#include "netbase/exception.h"

#include <winsock2.h>
#include <windows.h>
#include <process.h>

#include <cassert>
#include <cstdint>
#include <string>

namespace netbase {

template <class Derived>
class thread {
public:
    explicit thread(std::string name) : m_name(std::move(name)) {}
    ~thread() {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        m_id = 0;
        m_name.clear();
    }
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;

    // Starts the thread, running at once or suspended. Starting a thread
    // that is still alive is a programming error and starts nothing.
    // Throws my_exception "thread::start()::_beginthreadex()".
    void start(bool run_now) {
        assert(!is_alive());
        if (is_alive()) return;
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
            m_id = 0;
        }
        unsigned id = 0;
        const uintptr_t h = _beginthreadex(nullptr, 0, &thread::thread_proc, this,
                                           run_now ? 0 : CREATE_SUSPENDED, &id);
        if (h == 0) throw my_exception("thread::start()::_beginthreadex()", "");
        m_handle = reinterpret_cast<HANDLE>(h);
        m_id = id;
    }

    bool is_alive() const {
        DWORD code = 0;
        return m_handle != INVALID_HANDLE_VALUE && GetExitCodeThread(m_handle, &code) &&
               code == STILL_ACTIVE;
    }

    // The result of waiting on the thread; 0 when there is no thread.
    DWORD wait(DWORD milliseconds) const {
        if (m_handle == INVALID_HANDLE_VALUE) return 0;
        return WaitForSingleObject(m_handle, milliseconds);
    }

    // The thread's exit code; 0 when it cannot be read.
    std::uint32_t exit_code() const {
        assert(m_handle != INVALID_HANDLE_VALUE);
        DWORD code = 0;
        if (m_handle == INVALID_HANDLE_VALUE || !GetExitCodeThread(m_handle, &code)) return 0;
        return code;
    }

    HANDLE handle() const { return m_handle; }
    std::uint32_t id() const { return m_id; }
    const std::string& name() const { return m_name; }

private:
    static unsigned __stdcall thread_proc(void* self) {
        return static_cast<unsigned>(static_cast<Derived*>(static_cast<thread*>(self))->run());
    }

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::uint32_t m_id = 0;
    std::string m_name;
};

}  // namespace netbase
