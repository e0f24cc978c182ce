// The dialog tests are the program DLGTEST: its resources hold the test dialogs.
#include <windows.h>

MODULE_PROGRAM("DLGTEST", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS)
