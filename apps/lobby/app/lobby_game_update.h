// Runs the game update dialog for one game of the game list, modally, with
// the lobby's update client and updater; true when the game is current.
#pragma once

#include "matchdata/records.h"

#include <windows.h>

bool RunGameUpdateModal(HWND parent, const matchdata::GameInfo& game);
