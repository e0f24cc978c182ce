/* SHELL: opening files and programs, and the icons of program files.
 *
 * ShellExecute runs nothing through a command interpreter: a program starts as
 * WinExec starts it; a document opens with the program WIN.INI [extensions]
 * names for its extension ("txt=notepad.exe ^.txt"), else with the platform
 * configuration's [shell] open= command (for example xdg-open), the document
 * (its host path) or URL as the command's last argument. */
#ifndef SHELLAPI_H
#define SHELLAPI_H

#include <windows.h>

WIN_BEGIN_DECLS

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31

WINAPI_EXPORT HINSTANCE WINAPI ShellExecute(HWND hwnd, LPCSTR lpszOp, LPCSTR lpszFile, LPCSTR lpszParams,
                                            LPCSTR lpszDir, int fsShowCmd);
WINAPI_EXPORT HINSTANCE WINAPI FindExecutable(LPCSTR lpszFile, LPCSTR lpszDir, LPSTR lpszResult);
/* The icon nIconIndex of a loaded module named by lpszExeFileName (the count
 * of its icons for -1); 1 when the file is no program; 0 when it has none. A
 * module file that is not loaded is not run to find its icons: 0. */
WINAPI_EXPORT HICON WINAPI ExtractIcon(HINSTANCE hInst, LPCSTR lpszExeFileName, UINT nIconIndex);

WIN_END_DECLS

#endif
