// SETUP.EXE: the installation program.
#include <windows.h>

#include "setup/setupmain.h"

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) { return SetupWinMain(hInstance) ? 0 : 1; }
