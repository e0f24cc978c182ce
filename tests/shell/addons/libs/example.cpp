// EXAMPLE.DLL: a tool that puts an item into the main menu, listens to every event,
// reads the current message and the program's windows through the exports, and
// queues an out-basket object when it runs. EXAMPLE_STATE lets the tests read what
// it saw.
#include <windows.h>

#include <cstring>

#include <tivor.h>

#include "msgbase/objrec.h"
#include "tests/shell/addons/libs/example.h"

namespace {

// Acts as a resident tool that records in esState what the program tells it, so that a test can
// compare the record with the program's own values. LibMain stores the instance handle first, Load
// then registers the callback and inserts the menu item, and Exec, Command and EventProc add to
// the record as the program calls them. The record is static data of the library, so a fresh load
// starts it from zero.
ADDONINFO aiExample = {1, 0x00010C00UL, "Example", "Counts the program's events and queues a comment."};
EXAMPLESTATE esState;
HINSTANCE hSelf;

// No code here assigns these pointers: the import table at the end ties each to a TIVOR ordinal,
// so a signature must fit its ordinal.
WORD(WINAPI* lpfnInsertMenu)(LPMENUINSERT);
BOOL(WINAPI* lpfnRegisterEvent)(int, EVENTPROC);
BOOL(WINAPI* lpfnGetCurrentMsg)(LPCURMSG);
DWORD(WINAPI* lpfnGetVersion)(void);
LPSTR(WINAPI* lpfnExpandVersion)(DWORD);
HWND(WINAPI* lpfnGetWindows)(LPAPPWINDOWS);
int(WINAPI* lpfnGetRegistry)(LPSTR);
int(WINAPI* lpfnGetIniFile)(LPSTR);
int(WINAPI* lpfnGetUtilityMenuId)(HINSTANCE);
BOOL(WINAPI* lpfnIsQuitting)(void);
void*(WINAPI* lpfnPutObject)(void*, LPCVOID, LPCSTR);
int(WINAPI* lpfnGetObjectCount)(void);

BOOL CALLBACK EventProc(WORD wEvent, LPARAM lParam1, LPARAM) {
  if (wEvent < EV_COUNT) ++esState.anEvents[wEvent];
  esState.lLastParam = lParam1;
  // TRUE lets the program go on to the event's next callback; FALSE would end the chain there.
  return TRUE;
}

}  // namespace

extern "C" {

LPADDONINFO WINAPI AddonVersion(void) { return &aiExample; }

BOOL WINAPI Load(HWND hwndFrame) {
  esState.hwndFrame = hwndFrame;
  for (int e = 0; e < EV_COUNT; ++e) lpfnRegisterEvent(e, EventProc);
  MENUINSERT mi = {};
  mi.hInstance = hSelf;
  mi.bMenuBar = 1;
  mi.bPopup = 0;
  mi.wPosition = 0;
  mi.lpszText = "E&xample Item";
  mi.lpszHelp = "The example tool's own item.";
  mi.wCommandId = 0;
  esState.wItemId = lpfnInsertMenu(&mi);
  // Read only after the insertion, which writes the popup it used back into mi.
  esState.hItemPopup = mi.hPopup;
  // Bar 7 lies outside 0 to 2, so the test expects 0 here and no item.
  esState.nBadMenuBar = [] {
    MENUINSERT bad = {};
    bad.hInstance = hSelf;
    bad.bMenuBar = 7;
    bad.lpszText = "never";
    bad.lpszHelp = "";
    return int(lpfnInsertMenu(&bad));
  }();
  // Finds the tool by the handle LibMain saved; the test expects the id to be assigned already
  // while Load is running.
  esState.nUtilityId = lpfnGetUtilityMenuId(hSelf);
  ++esState.nLoads;
  return TRUE;
}

void WINAPI Exec(HWND) {
  ++esState.nExecs;
  CURMSG cm = {};
  esState.nCurrentMsg = lpfnGetCurrentMsg(&cm);
  esState.dwVersion = lpfnGetVersion();
  lstrcpyn(esState.szVersion, lpfnExpandVersion(esState.dwVersion), sizeof esState.szVersion);
  APPWINDOWS aw = {};
  esState.hwndToolBar = lpfnGetWindows(&aw);
  esState.awWindows = aw;
  esState.nNickLength = lpfnGetRegistry(esState.szNick);
  esState.nIniLength = lpfnGetIniFile(esState.szIni);
  esState.fQuitting = lpfnIsQuitting();
  COMMENTOBJ c = {};
  c.hdr.bType = 1;
  c.hdr.wSize = sizeof c;
  lstrcpyn(c.szConference, "vab", sizeof c.szConference);
  lstrcpyn(c.szTopic, "chat", sizeof c.szTopic);
  // The null first argument makes a new object, and the count is read afterwards so that it
  // includes this one.
  esState.fQueued = lpfnPutObject(nullptr, &c, "queued by the example tool\r\n") != nullptr;
  esState.nObjects = lpfnGetObjectCount();
}

void WINAPI Command(HWND, WORD wCommandId) {
  ++esState.nCommands;
  esState.wLastCommand = wCommandId;
}

// Leaves its item and its callbacks behind: the program drops them with the library.
void WINAPI Unload(WORD) { ++esState.nUnloads; }

// The pointer leads into the library's own data and dies when the library is freed.
EXAMPLESTATE* WINAPI EXAMPLE_STATE(void) { return &esState; }

static int WINAPI LibMain(HINSTANCE hInstance, WORD, WORD, LPSTR) {
  hSelf = hInstance;
  return 1;
}

}  // extern "C"

MODULE_EXPORTS_BEGIN(aExports)
MODULE_EXPORT(1, "AddonVersion", AddonVersion)
MODULE_EXPORT(2, "Load", Load)
MODULE_EXPORT(3, "Exec", Exec)
MODULE_EXPORT(4, "Command", Command)
MODULE_EXPORT(5, "Unload", Unload)
MODULE_EXPORT(6, "EXAMPLE_STATE", EXAMPLE_STATE)
MODULE_EXPORTS_END

MODULE_IMPORTS_BEGIN(aImports)
MODULE_IMPORT_ORDINAL("TIVOR", 103, lpfnInsertMenu)
MODULE_IMPORT_ORDINAL("TIVOR", 56, lpfnRegisterEvent)
MODULE_IMPORT_ORDINAL("TIVOR", 53, lpfnGetCurrentMsg)
MODULE_IMPORT_ORDINAL("TIVOR", 51, lpfnGetVersion)
MODULE_IMPORT_ORDINAL("TIVOR", 102, lpfnExpandVersion)
MODULE_IMPORT_ORDINAL("TIVOR", 55, lpfnGetWindows)
MODULE_IMPORT_ORDINAL("TIVOR", 58, lpfnGetRegistry)
MODULE_IMPORT_ORDINAL("TIVOR", 107, lpfnGetIniFile)
MODULE_IMPORT_ORDINAL("TIVOR", 60, lpfnGetUtilityMenuId)
MODULE_IMPORT_ORDINAL("TIVOR", 106, lpfnIsQuitting)
MODULE_IMPORT_ORDINAL("TIVOR", 39, lpfnPutObject)
MODULE_IMPORT_ORDINAL("TIVOR", 50, lpfnGetObjectCount)
MODULE_IMPORTS_END

MODULE_LIBRARY("EXAMPLE", aExports, aImports, LibMain, NULL)
