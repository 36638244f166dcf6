/*
 * Gives the current std::time value cut to its low 32 bits, as a signed number.
 */
#include "protocol/cmd_base.h"

#include <ctime>

namespace protocol {

std::int32_t CurrentTime32() {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr))));
}

}  // namespace protocol
