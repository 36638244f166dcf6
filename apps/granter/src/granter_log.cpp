#include "granter_log.h"

namespace {
log_handle g_log = nullptr;
}

void SetGranterLog(log_handle log) { g_log = log; }

void GranterLog(const std::string& text) {
    if (g_log) log_write(g_log, text.c_str(), 2, LOG_STAMP);
}
