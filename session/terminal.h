// The terminal window: an MDI child that owns the port while it is open, shows
// what arrives through the emulation and sends what the user types. Its commands,
// its settings and its log.
#pragma once

#include <windows.h>

#include "session/templates.h"
#include "session/termemu.h"

#define TERMINAL_CLASS "tvx_newtermwnd"

/* Commands (WM_COMMAND ids). */
#define IDM_TERM_FULLCONNECT 2000
#define IDM_TERM_COPY 2022
#define IDM_TERM_PASTE 2037
#define IDM_TERM_TERMINAL 2047
#define IDM_TERM_SELECTALL 2053
#define IDM_TERM_CLEAR 2056
#define IDM_TERM_SEND 2057
#define IDM_TERM_HANGUP 2104
#define IDM_TERM_OPENLOG 2123
#define IDM_TERM_PAUSE 2124
#define IDM_TERM_RUNSCRIPT 2138
#define IDM_TERM_SENDMAIL 9002

#define IDS_TERMINAL_CAPTION 7917
#define IDS_CANNOTCONNECT 8056
#define HELP_CANNOTCONNECT 487
#define HELP_TERMINALSETTINGS 222

/* Log states (nLogState). */
#define LOGSTATE_NONE 0
#define LOGSTATE_PAUSED 1
#define LOGSTATE_RECORDING 2

/* The `Terminal` settings. */
extern BOOL fTermNewline;
extern BOOL fTermLocalEcho;
extern BOOL fTermAutowrap;
extern BOOL fTermSound;
extern BOOL fTermStripHigh;
extern BOOL fTermAnsi;
extern int nTermBufferSize;
extern int nTermLineWidth;

extern int idTerminalPort;
extern int nLogState;
extern TERMSCREEN tsTerminal; /* the one terminal's screen */

/* What the terminal takes from the program above it; null members fall back to the
   system colours, the OEM "Terminal" font and doing nothing. */
typedef struct tagTERMINALSHELL {
  void (*GetColours)(COLORREF* lpcrText, COLORREF* lpcrBack);
  HFONT (*GetFont)(void); /* the terminal font; the terminal does not free it */
  /* Open (fSave 0) or save file question; the answer's full path in lpszFile. */
  TEMPLATEFILEPROC ChooseFile;
  void (*Activated)(HWND hwnd, BOOL fActive); /* menu and accelerators of the frame */
  void (*SetSweeper)(BOOL fRun);              /* the background sweeper around transfers */
  void (*EnableFullConnect)(void);            /* after a hang-up outside a connect run */
  void (*ShowHelp)(UINT uContext);
  /* The `terminalwindow` placement: read before creation, written on size and move. */
  BOOL (*GetPlacement)(RECT* lprc, BOOL* lpfMaximized);
  void (*SavePlacement)(HWND hwnd);
} TERMINALSHELL;
void SetTerminalShell(const TERMINALSHELL* lpShell);

BOOL RegisterTerminalClass(HINSTANCE hInstance);
/* Opens the terminal in the MDI client (or brings it up when it is open) with its
   port; the port's comm id, -1 when the port cannot be opened (after the message). */
int OpenTerminalWindow(HWND hwndMDIClient, BOOL fNotify);
void ReadTerminalSettings(void);
void WriteTerminalSettings(void);

WINAPI_EXPORT void WINAPI TERMINAL_WRITESTRING(HWND hwnd, LPCSTR lpText, int nLength, BOOL fUpdate);
void TerminalPutChar(HWND hwnd, BYTE ch);
void SetTerminalAnsiMode(BOOL fOn);

/* The log. The password given is masked in every logged text. */
BOOL OpenTerminalLog(LPCSTR lpszPath);
BOOL CloseTerminalLog(void);
int GetTerminalLogState(void); /* TERMLOG_NONE, TERMLOG_RECORDING or TERMLOG_PAUSED */

/* The commands, as the frame's menus call them; FALSE when the id is not one. */
BOOL TerminalCommand(HWND hwnd, UINT uId);
void TerminalInitMenu(HMENU hMenu);
void TerminalCopy(void);
void TerminalPaste(void);
void TerminalSelectAll(void);
void TerminalClearBuffer(void);
void TerminalSendSelection(void);
void TerminalSendFile(void);
void TerminalReceiveFile(void);
void TerminalHangUp(void);
void TerminalToggleLog(void);
void TerminalPauseLog(void);
void TerminalRunScript(void);
/* The Terminal Settings dialog; 1 after OK. */
int TerminalSettingsDialog(HWND hwndOwner);
BOOL CALLBACK TerminalSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
/* Rebuilds the buffers after a settings change; refused (FALSE) while a connect run
   is on, since the run reads the line through the window. */
BOOL RebuildTerminalBuffers(void);

/* For tests: the selection and the screen position of a cell. */
BOOL TerminalHasSelection(void);
void TerminalSelect(int nColFrom, int nLineFrom, int nColTo, int nLineTo);
int TerminalCharWidth(void);
int TerminalCharHeight(void);
