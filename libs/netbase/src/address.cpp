/*
 * Turns host text into an IPv4 address in network byte order, and reads the two ends of a
 * connected socket. Dotted text is parsed first, with no look-up. Any other text is converted from
 * the ANSI code page to UTF-16 and resolved with GetAddrInfoW, and the first IPv4 result is taken.
 * ipv4_text prints the address bytes in memory order, which for network order is the usual reading
 * order. This lets peer_ip pass sin_addr straight through.
 */
#include "netbase/address.h"

#include "text/ansi.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace netbase {

bool lookup_ipv4(const char* host, std::uint32_t* address) {
    // An empty text is no host (a look-up of "" would list this machine's own addresses).
    if (host == nullptr || *host == '\0') return false;
    IN_ADDR parsed{};
    if (inet_pton(AF_INET, host, &parsed) == 1) {
        *address = parsed.s_addr;
        return true;
    }
    const std::u16string wide = text::from_ansi(host);
    ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    // An empty UTF-16 conversion is refused, just as a failed look-up is. found is only filled,
    // and so only freed, when GetAddrInfoW returns 0.
    if (wide.empty() || GetAddrInfoW(reinterpret_cast<const wchar_t*>(wide.c_str()), nullptr, &hints, &found) != 0)
        return false;
    bool ok = false;
    for (const ADDRINFOW* a = found; a != nullptr; a = a->ai_next) {
        // Only an AF_INET entry large enough to hold a sockaddr_in is read, and the loop stops at
        // the first one. The list is freed whether or not an entry was found.
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            *address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            ok = true;
            break;
        }
    }
    FreeAddrInfoW(found);
    return ok;
}

std::uint32_t resolve_ipv4(const char* host) {
    std::uint32_t address = 0;
    return lookup_ipv4(host, &address) ? address : INADDR_NONE;
}

std::string ipv4_text(std::uint32_t address) {
    const auto* b = reinterpret_cast<const unsigned char*>(&address);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

std::string peer_ip(SOCKET s) {
    sockaddr_in peer{};
    int size = sizeof(peer);
    if (s == INVALID_SOCKET || getpeername(s, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET)
        return "0.0.0.0";
    return ipv4_text(peer.sin_addr.s_addr);
}

std::uint16_t local_port(SOCKET s) {
    sockaddr_in own{};
    int size = sizeof(own);
    if (s == INVALID_SOCKET || getsockname(s, reinterpret_cast<sockaddr*>(&own), &size) != 0 ||
        own.sin_family != AF_INET)
        return 0;
    return ntohs(own.sin_port);
}

}  // namespace netbase
