/*
 * Creates, fills and destroys the dialog that shows a running transfer. TransferStatusOpen makes
 * it and hands it to the message pump, TransferStatusShow updates just the fields flagged as
 * changed, and TransferStatusClose saves its place before destroying it. Control comes back
 * through fTransferCancel alone, which the Stop button sets and the transfer code has to look at.
 * These calls work on hwndOwnDialog, while hwndStatusDlg is the shared handle that
 * SaveStatusDialogPos reads.
 */
#include "transferstatus.h"

#include <cstdio>

#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "res/resource.h"
#include "scratchpad.h"
#include "sessionstate.h"
#include "shell/controls/controls.h"
#include "transferhost.h"

namespace {

// TVDM is bound by ordinal, as the program's import table binds it; no dialog
// when the library is not loaded.
HWND CreateNoFocusDialog(HINSTANCE hInstance, HWND hwndParent, LPCSTR lpszTemplate, DLGPROC lpfnDlg, BOOL fActivate) {
  using CREATENOFOCUS = HWND(WINAPI*)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM, BOOL);
  HMODULE hTvdm = GetModuleHandle("TVDM");
  // Through void (*)(void): the export's own type is restored here.
  auto lpfn =
      hTvdm
          ? reinterpret_cast<CREATENOFOCUS>(reinterpret_cast<void (*)(void)>(GetProcAddress(hTvdm, MAKEINTRESOURCE(9))))
          : nullptr;
  return lpfn ? lpfn(hInstance, hwndParent, lpszTemplate, lpfnDlg, 0, fActivate) : 0;
}

BOOL fInDefTransferStatus = FALSE;  // the procedure's re-entry flag
HWND hwndOwnDialog = 0;             // the dialog TransferStatusOpen made
BOOL fShownSend = FALSE;

// DefDlgProc calls the dialog procedure again for the same message. The flag raised here makes
// that inner call return FALSE, so DefDlgProc goes on to its default handling instead of recursing
// without end.
LRESULT DefTransferStatusProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  fInDefTransferStatus = TRUE;
  return DefDlgProc(hDlg, uMsg, wParam, lParam);
}

LRESULT TransferStatusInit(HWND hDlg) {
  // A stop request left from an earlier transfer would otherwise end this one at once.
  fTransferCancel = 0;
  // 0 is the default handed in for a missing key, so only a place with both coordinates above 0 is
  // restored.
  int x = GetIniInt("Settings", "StatusDialogX", 0);
  int y = GetIniInt("Settings", "StatusDialogY", 0);
  // Otherwise the dialog stays where the template and its owner put it.
  if (x > 0 && y > 0) SetWindowPos(hDlg, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 1;
}

LRESULT TransferStatusHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return TransferStatusInit(hDlg);
    case WM_COMMAND:
      // Stop (and Esc) only ask: the transfer sees the flag and ends itself.
      if (wParam == IDCANCEL) fTransferCancel = 1;
      return 0;
    default:
      return DefTransferStatusProc(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

BOOL CALLBACK TransferStatusDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (fInDefTransferStatus) {
    fInDefTransferStatus = FALSE;
    return FALSE;
  }
  LRESULT r = TransferStatusHandler(hDlg, uMsg, wParam, lParam);
  // For these messages the dialog manager takes the procedure's return value itself as the result.
  // Other results have to go through DWL_MSGRESULT, with TRUE saying that the message was handled.
  switch (uMsg) {
    case WM_CTLCOLOR:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_COMPAREITEM:
    case WM_INITDIALOG:
      return BOOL(r);
    default:
      SetWindowLong(hDlg, DWL_MSGRESULT, r);
      return TRUE;
  }
}

void SaveStatusDialogPos(void) {
  if (!hwndStatusDlg || !IsWindow(hwndStatusDlg)) return;
  RECT rc;
  GetWindowRect(hwndStatusDlg, &rc);
  WriteIniInt("Settings", "StatusDialogX", int16_t(rc.left), szIniFile);
  WriteIniInt("Settings", "StatusDialogY", int16_t(rc.top), szIniFile);
}

void TransferStatusOpen(BOOL fSend) {
  if (hwndOwnDialog) TransferStatusClose();  // one dialog per transfer
  // It takes the focus only from the terminal of the active program.
  HWND hwndActiveChild = hwndMDIClient ? HWND(LOWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0))) : 0;
  // All three must hold: a terminal exists, it is the active MDI child, and the program has the
  // active window. Otherwise a transfer starting in the background would take the focus from where
  // the user is typing.
  BOOL fActivate = hwndTerminal && hwndActiveChild == hwndTerminal && GetActiveWindow() != 0;
  fShownSend = fSend;
  hwndOwnDialog =
      CreateNoFocusDialog(hInst, hwndTerminal, MAKEINTRESOURCE(IDD_TRANSFERSTATUS), TransferStatusDlgProc, fActivate);
  // Set before the test below, so a failed creation leaves 0 here and not a stale handle.
  hwndStatusDlg = hwndOwnDialog;
  if (!hwndOwnDialog) return;
  SendDlgItemMessage(hwndOwnDialog, IDC_TS_GAUGE, GGM_SETSTYLE, GGS_3D, 0);
  TransferSetPumpDialog(hwndOwnDialog);
}

void TransferStatusShow(const TRANSFERSTATUS* lpStatus, UINT wChanged) {
  HWND hDlg = hwndOwnDialog;
  if (!lpStatus || !hDlg || !IsWindow(hDlg)) return;
  char text[64];
  if (wChanged & TSF_CAPTION) {
    char caption[64];
    // The direction kept by TransferStatusOpen picks the caption; szCaption serves only when the
    // string resource cannot be loaded.
    if (!LoadString(hInst, fShownSend ? IDS_ZMODEMSEND : IDS_ZMODEMRECEIVE, caption, sizeof caption))
      std::snprintf(caption, sizeof caption, "%s", lpStatus->szCaption);
    SetWindowText(hDlg, caption);
  }
  if (wChanged & TSF_NAME) SetDlgItemText(hDlg, IDC_TS_FILENAME, lpStatus->szFileName);
  if (wChanged & TSF_SIZE) {
    char size[16];
    SetDlgItemText(hDlg, IDC_TS_FILESIZE, FormatThousands(lpStatus->dwFileSize, size));
  }
  if (wChanged & TSF_CPS) {
    std::snprintf(text, sizeof text, "%lu", (unsigned long)lpStatus->dwCps);
    SetDlgItemText(hDlg, IDC_TS_CPS, text);
  }
  if (wChanged & TSF_TIME) SetDlgItemText(hDlg, IDC_TS_TIME, lpStatus->szTransferTime);
  if (wChanged & TSF_REMAINING) SetDlgItemText(hDlg, IDC_TS_REMAINING, lpStatus->szTimeRemaining);
  if (wChanged & TSF_ERRORS) {
    std::snprintf(text, sizeof text, "%d", lpStatus->nErrors);
    SetDlgItemText(hDlg, IDC_TS_ERRORS, text);
  }
  if (wChanged & TSF_MESSAGE) SetDlgItemText(hDlg, IDC_TS_MESSAGE, lpStatus->szLastMessage);
  if ((wChanged & TSF_GAUGE) && lpStatus->nGauge >= 0)
    SendDlgItemMessage(hDlg, IDC_TS_GAUGE, GGM_SETPOS, WPARAM(lpStatus->nGauge), 0);
}

void TransferStatusClose(void) {
  if (hwndOwnDialog && IsWindow(hwndOwnDialog)) {
    // SaveStatusDialogPos reads hwndStatusDlg, and needs the window to exist still.
    hwndStatusDlg = hwndOwnDialog;
    SaveStatusDialogPos();
    DestroyWindow(hwndOwnDialog);
  }
  // The pump must not keep the handle of a destroyed window. This runs as well when the dialog was
  // already gone.
  TransferSetPumpDialog(0);
  hwndOwnDialog = 0;
  hwndStatusDlg = 0;
}

void TransferStatusSetGauge(HWND hwndGauge, int nPercent) {
  if (hwndGauge && nPercent >= 0) SendMessage(hwndGauge, GGM_SETPOS, WPARAM(nPercent), 0);
}
