#include "stop_hook.h"

#include <cwchar>

namespace renewer {

StoppingFileOps::StoppingFileOps() {
    wchar_t value[32] = {};
    const DWORD n = GetEnvironmentVariableW(L"RENEWER_STOP_AFTER", value, 32);
    if (n > 0 && n < 32) limit_ = std::wcstol(value, nullptr, 10);
}

void StoppingFileOps::Count() {
    if (limit_ > 0 && ++done_ == limit_) TerminateProcess(GetCurrentProcess(), kStoppedExitCode);
}

DWORD StoppingFileOps::Move(const std::wstring& from, const std::wstring& to) {
    const DWORD error = FileOps::Move(from, to);
    if (error == 0) Count();
    return error;
}

DWORD StoppingFileOps::Delete(const std::wstring& path) {
    const DWORD error = FileOps::Delete(path);
    if (error == 0) Count();
    return error;
}

}  // namespace renewer
