// The add-on tests are a headless TIVOR that exports the program's whole table.
#include <windows.h>

#include "shell/addons_table.h"
#include "shell/shell.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
MODULE_EXPORTS_BEGIN(aAddonTestExports)
TIVOR_PROGRAM_EXPORTS
MODULE_EXPORTS_END
#pragma GCC diagnostic pop
MODULE_PROGRAM("TIVOR", aAddonTestExports, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
