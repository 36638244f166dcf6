// The updater's check lists: the files of one installation, read from the
// XML that the update client writes ("checklist" root, one "file" element
// per file with "path", "size" and "ftime"). Paths are relative to the
// folder that holds the list, compared as Windows compares file names
// (ignoring case), and confined to that folder: an entry that could name a
// file elsewhere is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace xml {
class xml_document;
}

namespace checklist {

// Longest "path" an entry may have: UTF-8 bytes after entity decoding.
inline constexpr std::size_t kMaxPathBytes = 255;

struct CheckListEntry {
    std::u16string path;     // relative, "\" between folders
    std::int64_t size = 0;   // carried, 32-bit decimal conversion
    std::int64_t ftime = 0;  // carried, 32-bit decimal conversion
    std::string md5;         // lower-case hex digest when the list gives one (the update client's)
};

// One UTF-16 unit upper-cased as Windows does when it compares file names
// (the simple mappings that round-trip; others stay as they are).
char16_t FoldPathCase(char16_t c);

// Ordering of paths as Windows compares file names: case ignored.
int ComparePaths(std::u16string_view a, std::u16string_view b);
bool SamePath(std::u16string_view a, std::u16string_view b);

struct PathLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const { return ComparePaths(a, b) < 0; }
};

using CheckList = std::map<std::u16string, CheckListEntry, PathLess>;

// Why a relative path cannot be used.
enum class PathProblem {
    none,
    empty,
    too_long,        // over kMaxPathBytes of UTF-8
    rooted,          // starts with a separator, or has an empty part ("a\\b", "a\")
    drive,           // a colon: a drive ("C:x") or a stream name
    dot_part,        // a "." or ".." part
    stripped_end,    // a part ending in a dot or a space, which Windows strips
    bad_character,   // a control character or one of < > " | ? *
};
const char* Describe(PathProblem problem);

// Checks a relative path ("/" counts as "\"); none when it names a file
// inside the folder it is joined to.
PathProblem CheckRelativePath(std::u16string_view path);

// "/" becomes "\".
std::u16string NormalizeSeparators(std::u16string_view path);

// An entry that the reader left out, and why.
struct Refusal {
    std::string path;  // the decoded "path" as it stood (UTF-8, possibly cut to 300 bytes)
    PathProblem why = PathProblem::none;
};

// Clears `out` and fills it from a loaded document. False when its root is
// not "checklist". Entries with an empty path are skipped silently, refused
// ones are reported; of two entries naming one file the later stays.
bool ReadCheckList(const xml::xml_document& doc, CheckList& out, std::vector<Refusal>* refused = nullptr);
// The same from a file's bytes, and from a file (missing or empty: false).
bool ParseCheckList(std::string_view bytes, CheckList& out, std::vector<Refusal>* refused = nullptr);
bool LoadCheckList(std::u16string_view file, CheckList& out, std::vector<Refusal>* refused = nullptr);

}  // namespace checklist
