// A library with an application object of its own: the library's DllMain
// hands its calls here, so that its windows, dialog templates, menus and
// strings come from the library's own instance and its application object
// runs InitInstance when the library is loaded and ExitInstance when it is
// unloaded. Each module links its own copy of the framework, so the
// library's windows and application never mix with the program's.
#pragma once

#include <windows.h>

namespace afx {

// Returns FALSE when InitInstance refused (the load then fails).
BOOL DllMainEntry(HINSTANCE instance, DWORD reason);

}  // namespace afx
