/*
 * Keeps one shared bitmap for the list glyphs; a failed load leaves the handle 0, so the next call
 * tries again.
 */
#include "views/listicons.h"
#include "msgbase/drawing.h"
#include "msgbase/texts.h"

HBITMAP hbmListIcons;

HBITMAP GetListIcons() {
  if (!hbmListIcons) hbmListIcons = LoadBitmap(hInst, MAKEINTRESOURCE(6167));
  return hbmListIcons;
}

void DrawListIcon(HDC hdc, int x, int y, int nCell) {
  if (HBITMAP bm = GetListIcons()) DrawTransparentBitmapCell(hdc, x, y, 16, 16, bm, nCell);
}
