// DefWindowProc: what a window does with a message its procedure passes on.
#include <algorithm>
#include <cstring>

#include "user/seam.h"
#include "user/state.h"

namespace platform::user {
// Gives the default answer to messages a window procedure passes on. DefWindowProc finds the
// window's record, then edits it (text, scroll bar flags, caption state), draws the frame, or
// turns mouse and key input into WM_SYSCOMMAND. Those commands go back through the window's own
// procedure, so a program can catch them before they return here and reach DefSysCommand. Sending
// a message can run code that destroys the window, so branches that still need the record after a
// Send look it up again.
void DefSysCommand(HWND hwnd, UINT cmd, LPARAM lp);
void TrackScrollBar(HWND hwnd, int bar, POINT screen);
void TrackCaptionButton(HWND hwnd, int hit);
}  // namespace platform::user

using namespace platform::user;

namespace {

// True while the last key press to arrive here was Alt or F10 alone. All windows share it. Alt
// down, F down, Alt up leaves it false, so that release opens no menu.
bool g_altAlone = false;

LRESULT SetCursorDefault(HWND hwnd, WPARAM wp, LPARAM lp) {
  Window* w = FindLocal(hwnd);
  if (!w) return FALSE;
  // The parent is asked first and a nonzero answer settles the cursor. Its procedure may destroy
  // this window, hence the second lookup.
  if ((w->style & WS_CHILD) && w->parent != Desktop()) {
    if (Send(w->parent, WM_SETCURSOR, wp, lp)) return TRUE;
    if (!(w = FindLocal(hwnd))) return FALSE;
  }
  // The hit code is signed: 0xFFFE must become -2 to match HTERROR, and without the cast it would
  // be 65534.
  int hit = int(int16_t(LOWORD(lp)));
  UINT mouseMsg = HIWORD(lp);
  if (hit == HTERROR) {
    if (mouseMsg == WM_LBUTTONDOWN || mouseMsg == WM_RBUTTONDOWN || mouseMsg == WM_MBUTTONDOWN) MessageBeep(0);
    return FALSE;
  }
  if (hit == HTCLIENT) {
    if (w->cls && w->cls->cursor) {
      SetCursor(w->cls->cursor);
      return TRUE;
    }
    return FALSE;
  }
  // The address is null when the function is not linked in, and calling it then would crash.
  if (!&::LoadCursor) return FALSE;
  // Hits the switch does not name, such as the caption or a menu, keep the arrow.
  LPCSTR id = IDC_ARROW;
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      id = IDC_SIZEWE;
      break;
    case HTTOP:
    case HTBOTTOM:
      id = IDC_SIZENS;
      break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      id = IDC_SIZENWSE;
      break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      id = IDC_SIZENESW;
      break;
    default:
      break;
  }
  SetCursor(::LoadCursor(0, id));
  return TRUE;
}

void EraseBackground(HWND hwnd, HDC hdc) {
  Window* w = FindLocal(hwnd);
  if (!w || !hdc || !platform::user::seam::HaveGdi()) return;
  HBRUSH br = w->cls ? w->cls->background : 0;
  if (!br) return;
  // A class may give a system colour number plus one instead of a brush handle. COLOR_WINDOW + 1
  // is 6, which becomes GetSysColorBrush(5). The added one keeps colour 0 distinct from no brush
  // at all.
  if (br <= COLOR_ENDCOLORS + 1) br = GetSysColorBrush(br - 1);
  RECT rc;
  GetClientRect(hwnd, &rc);
  ::FillRect(hdc, &rc, br);
}

}  // namespace

extern "C" WINAPI_EXPORT LRESULT WINAPI DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLocal(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      // The name may be null or an integer id, which must not be read as a string; the text then
      // stays as it was.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      w->hscroll.shown = (w->style & WS_HSCROLL) != 0;
      w->vscroll.shown = (w->style & WS_VSCROLL) != 0;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      if (!lp) return 0;
      // With wp set, lp points to a parameter block whose first rectangle is the one to shrink;
      // otherwise lp is the rectangle itself. Either way it is changed in place.
      RECT* r = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
      NcCalcSize(w, r);
      return 0;
    }
    case WM_NCHITTEST:
      // Screen coordinates are signed words: 0xFFF6 is -10, a point left of or above the origin.
      return DefHitTest(hwnd, POINT{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))});
    case WM_NCPAINT:
      DrawNonClient(hwnd, CaptionShownActive(hwnd) || w->flashed);
      return 0;
    case WM_NCACTIVATE:
      // The caption state is stored even for a hidden window, which is not drawn now.
      w->flashed = false;
      w->captionOn = wp != 0;
      if (IsWindowVisible(hwnd)) DrawNonClient(hwnd, wp != 0);
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(lp) && !IsIconic(hwnd)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      if ((w->style & WS_CHILD) && w->parent != Desktop()) {
        // Zero from the parent means it has no opinion, and the window is then activated.
        LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR:
      return SetCursorDefault(hwnd, wp, lp);
    case WM_ERASEBKGND:
      if (!w->cls || !w->cls->background) return 0;
      EraseBackground(hwnd, HDC(wp));
      return 1;
    case WM_ICONERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty paint cycle validates the update region; without it WM_PAINT would keep coming
      // back.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_GETTEXT: {
      char* buf = reinterpret_cast<char*>(lp);
      if (!buf || wp == 0) return 0;
      // wp counts the terminator. With wp 5 and the text "Notepad", n is min(7, 4) = 4, so "Note"
      // is copied and buf[4] gets the zero. The test above keeps wp - 1 from wrapping around at
      // zero.
      size_t n = std::min<size_t>(w->text.size(), size_t(wp) - 1);
      memcpy(buf, w->text.data(), n);
      buf[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_SETTEXT: {
      const char* t = reinterpret_cast<const char*>(lp);
      w->text = (t && !IS_INTRESOURCE(t)) ? t : "";
      if (IsTopLevel(w)) RegistryChanged();
      // WS_CAPTION is two bits, one of them shared with WS_BORDER, so the whole mask is compared;
      // a plain nonzero test would also accept a window that only has a border.
      if ((w->style & WS_CAPTION) == WS_CAPTION || (w->style & WS_MINIMIZE)) {
        w->ncPaint = true;
        MarkPaintPending();
        if (IsWindowVisible(hwnd)) DrawNonClient(hwnd, CaptionShownActive(hwnd));
      }
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_SYSCOMMAND:
      DefSysCommand(hwnd, wp, lp);
      return 0;
    case WM_NCLBUTTONDOWN: {
      int hit = int(int16_t(wp));
      POINT pt{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))};
      // A child pressed on its frame comes to the top and hears WM_CHILDACTIVATE.
      if (w->style & WS_CHILD) {
        // Raising the child runs window procedures, so the record is fetched again before its
        // style is read below.
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        if (!(w = FindLocal(hwnd))) return 0;
      }
      switch (hit) {
        case HTCAPTION:
          // The low digit of the command carries the hit code, which marks a move begun with the
          // mouse. A maximized window does not move.
          if (!(w->style & WS_MAXIMIZE)) Send(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lp);
          break;
        case HTSYSMENU:
          Send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lp);
          break;
        case HTMENU:
          Send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lp);
          break;
        case HTREDUCE:
        case HTZOOM:
          TrackCaptionButton(hwnd, hit);
          break;
        case HTHSCROLL:
          TrackScrollBar(hwnd, SB_HORZ, pt);
          break;
        case HTVSCROLL:
          TrackScrollBar(hwnd, SB_VERT, pt);
          break;
        default:
          // Sizing hits map to SC_SIZE + 1 and up: HTLEFT, the first, gives 1 and HTBOTTOMRIGHT,
          // the eighth, gives 8.
          if (hit >= HTSIZEFIRST && hit <= HTSIZELAST && (w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE))
            Send(hwnd, WM_SYSCOMMAND, SC_SIZE + WPARAM(hit - HTSIZEFIRST + 1), lp);
      }
      return 0;
    }
    case WM_NCLBUTTONDBLCLK: {
      int hit = int(int16_t(wp));
      // With a maximize box the double click toggles between maximized and restored. Without one
      // it only restores a minimized window.
      if (hit == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        Send(hwnd, WM_SYSCOMMAND, (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE, lp);
      else if (hit == HTCAPTION && (w->style & WS_MINIMIZE))
        Send(hwnd, WM_SYSCOMMAND, SC_RESTORE, lp);
      else if (hit == HTSYSMENU && (w->style & WS_SYSMENU))
        Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
      return 0;
    }
    case WM_KEYDOWN:
      g_altAlone = false;
      return 0;
    case WM_SYSKEYDOWN: {
      // Any other key clears the flag, so Alt+F4 does not also open the menu when Alt is released.
      g_altAlone = (wp == VK_MENU || wp == VK_F10);
      if ((HIWORD(lp) & KF_ALTDOWN) && wp == VK_F4) {
        HWND top = TopLevelOf(hwnd);
        // Posted rather than sent, so this key message is finished before the close begins.
        if (top) PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if ((HIWORD(lp) & KF_ALTDOWN) && (wp == VK_TAB || wp == VK_ESCAPE)) {
        // Alt+Tab and Alt+Esc move between the top-level windows.
        HWND top = TopLevelOf(hwnd);
        bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        if (top) PostMessage(top, WM_SYSCOMMAND, back ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
      }
      return 0;
    }
    case WM_SYSKEYUP:
      if (g_altAlone && (wp == VK_MENU || wp == VK_F10)) {
        g_altAlone = false;
        HWND top = TopLevelOf(hwnd);
        if (top && Menus().trackBar) Send(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR: {
      g_altAlone = false;
      if (wp == '-') {
        // Alt+- opens the system menu of the child window (an MDI child) that
        // holds the focus; without one the frame passes it to its active child.
        for (HWND h = hwnd; h;) {
          // Climbs from the focus window and stops at the first child with a system menu, or at
          // the first window that is not a child.
          Window* o = FindLocal(h);
          if (!o || !(o->style & WS_CHILD)) break;
          if (o->style & WS_SYSMENU) {
            Send(h, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wp));
            return 0;
          }
          h = o->parent;
        }
      }
      HWND target = (w->style & WS_CHILD) ? TopLevelOf(hwnd) : hwnd;
      // Space and minus are passed on even with no menu tracking installed. Other characters then
      // beep, except Escape, which stays silent.
      if (wp == ' ' || wp == '-' || Menus().trackBar) {
        if (target) Send(target, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wp));
      } else if (wp != VK_ESCAPE) {
        MessageBeep(0);
      }
      return 0;
    }
    case WM_CTLCOLOR: {
      HDC hdc = HDC(wp);
      if (hdc && &::SetTextColor && &::SetBkColor) {
        int type = HIWORD(lp);
        if (type == CTLCOLOR_SCROLLBAR) {
          ::SetBkColor(hdc, RGB(255, 255, 255));
          ::SetTextColor(hdc, RGB(0, 0, 0));
          return LRESULT(GetSysColorBrush(COLOR_SCROLLBAR));
        }
        ::SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
      }
      return LRESULT(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      // Size limits apply to windows with a sizing border and to plain overlapped ones; minimized
      // windows are exempt.
      if (pos && !(pos->flags & SWP_NOSIZE) && !(w->style & WS_MINIMIZE) &&
          ((w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD)))) {
        MINMAXINFO mmi;
        GetMinMax(hwnd, &mmi);
        // A maximized window keeps the size it was given. For others the lower bound is capped by
        // the upper, because std::clamp needs low <= high: with minimum 120 and maximum 100 both
        // bounds become 100.
        if ((w = FindLocal(hwnd)) && !(w->style & WS_MAXIMIZE)) {
          pos->cx =
              std::clamp<int>(pos->cx, std::min(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x), mmi.ptMaxTrackSize.x);
          pos->cy =
              std::clamp<int>(pos->cy, std::min(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y), mmi.ptMaxTrackSize.y);
        }
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (!pos) return 0;
      if (!(pos->flags & SWP_NOMOVE))
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(int16_t(w->rcClient.left)), WORD(int16_t(w->rcClient.top))));
      // The WM_MOVE handler may have destroyed the window.
      if (!(w = FindLocal(hwnd))) return 0;
      if (!(pos->flags & SWP_NOSIZE) || ((pos->flags & SWP_FRAMECHANGED) && (pos->flags & SWP_NOSIZE) == 0)) {
        // Minimized is tested first, so it wins when both style bits are set.
        WPARAM type = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                 : SIZE_RESTORED;
        Send(hwnd, WM_SIZE, type,
             MAKELPARAM(w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top));
      }
      return 0;
    }
    case WM_SETREDRAW:
      w->redraw = wp != 0;
      if (w->redraw) MarkPaintPending();
      return 0;
    case WM_CANCELMODE:
      // Another window's capture must not be released here.
      if (S().capture == hwnd) ReleaseCapture();
      return 0;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return -1;
    case WM_QUERYDRAGICON:
      return w->cls ? w->cls->icon : 0;
    default:
      return 0;
  }
}
