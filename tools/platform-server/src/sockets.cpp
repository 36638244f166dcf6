/*
 * Small Winsock helpers for IPv4 TCP addresses and ports, shared by the servers. BoundSocket binds
 * with exclusive use of the address, and PortIsFree and FreePort test or choose a port by binding
 * and then closing again, so a port found free can be taken by another program before it is bound
 * for real.
 */
#include "sockets.h"

#include "platform/platform.h"

namespace platform {

sockaddr_in Address(const std::string& host, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = std::uint32_t(AddressWord(host));
    return a;
}

std::string Dotted(const sockaddr_in& a) {
    const auto* b = reinterpret_cast<const unsigned char*>(&a.sin_addr.s_addr);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]) + ":" + std::to_string(ntohs(a.sin_port));
}

SOCKET BoundSocket(const std::string& host, std::uint16_t port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return s;
    BOOL exclusive = TRUE;
    // Exclusive use stops any other socket from binding the same address and port while this one
    // is open.
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    const sockaddr_in a = Address(host, port);
    if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

std::uint16_t LocalPort(SOCKET s) {
    sockaddr_in a{};
    int len = sizeof a;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

bool PortIsFree(const std::string& host, std::uint16_t port) {
    const SOCKET s = BoundSocket(host, port);
    if (s == INVALID_SOCKET) return false;
    closesocket(s);
    return true;
}

std::uint16_t FreePort(const std::string& host) {
    // Port 0 lets the system choose; the port is read back before the socket is closed again.
    const SOCKET s = BoundSocket(host, 0);
    if (s == INVALID_SOCKET) return 0;
    const std::uint16_t port = LocalPort(s);
    closesocket(s);
    return port;
}

}  // namespace platform
