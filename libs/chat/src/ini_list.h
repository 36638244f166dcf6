// The texts of an INI list: section [section], "count" entries named by the
// pattern with the index ("msg%d"); each read into 260 characters (so at
// most 259 are kept), trimmed of blanks, and skipped when empty. A missing
// file, section or count gives an empty list.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

std::vector<std::wstring> ReadIniList(const wchar_t* iniFile, const wchar_t* section, const wchar_t* keyPattern);
