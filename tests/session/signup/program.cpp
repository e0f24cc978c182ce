// The sign-up tests are a stand-in TIVOR whose resources are the program's; what
// TVCOMM16 hands to the terminal is kept, to show that the sign-up shows none of it.
#include <windows.h>

#include <string>

std::string g_terminalText;

namespace {
void WINAPI RecordTerminal(HWND, LPCSTR lpText, int nLength, BOOL) { g_terminalText.append(lpText, size_t(nLength)); }
void WINAPI NoTrace(LPCSTR) {}
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
MODULE_EXPORTS_BEGIN(aSignUpTestExports)
MODULE_EXPORT(111, "TERMINAL_WRITESTRING", RecordTerminal)
MODULE_EXPORT(113, "TVCDEBUGTRACE", NoTrace)
MODULE_EXPORTS_END
#pragma GCC diagnostic pop
MODULE_PROGRAM("TIVOR", aSignUpTestExports, MODULE_NO_IMPORTS)

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
