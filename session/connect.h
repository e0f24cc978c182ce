// The connect run: a connection from end to end (script, line, service dialogue,
// hang-up, the downloaded scratchpads read and the first new message shown), and
// the Terminal command's question.
#pragma once
#include <windows.h>

// Session flags.
#define SF_NONEWMESSAGES 0x0001
#define SF_TERMINAL 0x0002
#define SF_INTERNAL 0x0004
#define SF_MAILONLY 0x0008

// Strings and help contexts of the run.
#define IDS_RECOVERQUESTION 7493
#define IDS_UNCOMPRESSERROR 7500
#define IDS_NOTARCHIVED 7550
#define IDS_CARRIERDROPPED 7599
#define IDS_TIMEDOUT 7600
#define IDS_INTERRUPTED 7601
#define IDS_NOCONNECTION 7602
#define IDS_NONEWMESSAGES 7649
#define IDS_CONFIGINCOMPLETE 7856
#define IDS_CONNECTING 8042
#define IDS_INITIALIZING 8043
#define IDS_CONNECTED 8044
#define IDS_DISCONNECTING 8045
#define IDS_PLEASEWAIT 8046
#define IDS_UNCOMPRESSING 8047
#define IDS_CONNECTEDAT 8048
#define IDS_DISCONNECTED 8049
#define IDS_CONNECTQUESTION 7537
#define HELP_CONNECTQUESTION 402
#define HELP_NONEWMESSAGES 436
#define HELP_CARRIERDROPPED 508
#define HELP_TIMEDOUT 509
#define HELP_INTERRUPTED 510
#define HELP_NOCONNECTION 511
#define HELP_RECOVER 512
#define HELP_UNCOMPRESSERROR 537
#define HELP_NOTARCHIVED 549
#define HELP_CONFIGINCOMPLETE 579

// Add-on events of the run.
#define EV_SESSIONSTART 0
#define EV_SESSIONEND 1

extern DWORD dwSessionConnectTicks; /* tick count when the line came up */

// The run; wFlags are the SF_ flags. lpszScript replaces the phone entry's
// connection script when given. The result is nSessionState at the end.
int RunOnlineSession(HWND hwndParent, LPCSTR lpszScript, WORD wFlags);

// The Terminal command: asks "Connect to Vab ?"; Yes runs a terminal session, No
// writes newmes.scr and opens the terminal on the port without dialling.
void TerminalConnectCommand(HWND hwndParent);

// The frame's commands: Full Connect 2000, Connect and Upload 2114, Connect and Get
// Mail 2140, and Terminal 2047 (TerminalConnectCommand).
LRESULT ConnectCommand(HWND hwndFrame, WORD wId, HWND hwndCtl, WORD wNotify);
LRESULT TerminalCommandRow(HWND hwndFrame, WORD wId, HWND hwndCtl, WORD wNotify);

// A download that is an ARC archive is extracted under its own name (through a
// temporary name, with the Uncompress progress dialog); FALSE when that failed, and
// the archive is then back under its own name. TRUE for a file that is no archive.
BOOL UncompressDownloadFile(HWND hwndParent, LPCSTR lpszFile);
BOOL UncompressWithProgress(HWND hwndParent, LPCSTR lpszArchive, LPCSTR lpszOutput);

// 0 logs "Connected to Vab at %u baud" and notes the time; 1 logs the duration.
void LogConnectTime(WORD wWhat);
// The duration text of a disconnection after dwSeconds ("1 hour 2 minutes ").
void FormatConnectDuration(DWORD dwSeconds, LPSTR lpszOut, size_t cbOut);

// The answer to one of the service's closing questions (the whole question line,
// ending in "y/n)? " or "y/n/q)? "): 'Y' or 'N' for a question known to be safe to
// answer so, 0 for an unknown one (which is then answered no and logged).
char KnownClosingAnswer(LPCSTR lpszQuestion);
// The answer to send to a question of the service: KnownClosingAnswer's, or 'N'
// with an event-log entry for a question it does not know.
char AnswerServiceQuestion(LPCSTR lpszQuestion);

// Waits for a prompt that stands alone at the end of the received line (the text
// since the last line end, leading blanks aside); 0-based index, or -1 once
// nSessionState is set. A first time-out sends CR and waits once more. lpszLine,
// when given, receives the line that matched.
int WaitForLinePrompt(int n, LPCSTR FAR* lpPrompts, LPSTR lpszLine, size_t cbLine);
// The same for texts that end the received line, whatever stands before them.
int WaitForLineEnd(int n, LPCSTR FAR* lpPrompts, LPSTR lpszLine, size_t cbLine);
