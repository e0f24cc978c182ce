// Starts a program and waits for it to end while the program's own windows keep
// running: the external communications program of the connect run.
#pragma once
#include <windows.h>

#define RPW_NONOTIFY -1
#define RPW_NOTASK -2
#define RPW_BUSY -3
#define RPW_QUIT -4
#define RPW_NOCLASS -5
#define RPW_NOWINDOW -6
#define RPW_EXECFAILED -32 /* minus WinExec's code */

// The program's exit code (0-255), or one of the RPW_ results.
int16_t RunProgramAndWait(LPCSTR lpszCmdLine, int nCmdShow, HINSTANCE hInstance);

// The task-exit notice; always 0 so that other callbacks see the notice too. Also
// exported to add-ons at ordinal 67.
WIN_BEGIN_DECLS
BOOL WINAPI WINEXECWAITNOTIFYPROC(WORD wID, DWORD dwData);
WIN_END_DECLS
