// The broken tools, one per BROKEN_KIND: 1 no version record, 2 an entry code that
// refuses to start, 3 no Exec, 4 a version record asking for a newer program, 5 no
// Load (run on demand, then missing nothing).
#include <windows.h>

#include <tivor.h>

namespace {
ADDONINFO aiBroken = {1, BROKEN_KIND == 4 ? 0x00010D00UL : 0x00010000UL, BROKEN_NAME, "A tool for the tests."};
int nExecs;
}  // namespace

extern "C" {
LPADDONINFO WINAPI AddonVersion(void) { return &aiBroken; }
BOOL WINAPI Load(HWND) { return BROKEN_KIND != 2; }
void WINAPI Exec(HWND) { ++nExecs; }
int WINAPI BROKEN_EXECS(void) { return nExecs; }
}

MODULE_EXPORTS_BEGIN(aExports)
#if BROKEN_KIND != 1
  MODULE_EXPORT(1, "AddonVersion", AddonVersion)
#endif
#if BROKEN_KIND != 5
  MODULE_EXPORT(2, "Load", Load)
#endif
#if BROKEN_KIND != 3
  MODULE_EXPORT(3, "Exec", Exec)
#endif
  MODULE_EXPORT(4, "BROKEN_EXECS", BROKEN_EXECS)
MODULE_EXPORTS_END

MODULE_LIBRARY(BROKEN_NAME, aExports, MODULE_NO_IMPORTS, NULL, NULL)
