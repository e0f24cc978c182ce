// The window tests are a stand-in TIVOR whose resources are the program's.
#include <windows.h>

MODULE_PROGRAM("TIVOR", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
