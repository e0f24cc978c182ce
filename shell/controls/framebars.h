// The frame's WM_SIZE for its bars: the status bar along the bottom, then the
// tool bar's strip along its side; what is left is the MDI client's.
#pragma once

#include <windows.h>

// Lays out hwndStatus (0 or hidden: no room) and the tool bar in a cx x cy
// client area and gives the rectangle left for the MDI client.
void LayoutFrameBars(HWND hwndFrame, HWND hwndStatus, int cx, int cy, RECT* lprcMdiClient);
