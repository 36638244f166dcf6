// What the lobby reports of the machine it runs on: the installation id with
// its check value, the Windows version text, and the texts the probes give,
// joined into the machine text. The probes themselves ask Windows; this is
// what they make of the answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lobby {

// A GUID's four groups, as the system's GUID structure holds them.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
};

// The check value of an installation id: a CRC-16 (polynomial 0x1021,
// initial 0, no reflection) run in a 32-bit register that keeps the bits
// shifted out above bit 15, over the GUID's 16 bytes in memory order.
std::uint32_t Crc16Ccitt(const std::uint8_t* data, std::size_t size);

// "{DATA1-DATA2-data3-DATA4}[CHECK]": Data3 alone in lower case.
std::u16string FormatInstallId(const Guid& guid);

// What the system says of its version.
struct OsVersion {
    enum class Cpu { Other, X86, X64, Itanium };
    bool nt = true;                // the NT family
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    bool workstation = true;       // product type: workstation
    std::uint32_t suiteMask = 0;
    std::u16string servicePack;
    Cpu cpu = Cpu::Other;
    std::uint32_t productType = 0; // GetProductInfo (Vista and later)
    bool serverR2 = false;         // 5.2 only
};
constexpr std::size_t kOsTextLimit = 255;  // a buffer of 256 characters
// Product, edition, service pack, build and bitness; empty before Windows 2000.
std::u16string WindowsVersionText(const OsVersion& v);

// The display adapter's description and DirectDraw's video memory.
std::u16string DisplayText(std::u16string_view description, std::uint64_t videoMemoryBytes);
// "物理内存:%ld MB,虚拟内存:%ld MB".
std::u16string MemoryText(std::uint64_t physicalBytes, std::uint64_t virtualBytes);
// The registry's ProcessorNameString as read (value type and bytes): a
// zero-terminated text of at most 49 characters, else empty.
std::u16string ProcessorText(std::uint32_t valueType, const std::uint8_t* bytes, std::size_t size);

struct NetworkAdapter {
    std::u16string description;
    std::vector<std::u16string> addresses;
};
// "[网卡N].DESCRIPTION" and " #IP[M]:ADDRESS#" per address, all adapters joined.
std::u16string NetworkText(const std::vector<NetworkAdapter>& adapters);

// The seven probes' texts, in the order they are reported.
struct MachineProbes {
    std::u16string windows, display, openGl, directX, memory, processor, network;
};
// Each text behind its label: "System:", " Graphics:", " OpenGL:", " DrectX:",
// " Memory:", " Cpu:", " Network:".
std::u16string BuildMachineText(const MachineProbes& p);

}  // namespace lobby
