// Any record gives an entry or a refusal; an entry names a file inside the
// installation and one of its own aside names, and reads back the same.
#include "checklist/aside.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto entry = checklist::ParseAsideRecord(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!entry) return 0;
    if (!entry->aside.starts_with(entry->original) || entry->original.starts_with(u"\\")) std::abort();
    if (checklist::ParseAsideRecord(checklist::AsideRecordText(*entry)) != entry) std::abort();
    return 0;
}
