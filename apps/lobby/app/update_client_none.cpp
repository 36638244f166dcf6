// Until the update client library joins the build: every check answers
// "current" (-2), so start-up goes on to the login.
#include "update_check.h"

namespace {
int __cdecl NoUpdate(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, UpdateProgressFn, void*, int) {
    return -2;
}
}  // namespace

UpdateFunction LinkedUpdateClient() { return &NoUpdate; }
void InitUpdateClient() {}
void UninitUpdateClient() {}
