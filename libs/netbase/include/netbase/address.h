// IPv4 address helpers. Addresses are in network byte order.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <string>

namespace netbase {

// The dotted-decimal address of host when it is one (no look-up), else the
// first 4-byte address of a host-name look-up. False when neither gives one.
bool lookup_ipv4(const char* host, std::uint32_t* address);

// lookup_ipv4, with INADDR_NONE (255.255.255.255) when it finds nothing.
std::uint32_t resolve_ipv4(const char* host);

// Dotted text of an address.
std::string ipv4_text(std::uint32_t address);

// The socket's peer address as dotted text; "0.0.0.0" when it cannot be read.
std::string peer_ip(SOCKET s);

// The socket's own port (host order); 0 when it cannot be read.
std::uint16_t local_port(SOCKET s);

}  // namespace netbase
