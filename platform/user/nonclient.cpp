// The non-client area: frame geometry, hit-testing, the Windows 3.1 look of
// frames, captions, caption buttons and window scroll bars, the system commands
// and the move and size loops.
#include <algorithm>
#include <cstring>

#include "user/seam.h"
#include "user/state.h"

namespace platform::user {

// The parts of one window as Layout cuts them, in the coordinates of the rectangle it was given:
// window coordinates from PartsOf, those of the caller's rectangle from NcCalcSize. A part the
// window lacks stays empty, and drawing and hit-testing rely on that.
struct NcParts {
  RECT frame{};    // window rect (window coordinates)
  int border = 0;  // frame thickness
  bool thick = false;
  RECT caption{};  // empty when none
  RECT sysBox{}, minBox{}, maxBox{};
  RECT menu{};
  RECT vscroll{}, hscroll{}, corner{};
  RECT client{};
};

// The first match wins, so a sizing frame hides the other border styles. Layout uses the one
// thickness on all four sides.
int BorderOf(DWORD style, DWORD exStyle, bool* thick) {
  *thick = false;
  if (style & WS_THICKFRAME) {
    *thick = true;
    return GetSystemMetrics(SM_CXFRAME);
  }
  if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

namespace {

// Cuts the window from the outside in: border, caption, menu, vertical bar, horizontal bar. `r` is
// what remains after each step and ends as the client area, so the order of the steps decides
// which part gets the shared corners.
NcParts Layout(DWORD style, DWORD exStyle, int menuHeight, bool vs, bool hs, const RECT& win) {
  NcParts p;
  p.frame = win;
  // An icon has no parts, only an empty client area at its top left corner.
  if (style & WS_MINIMIZE) {
    p.client = RECT{win.left, win.top, win.left, win.top};
    return p;
  }
  p.border = BorderOf(style, exStyle, &p.thick);
  RECT r = win;
  r.left += p.border;
  r.top += p.border;
  r.right -= p.border;
  r.bottom -= p.border;
  // WS_CAPTION consists of two bits that are also border styles of their own, so both must be
  // present.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int ch = GetSystemMetrics(SM_CYCAPTION) - 1;
    p.caption = RECT{r.left, r.top, r.right, r.top + ch};
    int bw = GetSystemMetrics(SM_CXSIZE);
    // One row less than the caption, leaving its last row for the line DrawNonClient draws beneath
    // it. With a metric of 20 the caption is 19 rows high and the buttons 18.
    int bh = ch - 1;
    if (style & WS_SYSMENU) p.sysBox = RECT{r.left, r.top, r.left + bw, r.top + bh};
    int right = r.right;
    if (style & WS_MAXIMIZEBOX) {
      p.maxBox = RECT{right - bw, r.top, right, r.top + bh};
      right -= bw;
    }
    // Stands to the left of the maximize box, or at the right edge when there is none.
    if (style & WS_MINIMIZEBOX) p.minBox = RECT{right - bw, r.top, right, r.top + bh};
    r.top += ch;
  }
  if (menuHeight > 0) {
    p.menu = RECT{r.left, r.top, r.right, r.top + menuHeight};
    r.top += menuHeight;
  }
  int vw = GetSystemMetrics(SM_CXVSCROLL), hh = GetSystemMetrics(SM_CYHSCROLL);
  // A bar that would leave no client width is left out, though its state says it is shown; the
  // horizontal one below follows the same rule for height.
  if (vs && r.right - r.left > vw) {
    p.vscroll = RECT{r.right - vw, r.top, r.right, r.bottom};
    r.right -= vw;
  }
  if (hs && r.bottom - r.top > hh) {
    p.hscroll = RECT{r.left, r.bottom - hh, r.right, r.bottom};
    r.bottom -= hh;
    if (!RectEmpty(p.vscroll)) {
      // The vertical bar was laid out at full height and now gives up its lower end. In an area of
      // 200 by 100 with bars of 16, the vertical bar ends at 84, the horizontal one at 184, and
      // the corner is the 16 by 16 square between them.
      p.vscroll.bottom = r.bottom;
      p.corner = RECT{r.right, r.bottom, r.right + vw, r.bottom + hh};
    }
  }
  // Borders and caption can be larger than a tiny window; the client area is then empty, never of
  // negative size.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  p.client = r;
  return p;
}

// For a child window idOrMenu is a control id, not a menu, so the style must be tested before it
// is used. Without a menu bar module there is no bar.
int MenuHeight(Window* w) {
  if (!w || (w->style & WS_CHILD) || !w->idOrMenu || !Menus().barHeight) return 0;
  return Menus().barHeight(w->hwnd, w->rcWindow.right - w->rcWindow.left);
}

// Places the window at 0,0, which suits the window DC used for drawing and the point DefHitTest
// shifts by the window's origin.
NcParts PartsOf(Window* w) {
  RECT win{0, 0, w->rcWindow.right - w->rcWindow.left, w->rcWindow.bottom - w->rcWindow.top};
  return Layout(w->style, w->exStyle, MenuHeight(w), w->vscroll.shown, w->hscroll.shown, win);
}

}  // namespace

// Works from styles alone, with no window at hand: the menu bar counts as one line, and scroll
// bars follow their style bits.
RECT DefaultNcClient(DWORD style, DWORD exStyle, bool menu, const RECT& rcWindow) {
  int mh = menu ? GetSystemMetrics(SM_CYMENU) + 1 : 0;
  return Layout(style, exStyle, mh, (style & WS_VSCROLL) != 0, (style & WS_HSCROLL) != 0, rcWindow).client;
}

void NcCalcSize(Window* w, RECT* rc) {
  // Until the window is created its style bits can ask for scroll bars; afterwards only their
  // shown state counts, so a bar hidden later gives its space back although the style bit may
  // remain.
  NcParts p = Layout(w->style, w->exStyle, MenuHeight(w), w->vscroll.shown || (w->style & WS_VSCROLL && !w->created),
                     w->hscroll.shown || (w->style & WS_HSCROLL && !w->created), *rc);
  *rc = p.client;
}

int DefHitTest(HWND hwnd, POINT pt) {
  Window* w = FindLocal(hwnd);
  if (!w) return HTNOWHERE;
  RECT sw = ScreenWindowRect(hwnd);
  if (!RectContains(sw, pt)) return HTNOWHERE;
  // All of an icon acts as a caption, so that it can be dragged.
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  if (RectContains(ScreenClientRect(hwnd), pt)) return HTCLIENT;
  NcParts p = PartsOf(w);
  POINT q{pt.x - sw.left, pt.y - sw.top};
  int cx = sw.right - sw.left, cy = sw.bottom - sw.top;
  if (p.border && (q.x < p.border || q.y < p.border || q.x >= cx - p.border || q.y >= cy - p.border)) {
    // A thin border or a maximized window cannot be sized by its edge.
    if (!p.thick || (w->style & WS_MAXIMIZE)) return HTBORDER;
    // The corner zones run along the edges for this length. With a caption metric of 20 and a
    // border of 4 they are 24 long: in a window 200 wide, 10,2 is HTTOPLEFT while 50,2 is HTTOP.
    int corner = GetSystemMetrics(SM_CYCAPTION) + p.border;
    bool left = q.x < corner, right = q.x >= cx - corner, top = q.y < corner, bottom = q.y >= cy - corner;
    if (q.y < p.border) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (q.y >= cy - p.border) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (q.x < p.border) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  // The boxes lie inside the caption, so they must be asked before the caption itself is reported.
  if (RectContains(p.caption, q)) {
    if (RectContains(p.sysBox, q)) return HTSYSMENU;
    if (RectContains(p.maxBox, q)) return HTZOOM;
    if (RectContains(p.minBox, q)) return HTREDUCE;
    return HTCAPTION;
  }
  if (RectContains(p.menu, q)) return HTMENU;
  if (RectContains(p.vscroll, q)) return HTVSCROLL;
  if (RectContains(p.hscroll, q)) return HTHSCROLL;
  if (RectContains(p.corner, q)) return (w->style & WS_THICKFRAME) ? HTGROWBOX : HTNOWHERE;
  return HTNOWHERE;
}

// ---- Drawing ----

namespace {

void Fill(HDC hdc, const RECT& r, int color) {
  if (!RectEmpty(r)) ::FillRect(hdc, &r, GetSysColorBrush(color));
}

// A line one pixel wide just inside the rectangle, so calls on a rectangle shrunk by one each time
// make nested rings without gaps.
void Frame(HDC hdc, RECT r, int color) {
  if (RectEmpty(r)) return;
  HBRUSH b = GetSysColorBrush(color);
  RECT t{r.left, r.top, r.right, r.top + 1}, bt{r.left, r.bottom - 1, r.right, r.bottom};
  RECT l{r.left, r.top, r.left + 1, r.bottom}, rt{r.right - 1, r.top, r.right, r.bottom};
  ::FillRect(hdc, &t, b);
  ::FillRect(hdc, &bt, b);
  ::FillRect(hdc, &l, b);
  ::FillRect(hdc, &rt, b);
}

// A raised button face with a shadow, like the caption buttons and scroll arrows.
void ButtonFace(HDC hdc, RECT r, bool pressed) {
  Fill(hdc, r, COLOR_BTNFACE);
  if (pressed) {
    Frame(hdc, r, COLOR_BTNSHADOW);
    return;
  }
  // The highlights stop one pixel short, leaving the top right and bottom left corners to the
  // shadow.
  RECT hi1{r.left, r.top, r.right - 1, r.top + 1}, hi2{r.left, r.top, r.left + 1, r.bottom - 1};
  Fill(hdc, hi1, COLOR_BTNHIGHLIGHT);
  Fill(hdc, hi2, COLOR_BTNHIGHLIGHT);
  RECT sh1{r.left, r.bottom - 1, r.right, r.bottom}, sh2{r.right - 1, r.top, r.right, r.bottom};
  Fill(hdc, sh1, COLOR_BTNSHADOW);
  Fill(hdc, sh2, COLOR_BTNSHADOW);
}

// A small filled triangle pointing in dir (0 up, 1 down, 2 left, 3 right).
void Arrow(HDC hdc, const RECT& r, int dir, int color) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // One line for each step, 1, 3, 5... pixels long, starting at the tip. A box of 16 by 16 gives 4
  // lines, the longest 7. The lower limit of 2 keeps a shape in tiny boxes.
  int n = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  HBRUSH b = GetSysColorBrush(color);
  for (int i = 0; i < n; ++i) {
    RECT line;
    switch (dir) {
      case 0:
        line = RECT{cx - i, cy - n / 2 + i, cx + i + 1, cy - n / 2 + i + 1};
        break;
      case 1:
        line = RECT{cx - i, cy + n / 2 - i, cx + i + 1, cy + n / 2 - i + 1};
        break;
      case 2:
        line = RECT{cx - n / 2 + i, cy - i, cx - n / 2 + i + 1, cy + i + 1};
        break;
      default:
        line = RECT{cx + n / 2 - i, cy - i, cx + n / 2 - i + 1, cy + i + 1};
        break;
    }
    ::FillRect(hdc, &line, b);
  }
}

void DrawScrollBar(HDC hdc, const RECT& r, const ScrollState& sb, bool vertical) {
  if (RectEmpty(r)) return;
  Fill(hdc, r, COLOR_SCROLLBAR);
  Frame(hdc, r, COLOR_WINDOWFRAME);
  int len = vertical ? r.bottom - r.top : r.right - r.left;
  int thick = vertical ? r.right - r.left : r.bottom - r.top;
  // The arrow boxes are square as long as they fit; a bar 20 long and 16 thick gives them 10 each.
  int arrow = std::min(thick, len / 2);
  RECT a1 = vertical ? RECT{r.left, r.top, r.right, r.top + arrow} : RECT{r.left, r.top, r.left + arrow, r.bottom};
  RECT a2 =
      vertical ? RECT{r.left, r.bottom - arrow, r.right, r.bottom} : RECT{r.right - arrow, r.top, r.right, r.bottom};
  ButtonFace(hdc, a1, false);
  ButtonFace(hdc, a2, false);
  Frame(hdc, a1, COLOR_WINDOWFRAME);
  Frame(hdc, a2, COLOR_WINDOWFRAME);
  bool off1 = (sb.disabled & ESB_DISABLE_LTUP) != 0, off2 = (sb.disabled & ESB_DISABLE_RTDN) != 0;
  Arrow(hdc, a1, vertical ? 0 : 2, off1 ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  Arrow(hdc, a2, vertical ? 1 : 3, off2 ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  int track = len - 2 * arrow;
  // No thumb without a range, without room to move it, or with both arrows disabled.
  if (sb.max > sb.min && track > thick && sb.disabled != ESB_DISABLE_BOTH) {
    int pos = std::clamp(sb.pos, sb.min, sb.max);
    // The thumb moves over the track less its own length. With len 116 and thick 16, track is 84
    // and the run 68; position 25 of 0 to 100 gives 17, so the thumb covers 33 to 49. The wide
    // type keeps the product from overflowing. TrackScrollBar repeats this sum, and the two must
    // agree or clicks would miss the drawn thumb.
    int off = int((long long)(track - thick) * (pos - sb.min) / (sb.max - sb.min));
    RECT th = vertical ? RECT{r.left, r.top + arrow + off, r.right, r.top + arrow + off + thick}
                       : RECT{r.left + arrow + off, r.top, r.left + arrow + off + thick, r.bottom};
    ButtonFace(hdc, th, false);
    Frame(hdc, th, COLOR_WINDOWFRAME);
  }
}

}  // namespace

// Only one window is active in the whole state; a window that is not top-level, such as an MDI
// child, keeps its own flag for its caption.
bool CaptionShownActive(HWND hwnd) {
  if (S().active == hwnd) return true;
  Window* w = FindLocal(hwnd);
  return w && !IsTopLevel(w) && w->captionOn;
}

void DrawNonClient(HWND hwnd, bool active) {
  Window* w = FindLocal(hwnd);
  // A window with redrawing switched off or not visible is left alone, as is the desktop, which
  // has no frame.
  if (!w || hwnd == Desktop() || !seam::HaveGdi() || !IsWindowVisible(hwnd) || !w->redraw) return;
  HDC hdc = GetWindowDC(hwnd);
  if (!hdc) return;
  NcParts p = PartsOf(w);
  // Flashing shows the active look without making the window active.
  bool isActive = active || w->flashed;
  if (w->style & WS_MINIMIZE) {
    // Icon and its title below.
    RECT all = p.frame;
    // An MDI child's icon stands on the workspace, a top-level one on the desktop.
    const int ground = (w->style & WS_CHILD) ? COLOR_APPWORKSPACE : COLOR_BACKGROUND;
    Fill(hdc, all, ground);
    int ix = (all.right - all.left - GetSystemMetrics(SM_CXICON)) / 2;
    // Without a class icon, or when DrawIcon has no address, a framed rectangle of icon size
    // stands in.
    if (w->cls && w->cls->icon && &::DrawIcon) {
      ::DrawIcon(hdc, ix, 0, w->cls->icon);
    } else {
      RECT ic{ix, 0, ix + GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
      Fill(hdc, ic, COLOR_WINDOW);
      Frame(hdc, ic, COLOR_WINDOWFRAME);
    }
    RECT tr{0, GetSystemMetrics(SM_CYICON) + 2, all.right, all.bottom};
    Fill(hdc, tr, ground);
    if (seam::HaveText() && &::DrawText) {
      // The icon title font, wrapped at blanks within the icon's spacing as the
      // icon-title-wrap setting asks, so neighbouring titles never run together;
      // the active one is highlighted behind its text only.
      BOOL wrap = TRUE;
      ::SystemParametersInfo(SPI_GETICONTITLEWRAP, 0, &wrap, 0);
      HGDIOBJ oldFont = ::SelectObject(hdc, ::GetStockObject(ANSI_VAR_FONT));
      ::SetBkMode(hdc, TRANSPARENT);
      ::SetTextColor(hdc, GetSysColor(isActive ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT));
      RECT text = tr;
      InflateRect(&text, -1, 0);
      const UINT flags = DT_CENTER | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
      if (isActive) {
        // Measured on a copy, because DT_CALCRECT changes the rectangle and `text` is still needed
        // whole for the drawing.
        RECT need = text;
        ::DrawText(hdc, w->text.c_str(), int(w->text.size()), &need, flags | DT_CALCRECT);
        int cx = need.right - need.left, mid = (tr.left + tr.right) / 2;
        // Two pixels to spare on each side, held within the title area. For a width of 41 around
        // 50 it runs from 28 to 73; the odd pixel goes to the right.
        RECT back{std::max(tr.left, mid - cx / 2 - 2), tr.top, std::min(tr.right, mid + (cx + 1) / 2 + 2),
                  std::min(tr.bottom, need.bottom + 1)};
        Fill(hdc, back, COLOR_ACTIVECAPTION);
      }
      ::DrawText(hdc, w->text.c_str(), int(w->text.size()), &text, flags);
      ::SelectObject(hdc, oldFont);
    }
    ReleaseDC(hwnd, hdc);
    // An icon has none of the frame parts drawn below.
    return;
  }
  if (p.border) {
    RECT outer = p.frame;
    if (p.thick) {
      Frame(hdc, outer, COLOR_WINDOWFRAME);
      RECT mid = outer;
      InflateRect(&mid, -1, -1);
      int fill = isActive ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
      // A line outside, a line inside and the fill between: a border of 4 gets two filled rings.
      for (int i = 1; i < p.border - 1; ++i) {
        Frame(hdc, mid, fill);
        InflateRect(&mid, -1, -1);
      }
      Frame(hdc, mid, COLOR_WINDOWFRAME);
    } else if (p.border > 1) {
      Frame(hdc, outer, COLOR_WINDOWFRAME);
      RECT mid = outer;
      InflateRect(&mid, -1, -1);
      // Here there is no inner line; all rings but the outermost take the caption colour.
      for (int i = 1; i < p.border; ++i) {
        Frame(hdc, mid, isActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        InflateRect(&mid, -1, -1);
      }
    } else {
      Frame(hdc, outer, COLOR_WINDOWFRAME);
    }
  }
  if (!RectEmpty(p.caption)) {
    RECT cap = p.caption;
    RECT line{cap.left, cap.bottom - 1, cap.right, cap.bottom};
    Fill(hdc, line, COLOR_WINDOWFRAME);
    cap.bottom -= 1;
    Fill(hdc, cap, isActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    // Shrinks as the boxes are drawn, so the title is centred in what they leave.
    RECT text = cap;
    if (!RectEmpty(p.sysBox)) {
      RECT b = p.sysBox;
      Fill(hdc, b, COLOR_BTNFACE);
      RECT sep{b.right - 1, b.top, b.right, b.bottom};
      Fill(hdc, sep, COLOR_WINDOWFRAME);
      // The system-menu bar: a short horizontal bar with a shadow.
      int bw = (b.right - b.left) / 2 + 1, bh = 3;
      int bx = b.left + (b.right - b.left - bw) / 2, by = b.top + (b.bottom - b.top - bh) / 2;
      RECT bar{bx, by, bx + bw, by + bh}, sh{bx + 1, by + bh, bx + bw + 1, by + bh + 1},
          sr{bx + bw, by + 1, bx + bw + 1, by + bh};
      // Shadow strips lie one pixel to the right of and below the bar, within the box.
      Fill(hdc, sh, COLOR_BTNSHADOW);
      Fill(hdc, sr, COLOR_BTNSHADOW);
      Fill(hdc, bar, COLOR_WINDOW);
      Frame(hdc, bar, COLOR_WINDOWFRAME);
      text.left = b.right;
    }
    // Draws one caption button with a dividing line at its left. A negative dir2 means one arrow;
    // otherwise two share the box, one above the other, their halves overlapping slightly around
    // the middle.
    auto box = [&](RECT b, int dir1, int dir2) {
      RECT sep{b.left, b.top, b.left + 1, b.bottom};
      Fill(hdc, sep, COLOR_WINDOWFRAME);
      b.left += 1;
      ButtonFace(hdc, b, false);
      if (dir2 < 0) {
        Arrow(hdc, b, dir1, COLOR_BTNTEXT);
      } else {
        RECT u = b, d = b;
        u.bottom = (b.top + b.bottom) / 2 + 1;
        d.top = (b.top + b.bottom) / 2 - 1;
        Arrow(hdc, u, dir1, COLOR_BTNTEXT);
        Arrow(hdc, d, dir2, COLOR_BTNTEXT);
      }
    };
    if (!RectEmpty(p.maxBox)) {
      // A maximized window shows both arrows, up and down, to stand for restoring.
      if (w->style & WS_MAXIMIZE)
        box(p.maxBox, 0, 1);
      else
        box(p.maxBox, 0, -1);
      text.right = p.maxBox.left;
    }
    if (!RectEmpty(p.minBox)) {
      box(p.minBox, 1, -1);
      // Comes after the maximize box because this box lies further left and so sets the final
      // limit of the title.
      text.right = p.minBox.left;
    }
    if (seam::HaveText() && &::DrawText && !w->text.empty()) {
      ::SetBkMode(hdc, TRANSPARENT);
      ::SetTextColor(hdc, GetSysColor(isActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      ::DrawText(hdc, w->text.c_str(), int(w->text.size()), &text,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  if (!RectEmpty(p.menu)) {
    if (Menus().drawBar)
      Menus().drawBar(hwnd, hdc, p.menu);
    else
      Fill(hdc, p.menu, COLOR_MENU);
  }
  if (w->vscroll.shown) DrawScrollBar(hdc, p.vscroll, w->vscroll, true);
  if (w->hscroll.shown) DrawScrollBar(hdc, p.hscroll, w->hscroll, false);
  if (!RectEmpty(p.corner)) Fill(hdc, p.corner, COLOR_BTNFACE);
  ReleaseDC(hwnd, hdc);
}

// ---- Scroll bars ----

ScrollState* ScrollOf(HWND hwnd, int bar) {
  // The result points into the window's own record and is good only as long as the window exists.
  // A bar other than these two gives null.
  Window* w = FindLocal(hwnd);
  if (!w) return nullptr;
  if (bar == SB_HORZ) return &w->hscroll;
  if (bar == SB_VERT) return &w->vscroll;
  return nullptr;
}

// Runs from the button press to its release: it works out which part was hit, then either repeats
// a line or page step or drags the thumb. The notifications go straight through Send.
void TrackScrollBar(HWND hwnd, int bar, POINT screen) {
  Window* w = FindLocal(hwnd);
  if (!w) return;
  NcParts p = PartsOf(w);
  RECT r = bar == SB_VERT ? p.vscroll : p.hscroll;
  // A copy, so a drag is measured against the range at the time of the press, even if the window
  // changes its scroll state on each notification or is destroyed.
  ScrollState sb = bar == SB_VERT ? w->vscroll : w->hscroll;
  RECT sw = ScreenWindowRect(hwnd);
  // Distance from the start of the bar along its length, the same measure for both directions.
  int v = bar == SB_VERT ? screen.y - sw.top - r.top : screen.x - sw.left - r.left;
  int len = bar == SB_VERT ? r.bottom - r.top : r.right - r.left;
  int thick = bar == SB_VERT ? r.right - r.left : r.bottom - r.top;
  int arrow = std::min(thick, len / 2);
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  int code;
  int track = len - 2 * arrow;
  int thumbOff =
      (sb.max > sb.min && track > thick)
          ? int((long long)(track - thick) * (std::clamp(sb.pos, sb.min, sb.max) - sb.min) / (sb.max - sb.min))
          : -1;
  // With the numbers from DrawScrollBar (arrows 16, thumb 33 to 49, length 116): 10 is a line up,
  // 20 a page up, 40 the thumb, 60 a page down and 105 a line down.
  if (v < arrow)
    code = SB_LINEUP;
  else if (v >= len - arrow)
    code = SB_LINEDOWN;
  else if (thumbOff >= 0 && v < arrow + thumbOff)
    code = SB_PAGEUP;
  else if (thumbOff >= 0 && v >= arrow + thumbOff + thick)
    code = SB_PAGEDOWN;
  else
    code = SB_THUMBTRACK;
  // A disabled arrow sends nothing at all, not even SB_ENDSCROLL.
  if ((code == SB_LINEUP && (sb.disabled & ESB_DISABLE_LTUP)) ||
      (code == SB_LINEDOWN && (sb.disabled & ESB_DISABLE_RTDN)))
    return;
  if (code != SB_THUMBTRACK) {
    // The first step comes at once; the timer brings the later ones.
    Send(hwnd, msg, WPARAM(code), 0);
    // Held down: repeat until the button is released.
    SetCapture(hwnd);
    SetTimer(hwnd, 0xFFF0, 50, nullptr);
    MSG m;
    // The procedure called may destroy the window or move the capture elsewhere; either ends the
    // loop.
    while (GetCapture() == hwnd && IsWindow(hwnd)) {
      ModalIdle(MSGF_SCROLLBAR, hwnd);
      if (!GetMessage(&m, 0, 0, 0)) {
        // GetMessage has taken the WM_QUIT off, so it is posted again for the loops outside this
        // one.
        PostQuitMessage(int(m.wParam));
        break;
      }
      if (CallMsgFilter(&m, MSGF_SCROLLBAR)) continue;
      if (m.message == WM_LBUTTONUP) break;
      // Handled here and not dispatched, so the window's procedure does not see this timer.
      if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == 0xFFF0) {
        Send(hwnd, msg, WPARAM(code), 0);
        continue;
      }
      if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
      if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    // Also reached when the capture was lost or the program is quitting, so the timer does not
    // outlive the loop.
    KillTimer(hwnd, 0xFFF0);
    if (GetCapture() == hwnd) ReleaseCapture();
    if (IsWindow(hwnd)) Send(hwnd, msg, SB_ENDSCROLL, 0);
    return;
  }
  // Dragging the thumb.
  SetCapture(hwnd);
  MSG m;
  int lastPos = sb.pos;
  // Where inside the thumb the press fell, so that the thumb does not jump to the cursor: a press
  // at 40 on a thumb starting at 33 gives 7.
  int grab = v - (arrow + std::max(0, thumbOff));
  while (GetCapture() == hwnd && IsWindow(hwnd)) {
    ModalIdle(MSGF_SCROLLBAR, hwnd);
    if (!GetMessage(&m, 0, 0, 0)) {
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (CallMsgFilter(&m, MSGF_SCROLLBAR)) continue;
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      POINT c;
      GetCursorPos(&c);
      // Read afresh because the window may have moved; the bar's rectangle is relative to the
      // window and stays usable.
      RECT now = ScreenWindowRect(hwnd);
      int nv = bar == SB_VERT ? c.y - now.top - r.top : c.x - now.left - r.left;
      int off = std::clamp(nv - arrow - grab, 0, std::max(0, track - thick));
      // The thumb sum turned round: with grab 7, a cursor at 57 gives an offset of 34, and 34 *
      // 100 / 68 is position 50.
      int pos = track > thick ? sb.min + int((long long)off * (sb.max - sb.min) / (track - thick)) : sb.min;
      if (m.message == WM_LBUTTONUP) {
        Send(hwnd, msg, SB_THUMBPOSITION, MAKELPARAM(pos, 0));
        break;
      }
      // Small moves that end on the same position send nothing.
      if (pos != lastPos) {
        lastPos = pos;
        Send(hwnd, msg, SB_THUMBTRACK, MAKELPARAM(pos, 0));
      }
      continue;
    }
    // Escape leaves without SB_THUMBPOSITION; the window gets only SB_ENDSCROLL.
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) Send(hwnd, msg, SB_ENDSCROLL, 0);
}

// Follows the mouse from a press on a caption button to the release. The command is sent only if
// the release falls on the same button; leaving it and coming back is allowed.
void TrackCaptionButton(HWND hwnd, int hit) {
  SetCapture(hwnd);
  MSG m;
  bool inside = true;
  while (GetCapture() == hwnd && IsWindow(hwnd)) {
    ModalIdle(MSGF_MAINLOOP, hwnd);
    if (!GetMessage(&m, 0, 0, 0)) {
      PostQuitMessage(int(m.wParam));
      return;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_MOUSEMOVE) {
      POINT c;
      GetCursorPos(&c);
      inside = DefHitTest(hwnd, c) == hit;
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!inside || !IsWindow(hwnd)) return;
  // Sent as a system command, not carried out here, so the window's own procedure can refuse or
  // change it.
  if (hit == HTREDUCE)
    Send(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  else
    Send(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
}

// ---- Move and size ----

namespace {

// Inverts the screen, so a second call with the same rectangle removes the frame. Each drawing in
// MoveSizeLoop must be paired with such a second call.
void DrawTrackFrame(const RECT& r) {
  if (!&::PatBlt) return;
  HDC hdc = GetDC(0);
  if (!hdc) return;
  // The sides start this far below the top and end as far above the bottom; otherwise the corners
  // would be inverted twice and vanish.
  int t = 3;
  ::PatBlt(hdc, r.left, r.top, r.right - r.left, t, DSTINVERT);
  ::PatBlt(hdc, r.left, r.bottom - t, r.right - r.left, t, DSTINVERT);
  ::PatBlt(hdc, r.left, r.top + t, t, r.bottom - r.top - 2 * t, DSTINVERT);
  ::PatBlt(hdc, r.right - t, r.top + t, t, r.bottom - r.top - 2 * t, DSTINVERT);
  ReleaseDC(0, hdc);
}

// Lets the user drag an outline and moves the window only at the end. `edge` is 0 when started
// from the keyboard, otherwise the low bits of the system command, which for sizing count the
// edges from 1.
void MoveSizeLoop(HWND hwnd, bool move, int edge) {
  Window* w = FindLocal(hwnd);
  if (!w) return;
  if (HasHook(WH_CBT)) {
    RECT r = ScreenWindowRect(hwnd);
    // A nonzero answer from the hook forbids the move or sizing.
    if (CallHooks(WH_CBT, HCBT_MOVESIZE, hwnd, LPARAM(&r))) return;
  }
  MINMAXINFO mmi;
  GetMinMax(hwnd, &mmi);
  // Looked up again in case the window went away during GetMinMax.
  if (!(w = FindLocal(hwnd))) return;
  RECT start = ScreenWindowRect(hwnd);
  RECT cur = start;
  // SetPos is given coordinates relative to the parent's client area, while the loop works in
  // screen coordinates.
  POINT origin = ClientOrigin(w->parent);
  POINT anchor;
  GetCursorPos(&anchor);
  bool keyboard = edge == 0;
  if (keyboard) {
    // Keyboard: the cursor goes to the middle of the caption (move) or the window.
    anchor = POINT{(cur.left + cur.right) / 2,
                   move ? cur.top + GetSystemMetrics(SM_CYCAPTION) / 2 : (cur.top + cur.bottom) / 2};
    SetCursorPos(anchor.x, anchor.y);
  }
  // Sizing from the keyboard: the first arrow key picks the edge.
  int hitEdge = move ? 0 : edge;
  SetCapture(hwnd);
  DrawTrackFrame(cur);
  const int kind = move ? MSGF_MOVE : MSGF_SIZE;
  bool apply = false;
  MSG m;
  // Starts from the original rectangle and the whole distance from the anchor each time, so size
  // limits hit on the way leave no error behind.
  auto follow = [&](POINT c) {
    int dx = c.x - anchor.x, dy = c.y - anchor.y;
    RECT n = start;
    if (move) {
      n = RectOffset(start, dx, dy);
    } else {
      // Turns the edge number back into a hit code: 1 is HTLEFT, 8 is HTBOTTOMRIGHT.
      int he = hitEdge + HTSIZEFIRST - 1;
      if (he == HTLEFT || he == HTTOPLEFT || he == HTBOTTOMLEFT) n.left += dx;
      if (he == HTRIGHT || he == HTTOPRIGHT || he == HTBOTTOMRIGHT) n.right += dx;
      if (he == HTTOP || he == HTTOPLEFT || he == HTTOPRIGHT) n.top += dy;
      if (he == HTBOTTOM || he == HTBOTTOMLEFT || he == HTBOTTOMRIGHT) n.bottom += dy;
      // The upper limit is raised to the lower one if need be, because std::clamp requires them in
      // order.
      int cxn =
          std::clamp<int>(n.right - n.left, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
      int cyn =
          std::clamp<int>(n.bottom - n.top, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
      // The edge being dragged gives way and the opposite one stays put. From 100 to 300 with a
      // minimum of 120, dragging the left edge by 150 gives 250, then 300 - 120 = 180.
      if (n.left != start.left)
        n.left = n.right - cxn;
      else
        n.right = n.left + cxn;
      if (n.top != start.top)
        n.top = n.bottom - cyn;
      else
        n.bottom = n.top + cyn;
    }
    if (!EqualRect(&n, &cur)) {
      // The old outline must go before `cur` changes, or it could no longer be erased.
      DrawTrackFrame(cur);
      cur = n;
      DrawTrackFrame(cur);
    }
  };
  while (IsWindow(hwnd) && GetCapture() == hwnd) {
    ModalIdle(kind, hwnd);
    if (!GetMessage(&m, 0, 0, 0)) {
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (CallMsgFilter(&m, kind)) continue;
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      POINT c;
      GetCursorPos(&c);
      // While sizing from the keyboard, no edge is chosen until the first arrow key, so the mouse
      // has nothing to move.
      if (!move && hitEdge == 0) continue;
      follow(c);
      if (m.message == WM_LBUTTONUP) {
        apply = true;
        break;
      }
      continue;
    }
    if (m.message == WM_KEYDOWN) {
      POINT c;
      GetCursorPos(&c);
      int step = 8;
      switch (m.wParam) {
        case VK_RETURN:
          apply = true;
          break;
        case VK_ESCAPE:
          break;
        case VK_LEFT:
          // Only the first arrow chooses. Afterwards the arrows just move the cursor, and follow
          // uses the direction that belongs to the edge.
          if (!move && !hitEdge) hitEdge = HTLEFT - HTSIZEFIRST + 1;
          c.x -= step;
          break;
        case VK_RIGHT:
          if (!move && !hitEdge) hitEdge = HTRIGHT - HTSIZEFIRST + 1;
          c.x += step;
          break;
        case VK_UP:
          if (!move && !hitEdge) hitEdge = HTTOP - HTSIZEFIRST + 1;
          c.y -= step;
          break;
        case VK_DOWN:
          if (!move && !hitEdge) hitEdge = HTBOTTOM - HTSIZEFIRST + 1;
          c.y += step;
          break;
        default:
          // Leaves the switch and goes on with the loop, so other keys are swallowed.
          continue;
      }
      // The breaks above leave only the switch; this one ends the loop, with `apply` telling
      // Return from Escape.
      if (m.wParam == VK_RETURN || m.wParam == VK_ESCAPE) break;
      SetCursorPos(c.x, c.y);
      // Read back, so the outline follows where the cursor really is if it could not move the full
      // step.
      GetCursorPos(&c);
      follow(c);
      continue;
    }
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST))
      continue;
    DispatchMessage(&m);
  }
  // Removes the last outline, however the loop ended.
  DrawTrackFrame(cur);
  if (GetCapture() == hwnd) ReleaseCapture();
  // Nothing is moved after Escape, a lost capture or a quit, nor when the outline is back where it
  // began.
  if (!apply || !IsWindow(hwnd) || EqualRect(&cur, &start)) return;
  SetPos(hwnd, 0, cur.left - origin.x, cur.top - origin.y, cur.right - cur.left, cur.bottom - cur.top,
         SWP_NOZORDER | SWP_NOACTIVATE | (move ? SWP_NOSIZE : 0));
}

}  // namespace

// Carries out a system command by default. A nonzero answer from the WH_CBT hook stops it before
// anything is done.
void DefSysCommand(HWND hwnd, UINT full, LPARAM lp) {
  // The low four bits are not part of the command: 0xF008 is SC_SIZE with edge 8, the bottom right
  // corner.
  UINT cmd = full & 0xFFF0, low = full & 0x000F;
  Window* w = FindLocal(hwnd);
  if (!w) return;
  if (HasHook(WH_CBT) && CallHooks(WH_CBT, HCBT_SYSCOMMAND, WPARAM(full), lp)) return;
  switch (cmd) {
    case SC_CLOSE:
      if (w->cls && (w->cls->style & CS_NOCLOSE)) return;
      Send(hwnd, WM_CLOSE, 0, 0);
      break;
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case SC_MAXIMIZE:
    case SC_RESTORE:
      // An icon may refuse to open.
      if (IsIconic(hwnd) && !Send(hwnd, WM_QUERYOPEN, 0, 0)) return;
      // The window may have destroyed itself while answering WM_QUERYOPEN.
      if (!IsWindow(hwnd)) return;
      ShowWindow(hwnd, cmd == SC_MAXIMIZE ? SW_SHOWMAXIMIZED : SW_RESTORE);
      break;
    case SC_MOVE:
    case SC_SIZE:
      // A maximized window is neither moved nor sized.
      if (IsZoomed(hwnd)) return;
      // The low bits tell how the loop began: a hit code from a mouse drag, 0 from the keyboard.
      MoveSizeLoop(hwnd, cmd == SC_MOVE, int(low));
      break;
    case SC_KEYMENU:
    case SC_MOUSEMENU:
      if (Menus().trackBar) {
        POINT pt{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))};
        // From the keyboard lParam holds the key; from the mouse it holds the screen point as
        // signed words and the key is 0.
        Menus().trackBar(hwnd, pt, cmd == SC_KEYMENU ? UINT(lp) : 0);
      }
      break;
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW: {
      // Alt+Esc sends the active window to the back; Shift brings the last one up.
      Window* d = FindLocal(Desktop());
      std::vector<HWND> order;
      for (HWND h : d->children)
        if (Window* o = FindLocal(h); o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) order.push_back(h);
      // With fewer than two visible, enabled windows there is nothing to change to.
      if (order.size() < 2) break;
      if (cmd == SC_NEXTWINDOW) {
        // Chosen before the order changes. With A, B, C from the front, this sends A to the back
        // and activates B; the other command activates C.
        HWND next = order[1];
        SetPos(order.front(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetActiveWindow(next);
      } else {
        SetActiveWindow(order.back());
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace platform::user
