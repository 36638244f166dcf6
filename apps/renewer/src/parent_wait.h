// Waiting for the process that started the updater (the lobby) to end.
#pragma once

#include <windows.h>

namespace renewer {

// Whether a process created at `parentCreated` can be the parent of one
// created at `ownCreated`: a process id reused by a later process is not.
bool CreatedBefore(const FILETIME& parentCreated, const FILETIME& ownCreated);

// Waits until the parent has ended; goes on after a short pause when it
// cannot be found, opened or told from a process that reused its id.
void WaitForParentExit();

}  // namespace renewer
