#include "checklist/checklist.h"

#include "text/ansi.h"
#include "xml/xml_document.h"

#include <algorithm>

namespace checklist {
namespace {

// Simple upper-case folding of the letters whose case Windows folds in file
// names: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic, full-width Latin.
char16_t FoldCase(char16_t c) {
    if (c < 0x80) return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);
    if (c == 0xFF) return 0x178;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return char16_t(c & ~1u);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c : char16_t(c - 1);
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return char16_t(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);
    if (c >= 0xFF41 && c <= 0xFF5A) return char16_t(c - 0x20);
    return c;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsBadCharacter(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

bool IsHexDigest(std::string_view s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

}  // namespace

int ComparePaths(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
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
    case PathProblem::bad_character: return "path with a character no file name may have";
    }
    return "?";
}

PathProblem CheckRelativePath(std::u16string_view path) {
    if (path.empty()) return PathProblem::empty;
    if (text::to_utf8(path).size() > kMaxPathBytes) return PathProblem::too_long;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::u16string_view part = path.substr(start, end - start);
        if (part.empty()) return PathProblem::rooted;
        if (part == u"." || part == u"..") return PathProblem::dot_part;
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

bool ReadCheckList(const xml::xml_document& doc, CheckList& out, std::vector<Refusal>* refused) {
    out.clear();
    if (!doc.root || xml::xml_unescape(doc.root->name) != "checklist") return false;
    for (const auto& child : doc.root->children) {
        if (child->name != "file" && xml::xml_unescape(child->name) != "file") continue;
        const xml::xml_attr* pathAttr = child->get_attr("path");
        if (!pathAttr) continue;
        const std::string decoded = xml::xml_unescape(pathAttr->value);
        if (decoded.empty()) continue;
        CheckListEntry entry;
        entry.path = text::from_utf8(decoded);
        const PathProblem problem =
            decoded.size() > kMaxPathBytes ? PathProblem::too_long : CheckRelativePath(entry.path);
        if (problem != PathProblem::none) {
            if (refused) refused->push_back({decoded.substr(0, 300), problem});
            continue;
        }
        entry.path = NormalizeSeparators(entry.path);
        if (const xml::xml_attr* a = child->get_attr("size")) entry.size = a->to_int();
        if (const xml::xml_attr* a = child->get_attr("ftime")) entry.ftime = a->to_int();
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
        std::u16string key = entry.path;
        out.emplace(std::move(key), std::move(entry));
    }
    return true;
}

bool ParseCheckList(std::string_view bytes, CheckList& out, std::vector<Refusal>* refused) {
    xml::xml_document doc;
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
