// The plug-in's one export.
#include "logic.h"

#include <new>

extern "C" __declspec(dllexport) IGameLogicBase* CreateGameLogicBR() { return new (std::nothrow) IGameLogicBR; }
