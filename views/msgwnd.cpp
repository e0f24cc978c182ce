// The message window: creating and reusing it, its panes and layout, filling the
// list, showing a message, the current-message exports and its commands and keys.
#include "views/msgwnd.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <new>
#include <vector>

#include "msgbase/alloc.h"
#include "msgbase/delete.h"
#include "msgbase/drawing.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "res/msgwnd.h"
#include "shell/controls/headerbar.h"
#include "shell/controls/splitter.h"
#include "shell/controls/toolbar.h"
#include "views/basedlg.h"
#include "views/listicons.h"
#include "views/maildirdlg.h"
#include "views/msgcmds.h"
#include "views/msgrows.h"

// Runs the message window, from its panes and list to the text of the current message. Each window
// keeps a MSGWNDDATA in its extra bytes, with the rows of the whole topic beside it; the listbox
// holds only a slice, and ShowRows keeps slice, selection and scroll bar in step. Keys and clicks
// become WM_COMMAND messages, and Command turns those into moves or marks. A move goes through
// SelectIn, which fills the list when the topic changes and then shows the text. hwndMsgWnd is the
// active message window; the links also remember the last one used.
struct MSGWNDROWS {
  std::vector<HMSG> aRows;  // every row of the topic in the view order
  DWORD dwTop = 0;          // the first row shown
  DWORD dwBase = 0;         // the row of the list's first item
  LONG lSel = -1;           // the selected row, -1 none
};

namespace {

// Storage that MsgWndLinks points to at the start. The code reads these values through the links,
// so that a link can be set to point elsewhere.
HWND hwndLastOwn, hwndQuoteOwn;
int nViewModeOwn, nSplitterOwn = 50;
BOOL fStripOwn, fBeepOwn;
WINPLACEMENT wpOwn;

// Byte offset of the MSGWNDDATA pointer in the window's extra bytes. cbExtra must reach past it,
// as it sets the room the class reserves.
constexpr int DATA_OFFSET = 30;
constexpr int cbExtra = DATA_OFFSET + (int)sizeof(LONG_PTR);
constexpr char kClass[] = "tvx_mdiclient";
constexpr char kInfoClass[] = "tvx_infobar";
// The most bytes of a message's text that the pane is given; it also keeps the buffer sizes within
// a WORD.
constexpr DWORD TEXT_CUT = 32000;

// Flags read by FillMessageList. fCreating skips the header bar set-up, which CreatePanes has done
// already; fTopicChanged makes the fill reset which threads are open.
BOOL fCreating, fTopicChanged;
// The listbox's and edit control's own procedures, to which ListProc and TextProc pass what they
// do not handle.
WNDPROC lpfnListProc, lpfnTextProc;

int ViewMode() { return *MsgWndLinks.lpnViewMode; }
HWND Child(HWND h, int id) { return GetDlgItem(h, id); }
HWND List(HWND h) { return Child(h, IDC_MW_LIST); }

// Gives the linked font, or a stock one when the link is null or empty. The caller must not delete
// it: the bold fallback is made once and used again by later calls.
HFONT Font(HFONT* lpf, bool bold) {
  static HFONT hStockBold;
  if (lpf && *lpf) return *lpf;
  if (!bold) return (HFONT)GetStockObject(ANSI_VAR_FONT);
  if (!hStockBold) {
    LOGFONT lf{};
    GetObject(GetStockObject(ANSI_VAR_FONT), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    hStockBold = CreateFontIndirect(&lf);
  }
  return hStockBold;
}

int FontHeight(HWND h, HFONT f, bool withLeading = false) {
  HDC dc = GetDC(h);
  // GetTextMetrics measures the selected font, so f goes into the DC for the call and the old font
  // goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return tm.tmHeight + (withLeading ? tm.tmExternalLeading : 0);
}

MSGWNDROWS* RowsOf(HWND h) {
  MSGWNDDATA* d = GetMessageWindowData(h);
  return d ? d->lpRows : nullptr;
}

// Whole rows the list shows (at least one).
int ShownRows(HWND h) {
  HWND list = List(h);
  RECT rc;
  GetClientRect(list, &rc);
  int cy = (int)SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
  // A row cut off at the bottom does not count: 300 pixels with 16-pixel rows give 18.
  int n = cy > 0 ? rc.bottom / cy : 1;
  return n > 0 ? n : 1;
}

// The scroll bar stands for the whole topic; past 32767 positions it is scaled.
void UpdateListScroll(HWND h, const MSGWNDROWS* r, int vis) {
  HWND sb = Child(h, IDC_MW_SCROLL);
  if (!sb) return;
  DWORD n = (DWORD)r->aRows.size();
  DWORD maxTop = n > (DWORD)vis ? n - vis : 0;
  int range = maxTop > 32767 ? 32767 : (int)maxTop;
  // With maxTop 100000, row 50000 becomes position 16383, and ScrollList turns that back into row
  // 49998. The product is taken in double because it can exceed 32 bits.
  int pos = maxTop > 32767 ? (int)((double)r->dwTop * 32767 / maxTop) : (int)r->dwTop;
  // A topic that fits in the list gives range 0. The bar then gets the limits 0 and 1, stands at 0
  // and is disabled.
  SetScrollRange(sb, SB_CTL, 0, range ? range : 1, FALSE);
  SetScrollPos(sb, SB_CTL, range ? pos : 0, TRUE);
  EnableWindow(sb, range != 0);
}

// Shows the rows from top on, refilling the list with the rows around them when
// they are not all in it.
void ShowRows(HWND h, LONG top) {
  MSGWNDROWS* r = RowsOf(h);
  if (!r) return;
  HWND list = List(h);
  const DWORD n = (DWORD)r->aRows.size();
  const int vis = ShownRows(h);
  const DWORD maxTop = n > (DWORD)vis ? n - vis : 0;
  // Callers may pass a row before the start or past the end; this is where it is brought into
  // range.
  if (top < 0) top = 0;
  if ((DWORD)top > maxTop) top = (LONG)maxTop;
  r->dwTop = (DWORD)top;
  const DWORD count = (DWORD)SendMessage(list, LB_GETCOUNT, 0, 0);
  const DWORD need = n - r->dwTop < (DWORD)vis ? n - r->dwTop : (DWORD)vis;
  // Refills when the first or last row to show lies outside the slice, or when the list is empty
  // though the topic is not. Callers that change aRows empty the listbox to force this.
  if (r->dwTop < r->dwBase || r->dwTop + need > r->dwBase + count || (count == 0 && n)) {
    // The rows shown and half a page on either side: one page more than it shows.
    const DWORD cap = n < 2u * vis ? n : 2u * vis;
    // With 20 rows shown out of 1000 and top 500, the slice is rows 490 to 529, so scrolling ten
    // rows either way needs no refill. With top 980 the base of 970 is pulled back to 960, so that
    // the slice ends with the topic.
    DWORD base = r->dwTop > (DWORD)vis / 2 ? r->dwTop - vis / 2 : 0;
    if (base + cap > n) base = n - cap;
    r->dwBase = base;
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // The listbox is owner-drawn without LBS_HASSTRINGS, so it keeps the pointer itself as the
    // item's data. DrawRow and LB_GETITEMDATA get the HMSG back from there.
    for (DWORD i = base; i < base + cap; ++i) SendMessage(list, LB_ADDSTRING, 0, (LPARAM)r->aRows[i]);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, FALSE);
  }
  const DWORD have = (DWORD)SendMessage(list, LB_GETCOUNT, 0, 0);
  // A selected row outside the slice shows as no selection in the listbox, but lSel keeps it, so
  // it is selected again when scrolled back.
  const LONG sel = r->lSel >= (LONG)r->dwBase && r->lSel < (LONG)(r->dwBase + have) ? r->lSel - (LONG)r->dwBase : -1;
  // LB_SETCURSEL sends no LBN_SELCHANGE, so this does not come back as a user's selection.
  if ((LONG)SendMessage(list, LB_GETCURSEL, 0, 0) != sel) SendMessage(list, LB_SETCURSEL, (WPARAM)sel, 0);
  if ((DWORD)SendMessage(list, LB_GETTOPINDEX, 0, 0) != r->dwTop - r->dwBase)
    SendMessage(list, LB_SETTOPINDEX, r->dwTop - r->dwBase, 0);
  UpdateListScroll(h, r, vis);
}

// After a thread of m opened or closed: its rows follow, without walking the rest
// of the topic. FALSE when the list must be filled again instead.
BOOL UpdateThreadRows(HWND h, HMSG m) {
  MSGWNDDATA* d = GetMessageWindowData(h);
  MSGWNDROWS* r = RowsOf(h);
  const int order = ViewMode();
  if (!d || !r || !m || (order != MO_REFERENCE && order != MO_ROOTS)) return FALSE;
  // Climbs from m to the nearest message of depth 0, whose row stands above the thread's comments.
  HMSG root = m;
  while (root->dwDepth && root->lpPrevThread) root = root->lpPrevThread;
  LONG row = MessageListRowOf(h, root);
  if (row < 0) return FALSE;
  // [from, to) will span the rows the thread has now; the next row of depth 0 ends it.
  size_t from = (size_t)row + 1, to = from;
  while (to < r->aRows.size() && r->aRows[to]->dwDepth) ++to;
  std::vector<HMSG> comments;
  // The rows the thread should have, asked of the base again. The list is empty when the walk goes
  // straight from this root to another.
  for (HMSG p = GETNEXTMSG(d->hTopic, root, order); p && p->dwDepth; p = GETNEXTMSG(d->hTopic, p, order))
    comments.push_back(p);
  // The rows already match, so the listbox is left alone and does not flicker.
  if (comments.size() == to - from && std::equal(comments.begin(), comments.end(), r->aRows.begin() + (long)from))
    return TRUE;
  const LONG delta = (LONG)comments.size() - (LONG)(to - from);
  r->aRows.erase(r->aRows.begin() + (long)from, r->aRows.begin() + (long)to);
  r->aRows.insert(r->aRows.begin() + (long)from, comments.begin(), comments.end());
  for (size_t i = from; i < from + comments.size(); ++i) SetMsgListIndex(r->aRows[i], (WORD)i);
  // Rows after the thread move by delta, and a row inside it falls back to the root. With the root
  // at 10 and comments 11 to 13 closing, delta is -3: a selection at 12 becomes 10 and a top at 14
  // becomes 11.
  auto shift = [&](LONG v) { return v >= (LONG)to ? v + delta : v >= (LONG)from ? row : v; };
  r->lSel = r->lSel < 0 ? -1 : shift(r->lSel);
  r->dwTop = (DWORD)shift((LONG)r->dwTop);
  SendMessage(List(h), LB_RESETCONTENT, 0, 0);  // the list takes its rows again
  ShowRows(h, (LONG)r->dwTop);
  return TRUE;
}

// A message about to go leaves the rows at once, so that no repaint meets it.
void RemoveRow(HWND h, HMSG m) {
  MSGWNDROWS* r = RowsOf(h);
  LONG row = MessageListRowOf(h, m);
  if (!r || row < 0) return;
  r->aRows.erase(r->aRows.begin() + row);
  const LONG n = (LONG)r->aRows.size();
  // A selection below the removed row moves up with its message. If the removed row was selected,
  // the one after it takes its place, or the new last row, or -1 when none is left.
  if (r->lSel > row || r->lSel >= n) --r->lSel;
  if ((LONG)r->dwTop > row) --r->dwTop;
  SendMessage(List(h), LB_RESETCONTENT, 0, 0);
  ShowRows(h, (LONG)r->dwTop);
}

// Selects the row and scrolls it into view.
void SelectRow(HWND h, LONG row) {
  MSGWNDROWS* r = RowsOf(h);
  if (!r) return;
  r->lSel = row;
  LONG top = (LONG)r->dwTop, vis = ShownRows(h);
  if (row >= 0 && row < top) top = row;
  // Scrolls no further than needed: with top 10 and 20 rows shown, row 35 gives top 16, so it
  // becomes the last row shown. A row of -1 only clears the selection.
  if (row >= top + vis) top = row - vis + 1;
  ShowRows(h, top);
}

// The topic's scroll bar.
void ScrollList(HWND h, int code, int pos) {
  MSGWNDROWS* r = RowsOf(h);
  if (!r) return;
  const LONG vis = ShownRows(h), n = (LONG)r->aRows.size();
  const LONG maxTop = n > vis ? n - vis : 0;
  LONG top = (LONG)r->dwTop;
  switch (code) {
    case SB_LINEUP:
      --top;
      break;
    case SB_LINEDOWN:
      ++top;
      break;
    case SB_PAGEUP:
      // A page keeps one row of the previous view in sight, and still moves by one when only one
      // row is shown.
      top -= vis > 1 ? vis - 1 : 1;
      break;
    case SB_PAGEDOWN:
      top += vis > 1 ? vis - 1 : 1;
      break;
    case SB_TOP:
      top = 0;
      break;
    case SB_BOTTOM:
      top = maxTop;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // Reverses the scaling of UpdateListScroll for topics with more than 32767 top positions.
      top = maxTop > 32767 ? (LONG)((double)pos * maxTop / 32767) : pos;
      break;
    default:
      return;
  }
  // top may be past either end here; ShowRows limits it.
  if (top != (LONG)r->dwTop) ShowRows(h, top);
}

// The list moved its selection or scrolled by itself (a click).
void SyncRowsFromList(HWND h) {
  MSGWNDROWS* r = RowsOf(h);
  if (!r) return;
  HWND list = List(h);
  LONG i = (LONG)SendMessage(list, LB_GETCURSEL, 0, 0);
  // The listbox counts from the start of its slice, so dwBase turns its index into a row of the
  // topic. With nothing selected there, lSel keeps its value, as the selected row may lie outside
  // the slice.
  if (i >= 0) r->lSel = (LONG)r->dwBase + i;
  r->dwTop = r->dwBase + (DWORD)SendMessage(list, LB_GETTOPINDEX, 0, 0);
  UpdateListScroll(h, r, ShownRows(h));
}

void RepaintList(HWND h) {
  HWND l = List(h);
  InvalidateRect(l, nullptr, FALSE);
  // UpdateWindow paints at once, so the new marks show before any further work or message box.
  UpdateWindow(l);
}

void RepaintInfoBar(HWND h) {
  HWND b = Child(h, IDC_MW_INFOBAR);
  InvalidateRect(b, nullptr, FALSE);
  UpdateWindow(b);
}

void SetupHeaderBar(HWND hHeader, HTOPIC hTopic) {
  int w[3];
  ReadColumnWidths(UsesMailColumns(hTopic), w);
  // The header bar takes 16-bit widths. ParseColumnWidths lets nothing above 32767 through, so the
  // cast loses nothing.
  short ws[3] = {(short)w[0], (short)w[1], (short)w[2]};
  SendMessage(hHeader, HBM_SETCOLUMNS, 3, (LPARAM)ws);
  // The three column titles must keep consecutive string ids, starting at IDS_MW_COLNUMBER.
  for (int i = 0; i < 3; ++i) SendMessage(hHeader, HBM_SETTEXT, i, (LPARAM)LoadText(IDS_MW_COLNUMBER + i));
}

void Layout(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  MSGWNDDATA* d = GetMessageWindowData(h);
  if (!d) return;
  HWND header = Child(h, IDC_MW_HEADER), list = List(h);
  RECT rh;
  GetWindowRect(header, &rh);
  // The header bar keeps its own height (its font's); the list starts under it.
  int cyHeader =
      rh.bottom > rh.top ? int(rh.bottom - rh.top) : FontHeight(h, Font(MsgWndLinks.lphfontThreadBold, true)) + 6;
  int cyInfo = FontHeight(h, Font(MsgWndLinks.lphfontInfo, false));
  int cyItem = (int)SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
  MSGWNDLAYOUT lay;
  LayoutMessageWindow(rc.right, rc.bottom, d->wSplit, cyHeader, cyInfo, cyItem, &lay);
  auto place = [](HWND w, const RECT& r) { MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE); };
  HWND scroll = Child(h, IDC_MW_SCROLL);
  // SW_SHOWNA shows a pane without activating it. When the split is 0 the three panes are hidden
  // and not moved.
  ShowWindow(header, lay.fListShown ? SW_SHOWNA : SW_HIDE);
  ShowWindow(list, lay.fListShown ? SW_SHOWNA : SW_HIDE);
  ShowWindow(scroll, lay.fListShown ? SW_SHOWNA : SW_HIDE);
  if (lay.fListShown) {
    place(header, lay.rcHeader);
    // The topic's scroll bar takes the list's right edge.
    RECT rl = lay.rcList, rs = lay.rcList;
    rl.right -= GetSystemMetrics(SM_CXVSCROLL);
    // In a window narrower than the scroll bar the list gets width 0 rather than a negative one.
    if (rl.right < rl.left) rl.right = rl.left;
    rs.left = rl.right;
    place(list, rl);
    place(scroll, rs);
  }
  place(Child(h, IDC_MW_SPLIT), lay.rcSplit);
  place(Child(h, IDC_MW_INFOBAR), lay.rcInfo);
  place(Child(h, IDC_MW_TEXT), lay.rcText);
  HMENU sys = GetSystemMenu(h, FALSE);
  if (sys) EnableMenuItem(sys, IDM_MW_SPLIT, IsIconic(h) ? MF_GRAYED : MF_ENABLED);
  // A new height changes how many whole rows fit, so the slice, the scroll bar and the limit on
  // dwTop are worked out again.
  if (MSGWNDROWS* r = RowsOf(h)) ShowRows(h, (LONG)r->dwTop);
  CentreMessageListItem(h);
}

void DrawRow(HWND h, const DRAWITEMSTRUCT* di) {
  // Item -1 stands for an empty list. A change of focus alone draws nothing, as the rows show no
  // focus rectangle.
  if (di->itemID == (UINT)-1 || di->itemAction == ODA_FOCUS) return;
  HMSG m = (HMSG)di->itemData;
  if (!m) return;
  // Default widths, which hold if the header bar does not fill the array.
  short ws[3] = {90, 120, 600};
  SendMessage(Child(h, IDC_MW_HEADER), HBM_GETCOLUMNS, 3, (LPARAM)ws);
  MSGROWSTATE s;
  GetMessageRowState(m, ViewMode(), &s);
  MSGROWLOOK look;
  GetMessageRowLook(&s, (di->itemState & ODS_SELECTED) != 0, &look);
  HDC dc = di->hDC;
  const RECT& r = di->rcItem;
  COLORREF back = look.fSelected ? *MsgWndLinks.lpcrHighlight : GetSysColor(COLOR_WINDOW);
  HBRUSH br = CreateSolidBrush(GetNearestColor(dc, back));
  FillRect(dc, &r, br);
  // Centres the 16-pixel glyphs: a row 20 high puts them 2 pixels down.
  int mid = r.top + (r.bottom - r.top - 16) / 2;
  // The glyphs' transparent pixels take the background colour.
  COLORREF oldBack = SetBkColor(dc, GetNearestColor(dc, back));
  // Without the glyph strip the row is still drawn, with its text only.
  if (GetListIcons()) {
    if (look.nIconCell != MLC_NONE) DrawTransparentBitmapCell(dc, r.left, mid, 16, 16, hbmListIcons, look.nIconCell);
    if (look.fUnreadOverlay) DrawTransparentBitmapCell(dc, r.left, mid, 16, 16, hbmListIcons, MLC_UNREAD);
    if (look.nBoxCell != MLC_NONE) DrawTransparentBitmapCell(dc, r.left + 16, mid, 16, 16, hbmListIcons, look.nBoxCell);
  }
  HGDIOBJ oldFont =
      SelectObject(dc, look.fBold ? Font(MsgWndLinks.lphfontThreadBold, true) : Font(MsgWndLinks.lphfontThread, false));
  COLORREF oldText = SetTextColor(dc, GetNearestColor(dc, *MsgWndLinks.alpcrRow[look.nTextColour]));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  int x0 = r.left + look.cxIndent, x1 = r.left + ws[0] - 1;
  HFONT rowFont = look.fBold ? Font(MsgWndLinks.lphfontThreadBold, true) : Font(MsgWndLinks.lphfontThread, false);
  // The number can be bold on a row of its own font. numFont remembers the row's font, which goes
  // back for the author and the subject.
  HGDIOBJ numFont = SelectObject(dc, look.fNumberBold ? Font(MsgWndLinks.lphfontThreadBold, true) : rowFont);
  SIZE sz{};
  GetTextExtentPoint(dc, look.szNumber, (int)strlen(look.szNumber), &sz);
  int cy = r.bottom - r.top;
  RECT cell{x0, r.top, x1, r.bottom};
  int xn = NumberTextLeft(x0, x1, sz.cx);
  // A wide number starts left of its indent, so its clipping rectangle must grow with it or the
  // first digits would be cut off.
  if (xn < x0) cell.left = xn;
  ExtTextOut(dc, xn, r.top + (cy - sz.cy) / 2, ETO_CLIPPED, &cell, look.szNumber, (UINT)strlen(look.szNumber), nullptr);
  SelectObject(dc, numFont);
  MSGINFO info;
  GETMSGINFO(m, &info);
  RECT ca{r.left + ws[0], r.top, r.left + ws[0] + ws[1], r.bottom};
  // One sample text gives the height for both author and subject, so they stand on the same line
  // whatever letters they hold.
  GetTextExtentPoint(dc, "Ag", 2, &sz);
  int ty = r.top + (cy - sz.cy) / 2;
  // strnlen stops at the field's size, because a full field may have no terminating zero.
  ExtTextOut(dc, ca.left, ty, ETO_CLIPPED, &ca, info.szAuthor, (UINT)strnlen(info.szAuthor, sizeof info.szAuthor),
             nullptr);
  // The subject runs to the row's right edge and does not use the third column's width.
  RECT cs{ca.right, r.top, r.right, r.bottom};
  ExtTextOut(dc, cs.left, ty, ETO_CLIPPED, &cs, info.szTitle, (UINT)strnlen(info.szTitle, sizeof info.szTitle),
             nullptr);
  // The listbox goes on using this DC, so its mode, colours and font are put back as they were.
  SetBkMode(dc, oldMode);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  SelectObject(dc, oldFont);
  DeleteObject(br);
}

void PaintInfoBar(HWND hBar, HDC dc, HMSG m) {
  RECT rc;
  GetClientRect(hBar, &rc);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &rc, face);
  DeleteObject(face);
  const int w = rc.right, hh = rc.bottom;
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, w, 0);
  MoveToEx(dc, 0, hh - 1, nullptr);
  LineTo(dc, w, hh - 1);
  // White on the left and top and shadow on the right and bottom give the text field a raised edge
  // inside the black lines.
  SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, w - 3, 2, nullptr);
  LineTo(dc, 2, 2);
  LineTo(dc, 2, hh - 3);
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  SelectObject(dc, shadow);
  MoveToEx(dc, 3, hh - 3, nullptr);
  LineTo(dc, w - 3, hh - 3);
  LineTo(dc, w - 3, 2);
  // The shadow pen must be out of the DC before it is deleted.
  SelectObject(dc, oldPen);
  DeleteObject(shadow);
  char text[400];
  FormatInfoBarText(m, text, sizeof text);
  INFORUN runs[32];
  int n = SplitInfoBarText(text, runs, 32);
  RECT clip{3, 3, w - 5, hh - 3};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, *MsgWndLinks.lpcrInfoBar);
  HFONT normal = Font(MsgWndLinks.lphfontInfo, false), bold = Font(MsgWndLinks.lphfontInfoBold, true);
  HGDIOBJ oldFont = SelectObject(dc, normal);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  UINT oldAlign = SetTextAlign(dc, TA_BOTTOM);
  // With TA_BOTTOM, y is the bottom of the text. A 16-pixel font in a bar 25 high gives -4 + 25 -
  // 1 = 20, so the text fills 4 to 20.
  int y = (tm.tmHeight + 0 - hh) / 2 + hh - 1;
  int x = 20;
  for (int i = 0; i < n; ++i) {
    SelectObject(dc, runs[i].fBold ? bold : normal);
    ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, text + runs[i].nStart, (UINT)runs[i].nLength, nullptr);
    SIZE sz{};
    GetTextExtentPoint(dc, text + runs[i].nStart, runs[i].nLength, &sz);
    // Each run starts where the one before ended, measured in that run's own font.
    x += sz.cx;
  }
  SetTextAlign(dc, oldAlign);
  SelectObject(dc, oldFont);
}

// The single-key table of the list and the text pane: the command, or 0.
WORD KeyCommand(HWND hMsgWnd, WPARAM vk) {
  MSGWNDDATA* d = GetMessageWindowData(hMsgWnd);
  HMSG m = d ? d->hMsg : nullptr;
  switch (vk) {
    case VK_RETURN:
      return 2040;
    case VK_SPACE:
      // On a root in roots order Space marks the thread read, which also goes on to the next
      // unread message. Elsewhere it is Read on.
      return ViewMode() == MO_ROOTS && m && IsRootMsg(m) ? 9011 : 9017;
    case VK_BACK:
      return 9008;
    case VK_INSERT:
      return 2072;
    case VK_ADD:
      return 9004;
    case VK_SUBTRACT:
      return 9005;
    case 'C':
      return 2027;
    case 'D':
      return 2095;
    case 'F':
      return 2086;
    case 'G':
      return 2029;
    case 'I':
      return 2097;
    case 'K':
      return 2060;
    case 'L':
      return 2164;
    case 'N':
      // 2108 toggles, so N sends it only for a priority message and P only for one without
      // priority. 0xFFFF means the key is taken but does nothing, unlike 0, which passes it on.
      return m && ISPRIORITY(m) ? 2108 : 0xFFFF;
    case 'O':
      return 2023;
    case 'P':
      return m && !ISPRIORITY(m) ? 2108 : 0xFFFF;
    case 'R':
      return 2049;
    case 'S':
      return 2026;
    case 'T':
      return 2010;
    case 'W':
      return 2139;
    case 'Y':
      return 2085;
    default:
      return 0;
  }
}

void SelectIn(HWND h, HTOPIC t, HMSG m, BOOL fSelect);

// The list's selection moved to another message (a click or a key).
void ListSelectionChanged(HWND h, HMSG m) {
  MSGWNDDATA* d = GetMessageWindowData(h);
  // A click on the current message ends here, so it adds no history entry and does not load the
  // text again.
  if (!d || !m || m == d->hMsg) return;
  // Must come before SelectIn, which replaces the message that the history is to remember.
  PushMessageHistory();
  // FALSE, because the list already shows the new selection.
  SelectIn(h, d->hTopic, m, FALSE);
}

// Up, Down, Home and End over the rows of the whole topic; the row is centred
// after Up and Down.
void MoveListSelection(HWND h, WPARAM vk) {
  MSGWNDROWS* r = RowsOf(h);
  if (!r || r->aRows.empty()) return;
  const LONG last = (LONG)r->aRows.size() - 1;
  LONG row = r->lSel;
  switch (vk) {
    case VK_UP:
      // With nothing selected, both Up and Down choose the first row.
      row = row < 0 ? 0 : row - 1;
      break;
    case VK_DOWN:
      row = row < 0 ? 0 : row + 1;
      break;
    case VK_HOME:
      row = 0;
      break;
    default:
      row = last;
  }
  // Up on the first row and Down on the last do nothing; there is no wrapping.
  if (row < 0 || row > last || row == r->lSel) return;
  SelectRow(h, row);
  ListSelectionChanged(h, r->aRows[(size_t)row]);
  // Centred last, because in roots order the change of selection may have opened or closed threads
  // and moved the row.
  if (vk == VK_UP || vk == VK_DOWN) CentreMessageListItem(h);
}

bool IsActiveChild(HWND h) {
  // The low word of the reply is the active child's handle; OpenMessageWindow reads the maximised
  // flag from the high word.
  return hwndMDIClient && (HWND)LOWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0)) == h;
}

// A popup of menu 6380 at the cursor, owned by the message window.
void Popup(HWND h, int nSub, HMSG m) {
  HMENU menu = LoadMenu(hInst, MAKEINTRESOURCE(6380));
  if (!menu) return;
  HMENU sub = GetSubMenu(menu, nSub);
  if (sub && nSub == 1 && m) {
    const bool mail = IsMailConference(CONFERENCEFROMTOPIC(TOPICFROMMSG(m)));
    // Changes the labels of a freshly loaded menu, which is destroyed below, so nothing has to be
    // set back. Each label names what the command would do now.
    auto text = [&](UINT id, LPCSTR s) { ModifyMenu(sub, id, MF_BYCOMMAND | MF_STRING, id, s); };
    text(2049, ISREAD(m) ? "Unread" : "Read");
    text(2060, ISKEPT(m) ? "Unkeep" : "Keep");
    text(2164, ISREADLOCK(m) ? "Read Unlock" : "Read Lock");
    text(2072, ISMARKED(m) ? "Unmark" : "Mark");
    text(2095, ISDELETED(m) ? "Undelete" : "Delete");
    text(2097, ISIGNORED(m) ? "Unignore" : "Ignore");
    text(2108, ISPRIORITY(m) ? "Normal" : "Priority");
    text(2026, mail ? "Mail..." : "Say...");
    text(2027, mail ? "Reply..." : "Comment...");
  }
  POINT pt;
  GetCursorPos(&pt);
  // The choice arrives as WM_COMMAND at the message window, the same way as a key or a toolbar
  // button.
  if (sub) TrackPopupMenu(sub, TPM_RIGHTBUTTON, pt.x, pt.y, 0, h, nullptr);
  // Destroying the loaded menu destroys its submenus too, so sub needs no call of its own.
  DestroyMenu(menu);
}

LRESULT CALLBACK ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND parent = GetParent(h);
  if (msg == WM_LBUTTONDBLCLK) {
    const int order = ViewMode();
    const bool thread = order == MO_REFERENCE || order == MO_ROOTS;
    // In the thread orders a double click in the left 18 pixels opens or closes the thread.
    // Further right, and in the other orders, it toggles the mark.
    PostMessage(parent, WM_COMMAND, thread && (short)LOWORD(lp) < 18 ? 9007 : 2072, 0);
    return 0;
  }
  if (msg == WM_LBUTTONDOWN) {
    // The click selects the row first; holding the button then drags the message.
    const BOOL fMove = GetKeyState(VK_CONTROL) < 0;
    LRESULT r = CallWindowProc(lpfnListProc, h, msg, wp, lp);
    MSGWNDDATA* d = GetMessageWindowData(parent);
    int cy = (int)SendMessage(h, LB_GETITEMHEIGHT, 0, 0);
    int row = cy > 0 ? (int)SendMessage(h, LB_GETTOPINDEX, 0, 0) + (short)HIWORD(lp) / cy : -1;
    // The drag starts only from an actual row, not from the room below the last one, and only
    // while the button is still down.
    if (d && d->hMsg && row >= 0 && row < (int)SendMessage(h, LB_GETCOUNT, 0, 0) && GetKeyState(VK_LBUTTON) < 0) {
      DragMessageToTopic(h, d->hMsg, POINT{(short)LOWORD(lp), (short)HIWORD(lp)}, fMove);
      CallWindowProc(lpfnListProc, h, WM_CANCELMODE, 0, 0);  // the list's own tracking ends with the drag
    }
    return r;
  }
  if (msg == WM_CANCELMODE && IsMessageDragging()) CancelMessageDrag();
  if (msg == WM_RBUTTONDOWN && IsActiveChild(parent) && !IsMessageDragging()) {
    int cy = (int)SendMessage(h, LB_GETITEMHEIGHT, 0, 0);
    int top = (int)SendMessage(h, LB_GETTOPINDEX, 0, 0);
    int n = (int)SendMessage(h, LB_GETCOUNT, 0, 0);
    int row = cy > 0 ? top + (short)HIWORD(lp) / cy : -1;
    MSGWNDDATA* d = GetMessageWindowData(parent);
    if (row >= 0 && row < n && d) {
      HMSG m = (HMSG)SendMessage(h, LB_GETITEMDATA, row, 0);
      // A right click on another row selects it first, so that the menu acts on the message under
      // the cursor.
      if (m && m != d->hMsg) {
        PushMessageHistory();
        SelectIn(parent, d->hTopic, m, TRUE);
      }
    }
    // Below the last row nothing new is selected and the menu is for the current message.
    if (d && d->hMsg) Popup(parent, 1, d->hMsg);
    return 0;
  }
  if (msg == WM_KEYDOWN) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    HWND text = Child(parent, IDC_MW_TEXT);
    switch (wp) {
      case VK_PRIOR:
      case VK_NEXT:
        // The page keys scroll the text while the focus stays in the list.
        SendMessage(text, WM_VSCROLL, wp == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
        return 0;
      case VK_UP:
      case VK_DOWN:
        // With Ctrl the arrows scroll the text by a line; without it they fall through and move
        // the selection.
        if (ctrl) {
          SendMessage(text, WM_VSCROLL, wp == VK_UP ? SB_LINEUP : SB_LINEDOWN, 0);
          return 0;
        }
        [[fallthrough]];
      case VK_HOME:
      case VK_END:
        if (!ctrl || wp == VK_HOME || wp == VK_END) {
          MoveListSelection(parent, wp);
          return 0;
        }
        break;
      case VK_LEFT:
        // Ctrl is tested before Shift: previous topic with Ctrl, previous unread with Shift,
        // previous thread with neither.
        PostMessage(parent, WM_COMMAND, ctrl ? 9015 : shift ? 9013 : 9009, 0);
        return 0;
      case VK_RIGHT:
        PostMessage(parent, WM_COMMAND, ctrl ? 9016 : shift ? 9014 : 9010, 0);
        return 0;
      case 'Z':
        PostMessage(parent, WM_COMMAND, 9011, 0);
        return 0;
      case VK_F6:
        SetFocus(text);
        return 0;
      default:
        // Single-key commands work without Ctrl only; a Ctrl combination goes on to the list's own
        // procedure.
        if (!ctrl) {
          WORD id = KeyCommand(parent, wp);
          if (id == 0xFFFF) return 0;
          if (id) {
            // Posted rather than sent, so the command runs after the key has been dealt with.
            PostMessage(parent, WM_COMMAND, id, 0);
            return 0;
          }
        }
    }
  }
  if (msg == WM_CHAR) return 0;  // no type-ahead over message rows
  if (msg == WM_ERASEBKGND) {
    // The rows paint their whole width; only the room below the last one is erased.
    RECT rc;
    GetClientRect(h, &rc);
    int cy = (int)SendMessage(h, LB_GETITEMHEIGHT, 0, 0);
    // Five items with index 2 on top and 16-pixel rows fill 48 pixels; the erasing starts there.
    int below = ((int)SendMessage(h, LB_GETCOUNT, 0, 0) - (int)SendMessage(h, LB_GETTOPINDEX, 0, 0)) * cy;
    if (below < rc.bottom) {
      rc.top = below > 0 ? below : 0;
      HBRUSH br = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
      FillRect((HDC)wp, &rc, br);
      DeleteObject(br);
    }
    // Reports the background as erased, so the list does not clear rows that are about to be
    // painted, which would flicker.
    return 1;
  }
  return CallWindowProc(lpfnListProc, h, msg, wp, lp);
}

LRESULT CALLBACK TextProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND parent = GetParent(h);
  switch (msg) {
    case WM_KEYDOWN:
      if (wp == VK_F6) {
        SetFocus(List(parent));
        return 0;
      }
      // Ctrl combinations are left to the edit control.
      if (GetKeyState(VK_CONTROL) >= 0) {
        WORD id = KeyCommand(parent, wp);
        if (id == 0xFFFF) return 0;
        if (id) {
          PostMessage(parent, WM_COMMAND, id, 0);
          return 0;
        }
      }
      break;
    // Typing and editing messages stop here. WM_COPY is not among them, as command 2022 relies on
    // it.
    case WM_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      return 0;
    case WM_RBUTTONDOWN:
      if (IsActiveChild(parent)) Popup(parent, 0, nullptr);
      return 0;
  }
  return CallWindowProc(lpfnTextProc, h, msg, wp, lp);
}

// SelectMessage on a given window.
void SelectIn(HWND h, HTOPIC t, HMSG m, BOOL fSelect) {
  MSGWNDDATA* d = GetMessageWindowData(h);
  if (!d) return;
  // Taken before any fill, because FillMessageList sets dwTop back to 0.
  int top = (int)MessageListTop(h);
  BOOL changed = FALSE, refill = FALSE;
  if (ViewMode() == MO_ROOTS) {
    // The new topic must be in place before its threads are opened. The change clears d->hMsg, so
    // old is then null and only the new message's thread is considered.
    if (d->hTopic != t) FillMessageList(h, t, top);
    HMSG old = d->hMsg;
    // Only the two threads change: their rows follow unless they cannot be found.
    if (RootsOrderExpansion(old, m)) {
      changed = TRUE;
      // Both threads are brought up to date on their own; one that has no row in the list makes
      // the whole list be filled again.
      if ((old && !UpdateThreadRows(h, old)) || (m && !UpdateThreadRows(h, m))) refill = TRUE;
    }
  }
  if (d->hTopic != t || refill) FillMessageList(h, t, top);
  // When threads have opened or closed, the rows have moved, so the row is selected even if the
  // caller did not ask for it.
  ShowMessageText(h, m, fSelect || changed);
}

void Goto(HWND h, const MSGPOS& to) {
  MSGWNDDATA* d = GetMessageWindowData(h);
  // Pushes this window's own message, whereas PushMessageHistory takes the active window's.
  if (d && d->hMsg) PushHistoryEntry(d->hMsg);
  SelectIn(h, to.hTopic, to.hMsg, TRUE);
  CentreMessageListItem(h);
  if (GetFocus() != List(h)) SetFocus(List(h));
}

void AfterMarks(HWND h, HMSG m, UINT f) {
  if (m && (f & (MK_WITHDRAWOFFER | MK_WITHDRAWREMOVE))) {
    // Noted before the withdraw step, which may change the message. That step runs ahead of the
    // repaints so that they show its result.
    const bool wasUnread = !ISREAD(m);
    if (f & MK_WITHDRAWOFFER)
      OfferWithdraw(h, m);
    else
      RemoveWithdraw(m);
    if (wasUnread) f |= MK_INFOBAR | MK_UNREAD;
    f |= MK_LIST;
  }
  // Posted, so the list is read again only after this command has returned.
  if (f & MK_REREAD) PostMessage(h, WM_SETVIEWMODE, 0, 0);
  if (f & MK_LIST) RepaintList(h);
  if (f & MK_INFOBAR) RepaintInfoBar(h);
  if (f & MK_UNREAD) NotifyUnreadChanged();
  // Posted last, so the move to the next unread message starts after the marks have been
  // repainted.
  if (f & MK_NEXTUNREAD) PostMessage(h, WM_COMMAND, 2040, 0);
}

void Reread(HWND h) {
  MSGWNDDATA* d = GetMessageWindowData(h);
  if (!d || !d->hTopic) return;
  int top = (int)MessageListTop(h);
  // The current message may no longer belong to the new view, so the nearest one that does is
  // taken. Without a current message the first in the order is shown.
  HMSG m = d->hMsg ? GETNEARESTMSG(d->hMsg, ViewMode()) : GETNEXTMSG(d->hTopic, nullptr, ViewMode());
  // Makes the fill treat the topic as new, so its threads open or close as the view order wants.
  fTopicChanged = TRUE;
  FillMessageList(h, d->hTopic, top);
  ShowMessageText(h, m, TRUE);
}

LRESULT Command(HWND h, WPARAM wp, LPARAM lp) {
  const WORD id = LOWORD(wp);
  MSGWNDDATA* d = GetMessageWindowData(h);
  if (!d) return 0;
  if (id == IDC_MW_SPLIT) {
    int pos = (short)LOWORD(lp);
    // A double click on the splitter hides the list, or brings it back at the remembered position.
    if (HIWORD(lp) == VSN_DBLCLK) pos = d->wSplit ? 0 : *MsgWndLinks.lpnSplitterPos;
    if (pos < 0) pos = 0;
    // wSplit is a percentage of the window's height, so it is kept within 0 to 100 before the
    // layout uses it.
    if (pos > 100) pos = 100;
    d->wSplit = (WORD)pos;
    Layout(h);
    return 0;
  }
  if (id == IDC_MW_LIST) {
    // The notification code is accepted in the high word of either parameter.
    if (HIWORD(lp) == LBN_SELCHANGE || HIWORD(wp) == LBN_SELCHANGE) {
      // The rows must follow the listbox first, or the next ShowRows would put the old selection
      // back.
      SyncRowsFromList(h);
      int i = (int)SendMessage(List(h), LB_GETCURSEL, 0, 0);
      ListSelectionChanged(h, i >= 0 ? (HMSG)SendMessage(List(h), LB_GETITEMDATA, i, 0) : nullptr);
    }
    return 0;
  }
  if (id == IDC_MW_HEADER) {
    WORD n = HIWORD(lp);
    if (n == HBN_BEGINDRAG || n == HBN_BEGINKEYDRAG)
      MessageStatusSimple(n == HBN_BEGINDRAG ? IDS_MW_COLUMNDRAG : IDS_MW_COLUMNKEYS);
    if (n == HBN_DIVIDERMOVED) RepaintList(h);
    if (n == HBN_ENDDRAG || n == HBN_ENDKEYDRAG) {
      MessageStatusSimple(0);
      short ws[3];
      SendMessage(Child(h, IDC_MW_HEADER), HBM_GETCOLUMNS, 3, (LPARAM)ws);
      const int w[3] = {ws[0], ws[1], ws[2]};
      // Saved under the key for this topic's kind, so a change made in a mail topic leaves the
      // widths of the others alone.
      WriteColumnWidths(UsesMailColumns(d->hTopic), w);
      RepaintList(h);
    }
    return 0;
  }
  if (IsMoveCommand(id)) {
    MSGPOS from{d->hTopic, d->hMsg}, to;
    // MV_NONE has no case: nothing moves and nothing is said.
    switch (MoveMessagePosition(id, ViewMode(), &from, &to)) {
      case MV_MOVED:
        Goto(h, to);
        break;
      case MV_NOUNREAD:
        // The current message was marked read before the search failed, so the list and the bar
        // are repainted although the position stays.
        ShowMessageBox(h, 468, LoadText(IDS_MW_NOMOREUNREAD), MB_OK | MB_ICONEXCLAMATION);
        RepaintList(h);
        RepaintInfoBar(h);
        break;
      case MV_STAYED:
        if (*MsgWndLinks.lpfMsgBeep) BeepOrFlash();
        RepaintList(h);
        RepaintInfoBar(h);
        break;
    }
    return 0;
  }
  if (IsMarkCommand(id)) {
    AfterMarks(h, d->hMsg, ToggleMessageMark(id, d->hMsg, ViewMode()));
    return 0;
  }
  switch (id) {
    case 9004:
    case 9005:
    case 9007: {
      MSGPOS pos{d->hTopic, d->hMsg};
      if (ThreadCommand(id, ViewMode(), &pos)) {
        // Usually only the thread's own rows are replaced; the full fill is for when they cannot
        // be.
        if (!UpdateThreadRows(h, pos.hMsg)) FillMessageList(h, d->hTopic, (int)MessageListTop(h));
        ShowMessageText(h, pos.hMsg, TRUE);
      }
      return 0;
    }
    case 9008: {
      HISTORYENTRY e;
      if (!PopHistoryEntry(&e)) return 0;
      // The entry is off the history by now. If its message is gone the command ends here, and the
      // next use tries the entry before it.
      if (HMSG m = FindHistoryMessage(&e)) {
        // Uses SelectIn rather than Goto, which would push the message being left and make Back
        // swing between two places.
        SelectIn(h, e.hTopic, m, TRUE);
        CentreMessageListItem(h);
      }
      return 0;
    }
    case 2023:
      if (HMSG o = OriginalMessage(h, d->hMsg)) Goto(h, MSGPOS{d->hTopic, o});
      return 0;
    case 2029:
      if (!d->hTopic || RunBaseDialog(h, IDD_MW_GOTO, GotoDlgProc, 0) != IDOK) return 0;
      if (HMSG m = GotoMessageNumber(h, d->hTopic, d->hMsg, dwGotoNumber)) {
        // The conference can stay null, as SETCURRENTMSG reads only the topic and the message. It
        // also pushes the history entry.
        CURMSG cur{nullptr, d->hTopic, m};
        SETCURRENTMSG(&cur);
        if (GetFocus() != List(h)) SetFocus(List(h));
      }
      return 0;
    case 9018:
      if (d->hMsg && d->hTopic && IsMailConference(CONFERENCEFROMTOPIC(d->hTopic)))
        BinmailCoverNote(h, d->hMsg);
      else if (d->hMsg)
        GetSetMsgBinmail(d->hMsg, 0);
      return 0;
    case 2010:
      if (!hwndConfList || !hwndMDIClient) break;  // the shell's row says what is missing
      if (IsIconic(hwndConfList)) SendMessage(hwndMDIClient, WM_MDIRESTORE, (WPARAM)hwndConfList, 0);
      SendMessage(hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwndConfList, 0);
      return 0;
    case 2111:
      MarkTopicRead(d->hTopic);
      RepaintList(h);
      RepaintInfoBar(h);
      return 0;
    case 2022:
      SendMessage(Child(h, IDC_MW_TEXT), WM_COPY, 0, 0);
      return 0;
    case 2053:
      SendMessage(Child(h, IDC_MW_TEXT), EM_SETSEL, 0, -1);
      SetFocus(Child(h, IDC_MW_TEXT));
      return 0;
    case 2050:
      SendMessage(Child(h, IDC_MW_HEADER), HBM_BEGINKEYDRAG, 0, 0);
      return 0;
    case 2174:
      NewMessageWindow(h);
      return 1;
  }
  // Commands not handled here go to the default procedure, so other window commands still work.
  return CallWindowProc(MsgWndLinks.lpfnDefProc, h, WM_COMMAND, wp, lp);
}

void SetupSysMenu(HWND h) {
  HMENU sys = GetSystemMenu(h, FALSE);
  if (!sys) return;
  AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
  AppendMenu(sys, MF_STRING, IDM_MW_SPLIT, LoadText(IDS_MW_SPLIT));
  DeleteMenu(sys, SC_TASKLIST, MF_BYCOMMAND);
  // Position 8 is counted after the deletion above, so the order of these calls matters.
  InsertMenu(sys, 8, MF_BYPOSITION | MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
  ModifyMenu(sys, SC_CLOSE, MF_BYCOMMAND | MF_STRING, SC_CLOSE, "&Close\tCtrl+F4");
}

BOOL CreatePanes(HWND h, HTOPIC hTopic) {
  auto* d = static_cast<MSGWNDDATA*>(AllocMem(sizeof(MSGWNDDATA)));
  if (!d) return FALSE;
  d->wSplit = (WORD)*MsgWndLinks.lpnSplitterPos;
  // Made with new because it holds a vector, which needs its constructor; WM_DESTROY must
  // therefore use delete for it and FreeMem for d.
  d->lpRows = new (std::nothrow) MSGWNDROWS;
  // Stored before the panes are made, so a message that reaches the window meanwhile finds its
  // data.
  SetWindowLongPtr(h, DATA_OFFSET, (LONG_PTR)d);
  if (!d->lpRows) return FALSE;
  HWND header = CreateHeaderBar(WS_CHILD | WS_VISIBLE | WS_BORDER, "", h, IDC_MW_HEADER);
  HWND list = CreateWindow("listbox", "",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                           0, 0, 0, 0, h, (HMENU)IDC_MW_LIST, hInst, nullptr);
  // The list's own rows are a slice of the topic: this bar scrolls the topic.
  HWND scroll = CreateWindow("scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, h, (HMENU)IDC_MW_SCROLL,
                             hInst, nullptr);
  HWND info = CreateWindow(kInfoClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, h, (HMENU)IDC_MW_INFOBAR, hInst, nullptr);
  HWND text = CreateWindow("edit", "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                               ES_AUTOHSCROLL | ES_NOHIDESEL | ES_READONLY,
                           0, 0, 0, 0, h, (HMENU)IDC_MW_TEXT, hInst, nullptr);
  HWND split = CreateSplitter(h, IDC_MW_SPLIT, LoadCursor(0, IDC_SIZENS));
  if (!header || !list || !scroll || !info || !text || !split) return FALSE;
  SetupHeaderBar(header, hTopic);
  // The old procedure is saved before ListProc takes over, since ListProc calls it for the very
  // next message.
  lpfnListProc = (WNDPROC)GetWindowLongPtr(list, GWL_WNDPROC);
  SetWindowLongPtr(list, GWL_WNDPROC, (LONG_PTR)ListProc);
  lpfnTextProc = (WNDPROC)GetWindowLongPtr(text, GWL_WNDPROC);
  SetWindowLongPtr(text, GWL_WNDPROC, (LONG_PTR)TextProc);
  SendMessage(text, WM_SETFONT, (WPARAM)Font(MsgWndLinks.lphfontMessage, false), 0);
  // A limit of 0 asks for the largest the edit control allows.
  SendMessage(text, EM_LIMITTEXT, 0, 0);
  // Posted, so the system menu is changed only after the window's creation has finished.
  PostMessage(h, WM_SETUPSYSMENU, 0, 0);
  return TRUE;
}

bool InTopic(HWND h, HTOPIC t) {
  // A window without a topic never matches, even when t is null.
  MSGWNDDATA* d = GetMessageWindowData(h);
  return d && d->hTopic && d->hTopic == t;
}

void Close(HWND h) {
  HWND next = NextMessageWindow(h, nullptr);
  if (next == h) next = 0;
  *MsgWndLinks.lphwndLastMsgWnd = next;
  *MsgWndLinks.lphwndQuoteMsgWnd = next;
  // With no message window after this one, its placement is kept for the next opening and the back
  // history is emptied.
  if (!next) {
    RecordWindowPlacement(h, MsgWndLinks.lpwpMessageWnd);
    ClearMessageHistory();
  }
  MSGWNDDATA* d = GetMessageWindowData(h);
  if (d && d->hTopic) ReleaseTopicLock(d->hTopic);
  // Cleared after the lock is released, so that WM_DESTROY does not release it a second time.
  if (d) d->hTopic = nullptr;
  SendMessage(GetParent(h), WM_MDIDESTROY, (WPARAM)h, 0);
}

}  // namespace

namespace {
// A null font: links that point here make Font fall back to the stock fonts.
HFONT hfontNone;
// The first six are the row colours in the order of the MRC_ values, because DrawRow uses
// nTextColour as the index.
COLORREF acrOwn[9] = {RGB(0, 0, 0),   RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 128), RGB(128, 128, 128),
                      RGB(0, 128, 0), RGB(0, 0, 128),     RGB(0, 0, 0),   RGB(0, 0, 0)};
}  // namespace

// The values are matched to the members by position, so a change to the order of MSGWNDLINKS must
// be repeated here.
MSGWNDLINKS MsgWndLinks = {&hwndLastOwn,
                           &hwndQuoteOwn,
                           &nViewModeOwn,
                           &nSplitterOwn,
                           DefMDIChildProc,
                           &hfontNone,
                           &hfontNone,
                           &hfontNone,
                           &hfontNone,
                           &hfontNone,
                           {&acrOwn[0], &acrOwn[1], &acrOwn[2], &acrOwn[3], &acrOwn[4], &acrOwn[5]},
                           &acrOwn[6],
                           &acrOwn[7],
                           &acrOwn[8],
                           &fStripOwn,
                           &fBeepOwn,
                           &wpOwn};
HWND hwndMsgWnd;

MSGWNDDATA* GetMessageWindowData(HWND h) {
  // Does not check the class: the handle must be a message window's, as other windows keep
  // something else at that offset, or nothing. The result is null before the data is stored and
  // after WM_DESTROY has cleared it.
  return h && IsWindow(h) ? reinterpret_cast<MSGWNDDATA*>(GetWindowLongPtr(h, DATA_OFFSET)) : nullptr;
}

BOOL IsMessageWindow(HWND h) {
  char cls[32] = "";
  // The comparison ignores case, as window class names do.
  return h && IsWindow(h) && GetClassName(h, cls, sizeof cls) && lstrcmpi(cls, kClass) == 0;
}

HMSG MessageWindowMessage(HWND h) {
  MSGWNDDATA* d = GetMessageWindowData(h);
  return d ? d->hMsg : nullptr;
}

void UpdateMessageCommands() {
  MSGWNDDATA* d = GetMessageWindowData(hwndMsgWnd);
  const BOOL fActive = d != nullptr;
  // The listbox holds only a slice, but ShowRows leaves it non-empty whenever the topic has rows,
  // so its count is enough here.
  const BOOL fMessages = d && d->hTopic && SendMessage(List(hwndMsgWnd), LB_GETCOUNT, 0, 0) > 0;
  BOOL fReadOnly = FALSE;
  if (d && d->hTopic) {
    TOPICINFO ti;
    GETTOPICINFO(d->hTopic, &ti);
    // A moderator may still write in a read-only topic.
    fReadOnly = (ti.wFlags & TF_READONLY) && !ISMODERATOR(CONFERENCEFROMTOPIC(d->hTopic), nullptr);
  }
  SetToolbarButtonState(2026, fActive && d->hTopic && !fReadOnly);
  SetToolbarButtonState(2027, fMessages && !fReadOnly);
  for (UINT id : {2023u, 2024u, 2025u, 9009u, 9010u}) SetToolbarButtonState(id, fMessages);
  for (UINT id : {9015u, 9016u, 9008u}) SetToolbarButtonState(id, fActive);
  // Goes by the unread total of the whole base, so Next Unread is available even without a message
  // window.
  SetToolbarButtonState(2040, dwTotalUnread != 0);
  SetToolbarButtonState(2010, TRUE);
}

LONG MessageWindowCaret(HMSG hMsg, int* lpch) {
  if (lpch) *lpch = 0;
  MSGWNDDATA* d = GetMessageWindowData(hwndMsgWnd);
  if (!d || !hMsg || d->hMsg != hMsg) return -1;
  HWND text = Child(hwndMsgWnd, IDC_MW_TEXT);
  DWORD sel = (DWORD)SendMessage(text, EM_GETSEL, 0, 0);
  // Different start and end mean that text is selected, so there is no single caret position to
  // give.
  if (LOWORD(sel) != HIWORD(sel)) return -1;
  int len = GetWindowTextLength(text);
  // At the very end of the text there is no character, and *lpch stays 0.
  if (lpch && LOWORD(sel) < len) {
    auto* buf = static_cast<char*>(AllocMem((WORD)(len + 1)));
    if (buf) {
      GetWindowText(text, buf, len + 1);
      *lpch = (unsigned char)buf[LOWORD(sel)];
      FreeMem(buf);
    }
  }
  // Gives the offset in the stored text rather than in the pane: with 120 bytes of headers
  // stripped, a caret at 30 gives 150.
  return (LONG)(d->dwTextStart + LOWORD(sel));
}

void LastMessageAuthor(LPSTR lpsz, size_t cb) {
  if (!lpsz || !cb) return;
  *lpsz = 0;
  MSGINFO info;
  HMSG m = MessageWindowMessage(*MsgWndLinks.lphwndLastMsgWnd);
  if (!m) return;
  GETMSGINFO(m, &info);
  info.szAuthor[sizeof info.szAuthor - 1] = 0;
  // lstrcpyn counts the terminating zero in its limit, so the smaller of the two sizes keeps both
  // buffers in bounds.
  lstrcpyn(lpsz, info.szAuthor, (int)(cb < sizeof info.szAuthor ? cb : sizeof info.szAuthor));
}

HTOPIC LastMessageTopic() {
  MSGWNDDATA* d = GetMessageWindowData(*MsgWndLinks.lphwndLastMsgWnd);
  return d ? d->hTopic : nullptr;
}

BOOL RegisterMessageWindowClasses(HINSTANCE hInstance) {
  WNDCLASS wc{};
  // Runs each time a window is opened, and registering a class twice fails, so an existing class
  // is left alone.
  if (!GetClassInfo(hInstance, kClass, &wc)) {
    // Cleared again, so that nothing left by the query gets into the registration.
    wc = WNDCLASS{};
    wc.lpfnWndProc = MessageWndProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kClass;
    wc.cbWndExtra = cbExtra;
    if (!RegisterClass(&wc)) return FALSE;
  }
  if (!GetClassInfo(hInstance, kInfoClass, &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = InfoBarWndProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = kInfoClass;
    if (!RegisterClass(&wc)) return FALSE;
  }
  return RegisterSplitterClass(hInstance);
}

LRESULT CALLBACK InfoBarWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    // The message is looked up at paint time, so after d->hMsg changes the bar needs only a
    // repaint.
    PaintInfoBar(h, dc, MessageWindowMessage(GetParent(h)));
    EndPaint(h, &ps);
    return 0;
  }
  // PaintInfoBar fills the whole bar, so erasing it first would only add flicker.
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProc(h, msg, wp, lp);
}

LRESULT CALLBACK MessageWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      auto* mcs = cs ? reinterpret_cast<MDICREATESTRUCT*>(cs->lpCreateParams) : nullptr;
      // OpenMessageWindow passes the topic in the MDI create structure's lParam. It only decides
      // the column widths here; the list is filled later.
      HTOPIC t = mcs ? (HTOPIC)mcs->lParam : nullptr;
      // Returning -1 makes the creation fail, and OpenMessageWindow then returns 0.
      if (!CreatePanes(h, t)) return -1;
      return 0;
    }
    case WM_SETUPSYSMENU:
      SetupSysMenu(h);
      return 0;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == (IDM_MW_SPLIT & 0xFFF0) && wp == IDM_MW_SPLIT) {
        SendMessage(Child(h, IDC_MW_SPLIT), VSM_TRACK, 0, 0);
        return 0;
      }
      break;
    case WM_SIZE:
      Layout(h);
      break;
    case WM_CTLCOLOR:
      if (HIWORD(lp) == CTLCOLOR_EDIT && (HWND)LOWORD(lp) == Child(h, IDC_MW_TEXT)) {
        static HBRUSH hbrWindow;
        // Made once and kept, because the system goes on using the returned brush after this call.
        if (!hbrWindow) hbrWindow = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        SetBkColor((HDC)wp, GetSysColor(COLOR_WINDOW));
        SetTextColor((HDC)wp, *MsgWndLinks.lpcrMessage);
        return (LRESULT)hbrWindow;
      }
      break;
    case WM_GETMINMAXINFO:
      // Only the minimum height is set here. The default procedure must still run, as MDI children
      // depend on it for their maximised size.
      reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize.y = 160;
      break;
    case WM_VSCROLL:
      // The low word of lp is the scroll position and the high word is the bar's handle, which
      // tells the topic's bar from others.
      if ((HWND)HIWORD(lp) == Child(h, IDC_MW_SCROLL)) {
        ScrollList(h, (int)LOWORD(wp), (int)LOWORD(lp));
        return 0;
      }
      break;
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      int cy = FontHeight(h, Font(MsgWndLinks.lphfontThreadBold, true));
      // Rows are never lower than 16 pixels, the height of the glyphs.
      mi->itemHeight = cy > 16 ? cy : 16;
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wp == IDC_MW_LIST) DrawRow(h, reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_COMMAND:
      return Command(h, wp, lp);
    case WM_MDIACTIVATE:
      // A nonzero wp means this window becomes active. On deactivation hwndMsgWnd is cleared only
      // if it still names this window, so a newer active one is not lost.
      if (wp) {
        hwndMsgWnd = h;
        if (HMSG m = MessageWindowMessage(h)) RaiseEvent(8, (LPARAM)m);
      } else if (hwndMsgWnd == h) {
        hwndMsgWnd = 0;
        RaiseEvent(8, -1);
      }
      UpdateMessageCommands();
      break;
    case WM_SETFOCUS: {
      *MsgWndLinks.lphwndLastMsgWnd = h;
      HWND list = List(h);
      // The frame does not keep the focus: the list gets it, or the text pane when the split hides
      // the list.
      if (list && IsWindowVisible(list))
        SetFocus(list);
      else
        SetFocus(Child(h, IDC_MW_TEXT));
      MSGWNDDATA* d = GetMessageWindowData(h);
      if (hwndConfList && d && d->hTopic) SendMessage(hwndConfList, WM_SELECTTOPIC, 0, (LPARAM)d->hTopic);
      return 0;
    }
    case WM_CLOSE:
      Close(h);
      return 0;
    case WM_DESTROY: {
      MSGWNDDATA* d = GetMessageWindowData(h);
      if (d) {
        *MsgWndLinks.lpnSplitterPos = d->wSplit;
        // Close has cleared hTopic already, so this releases the lock only when the window is
        // destroyed another way.
        if (d->hTopic) ReleaseTopicLock(d->hTopic);
        // Cleared before the memory is freed, so that later messages find no data instead of a
        // dangling pointer.
        SetWindowLongPtr(h, DATA_OFFSET, 0);
        delete d->lpRows;
        FreeMem(d);
      }
      if (hwndMsgWnd == h) {
        hwndMsgWnd = 0;
        UpdateMessageCommands();
      }
      // The last-used link is mended first, because the quote link below copies its value.
      if (*MsgWndLinks.lphwndLastMsgWnd == h) *MsgWndLinks.lphwndLastMsgWnd = NextMessageWindow(h, nullptr);
      if (*MsgWndLinks.lphwndQuoteMsgWnd == h) *MsgWndLinks.lphwndQuoteMsgWnd = *MsgWndLinks.lphwndLastMsgWnd;
      break;
    }
    case WM_TOPICDELETED:
      // The history goes first and for any window, whether or not it shows the deleted topic.
      RemoveHistoryEntries(nullptr, (HTOPIC)lp, nullptr);
      if (InTopic(h, (HTOPIC)lp)) Close(h);
      return 0;
    case WM_CONFDELETED: {
      // A wp of -1 drops the whole history and closes the window, whatever it shows.
      if ((int)(short)wp == -1) {
        ClearMessageHistory();
        Close(h);
        return 0;
      }
      RemoveHistoryEntries((HCONF)lp, nullptr, nullptr);
      MSGWNDDATA* d = GetMessageWindowData(h);
      if (d && d->hTopic && CONFERENCEFROMTOPIC(d->hTopic) == (HCONF)lp) Close(h);
      return 0;
    }
    case WM_SETVIEWMODE:
      Reread(h);
      return 0;
    case WM_MSGDELETED: {
      HMSG m = (HMSG)lp;
      MSGWNDDATA* d = GetMessageWindowData(h);
      // Needs m while it is still valid, as the entries are matched by its topic and number.
      RemoveHistoryEntries(nullptr, nullptr, m);
      if (d && m) {
        if (d->hMsg == m) {
          // The replacement is found while m is still linked to its neighbours: the next message
          // in the view order, or else the one before.
          HMSG n = GETNEXTMSG(d->hTopic, m, ViewMode());
          d->hMsg = n ? n : GETPREVIOUSMSG(m, ViewMode());
        }
        if (TOPICFROMMSG(m) == d->hTopic) RemoveRow(h, m);
        // Posted, so the list is read again after the deletion itself has finished. It also loads
        // the text of the replacement message.
        if (TOPICFROMMSG(m) == d->hTopic && wp) PostMessage(h, WM_SETVIEWMODE, 0, 0);
      }
      return 0;
    }
    case WM_MW_DISPLAYCHANGED:
      if (wp == 4) {
        Layout(h);
        InvalidateRect(h, nullptr, TRUE);
      } else if (wp == 2) {
        SendMessage(Child(h, IDC_MW_TEXT), WM_SETFONT, (WPARAM)Font(MsgWndLinks.lphfontMessage, false), TRUE);
      } else if (wp == 3) {
        int cy = FontHeight(h, Font(MsgWndLinks.lphfontThread, false), true);
        // The list keeps whole rows only, so a new row height calls for a new layout.
        SendMessage(List(h), LB_SETITEMHEIGHT, 0, cy > 16 ? cy : 16);
        Layout(h);
        InvalidateRect(List(h), nullptr, TRUE);
      }
      return 0;
    case WM_MW_HEADERSCHANGED: {
      MSGWNDDATA* d = GetMessageWindowData(h);
      // Headers are stripped only in mail and Usenet topics, so other windows have nothing to show
      // again. FALSE leaves the list's selection alone.
      if (d && d->hTopic && UsesMailColumns(d->hTopic)) ShowMessageText(h, d->hMsg, FALSE);
      return 0;
    }
    case WM_TOPICRESIGNED:
      if (InTopic(h, (HTOPIC)lp)) PostMessage(h, WM_SETVIEWMODE, 0, 0);
      return 0;
    case WM_CONFRESIGNED: {
      MSGWNDDATA* d = GetMessageWindowData(h);
      if (d && d->hTopic && CONFERENCEFROMTOPIC(d->hTopic) == (HCONF)lp) PostMessage(h, WM_SETVIEWMODE, 0, 0);
      return 0;
    }
    case WM_MW_HELPID:
      switch (wp) {
        case IDC_MW_HEADER:
          return 7166;
        case IDC_MW_SPLIT:
          return 7197;
        case IDC_MW_INFOBAR:
          return 7168;
        case IDC_MW_LIST:
          return 7167;
        case IDC_MW_TEXT:
          return 7170;
        default:
          return 0;
      }
    case WM_MW_REPAINT:
      InvalidateRect(h, nullptr, TRUE);
      UpdateWindow(h);
      return 0;
  }
  return CallWindowProc(MsgWndLinks.lpfnDefProc, h, msg, wp, lp);
}

HWND NextMessageWindow(HWND hwnd, HCONF hConf) {
  if (!hwndMDIClient) return 0;
  // Given a window, the search looks only at those behind it and does not wrap; given none, it
  // starts with the front one.
  HWND c = hwnd ? GetWindow(hwnd, GW_HWNDNEXT) : GetWindow(hwndMDIClient, GW_CHILD);
  for (; c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32];
    GetClassName(c, cls, sizeof cls);
    if (lstrcmpi(cls, kClass) != 0) continue;
    if (hConf) {
      MSGWNDDATA* d = GetMessageWindowData(c);
      // A window with no topic belongs to no conference, so it is passed over when one is asked
      // for.
      if (!d || !d->hTopic || CONFERENCEFROMTOPIC(d->hTopic) != hConf) continue;
    }
    return c;
  }
  return 0;
}

void CascadeMessageWindow(const RECT* from, int cxClient, int cyClient, int dx, int dy, RECT* out) {
  int x = from->left + dx, y = from->top + dy;
  int cx = from->right - from->left, cy = from->bottom - from->top;
  // A window that would stick out is made smaller by the step: left 100 and width 700 with a step
  // of 30 in a client 800 wide give left 130 and width 670, ending at 800.
  if (x + cx > cxClient) cx -= dx;
  if (y + cy > cyClient) cy -= dy;
  // Once either side falls under 100 the cascade starts again at the corner, with half the width
  // and two thirds of the height: 400 by 400 in a client of 800 by 600.
  if (cx < 100 || cy < 100) {
    x = y = 0;
    cx = cxClient / 2;
    cy = cyClient - cyClient / 3;
  }
  *out = RECT{x, y, x + cx, y + cy};
}

HWND OpenMessageWindow(HTOPIC hTopic, HMSG hMsg, WORD fNewWindow) {
  HWND last = *MsgWndLinks.lphwndLastMsgWnd;
  // A remembered window that no longer has its data counts as none.
  if (last && !GetMessageWindowData(last)) last = 0;
  HWND h = last;
  BOOL created = FALSE;
  if (!last || fNewWindow) {
    if (!hwndMDIClient || !RegisterMessageWindowClasses(hInst)) return 0;
    const WINPLACEMENT& wp = *MsgWndLinks.lpwpMessageWnd;
    DWORD active = (DWORD)SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
    DWORD state = wp.dwState & WP_MAXIMIZED ? WS_MAXIMIZE : 0;
    // A maximised active child makes the new one maximised too, whatever the saved placement says.
    if (HIWORD(active)) state = WS_MAXIMIZE;
    BOOL placed = wp.cx > 0 && wp.cy > 0;
    int x = placed ? wp.x : CW_USEDEFAULT, y = placed ? wp.y : CW_USEDEFAULT;
    int cx = placed ? wp.cx : CW_USEDEFAULT, cy = placed ? wp.cy : CW_USEDEFAULT;
    if (last) {
      RECT rc, client;
      GetClientRect(hwndMDIClient, &client);
      if (IsIconic(last)) {
        // An icon has no useful size, so the cascade starts from the whole client area.
        rc = client;
      } else {
        GetWindowRect(last, &rc);
        // The window's rectangle is in screen coordinates, while an MDI child is placed in those
        // of the client window.
        ScreenToClient(hwndMDIClient, (POINT*)&rc.left);
        ScreenToClient(hwndMDIClient, (POINT*)&rc.right);
      }
      RECT out;
      CascadeMessageWindow(&rc, client.right, client.bottom,
                           GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXSIZE) + GetSystemMetrics(SM_CXFRAME),
                           GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYSIZE) + GetSystemMetrics(SM_CYFRAME),
                           &out);
      x = out.left, y = out.top, cx = out.right - out.left, cy = out.bottom - out.top;
    }
    MDICREATESTRUCT mcs{kClass,
                        "",
                        hInst,
                        x,
                        y,
                        cx,
                        cy,
                        (DWORD)(state | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_OVERLAPPEDWINDOW),
                        (LPARAM)hTopic};
    // WM_CREATE runs inside this call, so the panes exist when it returns.
    h = (HWND)SendMessage(hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    if (!h) return 0;
    *MsgWndLinks.lphwndLastMsgWnd = h;
    created = TRUE;
  } else {
    if (IsIconic(h)) SendMessage(hwndMDIClient, WM_MDIRESTORE, (WPARAM)h, 0);
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, (WPARAM)h, 0);
    BringWindowToTop(h);
  }
  fCreating = fTopicChanged = created;
  // Fills first, so that SelectIn finds the topic in place and has only the message to deal with.
  FillMessageList(h, hTopic, 0);
  SelectIn(h, hTopic, hMsg, TRUE);
  CentreMessageListItem(h);
  fCreating = fTopicChanged = FALSE;
  // WM_SETFOCUS passes the focus on to the list or the text pane.
  SetFocus(h);
  return h;
}

void FillMessageList(HWND h, HTOPIC t, int top) {
  MSGWNDDATA* d = GetMessageWindowData(h);
  if (!d) return;
  HWND last = *MsgWndLinks.lphwndLastMsgWnd;
  if (last && IsIconic(last) && hwndMDIClient) SendMessage(hwndMDIClient, WM_MDIRESTORE, (WPARAM)last, 0);
  // The window holds a lock on the topic it shows, so a change releases the old one and takes the
  // new one. The old message is dropped, as it belongs to the old topic.
  if (d->hTopic != t) {
    if (d->hTopic) ReleaseTopicLock(d->hTopic);
    fTopicChanged = TRUE;
    d->hTopic = t;
    d->hMsg = nullptr;
    if (t) LOCKTOPIC(t);
  }
  if (hwndConfList && t) SendMessage(hwndConfList, WM_SELECTTOPIC, 0, (LPARAM)t);
  if (!fCreating && t) SetupHeaderBar(Child(h, IDC_MW_HEADER), t);
  HWND list = List(h);
  MSGWNDROWS* r = d->lpRows;
  r->aRows.clear();
  r->lSel = -1;
  r->dwBase = r->dwTop = 0;
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  if (t) {
    HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
    const int order = ViewMode();
    for (HMSG m = GETNEXTMSG(t, nullptr, order); m; m = GETNEXTMSG(t, m, order)) {
      // Roots order starts with the threads closed, the others with them open. This is set before
      // the walk goes on from the root, so that the next step already meets the new state.
      if (fTopicChanged && IsRootMsg(m)) SetMsgExpanded(m, order != MO_ROOTS);
      SetMsgListIndex(m, (WORD)r->aRows.size());  // the row modulo 65536: MessageListRowOf checks
      r->aRows.push_back(m);
    }
    SetCursor(old);
    SetMessageCaption(h, t);
  }
  // Also called without a topic, when it leaves the list empty and the scroll bar disabled.
  ShowRows(h, top);
  InvalidateRect(list, nullptr, FALSE);
  fTopicChanged = FALSE;
}

DWORD PrepareMessageText(LPCSTR p, DWORD n, BOOL fStrip, DWORD* start) {
  DWORD s = 0;
  if (fStrip) {
    // Looks for the first blank line, which ends the headers: in "A: b" CR LF CR LF "text" it is
    // found at 4 and the text starts at 8. Writing i + 3 < n keeps short texts right, as n - 3
    // would wrap below zero. Without a blank line the whole text stays.
    for (DWORD i = 0; i + 3 < n; ++i)
      if (p[i] == '\r' && p[i + 1] == '\n' && p[i + 2] == '\r' && p[i + 3] == '\n') {
        s = i + 4;
        break;
      }
  }
  DWORD len = n - s;
  // The cut comes before the trailing line ends are dropped, so a cut text does not end in them
  // either. At least one byte is left.
  if (len > TEXT_CUT) len = TEXT_CUT;
  while (len > 1 && (p[s + len - 1] == '\r' || p[s + len - 1] == '\n')) --len;
  if (len == 1 && (p[s] == '\r' || p[s] == '\n') && n - s > 1) len = 1;
  *start = s;
  return len;
}

void ShowMessageText(HWND h, HMSG m, BOOL fSelect) {
  MSGWNDDATA* d = GetMessageWindowData(h);
  if (!d) return;
  HWND text = Child(h, IDC_MW_TEXT), list = List(h);
  // Redrawing is off while the text changes, so that the notice set first is not seen when the
  // real text follows.
  SendMessage(text, WM_SETREDRAW, FALSE, 0);
  LPSTR body = m ? GETMSGTEXT(m) : nullptr;
  if (body) {
    DWORD n = GETMSGTEXTLENGTH(m);
    // Put in first as a fallback: it stays in the pane if the copy below cannot be allocated.
    if (n) SetWindowText(text, LoadText(IDS_MW_TOOLARGE));
    HCONF c = CONFERENCEFROMTOPIC(TOPICFROMMSG(m));
    BOOL strip = *MsgWndLinks.lpfStripUsenetHeaders && (IsMailConference(c) || IsUsenetConference(c));
    DWORD s = 0, len = PrepareMessageText(body, n, strip, &s);
    // Kept so that MessageWindowCaret can turn a place in the pane into one in the stored text.
    d->dwTextStart = s;
    auto* shown = static_cast<char*>(AllocMem((WORD)(len + 1 > 0xFFF0 ? 0xFFF0 : len + 1)));
    if (shown) {
      memcpy(shown, body + s, len);
      shown[len] = 0;
      SetWindowText(text, shown);
      FreeMem(shown);
    }
    // The buffer belongs to the message base and goes back once the text has been copied out.
    FREEMSGTEXTBUFFER(body);
    // Posted, so the message is fully shown before the binmail command acts on it.
    if (m->rec.wAttr & MA_BINMAIL) PostMessage(h, WM_COMMAND, 9018, 0);
  } else if (m && GETMSGTEXTLENGTH(m)) {
    d->dwTextStart = 0;
    SetWindowText(text, LoadText(IDS_MW_NOTEXT));
  } else {
    SetWindowText(text, "");
  }
  SendMessage(text, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(text, nullptr, TRUE);
  // Must be set before the bar is repainted, because the bar reads the message from the window.
  d->hMsg = m;
  RepaintInfoBar(h);
  if (m && fSelect) SelectRow(h, MessageListRowOf(h, m));
  // Only the active window takes the focus, so filling one in the background does not pull the
  // user away.
  if (hwndMsgWnd == h && fSelect && IsWindowVisible(list)) SetFocus(list);
  UpdateMessageCommands();
  // Raised last, so that handlers asking for the current message get the new one.
  RaiseEvent(8, (LPARAM)m);
}

BOOL SelectMessage(HTOPIC t, HMSG m, BOOL fSelect) {
  // Acts on the active message window only, and reports FALSE when there is none.
  if (!hwndMsgWnd) return FALSE;
  SelectIn(hwndMsgWnd, t, m, fSelect);
  return TRUE;
}

void CentreMessageListItem(HWND h) {
  MSGWNDROWS* r = RowsOf(h);
  if (!r || !List(h)) return;
  LONG half = ShownRows(h) / 2;
  if (r->lSel < 0 || (LONG)r->dwTop + half == r->lSel) return;
  LONG t = r->lSel - half;
  // With 20 rows shown, row 50 gives top 40. Row 5 would give -5, and then the list stays where it
  // is.
  if (t >= 0) ShowRows(h, t);
}

DWORD MessageListTop(HWND h) {
  MSGWNDROWS* r = RowsOf(h);
  return r ? r->dwTop : 0;
}
LONG MessageListSelection(HWND h) {
  MSGWNDROWS* r = RowsOf(h);
  return r ? r->lSel : -1;
}
DWORD MessageListRows(HWND h) {
  MSGWNDROWS* r = RowsOf(h);
  return r ? (DWORD)r->aRows.size() : 0;
}
HMSG MessageListRowMessage(HWND h, DWORD row) {
  MSGWNDROWS* r = RowsOf(h);
  return r && row < r->aRows.size() ? r->aRows[row] : nullptr;
}
LONG MessageListRowOf(HWND h, HMSG m) {
  MSGWNDROWS* r = RowsOf(h);
  if (!r || !m) return -1;
  // A message stores its row modulo 65536, so each candidate is checked against the pointer. Row
  // 70000 is stored as 4464, and the search tries 4464 and then 70000.
  for (size_t i = GetMsgListIndex(m); i < r->aRows.size(); i += 0x10000)
    if (r->aRows[i] == m) return (LONG)i;
  return -1;
}
// Limited to what a LONG holds, so that a huge row does not turn negative and jump to the top;
// ShowRows then limits it to the topic.
void SetMessageListTop(HWND h, DWORD row) { ShowRows(h, (LONG)(row > 0x7FFFFFFF ? 0x7FFFFFFF : row)); }

void SetMessageCaption(HWND h, HTOPIC t) {
  char sz[200];
  TOPICINFO ti;
  GETTOPICINFO(t, &ti);
  // A local read-only topic reads "conference/topic (L) (R)". snprintf cuts a caption that is too
  // long.
  snprintf(sz, sizeof sz, "%s/%s%s%s%s", GETCONFERENCENAME(CONFERENCEFROMTOPIC(t)), GETTOPICNAME(t),
           ti.wFlags & TF_LOCAL ? " (L)" : "", ti.wFlags & TF_FILES ? " (F)" : "",
           ti.wFlags & TF_READONLY ? " (R)" : "");
  SetWindowText(h, sz);
}

void PushMessageHistory() {
  if (HMSG m = MessageWindowMessage(hwndMsgWnd)) PushHistoryEntry(m);
}

void LayoutMessageWindow(int cx, int cy, WORD wSplit, int cyHeader, int cyInfoText, int cyItem, MSGWNDLAYOUT* l) {
  memset(l, 0, sizeof *l);
  const int cyBar = cyInfoText + 8;
  int y = 0;
  l->fListShown = wSplit != 0;
  if (l->fListShown) {
    int area = (int)(wSplit * 0.01 * cy);
    int cyList = area ? area - cyHeader : 0;
    if (cyList < 0) cyList = 0;
    // With cy 600, a split of 50, a header of 20 and 16-pixel rows, the area is 300. The list gets
    // 280, cut to 272, and the splitter starts at 292.
    if (cyItem > 0) cyList -= cyList % cyItem;  // whole rows
    l->rcHeader = RECT{0, 0, cx, cyHeader};
    l->rcList = RECT{0, cyHeader, cx, cyHeader + cyList};
    y = cyHeader + cyList;
  }
  l->rcSplit = RECT{0, y, cx, y + 4};
  l->rcInfo = RECT{0, y + 4, cx, y + 4 + cyBar + 1};
  // In a window too low for all panes the text pane gets height 0 rather than a negative one.
  l->rcText = RECT{0, y + 4 + cyBar + 1, cx, cy > y + 5 + cyBar ? cy : y + 5 + cyBar};
}

extern "C" BOOL WINAPI GETCURRENTMSG(LPCURMSG lpCur) {
  MSGWNDDATA* d = GetMessageWindowData(hwndMsgWnd);
  if (!d || !lpCur) return FALSE;
  lpCur->hTopic = d->hTopic;
  lpCur->hMsg = d->hMsg;
  // The conference comes from the topic, so it is null when the window shows none.
  lpCur->hConf = d->hTopic ? CONFERENCEFROMTOPIC(d->hTopic) : nullptr;
  return TRUE;
}

extern "C" BOOL WINAPI SETCURRENTMSG(LPCURMSG lpCur) {
  // A call without a topic is ignored but still returns TRUE.
  if (!lpCur || !lpCur->hTopic) return TRUE;
  if (!hwndMsgWnd) {
    HWND h = OpenMessageWindow(lpCur->hTopic, lpCur->hMsg, FALSE);
    if (!h) return TRUE;
    // The steps below work on hwndMsgWnd, so it is set here if opening the window has not made it
    // the active one.
    if (!hwndMsgWnd) hwndMsgWnd = h;
  }
  // Pushed before the selection changes, so the history gets the message being left.
  PushMessageHistory();
  SelectMessage(lpCur->hTopic, lpCur->hMsg, TRUE);
  CentreMessageListItem(hwndMsgWnd);
  return TRUE;
}
