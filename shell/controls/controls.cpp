/*
 * Implements three self-painting window classes and a helper that gives menu items a round check
 * mark. State stays with each window: htext keeps its font handle and gauge its position, range
 * and style in window words, while picture reads its bitmap's name from the window text at every
 * paint. The window procedures answer WM_ERASEBKGND with 1 and leave the drawing to their paint
 * functions. A class must be registered before a dialog that names it is created. The check-mark
 * bitmap is shared by the menus and lasts until DeleteRadioCheckBitmap.
 */
#include "shell/controls/controls.h"

#include <cstdio>

namespace {

// ---------------------------------------------------------------- htext

constexpr int kHtextFont = 0;  // window word: the control's own font
constexpr int kMaxText = 512;

// Dialog fonts are bold: the text is drawn in a normal-weight Helv of the same
// character height instead.
HFONT MakeHelvLike(HWND hwnd, HFONT hfontFrom) {
  // A window without a font of its own uses the system font, so its size is the one to match.
  if (!hfontFrom) hfontFrom = HFONT(GetStockObject(SYSTEM_FONT));
  int nHeight = 0;
  if (HDC hdc = GetDC(hwnd)) {
    HGDIOBJ old = SelectObject(hdc, hfontFrom);
    TEXTMETRIC tm{};
    // Height less internal leading is the character height, which CreateFont takes as a negative
    // number: 16 with a leading of 3 gives -13. Without a DC it stays 0, and CreateFont picks a
    // default height.
    if (GetTextMetrics(hdc, &tm)) nHeight = tm.tmHeight - tm.tmInternalLeading;
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
  }
  return CreateFont(-nHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Helv");
}

void SetHtextFont(HWND hwnd, HFONT hfontFrom) {
  // The control owns the font it makes, never the one passed in. The new handle is stored before
  // the old font is deleted, so the window word does not name a dead font.
  HFONT old = HFONT(GetWindowWord(hwnd, kHtextFont));
  SetWindowWord(hwnd, kHtextFont, WORD(MakeHelvLike(hwnd, hfontFrom)));
  if (old) DeleteObject(old);
}

// An alignment value other than those listed counts as left-aligned with word wrap.
UINT HtextFormat(DWORD dwStyle) {
  UINT fmt = DT_EXPANDTABS;
  if (dwStyle & HTS_NOPREFIX) fmt |= DT_NOPREFIX;
  switch (dwStyle & 0x0F) {
    case HTS_CENTER:
      return fmt | DT_CENTER | DT_WORDBREAK;
    case HTS_RIGHT:
      return fmt | DT_RIGHT | DT_WORDBREAK;
    case HTS_LEFTNOWRAP:
      return fmt | DT_LEFT;
    default:
      return fmt | DT_LEFT | DT_WORDBREAK;
  }
}

void PaintHtext(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  HWND parent = GetParent(hwnd);
  // The parent sets the colours and may hand back a brush for the background.
  HBRUSH hbr = parent ? HBRUSH(SendMessage(parent, WM_CTLCOLOR, WPARAM(hdc), MAKELPARAM(hwnd, CTLCOLOR_STATIC))) : 0;
  // WM_ERASEBKGND paints nothing, so without a brush from the parent the old pixels stay under the
  // text.
  if (hbr) FillRect(hdc, &rc, hbr);
  char text[kMaxText + 1];
  // Text beyond 512 characters is cut off.
  int n = GetWindowText(hwnd, text, sizeof text);
  HFONT font = HFONT(GetWindowWord(hwnd, kHtextFont));
  // If the font could not be made, the text is drawn in the DC's own font.
  HGDIOBJ old = font ? SelectObject(hdc, font) : 0;
  SetBkMode(hdc, TRANSPARENT);
  if (n > 0) DrawText(hdc, text, n, &rc, HtextFormat(DWORD(GetWindowLong(hwnd, GWL_STYLE))));
  if (old) SelectObject(hdc, old);
  EndPaint(hwnd, &ps);
}

// ---------------------------------------------------------------- picture

constexpr int kMaxPictureName = 59;
constexpr int NEWTRANSPARENT = 3;  // background mode of devices that blit see-through

// White pixels of the bitmap leave the destination as it is.
void DrawWhiteTransparent(HDC hdc, HBITMAP hbm) {
  BITMAP bm{};
  GetObject(hbm, sizeof bm, &bm);
  HDC hdcSrc = CreateCompatibleDC(hdc);
  if (!hdcSrc) return;
  HGDIOBJ oldSrc = SelectObject(hdcSrc, hbm);
  if (GetDeviceCaps(hdc, CAPS1) & C1_TRANSPARENT) {
    // In this mode the driver skips source pixels that match the destination's background colour,
    // so white must be set as that colour first.
    int oldMode = SetBkMode(hdc, NEWTRANSPARENT);
    COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
    BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, hdcSrc, 0, 0, SRCCOPY);
    SetBkColor(hdc, oldBk);
    SetBkMode(hdc, oldMode);
  } else if (HDC hdcMask = CreateCompatibleDC(hdc)) {
    // Mask white where the picture is white; the picture goes in by XOR, the
    // mask clears the rest of the destination to black, and a second XOR leaves
    // the picture there and the destination where the mask was white.
    HBITMAP hbmMask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(hdcMask, hbmMask);
    // In the blit to the monochrome mask, pixels of the source DC's background colour become
    // white.
    SetBkColor(hdcSrc, RGB(255, 255, 255));
    BitBlt(hdcMask, 0, 0, bm.bmWidth, bm.bmHeight, hdcSrc, 0, 0, SRCCOPY);
    // A monochrome source is drawn in the destination's text and background colours; only pure
    // black and white make the AND below clear or keep all bits.
    COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
    // For picture P and destination D the first step gives D^P. A black mask pixel makes that 0
    // and the last XOR gives P; a white one keeps D^P, and the last XOR gives D again.
    BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, hdcSrc, 0, 0, SRCINVERT);
    BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, hdcMask, 0, 0, SRCAND);
    BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, hdcSrc, 0, 0, SRCINVERT);
    SetTextColor(hdc, oldText);
    SetBkColor(hdc, oldBk);
    SelectObject(hdcMask, oldMask);
    DeleteObject(hbmMask);
    DeleteDC(hdcMask);
  }
  SelectObject(hdcSrc, oldSrc);
  DeleteDC(hdcSrc);
}

void PaintPicture(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  char name[kMaxPictureName + 1];
  // The bitmap belongs to the module that made the control (the program's templates).
  if (GetWindowText(hwnd, name, sizeof name) > 0)
    if (HBITMAP hbm = LoadBitmap(HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE)), name)) {
      DrawWhiteTransparent(hdc, hbm);
      // The bitmap is loaded anew at each paint, so it is released each time too.
      DeleteObject(hbm);
    }
  EndPaint(hwnd, &ps);
}

// ---------------------------------------------------------------- gauge

constexpr WORD kDefaultRange = 100;

// The end coordinate is left out here and in VLine, so right and bottom of a RECT can be passed as
// they are.
void HLine(HDC hdc, int x0, int x1, int y, COLORREF c) {
  for (int x = x0; x < x1; ++x) SetPixel(hdc, x, y, c);
}

void VLine(HDC hdc, int x, int y0, int y1, COLORREF c) {
  for (int y = y0; y < y1; ++y) SetPixel(hdc, x, y, c);
}

// The 2-pixel sunken border: light from the top left, each edge drawn whole so
// that the bottom and right lines take the corners they meet.
void Draw3dBorder(HDC hdc, const RECT& rc) {
  const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  HLine(hdc, l, r, t, RGB(127, 127, 127));
  VLine(hdc, l, t, b, RGB(127, 127, 127));
  HLine(hdc, l + 1, r - 1, t + 1, RGB(0, 0, 0));
  VLine(hdc, l + 1, t + 1, b - 1, RGB(0, 0, 0));
  HLine(hdc, l + 1, r - 1, b - 2, RGB(192, 192, 192));
  VLine(hdc, r - 2, t + 1, b - 1, RGB(192, 192, 192));
  HLine(hdc, l, r, b - 1, RGB(255, 255, 255));
  VLine(hdc, r - 1, t, b, RGB(255, 255, 255));
}

void PaintGauge(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  WORD wPos = GetWindowWord(hwnd, GGW_POS);
  WORD wRange = GetWindowWord(hwnd, GGW_RANGE);
  // Keeps the two divisions below from dividing by zero.
  if (!wRange) wRange = kDefaultRange;
  if (GetWindowWord(hwnd, GGW_STYLE) & GGS_3D) {
    Draw3dBorder(hdc, rc);
    InflateRect(&rc, -2, -2);
  } else {
    FrameRect(hdc, &rc, HBRUSH(GetStockObject(BLACK_BRUSH)));
    InflateRect(&rc, -1, -1);
  }
  if (rc.right > rc.left && rc.bottom > rc.top) {
    const LONG cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    // A position past the range fills the bar but never its border.
    LONG xSplit = rc.left + LONG(DWORD(wPos) * DWORD(cx) / wRange) + 1;
    // With cx = 200, position 25 and range 100 the split lies 51 pixels from the left; position 0
    // still shows one pixel of bar.
    if (xSplit > rc.right) xSplit = rc.right;
    char text[16];
    // The percentage is not capped as the bar is: position 150 of range 100 reads 150%. The
    // largest result, 6553500 with its sign, fits the buffer.
    int n = std::snprintf(text, sizeof text, "%3d%%", int(DWORD(wPos) * 100 / wRange));
    SIZE size{};
    GetTextExtentPoint(hdc, text, n, &size);
    int x = int(rc.left + (cx - size.cx) / 2), y = int(rc.top + (cy - size.cy) / 2);
    const COLORREF crBar = GetSysColor(COLOR_HIGHLIGHT), crText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    RECT rcDone = {rc.left, rc.top, int(xSplit), rc.bottom};
    RECT rcLeft = {int(xSplit), rc.top, rc.right, rc.bottom};
    // The same text is drawn twice at the same origin, each time clipped to one side of the split
    // with the colours swapped, so a digit across the split changes colour midway. ETO_OPAQUE
    // paints the bar and the rest in the same calls, with no separate fill to flicker.
    SetTextColor(hdc, crText);
    SetBkColor(hdc, crBar);
    ExtTextOut(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rcDone, text, UINT(n), nullptr);
    SetTextColor(hdc, crBar);
    SetBkColor(hdc, crText);
    ExtTextOut(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rcLeft, text, UINT(n), nullptr);
  }
  EndPaint(hwnd, &ps);
}

// UpdateWindow sends WM_PAINT at once, so progress shows even while the program is busy and
// fetches no messages.
void RepaintNow(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

}  // namespace

LRESULT CALLBACK HtextWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      HWND parent = GetParent(hwnd);
      // Starts from the parent's font; a later WM_SETFONT replaces it.
      SetHtextFont(hwnd, parent ? HFONT(SendMessage(parent, WM_GETFONT, 0, 0)) : 0);
      return 0;
    }
    case WM_SETFONT:
      SetHtextFont(hwnd, HFONT(wParam));
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETTEXT: {
      // DefWindowProc stores the text, which PaintHtext reads back, so it has to run before the
      // repaint.
      LRESULT r = DefWindowProc(hwnd, uMsg, wParam, lParam);
      RepaintNow(hwnd);
      return r;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintHtext(hwnd);
      return 0;
    case WM_DESTROY:
      if (HFONT font = HFONT(GetWindowWord(hwnd, kHtextFont))) {
        // The word is cleared first, so nothing that follows can pick up the deleted font.
        SetWindowWord(hwnd, kHtextFont, 0);
        DeleteObject(font);
      }
      return 0;
    default:
      return DefWindowProc(hwnd, uMsg, wParam, lParam);
  }
}

LRESULT CALLBACK PictureWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_ERASEBKGND:
      // The parent's pixels are left in place, as they have to show through the white parts of the
      // picture.
      return 1;
    case WM_PAINT:
      PaintPicture(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, uMsg, wParam, lParam);
  }
}

LRESULT CALLBACK GaugeWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      SetWindowWord(hwnd, GGW_POS, 0);
      SetWindowWord(hwnd, GGW_RANGE, kDefaultRange);
      SetWindowWord(hwnd, GGW_STYLE, GGS_3D);
      return 0;
    case GGM_SETPOS:
      SetWindowWord(hwnd, GGW_POS, WORD(wParam));
      RepaintNow(hwnd);
      // The gauge messages go on to DefWindowProc, which supplies the answer 0.
      break;
    case GGM_SETRANGE:
      if (WORD(wParam)) SetWindowWord(hwnd, GGW_RANGE, WORD(wParam));
      RepaintNow(hwnd);
      break;
    case GGM_DELTAPOS:
      // The sum wraps at 16 bits, so a wParam of 0xFFFF steps back by one: 10 + 65535 gives 9.
      SetWindowWord(hwnd, GGW_POS, WORD(GetWindowWord(hwnd, GGW_POS) + WORD(wParam)));
      RepaintNow(hwnd);
      break;
    case GGM_SETSTYLE:
      SetWindowWord(hwnd, GGW_STYLE, WORD(wParam));
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintGauge(hwnd);
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, uMsg, wParam, lParam);
}

namespace {

BOOL RegisterControlClass(HINSTANCE hInstance, LPCSTR lpszName, WNDPROC lpfn, UINT uStyle, int cbExtra) {
  WNDCLASS wc{};
  // CS_GLOBALCLASS lets dialogs of other modules use the class. The redraw bits repaint the whole
  // window on a size change, which centred text and borders need.
  wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW | uStyle;
  wc.lpfnWndProc = lpfn;
  wc.cbWndExtra = cbExtra;
  wc.hInstance = hInstance;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  wc.lpszClassName = lpszName;
  return RegisterClass(&wc) != 0;
}

}  // namespace

BOOL RegisterHtextClass(HINSTANCE hInstance) {
  // Two extra bytes hold the font handle; the gauge's six hold its three words at offsets 0, 2 and
  // 4.
  return RegisterControlClass(hInstance, "htext", HtextWndProc, CS_DBLCLKS, 2);
}

BOOL RegisterPictureClass(HINSTANCE hInstance) {
  return RegisterControlClass(hInstance, "picture", PictureWndProc, CS_DBLCLKS, 0);
}

BOOL RegisterGaugeClass(HINSTANCE hInstance) { return RegisterControlClass(hInstance, "gauge", GaugeWndProc, 0, 6); }

// ---------------------------------------------------------------- radio check mark

HBITMAP hbmRadioCheck = 0;

void CreateRadioCheckBitmap(HMENU hMenu, UINT uFirst, UINT uLast, UINT uChosen) {
  if (!hbmRadioCheck) {
    DWORD dims = GetMenuCheckMarkDimensions();
    int cx = LOWORD(dims), cy = HIWORD(dims);
    HBITMAP hbm = CreateBitmap(cx, cy, 1, 1, nullptr);
    HDC hdc = hbm ? CreateCompatibleDC(0) : 0;
    if (hdc) {
      HGDIOBJ oldBitmap = SelectObject(hdc, hbm);
      // The bitmap starts with undefined bits, so it is cleared to white before the black disc is
      // drawn.
      PatBlt(hdc, 0, 0, cx, cy, WHITENESS);
      HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
      HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
      // A 16 by 16 mark gives a diameter of 8 at x = 5, y = 4. The diameter follows from the width
      // alone, and y centres it in the height.
      int d = 2 * (cx / 4), x = cx / 4 + 1, y = (cy - d) / 2;
      Ellipse(hdc, x, y, x + d, y + d);
      SelectObject(hdc, oldPen);
      SelectObject(hdc, oldBrush);
      SelectObject(hdc, oldBitmap);
      DeleteDC(hdc);
      // Kept only once it is fully drawn. After a failure the handle stays 0, the items show the
      // standard tick, and the next call tries again.
      hbmRadioCheck = hbm;
    } else if (hbm) {
      DeleteObject(hbm);
    }
  }
  for (UINT id = uFirst; id <= uLast; ++id) {
    // The 0 is the unchecked picture, so unchecked items show nothing.
    if (hbmRadioCheck) SetMenuItemBitmaps(hMenu, id, MF_BYCOMMAND, 0, hbmRadioCheck);
    CheckMenuItem(hMenu, id, MF_BYCOMMAND | (id == uChosen ? MF_CHECKED : MF_UNCHECKED));
  }
}

void DeleteRadioCheckBitmap(void) {
  // Menus do not own their check-mark bitmaps, so this must wait until no menu will be drawn with
  // it. Clearing the handle lets CreateRadioCheckBitmap make a new one.
  if (hbmRadioCheck) DeleteObject(hbmRadioCheck);
  hbmRadioCheck = 0;
}
