// The Terminal Settings dialog: the eight `Terminal` keys, and the terminal's
// buffers rebuilt when the window is open (never under a running connection).
#include <stdio.h>
#include <tvdm.h>

#include "msgbase/dlgfield.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/resource.h"
#include "session/scriptlist.h"
#include "session/terminal.h"

// Fills the dialog from the fTerm and nTerm globals and writes them back only on OK, so Cancel
// leaves them untouched. The dialog procedure passes each message to a handler that returns plain
// window-procedure results, then converts these to what the dialog manager expects. Unhandled
// messages go to DefDlgProc, which calls the dialog procedure again; this flag marks that nested
// call so that it does not recurse without end.
static BOOL fInDefTerminalSettings;

static void TerminalSettingsInit(HWND hDlg) {
  CheckDlgButton(hDlg, IDC_TSET_STRIPHIGH, fTermStripHigh);
  CheckDlgButton(hDlg, IDC_TSET_LOCALECHO, fTermLocalEcho);
  CheckDlgButton(hDlg, IDC_TSET_SOUND, fTermSound);
  CheckDlgButton(hDlg, IDC_TSET_WRAP, fTermAutowrap);
  CheckDlgButton(hDlg, IDC_TSET_NEWLINE, fTermNewline);
  CheckRadioButton(hDlg, IDC_TSET_TTY, IDC_TSET_ANSI, fTermAnsi ? IDC_TSET_ANSI : IDC_TSET_TTY);
  // Any stored width other than 80 shows as 132, so a value of 100 would become 132 after OK
  // outside a session.
  CheckRadioButton(hDlg, IDC_TSET_WIDTH80, IDC_TSET_WIDTH132,
                   nTermLineWidth == 80 ? IDC_TSET_WIDTH80 : IDC_TSET_WIDTH132);
  SetDlgULong(hDlg, IDC_TSET_BUFFERSIZE, (DWORD)nTermBufferSize);
  EnableWindow(GetDlgItem(hDlg, IDC_TSET_BUFFERSIZE), !fInSession);
  EnableWindow(GetDlgItem(hDlg, IDC_TSET_BUFFERLABEL), !fInSession);
}

static void TerminalSettingsOk(HWND hDlg) {
  // Under a session the field is disabled and not read, so wSize keeps the current size. Otherwise
  // a rejected entry returns before any setting has changed, and the dialog stays open.
  WORD wSize = (WORD)nTermBufferSize;
  if (!fInSession && !GetDlgInt(hDlg, IDC_TSET_BUFFERSIZE, &wSize, TERM_MIN_LINES, TERM_MAX_LINES)) return;
  BOOL fAnsi = IsDlgButtonChecked(hDlg, IDC_TSET_ANSI) != 0;
  int nWidth = IsDlgButtonChecked(hDlg, IDC_TSET_WIDTH80) ? 80 : 132;
  BOOL fRebuild = tsTerminal.lpChars != NULL;
  /* Under a connect run the buffers stay: rebuilding them would close the window
     and the port under the running script. */
  if (fRebuild && fInSession) fRebuild = FALSE;
  fTermStripHigh = IsDlgButtonChecked(hDlg, IDC_TSET_STRIPHIGH) != 0;
  fTermLocalEcho = IsDlgButtonChecked(hDlg, IDC_TSET_LOCALECHO) != 0;
  fTermSound = IsDlgButtonChecked(hDlg, IDC_TSET_SOUND) != 0;
  fTermAutowrap = IsDlgButtonChecked(hDlg, IDC_TSET_WRAP) != 0;
  fTermNewline = IsDlgButtonChecked(hDlg, IDC_TSET_NEWLINE) != 0;
  // The screen keeps its own copies of these three flags, so they are updated here even when no
  // rebuild follows.
  tsTerminal.fSound = fTermSound;
  tsTerminal.fAutowrap = fTermAutowrap;
  tsTerminal.fNewline = fTermNewline;
  // Size and width describe the buffers, so a session keeps the old values and a width picked
  // meanwhile is dropped.
  if (!fInSession) {
    nTermBufferSize = wSize;
    nTermLineWidth = nWidth;
  }
  // The globals are set before the rebuild so that it can work from the new values. With buffers
  // present under a session neither branch runs, and fTermAnsi stays as it was.
  if (fRebuild) {
    fTermAnsi = fAnsi;
    RebuildTerminalBuffers();
  } else if (!tsTerminal.lpChars || !fInSession) {
    fTermAnsi = fAnsi;
  }
  WriteTerminalSettings();
  EndDialog(hDlg, 1);
}

static LRESULT TerminalSettingsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  static const UINT aHelp[][2] = {{IDOK, IDS_HT_TS_OK},
                                  {IDCANCEL, IDS_HT_CANCEL},
                                  {IDC_HELPBUTTON, IDS_HT_TS_HELP},
                                  {IDC_TSET_BUFFERSIZE, IDS_HT_TS_BUFFERSIZE},
                                  {IDC_TSET_STRIPHIGH, IDS_HT_TS_STRIPHIGH},
                                  {IDC_TSET_LOCALECHO, IDS_HT_TS_LOCALECHO},
                                  {IDC_TSET_SOUND, IDS_HT_TS_SOUND},
                                  {IDC_TSET_NEWLINE, IDS_HT_TS_NEWLINE},
                                  {IDC_TSET_WRAP, IDS_HT_TS_WRAP},
                                  {IDC_TSET_TTY, IDS_HT_TS_TTY},
                                  {IDC_TSET_ANSI, IDS_HT_TS_ANSI},
                                  {IDC_TSET_WIDTH80, IDS_HT_TS_WIDTH80},
                                  {IDC_TSET_WIDTH132, IDS_HT_TS_WIDTH132}};
  switch (uMsg) {
    case WM_INITDIALOG:
      TerminalSettingsInit(hDlg);
      return TRUE;
    // wParam is looked up as a control id; 0 means the control has no help text.
    case WM_TVDMHELPID:
      for (const auto& a : aHelp)
        if (a[0] == wParam) return a[1];
      return 0;
    case WM_TVDMHELP:
      OpenProgramHelp(hDlg, HELP_TERMINALSETTINGS);
      return 0;
    case WM_COMMAND:
      if (wParam == IDOK)
        TerminalSettingsOk(hDlg);
      else if (wParam == IDCANCEL)
        EndDialog(hDlg, 0);
      else if (wParam == IDC_HELPBUTTON)
        OpenProgramHelp(hDlg, HELP_TERMINALSETTINGS);
      return 0;
    default:
      // Must be set directly before the call, since the next entry into the dialog procedure
      // consumes it.
      fInDefTerminalSettings = TRUE;
      return DefDlgProc(hDlg, uMsg, wParam, lParam);
  }
}

BOOL CALLBACK TerminalSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Returning FALSE tells DefDlgProc to carry out its default action.
  if (fInDefTerminalSettings) {
    fInDefTerminalSettings = FALSE;
    return FALSE;
  }
  LRESULT r = TerminalSettingsHandler(hDlg, uMsg, wParam, lParam);
  // The dialog manager reads this message's result straight from the return value; the others pass
  // theirs through DWL_MSGRESULT, with TRUE meaning handled.
  if (uMsg == WM_INITDIALOG) return (BOOL)r;
  SetWindowLong(hDlg, DWL_MSGRESULT, (LONG)r);
  return TRUE;
}

int TerminalSettingsDialog(HWND hwndOwner) {
  return RunProgramDialog(hwndOwner, IDD_TERMINALSETTINGS, TerminalSettingsDlgProc, 0);
}
