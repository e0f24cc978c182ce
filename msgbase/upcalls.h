// What the message base asks of the windows above it: one record, filled by the
// shell at start-up. Each row names what fills it and whether that code is built
// (1) or comes with a later window (0); a member left null does what its row says.
#pragma once

#include <windows.h>

#include "msgbase/check.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"

// X(result, name, parameters, filled by, built, when null)
#define MSGBASE_UPCALLS(X)                                                                                             \
  X(BOOL, RaiseEvent, (int nEvent, LPARAM lValue), "the add-on manager", 1, "no event is raised")                      \
  X(void, SetStatusText, (LPCSTR lpszText), "the frame's status line", 1, "the text is not shown")                     \
  X(int, MessageBox, (HWND hwndOwner, LPCSTR lpszText, UINT uStyle, int nHelp),                                        \
    "the dialog manager's message box with its Help button", 1, "USER's message box is shown")                         \
  X(HWND, FindObjectWindow, (HOBJECT hObject), "the out-basket's editor windows", 1, "no object has a window")         \
  X(BOOL, RepairOptionsDialog, (HWND hwndOwner, REPAIROPTIONS * lpOptions), "the Repair Options dialog", 1,            \
    "the check runs with the default options")                                                                         \
  X(BOOL, CheckProgress, (int nPhase, const CHECKPROGRESS FAR* lpProgress, LPARAM lParam),                             \
    "the check's progress dialog", 1, "the check runs without a display")                                              \
  X(BOOL, AskConvertDatabase, (HWND hwndOwner), "the Convert Database dialog", 1,                                      \
    "the question is asked in a message box")                                                                          \
  X(HWND, OpenProgress, (UINT idTemplate, UINT idText, int nRange), "the progress dialogs", 1, "no progress is shown") \
  X(void, StepProgress, (HWND hDlg, int nPos), "the progress dialogs", 1, "no progress is shown")                      \
  X(void, CloseProgress, (HWND hDlg), "the progress dialogs", 1, "no progress is shown")                               \
  X(HWND, ShowDataDirBillboard, (), "the data directory billboard", 1, "no billboard is shown")                        \
  X(BOOL, AskDosFileName, (HWND hwndOwner, LPCSTR lpszGiven, LPSTR lpszOut, size_t cbOut),                             \
    "the Convert File Name dialog", 1, "the converted name is taken")                                                  \
  X(BOOL, FilterMdiDialogKey, (MSG FAR * lpMsg), "the active MDI dialog's keys", 1,                                    \
    "keys go to the window that has the focus")

struct MSGBASEHOST {
#define MSGBASE_UPCALL_MEMBER(result, name, params, who, built, none) result(FAR* lpfn##name) params;
  MSGBASE_UPCALLS(MSGBASE_UPCALL_MEMBER)
#undef MSGBASE_UPCALL_MEMBER
};

extern MSGBASEHOST MsgbaseHost;
