// The filter library: its add-on record, its Import dialog and progress dialog, and
// TIVOR's exports bound by ordinal.
#include "filters/filter.h"

#include "res/import.h"

#include <stdio.h>
#include <string.h>

#if FILTER_KIND == FILTER_MOOND1
// Lets the user choose a folder and imports the message files below it, with FILTER_KIND fixing
// the texts, flags and flow of each build. IMPORT opens the folder dialog; in the first two kinds
// OK runs the import while that dialog is still open, in the third the dialog closes first and
// IMPORT starts the run. Both runs reset FilterRun, read the nickname, disable the windows, show
// progress and walk the folders, then undo this and pass on a held quit request. Abort, quit and
// the progress window are shared with the reader through FilterRun.
#define FILTER_MODULE "MOOND1"
#define FILTER_FLAGS 0x00020000UL
#define FILTER_DESCRIPTION "Moondial v1 Import Filter"
#define FILTER_DEFAULT "C:\\MD"
#define FILTER_PROMPT "E&nter path to Moondial files:"
#elif FILTER_KIND == FILTER_BK1
#define FILTER_MODULE "BK1"
#define FILTER_FLAGS 0x00020000UL
#define FILTER_DESCRIPTION "Brackle v1 Import Filter"
#define FILTER_DEFAULT "C:\\BKVAB"
#define FILTER_PROMPT "E&nter path to Brackle files:"
#else
#define FILTER_MODULE "BK2"
#define FILTER_FLAGS 0x00010000UL
#define FILTER_DESCRIPTION "Brackle v2 Import Filter"
#define FILTER_DEFAULT "C:\\BKVAB2"
#define FILTER_PROMPT "E&nter path to Brackle 2 files:"
#endif

namespace {

HINSTANCE hInstFilter;
// Static because the third kind still needs the path after the dialog has closed.
char szFolder[144];
const ADDONINFO addonInfo = {FILTER_FLAGS, 0x00010A65UL, "Tivor", FILTER_DESCRIPTION};

int(WINAPI* lpfnChangeDirectory)(LPCHANGEDIRREC);

// The program's nickname export, where the program has it.
void ReadNickname() {
  // Stays empty when the module or the export is not found; StoreMessage then raises no message's
  // priority.
  FilterRun.szNickname[0] = 0;
  typedef int(WINAPI * GETREGISTRYPROC)(LPSTR);
  HMODULE h = GetModuleHandle("TIVOR");
  FARPROC fp = h ? GetProcAddress(h, MAKEINTRESOURCE(ORD_GETREGISTRY)) : nullptr;
  if (!fp) return;
  char buf[64] = {};
  // Casting by way of a plain void function pointer is the form gcc's -Wcast-function-type
  // accepts. The name is then cut to 40 characters to fit szNickname.
  reinterpret_cast<GETREGISTRYPROC>(reinterpret_cast<void (*)(void)>(fp))(buf);
  lstrcpyn(FilterRun.szNickname, buf, sizeof FilterRun.szNickname);
}

// After the run: a quit request that came in while importing is acted on now.
void EndRun() {
  // PumpOnce took WM_QUIT off the queue, so without this post the program's own message loop would
  // not see it.
  if (FilterRun.fQuit) PostQuitMessage(FilterRun.nQuitCode);
}

}  // namespace

// Cancel only sets fAbort, and only after a Yes. Messages arrive here through PumpOnce, so the
// import stands still while the question is open, and ReadLines tests the flag once PumpOnce
// returns. The dialog stays up until DestroyStatus removes it after the walk.
extern "C" BOOL CALLBACK PARSESTATUS(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      FilterRun.fAbort = FALSE;
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        if (MessageBox(hDlg, "Are you sure you want to abort ?", "Import", MB_YESNO | MB_ICONQUESTION) == IDYES)
          FilterRun.fAbort = TRUE;
        return TRUE;
      }
      break;
  }
  return FALSE;
}

namespace {

// Modeless, so that the import can go on and feed it messages from PumpOnce. If it cannot be
// created the handle is 0 and the run goes on without showing progress.
HWND CreateStatus(HWND hwndOwner) {
  HWND h = CreateDialog(hInstFilter, MAKEINTRESOURCE(IDD_FILTERSTATUS), hwndOwner, PARSESTATUS);
  FilterRun.hwndStatus = h;
  return h;
}

void DestroyStatus() {
  if (FilterRun.hwndStatus) DestroyWindow(FilterRun.hwndStatus);
  // Cleared so that ShowField, Gauge and PumpOnce do not use a window that is gone.
  FilterRun.hwndStatus = 0;
}

}  // namespace

// MOOND1 and BK1: the run inside dialog 106, which (with its owner) stays disabled
// throughout so that no second import starts and the program is not closed under it.
void RunFilterImport(HWND hwndOwner, LPCSTR lpszFolder) {
  HWND hwndParent = GetParent(hwndOwner);
  FilterResetRun();
  ReadNickname();
  EnableWindow(hwndOwner, FALSE);
  if (hwndParent) EnableWindow(hwndParent, FALSE);
  CreateStatus(hwndOwner);
  WalkFolders(hwndOwner, lpszFolder);
  // Has to follow the walk, since StoreMessage leaves the last topic it filled locked.
  FilterReleaseTopic();
  DestroyStatus();
  if (hwndParent) EnableWindow(hwndParent, TRUE);
  EnableWindow(hwndOwner, TRUE);
  EndRun();
}

// BK2: the run after dialog 106 has closed, over the gateway's folder.
void RunGatewayImport(HWND hwndParent, LPCSTR lpszFolder) {
  FilterResetRun();
  ReadNickname();
  if (hwndParent) EnableWindow(hwndParent, FALSE);
  CreateStatus(hwndParent);
  if (FilterRun.hwndStatus) SetDlgItemText(FilterRun.hwndStatus, IDC_IMP_GATEWAY, "Vab");
  char gateway[300];
  snprintf(gateway, sizeof gateway, "%s\\%s", lpszFolder, "Vab");
  // Only folders inside this one are searched: C:\BKVAB2 leads to C:\BKVAB2\Vab\*.*.
  WalkFolders(hwndParent, gateway);
  FilterReleaseTopic();
  DestroyStatus();
  if (hwndParent) EnableWindow(hwndParent, TRUE);
  EndRun();
}

extern "C" BOOL CALLBACK IMPORTWNDPROC(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // szFolder holds 144 bytes, which leaves one for the terminator.
      SendDlgItemMessage(hDlg, IDC_IMP_FOLDER, EM_LIMITTEXT, 143, 0);
      SetDlgItemText(hDlg, IDC_IMP_FOLDER, FILTER_DEFAULT);
#if FILTER_KIND != FILTER_BK2
      CheckDlgButton(hDlg, IDC_IMP_MARKREAD, 1);
#endif
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_IMP_BROWSE: {
          CHANGEDIRREC rec{};
          rec.hwndOwner = hDlg;
          strcpy(rec.szTitle, "Change Directory");
          snprintf(rec.szPrompt, sizeof rec.szPrompt, "%s", FILTER_PROMPT);
          GetDlgItemText(hDlg, IDC_IMP_FOLDER, rec.szPath, sizeof rec.szPath);
          // Without the program's export, or when it returns 0, the typed path stays as it was.
          if (lpfnChangeDirectory && lpfnChangeDirectory(&rec)) SetDlgItemText(hDlg, IDC_IMP_FOLDER, rec.szPath);
          SetFocus(GetDlgItem(hDlg, IDC_IMP_FOLDER));
          return TRUE;
        }
        case IDOK:
          GetDlgItemText(hDlg, IDC_IMP_FOLDER, szFolder, sizeof szFolder);
#if FILTER_KIND != FILTER_BK2
          // Has to be set before the run; FilterResetRun leaves this field alone.
          FilterRun.fMarkRead = IsDlgButtonChecked(hDlg, IDC_IMP_MARKREAD) != 0;
          RunFilterImport(hDlg, szFolder);
          EndDialog(hDlg, 0);
#else
          // 1 makes IMPORT start the run; the 2 from Cancel does not.
          EndDialog(hDlg, 1);
#endif
          return TRUE;
        case IDCANCEL:
#if FILTER_KIND != FILTER_BK2
          EndDialog(hDlg, 0);
#else
          EndDialog(hDlg, 2);
#endif
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// Returns 1 whatever happened, after Cancel or an aborted run as well.
extern "C" int WINAPI IMPORT(HWND hwndParent) {
  int r = DialogBoxParam(hInstFilter, MAKEINTRESOURCE(IDD_FILTERIMPORT), hwndParent, IMPORTWNDPROC, 0);
#if FILTER_KIND == FILTER_BK2
  if (r == 1) RunGatewayImport(hwndParent, szFolder);
#else
  (void)r;
#endif
  return 1;
}

// The record is const and belongs to the library, so a caller may only read it.
extern "C" LPADDONINFO WINAPI ADDONVERSION(void) { return const_cast<LPADDONINFO>(&addonInfo); }

namespace {

int WINAPI FilterLibMain(HINSTANCE hInstance, WORD, WORD, LPSTR) {
  hInstFilter = hInstance;
  return 1;
}
int WINAPI FilterWep(int) { return 1; }
void WINAPI ExportedStub(void) {}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
// A caller that binds by number gets another function if these ordinals change.
MODULE_EXPORTS_BEGIN(aFilterExports)
MODULE_EXPORT(1, "WEP", FilterWep)
MODULE_EXPORT(2, "ADDONVERSION", ADDONVERSION)
MODULE_EXPORT(3, "_EXPORTEDSTUB", ExportedStub)
MODULE_EXPORT(4, "IMPORTWNDPROC", IMPORTWNDPROC)
MODULE_EXPORT(5, "PARSESTATUS", PARSESTATUS)
MODULE_EXPORT(6, "IMPORT", IMPORT)
MODULE_EXPORTS_END

MODULE_IMPORTS_BEGIN(aFilterImports)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_CREATECONFERENCE, FilterApi.lpfnCreateConference)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_OPENCONFERENCE, FilterApi.lpfnOpenConference)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_GETCONFERENCE, FilterApi.lpfnGetConference)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_GETCONFERENCENAME, FilterApi.lpfnGetConferenceName)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_CREATETOPIC, FilterApi.lpfnCreateTopic)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_OPENTOPIC, FilterApi.lpfnOpenTopic)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_CREATEMSG, FilterApi.lpfnCreateMsg)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_MARKMSGREAD, FilterApi.lpfnMarkMsgRead)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_LOCKTOPIC, FilterApi.lpfnLockTopic)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_UNLOCKTOPIC, FilterApi.lpfnUnlockTopic)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_MARKMSGPRIORITY, FilterApi.lpfnMarkMsgPriority)
MODULE_IMPORT_ORDINAL("TIVOR", ORD_CHANGEDIRECTORY, lpfnChangeDirectory)
MODULE_IMPORTS_END

MODULE_LIBRARY(FILTER_MODULE, aFilterExports, aFilterImports, FilterLibMain, FilterWep)
#pragma GCC diagnostic pop
