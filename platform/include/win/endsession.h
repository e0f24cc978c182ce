/* Ending the session: ExitWindows and ExitWindowsExec.
 *
 * Both run the end-session round: WM_QUERYENDSESSION to every top-level window
 * of the session (hidden ones too, top of the Z order first); if one answers
 * FALSE, the windows that had agreed get WM_ENDSESSION(FALSE) and the call
 * returns FALSE. Otherwise every one gets WM_ENDSESSION(TRUE), WM_QUIT is posted
 * so that the program's message loop ends, and ExitWindows returns TRUE.
 * ExitWindowsExec then shuts the platform down and runs the named program in
 * place of this one (no shell; the parameters split at blanks, quotes kept
 * together); it returns FALSE when the program cannot be found or run.
 * The person closing the screen and SIGTERM start the same round. */
#ifndef WIN_ENDSESSION_H
#define WIN_ENDSESSION_H

#include "win/types.h"

WIN_BEGIN_DECLS

#define EW_RESTARTWINDOWS 0x42
#define EW_REBOOTSYSTEM 0x43
#define EW_EXITANDEXECAPP 0x44

WINAPI_EXPORT BOOL WINAPI ExitWindows(DWORD dwReturnCode, UINT wReserved);
WINAPI_EXPORT BOOL WINAPI ExitWindowsExec(LPCSTR lpszExe, LPCSTR lpszParams);

/* Makes SIGTERM start the end-session round (PlatformStart does it). */
WINAPI_EXPORT void PlatformCatchTermination(void);

WIN_END_DECLS

#endif
