// The test binary is the program TESTPROG: libraries import from it.
#include "program.h"

#include <windows.h>

std::vector<std::pair<std::string, int>> g_events;

// Libraries call this through their imports. The text is copied, so an event outlives the library
// that reported it.
extern "C" void WINAPI NOTE_EVENT(LPCSTR lpszWhat, int nValue) { g_events.emplace_back(lpszWhat, nValue); }
extern "C" int WINAPI PROGRAM_TWICE(int n) { return 2 * n; }

// TESTLIB and BACKLIB ask for ordinal 111, so PROGRAM_TWICE must keep that number.
MODULE_EXPORTS_BEGIN(aProgramExports)
MODULE_EXPORT(3, "NOTE_EVENT", NOTE_EVENT)
MODULE_EXPORT(111, "PROGRAM_TWICE", PROGRAM_TWICE)
MODULE_EXPORTS_END

int(WINAPI* lpfnBackCall)(int n);

MODULE_IMPORTS_BEGIN(aProgramImports)
MODULE_IMPORT_NAME("BACKLIB", "BACKCALL", lpfnBackCall)
MODULE_IMPORTS_END

MODULE_PROGRAM("TESTPROG", aProgramExports, aProgramImports)
