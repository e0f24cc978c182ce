/*
 * Draws bitmaps whose magenta pixels act as transparent, and shifts or enlarges windows by a
 * delta. Both drawing functions first derive a monochrome mask from the magenta pixels, then
 * combine mask and picture with raster operations. The text and background colours of the device
 * contexts steer each conversion between mask and colour, so they must be set before the matching
 * BitBlt.
 */
#include "drawing.h"

namespace {
constexpr DWORD kDSPDxax = 0x00E20746;  // pattern where the source is white
}

void DrawTransparentBitmap(HDC hdc, int x, int y, HBITMAP hbm) {
  BITMAP bm;
  if (!GetObject(hbm, sizeof bm, &bm)) return;
  int w = bm.bmWidth, h = bm.bmHeight;
  HDC src = CreateCompatibleDC(hdc);
  HDC msk = CreateCompatibleDC(hdc);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ oldSrc = SelectObject(src, hbm);
  HGDIOBJ oldMsk = SelectObject(msk, mask);
  // The mask: white where the bitmap is magenta.
  SetBkColor(src, TRANSPARENT_COLOUR);
  BitBlt(msk, 0, 0, w, h, src, 0, 0, SRCCOPY);
  // The bitmap's magenta pixels turn black.
  SetBkColor(src, RGB(0, 0, 0));
  // Mask ones take the background colour and zeros the text colour: black wipes the magenta
  // pixels, white keeps the others.
  SetTextColor(src, RGB(255, 255, 255));
  BitBlt(src, 0, 0, w, h, msk, 0, 0, SRCAND);
  // A hole in the destination, then the bitmap into it.
  COLORREF bk = SetBkColor(hdc, RGB(255, 255, 255));
  COLORREF fg = SetTextColor(hdc, RGB(0, 0, 0));
  // White mask pixels keep the destination and black ones clear it; SRCPAINT then ORs the picture
  // into the cleared area.
  BitBlt(hdc, x, y, w, h, msk, 0, 0, SRCAND);
  BitBlt(hdc, x, y, w, h, src, 0, 0, SRCPAINT);
  SetBkColor(hdc, bk);
  SetTextColor(hdc, fg);
  SelectObject(src, oldSrc);
  SelectObject(msk, oldMsk);
  DeleteObject(mask);
  DeleteDC(src);
  DeleteDC(msk);
}

void DrawTransparentBitmapCell(HDC hdc, int x, int y, int cx, int cy, HBITMAP strip, int index) {
  HDC src = CreateCompatibleDC(hdc);
  HDC msk = CreateCompatibleDC(hdc);
  HDC work = CreateCompatibleDC(hdc);
  HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
  HBITMAP cell = CreateCompatibleBitmap(hdc, cx, cy);
  HGDIOBJ oldSrc = SelectObject(src, strip);
  HGDIOBJ oldMsk = SelectObject(msk, mask);
  HGDIOBJ oldWork = SelectObject(work, cell);
  SetBkColor(src, TRANSPARENT_COLOUR);
  // Cells lie side by side: index 2 with cx 16 starts at x 32.
  BitBlt(msk, 0, 0, cx, cy, src, index * cx, 0, SRCCOPY);
  BitBlt(work, 0, 0, cx, cy, src, index * cx, 0, SRCCOPY);
  HBRUSH brush = CreateSolidBrush(GetBkColor(hdc));
  HGDIOBJ oldBrush = SelectObject(work, brush);
  SetBkColor(work, RGB(255, 255, 255));
  SetTextColor(work, RGB(0, 0, 0));
  // Masked pixels become the brush, which has hdc's background colour; the others keep the cell's
  // picture.
  BitBlt(work, 0, 0, cx, cy, msk, 0, 0, kDSPDxax);
  BitBlt(hdc, x, y, cx, cy, work, 0, 0, SRCCOPY);
  SelectObject(work, oldBrush);
  DeleteObject(brush);
  SelectObject(src, oldSrc);
  SelectObject(msk, oldMsk);
  SelectObject(work, oldWork);
  DeleteObject(mask);
  DeleteObject(cell);
  DeleteDC(src);
  DeleteDC(msk);
  DeleteDC(work);
}

void GrowWindow(HWND hwnd, int dx, int dy) {
  RECT r;
  GetWindowRect(hwnd, &r);
  SetWindowPos(hwnd, 0, 0, 0, r.right - r.left + dx, r.bottom - r.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MoveWindowBy(HWND hwnd, int dx, int dy) {
  RECT r;
  GetWindowRect(hwnd, &r);
  POINT p{r.left, r.top};
  HWND parent = GetParent(hwnd);
  // GetWindowRect gives screen coordinates, but a child is placed in its parent's client
  // coordinates.
  if (parent) ScreenToClient(parent, &p);
  SetWindowPos(hwnd, 0, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
