/*
 * Turns configuration text and match data into what a game launch needs. It parses the game-server
 * pair list, converts between dotted addresses and 32-bit words, and swaps a server address for
 * its pair according to the user's line choice. It also builds the program path and the command
 * line, and compares the listed game version with the installed one. The functions share no state;
 * the lobby calls them with text it has read and with values from its model.
 */
#include "matchdata/launch.h"

#include "matchdata/game_list.h"
#include "text/ansi.h"

#include <charconv>
#include <cstdio>

namespace matchdata {

namespace {

// Strips ASCII whitespace from both ends only; inner blanks stay.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<GameServerPair> ParseGameServerPairs(std::string_view text) {
    constexpr std::size_t kMaxLine = 255;
    std::vector<GameServerPair> pairs;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        // The 255-character cut comes before trimming, so anything past it is lost, including a
        // comma that would have split the line.
        std::string_view line = text.substr(begin, std::min(end - begin, kMaxLine));
        begin = end + 1;
        line = Trim(line);
        if (line.empty() || line.front() == ';') continue;
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) {
            pairs.push_back({std::string(line), std::string(line)});
        } else {
            pairs.push_back({std::string(Trim(line.substr(0, comma))), std::string(Trim(line.substr(comma + 1)))});
        }
    }
    return pairs;
}

std::string AddressText(std::uint32_t word) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", word & 0xff, (word >> 8) & 0xff, (word >> 16) & 0xff, word >> 24);
    return buffer;
}

std::optional<std::uint32_t> AddressWord(std::string_view dotted) {
    std::uint32_t word = 0;
    const char* p = dotted.data();
    const char* const end = p + dotted.size();
    for (int i = 0; i < 4; ++i) {
        unsigned part = 0;
        const auto [next, ec] = std::from_chars(p, end, part);
        if (ec != std::errc() || part > 255 || next - p > 3) return std::nullopt;
        word |= part << (8 * i);
        p = next;
        if (i < 3) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
    }
    if (p != end) return std::nullopt;
    return word;
}

// The first pair with either side equal to the address wins. lineChoice 1 picks line2 and any
// other value picks line1. When the chosen side is not a dotted address, or no pair matches, the
// word comes back unchanged.
std::uint32_t MapServerAddress(std::uint32_t word, const std::vector<GameServerPair>& pairs, int lineChoice) {
    const std::string dotted = AddressText(word);
    for (const GameServerPair& pair : pairs) {
        if (pair.line1 != dotted && pair.line2 != dotted) continue;
        const auto mapped = AddressWord(lineChoice == 1 ? pair.line2 : pair.line1);
        return mapped ? *mapped : word;
    }
    return word;
}

// Example: engName "chess" gives programFolder/chess/chess.exe. The table-frame game always uses
// Tabletop.exe in the program folder itself.
std::optional<std::filesystem::path> GameProgram(const std::filesystem::path& programFolder, const GameInfo& game) {
    if (game.gameId == kTableFrameGame) return programFolder / u"Tabletop.exe";
    if (!IsPlainFolderName(game.engName)) return std::nullopt;
    return programFolder / game.engName / (game.engName + u".exe");
}

// The quoted program path is followed by slash-led options with no spaces between them. The
// address prints as a signed decimal integer, not dotted. The plan id is cut to its low 32 bits,
// and the two flags add their options only when set.
std::u16string LaunchCommandLine(const LaunchArgs& a) {
    char numbers[256];
    std::snprintf(numbers, sizeof numbers, "/ip:%d/port:%d/nettype:%d/matchid:%d", a.address, a.port, a.lineChoice,
                  Low32(a.planId));
    std::u16string line = u"\"" + a.program + u"\" /uid:" + text::from_utf8(std::to_string(a.userId)) + u"/pwd:" +
                          a.passwordHex + text::from_utf8(numbers);
    if (a.fullMatch) line += u"/matchtype:1";
    if (a.localStart) line += u"/signup:1";
    std::snprintf(numbers, sizeof numbers, "/feetype:%u/feecnt:%u", static_cast<unsigned>(a.feeType),
                  static_cast<unsigned>(a.feeCount));
    line += text::from_utf8(numbers);
    return line;
}

// Packs up to four dot-separated parts into 16-bit fields, most significant first, so comparing
// the integers compares the parts in order. Each part keeps only its leading digits and saturates
// at 0xffff. "1.2.3" gives 0x0001000200030000: the fourth part is missing and counts as 0, as does
// any part like "v1".
std::uint64_t ParseVersion(std::string_view text) {
    std::uint64_t version = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        std::uint64_t value = 0;
        if (pos <= text.size()) {
            std::size_t end = text.find('.', pos);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view piece = Trim(text.substr(pos, end - pos));
            std::size_t i = 0;
            while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') {
                value = std::min<std::uint64_t>(value * 10 + std::uint64_t(piece[i] - '0'), 0xffff);
                ++i;
            }
            pos = end + 1;
        }
        version |= (value & 0xffff) << (48 - 16 * part);
    }
    return version;
}

// Scans INI-style text. Section and key names are compared without regard to ASCII case. It
// returns the first "version" value found in a section whose name equals engine, trimmed and cut
// to 259 characters. With no such value it returns "0", which ParseVersion reads as 0.
std::string ReadInstalledVersion(std::string_view cfgText, std::string_view engine) {
    constexpr std::size_t kMaxValue = 259;
    bool inSection = false;
    std::size_t begin = 0;
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return out;
    };
    const std::string wanted = lower(engine);
    while (begin < cfgText.size()) {
        std::size_t end = cfgText.find('\n', begin);
        if (end == std::string_view::npos) end = cfgText.size();
        const std::string_view line = Trim(cfgText.substr(begin, end - begin));
        begin = end + 1;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // Every header resets the match, so "[Chess]" opens the section for engine "chess" and
            // the next header closes it. A header without ']' never matches.
            inSection = close != std::string_view::npos && lower(Trim(line.substr(1, close - 1))) == wanted;
            continue;
        }
        if (!inSection) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || lower(Trim(line.substr(0, eq))) != "version") continue;
        return std::string(Trim(line.substr(eq + 1)).substr(0, kMaxValue));
    }
    return "0";
}

}  // namespace matchdata
