// The transfer status dialog: a modeless dialog over the terminal window that
// shows a running transfer's progress and whose Stop button sets fTransferCancel.
// Its screen place is kept in the INI file between transfers.
#pragma once

#include <windows.h>

#include "transfer.h"

BOOL CALLBACK TransferStatusDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Writes the place of hwndStatusDlg as Settings StatusDialogX and StatusDialogY.
void SaveStatusDialogPos(void);

// The program's status display for the transfer code (the TRANSFERHOST members).
// Open creates the dialog (hwndStatusDlg) without taking the focus unless the
// terminal is the active window; Close saves its place and destroys it.
void TransferStatusOpen(BOOL fSend);
void TransferStatusShow(const TRANSFERSTATUS* lpStatus, UINT wChanged);
void TransferStatusClose(void);
// The progress of another long operation on a gauge control.
void TransferStatusSetGauge(HWND hwndGauge, int nPercent);
