// Library-wide state of ZorvNet: the log, the paths and the configuration,
// set by init_zorvnet and cleared by uninit_zorvnet.
#pragma once

#include "netbase/exception.h"

#include <cstdint>
#include <exception>
#include <string>

namespace zorvnet {

// Log levels.
enum : int {
    level_banner = 2,  // banners, start and stop, the periodic connection count
    level_notice = 4,
    level_error = 8,   // errors of peers and of the library's own threads
    level_fault = 16,  // misuse and internal errors
};

// One line in the library's log, composed in UTF-8 and written in the ANSI
// code page, the encoding of every narrow text at the interface (the host
// writes its own lines into the same log); nothing before start-up.
void log_line(int level, const std::string& text);

// A narrow text of the interface (ANSI code page) in UTF-8, and back.
std::string from_host(const std::string& ansi);
std::string to_host(const std::string& utf8);

// The log text of a failure caught at a boundary: "exception at: " and
// "description: " lines, with "code: " for a platform error.
std::string failure_text(const netbase::my_exception& e);
// The same for whatever is being handled in a catch block.
std::string current_failure_text();

struct server_config {
    std::string path;
    std::int32_t id = 0;
    std::uint32_t listen_ip = 0;  // network order; 0: all interfaces
    std::uint16_t listen_port = 0;
    std::int32_t worker_count = 0;
    std::string block_file;
    std::string white_file;
    bool anti_flood = true;
    // Bytes a connection may have waiting to be sent before it is closed; 0: no limit.
    std::uint32_t send_queue_bytes = 8u << 20;
};

// Reads the "Server" section of an INI file (path in the ANSI code page).
// List file names without a backslash are taken in proc_dir.
server_config read_server_config(const std::string& path, const std::string& proc_dir);

const server_config& config();
bool initialized();

}  // namespace zorvnet
