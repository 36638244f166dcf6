// The table frame programs as processes of the system.
#pragma once

#include "matchdata/launch.h"

class WinProcessStarter : public matchdata::IProcessStarter {
public:
    bool Start(const std::u16string& program, const std::u16string& commandLine, const std::u16string& folder,
               matchdata::ProcessEntry& started, std::uint32_t& error) override;
    // Ends each program through the handle kept since its start (an id
    // could name another process by now), and closes both kept handles.
    void TerminateAll(std::vector<matchdata::ProcessEntry>& entries) override;
};
