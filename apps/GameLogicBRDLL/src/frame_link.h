// The plug-in's road to the table frame: the host's main window and the
// requests sent to it, each served before the call returns.
#pragma once

#include "gamelogic/game_logic.h"

// The host's main window, or null.
HWND HostMainWindow();
// Sends a request to the frame's main window (nothing without one).
void RequestFrame(LogicRequest code, LPARAM data);
