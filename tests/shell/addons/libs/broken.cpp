// The broken tools, one per BROKEN_KIND: 1 no version record, 2 an entry code that
// refuses to start, 3 no Exec, 4 a version record asking for a newer program, 5 no
// Load (run on demand, then missing nothing), 6 no Load and an Exec that inserts a
// menu item and registers a callback while it is loaded only for the run.
#include <windows.h>

#include <tivor.h>

namespace {
ADDONINFO aiBroken = {1, BROKEN_KIND == 4 ? 0x00010D00UL : 0x00010000UL, BROKEN_NAME, "A tool for the tests."};
int nExecs;
#if BROKEN_KIND == 6
WORD(WINAPI* lpfnInsertMenu)(LPMENUINSERT);
BOOL(WINAPI* lpfnRegisterEvent)(int, EVENTPROC);
BOOL CALLBACK EventProc(WORD, LPARAM, LPARAM) { return TRUE; }
#endif
}  // namespace

extern "C" {
LPADDONINFO WINAPI AddonVersion(void) { return &aiBroken; }
BOOL WINAPI Load(HWND) { return BROKEN_KIND != 2; }
void WINAPI Exec(HWND) {
  ++nExecs;
#if BROKEN_KIND == 6
  MENUINSERT mi = {};
  mi.bMenuBar = 1;
  mi.lpszText = "Transient";
  mi.lpszHelp = "";
  mi.hInstance = GetModuleHandle(BROKEN_NAME);
  lpfnInsertMenu(&mi);
  lpfnRegisterEvent(EV_MSGCREATED, EventProc);
#endif
}
int WINAPI BROKEN_EXECS(void) { return nExecs; }
}

MODULE_EXPORTS_BEGIN(aExports)
#if BROKEN_KIND != 1
MODULE_EXPORT(1, "AddonVersion", AddonVersion)
#endif
#if BROKEN_KIND != 5 && BROKEN_KIND != 6
MODULE_EXPORT(2, "Load", Load)
#endif
#if BROKEN_KIND != 3
MODULE_EXPORT(3, "Exec", Exec)
#endif
MODULE_EXPORT(4, "BROKEN_EXECS", BROKEN_EXECS)
MODULE_EXPORTS_END

#if BROKEN_KIND == 6
MODULE_IMPORTS_BEGIN(aImports)
MODULE_IMPORT_ORDINAL("TIVOR", 103, lpfnInsertMenu)
MODULE_IMPORT_ORDINAL("TIVOR", 56, lpfnRegisterEvent)
MODULE_IMPORTS_END
#define BROKEN_IMPORTS aImports
#else
#define BROKEN_IMPORTS MODULE_NO_IMPORTS
#endif

MODULE_LIBRARY(BROKEN_NAME, aExports, BROKEN_IMPORTS, NULL, NULL)
