/*
 * The limit is read once at construction, staying zero when unset, overlong or not numeric; each
 * Changed call counts toward it.
 */
#include "stop_hook.h"

#include <cwchar>

namespace renewer {

StoppingFileOps::StoppingFileOps() {
    wchar_t value[32] = {};
    const DWORD n = GetEnvironmentVariableW(L"RENEWER_STOP_AFTER", value, 32);
    if (n > 0 && n < 32) limit_ = std::wcstol(value, nullptr, 10);
}

void StoppingFileOps::Changed() {
    if (limit_ > 0 && ++done_ == limit_) TerminateProcess(GetCurrentProcess(), kStoppedExitCode);
}

}  // namespace renewer
