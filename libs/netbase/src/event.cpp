/*
 * Wraps a Win32 event object. The constructor converts an optional ANSI name to UTF-16 and creates
 * the event, unsignalled, with automatic or manual reset. set and reset throw win_exception
 * carrying GetLastError when the system call fails.
 */
#include "netbase/event.h"

#include "netbase/exception.h"
#include "text/ansi.h"

#include <string>

namespace netbase {

event::event(const char* name, SECURITY_ATTRIBUTES* security, bool manual_reset) {
    std::u16string wide;
    if (name != nullptr) wide = text::from_ansi(name);
    // wide must live past this call. A null name asks for an unnamed event rather than one named
    // with empty text.
    m_handle = CreateEventW(security, manual_reset ? TRUE : FALSE, FALSE,
                            name != nullptr ? reinterpret_cast<const wchar_t*>(wide.c_str()) : nullptr);
    if (m_handle == nullptr)
        throw win_exception("event::event()::CreateEvent()", static_cast<int>(GetLastError()));
}

event::~event() {
    if (m_handle != nullptr) CloseHandle(m_handle);
}

void event::set() {
    if (!SetEvent(m_handle))
        throw win_exception("event::set()::SetEvent()", static_cast<int>(GetLastError()));
}

void event::reset() {
    if (!ResetEvent(m_handle))
        throw win_exception("event::reset()::ResetEvent()", static_cast<int>(GetLastError()));
}

}  // namespace netbase
