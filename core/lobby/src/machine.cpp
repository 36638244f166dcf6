/*
 * Builds the text descriptions of the machine: a Windows product name from OsVersion fields,
 * display and memory sizes, a processor name from raw registry bytes, and network adapters with
 * their addresses. BuildMachineText joins these pieces under fixed labels. FormatInstallId prints
 * a Guid followed by a checksum of its bytes.
 */
#include "lobby/machine.h"

#include <cstdio>

namespace lobby {

namespace {

constexpr std::uint32_t kSuiteEnterprise = 0x0002;
constexpr std::uint32_t kSuiteDatacenter = 0x0080;
constexpr std::uint32_t kSuitePersonal = 0x0200;
constexpr std::uint32_t kSuiteBlade = 0x0400;
constexpr std::uint32_t kSuiteComputeServer = 0x4000;
constexpr std::uint32_t kSuiteStorageServer = 0x2000;
constexpr std::uint32_t kSuiteHomeServer = 0x8000;

// Each byte is widened to one char16_t, so the result matches the input only for ASCII text.
std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

template <class... A>
std::u16string Printf(const char* format, A... args) {
    // Output longer than 127 characters is cut by snprintf.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return Ascii(buffer);
}

// Unknown product types give an empty string, so nothing is appended.
const char* EditionOf(std::uint32_t productType) {
    switch (productType) {
    case 1: return "Ultimate Edition";
    case 2: return "Home Basic Edition";
    case 3: return "Home Premium Edition";
    case 4:
    case 10: return "Enterprise Edition";
    case 6: return "Business Edition";
    case 7: return "Standard Edition";
    case 8: return "Datacenter Edition";
    case 9: return "Small Business Server";
    case 11: return "Starter Edition";
    case 12: return "Datacenter Edition (core installation)";
    case 13: return "Standard Edition (core installation)";
    case 14: return "Enterprise Edition (core installation)";
    case 15: return "Enterprise Edition for Itanium-based Systems";
    case 17: return "Web Server Edition";
    case 18: return "Cluster Server Edition";
    case 25: return "Small Business Server Premium Edition";
    default: return "";
    }
}

// Windows Server 2003's editions.
const char* Server2003Edition(const OsVersion& v) {
    // On Itanium with neither suite bit set, no edition is named. Other CPUs always get a name.
    const bool datacenter = v.suiteMask & kSuiteDatacenter, enterprise = v.suiteMask & kSuiteEnterprise;
    if (v.cpu == OsVersion::Cpu::Itanium) {
        if (datacenter) return "Datacenter Edition for Itanium-based Systems";
        if (enterprise) return "Enterprise Edition for Itanium-based Systems";
        return "";
    }
    if (v.cpu == OsVersion::Cpu::X64) {
        if (datacenter) return "Datacenter x64 Edition";
        if (enterprise) return "Enterprise x64 Edition";
        return "Standard x64 Edition";
    }
    if (v.suiteMask & kSuiteComputeServer) return "Compute Cluster Edition";
    if (datacenter) return "Datacenter Edition";
    if (enterprise) return "Enterprise Edition";
    if (v.suiteMask & kSuiteBlade) return "Web Edition";
    return "Standard Edition";
}

}  // namespace

// Processes each byte most significant bit first, starting from 0 with polynomial 0x1021.
std::uint32_t Crc16Ccitt(const std::uint8_t* data, std::size_t size) {
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < size; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = r & 0x8000;
            r <<= 1;
            if (top) r ^= 0x1021;
            // Together with the line above, this applies the polynomial when the outgoing bit 15
            // and the data bit differ. When both are set, the two xors cancel.
            if ((data[i] >> bit) & 1) r ^= 0x1021;
        }
    }
    // r is never masked to 16 bits, so the returned value can carry bits above bit 15. The caller
    // prints all 32 bits.
    return r;
}

std::u16string FormatInstallId(const Guid& g) {
    std::uint8_t bytes[16];
    // Each field goes into the checksum low byte first, followed by data4 in order.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(g.data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<std::uint8_t>(g.data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<std::uint8_t>(g.data3 >> (8 * i));
    for (int i = 0; i < 8; ++i) bytes[8 + i] = g.data4[i];
    char text[64];
    // data3 is printed in lower-case hex while the other fields are upper-case. The whole text is
    // 48 characters, which fits in the 64-byte buffer.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}[%08X]",
                  static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3],
                  g.data4[4], g.data4[5], g.data4[6], g.data4[7], static_cast<unsigned>(Crc16Ccitt(bytes, 16)));
    return Ascii(text);
}

// Returns an empty string for non-NT systems and versions before 5. For example, 6.1 on a
// workstation with product type 1 and an X64 CPU gives "Microsoft Windows 7 Ultimate Edition
// (build N), 64-bit".
std::u16string WindowsVersionText(const OsVersion& v) {
    if (!v.nt || v.major < 5) return {};
    std::u16string t = u"Microsoft ";
    auto add = [&](std::u16string_view s) { t += s; };
    auto addA = [&](const char* s) { t += Ascii(s); };
    if (v.major == 6) {
        static const char* const names[3][2] = {{"Windows Vista ", "Windows Server 2008 "},
                                                {"Windows 7 ", "Windows Server 2008 R2 "},
                                                {"Windows 8 ", "Windows Server 2012 "}};
        // For minor versions above 2 no product name is added, but the edition still is.
        if (v.minor <= 2) addA(names[v.minor][v.workstation ? 0 : 1]);
        addA(EditionOf(v.productType));
    } else if (v.major == 5 && v.minor == 2) {
        // R2 is checked first. Storage and Home Server need suiteMask to equal the bit exactly,
        // not just contain it.
        if (v.serverR2) addA("Windows Server 2003 R2, ");
        else if (v.suiteMask == kSuiteStorageServer) addA("Windows Storage Server 2003");
        else if (v.suiteMask == kSuiteHomeServer) addA("Windows Home Server");
        else if (v.workstation && v.cpu == OsVersion::Cpu::X64) addA("Windows XP Professional x64 Edition");
        else addA("Windows Server 2003, ");
        // The edition text is added only for servers, after whichever name was chosen.
        if (!v.workstation) addA(Server2003Edition(v));
    } else if (v.major == 5 && v.minor == 1) {
        addA("Windows XP ");
        addA(v.suiteMask & kSuitePersonal ? "Home Edition" : "Professional");
    } else if (v.major == 5 && v.minor == 0) {
        addA("Windows 2000 ");
        if (v.workstation) addA("Professional");
        else if (v.suiteMask & kSuiteDatacenter) addA("Datacenter Server");
        else if (v.suiteMask & kSuiteEnterprise) addA("Advanced Server");
        else addA("Server");
    }
    if (!v.servicePack.empty()) {
        add(u" ");
        add(v.servicePack);
    }
    t += Printf(" (build %d)", static_cast<int>(v.build));
    // Bitness is reported only for major versions above 5.
    if (v.major > 5) {
        if (v.cpu == OsVersion::Cpu::X64) addA(", 64-bit");
        else if (v.cpu == OsVersion::Cpu::X86) addA(", 32-bit");
    }
    // The finished text is cut to kOsTextLimit characters.
    if (t.size() > kOsTextLimit) t.resize(kOsTextLimit);
    return t;
}

std::u16string DisplayText(std::u16string_view description, std::uint64_t videoMemoryBytes) {
    // The byte count is shifted down to whole MB, so 268435456 bytes shows as 256 MB.
    return std::u16string(description) + Printf(" DisplayMemory:%d MB", static_cast<int>(videoMemoryBytes >> 20));
}

std::u16string MemoryText(std::uint64_t physicalBytes, std::uint64_t virtualBytes) {
    // Both sizes are floored to whole MB, so 8589934592 bytes prints as 8192.
    return u"物理内存:" + Printf("%ld", static_cast<long>(physicalBytes >> 20)) + u" MB,虚拟内存:" +
           Printf("%ld", static_cast<long>(virtualBytes >> 20)) + u" MB";
}

// Decodes a registry string value as little-endian UTF-16 and returns the text before its
// terminating zero. Other value types, odd sizes and more than 50 units give an empty result.
std::u16string ProcessorText(std::uint32_t valueType, const std::uint8_t* bytes, std::size_t size) {
    constexpr std::uint32_t kRegSz = 1, kRegExpandSz = 2;
    constexpr std::size_t kMaxChars = 49;
    if (valueType != kRegSz && valueType != kRegExpandSz) return {};
    if (!bytes || size < 2 || size % 2 != 0 || size > (kMaxChars + 1) * 2) return {};
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        // For example, the bytes 'A',0,0,0 return "A".
        if (c == 0) return text;
        text += c;
    }
    return {};  // not terminated
}

std::u16string NetworkText(const std::vector<NetworkAdapter>& adapters) {
    std::u16string t;
    for (std::size_t a = 0; a < adapters.size(); ++a) {
        // Each adapter is numbered from 0 and followed by its addresses, as in "[网卡0].desc
        // #IP[0]:addr#".
        t += u"[网卡" + Printf("%d", static_cast<int>(a)) + u"]." + adapters[a].description;
        const auto& addresses = adapters[a].addresses;
        for (std::size_t i = 0; i < addresses.size(); ++i)
            t += Printf(" #IP[%d]:", static_cast<int>(i)) + addresses[i] + u"#";
    }
    return t;
}

std::u16string BuildMachineText(const MachineProbes& p) {
    return u"System:" + p.windows + u" Graphics:" + p.display + u" OpenGL:" + p.openGl + u" DrectX:" + p.directX +
           u" Memory:" + p.memory + u" Cpu:" + p.processor + u" Network:" + p.network;
}

}  // namespace lobby
