// The processor name as the registry gives it (a value type and its bytes).
#include "lobby/machine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::u16string text = lobby::ProcessorText(data[0] % 4, data + 1, size - 1);
    if (text.size() > 49) __builtin_trap();
    return 0;
}
