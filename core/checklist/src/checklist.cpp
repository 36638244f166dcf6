/*
 * Reads check lists into a map keyed by path, and supplies the path rules the reading applies.
 * ComparePaths folds each unit through FoldPathCase, a binary search over kFoldRuns, and treats
 * "/" and "\" as one; that gives the case-blind order of PathLess and so of CheckList.
 * ReadCheckList walks the "file" children of a "checklist" root, refuses paths that
 * CheckRelativePath rejects, normalizes the separators of the rest and stores them. ParseCheckList
 * and LoadCheckList only load the document first.
 */
#include "checklist/checklist.h"

#include "text/ansi.h"
#include "xml/xml_document.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace checklist {
namespace {

// The upper-case table Windows compares file names with: Unicode's simple
// upper-case mappings of the BMP, less those whose upper-case letter does
// not map back (dotless i, long s, micro sign, final sigma, title-case
// digraphs, ...). Runs of units first..last, every `step`th, moved by `delta`.
struct FoldRun {
    // An inclusive range; a unit inside it folds only when its distance from first is a multiple
    // of step, which is 1 or 2 in the table.
    char16_t first, last;
    std::uint8_t step;
    // Signed and 32-bit because moves go both ways and some exceed 32767.
    std::int32_t delta;
};
// Must stay sorted by first, with no two runs overlapping: FoldPathCase looks only at the last run
// whose first is at or below the unit.
constexpr FoldRun kFoldRuns[] = {
    {0x0061, 0x007A, 1, -32}, {0x00E0, 0x00F6, 1, -32}, {0x00F8, 0x00FE, 1, -32}, {0x00FF, 0x00FF, 1, 121},
    {0x0101, 0x012F, 2, -1}, {0x0133, 0x0137, 2, -1}, {0x013A, 0x0148, 2, -1}, {0x014B, 0x0177, 2, -1},
    {0x017A, 0x017E, 2, -1}, {0x0180, 0x0180, 1, 195}, {0x0183, 0x0185, 2, -1}, {0x0188, 0x0188, 1, -1},
    {0x018C, 0x018C, 1, -1}, {0x0192, 0x0192, 1, -1}, {0x0195, 0x0195, 1, 97}, {0x0199, 0x0199, 1, -1},
    {0x019A, 0x019A, 1, 163}, {0x019E, 0x019E, 1, 130}, {0x01A1, 0x01A5, 2, -1}, {0x01A8, 0x01A8, 1, -1},
    {0x01AD, 0x01AD, 1, -1}, {0x01B0, 0x01B0, 1, -1}, {0x01B4, 0x01B6, 2, -1}, {0x01B9, 0x01B9, 1, -1},
    {0x01BD, 0x01BD, 1, -1}, {0x01BF, 0x01BF, 1, 56}, {0x01C6, 0x01C6, 1, -2}, {0x01C9, 0x01C9, 1, -2},
    {0x01CC, 0x01CC, 1, -2}, {0x01CE, 0x01DC, 2, -1}, {0x01DD, 0x01DD, 1, -79}, {0x01DF, 0x01EF, 2, -1},
    {0x01F3, 0x01F3, 1, -2}, {0x01F5, 0x01F5, 1, -1}, {0x01F9, 0x021F, 2, -1}, {0x0223, 0x0233, 2, -1},
    {0x023C, 0x023C, 1, -1}, {0x023F, 0x0240, 1, 10815}, {0x0242, 0x0242, 1, -1}, {0x0247, 0x024F, 2, -1},
    {0x0250, 0x0250, 1, 10783}, {0x0251, 0x0251, 1, 10780}, {0x0252, 0x0252, 1, 10782}, {0x0253, 0x0253, 1, -210},
    {0x0254, 0x0254, 1, -206}, {0x0256, 0x0257, 1, -205}, {0x0259, 0x0259, 1, -202}, {0x025B, 0x025B, 1, -203},
    {0x025C, 0x025C, 1, 42319}, {0x0260, 0x0260, 1, -205}, {0x0261, 0x0261, 1, 42315}, {0x0263, 0x0263, 1, -207},
    {0x0265, 0x0265, 1, 42280}, {0x0266, 0x0266, 1, 42308}, {0x0268, 0x0268, 1, -209}, {0x0269, 0x0269, 1, -211},
    {0x026A, 0x026A, 1, 42308}, {0x026B, 0x026B, 1, 10743}, {0x026C, 0x026C, 1, 42305}, {0x026F, 0x026F, 1, -211},
    {0x0271, 0x0271, 1, 10749}, {0x0272, 0x0272, 1, -213}, {0x0275, 0x0275, 1, -214}, {0x027D, 0x027D, 1, 10727},
    {0x0280, 0x0280, 1, -218}, {0x0282, 0x0282, 1, 42307}, {0x0283, 0x0283, 1, -218}, {0x0287, 0x0287, 1, 42282},
    {0x0288, 0x0288, 1, -218}, {0x0289, 0x0289, 1, -69}, {0x028A, 0x028B, 1, -217}, {0x028C, 0x028C, 1, -71},
    {0x0292, 0x0292, 1, -219}, {0x029D, 0x029D, 1, 42261}, {0x029E, 0x029E, 1, 42258}, {0x0371, 0x0373, 2, -1},
    {0x0377, 0x0377, 1, -1}, {0x037B, 0x037D, 1, 130}, {0x03AC, 0x03AC, 1, -38}, {0x03AD, 0x03AF, 1, -37},
    {0x03B1, 0x03C1, 1, -32}, {0x03C3, 0x03CB, 1, -32}, {0x03CC, 0x03CC, 1, -64}, {0x03CD, 0x03CE, 1, -63},
    {0x03D7, 0x03D7, 1, -8}, {0x03D9, 0x03EF, 2, -1}, {0x03F2, 0x03F2, 1, 7}, {0x03F3, 0x03F3, 1, -116},
    {0x03F8, 0x03F8, 1, -1}, {0x03FB, 0x03FB, 1, -1}, {0x0430, 0x044F, 1, -32}, {0x0450, 0x045F, 1, -80},
    {0x0461, 0x0481, 2, -1}, {0x048B, 0x04BF, 2, -1}, {0x04C2, 0x04CE, 2, -1}, {0x04CF, 0x04CF, 1, -15},
    {0x04D1, 0x052F, 2, -1}, {0x0561, 0x0586, 1, -48}, {0x10D0, 0x10FA, 1, 3008}, {0x10FD, 0x10FF, 1, 3008},
    {0x13F8, 0x13FD, 1, -8}, {0x1D79, 0x1D79, 1, 35332}, {0x1D7D, 0x1D7D, 1, 3814}, {0x1D8E, 0x1D8E, 1, 35384},
    {0x1E01, 0x1E95, 2, -1}, {0x1EA1, 0x1EFF, 2, -1}, {0x1F00, 0x1F07, 1, 8}, {0x1F10, 0x1F15, 1, 8},
    {0x1F20, 0x1F27, 1, 8}, {0x1F30, 0x1F37, 1, 8}, {0x1F40, 0x1F45, 1, 8}, {0x1F51, 0x1F57, 2, 8},
    {0x1F60, 0x1F67, 1, 8}, {0x1F70, 0x1F71, 1, 74}, {0x1F72, 0x1F75, 1, 86}, {0x1F76, 0x1F77, 1, 100},
    {0x1F78, 0x1F79, 1, 128}, {0x1F7A, 0x1F7B, 1, 112}, {0x1F7C, 0x1F7D, 1, 126}, {0x1F80, 0x1F87, 1, 8},
    {0x1F90, 0x1F97, 1, 8}, {0x1FA0, 0x1FA7, 1, 8}, {0x1FB0, 0x1FB1, 1, 8}, {0x1FB3, 0x1FB3, 1, 9},
    {0x1FC3, 0x1FC3, 1, 9}, {0x1FD0, 0x1FD1, 1, 8}, {0x1FE0, 0x1FE1, 1, 8}, {0x1FE5, 0x1FE5, 1, 7},
    {0x1FF3, 0x1FF3, 1, 9}, {0x214E, 0x214E, 1, -28}, {0x2170, 0x217F, 1, -16}, {0x2184, 0x2184, 1, -1},
    {0x24D0, 0x24E9, 1, -26}, {0x2C30, 0x2C5F, 1, -48}, {0x2C61, 0x2C61, 1, -1}, {0x2C65, 0x2C65, 1, -10795},
    {0x2C66, 0x2C66, 1, -10792}, {0x2C68, 0x2C6C, 2, -1}, {0x2C73, 0x2C73, 1, -1}, {0x2C76, 0x2C76, 1, -1},
    {0x2C81, 0x2CE3, 2, -1}, {0x2CEC, 0x2CEE, 2, -1}, {0x2CF3, 0x2CF3, 1, -1}, {0x2D00, 0x2D25, 1, -7264},
    {0x2D27, 0x2D27, 1, -7264}, {0x2D2D, 0x2D2D, 1, -7264}, {0xA641, 0xA66D, 2, -1}, {0xA681, 0xA69B, 2, -1},
    {0xA723, 0xA72F, 2, -1}, {0xA733, 0xA76F, 2, -1}, {0xA77A, 0xA77C, 2, -1}, {0xA77F, 0xA787, 2, -1},
    {0xA78C, 0xA78C, 1, -1}, {0xA791, 0xA793, 2, -1}, {0xA794, 0xA794, 1, 48}, {0xA797, 0xA7A9, 2, -1},
    {0xA7B5, 0xA7C3, 2, -1}, {0xA7C8, 0xA7CA, 2, -1}, {0xA7D1, 0xA7D1, 1, -1}, {0xA7D7, 0xA7D9, 2, -1},
    {0xA7F6, 0xA7F6, 1, -1}, {0xAB53, 0xAB53, 1, -928}, {0xAB70, 0xABBF, 1, -38864}, {0xFF41, 0xFF5A, 1, -32},
};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The colon is left to CheckRelativePath's drive check, and separators never reach here because
// parts are split at them.
bool IsBadCharacter(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// Either letter case passes; ReadCheckList lower-cases the digest afterwards, so a stored md5 is
// empty or 32 lower-case hex characters.
bool IsHexDigest(std::string_view s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

}  // namespace

char16_t FoldPathCase(char16_t c) {
    // upper_bound with this comparison finds the first run starting above c, so the run before it
    // is the only one that can hold c.
    const auto after = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), c,
                                        [](char16_t unit, const FoldRun& run) { return unit < run.first; });
    if (after == std::begin(kFoldRuns)) return c;
    const FoldRun& run = after[-1];
    // Example: 0x0101 lies in {0x0101, 0x012F, 2, -1} at distance 0 and becomes 0x0100; 0x0102
    // lies in the same span at odd distance 1 and stays.
    if (c > run.last || (c - run.first) % run.step != 0) return c;
    return char16_t(c + run.delta);
}

// Units are folded before "/" becomes "\" and are compared by their folded values, so "A/b" and
// "a\B" compare equal; with an equal common part the shorter path sorts first.
int ComparePaths(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = FoldPathCase(a[i]), y = FoldPathCase(b[i]);
        if (x == u'/') x = u'\\';
        if (y == u'/') y = u'\\';
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SamePath(std::u16string_view a, std::u16string_view b) { return ComparePaths(a, b) == 0; }

const char* Describe(PathProblem problem) {
    switch (problem) {
    case PathProblem::none: return "usable";
    case PathProblem::empty: return "empty path";
    case PathProblem::too_long: return "path longer than 255 bytes";
    case PathProblem::rooted: return "path from a root or with an empty part";
    case PathProblem::drive: return "path with a drive or stream";
    case PathProblem::dot_part: return "path with a . or .. part";
    case PathProblem::stripped_end: return "path with a part ending in a dot or space";
    case PathProblem::bad_character: return "path with a character no file name may have";
    }
    return "?";
}

// Parts are checked from left to right. Within a part the order is: empty, then dots, then a
// trailing dot or space, then characters. The first problem found is the one reported: "\a" and
// "a\" give rooted, "a\..\b" gives dot_part, and "x:." gives stripped_end rather than drive.
PathProblem CheckRelativePath(std::u16string_view path) {
    if (path.empty()) return PathProblem::empty;
    // Counts UTF-8 bytes, not units: 128 three-byte characters make 384 bytes and are too_long.
    if (text::to_utf8(path).size() > kMaxPathBytes) return PathProblem::too_long;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::u16string_view part = path.substr(start, end - start);
        if (part.empty()) return PathProblem::rooted;
        // Tested before the trailing-dot rule, which "." and ".." would also meet.
        if (part == u"." || part == u"..") return PathProblem::dot_part;
        // Windows would drop these and name another file.
        if (part.back() == u'.' || part.back() == u' ') return PathProblem::stripped_end;
        for (char16_t c : part) {
            if (c == u':') return PathProblem::drive;
            if (IsBadCharacter(c)) return PathProblem::bad_character;
        }
        if (end == path.size()) return PathProblem::none;
        start = end + 1;
    }
}

std::u16string NormalizeSeparators(std::u16string_view path) {
    std::u16string out(path);
    std::replace(out.begin(), out.end(), u'/', u'\\');
    return out;
}

// Clears out first, so a false result leaves the list empty.
bool ReadCheckList(const xml::xml_document& doc, CheckList& out, std::vector<Refusal>* refused) {
    out.clear();
    if (!doc.root || xml::xml_unescape(doc.root->name) != "checklist") return false;
    for (const auto& child : doc.root->children) {
        if (child->name != "file" && xml::xml_unescape(child->name) != "file") continue;
        const xml::xml_attr* pathAttr = child->get_attr("path");
        if (!pathAttr) continue;
        const std::string decoded = xml::xml_unescape(pathAttr->value);
        // Dropped without a refusal, unlike other unusable paths.
        if (decoded.empty()) continue;
        CheckListEntry entry;
        entry.path = text::from_utf8(decoded);
        const PathProblem problem =
            decoded.size() > kMaxPathBytes ? PathProblem::too_long : CheckRelativePath(entry.path);
        if (problem != PathProblem::none) {
            if (refused) refused->push_back({decoded.substr(0, 300), problem});
            continue;
        }
        // CheckRelativePath accepted either separator; from here the stored path and its key hold
        // only "\".
        entry.path = NormalizeSeparators(entry.path);
        if (const xml::xml_attr* a = child->get_attr("size")) entry.size = a->to_int();
        if (const xml::xml_attr* a = child->get_attr("ftime")) entry.ftime = a->to_int();
        // A digest that is not 32 hex characters is ignored, and md5 stays empty.
        if (const xml::xml_attr* a = child->get_attr("md5")) {
            std::string digest = xml::xml_unescape(a->value);
            if (IsHexDigest(digest)) {
                std::transform(digest.begin(), digest.end(), digest.begin(),
                               [](char c) { return c >= 'A' && c <= 'F' ? char(c + 32) : c; });
                entry.md5 = std::move(digest);
            }
        }
        // A later entry naming the same file replaces the earlier one, key included.
        out.erase(entry.path);
        // Copied before entry is moved, so the key never reads a moved-from path.
        std::u16string key = entry.path;
        out.emplace(std::move(key), std::move(entry));
    }
    return true;
}

bool ParseCheckList(std::string_view bytes, CheckList& out, std::vector<Refusal>* refused) {
    xml::xml_document doc;
    // The load's own outcome is not checked; the root test in ReadCheckList decides the result.
    doc.load_from_memory(bytes);
    return ReadCheckList(doc, out, refused);
}

bool LoadCheckList(std::u16string_view file, CheckList& out, std::vector<Refusal>* refused) {
    xml::xml_document doc;
    doc.load(file);
    const bool ok = ReadCheckList(doc, out, refused);
    doc.modified = false;  // closed without saving
    return ok;
}

}  // namespace checklist
