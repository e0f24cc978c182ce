// Dragging a message from the message window's list onto a topic of the Conference
// List: the drop copies it there, or moves it with Ctrl.
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "res/msgwnd.h"
#include "res/shell.h"
#include "shell/controls/statusbar.h"
#include "views/conflist.h"
#include "views/msgwnd.h"

namespace {

// The control id of the list box inside the Conference List window. ConfListRowAt and
// ConfListRowTopic must both use it, so that a row number from one fits the other.
constexpr int IDC_CONFLIST_LIST = 6018;
// State of the one drag that can run at a time. CancelMessageDrag only sets the flag; the loop in
// DragMessageToTopic tests it at each turn and does the cleaning up itself.
BOOL fInDrag, fDragCancelled;

HWND StatusBar() { return hwndFrame ? GetDlgItem(hwndFrame, IDC_STATUSBAR) : 0; }

HCURSOR DragCursor(BOOL fMove) {
  HCURSOR h = LoadCursor(hInst, MAKEINTRESOURCE(fMove ? IDC_DRAGMSG : IDC_DRAGCOPY));
  return h ? h : LoadCursor(0, IDC_ARROW);
}
HCURSOR NoDropCursor() {
  HCURSOR h = LoadCursor(hInst, MAKEINTRESOURCE(IDC_NODROP));
  return h ? h : LoadCursor(0, IDC_ARROW);
}

// The flag is inverted on the way: lParam 0 marks the row and 1 unmarks it. A row of -1 is
// ignored, so callers may pass "no target" unchecked.
void Highlight(HWND, int nRow, BOOL fOn) {
  if (nRow >= 0 && hwndConfList) SendMessage(hwndConfList, WM_DROPTARGET, WPARAM(nRow), fOn ? 0 : 1);
}

}  // namespace

void MessageStatusSimple(UINT uText) {
  if (MsgWndLinks.lpfnStatusSimple) {
    MsgWndLinks.lpfnStatusSimple(uText ? LoadText(uText) : nullptr);
    return;
  }
  HWND sb = StatusBar();
  if (!sb) return;
  SendMessage(sb, STB_SIMPLE, uText != 0, 0);
  if (uText) SendMessage(sb, STB_SETTEXT, STB_SIMPLEPART, LPARAM(LoadText(uText)));
}

int ConfListRowAt(POINT ptScreen) {
  if (!hwndConfList || !IsWindow(hwndConfList) || IsIconic(hwndConfList)) return -1;
  HWND list = GetDlgItem(hwndConfList, IDC_CONFLIST_LIST);
  // The list must be the topmost window under the point; where another window covers it there is
  // no row.
  if (!list || WindowFromPoint(ptScreen) != list) return -1;
  POINT pt = ptScreen;
  ScreenToClient(list, &pt);
  int cy = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  if (cy <= 0 || pt.y < 0) return -1;
  // With a first visible row of 10, rows 16 pixels high and pt.y 40, this gives 10 + 2 = 12. The
  // blank space below the last row would give a number past the end, hence the check against the
  // count.
  int row = int(SendMessage(list, LB_GETTOPINDEX, 0, 0)) + pt.y / cy;
  return row < int(SendMessage(list, LB_GETCOUNT, 0, 0)) ? row : -1;
}

BOOL ConfListRowTopic(int nRow, HCONF* lphConf, HTOPIC* lphTopic) {
  *lphConf = nullptr;
  *lphTopic = nullptr;
  if (!hwndConfList || nRow < 0) return FALSE;
  CONFLISTITEM FAR* item = ConfListItem(GetDlgItem(hwndConfList, IDC_CONFLIST_LIST), nRow);
  if (!item) return FALSE;
  if (item->wKind == CLK_TOPIC) {
    *lphTopic = HTOPIC(item->hNode);
    *lphConf = CONFERENCEFROMTOPIC(*lphTopic);
  } else {
    *lphConf = HCONF(item->hNode);
    *lphTopic = GETTOPIC(*lphConf, nullptr);
  }
  return *lphTopic != nullptr;
}

BOOL IsMessageDragging() { return fInDrag; }
void CancelMessageDrag() { fDragCancelled = TRUE; }

BOOL DragMessageToTopic(HWND hwndList, HMSG hMsg, POINT ptStart, BOOL fMove) {
  // The loop below dispatches messages, so a second drag could be asked for while this one runs;
  // it is refused.
  if (!hMsg || fInDrag) return FALSE;
  fInDrag = TRUE;
  fDragCancelled = FALSE;
  MessageStatusSimple(fMove ? IDS_MW_DRAGMOVE : IDS_MW_DRAGCOPY);
  SetCapture(hwndList);
  HCURSOR hcurOld = GetCursor();
  const int dx = 2 * GetSystemMetrics(SM_CXFRAME), dy = 2 * GetSystemMetrics(SM_CYFRAME);
  // The pointer must leave this box before a press counts as a drag. With a frame width of 4 and a
  // start at x 100, the box runs from 92 up to but not including 108.
  const RECT rcStill{ptStart.x - dx, ptStart.y - dy, ptStart.x + dx, ptStart.y + dy};
  BOOL fDragging = FALSE, fDone = FALSE, fDropped = FALSE;
  int nTarget = -1;
  HCONF hConf = nullptr;
  HTOPIC hTopic = nullptr;
  while (!fDone && !fDragCancelled) {
    MSG msg;
    if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      // Without the capture the button release may go to another window, and WaitMessage could
      // then wait for it in vain.
      if (GetCapture() != hwndList) break;  // the capture went elsewhere
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit message has been taken from the queue here, so it is posted again for the outer
      // message loop.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_CANCELMODE && msg.hwnd == hwndList) break;
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      if (GetCapture() != hwndList) break;
      continue;
    }
    // The coordinates are signed: with the mouse captured they go negative left of or above the
    // window.
    POINT pt{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
    ClientToScreen(msg.hwnd, &pt);
    POINT ptList = pt;
    ScreenToClient(hwndList, &ptList);
    if (!fDragging && !PtInRect(&rcStill, ptList)) fDragging = TRUE;
    int row = fDragging ? ConfListRowAt(pt) : -1;
    if (row != nTarget) {
      Highlight(hwndList, nTarget, FALSE);
      Highlight(hwndList, row, TRUE);
      nTarget = row;
    }
    if (fDragging) SetCursor(row >= 0 ? DragCursor(fMove) : NoDropCursor());
    if (msg.message == WM_LBUTTONUP) {
      fDone = TRUE;
      // The target was worked out again from the release point just above. A plain click never
      // sets fDragging and so drops nothing.
      fDropped = fDragging && nTarget >= 0 && ConfListRowTopic(nTarget, &hConf, &hTopic);
    }
  }
  if (GetCapture() == hwndList) ReleaseCapture();
  Highlight(hwndList, nTarget, FALSE);
  SetCursor(hcurOld);
  MessageStatusSimple(0);
  fInDrag = FALSE;
  // The copy may ask questions: it runs once the drag is over.
  if (fDropped && MsgWndLinks.lpfnCopyMessageToTopic)
    MsgWndLinks.lpfnCopyMessageToTopic(GetParent(hwndList), hMsg, hConf, hTopic, fMove);
  return fDropped;
}
