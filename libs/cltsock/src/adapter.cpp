#include "cltsock/adapter.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <vector>

namespace cltsock {

std::string LocalAddress(SOCKET s) {
    sockaddr_in local{};
    int size = sizeof local;
    if (s == INVALID_SOCKET || ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
        local.sin_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) ? text : "";
}

std::wstring MacOfAdapters(const IP_ADAPTER_INFO* adapters, const std::string& dotted) {
    const IP_ADAPTER_INFO* byAddress = nullptr;
    const IP_ADAPTER_INFO* ethernet = nullptr;
    const IP_ADAPTER_INFO* wireless = nullptr;
    const IP_ADAPTER_INFO* anySix = nullptr;
    for (const IP_ADAPTER_INFO* a = adapters; a; a = a->Next) {
        if (a->AddressLength != 6) continue;  // a MAC text has 12 digits
        for (const IP_ADDR_STRING* ip = &a->IpAddressList; ip && !byAddress && !dotted.empty(); ip = ip->Next)
            if (dotted == ip->IpAddress.String) byAddress = a;
        if (!ethernet && a->Type == MIB_IF_TYPE_ETHERNET) ethernet = a;
        if (!wireless && a->Type == IF_TYPE_IEEE80211) wireless = a;
        if (!anySix) anySix = a;
    }
    const IP_ADAPTER_INFO* chosen = byAddress ? byAddress : ethernet ? ethernet : wireless ? wireless : anySix;
    if (!chosen) return {};
    wchar_t text[13] = {};
    for (int i = 0; i < 6; ++i) std::swprintf(text + 2 * i, 3, L"%02x", chosen->Address[i]);
    return text;
}

std::wstring GetMacByIp(const std::string& dotted) {
    ULONG size = 0;
    if (::GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return {};
    // The list may grow between the two calls: ask again with the new size.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<unsigned char> buffer(size);
        auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
        const ULONG result = ::GetAdaptersInfo(list, &size);
        if (result == NO_ERROR) return MacOfAdapters(list, dotted);
        if (result != ERROR_BUFFER_OVERFLOW) return {};
    }
    return {};
}

}  // namespace cltsock
