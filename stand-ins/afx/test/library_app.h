// The test library with its own application object (afx_library_probe.dll).
#pragma once

#include <windows.h>

#define IDS_LIBRARY_TEXT 7001
#define IDD_LIBRARY_PANEL 7002

extern "C" {
__declspec(dllimport) int probe_init_count(void);
__declspec(dllimport) int probe_load_string(wchar_t* out, int capacity);
__declspec(dllimport) HWND probe_create_panel(HWND parent);
__declspec(dllimport) int probe_routes(HWND window);
}
