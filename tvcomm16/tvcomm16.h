/* TVCOMM16.DLL: the program's one serial line, through a receive buffer of its own.
 * Every block it receives for a named window goes to TIVOR's TERMINAL_WRITESTRING. */
#ifndef TVCOMM16_H
#define TVCOMM16_H

#include <windows.h>

#define TVC_RXBUFFER 1024
#define TVC_QUEUE 8192

/* Export ordinals (fixed). */
#define ORD_WEP 1 /* WEP: library exit */
#define ORD_TVC_READBLOCK 2
#define ORD_TVC_ISCTSACTIVE 3
#define ORD_TVC_CLEARINBOUND 4
#define ORD_TVC_READCHAR 5
#define ORD_TVC_WRITESTRING 6
#define ORD_TVC_ISDTRACTIVE 7
#define ORD_TVC_ENABLENOTIFICATIONS 8
#define ORD_TVC_WRITECHAR 10
#define ORD_TVC_COMMIDENTIFY 11
#define ORD_TVC_READCHARTIMED 12
#define ORD_TVC_ISCHARREADY 13
#define ORD_TVC_CLEAROUTBOUND 14
#define ORD_TVC_OPENCONNECTION 15
#define ORD_TVC_COMMNOTIFICATION 16
#define ORD_TVC_CLOSECONNECTION 17

/* What TVCOMM16 imports from TIVOR. */
typedef void(WINAPI* TERMINALWRITESTRINGPROC)(HWND hwnd, LPCSTR lpText, int nLength, BOOL fUpdate);
typedef void(WINAPI* TVCDEBUGTRACEPROC)(LPCSTR lpszText);

WIN_BEGIN_DECLS

WINAPI_EXPORT LPCSTR WINAPI TVC_COMMIDENTIFY(void);
WINAPI_EXPORT int WINAPI TVC_OPENCONNECTION(HWND hwnd, LPCSTR lpszPort, UINT wBaud, BOOL fNotify);
WINAPI_EXPORT int WINAPI TVC_CLOSECONNECTION(HWND hwnd, int idComm);
WINAPI_EXPORT int WINAPI TVC_ENABLENOTIFICATIONS(HWND hwnd, int idComm, BOOL fOn);
WINAPI_EXPORT int WINAPI TVC_WRITECHAR(int idComm, BYTE b, BOOL fWait);
WINAPI_EXPORT int WINAPI TVC_WRITESTRING(int idComm, LPCSTR lpData, int nLength, BOOL fWait);
WINAPI_EXPORT int WINAPI TVC_READCHAR(HWND hwnd, int idComm, LPBYTE lpb);
WINAPI_EXPORT int WINAPI TVC_READBLOCK(HWND hwnd, int idComm, LPBYTE lpBuffer, int nCount);
WINAPI_EXPORT int WINAPI TVC_READCHARTIMED(HWND hwnd, int idComm, LPBYTE lpb, UINT wMilliseconds);
WINAPI_EXPORT int WINAPI TVC_COMMNOTIFICATION(HWND hwnd, int idComm, UINT wNotify);
WINAPI_EXPORT int WINAPI TVC_CLEAROUTBOUND(int idComm);
WINAPI_EXPORT int WINAPI TVC_CLEARINBOUND(int idComm);
WINAPI_EXPORT int WINAPI TVC_ISCHARREADY(int idComm);
WINAPI_EXPORT int WINAPI TVC_ISCTSACTIVE(int idComm);
WINAPI_EXPORT int WINAPI TVC_ISDTRACTIVE(int idComm);

/* For TIVOR's own line code, not an export of the library: puts bytes that a
 * reader took but did not use back in front of the receive buffer, so that the
 * next TVC_READCHAR hands them out first. The number put back: cb, or 0 when
 * they do not fit beside what the buffer still holds. */
int WINAPI TvcUnreadBlock(int idComm, const BYTE FAR* lpData, int cb);

/* For TIVOR's own line code, not an export of the library: what TVC_READCHAR with
 * no window would hand out, a block at a time. Copies up to cbMax bytes from the
 * receive buffer, or when it is empty from the receive queue, and returns how
 * many; 0 when nothing has arrived. */
int WINAPI TvcReadBuffered(int idComm, LPBYTE lpBuffer, int cbMax);

WIN_END_DECLS

#endif
