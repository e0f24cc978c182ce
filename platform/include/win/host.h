/* What the platform offers beyond the Windows names: starting a session from a
 * host main(), and the switches that tests use. */
#ifndef WIN_HOST_H
#define WIN_HOST_H

#include "win/types.h"

WIN_BEGIN_DECLS

/* Starts the platform session for a program: configuration, drives, the program's
 * module. Returns the program's instance handle, 0 on failure. */
WINAPI_EXPORT HINSTANCE PlatformStart(int argc, char** argv);
/* Ends the session: libraries freed, files closed. */
WINAPI_EXPORT void PlatformShutdown(void);
/* The command line after the program name, as WinMain gets it. */
WINAPI_EXPORT LPSTR PlatformCommandLine(void);
/* Blanks nLength characters of the command line from nStart, in the copy WinMain got
 * and in the process's own arguments (a password given on the command line). */
WINAPI_EXPORT void PlatformHideCommandLine(int nStart, int nLength);

WIN_END_DECLS

#endif
