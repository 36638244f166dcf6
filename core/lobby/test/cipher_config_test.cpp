/*
 * Checks how cipher settings are read from a lobby profile and installed process-wide.
 * ReadCipherSettings is fed in-memory profiles and must keep the defaults for anything absent,
 * empty or malformed, logging one refusal line per malformed value; LoadCipherSettings then runs
 * on a real file and afterwards on a missing one.
 */
#include "lobby/cipher_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace lobby {
namespace {

// Default-constructed settings, the values expected whenever nothing valid is read.
const crypto::CipherSettings kDefaults;

TEST(CipherConfig, ReadsValidValuesAndRefusesMalformedOnes) {
    struct Case {
        const char* what;
        const char16_t* text;
        const char* key;
        std::uint32_t constant;
        // Number of log lines expected, one per refused value.
        std::size_t refusals;
    } cases[] = {
        {"no section", u"[Lobby]\nPortalId=7\n", "Rw3kQz7m", 0x5EC2A71D, 0},
        {"empty values", u"[Cipher]\nKey=\nProofConstant=\n", "Rw3kQz7m", 0x5EC2A71D, 0},
        {"both valid", u"[cipher]\nkey=Ab3$ef7!\nproofconstant=0x01020304\n", "Ab3$ef7!", 0x01020304, 0},
        {"decimal constant", u"[Cipher]\nProofConstant=4294967295\n", "Rw3kQz7m", 0xFFFFFFFF, 0},
        {"key too short", u"[Cipher]\nKey=Abc1234\n", "Rw3kQz7m", 0x5EC2A71D, 1},
        {"key too long", u"[Cipher]\nKey=Abc123456\n", "Rw3kQz7m", 0x5EC2A71D, 1},
        {"key not ASCII", u"[Cipher]\nKey=Abc1234\u00e9\n", "Rw3kQz7m", 0x5EC2A71D, 1},
        {"constant too large", u"[Cipher]\nProofConstant=4294967296\n", "Rw3kQz7m", 0x5EC2A71D, 1},
        {"constant negative", u"[Cipher]\nProofConstant=-1\n", "Rw3kQz7m", 0x5EC2A71D, 1},
        {"constant with text", u"[Cipher]\nProofConstant=12ab\n", "Rw3kQz7m", 0x5EC2A71D, 1},
        {"bare hex prefix", u"[Cipher]\nProofConstant=0x\n", "Rw3kQz7m", 0x5EC2A71D, 1},
        {"both malformed", u"[Cipher]\nKey=x\nProofConstant=0xZZ\n", "Rw3kQz7m", 0x5EC2A71D, 2},
    };
    // Section and key names match in any case; a key is accepted only at exactly 8 ASCII
    // characters, and the constant as decimal or 0x hex within 32 bits unsigned.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        const crypto::CipherSettings s =
            ReadCipherSettings(MemoryProfile(c.text), [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(s.key, c.key);
        EXPECT_EQ(s.proof_constant, c.constant);
        EXPECT_EQ(lines.size(), c.refusals);
        for (const std::string& line : lines) {
            EXPECT_NE(line.find("refused"), std::string::npos) << line;
            // A refusal line must never contain the refused key text.
            for (const char* secret : {"Abc1234", "Abc123456"}) EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

// The file sets the process-wide values the routines use by default; a
// missing file gives the defaults back.
TEST(CipherConfig, LoadSetsTheProcessSettings) {
    // A random directory name keeps repeated or parallel runs apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("cipher_config_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "lobby.cfg";
    // The CRLF line ends and the leading [Lobby] section must not disturb reading [Cipher].
    std::ofstream(file, std::ios::binary) << "[Lobby]\r\nPortalId=3\r\n[Cipher]\r\nKey=Other!23\r\nProofConstant=0x1234\r\n";

    LoadCipherSettings(file);
    EXPECT_EQ(crypto::ProcessCipherSettings().key, "Other!23");
    EXPECT_EQ(crypto::ProcessCipherSettings().proof_constant, 0x1234u);
    // Calls without explicit settings must match calls given the loaded values, which shows they
    // use the process settings.
    const auto hex = crypto::EncryptToHex(u"secret");
    ASSERT_TRUE(hex);
    EXPECT_EQ(*hex, *crypto::EncryptToHex(u"secret", {"Other!23", 0x1234}));
    EXPECT_EQ(crypto::MakePasswordProof(u"secret", 5), crypto::MakePasswordProof(u"secret", 5, {"Other!23", 0x1234}));

    std::filesystem::remove_all(dir);
    // Loading a file that no longer exists restores the defaults, which also undoes this test's
    // change to the process-wide state.
    LoadCipherSettings(file);
    EXPECT_EQ(crypto::ProcessCipherSettings().key, kDefaults.key);
    EXPECT_EQ(crypto::ProcessCipherSettings().proof_constant, kDefaults.proof_constant);
}

}  // namespace
}  // namespace lobby
