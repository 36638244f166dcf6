#include "granter_log.h"

#include "text/ansi.h"

namespace {
log_handle g_log = nullptr;
}

void SetGranterLog(log_handle log) { g_log = log; }

// The lines are UTF-8 here; the log holds the ANSI code page.
void GranterLog(const std::string& line) {
    if (g_log) log_write(g_log, text::to_ansi(text::from_utf8(line)).c_str(), 2, LOG_STAMP);
}
