// The compose windows' tests are a headless TIVOR: the program's resources, its exports.
#include <windows.h>

#include "shell/shell.h"

MODULE_EXPORTS_BEGIN(aComposeTestExports)
MODULE_EXPORT(70, "DEFTIVORMDIDLGPROC", DEFTIVORMDIDLGPROC)
MODULE_EXPORTS_END
MODULE_PROGRAM("TIVOR", aComposeTestExports, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
