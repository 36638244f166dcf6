// The program entry of a framework program: its global application object
// does the work.
#include "afx/app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return afx::RunApplication(); }
