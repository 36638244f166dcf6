// Any text loads into a scenario or a list of errors, never a crash.
#include "scenario/scenario.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = scenario::LoadScenario(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& e : result.errors) (void)scenario::FormatDiagnostic(e);
    return 0;
}
