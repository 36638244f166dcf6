// Linked into every Windows test program: the program, and every process it
// starts (and those start), live in one job that ends with the program. A
// run's time-out kills a test program without its destructors; a program of
// the suite it had started (a hung lobby, say) would otherwise live on and
// hold its single-instance mutex, files and ports against every later test.
#include <windows.h>

namespace {

const bool joined = [] {
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job) return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Breaking away stays allowed: a program that asks for it gets it.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !::AssignProcessToJobObject(job, ::GetCurrentProcess())) {
        ::CloseHandle(job);
        return false;
    }
    return true;  // the handle stays open for the program's life
}();

}  // namespace
