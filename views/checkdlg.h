// The windows of Check and Repair: the options asked before the check, the Checking
// Database progress with its Stop button, and Building Database while a rebuild
// takes topics back from their files.
//
//   MsgbaseHost.lpfnRepairOptionsDialog = RepairOptionsDialog;
//   MsgbaseHost.lpfnCheckProgress = CheckProgress;
//   CheckDatabaseCommand(hwndFrame);
#pragma once

#include <windows.h>

#include "msgbase/check.h"

BOOL CALLBACK RepairOptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK CheckProgressDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Dialog 6355 over *lpOptions; 0 when cancelled (the options stay as they were).
BOOL RepairOptionsDialog(HWND hwndOwner, REPAIROPTIONS* lpOptions);
// The check's progress: opens its window on the first report, shows where the check
// is and the problems found so far; 0 when Stop was pressed.
BOOL CALLBACK CheckProgress(int nPhase, const CHECKPROGRESS FAR* lpProgress, LPARAM lParam);
// The command: the check with its windows; 1 when problems were found.
BOOL CheckDatabaseCommand(HWND hwndOwner);

// The progress window while a check or a rebuild runs, else 0.
extern HWND hwndCheckProgress;
