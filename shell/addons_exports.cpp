// The program's small exports: version, windows, nickname, INI file name, the
// closing flag and the dialog wrappers; and the answers of entries not built yet.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include <tivor.h>

#include "msgbase/eventlog.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/addons.h"
#include "shell/addons_table.h"
#include "shell/controls/toolbar.h"
#include "shell/shell.h"
#include "shell/tvdmbind.h"

extern "C" {

// Answers small queries from other modules and wraps dialog calls for them. The queries return or
// copy the shell's globals into caller buffers. The ordinary dialog entries pass on to function
// pointers in Tvdm and give a failure value when the pointer is null. The MDI entries mostly send
// messages to hwndMDIClient, so they do little or nothing before that window exists.
DWORD WINAPI GETTIVORVERSION(void) { return TIVOR_VERSION; }

// Unpacks one byte per part: beta on top, then major, minor and build. 0x00010269 has major 1,
// minor 2 and build 105, so it gives "1.02.5". The text lives in one static buffer, so the next
// call overwrites it and callers must copy what they want to keep.
LPSTR WINAPI EXPANDVERSION(DWORD dwVersion) {
  static char szVersion[40];
  int nMajor = BYTE(dwVersion >> 16), nMinor = BYTE(dwVersion >> 8), nBuild = BYTE(dwVersion),
      nBeta = BYTE(dwVersion >> 24);
  int n = std::snprintf(szVersion, sizeof szVersion, "%d.%2.2d", nMajor, nMinor);
  // Only builds 101 to 199 show, less 100; other values leave the text at major and minor. n moves
  // on so that the beta text lands behind whatever was written.
  if (nBuild >= 101 && nBuild <= 199) n += std::snprintf(szVersion + n, sizeof szVersion - n, ".%d", nBuild - 100);
  if (nBeta) std::snprintf(szVersion + n, sizeof szVersion - n, LoadText(IDS_VERSIONBETA), nBeta);
  return szVersion;
}

// Fills the members through the pointer, so it must point to a whole APPWINDOWS. The toolbar
// handle is also the return value.
HWND WINAPI GETTIVORWINDOWS(LPAPPWINDOWS lpWindows) {
  lpWindows->hwndFrame = hwndFrame;
  lpWindows->hwndLastMsgWnd = hwndLastMsgWnd;
  lpWindows->hwndOutBasket = hwndOutBasket;
  lpWindows->wReserved = 0;
  lpWindows->hwndConfList = hwndConfList;
  lpWindows->hwndStatusBar = hwndStatusBar;
  lpWindows->hwndToolBar = ToolbarWindow();
  return lpWindows->hwndToolBar;
}

// The caller's buffer must hold 40 bytes. The length returned is that of the copy, after any cut.
int WINAPI GETREGISTRY(LPSTR lpszNickname) {
  lstrcpyn(lpszNickname, szNickname, 40);
  return lstrlen(lpszNickname);
}

int WINAPI GETINITIALISATIONFILE(LPSTR lpszFile) {
  lstrcpyn(lpszFile, szIniFile, 13);  // the -ini switch keeps it to 12 characters
  return lstrlen(lpszFile);
}

BOOL WINAPI ISTIVORQUITTING(void) { return fClosing; }

// Tvdm.Dialog takes the parent before the template, the reverse of this entry. -1 is what
// DialogBox gives on failure, so callers can tell it from a dialog result.
int WINAPI STDDIALOGBOX(HINSTANCE hInstance, LPCSTR lpszTemplate, HWND hwndParent, DLGPROC lpfn) {
  return Tvdm.Dialog ? Tvdm.Dialog(hInstance, hwndParent, lpszTemplate, lpfn, 0) : -1;
}
int WINAPI STDDIALOGBOXPARAM(HINSTANCE hInstance, LPCSTR lpszTemplate, HWND hwndParent, DLGPROC lpfn, LPARAM lParam) {
  return Tvdm.Dialog ? Tvdm.Dialog(hInstance, hwndParent, lpszTemplate, lpfn, lParam) : -1;
}
HWND WINAPI STDCREATEDIALOG(HINSTANCE hInstance, LPCSTR lpszTemplate, HWND hwndParent, DLGPROC lpfn) {
  return Tvdm.CreateDialog_ ? Tvdm.CreateDialog_(hInstance, hwndParent, lpszTemplate, lpfn, 0) : 0;
}
HWND WINAPI STDCREATEDIALOGPARAM(HINSTANCE hInstance, LPCSTR lpszTemplate, HWND hwndParent, DLGPROC lpfn,
                                 LPARAM lParam) {
  return Tvdm.CreateDialog_ ? Tvdm.CreateDialog_(hInstance, hwndParent, lpszTemplate, lpfn, lParam) : 0;
}
void WINAPI STDENDDIALOG(HWND hDlg, int nResult) { EndDialog(hDlg, nResult); }
BOOL WINAPI STDINITDIALOG(HWND, WPARAM, LPARAM) { return TRUE; }
BOOL WINAPI STDCTLCOLOR(WORD, WORD, WORD, WORD) { return TRUE; }
BOOL WINAPI STDCTLCOLOR32(WORD, WORD, WORD, DWORD) { return TRUE; }

HWND WINAPI STDMDIDIALOGBOX(HWND hwnd, LPCSTR lpszTemplate, const MDICREATESTRUCT FAR* lpCreate) {
  return Tvdm.MdiDialog ? Tvdm.MdiDialog(hwnd, lpszTemplate, lpCreate) : 0;
}

HWND WINAPI STDMDIDIALOGBOXFRAME(HINSTANCE hOwner, LPCSTR lpszClass, int x, int y, int cx, int cy) {
  if (!hwndMDIClient) return 0;
  MDICREATESTRUCT mcs = {};
  mcs.szClass = lpszClass;
  mcs.szTitle = "";
  mcs.hOwner = hOwner;
  mcs.x = x;
  mcs.y = y;
  mcs.cx = cx;
  mcs.cy = cy;
  mcs.style = 0x54CF0000UL;
  // The high word of the answer is taken as the active child's maximized flag, so a new child
  // opens maximized when the present one is.
  if (HIWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0))) mcs.style |= WS_MAXIMIZE;
  return HWND(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)));
}

// The client window destroys the child, not DestroyWindow, so that it can keep its own record of
// children and activation in order.
LRESULT WINAPI STDENDMDIDIALOG(HWND hwnd) {
  return hwndMDIClient ? SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(hwnd), 0) : 0;
}

LRESULT WINAPI STDOPENMDIDIALOG(HWND hwnd) {
  BringWindowToTop(hwnd);
  // Bringing a window to the top does not open an icon, so a minimized child is restored as well.
  if (IsIconic(hwnd) && hwndMDIClient) return SendMessage(hwndMDIClient, WM_MDIRESTORE, WPARAM(hwnd), 0);
  return 0;
}

}  // extern "C"

// ---------------------------------------------------------------- entries to come

namespace {
// Logs the call by name, so that a module which asks for such an entry leaves a trace.
void NoteLaterEntry(LPCSTR lpszName) {
  AddEventLogLine(LOG_ERROR | LOG_STARTUP, "%s is not available in this version", lpszName);
}
}  // namespace

BOOL WINAPI LATER_WINEXECWAITNOTIFYPROC(WORD, DWORD) {
  NoteLaterEntry("WINEXECWAITNOTIFYPROC");
  return FALSE;  // passes the notice on
}
int WINAPI TIVOR_EXPORTEDSTUB(void) { return 0; }
