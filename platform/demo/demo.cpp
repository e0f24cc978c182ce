// DEMO: three overlapping windows. Each keeps the text typed into it and the
// spots clicked in it; the caption drags, the frame sizes, the boxes minimise
// and maximise, the scroll bar scrolls the text, Tab moves to the next window,
// F2 opens another window, and a clock in the first window ticks on a timer.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What one window shows. MakePane allocates it, the window carries the pointer in its extra bytes,
// and WM_DESTROY deletes it.
struct Pane {
  std::string text;
  std::vector<POINT> spots;
  COLORREF color;
  int top = 0;  // first line shown
};

HINSTANCE g_inst;
int g_windows = 0;
const COLORREF kColors[] = {RGB(255, 255, 192), RGB(192, 255, 255), RGB(255, 208, 255), RGB(208, 255, 208)};

// Null before WM_CREATE has stored the pointer and after WM_DESTROY has cleared it, which is why
// the handlers test it.
Pane* PaneOf(HWND h) { return reinterpret_cast<Pane*>(GetWindowLong(h, 0)); }

int LineHeight(HDC dc) {
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  return tm.tmHeight + tm.tmExternalLeading;
}

std::vector<std::string> Lines(const std::string& s) {
  // Starts with one empty line, so the result is never empty and callers may use back() and size()
  // - 1: "a\rb\r" gives "a", "b" and "".
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == '\r')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

void UpdateScroll(HWND h) {
  Pane* p = PaneOf(h);
  int n = int(Lines(p->text).size());
  // With a single line the range is still 0 to 1, because an empty range would hide the scroll
  // bar.
  SetScrollRange(h, SB_VERT, 0, n > 1 ? n - 1 : 1, FALSE);
  SetScrollPos(h, SB_VERT, p->top, TRUE);
}

void Paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  Pane* p = PaneOf(h);
  RECT rc;
  GetClientRect(h, &rc);
  HBRUSH b = CreateSolidBrush(p->color);
  FillRect(dc, &ps.rcPaint, b);
  DeleteObject(b);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  int lh = LineHeight(dc);
  auto lines = Lines(p->text);
  int y = 4;
  for (size_t i = size_t(p->top); i < lines.size() && y < rc.bottom; ++i, y += lh)
    TextOut(dc, 6, y, lines[i].c_str(), int(lines[i].size()));
  if (GetFocus() == h) {
    // A bar where the next character goes.
    const std::string& last = lines.back();
    DWORD ext = GetTextExtent(dc, last.c_str(), int(last.size()));
    // The row counts from the first line shown: three lines, top 1 and a line height of 16 give 4
    // + 1 * 16 = 20.
    int cy = 4 + (int(lines.size()) - 1 - p->top) * lh;
    RECT caret{6 + LOWORD(ext), cy, 8 + LOWORD(ext), cy + lh};
    FillRect(dc, &caret, (HBRUSH)GetStockObject(BLACK_BRUSH));
  }
  HBRUSH spot = CreateSolidBrush(RGB(200, 0, 0));
  for (POINT s : p->spots) {
    // FillRect leaves out the right and bottom edges, so this is a 7 by 7 square centred on the
    // click.
    RECT r{s.x - 3, s.y - 3, s.x + 4, s.y + 4};
    FillRect(dc, &r, spot);
  }
  DeleteObject(spot);
  if (GetWindowLong(h, 8)) {
    char clock[32];
    // Time since the system started, as minutes and seconds within the hour: 3725 seconds show as
    // 02:05.
    DWORD t = GetTickCount() / 1000;
    snprintf(clock, sizeof clock, "%02lu:%02lu", (unsigned long)(t / 60 % 60), (unsigned long)(t % 60));
    SetTextColor(dc, RGB(0, 0, 128));
    TextOut(dc, rc.right - 60, rc.bottom - lh - 4, clock, int(strlen(clock)));
  }
  EndPaint(h, &ps);
}

HWND MakePane(const char* title, int x, int y, int cx, int cy, bool clock);

LRESULT CALLBACK PaneProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Pane* p = PaneOf(h);
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      // lpCreateParams is the Pane that MakePane passed to CreateWindow.
      SetWindowLong(h, 0, LONG_PTR(cs->lpCreateParams));
      ++g_windows;
      return 0;
    }
    case WM_PAINT:
      Paint(h);
      return 0;
    case WM_CHAR:
      if (!p) break;
      if (wp == '\b') {
        if (!p->text.empty()) p->text.pop_back();
      } else if (wp == '\t') {
        // Tab: the next window.
        HWND next = GetWindow(h, GW_HWNDLAST);
        if (next && next != h) SetActiveWindow(next);
        return 0;
      } else if (wp >= ' ' || wp == '\r') {
        // Carriage returns stay in the text as line breaks; other control characters are dropped.
        p->text += char(wp);
      }
      UpdateScroll(h);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_F2) {
        // Continues after the three windows WinMain opens and also sets the position: window 4
        // opens at 160, 120.
        static int n = 4;
        char t[32];
        snprintf(t, sizeof t, "Window %d", n);
        MakePane(t, 40 * n, 30 * n, 260, 180, false);
        ++n;
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (!p) break;
      p->spots.push_back(POINT{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))});
      // A new spot only adds to the picture, so no erase is asked for; clearing the spots asks for
      // one.
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_RBUTTONDOWN:
      if (!p) break;
      p->spots.clear();
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_VSCROLL: {
      if (!p) break;
      int n = int(Lines(p->text).size());
      int top = p->top;
      // The scroll code is all of wParam and the thumb position is the low word of lParam, as
      // 16-bit Windows packs them.
      switch (wp) {
        case SB_LINEUP:
          top--;
          break;
        case SB_LINEDOWN:
          top++;
          break;
        case SB_PAGEUP:
          top -= 5;
          break;
        case SB_PAGEDOWN:
          top += 5;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          top = LOWORD(lp);
          break;
        default:
          return 0;
      }
      // Keeps at least the last line in view: with three lines, a page down from 0 asks for 5 and
      // gets 2.
      top = top < 0 ? 0 : top >= n ? n - 1 : top;
      if (top != p->top) {
        p->top = top;
        SetScrollPos(h, SB_VERT, top, TRUE);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The bar at the end of the text is drawn only with the focus, so both changes repaint.
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_TIMER: {
      RECT rc;
      GetClientRect(h, &rc);
      // Only the corner holding the clock is repainted each second, not the whole text.
      rc.left = rc.right - 70;
      rc.top = rc.bottom - 30;
      InvalidateRect(h, &rc, TRUE);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(h, 1);
      delete p;
      // Cleared after the delete so that a later message finds null instead of a dead pointer.
      SetWindowLong(h, 0, 0);
      // The last window to go ends the message loop.
      if (--g_windows == 0) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

HWND MakePane(const char* title, int x, int y, int cx, int cy, bool clock) {
  static int k = 0;
  auto* pane = new Pane;
  // The four colours repeat, so the fifth window looks like the first.
  pane->color = kColors[k++ % 4];
  pane->text = "Type here.\rClick to leave a spot, right-click to clear.\rF2: a new window. Tab: the next one.";
  HWND h =
      CreateWindow("DemoPane", title, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, x, y, cx, cy, 0, 0, g_inst, pane);
  if (!h) {
    delete pane;
    return 0;
  }
  // Paint reads this flag to decide whether to draw the clock.
  SetWindowLong(h, 8, clock ? 1 : 0);
  if (clock) SetTimer(h, 1, 1000, nullptr);
  UpdateScroll(h);
  return h;
}

}  // namespace

void DemoDialogSetUp(HWND hwnd, HINSTANCE inst);

extern "C" int PASCAL WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show) {
  g_inst = inst;
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = PaneProc;
  // Room for the Pane pointer at offset 0 and the clock flag at offset 8.
  wc.cbWndExtra = 12;
  wc.hInstance = inst;
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.lpszClassName = "DemoPane";
  if (!RegisterClass(&wc)) return 1;
  if (!MakePane("Window 1", 20, 20, 360, 260, true)) return 1;
  MakePane("Window 2", 200, 120, 360, 260, false);
  HWND third = MakePane("Window 3", 380, 220, 360, 260, false);
  ShowWindow(third, show);
  DemoDialogSetUp(third, inst);
  MSG msg;
  // GetMessage returns 0 for the quit message, whose wParam is the exit code given to
  // PostQuitMessage.
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return int(msg.wParam);
}
