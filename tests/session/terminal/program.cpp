// The terminal tests are a stand-in TIVOR: its resources are the program's, and it
// exports the terminal's own TERMINAL_WRITESTRING to TVCOMM16.
#include <windows.h>

#include "session/terminal.h"

namespace {
void WINAPI StandInDebugTrace(LPCSTR) {}
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
MODULE_EXPORTS_BEGIN(aTerminalExports)
MODULE_EXPORT(111, "TERMINAL_WRITESTRING", TERMINAL_WRITESTRING)
MODULE_EXPORT(113, "TVCDEBUGTRACE", StandInDebugTrace)
MODULE_EXPORTS_END
#pragma GCC diagnostic pop
MODULE_PROGRAM("TIVOR", aTerminalExports, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
