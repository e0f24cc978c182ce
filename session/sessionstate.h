// The state of the running online step, shared by the connect run, the script
// interpreter, dialling, transfers and the wait primitives. Every wait loop ends
// as soon as it is non-zero.
#pragma once

#include <windows.h>

extern int nSessionState;

#define SS_RUNNING 0
#define SS_STOPPED 1   /* stopped by the user (or a quit request while pumping) */
#define SS_TIMEOUT 2   /* no byte within the receive time-out */
#define SS_NOCONNECT 3 /* no number answered */
#define SS_SCRIPTERROR 4
#define SS_SCRIPTEND 5 /* a script did not run to its end */
#define SS_CARRIER 6   /* carrier lost */
#define SS_NOMODEM 7   /* modem not ready (CTS low) */
#define SS_PORTERROR 8 /* port or configuration error */
#define SS_NONICK 11   /* no nickname offered */

/* wOnline: 0 idle, 1 connecting or hanging up, 2 connected. */
#define ONLINE_IDLE 0
#define ONLINE_CONNECTING 1
#define ONLINE_CONNECTED 2

extern WORD wOnline;
extern int iConnectedPhone; /* the phone entry that answered (0-2) */
extern int idSessionPort;   /* the port the wait primitives read */
extern HWND hwndTerminal;   /* where received text is shown (0: nowhere) */
extern int nReceiveTimeout; /* seconds; 0 waits without limit */

// An unattended run (fAutoMode) shows no boxes: what a box would have said of a
// failure goes to the event log instead, on one line, so a scheduled connection that
// did not run says why. Does nothing while boxes are shown.
void LogInPlaceOfBox(WORD wKind, LPCSTR lpszText);
