// Library-wide state: the log handle and Winsock; log lines go through here.
#pragma once

#include "log.h"

#include <string>

namespace zorvclt {

bool library_init(log_handle log);
void library_uninit();
bool library_initialised();
log_handle library_log();

// Client sockets that exist; uninit_zorvclt refuses while any does.
void count_socket(int change);

// One line through the logging library at a level (2, 4, 8 or 16).
void write_log(int level, const std::string& text);

}  // namespace zorvclt
