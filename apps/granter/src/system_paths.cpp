#include "system_paths.h"

#include <windows.h>
#include <iphlpapi.h>
#include <shlobj.h>

#include <cstdio>
#include <vector>

std::wstring GetModuleDir() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path, n);
    const std::size_t slash = s.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : s.substr(0, slash);
}

std::wstring GetUserProfileDir(std::int64_t userId) {
    if (userId <= 0) return {};
    wchar_t local[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local))) return {};
    std::wstring dir = local;
    for (const wchar_t* part : {L"\\QNTech", L"\\QNGame", L"\\Profile"}) {
        dir += part;
        ::CreateDirectoryW(dir.c_str(), nullptr);
    }
    dir += L"\\" + std::to_wstring(userId);
    ::CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

std::wstring GetMacByIp(const std::string& dotted) {
    ULONG size = 0;
    if (::GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return {};
    std::vector<std::uint8_t> buffer(size);
    auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (::GetAdaptersInfo(list, &size) != NO_ERROR) return {};
    const IP_ADAPTER_INFO* byAddress = nullptr;
    const IP_ADAPTER_INFO* ethernet = nullptr;
    const IP_ADAPTER_INFO* wireless = nullptr;
    const IP_ADAPTER_INFO* any = nullptr;
    for (const IP_ADAPTER_INFO* a = list; a; a = a->Next) {
        if (a->AddressLength != 6) continue;
        for (const IP_ADDR_STRING* ip = &a->IpAddressList; ip && !byAddress; ip = ip->Next)
            if (dotted == ip->IpAddress.String) byAddress = a;
        if (!ethernet && a->Type == MIB_IF_TYPE_ETHERNET) ethernet = a;
        if (!wireless && a->Type == IF_TYPE_IEEE80211) wireless = a;
        if (!any) any = a;
    }
    const IP_ADAPTER_INFO* chosen = byAddress ? byAddress : ethernet ? ethernet : wireless ? wireless : any;
    if (!chosen) return {};
    wchar_t text[13] = {};
    for (int i = 0; i < 6; ++i) std::swprintf(text + 2 * i, 3, L"%02x", chosen->Address[i]);
    return text;
}
