// Bitmaps with a transparent colour (magenta), and moving or growing a window by a
// delta.
#pragma once

#include <windows.h>

constexpr COLORREF TRANSPARENT_COLOUR = RGB(255, 0, 255);

// Draws the whole bitmap; magenta pixels leave the destination as it was. The bitmap
// is changed (its magenta pixels become black): callers pass a fresh copy.
void DrawTransparentBitmap(HDC hdc, int x, int y, HBITMAP hbm);
// Draws cell nIndex of a strip of equal cells; magenta pixels take the destination's
// background colour.
void DrawTransparentBitmapCell(HDC hdc, int x, int y, int cx, int cy, HBITMAP hbmStrip, int nIndex);
void GrowWindow(HWND hwnd, int dx, int dy);
void MoveWindowBy(HWND hwnd, int dx, int dy);
