/*
 * Turns a press on a thin black bar into either a double-click notice or a modal drag.
 * SplitterWndProc sorts the clicks with three flags and a timer as long as the double-click time.
 * If the button is still down when the mouse moves or the timer fires, Drag takes messages from
 * the queue itself, moves an inverted line over the parent and reports where it ended. The bar is
 * not moved here; the parent gets a WM_COMMAND and has to do that.
 */
#include "shell/controls/splitter.h"

namespace {

const char kClass[] = "vsplit";

// One click state for all splitters.
HCURSOR hcurSplit = 0;
bool fHeld = false;
// Set from the first button-up until the timer fires; a press in that time is the second click.
bool fReleasedOnce = false;
// Set by the second click, so that its button-up is not taken for a first release.
bool fConsumed = false;

// Inverting twice restores the pixels, so the line is removed by a second call with the same y, cx
// and cy.
void InvertLine(HWND parent, int y, int cx, int cy) {
  if (y >= cy - 2) return;  // drawn only while its top is more than 2 pixels above the bottom
  HDC hdc = GetDC(parent);
  if (!hdc) return;
  PatBlt(hdc, 0, y, cx, 2, DSTINVERT);
  ReleaseDC(parent, hdc);
}

void Drag(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  RECT rc;
  GetClientRect(parent, &rc);
  const int cx = rc.right, cy = rc.bottom;
  RECT clip = rc;
  POINT tl{0, 0};
  ClientToScreen(parent, &tl);
  OffsetRect(&clip, tl.x, tl.y);
  SetCapture(parent);
  ClipCursor(&clip);
  POINT pt;
  GetCursorPos(&pt);
  ScreenToClient(parent, &pt);
  int y = pt.y < 0 ? 0 : pt.y > cy ? cy : pt.y;
  InvertLine(parent, y, cx, cy);
  bool cancelled = false, done = false;
  MSG msg;
  auto moveTo = [&](int ny) {
    if (ny < 0) ny = 0;
    if (ny > cy) ny = cy;
    if (ny == y) return;
    InvertLine(parent, y, cx, cy);
    y = ny;
    InvertLine(parent, y, cx, cy);
  };
  while (!done && GetMessage(&msg, 0, 0, 0)) {
    switch (msg.message) {
      case WM_KEYDOWN:
        switch (msg.wParam) {
          case VK_UP:
          case VK_DOWN: {
            int step = (GetKeyState(VK_CONTROL) & 0x8000) ? 1 : 8;
            moveTo(y + (msg.wParam == VK_UP ? -step : step));
            // The cursor goes along with the line, or the next mouse move would pull the line
            // back.
            POINT c{cx / 2, y};
            ClientToScreen(parent, &c);
            SetCursorPos(c.x, c.y);
            break;
          }
          case VK_RETURN:
            done = true;
            break;
          case VK_ESCAPE:
            done = cancelled = true;
            break;
        }
        break;
      case WM_MOUSEMOVE: {
        GetCursorPos(&pt);
        ScreenToClient(parent, &pt);
        // The bottom two pixels are ignored during the move, but the button-up accepts them: y
        // equal to cy reports 100.
        if (pt.y < cy - 2) moveTo(pt.y);
        break;
      }
      case WM_LBUTTONUP:
        GetCursorPos(&pt);
        ScreenToClient(parent, &pt);
        moveTo(pt.y);
        done = true;
        break;
      case WM_KEYUP:
      case WM_CHAR:
      case WM_LBUTTONDOWN:
        break;
      default:
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
  }
  // The line has to go before the parent hears of the move and repaints.
  InvertLine(parent, y, cx, cy);
  ClipCursor(nullptr);
  ReleaseCapture();
  if (cancelled) return;
  // A parent shrunk to nothing has no percentage to give: 0.
  WORD pos = WORD(cy > 0 ? long(y) * 100 / cy : 0);
  // The percentage is truncated: y 150 of 400 gives 37. The high word 0 tells this from
  // VSN_DBLCLK.
  SendMessage(parent, WM_COMMAND, GetWindowWord(hwnd, GWW_ID), MAKELPARAM(pos, 0));
}

// If the button is already up, it was a single click and only the state is cleared. The flags are
// reset before Drag because its loop takes the button-up, which then does not reach
// SplitterWndProc.
void StartDragFromClick(HWND hwnd) {
  KillTimer(hwnd, SPLITTER_TIMER);
  bool start = !fReleasedOnce;
  fHeld = false;
  fReleasedOnce = false;
  if (start) Drag(hwnd);
}

}  // namespace

LRESULT CALLBACK SplitterWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_SETCURSOR:
      if (hcurSplit) {
        SetCursor(hcurSplit);
        return 1;
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(hdc, &rc, HBRUSH(GetStockObject(BLACK_BRUSH)));
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The class has no CS_DBLCLKS, so the second press comes as a plain WM_LBUTTONDOWN and
      // fReleasedOnce has to recognise it.
      if (fReleasedOnce) {
        KillTimer(hwnd, SPLITTER_TIMER);
        fReleasedOnce = false;
        fConsumed = true;
        SendMessage(GetParent(hwnd), WM_COMMAND, GetWindowWord(hwnd, GWW_ID), MAKELPARAM(hwnd, VSN_DBLCLK));
      } else {
        fHeld = true;
        fConsumed = false;
        SetTimer(hwnd, SPLITTER_TIMER, GetDoubleClickTime(), nullptr);
      }
      return 0;
    case WM_LBUTTONUP:
      if (!fConsumed) fReleasedOnce = true;
      fHeld = false;
      return 0;
    case WM_MOUSEMOVE:
      if (fHeld) StartDragFromClick(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == SPLITTER_TIMER) StartDragFromClick(hwnd);
      return 0;
    case VSM_TRACK:
      Drag(hwnd);
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, SPLITTER_TIMER);
      return 0;
  }
  return DefWindowProc(hwnd, uMsg, wParam, lParam);
}

BOOL RegisterSplitterClass(HINSTANCE hInstance) {
  WNDCLASS wc{};
  // Registering a class twice fails, so one that exists counts as success.
  if (GetClassInfo(hInstance, kClass, &wc)) return 1;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = SplitterWndProc;
  wc.hInstance = hInstance;
  wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClass;
  return RegisterClass(&wc) != 0;
}

HWND CreateSplitter(HWND hwndParent, UINT uId, HCURSOR hcur) {
  hcurSplit = hcur;
  HINSTANCE inst = HINSTANCE(GetWindowWord(hwndParent, GWW_HINSTANCE));
  if (!RegisterSplitterClass(inst)) return 0;
  return CreateWindow(kClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwndParent, HMENU(uId), inst, nullptr);
}
