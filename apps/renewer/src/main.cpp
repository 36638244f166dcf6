// renewer.exe /d:INSTALL /s:STAGING [/l:PROGRAM] [/quiet] [/waitparentexit]
#include "renewer.h"

#include <windows.h>

#include <vector>

#ifdef RENEWER_STOP_HOOK
#include "stop_hook.h"
#endif

// Each wide argument is copied unit by unit into a std::u16string; wchar_t is 16 bits on Windows.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        args.emplace_back(a.begin(), a.end());
    }
#ifdef RENEWER_STOP_HOOK
    // Builds with RENEWER_STOP_HOOK pass StoppingFileOps to RunRenewer instead.
    renewer::StoppingFileOps files;
#else
    renewer::FileOps files;
#endif
    renewer::MessageBoxPrompt prompt;
    return renewer::RunRenewer(args, files, prompt);
}
