// A stand-in for the system's network-alive library, for tests of what a
// program does without a network: placed beside the program (and preferred
// to the system's own), it reports no connection.
#include <windows.h>

extern "C" __declspec(dllexport) BOOL WINAPI IsNetworkAlive(LPDWORD flags) {
    if (flags) *flags = 0;
    ::SetLastError(ERROR_SUCCESS);
    return FALSE;
}
