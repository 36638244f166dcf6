// lobby.exe: the one application object.
#include "lobby_app.h"

CLobbyApp theApp;
