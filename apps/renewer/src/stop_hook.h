// Only in the test build renewer_stoppable.exe: ends the process abruptly
// (exit code kStoppedExitCode) right after the Nth file change (a move or
// a deletion), N given in RENEWER_STOP_AFTER, as a killed process would.
#pragma once

#include "file_ops.h"

namespace renewer {

inline constexpr UINT kStoppedExitCode = 99;

class StoppingFileOps final : public FileOps {
public:
    StoppingFileOps();
    DWORD Move(const std::wstring& from, const std::wstring& to) override;
    DWORD Delete(const std::wstring& path) override;

private:
    void Count();
    long limit_ = 0;
    long done_ = 0;
};

}  // namespace renewer
