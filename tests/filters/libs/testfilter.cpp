// Filters for the tests, one per TESTFILTER_KIND: 1 asks for a newer program, 2 a
// stranger's filter that reports every load and import to the test program.
#include <windows.h>

#include <tivor.h>

namespace {
#if TESTFILTER_KIND == 1
ADDONINFO aiFilter = {1, 0x00010D00UL, "Tests", "Newer Import Filter"};
#else
ADDONINFO aiFilter = {1, 0x00010000UL, "Tests", "Planted Import Filter"};
#endif
void(WINAPI* lpfnReport)(LPCSTR);
HINSTANCE hInstFilter;

int WINAPI TestFilterLibMain(HINSTANCE hInstance, WORD, WORD, LPSTR) {
  hInstFilter = hInstance;
  char path[260];
  GetModuleFileName(hInstance, path, sizeof path);
  if (lpfnReport) lpfnReport(path);
  return 1;
}
}  // namespace

extern "C" {
LPADDONINFO WINAPI ADDONVERSION(void) { return &aiFilter; }
int WINAPI IMPORT(HWND) {
  if (lpfnReport) lpfnReport("Import");
  return 1;
}
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
MODULE_EXPORTS_BEGIN(aExports)
MODULE_EXPORT(1, "ADDONVERSION", ADDONVERSION)
MODULE_EXPORT(2, "IMPORT", IMPORT)
MODULE_EXPORTS_END
#pragma GCC diagnostic pop

#if TESTFILTER_KIND == 2
MODULE_IMPORTS_BEGIN(aImports)
MODULE_IMPORT_NAME("TIVOR", "TESTFILTERREPORT", lpfnReport)
MODULE_IMPORTS_END
#define TESTFILTER_IMPORTS aImports
#else
#define TESTFILTER_IMPORTS MODULE_NO_IMPORTS
#endif

MODULE_LIBRARY(TESTFILTER_NAME, aExports, TESTFILTER_IMPORTS, TestFilterLibMain, NULL)
