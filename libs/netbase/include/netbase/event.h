// A Windows event object, initially not signalled.
#pragma once

#include <winsock2.h>
#include <windows.h>

namespace netbase {

class event {
public:
    // name: narrow text in the ANSI code page, or null for an unnamed event.
    // Throws win_exception "event::event()::CreateEvent()".
    explicit event(const char* name = nullptr, SECURITY_ATTRIBUTES* security = nullptr,
                   bool manual_reset = false);
    ~event();
    event(const event&) = delete;
    event& operator=(const event&) = delete;

    void set();    // throws win_exception "event::set()::SetEvent()"
    void reset();  // throws win_exception "event::reset()::ResetEvent()"
    HANDLE handle() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

}  // namespace netbase
