// The status bar: a bar glued to the bottom of its parent with sunken text panes
// ("parts"), or one simple pane across it for menu and button help. And the calls
// the frame makes to create it, lay it out and feed its panes.
#pragma once

#include <windows.h>

#include "shell/controls/bars.h"

#define STB_SETTEXT 1025  // wParam low byte part (0xFF simple), high byte flags
#define STB_GETTEXT 1026  // wParam part, lParam buffer: MAKELONG(length, flags)
#define STB_GETTEXTLENGTH 1027
#define STB_SETPARTS 1028    // wParam count, lParam int16 widths (-1: the rest)
#define STB_SETBORDERS 1029  // lParam int16[3]: horizontal, vertical, gap (-1 default)
#define STB_GETPARTS 1030    // wParam count wanted, lParam int16 right edges
#define STB_GETBORDERS 1031
#define STB_SIMPLE 1033        // wParam non-zero: simple mode
#define STB_SETTEXTCOLOR 1034  // wParam non-zero: repaint now; lParam colour

#define STB_SIMPLEPART 0xFF
#define STB_MAXPARTS 64  // parts beyond are refused

// The double-click notification's high word (low word: part | flags).
#define STN_DBLCLK 1

// Creates the bar hidden as a child of hwndParent (WS_BORDER dropped); part 0 gets
// lpszText. 0 on failure.
HWND CreateStatusBarWindow(WORD wStyleHigh, WORD wStyleLow, LPCSTR lpszText, HWND hwndParent, UINT uId);
LRESULT CALLBACK StatusBarWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// ---- The frame's status bar

#define IDC_STATUSBAR 9003
#define STATUS_PART_TEXT 0
#define STATUS_PART_OUTBASKET 1
#define STATUS_PART_LINE 2
#define STATUS_PART_COLUMN 3
#define STATUS_PART_CLOCK 4

// The frame's bar (id 9003, empty text) in crText and hfont (0: its own font).
HWND CreateStatusBar(HWND hwndFrame, COLORREF crText, HFONT hfont);
// The frame's WM_SIZE: puts the bar at the bottom of a cxClient x cyClient client
// area, sets the five parts for that width and repaints; returns the bar's height
// (0 when hwndStatus is 0 or hidden).
int LayoutStatusBar(HWND hwndStatus, int cxClient, int cyClient);
// Menu and button help: lpszText non-NULL shows it in the simple pane, NULL
// returns to the parts.
void SetStatusMenuHelp(HWND hwndStatus, LPCSTR lpszText);
// The clock pane: while online the time since dwConnectTicks as "hh:mm:ss",
// else lpszTimeOfDay as the caller formatted it.
void UpdateStatusClock(HWND hwndStatus, BOOL fOnline, DWORD dwNowTicks, DWORD dwConnectTicks, LPCSTR lpszTimeOfDay);
// "hh:mm:ss" of a tick count, into a buffer of at least 12 bytes.
void FormatElapsedTicks(DWORD dwTicks, LPSTR lpBuf);
// The text pane gets lpszText (the unread count as the frame words it) and the
// out-basket pane is painted again (it asks its owner through WM_DRAWITEM).
void UpdateOutBasketIndicator(HWND hwndStatus, LPCSTR lpszText);
// For the frame's WM_DRAWITEM from the out-basket pane: hbm centred in the item
// when fQueued.
void DrawOutBasketIndicator(const DRAWITEMSTRUCT* lpdis, HBITMAP hbm, BOOL fQueued);
