/*
 * Asks for the repair options, then shows a check's or rebuild's progress in a modeless window. An
 * accepted options dialog clears the stop flag and closes an old window; the next report opens a
 * new one. Each report then fills the controls, and Stop only sets a flag, which CheckProgress
 * hands back as FALSE to whoever runs the check. The window handle, stop flag and rebuild flag are
 * shared file state, so one run can be shown at a time.
 */
#include "views/checkdlg.h"

#include <cstdio>

#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "msgbase/upcalls.h"
#include "res/msgbase.h"
#include "views/basedlg.h"

HWND hwndCheckProgress;

namespace {

BOOL fInDefRepairOptions, fInDefCheckProgress;
BOOL fCheckStop;      // Stop was pressed
BOOL fCheckFinished;  // the last topic is done: no window opens again for this run
HWND hwndCheckOwner;  // the window the check disabled, given back at the end
BOOL fBuilding;       // the window shows a rebuild

const HELPTEXT aRepairHelp[] = {{IDC_RO_AUTOFIX, 7045}, {IDC_RO_REPORT, 7046}, {IDC_RO_REBUILD, 7047},
                                {IDC_RO_USENET, 8152},  {IDOK, 7052},          {IDCANCEL, 7108},
                                {IDC_MB_HELP, 7064}};

LRESULT RepairOptionsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      // The pointer arrives only with this message, so it is kept in the window for IDOK to write
      // through. It points to RepairOptionsDialog's local copy, which outlives the modal dialog.
      SetWindowLong(hDlg, DWL_USER, lParam);
      auto* o = reinterpret_cast<REPAIROPTIONS*>(lParam);
      CheckDlgButton(hDlg, IDC_RO_AUTOFIX, o->fAutoFix ? 1 : 0);
      CheckDlgButton(hDlg, IDC_RO_REPORT, o->fReport ? 1 : 0);
      CheckDlgButton(hDlg, IDC_RO_REBUILD, o->fRebuild ? 1 : 0);
      CheckDlgButton(hDlg, IDC_RO_USENET, o->fUsenet ? 1 : 0);
      return 1;
    }
    case WM_COMMAND:
      switch (wParam) {
        case IDOK: {
          auto* o = reinterpret_cast<REPAIROPTIONS*>(GetWindowLong(hDlg, DWL_USER));
          o->fAutoFix = IsDlgButtonChecked(hDlg, IDC_RO_AUTOFIX) == 1;
          o->fReport = IsDlgButtonChecked(hDlg, IDC_RO_REPORT) == 1;
          o->fRebuild = IsDlgButtonChecked(hDlg, IDC_RO_REBUILD) == 1;
          o->fUsenet = IsDlgButtonChecked(hDlg, IDC_RO_USENET) == 1;
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_MB_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aRepairHelp, wParam);
    case WM_TVDMHELP:
      nHelpContext = 280;
      return 0;
    default:
      return BaseDlgDefault<&fInDefRepairOptions>(hDlg, uMsg, wParam, lParam);
  }
}

LRESULT CheckProgressHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // The gauge is optional in the template; a dialog without one is left alone.
      if (GetDlgItem(hDlg, IDC_MB_GAUGE)) {
        SendDlgItemMessage(hDlg, IDC_MB_GAUGE, GAUGE_SETSTYLE, GAUGE_3D, 0);
        SendDlgItemMessage(hDlg, IDC_MB_GAUGE, GAUGE_SETPOS, 0, 0);
      }
      if (!fRepairAutoFix) SetDlgItemText(hDlg, IDC_CK_ERRORTEXT, LoadText(IDS_ERRORSFOUND));
      return 1;
    case WM_COMMAND:
      if (wParam == IDCANCEL) fCheckStop = TRUE;  // seen at the next report
      return 0;
    default:
      return BaseDlgDefault<&fInDefCheckProgress>(hDlg, uMsg, wParam, lParam);
  }
}

void CloseCheckWindow() {
  // The handle is zeroed afterwards so that later Show calls do nothing and a next report can open
  // a window afresh.
  if (hwndCheckProgress) DestroyWindow(hwndCheckProgress);
  hwndCheckProgress = 0;
}

void Show(int nId, LPCSTR lpszText) {
  if (hwndCheckProgress) SetDlgItemText(hwndCheckProgress, nId, lpszText ? lpszText : "");
}

// The gauge's range is 16 bits: a base of more topics is shown in proportion.
void ShowGauge(DWORD dwDone, DWORD dwTotal) {
  // A total of zero is skipped, which also keeps the division below from dividing by zero.
  if (!hwndCheckProgress || !dwTotal) return;
  WPARAM range = WPARAM(dwTotal > 10000 ? 10000 : dwTotal);
  // The product is taken in 64 bits, as dwDone * 10000 overflows 32 bits from 429497 topics on.
  // With 15000 of 30000 done, range is 10000 and pos 5000; a count past the total stays at the
  // full range.
  WPARAM pos = WPARAM(dwDone >= dwTotal ? range : (unsigned long long)dwDone * range / dwTotal);
  SendDlgItemMessage(hwndCheckProgress, IDC_MB_GAUGE, GAUGE_SETRANGE, range, 0);
  SendDlgItemMessage(hwndCheckProgress, IDC_MB_GAUGE, GAUGE_SETPOS, pos, 0);
}

}  // namespace

BOOL CALLBACK RepairOptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<RepairOptionsHandler, &fInDefRepairOptions>(hDlg, uMsg, wParam, lParam);
}

BOOL CALLBACK CheckProgressDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<CheckProgressHandler, &fInDefCheckProgress>(hDlg, uMsg, wParam, lParam);
}

BOOL RepairOptionsDialog(HWND hwndOwner, REPAIROPTIONS* lpOptions) {
  if (!lpOptions) return FALSE;
  // The dialog edits a copy, so cancel, or a failure to open (any result but 1), leaves the
  // caller's options untouched.
  REPAIROPTIONS o = *lpOptions;
  if (RunBaseDialog(hwndOwner, IDD_REPAIROPTIONS, RepairOptionsDlgProc, reinterpret_cast<LPARAM>(&o)) != 1)
    return FALSE;
  *lpOptions = o;
  // A new run: its window opens at its first report.
  fCheckStop = FALSE;
  fCheckFinished = FALSE;
  CloseCheckWindow();
  hwndCheckOwner = hwndOwner;
  return TRUE;
}

BOOL CALLBACK CheckProgress(int nPhase, const CHECKPROGRESS FAR* p, LPARAM) {
  // A call without data changes nothing on screen and just asks whether to go on.
  if (!p) return !fCheckStop;
  // A topic reported without a total comes from the rebuild.
  BOOL building = nPhase == CK_TOPIC && !p->dwTopicsTotal && p->lpszAuthor == nullptr && !p->dwErrors &&
                  !hwndCheckProgress && !fCheckFinished;
  // The template is chosen once, at the report that opens the window; fBuilding keeps that choice
  // for later reports, as only a rebuild's window is given the author.
  if (!hwndCheckProgress && !fCheckFinished) {
    fBuilding = building;
    fCheckStop = FALSE;  // a new run
    hwndCheckProgress = CreateBaseDialog(hwndCheckOwner ? hwndCheckOwner : hwndFrame,
                                         fBuilding ? IDD_BUILDING : IDD_CHECKING, CheckProgressDlgProc, 0);
  }
  char sz[32];
  switch (nPhase) {
    case CK_CONFERENCE:
      Show(IDC_CK_CONFERENCE, p->hConf ? p->hConf->rec.szName : "");
      Show(IDC_CK_TOPIC, "");
      Show(IDC_MB_MESSAGE, "");
      break;
    case CK_TOPIC:
      Show(IDC_CK_CONFERENCE, p->hConf ? p->hConf->rec.szName : "");
      Show(IDC_CK_TOPIC, p->hTopic ? p->hTopic->rec.szName : "");
      Show(IDC_MB_MESSAGE, "");
      break;
    case CK_MESSAGE:
      snprintf(sz, sizeof sz, "%lu", (unsigned long)p->dwNumber);
      Show(IDC_MB_MESSAGE, sz);
      if (fBuilding) Show(IDC_CK_AUTHOR, p->lpszAuthor);
      // CheckDatabase is a single call that holds the thread, so Stop can take effect only while
      // messages are pumped during a report. A FALSE from PumpMessage ends the run too.
      if (!PumpMessage(hwndCheckProgress)) fCheckStop = TRUE;
      break;
    case CK_FIX:
      snprintf(sz, sizeof sz, "%lu", (unsigned long)p->dwErrors);
      Show(IDC_CK_ERRORS, p->dwErrors ? sz : "No");
      // What was found, orphan topic files among it, is shown as it comes.
      Show(IDC_CK_LASTFIX, p->lpszFix);
      break;
    case CK_TOPICDONE:
      snprintf(sz, sizeof sz, "%lu", (unsigned long)p->dwErrors);
      Show(IDC_CK_ERRORS, p->dwErrors ? sz : "No");
      ShowGauge(p->dwTopicsDone, p->dwTopicsTotal);
      if (!PumpMessage(hwndCheckProgress)) fCheckStop = TRUE;
      break;
  }
  return !fCheckStop;
}

BOOL CheckDatabaseCommand(HWND hwndOwner) {
  // Messages pumped during a check can bring this command again; the open window then turns the
  // second one away.
  if (hwndCheckProgress) return FALSE;  // one check at a time
  hwndCheckOwner = hwndOwner;
  BOOL r = CheckDatabase();
  CloseCheckWindow();
  fCheckFinished = FALSE;
  hwndCheckOwner = 0;
  return r;
}
