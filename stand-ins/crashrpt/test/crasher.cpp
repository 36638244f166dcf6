// Installs the crash reporter with the folder given on the command line and
// then crashes, for the crash reporter's tests.
#include "crashrpt.h"

#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 2 || CR_Install2(CR_VERSION, false, argv[1], 7, 9) == 0) return 2;
    RaiseException(0xE0000001, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return 0;
}
