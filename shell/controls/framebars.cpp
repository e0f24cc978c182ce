/*
 * Takes the status bar's height off the bottom first, since LayoutToolbar then works on the
 * rectangle that remains.
 */
#include "shell/controls/framebars.h"

#include "shell/controls/statusbar.h"
#include "shell/controls/toolbar.h"

void LayoutFrameBars(HWND hwndFrame, HWND hwndStatus, int cx, int cy, RECT* lprcMdiClient) {
  RECT rc{0, 0, cx, cy};
  rc.bottom -= LayoutStatusBar(hwndStatus, cx, cy);
  if (rc.bottom < 0) rc.bottom = 0;
  LayoutToolbar(hwndFrame, &rc);
  if (lprcMdiClient) *lprcMdiClient = rc;
}
