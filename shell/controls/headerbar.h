// The header bar: column captions over a list whose dividers the user drags with
// the mouse, or moves from the keyboard after the parent starts a keyboard drag.
// Its messages have the status bar's layout, with columns in place of parts.
#pragma once

#include <windows.h>

#include "shell/controls/bars.h"

#define HBM_SETTEXT 1025  // wParam low byte column, high byte flags
#define HBM_GETTEXT 1026
#define HBM_GETTEXTLENGTH 1027
#define HBM_SETCOLUMNS 1028  // wParam count, lParam int16 widths (-1: the rest)
#define HBM_SETBORDERS 1029  // lParam int16[3]: horizontal, vertical, gap (-1: 0)
#define HBM_GETCOLUMNS 1030  // wParam count wanted, lParam int16 widths
#define HBM_GETBORDERS 1031
#define HBM_BEGINKEYDRAG 1281

#define HBM_MAXCOLUMNS 64

// Notification codes (the high word of WM_COMMAND's lParam; low word the divider).
#define HBN_BEGINDRAG 0x101
#define HBN_DIVIDERMOVED 0x102
#define HBN_ENDDRAG 0x103
#define HBN_BEGINKEYDRAG 0x111
#define HBN_ENDKEYDRAG 0x112
#define HBN_DBLCLK 1

// Creates the bar at the top of hwndParent with column 0 captioned lpszText.
HWND CreateHeaderBar(DWORD dwStyle, LPCSTR lpszText, HWND hwndParent, UINT uId);
LRESULT CALLBACK HeaderBarWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
