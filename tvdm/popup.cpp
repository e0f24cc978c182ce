// The dialog keys (F1, F12) and the right-button popup help in the spopup window.
#include <cstring>

#include "tvdm_internal.h"

// Answers the dialog keys and shows popup help while the right mouse button is held.
// TVDMMSGFILTERHOOK sees a dialog's messages first: it posts F1 and F12 on to the dialog, and
// turns a right press into ShowPopupHelp and its release into ClosePopup. ShowPopupHelp asks the
// dialog for the text, measures it and creates the window; SPOPUPWNDFN then paints the text, frame
// and shadow. The class and fonts must exist beforehand, though painting falls back to the system
// font. hwndPopup holds the one open help window, and the shadow brush is shared by the windows of
// the class.
COLORREF crPopupBack = 0x0000FFFFUL, crPopupText = 0;
HFONT hfontPopup, hfontPopupBold;
HWND hwndPopup;
BOOL fLeftButtonDown;
char szPopupText[TVDM_POPUPTEXT];

static const char szPopupClass[] = "spopup";
static int nPopupWindows;
static HBITMAP hbmShadow;
static HBRUSH hbrShadow;
static int nMsgFilterDepth;

#define POPUP_WRAP 160
#define POPUP_MARGIN 8
#define POPUP_SHADOW 8
#define ROP_PATAND 0x00A000C9UL

extern "C" COLORREF WINAPI TVDMSETPOPUPHELPCOLOURS(COLORREF crBack, COLORREF crText) {
  crPopupBack = crBack;
  crPopupText = crText;
  return crText;
}

BOOL RegisterPopupClass(void) {
  WNDCLASS wc;
  // Every task's INITTVDM comes here; the class is the library's, registered once.
  if (GetClassInfo(hInstLib, szPopupClass, &wc)) return TRUE;
  memset(&wc, 0, sizeof(wc));
  // CS_SAVEBITS lets Windows keep the screen under the popup and put it back on closing, without
  // repainting the dialog.
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS;
  wc.lpfnWndProc = SPOPUPWNDFN;
  wc.cbWndExtra = 2;
  wc.hInstance = hInstLib;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.lpszClassName = szPopupClass;
  return RegisterClass(&wc) != 0;
}

static HFONT CreateHelvFont(int nWeight) {
  HDC hdc = GetDC(0);
  // Eight points in pixels; the minus sign asks for character height rather than cell height. At
  // 96 dots per inch, 8 * 96 / 72 rounds to 11, so the height is -11.
  int nHeight = -MulDiv(8, GetDeviceCaps(hdc, LOGPIXELSY), 72);
  ReleaseDC(0, hdc);
  return CreateFont(nHeight, 0, 0, 0, nWeight, 0, 0, 0, ANSI_CHARSET, OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS,
                    PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, "Helv");
}

void CreatePopupFonts(void) {
  // Old fonts go first, so that calling this again does not leak them.
  DeletePopupFonts();
  hfontPopup = CreateHelvFont(400);
  hfontPopupBold = CreateHelvFont(700);
}

void DeletePopupFonts(void) {
  if (hfontPopup) DeleteObject(hfontPopup);
  if (hfontPopupBold) DeleteObject(hfontPopupBold);
  hfontPopup = hfontPopupBold = 0;
}

void ClosePopup(HWND hwndDialog) {
  if (!hwndPopup) return;
  ReleaseCapture();
  // The global is cleared before the window is destroyed, so code that runs during DestroyWindow
  // already sees no popup.
  HWND hwnd = hwndPopup;
  hwndPopup = 0;
  DestroyWindow(hwnd);
  if (hwndDialog) UpdateWindow(hwndDialog);
}

static HWND CreatePopupWindow(int x, int y, DWORD dwSize, HWND hwndParent, HINSTANCE hInstance, void* lpParam) {
  // dwSize carries the width in its high word and the height in its low word, hence MAKELONG(h, w)
  // in the caller.
  HWND hwnd = CreateWindow(szPopupClass, "", hwndParent ? WS_CHILD : WS_POPUP, x, y, HIWORD(dwSize), LOWORD(dwSize),
                           hwndParent, 0, hInstance, lpParam);
  if (hwnd) {
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd);
  }
  return hwnd;
}

// The help text of the control: a far pointer (bounded by the buffer) or a string id.
static BOOL FetchHelpText(HWND hwndDialog, HWND hwndCtl) {
  LRESULT r = SendMessage(hwndDialog, WM_TVDMHELPID, WPARAM(GetDlgCtrlID(hwndCtl)), 0);
  szPopupText[0] = 0;
  if (!r) return FALSE;
  // A reply whose upper bits are all zero is a string id, looked up in the dialog's own instance;
  // a larger one is the address of the text.
  if (uintptr_t(r) <= 0xFFFF) {
    HINSTANCE hInst = HINSTANCE(GetWindowWord(hwndDialog, GWW_HINSTANCE));
    if (LoadString(hInst, UINT(r), szPopupText, sizeof(szPopupText)) <= 0) szPopupText[0] = 0;
  } else {
    // Add-ons answer this too: never copy more than the buffer holds.
    strncpy(szPopupText, (LPCSTR)r, sizeof(szPopupText) - 1);
    szPopupText[sizeof(szPopupText) - 1] = 0;
  }
  return szPopupText[0] != 0;
}

static void ShowPopupHelp(const MSG* lpmsg, HWND hwndDialog) {
  // A press whose release was lost leaves the old popup open: close it first.
  ClosePopup(hwndDialog);
  if (!FetchHelpText(hwndDialog, lpmsg->hwnd)) return;

  RECT rc = {0, 0, POPUP_WRAP, 0};
  HDC hdc = GetDC(0);
  HGDIOBJ hOld = SelectObject(hdc, hfontPopup ? HGDIOBJ(hfontPopup) : GetStockObject(SYSTEM_FONT));
  // DT_CALCRECT draws nothing: it wraps the text at 160 pixels and sets rc to the size needed.
  // PaintPopupText repeats the call with the same font and width, so both wrap alike.
  DrawText(hdc, szPopupText, -1, &rc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(hdc, hOld);
  ReleaseDC(0, hdc);
  // Room for the text, margins, border and shadow. Text of 100 by 26 gives a window of 128 by 50;
  // WM_NCCALCSIZE takes 10 off each way, leaving a client area of 118 by 40 for text that starts
  // at 8, 8.
  int w = rc.right + 4 + 3 * POPUP_MARGIN;
  int h = rc.bottom + 3 * POPUP_MARGIN;

  // The mouse position is in the control's client coordinates and is signed, so each half goes
  // through short before it is widened.
  POINT pt = {short(LOWORD(lpmsg->lParam)) + 2, short(HIWORD(lpmsg->lParam)) + 2};
  ClientToScreen(lpmsg->hwnd, &pt);
  int cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
  // Keeps the popup on the screen: on one 640 wide, a popup of 128 at x = 600 moves to 512.
  if (pt.x + w > cxScreen) pt.x = cxScreen - w;
  if (pt.y + h > cyScreen) pt.y = cyScreen - h;

  hwndPopup = CreatePopupWindow(pt.x, pt.y, MAKELONG(h, w), 0, hInstClient, NULL);
  if (!hwndPopup) return;
  // PaintPopupText reads the window's text, so the window is painted again once it is set.
  SetWindowText(hwndPopup, szPopupText);
  EnableWindow(hwndPopup, FALSE);
  InvalidateRect(hwndPopup, NULL, TRUE);
  UpdateWindow(hwndPopup);
  // With the capture, the release of the button reaches this control, and so the hook, even when
  // the mouse has moved off it.
  SetCapture(lpmsg->hwnd);
}

extern "C" LRESULT CALLBACK TVDMMSGFILTERHOOK(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nMsgFilterDepth) return 0;  // see TVDMCBTFILTERHOOK
  const MSG* lpmsg = (const MSG*)lParam;
  if (nCode == MSGF_DIALOGBOX && lpmsg) {
    // The dialog is the control's parent; a dialog with the focus itself is its own.
    HWND hwndDialog = (GetWindowLong(lpmsg->hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(lpmsg->hwnd) : lpmsg->hwnd;
    switch (lpmsg->message) {
      case WM_KEYDOWN:
        // The key is posted, so the dialog acts on it after the hook has returned; the 1 stops the
        // dialog from handling it too.
        if (lpmsg->wParam == VK_F1 || lpmsg->wParam == VK_F12) {
          PostMessage(hwndDialog, lpmsg->wParam == VK_F1 ? WM_TVDMHELP : WM_TVDMF12, 0, 0);
          return 1;
        }
        break;
      case WM_LBUTTONDOWN:
        ClosePopup(hwndDialog);
        // While the left button is down, a right press opens no help.
        fLeftButtonDown = TRUE;
        break;
      case WM_LBUTTONUP:
        fLeftButtonDown = FALSE;
        break;
      case WM_RBUTTONDOWN:
        if (!fLeftButtonDown && hwndDialog) {
          ShowPopupHelp(lpmsg, hwndDialog);
          return 0;
        }
        break;
      case WM_RBUTTONUP:
        ClosePopup(hwndDialog);
        return 1;
    }
  }
  HOOKENTRY* pe = FindHookEntry(GetCurrentTask());
  // Raised around the next hook, so that a call that comes back here meanwhile returns at once
  // instead of recursing.
  ++nMsgFilterDepth;
  LRESULT r = CallNextHookEx(pe ? pe->hhkMsgFilter : 0, nCode, wParam, lParam);
  --nMsgFilterDepth;
  return r;
}

static void PaintPopupText(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  char sz[TVDM_POPUPTEXT];
  GetWindowText(hwnd, sz, sizeof(sz));
  int nSaved = SaveDC(hdc);
  if (hfontPopup) SelectObject(hdc, hfontPopup);
  SetBkColor(hdc, crPopupBack);
  SetTextColor(hdc, crPopupText);
  RECT rcClient;
  GetClientRect(hwnd, &rcClient);
  // The nearest pure colour avoids a dithered fill that would differ from the solid background
  // behind the letters.
  HBRUSH hbr = CreateSolidBrush(GetNearestColor(hdc, crPopupBack));
  FillRect(hdc, &rcClient, hbr);
  DeleteObject(hbr);
  RECT rc = {0, 0, POPUP_WRAP, 0};
  DrawText(hdc, sz, -1, &rc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  OffsetRect(&rc, POPUP_MARGIN, POPUP_MARGIN);
  DrawText(hdc, sz, -1, &rc, DT_WORDBREAK | DT_NOPREFIX);
  RestoreDC(hdc, nSaved);
  EndPaint(hwnd, &ps);
}

static void PaintPopupFrame(HWND hwnd) {
  // The frame and shadow lie outside the client area, so they need the window DC, whose origin is
  // the window's top left corner.
  HDC hdc = GetWindowDC(hwnd);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (hbrShadow) {
    // The pattern is realigned to the window's corner; this must come before the brush is selected
    // to take effect.
    UnrealizeObject(hbrShadow);
    SetBrushOrg(hdc, 0, 0);
    HGDIOBJ hOld = SelectObject(hdc, hbrShadow);
    PatBlt(hdc, POPUP_SHADOW, h - POPUP_SHADOW, w - POPUP_SHADOW, POPUP_SHADOW, ROP_PATAND);
    PatBlt(hdc, w - POPUP_SHADOW, POPUP_SHADOW, POPUP_SHADOW, h, ROP_PATAND);
    SelectObject(hdc, hOld);
  }
  RECT rcFrame = {0, 0, w - POPUP_SHADOW, h - POPUP_SHADOW};
  HBRUSH hbr = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(hdc, &rcFrame, hbr);
  DeleteObject(hbr);
  ReleaseDC(hwnd, hdc);
}

extern "C" LRESULT CALLBACK SPOPUPWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      // The first popup creates the shared shadow brush and the last one destroyed deletes it,
      // with its bitmap.
      if (nPopupWindows++ == 0) {
        static const WORD aChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        hbmShadow = CreateBitmap(8, 8, 1, 1, aChecker);
        hbrShadow = hbmShadow ? CreatePatternBrush(hbmShadow) : 0;
      }
      break;
    case WM_NCDESTROY:
      if (hwnd == hwndPopup) hwndPopup = 0;
      if (nPopupWindows > 0 && --nPopupWindows == 0) {
        if (hbrShadow) DeleteObject(hbrShadow);
        if (hbmShadow) DeleteObject(hbmShadow);
        hbrShadow = 0;
        hbmShadow = 0;
      }
      break;
    case WM_NCCALCSIZE: {
      RECT* prc = (RECT*)lParam;
      if (prc) {
        // Leaves one pixel for the frame on each side and 8 more at the right and bottom for the
        // shadow. The rectangle comes first in lParam whatever wParam is.
        prc->left += 1;
        prc->top += 1;
        prc->right -= 1 + POPUP_SHADOW;
        prc->bottom -= 1 + POPUP_SHADOW;
      }
      return 0;
    }
    case WM_NCPAINT:
      PaintPopupFrame(hwnd);
      return 0;
    case WM_PAINT:
      PaintPopupText(hwnd);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The shadow brush, for the tests of its sharing between popups.
extern "C" HBRUSH WINAPI TvdmShadowBrush(void) { return hbrShadow; }
