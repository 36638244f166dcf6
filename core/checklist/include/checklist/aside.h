// The name an installed file takes while the updater moves its replacement
// in: "<file>.aside" (or "<file>.asideN" when a file of that name is there
// already). Before it moves the file the updater writes what it sets aside
// into its record, "update.aside" beside the check list; should the run end
// in between, whoever finds the record (the updater's next start, the
// lobby's start-up clean-up) puts the file back while "<file>" is missing;
// with "<file>" present it is an old copy. A file of such a name that the
// record does not name is someone else's and is never touched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace checklist {

inline constexpr std::u16string_view kAsideSuffix = u".aside";
// The record, in the installation folder.
inline constexpr std::u16string_view kAsideRecordName = u"update.aside";
// Further names tried when "<file>.aside" is taken: ".aside1" to ".aside9".
inline constexpr int kAsideSlots = 10;

// "<file>.aside" for slot 0, "<file>.asideN" for slot N.
std::u16string AsideName(std::u16string_view file, int slot = 0);

// One file set aside, both paths relative to the installation folder.
struct SetAside {
    std::u16string original;
    std::u16string aside;
    bool operator==(const SetAside&) const = default;
};

// The record's text (UTF-8, one line).
std::string AsideRecordText(const SetAside& entry);
// The entry of a record; none unless the text is one whole line naming a
// relative file and one of its aside names.
std::optional<SetAside> ParseAsideRecord(std::string_view text);

// What becomes of a recorded file: nothing when it is gone; back to its
// place when that is empty; beside its file it is an old copy.
enum class AsideStep { none, put_back, discard };
AsideStep StepForSetAside(bool asideExists, bool originalExists);

}  // namespace checklist
