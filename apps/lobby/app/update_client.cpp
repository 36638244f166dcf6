// The update client the lobby links: velupd.dll.
#include "update_check.h"

#include "velupd.h"

// Stops the build where long long and std::int64_t differ in size.
static_assert(sizeof(long long) == sizeof(std::int64_t));

namespace {
// Has the UpdateFunction shape and passes every argument straight to upd_update, returning its
// result unchanged.
int CallUpdate(const wchar_t* local, const wchar_t* url, const wchar_t* alt, const wchar_t* stage,
               UpdateProgressFn progress, void* context, int reserved) {
    return upd_update(local, url, alt, stage, progress, context, reserved);
}
}  // namespace

// Hands out CallUpdate's address; the stub build hands out one that always answers -2.
UpdateFunction LinkedUpdateClient() { return &CallUpdate; }
void InitUpdateClient() { upd_init(); }
void UninitUpdateClient() { upd_uninit(); }
