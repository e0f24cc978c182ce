// BACKLIB.DLL: the program imports it by name and it imports from the program
// by ordinal, the way the comm library and the main program bind each other.
#include <windows.h>

static int(WINAPI* lpfnProgramTwice)(int n);

extern "C" int WINAPI BACKCALL(int n) { return lpfnProgramTwice(n) + 1; }

MODULE_EXPORTS_BEGIN(aExports)
MODULE_EXPORT(4, "BACKCALL", BACKCALL)
MODULE_EXPORTS_END

MODULE_IMPORTS_BEGIN(aImports)
MODULE_IMPORT_ORDINAL("TESTPROG", 111, lpfnProgramTwice)
MODULE_IMPORTS_END

MODULE_LIBRARY("BACKLIB", aExports, aImports, NULL, NULL)
