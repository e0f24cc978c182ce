// The splitter: a thin black bar that divides its parent into an upper and a
// lower pane. Dragged with the mouse or the arrow keys, it reports the new
// position as a percentage of the parent's client height.
#pragma once

#include <windows.h>

#define VSM_TRACK 1025  // start a drag from the cursor's position
#define VSN_DBLCLK 1    // the high word of the double-click notification
#define SPLITTER_TIMER 57005

BOOL RegisterSplitterClass(HINSTANCE hInstance);
// A visible child at 0, 0 of size 0 (the parent places it); hcur is its cursor.
HWND CreateSplitter(HWND hwndParent, UINT uId, HCURSOR hcur);
LRESULT CALLBACK SplitterWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
