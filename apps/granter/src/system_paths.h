// The program's folders and the adapter address of the login request.
#pragma once

#include <cstdint>
#include <string>

// The folder of the running program, without a trailing backslash.
std::wstring GetModuleDir();
// Local application data + "\QNTech\QNGame\Profile\<user id>", created
// when missing; empty for a user id of 0 or less.
std::wstring GetUserProfileDir(std::int64_t userId);
// 12 lower-case hex digits of the MAC address of the adapter holding the
// dotted IPv4 address (else the first Ethernet, then wireless, then any
// 6-byte adapter); empty when there is none.
std::wstring GetMacByIp(const std::string& dotted);
