/*
 * Paints push buttons directly onto the caller's DC: frame, face, bevel, then one glyph cut from a
 * horizontal strip. InitButtonFaces makes two memory DCs and picks the frame and face colours;
 * until it has succeeded, DrawButtonFace returns 0. One DC holds the strip while a button is
 * drawn, the other a monochrome mask used for disabled glyphs.
 */
#include "shell/controls/buttonface.h"

#include "shell/controls/bars.h"

namespace {

constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr DWORD kBrushWhereBlack = 0x00B8074A;  // brush where the source is black, else the target

HDC hdcGlyphs = 0;
HDC hdcMono = 0;
COLORREF crFrame = RGB(0, 0, 0);
COLORREF crFace = RGB(192, 192, 192);

}  // namespace

COLORREF ButtonFaceColor(void) { return crFace; }

BOOL InitButtonFaces(HINSTANCE) {
  // Dropping the old DCs first lets a repeated call start afresh without leaking them.
  FreeButtonFaces();
  hdcGlyphs = CreateCompatibleDC(0);
  hdcMono = CreateCompatibleDC(0);
  if (!hdcGlyphs || !hdcMono) {
    FreeButtonFaces();
    return 0;
  }
  crFrame = GetSysColor(COLOR_WINDOWFRAME);
  HDC screen = GetDC(0);
  int vert = screen ? GetDeviceCaps(screen, VERTRES) : 480;
  if (screen) ReleaseDC(0, screen);
  crFace = vert <= 350 ? RGB(255, 255, 255) : RGB(192, 192, 192);
  return 1;
}

void FreeButtonFaces(void) {
  if (hdcGlyphs) DeleteDC(hdcGlyphs);
  if (hdcMono) DeleteDC(hdcMono);
  hdcGlyphs = hdcMono = 0;
}

BOOL DrawButtonFace(HDC hdc, int x, int y, int cx, int cy, HBITMAP hbmStrip, int cxGlyph, int cyGlyph, int nGlyph,
                    UINT uState) {
  // From 4 pixels up, lengths such as cx - 4 in the bevel cannot go negative.
  if (!hdc || !hbmStrip || !hdcGlyphs || !hdcMono || cx < 4 || cy < 4) return 0;
  const int w = cx - 2, h = cy - 2;
  HBITMAP hbmMask = CreateBitmap(w, h, 1, 1, nullptr);
  if (!hbmMask) return 0;
  int saved = SaveDC(hdc);

  // The frame, corners untouched, and the face.
  BarFill(hdc, x + 1, y, w, 1, crFrame);
  BarFill(hdc, x + 1, y + cy - 1, w, 1, crFrame);
  BarFill(hdc, x, y + 1, 1, h, crFrame);
  BarFill(hdc, x + cx - 1, y + 1, 1, h, crFrame);
  BarFill(hdc, x + 1, y + 1, w, h, crFace);

  const bool pressed = (uState & BFS_PRESSED) != 0;
  if (pressed) {
    BarFill(hdc, x + 1, y + 1, w, 1, kShadow);
    BarFill(hdc, x + 1, y + 1, 1, h, kShadow);
  } else {
    // With cx = 20 the top highlight covers x + 1 to x + 17, leaving the corner at x + 18 to the
    // shadow.
    BarFill(hdc, x + 1, y + 1, cx - 3, 1, kHighlight);
    BarFill(hdc, x + 1, y + 1, 1, cy - 3, kHighlight);
    BarFill(hdc, x + cx - 2, y + 1, 1, h, kShadow);
    BarFill(hdc, x + 1, y + cy - 2, w, 1, kShadow);
    BarFill(hdc, x + cx - 3, y + 2, 1, cy - 4, kShadow);
    BarFill(hdc, x + 2, y + cy - 3, cx - 4, 1, kShadow);
  }

  const int gx = (w - cxGlyph) / 2 + (pressed ? 1 : 0), gy = (h - cyGlyph) / 2 + (pressed ? 1 : 0);
  HGDIOBJ oldGlyphs = SelectObject(hdcGlyphs, hbmStrip);
  if (uState & BFS_GLYPH) {
    if (uState & BFS_DISABLED) {
      // The mask: white where the glyph is face or highlight, black elsewhere.
      HGDIOBJ oldMono = SelectObject(hdcMono, hbmMask);
      PatBlt(hdcMono, 0, 0, w, h, WHITENESS);
      // A colour-to-mono blit turns pixels of the source's background colour white and the rest
      // black, so one pass finds the face pixels and the SRCPAINT pass adds the highlight ones.
      COLORREF oldBk = SetBkColor(hdcGlyphs, crFace);
      BitBlt(hdcMono, gx, gy, cxGlyph, cyGlyph, hdcGlyphs, nGlyph * cxGlyph, 0, SRCCOPY);
      SetBkColor(hdcGlyphs, kHighlight);
      BitBlt(hdcMono, gx, gy, cxGlyph, cyGlyph, hdcGlyphs, nGlyph * cxGlyph, 0, SRCPAINT);
      SetBkColor(hdcGlyphs, oldBk);
      SetTextColor(hdc, RGB(0, 0, 0));
      SetBkColor(hdc, RGB(255, 255, 255));
      HBRUSH hbrLight = CreateSolidBrush(kHighlight), hbrShadow = CreateSolidBrush(kShadow);
      HGDIOBJ oldBrush = SelectObject(hdc, hbrLight);
      // The light copy goes one pixel down and right first; the shadow copy then covers it where
      // they overlap, which gives the embossed look.
      BitBlt(hdc, x + 2, y + 2, w - 1, h - 1, hdcMono, 0, 0, kBrushWhereBlack);
      SelectObject(hdc, hbrShadow);
      BitBlt(hdc, x + 1, y + 1, w, h, hdcMono, 0, 0, kBrushWhereBlack);
      SelectObject(hdc, oldBrush);
      DeleteObject(hbrLight);
      DeleteObject(hbrShadow);
      SelectObject(hdcMono, oldMono);
    } else {
      BitBlt(hdc, x + 1 + gx, y + 1 + gy, cxGlyph, cyGlyph, hdcGlyphs, nGlyph * cxGlyph, 0, SRCCOPY);
    }
  }
  // A bitmap can be in only one DC at a time, so the caller's strip is released here.
  SelectObject(hdcGlyphs, oldGlyphs);
  RestoreDC(hdc, saved);
  DeleteObject(hbmMask);
  return 1;
}
