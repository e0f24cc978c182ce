// The Event Log dialog (the entries newest first, Save As, Clear, Options) and the
// Event Log Options dialog (which kinds are recorded, and how many entries kept).
//
//   EventLogCommand(hwndFrame);
#pragma once

#include <windows.h>

BOOL CALLBACK EventLogDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK EventLogOptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

BOOL EventLogCommand(HWND hwndOwner);
// 1 when the options were changed.
BOOL EventLogOptionsCommand(HWND hwndOwner);

// The Save As question (title, the "*.log" and "*.*" filters, overwrite prompt):
// 1 and the chosen path, or 0. EventLogSaveName asks it with the common Save As
// dialog; tests put their own answer in its place. While the pointer is null the
// Save As button is disabled.
BOOL EventLogSaveName(HWND hwndOwner, LPCSTR lpszTitle, LPSTR lpszPath, int cbPath);
extern BOOL(FAR* lpfnEventLogSaveName)(HWND hwndOwner, LPCSTR lpszTitle, LPSTR lpszPath, int cbPath);
