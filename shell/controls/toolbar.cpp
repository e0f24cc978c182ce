/*
 * Keeps a configurable button bar that is docked in a strip along one side of the frame or floats
 * as a popup. LoadToolbar reads slots and position from the ini file and calls CreateToolbar,
 * which is run again whenever the bar changes its dock state, replacing the window. Layout
 * computes the button rectangles that painting, hit tests and edits rely on, so it must run after
 * a change of slots or side. BarProc turns mouse input into a command, a drag of the bar or, while
 * the configuration window is open, an edit of the slots. The state is file-wide, so there is one
 * toolbar per program.
 */
#include "shell/controls/toolbar.h"

#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "res/controls.h"
#include "res/shell.h"
#include "shell/controls/buttonface.h"
#include "shell/controls/statusbar.h"

namespace {

const char kStripClass[] = "tvx_toolslot";
const char kBarClass[] = "tvx_toolbar";
const char kSection[] = "Toolbar";

// Entries 0 to nSlots - 1 are in use. A slot owns its malloc'ed text and its bitmap; shifting
// slots copies the pointers, so a leftover duplicate must be overwritten and not freed.
TOOLSLOT aSlots[TOOL_MAXSLOTS];
int nSlots = 0;
int nSlotsRead = 0;  // the count read at start-up: surplus keys are deleted at save
int nDock = TOOLDOCK_TOP;
// ptDocked is relative to the strip, ptFloat is in screen coordinates.
POINT ptDocked{0, 0}, ptFloat{0, 0};
BOOL fShown = TRUE;
HBITMAP ahbmFaces[TOOL_FACESTRIPS];
HWND hwndFrame = 0, hwndStrip = 0, hwndBar = 0, hwndStatus = 0;
HINSTANCE hInst = 0;
HCURSOR hcurDrag = 0, hcurNoDrop = 0;  // the program's, for drags while configuring
TOOLBARHOOKS hooks{};
// -1 when no button is held. fPressedIn tells whether the cursor is still over that button, which
// decides how it is drawn.
int nPressed = -1;  // the slot held down
bool fPressedIn = false;
bool fSkipRelease = false;  // a double click consumed the next release

// The order matters: entry n holds the pictures of faces n * 10 to n * 10 + 9.
const WORD kFaceStripIds[TOOL_FACESTRIPS] = {6307, 6308, 6309, 6310, 6311, 6312, 6313, 6314, 6315, 6340, 6341, 6342};

struct DefaultSlot {
  WORD face, command;
};
// A zero command makes a separator, whatever the face; {0, 2027} is a button that uses face 0.
const DefaultSlot kDefaultLayout[] = {{9, 2010}, {38, 2041}, {0, 0},    {1, 2000}, {111, 2104}, {0, 0},
                                      {4, 2040}, {6, 2024},  {5, 2023}, {3, 2025}, {0, 0},      {8, 2026},
                                      {0, 2027}, {7, 2028},  {0, 0},    {2, 2001}};

void RestoreStatus();

// Tells buttons from separators. An all-zero slot has neither command nor text and so counts as a
// separator, which ToolbarMoveSlot uses to make a gap.
bool IsButton(const TOOLSLOT& s) { return s.wType == TOOL_COMMAND ? s.wCommand != 0 : s.lpszText != nullptr; }
bool Vertical() { return nDock == TOOLDOCK_LEFT || nDock == TOOLDOCK_RIGHT; }

int FrameCx() { return GetSystemMetrics(SM_CXFRAME); }
int FrameCy() { return GetSystemMetrics(SM_CYFRAME); }

void FreeSlot(TOOLSLOT& s) {
  if (s.lpszText) free(s.lpszText);
  if (s.hBitmap) DeleteObject(s.hBitmap);
  // Clearing the slot keeps its text and bitmap from being freed twice.
  s = TOOLSLOT{};
}

// Button rectangles in bar coordinates, and the bar's size.
SIZE Layout() {
  int pos = 10;
  const bool vert = Vertical(), floating = nDock == TOOLDOCK_FLOAT;
  // A floating bar paints its own frame and caption inside its client area, so the buttons are
  // shifted past them.
  const int dx = floating ? FrameCx() + 2 : 0, dy = floating ? FrameCy() + 12 : 0;
  for (int i = 0; i < nSlots; ++i) {
    TOOLSLOT& s = aSlots[i];
    int len = IsButton(s) ? (vert ? TOOL_CYBUTTON : TOOL_CXBUTTON) : TOOL_SEPARATOR;
    s.rcButton = vert ? RECT{3, pos, 3 + TOOL_CXBUTTON - 1 + 0, pos + len} : RECT{pos, 3, pos + len, 3 + 26};
    if (vert) s.rcButton.right = 34;
    OffsetRect(&s.rcButton, dx, dy);
    pos += len;
  }
  // Ten pixels follow the last slot, as ten precede the first. A floating bar is laid out like a
  // horizontal one, with room added for the frame and the caption.
  if (vert) return SIZE{40, pos + 10};
  if (floating) return SIZE{pos + 10 + 2 * FrameCx() + 4, 2 * FrameCy() + 45};
  return SIZE{pos + 10, 35};
}

COLORREF FaceColor() {
  HDC screen = GetDC(0);
  int vert = screen ? GetDeviceCaps(screen, VERTRES) : 480;
  if (screen) ReleaseDC(0, screen);
  // Screens of 350 lines or fewer get a white face. If no screen DC can be had, 480 lines are
  // assumed and the system colour is used.
  return vert <= 350 ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE);
}

void Fill(HDC hdc, int x, int y, int cx, int cy, COLORREF cr) {
  if (cx <= 0 || cy <= 0) return;
  RECT rc{x, y, x + cx, y + cy};
  COLORREF old = SetBkColor(hdc, cr);
  // An opaque text call without text fills the rectangle in the background colour, so no brush has
  // to be made and deleted.
  ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  SetBkColor(hdc, old);
}

void DrawSlot(HDC hdc, int i) {
  const TOOLSLOT& s = aSlots[i];
  if (!IsButton(s)) return;
  UINT state = BFS_GLYPH;
  if (i == nPressed && fPressedIn) state |= BFS_PRESSED;
  if (!s.wEnabled) state |= BFS_DISABLED;
  HBITMAP strip = 0;
  int cell = 0;
  static HBITMAP hbmBlank = 0;  // stands in for a missing picture: the face is still drawn
  if (s.wType == TOOL_COMMAND) {
    // The tens choose the strip and the units the cell: face 111 is cell 1 of strip 11. A strip
    // number past the array gives no picture.
    int n = s.wFace / 10;
    strip = n < TOOL_FACESTRIPS ? ahbmFaces[n] : 0;
    cell = s.wFace % 10;
  } else {
    strip = s.hBitmap;
  }
  if (!strip) state &= ~UINT(BFS_GLYPH);
  if (!strip) {
    // Made on first need and kept for later calls.
    if (!hbmBlank) hbmBlank = CreateBitmap(TOOL_CXGLYPH, TOOL_CYGLYPH, 1, 1, nullptr);
    strip = hbmBlank;
    cell = 0;
  }
  DrawButtonFace(hdc, s.rcButton.left, s.rcButton.top, TOOL_CXBUTTON, TOOL_CYBUTTON, strip, TOOL_CXGLYPH, TOOL_CYGLYPH,
                 cell, state);
}

void PaintBar(HWND hwnd, HDC hdc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const COLORREF black = RGB(0, 0, 0);
  if (nDock == TOOLDOCK_FLOAT) {
    const int fx = FrameCx(), fy = FrameCy();
    // The frame is made of nested fills from the outside in, each leaving a rim of the one before;
    // the order cannot be changed.
    Fill(hdc, 0, 0, rc.right, rc.bottom, black);
    Fill(hdc, 1, 1, rc.right - 2, rc.bottom - 2, GetSysColor(COLOR_ACTIVEBORDER));
    Fill(hdc, fx, fy, rc.right - 2 * fx, rc.bottom - 2 * fy, black);
    RECT in{fx + 1, fy + 1, rc.right - fx - 1, rc.bottom - fy - 1};
    // The caption box with its small bar glyph, the caption strip, a line.
    Fill(hdc, in.left, in.top, 10, 9, RGB(192, 192, 192));
    Fill(hdc, in.left + 2, in.top + 3, 6, 3, black);
    Fill(hdc, in.left + 3, in.top + 4, 4, 1, RGB(255, 255, 255));
    Fill(hdc, in.left + 3, in.top + 6, 5, 1, GetSysColor(COLOR_BTNSHADOW));
    Fill(hdc, in.left + 8, in.top + 4, 1, 3, GetSysColor(COLOR_BTNSHADOW));
    Fill(hdc, in.left + 10, in.top, in.right - in.left - 10, 9, GetSysColor(COLOR_ACTIVECAPTION));
    Fill(hdc, in.left, in.top + 9, in.right - in.left, 1, black);
    Fill(hdc, in.left, in.top + 10, in.right - in.left, in.bottom - in.top - 10, FaceColor());
  } else {
    Fill(hdc, 0, 0, rc.right, rc.bottom, FaceColor());
    if (Vertical()) {
      Fill(hdc, 0, 0, rc.right, 1, black);
      Fill(hdc, 0, rc.bottom - 1, rc.right, 1, black);
    } else {
      Fill(hdc, 0, 0, 1, rc.bottom, black);
      Fill(hdc, rc.right - 1, 0, 1, rc.bottom, black);
    }
  }
  // The buttons go on last, over the face.
  for (int i = 0; i < nSlots; ++i) DrawSlot(hdc, i);
}

void PaintStrip(HWND hwnd, HDC hdc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  Fill(hdc, 0, 0, rc.right, rc.bottom, GetSysColor(COLOR_BTNSHADOW));
  const COLORREF black = RGB(0, 0, 0);
  // One black line marks the strip's inner edge, the side that faces the rest of the frame.
  switch (nDock) {
    case TOOLDOCK_TOP:
      Fill(hdc, 0, rc.bottom - 1, rc.right, 1, black);
      break;
    case TOOLDOCK_BOTTOM:
      Fill(hdc, 0, 0, rc.right, 1, black);
      break;
    case TOOLDOCK_LEFT:
      Fill(hdc, rc.right - 1, 0, 1, rc.bottom, black);
      break;
    case TOOLDOCK_RIGHT:
      Fill(hdc, 0, 0, 1, rc.bottom, black);
      break;
  }
}

void RedrawSlot(int i) {
  // Accepts -1 and a bar that has no window yet, so callers need not check.
  if (!hwndBar || i < 0 || i >= nSlots) return;
  if (HDC hdc = GetDC(hwndBar)) {
    DrawSlot(hdc, i);
    ReleaseDC(hwndBar, hdc);
  }
}

// Takes bar client coordinates. Separators give -1 like the bare face, so pressing on one drags
// the whole bar.
int SlotAt(POINT pt) {
  for (int i = 0; i < nSlots; ++i)
    if (IsButton(aSlots[i]) && PtInRect(&aSlots[i].rcButton, pt)) return i;
  return -1;
}

void ShowHint(int i) {
  if (!hwndStatus) return;
  // Starts empty, so an add-on without a help hook clears the status line and leaves no old hint
  // behind.
  char text[300] = "";
  const TOOLSLOT& s = aSlots[i];
  if (s.wType == TOOL_COMMAND) {
    ToolbarCommandHelp(s.wCommand, text, sizeof text);
  } else if (s.wType == TOOL_ADDON) {
    if (hooks.pfnAddonHelp) hooks.pfnAddonHelp(s.lpszText, text, sizeof text);
  } else {
    char fmt[80];
    if (!LoadString(hInst, IDS_RUNEXTERNAL, fmt, sizeof fmt)) strcpy(fmt, "Run external application %s");
    // The string resource serves as the format and must hold exactly one %s; the result is cut to
    // the buffer.
    snprintf(text, sizeof text, fmt, s.lpszText);
  }
  SetStatusMenuHelp(hwndStatus, text);
}

void RestoreStatus() {
  // A low word of 0xFFFF with a zero high word is how Windows reports a closed menu, so the frame
  // can put back its normal status text.
  if (hwndFrame) SendMessage(hwndFrame, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
}

void Run(int i) {
  const TOOLSLOT& s = aSlots[i];
  switch (s.wType) {
    case TOOL_COMMAND:
      // Sent with a zero lParam, as a menu choice would be.
      if (hwndFrame) SendMessage(hwndFrame, WM_COMMAND, s.wCommand, 0);
      break;
    case TOOL_ADDON:
      if (hooks.pfnRunAddon) hooks.pfnRunAddon(hwndFrame, s.lpszText);
      break;
    case TOOL_PROGRAM:
      if (hooks.pfnRunProgram) {
        hooks.pfnRunProgram(s.lpszText);
      } else {
        WinExec(s.lpszText, SW_SHOW);
      }
      break;
  }
}

// The bar's outline follows the cursor until the button is released; the drop
// rectangle in screen coordinates comes back.
RECT TrackOutline(HWND hwnd, POINT ptStart) {
  RECT rcStart;
  GetWindowRect(hwnd, &rcStart);
  RECT rc = rcStart;
  HDC screen = GetDC(0);
  // DrawFocusRect inverts, so drawing the same rectangle twice removes it. The loop keeps to
  // strict pairs: erase the old outline, then draw the new one.
  DrawFocusRect(screen, &rc);
  // Capture brings in mouse messages from outside the bar, which the drag depends on.
  SetCapture(hwnd);
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      POINT pt{int16_t(LOWORD(msg.lParam)), int16_t(HIWORD(msg.lParam))};
      // The coordinates belong to the window that got the message, so they are converted through
      // msg.hwnd.
      ClientToScreen(msg.hwnd, &pt);
      DrawFocusRect(screen, &rc);
      // Starts afresh from the first rectangle, so errors do not add up: a press at (100,100) with
      // the cursor now at (130,90) shifts it by (30,-10).
      rc = rcStart;
      OffsetRect(&rc, pt.x - ptStart.x, pt.y - ptStart.y);
      // Leaves after the erase and before the redraw, so no outline stays on the screen.
      if (msg.message == WM_LBUTTONUP) break;
      DrawFocusRect(screen, &rc);
      continue;
    }
    // Keystrokes are dropped during the drag, while other messages are dispatched so that windows
    // go on painting.
    if (msg.message == WM_KEYDOWN || msg.message == WM_CHAR || msg.message == WM_KEYUP) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  ReleaseCapture();
  ReleaseDC(0, screen);
  return rc;
}

void ClampDocked(POINT* pt, SIZE bar) {
  if (!hwndStrip) return;
  RECT rc;
  GetClientRect(hwndStrip, &rc);
  // The bar may stick out by one pixel at either end: a 400 pixel bar in a 600 pixel strip can
  // stand from -1 to 201. The lower limit is applied last, so a bar longer than the strip starts
  // at -1 and shows its first buttons.
  int maxX = rc.right - bar.cx + 1, maxY = rc.bottom - bar.cy + 1;
  if (pt->x > maxX) pt->x = maxX;
  if (pt->y > maxY) pt->y = maxY;
  if (pt->x < -1) pt->x = -1;
  if (pt->y < -1) pt->y = -1;
}

// Searches the frame's direct children and falls back on the frame itself, so callers get a usable
// window even without an MDI client.
HWND MdiClientOf(HWND frame) {
  for (HWND h = GetWindow(frame, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char cls[16];
    if (GetClassName(h, cls, sizeof cls) && !lstrcmpi(cls, "MDICLIENT")) return h;
  }
  return frame;
}

RECT ClientOnScreen(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  POINT a{0, 0};
  ClientToScreen(h, &a);
  OffsetRect(&rc, a.x, a.y);
  return rc;
}

void RelayoutFrame() {
  if (!hwndFrame) return;
  RECT rc;
  GetClientRect(hwndFrame, &rc);
  // Repeats WM_SIZE with the present client size, which makes the frame arrange its children again
  // although its size is unchanged.
  SendMessage(hwndFrame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
}

void DropBar(HWND hwnd, POINT ptStart) {
  RECT drop = TrackOutline(hwnd, ptStart);
  RECT strip = hwndStrip ? ClientOnScreen(hwndStrip) : RECT{};
  RECT client = ClientOnScreen(MdiClientOf(hwndFrame));
  int was = nDock;
  // A docked bar can stay or float but not jump to another side; for that it must be floated first
  // and then dropped at an edge.
  int now = ToolbarDropState(nDock, &drop, &strip, &client);
  if (now == TOOLDOCK_FLOAT) {
    // Negative coordinates become 0, so the caption box stays within reach.
    ptFloat = POINT{drop.left < 0 ? 0 : drop.left, drop.top < 0 ? 0 : drop.top};
  } else {
    // A new side starts from the drop point as seen in its strip.
    POINT pt{drop.left - strip.left, drop.top - strip.top};
    // The drop point is kept only when the side stays the same; strip was measured for the old
    // side, so on a new one the bar begins at the origin.
    if (now != was) pt = POINT{0, 0};
    ptDocked = pt;
  }
  nDock = now;
  // 0x8000 for x and y keeps the stored position. The call destroys the window behind hwnd, which
  // must not be used after it.
  CreateToolbar(hwndFrame, 0x8000, 0x8000);
  if (now != was) RelayoutFrame();
}

// While configuring: a button dragged off the bar is removed, within it moved.
void DragButton(HWND hwnd, int i, POINT ptStart) {
  SetCursor(ToolbarDragCursor(TRUE));
  if (hwndStatus) {
    char text[128];
    if (!LoadString(hInst, IDS_DRAGTOREMOVE, text, sizeof text))
      strcpy(text, "Drag cursor off toolbar and release mouse button to remove tool from toolbar.");
    SetStatusMenuHelp(hwndStatus, text);
  }
  SetCapture(hwnd);
  HDC screen = GetDC(0);
  POINT at = ptStart;
  ClientToScreen(hwnd, &at);
  // Draws a 32 by 26 outline around the point by inverting, so a second call with the same point
  // takes it away.
  auto outline = [&](POINT p) {
    RECT rc{p.x - 16, p.y - 13, p.x + 16, p.y + 13};
    DrawFocusRect(screen, &rc);
  };
  outline(at);
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      POINT p{int16_t(LOWORD(msg.lParam)), int16_t(HIWORD(msg.lParam))};
      ClientToScreen(msg.hwnd, &p);
      outline(at);
      at = p;
      if (msg.message == WM_LBUTTONUP) break;
      outline(at);
      // Windows sends no WM_SETCURSOR while the mouse is captured, so the drag cursor is set by
      // hand.
      SetCursor(ToolbarDragCursor(TRUE));
      continue;
    }
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  ReleaseCapture();
  ReleaseDC(0, screen);
  SetCursor(LoadCursor(0, IDC_ARROW));
  RestoreStatus();
  RECT bar;
  GetWindowRect(hwnd, &bar);
  // Compared in screen coordinates with the bar's whole window, frame and caption included.
  if (!PtInRect(&bar, at)) {
    ToolbarRemoveSlot(i);
    return;
  }
  // ptStart is in bar coordinates, so the drop point has to be converted before ToolbarMoveSlot
  // compares the two.
  ScreenToClient(hwnd, &at);
  ToolbarMoveSlot(i, ptStart, at);
}

// The floating bar's caption box: its small menu.
bool InCaptionBox(POINT pt) {
  // The same 10 by 9 box that PaintBar draws; the two must change together.
  const int x = FrameCx() + 1, y = FrameCy() + 1;
  return nDock == TOOLDOCK_FLOAT && pt.x >= x && pt.x < x + 10 && pt.y >= y && pt.y < y + 9;
}

void CaptionMenu(HWND hwnd) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(menu, MF_STRING, SC_CLOSE, "&Put Away");
  POINT pt{FrameCx() + 1, FrameCy() + 10};
  ClientToScreen(hwnd, &pt);
  // The choice comes back to BarProc as WM_COMMAND, which posts it on as WM_SYSCOMMAND.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd, nullptr);
  DestroyMenu(menu);
}

// The order of the tests sets the meaning of a press: caption box, then dragging a button while
// configuring, then pressing a button, and last moving the bar. Dragging is tested before
// wEnabled, so disabled buttons can be rearranged too.
LRESULT OnButtonDown(HWND hwnd, LPARAM lParam) {
  POINT pt{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
  if (InCaptionBox(pt)) {
    CaptionMenu(hwnd);
    return 0;
  }
  int i = SlotAt(pt);
  if (i >= 0 && ToolbarConfigWindow()) {
    DragButton(hwnd, i, pt);
    return 0;
  }
  if (i >= 0) {
    if (!aSlots[i].wEnabled) return 0;
    nPressed = i;
    fPressedIn = true;
    RedrawSlot(i);
    // Without capture a release outside the bar would be missed and the button would stay down.
    SetCapture(hwnd);
    ShowHint(i);
    return 0;
  }
  POINT scr = pt;
  ClientToScreen(hwnd, &scr);
  DropBar(hwnd, scr);
  return 0;
}

LRESULT OnButtonUp(HWND hwnd, LPARAM lParam) {
  if (nPressed < 0) return 0;
  POINT pt{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
  int i = nPressed;
  bool over = PtInRect(&aSlots[i].rcButton, pt) != 0;
  // The press is cleared before the redraw, so that the button is drawn up, and before Run, so
  // that a command that rebuilds the bar or runs its own message loop finds no button held.
  nPressed = -1;
  fPressedIn = false;
  ReleaseCapture();
  RedrawSlot(i);
  RestoreStatus();
  if (fSkipRelease) {
    fSkipRelease = false;
    return 0;
  }
  (void)hwnd;
  // A release outside the button cancels the press.
  if (over) Run(i);
  return 0;
}

LRESULT CALLBACK BarProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) PaintBar(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      return OnButtonDown(hwnd, lParam);
    case WM_LBUTTONDBLCLK: {
      POINT pt{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
      int i = SlotAt(pt);
      if (i >= 0) {
        // The second press of a double click presses again but runs once.
        OnButtonDown(hwnd, lParam);
        // Set only if the press took hold. On a disabled button, or after a drag while
        // configuring, no release is pending and the flag would swallow the next real click.
        fSkipRelease = nPressed >= 0;
        return 0;
      }
      // The limit covers the frame, the 9 rows of the caption and the lines around it.
      if (nDock == TOOLDOCK_FLOAT && pt.y < FrameCy() + 11) PostMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (nPressed >= 0) {
        POINT pt{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
        bool in = PtInRect(&aSlots[nPressed].rcButton, pt) != 0;
        // Redraws only when the cursor crosses the button's edge, not on each move.
        if (in != fPressedIn) {
          fPressedIn = in;
          RedrawSlot(nPressed);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      return OnButtonUp(hwnd, lParam);
    case WM_COMMAND:
      // The caption box's menu.
      if (wParam == SC_MOVE || wParam == SC_CLOSE) PostMessage(hwnd, WM_SYSCOMMAND, wParam, 0);
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off. SC_MOVE goes
      // on to DefWindowProc, which moves the window.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_MOVE:
      // While CreateToolbar is still creating the window hwndBar is 0, so messages from that phase
      // do not overwrite the stored position.
      if (nDock == TOOLDOCK_FLOAT && hwnd == hwndBar) {
        RECT wr;
        GetWindowRect(hwnd, &wr);
        ptFloat = POINT{wr.left, wr.top};
      }
      return 0;
    case 1224: {  // the dialog manager's popup help: the button's help string
      POINT pt;
      GetCursorPos(&pt);
      ScreenToClient(hwnd, &pt);
      int i = SlotAt(pt);
      return i >= 0 && aSlots[i].wType == TOOL_COMMAND ? LRESULT(ToolbarHelpId(aSlots[i].wCommand)) : 0;
    }
    case WM_CANCELMODE:
      // Another window is taking over the mouse, so the press is dropped without running its
      // command.
      if (nPressed >= 0) {
        int i = nPressed;
        nPressed = -1;
        fPressedIn = false;
        ReleaseCapture();
        RedrawSlot(i);
        RestoreStatus();
      }
      return 0;
    case WM_CLOSE:
      // Putting a floating bar away docks it where its saved docked position,
      // read as a screen point, says.
      if (nDock == TOOLDOCK_FLOAT) {
        // Measured while nDock still says floating, so this is the floating size.
        SIZE bar = Layout();
        RECT drop{ptDocked.x, ptDocked.y, ptDocked.x + bar.cx, ptDocked.y + bar.cy};
        RECT client = ClientOnScreen(MdiClientOf(hwndFrame));
        OffsetRect(&drop, client.left, client.top);
        // The strip argument is not read when the bar comes from floating, so client fills its
        // place. A saved (0,0) gives a top of 0 and docks at the top, which is also chosen when no
        // edge is near.
        int side = ToolbarDropState(TOOLDOCK_FLOAT, &drop, &client, &client);
        nDock = side == TOOLDOCK_FLOAT ? TOOLDOCK_TOP : side;
        CreateToolbar(hwndFrame, 0x8000, 0x8000);
        RelayoutFrame();
      }
      // Returning here keeps DefWindowProc from destroying the window; a docked bar ignores the
      // message.
      return 0;
    case WM_DESTROY:
      // The test keeps a bar that is going away from clearing the handle of its successor.
      if (hwnd == hwndBar) hwndBar = 0;
      return 0;
  }
  return DefWindowProc(hwnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK StripProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_LBUTTONDBLCLK:
      // A double click on the bare strip opens the configuration, unless it is open already.
      if (!ToolbarConfigWindow() && hwndFrame) ConfigureToolbar(hwndFrame);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) PaintStrip(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      if (hwnd == hwndStrip) hwndStrip = 0;
      return 0;
  }
  return DefWindowProc(hwnd, uMsg, wParam, lParam);
}

void AddSlot(const TOOLSLOT& s) {
  if (nSlots < TOOL_MAXSLOTS) aSlots[nSlots++] = s;
}

// One "tool%d" value: "face,command", or "type,text" (a text that could be
// read as a number is kept in quotes).
bool ParseSlot(const char* value, TOOLSLOT* out) {
  *out = TOOLSLOT{};
  const char* comma = strchr(value, ',');
  if (!comma) return false;
  const char* rest = comma + 1;
  // The first character after the comma decides the form: "38,2041" is face 38 with command 2041,
  // "0,0" is a separator, and anything but a digit is taken as text.
  if (isdigit(static_cast<unsigned char>(*rest))) {
    out->wType = TOOL_COMMAND;
    out->wFace = WORD(atoi(value));
    out->wCommand = WORD(atoi(rest));
    if (out->wCommand == TOOL_NOCOMMAND) return false;
    out->wEnabled = out->wCommand != 0;
    return true;
  }
  int type = atoi(value);
  if (type != TOOL_ADDON && type != TOOL_PROGRAM) return false;
  size_t n = strlen(rest);
  // One outer pair of quotes is removed: "3d.exe" in quotes has 8 characters and is kept as 6. An
  // empty text is refused, as the slot would pass for a separator.
  if (n >= 2 && rest[0] == '"' && rest[n - 1] == '"') {
    ++rest;
    n -= 2;
  }
  if (n == 0) return false;
  out->lpszText = static_cast<LPSTR>(malloc(n + 1));
  if (!out->lpszText) return false;  // a slot that cannot be kept is dropped
  memcpy(out->lpszText, rest, n);
  out->lpszText[n] = 0;
  out->wType = WORD(type);
  out->wEnabled = 1;
  return true;
}

// The bar's window follows a change of its slots.
void RefreshBar() {
  // The rectangles are renewed even without a window, because later inserts and moves compare
  // positions with them.
  SIZE bar = Layout();
  if (!hwndBar) return;
  SetWindowPos(hwndBar, 0, 0, 0, bar.cx, bar.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hwndBar, nullptr, TRUE);
  UpdateWindow(hwndBar);
}

// These three reduce a point or a button to its position along the bar, so the editing code is the
// same for upright and level bars.
int Along(POINT pt) { return Vertical() ? pt.y : pt.x; }
int Near(const TOOLSLOT& s) { return Vertical() ? s.rcButton.top : s.rcButton.left; }
int Far(const TOOLSLOT& s) { return Vertical() ? s.rcButton.bottom : s.rcButton.right; }

// The caller must make sure that a slot is free and that at lies between 0 and nSlots. s must not
// refer into aSlots, since the shift would overwrite it before it is copied.
void InsertAt(int at, const TOOLSLOT& s) {
  for (int k = nSlots; k > at; --k) aSlots[k] = aSlots[k - 1];
  aSlots[at] = s;
  ++nSlots;
}

// before is an index into the list as it was with the slot still in place, hence the correction.
// In A B C D E, moving 1 before 4 removes B, lowers 4 to 3 and gives A C D B E.
void MoveTo(int from, int before) {
  TOOLSLOT s = aSlots[from];
  for (int k = from; k + 1 < nSlots; ++k) aSlots[k] = aSlots[k + 1];
  --nSlots;
  if (before > from) --before;
  InsertAt(before, s);
}

}  // namespace

// ---------------------------------------------------------------- editing

int ToolbarInsertSlot(const TOOLSLOT* lpSlot, POINT ptDrop) {
  if (!lpSlot || nSlots >= TOOL_MAXSLOTS) return -1;
  // The new slot gets its own copy of the text and a bitmap of its own, so the caller keeps what
  // it passed in.
  TOOLSLOT s = *lpSlot;
  s.hBitmap = 0;
  s.lpszText = nullptr;
  if (lpSlot->lpszText) {
    size_t n = strlen(lpSlot->lpszText);
    s.lpszText = static_cast<LPSTR>(malloc(n + 1));
    if (!s.lpszText) return -1;
    memcpy(s.lpszText, lpSlot->lpszText, n + 1);
    if (s.wType == TOOL_PROGRAM || s.wType == TOOL_ADDON)
      s.hBitmap = hwndFrame ? MakeToolButtonBitmap(hwndFrame, s.wType, s.lpszText) : 0;
  }
  s.wEnabled = s.wType == TOOL_COMMAND ? s.wCommand != 0 : 1;
  // Goes before the first slot that starts beyond the drop point, or at the end if there is none.
  int at = nSlots;
  for (int i = 0; i < nSlots; ++i)
    if (Near(aSlots[i]) > Along(ptDrop)) {
      at = i;
      break;
    }
  InsertAt(at, s);
  RefreshBar();
  return at;
}

BOOL ToolbarRemoveSlot(int i) {
  if (i < 0 || i >= nSlots) return FALSE;
  FreeSlot(aSlots[i]);
  for (int k = i; k + 1 < nSlots; ++k) aSlots[k] = aSlots[k + 1];
  // After the shift the last entry duplicates its neighbour's pointers, so it is overwritten
  // without being freed.
  aSlots[--nSlots] = TOOLSLOT{};
  // A separator left at the end goes too: removing B from A, separator, B leaves just A.
  if (nSlots > 0 && !IsButton(aSlots[nSlots - 1])) {
    FreeSlot(aSlots[nSlots - 1]);
    --nSlots;
  }
  RefreshBar();
  return TRUE;
}

BOOL ToolbarMoveSlot(int i, POINT ptStart, POINT ptDrop) {
  if (i < 0 || i >= nSlots) return FALSE;
  const bool vert = Vertical();
  const int d = Along(ptDrop) - Along(ptStart), at = Along(ptDrop);
  // Movements of up to half the double-click distance count as a shaky click and change nothing.
  const int m = GetSystemMetrics(vert ? SM_CYDOUBLECLK : SM_CXDOUBLECLK) / 2;
  // Half the outline that DragButton draws, in the direction of the bar.
  const int reach = vert ? 13 : 16;
  if (d > m) {
    // Far to the right or down moves the button; a short drag puts a separator before it. With a
    // far edge at 80 and a reach of 16, a drop at 90 opens a gap and one at 100 moves the button.
    if (at > Far(aSlots[i]) + reach) {
      int before = nSlots;
      for (int k = 0; k < nSlots; ++k)
        if (Near(aSlots[k]) >= at) {
          before = k;
          break;
        }
      MoveTo(i, before);
    } else {
      if (nSlots >= TOOL_MAXSLOTS) return FALSE;
      InsertAt(i, TOOLSLOT{});
    }
  } else if (d < -m && i > 0) {
    const TOOLSLOT& prev = aSlots[i - 1];
    // Towards the start, a short drag over a separator removes that separator; if a button stands
    // before it, or the drop goes further, the button moves.
    if (IsButton(prev) || at <= Near(prev) + reach) {
      // Takes the place of the slot under the drop point, or the front if there is none there.
      int before = 0;
      for (int k = 0; k < nSlots; ++k)
        if (at >= Near(aSlots[k]) && at < Far(aSlots[k])) {
          before = k;
          break;
        }
      if (before == i) return FALSE;
      MoveTo(i, before);
    } else {
      FreeSlot(aSlots[i - 1]);
      for (int k = i - 1; k + 1 < nSlots; ++k) aSlots[k] = aSlots[k + 1];
      aSlots[--nSlots] = TOOLSLOT{};
    }
  } else {
    return FALSE;
  }
  RefreshBar();
  return TRUE;
}

// ---------------------------------------------------------------- interface

const TOOLBARHOOKS& ToolbarHooksInUse() { return hooks; }

HCURSOR ToolbarDragCursor(BOOL fDrop) {
  HCURSOR h = fDrop ? hcurDrag : hcurNoDrop;
  // The arrow stands in while the program's own cursors are not loaded.
  return h ? h : LoadCursor(0, IDC_ARROW);
}
HWND ToolbarStatusBarInUse() { return hwndStatus; }
HBITMAP ToolbarFaceStrip(int n) { return n >= 0 && n < TOOL_FACESTRIPS ? ahbmFaces[n] : 0; }

// Copies the table, so the caller's need not live on; null removes the hooks.
void SetToolbarHooks(const TOOLBARHOOKS* lpHooks) { hooks = lpHooks ? *lpHooks : TOOLBARHOOKS{}; }
void SetToolbarStatusBar(HWND hwnd) { hwndStatus = hwnd; }
int ToolbarDockState(void) { return nDock; }
int ToolbarSlotCount(void) { return nSlots; }
// Points into the live array: an edit may put another slot at that address.
const TOOLSLOT* ToolbarSlot(int i) { return i >= 0 && i < nSlots ? &aSlots[i] : nullptr; }
HWND ToolbarWindow(void) { return hwndBar; }
HWND ToolbarStripWindow(void) { return hwndStrip; }
BOOL IsToolbarShown(void) { return fShown; }

BOOL RegisterToolbarClasses(HINSTANCE hInstance) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.hInstance = hInstance;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = HBRUSH(COLOR_APPWORKSPACE + 1);
  WNDCLASS have{};
  if (!GetClassInfo(hInstance, kStripClass, &have)) {
    wc.lpfnWndProc = StripProc;
    wc.lpszClassName = kStripClass;
    if (!RegisterClass(&wc)) return 0;
  }
  if (!GetClassInfo(hInstance, kBarClass, &have)) {
    wc.lpfnWndProc = BarProc;
    wc.lpszClassName = kBarClass;
    if (!RegisterClass(&wc)) return 0;
  }
  return 1;
}

int ToolbarDropState(int nFrom, const RECT* d, const RECT* strip, const RECT* client) {
  switch (nFrom) {
    case TOOLDOCK_TOP:
      // A docked bar stays as long as the dropped rectangle still reaches over its strip. With the
      // strip's lower edge at 135, a top of 120 stays and 140 floats.
      return d->top < strip->bottom ? nFrom : TOOLDOCK_FLOAT;
    case TOOLDOCK_BOTTOM:
      return d->bottom > strip->top ? nFrom : TOOLDOCK_FLOAT;
    case TOOLDOCK_LEFT:
      return d->left < strip->right ? nFrom : TOOLDOCK_FLOAT;
    case TOOLDOCK_RIGHT:
      return d->right > strip->left ? nFrom : TOOLDOCK_FLOAT;
  }
  // Floating: MDI-client coordinates.
  RECT r = *d;
  OffsetRect(&r, -client->left, -client->top);
  const int cx = client->right - client->left, cy = client->bottom - client->top;
  // Floats while it keeps clear of the edges, with a margin of 10 pixels at left and right. In a
  // 600 by 400 client, (50,50)-(300,100) floats, but a left edge of 5 docks.
  if (!(r.top <= 0 || r.left < 10 || r.bottom >= cy || r.right >= cx - 10)) return TOOLDOCK_FLOAT;
  // The first side that holds wins, so a bar put away from a small saved
  // position docks at the top.
  if (r.top <= 0) return TOOLDOCK_TOP;
  if (r.left < 10) return TOOLDOCK_LEFT;
  if (r.bottom > cy) return TOOLDOCK_BOTTOM;
  return TOOLDOCK_RIGHT;
}

static void FreeDragCursors() {
  if (hcurDrag) DestroyCursor(hcurDrag);
  if (hcurNoDrop) DestroyCursor(hcurNoDrop);
  hcurDrag = hcurNoDrop = 0;
}

BOOL LoadToolbar(HWND hwnd, LPCSTR lpszIniFile) {
  hwndFrame = hwnd;
  hInst = HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE));
  for (int i = 0; i < TOOL_FACESTRIPS; ++i) {
    // Loading again is allowed: the bitmaps, cursors and slots of the last load are released
    // first.
    if (ahbmFaces[i]) DeleteObject(ahbmFaces[i]);
    ahbmFaces[i] = LoadBitmap(hInst, MAKEINTRESOURCE(kFaceStripIds[i]));
  }
  FreeDragCursors();
  hcurDrag = LoadCursor(hInst, MAKEINTRESOURCE(IDC_DRAGMSG));
  hcurNoDrop = LoadCursor(hInst, MAKEINTRESOURCE(IDC_NODROP));
  for (int i = 0; i < nSlots; ++i) FreeSlot(aSlots[i]);
  nSlots = 0;
  fShown = GetPrivateProfileInt(kSection, "ToolBar", 1, lpszIniFile) != 0;
  int loc = int(GetPrivateProfileInt(kSection, "ToolBarLocation", 0, lpszIniFile));
  // A location out of range falls back on the top.
  nDock = loc >= TOOLDOCK_TOP && loc <= TOOLDOCK_FLOAT ? loc : TOOLDOCK_TOP;
  char buf[300];
  GetPrivateProfileString(kSection, "ToolBarPosition", "", buf, sizeof buf, lpszIniFile);
  int v[4] = {0, 0, 0, 0};
  // The position counts only if the four numbers can be read; otherwise both points are reset.
  if (sscanf(buf, "[%d,%d,%d,%d]", &v[0], &v[1], &v[2], &v[3]) == 4) {
    ptDocked = POINT{v[0], v[1]};
    ptFloat = POINT{v[2], v[3]};
  } else {
    ptDocked = ptFloat = POINT{0, 0};
  }
  nSlotsRead = 0;
  // Without a first tool the built-in layout is used, and nSlotsRead stays 0 since there are no
  // old keys to delete.
  if (!GetPrivateProfileString(kSection, "tool1", "", buf, sizeof buf, lpszIniFile)) {
    for (const DefaultSlot& d : kDefaultLayout) {
      TOOLSLOT s{};
      s.wFace = d.face;
      s.wCommand = d.command;
      s.wEnabled = d.command != 0;
      AddSlot(s);
    }
  } else {
    for (int i = 1; i <= TOOL_MAXSLOTS; ++i) {
      char key[16];
      snprintf(key, sizeof key, "tool%d", i);
      // The first missing key ends the list, so the numbers must have no gaps.
      if (!GetPrivateProfileString(kSection, key, "", buf, sizeof buf, lpszIniFile)) break;
      // Lines that ParseSlot rejects are counted too, so SaveToolbarSettings can delete their
      // keys.
      nSlotsRead = i;
      TOOLSLOT s;
      if (!ParseSlot(buf, &s)) continue;
      // Add-on pictures are not made here, because they come from modules that are already loaded;
      // LoadToolbarButtons fetches them later.
      if (s.wType == TOOL_PROGRAM) s.hBitmap = MakeToolButtonBitmap(hwnd, TOOL_PROGRAM, s.lpszText);
      AddSlot(s);
    }
  }
  if (!RegisterToolbarClasses(hInst)) return 0;
  return CreateToolbar(hwnd, 0x8000, 0x8000) != 0;
}

// To be called once the add-ons are loaded. It may be repeated, since an earlier picture is
// released first.
void LoadToolbarButtons(HWND hwnd) {
  for (int i = 0; i < nSlots; ++i) {
    TOOLSLOT& s = aSlots[i];
    if (s.wType != TOOL_ADDON) continue;
    if (s.hBitmap) DeleteObject(s.hBitmap);
    s.hBitmap = MakeToolButtonBitmap(hwnd, TOOL_ADDON, s.lpszText);
    RedrawSlot(i);
  }
}

HWND CreateToolbar(HWND hwnd, int x, int y) {
  hwndFrame = hwnd;
  if (!hInst) hInst = HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE));
  // The bar is rebuilt on each call, because a docked bar is a child of the strip and a floating
  // one a popup owned by the frame.
  if (hwndBar) DestroyWindow(hwndBar);
  hwndBar = 0;
  // The strip is made once and kept, hidden and without size until LayoutToolbar places it.
  if (!hwndStrip) {
    hwndStrip = CreateWindow(kStripClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, hwnd, 0, hInst, nullptr);
    if (!hwndStrip) return 0;
  }
  SIZE bar = Layout();
  if (nDock == TOOLDOCK_FLOAT) {
    // 0x8000 means that the stored coordinate stays.
    if (x != 0x8000) ptFloat.x = x;
    if (y != 0x8000) ptFloat.y = y;
    ShowWindow(hwndStrip, SW_HIDE);
    hwndBar = CreateWindowEx(WS_EX_TOPMOST, kBarClass, "", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, ptFloat.x,
                             ptFloat.y, bar.cx, bar.cy, hwnd, 0, hInst, nullptr);
    if (hwndBar && fShown) ShowWindow(hwndBar, SW_SHOWNOACTIVATE);
  } else {
    if (x != 0x8000) ptDocked.x = x;
    if (y != 0x8000) ptDocked.y = y;
    // The strip takes its side first, so the bar's place is clamped in it.
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Called for its effect on the strip; what it takes off this local rectangle is not used.
    LayoutToolbar(hwnd, &rc);
    ClampDocked(&ptDocked, bar);
    hwndBar = CreateWindow(kBarClass, "", WS_CHILD | WS_VISIBLE, ptDocked.x, ptDocked.y, bar.cx, bar.cy, hwndStrip, 0,
                           hInst, nullptr);
    if (fShown) ShowWindow(hwndStrip, SW_SHOW);
  }
  return hwndBar;
}

void LayoutToolbar(HWND hwnd, RECT* rc) {
  (void)hwnd;
  if (!hwndStrip || !rc) return;
  // A hidden or floating bar takes no room, so the rectangle is left as it is.
  if (!fShown || nDock == TOOLDOCK_FLOAT) {
    if (IsWindowVisible(hwndStrip)) ShowWindow(hwndStrip, SW_HIDE);
    return;
  }
  const int w = rc->right - rc->left, h = rc->bottom - rc->top;
  switch (nDock) {
    case TOOLDOCK_TOP:
      MoveWindow(hwndStrip, rc->left, rc->top, w, TOOL_CYSTRIP, TRUE);
      // The caller's rectangle shrinks by the strip, and what remains is for the frame's other
      // windows.
      rc->top += TOOL_CYSTRIP;
      break;
    case TOOLDOCK_BOTTOM:
      MoveWindow(hwndStrip, rc->left, rc->bottom - TOOL_CYSTRIP, w, TOOL_CYSTRIP, TRUE);
      rc->bottom -= TOOL_CYSTRIP;
      break;
    case TOOLDOCK_LEFT:
      MoveWindow(hwndStrip, rc->left, rc->top, TOOL_CXSTRIP, h, TRUE);
      rc->left += TOOL_CXSTRIP;
      break;
    case TOOLDOCK_RIGHT:
      MoveWindow(hwndStrip, rc->right - TOOL_CXSTRIP, rc->top, TOOL_CXSTRIP, h, TRUE);
      rc->right -= TOOL_CXSTRIP;
      break;
  }
  if (!IsWindowVisible(hwndStrip)) ShowWindow(hwndStrip, SW_SHOW);
}

void ShowToolbar(BOOL fShow) {
  fShown = fShow ? TRUE : FALSE;
  if (nDock == TOOLDOCK_FLOAT) {
    if (hwndBar) ShowWindow(hwndBar, fShown ? SW_SHOWNOACTIVATE : SW_HIDE);
  } else if (hwndStrip) {
    // Hiding the strip hides the bar inside it. The frame's layout is not redone here.
    ShowWindow(hwndStrip, fShown ? SW_SHOW : SW_HIDE);
  }
}

int SetToolbarButtonState(UINT uCommand, BOOL fEnabled) {
  WORD want = fEnabled ? 1 : 0;
  // Goes through the whole list, because a command may stand on several buttons, and redraws only
  // those whose state changes.
  for (int i = 0; i < nSlots; ++i) {
    TOOLSLOT& s = aSlots[i];
    if (s.wType != TOOL_COMMAND || s.wCommand != uCommand || s.wEnabled == want) continue;
    s.wEnabled = want;
    RedrawSlot(i);
  }
  return 0;
}

void SaveToolbarSettings(LPCSTR lpszIniFile) {
  // Section names in ini files ignore case, so this is the section that LoadToolbar reads.
  const char* sec = "toolbar";
  char buf[300];
  WritePrivateProfileString(sec, "ToolBar", fShown ? "1" : "0", lpszIniFile);
  snprintf(buf, sizeof buf, "%d", nDock);
  WritePrivateProfileString(sec, "ToolBarLocation", buf, lpszIniFile);
  snprintf(buf, sizeof buf, "[%d,%d,%d,%d]", int(ptDocked.x), int(ptDocked.y), int(ptFloat.x), int(ptFloat.y));
  WritePrivateProfileString(sec, "ToolBarPosition", buf, lpszIniFile);
  for (int i = 0; i < nSlots; ++i) {
    const TOOLSLOT& s = aSlots[i];
    char key[16];
    snprintf(key, sizeof key, "tool%d", i + 1);
    if (s.wType == TOOL_COMMAND) {
      // Separators are written too, normally as "0,0", which keeps the key numbers free of gaps.
      snprintf(buf, sizeof buf, "%d,%d", s.wFace, s.wCommand);
    } else {
      // Quoted if it starts with a digit, which ParseSlot would take for a command, or with a
      // quote, which might be stripped on reading.
      bool quote = isdigit(static_cast<unsigned char>(s.lpszText[0])) || s.lpszText[0] == '"';
      snprintf(buf, sizeof buf, quote ? "%d,\"%s\"" : "%d,%s", s.wType, s.lpszText);
    }
    WritePrivateProfileString(sec, key, buf, lpszIniFile);
  }
  for (int i = nSlots + 1; i <= nSlotsRead; ++i) {
    char key[16];
    snprintf(key, sizeof key, "tool%d", i);
    // A null value deletes the key: with 12 tools read and 9 left, tool10 to tool12 go.
    WritePrivateProfileString(sec, key, nullptr, lpszIniFile);
  }
  nSlotsRead = nSlots;
  // Releases the pictures as well, so this belongs at the end of the program; buttons are drawn
  // without pictures until they are loaded again.
  for (int i = 0; i < nSlots; ++i) {
    if (aSlots[i].hBitmap) DeleteObject(aSlots[i].hBitmap);
    aSlots[i].hBitmap = 0;
  }
  for (HBITMAP& h : ahbmFaces) {
    if (h) DeleteObject(h);
    h = 0;
  }
  FreeDragCursors();
}

// The first icon of the program a command line starts, read from the file's
// resources (nothing of the program runs); 0 when it has none.
static HICON ProgramIcon(HWND hwnd, LPCSTR lpszCommandLine) {
  if (!lpszCommandLine) return 0;
  const char* p = lpszCommandLine;
  while (*p == ' ') ++p;
  char file[260];
  size_t n = 0;
  // A quoted path may contain spaces, an unquoted one ends at the first. Either is cut to fit the
  // buffer.
  if (*p == '"') {
    for (++p; *p && *p != '"' && n + 1 < sizeof file; ++p) file[n++] = *p;
  } else {
    for (; *p && *p != ' ' && n + 1 < sizeof file; ++p) file[n++] = *p;
  }
  file[n] = 0;
  if (!n) return 0;
  HICON icon = ExtractIcon(HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE)), file, 0);
  // ExtractIcon gives 0 for a file without icons and 1 for one that is no program or icon file;
  // neither is a handle.
  return uintptr_t(icon) > 1 ? icon : 0;
}

// The caller owns the bitmap and must delete it; 0 means that none could be made.
HBITMAP MakeToolButtonBitmap(HWND hwnd, int nType, LPCSTR lpszName) {
  HDC hdc = GetDC(hwnd);
  if (!hdc) return 0;
  HBITMAP result = 0;
  if (nType == TOOL_ADDON && lpszName) {
    // Only an add-on already loaded gives its own picture: nothing is loaded here.
    if (HMODULE mod = GetModuleHandle(lpszName)) result = LoadBitmap(HINSTANCE(mod), MAKEINTRESOURCE(6000));
  }
  // Otherwise an icon is drawn on grey at 32 by 32 and shrunk to the size of a glyph. An add-on
  // that is not loaded gets the standard application icon.
  if (!result) {
    HDC big = CreateCompatibleDC(hdc), small = CreateCompatibleDC(hdc);
    HBITMAP hbmBig = CreateCompatibleBitmap(hdc, 32, 32);
    result = CreateCompatibleBitmap(hdc, TOOL_CXGLYPH, TOOL_CYGLYPH);
    if (big && small && hbmBig && result) {
      HGDIOBJ oldBig = SelectObject(big, hbmBig), oldSmall = SelectObject(small, result);
      RECT rc{0, 0, 32, 32};
      HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
      FillRect(big, &rc, grey);
      DeleteObject(grey);
      HICON icon = nType == TOOL_PROGRAM ? ProgramIcon(hwnd, lpszName) : 0;
      if (!icon) icon = LoadIcon(0, IDI_APPLICATION);
      if (icon) DrawIcon(big, 0, 0, icon);
      // Drops surplus rows and columns when shrinking, where the default mode would combine them
      // and spoil the colours.
      SetStretchBltMode(small, COLORONCOLOR);
      StretchBlt(small, 0, 0, TOOL_CXGLYPH, TOOL_CYGLYPH, big, 0, 0, 32, 32, SRCCOPY);
      // Both bitmaps are selected out first, since a bitmap cannot be deleted or put in another DC
      // while it is selected.
      SelectObject(big, oldBig);
      SelectObject(small, oldSmall);
    } else if (result) {
      DeleteObject(result);
      result = 0;
    }
    // Reached after a partial failure too, so each object is tested on its own.
    if (hbmBig) DeleteObject(hbmBig);
    if (big) DeleteDC(big);
    if (small) DeleteDC(small);
  }
  ReleaseDC(hwnd, hdc);
  return result;
}
