// The SCROLLBAR control, and the drawing and notification helpers the standard
// controls share.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "user/controls_internal.h"

namespace platform::user {
struct ScrollState;
ScrollState* ScrollOf(HWND hwnd, int bar);
}  // namespace platform::user

namespace platform::user::ctl {

// The parent gets the control's id in wParam, with the window handle in the low word of lParam and
// the notification code in the high word.
void Notify(HWND hwnd, int code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(hwnd)), MAKELONG(hwnd, WORD(code)));
}

// The parent chooses first, through WM_CTLCOLOR, and may set the text colours on the DC itself.
// Only when there is no parent, or it answers 0, are the system colours set here. The fallback
// brush is the shared system one, so callers must not delete what they receive.
HBRUSH CtlColor(HWND hwnd, HDC hdc, int type) {
  HWND parent = GetParent(hwnd);
  HBRUSH br = 0;
  if (parent) br = HBRUSH(SendMessage(parent, WM_CTLCOLOR, WPARAM(hdc), MAKELONG(hwnd, WORD(type))));
  if (!br) {
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    br = GetSysColorBrush(type == CTLCOLOR_SCROLLBAR ? COLOR_SCROLLBAR : COLOR_WINDOW);
  }
  return br;
}

// Measures on a screen DC. A font of 0 measures whatever font that DC already has selected. Height
// and average width are kept at 1 or more, so callers may divide by them once they have been read.
FontMetrics Measure(HFONT font) {
  FontMetrics m;
  HDC dc = GetDC(0);
  if (!dc) {
    // With no DC to ask, every character counts as 8 wide and the other fields keep their initial
    // values.
    m.widths.fill(8);
    return m;
  }
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  TEXTMETRIC tm{};
  if (GetTextMetrics(dc, &tm)) {
    m.height = std::max<int>(1, tm.tmHeight);
    m.ascent = tm.tmAscent;
    m.aveWidth = std::max<int>(1, tm.tmAveCharWidth);
  }
  int w[256];
  if (GetCharWidth(dc, 0, 255, w)) {
    for (int i = 0; i < 256; ++i) m.widths[size_t(i)] = std::max(0, w[i]);
  } else {
    // If the single widths cannot be read, each character takes the average width.
    m.widths.fill(m.aveWidth);
  }
  // The caller's font must be out of the DC before the DC is released, as the caller may delete it
  // afterwards.
  if (old) SelectObject(dc, old);
  ReleaseDC(0, dc);
  return m;
}

void FillSolid(HDC hdc, const RECT& r, COLORREF c) {
  HBRUSH br = CreateSolidBrush(c);
  FillRect(hdc, &r, br);
  DeleteObject(br);
}

// Light comes from the top left: a raised edge has the highlight above and left, a sunken one has
// the two colours exchanged. The lower and right lines are drawn last and so own the corners they
// share. Anything under 2 pixels in either direction has no room for both lines and is skipped.
void DrawEdge3d(HDC hdc, const RECT& r, bool sunken) {
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  COLORREF tl = GetSysColor(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
  COLORREF br = GetSysColor(sunken ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
  FillSolid(hdc, RECT{r.left, r.top, r.right, r.top + 1}, tl);
  FillSolid(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
  FillSolid(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
  FillSolid(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
}

// The arrow is built from n one-pixel strips, where strip i is 2 * i + 1 long and the strips run
// from the tip to the base. The direction is 0 for up, 1 for down, 2 for left and any other value
// for right.
void DrawArrowButton(HDC hdc, const RECT& r, int dir, bool pressed, bool disabled) {
  FillSolid(hdc, r, GetSysColor(COLOR_BTNFACE));
  FillSolid(hdc, RECT{r.left, r.top, r.right, r.top + 1}, GetSysColor(COLOR_WINDOWFRAME));
  DrawEdge3d(hdc, r, pressed);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A 17 by 17 button gives n = 4, so its strips are 1, 3, 5 and 7 pixels long. The lower limit of
  // 1 keeps a dot visible on tiny buttons.
  int n = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
  // The arrow moves one pixel down and right with the pressed face.
  if (pressed) ++cx, ++cy;
  COLORREF c = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  for (int i = 0; i < n; ++i) {
    switch (dir) {
      case 0:
        FillSolid(hdc, RECT{cx - i, cy - n / 2 + i, cx + i + 1, cy - n / 2 + i + 1}, c);
        break;
      case 1:
        FillSolid(hdc, RECT{cx - i, cy + n / 2 - i, cx + i + 1, cy + n / 2 - i + 1}, c);
        break;
      case 2:
        FillSolid(hdc, RECT{cx - n / 2 + i, cy - i, cx - n / 2 + i + 1, cy + i + 1}, c);
        break;
      default:
        FillSolid(hdc, RECT{cx + n / 2 - i, cy - i, cx + n / 2 - i + 1, cy + i + 1}, c);
        break;
    }
  }
}

// A null string compares as an empty one.
int CompareText(const char* a, const char* b) { return lstrcmpi(a ? a : "", b ? b : ""); }

namespace {
// Upper case of each character of code page 1252, as AnsiUpper gives it.
const std::array<unsigned char, 256>& UpperTable() {
  // Built once, on the first call, so that PrefixMatches needs only a table lookup for each
  // character.
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    char buf[256];
    for (int i = 0; i < 256; ++i) buf[i] = char(i);
    // Conversion starts at index 1, leaving the zero character out, and covers the remaining 255.
    AnsiUpperBuff(buf + 1, 255);
    for (int i = 0; i < 256; ++i) t[size_t(i)] = static_cast<unsigned char>(buf[i]);
    return t;
  }();
  return table;
}
}  // namespace

// Compares without regard to case. An empty or null prefix matches any text, even a null one;
// otherwise a null text or one shorter than the prefix fails.
bool PrefixMatches(const char* prefix, const char* text) {
  if (!prefix || !*prefix) return true;
  if (!text) return false;
  const auto& up = UpperTable();
  for (; *prefix; ++prefix, ++text) {
    if (!*text) return false;
    // The casts keep characters above 127 from becoming negative indexes where char is signed.
    if (up[static_cast<unsigned char>(*prefix)] != up[static_cast<unsigned char>(*text)]) return false;
  }
  return true;
}

}  // namespace platform::user::ctl

using namespace platform::user::ctl;

namespace {

constexpr UINT kRepeatTimer = 0xFFF1;
// Milliseconds: a held button waits 400 before its first repeat, then 50 between repeats.
constexpr UINT kFirstDelay = 400, kRepeatDelay = 50;

enum Part { kNone, kArrowLo, kPageLo, kThumb, kPageHi, kArrowHi };

// The mouse state of one control while a button is held. When pressed is kNone no gesture is in
// progress, and the mouse-move, timer and button-up handlers rely on that.
struct Bar {
  Part pressed = kNone;
  bool inside = false;  // the mouse is over the pressed part
  int trackOffset = 0;  // where in the thumb the mouse took it
  // The position the dragged thumb stands for. It is kept apart from the control's stored
  // position, which a drag leaves alone.
  int trackPos = 0;
  bool tracking = false;
};

// An entry lives from WM_CREATE to WM_NCDESTROY. A std::map keeps references to an entry valid
// while other controls come and go.
std::map<HWND, Bar>& Bars() {
  static std::map<HWND, Bar> m;
  return m;
}

bool Vertical(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

// Client coordinates of the parts for one moment. trackStart, trackEnd and thumbSize are measured
// along the bar, so the same arithmetic serves both orientations.
struct Geometry {
  RECT lo{}, hi{}, thumb{};
  int trackStart = 0, trackEnd = 0, thumbSize = 0;
  bool hasThumb = false;
};

// Computes everything from the current client size, range and position and caches nothing, so a
// call after any change sees the new state.
Geometry Layout(HWND hwnd) {
  Geometry g;
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool v = Vertical(hwnd);
  int len = v ? rc.bottom : rc.right;
  int thick = v ? rc.right : rc.bottom;
  // Arrows are square until the bar gets too short, then they share its length. A bar 17 thick and
  // 100 long has arrows of 17, a thumb of 17 and a track from 17 to 83; one 20 long has arrows of
  // 10 and no thumb.
  int arrow = std::min(thick, len / 2);
  g.thumbSize = std::min(thick, std::max(0, len - 2 * arrow));
  g.trackStart = arrow;
  g.trackEnd = len - arrow;
  int mn = 0, mx = 0;
  GetScrollRange(hwnd, SB_CTL, &mn, &mx);
  int pos = GetScrollPos(hwnd, SB_CTL);
  // An empty range, a disabled window or a track without room leaves only the arrows, and HitPart
  // then reports nothing between them.
  g.hasThumb = mn != mx && g.trackEnd - g.trackStart >= g.thumbSize && g.thumbSize > 0 && IsWindowEnabled(hwnd);
  int span = g.trackEnd - g.trackStart - g.thumbSize;
  // The thumb's start travels over the span, not the whole track. In the 100-pixel bar the span is
  // 83 - 17 - 17 = 49, so position 50 of 0 to 100 starts at 17 + 24 = 41. The product is taken in
  // 64 bits because a wide range times the span could overflow an int.
  int t = g.trackStart + (mx == mn ? 0 : int((long long)(pos - mn) * span / (mx - mn)));
  if (v) {
    g.lo = RECT{0, 0, rc.right, arrow};
    g.hi = RECT{0, len - arrow, rc.right, len};
    g.thumb = RECT{0, t, rc.right, t + g.thumbSize};
  } else {
    g.lo = RECT{0, 0, arrow, rc.bottom};
    g.hi = RECT{len - arrow, 0, len, rc.bottom};
    g.thumb = RECT{t, 0, t + g.thumbSize, rc.bottom};
  }
  return g;
}

// The arrows are tested first, so they work even when there is no thumb. What is left of the bar
// is divided at the thumb's leading edge into the two page areas.
Part HitPart(HWND hwnd, POINT p) {
  Geometry g = Layout(hwnd);
  if (PtInRect(&g.lo, p)) return kArrowLo;
  if (PtInRect(&g.hi, p)) return kArrowHi;
  if (!g.hasThumb) return kNone;
  if (PtInRect(&g.thumb, p)) return kThumb;
  int c = Vertical(hwnd) ? p.y : p.x;
  int t = Vertical(hwnd) ? g.thumb.top : g.thumb.left;
  return c < t ? kPageLo : kPageHi;
}

// Tells the parent what the user did. The control does not move its own position for mouse or
// keys: the parent is expected to answer by setting a new one.
void Send(HWND hwnd, int code, int pos = 0) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, WPARAM(code), MAKELONG(WORD(pos), hwnd));
}

// Vertical and horizontal bars share these codes. The thumb and kNone have no click code and give
// -1.
int PartCode(Part p) {
  switch (p) {
    case kArrowLo:
      return SB_LINEUP;
    case kArrowHi:
      return SB_LINEDOWN;
    case kPageLo:
      return SB_PAGEUP;
    case kPageHi:
      return SB_PAGEDOWN;
    default:
      return -1;
  }
}

// The inverse of the thumb placement in Layout. The offset is where the thumb was grasped, so the
// thumb does not jump to put its edge under the mouse.
int PosFromPoint(HWND hwnd, int coord, int offset) {
  Geometry g = Layout(hwnd);
  int mn = 0, mx = 0;
  GetScrollRange(hwnd, SB_CTL, &mn, &mx);
  int span = g.trackEnd - g.trackStart - g.thumbSize;
  if (span <= 0) return mn;
  // Dragging beyond either end of the track holds the thumb at that end.
  int t = std::clamp(coord - offset - g.trackStart, 0, span);
  // Adding half the span rounds to the nearest position. With a span of 49 and a range of 0 to
  // 100, t = 24 gives (2400 + 24) / 49 = 49, where plain division would give 48.
  return mn + int(((long long)t * (mx - mn) + span / 2) / span);
}

void Paint(HWND hwnd, HDC hdc) {
  Geometry g = Layout(hwnd);
  Bar& b = Bars()[hwnd];
  RECT rc;
  GetClientRect(hwnd, &rc);
  UINT dis = 0;
  bool enabled = IsWindowEnabled(hwnd);
  HBRUSH br = CtlColor(hwnd, hdc, CTLCOLOR_SCROLLBAR);
  FillRect(hdc, &rc, br);
  bool v = Vertical(hwnd);
  (void)dis;
  DrawArrowButton(hdc, g.lo, v ? 0 : 2, b.pressed == kArrowLo && b.inside, !enabled);
  DrawArrowButton(hdc, g.hi, v ? 1 : 3, b.pressed == kArrowHi && b.inside, !enabled);
  if (g.hasThumb) {
    RECT t = g.thumb;
    // During a drag the thumb is drawn from trackPos, so it follows the mouse even if the parent
    // leaves the stored position unchanged until the drag ends.
    if (b.tracking) {
      int mn = 0, mx = 0;
      GetScrollRange(hwnd, SB_CTL, &mn, &mx);
      int span = g.trackEnd - g.trackStart - g.thumbSize;
      int off = g.trackStart + (mx == mn ? 0 : int((long long)(b.trackPos - mn) * span / (mx - mn)));
      if (v)
        t = RECT{0, off, rc.right, off + g.thumbSize};
      else
        t = RECT{off, 0, off + g.thumbSize, rc.bottom};
    }
    FillSolid(hdc, t, GetSysColor(COLOR_BTNFACE));
    DrawEdge3d(hdc, t, false);
  }
  if (b.pressed == kPageLo || b.pressed == kPageHi) {
    // The held page area is shown inverted between the track's end and the thumb. With a thumb at
    // 41 to 58 in a track of 17 to 83, that is 17 to 41 or 58 to 83.
    if (b.inside) {
      RECT r = rc;
      if (b.pressed == kPageLo)
        (v ? r.bottom : r.right) = v ? g.thumb.top : g.thumb.left;
      else
        (v ? r.top : r.left) = v ? g.thumb.bottom : g.thumb.right;
      (v ? r.top : r.left) = std::max(int(v ? r.top : r.left), b.pressed == kPageLo ? g.trackStart : 0);
      if (b.pressed == kPageHi) (v ? r.bottom : r.right) = g.trackEnd;
      InvertRect(hdc, &r);
    }
  }
}

// A press records the part and takes the capture, moves and timer ticks act on that record, and
// release or WM_CANCELMODE clears it. Range and position live in the window's scroll state,
// reached through the SB_CTL calls, while Bars holds only the gesture.
LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      Bars()[hwnd] = Bar{};
      SetScrollRange(hwnd, SB_CTL, 0, 0, FALSE);
      SetScrollPos(hwnd, SB_CTL, 0, FALSE);
      return 0;
    }
    case WM_NCDESTROY:
      Bars().erase(hwnd);
      break;
    case WM_GETDLGCODE:
      return 0x0001 /* DLGC_WANTARROWS */;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) Paint(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The coordinates are signed 16-bit values. While the mouse is captured it can be left of or
      // above the window, and 0xFFFF must be read as -1.
      POINT p{int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp)))};
      Part part = HitPart(hwnd, p);
      if (part == kNone) return 0;
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
      Bar& b = Bars()[hwnd];
      b.pressed = part;
      b.inside = true;
      // Capture keeps moves and the release coming to this window when the mouse leaves it.
      SetCapture(hwnd);
      if (part == kThumb) {
        Geometry g = Layout(hwnd);
        b.tracking = true;
        b.trackPos = GetScrollPos(hwnd, SB_CTL);
        b.trackOffset = Vertical(hwnd) ? p.y - g.thumb.top : p.x - g.thumb.left;
      } else {
        // The first step is sent on the press itself; the timer only supplies the repeats.
        Send(hwnd, PartCode(part));
        SetTimer(hwnd, kRepeatTimer, kFirstDelay, nullptr);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_MOUSEMOVE: {
      auto it = Bars().find(hwnd);
      if (it == Bars().end() || it->second.pressed == kNone) return 0;
      Bar& b = it->second;
      POINT p{int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp)))};
      if (b.tracking) {
        int pos = PosFromPoint(hwnd, Vertical(hwnd) ? p.y : p.x, b.trackOffset);
        if (pos != b.trackPos) {
          b.trackPos = pos;
          // trackPos is stored before the parent is called, so a repaint during the call already
          // shows the new place. Moves that round to the same position send nothing.
          Send(hwnd, SB_THUMBTRACK, pos);
          InvalidateRect(hwnd, nullptr, FALSE);
        }
      } else {
        // Leaving the pressed part lifts it and pauses the repeat; coming back resumes both.
        bool in = HitPart(hwnd, p) == b.pressed;
        if (in != b.inside) {
          b.inside = in;
          InvalidateRect(hwnd, nullptr, FALSE);
        }
      }
      return 0;
    }
    case WM_TIMER: {
      if (wp != kRepeatTimer) break;
      auto it = Bars().find(hwnd);
      if (it == Bars().end() || it->second.pressed == kNone) {
        KillTimer(hwnd, kRepeatTimer);
        return 0;
      }
      // Setting the same timer id again replaces the long first delay with the short one.
      SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
      if (it->second.inside) {
        // A page click repeats only while the thumb has not reached the mouse.
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        Part now = HitPart(hwnd, p);
        if (now == it->second.pressed) Send(hwnd, PartCode(now));
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CANCELMODE: {
      auto it = Bars().find(hwnd);
      if (it == Bars().end() || it->second.pressed == kNone) return 0;
      // The state is copied and cleared before capture is released and the parent is called. If
      // either leads back here, the handler finds kNone and does not report the end twice.
      Bar b = it->second;
      it->second = Bar{};
      KillTimer(hwnd, kRepeatTimer);
      if (GetCapture() == hwnd) ReleaseCapture();
      // The final position goes out before SB_ENDSCROLL, so the parent learns where the thumb was
      // dropped before the gesture closes.
      if (b.tracking) Send(hwnd, SB_THUMBPOSITION, b.trackPos);
      Send(hwnd, SB_ENDSCROLL);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN: {
      int code = -1;
      bool v = Vertical(hwnd);
      switch (wp) {
        case VK_UP:
          if (v) code = SB_LINEUP;
          break;
        case VK_DOWN:
          if (v) code = SB_LINEDOWN;
          break;
        case VK_LEFT:
          if (!v) code = SB_LINEUP;
          break;
        case VK_RIGHT:
          if (!v) code = SB_LINEDOWN;
          break;
        case VK_PRIOR:
          code = SB_PAGEUP;
          break;
        case VK_NEXT:
          code = SB_PAGEDOWN;
          break;
        case VK_HOME:
          code = SB_TOP;
          break;
        case VK_END:
          code = SB_BOTTOM;
          break;
        default:
          break;
      }
      // Arrow keys that do not match the bar's orientation leave the code at -1 and send nothing.
      if (code >= 0) Send(hwnd, code);
      return 0;
    }
    case WM_KEYUP:
      switch (wp) {
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
          Send(hwnd, SB_ENDSCROLL);
          return 0;
        default:
          break;
      }
      return 0;
    case SBM_SETPOS:
      // The position travels as a signed 16-bit value, so 0xFFFF sets -1.
      return SetScrollPos(hwnd, SB_CTL, int(int16_t(wp)), BOOL(lp));
    case SBM_GETPOS:
      return GetScrollPos(hwnd, SB_CTL);
    case SBM_SETRANGE: {
      // wParam: redraw; lParam: MAKELONG(min, max).
      int oldPos = GetScrollPos(hwnd, SB_CTL);
      SetScrollRange(hwnd, SB_CTL, int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp))), BOOL(wp));
      return oldPos;
    }
    case SBM_GETRANGE: {
      int mn = 0, mx = 0;
      GetScrollRange(hwnd, SB_CTL, &mn, &mx);
      return MAKELONG(WORD(mn), WORD(mx));
    }
    case SBM_ENABLE_ARROWS:
      return EnableScrollBar(hwnd, SB_CTL, UINT(wp));
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

namespace platform::user::ctl {

void RegisterScrollBarClass() {
  WNDCLASS wc{};
  // A repeated call finds the class already registered and leaves it alone.
  if (GetClassInfo(0, "SCROLLBAR", &wc)) return;
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC;
  wc.lpfnWndProc = ScrollBarProc;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = "SCROLLBAR";
  RegisterClass(&wc);
}

}  // namespace platform::user::ctl

extern "C" WINAPI_EXPORT void WINAPI ControlsRegisterClasses(void) {
  RegisterScrollBarClass();
  RegisterListBoxClass();
  RegisterEditClass();
  RegisterComboClass();
  RegisterMdiClientClass();
}
