// Libraries that must not load; BADLIB_KIND picks the fault.
#include <windows.h>

[[maybe_unused]] static FARPROC lpfnAny;

extern "C" int WINAPI LibMain(HINSTANCE, WORD, WORD, LPSTR) {
#if BADLIB_KIND == 1
  return 0;  // refuses to start
#else
  return 1;
#endif
}

extern "C" int WINAPI WEP(int) { return 1; }

MODULE_EXPORTS_BEGIN(aExports)
MODULE_EXPORT(1, "WEP", WEP)
MODULE_EXPORTS_END

MODULE_IMPORTS_BEGIN(aImports)
#if BADLIB_KIND == 2
MODULE_IMPORT_ORDINAL("TESTPROG", 999, lpfnAny)  // no such ordinal
#elif BADLIB_KIND == 3
MODULE_IMPORT_NAME("NOSUCHMOD", "ANYTHING", lpfnAny)  // no such module
#elif BADLIB_KIND == 4
MODULE_IMPORT_NAME("TESTPROG", "NO_SUCH_EXPORT", lpfnAny)
#endif
MODULE_IMPORTS_END

#if BADLIB_KIND != 5
MODULE_LIBRARY(BADLIB_NAME, aExports, aImports, LibMain, WEP)
#endif
