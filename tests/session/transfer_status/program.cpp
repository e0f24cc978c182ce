// The transfer status tests are a stand-in TIVOR: its resources are the program's,
// and it exports what TVCOMM16 takes from TIVOR.
#include <windows.h>

namespace {
void WINAPI StandInTerminalWriteString(HWND, LPCSTR, int, BOOL) {}
void WINAPI StandInDebugTrace(LPCSTR) {}
}  // namespace

MODULE_EXPORTS_BEGIN(aStandInExports)
MODULE_EXPORT(111, "TERMINAL_WRITESTRING", StandInTerminalWriteString)
MODULE_EXPORT(113, "TVCDEBUGTRACE", StandInDebugTrace)
MODULE_EXPORTS_END
MODULE_PROGRAM("TIVOR", aStandInExports, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
