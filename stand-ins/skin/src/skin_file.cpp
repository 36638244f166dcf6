/*
 * Turns UTF-8 skin text into a SkinDocument of sections, each holding key/value entries in file
 * order, and supplies the value helpers Trim, SplitTokens and ParseInt. ParseSkinText converts the
 * whole text to wide characters first and then walks it line by line, so every error can name its
 * line. Parsing stops at the first bad line, and doc keeps the sections read up to that point.
 */
#include "skin_file.h"

#include <climits>

#include "text/ansi.h"

namespace skin {

namespace {

// Only space and tab count as blanks; any other character stays part of a token.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring LineError(int line, const wchar_t* reason) {
    return L"line " + std::to_wstring(line) + L": " + reason;
}

}  // namespace

// Trailing carriage returns are stripped as well, so lines of CRLF text end cleanly; a leading
// '\r' is kept.
std::wstring Trim(std::wstring_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && (IsBlank(text[e - 1]) || text[e - 1] == L'\r')) --e;
    return std::wstring(text.substr(b, e - b));
}

// A quote can open mid-token, and its contents join that token: a"b c"d gives the single token ab
// cd, and "" gives an empty token. An unclosed quote returns false, leaving tokens with those read
// before it.
bool SplitTokens(std::wstring_view text, std::vector<std::wstring>& tokens) {
    tokens.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) { ++i; continue; }
        std::wstring token;
        while (i < text.size() && !IsBlank(text[i])) {
            if (text[i] == L'"') {
                std::size_t close = text.find(L'"', i + 1);
                if (close == std::wstring_view::npos) return false;
                token.append(text.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                token.push_back(text[i++]);
            }
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// At most 11 characters are accepted, the length of INT_MIN with its sign, so the long long sum
// cannot overflow before the range check. For example, 2147483648 passes the length test but fails
// the range test. No blanks are allowed, and value is untouched on failure.
bool ParseInt(std::wstring_view text, int& value) {
    if (text.empty() || text.size() > 11) return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == L'-' || text[0] == L'+') {
        negative = text[0] == L'-';
        if (++i == text.size()) return false;
    }
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        v = v * 10 + (text[i] - L'0');
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

bool ParseSkinText(std::string_view utf8, SkinDocument& doc, std::wstring& error) {
    doc.sections.clear();
    if (utf8.size() > kMaxSkinFileBytes) {
        error = L"the skin file is larger than 4 MiB";
        return false;
    }
    // A leading byte order mark is dropped before conversion.
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    std::u16string wide16 = text::from_utf8(utf8);
    std::wstring wide(wide16.begin(), wide16.end());

    int line_no = 0;
    std::size_t pos = 0;
    // The test uses <= so that the text after the last newline is read as a final line, even when
    // it is empty; an empty text gives one empty line.
    while (pos <= wide.size()) {
        std::size_t end = wide.find(L'\n', pos);
        if (end == std::wstring::npos) end = wide.size();
        std::wstring_view raw(wide.data() + pos, end - pos);
        pos = end + 1;
        ++line_no;
        if (raw.size() > kMaxSkinLine) {
            error = LineError(line_no, L"line longer than 4096 characters");
            return false;
        }
        // A line holding a NUL or the character U+FFFD is refused as not UTF-8 text.
        if (raw.find(L'\0') != std::wstring_view::npos || raw.find(L'\xFFFD') != std::wstring_view::npos) {
            error = LineError(line_no, L"not UTF-8 text");
            return false;
        }
        std::wstring line = Trim(raw);
        if (line.empty() || line[0] == L';') continue;
        // The kind is the header's first word and the name is the trimmed rest; "[ item tipsdialog
        // ]" gives kind item and name tipsdialog.
        if (line[0] == L'[') {
            if (line.back() != L']') {
                error = LineError(line_no, L"section header without ']'");
                return false;
            }
            std::wstring inner = Trim(std::wstring_view(line).substr(1, line.size() - 2));
            std::size_t blank = inner.find_first_of(L" \t");
            SkinSection section;
            section.kind = inner.substr(0, blank);
            section.name = blank == std::wstring::npos ? std::wstring() : Trim(std::wstring_view(inner).substr(blank));
            section.line = line_no;
            if (section.kind.empty()) {
                error = LineError(line_no, L"empty section header");
                return false;
            }
            doc.sections.push_back(std::move(section));
            continue;
        }
        // The split is at the first '=', so a value may itself contain '='.
        std::size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) {
            error = LineError(line_no, L"expected 'key = value'");
            return false;
        }
        if (doc.sections.empty()) {
            error = LineError(line_no, L"setting outside a section");
            return false;
        }
        SkinEntry entry;
        entry.key = Trim(std::wstring_view(line).substr(0, eq));
        entry.value = Trim(std::wstring_view(line).substr(eq + 1));
        entry.line = line_no;
        if (entry.key.empty()) {
            error = LineError(line_no, L"empty key");
            return false;
        }
        doc.sections.back().entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace skin
