/*
 * Reads the [Setting] section of an INI file into a file-local table of expression entries, which
 * ExpressionTable exposes read-only. LoadExpressionTable clears the table and resolves the file
 * against the current folder. It then reads a count and, for each index, the loopN, nameN and
 * RowColN keys, passing the RowCol text to ParseRowCol.
 */
#include "expressions.h"

#include "resources.h"

#include <cocos2d.h>

#include <windows.h>

#include <cwchar>

namespace {
std::vector<ExpressionEntry> g_table;
}

const std::vector<ExpressionEntry>& ExpressionTable() { return g_table; }

bool ParseRowCol(const std::wstring& value, ExpressionEntry& e) {
    if (value.empty()) return false;
    std::size_t first = value.find(L','), last = value.rfind(L',');
    e.rows = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
    // With a single comma, first and last are the same position, so "4,20" gives rows 4, columns
    // 20 and frames 20.
    e.columns = first == std::wstring::npos ? 0 : static_cast<int>(std::wcstol(value.c_str() + first + 1, nullptr, 10));
    e.frames = last == std::wstring::npos ? 0 : static_cast<int>(std::wcstol(value.c_str() + last + 1, nullptr, 10));
    e.hasCells = true;
    return true;
}

void LoadExpressionTable(const wchar_t* file) {
    g_table.clear();
    wchar_t path[MAX_PATH];
    // GetFullPathNameW returns the needed size when the buffer is too small, so n >= MAX_PATH
    // means no usable path and the table stays empty.
    DWORD n = GetFullPathNameW(file, MAX_PATH, path, nullptr);
    if (n == 0 || n >= MAX_PATH) return;
    int count = static_cast<int>(GetPrivateProfileIntW(L"Setting", L"count", 0, path));
    if (count < 0) count = 0;
    constexpr int kMostExpressions = 1000;  // a bad count does not make us read for ever
    if (count > kMostExpressions) {
        cocos2d::CCLog("expression count %d: only the first %d are read", count, kMostExpressions);
        count = kMostExpressions;
    }
    for (int i = 0; i < count; ++i) {
        ExpressionEntry e;
        wchar_t key[32], value[257];
        std::swprintf(key, 32, L"loop%d", i);
        e.loops = static_cast<int>(GetPrivateProfileIntW(L"Setting", key, 0, path));
        std::swprintf(key, 32, L"name%d", i);
        GetPrivateProfileStringW(L"Setting", key, L"", value, 257, path);
        e.name = value;
        std::swprintf(key, 32, L"RowCol%d", i);
        GetPrivateProfileStringW(L"Setting", key, L"", value, 257, path);
        ParseRowCol(value, e);
        g_table.push_back(std::move(e));
    }
}
