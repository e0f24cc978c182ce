// The LISTBOX control (and COMBOLBOX, the list of a combo box).
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "user/controls_internal.h"

using namespace platform::user::ctl;

namespace {

// The timer that scrolls while the button is held above or below the list; WM_SYSTIMER ignores
// other ids.
constexpr UINT kScrollTimer = 0xFFF2;
constexpr UINT kScrollDelay = 100;

// text is used when the list has strings; otherwise data is the item itself. height counts in
// variable-height lists and sel in multiple-selection ones, where a single selection is kept in
// ListBox::cur.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
  int height = 0;
  bool sel = false;
};

// State of one list window, kept in Boxes by handle. cur, caret, anchor and top are item indices,
// so whatever adds or removes items has to put them right, as Insert, Delete and Reset do.
struct ListBox {
  HWND hwnd = 0;
  HWND combo = 0;  // set for a combo box's list
  DWORD style = 0;
  std::vector<std::unique_ptr<Item>> items;
  // Index of the first item shown; in a multi-column list it is the first item of a column.
  int top = 0;
  // The item with the focus; it stays 0 in an empty list.
  int caret = 0;
  int cur = -1;  // single selection
  // The fixed end of a Shift selection, -1 until one is set.
  int anchor = -1;
  int itemHeight = 16;
  HFONT font = 0;
  FontMetrics fm;
  std::vector<int> tabs;  // pixels
  // Both in pixels: the width that can be scrolled over, and how far the list is scrolled to the
  // right.
  int hextent = 0, hpos = 0;
  int colWidth = 0;
  // While false, changes are recorded but neither painted nor shown on the scroll bars;
  // WM_SETREDRAW catches up on both.
  bool redraw = true;
  bool focused = false;
  bool captured = false;
  bool timer = false;
  // Set while FitIntegral resizes the window, so that the WM_SIZE this causes does not fit it
  // again.
  bool sizing = false;
  POINT mouse{0, 0};  // where the button was last seen while dragging

  bool OwnerDraw() const { return style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
  // An owner-drawn list without LBS_HASSTRINGS holds nothing but the values its owner gave.
  bool HasStrings() const { return !OwnerDraw() || (style & LBS_HASSTRINGS); }
  bool Multi() const { return style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
  bool Variable() const { return style & LBS_OWNERDRAWVARIABLE; }
  int Count() const { return int(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
};

std::map<HWND, std::unique_ptr<ListBox>>& Boxes() {
  static std::map<HWND, std::unique_ptr<ListBox>> m;
  return m;
}

// Gives null once WM_NCDESTROY has erased the entry. Sending to the owner can destroy the list, so
// callers that go on using it afterwards must fetch the pointer again.
ListBox* Get(HWND hwnd) {
  auto it = Boxes().find(hwnd);
  return it == Boxes().end() ? nullptr : it->second.get();
}

// Owner-draw messages go to the parent; a combo's list speaks for its combo box.
HWND OwnerOf(ListBox* lb) { return lb->combo ? GetParent(lb->combo) : GetParent(lb->hwnd); }
// The window that messages to the owner name as their sender, and whose control id they carry.
HWND Speaker(ListBox* lb) { return lb->combo ? lb->combo : lb->hwnd; }
UINT CtlType(ListBox* lb) { return lb->combo ? ODT_COMBOBOX : ODT_LISTBOX; }

void NotifyLb(ListBox* lb, int code) {
  if (lb->combo) {
    // The combo box turns its list's notifications into its own.
    SendMessage(lb->combo, WM_COMMAND, WPARAM(GetDlgCtrlID(lb->hwnd)), MAKELONG(lb->hwnd, WORD(code)));
    return;
  }
  // These three codes need LBS_NOTIFY; focus and out-of-space notifications go out without it.
  if (code == LBN_SELCHANGE || code == LBN_DBLCLK || code == LBN_SELCANCEL)
    if (!(lb->style & LBS_NOTIFY)) return;
  Notify(lb->hwnd, code);
}

// Never under 1, so loops that add up heights always advance.
int ItemHeightAt(ListBox* lb, int i) {
  if (lb->Variable() && lb->Valid(i)) return std::max(1, lb->items[size_t(i)]->height);
  return std::max(1, lb->itemHeight);
}

int ClientHeight(ListBox* lb) {
  RECT rc;
  GetClientRect(lb->hwnd, &rc);
  return rc.bottom;
}

// A multi-column list runs its items down columns of equal height, then
// across; it scrolls a whole column at a time.
bool MultiCol(ListBox* lb) { return (lb->style & LBS_MULTICOLUMN) && !lb->Variable(); }
// Without a set width a column is 15 average characters wide.
int ColWidth(ListBox* lb) { return lb->colWidth > 0 ? lb->colWidth : std::max(1, 15 * lb->fm.aveWidth); }
// Counts whole rows: a client height of 100 with items of 16 gives 6, and the remaining 4 pixels
// hold no row.
int RowsPerCol(ListBox* lb) { return std::max(1, ClientHeight(lb) / std::max(1, lb->itemHeight)); }
int ClientWidth(ListBox* lb) {
  RECT rc;
  GetClientRect(lb->hwnd, &rc);
  return rc.right;
}
int VisibleCols(ListBox* lb) { return std::max(1, ClientWidth(lb) / ColWidth(lb)); }
// Rounds up: 13 items in columns of 6 need (13 + 5) / 6 = 3 columns.
int ColCount(ListBox* lb) { return (lb->Count() + RowsPerCol(lb) - 1) / RowsPerCol(lb); }
// Rounds down for negative numbers too, where plain division rounds toward zero: FloorDiv(-1, 6)
// is -1. ItemRect needs this for items in columns left of top.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Items that fit wholly from `top` down (at least one).
int VisibleFrom(ListBox* lb, int top) {
  if (MultiCol(lb)) return VisibleCols(lb) * RowsPerCol(lb);
  int h = ClientHeight(lb), n = 0, y = 0;
  for (int i = top; i < lb->Count(); ++i) {
    y += ItemHeightAt(lb, i);
    if (y > h) break;
    ++n;
  }
  // At the end of a fixed-height list the empty space counts as well, so a page keeps its full
  // size: 3 items in a window with room for 6 give 6.
  if (!lb->Variable() && top + n >= lb->Count()) n = std::max(n, h / std::max(1, lb->itemHeight));
  return std::max(1, n);
}

// The largest useful top, at which the last item is in view. With 20 items and 6 rows that is 14
// in a single column; in columns of 6 with 2 in view it is (4 - 2) * 6 = 12.
int MaxTop(ListBox* lb) {
  if (MultiCol(lb)) return std::max(0, ColCount(lb) - VisibleCols(lb)) * RowsPerCol(lb);
  if (!lb->Variable()) return std::max(0, lb->Count() - std::max(1, ClientHeight(lb) / std::max(1, lb->itemHeight)));
  // Heights differ, so items are added up from the last one backwards until the next would not
  // fit. If even the last is too tall, it becomes the top itself.
  int h = ClientHeight(lb), y = 0, i = lb->Count();
  while (i > 0 && y + ItemHeightAt(lb, i - 1) <= h) y += ItemHeightAt(lb, --i);
  return std::min(i, std::max(0, lb->Count() - 1));
}

// Gives the item's place in client coordinates, which may lie outside the window. Fails for an
// invalid index, except for 0 in an empty list, where the focus is shown.
bool ItemRect(ListBox* lb, int i, RECT* r) {
  RECT rc;
  GetClientRect(lb->hwnd, &rc);
  if (!lb->Valid(i) && !(i == 0 && lb->Count() == 0)) return false;
  if (MultiCol(lb)) {
    int rows = RowsPerCol(lb), d = i - lb->top;
    // With 6 rows and top = 6, item 5 is at distance -1: column -1, row 5, the bottom of the
    // column just left of the window.
    int col = FloorDiv(d, rows), row = d - col * rows;
    int x = col * ColWidth(lb), y = row * lb->itemHeight;
    *r = RECT{x, y, x + ColWidth(lb), y + lb->itemHeight};
    return true;
  }
  int y = 0;
  if (i >= lb->top) {
    for (int k = lb->top; k < i; ++k) {
      y += ItemHeightAt(lb, k);
      if (y > rc.bottom && !lb->Variable()) break;
    }
    // With equal heights the product is exact and replaces the sum, which the loop may have cut
    // short.
    if (!lb->Variable()) y = (i - lb->top) * lb->itemHeight;
  } else {
    for (int k = i; k < lb->top; ++k) y -= ItemHeightAt(lb, k);
  }
  *r = RECT{-lb->hpos, y, std::max(int(rc.right), lb->hextent) - lb->hpos, y + ItemHeightAt(lb, i)};
  return true;
}

// Moves the point into the client area and gives the item there, with outside telling whether it
// had to be moved. A point under the last item still gives the last item; -1 means an empty list.
int ItemFromPoint(ListBox* lb, POINT p, bool* outside) {
  int h = ClientHeight(lb);
  *outside = p.y < 0 || p.y >= h;
  if (lb->Count() == 0) return -1;
  if (MultiCol(lb)) {
    int w = ClientWidth(lb), rows = RowsPerCol(lb);
    *outside = *outside || p.x < 0 || p.x >= w;
    int col = std::clamp(int(p.x), 0, std::max(0, w - 1)) / ColWidth(lb);
    // The strip under the last whole row belongs to that row: with a height of 100 and items of
    // 16, y = 98 gives 6, cut to row 5.
    int row = std::min(rows - 1, std::clamp(int(p.y), 0, std::max(0, h - 1)) / std::max(1, lb->itemHeight));
    return std::clamp(lb->top + col * rows + row, 0, lb->Count() - 1);
  }
  int y = std::clamp(int(p.y), 0, std::max(0, h - 1));
  int i = lb->top, acc = 0;
  for (; i < lb->Count(); ++i) {
    acc += ItemHeightAt(lb, i);
    if (y < acc) return i;
  }
  return lb->Count() - 1;
}

void UpdateScroll(ListBox* lb) {
  // Nothing is lost by leaving, since WM_SETREDRAW calls this again when drawing is turned back
  // on.
  if (!lb->redraw) return;
  DWORD st = GetWindowLong(lb->hwnd, GWL_STYLE);
  if (MultiCol(lb)) {
    if (lb->style & WS_HSCROLL) {
      // Counted in columns, not items; SetTop and WM_HSCROLL must use the same unit.
      int rows = RowsPerCol(lb), over = MaxTop(lb) / rows;
      SetScrollRange(lb->hwnd, SB_HORZ, 0, over, FALSE);
      SetScrollPos(lb->hwnd, SB_HORZ, std::min(lb->top / rows, over), TRUE);
    }
    return;
  }
  if (lb->style & WS_VSCROLL || st & WS_VSCROLL || lb->style & LBS_DISABLENOSCROLL) {
    int mt = MaxTop(lb);
    if (mt > 0) {
      // The range runs over item indices, so a thumb position can be used directly as the new top.
      SetScrollRange(lb->hwnd, SB_VERT, 0, mt, FALSE);
      SetScrollPos(lb->hwnd, SB_VERT, std::min(lb->top, mt), TRUE);
      if (lb->style & LBS_DISABLENOSCROLL) EnableScrollBar(lb->hwnd, SB_VERT, ESB_ENABLE_BOTH);
    } else if ((lb->style & LBS_DISABLENOSCROLL) && (lb->style & WS_VSCROLL)) {
      // A range of 0 to 1 keeps the bar on the window, where it is then shown disabled; 0 to 0
      // would hide it.
      SetScrollRange(lb->hwnd, SB_VERT, 0, 1, FALSE);
      SetScrollPos(lb->hwnd, SB_VERT, 0, FALSE);
      EnableScrollBar(lb->hwnd, SB_VERT, ESB_DISABLE_BOTH);
    } else {
      SetScrollRange(lb->hwnd, SB_VERT, 0, 0, TRUE);
    }
  }
  if (lb->style & WS_HSCROLL) {
    RECT rc;
    GetClientRect(lb->hwnd, &rc);
    int over = lb->hextent - rc.right;
    if (over > 0) {
      SetScrollRange(lb->hwnd, SB_HORZ, 0, over, FALSE);
      SetScrollPos(lb->hwnd, SB_HORZ, lb->hpos, TRUE);
    } else {
      // Everything fits again, so a leftover offset must go or the text would stay shifted to the
      // left.
      lb->hpos = 0;
      SetScrollRange(lb->hwnd, SB_HORZ, 0, 0, TRUE);
    }
  }
}

void Invalidate(ListBox* lb) {
  if (lb->redraw) InvalidateRect(lb->hwnd, nullptr, TRUE);
}

void InvalidateItem(ListBox* lb, int i) {
  RECT r;
  if (lb->redraw && ItemRect(lb, i, &r)) InvalidateRect(lb->hwnd, &r, TRUE);
}

// Cuts any index to what can be scrolled to, so the scroll handlers need no upper limit of their
// own. If the top does not change, nothing is repainted.
void SetTop(ListBox* lb, int top) {
  top = std::clamp(top, 0, MaxTop(lb));
  // Back to the start of the column: with 6 rows, 8 becomes 6.
  if (MultiCol(lb)) top -= top % RowsPerCol(lb);
  if (top == lb->top) return;
  lb->top = top;
  if (lb->redraw) {
    if (MultiCol(lb))
      SetScrollPos(lb->hwnd, SB_HORZ, top / RowsPerCol(lb), TRUE);
    else
      SetScrollPos(lb->hwnd, SB_VERT, top, TRUE);
    InvalidateRect(lb->hwnd, nullptr, TRUE);
  }
}

// Scrolls no more than needed: an item above becomes the top, one below becomes the last that
// fits.
void EnsureVisible(ListBox* lb, int i) {
  if (!lb->Valid(i)) return;
  if (i < lb->top) {
    SetTop(lb, i);
    return;
  }
  int vis = VisibleFrom(lb, lb->top);
  if (MultiCol(lb)) {
    // Puts the item's column last in view: item 20 with 6 rows is in column 3, and with 2 columns
    // in view the top becomes (3 - 2 + 1) * 6 = 12.
    if (i >= lb->top + vis) SetTop(lb, (i / RowsPerCol(lb) - VisibleCols(lb) + 1) * RowsPerCol(lb));
    return;
  }
  if (i >= lb->top + vis) {
    // Walks up from the item as long as whole items still fit above it, which also works for items
    // of different heights.
    int t = i;
    int h = ClientHeight(lb), y = ItemHeightAt(lb, i);
    while (t > 0 && y + ItemHeightAt(lb, t - 1) <= h) y += ItemHeightAt(lb, --t);
    SetTop(lb, t);
  }
}

ULONG_PTR DataOf(ListBox* lb, int i) { return lb->items[size_t(i)]->data; }

// Orders two items, by text or by asking the owner with WM_COMPAREITEM. An index of -1 marks an
// item that is not in the list.
int Compare(ListBox* lb, const Item& a, int ia, const Item& b, int ib) {
  if (lb->HasStrings()) return CompareText(a.text.c_str(), b.text.c_str());
  COMPAREITEMSTRUCT cis{};
  cis.CtlType = CtlType(lb);
  cis.CtlID = UINT(GetDlgCtrlID(Speaker(lb)));
  cis.hwndItem = Speaker(lb);
  cis.itemID1 = UINT(ia);
  cis.itemData1 = a.data;
  cis.itemID2 = UINT(ib);
  cis.itemData2 = b.data;
  return int(SendMessage(OwnerOf(lb), WM_COMPAREITEM, WPARAM(cis.CtlID), LPARAM(&cis)));
}

void MeasureItem(ListBox* lb, int i, Item& it) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = CtlType(lb);
  mis.CtlID = UINT(GetDlgCtrlID(Speaker(lb)));
  mis.itemID = UINT(i);
  // The font height is offered as the answer, so an owner that does not set a height gets lines of
  // text.
  mis.itemHeight = UINT(lb->fm.height);
  mis.itemData = it.data;
  SendMessage(OwnerOf(lb), WM_MEASUREITEM, WPARAM(mis.CtlID), LPARAM(&mis));
  it.height = std::max(1, int(mis.itemHeight));
}

// Adds an item and gives its index, or LB_ERRSPACE when the list is full. For a sorted insert at
// is ignored; otherwise an index out of range, such as -1, means the end.
int Insert(ListBox* lb, int at, LPARAM lp, bool sorted) {
  // The limit keeps every index within the 16 bits from which the list messages read it.
  if (lb->Count() >= 0x7FFF) {
    NotifyLb(lb, LBN_ERRSPACE);
    return LB_ERRSPACE;
  }
  auto it = std::make_unique<Item>();
  if (lb->HasStrings()) {
    const char* s = reinterpret_cast<const char*>(lp);
    // The text is copied, so the caller may reuse its buffer; null becomes an empty text.
    it->text = s ? s : "";
  } else {
    it->data = ULONG_PTR(lp);
  }
  if (sorted) {
    // The first place whose item sorts after the new one (equal items keep order).
    int lo = 0, hi = lb->Count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      // >= 0 sends the search past equal items: adding b to a, b, b, c tries index 2, then 3, and
      // ends at 3, behind the other two.
      if (Compare(lb, *it, -1, *lb->items[size_t(mid)], mid) >= 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    at = lo;
  } else if (at < 0 || at > lb->Count()) {
    at = lb->Count();
  }
  // Measured while still outside the list, but under the index it is about to get.
  if (lb->Variable()) MeasureItem(lb, at, *it);
  lb->items.insert(lb->items.begin() + at, std::move(it));
  // Indices at or after the new place move up with their items.
  if (lb->cur >= at) ++lb->cur;
  // The first item of an empty list lands on the caret's 0, so the caret must not move then.
  if (lb->caret >= at && lb->Count() > 1) ++lb->caret;
  if (lb->anchor >= at) ++lb->anchor;
  if (lb->redraw) {
    UpdateScroll(lb);
    RECT r;
    if (ItemRect(lb, at, &r)) {
      RECT rc;
      GetClientRect(lb->hwnd, &rc);
      r.bottom = rc.bottom;
      if (r.top < rc.bottom) InvalidateRect(lb->hwnd, &r, TRUE);
    }
  }
  return at;
}

// Tells the owner to free what it keeps for an owner-drawn item. The item must still be in the
// list, because its data is read here.
void SendDelete(ListBox* lb, int i) {
  if (!lb->OwnerDraw()) return;
  DELETEITEMSTRUCT dis{};
  dis.CtlType = CtlType(lb);
  dis.CtlID = UINT(GetDlgCtrlID(Speaker(lb)));
  dis.itemID = UINT(i);
  dis.hwndItem = Speaker(lb);
  dis.itemData = DataOf(lb, i);
  SendMessage(OwnerOf(lb), WM_DELETEITEM, WPARAM(dis.CtlID), LPARAM(&dis));
}

// Gives the number of items left, or LB_ERR.
int Delete(ListBox* lb, int i) {
  if (!lb->Valid(i)) return LB_ERR;
  HWND h = lb->hwnd;
  SendDelete(lb, i);
  // The owner's handler may have destroyed the list or removed items, so both pointer and index
  // are checked again before anything is erased.
  if (!(lb = Get(h)) || !lb->Valid(i)) return LB_ERR;
  lb->items.erase(lb->items.begin() + i);
  // Removing the selected item leaves no selection, and the selection does not pass to a
  // neighbour.
  if (lb->cur == i)
    lb->cur = -1;
  else if (lb->cur > i)
    --lb->cur;
  if (lb->caret > i || lb->caret >= lb->Count()) lb->caret = std::max(0, lb->caret - 1);
  if (lb->anchor >= lb->Count()) lb->anchor = lb->Count() - 1;
  // A shorter list may not scroll as far down as before.
  lb->top = std::min(lb->top, MaxTop(lb));
  UpdateScroll(lb);
  Invalidate(lb);
  return lb->Count();
}

void Reset(ListBox* lb) {
  HWND h = lb->hwnd;
  // Goes from the last item to the first, so the owner hears about the highest index first. If its
  // handler destroys the list, there is nothing left to clear.
  for (int i = lb->Count() - 1; i >= 0; --i) {
    SendDelete(lb, i);
    if (!(lb = Get(h))) return;
  }
  lb->items.clear();
  lb->cur = -1;
  lb->caret = 0;
  lb->anchor = -1;
  lb->top = 0;
  lb->hpos = 0;
  UpdateScroll(lb);
  Invalidate(lb);
}

// buf needs room for two characters, the letter and its end mark.
const char* Upper1(char c, char* buf) {
  buf[0] = c;
  buf[1] = 0;
  AnsiUpperBuff(buf, 1);
  return buf;
}

// Starts behind start and wraps around, testing start itself last: with 5 items and start = 3 the
// order is 4, 0, 1, 2, 3. A start out of range counts as -1 and begins at item 0.
int Find(ListBox* lb, int start, LPARAM lp, bool exact) {
  int n = lb->Count();
  if (n == 0) return LB_ERR;
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    Item& it = *lb->items[size_t(i)];
    bool match;
    if (lb->HasStrings()) {
      const char* s = reinterpret_cast<const char*>(lp);
      // An exact match is a prefix match of the same length.
      match = PrefixMatches(s, it.text.c_str()) && (!exact || (s ? strlen(s) : 0) == it.text.size());
    } else if (lb->style & LBS_SORT) {
      // In a sorted list of owner values the owner's comparison decides what is equal; in an
      // unsorted one the values themselves are compared.
      Item probe;
      probe.data = ULONG_PTR(lp);
      match = Compare(lb, probe, -1, it, i) == 0;
    } else {
      match = it.data == ULONG_PTR(lp);
    }
    if (match) return i;
  }
  return LB_ERR;
}

// The single selection moves to i (-1: none).
void SelectSingle(ListBox* lb, int i) {
  // Leaves the caret alone as well, so a caller that needs it on i has to set it.
  if (lb->cur == i) return;
  int old = lb->cur;
  lb->cur = i;
  if (i >= 0) lb->caret = i;
  if (old >= 0) InvalidateItem(lb, old);
  if (i >= 0) InvalidateItem(lb, i);
}

void SetItemSel(ListBox* lb, int i, bool sel) {
  Item& it = *lb->items[size_t(i)];
  if (it.sel == sel) return;
  it.sel = sel;
  InvalidateItem(lb, i);
}

bool IsSelected(ListBox* lb, int i) {
  if (!lb->Valid(i)) return false;
  return lb->Multi() ? lb->items[size_t(i)]->sel : lb->cur == i;
}

// Takes the ends in either order and cuts them to the list; both are included.
void SelectRange(ListBox* lb, int a, int b, bool sel) {
  if (a > b) std::swap(a, b);
  a = std::max(a, 0);
  b = std::min(b, lb->Count() - 1);
  for (int i = a; i <= b; ++i) SetItemSel(lb, i, sel);
}

// Repaints both items only if the list has the focus, since the caret is not drawn otherwise, and
// always scrolls the item into view.
void SetCaret(ListBox* lb, int i) {
  if (!lb->Valid(i)) return;
  int old = lb->caret;
  lb->caret = i;
  if (lb->focused && old != i) {
    InvalidateItem(lb, old);
    InvalidateItem(lb, i);
  }
  EnsureVisible(lb, i);
}

// The person moved to item i (keys or mouse); `shift`/`ctrl` as held.
void MoveTo(ListBox* lb, int i, bool shift, bool ctrl, bool toggle) {
  if (!lb->Valid(i)) return;
  // Notification waits until all items, the anchor and the caret are settled, and is sent once
  // however many items changed.
  bool changed = false;
  if (!lb->Multi()) {
    changed = lb->cur != i;
    // If the selection changes, this has already moved the caret, and SetCaret is left with the
    // scrolling.
    SelectSingle(lb, i);
    SetCaret(lb, i);
  } else if (lb->style & LBS_EXTENDEDSEL) {
    if (shift) {
      // The first Shift selection reaches from the caret; after that the anchor stays put, so the
      // range can shrink again. With the anchor at 3, going to 6 and then to 4 leaves 3 to 4
      // selected.
      if (lb->anchor < 0) lb->anchor = lb->caret;
      for (int k = 0; k < lb->Count(); ++k) {
        // Items outside the range are cleared unless Ctrl is held, which keeps them.
        bool want =
            (k >= std::min(lb->anchor, i) && k <= std::max(lb->anchor, i)) || (ctrl && lb->items[size_t(k)]->sel);
        if (lb->items[size_t(k)]->sel != want) changed = true;
        SetItemSel(lb, k, want);
      }
    } else if (ctrl) {
      if (toggle) {
        SetItemSel(lb, i, !lb->items[size_t(i)]->sel);
        changed = true;
        lb->anchor = i;
      }
    } else {
      for (int k = 0; k < lb->Count(); ++k) {
        bool want = k == i;
        if (lb->items[size_t(k)]->sel != want) changed = true;
        SetItemSel(lb, k, want);
      }
      lb->anchor = i;
    }
    SetCaret(lb, i);
  } else {
    // Without toggle only the caret moves and no notification is sent.
    if (toggle) {
      SetItemSel(lb, i, !lb->items[size_t(i)]->sel);
      changed = true;
    }
    SetCaret(lb, i);
  }
  // The owner may destroy the list in answer, so this has to remain the last use of lb.
  if (changed) NotifyLb(lb, LBN_SELCHANGE);
}

void PaintItem(ListBox* lb, HDC hdc, int i, const RECT& r, UINT action) {
  bool sel = IsSelected(lb, i);
  bool focus = lb->focused && lb->caret == i;
  if (lb->OwnerDraw()) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = CtlType(lb);
    dis.CtlID = UINT(GetDlgCtrlID(Speaker(lb)));
    // -1 tells the owner that there is no item and only the focus is to be drawn.
    dis.itemID = lb->Valid(i) ? UINT(i) : UINT(-1);
    dis.itemAction = action;
    dis.itemState = (sel ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (IsWindowEnabled(lb->hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = Speaker(lb);
    dis.hDC = hdc;
    dis.rcItem = r;
    dis.itemData = lb->Valid(i) ? DataOf(lb, i) : 0;
    SendMessage(OwnerOf(lb), WM_DRAWITEM, WPARAM(dis.CtlID), LPARAM(&dis));
    return;
  }
  if (!lb->Valid(i)) return;
  const std::string& t = lb->items[size_t(i)]->text;
  COLORREF oldText = 0, oldBk = 0;
  if (sel) {
    FillSolid(hdc, r, GetSysColor(COLOR_HIGHLIGHT));
    // The old colours are put back below, because the same device context goes on to the next
    // item.
    oldText = SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    oldBk = SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
  }
  // Centres the text: a row of 20 with a font of 16 starts it 2 pixels down.
  int y = r.top + std::max(0, (r.bottom - r.top - lb->fm.height) / 2);
  if (lb->style & LBS_USETABSTOPS) {
    std::vector<int> tabs = lb->tabs;
    TabbedTextOut(hdc, r.left + 2, y, t.c_str(), int(t.size()), int(tabs.size()), tabs.empty() ? nullptr : tabs.data(),
                  r.left + 2);
  } else {
    TextOut(hdc, r.left + 2, y, t.c_str(), int(t.size()));
  }
  if (sel) {
    SetTextColor(hdc, oldText);
    SetBkColor(hdc, oldBk);
  }
  if (focus) {
    RECT f{0, r.top, r.right + lb->hpos, r.bottom};
    GetClientRect(lb->hwnd, &f);
    f.top = r.top;
    f.bottom = r.bottom;
    DrawFocusRect(hdc, &f);
  }
}

void Paint(ListBox* lb, HDC hdc) {
  RECT rc;
  GetClientRect(lb->hwnd, &rc);
  // Asked for its effect on the colours of hdc. The brush is not used here, as WM_ERASEBKGND has
  // filled the background.
  HBRUSH br = CtlColor(Speaker(lb), hdc, CTLCOLOR_LISTBOX);
  HGDIOBJ oldFont = lb->font ? SelectObject(hdc, lb->font) : 0;
  SetBkMode(hdc, TRANSPARENT);
  int y = 0;
  for (int i = lb->top; i < lb->Count() && (y < rc.bottom || MultiCol(lb)); ++i) {
    RECT r;
    ItemRect(lb, i, &r);
    // Items go down and then across, so the first one starting past the right edge ends the
    // painting.
    if (MultiCol(lb) && r.left >= rc.right) break;
    y = r.bottom;
    RECT clip{};
    if (!IntersectRect(&clip, &r, &rc)) continue;
    PaintItem(lb, hdc, i, r, ODA_DRAWENTIRE);
  }
  if (lb->Count() == 0 && lb->OwnerDraw() && lb->focused) {
    // An empty owner-drawn list still shows where the focus is.
    RECT r{0, 0, rc.right, lb->itemHeight};
    PaintItem(lb, hdc, -1, r, ODA_FOCUS);
  }
  (void)br;
  if (oldFont) SelectObject(hdc, oldFont);
}

// The font is measured first, because its height is what MeasureItem offers the owner. With
// variable heights the owner is asked for each item in Insert instead.
void MeasureFixed(ListBox* lb) {
  lb->fm = Measure(lb->font);
  lb->itemHeight = lb->fm.height;
  if (lb->OwnerDraw() && !lb->Variable()) {
    Item probe;
    MeasureItem(lb, 0, probe);
    lb->itemHeight = probe.height;
  }
}

// Makes the window shorter so that no item is cut off at the bottom: a client height of 100 with
// items of 16 loses 4. It never grows the window, and one lower than a single item is left as it
// is.
void FitIntegral(ListBox* lb) {
  if ((lb->style & LBS_NOINTEGRALHEIGHT) || lb->Variable() || lb->sizing || lb->itemHeight <= 0) return;
  RECT rc, rw;
  GetClientRect(lb->hwnd, &rc);
  int extra = rc.bottom % lb->itemHeight;
  if (extra == 0 || rc.bottom < lb->itemHeight) return;
  GetWindowRect(lb->hwnd, &rw);
  lb->sizing = true;
  SetWindowPos(lb->hwnd, 0, 0, 0, rw.right - rw.left, rw.bottom - rw.top - extra,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  lb->sizing = false;
}

void StopTracking(ListBox* lb) {
  if (lb->timer) KillSystemTimer(lb->hwnd, kScrollTimer);
  // Our own flags are cleared before the capture is let go, so a message that arrives from the
  // release finds tracking already over.
  lb->timer = false;
  lb->captured = false;
  if (GetCapture() == lb->hwnd) ReleaseCapture();
}

std::string LowerName(const char* n) {
  std::string s = n;
  AnsiLowerBuff(s.data(), UINT(s.size()));
  return s;
}

// Files matching spec, "[dir]" for subfolders and "[-x-]" for drives, as the
// attribute bits ask; the index of the last item added.
int Dir(ListBox* lb, UINT attr, const char* spec) {
  std::string pattern = spec && *spec ? spec : "*.*";
  int last = LB_ERR;
  bool full = false;
  // Once an insertion fails, full ends every loop below; the names added before that stay in the
  // list.
  auto add = [&](const std::string& s) {
    int r = Insert(lb, -1, LPARAM(s.c_str()), (lb->style & LBS_SORT) != 0);
    if (r < 0) {
      full = true;
      return false;
    }
    last = r;
    return true;
  };
  const unsigned fileBits = DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE;
  bool exclusive = attr & DDL_EXCLUSIVE;
  // With DDL_EXCLUSIVE and no file attribute asked for, only folders and drives are listed.
  bool files = !exclusive || (attr & fileBits);
  struct find_t f {};
  if (files) {
    unsigned search = (attr & fileBits) | _A_RDONLY | _A_ARCH;
    for (unsigned rc = _dos_findfirst(pattern.c_str(), search, &f); rc == 0 && !full; rc = _dos_findnext(&f)) {
      if (f.attrib & (_A_SUBDIR | _A_VOLID)) continue;
      unsigned a = unsigned(uint8_t(f.attrib)) & fileBits;
      // Exclusive lists files having at least one of the attributes asked for. Otherwise hidden
      // and system files are left out unless asked for, while read-only and archive files are
      // always listed.
      if (exclusive ? !(a & attr & fileBits) : ((a & (_A_HIDDEN | _A_SYSTEM)) & ~attr) != 0) continue;
      add(LowerName(f.name));
    }
  }
  if ((attr & DDL_DIRECTORY) && !full) {
    // Every subfolder of the folder searched, whatever the file pattern.
    size_t cut = pattern.find_last_of("\\/:");
    // Keeps the folder and drops the file pattern: c:\docs\*.txt becomes c:\docs\*.*.
    std::string all = (cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1));
    all += "*.*";
    for (unsigned rc = _dos_findfirst(all.c_str(), _A_SUBDIR | _A_HIDDEN | _A_SYSTEM, &f); rc == 0 && !full;
         rc = _dos_findnext(&f)) {
      // The folder itself is left out, but ".." remains and appears as "[..]".
      if (!(f.attrib & _A_SUBDIR) || strcmp(f.name, ".") == 0) continue;
      std::string name = "[";
      name.append(LowerName(f.name)).append("]");
      add(name);
    }
  }
  if ((attr & DDL_DRIVES) && !full) {
    for (int d = 0; d < 26 && !full; ++d) {
      if (!GetDriveType(d)) continue;
      std::string s = "[-";
      s += char('a' + d);
      s += "-]";
      add(s);
    }
  }
  return full ? LB_ERRSPACE : last;
}

LRESULT OnKey(ListBox* lb, WPARAM vk) {
  HWND h = lb->hwnd;
  // The owner is asked first: -2 means it has dealt with the key, 0 or more names the item to go
  // to, and anything else leaves the key to the list.
  if (lb->style & LBS_WANTKEYBOARDINPUT) {
    LRESULT r = SendMessage(OwnerOf(lb), WM_VKEYTOITEM, vk, MAKELONG(Speaker(lb), WORD(lb->caret)));
    if (!(lb = Get(h))) return 0;
    // The cast turns a low word of 0xFFFE into -2.
    int ans = int(int16_t(LOWORD(r)));
    if (ans == -2) return 0;
    if (ans >= 0) {
      MoveTo(lb, std::min(ans, lb->Count() - 1), false, false, false);
      return 0;
    }
  }
  if (lb->Count() == 0) return 0;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // One less than what is in view, so an item carries over from page to page: 6 in view move by 5.
  int page = std::max(1, VisibleFrom(lb, lb->top) - 1);
  int to = -1;
  // Left and right jump a whole column in a multi-column list and act like up and down in others.
  const int across = MultiCol(lb) ? RowsPerCol(lb) : 1;
  switch (vk) {
    case VK_UP:
      to = lb->caret - 1;
      break;
    case VK_LEFT:
      to = lb->caret - across;
      break;
    case VK_DOWN:
      to = lb->caret + 1;
      break;
    case VK_RIGHT:
      to = lb->caret + across;
      break;
    case VK_PRIOR:
      to = lb->caret - page;
      break;
    case VK_NEXT:
      to = lb->caret + page;
      break;
    case VK_HOME:
      to = 0;
      break;
    case VK_END:
      to = lb->Count() - 1;
      break;
    case VK_SPACE:
      if (lb->Multi()) {
        // In an extended list plain Space selects just the caret item; in all other
        // multiple-selection cases it flips that item and keeps the rest.
        if ((lb->style & LBS_EXTENDEDSEL) && !ctrl && !shift)
          MoveTo(lb, lb->caret, false, false, false);
        else
          MoveTo(lb, lb->caret, false, true, true);
      }
      return 0;
    default:
      return 0;
  }
  // The first arrow in a list with nothing selected selects the focus item.
  if (!lb->Multi() && lb->cur < 0 && (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT)) to = lb->caret;
  to = std::clamp(to, 0, lb->Count() - 1);
  // In a plain multiple-selection list the keys move just the caret, and Space does the selecting.
  if (lb->Multi() && !(lb->style & LBS_EXTENDEDSEL)) {
    SetCaret(lb, to);
    return 0;
  }
  // Ctrl moves the caret through an extended list without touching what is selected.
  if ((lb->style & LBS_EXTENDEDSEL) && ctrl && !shift) {
    SetCaret(lb, to);
    return 0;
  }
  MoveTo(lb, to, shift, ctrl, false);
  return 0;
}

LRESULT OnChar(ListBox* lb, WPARAM ch) {
  HWND h = lb->hwnd;
  if (lb->style & LBS_WANTKEYBOARDINPUT) {
    LRESULT r = SendMessage(OwnerOf(lb), WM_CHARTOITEM, ch, MAKELONG(Speaker(lb), WORD(lb->caret)));
    if (!(lb = Get(h))) return 0;
    int ans = int(int16_t(LOWORD(r)));
    if (ans == -2) return 0;
    if (ans >= 0) {
      MoveTo(lb, std::min(ans, lb->Count() - 1), false, false, false);
      return 0;
    }
  }
  if (!lb->HasStrings() || ch < ' ') return 0;
  char buf[2];
  Upper1(char(ch), buf);
  int n = lb->Count();
  // Starts behind the caret and tests the caret item last, so typing the same letter again steps
  // through the items that begin with it.
  for (int k = 1; k <= n; ++k) {
    int i = (lb->caret + k) % n;
    if (PrefixMatches(buf, lb->items[size_t(i)]->text.c_str())) {
      MoveTo(lb, i, false, false, false);
      break;
    }
  }
  return 0;
}

// Applies a press or a drag to the item nearest the point. What it does with Shift and Ctrl
// depends on the kind of list.
void MouseTo(ListBox* lb, POINT p, bool down, bool dbl) {
  bool outside = false;
  int i = ItemFromPoint(lb, p, &outside);
  if (i < 0) return;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // In an extended list Ctrl is passed as toggle too, so Ctrl with a press flips the item. A plain
  // multiple-selection list flips on every press, whatever keys are held.
  if (down) {
    if (lb->style & LBS_MULTIPLESEL)
      MoveTo(lb, i, false, false, true);
    else if (lb->style & LBS_EXTENDEDSEL)
      MoveTo(lb, i, shift, ctrl, ctrl);
    else
      MoveTo(lb, i, false, false, false);
    (void)dbl;
  } else if (!(lb->style & LBS_MULTIPLESEL)) {
    // Passing shift as true stretches the range from the anchor set by the press. A plain
    // multiple-selection list never gets here, so dragging flips nothing there.
    if (lb->style & LBS_EXTENDEDSEL)
      MoveTo(lb, i, true, ctrl, false);
    else
      MoveTo(lb, i, false, false, false);
  }
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The list's state is made here, before DefWindowProc, so that later messages find it.
  if (msg == WM_NCCREATE) {
    auto lb = std::make_unique<ListBox>();
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
    lb->hwnd = hwnd;
    lb->style = DWORD(cs->style);
    char cls[16] = {};
    GetClassName(hwnd, cls, sizeof cls);
    // Only a combo box's list gets its combo's handle through lpCreateParams; for other lists that
    // value is ignored.
    if (lstrcmpi(cls, "COMBOLBOX") == 0 && cs->lpCreateParams)
      lb->combo = HWND(reinterpret_cast<uintptr_t>(cs->lpCreateParams));
    lb->redraw = !(lb->style & LBS_NOREDRAW);
    Boxes()[hwnd] = std::move(lb);
    return DefWindowProc(hwnd, msg, wp, lp);
  }
  ListBox* lb = Get(hwnd);
  // Reached for messages that come before WM_NCCREATE or after the state has been erased.
  if (!lb) return DefWindowProc(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      // The order matters: the item height decides how the window is fitted, and the fitted size
      // decides the scroll range.
      MeasureFixed(lb);
      FitIntegral(lb);
      UpdateScroll(lb);
      return 0;
    case WM_NCDESTROY: {
      // Items are removed while the state still exists, so an owner-drawn list can send
      // WM_DELETEITEM for them. After the erase lb must not be used.
      Reset(lb);
      Boxes().erase(hwnd);
      return DefWindowProc(hwnd, msg, wp, lp);
    }
    case WM_SIZE:
      if (!lb->sizing) FitIntegral(lb);
      if ((lb = Get(hwnd))) {
        // A taller window lowers the largest top: with 20 items, going from 6 to 10 rows takes it
        // from 14 to 10.
        lb->top = std::min(lb->top, MaxTop(lb));
        // The number of rows may have changed, so the old top need not begin a column any more.
        if (MultiCol(lb)) lb->top -= lb->top % RowsPerCol(lb);
        UpdateScroll(lb);
      }
      return 0;
    case WM_SETFONT:
      // The list uses the font but does not own it and never deletes it.
      lb->font = HFONT(wp);
      MeasureFixed(lb);
      FitIntegral(lb);
      UpdateScroll(lb);
      if (lp) Invalidate(lb);
      return 0;
    case WM_GETFONT:
      return LRESULT(lb->font);
    case WM_SETREDRAW:
      lb->redraw = wp != 0;
      if (lb->redraw) {
        UpdateScroll(lb);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_GETDLGCODE:
      return 0x0001 | 0x0080;  // arrows and characters
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH br = CtlColor(Speaker(lb), HDC(wp), CTLCOLOR_LISTBOX);
      FillRect(HDC(wp), &rc, br);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      // BeginPaint can lead to WM_ERASEBKGND, which asks for colours outside the list, so the
      // state is fetched again.
      if (hdc && (lb = Get(hwnd))) Paint(lb, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFOCUS:
      // State and repaint come before the notification, after which the list may no longer exist.
      lb->focused = true;
      InvalidateItem(lb, lb->caret);
      NotifyLb(lb, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      lb->focused = false;
      InvalidateItem(lb, lb->caret);
      NotifyLb(lb, LBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      return OnKey(lb, wp);
    case WM_CHAR:
      return OnChar(lb, wp);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp)))};
      // A combo box's list does not take the focus for itself.
      if (!lb->combo && GetFocus() != hwnd) SetFocus(hwnd);
      if (!(lb = Get(hwnd))) return 0;
      if (msg == WM_LBUTTONDBLCLK) {
        bool outside = false;
        // The first press has already selected the item, so a double click just notifies, and only
        // from inside the list.
        if (ItemFromPoint(lb, p, &outside) >= 0 && !outside) NotifyLb(lb, LBN_DBLCLK);
        if (!(lb = Get(hwnd))) return 0;
      } else {
        MouseTo(lb, p, true, false);
        if (!(lb = Get(hwnd))) return 0;
      }
      // Tracking begins after the notifications, when it is certain that the list still exists.
      lb->captured = true;
      lb->mouse = p;
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!lb->captured) return 0;
      POINT p{int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp)))};
      lb->mouse = p;
      int h = ClientHeight(lb);
      bool past = p.y < 0 || p.y >= h;
      // Past the top or bottom edge the timer takes over, so the list keeps scrolling with the
      // mouse at rest; back inside, the timer stops and the mouse leads again.
      if (past && !lb->timer) {
        lb->timer = SetSystemTimer(hwnd, kScrollTimer, kScrollDelay, nullptr) != 0;
      } else if (!past && lb->timer) {
        KillSystemTimer(hwnd, kScrollTimer);
        lb->timer = false;
      }
      if (!past) MouseTo(lb, p, false, false);
      return 0;
    }
    case WM_SYSTIMER: {
      if (wp != kScrollTimer || !lb->captured) break;
      POINT p = lb->mouse;
      int h = ClientHeight(lb);
      int to = -1;
      if (p.y < 0)
        to = std::max(0, lb->caret - 1);
      else if (p.y >= h)
        to = std::min(lb->Count() - 1, lb->caret + 1);
      // Each tick moves one item. In an empty list to is -1 or equals the caret, and nothing
      // happens.
      if (to >= 0 && to != lb->caret) {
        if (lb->style & LBS_MULTIPLESEL)
          SetCaret(lb, to);
        else
          MoveTo(lb, to, (lb->style & LBS_EXTENDEDSEL) != 0, false, false);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (lb->captured) {
        StopTracking(lb);
        // The combo box hears of the release after capture and timer are gone, so it can hide its
        // list.
        if (lb->combo) SendMessage(lb->combo, WM_COMMAND, 0, MAKELONG(hwnd, 0x7FFF));
      }
      return 0;
    case WM_CANCELMODE:
      if (lb->captured) StopTracking(lb);
      return 0;
    case WM_VSCROLL: {
      int page = std::max(1, VisibleFrom(lb, lb->top) - 1);
      switch (wp) {
        case SB_LINEUP:
          SetTop(lb, lb->top - 1);
          break;
        case SB_LINEDOWN:
          SetTop(lb, lb->top + 1);
          break;
        case SB_PAGEUP:
          SetTop(lb, lb->top - page);
          break;
        case SB_PAGEDOWN:
          SetTop(lb, lb->top + page);
          break;
        case SB_TOP:
          SetTop(lb, 0);
          break;
        case SB_BOTTOM:
          SetTop(lb, MaxTop(lb));
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          // The thumb position is an item index, as UpdateScroll set the range.
          SetTop(lb, int(LOWORD(lp)));
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_HSCROLL: {
      if (MultiCol(lb)) {
        // Works in columns and turns the result back into an item index at the end.
        int rows = RowsPerCol(lb), col = lb->top / rows, page = VisibleCols(lb);
        switch (wp) {
          case SB_LINELEFT:
            --col;
            break;
          case SB_LINERIGHT:
            ++col;
            break;
          case SB_PAGELEFT:
            col -= page;
            break;
          case SB_PAGERIGHT:
            col += page;
            break;
          case SB_LEFT:
            col = 0;
            break;
          case SB_RIGHT:
            col = MaxTop(lb) / rows;
            break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION:
            col = int(LOWORD(lp));
            break;
          default:
            break;
        }
        // The lower limit is set here, the upper one in SetTop.
        SetTop(lb, std::max(0, col) * rows);
        return 0;
      }
      RECT rc;
      GetClientRect(hwnd, &rc);
      int over = std::max(0, lb->hextent - int(rc.right));
      int pos = lb->hpos;
      switch (wp) {
        case SB_LINELEFT:
          pos -= lb->fm.aveWidth;
          break;
        case SB_LINERIGHT:
          pos += lb->fm.aveWidth;
          break;
        case SB_PAGELEFT:
          pos -= rc.right;
          break;
        case SB_PAGERIGHT:
          pos += rc.right;
          break;
        case SB_LEFT:
          pos = 0;
          break;
        case SB_RIGHT:
          pos = over;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          pos = int(LOWORD(lp));
          break;
        default:
          break;
      }
      // The single-column position is in pixels; if the content is narrower than the window, over
      // is 0 and so is the position.
      pos = std::clamp(pos, 0, over);
      if (pos != lb->hpos) {
        lb->hpos = pos;
        SetScrollPos(hwnd, SB_HORZ, pos, TRUE);
        Invalidate(lb);
      }
      return 0;
    }

    case LB_ADDSTRING:
      return Insert(lb, -1, lp, (lb->style & LBS_SORT) != 0);
    case LB_INSERTSTRING: {
      // The 16-bit cast makes 0xFFFF into -1, which adds at the end. Unlike LB_ADDSTRING, this
      // places the item without regard to LBS_SORT.
      int at = int(int16_t(wp));
      if (at > lb->Count() || at < -1) return LB_ERR;
      return Insert(lb, at, lp, false);
    }
    case LB_DELETESTRING:
      return Delete(lb, int(int16_t(wp)));
    case LB_RESETCONTENT:
      Reset(lb);
      return 0;
    case LB_GETCOUNT:
      return lb->Count();
    case LB_GETTEXT: {
      int i = int(int16_t(wp));
      if (!lb->Valid(i) || !lp) return LB_ERR;
      // An item without text is handed over as its 4-byte value, and LB_GETTEXTLEN gives that
      // size.
      if (!lb->HasStrings()) {
        DWORD v = DWORD(DataOf(lb, i));
        memcpy(reinterpret_cast<void*>(lp), &v, sizeof v);
        return sizeof v;
      }
      const std::string& t = lb->items[size_t(i)]->text;
      // Copies the ending zero too, so the caller needs one byte more than LB_GETTEXTLEN reports.
      memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
      return LRESULT(t.size());
    }
    case LB_GETTEXTLEN: {
      int i = int(int16_t(wp));
      if (!lb->Valid(i)) return LB_ERR;
      return lb->HasStrings() ? LRESULT(lb->items[size_t(i)]->text.size()) : LRESULT(sizeof(DWORD));
    }
    case LB_GETITEMDATA: {
      int i = int(int16_t(wp));
      if (!lb->Valid(i)) return LB_ERR;
      return LRESULT(DataOf(lb, i));
    }
    case LB_SETITEMDATA: {
      int i = int(int16_t(wp));
      if (!lb->Valid(i)) return LB_ERR;
      lb->items[size_t(i)]->data = ULONG_PTR(lp);
      return LB_OKAY;
    }
    case LB_SETCURSEL: {
      if (lb->Multi()) return LB_ERR;
      int i = int(int16_t(wp));
      // Any invalid index, -1 included, clears the selection. The answer is LB_ERR even when
      // clearing was what the caller wanted.
      if (!lb->Valid(i)) {
        SelectSingle(lb, -1);
        return LB_ERR;
      }
      SelectSingle(lb, i);
      // Needed when i is already selected, because SelectSingle then returns without moving the
      // caret.
      lb->caret = i;
      EnsureVisible(lb, i);
      return i;
    }
    case LB_GETCURSEL:
      // A multiple-selection list has no single selection and answers with its caret.
      if (lb->Multi()) return lb->Count() ? lb->caret : LB_ERR;
      return lb->cur;
    case LB_SETSEL: {
      if (!lb->Multi()) return LB_ERR;
      int i = int(int16_t(LOWORD(lp)));
      // Here the index is in lp and wp tells whether to select; -1 means all items.
      if (i == -1) {
        if (lb->Count()) SelectRange(lb, 0, lb->Count() - 1, wp != 0);
        return LB_OKAY;
      }
      if (!lb->Valid(i)) return LB_ERR;
      SetItemSel(lb, i, wp != 0);
      // Selecting an item also makes it the start of a later Shift selection; deselecting leaves
      // caret and anchor alone.
      if (wp) lb->caret = i, lb->anchor = i;
      return LB_OKAY;
    }
    case LB_GETSEL: {
      int i = int(int16_t(wp));
      if (!lb->Valid(i)) return LB_ERR;
      return IsSelected(lb, i) ? 1 : 0;
    }
    case LB_SELITEMRANGE: {
      if (!lb->Multi()) return LB_ERR;
      int a = LOWORD(lp), b = HIWORD(lp);
      if (lb->Count() == 0) return LB_ERR;
      // Like the other selection messages, this sends no LBN_SELCHANGE, which comes from MoveTo.
      SelectRange(lb, a, b, wp != 0);
      return LB_OKAY;
    }
    case LB_GETSELCOUNT: {
      if (!lb->Multi()) return LB_ERR;
      int n = 0;
      for (auto& it : lb->items) n += it->sel;
      return n;
    }
    case LB_GETSELITEMS: {
      if (!lb->Multi()) return LB_ERR;
      int* out = reinterpret_cast<int*>(lp);
      int max = int(wp), n = 0;
      if (!out) return LB_ERR;
      // Writes at most wp indices in rising order; the result is the number written.
      for (int i = 0; i < lb->Count() && n < max; ++i)
        if (lb->items[size_t(i)]->sel) out[n++] = i;
      return n;
    }
    case LB_SELECTSTRING: {
      if (lb->Multi()) return LB_ERR;
      int i = Find(lb, int(int16_t(wp)), lp, false);
      if (i < 0) return LB_ERR;
      SelectSingle(lb, i);
      EnsureVisible(lb, i);
      return i;
    }
    case LB_FINDSTRING:
      return Find(lb, int(int16_t(wp)), lp, false);
    case LB_FINDSTRINGEXACT:
      return Find(lb, int(int16_t(wp)), lp, true);
    case LB_DIR: {
      const char* spec = reinterpret_cast<const char*>(lp);
      return Dir(lb, UINT(wp), spec);
    }
    case LB_GETTOPINDEX:
      return lb->top;
    case LB_SETTOPINDEX: {
      int i = int(int16_t(wp));
      if (!lb->Valid(i)) return LB_ERR;
      // May stop short of i, since SetTop does not scroll past the last full page.
      SetTop(lb, i);
      return LB_OKAY;
    }
    case LB_SETTABSTOPS: {
      lb->tabs.clear();
      int n = int(wp);
      const int* t = reinterpret_cast<const int*>(lp);
      DWORD base = GetDialogBaseUnits();
      int bx = std::max(1, int(LOWORD(base)));
      if (n == 1 && t) {
        // Stops come in quarters of the base character width: with a base of 8, 20 becomes 40
        // pixels. A single value is the distance between evenly spaced stops.
        int step = t[0] * bx / 4;
        lb->tabs.push_back(step);
      } else if (n > 1 && t) {
        for (int k = 0; k < n; ++k) lb->tabs.push_back(t[k] * bx / 4);
      }
      // The stops are stored either way, but drawing ignores them without this style.
      if (!(lb->style & LBS_USETABSTOPS)) return FALSE;
      Invalidate(lb);
      return TRUE;
    }
    case LB_GETHORIZONTALEXTENT:
      return lb->hextent;
    case LB_SETHORIZONTALEXTENT:
      lb->hextent = int(wp);
      UpdateScroll(lb);
      return 0;
    case LB_SETCOLUMNWIDTH:
      lb->colWidth = int(wp);
      if (MultiCol(lb)) {
        // Wider columns put fewer in view and move the limit, so the present top is fitted to it
        // again.
        SetTop(lb, lb->top);
        UpdateScroll(lb);
        Invalidate(lb);
      }
      return 0;
    case LB_GETITEMRECT: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      int i = int(int16_t(wp));
      if (!r || !lb->Valid(i)) return LB_ERR;
      ItemRect(lb, i, r);
      return LB_OKAY;
    }
    case LB_SETCARETINDEX: {
      int i = int(int16_t(wp));
      if (!lb->Valid(i)) return LB_ERR;
      SetCaret(lb, i);
      return LB_OKAY;
    }
    case LB_GETCARETINDEX:
      return lb->Count() ? lb->caret : 0;
    case LB_SETITEMHEIGHT: {
      int h = int(LOWORD(lp));
      // Accepts heights from 1 to 255. The index counts in variable-height lists; otherwise the
      // new height holds for the whole list.
      if (h <= 0 || h > 255) return LB_ERR;
      if (lb->Variable()) {
        int i = int(int16_t(wp));
        if (!lb->Valid(i)) return LB_ERR;
        lb->items[size_t(i)]->height = h;
      } else {
        lb->itemHeight = h;
      }
      UpdateScroll(lb);
      Invalidate(lb);
      return LB_OKAY;
    }
    case LB_GETITEMHEIGHT: {
      if (lb->Variable()) {
        int i = int(int16_t(wp));
        if (!lb->Valid(i)) return LB_ERR;
        return lb->items[size_t(i)]->height;
      }
      return lb->itemHeight;
    }
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

namespace platform::user::ctl {

// Registers each class only if it is missing, so calling this again does no harm. Both share
// ListBoxProc, which tells them apart by class name in WM_NCCREATE.
void RegisterListBoxClass() {
  WNDCLASS wc{};
  if (!GetClassInfo(0, "LISTBOX", &wc)) {
    wc = WNDCLASS{};
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive in the client area; without it there would
    // be no LBN_DBLCLK.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = ListBoxProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "LISTBOX";
    RegisterClass(&wc);
  }
  if (!GetClassInfo(0, "COMBOLBOX", &wc)) {
    wc = WNDCLASS{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = ListBoxProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "COMBOLBOX";
    RegisterClass(&wc);
  }
}

}  // namespace platform::user::ctl
