// Small Winsock helpers of the network layer (IPv4, loopback addresses).
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <string>

namespace platform {

sockaddr_in Address(const std::string& host, std::uint16_t port);
// "a.b.c.d:port"
std::string Dotted(const sockaddr_in& a);
// A socket bound to host:port (0: any port) for exclusive use, or INVALID_SOCKET.
SOCKET BoundSocket(const std::string& host, std::uint16_t port);
std::uint16_t LocalPort(SOCKET s);
// Whether a TCP port can be bound on the address right now.
bool PortIsFree(const std::string& host, std::uint16_t port);
// A port the system hands out for the address, or 0.
std::uint16_t FreePort(const std::string& host);

}  // namespace platform
