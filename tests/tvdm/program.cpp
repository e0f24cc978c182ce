// The TVDM tests are the program TVDMTEST: its resources hold the test dialogs.
#include <windows.h>

#include "fixture.h"

MODULE_PROGRAM("TVDMTEST", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
