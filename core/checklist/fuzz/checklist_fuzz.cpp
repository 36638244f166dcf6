// Any bytes read as a check list give a list whose every path is confined,
// within its length and found again by its own key.
#include "checklist/checklist.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checklist::CheckList list;
    std::vector<checklist::Refusal> refused;
    if (!checklist::ParseCheckList(std::string_view(reinterpret_cast<const char*>(data), size), list, &refused)) {
        if (!list.empty()) std::abort();
        return 0;
    }
    for (const auto& [key, entry] : list) {
        if (checklist::CheckRelativePath(key) != checklist::PathProblem::none) std::abort();
        if (key != entry.path || key.find(u'/') != std::u16string::npos) std::abort();
        if (list.find(entry.path) == list.end()) std::abort();
        if (!entry.md5.empty() && entry.md5.size() != 32) std::abort();
    }
    for (const auto& r : refused)
        if (r.why == checklist::PathProblem::none || r.path.size() > 300) std::abort();
    return 0;
}
