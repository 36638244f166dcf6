// The login cipher's key and proof constant, shared by the lobby, the table
// frame and the wish program through LobbyDate\lobby.cfg, section "Cipher":
// Key (exactly 8 ASCII characters) and ProofConstant (32 bits, decimal or
// "0x" hexadecimal).
#pragma once

#include "crypto/login_cipher.h"
#include "lobby/profile.h"

#include <filesystem>
#include <functional>
#include <string>

namespace lobby {

// The values of the section; a missing or empty value keeps the default, a
// malformed one is refused with a line to `log` (never the key itself) and
// the default kept.
crypto::CipherSettings ReadCipherSettings(const ProfileReader& lobbyCfg, const std::function<void(const std::string&)>& log = {});

// Reads the file (a missing one gives the defaults) and makes the result
// the process-wide cipher settings. Called once at a program's start.
void LoadCipherSettings(const std::filesystem::path& lobbyCfg, const std::function<void(const std::string&)>& log = {});

}  // namespace lobby
