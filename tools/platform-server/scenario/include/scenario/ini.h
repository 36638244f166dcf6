// A plain INI reader: "[kind name]" section headers, "key = value" lines,
// whole-line comments starting with '#' or ';'. Total: any text gives
// sections and a list of errors with their line numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scenario {

struct Diagnostic {
    int line = 0;  // 1-based; 0 when the problem has no line
    std::string message;
};

// "line N: message", or the message alone when it has no line.
std::string FormatDiagnostic(const Diagnostic& d);

struct IniEntry {
    std::string key;    // as written, trimmed
    std::string value;  // trimmed; may be empty
    int line = 0;
};

struct IniSection {
    std::string kind;  // first word of the header, lower case
    std::string name;  // the rest of the header, trimmed; may be empty
    int line = 0;
    std::vector<IniEntry> entries;
};

// Longest line and largest text the reader takes.
constexpr std::size_t kMaxIniLine = 4096;
constexpr std::size_t kMaxIniText = 1u << 20;

std::vector<IniSection> ParseIni(std::string_view text, std::vector<Diagnostic>& errors);

}  // namespace scenario
