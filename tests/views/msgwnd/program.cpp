// The message window's tests are a stand-in TIVOR whose resources are the program's;
// some start the whole shell.
#include <windows.h>

#include "shell/shell.h"

MODULE_EXPORTS_BEGIN(aMsgWndTestExports)
MODULE_EXPORT(70, "DEFTIVORMDIDLGPROC", DEFTIVORMDIDLGPROC)
MODULE_EXPORTS_END
MODULE_PROGRAM("TIVOR", aMsgWndTestExports, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
