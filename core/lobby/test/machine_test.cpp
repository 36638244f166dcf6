/*
 * Tests the machine-probe helpers: the install-id checksum and its GUID text, the Windows version
 * text and the display, memory, network, processor and combined machine texts. Crc16Ccitt is
 * checked against the bit-by-bit XMODEM CRC-16 defined here. Only its low 16 bits must match,
 * because its result also keeps the bits shifted above bit 15. FormatInstallId's bracketed suffix
 * is recomputed from the GUID's bytes as they lie in memory.
 */
#include "lobby/machine.h"

#include <gtest/gtest.h>

namespace lobby {
namespace {

using Cpu = OsVersion::Cpu;

// The plain XMODEM CRC-16, bit by bit, for comparison.
std::uint16_t Xmodem(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The byte enters the high eight bits of the register. Each of the eight shifts pushes out
        // the top bit and XORs in 0x1021 when that bit was set, and the register stays 16 bits
        // wide.
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
    }
    return crc;
}

TEST(InstallId, CheckValueKeepsAllThirtyTwoBitsAndItsLowHalfIsXmodem) {
    const std::uint8_t ascii[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // 0x31C3 is the standard CRC-16/XMODEM check value over "123456789".
    EXPECT_EQ(Crc16Ccitt(ascii, sizeof ascii) & 0xFFFF, 0x31C3u);  // the XMODEM check value
    // A null pointer with length 0 reads nothing and returns the initial register, 0.
    EXPECT_EQ(Crc16Ccitt(nullptr, 0), 0u);
    const std::uint8_t ones[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::uint32_t r = Crc16Ccitt(ones, 16);
    EXPECT_EQ(r & 0xFFFF, Xmodem(ones, 16));
    EXPECT_NE(r >> 16, 0u);  // the bits shifted out above bit 15 stay
    // Even one byte leaves bits above bit 15 in the register.
    const std::uint8_t one[1] = {0x80};
    // For the byte 0x80, the XMODEM value is 0x9188, which is the low half here. The extra 0x8
    // above bit 15 is what the 32-bit result keeps.
    EXPECT_EQ(Crc16Ccitt(one, 1), 0x89188u);
    EXPECT_EQ(Crc16Ccitt(one, 1) & 0xFFFF, Xmodem(one, 1));
}

TEST(InstallId, FormatUpperCaseExceptDataThree) {
    Guid g;
    g.data1 = 0x0A1B2C3D;
    g.data2 = 0xBEEF;
    g.data3 = 0xCAFE;
    const std::uint8_t d4[8] = {0xAB, 0x01, 0xCD, 0x02, 0xEF, 0x03, 0x04, 0x05};
    std::copy(std::begin(d4), std::end(d4), g.data4);
    // The GUID as laid out in memory: data1, data2 and data3 little-endian, so 0x0A1B2C3D becomes
    // 3D 2C 1B 0A, followed by data4 unchanged.
    const std::uint8_t memory[16] = {0x3D, 0x2C, 0x1B, 0x0A, 0xEF, 0xBE, 0xFE, 0xCA,
                                     0xAB, 0x01, 0xCD, 0x02, 0xEF, 0x03, 0x04, 0x05};
    char check[16];
    std::snprintf(check, sizeof check, "%08X", static_cast<unsigned>(Crc16Ccitt(memory, 16)));
    // data1, data2 and data4 are upper-case hex, data3 is lower-case, and the checksum follows as
    // eight upper-case hex digits in brackets.
    const std::string expected = std::string("{0A1B2C3D-BEEF-cafe-AB01-CD02EF030405}[") + check + "]";
    EXPECT_EQ(FormatInstallId(g), std::u16string(expected.begin(), expected.end()));
}

TEST(WindowsVersion, TextsOfTheKnownSystems) {
    struct Case {
        const char* what;
        OsVersion v;
        std::u16string text;
    };
    // Each row pairs an OsVersion with its exact text. Below Vista no bitness is appended. An
    // unknown Vista-era edition leaves a double space, and NT 4 and the non-NT row give empty
    // text. The mask 0x4080 yields Compute Cluster, so that test runs before the datacenter one.
    const Case cases[] = {
        {"7 ultimate x64", {true, 6, 1, 7601, true, 0, u"Service Pack 1", Cpu::X64, 1, false},
         u"Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601), 64-bit"},
        {"server 2008 R2 datacenter", {true, 6, 1, 7600, false, 0, u"", Cpu::X64, 8, false},
         u"Microsoft Windows Server 2008 R2 Datacenter Edition (build 7600), 64-bit"},
        {"vista unknown edition x86", {true, 6, 0, 6000, true, 0, u"", Cpu::X86, 99, false},
         u"Microsoft Windows Vista  (build 6000), 32-bit"},
        {"8 enterprise 10", {true, 6, 2, 9200, true, 0, u"", Cpu::X64, 10, false},
         u"Microsoft Windows 8 Enterprise Edition (build 9200), 64-bit"},
        {"later than 8: no name", {true, 10, 0, 19045, true, 0, u"", Cpu::X64, 48, false},
         u"Microsoft  (build 19045), 64-bit"},
        {"xp home", {true, 5, 1, 2600, true, 0x200, u"Service Pack 3", Cpu::X86, 0, false},
         u"Microsoft Windows XP Home Edition Service Pack 3 (build 2600)"},
        {"xp professional", {true, 5, 1, 2600, true, 0, u"", Cpu::X86, 0, false},
         u"Microsoft Windows XP Professional (build 2600)"},
        {"xp x64", {true, 5, 2, 3790, true, 0, u"", Cpu::X64, 0, false},
         u"Microsoft Windows XP Professional x64 Edition (build 3790)"},
        {"2003 R2 enterprise x64", {true, 5, 2, 3790, false, 0x2, u"", Cpu::X64, 0, true},
         u"Microsoft Windows Server 2003 R2, Enterprise x64 Edition (build 3790)"},
        {"storage server needs the exact mask", {true, 5, 2, 3790, false, 0x2000, u"", Cpu::X86, 0, false},
         u"Microsoft Windows Storage Server 2003Standard Edition (build 3790)"},
        {"home server", {true, 5, 2, 3790, false, 0x8000, u"", Cpu::X86, 0, false},
         u"Microsoft Windows Home ServerStandard Edition (build 3790)"},
        {"2003 web", {true, 5, 2, 3790, false, 0x400, u"", Cpu::X86, 0, false},
         u"Microsoft Windows Server 2003, Web Edition (build 3790)"},
        {"2003 compute cluster before datacenter", {true, 5, 2, 3790, false, 0x4080, u"", Cpu::X86, 0, false},
         u"Microsoft Windows Server 2003, Compute Cluster Edition (build 3790)"},
        {"2003 itanium datacenter", {true, 5, 2, 3790, false, 0x80, u"", Cpu::Itanium, 0, false},
         u"Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems (build 3790)"},
        {"2000 advanced server", {true, 5, 0, 2195, false, 0x2, u"", Cpu::X86, 0, false},
         u"Microsoft Windows 2000 Advanced Server (build 2195)"},
        {"2000 professional", {true, 5, 0, 2195, true, 0, u"", Cpu::X86, 0, false},
         u"Microsoft Windows 2000 Professional (build 2195)"},
        {"NT 4: nothing", {true, 4, 0, 1381, true, 0, u"", Cpu::X86, 0, false}, u""},
        {"9x: nothing", {false, 4, 10, 2222, true, 0, u"", Cpu::X86, 0, false}, u""},
    };
    // The case label is streamed into the failure message so a mismatch names its system.
    for (const Case& c : cases) EXPECT_EQ(WindowsVersionText(c.v), c.text) << c.what;
}

TEST(WindowsVersion, CutAtTheBuffer) {
    // A 400-character service-pack string pushes the text past the limit, so the result is cut to
    // exactly kOsTextLimit characters.
    OsVersion v{true, 6, 1, 7601, true, 0, std::u16string(400, u'x'), Cpu::X64, 1, false};
    EXPECT_EQ(WindowsVersionText(v).size(), kOsTextLimit);
}

TEST(Probes, TextsOfTheProbes) {
    // Display memory is given in bytes and shown in whole MB: 256 << 20 bytes is 256 MB.
    EXPECT_EQ(DisplayText(u"llvmpipe", 256ull << 20), u"llvmpipe DisplayMemory:256 MB");
    EXPECT_EQ(DisplayText(u"", 0), u" DisplayMemory:0 MB");
    // 8 << 30 bytes give 8192 MB. (128 << 40) + 5 bytes give 134217728 MB, because the whole-MB
    // division drops the extra 5 bytes.
    EXPECT_EQ(MemoryText(8ull << 30, (128ull << 40) + 5), u"物理内存:8192 MB,虚拟内存:134217728 MB");
    EXPECT_EQ(NetworkText({}), u"");
    // Each adapter gets an index label and each of its addresses its own index. An adapter with no
    // addresses shows only its name.
    EXPECT_EQ(NetworkText({{u"eth0", {u"10.0.0.2", u"10.0.0.3"}}, {u"lo", {}}}),
              u"[网卡0].eth0 #IP[0]:10.0.0.2# #IP[1]:10.0.0.3#[网卡1].lo");
}

// Lays out each UTF-16 unit low byte first and appends a two-byte zero unless terminate is false,
// which lets the tests feed raw bytes to ProcessorText.
std::vector<std::uint8_t> Utf16Bytes(const std::u16string& s, bool terminate = true) {
    std::vector<std::uint8_t> b;
    for (char16_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminate) b.insert(b.end(), {0, 0});
    return b;
}

TEST(Probes, ProcessorNameIsAShortTerminatedString) {
    // Types 1 and 2 are read as text, and type 3 gives empty text. The bytes must end in a zero
    // unit and have an even count. 49 characters pass, while 50 give empty text.
    const std::u16string name49(49, u'C'), name50(50, u'C');
    const struct {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint8_t> bytes;
        std::u16string text;
    } cases[] = {
        {"plain", 1, Utf16Bytes(u"Intel(R) Core(TM) i7"), u"Intel(R) Core(TM) i7"},
        {"expand string", 2, Utf16Bytes(u"AMD Ryzen"), u"AMD Ryzen"},
        {"49 characters", 1, Utf16Bytes(name49), name49},
        {"50 characters", 1, Utf16Bytes(name50), u""},
        {"not terminated", 1, Utf16Bytes(u"abc", false), u""},
        {"odd byte count", 1, {'a', 0, 0}, u""},
        {"binary value", 3, Utf16Bytes(u"abc"), u""},
        {"empty", 1, {}, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessorText(c.type, c.bytes.data(), c.bytes.size()), c.text) << c.what;
}

TEST(Probes, MachineTextJoinsTheLabels) {
    const MachineProbes p{u"W", u"G", u"O", u"D", u"M", u"C", u"N"};
    // The labels are joined in a fixed order with single spaces between them.
    EXPECT_EQ(BuildMachineText(p), u"System:W Graphics:G OpenGL:O DrectX:D Memory:M Cpu:C Network:N");
}

}  // namespace
}  // namespace lobby
