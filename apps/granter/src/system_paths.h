// The program's folders.
#pragma once

#include <cstdint>
#include <string>

// The folder of the running program, without a trailing backslash.
std::wstring GetModuleDir();
// Local application data + "\QNTech\QNGame\Profile\<user id>", created
// when missing; empty for a user id of 0 or less.
std::wstring GetUserProfileDir(std::int64_t userId);
