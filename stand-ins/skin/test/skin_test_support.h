// Helpers shared by the kit's window tests: skin folders written for a
// test, the message pump, and draw-item queries.
#pragma once

#include <windows.h>

#include <fstream>
#include <string>

#include "dskin.h"

// A folder of its own for each test program run and name.
inline std::wstring TempFolder(const wchar_t* leaf) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring dir = std::wstring(base) + L"skintest-" + std::to_wstring(GetCurrentProcessId()) + L"-" + leaf;
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

// A skin folder holding `text` as its skin.ini.
inline std::wstring WriteSkin(const wchar_t* leaf, const std::string& text) {
    std::wstring dir = TempFolder(leaf);
    std::ofstream((dir + L"\\skin.ini").c_str(), std::ios::binary) << text;
    return dir;
}

// Handles what is queued, without waiting for more.
inline void Pump() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

inline dsTestDrawItem Query(HWND w, dsRow row, int column, const wchar_t* name, int number = 0) {
    dsTestDrawItem d;
    dsTestGetDrawItem(w, row, column, name, number, &d);
    return d;
}
