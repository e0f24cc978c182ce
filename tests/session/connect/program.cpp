// The connection tests are a headless TIVOR with the program's resources and
// exports (TVCOMM16 hands received text to its TERMINAL_WRITESTRING).
#include <windows.h>

#include <tivor.h>

#include "shell/addons.h"
#include "shell/addons_table.h"
#include "shell/shell.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
MODULE_EXPORTS_BEGIN(aConnectTestExports)
TIVOR_PROGRAM_EXPORTS
MODULE_EXPORTS_END
#pragma GCC diagnostic pop
MODULE_PROGRAM("TIVOR", aConnectTestExports, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
