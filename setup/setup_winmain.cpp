// SETUP.EXE: the installation program.
#include <windows.h>

#include "setup/setupmain.h"

// Hands control to SetupWinMain and turns its nonzero result into exit code 0.
MODULE_PROGRAM("SETUP", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS)

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) { return SetupWinMain(hInstance) ? 0 : 1; }
