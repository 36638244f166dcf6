// Re-entrant lock over a Windows critical section, and its scoped guard.
#pragma once

#include <winsock2.h>
#include <windows.h>

namespace netbase {

// Holds one CRITICAL_SECTION, initialised and deleted with the object. Copying is deleted so the
// section is never duplicated.
class critical_section {
public:
    critical_section() { InitializeCriticalSection(&m_cs); }
    ~critical_section() { DeleteCriticalSection(&m_cs); }
    critical_section(const critical_section&) = delete;
    critical_section& operator=(const critical_section&) = delete;

    void enter() { EnterCriticalSection(&m_cs); }
    void leave() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

// Forwards to critical_section, so the owning thread may enter again. Each enter needs a matching
// leave.
class lock {
public:
    void enter() { m_cs.enter(); }
    void leave() { m_cs.leave(); }

private:
    critical_section m_cs;
};

class scoped_lock {
public:
    // l must be non-null and outlive the guard, which leaves in its destructor however the scope
    // ends.
    explicit scoped_lock(lock* l) : m_lock(l) { m_lock->enter(); }
    ~scoped_lock() { m_lock->leave(); }
    scoped_lock(const scoped_lock&) = delete;
    scoped_lock& operator=(const scoped_lock&) = delete;

private:
    lock* m_lock;
};

}  // namespace netbase
