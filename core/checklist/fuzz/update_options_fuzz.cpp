// Any command line (arguments split at zero units) gives options whose
// values are cleaned, and the folder checks answer for any pair.
#include "checklist/update_options.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::u16string> args(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] | data[i + 1] << 8);
        if (unit == 0) args.emplace_back();
        else args.back() += unit;
    }
    const checklist::UpdateOptions o = checklist::ParseUpdateOptions(args);
    for (const auto* v : {&o.install, &o.staging, &o.launch})
        if (checklist::CleanOptionValue(*v).size() > v->size()) std::abort();
    (void)checklist::CheckFolders(o.install, o.staging);
    if (!o.staging.empty() && !checklist::FolderContains(o.staging, o.staging)) std::abort();
    return 0;
}
