// Only in the test build renewer_stoppable.exe: ends the process abruptly
// (exit code kStoppedExitCode) right after the Nth file change (a rename, a
// copy or a deletion), N given in RENEWER_STOP_AFTER, as a killed process
// would.
#pragma once

#include "file_ops.h"

namespace renewer {

inline constexpr UINT kStoppedExitCode = 99;

class StoppingFileOps final : public FileOps {
public:
    StoppingFileOps();

protected:
    void Changed() override;

private:
    long limit_ = 0;
    long done_ = 0;
};

}  // namespace renewer
