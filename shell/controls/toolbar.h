// The frame's tool bar: up to 50 picture buttons that run frame commands, add-on
// utilities or external programs, docked at a side of the frame's client area in
// a strip (tvx_toolslot) or floating in a popup of its own (tvx_toolbar). The
// layout is kept in the private INI file, section "Toolbar".
#pragma once

#include <windows.h>

#define TOOL_MAXSLOTS 50
#define TOOL_CXBUTTON 32
#define TOOL_CYBUTTON 27
#define TOOL_CXGLYPH 24
#define TOOL_CYGLYPH 20
#define TOOL_SEPARATOR 10
#define TOOL_CYSTRIP 36  // top and bottom strips
#define TOOL_CXSTRIP 41  // left and right strips

// Slot types.
#define TOOL_COMMAND 0
#define TOOL_ADDON 1
#define TOOL_PROGRAM 2

// Dock states ("ToolBarLocation").
#define TOOLDOCK_TOP 0
#define TOOLDOCK_BOTTOM 1
#define TOOLDOCK_LEFT 2
#define TOOLDOCK_RIGHT 3
#define TOOLDOCK_FLOAT 4

// The button picture strips, 10 faces of 24 x 20 each; face n is cell n % 10 of
// strip n / 10.
#define IDB_TOOLFACES_FIRST 6307
#define TOOL_FACESTRIPS 12
#define TOOL_SPARECOMMAND 9022
#define TOOL_NOCOMMAND 2094  // a stored command that is dropped on reading

struct TOOLSLOT {
  WORD wType;
  WORD wFace;       // TOOL_COMMAND: face number
  WORD wCommand;    // TOOL_COMMAND: command id, 0 a separator
  LPSTR lpszText;   // TOOL_ADDON: library base name; TOOL_PROGRAM: command line
  HBITMAP hBitmap;  // the picture of add-on and program slots
  WORD wEnabled;
  RECT rcButton;  // in bar coordinates
};

// What the rest of the program gives the bar; any may be NULL.
struct TOOLBARHOOKS {
  // The description of a command, for the status bar (NULL: the frame's
  // menu help string of the command).
  BOOL (*pfnCommandHelp)(UINT uCommand, LPSTR lpBuf, int cbBuf);
  // The description of an add-on utility.
  BOOL (*pfnAddonHelp)(LPCSTR lpszName, LPSTR lpBuf, int cbBuf);
  // Runs an add-on utility's command.
  void (*pfnRunAddon)(HWND hwndFrame, LPCSTR lpszName);
  // Runs an external program; WinExec when NULL.
  void (*pfnRunProgram)(LPCSTR lpszCommandLine);
  // The configuration opens (TRUE: the frame disables its MDI windows and
  // suspends its dialog key filter) or closes (FALSE: it undoes that).
  void (*pfnConfiguring)(BOOL fOpen);
  // The spare button was dropped on the bar: asks which add-on or program it
  // runs, fills *lpSlot and answers TRUE, or FALSE to drop nothing (NULL: the
  // Assign Button dialog, AssignToolButton).
  BOOL (*pfnAssignButton)(HWND hwndOwner, TOOLSLOT* lpSlot);
  // The add-on utilities the Assign Button dialog offers: the library base
  // name of the i-th one, FALSE past the last (NULL: the installed tools that
  // the program's ENUMALLTOOLS reports with a version record).
  BOOL (*pfnEnumAddon)(int i, LPSTR lpszName, int cbName);
};
void SetToolbarHooks(const TOOLBARHOOKS* lpHooks);
// The status bar that shows the buttons' descriptions (0: none).
void SetToolbarStatusBar(HWND hwndStatus);

BOOL RegisterToolbarClasses(HINSTANCE hInstance);
// Loads the face strips from the frame's instance, reads the layout from
// lpszIniFile and creates the strip and the bar hidden.
BOOL LoadToolbar(HWND hwndFrame, LPCSTR lpszIniFile);
// After the add-ons are loaded: the pictures of the add-on slots.
void LoadToolbarButtons(HWND hwndFrame);
// (Re)creates the bar in the current dock state; x or y 0x8000 takes the saved
// position of that state.
HWND CreateToolbar(HWND hwndFrame, int x, int y);
// Writes the layout, deletes surplus "tool%d" keys, frees pictures and strips.
void SaveToolbarSettings(LPCSTR lpszIniFile);
// Every slot with uCommand follows the state; a changed button is redrawn.
int SetToolbarButtonState(UINT uCommand, BOOL fEnabled);
// Shows or hides the strip and the bar (the frame lays out again after it).
void ShowToolbar(BOOL fShow);
BOOL IsToolbarShown(void);
// The frame's WM_SIZE: places the strip along the dock side of *lprcClient and
// takes its room out of it; a floating bar takes none.
void LayoutToolbar(HWND hwndFrame, RECT* lprcClient);
// A 24 x 20 picture for an add-on (its bitmap 6000, when it is loaded) or a
// program (the first icon of its file, read without running it, else the
// standard application icon), on light grey.
HBITMAP MakeToolButtonBitmap(HWND hwnd, int nType, LPCSTR lpszName);

// Editing the bar, as the configuration does it; points in bar coordinates.
// Inserts a copy of *lpSlot (its text copied) before the first slot whose near
// edge lies beyond ptDrop; its index, or -1 when the bar is full.
int ToolbarInsertSlot(const TOOLSLOT* lpSlot, POINT ptDrop);
// Removes slot i and what it holds; a separator then left at the end goes too.
BOOL ToolbarRemoveSlot(int i);
// Slot i pressed at ptStart and dropped at ptDrop inside the bar: moves it,
// puts a separator before it, or removes the separator before it; TRUE when the
// bar changed.
BOOL ToolbarMoveSlot(int i, POINT ptStart, POINT ptDrop);

// The Assign Button dialog (6362): an add-on utility or an external program
// for the spare button. On OK *lpSlot is a TOOL_ADDON or TOOL_PROGRAM slot
// whose text (from malloc) and picture the caller owns.
BOOL AssignToolButton(HWND hwndOwner, TOOLSLOT* lpSlot);
BOOL CALLBACK AssignButtonDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// "C:\\TOOLS\\EXAMPLE.DLL" -> "EXAMPLE": the name an add-on slot keeps.
void ToolbarAddonBaseName(LPCSTR lpszFile, LPSTR lpBuf, int cbBuf);

// The Configure Toolbar dialog (modeless; command 2150): the commands by
// category, dragged onto the bar to add them; while it is open the bar's
// buttons are dragged to move or remove them. Its window, or 0.
HWND ConfigureToolbar(HWND hwndFrame);
HWND ToolbarConfigWindow(void);
// The commands a button may run, by category.
struct TOOLCOMMAND {
  WORD wFace, wCommand;
  WORD wHelp;  // the string that describes it (the menu help), 0 for none
};
int ToolbarCommandCount(void);  // 118
const TOOLCOMMAND* ToolbarCommand(int i);
int ToolbarCategoryCount(void);  // 12
LPCSTR ToolbarCategoryName(int i);
int ToolbarCategoryFirst(int i);  // the index of its first command
int ToolbarCategoryOf(int nCommand);
// The help string id of a command (0 when it has none), and its description:
// from pfnCommandHelp when that gives one, else the frame's string.
UINT ToolbarHelpId(UINT uCommand);
BOOL ToolbarCommandHelp(UINT uCommand, LPSTR lpBuf, int cbBuf);

// The cursor of a drag while configuring: the program's drag cursor over a
// place that takes the drop, else its no-drop cursor (the arrow when the
// program has neither).
HCURSOR ToolbarDragCursor(BOOL fDrop);

// State, for the frame and the tests.
int ToolbarDockState(void);
int ToolbarSlotCount(void);
const TOOLSLOT* ToolbarSlot(int i);
HWND ToolbarWindow(void);
HWND ToolbarStripWindow(void);
// Where a bar dropped at rcDrop (screen) ends: the new dock state for a bar in
// nDock, given the strip's and the MDI client's screen rectangles.
int ToolbarDropState(int nDock, const RECT* lprcDrop, const RECT* lprcStrip, const RECT* lprcClient);
