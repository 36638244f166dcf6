// lobby.cfg, platform.ini, custom.ini, userlist.ini and svrlist.cfg texts.
#include "lobby/config.h"
#include "lobby/login_data.h"
#include "text/ansi.h"

#include <cstddef>
#include <cstdint>

// Runs one input through every reader. The bytes, decoded from UTF-8, form one MemoryProfile for
// all the INI readers, where each reader takes what the one before it gave. The raw bytes also go
// to the server-list parser.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const lobby::MemoryProfile ini(text::from_utf8(bytes));
    const std::u16string name = lobby::ReadCustomIni(ini);
    const std::int32_t source = lobby::SourceIdFrom(name);
    lobby::PlatformInfo platforms;
    lobby::ReadPlatformIni(ini, source, platforms);
    lobby::LobbyCfg cfg;
    lobby::ReadLobbyCfg(ini, platforms, source, cfg);
    lobby::AccountBook book;
    lobby::LoadAccounts(ini, book);
    lobby::MemoryProfile out;
    // Writes into a separate profile, so the accounts are saved from the input profile without
    // changing it.
    lobby::SaveAccounts(ini, out, book);
    lobby::ParseServerList(bytes);
    lobby::ParseWebLoginText(text::from_utf8(bytes));
    return 0;
}
