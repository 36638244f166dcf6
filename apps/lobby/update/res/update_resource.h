// Resource ids of the game update dialog.
#pragma once

#define IDD_GAME_UPDATE 147
#define IDC_GAME_UPDATE_BAR 1006
#define IDC_GAME_UPDATE_TEXT 1130
