// DEPLIB.DLL: imports TESTLIB by name, so loading it loads TESTLIB too.
#include <windows.h>

// The loader fills this from TESTLIB's ordinal 2.
static int(WINAPI* lpfnAdd)(int, int);
static void(WINAPI* lpfnNoteEvent)(LPCSTR lpszWhat, int nValue);

// For 1, 2, 3 the inner call gives 3 and the outer one 3 + 3 = 6.
extern "C" int WINAPI ADDTHREE(int a, int b, int c) { return lpfnAdd(lpfnAdd(a, b), c); }

extern "C" int WINAPI LibMain(HINSTANCE, WORD, WORD, LPSTR) {
  lpfnNoteEvent("DEPLIB LibMain", 0);
  return 1;
}

extern "C" int WINAPI WEP(int nParameter) {
  // nParameter is 0 when the last reference is freed and 1 when the platform shuts down.
  lpfnNoteEvent("DEPLIB WEP", nParameter);
  return 1;
}

MODULE_EXPORTS_BEGIN(aExports)
MODULE_EXPORT(1, "WEP", WEP)
MODULE_EXPORT(2, "ADDTHREE", ADDTHREE)
MODULE_EXPORTS_END

MODULE_IMPORTS_BEGIN(aImports)
MODULE_IMPORT_ORDINAL("TESTLIB", 2, lpfnAdd)
MODULE_IMPORT_NAME("TESTPROG", "NOTE_EVENT", lpfnNoteEvent)
MODULE_IMPORTS_END

MODULE_LIBRARY("DEPLIB", aExports, aImports, LibMain, WEP)
