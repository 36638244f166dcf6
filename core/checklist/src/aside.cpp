#include "checklist/aside.h"

namespace checklist {

std::u16string AsideName(std::u16string_view file) { return std::u16string(file) + std::u16string(kAsideSuffix); }

std::u16string_view OriginalOfAside(std::u16string_view name) {
    if (!name.ends_with(kAsideSuffix)) return {};
    const std::u16string_view original = name.substr(0, name.size() - kAsideSuffix.size());
    // A file named ".aside" alone stands for no file.
    if (original.empty() || original.back() == u'\\' || original.back() == u'/') return {};
    return original;
}

}  // namespace checklist
