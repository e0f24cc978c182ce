// System metrics and colours, the beep, flashing captions, carets, the
// clipboard and the rectangle helpers.
#include <algorithm>
#include <cstring>
#include <map>

#include "core/clock.h"
#include "user/seam.h"
#include "user/state.h"

namespace platform::user {
namespace {

// The Windows 3.1 default colour scheme.
constexpr COLORREF kDefaultColors[COLOR_ENDCOLORS + 1] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(192, 192, 192),  // background
    RGB(0, 0, 128),      // active caption
    RGB(255, 255, 255),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(255, 255, 255),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
};

// Settings shared by the metrics, colours and SystemParametersInfo. Each brush slot either is 0 or
// holds a brush of the colour with the same index, so whatever changes a colour must also drop its
// brush.
struct SysState {
  // Settings behind the metrics (SystemParametersInfo changes them).
  int border = 3;  // the sizing border; frames are one pixel wider
  int dblWidth = 4, dblHeight = 4;
  int iconSpaceX = 75, iconSpaceY = 75;
  bool beep = true;
  bool iconTitleWrap = true;
  bool menuDropRight = false;
  int keyboardDelay = 1, keyboardSpeed = 31;
  int gridGranularity = 0;
  COLORREF colors[COLOR_ENDCOLORS + 1];
  HBRUSH brushes[COLOR_ENDCOLORS + 1] = {};
  int beeps = 0;
  UINT lastBeep = 0;
  SysState() { memcpy(colors, kDefaultColors, sizeof colors); }
};

// Created on first use, so other static initialisers may call in here without depending on their
// order.
SysState& Y() {
  static SysState s;
  return s;
}

// There is one caret for the whole session. It shows only when hideCount is 0, and drawn tells
// whether its inverted pixels are on the screen at this moment.
struct Caret {
  HWND hwnd = 0;
  HBITMAP bitmap = 0;
  int cx = 0, cy = 0;
  POINT pos{0, 0};
  int hideCount = 1;  // created hidden
  bool drawn = false;
  UINT blink = 500;
};

Caret g_caret;

// Inverting twice restores the pixels, so the same call draws and erases. This holds only if
// position and size are unchanged between the two, so the caret must be erased before either
// changes.
void CaretInvert() {
  Caret& c = g_caret;
  if (!c.hwnd || !&::PatBlt) return;
  HDC hdc = GetDC(c.hwnd);
  if (!hdc) return;
  ::PatBlt(hdc, c.pos.x, c.pos.y, c.cx, c.cy, DSTINVERT);
  ReleaseDC(c.hwnd, hdc);
  // Flipped only after the drawing, so the early returns leave the flag true to the screen.
  c.drawn = !c.drawn;
}

// Each tick turns a visible caret on or off. While it is hidden the timer keeps running without
// effect.
void CaretTimer(HWND, UINT, UINT, DWORD) {
  if (g_caret.hwnd && g_caret.hideCount == 0) CaretInvert();
}

UINT g_blinkTimer = 0;

void CaretStopBlink() {
  if (g_blinkTimer) KillTimer(0, g_blinkTimer);
  g_blinkTimer = 0;
}

// The old timer is stopped first, because a timer without a window gets a new id each time and the
// earlier one would go on ticking beside it.
void CaretStartBlink() {
  CaretStopBlink();
  // The blink is a timer without a window, so it needs no window procedure.
  if (g_caret.hwnd) g_blinkTimer = SetTimer(0, 0, g_caret.blink, CaretTimer);
}

struct ClipEntry {
  HANDLE data = 0;
};

// An entry in formats with data 0 is a promise: the owner makes the data when somebody asks.
// openBy matters only while the clipboard is open, but owner outlasts the close so that it can
// keep those promises.
struct Clipboard {
  HWND openBy = 0;
  bool open = false;
  HWND owner = 0;
  HWND viewer = 0;
  std::map<UINT, ClipEntry> formats;
  std::map<std::string, UINT> names;
  std::map<UINT, std::string> byId;
  UINT nextFormat = 0xC000;
  // Set by emptying or setting data, and read at close to decide whether the viewer is told.
  bool changed = false;
};

Clipboard& C() {
  static Clipboard c;
  return c;
}

// The format decides how a handle is released: bitmaps, palettes and the GDI object range as GDI
// objects, other data as global memory. Owner-display and private formats are left alone, since
// their owner manages them.
void FreeClipData(UINT fmt, HANDLE h) {
  if (!h) return;
  bool gdi =
      fmt == CF_BITMAP || fmt == CF_PALETTE || fmt == CF_DSPBITMAP || (fmt >= CF_GDIOBJFIRST && fmt <= CF_GDIOBJLAST);
  if (gdi) {
    if (&::DeleteObject) ::DeleteObject(h);
  } else if (fmt != CF_OWNERDISPLAY && !(fmt >= CF_PRIVATEFIRST && fmt <= CF_PRIVATELAST)) {
    if (&::GlobalFree) ::GlobalFree(h);
  }
}

}  // namespace

// The caret is taken off before painting. Painted over, it would leave a mark at the next
// inversion, because the pixels beneath would no longer be the ones it inverted.
void CaretPaintBegin(HWND hwnd) {
  if (g_caret.hwnd == hwnd && g_caret.drawn) CaretInvert();
}

// Puts the caret back once painting is done, unless it is hidden.
void CaretPaintEnd(HWND hwnd) {
  if (g_caret.hwnd == hwnd && g_caret.hideCount == 0 && !g_caret.drawn) CaretInvert();
}

// Restores settings, caret and clipboard contents. Registered clipboard format names keep their
// ids.
void ResetSystemForTests() {
  SysState& y = Y();
  {
    // Back to the defaults; brushes of colours that changed are made again when asked.
    SysState fresh;
    for (int i = 0; i <= COLOR_ENDCOLORS; ++i) {
      // A brush whose colour is still the default is carried over, so its handle stays valid; the
      // others are deleted here, before their only record is overwritten.
      if (y.brushes[i] && y.colors[i] == fresh.colors[i])
        fresh.brushes[i] = y.brushes[i];
      else if (y.brushes[i] && &::DeleteObject)
        ::DeleteObject(y.brushes[i]);
    }
    y = fresh;
  }
  g_caret = Caret{};
  g_blinkTimer = 0;
  Clipboard& c = C();
  for (auto& [f, e] : c.formats) FreeClipData(f, e.data);
  c.formats.clear();
  c.open = false;
  c.openBy = c.owner = c.viewer = 0;
}

int BeepCount() { return Y().beeps; }

}  // namespace platform::user

using namespace platform::user;

extern "C" {

WINAPI_EXPORT int WINAPI GetSystemMetrics(int i) {
  int cx = 640, cy = 480;
  // The desktop's right and bottom edges serve as screen width and height, which holds because it
  // starts at 0, 0. Until a desktop exists the answer is 640 by 480.
  if (Window* d = Find(S().desktop)) {
    cx = d->rcWindow.right;
    cy = d->rcWindow.bottom;
  }
  switch (i) {
    case SM_CXSCREEN:
      return cx;
    case SM_CYSCREEN:
      return cy;
    case SM_CXVSCROLL:
      return 17;
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 20;
    case SM_CXBORDER:
      return 1;
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
      return 4;
    case SM_CYDLGFRAME:
      return 4;
    case SM_CYVTHUMB:
      return 17;
    case SM_CXHTHUMB:
      return 17;
    case SM_CXICON:
      return 32;
    case SM_CYICON:
      return 32;
    case SM_CXCURSOR:
      return 32;
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 18;
    case SM_CXFULLSCREEN:
      return cx;
    case SM_CYFULLSCREEN:
      // The screen height less the 20 pixels of a caption.
      return cy - 20;
    case SM_CYKANJIWINDOW:
      return 0;
    case SM_MOUSEPRESENT:
      return 1;
    case SM_CYVSCROLL:
      return 17;
    case SM_CXHSCROLL:
      return 17;
    case SM_DEBUG:
      return 0;
    case SM_CXMIN:
      return 100;
    case SM_CYMIN:
      return 27;
    case SM_CXSIZE:
      return 18;
    case SM_CYSIZE:
      return 18;
    case SM_CXFRAME:
      // The frame is one pixel wider than the setting: the default border of 3 gives 4.
      return Y().border + 1;
    case SM_CYFRAME:
      return Y().border + 1;
    case SM_CXMINTRACK:
      return 100;
    case SM_CYMINTRACK:
      return 27;
    case SM_CXDOUBLECLK:
      return Y().dblWidth;
    case SM_CYDOUBLECLK:
      return Y().dblHeight;
    case SM_CXICONSPACING:
      return Y().iconSpaceX;
    case SM_CYICONSPACING:
      return Y().iconSpaceY;
    case SM_MENUDROPALIGNMENT:
      return Y().menuDropRight ? 1 : 0;
    case SM_SWAPBUTTON:
      return MouseButtonsSwapped() ? 1 : 0;
    case SM_PENWINDOWS:
      return 0;
    case SM_DBCSENABLED:
      return 0;
    default:
      return 0;
  }
}

WINAPI_EXPORT COLORREF WINAPI GetSysColor(int i) {
  if (i < 0 || i > COLOR_ENDCOLORS) return 0;
  return Y().colors[i];
}

// Brushes are made on first request and then shared. Callers must not delete them, nor keep one
// across SetSysColors, which deletes the brush of each colour it sets.
WINAPI_EXPORT HBRUSH WINAPI GetSysColorBrush(int i) {
  if (i < 0 || i > COLOR_ENDCOLORS || !&::CreateSolidBrush) return 0;
  SysState& y = Y();
  if (!y.brushes[i]) y.brushes[i] = ::CreateSolidBrush(y.colors[i]);
  return y.brushes[i];
}

// Colours are all stored before any window is told, so a window that reads several of them sees
// the complete new set. Indexes out of range are skipped, and if none is valid nothing is sent or
// redrawn.
WINAPI_EXPORT void WINAPI SetSysColors(int n, const int FAR* which, const COLORREF FAR* values) {
  if (n <= 0 || !which || !values) return;
  SysState& y = Y();
  bool any = false;
  for (int k = 0; k < n; ++k) {
    int i = which[k];
    if (i < 0 || i > COLOR_ENDCOLORS) continue;
    // Keeps only the three colour bytes: 0x02FF0000 is stored as 0x00FF0000.
    y.colors[i] = values[k] & 0x00FFFFFF;
    if (y.brushes[i] && &::DeleteObject) ::DeleteObject(y.brushes[i]);
    y.brushes[i] = 0;
    any = true;
  }
  if (!any) return;
  Window* d = FindLocal(Desktop());
  // A copy, because windows may be created or destroyed while they handle the message, which would
  // change the list being walked.
  std::vector<HWND> tops = d->children;
  for (HWND h : tops) Send(h, WM_SYSCOLORCHANGE, 0, 0);
  InvalidateRect(0, nullptr, TRUE);
  RedrawWindow(0, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  for (HWND h : tops)
    if (FindLocal(h)) RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Makes no sound: it counts the beep and remembers its kind, and does neither when beeps are
// switched off.
WINAPI_EXPORT void WINAPI MessageBeep(UINT alert) {
  SysState& y = Y();
  if (!y.beep) return;
  y.beeps++;
  y.lastBeep = alert;
}

WINAPI_EXPORT BOOL WINAPI SystemParametersInfo(UINT action, UINT param, void FAR* pv, UINT) {
  SysState& y = Y();
  // Answers a query by writing an int through the caller's pointer; a null pointer makes the query
  // fail.
  auto out = [pv](int v) {
    if (!pv) return FALSE;
    *static_cast<int*>(pv) = v;
    return TRUE;
  };
  auto changed = [] {
    // Frames and spacing changed: every window's frame is laid out anew.
    Window* d = FindLocal(Desktop());
    // Copied for the same reason as in SetSysColors: laying out a frame sends messages that may
    // alter the list.
    std::vector<HWND> tops = d->children;
    for (HWND h : tops)
      SetPos(h, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  switch (action) {
    case SPI_GETBEEP:
      return out(y.beep ? 1 : 0);
    case SPI_SETBEEP:
      y.beep = param != 0;
      return TRUE;
    case SPI_GETBORDER:
      return out(y.border);
    case SPI_SETBORDER:
      // Border widths of 1 to 49 give sizing frames of 2 to 50 pixels.
      if (param < 1 || param > 49) return FALSE;
      y.border = int(param);
      changed();
      return TRUE;
    case SPI_GETKEYBOARDSPEED:
      return out(y.keyboardSpeed);
    case SPI_SETKEYBOARDSPEED:
      // Values above the top speed are cut to 31 and still count as success.
      y.keyboardSpeed = std::min<int>(param, 31);
      return TRUE;
    case SPI_GETKEYBOARDDELAY:
      return out(y.keyboardDelay);
    case SPI_SETKEYBOARDDELAY:
      y.keyboardDelay = std::min<int>(param, 3);
      return TRUE;
    case SPI_ICONHORIZONTALSPACING:
      // One action both reads and writes: with a pointer it reports the spacing, without one it
      // sets it from param. A spacing below 32, the icon width, is refused.
      if (pv) return out(y.iconSpaceX);
      if (param < 32) return FALSE;
      y.iconSpaceX = int(param);
      return TRUE;
    case SPI_ICONVERTICALSPACING:
      if (pv) return out(y.iconSpaceY);
      if (param < 32) return FALSE;
      y.iconSpaceY = int(param);
      return TRUE;
    case SPI_GETICONTITLEWRAP:
      return out(y.iconTitleWrap ? 1 : 0);
    case SPI_SETICONTITLEWRAP:
      y.iconTitleWrap = param != 0;
      return TRUE;
    case SPI_GETMENUDROPALIGNMENT:
      return out(y.menuDropRight ? 1 : 0);
    case SPI_SETMENUDROPALIGNMENT:
      y.menuDropRight = param != 0;
      return TRUE;
    case SPI_SETDOUBLECLKWIDTH:
      y.dblWidth = int(param);
      return TRUE;
    case SPI_SETDOUBLECLKHEIGHT:
      y.dblHeight = int(param);
      return TRUE;
    case SPI_SETDOUBLECLICKTIME:
      SetDoubleClickTime(param);
      return TRUE;
    case SPI_SETMOUSEBUTTONSWAP:
      SwapMouseButton(param != 0);
      return TRUE;
    case SPI_GETGRIDGRANULARITY:
      return out(y.gridGranularity);
    case SPI_SETGRIDGRANULARITY:
      y.gridGranularity = int(param);
      return TRUE;
    default:
      return FALSE;
  }
}

// The caption is drawn active when exactly one of active and flashed is true. For an inactive
// window, the first inverting call returns FALSE and draws it active; the second returns TRUE and
// draws it inactive again. Without invert the caption returns to its true state.
WINAPI_EXPORT BOOL WINAPI FlashWindow(HWND hwnd, BOOL invert) {
  Window* w = FindLocal(hwnd);
  if (!w) return FALSE;
  bool active = S().active == hwnd;
  BOOL was = (w->flashed != active) ? TRUE : FALSE;
  if (invert)
    w->flashed = !w->flashed;
  else
    w->flashed = false;
  if (IsWindowVisible(hwnd)) DrawNonClient(hwnd, active != w->flashed);
  return was;
}

// ---- Carets ----

WINAPI_EXPORT void WINAPI CreateCaret(HWND hwnd, HBITMAP bmp, int cx, int cy) {
  if (!FindLocal(hwnd)) return;
  // The session has a single caret, so a new one takes the place of the old, which must be erased
  // first with its own window and size.
  DestroyCaret();
  Caret& c = g_caret;
  c.hwnd = hwnd;
  c.bitmap = bmp;
  // A size of 0 or less falls back to the border width, 1 pixel.
  c.cx = cx > 0 ? cx : GetSystemMetrics(SM_CXBORDER);
  c.cy = cy > 0 ? cy : GetSystemMetrics(SM_CYBORDER);
  c.hideCount = 1;
  c.drawn = false;
  c.pos = POINT{0, 0};
  CaretStartBlink();
}

WINAPI_EXPORT void WINAPI DestroyCaret(void) {
  Caret& c = g_caret;
  if (!c.hwnd) return;
  // Erased only while its window still exists; a destroyed window has no surface to restore.
  if (c.drawn && FindLocal(c.hwnd)) CaretInvert();
  CaretStopBlink();
  // The blink time is a session setting and must survive the reset of the rest.
  UINT blink = c.blink;
  c = Caret{};
  c.blink = blink;
}

// Hiding counts: two calls need two ShowCaret calls before the caret is seen again. A window of 0
// means whichever window has the caret, and any other window than its owner is ignored.
WINAPI_EXPORT void WINAPI HideCaret(HWND hwnd) {
  Caret& c = g_caret;
  if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return;
  if (c.hideCount == 0 && c.drawn) CaretInvert();
  c.hideCount++;
}

WINAPI_EXPORT void WINAPI ShowCaret(HWND hwnd) {
  Caret& c = g_caret;
  // Extra calls stop at 0, so showing twice does not cancel a later hide.
  if (!c.hwnd || (hwnd && hwnd != c.hwnd) || c.hideCount == 0) return;
  if (--c.hideCount == 0 && !c.drawn) CaretInvert();
}

WINAPI_EXPORT void WINAPI SetCaretPos(int x, int y) {
  Caret& c = g_caret;
  if (!c.hwnd) return;
  bool was = c.drawn;
  // Erase at the old place before the position changes, or the inverted pixels would stay behind.
  if (was) CaretInvert();
  c.pos = POINT{x, y};
  // A visible caret is drawn at its new place at once, even if the blink had it off, so it can be
  // followed while typing.
  if (was || c.hideCount == 0) CaretInvert();
}

WINAPI_EXPORT void WINAPI GetCaretPos(POINT FAR* pt) {
  if (pt) *pt = g_caret.pos;
}

WINAPI_EXPORT void WINAPI SetCaretBlinkTime(UINT ms) {
  // 0 selects the default of 500 ms. The change takes effect at once for an existing caret, by
  // restarting its timer.
  g_caret.blink = ms ? ms : 500;
  if (g_caret.hwnd) CaretStartBlink();
}

WINAPI_EXPORT UINT WINAPI GetCaretBlinkTime(void) { return g_caret.blink; }

// ---- Rectangles ----

WINAPI_EXPORT void WINAPI SetRect(RECT FAR* r, int l, int t, int rr, int b) {
  if (r) *r = RECT{l, t, rr, b};
}

WINAPI_EXPORT void WINAPI SetRectEmpty(RECT FAR* r) {
  if (r) *r = RECT{0, 0, 0, 0};
}

WINAPI_EXPORT void WINAPI CopyRect(RECT FAR* d, const RECT FAR* s) {
  if (d && s) *d = *s;
}

// A null pointer counts as an empty rectangle.
WINAPI_EXPORT BOOL WINAPI IsRectEmpty(const RECT FAR* r) { return !r || RectEmpty(*r); }

WINAPI_EXPORT BOOL WINAPI EqualRect(const RECT FAR* a, const RECT FAR* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

WINAPI_EXPORT BOOL WINAPI IntersectRect(RECT FAR* d, const RECT FAR* a, const RECT FAR* b) {
  if (!d) return FALSE;
  if (!a || !b) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *d = RectIntersect(*a, *b);
  return !RectEmpty(*d);
}

WINAPI_EXPORT BOOL WINAPI UnionRect(RECT FAR* d, const RECT FAR* a, const RECT FAR* b) {
  if (!d) return FALSE;
  // Both sources are copied, so d may be one of them. An empty source such as {5, 5, 5, 9} is
  // replaced by the zero rectangle, so its stray coordinates are not passed on.
  RECT x = a ? *a : RECT{0, 0, 0, 0}, y = b ? *b : RECT{0, 0, 0, 0};
  *d = RectUnion(RectEmpty(x) ? RECT{0, 0, 0, 0} : x, RectEmpty(y) ? RECT{0, 0, 0, 0} : y);
  if (RectEmpty(*d)) *d = RECT{0, 0, 0, 0};
  return !RectEmpty(*d);
}

// Takes {6, 0, 20, 10} from {0, 0, 10, 10} to leave {0, 0, 6, 10}. Taking {3, 0, 6, 10} changes
// nothing, as the rest would be two pieces. If b covers a completely, the result is the zero
// rectangle and FALSE.
WINAPI_EXPORT BOOL WINAPI SubtractRect(RECT FAR* d, const RECT FAR* a, const RECT FAR* b) {
  if (!d || !a) return FALSE;
  RECT r = *a;
  if (b) {
    RECT i = RectIntersect(*a, *b);
    if (!RectEmpty(i)) {
      // Only a cut that spans a whole side shrinks the rectangle.
      if (i.top == r.top && i.bottom == r.bottom) {
        if (i.left == r.left)
          r.left = i.right;
        else if (i.right == r.right)
          r.right = i.left;
      } else if (i.left == r.left && i.right == r.right) {
        if (i.top == r.top)
          r.top = i.bottom;
        else if (i.bottom == r.bottom)
          r.bottom = i.top;
      }
    }
  }
  *d = RectEmpty(r) ? RECT{0, 0, 0, 0} : r;
  return !RectEmpty(*d);
}

WINAPI_EXPORT void WINAPI OffsetRect(RECT FAR* r, int x, int y) {
  if (r) *r = RectOffset(*r, x, y);
}

// Negative amounts shrink, and nothing stops the edges from crossing: {0, 0, 10, 10} by -6 becomes
// {6, 6, 4, 4}.
WINAPI_EXPORT void WINAPI InflateRect(RECT FAR* r, int x, int y) {
  if (!r) return;
  r->left -= x;
  r->right += x;
  r->top -= y;
  r->bottom += y;
}

WINAPI_EXPORT BOOL WINAPI PtInRect(const RECT FAR* r, POINT pt) { return r && RectContains(*r, pt); }

// ---- Clipboard ----

WINAPI_EXPORT BOOL WINAPI OpenClipboard(HWND hwnd) {
  Clipboard& c = C();
  // One opener at a time: a second call fails until CloseClipboard, even from the same window.
  if (c.open) return FALSE;
  if (hwnd && !FindLocal(hwnd)) return FALSE;
  c.open = true;
  c.openBy = hwnd;
  c.changed = false;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI CloseClipboard(void) {
  Clipboard& c = C();
  if (!c.open) return FALSE;
  c.open = false;
  c.openBy = 0;
  // The viewer is told once per session, however many formats were set. The clipboard is already
  // marked closed, so the viewer can open it while handling the message.
  if (c.changed && c.viewer && FindLocal(c.viewer)) Send(c.viewer, WM_DRAWCLIPBOARD, 0, 0);
  c.changed = false;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI EmptyClipboard(void) {
  Clipboard& c = C();
  if (!c.open) return FALSE;
  // The old owner is told while its data still exists. An opener that already owns the clipboard
  // is emptying it itself and gets no message.
  if (c.owner && c.owner != c.openBy && FindLocal(c.owner)) Send(c.owner, WM_DESTROYCLIPBOARD, 0, 0);
  for (auto& [f, e] : c.formats) FreeClipData(f, e.data);
  c.formats.clear();
  // Emptying is what transfers ownership. Opened with window 0, the clipboard ends up without an
  // owner, so nobody can be asked for delayed data.
  c.owner = c.openBy;
  c.changed = true;
  return TRUE;
}

// The clipboard takes over the handle and frees it when the format is replaced or emptied, save
// for the formats FreeClipData leaves alone. Data of 0 promises to render the format on request.
WINAPI_EXPORT HANDLE WINAPI SetClipboardData(UINT fmt, HANDLE data) {
  Clipboard& c = C();
  if (!c.open || !fmt) return 0;
  auto it = c.formats.find(fmt);
  // Setting the same handle again must not free it, since it stays in use.
  if (it != c.formats.end() && it->second.data != data) FreeClipData(fmt, it->second.data);
  c.formats[fmt].data = data;
  c.changed = true;
  // A promise has no handle to return, so 1 stands for success and 0 remains the sign of failure.
  return data ? data : HANDLE(1);
}

// The returned handle still belongs to the clipboard, so the caller must not free it.
WINAPI_EXPORT HANDLE WINAPI GetClipboardData(UINT fmt) {
  Clipboard& c = C();
  if (!c.open) return 0;
  auto it = c.formats.find(fmt);
  if (it == c.formats.end()) return 0;
  if (!it->second.data && c.owner && FindLocal(c.owner)) {
    // Delayed rendering: the owner makes the data now.
    Send(c.owner, WM_RENDERFORMAT, WPARAM(fmt), 0);
    // Looked up again because the owner may have changed or emptied the table while handling the
    // message, leaving the old iterator invalid.
    it = c.formats.find(fmt);
    if (it == c.formats.end()) return 0;
  }
  return it->second.data;
}

WINAPI_EXPORT BOOL WINAPI IsClipboardFormatAvailable(UINT fmt) { return C().formats.count(fmt) ? TRUE : FALSE; }

// Walks the formats in ascending number, not in the order they were set. Start with 0 and pass
// back each answer: with formats 1 and 8 present the calls give 1, 8 and then 0.
WINAPI_EXPORT UINT WINAPI EnumClipboardFormats(UINT fmt) {
  Clipboard& c = C();
  if (!c.open) return 0;
  auto it = fmt ? c.formats.upper_bound(fmt) : c.formats.begin();
  return it == c.formats.end() ? 0 : it->first;
}

WINAPI_EXPORT int WINAPI CountClipboardFormats(void) { return int(C().formats.size()); }

WINAPI_EXPORT HWND WINAPI GetClipboardOwner(void) { return C().owner; }

WINAPI_EXPORT HWND WINAPI GetOpenClipboardWindow(void) { return C().openBy; }

WINAPI_EXPORT UINT WINAPI RegisterClipboardFormat(LPCSTR name) {
  if (!name || !*name) return 0;
  Clipboard& c = C();
  // Names match without regard to case, so two programs that differ only in capitals share an id.
  // The spelling registered first is the one reported back.
  std::string key = Upper(name);
  auto it = c.names.find(key);
  if (it != c.names.end()) return it->second;
  // Ids run from 0xC000 to 0xFFFE; after that only names already known succeed.
  if (c.nextFormat == 0xFFFF) return 0;
  UINT id = c.nextFormat++;
  c.names[key] = id;
  c.byId[id] = name;
  return id;
}

WINAPI_EXPORT int WINAPI GetClipboardFormatName(UINT fmt, LPSTR buf, int cb) {
  if (!buf || cb <= 0) return 0;
  auto it = C().byId.find(fmt);
  if (it == C().byId.end()) return 0;
  // One byte is kept for the terminator: an 8-character name in a 5-byte buffer yields 4
  // characters and the return value 4.
  int n = std::min<int>(int(it->second.size()), cb - 1);
  memcpy(buf, it->second.data(), size_t(n));
  buf[n] = 0;
  return n;
}

// Only the newest viewer is remembered. It receives the previous one as the result and has to pass
// messages on to it. A result of 0 means either no earlier viewer or an unknown window.
WINAPI_EXPORT HWND WINAPI SetClipboardViewer(HWND hwnd) {
  Clipboard& c = C();
  HWND old = c.viewer;
  if (hwnd && !FindLocal(hwnd)) return 0;
  c.viewer = hwnd;
  return old;
}

WINAPI_EXPORT HWND WINAPI GetClipboardViewer(void) { return C().viewer; }

WINAPI_EXPORT BOOL WINAPI ChangeClipboardChain(HWND hwnd, HWND next) {
  Clipboard& c = C();
  if (c.viewer == hwnd) {
    c.viewer = next;
    return TRUE;
  }
  // The window to remove is not the first viewer, so the request goes to the first one, which
  // knows what follows it and can relink or pass the message along.
  if (c.viewer && FindLocal(c.viewer)) return Send(c.viewer, WM_CHANGECBCHAIN, hwnd, MAKELPARAM(next, 0)) != 0;
  return FALSE;
}

}  // extern "C"
