// The tab bar: a row of equally wide folder tabs above a 3-D page frame. The
// owner hears of every change the user makes and shows the page itself.
#pragma once

#include <windows.h>

#include "shell/controls/bars.h"

#define TABM_SETTEXT 1025  // wParam low byte tab, high byte flags
#define TABM_GETTEXT 1026
#define TABM_GETTEXTLENGTH 1027
#define TABM_SETTABS 1028  // wParam count (1 to TAB_MAXTABS)
#define TABM_GETTABS 1030  // wParam count wanted, lParam int16 widths
#define TABM_GETCURSEL 1280
#define TABM_SETCURSEL 1281  // no notification

#define TABN_SELCHANGE 0x101
#define TAB_CYSTRIP 22
#define TAB_MAXTABS 64
#define TABF_FOCUS 0x8000

BOOL RegisterTabBarClass(HINSTANCE hInstance);
LRESULT CALLBACK TabBarWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
