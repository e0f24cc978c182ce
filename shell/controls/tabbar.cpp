/*
 * Runs a window class that shows a row of folder tabs above an empty framed page and remembers
 * which tab is current. Its state is one movable global block whose handle sits in window word 0;
 * WM_CREATE allocates it and WM_DESTROY frees it. Handlers lock the block for a short scope,
 * change it, and let go before they repaint or tell the parent. Arrow keys and clicks go through
 * UserSelect, which changes the tab and then sends WM_COMMAND, while an Alt+letter arrives as
 * WM_GETTEXT and posts the same notice. The class must be registered before a bar is created.
 */
#include "shell/controls/tabbar.h"

#include <cctype>
#include <cstring>

#include "shell/controls/tivorfont.h"

namespace {

const char kClass[] = "tivor_tabbar";

// A header followed by wTabs parts in the same block; the array is declared with one element and
// BlockSize allows for the rest. SetTabs and SetCurrent keep wTabs at 1 or more and wCurrent below
// wTabs.
struct TABBAR {
  WORD wCurrent;
  WORD wTabs;
  BARPART tabs[1];
};

// Counts from the offset of tabs, not from sizeof(TABBAR), which already includes one part.
DWORD BlockSize(int n) { return DWORD(offsetof(TABBAR, tabs) + sizeof(BARPART) * size_t(n)); }

// The first tab is W / n wide, each later one the rest over the tabs left.
void Divide(TABBAR* tb, int cx) {
  int left = 0, n = tb->wTabs;
  for (int i = 0; i < n; ++i) {
    // Rounding is spread so that the last tab ends exactly at cx: 100 pixels over 3 tabs gives 33,
    // then 67 / 2 = 33, then 34. n must not be zero.
    int w = (cx - left) / (n - i);
    tb->tabs[i].left = int16_t(left);
    tb->tabs[i].right = int16_t(left + w);
    left += w;
  }
}

int Width(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.right;
}

// The arguments are a corner and an extent, not two end points, so the same call draws a line or
// fills an area.
void Line(HDC hdc, int x, int y, int cx, int cy, COLORREF cr) { BarFill(hdc, x, y, cx, cy, cr); }

// The label's text and its rectangle inside tab i.
void DrawLabel(HWND hwnd, HDC hdc, const TABBAR* tb, int i) {
  const BARPART& t = tb->tabs[i];
  const bool cur = i == tb->wCurrent;
  // The label of a tab behind starts 2 pixels lower, as its outline does in DrawTab. A tab of 6
  // pixels or less leaves no room and is skipped.
  RECT rc{t.left + 3, cur ? 3 : 5, t.right - 3, TAB_CYSTRIP - 1};
  if (rc.right <= rc.left) return;
  // RepaintLabel calls this without redrawing the tab, so the old text and focus mark have to be
  // wiped here.
  Line(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, GetSysColor(COLOR_BTNFACE));
  if (t.wFlags & BARF_OWNERDRAW) {
    BarPartOwnerDraw(hwnd, hdc, &t, rc);
    return;
  }
  if (!t.data) return;
  HGLOBAL h = HGLOBAL(t.data);
  const char* text = static_cast<const char*>(GlobalLock(h));
  if (!text) return;
  // The length is bounded by the block's size, so text without a terminator is not read past its
  // end.
  int n = int(strnlen(text, GlobalSize(h)));
  HGDIOBJ old = SelectObject(hdc, lpfnGetTivorFont(cur ? TIVORFONT_SMALLBOLD : TIVORFONT_SMALL));
  RECT calc = rc;
  // Measures without drawing. Neither call passes DT_NOPREFIX, so '&' underlines the next letter
  // in both and the measured width fits the drawn text. In a tab from 0 to 100 a 40 pixel text
  // gets 3 + (94 - 40) / 2 = 30 as its left edge.
  DrawText(hdc, text, n, &calc, DT_SINGLELINE | DT_CALCRECT);
  int w = calc.right - calc.left, hgt = calc.bottom - calc.top;
  RECT lab{rc.left + (rc.right - rc.left - w) / 2, rc.top + (rc.bottom - rc.top - hgt) / 2, 0, 0};
  lab.right = lab.left + w;
  lab.bottom = lab.top + hgt;
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  DrawText(hdc, text, n, &lab, DT_SINGLELINE);
  SelectObject(hdc, old);
  GlobalUnlock(h);
  if (t.wFlags & TABF_FOCUS) {
    RECT f{lab.left - 1, lab.top - 1, lab.right + 1, lab.bottom + 1};
    // DrawFocusRect inverts pixels, so a second call would remove the mark; the fill above makes
    // sure it starts from a plain face.
    DrawFocusRect(hdc, &f);
  }
}

void DrawTab(HWND hwnd, HDC hdc, const TABBAR* tb, int i) {
  const BARPART& t = tb->tabs[i];
  const bool cur = i == tb->wCurrent;
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), shadow = GetSysColor(COLOR_BTNSHADOW),
                 face = GetSysColor(COLOR_BTNFACE);
  // A tab behind ends above the page's top line; the current one runs into the page.
  const int top = cur ? 0 : 2, bottom = cur ? TAB_CYSTRIP + 1 : TAB_CYSTRIP - 1;
  // The right bound is exclusive, so r is the tab's last own column. Tabs narrower than 11 pixels
  // are left out, label included, because the cut corners need the room.
  const int l = t.left, r = t.right - 1;
  if (r - l < 10) return;
  // The outline with both top corners cut by 4 pixels.
  Line(hdc, l, top + 4, 1, bottom - top - 4, black);
  Line(hdc, r, top + 4, 1, bottom - top - 4, black);
  // Runs from l + 4 to r - 4: for a tab from 0 to 100, r is 99 and the 92 pixels cover columns 4
  // to 95.
  Line(hdc, l + 4, top, r - l - 7, 1, black);
  for (int k = 1; k < 4; ++k) {
    Line(hdc, l + k, top + 4 - k, 1, 1, black);
    Line(hdc, r - k, top + 4 - k, 1, 1, black);
  }
  // White on the inside left and top, shadow on the inside right.
  Line(hdc, l + 1, top + 4, 1, bottom - top - 4, white);
  Line(hdc, l + 4, top + 1, r - l - 7, 1, white);
  Line(hdc, r - 1, top + 4, 1, bottom - top - 4, shadow);
  Line(hdc, l + 2, top + 2, r - l - 3, bottom - top - 2, face);
  for (int k = 1; k < 3; ++k) Line(hdc, l + 1 + k, top + 4 - k, 1, 1, white);
  // These two rows hold the page's black top line and the white line under it, which Paint has
  // drawn before.
  if (cur) Line(hdc, l + 1, TAB_CYSTRIP - 1, r - l - 1, 2, face);  // joins the page
  DrawLabel(hwnd, hdc, tb, i);
}

void Paint(HWND hwnd, HDC hdc, const TABBAR* tb) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), shadow = GetSysColor(COLOR_BTNSHADOW),
                 face = GetSysColor(COLOR_BTNFACE);
  const int W = rc.right, H = rc.bottom;
  // Behind the tabs: the parent's face; the page with its frame below.
  Line(hdc, 0, 0, W, TAB_CYSTRIP, face);
  Line(hdc, 0, TAB_CYSTRIP, W, H - TAB_CYSTRIP, face);
  Line(hdc, W - 1, 4, 1, H - 4, black);
  Line(hdc, 0, H - 1, W, 1, black);
  Line(hdc, 0, TAB_CYSTRIP - 1, 1, H - TAB_CYSTRIP + 1, black);
  Line(hdc, 0, TAB_CYSTRIP - 1, W, 1, black);  // the page's top line
  Line(hdc, 1, TAB_CYSTRIP, 1, H - TAB_CYSTRIP - 1, white);
  Line(hdc, 1, TAB_CYSTRIP, W - 2, 1, white);
  Line(hdc, W - 2, TAB_CYSTRIP, 1, H - TAB_CYSTRIP - 1, shadow);
  Line(hdc, 1, H - 2, W - 2, 1, shadow);
  // The tabs come after the page frame, because the current one must wipe its stretch of the
  // frame's top lines.
  for (int i = 0; i < tb->wTabs; ++i)
    if (i != tb->wCurrent) DrawTab(hwnd, hdc, tb, i);
  if (tb->wCurrent < tb->wTabs) DrawTab(hwnd, hdc, tb, tb->wCurrent);
}

// Draws straight into the window, so a change of text or focus costs one label and no full
// repaint. A hidden window is skipped; WM_PAINT draws the label when it is shown.
void RepaintLabel(HWND hwnd, int i) {
  BarLock<TABBAR> tb(hwnd);
  if (!tb || i >= tb->wTabs || !IsWindowVisible(hwnd)) return;
  if (HDC hdc = GetDC(hwnd)) {
    DrawLabel(hwnd, hdc, tb.get(), i);
    ReleaseDC(hwnd, hdc);
  }
}

void RepaintAll(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  // Paints at once, so the new tab is visible before NotifyChange lets the parent start what may
  // be slow work.
  UpdateWindow(hwnd);
}

// Makes tab i current (clamped); the focus mark moves with it.
int SetCurrent(HWND hwnd, int i) {
  {
    BarLock<TABBAR> tb(hwnd);
    if (!tb) return 0;
    // With 4 tabs, -2 becomes 0 and 9 becomes 3. The returned index is the one really used.
    if (i < 0) i = 0;
    if (i >= tb->wTabs) i = tb->wTabs - 1;
    // Read before it is cleared, since the old and the new tab may be the same one.
    bool focus = (tb->tabs[tb->wCurrent].wFlags & TABF_FOCUS) != 0;
    tb->tabs[tb->wCurrent].wFlags &= WORD(~TABF_FOCUS);
    tb->wCurrent = WORD(i);
    if (focus) tb->tabs[i].wFlags |= TABF_FOCUS;
  }
  RepaintAll(hwnd);
  return i;
}

// Packs the window in the low word and the code in the high word of lParam. Sending waits for the
// parent; posting lets the message in progress return first, which Mnemonic needs while it is
// still answering WM_GETTEXT.
void NotifyChange(HWND hwnd, bool post) {
  HWND parent = GetParent(hwnd);
  LPARAM lp = MAKELPARAM(hwnd, TABN_SELCHANGE);
  WPARAM id = GetWindowWord(hwnd, GWW_ID);
  if (post) {
    PostMessage(parent, WM_COMMAND, id, lp);
  } else {
    SendMessage(parent, WM_COMMAND, id, lp);
  }
}

void UserSelect(HWND hwnd, int i) {
  // The selection changes first, so a parent that asks TABM_GETCURSEL while handling the notice
  // gets the new tab.
  SetCurrent(hwnd, i);
  NotifyChange(hwnd, false);
}

LRESULT SetTabs(HWND hwnd, int n) {
  // No tabs would leave nothing to divide the width by.
  if (n < 1 || n > TAB_MAXTABS) return 0;
  HGLOBAL h = HGLOBAL(GetWindowWord(hwnd, 0));
  // 0xFFFF is what WM_DESTROY leaves in the window word once the block is gone.
  if (!h || h == 0xFFFF) return 0;
  TABBAR* tb = static_cast<TABBAR*>(GlobalLock(h));
  if (!tb) return 0;
  int old = tb->wTabs;
  // The block must be unlocked before GlobalReAlloc, which may have to move it. Growing comes
  // before any change, so a failure returns 0 with the old tabs intact.
  GlobalUnlock(h);
  if (n > old && !GlobalReAlloc(h, BlockSize(n), GMEM_MOVEABLE)) return 0;
  tb = static_cast<TABBAR*>(GlobalLock(h));
  bool focus = (tb->tabs[tb->wCurrent].wFlags & TABF_FOCUS) != 0;
  // The old parts are released while the block still has its old extent. Then the n parts in use
  // are reset, including new ones whose memory is not cleared by the reallocation; texts do not
  // survive a change of count.
  for (int i = 0; i < old; ++i) BarPartFree(&tb->tabs[i]);
  for (int i = 0; i < n; ++i) tb->tabs[i] = BARPART{};
  tb->wTabs = WORD(n);
  if (tb->wCurrent >= n) tb->wCurrent = WORD(n - 1);
  if (focus) tb->tabs[tb->wCurrent].wFlags = TABF_FOCUS;
  Divide(tb, Width(hwnd));
  GlobalUnlock(h);
  // Shrinks last, after the surplus parts were freed. A failure does no harm, as the block is then
  // just larger than needed.
  if (n < old) GlobalReAlloc(h, BlockSize(n), GMEM_MOVEABLE);
  RepaintAll(hwnd);
  return 1;
}

// WM_GETTEXT as the dialog manager asks it for Alt+letter: the letter of the
// first tab whose mnemonic key is held, which becomes current.
LRESULT Mnemonic(HWND hwnd, int cb, LPSTR out) {
  int hit = -1;
  char letter = 0;
  {
    BarLock<TABBAR> tb(hwnd);
    if (!tb) return 0;
    for (int i = 0; i < tb->wTabs && hit < 0; ++i) {
      const BARPART& t = tb->tabs[i];
      // An owner-drawn part's data is not treated as a text handle.
      if ((t.wFlags & BARF_OWNERDRAW) || !t.data) continue;
      HGLOBAL h = HGLOBAL(t.data);
      const char* p = static_cast<const char*>(GlobalLock(h));
      if (!p) continue;
      size_t n = strnlen(p, GlobalSize(h));
      for (size_t k = 0; k + 1 < n; ++k) {
        if (p[k] != '&') continue;
        // A doubled ampersand stands for a plain one: in "A && &B" the pair is stepped over and B
        // is the mnemonic.
        if (p[k + 1] == '&') {
          ++k;
          continue;
        }
        // Virtual key codes of letters and digits equal their upper-case characters, so the letter
        // can be handed to GetKeyState. The break below ends the search at a tab's first mnemonic,
        // held or not.
        char c = char(toupper(static_cast<unsigned char>(p[k + 1])));
        if (isalnum(static_cast<unsigned char>(c)) && (GetKeyState(c) & 0x8000)) {
          hit = i;
          letter = c;
        }
        break;
      }
      GlobalUnlock(h);
    }
  }
  // Leaves an empty string when no mnemonic matches or there is room for the terminator alone.
  if (out && cb > 0) out[0] = 0;
  if (hit < 0) return 0;
  if (out && cb > 1) {
    out[0] = letter;
    out[1] = 0;
  }
  if (hit != SendMessage(hwnd, TABM_GETCURSEL, 0, 0)) {
    SendMessage(hwnd, TABM_SETCURSEL, WPARAM(hit), 0);
    NotifyChange(hwnd, true);
  }
  return cb > 1 ? 1 : 0;
}

}  // namespace

LRESULT CALLBACK TabBarWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      // Zeroed memory gives tab 0 as current, with no flags and no data. Returning -1 makes the
      // window's creation fail.
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, BlockSize(1));
      if (!h) return -1;
      SetWindowWord(hwnd, 0, WORD(h));
      BarLock<TABBAR> tb(hwnd);
      tb->wTabs = 1;
      Divide(tb.get(), Width(hwnd));
      return 0;
    }
    case WM_DESTROY: {
      HGLOBAL h = HGLOBAL(GetWindowWord(hwnd, 0));
      if (!h || h == 0xFFFF) return 0;
      if (TABBAR* tb = static_cast<TABBAR*>(GlobalLock(h))) {
        for (int i = 0; i < tb->wTabs; ++i) BarPartFree(&tb->tabs[i]);
        GlobalUnlock(h);
      }
      GlobalFree(h);
      SetWindowWord(hwnd, 0, 0xFFFF);
      return 0;
    }
    case WM_ERASEBKGND:
      // Paint covers the whole client area, so erasing first would just flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      BarLock<TABBAR> tb(hwnd);
      // Painting depends on the lock, but BeginPaint and EndPaint run regardless; otherwise the
      // update region would stay and WM_PAINT would keep coming.
      if (hdc && tb) Paint(hwnd, hdc, tb.get());
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE: {
      BarLock<TABBAR> tb(hwnd);
      // No repaint is requested, since the class styles CS_HREDRAW and CS_VREDRAW invalidate the
      // window on a new size.
      if (tb) Divide(tb.get(), LOWORD(lParam));
      return 0;
    }
    case WM_GETDLGCODE:
      // Without this the dialog manager would use the arrow keys to move between controls.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      int cur;
      {
        BarLock<TABBAR> tb(hwnd);
        if (!tb) return 0;
        cur = tb->wCurrent;
        if (uMsg == WM_SETFOCUS) {
          tb->tabs[cur].wFlags |= TABF_FOCUS;
        } else {
          tb->tabs[cur].wFlags &= WORD(~TABF_FOCUS);
        }
      }
      RepaintLabel(hwnd, cur);
      return 0;
    }
    case WM_KEYDOWN: {
      int cur, n;
      {
        BarLock<TABBAR> tb(hwnd);
        if (!tb) return 0;
        cur = tb->wCurrent;
        n = tb->wTabs;
      }
      if (wParam == VK_LEFT || wParam == VK_UP) {
        // The selection wraps: with 4 tabs, Left on tab 0 gives 3 and Right on tab 3 gives 0.
        UserSelect(hwnd, cur > 0 ? cur - 1 : n - 1);
      } else if (wParam == VK_RIGHT || wParam == VK_DOWN) {
        UserSelect(hwnd, cur + 1 < n ? cur + 1 : 0);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      int x = int16_t(LOWORD(lParam)), y = int16_t(HIWORD(lParam)), hit = -1;
      {
        BarLock<TABBAR> tb(hwnd);
        // Clicks on the page below the strip are ignored, and so is one on the tab already
        // current.
        if (!tb || y < 0 || y >= TAB_CYSTRIP) return 0;
        for (int i = 0; i < tb->wTabs; ++i)
          if (x >= tb->tabs[i].left && x < tb->tabs[i].right) hit = i;
        if (hit == tb->wCurrent) hit = -1;
      }
      if (hit >= 0) UserSelect(hwnd, hit);
      return 0;
    }
    case WM_GETTEXT:
      return Mnemonic(hwnd, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH:
      // Matches the single letter that WM_GETTEXT can return.
      return 1;
    case TABM_SETTEXT: {
      int i = LOBYTE(wParam);
      {
        BarLock<TABBAR> tb(hwnd);
        if (!tb || i >= tb->wTabs) return 0;
        // TABF_FOCUS shares the high byte with the caller's flags, so it is masked out of wParam
        // and the tab's own bit is put back afterwards. 0x8102 sets tab 2 with flags 0x0100.
        WORD keep = tb->tabs[i].wFlags & TABF_FOCUS;
        if (!BarPartSet(&tb->tabs[i], WORD((wParam & 0xFF00) & ~TABF_FOCUS), lParam)) return 0;
        tb->tabs[i].wFlags |= keep;
      }
      RepaintLabel(hwnd, i);
      return 1;
    }
    case TABM_GETTEXT:
    case TABM_GETTEXTLENGTH: {
      BarLock<TABBAR> tb(hwnd);
      if (!tb || wParam >= tb->wTabs) return 0;
      // Works on a copy, so the focus bit can be hidden from the answer without taking it from the
      // tab.
      BARPART p = tb->tabs[wParam];
      p.wFlags &= WORD(~TABF_FOCUS);
      return BarPartGet(&p, uMsg == TABM_GETTEXT ? reinterpret_cast<LPSTR>(lParam) : nullptr);
    }
    case TABM_SETTABS:
      return SetTabs(hwnd, wParam);
    case TABM_GETTABS: {
      BarLock<TABBAR> tb(hwnd);
      int16_t* out = reinterpret_cast<int16_t*>(lParam);
      if (!tb || !out) return 0;
      // Fills in no more entries than the caller wants or than there are tabs, and returns that
      // number. The three tabs of a 100 pixel bar give 33, 33, 34.
      int n = wParam < tb->wTabs ? wParam : tb->wTabs, prev = 0;
      for (int i = 0; i < n; ++i) {
        out[i] = int16_t(tb->tabs[i].right - prev);
        prev = tb->tabs[i].right;
      }
      return n;
    }
    case TABM_GETCURSEL: {
      BarLock<TABBAR> tb(hwnd);
      return tb ? tb->wCurrent : 0;
    }
    case TABM_SETCURSEL:
      return SetCurrent(hwnd, wParam);
  }
  return DefWindowProc(hwnd, uMsg, wParam, lParam);
}

BOOL RegisterTabBarClass(HINSTANCE hInstance) {
  WNDCLASS wc{};
  // Registering again is a success, so several callers may do it.
  if (GetClassInfo(hInstance, kClass, &wc)) return 1;
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = TabBarWndProc;
  // Room for the one word that holds the block's handle.
  wc.cbWndExtra = 2;
  wc.hInstance = hInstance;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  return RegisterClass(&wc) != 0;
}
