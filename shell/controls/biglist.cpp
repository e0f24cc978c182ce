/*
 * Shows lists too long to load: an inner LISTBOX holds about one page of rows, and the parent
 * window supplies items one at a time in answer to BLQ_ requests. BigListWndProc takes the
 * control's messages and ListSubclass those of the inner list; FillPage rebuilds the page,
 * StepForward and StepBack move it by one row. Each window has one BIGLIST, reached through window
 * word 0 from WM_CREATE to WM_NCDESTROY, while the 3-D colours are shared and counted. Creation
 * requests no items; BLM_RELOAD or BLM_RESETCONTENT fetches the count and the first page.
 */
#include "shell/controls/biglist.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

const char kClass[] = "tvx_biglist";
constexpr UINT WM_LBAUTOSCROLL = 0x0118;  // the list box's timer while a drag passes an edge

// Rows carry strings. Without this flag a row holds nothing but its 32-bit item data, which the
// owner draws from.
constexpr WORD F_TEXT = 0x01;
// Items are named by the key in the row's item data instead of by their index in the whole list.
constexpr WORD F_KEYS = 0x02;
// There is a current item, but its row is not among the loaded ones. While this is set, the
// control does not pass the focus on to the inner list.
constexpr WORD F_OUTOFSIGHT = 0x08;
constexpr WORD F_FOCUS = 0x10;

// State of one control. Row numbers count from the top of the loaded page; items are indexes or
// keys of the whole list. RowItem and RowOf convert between the two.
struct BIGLIST {
  HWND hwnd;
  WORD wId;
  HINSTANCE hInstance;
  HWND hwndParent;
  HWND hwndList;
  WNDPROC lpfnListProc;
  int nRowHeight;
  // Whole rows that fit the client height; it can be 0 in a very low window, so several users
  // substitute 1.
  int nPageRows;
  // The style given at creation, which differs from the window's own style because OnCreate strips
  // the scroll bar bits there.
  DWORD dwStyle;
  HFONT hFont;
  // Index of the item in row 0. With keys it is an estimate that serves to place the scroll thumb.
  DWORD dwFirst;
  // Number of items in the whole list, or a marker such as BL_NEVERLOADED or BL_UNKNOWN; test with
  // Known before calculating with it.
  DWORD dwCount;
  // The one record used for every request to the parent. An answer lasts until the next request,
  // so values needed later must be copied out first.
  BIGLISTREQ req;
  WORD wFlags;
  // The current item, 0xFFFFFFFF for none. It survives the scrolling away of its row, unlike the
  // selection of the inner list.
  DWORD dwCurrent;
  // Drawing is on at 1 and off at 0 or below, so that blocks with drawing off can nest.
  int nRedraw;
  WORD wHScroll;
};

// The 3-D colours, one set for all big lists.
struct Colors3D {
  int nUsers = 0;
  bool fUsed = false;
  COLORREF crHighlight = 0, crFace = 0, crShadow = 0, crText = 0, crFrame = 0;
  HBRUSH hbrHighlight = 0, hbrFace = 0, hbrShadow = 0;
} c3d;

// The first control fetches the colours and creates the brushes, later ones just raise the count.
// Each call needs one DropColors.
void TakeColors() {
  if (c3d.nUsers++) return;
  HDC screen = GetDC(0);
  int colours = screen ? GetDeviceCaps(screen, NUMCOLORS) : 16;
  int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) : 4;
  int w = screen ? GetDeviceCaps(screen, HORZRES) : 640, h = screen ? GetDeviceCaps(screen, VERTRES) : 480;
  if (screen) ReleaseDC(0, screen);
  // NUMCOLORS is -1 on devices with more than 8 bits per pixel, hence the second test by depth. A
  // 16-colour display with 4 planes of 1 bit gives bits = 4 and passes through the first test if
  // it reports 16 colours.
  bool many = (colours > 8 && colours != -1) || (colours == -1 && bits > 3) || bits > 4;
  c3d.fUsed = many && !(w == 640 && h == 350);
  DWORD v = GetVersion();
  // GetVersion has the major number in the low byte and the minor in the next, so 3.10 reads as 3
  // and 10. COLOR_BTNHIGHLIGHT is not available in Windows 3.0, where white stands in.
  bool v30 = LOBYTE(v) == 3 && HIBYTE(LOWORD(v)) < 10;
  c3d.crHighlight = v30 ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNHIGHLIGHT);
  c3d.crFace = GetSysColor(COLOR_BTNFACE);
  c3d.crShadow = GetSysColor(COLOR_BTNSHADOW);
  c3d.crText = GetSysColor(COLOR_BTNTEXT);
  c3d.crFrame = GetSysColor(COLOR_WINDOWFRAME);
  c3d.hbrHighlight = CreateSolidBrush(c3d.crHighlight);
  c3d.hbrFace = CreateSolidBrush(c3d.crFace);
  c3d.hbrShadow = CreateSolidBrush(c3d.crShadow);
}

// The last user deletes the brushes and zeroes the handles; a surplus call with the count at 0
// does nothing.
void DropColors() {
  if (c3d.nUsers <= 0 || --c3d.nUsers) return;
  for (HBRUSH* b : {&c3d.hbrHighlight, &c3d.hbrFace, &c3d.hbrShadow}) {
    if (*b) DeleteObject(*b);
    *b = 0;
  }
}

// Returns null before WM_CREATE has stored the block and after WM_NCDESTROY has put 0xFFFF in its
// place; callers must test for that.
BIGLIST* Get(HWND hwnd) {
  HGLOBAL h = HGLOBAL(GetWindowWord(hwnd, 0));
  if (!h || h == 0xFFFF) return nullptr;
  return static_cast<BIGLIST*>(GlobalLock(h));  // a fixed block: no lock count
}

bool Keys(const BIGLIST* b) { return (b->wFlags & F_KEYS) != 0; }
// Values from BL_NEVERLOADED upwards are markers and not counts.
bool Known(const BIGLIST* b) { return b->dwCount < BL_NEVERLOADED; }
int Rows(const BIGLIST* b) { return int(SendMessage(b->hwndList, LB_GETCOUNT, 0, 0)); }
int Sel(const BIGLIST* b) { return int(SendMessage(b->hwndList, LB_GETCURSEL, 0, 0)); }
void Select(BIGLIST* b, int r) { SendMessage(b->hwndList, LB_SETCURSEL, WPARAM(r), 0); }

// With dwFirst = 200, row 3 is item 203. This holds only while dwFirst matches row 0, so code that
// adds or drops a top row must adjust dwFirst before it calls this again.
DWORD RowItem(const BIGLIST* b, int r) {
  if (Keys(b)) return DWORD(SendMessage(b->hwndList, LB_GETITEMDATA, WPARAM(r), 0));
  return b->dwFirst + DWORD(r);
}

// The reverse of RowItem, -1 when the item is not loaded. With keys it is a linear search that
// sends one message per row, which is bearable because the list holds about a page.
int RowOf(const BIGLIST* b, DWORD item) {
  int n = Rows(b);
  if (Keys(b)) {
    for (int r = 0; r < n; ++r)
      if (DWORD(SendMessage(b->hwndList, LB_GETITEMDATA, WPARAM(r), 0)) == item) return r;
    return -1;
  }
  // The first test keeps the unsigned subtraction from wrapping. With dwFirst = 100 and 20 rows,
  // item 119 gives row 19 and item 120 gives -1.
  if (item < b->dwFirst || item - b->dwFirst >= DWORD(n)) return -1;
  return int(item - b->dwFirst);
}

// Sends one request synchronously and returns whether the parent accepted it. The parent refuses
// by setting wStatus to nonzero, and otherwise leaves its answer in req. lpFind is not reset here:
// the find messages set and clear it themselves.
bool Ask(BIGLIST* b, UINT op, DWORD key, DWORD index) {
  b->req.wCtlId = b->wId;
  b->req.wStatus = 0;
  b->req.dwKey = key;
  b->req.dwIndex = index;
  b->req.lpText = nullptr;
  SendMessage(b->hwndParent, op, 0, LPARAM(&b->req));
  return b->req.wStatus == 0;
}

// A request relative to row r.
bool AskRow(BIGLIST* b, UINT op, int r) {
  // With keys the index of a loaded row is not known exactly, so the request carries 0xFFFFFFFF
  // there instead of the estimate.
  if (Keys(b)) return Ask(b, op, RowItem(b, r), 0xFFFFFFFFu);
  DWORD i = RowItem(b, r);
  return Ask(b, op, i, i);
}

// An item as a request names it.
bool AskItem(BIGLIST* b, UINT op, DWORD item) { return Ask(b, op, item, item); }

DWORD Answered(const BIGLIST* b) { return Keys(b) ? b->req.dwKey : b->req.dwIndex; }

// Adds the answered row at the top or the bottom.
void AddAnswered(BIGLIST* b, bool top) {
  // LB_INSERTSTRING puts the row exactly where it is told, without sorting, and -1 means the end.
  WPARAM at = top ? 0 : WPARAM(-1);
  if (b->wFlags & F_TEXT) {
    LPCSTR text = b->req.lpText ? b->req.lpText : "";
    LRESULT r = SendMessage(b->hwndList, LB_INSERTSTRING, at, LPARAM(text));
    // A negative result means the list took no row, so there is none to attach the key to.
    if (r >= 0) SendMessage(b->hwndList, LB_SETITEMDATA, WPARAM(r), LPARAM(b->req.dwKey));
  } else {
    // In a list without strings the lParam of the insertion itself becomes the item data.
    SendMessage(b->hwndList, LB_INSERTSTRING, at, LPARAM(b->req.dwKey));
  }
}

// Removes a row and tells the parent which item went. The item is read first, because after the
// deletion row r names its successor. dwCurrent keeps its value even if the row was selected, and
// dwFirst is left to the caller.
void DropRow(BIGLIST* b, int r) {
  DWORD item = RowItem(b, r);
  if (Sel(b) == r) {
    Select(b, -1);
    if (GetFocus() == b->hwndList) SetFocus(b->hwnd);
  }
  SendMessage(b->hwndList, LB_DELETESTRING, WPARAM(r), 0);
  SendMessage(b->hwndParent, BLN_ROWDROPPED, b->wId, LPARAM(item));
}

// The parent gets BLN_RESET while the rows are still there, in place of one BLN_ROWDROPPED per
// row.
void Empty(BIGLIST* b) {
  SendMessage(b->hwndParent, BLN_RESET, b->wId, 0);
  SendMessage(b->hwndList, LB_RESETCONTENT, 0, 0);
}

// Must be paired with RedrawOn. The step from 1 to 0 is the one that reaches the list; deeper
// calls just count down.
void RedrawOff(BIGLIST* b) {
  if (b->nRedraw-- == 1) SendMessage(b->hwndList, WM_SETREDRAW, FALSE, 0);
}

// When the outermost pair closes, the whole list is invalidated, since nothing was drawn in the
// meantime.
void RedrawOn(BIGLIST* b) {
  if (++b->nRedraw == 1) {
    SendMessage(b->hwndList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(b->hwndList, nullptr, TRUE);
  }
}

// With LBS_DISABLENOSCROLL the bar stays in place and is greyed; otherwise it disappears.
void ShowVScroll(BIGLIST* b, bool show) {
  if (b->dwStyle & LBS_DISABLENOSCROLL) {
    ShowScrollBar(b->hwndList, SB_VERT, TRUE);
    EnableScrollBar(b->hwndList, SB_VERT, show ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  } else {
    ShowScrollBar(b->hwndList, SB_VERT, show);
  }
}

// Places the thumb on a scale of 0 to 100 percent, because a DWORD count would not fit the 16-bit
// scroll range.
void UpdateThumb(BIGLIST* b) {
  SetScrollRange(b->hwndList, SB_VERT, 0, 100, FALSE);
  if (!Known(b)) {
    ShowVScroll(b, true);
    // With no count the thumb rests in the middle, which leaves room to drag it either way.
    SetScrollPos(b->hwndList, SB_VERT, 50, TRUE);
    return;
  }
  DWORD page = DWORD(b->nPageRows);
  if (b->dwCount <= page) {
    ShowVScroll(b, false);
    return;
  }
  ShowVScroll(b, true);
  // The early return for short lists guarantees that dwCount - page does not wrap. With 1000
  // items, 20 per page and dwFirst = 490 this gives 49000 / 981 = 49; from dwFirst = 980 on, the
  // last page, it is 100. The product is taken in 64 bits because dwFirst * 100 overflows a DWORD
  // beyond about 42 million.
  int pos = b->dwFirst >= b->dwCount - page ? 100 : int(uint64_t(b->dwFirst) * 100 / (b->dwCount - page + 1));
  SetScrollPos(b->hwndList, SB_VERT, pos, TRUE);
}

// Carries the current item over to a new set of rows: selects its row if it is loaded, else marks
// it as out of sight.
void SelectCurrentIfLoaded(BIGLIST* b) {
  if (b->dwCurrent == 0xFFFFFFFFu) return;
  int r = RowOf(b, b->dwCurrent);
  if (r >= 0) {
    Select(b, r);
    b->wFlags &= WORD(~F_OUTOFSIGHT);
  } else {
    b->wFlags |= F_OUTOFSIGHT;
  }
}

// Makes the selected row's item current. Without a selection dwCurrent stays, so scrolling the
// item away does not lose it.
void TakeCurrentFromSelection(BIGLIST* b) {
  int s = Sel(b);
  if (s >= 0) {
    b->dwCurrent = RowItem(b, s);
    b->wFlags &= WORD(~F_OUTOFSIGHT);
  }
}

// Fills the page from an opening request (FIRST, LAST, GOTO with an item, THUMB
// with a percentage); false leaves everything as it was.
bool FillPage(BIGLIST* b, UINT op, DWORD arg = 0) {
  // The request goes out before anything is touched, which is what lets a refusal leave the old
  // page intact.
  bool ok = op == BLQ_FIRST || op == BLQ_LAST ? Ask(b, op, 0, 0) : Ask(b, op, arg, arg);
  if (!ok) return false;
  if (GetFocus() == b->hwndList) {
    SetFocus(b->hwnd);
    b->wFlags |= F_FOCUS;
  }
  RedrawOff(b);
  Empty(b);
  AddAnswered(b, false);
  const DWORD page = DWORD(b->nPageRows > 0 ? b->nPageRows : 1);
  if (!Keys(b)) {
    // With indexes the answer says exactly where the page starts. With keys the branches below
    // estimate it from the count and the kind of request.
    b->dwFirst = b->req.dwIndex;
  } else if (!Known(b)) {
    b->dwFirst = 0;
  } else if (op == BLQ_FIRST) {
    b->dwFirst = 0;
  } else if (op == BLQ_LAST) {
    // Starts at the last item and is counted down once per row added above: 1000 items and a page
    // of 20 give 999, then 19 steps down to 980.
    b->dwFirst = b->dwCount ? b->dwCount - 1 : 0;
  } else if (op == BLQ_GOTO) {
    // A key says nothing about its position, so the middle of the list is assumed.
    b->dwFirst = b->dwCount / 2;
  } else {
    b->dwFirst = b->dwCount >= page ? DWORD(uint64_t(arg) * (b->dwCount - page + 1) / 100) : 0;
  }
  // Extends the page upwards until it is full or the parent has no earlier item. dwFirst follows
  // each row, because with indexes the next request is computed from it.
  auto addAbove = [&]() {
    while (DWORD(Rows(b)) < page && AskRow(b, BLQ_PREV, 0)) {
      AddAnswered(b, true);
      if (!Keys(b)) {
        b->dwFirst = b->req.dwIndex;
      } else if (b->dwFirst) {
        --b->dwFirst;
      }
    }
  };
  if (op == BLQ_LAST) {
    addAbove();
  } else {
    while (DWORD(Rows(b)) < page && AskRow(b, BLQ_NEXT, Rows(b) - 1)) AddAnswered(b, false);
    // Near the end of the list the forward requests run out early. Going to item 990 of 1000 with
    // a page of 20 loads 990 to 999, then 980 to 989 above them.
    if (op == BLQ_GOTO) addAbove();
  }
  SelectCurrentIfLoaded(b);
  UpdateThumb(b);
  RedrawOn(b);
  return true;
}

// The content moves by one row; only the new row is painted.
void ScrollRows(BIGLIST* b, int dy) {
  // Inside a block with drawing off there is nothing to move; the closing RedrawOn repaints
  // everything.
  if (b->nRedraw < 1) return;
  SendMessage(b->hwndList, WM_SETREDRAW, TRUE, 0);
  // Discards what the row changes invalidated, so that the strip uncovered by ScrollWindow is all
  // that UpdateWindow paints.
  ValidateRect(b->hwndList, nullptr);
  ScrollWindow(b->hwndList, 0, dy * b->nRowHeight, nullptr, nullptr);
  UpdateWindow(b->hwndList);
}

// Fetches the item after the last row and appends it, dropping the top row if the page is full.
// Returns false without any change when the list is empty or the parent has no next item. The
// thumb is left to the caller.
bool StepForward(BIGLIST* b) {
  int n = Rows(b);
  if (n == 0 || !AskRow(b, BLQ_NEXT, n - 1)) return false;
  int s = Sel(b);
  if (b->nRedraw >= 1) SendMessage(b->hwndList, WM_SETREDRAW, FALSE, 0);
  bool drop = n >= b->nPageRows;
  if (drop) DropRow(b, 0);
  BIGLISTREQ got = b->req;
  b->req = got;
  AddAnswered(b, false);
  // Has to come before the RowItem call below, which with indexes counts from dwFirst.
  if (drop) ++b->dwFirst;
  int last = Rows(b) - 1;
  // The current item has scrolled back into sight, so it is selected again.
  if (b->dwCurrent != 0xFFFFFFFFu && RowItem(b, last) == b->dwCurrent) {
    Select(b, last);
    b->wFlags &= WORD(~F_OUTOFSIGHT);
  } else if (s > 0 && drop) {
    // The selection stays with its item: if row 5 was selected, the item is in row 4 once the top
    // row is gone.
    Select(b, s - 1);
  } else if (s == 0 && drop && b->dwCurrent != 0xFFFFFFFFu) {
    b->wFlags |= F_OUTOFSIGHT;
  }
  if (drop) {
    ScrollRows(b, -1);
  } else if (b->nRedraw >= 1) {
    SendMessage(b->hwndList, WM_SETREDRAW, TRUE, 0);
  }
  return true;
}

// The mirror of StepForward: fetches the item before row 0 and inserts it on top, dropping the
// bottom row if the page is full.
bool StepBack(BIGLIST* b) {
  int n = Rows(b);
  if (n == 0 || !AskRow(b, BLQ_PREV, 0)) return false;
  int s = Sel(b);
  if (b->nRedraw >= 1) SendMessage(b->hwndList, WM_SETREDRAW, FALSE, 0);
  bool drop = n >= b->nPageRows;
  // DropRow calls the parent, and a request made from there would overwrite req, so the answer is
  // kept aside and put back.
  BIGLISTREQ got = b->req;
  if (drop) DropRow(b, n - 1);
  b->req = got;
  AddAnswered(b, true);
  if (!Keys(b)) {
    b->dwFirst = got.dwIndex;
  } else if (b->dwFirst) {
    --b->dwFirst;
  }
  if (b->dwCurrent != 0xFFFFFFFFu && RowItem(b, 0) == b->dwCurrent) {
    Select(b, 0);
    b->wFlags &= WORD(~F_OUTOFSIGHT);
  } else if (s >= 0 && (!drop || s < n - 1)) {
    // The new top row pushes the others down by one, so the selected item is now at s + 1, unless
    // it was the bottom row just dropped.
    Select(b, s + 1);
  } else if (s == n - 1 && b->dwCurrent != 0xFFFFFFFFu) {
    b->wFlags |= F_OUTOFSIGHT;
  }
  if (drop) {
    ScrollRows(b, 1);
  } else if (b->nRedraw >= 1) {
    SendMessage(b->hwndList, WM_SETREDRAW, TRUE, 0);
  }
  return true;
}

// n single steps with drawing off; false only when the first fails.
bool Steps(BIGLIST* b, int n, bool forward) {
  if (n <= 0) return true;
  RedrawOff(b);
  bool any = false;
  for (int i = 0; i < n; ++i) {
    if (!(forward ? StepForward(b) : StepBack(b))) break;
    any = true;
  }
  SelectCurrentIfLoaded(b);
  UpdateThumb(b);
  RedrawOn(b);
  return any;
}

void NotifySelChange(BIGLIST* b) { SendMessage(b->hwndParent, WM_COMMAND, b->wId, MAKELPARAM(b->hwnd, LBN_SELCHANGE)); }

// Brings the current item back into sight; its row, or -1.
int BringBack(BIGLIST* b) {
  int r = RowOf(b, b->dwCurrent);
  if (r >= 0) return r;
  if (!FillPage(b, BLQ_GOTO, b->dwCurrent)) return -1;
  return RowOf(b, b->dwCurrent);
}

// The inner list sends its keys here as WM_VKEYTOITEM. The result -2 tells it that the key is
// dealt with, -1 asks for its default action. Keys must be handled here because the list itself
// knows no items beyond the loaded page.
LRESULT OnVKey(BIGLIST* b, UINT vk, LPARAM lParam) {
  if (b->dwStyle & LBS_WANTKEYBOARDINPUT) {
    // A parent that asked for keyboard input comes first; any answer other than -1 is passed to
    // the list as it is.
    LRESULT r = SendMessage(b->hwndParent, WM_VKEYTOITEM, vk, MAKELPARAM(b->hwnd, HIWORD(lParam)));
    if (r != -1) return r;
  }
  if (b->dwCurrent == 0xFFFFFFFFu) return -1;
  const int page = b->nPageRows > 0 ? b->nPageRows : 1;
  switch (vk) {
    case VK_DOWN: {
      if (RowOf(b, b->dwCurrent) < 0) {
        if (BringBack(b) < 0) return -2;
        StepForward(b);
        Select(b, 0);
        break;
      }
      int s = Sel(b);
      if (s < 0) s = RowOf(b, b->dwCurrent);
      // On the bottom row the next item has to be fetched; if there is none, the selection stays
      // where it is.
      if (s == Rows(b) - 1) {
        if (StepForward(b)) Select(b, Rows(b) - 1);
      } else {
        Select(b, s + 1);
      }
      break;
    }
    case VK_UP: {
      if (RowOf(b, b->dwCurrent) < 0) {
        if (BringBack(b) < 0) return -2;
        StepBack(b);
        Select(b, 0);
        break;
      }
      int s = Sel(b);
      if (s < 0) s = RowOf(b, b->dwCurrent);
      if (s == 0) {
        if (StepBack(b)) Select(b, 0);
      } else {
        Select(b, s - 1);
      }
      break;
    }
    case VK_NEXT: {
      int s = BringBack(b);
      if (s < 0) return -2;
      // Scrolls until the selected row is at the top and then selects the bottom one. On a page of
      // 20, row 5 takes 5 steps, and the bottom row takes 19, so one old row stays visible.
      int n = s == Rows(b) - 1 ? page - 1 : s;
      Steps(b, n, true);
      Select(b, Rows(b) - 1);
      break;
    }
    case VK_PRIOR: {
      int s = BringBack(b);
      if (s < 0) return -2;
      // The reverse: the selected row goes to the bottom. On a page of 20, row 5 takes 14 steps to
      // reach row 19, and row 0 takes 19.
      int n = s == 0 ? page - 1 : page - 1 - s;
      Steps(b, n, false);
      Select(b, 0);
      break;
    }
    case VK_HOME:
      if (FillPage(b, BLQ_FIRST)) Select(b, 0);
      break;
    case VK_END:
      if (FillPage(b, BLQ_LAST)) Select(b, Rows(b) - 1);
      break;
    default:
      return -1;
  }
  TakeCurrentFromSelection(b);
  UpdateThumb(b);
  // LB_SETCURSEL sends no notification of its own, so the parent is told here, after dwCurrent has
  // been updated.
  NotifySelChange(b);
  return -2;
}

// Serves the scroll bar of the inner list as well as WM_VSCROLL sent to the control. Single lines
// scroll the window contents, pages go through Steps with one repaint.
void OnVScroll(BIGLIST* b, UINT code, int pos) {
  const DWORD page = DWORD(b->nPageRows > 0 ? b->nPageRows : 1);
  switch (code) {
    case SB_LINEUP:
      StepBack(b);
      break;
    case SB_LINEDOWN:
      StepForward(b);
      break;
    case SB_PAGEUP:
      Steps(b, int(page), false);
      break;
    case SB_PAGEDOWN:
      Steps(b, int(page), true);
      break;
    case SB_TOP:
      FillPage(b, BLQ_FIRST);
      break;
    case SB_BOTTOM:
      FillPage(b, BLQ_LAST);
      break;
    case SB_THUMBPOSITION:
      // The two ends have requests of their own, so that they are reached exactly, without
      // rounding.
      if (pos <= 0) {
        FillPage(b, BLQ_FIRST);
      } else if (pos >= 100) {
        FillPage(b, BLQ_LAST);
      } else if (Keys(b) || !Known(b)) {
        // Without a count the index cannot be computed: the parent places the thumb.
        FillPage(b, BLQ_THUMB, DWORD(pos));
      } else {
        // The reverse of UpdateThumb: 1000 items with 20 per page have 981 possible top items, so
        // position 50 goes to item 490.
        DWORD span = b->dwCount >= page ? b->dwCount - page + 1 : 1;
        FillPage(b, BLQ_GOTO, DWORD(uint64_t(pos) * span / 100));
      }
      break;
    default:
      return;  // thumb tracking and the end of scrolling change nothing
  }
  UpdateThumb(b);
  // If the selected row is still loaded this confirms it as current; otherwise the current item
  // stays as it was.
  TakeCurrentFromSelection(b);
}

// BLM_SETCURSEL.
LRESULT SetCurSel(BIGLIST* b, UINT op, DWORD item) {
  // Tested before op, so this value clears the selection whatever the operation is.
  if (item == 0xFFFFFFFFu) {
    Select(b, -1);
    b->dwCurrent = 0xFFFFFFFFu;
    return -1;
  }
  switch (op) {
    case BLQ_FIRST:
      if (!FillPage(b, BLQ_FIRST)) return -1;
      Select(b, 0);
      break;
    case BLQ_LAST:
      if (!FillPage(b, BLQ_LAST)) return -1;
      Select(b, Rows(b) - 1);
      break;
    case BLQ_PREV:
    case BLQ_NEXT: {
      // The move is relative to the item passed in, not to the current one. If that item is not
      // loaded, its page is fetched first, and the page stays changed even if the move then fails.
      int r = RowOf(b, item);
      if (r < 0) {
        if (!FillPage(b, BLQ_GOTO, item)) return -1;
        r = RowOf(b, item);
        if (r < 0) return -1;
      }
      if (op == BLQ_NEXT) {
        if (r == Rows(b) - 1) {
          if (!StepForward(b)) return -1;
          Select(b, Rows(b) - 1);
        } else {
          Select(b, r + 1);
        }
      } else if (r == 0) {
        if (!StepBack(b)) return -1;
        Select(b, 0);
      } else {
        Select(b, r - 1);
      }
      break;
    }
    case BLQ_GOTO: {
      int r = RowOf(b, item);
      if (r < 0) {
        if (!FillPage(b, BLQ_GOTO, item)) return -1;
        r = RowOf(b, item);
        if (r < 0) return -1;
      }
      Select(b, r);
      break;
    }
    default:
      return -1;
  }
  // Sends no LBN_SELCHANGE, as with a plain list box, where a selection set by program is not
  // reported.
  TakeCurrentFromSelection(b);
  UpdateThumb(b);
  return 0;
}

LRESULT Reload(BIGLIST* b, bool reset) {
  if (!reset) SetScrollRange(b->hwndList, SB_VERT, 0, 100, FALSE);
  b->wFlags = WORD((b->wFlags & ~F_KEYS) | ((b->dwStyle & BLS_KEYS) ? F_KEYS : 0));
  // The count must be known before FillPage, whose estimates with keys depend on it. A parent that
  // refuses to count can still be scrolled through.
  b->dwCount = Ask(b, BLQ_COUNT, 0, 0) ? b->req.dwIndex : BL_UNKNOWN;
  // Cleared before the fill, which would otherwise select the old current item again.
  b->dwCurrent = 0xFFFFFFFFu;
  b->dwFirst = 0;
  // A refused FillPage leaves the old rows in place, so they have to be removed here.
  if (b->dwCount == 0 || !FillPage(b, BLQ_FIRST)) {
    RedrawOff(b);
    Empty(b);
    RedrawOn(b);
  }
  UpdateThumb(b);
  return 0;
}

// Reads the count and the rows again while keeping the place and the current item, unlike Reload.
// Returns 1 on success, also for a list that is now empty, and -1 when the parent refuses the
// page.
LRESULT Refresh(BIGLIST* b) {
  b->dwCount = Ask(b, BLQ_COUNT, 0, 0) ? b->req.dwIndex : BL_UNKNOWN;
  if (b->dwCount == 0) {
    RedrawOff(b);
    Empty(b);
    RedrawOn(b);
    b->dwCurrent = 0xFFFFFFFFu;
    UpdateThumb(b);
    return 1;
  }
  bool ok;
  if (Keys(b)) {
    // The argument is evaluated before the call, so the key of the top row is read while that row
    // still exists.
    ok = Rows(b) > 0 ? FillPage(b, BLQ_GOTO, RowItem(b, 0)) : FillPage(b, BLQ_FIRST);
  } else if (b->dwCount != BL_UNKNOWN && b->dwCount > DWORD(b->nPageRows)) {
    ok = FillPage(b, BLQ_GOTO, b->dwFirst);
  } else {
    ok = FillPage(b, BLQ_FIRST);
  }
  return ok ? 1 : -1;
}

// Fits the inner list to the client area and adapts the number of loaded rows to the new page
// size.
void Resize(BIGLIST* b) {
  RECT rc;
  GetClientRect(b->hwnd, &rc);
  if (rc.bottom <= 0 || rc.right <= 0) return;
  // The list reaches one pixel beyond the client area on each side, so its outermost pixels are
  // clipped.
  MoveWindow(b->hwndList, -1, -1, rc.right + 2, rc.bottom + 2, TRUE);
  b->nPageRows = b->nRowHeight > 0 ? rc.bottom / b->nRowHeight : 0;
  // Before the first load there are no rows to drop or to add.
  if (!Known(b) && b->dwCount == BL_NEVERLOADED) return;
  int n = Rows(b);
  if (n > b->nPageRows) {
    RedrawOff(b);
    while (Rows(b) > b->nPageRows && Rows(b) > 0) DropRow(b, Rows(b) - 1);
    SelectCurrentIfLoaded(b);
    RedrawOn(b);
  } else if (n < b->nPageRows && n > 0) {
    if (Known(b) && b->dwCount <= DWORD(b->nPageRows)) {
      FillPage(b, BLQ_FIRST);
    } else {
      // Refills from the present top item. At the end of the list FillPage adds rows above:
      // growing from 20 to 30 rows at item 980 of 1000 gives 980 to 999, then 970 to 979.
      FillPage(b, BLQ_GOTO, RowItem(b, 0));
    }
  }
  UpdateThumb(b);
}

void MeasureFont(BIGLIST* b) {
  TEXTMETRIC tm{};
  if (HDC hdc = GetDC(b->hwnd)) {
    HGDIOBJ old = SelectObject(hdc, b->hFont ? b->hFont : GetStockObject(SYSTEM_FONT));
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(b->hwnd, hdc);
  }
  // The fallback of 16 covers a failed GetDC and keeps the height above zero, since OnCreate
  // divides by it.
  b->nRowHeight = tm.tmHeight > 0 ? tm.tmHeight : 16;
  // OnCreate calls this once before the inner list exists.
  if (b->hwndList) SendMessage(b->hwndList, LB_SETITEMHEIGHT, 0, MAKELPARAM(b->nRowHeight, 0));
}

// Draws a sunken frame two pixels wide around the control, in the parent's client area. A control
// of 100 by 50 at (10, 10) gets a frame of 104 by 54 at (8, 8), so the parent must keep that
// margin free.
void Draw3D(BIGLIST* b) {
  if (!(b->dwStyle & BLS_3DLOOK) || !c3d.fUsed) return;
  HWND parent = GetParent(b->hwnd);
  RECT wr;
  GetWindowRect(b->hwnd, &wr);
  POINT tl{wr.left, wr.top};
  ScreenToClient(parent, &tl);
  const int x = tl.x - 2, y = tl.y - 2, w = wr.right - wr.left + 4, h = wr.bottom - wr.top + 4;
  HDC hdc = GetDC(parent);
  if (!hdc) return;
  auto fill = [&](int fx, int fy, int fw, int fh, COLORREF c) {
    RECT r{fx, fy, fx + fw, fy + fh};
    COLORREF old = SetBkColor(hdc, c);
    // An opaque ExtTextOut without text fills the rectangle with the background colour and needs
    // no brush.
    ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(hdc, old);
  };
  fill(x, y, w - 1, 1, c3d.crShadow);
  fill(x, y, 1, h - 1, c3d.crShadow);
  fill(x, y + h - 1, w, 1, c3d.crHighlight);
  fill(x + w - 1, y, 1, h, c3d.crHighlight);
  fill(x + 1, y + 1, w - 3, 1, c3d.crFrame);
  fill(x + 1, y + 1, 1, h - 3, c3d.crFrame);
  fill(x + 1, y + h - 2, w - 2, 1, c3d.crFace);
  fill(x + w - 2, y + 1, 1, h - 2, c3d.crFace);
  ReleaseDC(parent, hdc);
}

LRESULT CALLBACK ListSubclass(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HWND control = GetParent(hwnd);
  BIGLIST* b = Get(control);
  // The control's state is not available, so neither is the list's original procedure.
  if (!b) return DefWindowProc(hwnd, uMsg, wParam, lParam);
  switch (uMsg) {
    case WM_VSCROLL:
      // Kept from the list box, which would scroll within its loaded rows and not fetch any.
      OnVScroll(b, wParam, int16_t(LOWORD(lParam)));
      return 0;
    case WM_LBAUTOSCROLL: {
      // The list box first moves its selection by itself. If that has reached the first or last
      // loaded row, one more item is fetched, so the drag can go on beyond the page at the next
      // tick.
      LRESULT r = CallWindowProc(b->lpfnListProc, hwnd, uMsg, wParam, lParam);
      int s = Sel(b);
      if (s >= 0 && s == Rows(b) - 1) {
        StepForward(b);
      } else if (s == 0) {
        StepBack(b);
      }
      TakeCurrentFromSelection(b);
      UpdateThumb(b);
      return r;
    }
    case WM_SETFOCUS:
      b->wFlags |= F_FOCUS;
      break;
  }
  return CallWindowProc(b->lpfnListProc, hwnd, uMsg, wParam, lParam);
}

LRESULT OnCreate(HWND hwnd, const CREATESTRUCT* cs) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(BIGLIST));
  if (!h) return -1;
  // The block and the parent's handle must be in place before the inner list is created: an
  // owner-drawn list box sends WM_MEASUREITEM during its creation, and Relay needs both.
  SetWindowWord(hwnd, 0, WORD(h));
  BIGLIST* b = Get(hwnd);
  TakeColors();
  // The creation style: WS_VISIBLE is not on the window yet.
  DWORD style = DWORD(cs->style);
  b->hwnd = hwnd;
  b->wId = WORD(GetWindowWord(hwnd, GWW_ID));
  b->hInstance = cs->hInstance;
  b->hwndParent = GetParent(hwnd);
  b->dwStyle = style | LBS_NOINTEGRALHEIGHT;
  b->dwCount = BL_NEVERLOADED;
  b->dwCurrent = 0xFFFFFFFFu;
  b->nRedraw = 1;
  // Such a list box stores no strings, so texts are requested from the parent when someone asks
  // for them.
  bool ownerNoText = (style & LBS_OWNERDRAWFIXED) && !(style & LBS_HASSTRINGS);
  b->wFlags = WORD((ownerNoText ? 0 : F_TEXT) | ((style & BLS_KEYS) ? F_KEYS : 0));
  // The scroll bars belong to the inner list.
  SetWindowLong(hwnd, GWL_STYLE, LONG(DWORD(GetWindowLong(hwnd, GWL_STYLE)) & ~DWORD(WS_VSCROLL | WS_HSCROLL)));
  ShowScrollBar(hwnd, SB_BOTH, FALSE);
  MeasureFont(b);
  RECT rc;
  GetClientRect(hwnd, &rc);
  b->nPageRows = rc.bottom / b->nRowHeight;
  // The list keeps no sorting, no multiple or extended selection, no variable
  // owner draw, no columns, and none of the control's own bits.
  DWORD kept = (style & 0xFFFF) & 0x1055;
  // LBS_NOTIFY and LBS_WANTKEYBOARDINPUT are set whatever the creator chose, because the control
  // follows the selection and the keys through them. Whether the parent hears of it is decided
  // later from dwStyle.
  DWORD listStyle = WS_CHILD | WS_VSCROLL | kept | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT |
                    (style & (WS_VISIBLE | WS_GROUP | WS_TABSTOP | WS_HSCROLL));
  b->hwndList = CreateWindow("LISTBOX", "", listStyle, -1, -1, rc.right + 2, rc.bottom + 2, hwnd, HMENU(BL_LISTID),
                             cs->hInstance, nullptr);
  // A result of -1 makes Windows destroy the window, and WM_NCDESTROY then releases the block and
  // the colours.
  if (!b->hwndList) return -1;
  // For an owner-drawn list nRowHeight may by now be the parent's answer to WM_MEASUREITEM.
  SendMessage(b->hwndList, LB_SETITEMHEIGHT, 0, MAKELPARAM(b->nRowHeight, 0));
  if (style & LBS_DISABLENOSCROLL) {
    ShowScrollBar(b->hwndList, SB_VERT, TRUE);
    EnableScrollBar(b->hwndList, SB_VERT, ESB_DISABLE_BOTH);
    if (style & WS_HSCROLL) {
      ShowScrollBar(b->hwndList, SB_HORZ, TRUE);
      EnableScrollBar(b->hwndList, SB_HORZ, ESB_DISABLE_BOTH);
    }
  } else {
    ShowScrollBar(b->hwndList, SB_VERT, FALSE);
  }
  // Must be stored before the replacement is installed, since ListSubclass forwards to it.
  b->lpfnListProc = WNDPROC(GetWindowLong(b->hwndList, GWL_WNDPROC));
  SetWindowLong(b->hwndList, GWL_WNDPROC, LONG_PTR(ListSubclass));
  return 0;
}

// The item a BLM_ record names.
DWORD RecordItem(const BIGLIST* b, const BIGLISTREQ* rec) { return Keys(b) ? rec->dwKey : rec->dwIndex; }

// Returns the length without the NUL. A cb of 0 means no limit; otherwise the text is cut to leave
// room for the NUL, so cb = 5 turns "abcdefg" into "abcd" and returns 4.
LRESULT CopyText(LPSTR out, size_t cb, LPCSTR text) {
  size_t n = text ? strlen(text) : 0;
  if (cb && n >= cb) n = cb - 1;
  if (out) {
    if (n) memcpy(out, text, n);
    out[n] = 0;
  }
  return LRESULT(n);
}

// Handles the control's own messages. Those about an item take a BIGLISTREQ in lParam and answer
// from the loaded row where possible, else from the parent; -1 reports failure.
LRESULT OnMessage(BIGLIST* b, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  BIGLISTREQ* rec = reinterpret_cast<BIGLISTREQ*>(lParam);
  switch (uMsg) {
    case BLM_RESETCONTENT:
      return Reload(b, true);
    case BLM_RELOAD:
      return Reload(b, false);
    case BLM_SETCURSEL:
      return SetCurSel(b, wParam, DWORD(lParam));
    case BLM_GETCURSEL:
      // The signed conversion turns "none" into -1; the count below gets the same treatment.
      return LRESULT(int32_t(b->dwCurrent));
    case BLM_GETCOUNT:
      return LRESULT(int32_t(b->dwCount));
    case BLM_GETTEXT: {
      if (!rec || !rec->lpText) return -1;
      DWORD item = RecordItem(b, rec);
      int r = RowOf(b, item);
      if (r >= 0 && (b->wFlags & F_TEXT)) {
        LRESULT len = SendMessage(b->hwndList, LB_GETTEXTLEN, WPARAM(r), 0);
        if (len < 0) return -1;
        // A length equal to the buffer size is already too long because of the NUL. LB_GETTEXT
        // takes no size, so a text that does not fit goes through a temporary buffer and is cut by
        // CopyText.
        if (!wParam || size_t(len) < wParam)
          return SendMessage(b->hwndList, LB_GETTEXT, WPARAM(r), LPARAM(rec->lpText));
        char* tmp = static_cast<char*>(malloc(size_t(len) + 1));
        if (!tmp) return -1;
        SendMessage(b->hwndList, LB_GETTEXT, WPARAM(r), LPARAM(tmp));
        LRESULT n = CopyText(rec->lpText, wParam, tmp);
        free(tmp);
        return n;
      }
      LPSTR out = rec->lpText;
      if (!AskItem(b, BLQ_GETTEXT, item)) return -1;
      return CopyText(out, wParam, b->req.lpText);
    }
    case BLM_GETTEXTLEN: {
      if (!rec) return -1;
      DWORD item = RecordItem(b, rec);
      int r = RowOf(b, item);
      if (r >= 0 && (b->wFlags & F_TEXT)) return SendMessage(b->hwndList, LB_GETTEXTLEN, WPARAM(r), 0);
      // Filled in by hand because the length is the result of SendMessage, which Ask does not
      // return.
      b->req.wCtlId = b->wId;
      b->req.wStatus = 0;
      b->req.dwKey = b->req.dwIndex = item;
      b->req.lpText = nullptr;
      LRESULT n = SendMessage(b->hwndParent, BLQ_GETTEXTLEN, 0, LPARAM(&b->req));
      return b->req.wStatus ? -1 : n;
    }
    case BLM_SELECTSTRING:
    case BLM_FINDSTRINGEXACT:
    case BLM_FINDSTRING: {
      if (!rec) return -1;
      b->req.lpFind = rec->lpFind;
      bool ok = Ask(b, uMsg == BLM_FINDSTRINGEXACT ? BLQ_FINDEXACT : BLQ_FIND, rec->dwKey, rec->dwIndex);
      // The search text belongs to the caller, so its pointer must not remain in req after the
      // call.
      b->req.lpFind = nullptr;
      if (!ok) return -1;
      // Copied out before SetCurSel, whose own requests may overwrite the answer.
      DWORD found = Answered(b);
      if (uMsg == BLM_SELECTSTRING && SetCurSel(b, BLQ_GOTO, found) < 0) return -1;
      return LRESULT(int32_t(found));
    }
    case BLM_GETITEMRECT: {
      if (!rec) return -1;
      int r = RowOf(b, RecordItem(b, rec));
      if (r < 0) return -1;
      // In this message lpText points to the RECT to be filled. Only a loaded item has a
      // rectangle.
      return SendMessage(b->hwndList, LB_GETITEMRECT, WPARAM(r), LPARAM(rec->lpText));
    }
    case BLM_GETITEMDATA: {
      if (!rec) return -1;
      DWORD item = RecordItem(b, rec);
      int r = RowOf(b, item);
      if (r >= 0) return SendMessage(b->hwndList, LB_GETITEMDATA, WPARAM(r), 0);
      if (!AskItem(b, BLQ_GETDATA, item)) return -1;
      return LRESULT(b->req.dwKey);
    }
    case BLM_SETITEMDATA: {
      if (!rec) return -1;
      int r = RowOf(b, RecordItem(b, rec));
      if (r < 0) return -1;
      return SendMessage(b->hwndList, LB_SETITEMDATA, WPARAM(r), LPARAM(rec->dwIndex));
    }
    case BLM_SETITEMHEIGHT: {
      LRESULT r = SendMessage(b->hwndList, LB_SETITEMHEIGHT, 0, lParam);
      if (LOWORD(lParam) > 0) b->nRowHeight = LOWORD(lParam);
      // The new height changes how many rows fit, so rows are dropped or fetched to match.
      Resize(b);
      return r;
    }
    case BLM_GETITEMHEIGHT:
      return SendMessage(b->hwndList, LB_GETITEMHEIGHT, 0, 0);
    case BLM_GETTOPINDEX:
      // With keys dwFirst is an estimate, so the key of the top row is returned, or -1 for an
      // empty list.
      if (Keys(b)) return Rows(b) ? LRESULT(RowItem(b, 0)) : -1;
      return LRESULT(b->dwFirst);
    case BLM_SETTOPINDEX: {
      DWORD item = DWORD(lParam);
      int r = RowOf(b, item);
      // Each step on a full page drops one top row, so r steps bring row r to the top. At the end
      // of the list fewer steps are made, which still counts as success.
      if (r > 0) return Steps(b, r, true) ? 1 : -1;
      if (r == 0) return 1;
      return FillPage(b, BLQ_GOTO, item) ? 1 : -1;
    }
    case BLM_GETHORIZONTALEXTENT:
      return SendMessage(b->hwndList, LB_GETHORIZONTALEXTENT, 0, 0);
    case BLM_SETHORIZONTALEXTENT: {
      RECT rc;
      GetClientRect(b->hwndList, &rc);
      bool wide = wParam > rc.right;
      if (b->dwStyle & LBS_DISABLENOSCROLL) {
        ShowScrollBar(b->hwndList, SB_HORZ, TRUE);
        EnableScrollBar(b->hwndList, SB_HORZ, wide ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
      } else {
        ShowScrollBar(b->hwndList, SB_HORZ, wide);
      }
      b->wHScroll = wide ? 1 : 0;
      LRESULT res = SendMessage(b->hwndList, LB_SETHORIZONTALEXTENT, wParam, 0);
      // Measured again because the horizontal bar may have appeared or gone, which changes the
      // height left for rows.
      GetClientRect(b->hwndList, &rc);
      if (b->nRowHeight > 0) b->nPageRows = rc.bottom / b->nRowHeight;
      return res;
    }
    case BLM_REFRESH:
      return Refresh(b);
    case BLM_GETVISIBLECOUNT:
      return b->nPageRows;
    case BLM_SCROLL:
      // wParam is a signed correction to a full page: with 20 rows, -1 scrolls 19 and keeps one
      // old row in view.
      Steps(b, b->nPageRows + int16_t(wParam), true);
      TakeCurrentFromSelection(b);
      return 1;
    case BLM_SCROLLBACK:
      Steps(b, b->nPageRows + int16_t(wParam), false);
      TakeCurrentFromSelection(b);
      return 1;
    case 1539:
      return 0;
  }
  // Other messages, such as those of a plain list box, go to the inner list, where row numbers
  // refer to the loaded page.
  return SendMessage(b->hwndList, uMsg, wParam, lParam);
}

// WM_DRAWITEM and its kin come from the inner list; the parent sees the control.
LRESULT Relay(BIGLIST* b, UINT uMsg, LPARAM lParam) {
  switch (uMsg) {
    case WM_DRAWITEM: {
      DRAWITEMSTRUCT d = *reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      d.CtlType = ODT_LISTBOX;
      d.CtlID = b->wId;
      d.hwndItem = b->hwnd;
      return SendMessage(b->hwndParent, uMsg, b->wId, LPARAM(&d));
    }
    case WM_MEASUREITEM: {
      MEASUREITEMSTRUCT* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      m->CtlType = ODT_LISTBOX;
      m->CtlID = b->wId;
      // Passed on without a copy, because the parent writes its itemHeight into this record.
      LRESULT r = SendMessage(b->hwndParent, uMsg, b->wId, lParam);
      if (m->itemHeight > 0) b->nRowHeight = int(m->itemHeight);
      return r;
    }
    case WM_DELETEITEM: {
      DELETEITEMSTRUCT d = *reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
      d.CtlType = ODT_LISTBOX;
      d.CtlID = b->wId;
      d.hwndItem = b->hwnd;
      return SendMessage(b->hwndParent, uMsg, b->wId, LPARAM(&d));
    }
    case WM_COMPAREITEM: {
      COMPAREITEMSTRUCT c = *reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
      c.CtlType = ODT_LISTBOX;
      c.CtlID = b->wId;
      c.hwndItem = b->hwnd;
      return SendMessage(b->hwndParent, uMsg, b->wId, LPARAM(&c));
    }
  }
  return 0;
}

}  // namespace

LRESULT CALLBACK BigListWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_NCCREATE) return DefWindowProc(hwnd, uMsg, wParam, lParam);
  if (uMsg == WM_CREATE) return OnCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
  BIGLIST* b = Get(hwnd);
  // After WM_NCDESTROY late messages are swallowed; before WM_CREATE they get the default
  // treatment.
  if (!b) return GetWindowWord(hwnd, 0) == 0xFFFF ? 0 : DefWindowProc(hwnd, uMsg, wParam, lParam);
  // 1024 is WM_USER, where the private message numbers begin.
  if (uMsg >= 1024) return OnMessage(b, uMsg, wParam, lParam);
  switch (uMsg) {
    // By this time the inner list has been destroyed, and its last messages could still use the
    // block. The 0xFFFF makes Get return null from now on, so the freed block is not reached
    // again.
    case WM_NCDESTROY: {
      HGLOBAL h = HGLOBAL(GetWindowWord(hwnd, 0));
      DropColors();
      GlobalFree(h);
      SetWindowWord(hwnd, 0, 0xFFFF);
      return 0;
    }
    case WM_SIZE:
      // A minimised or collapsed window has no page; the loaded rows are kept for when it grows
      // again.
      if (LOWORD(lParam) && HIWORD(lParam)) Resize(b);
      return 0;
    case WM_SETFONT:
      b->hFont = HFONT(wParam);
      SendMessage(b->hwndList, WM_SETFONT, wParam, lParam);
      MeasureFont(b);
      Resize(b);
      if (lParam) InvalidateRect(b->hwndList, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return LRESULT(b->hFont);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ENABLE:
      EnableWindow(b->hwndList, wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETREDRAW:
      // Shares the counter with the internal blocks, so a page filled while the parent has drawing
      // off does not turn it on again.
      if (wParam) {
        RedrawOn(b);
      } else {
        RedrawOff(b);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      // BeginPaint and EndPaint just validate the control's own area; the frame lies outside it
      // and is drawn in the parent.
      Draw3D(b);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // Input arrives here when the control itself has the focus, as it does while the current
      // item is out of sight. It is handed on so that the key or click is not lost.
      SetFocus(b->hwndList);
      return SendMessage(b->hwndList, uMsg, wParam, lParam);
    case WM_SETFOCUS:
      b->wFlags |= F_FOCUS;
      if (!(b->wFlags & F_OUTOFSIGHT)) SetFocus(b->hwndList);
      return 0;
    case WM_KILLFOCUS:
      // The focus moving to the inner list still counts as the control having it.
      if (HWND(wParam) != b->hwndList) b->wFlags &= WORD(~F_FOCUS);
      return 0;
    case WM_VSCROLL:
      OnVScroll(b, wParam, int16_t(LOWORD(lParam)));
      return 0;
    case WM_VKEYTOITEM:
      return OnVKey(b, wParam, lParam);
    case WM_CHARTOITEM:
      if (b->dwStyle & LBS_WANTKEYBOARDINPUT)
        return SendMessage(b->hwndParent, uMsg, wParam, MAKELPARAM(hwnd, HIWORD(lParam)));
      return -1;
    case WM_COMMAND:
      if (HWND(LOWORD(lParam)) == b->hwndList) {
        WORD code = HIWORD(lParam);
        // dwCurrent is updated before the parent is notified, so a BLM_GETCURSEL from its handler
        // returns the new item.
        if (code == LBN_SELCHANGE) TakeCurrentFromSelection(b);
        if (code == LBN_SELCANCEL) b->dwCurrent = 0xFFFFFFFFu;
        if (b->dwStyle & LBS_NOTIFY) SendMessage(b->hwndParent, WM_COMMAND, b->wId, MAKELPARAM(hwnd, code));
      }
      return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
      return Relay(b, uMsg, lParam);
    case WM_CTLCOLOR:
      if (HIWORD(lParam) == CTLCOLOR_LISTBOX && (b->dwStyle & BLS_3DLOOK) && c3d.fUsed) {
        SetTextColor(HDC(wParam), c3d.crText);
        // The text background must match the returned brush, or the texts would stand in boxes of
        // another colour.
        SetBkColor(HDC(wParam), c3d.crFace);
        return LRESULT(c3d.hbrFace);
      }
      return DefWindowProc(hwnd, uMsg, wParam, lParam);
  }
  return DefWindowProc(hwnd, uMsg, wParam, lParam);
}

// Succeeds at once if the class already exists, so it may be called repeatedly.
BOOL RegisterBigListClass(HINSTANCE hInstance) {
  WNDCLASS wc{};
  if (GetClassInfo(hInstance, kClass, &wc)) return 1;
  wc.style = CS_GLOBALCLASS | CS_PARENTDC | CS_DBLCLKS;
  wc.lpfnWndProc = BigListWndProc;
  // Room for window word 0, which holds the handle of the BIGLIST block.
  wc.cbWndExtra = 2;
  wc.hInstance = hInstance;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = kClass;
  return RegisterClass(&wc) != 0;
}
