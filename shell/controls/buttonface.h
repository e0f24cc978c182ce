// Picture buttons in the 3-D look: a framed face, a glyph from a strip centred on
// it, pressed and embossed-disabled states.
#pragma once

#include <windows.h>

#define BFS_PRESSED 0x0001
#define BFS_GLYPH 0x0002
#define BFS_DISABLED 0x0004

// Prepares the memory device contexts; 1, or 0 when they cannot be made.
BOOL InitButtonFaces(HINSTANCE hInstance);
void FreeButtonFaces(void);
// Draws a button of cx x cy at (x, y) with glyph nGlyph (cxGlyph x cyGlyph) of
// hbmStrip; 1 drawn, 0 without a DC, a strip or the work bitmap.
BOOL DrawButtonFace(HDC hdc, int x, int y, int cx, int cy, HBITMAP hbmStrip, int cxGlyph, int cyGlyph, int nGlyph,
                    UINT uState);
// The face colour: light grey, or white on screens 350 pixels high or less.
COLORREF ButtonFaceColor(void);
