#pragma once

#include "support.h"

#include <cstdint>
#include <string>

namespace test {

extern std::string g_folder;         // the test program's own folder of files
extern std::uint16_t g_config_port;  // "ListenPort" of its "config.ini"
constexpr std::uint32_t test_send_queue_bytes = 1u << 20;  // its "SendQueueBytes"

}  // namespace test
