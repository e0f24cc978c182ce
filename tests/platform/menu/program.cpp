// The menu tests are the program MENUTEST: its resources hold the test menus.
#include <windows.h>

MODULE_PROGRAM("MENUTEST", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS)
