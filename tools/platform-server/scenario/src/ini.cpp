/*
 * Splits INI text into sections of key/value entries and reports every malformed line as a
 * diagnostic instead of stopping. ParseIni walks the text one line at a time: it checks size
 * limits, trims, skips comments, then reads either a `[kind name]` header or a `key = value` entry
 * that joins the latest section. Each error carries its 1-based line number, or 0 for a problem
 * with the whole file, which FormatDiagnostic shows without a line prefix.
 */
#include "scenario/ini.h"

namespace scenario {
namespace {

// Carriage returns count as blanks, so lines ending in CR LF come out the same as lines ending in
// LF.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Only lowercase letters are allowed, because the kind is lowercased before this check runs.
bool IsKindChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

// A line of 0 or below marks a message about the whole file, such as the size limit, so no "line
// N: " prefix is added.
std::string FormatDiagnostic(const Diagnostic& d) {
    if (d.line <= 0) return d.message;
    return "line " + std::to_string(d.line) + ": " + d.message;
}

std::vector<IniSection> ParseIni(std::string_view text, std::vector<Diagnostic>& errors) {
    std::vector<IniSection> sections;
    // An oversized file gives one file-level error and no sections; nothing else is parsed.
    if (text.size() > kMaxIniText) {
        errors.push_back({0, "the file is larger than " + std::to_string(kMaxIniText) + " bytes"});
        return sections;
    }
    // A fixed three-byte prefix at the start is removed before any line is counted, so it never
    // lands in the first key or header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    int lineNo = 0;
    // A final newline yields no extra empty line, because the loop stops as soon as the remaining
    // text is empty.
    while (!text.empty()) {
        ++lineNo;
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        // Limits are checked on the raw line before trimming, so leading and trailing blanks count
        // toward the length.
        if (raw.size() > kMaxIniLine) {
            errors.push_back({lineNo, "line longer than " + std::to_string(kMaxIniLine) + " bytes"});
            continue;
        }
        if (raw.find('\0') != std::string_view::npos) {
            errors.push_back({lineNo, "line holds a zero byte"});
            continue;
        }
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;

        if (line.front() == '[') {
            if (line.back() != ']') {
                errors.push_back({lineNo, "section header without closing ']'"});
                continue;
            }
            // For example, "[Match  12 ]" gives kind "match" and name "12"; "[server]" has no gap,
            // so its name stays empty.
            const std::string_view inner = Trim(line.substr(1, line.size() - 2));
            const std::size_t gap = inner.find_first_of(" \t");
            const std::string_view kind = inner.substr(0, gap);
            IniSection section;
            section.line = lineNo;
            for (char c : kind) section.kind += Lower(c);
            bool good = !section.kind.empty();
            for (char c : section.kind) good = good && IsKindChar(c);
            if (!good) {
                errors.push_back({lineNo, "bad section header '" + std::string(line) + "'"});
                continue;
            }
            if (gap != std::string_view::npos) section.name = std::string(Trim(inner.substr(gap)));
            sections.push_back(std::move(section));
            continue;
        }

        // Only the first '=' splits the line, so the value may contain '=' characters of its own.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            errors.push_back({lineNo, "expected 'key = value' or a section header"});
            continue;
        }
        const std::string_view key = Trim(line.substr(0, eq));
        if (key.empty()) {
            errors.push_back({lineNo, "empty key"});
            continue;
        }
        if (sections.empty()) {
            errors.push_back({lineNo, "'" + std::string(key) + "' stands before any section"});
            continue;
        }
        // Duplicate keys are kept in order here; rejecting them is left to whoever reads the
        // entries.
        sections.back().entries.push_back({std::string(key), std::string(Trim(line.substr(eq + 1))), lineNo});
    }
    return sections;
}

}  // namespace scenario
