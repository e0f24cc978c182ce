#include "texts.h"

#include "seams.h"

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

int ShowMessageBox(HWND owner, int nHelp, LPCSTR text, UINT style) {
  nHelpContext = nHelp;
  if (lpfnMessageBoxAnswer) return lpfnMessageBoxAnswer(text, style, nHelp);
  // Unattended runs must not stop on a question: the box's first button answers.
  if (fAutoMode) return IDOK;
  return MessageBox(owner, text, "Tivor", style);
}

BOOL PumpMessage(HWND hwndDlg) {
  if (!UserReady()) return TRUE;
  MSG msg;
  if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) return TRUE;
  if (msg.message == WM_QUIT) {
    PostQuitMessage((int)msg.wParam);
    return FALSE;
  }
  if (hwndDlg && IsDialogMessage(hwndDlg, &msg)) return TRUE;
  if (hwndFrame && hAccelCurrent && TranslateAccelerator(hwndFrame, hAccelCurrent, &msg)) return TRUE;
  if (hwndMDIClient && TranslateMDISysAccel(hwndMDIClient, &msg)) return TRUE;
  TranslateMessage(&msg);
  DispatchMessage(&msg);
  return TRUE;
}

LRESULT SendToChildren(HWND parent, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (!parent || !UserReady()) return 0;
  LRESULT r = 0;
  HWND child = GetWindow(parent, GW_CHILD);
  while (child) {
    HWND next = GetWindow(child, GW_HWNDNEXT);  // the child may close itself
    if (!GetWindow(child, GW_OWNER)) r = SendMessage(child, uMsg, wParam, lParam);
    child = next;
  }
  return r;
}

LRESULT BroadcastToMdiChildren(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return SendToChildren(hwndMDIClient, uMsg, wParam, lParam);
}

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
  int n = vsnprintf(out, cb, fmt, args);
  va_end(args);
  return n;
}

extern "C" void WINAPI TVCDEBUGTRACE(LPCSTR text) {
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
