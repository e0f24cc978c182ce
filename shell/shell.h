// The program's shell: start-up and shut-down, the frame and its command table,
// the MDI child bases, menus and menu help, and the small boxes of the start.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "msgbase/delete.h"
#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "session/commsettings.h"
#include "session/scratchpad.h"

// The help engine's commands.
#ifndef HELP_CONTEXT
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_CONTENTS 0x0003
#define HELP_PARTIALKEY 0x0105
#endif

// ---------------------------------------------------------------- private messages
constexpr UINT WM_SETFRAMEMENU = 1024;
constexpr UINT WM_FRAMESTARTUP = 1026;
constexpr UINT WM_RECREATEWINDOW = 1031;
constexpr UINT WM_HEADERSCHANGED = 1033;
constexpr UINT WM_LINECOLUMN = 1032;
constexpr UINT WM_REPAINTDLG = 1040;
constexpr UINT WM_FINDNEXT = 1045;

constexpr int ID_MDICLIENT = 3244;
constexpr int ID_STATUSBAR = 9003;
constexpr int ID_FIRSTCHILD = 3000;

// ---------------------------------------------------------------- start-up globals
extern char szPassword[40];
extern char szUsenetArea[10];
extern char szDownloadDir[144], szUploadDir[144], szScriptDir[144];
extern int nStartStage;
extern BOOL fOnlyTask, fFirstRun, fClosing, fFrameActive, fPenWindows, fCloseAfterSession, fInSession;
extern BOOL fAutoConnect, fDebugTrace, fStartMinimised, fNextUnread, fReadScratchpads, fUencode, fNewKeys;
extern BOOL fToolbar, fStatusBar, fAutoExpand, fMailFirst, fMsgBeep;
extern int nViewMode, nSplitter, nSweepInterval;
extern HWND hwndStatusBar, hwndActiveChild, hwndModeless, hwndFocusSaved, hwndFindDlg, hwndSplash;
extern HWND hwndLastMsgWnd, hwndQuoteMsgWnd;
extern HMENU hMenuMain, hMenuMessage, hMenuTerminal, hMenuPopups;
extern HACCEL hAccelMain, hAccelTerminal;
extern HBRUSH hbrWindow, hbrWindow2;
extern COLORREF crWindow;
extern HICON hIconTivor;
extern BOOL fStopRequested;
extern UINT uCommDlgHelpMsg;

// The thirteen remembered window placements.
enum PLACEMENTKIND {
  PL_MESSAGE,
  PL_TERMINAL,
  PL_VABHELP,
  PL_RESUME,
  PL_VABLIST,
  PL_ADDRBOOK,
  PL_FILELIST,
  PL_EDIT,
  PL_MAIL,
  PL_FAXMAIL,
  PL_CONFLIST,
  PL_OUTBASKET,
  PL_INDEX,
  PL_COUNT
};
extern WINPLACEMENT aPlacements[PL_COUNT];
extern const char* const aszPlacementKeys[PL_COUNT];

// ---------------------------------------------------------------- command line
struct SWITCHENTRY {
  char szName[8];
  WORD wKind;  // SW_NUMBER, SW_FLAG, SW_TEXT
  void* lpVariable;
  WORD wMax;  // text: the longest value kept
};
constexpr WORD SW_NUMBER = 0, SW_FLAG = 1, SW_TEXT = 2;
extern const SWITCHENTRY aSwitches[14];
// Parses the line into the switch variables, szNickname and szPassword. Unknown
// switches and refused values are kept for LogStartupNotes (the event log is only
// written once the INI file and the data directory are settled).
BOOL ParseCommandLine(LPCSTR lpCmdLine);
// Blanks the password in the line last parsed, so that it does not stay readable
// in the program's copy of its arguments.
void ScrubCommandLine(LPSTR lpCmdLine);
// Writes the notes the command line left to the event log and forgets them.
void LogStartupNotes();
// The number of notes waiting, and the i-th (for tests).
int CountStartupNotes();
LPCSTR GetStartupNote(int i);
void ClearStartupNotes();
// Called after the ini switch named another file: re-reads what depends on it.
extern void(FAR* lpfnIniChanged)();

// ---------------------------------------------------------------- INI helpers
int ReadWindowRect(LPCSTR lpszKey, RECT* lprc);
void WriteWindowRect(LPCSTR lpszKey, const RECT* lprc);
int ReadWindowPlacement(LPCSTR lpszKey, WINPLACEMENT* lpwp);
void WriteWindowPlacement(LPCSTR lpszKey, const WINPLACEMENT* lpwp);
// The frame rectangle from mainwndpos, clamped to a screen of cxScreen x cyScreen;
// CW_USEDEFAULT in all four when the key is absent.
void ReadFrameRect(int cxScreen, int cyScreen, int* x, int* y, int* cx, int* cy);
// 1 when szDir exists; else 0 after resetting szDir to szDefault (see the .cpp for
// the drive that is only out of reach now).
BOOL CheckDirectory(LPSTR szDir, LPCSTR szDefault);
// Reads, checks and (when needed) rewrites the five directories.
void ReadDirectories();
// How many directory keys were rewritten by the last ReadDirectories (tests).
extern int nDirectoryKeysWritten;

// ---------------------------------------------------------------- start and end
BOOL RegisterWindowClasses();
BOOL InitApplication(LPCSTR lpCmdLine, int nCmdShow);
void ShutdownApplication(HWND hwndOwner, BOOL fSave);
// Windows is ending: the shut-down asks nothing.
void NoteEndingSession(BOOL f);
// The second phase of the start, run by the frame from WM_FRAMESTARTUP.
void FrameStartup(HWND hwnd);
// Saves the message base, the out-basket and the settings; 1 when all were saved.
BOOL SaveEverything(HWND hwndOwner, BOOL fAsk);
BOOL OfferFirstConnect(HWND hwndParent);
// Shows a failure of the start in a plain box (no owner, caption "Tivor").
void StartupMessage(UINT uText, LPCSTR lpszArg = nullptr);

// ---------------------------------------------------------------- frame
LRESULT CALLBACK FrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT FrameCommand(HWND hwnd, WORD wId, HWND hwndCtl, WORD wNotify);
void StartSweeper();
void StopSweeper();
// The clock text for a connection of dwSeconds ("%2.2u:%2.2u:%2.2u").
void FormatElapsed(DWORD dwSeconds, LPSTR lpszOut, size_t cbOut);
// The WM_SIZE layout of the frame's bars for a client of W x H.
struct FRAMELAYOUT {
  RECT rcStatus, rcDock, rcClient;  // x, y, cx, cy in left, top, right, bottom
};
void LayoutFrame(int W, int H, int cyStatus, BOOL fShowStatus, BOOL fShowToolbar, int nState, int* cxDock, int* cyDock,
                 FRAMELAYOUT* lpOut);
extern int nToolbarState, cxToolDock, cyToolDock;
extern HWND hwndToolDock, hwndToolFloat;

// ---------------------------------------------------------------- command table
// A window's code runs its command here; non-zero when it ran.
typedef LRESULT(FAR* COMMANDHANDLER)(HWND hwndFrame, WORD wId, HWND hwndCtl, WORD wNotify);
// Fills a command's row; 0 when the id has no row. A null handler empties it.
BOOL SetCommandHandler(WORD idCommand, COMMANDHANDLER lpfn);
COMMANDHANDLER GetCommandHandler(WORD idCommand);
// The name of the window a command waits for, or 0 when the shell runs it itself.
LPCSTR GetCommandWindowName(WORD idCommand);
// Every command id the table knows, in order; count returned.
int GetCommandIds(WORD* lpIds, int nMax);
// "The %s window is not built yet." in a box owned by the frame; returns 1.
LRESULT ShowNotBuilt(HWND hwndOwner, LPCSTR lpszWindow);

// ---------------------------------------------------------------- status line seam
// The status bar's parts and simple text; the bar itself comes with the controls.
void SetStatusText(int nPart, LPCSTR lpszText);
void SetStatusSimple(BOOL fSimple);
LPCSTR GetStatusText(int nPart);  // part 0xFF: the simple text
void SetFrameMenu(HMENU hMenu);   // the frame's menu bar, its window list the second-last popup
BOOL IsStatusSimple();

// ---------------------------------------------------------------- menus
void FillPopupHelpTables();
void ShowMenuHelp(HWND hwndFrame, HMENU hMenu, WORD wId, HMENU hPopup, WORD wFlags);
LRESULT UpdateMenuState(HWND hwndChild, HMENU hMenu);
// Add-on help lines; the add-on manager fills it (0: none).
extern BOOL(FAR* lpfnGetToolHelpText)(WORD wId, LPSTR lpszOut, size_t cbOut);
extern HMENU hMenuUtilities;
extern WORD wNextToolId;

// ---------------------------------------------------------------- MDI bases
LRESULT CALLBACK DefMdiChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
extern "C" LRESULT CALLBACK DEFTIVORMDIDLGPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL MdiDialogKeyFilter(HWND hwndDlg, MSG* lpMsg);
BOOL MdiChildWindowCommand(HWND hwnd, WORD wId);
BOOL MdiDialogEditCommand(HWND hwnd, WORD wId, HWND hwndCtl, WORD wNotify);
// Quote lines for the text (see the .cpp); the lines go through lpfnOut.
void QuoteText(LPCSTR lpszText, int nWrap, BOOL fSkipHeaders, void (*lpfnOut)(LPCSTR lpszLine, void* lpv), void* lpv);
extern BOOL fAutoIndent, fQuoteStop;
// The message window's current message for Quote Message (the message window fills it).
extern HMSG(FAR* lpfnQuoteMessage)(HWND hwndMsgWnd);
// The state bits of a window of messages for the menus (the message window fills it).
extern DWORD(FAR* lpfnMessageWindowState)(HWND hwndChild);
extern int nWordWrap;

// ---------------------------------------------------------------- boxes
void ShowSplash();
void CloseSplash();
extern BOOL fSplashShown;
BOOL CALLBACK AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK LoginDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ProgressDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ConvertNameDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// The drive number of a path for the free-space figure: 1 for A:, 0 the current.
int DriveOfPath(LPCSTR lpszPath);
// Runs the Convert Database question; 1 convert, 0 exit.
BOOL AskConvertDatabase(HWND hwndOwner);
// Progress windows of the database's conversion and renumbering.
HWND OpenConversionProgress(UINT idTemplate, UINT idText, int nRange);
void StepConversionProgress(HWND hDlg, int nPos);
void CloseConversionProgress(HWND hDlg);
// The data-folder billboard while the folders are made.
HWND ShowDataDirBillboard();
// Dialog 6272: asks the user for a DOS name; 1 with the name in lpszOut.
BOOL AskDosFileName(HWND hwndOwner, LPCSTR lpszGiven, LPSTR lpszOut, size_t cbOut);

// ---------------------------------------------------------------- TVDM and help
// TVDM's entries, bound by ordinal when the program starts.
int ShellDialog(HWND hwndOwner, UINT idTemplate, DLGPROC lpfn, LPARAM lParam);
HWND ShellCreateDialog(HWND hwndOwner, UINT idTemplate, DLGPROC lpfn, LPARAM lParam);
BOOL ShellHelp(HWND hwnd, LPCSTR lpszFile, UINT uCommand, DWORD dwData);
// The calls help was asked for while no help engine is there (tests read them).
int CountHelpRequests();
LPCSTR GetHelpRequest(int i);
// The Windows session end asked for (tests; never ends the desktop).
extern int nExitWindowsRequests;
// Ends the Windows session when the program was the only task (the platform's
// ExitWindows once it has one).
void ShellExitWindows();

// ---------------------------------------------------------------- up-calls
void InstallUpcalls();
// The windows built so far fill their rows of the command table, and get what they
// ask of the shell (after the INI and the directories are settled).
void InstallWindowCommands();
void InstallWindowServices();
// The common file dialogs and the conference picker for the windows and the script
// templates.
void InstallFileDialogs();
// The out-basket window and the Conference List, once the base and the out-basket are loaded.
void OpenListWindows();
// The program's message box: TVDM's, with its Help button.
int TvdmMessageBox(HWND hwndOwner, LPCSTR lpszText, UINT uStyle, int nHelp);

// ---------------------------------------------------------------- the program
int ShellMain(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow);
// The start without the loop (tests drive the loop themselves), and one message
// through the loop's chain.
BOOL ShellStart(HINSTANCE hInstance, LPCSTR lpCmdLine, int nCmdShow);
void ServeMessage(MSG* lpMsg);
// Binds TVDM's entries from a loaded library when the module table did not.
BOOL BindTvdm(HMODULE hTvdm);
