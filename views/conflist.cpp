/*
 * Runs the MDI child window that lists conferences and, under each expanded one, its topics in an
 * owner-drawn list box. Each row carries a heap-allocated CONFLISTITEM that the list owns and a
 * pointer to a message base node that it does not. RefillConfList rebuilds the rows from the
 * lpFirstConf chain, while ExpandConfRow and CollapseConfRow insert or remove topic rows in place.
 * Buttons, menu items and the keys caught by the subclassed list meet in ConfListCommand, whose
 * handlers change the message base and then refill. Window messages report changes made elsewhere,
 * and they too end in a refill, a row repaint or a new selection.
 */
#include "views/conflist.h"

#include "views/basedlg.h"
#include <cctype>
#include <cstdio>
#include <cstring>

#include "msgbase/alloc.h"
#include "msgbase/delete.h"
#include "msgbase/drawing.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "res/conflist.h"
#include "views/addrbookui.h"
#include "views/listicons.h"
#include "views/purgedlg.h"
#include "views/topicdlg.h"

WINPLACEMENT wpConfListWnd;
// While set, Follow opens the conference it moves to and closes those it had opened itself.
BOOL fAutoExpand = TRUE;
// Bold is for conference rows and also sets the row height; a zero handle leaves the device
// context's own font in use.
HFONT hfontConfList, hfontConfListBold;
COLORREF crConfListUnread = RGB(255, 0, 0), crResignedTopic = RGB(128, 128, 128), crIgnoredTopic = RGB(0, 0, 128);
HWND(FAR* lpfnMsgWndOpenMessageWindow)(HTOPIC, HMSG, BOOL);
HTOPIC(FAR* lpfnMsgWndCurrentTopic)();
// A null pointer counts as "not closing". Once it reports TRUE, WM_CLOSE really destroys the
// window and moves are no longer recorded.
BOOL(FAR* lpfnFrameClosing)();

namespace {

// The conference record's flag for a conference whose topics the list shows.
constexpr WORD kTopicsShown = 0x0001;

constexpr int TYPEAHEAD_MAX = 20;
// The extra byte is for the terminator, so nTyped runs from 0 to TYPEAHEAD_MAX. ListProc,
// TypeAhead, Follow and RefillConfList share this buffer and clear it when the typed prefix no
// longer belongs to the selection.
char szTyped[TYPEAHEAD_MAX + 1];
int nTyped;
WNDPROC lpfnListProc;
// Where moves and sizes are recorded; OpenConfListWindow redirects it when its caller passes a
// placement.
WINPLACEMENT* lpwpPlacement = &wpConfListWnd;
const char kClass[] = "tvx_conflist";

void ResetTyped() {
  nTyped = 0;
  szTyped[0] = 0;
}

HWND List(HWND hwnd) { return GetDlgItem(hwnd, IDC_CL_LIST); }
int Count(HWND hList) { return int(SendMessage(hList, LB_GETCOUNT, 0, 0)); }
int Selected(HWND hList) {
  LRESULT i = SendMessage(hList, LB_GETCURSEL, 0, 0);
  return i == LB_ERR ? -1 : int(i);
}
// The high bit means the key is down; the low bit is only the toggle state.
BOOL Ctrl() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// wKind decides which type the untyped hNode is cast to, so the two must be set together, as
// AddRow does.
HCONF ConfOf(const CONFLISTITEM* p) {
  return p->wKind == CLK_TOPIC ? static_cast<HTOPIC>(p->hNode)->hConf : static_cast<HCONF>(p->hNode);
}
LPCSTR NameOf(const CONFLISTITEM* p) {
  return p->wKind == CLK_TOPIC ? static_cast<HTOPIC>(p->hNode)->rec.szName : static_cast<HCONF>(p->hNode)->rec.szName;
}

// Compares addresses only. A topic whose conference is collapsed has no row, so the answer for it
// is -1.
int RowOfNode(HWND hList, LPVOID node) {
  int n = Count(hList);
  for (int i = 0; i < n; ++i)
    if (CONFLISTITEM* p = ConfListItem(hList, i); p && p->hNode == node) return i;
  return -1;
}

// Counts whole rows: a client height of 100 with rows of 16 gives 6. A height of zero or LB_ERR
// gives 1 and so avoids a bad division.
int VisibleRows(HWND hList) {
  RECT rc;
  GetClientRect(hList, &rc);
  int h = int(SendMessage(hList, LB_GETITEMHEIGHT, 0, 0));
  return h > 0 ? (rc.bottom - rc.top) / h : 1;
}

// The items are freed before the reset, because LB_RESETCONTENT drops the pointers without
// releasing what they point to.
void FreeRows(HWND hList) {
  int n = Count(hList);
  for (int i = 0; i < n; ++i)
    if (CONFLISTITEM* p = ConfListItem(hList, i)) FreeMem(p);
  SendMessage(hList, LB_RESETCONTENT, 0, 0);
}

// A row for the node at nAt (-1: appended); its index, or -1 when it could not be had.
int AddRow(HWND hList, LPVOID node, WORD wKind, BYTE bFlags, int nAt) {
  auto* p = static_cast<CONFLISTITEM*>(AllocMem(sizeof(CONFLISTITEM)));
  if (!p) return -1;
  p->hNode = node;
  p->wKind = wKind;
  p->bFlags = bFlags;
  // The pointer takes the place of the string and becomes the row's item data, which ConfListItem
  // reads back. The list owns the item only once this succeeds.
  LRESULT r = nAt < 0 ? SendMessage(hList, LB_ADDSTRING, 0, LPARAM(p))
                      : SendMessage(hList, LB_INSERTSTRING, WPARAM(nAt), LPARAM(p));
  if (r == LB_ERR || r == LB_ERRSPACE) {
    FreeMem(p);
    return -1;
  }
  return int(r);
}

// Close and Help are left out, as they make sense with an empty list too.
void EnableButtons(HWND hwnd, BOOL fEnable) {
  for (int id : {IDC_CL_MOVEUP, IDC_CL_MOVEDOWN, IDC_CL_RESIGN, IDC_CL_DELETE, IDC_CL_SETTINGS, IDC_CL_OPEN})
    EnableWindow(GetDlgItem(hwnd, id), fEnable);
}

// Selects a row and puts it in the middle of the visible rows.
void SelectCentred(HWND hList, int nRow) {
  // With 9 visible rows, row 20 gives a top of 16, leaving four rows above and four below. Rows
  // near the start would give a negative top, which is raised to 0.
  int top = nRow - VisibleRows(hList) / 2;
  SendMessage(hList, LB_SETCURSEL, WPARAM(nRow), 0);
  SendMessage(hList, LB_SETTOPINDEX, WPARAM(top < 0 ? 0 : top), 0);
}

int NodeTop(HWND hwnd) { return int(SendMessage(List(hwnd), LB_GETTOPINDEX, 0, 0)); }

LPVOID SelectedNode(HWND hwnd) {
  CONFLISTITEM* p = ConfListItem(List(hwnd), Selected(List(hwnd)));
  return p ? p->hNode : nullptr;
}

// The top row is read while the old rows still exist. Mode 0 keeps each conference's stored
// expansion, and node is only compared, never followed, so a node that is gone just selects the
// first row.
void Refill(HWND hwnd, LPVOID node) { RefillConfList(hwnd, node, 0, NodeTop(hwnd), TRUE); }

// ---------------------------------------------------------------- type-ahead

// The next row from nStart on (wrapping) whose name begins with what was typed.
int SearchTyped(HWND hList, int nStart) {
  int n = Count(hList);
  if (n <= 0 || !nTyped) return -1;
  // Searching on from the last row passes n as the start, which wraps to 0 here.
  if (nStart < 0 || nStart >= n) nStart = 0;
  for (int k = 0; k < n; ++k) {
    // With 5 rows and a start of 3 the order is 3, 4, 0, 1, 2, so the start row itself is tried
    // first and each row once.
    int i = (nStart + k) % n;
    CONFLISTITEM* p = ConfListItem(hList, i);
    if (p && strncasecmp(NameOf(p), szTyped, size_t(nTyped)) == 0) return i;
  }
  return -1;
}

// Answers WM_CHARTOITEM: -2 tells the list box that the key has been dealt with, -1 asks for its
// default action. Typed characters extend the prefix; a space or control character looks for the
// next match of the same prefix.
LRESULT TypeAhead(HWND hList, UINT ch) {
  // The keypad's plus and minus already act as expand and collapse in ListProc, so their
  // characters must not start a search.
  if (ch == '+' || ch == '-') return -2;
  BOOL blank = ch == ' ' || ch < 32;
  // The range test comes first because isalnum and ispunct are defined only for values up to 255.
  if (ch > 255 || (!blank && !isalnum(int(ch)) && !ispunct(int(ch)))) {
    ResetTyped();
    return -1;
  }
  int sel = Selected(hList);
  int start;
  if (blank) {
    if (!nTyped) return -1;
    // Starts past the selection; starting on it would find the same row again.
    start = sel + 1;
  } else {
    // A full buffer swallows the key and keeps both the prefix and the selection.
    if (nTyped >= TYPEAHEAD_MAX) return -2;
    szTyped[nTyped++] = char(ch);
    szTyped[nTyped] = 0;
    // The selected row is tried first, so a longer prefix that still fits stays put: "m" and then
    // "ma" both remain on "mail".
    start = sel < 0 ? 0 : sel;
  }
  int found = SearchTyped(hList, start);
  if (found < 0) {
    // After a miss the selection stays, and the next character starts a new prefix.
    ResetTyped();
    return -2;
  }
  SelectCentred(hList, found);
  // LB_SETCURSEL sends no notification, so the parent is told by hand as if the user had moved the
  // selection.
  SendMessage(GetParent(hList), WM_COMMAND, IDC_CL_LIST, MAKELPARAM(hList, LBN_SELCHANGE));
  return -2;
}

// Subclass procedure for the list box. It turns some keys into commands and clears the type-ahead
// buffer, then passes what it did not consume to the original procedure. Commands are posted, not
// sent, so one that rebuilds the list runs after the key message is finished.
LRESULT CALLBACK ListProc(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = GetParent(hList);
  switch (uMsg) {
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_DELETE:
          PostMessage(hwnd, WM_COMMAND, IDC_CL_DELETE, 0);
          return 0;
        case VK_ADD:
          PostMessage(hwnd, WM_COMMAND, Ctrl() ? IDM_CL_EXPANDALL : IDM_CL_EXPAND, 0);
          return 0;
        case VK_SUBTRACT:
          PostMessage(hwnd, WM_COMMAND, Ctrl() ? IDM_CL_COLLAPSEALL : IDM_CL_COLLAPSE, 0);
          return 0;
        // Shift types nothing by itself, so the default case would empty the buffer in the middle
        // of a name with a capital letter.
        case VK_SHIFT:
          break;
        default:
          // Only a key that types nothing empties the buffer: the "." of a name is typed too.
          if (!MapVirtualKey(UINT(wParam), 2)) ResetTyped();
      }
      break;
    case WM_SYSKEYDOWN:
      // Alt+Enter arrives as a system key, which is why it is not among the keys above.
      if (wParam == VK_RETURN) {
        PostMessage(hwnd, WM_COMMAND, IDC_CL_SETTINGS, 0);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      ResetTyped();
      break;
  }
  return CallWindowProc(lpfnListProc, hList, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- drawing

void DrawText1(HDC hdc, int x, int y, LPCSTR s, COLORREF cr) {
  SetTextColor(hdc, cr);
  TextOut(hdc, x, y, s, lstrlen(s));
}

// Paints one row: background, icon or tree lines, name, counts and finally the focus rectangle.
// The font is selected before anything is measured, since the vertical centring, the cut and the
// focus rectangle all use the measured size.
void DrawRow(HWND hwnd, const DRAWITEMSTRUCT FAR* d) {
  // An item number of -1 is what an empty list sends when it gets the focus.
  if (d->itemID == UINT(-1)) return;
  auto* p = reinterpret_cast<CONFLISTITEM*>(d->itemData);
  if (!p) return;
  HDC hdc = d->hDC;
  RECT rc = d->rcItem;
  HFONT font = p->wKind == CLK_CONF ? hfontConfListBold : hfontConfList;
  HFONT old = font ? HFONT(SelectObject(hdc, font)) : HFONT(0);
  LPCSTR name = NameOf(p);
  SIZE sz{};
  GetTextExtentPoint(hdc, name, lstrlen(name), &sz);
  int xName = p->wKind == CLK_TOPIC ? 24 : 20;
  // DrawFocusRect inverts pixels, so the same call both shows and removes the rectangle. Only that
  // is needed for a pure focus change; repainting the row would upset the pairing.
  if (d->itemAction == ODA_FOCUS) {
    // A topic's rectangle starts at its name, 24 pixels in. A conference's starts at the left edge
    // and covers the icon, whose name begins at 20.
    RECT f{p->wKind == CLK_TOPIC ? rc.left + 24 : rc.left, rc.top,
           p->wKind == CLK_TOPIC ? rc.left + 24 + sz.cx : rc.left + sz.cx + 20, rc.bottom};
    DrawFocusRect(hdc, &f);
    if (old) SelectObject(hdc, old);
    return;
  }
  BOOL sel = (d->itemState & ODS_SELECTED) != 0;
  COLORREF back = GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  COLORREF text = GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  HBRUSH br = CreateSolidBrush(back);
  FillRect(hdc, &rc, br);
  DeleteObject(br);
  SetBkColor(hdc, back);
  SetBkMode(hdc, TRANSPARENT);
  int y = rc.top + ((rc.bottom - rc.top) - sz.cy) / 2;
  int mid = (rc.top + rc.bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  HPEN oldPen = HPEN(SelectObject(hdc, pen));
  char counts[40];
  if (p->wKind == CLK_CONF) {
    HCONF c = static_cast<HCONF>(p->hNode);
    DrawListIcon(hdc, rc.left + 2, rc.top + (rc.bottom - rc.top - 16) / 2,
                 p->bFlags & CLF_EXPANDED ? LIC_OPENBOX : LIC_CLOSEDBOX);
    DrawText1(hdc, rc.left + xName, y, name, text);
    // A collapsed conference shows its totals; when expanded, its topics' rows carry their own
    // counts.
    if (!(p->bFlags & CLF_EXPANDED)) {
      snprintf(counts, sizeof counts, "%lu/%lu", (unsigned long)c->dwUnread, (unsigned long)c->dwMsgs);
      DrawText1(hdc, rc.right - 78, y, counts, c->dwUnread && !sel ? crConfListUnread : text);
    }
  } else {
    HTOPIC t = static_cast<HTOPIC>(p->hNode);
    COLORREF tc = text;
    // The selection colour wins over both states so that the text stays readable on the highlight,
    // and resigned wins over ignored.
    if (!sel && (t->rec.wFlags & TF_RESIGNED))
      tc = crResignedTopic;
    else if (!sel && (t->rec.wFlags & TF_NOUNREAD))
      tc = crIgnoredTopic;
    // The vertical tree line runs through to the next row only if that is a topic too; under the
    // last topic it stops at the middle. Past the end of the list, next is null.
    CONFLISTITEM* next = ConfListItem(d->hwndItem, int(d->itemID) + 1);
    MoveTo(hdc, rc.left + 8, rc.top);
    LineTo(hdc, rc.left + 8, next && next->wKind == CLK_TOPIC ? rc.bottom : mid);
    MoveTo(hdc, rc.left + 8, mid);
    LineTo(hdc, rc.left + 23, mid);
    // The last 104 pixels are the column for the mark, at 2, and the counts, at 28, so names must
    // end before it.
    int end = rc.right - 104;
    char cut[100];
    lstrcpyn(cut, name, sizeof cut);
    int len = lstrlen(cut);
    if (rc.left + xName + sz.cx > end) {
      // Cut so that the name and "..." end before the column.
      while (len > 0) {
        cut[len] = 0;
        // Room for the 99 characters cut can hold, the three dots and the terminator.
        char probe[104];
        snprintf(probe, sizeof probe, "%s...", cut);
        SIZE s2{};
        GetTextExtentPoint(hdc, probe, lstrlen(probe), &s2);
        if (rc.left + xName + s2.cx <= end) break;
        --len;
      }
      cut[len] = 0;
      strncat(cut, "...", sizeof cut - strlen(cut) - 1);
    }
    DrawText1(hdc, rc.left + xName, y, cut, tc);
    LPCSTR mark = (t->rec.wFlags & TF_LOCAL) ? "(L)" : (t->rec.wFlags & TF_FILES) ? "(F)" : "";
    DrawText1(hdc, end + 2, y, mark, tc);
    snprintf(counts, sizeof counts, "%lu/%lu", (unsigned long)t->rec.dwUnread, (unsigned long)t->rec.dwMsgs);
    DrawText1(hdc, end + 28, y, counts, t->rec.dwUnread && !sel ? crConfListUnread : text);
  }
  // The old pen goes back first, because a pen must not be deleted while it is selected into a
  // device context.
  SelectObject(hdc, oldPen);
  DeleteObject(pen);
  if (old) SelectObject(hdc, old);
  // Drawn last: the inverted rectangle would be lost under the background fill.
  if (d->itemState & ODS_FOCUS) {
    RECT f{p->wKind == CLK_TOPIC ? rc.left + 24 : rc.left, rc.top,
           p->wKind == CLK_TOPIC ? rc.left + 24 + sz.cx : rc.left + sz.cx + 20, rc.bottom};
    DrawFocusRect(hdc, &f);
  }
}

// Marks a drop target by drawing straight on the list, outside painting. With fOff the same frame
// is drawn in the row's background colour to remove it, so font and measurements must match
// between the two calls.
void DropFrame(HWND hwnd, int nRow, BOOL fOff) {
  HWND hList = List(hwnd);
  CONFLISTITEM* p = ConfListItem(hList, nRow);
  RECT rc;
  if (!p || SendMessage(hList, LB_GETITEMRECT, WPARAM(nRow), LPARAM(&rc)) == LB_ERR) return;
  HDC hdc = GetDC(hList);
  HFONT old = HFONT(SelectObject(hdc, p->wKind == CLK_CONF ? hfontConfListBold : hfontConfList));
  SIZE sz{};
  LPCSTR name = NameOf(p);
  GetTextExtentPoint(hdc, name, lstrlen(name), &sz);
  RECT f{p->wKind == CLK_TOPIC ? 24 : 0, rc.top, p->wKind == CLK_TOPIC ? 24 + sz.cx : sz.cx + 20, rc.bottom};
  COLORREF cr = !fOff ? RGB(0, 0, 0) : GetSysColor(nRow == Selected(hList) ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  HBRUSH br = CreateSolidBrush(cr);
  FrameRect(hdc, &f, br);
  DeleteObject(br);
  if (old) SelectObject(hdc, old);
  ReleaseDC(hList, hdc);
}

// ---------------------------------------------------------------- following the message window

void Follow(HWND hwnd, LPVOID node) {
  if (!node) return;
  HWND hList = List(hwnd);
  HCONF target = IsTopicNode(node) ? static_cast<HTOPIC>(node)->hConf : static_cast<HCONF>(node);
  int before = Selected(hList);
  SendMessage(hList, WM_SETREDRAW, FALSE, 0);
  // The count is read anew on each pass because collapsing a conference removes the rows after it.
  for (int i = 0; i < Count(hList); ++i) {
    CONFLISTITEM* p = ConfListItem(hList, i);
    if (!p || p->wKind != CLK_CONF) continue;
    HCONF c = static_cast<HCONF>(p->hNode);
    if (c != target && (p->bFlags & CLF_AUTO) && fAutoExpand) CollapseConfRow(hwnd, i);
  }
  // Looked up only after the collapsing, which may have moved the row up.
  int confRow = RowOfNode(hList, target);
  int row = -1;
  if (confRow >= 0) {
    CONFLISTITEM* p = ConfListItem(hList, confRow);
    if (!(p->bFlags & CLF_EXPANDED) && fAutoExpand) ExpandConfRow(hwnd, confRow, TRUE);
    // A topic has no row while its conference stays collapsed, as with auto-expand off; the
    // conference's row then stands in for it.
    row = IsTopicNode(node) ? RowOfNode(hList, node) : -1;
    if (row < 0) row = confRow;
  }
  if (row >= 0) {
    int top = int(SendMessage(hList, LB_GETTOPINDEX, 0, 0));
    // If the conference heading has scrolled off above its topic, it becomes the top row;
    // otherwise the target is centred.
    if (row != confRow && confRow < top)
      SendMessage(hList, LB_SETTOPINDEX, WPARAM(confRow), 0);
    else {
      int t = row - VisibleRows(hList) / 2;
      SendMessage(hList, LB_SETTOPINDEX, WPARAM(t < 0 ? 0 : t), 0);
    }
    if (row != before) {
      SendMessage(hList, LB_SETCURSEL, WPARAM(row), 0);
      ResetTyped();
    }
  }
  SendMessage(hList, WM_SETREDRAW, TRUE, 0);
  if (row != before) {
    InvalidateRect(hList, nullptr, TRUE);
    UpdateWindow(hList);
  }
}

// ---------------------------------------------------------------- commands

void Open(HWND hwnd, BOOL fNew) {
  LPVOID node = SelectedNode(hwnd);
  if (!node) return;
  HTOPIC t = IsTopicNode(node) ? static_cast<HTOPIC>(node) : static_cast<HCONF>(node)->lpFirstTopic;
  if (!t || !lpfnMsgWndOpenMessageWindow) return;
  LOCKTOPIC(t);
  HMSG m = nullptr;
  if (t->rec.dwUnread) {
    CURMSG cur{t->hConf, t, nullptr};
    // The search may run on into another topic, and a message found there must not be opened under
    // this one.
    if (GETNEXTUNREADMSG(&cur, MO_REFERENCE) && cur.hTopic == t) m = cur.hMsg;
  }
  if (!m) {
    m = GETLASTMSG(t, MO_REFERENCE);
    if (m) m = GETROOTMSG(m, TRUE);
  }
  lpfnMsgWndOpenMessageWindow(t, m, fNew);
  UNLOCKTOPIC(t);
}

// Every message of the topic marked read, in number order; 1 when one was.
BOOL MarkAllRead(HTOPIC t) {
  if (!t->rec.dwUnread) return FALSE;
  LOCKTOPIC(t);
  BOOL any = FALSE;
  if (LoadTopicMsgs(t, FALSE))
    for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum)
      if (!ISREAD(m)) any |= MARKMSGREAD(m, TRUE) || TRUE;
  UNLOCKTOPIC(t);
  return any;
}

// a and b fill the string placeholders of the loaded text; null becomes an empty string, and text
// beyond 399 characters is cut off.
int Box(HWND hwnd, int nHelp, UINT uStyle, UINT uText, LPCSTR a = nullptr, LPCSTR b = nullptr) {
  char text[400];
  snprintf(text, sizeof text, LoadText(uText), a ? a : "", b ? b : "");
  return ShowMessageBox(hwnd, nHelp, text, uStyle);
}

}  // namespace

// Queues a resignation and then flags the topics. node must be a topic when fTopic is set and a
// conference otherwise. fInteractive only silences the refusals; the question whether to resign is
// asked either way. TRUE means that the object was queued.
BOOL QueueResign(HWND hwnd, LPCSTR lpszName, LPVOID node, BOOL fNews, BOOL fTopic, BOOL fInteractive) {
  BYTE rec[OBJ_MAX_SIZE] = {};
  if (fNews)
    BuildNewsgroupObject(reinterpret_cast<NEWSGROUPOBJ*>(rec), OBJ_RESIGNNEWS, lpszName);
  else
    BuildConfNameObject(reinterpret_cast<CONFNAMEOBJ*>(rec), OBJ_RESIGN, lpszName);
  if (FINDOBJECT(rec)) {
    if (fInteractive)
      Box(hwnd, 409, MB_OK | MB_ICONEXCLAMATION, fNews ? IDS_CL_NEWSQUEUED : IDS_CL_CONFQUEUED, lpszName);
    return FALSE;
  }
  // Answering No leaves the setting off but does not stop the resignation.
  if (fNews && !GetPrivateProfileInt("Settings", "usenet", 0, szIniFile)) {
    if (Box(hwnd, 546, MB_YESNO | MB_ICONQUESTION, IDS_CL_ENABLEUSENET) == IDYES)
      WritePrivateProfileString("Settings", "usenet", "1", szIniFile);
  }
  BOOL resigned =
      fTopic ? (static_cast<HTOPIC>(node)->rec.wFlags & TF_RESIGNED) != 0 : AllTopicsResigned(static_cast<HCONF>(node));
  if (resigned) {
    if (fInteractive) Box(hwnd, 544, MB_OK | MB_ICONEXCLAMATION, IDS_CL_RESIGNED, lpszName);
    return FALSE;
  }
  UINT q = fNews ? IDS_CL_RESIGNNEWS : fTopic ? IDS_CL_RESIGNTOPIC : IDS_CL_RESIGNCONF;
  if (Box(hwnd, 410, MB_YESNO | MB_ICONQUESTION, q, lpszName) != IDYES) return FALSE;
  // Flags are set only after the object is queued, so a failure here leaves the topics as they
  // were.
  if (!PUTOBJECT(nullptr, rec, nullptr)) return FALSE;
  BOOL marked = FALSE;
  if (fTopic) {
    HTOPIC t = static_cast<HTOPIC>(node);
    if (t->rec.dwUnread && Box(hwnd, 500, MB_YESNO | MB_ICONQUESTION, IDS_CL_TOPICUNREAD) == IDYES)
      marked = MarkAllRead(t);
    SETTOPICFLAGS(t, TF_RESIGNED, TRUE);
  } else {
    HCONF c = static_cast<HCONF>(node);
    // Zero means not asked yet. The question comes at the first topic with unread messages and its
    // answer serves the rest; every topic is flagged as resigned whatever the answer.
    int answer = 0;
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
      if (t->rec.dwUnread && !answer) answer = Box(hwnd, 500, MB_YESNO | MB_ICONQUESTION, IDS_CL_CONFUNREAD);
      if (answer == IDYES) marked |= MarkAllRead(t);
      SETTOPICFLAGS(t, TF_RESIGNED, TRUE);
    }
  }
  // Sent once after all topics, not for each one.
  if (marked && hwndFrame) SendMessage(hwndFrame, WM_UPDATEUNREAD, 0, 0);
  return TRUE;
}

namespace {

void Resign(HWND hwnd) {
  HWND hList = List(hwnd);
  int row = Selected(hList);
  CONFLISTITEM* p = ConfListItem(hList, row);
  if (!p) return;
  // Copied out first, so that nothing below depends on the row's item, which a refill frees.
  LPVOID node = p->hNode;
  WORD kind = p->wKind;
  if (!ResignConference(hwnd, row, TRUE)) return;
  BroadcastToMdiChildren(kind == CLK_TOPIC ? WM_TOPICRESIGNED : WM_CONFRESIGNED, 0, LPARAM(node));
  Refill(hwnd, node);
}

void Delete(HWND hwnd) {
  HWND hList = List(hwnd);
  int row = Selected(hList);
  CONFLISTITEM* p = ConfListItem(hList, row);
  if (!p) return;
  // Offers to resign before deleting. The result is ignored, because local or mail entries cannot
  // be resigned but may still be deleted.
  ResignConference(hwnd, row, FALSE);
  BOOL deleted = FALSE;
  // The row to select afterwards is chosen before the deletion, while the node's links can still
  // be read: the next neighbour, or else the previous one.
  LPVOID next = nullptr;
  if (p->wKind == CLK_TOPIC) {
    HTOPIC t = static_cast<HTOPIC>(p->hNode);
    if (Box(hwnd, 412, MB_YESNO | MB_ICONQUESTION, IDS_CL_DELTOPIC, t->hConf->rec.szName, t->rec.szName) == IDYES) {
      next = t->lpNext ? static_cast<LPVOID>(t->lpNext) : static_cast<LPVOID>(t->lpPrev);
      // The conference goes with its only topic: select the one after it.
      if (!next) next = t->hConf->lpNext ? t->hConf->lpNext : t->hConf->lpPrev;
      deleted = DELETETOPIC(t);
    }
  } else {
    HCONF c = static_cast<HCONF>(p->hNode);
    if (Box(hwnd, 411, MB_YESNO | MB_ICONQUESTION, IDS_CL_DELCONF, c->rec.szName) == IDYES) {
      next = c->lpNext ? c->lpNext : c->lpPrev;
      deleted = DELETECONFERENCE(c);
    }
  }
  if (deleted) Refill(hwnd, next);
  if (hwndFrame) SendMessage(hwndFrame, WM_UPDATEUNREAD, 0, 0);
}

void Move(HWND hwnd, int nDir) {
  LPVOID node = SelectedNode(hwnd);
  if (!node) return;
  // Ctrl asks for 32767 places instead of one; a negative number moves up.
  int places = nDir * (Ctrl() ? 32767 : 1);
  BOOL moved = IsTopicNode(node) ? MoveTopic(static_cast<HTOPIC>(node), places)
                                 : MoveConference(static_cast<HCONF>(node), places);
  if (moved) Refill(hwnd, node);
}

void Settings(HWND hwnd) {
  HWND hList = List(hwnd);
  int row = Selected(hList);
  CONFLISTITEM* p = ConfListItem(hList, row);
  if (!p) return;
  LPVOID node = p->hNode;
  WORD kind = p->wKind;
  if (!SettingsCommand(hwnd, node)) return;
  // A conference's settings can affect more than its own row, so the list is rebuilt; for a topic,
  // repainting its row is enough.
  if (kind == CLK_CONF) {
    Refill(hwnd, node);
  } else {
    RECT rc;
    if (SendMessage(hList, LB_GETITEMRECT, WPARAM(row), LPARAM(&rc)) != LB_ERR) InvalidateRect(hList, &rc, FALSE);
  }
}

// Works on the conference of the selected row, so it can be used from one of its topics as well.
void ExpandSelected(HWND hwnd, BOOL fExpand) {
  HWND hList = List(hwnd);
  CONFLISTITEM* p = ConfListItem(hList, Selected(hList));
  if (!p) return;
  int row = RowOfNode(hList, ConfOf(p));
  if (fExpand)
    ExpandConfRow(hwnd, row, FALSE);
  else {
    CollapseConfRow(hwnd, row);
    // The selected row may have been a topic that has just been removed, so the selection is put
    // on the conference.
    SendMessage(hList, LB_SETCURSEL, WPARAM(row), 0);
  }
}

// Switching the option on moves the conference named "mail" up at once; switching it off leaves
// the order alone.
void MailFirst(HWND hwnd) {
  fMailFirst = !fMailFirst;
  if (!fMailFirst) return;
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    if (lstrcmpi(c->rec.szName, "mail") == 0) {
      if (MoveConference(c, -32767)) Refill(hwnd, c);
      return;
    }
}

void RecordPlacement(HWND hwnd) { RecordWindowPlacement(hwnd, lpwpPlacement); }

}  // namespace

// Gives null for a negative row, a row past the end or a row without data. Callers rely on this
// when they pass Selected's -1 or look one row beyond the last.
CONFLISTITEM FAR* ConfListItem(HWND hList, int nRow) {
  if (!hList || nRow < 0) return nullptr;
  LRESULT d = SendMessage(hList, LB_GETITEMDATA, WPARAM(nRow), 0);
  return d == LB_ERR || d == 0 ? nullptr : reinterpret_cast<CONFLISTITEM*>(d);
}

// A conference without topics counts as resigned, so QueueResign turns it down.
BOOL AllTopicsResigned(HCONF c) {
  for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext)
    if (!(t->rec.wFlags & TF_RESIGNED)) return FALSE;
  return TRUE;
}

// Turns down what cannot be resigned, then works out the name to send and leaves the rest to
// QueueResign. With fInteractive FALSE a refusal shows no box.
BOOL ResignConference(HWND hwnd, int nRow, BOOL fInteractive) {
  CONFLISTITEM* p = ConfListItem(List(hwnd), nRow);
  if (!p) return FALSE;
  UINT ex = MB_OK | MB_ICONEXCLAMATION;
  if (p->wKind == CLK_TOPIC) {
    HTOPIC t = static_cast<HTOPIC>(p->hNode);
    if (IsMailConference(t->hConf)) {
      if (fInteractive) Box(hwnd, 490, ex, IDS_CL_NOMAIL);
      return FALSE;
    }
    if (t->rec.wFlags & TF_LOCAL) {
      if (fInteractive) Box(hwnd, 547, ex, IDS_CL_NOLOCAL);
      return FALSE;
    }
    // A newsgroup goes by its topic name alone; other topics are named "conference/topic", so
    // topic "chat" in "games" becomes "games/chat".
    if (IsUsenetConference(t->hConf)) return QueueResign(hwnd, t->rec.szName, t, TRUE, TRUE, fInteractive);
    char name[200];
    snprintf(name, sizeof name, "%s/%s", t->hConf->rec.szName, t->rec.szName);
    return QueueResign(hwnd, name, t, FALSE, TRUE, fInteractive);
  }
  HCONF c = static_cast<HCONF>(p->hNode);
  if (strcmp(c->rec.szName, "mail") == 0) {
    if (fInteractive) Box(hwnd, 543, ex, IDS_CL_NOMAIL);
    return FALSE;
  }
  // This conference cannot be resigned as a whole; its topics are resigned one by one as
  // newsgroups.
  if (strcmp(c->rec.szName, "UseNet") == 0) {
    if (fInteractive) Box(hwnd, 490, ex, IDS_CL_NOUSENET);
    return FALSE;
  }
  if (AllTopicsLocal(c)) {
    if (fInteractive) Box(hwnd, 547, ex, IDS_CL_NOLOCAL);
    return FALSE;
  }
  return QueueResign(hwnd, c->rec.szName, c, FALSE, FALSE, fInteractive);
}

// Rebuilds the list of any window that has an IDC_CL_LIST control. fMain adds what belongs to the
// main window: stored expansion and button states. Returns the row of the selected node's
// conference, even when a topic is selected, and 0 for an empty list.
int RefillConfList(HWND hwnd, LPVOID lpSelect, int nMode, int nTop, BOOL fMain) {
  HWND hList = List(hwnd);
  SendMessage(hList, WM_SETREDRAW, FALSE, 0);
  FreeRows(hList);
  int sel = -1, result = -1;
  BOOL full = FALSE;
  for (HCONF c = lpFirstConf; c && !full; c = c->lpNext) {
    // With at most one topic, the mail conference would be an empty heading once "messages" is
    // left out below, so it is skipped altogether.
    if ((nMode & RCL_NOMAILMSGS) && IsMailConference(c) && c->lpFirstTopic == c->lpLastTopic) continue;
    int confRow = AddRow(hList, c, CLK_CONF, 0, -1);
    if (confRow < 0) break;
    if (c == lpSelect) sel = result = confRow;
    BOOL expand;
    // The low two bits of nMode can force all conferences open or shut; otherwise the stored state
    // decides, or RCL_COLLAPSED for other windows.
    if (fMain && (nMode & 3) == RCL_ALLEXPANDED)
      expand = TRUE;
    else if (fMain && (nMode & 3) == RCL_ALLCOLLAPSED)
      expand = FALSE;
    else
      expand = !(nMode & RCL_COLLAPSED) && (!fMain || TestConferenceExpanded(c, kTopicsShown));
    CONFLISTITEM* p = ConfListItem(hList, confRow);
    // This writes no CLF_AUTO, so a conference that was opened automatically counts as opened by
    // the user after a refill, and Follow leaves it open.
    p->bFlags = expand ? CLF_EXPANDED : 0;
    if (fMain) SetConferenceExpanded(c, kTopicsShown, expand);
    if (!expand) continue;
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
      if ((nMode & RCL_NOMAILMSGS) && IsMailConference(c) && lstrcmpi(t->rec.szName, "messages") == 0) continue;
      int r = AddRow(hList, t, CLK_TOPIC, 0, -1);
      if (r < 0) {
        // Ends the outer loop too; the rows added so far stay usable.
        full = TRUE;
        break;
      }
      if (t == lpSelect) {
        sel = r;
        result = confRow;
      }
    }
  }
  if (fMain) EnableButtons(hwnd, lpFirstConf != nullptr);
  // Without a match the first row is selected; in an empty list, -1 clears the selection.
  if (sel < 0) sel = Count(hList) ? 0 : -1;
  if (result < 0) result = sel < 0 ? 0 : sel;
  SendMessage(hList, LB_SETCURSEL, WPARAM(sel), 0);
  ResetTyped();
  int visible = VisibleRows(hList);
  int top;
  // An nTop of -1 puts the conference at the top. Otherwise the old top moves only as far as
  // needed: with nTop 10 and 8 visible rows, selecting row 5 gives 5, row 12 keeps 10, and row 20
  // gives 13.
  if (nTop == -1)
    top = result;
  else if (sel < nTop)
    top = sel;
  else if (sel < nTop + visible)
    top = nTop;
  else
    top = sel + 1 - visible;
  SendMessage(hList, LB_SETTOPINDEX, WPARAM(top < 0 ? 0 : top), 0);
  SendMessage(hList, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hList, nullptr, TRUE);
  return result;
}

// Inserts the topics below a collapsed conference and scrolls to show as many as possible. Returns
// FALSE for a topic row, a missing row or one already expanded. fAuto marks the row so that Follow
// may collapse it again.
BOOL ExpandConfRow(HWND hwnd, int nRow, BOOL fAuto) {
  HWND hList = List(hwnd);
  CONFLISTITEM* p = ConfListItem(hList, nRow);
  if (!p || p->wKind != CLK_CONF || (p->bFlags & CLF_EXPANDED)) return FALSE;
  HCONF c = static_cast<HCONF>(p->hNode);
  int top = int(SendMessage(hList, LB_GETTOPINDEX, 0, 0));
  int visible = VisibleRows(hList);
  int at = nRow + 1;
  for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext, ++at) {
    if (AddRow(hList, t, CLK_TOPIC, 0, at) < 0) break;
    // Each topic that would land below the view scrolls by one. With top 0, 10 visible rows and
    // the conference at row 8, five topics fill rows 9 to 13 and top ends at 4.
    if (at >= top + visible) ++top;
  }
  p->bFlags = CLF_EXPANDED | (fAuto ? CLF_AUTO : 0);
  SetConferenceExpanded(c, kTopicsShown, TRUE);
  // The conference row stays in view.
  if (top > nRow) top = nRow;
  SendMessage(hList, LB_SETTOPINDEX, WPARAM(top), 0);
  InvalidateRect(hList, nullptr, TRUE);
  return TRUE;
}

// Removes the topic rows below a conference and clears its flags. The selection is not looked
// after here; callers whose selected row may vanish must set it again.
BOOL CollapseConfRow(HWND hwnd, int nRow) {
  HWND hList = List(hwnd);
  CONFLISTITEM* p = ConfListItem(hList, nRow);
  if (!p || p->wKind != CLK_CONF) return FALSE;
  // Deleting a row moves the following ones up, so nRow + 1 is always the next candidate; the loop
  // ends at a conference or the end of the list.
  for (CONFLISTITEM* q; (q = ConfListItem(hList, nRow + 1)) && q->wKind == CLK_TOPIC;) {
    FreeMem(q);
    SendMessage(hList, LB_DELETESTRING, WPARAM(nRow + 1), 0);
  }
  p->bFlags = 0;
  SetConferenceExpanded(static_cast<HCONF>(p->hNode), kTopicsShown, FALSE);
  InvalidateRect(hList, nullptr, TRUE);
  return TRUE;
}

// TRUE only when a topic is selected. A selected conference gives FALSE but still fills lphConf,
// so a null there is what tells that nothing is selected.
BOOL SelectedConference(HCONF FAR* lphConf) {
  *lphConf = nullptr;
  if (!hwndConfList) return FALSE;
  HWND hList = List(hwndConfList);
  CONFLISTITEM* p = ConfListItem(hList, Selected(hList));
  if (!p) return FALSE;
  *lphConf = ConfOf(p);
  return p->wKind == CLK_TOPIC;
}

// Returns TRUE for a command it handled. Cases that break hand the focus back to the list, away
// from the button pressed; those that open or close a window, and the list's own notifications,
// return early and leave it alone.
BOOL ConfListCommand(HWND hwnd, WORD wId, WORD wNotify) {
  HWND hList = List(hwnd);
  switch (wId) {
    case IDC_CL_LIST:
      if (wNotify == LBN_DBLCLK) {
        CONFLISTITEM* p = ConfListItem(hList, Selected(hList));
        if (!p) return TRUE;
        if (p->wKind == CLK_TOPIC) {
          Open(hwnd, FALSE);
        } else {
          // A double click toggles the conference, and with Ctrl it applies the opposite of this
          // row's state to all of them.
          BOOL exp = (p->bFlags & CLF_EXPANDED) != 0;
          WORD id = Ctrl() ? (exp ? IDM_CL_COLLAPSEALL : IDM_CL_EXPANDALL) : (exp ? IDM_CL_COLLAPSE : IDM_CL_EXPAND);
          PostMessage(hwnd, WM_COMMAND, id, 0);
        }
      }
      return TRUE;
    // The opened message window keeps the focus.
    case IDC_CL_OPEN:
    case IDOK:
      Open(hwnd, FALSE);
      return TRUE;
    case IDM_CL_NEWWINDOW:
      Open(hwnd, TRUE);
      return TRUE;
    case IDCANCEL:
      PostMessage(hwnd, WM_CLOSE, 0, 0);
      return TRUE;
    case IDC_CL_DELETE:
      Delete(hwnd);
      break;
    case IDC_CL_RESIGN:
      Resign(hwnd);
      break;
    case IDC_CL_MOVEUP:
      Move(hwnd, -1);
      break;
    case IDC_CL_MOVEDOWN:
      Move(hwnd, 1);
      break;
    case IDC_CL_SETTINGS:
      Settings(hwnd);
      break;
    case IDM_CL_PURGEOPTIONS:
      if (LPVOID n = SelectedNode(hwnd); n && IsTopicNode(n)) PurgeSettingsCommand(hwnd, n);
      break;
    case IDM_CL_MARKREAD:
      if (LPVOID n = SelectedNode(hwnd); n && IsTopicNode(n)) {
        if (MarkAllRead(static_cast<HTOPIC>(n)) && hwndFrame) SendMessage(hwndFrame, WM_UPDATEUNREAD, 0, 0);
        Refill(hwnd, n);
      }
      break;
    case IDM_CL_EXPAND:
      ExpandSelected(hwnd, TRUE);
      break;
    case IDM_CL_COLLAPSE:
      ExpandSelected(hwnd, FALSE);
      break;
    case IDM_CL_EXPANDALL:
      RefillConfList(hwnd, SelectedNode(hwnd), RCL_ALLEXPANDED, NodeTop(hwnd), TRUE);
      break;
    case IDM_CL_COLLAPSEALL: {
      CONFLISTITEM* p = ConfListItem(hList, Selected(hList));
      // Selects the conference instead of the topic, whose row will be gone.
      RefillConfList(hwnd, p ? ConfOf(p) : nullptr, RCL_ALLCOLLAPSED, NodeTop(hwnd), TRUE);
      break;
    }
    case IDM_CL_AUTOEXPAND:
      fAutoExpand = !fAutoExpand;
      break;
    case IDM_CL_MAILFIRST:
      MailFirst(hwnd);
      break;
    case IDC_CL_HELP:
      WinHelp(hwnd, "tivor.hlp", HELP_CONTEXT, 257);
      break;
    default:
      return FALSE;
  }
  if (IsWindow(hList)) SetFocus(hList);
  return TRUE;
}

LRESULT CALLBACK ConfListWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT FAR*>(lParam);
      // Creates the controls, so the list can be subclassed and filled only after it. Returning -1
      // makes the window's creation fail.
      if (!TvdmMdiDialog(hwnd, IDD_CONFLIST, static_cast<const MDICREATESTRUCT FAR*>(cs->lpCreateParams))) return -1;
      hwndConfList = hwnd;
      HWND hList = List(hwnd);
      // The original procedure must be saved before the swap, since ListProc calls it for every
      // message it passes on.
      lpfnListProc = reinterpret_cast<WNDPROC>(GetWindowLong(hList, GWL_WNDPROC));
      SetWindowLong(hList, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc));
      RefillConfList(hwnd, nullptr, 0, -1, TRUE);
      return 0;
    }
    case WM_DESTROY:
      if (HWND hList = List(hwnd)) {
        // The parent gets WM_DESTROY while its child windows still exist, which makes this the
        // last chance to read and free the items.
        FreeRows(hList);
        SetWindowLong(hList, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(lpfnListProc));
      }
      if (hwndConfList == hwnd) hwndConfList = 0;
      break;
    case WM_MOVE:
    case WM_SIZE:
      // hwndConfList is not set until the controls exist, so the moves and sizes of creation do
      // not overwrite the recorded placement, nor do those made while the frame closes.
      if (!(lpfnFrameClosing && lpfnFrameClosing()) && hwndConfList == hwnd) RecordPlacement(hwnd);
      break;
    case WM_SETFOCUS:
      SetFocus(List(hwnd));
      return 0;
    // Destroys the window only while the frame is closing. Otherwise closing turns it into an icon
    // and activates the next child, if there is one.
    case WM_CLOSE: {
      if (lpfnFrameClosing && lpfnFrameClosing()) {
        SendMessage(GetParent(hwnd), WM_MDIDESTROY, WPARAM(hwnd), 0);
        return 0;
      }
      // Already an icon: nothing to do (a close sent to every child must not
      // reorder them again and again).
      if (IsIconic(hwnd)) return 0;
      // Icon titles are windows of their own in the MDI client, recognised by having an owner, and
      // are stepped over.
      HWND next = GetWindow(hwnd, GW_HWNDNEXT);
      while (next && GetWindow(next, GW_OWNER)) next = GetWindow(next, GW_HWNDNEXT);
      if (next && IsIconic(next)) ShowWindow(hwnd, SW_MINIMIZE);
      SendMessage(GetParent(hwnd), WM_MDINEXT, WPARAM(hwnd), 0);
      if (next && !IsIconic(next)) ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
      return 0;
    }
    case WM_MDIACTIVATE:
      ResetTyped();
      SetFocus(List(hwnd));
      break;
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam);
      HDC hdc = GetDC(hwnd);
      // Measured with the bold font, so the height suits both kinds of row; 12 is the minimum.
      HFONT old = hfontConfListBold ? HFONT(SelectObject(hdc, hfontConfListBold)) : HFONT(0);
      TEXTMETRIC tm;
      GetTextMetrics(hdc, &tm);
      if (old) SelectObject(hdc, old);
      ReleaseDC(hwnd, hdc);
      m->itemHeight = UINT(tm.tmHeight < 12 ? 12 : tm.tmHeight);
      return 1;
    }
    case WM_DRAWITEM:
      DrawRow(hwnd, reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
      return 1;
    case WM_CHARTOITEM:
      return TypeAhead(List(hwnd), UINT(wParam));
    case WM_TOPICDELETED:
    case WM_CONFDELETED:
    case WM_TOPICCREATED:
    case WM_CONFCREATED:
      // A wParam of -1 empties the list at once, as no row may go on pointing to a node.
      if (wParam == WPARAM(-1)) {
        FreeRows(List(hwnd));
        EnableButtons(hwnd, FALSE);
        return 0;
      }
      // Posted messages arrive in order, so the refill is done before WM_SELECTTOPIC looks for the
      // new node. The selection jumps to it only when this window is the active one.
      PostMessage(hwnd, WM_SETVIEWMODE, 0, 0);
      if ((uMsg == WM_TOPICCREATED || uMsg == WM_CONFCREATED) && hwndMDIClient &&
          HWND(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0)) == hwnd)
        PostMessage(hwnd, WM_SELECTTOPIC, 0, lParam);
      return 0;
    case WM_SETVIEWMODE:
      Refill(hwnd, SelectedNode(hwnd));
      return 0;
    case WM_UPDATEUNREAD: {
      HWND hList = List(hwnd);
      // lParam names the node to repaint; zero means the selected row. No erase is needed, because
      // DrawRow fills the background itself.
      int row = lParam ? RowOfNode(hList, reinterpret_cast<LPVOID>(lParam)) : Selected(hList);
      RECT rc;
      if (row >= 0 && SendMessage(hList, LB_GETITEMRECT, WPARAM(row), LPARAM(&rc)) != LB_ERR)
        InvalidateRect(hList, &rc, FALSE);
      return 0;
    }
    case WM_SELECTTOPIC:
      Follow(hwnd, reinterpret_cast<LPVOID>(lParam));
      return 0;
    case WM_DROPTARGET:
      DropFrame(hwnd, int(wParam), lParam != 0);
      return 0;
    case WM_TVDMHELPID: {
      if (IsIconic(hwnd)) return 7109;
      switch (int(wParam)) {
        case IDC_CL_LIST:
          return 7249;
        case IDC_CL_OPEN:
        case IDOK:
          return 7250;
        case IDC_CL_RESIGN:
          return 7251;
        case IDC_CL_DELETE:
          return 7252;
        case IDC_CL_MOVEUP:
          return 7253;
        case IDC_CL_MOVEDOWN:
          return 7254;
        case IDC_CL_SETTINGS:
          return 7363;
        case IDCANCEL:
          return 7771;
        case IDC_CL_HELP:
          return 7772;
      }
      return 0;
    }
    case WM_TVDMMOVECONTROLS: {
      // The cast keeps the sign when the window shrinks: a word of 65531 must become -5. The list
      // takes up the change in both directions, while the buttons only follow the right edge.
      int dx = short(LOWORD(lParam)), dy = short(HIWORD(lParam));
      GrowWindow(List(hwnd), dx, dy);
      for (int id : {IDC_CL_OPEN, IDCANCEL, IDC_CL_RESIGN, IDC_CL_SETTINGS, IDC_CL_DELETE, IDC_CL_MOVEUP,
                     IDC_CL_MOVEDOWN, IDC_CL_HELP})
        MoveWindowBy(GetDlgItem(hwnd, id), dx, 0);
      return 0;
    }
    case WM_COMMAND:
      // The notification code is in the high word of lParam, the layout TypeAhead also uses.
      if (ConfListCommand(hwnd, LOWORD(wParam), HIWORD(lParam))) return 0;
      break;
  }
  return TvdmDefMdiDlgProc(hwnd, uMsg, wParam, lParam);
}

BOOL RegisterConfListClass(HINSTANCE hInstance) { return RegisterMdiWindowClass(hInstance, kClass, ConfListWndProc); }

// Keeps to one window: if it already exists, its handle is returned and lpwp is ignored. Returns 0
// without an MDI client.
HWND OpenConfListWindow(WINPLACEMENT* lpwp) {
  if (hwndConfList && IsWindow(hwndConfList)) return hwndConfList;
  if (!RegisterConfListClass(hInst) || !hwndMDIClient) return 0;
  // Later moves and sizes are written through this pointer, so the caller's structure must outlive
  // the window.
  if (lpwp) lpwpPlacement = lpwp;
  // A placement without a positive width and height is not used for the position; the system
  // chooses, though dwState still goes into the style.
  BOOL placed = lpwp && lpwp->cx > 0 && lpwp->cy > 0;
  DWORD style = WS_CHILD | WS_OVERLAPPEDWINDOW | (lpwp ? lpwp->dwState : 0);
  MDICREATESTRUCT mcs{kClass,
                      "",
                      hInst,
                      placed ? lpwp->x : CW_USEDEFAULT,
                      placed ? lpwp->y : CW_USEDEFAULT,
                      placed ? lpwp->cx : CW_USEDEFAULT,
                      placed ? lpwp->cy : CW_USEDEFAULT,
                      style,
                      0};
  HWND h = HWND(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)));
  if (h) UpdateWindow(h);
  return h;
}
