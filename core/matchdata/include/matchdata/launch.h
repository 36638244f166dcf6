// Starting the table frame of a match: the match server address pairs of
// the two network lines (LobbyDate\gamesvrlist.cfg), the program of a game,
// its command line, and the installed-version check.
#pragma once

#include "matchdata/records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace matchdata {

// One started table frame: the four values process creation returns.
struct ProcessEntry {
    void* process = nullptr;
    void* thread = nullptr;
    std::uint32_t processId = 0, threadId = 0;
};

// Starts and ends the table frame programs (the system's processes).
struct IProcessStarter {
    // Starts the program with the command line, the program folder as its
    // current folder; false with the system error when it could not.
    virtual bool Start(const std::u16string& program, const std::u16string& commandLine,
                       const std::u16string& folder, ProcessEntry& started, std::uint32_t& error) = 0;
    // Ends the programs still running and closes every kept handle.
    virtual void TerminateAll(std::vector<ProcessEntry>& entries) = 0;

protected:
    ~IProcessStarter() = default;
};

// One line of gamesvrlist.cfg: a server's address on line 1 and on line 2.
struct GameServerPair {
    std::string line1, line2;
};
// Trimmed lines; empty ones and ";" comments skipped; "a,b" or one address
// for both. Lines are cut at 255 characters.
std::vector<GameServerPair> ParseGameServerPairs(std::string_view text);

// Dotted text of an address word (network byte order read little-endian).
std::string AddressText(std::uint32_t word);
// The word of a dotted address; nullopt when it is no dotted IPv4 address.
std::optional<std::uint32_t> AddressWord(std::string_view dotted);
// The address to use on the player's line (0 line 1, 1 line 2): the pair
// that names the address on either line gives its own address on the
// player's line; an address in no pair stays.
std::uint32_t MapServerAddress(std::uint32_t word, const std::vector<GameServerPair>& pairs, int lineChoice);

// The table frame of a game: "Tabletop.exe" in the program folder for the
// table-frame game, else <engine>\<engine>.exe. Null when the engine name
// is not a plain folder name.
std::optional<std::filesystem::path> GameProgram(const std::filesystem::path& programFolder, const GameInfo& game);

struct LaunchArgs {
    std::u16string program;   // the executable's path
    std::int64_t userId = 0;
    std::u16string passwordHex;  // the password as cipher text
    std::int32_t address = 0;    // address word
    std::int32_t port = 0;
    int lineChoice = 0;
    std::int64_t planId = 0;     // only its low 32 bits travel
    bool fullMatch = false;      // kind 3: "/matchtype:1"
    bool localStart = false;     // "/signup:1"
    std::int32_t feeType = 0, feeCount = 0;
};
// The whole command line, program first in quotation marks.
std::u16string LaunchCommandLine(const LaunchArgs& a);

// Four dot-separated numbers, 16 bits each, the first highest.
std::uint64_t ParseVersion(std::string_view text);
// The section "<engine>" key "version" of <engine>\<engine>.cfg; "0" when
// absent. Plain INI text.
std::string ReadInstalledVersion(std::string_view cfgText, std::string_view engine);

}  // namespace matchdata
