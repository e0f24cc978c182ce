/* TOOLHELP: the task list and the notices of tasks that end. */
#ifndef TOOLHELP_H
#define TOOLHELP_H

#include "windows.h"

WIN_BEGIN_DECLS

#define MAX_MODULE_NAME 8

typedef struct tagTASKENTRY {
  DWORD dwSize; /* set to sizeof(TASKENTRY) before the first call */
  HTASK hTask;
  HTASK hTaskParent;
  HINSTANCE hInst;
  HMODULE hModule;
  WORD wSS;
  WORD wSP;
  WORD wStackTop;
  WORD wStackMinimum;
  WORD wStackBottom;
  WORD wcEvents;
  HGLOBAL hQueue;
  char szModule[MAX_MODULE_NAME + 1];
  WORD wPSPOffset;
  HANDLE hNext; /* the next task in the list, 0 after the last */
} TASKENTRY, FAR* LPTASKENTRY;

#ifdef __cplusplus
static_assert(sizeof(TASKENTRY) == 40, "TASKENTRY keeps its 40-byte layout");
#endif

/* FALSE when dwSize is wrong or the list has no (further) task. */
WINAPI_EXPORT BOOL TaskFirst(LPTASKENTRY lpte);
WINAPI_EXPORT BOOL TaskNext(LPTASKENTRY lpte);
WINAPI_EXPORT BOOL TaskFindHandle(LPTASKENTRY lpte, HTASK hTask);

/* Notices. */
#define NFY_UNKNOWN 0
#define NFY_LOADSEG 1
#define NFY_FREESEG 2
#define NFY_STARTDLL 3
#define NFY_STARTTASK 4
#define NFY_EXITTASK 5
#define NFY_DELMODULE 6
#define NFY_RIP 7
#define NFY_TASKIN 8
#define NFY_TASKOUT 9
#define NFY_INCHAR 10
#define NFY_OUTSTR 11
#define NFY_LOGERROR 12
#define NFY_LOGPARAMERROR 13

#define NF_NORMAL 0
#define NF_TASKSWITCH 1
#define NF_RIP 2

/* A callback returns nonzero when it took the notice, which then goes to no other. */
typedef BOOL(CALLBACK* LPFNNOTIFYCALLBACK)(WORD wID, DWORD dwData);

/* Registers a callback for a task (0: the current one): it hears NFY_EXITTASK, with
 * the exit code in the low byte of dwData and GetCurrentTask() naming the task that
 * ends, when a task this program started ends. The notices come from the platform's
 * event loop (GetMessage, PeekMessage). One callback per task: FALSE for a second. */
WINAPI_EXPORT BOOL NotifyRegister(HTASK hTask, LPFNNOTIFYCALLBACK lpfn, WORD wFlags);
WINAPI_EXPORT BOOL NotifyUnRegister(HTASK hTask);
#define NotifyUnregister NotifyUnRegister

WIN_END_DECLS

#endif
