/*
 * Builds and reads the one-line record of a file set aside, and decides what becomes of a recorded
 * file. AsideRecordText writes "original|aside" and a newline. ParseAsideRecord accepts only that
 * whole line, with an original that is a relative path without empty, "." or ".." parts, and an
 * aside equal to AsideName of it for a slot from 0 to 9. So a parsed entry writes back to text
 * that parses to the same entry.
 */
#include "checklist/aside.h"

#include "text/ansi.h"

namespace checklist {

namespace {

// '|' cannot be part of a Windows file name.
constexpr char kSeparator = '|';

bool IsRelativeFile(std::u16string_view path) {
    if (path.empty() || path.back() == u'\\' || path.back() == u'/') return false;
    // Checked before the part walk, which cannot see them: a leading separator, and any colon,
    // which covers drives and streams.
    if (path.front() == u'\\' || path.front() == u'/' || path.find(u':') != std::u16string_view::npos) return false;
    // No step out of the installation folder.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of(u"\\/", start);
        const std::u16string_view part = path.substr(start, end == std::u16string_view::npos ? path.npos : end - start);
        if (part.empty() || part == u"." || part == u"..") return false;
        if (end == std::u16string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace

std::u16string AsideName(std::u16string_view file, int slot) {
    std::u16string name = std::u16string(file) + std::u16string(kAsideSuffix);
    // Only the slot's last digit is used: slot 3 of "a.dll" gives "a.dll.aside3".
    if (slot > 0) name += static_cast<char16_t>(u'0' + slot % kAsideSlots);
    return name;
}

std::string AsideRecordText(const SetAside& entry) {
    return text::to_utf8(entry.original) + kSeparator + text::to_utf8(entry.aside) + "\n";
}

std::optional<SetAside> ParseAsideRecord(std::string_view record) {
    // A record cut short by the end of a run holds no whole line.
    if (record.empty() || record.back() != '\n') return std::nullopt;
    record.remove_suffix(1);
    const std::size_t separator = record.find(kSeparator);
    // The first "|" splits, so the original can never hold one; a second newline means more than
    // one line.
    if (separator == std::string_view::npos || record.find('\n') != std::string_view::npos) return std::nullopt;
    SetAside entry{text::from_utf8(record.substr(0, separator)), text::from_utf8(record.substr(separator + 1))};
    if (!IsRelativeFile(entry.original)) return std::nullopt;
    for (int slot = 0; slot < kAsideSlots; ++slot)
        if (entry.aside == AsideName(entry.original, slot)) return entry;
    return std::nullopt;
}

AsideStep StepForSetAside(bool asideExists, bool originalExists) {
    if (!asideExists) return AsideStep::none;
    return originalExists ? AsideStep::discard : AsideStep::put_back;
}

}  // namespace checklist
