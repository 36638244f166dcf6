/*
 * Finds the MAC text of the adapter behind a local address, and reads a socket's own IPv4 address.
 * GetMacByIp reads the machine's adapter list into a buffer and hands it to MacOfAdapters.
 * MacOfAdapters resolves the target once through TargetAddress, then walks the list a single time,
 * remembering the first adapter of each kind so that the preferred one can be picked after the
 * walk. Holds compares each text address of an adapter against the target through DottedAddress.
 */
#include "cltsock/adapter.h"

#include "netbase/address.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace cltsock {

namespace {

// Only a text that inet_pton accepts as IPv4 gives an address; anything else, including an empty
// IpAddress string, matches nothing.
std::optional<in_addr> DottedAddress(const char* text) {
    in_addr address{};
    if (::inet_pton(AF_INET, text, &address) != 1) return std::nullopt;
    return address;
}

// A dotted address as it stands, else the first IPv4 address the host name
// resolves to; none for an empty text.
std::optional<in_addr> TargetAddress(const std::string& address) {
    // Winsock is started and cleaned up around the lookup, so callers need no started Winsock of
    // their own.
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return std::nullopt;
    std::uint32_t found = 0;
    const bool resolved = netbase::lookup_ipv4(address.c_str(), &found);
    ::WSACleanup();
    if (!resolved) return std::nullopt;
    in_addr target{};
    target.s_addr = found;
    return target;
}

bool Holds(const IP_ADAPTER_INFO& adapter, const in_addr& target) {
    for (const IP_ADDR_STRING* ip = &adapter.IpAddressList; ip; ip = ip->Next) {
        const std::optional<in_addr> held = DottedAddress(ip->IpAddress.String);
        if (held && held->s_addr == target.s_addr) return true;
    }
    return false;
}

}  // namespace

std::string LocalAddress(SOCKET s) {
    sockaddr_in local{};
    int size = sizeof local;
    // An unbound socket makes getsockname fail, and an IPv6 one fails the family test; both give
    // empty text.
    if (s == INVALID_SOCKET || ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
        local.sin_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) ? text : "";
}

std::wstring MacOfAdapters(const IP_ADAPTER_INFO* adapters, const std::string& address) {
    const std::optional<in_addr> target = TargetAddress(address);
    const IP_ADAPTER_INFO* byAddress = nullptr;
    const IP_ADAPTER_INFO* ethernet = nullptr;
    const IP_ADAPTER_INFO* wireless = nullptr;
    const IP_ADAPTER_INFO* anySix = nullptr;
    for (const IP_ADAPTER_INFO* a = adapters; a; a = a->Next) {
        if (a->AddressLength != 6) continue;  // a MAC text has 12 digits
        if (!byAddress && target && Holds(*a, *target)) byAddress = a;
        if (!ethernet && a->Type == MIB_IF_TYPE_ETHERNET) ethernet = a;
        if (!wireless && a->Type == IF_TYPE_IEEE80211) wireless = a;
        if (!anySix) anySix = a;
    }
    // For example, a PPP adapter holding the target beats an earlier Ethernet adapter; with no
    // holder, the first Ethernet adapter beats the first wireless one.
    const IP_ADAPTER_INFO* chosen = byAddress ? byAddress : ethernet ? ethernet : wireless ? wireless : anySix;
    if (!chosen) return {};
    wchar_t text[13] = {};
    // Each byte writes two digits plus a terminator that the next byte overwrites; the 13th slot
    // keeps the final terminator.
    for (int i = 0; i < 6; ++i) std::swprintf(text + 2 * i, 3, L"%02x", chosen->Address[i]);
    return text;
}

std::wstring GetMacByIp(const std::string& address) {
    ULONG size = 0;
    // The first call, with no buffer, only reports the needed size; any other answer means the
    // list cannot be read.
    if (::GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return {};
    // The list may grow between the two calls: ask again with the new size.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<unsigned char> buffer(size);
        auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
        const ULONG result = ::GetAdaptersInfo(list, &size);
        if (result == NO_ERROR) return MacOfAdapters(list, address);
        if (result != ERROR_BUFFER_OVERFLOW) return {};
    }
    return {};
}

}  // namespace cltsock
