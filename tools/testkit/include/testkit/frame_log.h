// The table frame's log as the end-to-end tests and the tour read it.
#pragma once

#include "text/ansi.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testkit::table {

// The frame's log in a player's folder (bullrush\tabletoplog\, written
// while the frame's setting.ini says logwrite = 1): its lines are in the
// ANSI code page, given back as UTF-8.
inline std::string FrameLog(const std::filesystem::path& playerDir) {
    std::string all;
    const std::filesystem::path logs = playerDir / "bullrush" / "tabletoplog";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(logs, ec)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        all += s.str();
    }
    return text::to_utf8(text::from_ansi(all));
}

// How often the frame's log has a received message of this id.
inline int Received(const std::string& frameLog, int id) {
    const std::string line = "--- 报文ID = " + std::to_string(id) + "\r";
    int n = 0;
    for (std::size_t at = frameLog.find(line); at != std::string::npos; at = frameLog.find(line, at + 1)) ++n;
    return n;
}

}  // namespace testkit::table
