// Window scroll bars (WS_HSCROLL, WS_VSCROLL) and the state of scroll-bar
// controls (SB_CTL keeps its state in the control's own record).
#include <algorithm>

#include "user/state.h"

namespace platform::user {
ScrollState* ScrollOf(HWND hwnd, int bar);
}

using namespace platform::user;

namespace {

// Gives the record that holds one bar's range, position and flags, or null when FindLocal does not
// know the window. A scroll-bar control keeps its state in the window's vscroll member whichever
// way it lies, so SB_CTL must not be passed on to ScrollOf.
ScrollState* Bar(HWND hwnd, int bar) {
  Window* w = FindLocal(hwnd);
  if (!w) return nullptr;
  if (bar == SB_CTL) return &w->vscroll;
  return ScrollOf(hwnd, bar);
}

// A control paints its bar in the client area, so invalidating it is enough. A window's own bars
// lie in the non-client area, which InvalidateRect does not reach, so the frame is drawn with the
// caption kept in its present state.
void Redraw(HWND hwnd, int bar) {
  if (!IsWindowVisible(hwnd)) return;
  if (bar == SB_CTL)
    InvalidateRect(hwnd, nullptr, TRUE);
  else
    DrawNonClient(hwnd, CaptionShownActive(hwnd));
}

// Showing or hiding a bar changes the size of the client area, so the frame must be laid out anew
// while size, place, order and activation stay as they are.
void Reframe(HWND hwnd) {
  SetPos(hwnd, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

extern "C" {

WINAPI_EXPORT int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  ScrollState* s = Bar(hwnd, bar);
  if (!s) return 0;
  int old = s->pos;
  // The range may be reversed, and std::clamp needs its lower bound first: with 100 to 0, a
  // position of 120 is stored as 100.
  s->pos = std::clamp(pos, std::min(s->min, s->max), std::max(s->min, s->max));
  if (redraw && s->pos != old) Redraw(hwnd, bar);
  return old;
}

WINAPI_EXPORT int WINAPI GetScrollPos(HWND hwnd, int bar) {
  ScrollState* s = Bar(hwnd, bar);
  return s ? s->pos : 0;
}

WINAPI_EXPORT void WINAPI SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  ScrollState* s = Bar(hwnd, bar);
  if (!s) return;
  s->min = min;
  s->max = max;
  // The position follows a range that shrinks: 80 in 0 to 100 becomes 50 when the range is set to
  // 0 to 50.
  s->pos = std::clamp(s->pos, std::min(min, max), std::max(min, max));
  // A window's bar with an empty range disappears, as on Windows.
  if (bar != SB_CTL) {
    bool show = min != max;
    // The shown flag and the style bit change together. This path lays out the frame even when
    // redraw is FALSE, because the client area changes size.
    if (show != s->shown) {
      s->shown = show;
      Window* w = FindLocal(hwnd);
      if (w) {
        DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
        if (show)
          w->style |= bit;
        else
          w->style &= ~bit;
      }
      Reframe(hwnd);
      return;
    }
  }
  if (redraw) Redraw(hwnd, bar);
}

WINAPI_EXPORT void WINAPI GetScrollRange(HWND hwnd, int bar, LPINT min, LPINT max) {
  ScrollState* s = Bar(hwnd, bar);
  if (min) *min = s ? s->min : 0;
  if (max) *max = s ? s->max : 0;
}

WINAPI_EXPORT void WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  Window* w = FindLocal(hwnd);
  if (!w) return;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return;
  }
  bool changed = false;
  for (int b : {SB_HORZ, SB_VERT}) {
    if (bar != b && bar != SB_BOTH) continue;
    ScrollState* s = ScrollOf(hwnd, b);
    // Any nonzero BOOL means show, so it is reduced to a bool before the comparison. A bar already
    // in the wanted state causes no new layout.
    if (!s || s->shown == (show != 0)) continue;
    s->shown = show != 0;
    DWORD bit = b == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    if (show)
      w->style |= bit;
    else
      w->style &= ~bit;
    changed = true;
  }
  // With SB_BOTH both bars are updated first, so the frame is laid out once.
  if (changed) Reframe(hwnd);
}

WINAPI_EXPORT BOOL WINAPI EnableScrollBar(HWND hwnd, UINT bar, UINT flags) {
  bool any = false;
  for (int b : {SB_HORZ, SB_VERT, SB_CTL}) {
    // SB_BOTH stands for the window's two bars and leaves out the control's state.
    if (!(UINT(b) == bar || (bar == SB_BOTH && b != SB_CTL))) continue;
    ScrollState* s = Bar(hwnd, b);
    if (!s) continue;
    // Only the two disable bits are compared and kept. The return value tells whether some bar
    // really changed.
    if (s->disabled != (flags & ESB_DISABLE_BOTH)) {
      s->disabled = flags & ESB_DISABLE_BOTH;
      any = true;
      Redraw(hwnd, b);
    }
  }
  return any ? TRUE : FALSE;
}

}  // extern "C"
