// The message window's Goto: the dialog asking for a number, and the move to that
// message or the offer to retrieve it.
#include <stdio.h>

#include "msgbase/dlgfield.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "res/msgwnd.h"
#include "views/basedlg.h"
#include "views/msgcmds.h"
#include "views/msgwnd.h"

// Written only when OK accepts a number other than zero; Cancel leaves the earlier value in place.
DWORD dwGotoNumber;

namespace {

// GotoHandler's default call and GotoDlgProc must name this same flag.
BOOL fInDefGoto;

LRESULT GotoHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // Eleven characters are enough for any 32-bit number: the largest, 4294967295, has ten
      // digits.
      SendDlgItemMessage(hDlg, IDC_MW_GOTONUMBER, EM_LIMITTEXT, 11, 0);
      EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
      SetFocus(GetDlgItem(hDlg, IDC_MW_GOTONUMBER));
      // FALSE keeps the focus set above; TRUE would let the dialog manager choose the control.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_MW_GOTONUMBER:
          // The notification code is read from the high word of lParam, where 16-bit Windows puts
          // it.
          if (HIWORD(lParam) == EN_CHANGE)
            EnableWindow(GetDlgItem(hDlg, IDOK), GetWindowTextLength(GetDlgItem(hDlg, IDC_MW_GOTONUMBER)) > 0);
          return 0;
        case IDOK: {
          DWORD n;
          if (!GetDlgLong(hDlg, IDC_MW_GOTONUMBER, &n)) return 0;  // the error box was shown
          if (n == 0) {
            ShowMessageBox(hDlg, 419, LoadText(IDS_MW_NOZERO), MB_OK | MB_ICONEXCLAMATION);
            FocusAndSelect(hDlg, IDC_MW_GOTONUMBER);
            return 0;
          }
          dwGotoNumber = n;
          EndDialog(hDlg, IDOK);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, IDCANCEL);
          return 0;
        case IDC_MW_GOTOHELP:
          WinHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 227);
          return 0;
      }
      break;
  }
  return BaseDlgDefault<&fInDefGoto>(hDlg, uMsg, wParam, lParam);
}

}  // namespace

BOOL CALLBACK GotoDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<GotoHandler, &fInDefGoto>(hDlg, uMsg, wParam, lParam);
}

// GETMSG needs a message to start from. In a mail conference without a current message the search
// starts at the topic's first in chronological order; elsewhere the search is skipped and the
// number goes straight to QueueRetrieveMessage. Mail never reaches that queue: a number not found,
// or an empty topic, ends with the message box.
HMSG GotoMessageNumber(HWND hwnd, HTOPIC hTopic, HMSG hCurrent, DWORD dwNumber) {
  if (!hTopic) return nullptr;
  const BOOL fMail = IsMailConference(CONFERENCEFROMTOPIC(hTopic));
  if (hCurrent || fMail) {
    HMSG start = hCurrent ? hCurrent : GETNEXTMSG(hTopic, nullptr, MO_CHRONOLOGICAL);
    if (HMSG m = start ? GETMSG(start, dwNumber) : nullptr) return m;
    if (fMail) {
      ShowMessageBox(hwnd, 469, LoadText(IDS_MW_NOORIGINAL), MB_OK | MB_ICONEXCLAMATION);
      return nullptr;
    }
  }
  QueueRetrieveMessage(hwnd, hTopic, dwNumber);
  return nullptr;
}
