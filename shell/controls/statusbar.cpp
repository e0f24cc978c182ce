/*
 * Keeps the parts of each bar in one global memory block and draws them along the bottom of the
 * parent. The block's handle sits in window word 0 from OnCreate to OnDestroy; message handlers
 * lock the block, read or change it, and repaint one part or the whole bar. SetParts resizes the
 * block, which must not be locked at that moment. The frame's functions at the end work mostly
 * through the same messages. LayoutStatusBar has to run before the other panes are fed, since a
 * new bar has one part and text for a part that does not exist is refused.
 */
#include "shell/controls/statusbar.h"

#include <cstdio>
#include <cstring>

namespace {

const char kClass[] = "tivor_statusbar";

// A header with a trailing array: the block is allocated with BlockSize, so parts can be indexed
// up to wParts - 1. Their left and right are client coordinates; a right of -1 stands for the
// right border and is worked out by PartBox when needed.
struct STATUSBAR {
  WORD wHeight;
  // Pixels above and below the parts; wBorderH is the space at the left and right ends, wGap the
  // space between two parts.
  WORD wBorderV;
  WORD wBorderH;
  WORD wGap;
  // 1 while the simple pane is shown; the parts keep their texts meanwhile.
  WORD wSimple;
  WORD wParts;
  HFONT hFont;
  COLORREF crText;
  BARPART simple;
  BARPART parts[1];  // wParts of them
};

DWORD BlockSize(int nParts) { return DWORD(offsetof(STATUSBAR, parts) + sizeof(BARPART) * size_t(nParts)); }

// The default font is shared by the bars that use it; the last one deletes it.
HFONT hfontDefault = 0;
// Counts the uses handed out by TakeDefaultFont; each needs one DropDefaultFont.
int nDefaultUsers = 0;

HFONT TakeDefaultFont(HWND hwnd) {
  if (!hfontDefault) {
    HDC hdc = GetDC(hwnd);
    int dpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96;
    if (hdc) ReleaseDC(hwnd, hdc);
    // A negative height asks for the character height: 10 points at 96 dpi give -13.
    hfontDefault = CreateFont(-MulDiv(10, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Helv");
  }
  if (hfontDefault) ++nDefaultUsers;
  return hfontDefault;
}

void DropDefaultFont() {
  if (nDefaultUsers > 0 && --nDefaultUsers == 0 && hfontDefault) {
    DeleteObject(hfontDefault);
    hfontDefault = 0;
  }
}

int Border() { return GetSystemMetrics(SM_CYBORDER); }

// Text height plus seven border widths: a 16-pixel font without external leading and a 1-pixel
// border give 23. Without a DC, tm stays zero and only the borders count.
WORD BarHeight(HWND hwnd, HFONT hfont) {
  TEXTMETRIC tm{};
  if (HDC hdc = GetDC(hwnd)) {
    HGDIOBJ old = SelectObject(hdc, hfont ? hfont : GetStockObject(SYSTEM_FONT));
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
  }
  return WORD(7 * Border() + tm.tmExternalLeading + tm.tmHeight);
}

// Glued to the bottom of the parent, as wide as it.
void Place(HWND hwnd) {
  BarLock<STATUSBAR> sb(hwnd);
  HWND parent = GetParent(hwnd);
  if (!sb || !parent) return;
  RECT rc;
  GetClientRect(parent, &rc);
  RECT now;
  GetWindowRect(hwnd, &now);
  POINT pt{now.left, now.top};
  ScreenToClient(parent, &pt);
  int h = sb->wHeight;
  // MoveWindow brings WM_MOVE and WM_SIZE, which call Place again; this test ends the round once
  // the bar is in position.
  if (pt.x == 0 && pt.y == rc.bottom - h && now.right - now.left == rc.right && now.bottom - now.top == h) return;
  MoveWindow(hwnd, 0, rc.bottom - h, rc.right, h, TRUE);
}

// The inner rectangle of part i (the box's inside, one border in).
RECT PartBox(const STATUSBAR* sb, const RECT& client, int i) {
  // The result includes the edge lines; Paint and RepaintPart go one border further in for the
  // content. In a client 600 wide with wBorderH 8, a right of -1 becomes 592.
  const BARPART& p = sb->parts[i];
  RECT rc{p.left, int(sb->wBorderV), p.right == -1 ? client.right - sb->wBorderH : p.right,
          client.bottom - sb->wBorderV};
  return rc;
}

RECT SimpleArea(const STATUSBAR* sb, const RECT& client) {
  // wBorderV is used on all four sides: with 2 and a 1-pixel border, the area starts 3 pixels in.
  int b = Border();
  return RECT{sb->wBorderV + b, sb->wBorderV + b, client.right - sb->wBorderV - b, client.bottom - sb->wBorderV - b};
}

void DrawContent(HWND hwnd, HDC hdc, const STATUSBAR* sb, const BARPART& part, RECT rc) {
  if (part.wFlags & BARF_OWNERDRAW) {
    BarPartOwnerDraw(hwnd, hdc, &part, rc);
    return;
  }
  HGDIOBJ old = SelectObject(hdc, sb->hFont ? sb->hFont : GetStockObject(SYSTEM_FONT));
  SetTextColor(hdc, sb->crText);
  BarPartDrawText(hdc, &part, rc, 4);
  SelectObject(hdc, old);
}

void Paint(HWND hwnd, HDC hdc, const STATUSBAR* sb) {
  RECT client;
  GetClientRect(hwnd, &client);
  const int b = Border();
  // WM_ERASEBKGND erases nothing, so the whole client area is filled here.
  BarFill(hdc, 0, 0, client.right, client.bottom, GetSysColor(COLOR_BTNFACE));
  BarFill(hdc, 0, 0, client.right, b, GetSysColor(COLOR_WINDOWTEXT));
  BarFill(hdc, 0, b, client.right, b, GetSysColor(COLOR_BTNHIGHLIGHT));
  if (sb->wSimple) {
    DrawContent(hwnd, hdc, sb, sb->simple, SimpleArea(sb, client));
    return;
  }
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), white = RGB(255, 255, 255);
  for (int i = 0; i < sb->wParts; ++i) {
    const BARPART& p = sb->parts[i];
    RECT box = PartBox(sb, client, i);
    // A part without width, such as the text pane of a narrow frame, is skipped.
    if (box.right <= box.left) continue;
    if (!(p.wFlags & BARF_NOBORDER)) {
      // Shadow at the top and left with white at the bottom and right looks sunken; BARF_RAISED
      // swaps them.
      COLORREF tl = (p.wFlags & BARF_RAISED) ? white : shadow, br = (p.wFlags & BARF_RAISED) ? shadow : white;
      int w = box.right - box.left, h = box.bottom - box.top;
      BarFill(hdc, box.left, box.top, w, b, tl);
      BarFill(hdc, box.left, box.top, b, h, tl);
      BarFill(hdc, box.left, box.bottom - b, w, b, br);
      BarFill(hdc, box.right - b, box.top, b, h, br);
    }
    RECT in{box.left + b, box.top + b, box.right - b, box.bottom - b};
    DrawContent(hwnd, hdc, sb, p, in);
  }
}

// STB_SETTEXT's repaint: only the part's content area.
void RepaintPart(HWND hwnd, const STATUSBAR* sb, int i) {
  // A hidden bar is painted in full when it is shown, so nothing is lost here.
  if (!IsWindowVisible(hwnd)) return;
  RECT client;
  GetClientRect(hwnd, &client);
  const int b = Border();
  RECT in;
  const BARPART* p;
  if (i == STB_SIMPLEPART) {
    in = SimpleArea(sb, client);
    p = &sb->simple;
  } else {
    RECT box = PartBox(sb, client, i);
    in = RECT{box.left + b, box.top + b, box.right - b, box.bottom - b};
    p = &sb->parts[i];
  }
  if (in.right <= in.left) return;
  HDC hdc = GetDC(hwnd);
  if (!hdc) return;
  // Clears the old content first, as the new text may be shorter.
  BarFill(hdc, in.left, in.top, in.right - in.left, in.bottom - in.top, GetSysColor(COLOR_BTNFACE));
  DrawContent(hwnd, hdc, sb, *p, in);
  ReleaseDC(hwnd, hdc);
}

void RepaintNow(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// Replaces all parts and drops their texts and flags. The block grows before the new parts are
// written and shrinks only after they are stored, so no entry lies beyond its end. If growing
// fails, the old parts stay as they were.
LRESULT SetParts(HWND hwnd, int n, const int16_t* widths) {
  if (n < 1 || n > STB_MAXPARTS || !widths) return 0;
  HGLOBAL h = HGLOBAL(GetWindowWord(hwnd, 0));
  if (!h || h == 0xFFFF) return 0;
  STATUSBAR* sb = static_cast<STATUSBAR*>(GlobalLock(h));
  if (!sb) return 0;
  int old = sb->wParts;
  // A locked block cannot be moved by GlobalReAlloc, so the lock is given up, and the pointer has
  // to be fetched again afterwards.
  GlobalUnlock(h);
  if (n != old) {
    if (n > old && !GlobalReAlloc(h, BlockSize(n), GMEM_MOVEABLE)) return 0;
  }
  sb = static_cast<STATUSBAR*>(GlobalLock(h));
  for (int i = 0; i < old; ++i) BarPartFree(&sb->parts[i]);
  int x = sb->wBorderH;
  for (int i = 0; i < n; ++i) {
    BARPART& p = sb->parts[i];
    // Added memory is not zeroed and old entries have just been freed, so both fields are reset.
    p.wFlags = 0;
    p.data = 0;
    p.left = int16_t(x);
    // With border 8, gap 8 and widths 100, 30, -1 the parts run from 8 to 108, 116 to 146, and 154
    // to the right border.
    p.right = widths[i] == -1 ? int16_t(-1) : int16_t(x + widths[i]);
    x = p.right + sb->wGap;
  }
  sb->wParts = WORD(n);
  GlobalUnlock(h);
  if (n < old) GlobalReAlloc(h, BlockSize(n), GMEM_MOVEABLE);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

void Relayout(STATUSBAR* sb) {
  // The parts keep their widths when the borders change.
  int x = sb->wBorderH;
  for (int i = 0; i < sb->wParts; ++i) {
    BARPART& p = sb->parts[i];
    // Taken before left is overwritten: when wBorderH goes from 8 to 4, a part from 8 to 108
    // becomes 4 to 104.
    int w = p.right == -1 ? -1 : p.right - p.left;
    p.left = int16_t(x);
    p.right = w == -1 ? int16_t(-1) : int16_t(x + w);
    x = p.right + sb->wGap;
  }
}

LRESULT OnCreate(HWND hwnd) {
  // Zeroed memory means no flags and simple mode off. Returning -1 makes CreateWindow fail.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, BlockSize(1));
  if (!h) return -1;
  SetWindowWord(hwnd, 0, WORD(h));
  BarLock<STATUSBAR> sb(hwnd);
  const int b = Border();
  sb->wBorderV = WORD(2 * b);
  sb->wBorderH = WORD(8 * b);
  sb->wGap = WORD(8 * b);
  sb->wParts = 1;
  sb->hFont = TakeDefaultFont(hwnd);
  sb->crText = GetSysColor(COLOR_WINDOWTEXT);
  sb->wHeight = BarHeight(hwnd, sb->hFont);
  sb->parts[0].left = int16_t(sb->wBorderH);
  sb->parts[0].right = -1;
  return 0;
}

void OnDestroy(HWND hwnd) {
  HGLOBAL h = HGLOBAL(GetWindowWord(hwnd, 0));
  if (!h || h == 0xFFFF) return;
  if (STATUSBAR* sb = static_cast<STATUSBAR*>(GlobalLock(h))) {
    BarPartFree(&sb->simple);
    for (int i = 0; i < sb->wParts; ++i) BarPartFree(&sb->parts[i]);
    // Gives up the share in the default font; a font set by the caller is left to the caller.
    if (sb->hFont && sb->hFont == hfontDefault) DropDefaultFont();
    GlobalUnlock(h);
  }
  GlobalFree(h);
  // Marks the block as gone, so that a late STB_SETPARTS does not use the freed handle.
  SetWindowWord(hwnd, 0, 0xFFFF);
}

}  // namespace

LRESULT CALLBACK StatusBarWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      return OnCreate(hwnd);
    case WM_DESTROY:
      OnDestroy(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      BarLock<STATUSBAR> sb(hwnd);
      if (hdc && sb) Paint(hwnd, hdc, sb.get());
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOVE:
    case WM_SIZE:
      Place(hwnd);
      return 0;
    // The inner scope ends the lock before the parent is told, because its WM_SIZE may run
    // LayoutStatusBar, whose STB_SETPARTS resizes the block.
    case WM_SETFONT: {
      {
        BarLock<STATUSBAR> sb(hwnd);
        if (!sb) return 0;
        HFONT hfont = HFONT(wParam);
        if (sb->hFont == hfont) return 0;
        if (sb->hFont && sb->hFont == hfontDefault) DropDefaultFont();
        sb->hFont = hfont;
        sb->wHeight = BarHeight(hwnd, hfont);
      }
      Place(hwnd);
      if (HWND parent = GetParent(hwnd)) {
        RECT rc;
        GetClientRect(parent, &rc);
        // The bar's height may have changed, so the parent is sent its present size to lay out its
        // children again.
        SendMessage(parent, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
      }
      if (lParam) RepaintNow(hwnd);
      return 0;
    }
    case WM_GETFONT: {
      BarLock<STATUSBAR> sb(hwnd);
      return sb ? LRESULT(sb->hFont) : 0;
    }
    case WM_LBUTTONDBLCLK: {
      BarLock<STATUSBAR> sb(hwnd);
      if (!sb || sb->wSimple) return 0;
      RECT client;
      GetClientRect(hwnd, &client);
      int x = int16_t(LOWORD(lParam));
      for (int i = 0; i < sb->wParts; ++i) {
        const BARPART& p = sb->parts[i];
        // For a click, a part with right -1 reaches the client's edge, past the border where
        // PartBox ends it.
        int right = p.right == -1 ? client.right : p.right;
        if (x >= p.left && x <= right) {
          WORD low = WORD((i & 0xFF) | (p.wFlags & 0xFF00));
          SendMessage(GetParent(hwnd), WM_COMMAND, GetWindowWord(hwnd, GWW_ID), MAKELPARAM(low, STN_DBLCLK));
          break;
        }
      }
      return 0;
    }
    case STB_SETTEXT: {
      BarLock<STATUSBAR> sb(hwnd);
      if (!sb) return 0;
      int i = LOBYTE(wParam);
      BARPART* p = i == STB_SIMPLEPART ? &sb->simple : i < sb->wParts ? &sb->parts[i] : nullptr;
      if (!p) return 0;
      if (!BarPartSet(p, WORD(wParam & 0xFF00), lParam)) return 0;
      if (!sb->wSimple || i == STB_SIMPLEPART) {
        // True only when the part belongs to what is on show now; other text is stored and appears
        // when the mode changes.
        if (sb->wSimple == (i == STB_SIMPLEPART)) RepaintPart(hwnd, sb.get(), i);
      }
      return 1;
    }
    case STB_GETTEXT:
    case STB_GETTEXTLENGTH: {
      BarLock<STATUSBAR> sb(hwnd);
      if (!sb) return 0;
      int i = LOBYTE(wParam);
      const BARPART* p = i == STB_SIMPLEPART ? &sb->simple : i < sb->wParts ? &sb->parts[i] : nullptr;
      // Takes a bare part number; one combined with flags, as for STB_SETTEXT, gives 0.
      if (!p || wParam > 0xFF) return 0;
      return BarPartGet(p, uMsg == STB_GETTEXT ? reinterpret_cast<LPSTR>(lParam) : nullptr);
    }
    case STB_SETPARTS:
      return SetParts(hwnd, wParam, reinterpret_cast<const int16_t*>(lParam));
    case STB_GETPARTS: {
      BarLock<STATUSBAR> sb(hwnd);
      int16_t* out = reinterpret_cast<int16_t*>(lParam);
      if (!sb || !out) return 0;
      int n = wParam < sb->wParts ? wParam : sb->wParts;
      // These are right edges, not the widths given to STB_SETPARTS: width 100 after a border of 8
      // comes back as 108.
      for (int i = 0; i < n; ++i) out[i] = sb->parts[i].right;
      return n;
    }
    case STB_SETBORDERS: {
      const int16_t* in = reinterpret_cast<const int16_t*>(lParam);
      {
        BarLock<STATUSBAR> sb(hwnd);
        if (!sb || !in) return 0;
        const int b = Border();
        // A negative value picks the same default as OnCreate. The parts hold absolute positions,
        // so they have to be laid out again.
        sb->wBorderH = WORD(in[0] < 0 ? 8 * b : in[0]);
        sb->wBorderV = WORD(in[1] < 0 ? 2 * b : in[1]);
        sb->wGap = WORD(in[2] < 0 ? 8 * b : in[2]);
        Relayout(sb.get());
      }
      RepaintNow(hwnd);
      return 1;
    }
    case STB_GETBORDERS: {
      BarLock<STATUSBAR> sb(hwnd);
      int16_t* out = reinterpret_cast<int16_t*>(lParam);
      if (!sb || !out) return 0;
      out[0] = int16_t(sb->wBorderH);
      out[1] = int16_t(sb->wBorderV);
      out[2] = int16_t(sb->wGap);
      return 1;
    }
    case STB_SIMPLE: {
      {
        BarLock<STATUSBAR> sb(hwnd);
        if (!sb) return 0;
        // Reduced to 1 or 0 because STB_SETTEXT compares it with a bool.
        sb->wSimple = wParam ? 1 : 0;
      }
      RepaintNow(hwnd);
      return 1;
    }
    case STB_SETTEXTCOLOR: {
      {
        BarLock<STATUSBAR> sb(hwnd);
        if (!sb) return 0;
        sb->crText = COLORREF(lParam);
      }
      if (wParam) RepaintNow(hwnd);
      return 1;
    }
  }
  return DefWindowProc(hwnd, uMsg, wParam, lParam);
}

HWND CreateStatusBarWindow(WORD wStyleHigh, WORD wStyleLow, LPCSTR lpszText, HWND hwndParent, UINT uId) {
  HINSTANCE hInst = HINSTANCE(GetWindowWord(hwndParent, GWW_HINSTANCE));
  WNDCLASS wc{};
  if (!GetClassInfo(hInst, kClass, &wc)) {
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = StatusBarWndProc;
    // Room for the word that holds the block's handle.
    wc.cbWndExtra = 2;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    if (!RegisterClass(&wc)) return 0;
  }
  DWORD style = (DWORD(wStyleHigh) << 16 | wStyleLow) & ~DWORD(WS_BORDER);
  // The bar starts hidden whatever style was asked for; until it is shown, LayoutStatusBar returns
  // 0.
  style = (style | WS_CHILD) & ~DWORD(WS_VISIBLE);
  HWND hwnd = CreateWindow(kClass, "", style, 0, 0, 0, 0, hwndParent, HMENU(uId), hInst, nullptr);
  if (!hwnd) return 0;
  if (lpszText && *lpszText) SendMessage(hwnd, STB_SETTEXT, 0, LPARAM(lpszText));
  Place(hwnd);
  return hwnd;
}

// ---------------------------------------------------------------- the frame's bar

HWND CreateStatusBar(HWND hwndFrame, COLORREF crText, HFONT hfont) {
  HWND hwnd = CreateStatusBarWindow(0, 0, "", hwndFrame, IDC_STATUSBAR);
  if (!hwnd) return 0;
  SendMessage(hwnd, STB_SETTEXTCOLOR, 0, LPARAM(crText));
  if (hfont) SendMessage(hwnd, WM_SETFONT, WPARAM(hfont), 0);
  return hwnd;
}

int LayoutStatusBar(HWND hwndStatus, int cxClient, int cyClient) {
  // Its own visibility, not its frame's: the frame is laid out before it is shown.
  if (!hwndStatus || !(GetWindowLong(hwndStatus, GWL_STYLE) & WS_VISIBLE)) return 0;
  RECT rc;
  GetWindowRect(hwndStatus, &rc);
  int hs = rc.bottom - rc.top;
  {
    BarLock<STATUSBAR> sb(hwndStatus);
    if (sb) hs = sb->wHeight;
  }
  MoveWindow(hwndStatus, 0, cyClient - hs, cxClient, hs, TRUE);
  HFONT hfont = HFONT(SendMessage(hwndStatus, WM_GETFONT, 0, 0));
  int cxLine = 0, cxColumn = 0;
  if (HDC hdc = GetDC(hwndStatus)) {
    HGDIOBJ old = SelectObject(hdc, hfont ? hfont : GetStockObject(SYSTEM_FONT));
    SIZE sz{};
    GetTextExtentPoint(hdc, "00000", 5, &sz);
    cxLine = sz.cx + 6;
    GetTextExtentPoint(hdc, "000", 3, &sz);
    cxColumn = sz.cx + 6;
    SelectObject(hdc, old);
    ReleaseDC(hwndStatus, hdc);
  }
  // The texts of the panes survive the new layout.
  char texts[5][256];
  WORD flags[5];
  // STB_SETPARTS frees the texts, so they are fetched first. At the first layout parts 1 to 4 do
  // not exist and answer 0, which leaves them empty.
  for (int i = 0; i < 5; ++i) {
    texts[i][0] = 0;
    LRESULT len = SendMessage(hwndStatus, STB_GETTEXTLENGTH, WPARAM(i), 0);
    flags[i] = HIWORD(len);
    // An owner-drawn part has no text to fetch. The buffer holds 255 characters and the
    // terminator.
    if (!(flags[i] & BARF_OWNERDRAW) && LOWORD(len) < sizeof texts[i])
      SendMessage(hwndStatus, STB_GETTEXT, WPARAM(i), LPARAM(texts[i]));
  }
  // The text pane gets the client width less 230: 410 of 640. At 230 or less it has width 0.
  int16_t widths[5] = {int16_t(cxClient - 230 > 0 ? cxClient - 230 : 0), 30, int16_t(cxLine), int16_t(cxColumn), -1};
  SendMessage(hwndStatus, STB_SETPARTS, 5, LPARAM(widths));
  for (int i = 0; i < 5; ++i) {
    if (flags[i] & BARF_OWNERDRAW) {
      SendMessage(hwndStatus, STB_SETTEXT, WPARAM(i | flags[i]), 0);
    } else if (texts[i][0] || flags[i]) {
      SendMessage(hwndStatus, STB_SETTEXT, WPARAM(i | flags[i]), LPARAM(texts[i]));
    }
  }
  InvalidateRect(hwndStatus, nullptr, TRUE);
  UpdateWindow(hwndStatus);
  return hs;
}

void SetStatusMenuHelp(HWND hwndStatus, LPCSTR lpszText) {
  if (!hwndStatus) return;
  // The text is stored before the switch, so the simple pane does not appear with the previous
  // help.
  if (lpszText) SendMessage(hwndStatus, STB_SETTEXT, STB_SIMPLEPART | BARF_NOBORDER, LPARAM(lpszText));
  SendMessage(hwndStatus, STB_SIMPLE, lpszText ? 1 : 0, 0);
}

void FormatElapsedTicks(DWORD dwTicks, LPSTR lpBuf) {
  DWORD s = dwTicks / 1000;
  // Hours wrap at 100. 3725000 ticks are 3725 seconds, shown as 01:02:05.
  snprintf(lpBuf, 12, "%2.2u:%2.2u:%2.2u", unsigned((s / 3600) % 100), unsigned((s / 60) % 60), unsigned(s % 60));
}

void UpdateStatusClock(HWND hwndStatus, BOOL fOnline, DWORD dwNowTicks, DWORD dwConnectTicks, LPCSTR lpszTimeOfDay) {
  if (!hwndStatus) return;
  char buf[12];
  LPCSTR text = lpszTimeOfDay ? lpszTimeOfDay : "";
  if (fOnline) {
    // Unsigned subtraction stays right when the tick count wraps: from 4294966296 to 1000 is 2000
    // ticks, or 00:00:02.
    FormatElapsedTicks(dwNowTicks - dwConnectTicks, buf);
    text = buf;
  }
  SendMessage(hwndStatus, STB_SETTEXT, STATUS_PART_CLOCK | BARF_CENTER, LPARAM(text));
}

void UpdateOutBasketIndicator(HWND hwndStatus, LPCSTR lpszText) {
  if (!hwndStatus) return;
  SendMessage(hwndStatus, STB_SETTEXT, STATUS_PART_TEXT, LPARAM(lpszText ? lpszText : ""));
  // Setting the flag again is what triggers the painting; the bar itself does not know whether
  // anything is queued.
  SendMessage(hwndStatus, STB_SETTEXT, STATUS_PART_OUTBASKET | BARF_OWNERDRAW, 0);
}

void DrawOutBasketIndicator(const DRAWITEMSTRUCT* lpdis, HBITMAP hbm, BOOL fQueued) {
  // With nothing queued, the pane stays as the bar filled it.
  if (!lpdis || !hbm || !fQueued) return;
  BITMAP bm{};
  if (!GetObject(hbm, sizeof bm, &bm)) return;
  HDC mem = CreateCompatibleDC(lpdis->hDC);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, hbm);
  const RECT& rc = lpdis->rcItem;
  // A 16-pixel bitmap in a 28-pixel item starts 6 pixels in.
  int x = rc.left + (rc.right - rc.left - bm.bmWidth) / 2, y = rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2;
  BitBlt(lpdis->hDC, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}
