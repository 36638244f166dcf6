// The text of a skin file: sections of "key = value" lines.
//   ; a comment line
//   [item tipsdialog]
//   caption = 36
// A section header is "[" kind [name] "]"; keys may repeat (their order is
// kept). Parsing is total: any bytes give a document or an error naming the
// line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skin {

struct SkinEntry {
    std::wstring key;
    std::wstring value;
    int line = 0;
};

struct SkinSection {
    std::wstring kind;  // "item", "image", "font", "style", "palette", "skin"
    std::wstring name;  // the rest of the header, trimmed (may be empty)
    int line = 0;
    std::vector<SkinEntry> entries;
};

struct SkinDocument {
    std::vector<SkinSection> sections;
};

constexpr std::size_t kMaxSkinFileBytes = 4u << 20;
constexpr std::size_t kMaxSkinLine = 4096;

// Parses UTF-8 text (a byte order mark is skipped). On failure returns false
// and sets `error` to "line N: reason".
bool ParseSkinText(std::string_view utf8, SkinDocument& doc, std::wstring& error);

// Helpers shared by the readers of values.
std::wstring Trim(std::wstring_view text);
// Splits on blanks; a token may be quoted with "..." (no escapes inside).
bool SplitTokens(std::wstring_view text, std::vector<std::wstring>& tokens);
bool ParseInt(std::wstring_view text, int& value);

}  // namespace skin
