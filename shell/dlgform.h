// The program's dialog procedures come in three pieces: the procedure below with the
// dialog's re-entry flag, the dialog's own handler, and its default call, which sets
// the flag and calls DefDlgProc.
#pragma once

#include <windows.h>

// The procedure's piece: 0 when the default call re-entered, else the handler's
// result as the dialog procedure returns it.
template <LRESULT (*Handler)(HWND, UINT, WPARAM, LPARAM), BOOL* lpfInDefault>
BOOL CALLBACK ThreePieceDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (*lpfInDefault) {
    *lpfInDefault = FALSE;
    return FALSE;
  }
  LRESULT r = Handler(hDlg, uMsg, wParam, lParam);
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

// The default piece.
template <BOOL* lpfInDefault>
LRESULT DefThreePieceProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  *lpfInDefault = TRUE;
  return DefDlgProc(hDlg, uMsg, wParam, lParam);
}
