// The network adapter behind a connection, as the programs' login requests
// name it: the connection's local address and the adapter's MAC text.
#pragma once

#include <winsock2.h>
#include <iphlpapi.h>

#include <string>

namespace cltsock {

// The dotted IPv4 address a connected socket is bound to; empty when the
// socket has none.
std::string LocalAddress(SOCKET s);

// 12 lower-case hex digits of the MAC address of the adapter that holds
// `address` (a dotted IPv4 address, or a host name: its first IPv4
// address); fallbacks in order: the first Ethernet adapter, the first
// wireless one, the first with a 6-byte address. Only adapters with a
// 6-byte address count; empty when none qualifies.
std::wstring MacOfAdapters(const IP_ADAPTER_INFO* adapters, const std::string& address);

// MacOfAdapters over the machine's adapters; empty when they cannot be read.
std::wstring GetMacByIp(const std::string& address);

}  // namespace cltsock
