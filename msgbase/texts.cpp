/*
 * Shows texts, boxes and signals through the window handles and modes kept here. Both message
 * loops take one message at a time and offer it to the dialog, the frame's accelerators and the
 * MDI system keys before dispatching it. Neither swallows a WM_QUIT: it is posted again so that
 * the outer loop sees it too.
 */
#include "texts.h"
#include "msgbase/upcalls.h"

#include <tivor.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

HINSTANCE hInst;
HWND hwndFrame;
HWND hwndMDIClient;
HWND hwndConfList;
HWND hwndActiveMdiDlg;
HACCEL hAccelCurrent;
int nHelpContext;
char szScratch[300];
BOOL fAutoMode;
int(FAR* lpfnMessageBoxAnswer)(LPCSTR, UINT, int);

namespace {
char aTextRing[3][256];
// Starts at 2 so that the first LoadText steps to buffer 0: (2 + 1) % 3.
int nRing = 2;
}  // namespace

LPSTR LoadText(UINT id) {
  nRing = (nRing + 1) % 3;
  char* buf = aTextRing[nRing];
  buf[0] = 0;
  if (LoadString(hInst, id, buf, 255) <= 0) buf[0] = 0;
  buf[255] = 0;
  return buf;
}

namespace {

// One pass of a nested loop: the owner's dialog, the frame's keys, then the window.
void ServeMessage(HWND hwndDlg, MSG* msg) {
  if (hwndDlg && IsDialogMessage(hwndDlg, msg)) return;
  if (hwndFrame && hAccelCurrent && TranslateAccelerator(hwndFrame, hAccelCurrent, msg)) return;
  if (hwndMDIClient && TranslateMDISysAccel(hwndMDIClient, msg)) return;
  TranslateMessage(msg);
  DispatchMessage(msg);
}

}  // namespace

int ShowMessageBox(HWND owner, int nHelp, LPCSTR text, UINT style) {
  // Set before the box opens, since CommonDialogHelpHook reads it when help is asked for.
  nHelpContext = nHelp;
  if (lpfnMessageBoxAnswer) return lpfnMessageBoxAnswer(text, style, nHelp);
  // Unattended runs must not stop on a question: the box's first button answers.
  if (fAutoMode) return IDOK;
  if (hwndFrame && IsIconic(hwndFrame)) {
    // The frame flashes (its timer 3) until the user restores it; the loop waits
    // for messages rather than spinning.
    SetTimer(hwndFrame, 3, 500, nullptr);
    while (IsIconic(hwndFrame)) {
      MSG msg;
      if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        WaitMessage();
        continue;
      }
      if (msg.message == WM_QUIT) {
        PostQuitMessage((int)msg.wParam);
        break;
      }
      ServeMessage(owner, &msg);
    }
    KillTimer(hwndFrame, 3);
  }
  if (MsgbaseHost.lpfnMessageBox) return MsgbaseHost.lpfnMessageBox(owner, text, style, nHelp);
  return MessageBox(owner, text, "Tivor", style);
}

LRESULT CALLBACK CommonDialogHelpHook(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM) {
  if ((uMsg == WM_COMMAND && wParam == 300) || uMsg == 1225) WinHelp(hwnd, "tivor.hlp", 0x0001, (DWORD)nHelpContext);
  return 0;
}

// Any WM_COMMAND closes the dialog with its wParam as the result, even a mere notification from a
// control.
BOOL CALLBACK EndWithCommandDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
  if (uMsg == WM_INITDIALOG) return TRUE;
  if (uMsg == WM_COMMAND) {
    EndDialog(hDlg, (int)wParam);
    return TRUE;
  }
  return FALSE;
}

void RecordWindowPlacement(HWND hwnd, WINPLACEMENT* wp) {
  LONG_PTR style = GetWindowLong(hwnd, GWL_STYLE);
  if (!(style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    RECT r;
    GetWindowRect(hwnd, &r);
    POINT p{r.left, r.top};
    // MDI children are placed in client coordinates. With the client's origin at screen (20,50), a
    // window from (120,90) to (520,390) is kept as x 100, y 40, cx 400, cy 300.
    if (hwndMDIClient) ScreenToClient(hwndMDIClient, &p);
    wp->x = (int16_t)p.x;
    wp->y = (int16_t)p.y;
    wp->cx = (int16_t)(r.right - r.left);
    wp->cy = (int16_t)(r.bottom - r.top);
  }
  wp->dwState = IsZoomed(hwnd) ? WP_MAXIMIZED : IsIconic(hwnd) ? WP_ICONIC : 0;
}

void BeepOrFlash() {
  char beep[6];
  GetProfileString("windows", "beep", "No", beep, sizeof beep);
  // Only the exact word no, in either case, selects flashing; an empty value beeps, and a missing
  // entry defaults to flashing.
  bool no = (beep[0] == 'n' || beep[0] == 'N') && (beep[1] == 'o' || beep[1] == 'O') && !beep[2];
  if (!beep[0] || !no) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  for (int i = 0; i < 6; ++i) {
    FlashWindow(hwndFrame, TRUE);
    // A busy wait, as the signal has always been; bounded so that a clock that
    // stands still (virtual time) cannot hold it for ever.
    DWORD start = GetCurrentTime();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    for (long spins = 0; GetCurrentTime() - start < 150 && spins < 50000000; ++spins) {
    }
  }
  FlashWindow(hwndFrame, FALSE);
}

// Handles at most one message; an empty queue also gives TRUE, so the caller simply carries on.
BOOL PumpMessage(HWND hwndDlg) {
  MSG msg;
  if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) return TRUE;
  if (msg.message == WM_QUIT) {
    PostQuitMessage((int)msg.wParam);
    return FALSE;
  }
  if (hwndDlg && IsDialogMessage(hwndDlg, &msg)) return TRUE;
  if (hwndFrame && hAccelCurrent && TranslateAccelerator(hwndFrame, hAccelCurrent, &msg)) return TRUE;
  if (hwndMDIClient && TranslateMDISysAccel(hwndMDIClient, &msg)) return TRUE;
  if (hwndActiveMdiDlg && MsgbaseHost.lpfnFilterMdiDialogKey && MsgbaseHost.lpfnFilterMdiDialogKey(&msg)) return TRUE;
  TranslateMessage(&msg);
  DispatchMessage(&msg);
  return TRUE;
}

LRESULT SendToChildren(HWND parent, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (!parent) return 0;
  LRESULT r = 0;
  HWND child = GetWindow(parent, GW_CHILD);
  while (child) {
    HWND next = GetWindow(child, GW_HWNDNEXT);  // the child may close itself
    // Owned windows, such as the icon titles of minimised MDI children, are skipped; the result is
    // the last answer received.
    if (!GetWindow(child, GW_OWNER)) r = SendMessage(child, uMsg, wParam, lParam);
    child = next;
  }
  return r;
}

LRESULT BroadcastToMdiChildren(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return SendToChildren(hwndMDIClient, uMsg, wParam, lParam);
}

// Digits are built lowest first, then reversed: 1234567 gives 765,432,1 and then 1,234,567. The
// longest value, 4,294,967,295, takes 14 bytes with its NUL. A null out selects the static buffer,
// which the next such call overwrites.
LPSTR FormatThousands(DWORD v, LPSTR out) {
  static char buf[16];
  if (!out) out = buf;
  char t[16];
  int n = 0, digits = 0;
  do {
    if (digits && digits % 3 == 0) t[n++] = ',';
    t[n++] = (char)('0' + v % 10);
    v /= 10;
    ++digits;
  } while (v);
  for (int i = 0; i < n; ++i) out[i] = t[n - 1 - i];
  out[n] = 0;
  return out;
}

int FormatText(LPSTR out, size_t cb, LPCSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // The result is the length the whole text needed, so cb or more means it was cut.
  int n = vsnprintf(out, cb, fmt, args);
  va_end(args);
  return n;
}

extern "C" void WINAPI TVCDEBUGTRACE(LPCSTR text) {
  // An opened file is positioned at its start; without the seek to the end, new lines would
  // overwrite old ones.
  HFILE h = _lopen("DEBUG.TRC", OF_WRITE);
  if (h == HFILE_ERROR)
    h = _lcreat("DEBUG.TRC", 0);
  else
    _llseek(h, 0, 2);
  if (h == HFILE_ERROR) return;
  _lwrite(h, text, (UINT)strnlen(text, 0xFFFF));
  _lwrite(h, "\r\n", 2);
  _lclose(h);
}
