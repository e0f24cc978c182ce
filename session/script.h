// The script language: connection scripts, the generated newmes.scr, include files
// and the user's own scripts run through RunScript against the open port.
#pragma once

#include <windows.h>

#include <cstdint>

// Tokens.
#define TOK_EOL 0
#define TOK_PAUSE 1
#define TOK_PUT 2
#define TOK_WAITFOR 3
#define TOK_STRING 4
#define TOK_NUMBER 5
#define TOK_WORD 6
#define TOK_NAME 7
#define TOK_PASSWORD 8
#define TOK_STATUS 9
#define TOK_DOWNLOAD 10
#define TOK_UPLOAD 11
#define TOK_COPY 12
#define TOK_HEREDOC 13 /* << */
#define TOK_DELETE 14
#define TOK_CLEAR 15
#define TOK_CLOSELOG 16
#define TOK_END 17
#define TOK_HANGUP 18
#define TOK_HOLDLOG 19
#define TOK_OPENLOG 20
#define TOK_REM 21
#define TOK_RESUMELOG 22
#define TOK_INCLUDE 23
#define TOK_SUCCESS 24
#define TOK_OLRINDEX 25
#define TOK_PUTNOCR 26
#define TOK_IF 27
#define TOK_ENDIF 28
#define TOK_LPAREN 29
#define TOK_RPAREN 30
#define TOK_COMMA 31
#define TOK_EQ 32
#define TOK_NE 33
#define TOK_LE 34
#define TOK_GE 35
#define TOK_LT 36
#define TOK_GT 37
#define TOK_NOT 38
#define TOK_BREAK 39
#define TOK_CONTINUE 40
#define TOK_WHILE 41
#define TOK_ENDWHILE 42
#define TOK_LASTERROR 43
#define TOK_RECOVER 44
#define TOK_SET 45
#define TOK_TIMEOUT 46
#define TOK_PLUS 47

#define SCRIPT_STRING_MAX 512
#define SCRIPT_LOOP_MAX 10
#define SCRIPT_INCLUDE_MAX 16
#define SCRIPT_WAITFOR_MAX 10

// Terminal commands the script drives.
#define IDM_TERM_CLEARBUFFER 2056
#define IDM_TERM_LOG 2123
#define IDM_TERM_PAUSELOG 2124

// Log states the terminal reports.
#define TERMLOG_NONE 0
#define TERMLOG_RECORDING 1
#define TERMLOG_PAUSED 2

#define LOG_COMMS_ERROR 0x2002

#define HELP_SCRIPTNOTFOUND 414
#define HELP_SCRIPTERROR 415

extern char szScriptName[144];
extern WORD nScriptLine;
extern char szScriptString[SCRIPT_STRING_MAX + 1];
extern int16_t nScriptNumber;
extern WORD fLastError;
extern char szPassword[40];

int RunScript(int idPort, LPCSTR lpszFile);
int NextScriptToken(void);
int ReadScriptOperand(void);
int EvaluateCondition(void);
int ReadScriptNumber(void);
void ScriptError(LPCSTR lpszFormat, ...) __attribute__((format(printf, 1, 2)));
// fEncode 0: "^X" becomes X - 64, "^^" a caret, a final caret stays; returns the
// decoded length (a "^@" makes a zero byte inside). fEncode 1: control characters
// become "^" and the character plus 64 (the buffer must have room for twice the text).
int EncodeCaretCodes(LPSTR lpsz, BOOL fEncode);
// Puts a line under the tokenizer (for callers that classify a line).
void BeginScriptLine(LPCSTR lpszLine);

// Session status hooks: the connect run and the scripts call them; nothing shows.
HWND OpenSessionStatus(void);
void SetSessionStatusTitle(LPCSTR lpszText);
BOOL CloseSessionStatus(HWND hStatus);

// The terminal window's log.
BOOL OpenTerminalLog(LPCSTR lpszFile);
int GetTerminalLogState(void);
