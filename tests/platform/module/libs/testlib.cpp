// TESTLIB.DLL: exports by ordinal and name, imports from the program by ordinal
// and by name, and reports its entry and exit to the program.
#include <windows.h>

static void(WINAPI* lpfnNoteEvent)(LPCSTR lpszWhat, int nValue);
static int(WINAPI* lpfnProgramTwice)(int n);

extern "C" int WINAPI ADDNUMBERS(int a, int b) { return a + b; }
extern "C" int WINAPI CALLPROGRAM(int n) { return lpfnProgramTwice(n); }
extern "C" int WINAPI MixedCase(void) { return 7; }

extern "C" int WINAPI LibMain(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine) {
  lpfnNoteEvent("TESTLIB LibMain", hInstance == wDataSeg ? cbHeapSize : -1);
  return 1;
}

extern "C" int WINAPI WEP(int nParameter) {
  lpfnNoteEvent("TESTLIB WEP", nParameter);
  return 1;
}

MODULE_EXPORTS_BEGIN(aExports)
MODULE_EXPORT(1, "WEP", WEP)
MODULE_EXPORT(2, "ADDNUMBERS", ADDNUMBERS)
MODULE_EXPORT(5, "CALLPROGRAM", CALLPROGRAM)
MODULE_EXPORT(9, "MixedCase", MixedCase)
MODULE_EXPORTS_END

MODULE_IMPORTS_BEGIN(aImports)
MODULE_IMPORT_NAME("TESTPROG", "NOTE_EVENT", lpfnNoteEvent)
MODULE_IMPORT_ORDINAL("TESTPROG", 111, lpfnProgramTwice)
MODULE_IMPORTS_END

MODULE_LIBRARY_EX("TESTLIB", aExports, aImports, LibMain, WEP, 4096)
