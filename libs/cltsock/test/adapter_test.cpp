/*
 * Checks the adapter choice on hand-built adapter lists, the form of the machine's MAC text, and a
 * socket's local address. AdapterList lays out IP_ADAPTER_INFO records and their extra addresses
 * the way GetAdaptersInfo links them, and each table case feeds its head to MacOfAdapters. The
 * LocalAddress test connects a client to a loopback listener to get a bound socket to read.
 */
#include "cltsock/adapter.h"

#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include <cstring>
#include <vector>

namespace {

struct Adapter {
    UINT type;
    UINT length;  // bytes of the hardware address
    // With last 7 the MAC text is 020000000007, so each case's expected text names the adapter
    // that was chosen.
    unsigned char last;  // the address is 02:00:00:00:00:<last>
    std::vector<const char*> addresses;
};

// The adapters as GetAdaptersInfo links them.
class AdapterList {
public:
    explicit AdapterList(const std::vector<Adapter>& adapters) : infos_(adapters.size()) {
        std::size_t extra = 0;
        for (const auto& a : adapters) extra += a.addresses.size();
        // ips_ is sized once, before any pointer into it is taken, so the Next links into it stay
        // valid; the first address of each adapter lives in its own record instead.
        ips_.resize(extra);
        std::size_t next = 0;
        for (std::size_t i = 0; i < adapters.size(); ++i) {
            IP_ADAPTER_INFO& info = infos_[i];
            info.Type = adapters[i].type;
            info.AddressLength = adapters[i].length;
            info.Address[0] = 0x02;
            info.Address[5] = adapters[i].last;
            IP_ADDR_STRING* tail = nullptr;
            for (const char* ip : adapters[i].addresses) {
                // The first address fills the record's own IpAddressList; later ones take the next
                // free slot of ips_ and are chained from the previous one.
                IP_ADDR_STRING* slot = tail ? &ips_[next++] : &info.IpAddressList;
                // Copying at most one byte less than the field size keeps the value-initialized
                // last byte as the terminator.
                std::strncpy(slot->IpAddress.String, ip, sizeof slot->IpAddress.String - 1);
                if (tail) tail->Next = slot;
                tail = slot;
            }
            // The last record keeps its zero Next, which ends the list.
            if (i + 1 < adapters.size()) info.Next = &infos_[i + 1];
        }
    }
    // An empty list gives a null head, which is the "no adapters" case.
    const IP_ADAPTER_INFO* Head() const { return infos_.empty() ? nullptr : infos_.data(); }

private:
    std::vector<IP_ADAPTER_INFO> infos_;
    std::vector<IP_ADDR_STRING> ips_;
};

constexpr UINT kEthernet = MIB_IF_TYPE_ETHERNET, kWireless = IF_TYPE_IEEE80211, kPpp = MIB_IF_TYPE_PPP;

TEST(AdapterMac, TheAdapterHoldingTheAddressElseTheFallbacksInOrder) {
    const struct {
        const char* name;
        std::vector<Adapter> adapters;
        const char* address;
        const wchar_t* mac;
    } cases[] = {
        {"second adapter holds it", {{kEthernet, 6, 1, {"10.0.0.5"}}, {kWireless, 6, 2, {"192.168.1.9"}}},
         "192.168.1.9", L"020000000002"},
        {"held as a second address", {{kEthernet, 6, 1, {"10.0.0.5"}}, {kPpp, 6, 3, {"0.0.0.0", "172.16.0.4"}}},
         "172.16.0.4", L"020000000003"},
        {"no holder: first Ethernet", {{kPpp, 6, 3, {"1.2.3.4"}}, {kEthernet, 6, 4, {"5.6.7.8"}}}, "9.9.9.9",
         L"020000000004"},
        {"then wireless", {{kPpp, 6, 3, {"1.2.3.4"}}, {kWireless, 6, 5, {"5.6.7.8"}}}, "9.9.9.9", L"020000000005"},
        {"then any 6-byte", {{kPpp, 8, 6, {"1.2.3.4"}}, {kPpp, 6, 7, {"5.6.7.8"}}}, "", L"020000000007"},
        {"holder with no 6-byte address", {{kEthernet, 8, 6, {"1.2.3.4"}}, {kPpp, 6, 7, {}}}, "1.2.3.4",
         L"020000000007"},
        {"a host name: the adapter of its address", {{kEthernet, 6, 1, {"10.0.0.5"}}, {kPpp, 6, 3, {"127.0.0.1"}}},
         "localhost", L"020000000003"},
        {"none qualifies", {{kEthernet, 8, 6, {"1.2.3.4"}}}, "1.2.3.4", L""},
        {"no adapters", {}, "1.2.3.4", L""},
    };
    // In "holder with no 6-byte address", the Ethernet adapter holds the address but its 8-byte
    // hardware address rules it out, so the PPP adapter is taken as the first 6-byte one.
    for (const auto& c : cases) {
        const AdapterList list(c.adapters);
        EXPECT_EQ(cltsock::MacOfAdapters(list.Head(), c.address), c.mac) << c.name;
    }
}

TEST(AdapterMac, MachineTextIsTwelveLowerCaseDigitsOrEmpty) {
    // The machine's adapters are unknown, so only the form of the text is checked.
    const std::wstring mac = cltsock::GetMacByIp("127.0.0.1");
    EXPECT_TRUE(mac.empty() || mac.size() == 12) << mac.size();
    for (wchar_t c : mac) EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'));
}

TEST(LocalAddress, ConnectedSocketGivesItsBoundAddress) {
    WSADATA wsa;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    EXPECT_EQ(cltsock::LocalAddress(INVALID_SOCKET), "");
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
    // Port zero in `at` lets the system choose; getsockname then writes the chosen port back into
    // `at` for the connect.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    int size = sizeof at;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);
    SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // getsockname fails on a socket that is neither bound nor connected.
    EXPECT_EQ(cltsock::LocalAddress(client), "");  // not bound yet
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    EXPECT_EQ(cltsock::LocalAddress(client), "127.0.0.1");
    ::closesocket(client);
    ::closesocket(listener);
    ::WSACleanup();
}

}  // namespace
