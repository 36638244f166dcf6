/*
 * Holds an INI-style profile in memory as ordered sections of key/value entries. Section and key
 * names match ignoring ASCII case. Load parses text, String and Has look values up, Write and
 * Remove edit, and Text writes everything back with CRLF line ends. The file also provides the
 * LeadingInt and TrimBlanks helpers, and ProfileReader::Int, which is built on String.
 */
#include "lobby/profile.h"

#include <limits>

namespace lobby {
namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Only ASCII letters are folded, so other characters must match exactly.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace

std::int32_t ProfileReader::Int(std::u16string_view section, std::u16string_view key, std::int32_t fallback) const {
    // A value no key can have tells "missing" apart from an empty value.
    static const std::u16string kMissing = u"\x1\x2missing\x2\x1";
    // Values longer than 255 characters are cut before parsing.
    const std::u16string v = String(section, key, kMissing, 255);
    if (v == kMissing) return fallback;
    // A key that is present but not numeric gives 0, not the fallback. For example, "Count=abc"
    // reads as 0.
    return LeadingInt(v);
}

// Skips leading blanks, takes an optional sign, then reads digits up to the first non-digit. Text
// without digits gives 0, and results are clamped to the int32 range.
std::int32_t LeadingInt(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && Blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Accumulation stops just past INT32_MAX+1, so the int64 cannot overflow, and
        // "-2147483648" still yields the minimum exactly.
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) break;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::u16string TrimBlanks(std::u16string_view text) {
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
    return std::u16string(text);
}

// Replaces any earlier content. Lines before the first section header, lines without '=' and lines
// starting with '=' are dropped.
void MemoryProfile::Load(std::u16string_view text) {
    sections_.clear();
    if (text.size() > kMaxText) text = text.substr(0, kMaxText);
    // A leading U+FEFF byte-order mark is removed.
    if (!text.empty() && text.front() == u'\xFEFF') text.remove_prefix(1);
    Section* current = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find(u'\n');
        std::u16string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::u16string_view::npos ? text.size() : end + 1);
        if (raw.size() > kMaxLine) raw = raw.substr(0, kMaxLine);
        // Trimming also removes the '\r' of CRLF line ends.
        const std::u16string line = TrimBlanks(raw);
        if (line.empty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            const std::size_t close = line.find(u']');
            // A header with no ']' takes the rest of the line as its name.
            const std::u16string name =
                TrimBlanks(std::u16string_view(line).substr(1, close == std::u16string::npos ? line.size() - 1 : close - 1));
            current = nullptr;
            for (auto& s : sections_)
                if (SameName(s.name, name)) current = &s;
            if (!current) current = &sections_.emplace_back(Section{name, {}});
            continue;
        }
        if (!current) continue;
        const std::size_t eq = line.find(u'=');
        if (eq == std::u16string::npos || eq == 0) continue;
        std::u16string key = TrimBlanks(std::u16string_view(line).substr(0, eq));
        std::u16string value = TrimBlanks(std::u16string_view(line).substr(eq + 1));
        // One pair of surrounding quotes is removed. Text writes the value back without them.
        if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') value = value.substr(1, value.size() - 2);
        bool replaced = false;
        for (auto& e : current->entries)
            if (SameName(e.key, key)) {
                replaced = true;  // the first of two equal keys wins, as the system reads
                break;
            }
        if (!replaced) current->entries.push_back({std::move(key), std::move(value)});
    }
}

std::u16string MemoryProfile::Text() const {
    std::u16string out;
    for (const auto& s : sections_) {
        out += u"[" + s.name + u"]\r\n";
        for (const auto& e : s.entries) out += e.key + u"=" + e.value + u"\r\n";
    }
    return out;
}

// Returns the first matching key in a matching section, or null.
const MemoryProfile::Entry* MemoryProfile::Find(std::u16string_view section, std::u16string_view key) const {
    for (const auto& s : sections_) {
        if (!SameName(s.name, section)) continue;
        for (const auto& e : s.entries)
            if (SameName(e.key, key)) return &e;
    }
    return nullptr;
}

bool MemoryProfile::Has(std::u16string_view section, std::u16string_view key) const { return Find(section, key) != nullptr; }

std::u16string MemoryProfile::String(std::u16string_view section, std::u16string_view key,
                                     std::u16string_view fallback, std::size_t maxChars) const {
    const Entry* e = Find(section, key);
    // A found value is returned as stored, while a fallback is trimmed first. Both are cut to
    // maxChars.
    std::u16string v = e ? e->value : TrimBlanks(fallback);
    if (v.size() > maxChars) v.resize(maxChars);
    return v;
}

// Updates the first matching key, otherwise appends the key to the first matching section,
// otherwise appends a new section at the end.
void MemoryProfile::Write(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    for (auto& s : sections_) {
        if (!SameName(s.name, section)) continue;
        for (auto& e : s.entries)
            if (SameName(e.key, key)) {
                e.value = std::u16string(value);
                return;
            }
        s.entries.push_back({std::u16string(key), std::u16string(value)});
        return;
    }
    sections_.push_back(Section{std::u16string(section), {{std::u16string(key), std::u16string(value)}}});
}

void MemoryProfile::Remove(std::u16string_view section, std::u16string_view key) {
    for (auto& s : sections_) {
        if (!SameName(s.name, section)) continue;
        // Every matching key is removed, but the section stays even if it is left empty.
        std::erase_if(s.entries, [&](const Entry& e) { return SameName(e.key, key); });
    }
}

}  // namespace lobby
