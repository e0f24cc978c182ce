/*
 * A child window that stays along the top of its parent, shows columns of text or owner-drawn
 * content, and lets the user drag the dividers between them. Each bar's state is one movable
 * global block whose handle sits in window word 0: WM_CREATE makes it, WM_DESTROY frees it, and
 * most functions reach it through BarLock. Mouse and keyboard drags both go through MoveDivider,
 * which shifts the columns, repaints at once and tells the parent by WM_COMMAND. The divider
 * cursor and the hot divider are shared by all bars.
 */
#include "shell/controls/headerbar.h"

#include "res/controls.h"

namespace {

const char kClass[] = "tivor_headerbar";

// One bar's state, allocated with room for wColumns entries although one is declared. Column edges
// are client coordinates, and a right edge of -1 means that the column takes the rest of the
// width.
struct HEADERBAR {
  WORD wHeight;
  WORD wBorderV;
  WORD wBorderH;
  WORD wGap;
  WORD wColumns;
  HFONT hFont;
  BARPART cols[1];
};

DWORD BlockSize(int n) { return DWORD(offsetof(HEADERBAR, cols) + sizeof(BARPART) * size_t(n)); }

HCURSOR hcurDivider = 0;
// Counts the living bars, so that the last one destroyed releases the shared cursor.
int nCursorUsers = 0;
int nHotDivider = -1;  // the divider a press drags
bool fNewVersion = true;

int Border() { return GetSystemMetrics(SM_CYBORDER); }

// COLOR_BTNHIGHLIGHT exists from Windows 3.10 on; before that plain white stands in.
COLORREF Highlight() { return fNewVersion ? GetSysColor(COLOR_BTNHIGHLIGHT) : RGB(255, 255, 255); }

void Fill(HDC hdc, int x, int y, int cx, int cy, COLORREF cr) { BarFill(hdc, x, y, cx, cy, cr); }

int RightOf(const HEADERBAR* hb, int i, int cxClient) { return hb->cols[i].right == -1 ? cxClient : hb->cols[i].right; }

void Place(HWND hwnd) {
  BarLock<HEADERBAR> hb(hwnd);
  HWND parent = GetParent(hwnd);
  if (!hb || !parent) return;
  RECT rc;
  GetClientRect(parent, &rc);
  RECT now;
  GetWindowRect(hwnd, &now);
  POINT pt{now.left, now.top};
  ScreenToClient(parent, &pt);
  // MoveWindow brings WM_MOVE and WM_SIZE, which call Place again; stopping when the bar already
  // fits ends that recursion.
  if (pt.x == 0 && pt.y == 0 && now.right - now.left == rc.right && now.bottom - now.top == hb->wHeight) return;
  MoveWindow(hwnd, 0, 0, rc.right, hb->wHeight, TRUE);
}

// The area between the top and bottom borders. Only a column that takes the rest gives up wBorderH
// on its right.
RECT ContentRect(const HEADERBAR* hb, const RECT& client, int i) {
  return RECT{hb->cols[i].left, hb->wBorderV, RightOf(hb, i, client.right - hb->wBorderH),
              client.bottom - hb->wBorderV};
}

// The caller passes fill when old content must be wiped; Paint has already filled the whole bar
// and passes false.
void DrawColumn(HWND hwnd, HDC hdc, const HEADERBAR* hb, const RECT& client, int i, bool fill) {
  RECT rc = ContentRect(hb, client, i);
  if (i < hb->wColumns - 1) rc.right -= 1;  // the divider line stays
  // A column dragged down to its last pixel has no room beside the divider and draws nothing.
  if (rc.right <= rc.left) return;
  if (fill) Fill(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, GetSysColor(COLOR_BTNFACE));
  const BARPART& p = hb->cols[i];
  if (p.wFlags & BARF_OWNERDRAW) {
    BarPartOwnerDraw(hwnd, hdc, &p, rc);
    return;
  }
  HGDIOBJ old = SelectObject(hdc, hb->hFont ? hb->hFont : GetStockObject(SYSTEM_FONT));
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  BarPartDrawText(hdc, &p, rc, 2);
  SelectObject(hdc, old);
}

void Paint(HWND hwnd, HDC hdc, const HEADERBAR* hb) {
  RECT client;
  GetClientRect(hwnd, &client);
  Fill(hdc, 0, 0, client.right, client.bottom, GetSysColor(COLOR_BTNFACE));
  Fill(hdc, 0, 0, client.right, Border(), Highlight());
  for (int i = 0; i < hb->wColumns; ++i) {
    DrawColumn(hwnd, hdc, hb, client, i, false);
    // The divider is the column's own last pixel: with right = 100 the line is at x = 99.
    if (i < hb->wColumns - 1 && hb->cols[i].right != -1)
      Fill(hdc, hb->cols[i].right - 1, 0, 1, client.bottom, GetSysColor(COLOR_BTNTEXT));
  }
}

void Notify(HWND hwnd, WORD code, int index) {
  // The low word of lParam carries the column or divider index, the high word the notification
  // code.
  SendMessage(GetParent(hwnd), WM_COMMAND, GetWindowWord(hwnd, GWW_ID), MAKELPARAM(WORD(index), code));
}

// The divider within 2 pixels of x, -1 for none.
int DividerAt(HWND hwnd, int x) {
  BarLock<HEADERBAR> hb(hwnd);
  if (!hb) return -1;
  // The last column has no divider to drag. When two dividers are both in reach, the left one
  // wins: with edges at 100 and 102, x = 101 gives the first.
  for (int i = 0; i + 1 < hb->wColumns; ++i) {
    int r = hb->cols[i].right;
    if (r != -1 && x >= r - 2 && x <= r + 2) return i;
  }
  return -1;
}

int DividerX(HWND hwnd, int k) {
  BarLock<HEADERBAR> hb(hwnd);
  return hb && k >= 0 && k < hb->wColumns ? hb->cols[k].right : 0;
}

// Moves divider k by d, the columns to its right following; the dragged column
// keeps at least one pixel. Returns whether anything moved.
bool MoveDivider(HWND hwnd, int k, int d, int maxX) {
  {
    // The lock ends with this block, before the repaint and the notice, because the parent may
    // answer with HBM_SETCOLUMNS, which reallocates the memory.
    BarLock<HEADERBAR> hb(hwnd);
    if (!hb || k < 0 || k + 1 >= hb->wColumns || hb->cols[k].right == -1) return false;
    BARPART& c = hb->cols[k];
    // With left = 50, right = 80 and d = -40 the edge would land at 40, so d becomes -29 and the
    // edge stops at 51. A maxX of 0 sets no limit on the right.
    if (c.right + d <= c.left) d = c.left + 1 - c.right;
    if (maxX > 0 && c.right + d > maxX) d = maxX - c.right;
    if (d == 0) return false;
    c.right = int16_t(c.right + d);
    // Both edges move by the same amount, so later columns keep their widths, and -1 stays as it
    // is.
    for (int j = k + 1; j < hb->wColumns; ++j) {
      hb->cols[j].left = int16_t(hb->cols[j].left + d);
      if (hb->cols[j].right != -1) hb->cols[j].right = int16_t(hb->cols[j].right + d);
    }
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  Notify(hwnd, HBN_DIVIDERMOVED, k);
  return true;
}

int ClientWidth(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.right;
}

// Runs its own message loop until Return, Escape or a mouse button ends the drag. Moves take
// effect as they are made, and no key takes them back.
void KeyDrag(HWND hwnd) {
  if (DividerAt(hwnd, DividerX(hwnd, 0)) != 0) return;  // one column: nothing to drag
  POINT ptWas;
  GetCursorPos(&ptWas);
  RECT wr;
  GetWindowRect(hwnd, &wr);
  // The mouse is kept within the bar's width, since mouse movement drags the divider here too.
  RECT clip{wr.left, 0, wr.right, GetSystemMetrics(SM_CYSCREEN)};
  ClipCursor(&clip);
  SetCapture(hwnd);
  Notify(hwnd, HBN_BEGINKEYDRAG, 0);
  int k = 0, step = 1, n = 0;
  {
    BarLock<HEADERBAR> hb(hwnd);
    n = hb ? hb->wColumns : 0;
  }
  // Puts the mouse on the current divider. The WM_MOUSEMOVE that follows then finds no distance to
  // the divider and moves nothing.
  auto putCursor = [&]() {
    POINT pt{DividerX(hwnd, k), 8};
    ClientToScreen(hwnd, &pt);
    SetCursorPos(pt.x, pt.y);
  };
  putCursor();
  MSG msg;
  bool done = false;
  while (!done && GetMessage(&msg, 0, 0, 0)) {
    switch (msg.message) {
      case WM_KEYDOWN:
        switch (msg.wParam) {
          case VK_TAB:
            // Tab goes round the dividers, one fewer than the columns: with n = 4 it runs 0, 1, 2
            // and back to 0.
            k = k + 2 < n ? k + 1 : 0;
            putCursor();
            break;
          case VK_LEFT:
          case VK_UP:
          case VK_RIGHT:
          case VK_DOWN: {
            int d = (msg.wParam == VK_LEFT || msg.wParam == VK_UP) ? -step : step;
            int x = DividerX(hwnd, k) + d;
            // A step that would leave the client area is skipped, not shortened.
            if (x > 0 && x < ClientWidth(hwnd)) {
              MoveDivider(hwnd, k, d, ClientWidth(hwnd) - 1);
              putCursor();
            }
            // A held key repeats WM_KEYDOWN, so the moves grow by 1, 2, 3 pixels and so on until
            // WM_KEYUP resets the step.
            ++step;
            break;
          }
          case VK_RETURN:
          case VK_ESCAPE:
            done = true;
            break;
        }
        break;
      case WM_KEYUP:
        step = 1;
        break;
      case WM_MOUSEMOVE: {
        // The loop sees messages for other windows as well, so the point goes through screen
        // coordinates into the bar's own.
        POINT pt{int16_t(LOWORD(msg.lParam)), int16_t(HIWORD(msg.lParam))};
        ClientToScreen(msg.hwnd, &pt);
        ScreenToClient(hwnd, &pt);
        int d = pt.x - DividerX(hwnd, k);
        if (d) MoveDivider(hwnd, k, d, ClientWidth(hwnd) - 1);
        break;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        done = true;
        break;
      // Swallowed here: a button release passed on to the bar would drop the capture and send
      // HBN_ENDDRAG.
      case WM_CHAR:
      case WM_LBUTTONUP:
        break;
      default:
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
  }
  // The capture and the clipping are undone before the parent hears of the end, so it can use the
  // mouse normally in its handler.
  ReleaseCapture();
  ClipCursor(nullptr);
  SetCursorPos(ptWas.x, ptWas.y);
  Notify(hwnd, HBN_ENDKEYDRAG, k);
}

LRESULT SetColumns(HWND hwnd, int n, const int16_t* widths) {
  if (n < 1 || n > HBM_MAXCOLUMNS || !widths) return 0;
  HGLOBAL h = HGLOBAL(GetWindowWord(hwnd, 0));
  // 0xFFFF is what OnDestroy leaves in the window word.
  if (!h || h == 0xFFFF) return 0;
  HEADERBAR* hb = static_cast<HEADERBAR*>(GlobalLock(h));
  if (!hb) return 0;
  int old = hb->wColumns;
  GlobalUnlock(h);
  // Growing comes before any old column is freed, so a failure leaves the bar as it was. The block
  // is unlocked first so that it can move, and the pointer has to be fetched again afterwards.
  if (n > old && !GlobalReAlloc(h, BlockSize(n), GMEM_MOVEABLE)) return 0;
  hb = static_cast<HEADERBAR*>(GlobalLock(h));
  for (int i = 0; i < old; ++i) BarPartFree(&hb->cols[i]);
  // With a border of 4, a gap of 2 and widths 50, 30 and -1 the columns run 4 to 54, 56 to 86, and
  // 88 to the end. The -1 belongs in the last place, as a following column would be placed from
  // it.
  int x = hb->wBorderH;
  for (int i = 0; i < n; ++i) {
    BARPART& c = hb->cols[i];
    c.wFlags = 0;
    c.data = 0;
    c.left = int16_t(x);
    c.right = widths[i] == -1 ? int16_t(-1) : int16_t(x + widths[i]);
    x = c.right + hb->wGap;
  }
  hb->wColumns = WORD(n);
  GlobalUnlock(h);
  // Shrinking waits until the old columns are freed; if it fails, the block is just larger than
  // needed.
  if (n < old) GlobalReAlloc(h, BlockSize(n), GMEM_MOVEABLE);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  return 1;
}

LRESULT OnCreate(HWND hwnd) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, BlockSize(1));
  // Answering -1 makes CreateWindow fail.
  if (!h) return -1;
  // Has to precede the BarLock, which is given just the window.
  SetWindowWord(hwnd, 0, WORD(h));
  BarLock<HEADERBAR> hb(hwnd);
  // A new bar is a single column over the whole width.
  hb->wColumns = 1;
  hb->cols[0].right = -1;
  HDC hdc = GetDC(hwnd);
  int dpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96;
  // Eight points in pixels: at 96 dots per inch this is 11, negative to ask for character height.
  hb->hFont = CreateFont(-MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Helv");
  TEXTMETRIC tm{};
  if (hdc) {
    HGDIOBJ old = SelectObject(hdc, hb->hFont ? hb->hFont : GetStockObject(SYSTEM_FONT));
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
  }
  // The text line plus six border widths: a 13-pixel font with 1-pixel borders and no external
  // leading gives 19.
  hb->wHeight = WORD(6 * Border() + tm.tmExternalLeading + tm.tmHeight);
  if (nCursorUsers++ == 0) {
    HINSTANCE inst = HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE));
    hcurDivider = LoadCursor(inst, MAKEINTRESOURCE(IDC_HEADERDIVIDER));
    if (!hcurDivider) hcurDivider = LoadCursor(0, IDC_SIZEWE);
  }
  return 0;
}

void OnDestroy(HWND hwnd) {
  HGLOBAL h = HGLOBAL(GetWindowWord(hwnd, 0));
  if (!h || h == 0xFFFF) return;
  if (HEADERBAR* hb = static_cast<HEADERBAR*>(GlobalLock(h))) {
    // The columns' contents and the font belong to the bar and have to go before the block that
    // holds their handles.
    for (int i = 0; i < hb->wColumns; ++i) BarPartFree(&hb->cols[i]);
    if (hb->hFont) DeleteObject(hb->hFont);
    GlobalUnlock(h);
  }
  GlobalFree(h);
  // Marks the bar as gone, so SetColumns and a second OnDestroy do not touch the freed handle.
  SetWindowWord(hwnd, 0, 0xFFFF);
  if (nCursorUsers > 0 && --nCursorUsers == 0) {
    // Only the program's own cursor is destroyed; the system's stays.
    if (hcurDivider && hcurDivider != LoadCursor(0, IDC_SIZEWE)) DestroyCursor(hcurDivider);
    hcurDivider = 0;
  }
}

}  // namespace

LRESULT CALLBACK HeaderBarWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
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
      BarLock<HEADERBAR> hb(hwnd);
      // BeginPaint and EndPaint run even without a block, because an update region left standing
      // would bring WM_PAINT again and again.
      if (hdc && hb) Paint(hwnd, hdc, hb.get());
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOVE:
    case WM_SIZE:
      Place(hwnd);
      return 0;
    case WM_GETFONT: {
      BarLock<HEADERBAR> hb(hwnd);
      return hb ? LRESULT(hb->hFont) : 0;
    }
    case WM_SETCURSOR:
      // During a drag the hot divider must stay the one that was pressed, so it is looked up only
      // while the bar has no capture.
      if (LOWORD(lParam) == HTCLIENT && hcurDivider && GetCapture() != hwnd) {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(hwnd, &pt);
        nHotDivider = DividerAt(hwnd, pt.x);
      }
      if (LOWORD(lParam) == HTCLIENT && nHotDivider >= 0 && hcurDivider) {
        SetCursor(hcurDivider);
        return 1;
      }
      break;
    case WM_MOUSEMOVE: {
      // Captured mouse positions can lie left of the bar; the signed cast keeps them negative
      // instead of near 65535.
      int x = int16_t(LOWORD(lParam));
      if (GetCapture() == hwnd && nHotDivider >= 0) {
        // The move is measured from the divider's present place, so a movement cut short by the
        // limit is made up when the mouse returns.
        MoveDivider(hwnd, nHotDivider, x - DividerX(hwnd, nHotDivider), 0);
        return 0;
      }
      nHotDivider = DividerAt(hwnd, x);
      if (nHotDivider >= 0 && hcurDivider) SetCursor(hcurDivider);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      int k = DividerAt(hwnd, int16_t(LOWORD(lParam)));
      nHotDivider = k;
      if (k < 0) return 0;
      Notify(hwnd, HBN_BEGINDRAG, 0);
      SetCapture(hwnd);
      return 0;
    }
    case WM_LBUTTONUP:
      // A release without a preceding press on a divider has no capture and sends no notice.
      if (GetCapture() == hwnd) {
        ReleaseCapture();
        Notify(hwnd, HBN_ENDDRAG, nHotDivider);
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      BarLock<HEADERBAR> hb(hwnd);
      if (!hb) return 0;
      int x = int16_t(LOWORD(lParam)), cx = ClientWidth(hwnd);
      for (int i = 0; i < hb->wColumns; ++i) {
        if (x >= hb->cols[i].left && x < RightOf(hb.get(), i, cx)) {
          // Packs the column into the low byte and its upper flag bits into the high byte: column
          // 2 with flags 0x0100 gives 0x0102.
          WORD low = WORD((i & 0xFF) | (hb->cols[i].wFlags & 0xFF00));
          SendMessage(GetParent(hwnd), WM_COMMAND, GetWindowWord(hwnd, GWW_ID), MAKELPARAM(low, HBN_DBLCLK));
          break;
        }
      }
      return 0;
    }
    case HBM_SETTEXT: {
      BarLock<HEADERBAR> hb(hwnd);
      // The low byte of wParam is the column, the high byte its flags, the same packing as in the
      // double-click notice.
      int i = LOBYTE(wParam);
      if (!hb || i >= hb->wColumns) return 0;
      if (!BarPartSet(&hb->cols[i], WORD(wParam & 0xFF00), lParam)) return 0;
      // Draws just this column at once, without repainting the whole bar; a hidden bar picks up
      // the change at its next WM_PAINT.
      if (IsWindowVisible(hwnd)) {
        if (HDC hdc = GetDC(hwnd)) {
          RECT client;
          GetClientRect(hwnd, &client);
          DrawColumn(hwnd, hdc, hb.get(), client, i, true);
          ReleaseDC(hwnd, hdc);
        }
      }
      return 1;
    }
    case HBM_GETTEXT:
    case HBM_GETTEXTLENGTH: {
      BarLock<HEADERBAR> hb(hwnd);
      if (!hb || wParam >= hb->wColumns) return 0;
      return BarPartGet(&hb->cols[wParam], uMsg == HBM_GETTEXT ? reinterpret_cast<LPSTR>(lParam) : nullptr);
    }
    case HBM_SETCOLUMNS:
      return SetColumns(hwnd, wParam, reinterpret_cast<const int16_t*>(lParam));
    case HBM_GETCOLUMNS: {
      BarLock<HEADERBAR> hb(hwnd);
      int16_t* out = reinterpret_cast<int16_t*>(lParam);
      if (!hb || !out) return 0;
      // wParam is the room in the caller's array, so no more entries than that are written.
      int n = wParam < hb->wColumns ? wParam : hb->wColumns;
      int prev = 0;
      for (int i = 0; i < n; ++i) {
        int r = hb->cols[i].right;
        out[i] = r == -1 ? int16_t(-1) : int16_t(r - prev);  // "the rest" stays -1
        prev = r;
      }
      return n;
    }
    case HBM_SETBORDERS: {
      const int16_t* in = reinterpret_cast<const int16_t*>(lParam);
      {
        BarLock<HEADERBAR> hb(hwnd);
        if (!hb || !in) return 0;
        // The array holds the side border, the top and bottom border and the gap, with negatives
        // taken as 0. Existing column edges are not recomputed, so this message should come before
        // HBM_SETCOLUMNS.
        hb->wBorderH = WORD(in[0] < 0 ? 0 : in[0]);
        hb->wBorderV = WORD(in[1] < 0 ? 0 : in[1]);
        hb->wGap = WORD(in[2] < 0 ? 0 : in[2]);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateWindow(hwnd);
      return 1;
    }
    case HBM_GETBORDERS: {
      BarLock<HEADERBAR> hb(hwnd);
      int16_t* out = reinterpret_cast<int16_t*>(lParam);
      if (!hb || !out) return 0;
      out[0] = int16_t(hb->wBorderH);
      out[1] = int16_t(hb->wBorderV);
      out[2] = int16_t(hb->wGap);
      return 1;
    }
    case HBM_BEGINKEYDRAG:
      KeyDrag(hwnd);
      return 0;
  }
  return DefWindowProc(hwnd, uMsg, wParam, lParam);
}

HWND CreateHeaderBar(DWORD dwStyle, LPCSTR lpszText, HWND hwndParent, UINT uId) {
  HINSTANCE hInst = HINSTANCE(GetWindowWord(hwndParent, GWW_HINSTANCE));
  WNDCLASS wc{};
  // The class is registered by the first bar made for this module; later ones find it.
  if (!GetClassInfo(hInst, kClass, &wc)) {
    DWORD v = GetVersion();
    // The low byte is the major version and the next one the minor: 3.10 arrives as 0x0A03, giving
    // 3 and 10.
    fNewVersion = (LOBYTE(v) > 3) || (LOBYTE(v) == 3 && HIBYTE(LOWORD(v)) >= 10);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = HeaderBarWndProc;
    // Room for the block's handle in window word 0.
    wc.cbWndExtra = 2;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    if (!RegisterClass(&wc)) return 0;
  }
  HWND hwnd = CreateWindow(kClass, "", dwStyle | WS_CHILD, 0, 0, 0, 0, hwndParent, HMENU(uId), hInst, nullptr);
  if (!hwnd) return 0;
  // A wParam of 0 addresses the first column with no flags; WM_CREATE has already made it.
  if (lpszText && *lpszText) SendMessage(hwnd, HBM_SETTEXT, 0, LPARAM(lpszText));
  // The window was created with no size, and this gives it its width and height.
  Place(hwnd);
  return hwnd;
}
