// The benchmarks run in a stand-in TIVOR whose resources are the program's.
#include <windows.h>

#include "shell/shell.h"

MODULE_EXPORTS_BEGIN(aFindExpBenchExports)
MODULE_EXPORT(70, "DEFTIVORMDIDLGPROC", DEFTIVORMDIDLGPROC)
MODULE_EXPORTS_END
MODULE_PROGRAM("TIVOR", aFindExpBenchExports, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
