/*
 * Reads the lobby's game list XML and its per-game rank files into plain records. ReadGameList
 * walks the root's "game" children and reads each field through Attribute. Attribute creates any
 * missing attribute with a fallback value and reports that it did, so the document can be marked
 * modified. LoadGameList loads a file, runs ReadGameList on it and closes it. ParseRankFile turns
 * rank text into title and threshold steps, and LoadRankFile feeds it the first mebibyte of a
 * file. IsPlainFolderName screens engine names, which later become folder and program names.
 */
#include "matchdata/game_list.h"

#include "text/ansi.h"
#include "xml/xml_document.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <iterator>

namespace matchdata {

namespace {

// The true argument makes get_attr add the attribute with the fallback when it is absent, and the
// grown attribute count shows that this happened. added is only ever set here, never cleared, so
// one flag gathers over all calls. A null attribute gives an empty string.
std::u16string Attribute(xml::xml_node& node, std::string_view name, std::string_view fallback, bool& added) {
    const std::size_t before = node.attributes.size();
    xml::xml_attr* a = node.get_attr(name, true, fallback);
    if (node.attributes.size() != before) added = true;
    return a ? text::from_utf8(xml::xml_unescape(a->value)) : std::u16string();
}

// The leading decimal number of a text (C's atoi, clamped to int32).
std::int32_t LeadingInt(std::string_view s) {
    // Example: "  -2147483648x" skips the blanks, reads the sign and accumulates 2147483648, which
    // negates to INT32_MIN. "99999999999" stops at ten digits and clamps to INT32_MAX. A text with
    // no digits gives 0.
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Stopping just past INT32_MAX + 1 keeps the 64-bit accumulator from overflowing on long
        // digit runs, while still letting INT32_MIN come out exact after negation.
        if (v > std::int64_t(INT32_MAX) + 1) break;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Rejects empty names, names over 64 UTF-16 units, "." and "..", control characters, the
// characters in the list below, a trailing dot or space, a leading space, and device stems.
bool IsPlainFolderName(std::u16string_view name) {
    if (name.empty() || name.size() > 64 || name == u"." || name == u"..") return false;
    for (const char16_t c : name) {
        if (c < 0x20 || c == 0x7f) return false;
        if (std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos) return false;
    }
    if (name.back() == u'.' || name.back() == u' ' || name.front() == u' ') return false;
    // Device names stay devices whatever follows their first dot.
    std::string stem;
    // The stem is the text before the first dot, upper-cased. Any non-ASCII unit becomes '?', so
    // it can never match a device. Trailing spaces are then trimmed, so "nul.txt" and "com1 .x"
    // both reduce to a device stem and are rejected.
    for (const char16_t c : name.substr(0, name.find(u'.'))) {
        stem.push_back(c < 0x80 ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '?');
    }
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* d : kDevices) {
        if (stem == d) return false;
    }
    // Only four-character stems match here: "COM0" to "COM9" and "LPT0" to "LPT9" are rejected,
    // while "COM10" passes.
    if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' && stem[3] <= '9')
        return false;
    return true;
}

// An absent root or a root not named gamelist gives an empty list. Children with other names are
// skipped. doc.modified is set only when some attribute had to be added.
std::vector<GameInfo> ReadGameList(xml::xml_document& doc) {
    std::vector<GameInfo> games;
    if (!doc.root || xml::xml_unescape(doc.root->name) != "gamelist") return games;
    bool added = false;
    for (const auto& child : doc.root->children) {
        if (xml::xml_unescape(child->name) != "game") continue;
        GameInfo g;
        const std::u16string id = Attribute(*child, "gameid", "0", added);
        // A missing gameid takes the fallback "0" and becomes 0. Text after the leading number is
        // ignored.
        g.gameId = LeadingInt(text::to_utf8(id));
        g.gameName = Attribute(*child, "gamename", "", added);
        g.engName = Attribute(*child, "engname", "", added);
        g.version = Attribute(*child, "version", "", added);
        // A name that could not serve as a folder is cleared, so code that builds paths from
        // engName sees it as empty.
        if (!IsPlainFolderName(g.engName)) g.engName.clear();
        games.push_back(std::move(g));
    }
    if (added) doc.modified = true;
    return games;
}

// The load result is not checked; ReadGameList decides from whatever root the document then holds.
std::vector<GameInfo> LoadGameList(const std::filesystem::path& file) {
    xml::xml_document doc;
    doc.load(file.u16string());
    std::vector<GameInfo> games = ReadGameList(doc);
    doc.close();
    return games;
}

// Makes one step per line, blank lines included; a text ending in '\n' gets no extra step.
// Example: "Novice=0\r\nExpert=500\n\nMaster 9000" gives (Novice,0), (Expert,500), ("",500) and
// (Master,9000).
std::vector<RankStep> ParseRankFile(std::string_view bytes) {
    std::vector<RankStep> steps;
    std::int32_t previous = 0;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(begin, end - begin);
        begin = end + 1;
        // Dropping the '\r' lets CRLF files parse the same as LF files.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // The title: the first token between blanks and '='.
        auto isTitleDelimiter = [](char c) { return c == ' ' || c == '\t' || c == '='; };
        std::size_t t = 0;
        while (t < line.size() && isTitleDelimiter(line[t])) ++t;
        std::size_t e = t;
        while (e < line.size() && !isTitleDelimiter(line[e])) ++e;
        const std::string_view title = line.substr(t, e - t);
        RankStep step;
        // A line with no title repeats the previous threshold; such a line first in the text gets
        // 0.
        if (title.empty()) {
            step.threshold = previous;
        } else {
            // The threshold: the next blank-delimited token after the one
            // delimiter that ended the title.
            std::size_t n = e < line.size() ? e + 1 : e;
            while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
            std::size_t ne = n;
            while (ne < line.size() && line[ne] != ' ' && line[ne] != '\t') ++ne;
            step.threshold = LeadingInt(line.substr(n, ne - n));
            // The title is decoded as ANSI text. The threshold keeps only the leading number of
            // its token.
            step.title = text::from_ansi(title);
        }
        previous = step.threshold;
        steps.push_back(std::move(step));
    }
    return steps;
}

// A file that can't be opened gives an empty vector, which LoadGames treats as having no rank
// table. A file over the limit is cut off, possibly in the middle of a line.
std::vector<RankStep> LoadRankFile(const std::filesystem::path& file) {
    constexpr std::size_t kMaxRankFile = 1 << 20;
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string bytes;
    bytes.resize(kMaxRankFile);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // gcount is the number of bytes actually read, so a short file shrinks the buffer to its real
    // size.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return ParseRankFile(bytes);
}

}  // namespace matchdata
