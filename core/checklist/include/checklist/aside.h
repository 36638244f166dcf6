// The name an installed file takes while the updater moves its replacement
// in: "<file>.aside". Should the run end in between, whoever finds it while
// "<file>" is missing puts it back (the updater's next start, the lobby's
// start-up clean-up); with "<file>" present it is an old copy.
#pragma once

#include <string>
#include <string_view>

namespace checklist {

inline constexpr std::u16string_view kAsideSuffix = u".aside";

std::u16string AsideName(std::u16string_view file);
// The file an aside name stands for; empty when `name` is not one.
std::u16string_view OriginalOfAside(std::u16string_view name);

}  // namespace checklist
