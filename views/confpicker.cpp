/*
 * Shows the tree as an owner-drawn list and hands the chosen name back in the caller's record.
 * ConfPickerCommand runs the dialog, PickerInit fills the one shared picker state, and Refill
 * turns that state into rows whose item data are the tree's own node pointers. The expand and
 * collapse commands change the set of expanded conferences and call Refill again; Accept writes
 * the result and ends the dialog. PickerInit has to run before Hidden, Refill or Accept, as they
 * use the request without a test.
 */
#include "views/confpicker.h"

#include <cstring>
#include <set>
#include <vector>

#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "res/msgbase.h"
#include "views/basedlg.h"
#include "views/msgwnd.h"
#include "views/listicons.h"

HTOPIC LastMessageWindowTopic() {
  HWND h = MsgWndLinks.lphwndLastMsgWnd ? *MsgWndLinks.lphwndLastMsgWnd : HWND(0);
  MSGWNDDATA* d = h && IsWindow(h) ? GetMessageWindowData(h) : nullptr;
  return d ? d->hTopic : nullptr;
}

HTOPIC(FAR* lpfnPickerCurrentTopic)() = LastMessageWindowTopic;

namespace {

BOOL fInDefPicker;
constexpr int TYPEAHEAD_MAX = 20;
constexpr int TOPIC_NAME_WIDTH = 200;

const HELPTEXT aPickerHelp[] = {{IDOK, 7355}, {IDCANCEL, 7108}, {IDC_MB_HELP, 7745}, {IDC_MB_LIST, 7354}};

// The picker is modal: one at a time.
struct PICKER {
  LPCONFPICKREC lpRequest;
  // Conferences whose topics are listed. PickerInit clears it, so nothing expanded by hand carries
  // over to the next opening.
  std::set<HCONF> expanded;
  char szTyped[TYPEAHEAD_MAX + 1];
  int nTyped;
};
PICKER picker;

BOOL IsMailMessagesTopic(HTOPIC t) { return IsMailConference(t->hConf) && lstrcmpi(t->rec.szName, "messages") == 0; }

BOOL Hidden(HTOPIC t) { return (picker.lpRequest->wMode & CPM_NOMAILMSGS) && IsMailMessagesTopic(t); }

// A Mail conference disappears only when it has topics and each of them is hidden; one without
// topics stays in the list, as the last line then gives FALSE.
BOOL HiddenConf(HCONF c) {
  if (!(picker.lpRequest->wMode & CPM_NOMAILMSGS) || !IsMailConference(c)) return FALSE;
  for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext)
    if (!Hidden(t)) return FALSE;
  return c->lpFirstTopic != nullptr;
}

HWND List(HWND hDlg) { return GetDlgItem(hDlg, IDC_MB_LIST); }

// A bad index gives LB_ERR, which is -1 and would otherwise pass for a node pointer; it becomes
// null here.
LPVOID RowNode(HWND hList, int nRow) {
  LRESULT d = SendMessage(hList, LB_GETITEMDATA, WPARAM(nRow), 0);
  return d == LB_ERR ? nullptr : reinterpret_cast<LPVOID>(d);
}

LPVOID SelectedNode(HWND hDlg) {
  LRESULT i = SendMessage(List(hDlg), LB_GETCURSEL, 0, 0);
  return i == LB_ERR ? nullptr : RowNode(List(hDlg), int(i));
}

int RowOf(HWND hList, LPVOID node) {
  int n = int(SendMessage(hList, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (RowNode(hList, i) == node) return i;
  return -1;
}

// In topic-only mode a conference row blocks OK; in other modes the button is left as it is.
// Accept relies on this state, so a change of selection has to come through here.
void UpdateOk(HWND hDlg) {
  if (!(picker.lpRequest->wMode & CPM_TOPICONLY)) return;
  LPVOID node = SelectedNode(hDlg);
  EnableWindow(GetDlgItem(hDlg, IDOK), node && IsTopicNode(node));
}

void Select(HWND hDlg, int nRow) {
  SendMessage(List(hDlg), LB_SETCURSEL, WPARAM(nRow), 0);
  UpdateOk(hDlg);
}

// The rows again from the tree, the selection kept on its node (or its conference).
void Refill(HWND hDlg, LPVOID select) {
  HWND hList = List(hDlg);
  // Drawing is off while the rows are rebuilt, so no half-filled list shows; the InvalidateRect
  // below then makes up for what was not drawn.
  SendMessage(hList, WM_SETREDRAW, FALSE, 0);
  int top = int(SendMessage(hList, LB_GETTOPINDEX, 0, 0));
  SendMessage(hList, LB_RESETCONTENT, 0, 0);
  for (HCONF c = lpFirstConf; c; c = c->lpNext) {
    if (HiddenConf(c)) continue;
    SendMessage(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
    if (!picker.expanded.count(c)) continue;
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext)
      if (!Hidden(t)) SendMessage(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  int row = RowOf(hList, select);
  // A topic that is hidden or whose conference is collapsed has no row, so its conference is tried
  // next. If that fails too, or select is null, the first row is taken.
  if (row < 0 && select && IsTopicNode(select)) row = RowOf(hList, static_cast<HTOPIC>(select)->hConf);
  // The scroll position goes back before the selection, because LB_SETCURSEL scrolls its row into
  // view and must have the last word.
  SendMessage(hList, LB_SETTOPINDEX, WPARAM(top < 0 ? 0 : top), 0);
  SendMessage(hList, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hList, nullptr, TRUE);
  Select(hDlg, row < 0 ? 0 : row);
}

void ExpandCollapse(HWND hDlg, BOOL fExpand) {
  LPVOID node = SelectedNode(hDlg);
  if (!node) return;
  HCONF c = IsTopicNode(node) ? static_cast<HTOPIC>(node)->hConf : static_cast<HCONF>(node);
  if (GetKeyState(VK_CONTROL) & 0x8000) {
    for (HCONF k = lpFirstConf; k; k = k->lpNext)
      fExpand ? (void)picker.expanded.insert(k) : (void)picker.expanded.erase(k);
  } else if (fExpand) {
    picker.expanded.insert(c);
  } else {
    picker.expanded.erase(c);
  }
  // Collapsing a conference selects the conference itself.
  Refill(hDlg, fExpand ? node : c);
}

void ResetTyped() {
  picker.nTyped = 0;
  picker.szTyped[0] = 0;
}

LPCSTR NodeName(LPVOID node) {
  return IsTopicNode(node) ? static_cast<HTOPIC>(node)->rec.szName : static_cast<HCONF>(node)->rec.szName;
}

// The next row from the selection on (wrapping) whose name begins with what was
// typed, without regard to case; -1 when none does.
int TypeAhead(HWND hDlg, char ch) {
  // The 21st character starts a new prefix instead of overrunning the buffer. LB_SETCURSEL sends
  // no LBN_SELCHANGE, so the prefix survives the jump to a match and can grow.
  if (picker.nTyped >= TYPEAHEAD_MAX) ResetTyped();
  picker.szTyped[picker.nTyped++] = ch;
  picker.szTyped[picker.nTyped] = 0;
  HWND hList = List(hDlg);
  int n = int(SendMessage(hList, LB_GETCOUNT, 0, 0));
  int cur = int(SendMessage(hList, LB_GETCURSEL, 0, 0));
  if (cur < 0) cur = 0;
  // A longer prefix may still fit the current row; a first letter moves on.
  int start = picker.nTyped > 1 ? cur : cur + 1;
  for (int k = 0; k < n; ++k) {
    // With 5 rows and row 4 selected, a first letter starts at 5, and 5 % 5 wraps to row 0; row 4
    // itself is tested last. An empty list never enters the loop, so nothing is divided by zero.
    int i = (start + k) % n;
    LPCSTR name = NodeName(RowNode(hList, i));
    if (strlen(name) >= size_t(picker.nTyped) && _strnicmp(name, picker.szTyped, size_t(picker.nTyped)) == 0) return i;
  }
  return -1;
}

void DrawPickerRow(const DRAWITEMSTRUCT* d) {
  if (d->itemID == UINT(-1) || !d->itemData) return;
  HDC hdc = d->hDC;
  RECT rc = d->rcItem;
  // DrawFocusRect inverts pixels, so the same call puts the frame on and takes it off. A full draw
  // fills the background first and therefore adds the frame again at its end.
  if (d->itemAction == ODA_FOCUS) {
    DrawFocusRect(hdc, &rc);
    return;
  }
  LPVOID node = reinterpret_cast<LPVOID>(d->itemData);
  BOOL sel = (d->itemState & ODS_SELECTED) != 0;
  COLORREF back = GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  COLORREF fore = GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  HBRUSH hbr = CreateSolidBrush(back);
  FillRect(hdc, &rc, hbr);
  DeleteObject(hbr);
  SetBkColor(hdc, back);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, fore);
  HPEN pen = CreatePen(PS_SOLID, 1, fore);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  int mid = (rc.top + rc.bottom) / 2;
  if (!IsTopicNode(node)) {
    HCONF c = static_cast<HCONF>(node);
    DrawListIcon(hdc, rc.left + 2, mid - 8, picker.expanded.count(c) ? LIC_OPENBOX : LIC_CLOSEDBOX);
    HGDIOBJ old = SelectObject(hdc, BaseListFont(TRUE));
    RECT name{rc.left + 20, rc.top, rc.right, rc.bottom};
    DrawText(hdc, c->rec.szName, -1, &name, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    SelectObject(hdc, old);
  } else {
    HTOPIC t = static_cast<HTOPIC>(node);
    // The vertical line runs to the row's bottom while another shown topic follows and stops at
    // the middle for the last one: for a row from 34 to 51 that is 51 or 42. Hidden topics are
    // skipped, or the line would lead to a row that is not there.
    HTOPIC next = t->lpNext;
    while (next && Hidden(next)) next = next->lpNext;
    MoveTo(hdc, rc.left + 8, rc.top);
    LineTo(hdc, rc.left + 8, next ? rc.bottom : mid);
    MoveTo(hdc, rc.left + 8, mid);
    LineTo(hdc, rc.left + 23, mid);
    HGDIOBJ old = SelectObject(hdc, BaseListFont(FALSE));
    RECT name{rc.left + 24, rc.top, rc.left + 24 + TOPIC_NAME_WIDTH, rc.bottom};
    DrawText(hdc, t->rec.szName, -1, &name, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    SelectObject(hdc, old);
  }
  SelectObject(hdc, oldPen);
  DeleteObject(pen);
  if (d->itemState & ODS_FOCUS) DrawFocusRect(hdc, &rc);
}

void Accept(HWND hDlg) {
  if (!IsWindowEnabled(GetDlgItem(hDlg, IDOK))) return;  // Enter on a conference row: nothing
  LPVOID node = SelectedNode(hDlg);
  if (!node) return;
  LPCONFPICKREC r = picker.lpRequest;
  if (IsTopicNode(node)) {
    HTOPIC t = static_cast<HTOPIC>(node);
    FormatText(r->szResult, sizeof r->szResult, "%s/%s", t->hConf->rec.szName, t->rec.szName);
  } else {
    if (r->wMode & CPM_TOPICONLY) return;
    FormatText(r->szResult, sizeof r->szResult, "%s", static_cast<HCONF>(node)->rec.szName);
  }
  EndDialog(hDlg, 1);
}

LRESULT PickerInit(HWND hDlg, LPARAM lParam) {
  SetWindowLong(hDlg, DWL_USER, lParam);
  picker.lpRequest = reinterpret_cast<LPCONFPICKREC>(lParam);
  picker.expanded.clear();
  ResetTyped();
  if (!picker.lpRequest) {
    EndDialog(hDlg, 0);
    return 1;
  }
  // The mail flag is masked out so that it can go with a collapsed start; any other remaining mode
  // opens every conference.
  if ((picker.lpRequest->wMode & ~CPM_NOMAILMSGS) != CPM_COLLAPSED)
    for (HCONF c = lpFirstConf; c; c = c->lpNext) picker.expanded.insert(c);
  HTOPIC current = lpfnPickerCurrentTopic ? lpfnPickerCurrentTopic() : nullptr;
  // Needed in collapsed mode, where Refill would otherwise find no row for the current topic.
  if (current) picker.expanded.insert(current->hConf);
  char caption[41];
  memcpy(caption, picker.lpRequest->szCaption, 40);
  caption[40] = 0;
  if (caption[0]) SetWindowText(hDlg, caption);
  Refill(hDlg, current);
  if (!current) Select(hDlg, 0);
  SetFocus(List(hDlg));
  return 0;
}

LRESULT PickerHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return PickerInit(hDlg, lParam);
    // The list asks for its row height before WM_INITDIALOG, so this case must not use anything
    // PickerInit sets.
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      m->itemHeight = UINT(FontHeight(BaseListFont(TRUE)) + 1);
      return 1;
    }
    case WM_DRAWITEM:
      DrawPickerRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return 1;
    case WM_CHARTOITEM: {
      char ch = char(LOWORD(wParam));
      if (ch == '+' || ch == '-') {
        // Posted, not sent, so the list is rebuilt after it has finished with this key; -2 tells
        // it that nothing is left to do.
        PostMessage(hDlg, WM_COMMAND, ch == '+' ? IDM_PICK_EXPAND : IDM_PICK_COLLAPSE, 0);
        return -2;
      }
      // -1 leaves control characters to the list's default handling. The cast matters where char
      // is signed: a letter such as 0xE4 would be -28 and look like one of them.
      if (static_cast<unsigned char>(ch) < ' ') return -1;
      int row = TypeAhead(hDlg, ch);
      if (row >= 0) Select(hDlg, row);
      return -2;
    }
    case WM_COMMAND:
      switch (wParam) {
        case IDC_MB_LIST:
          if (HIWORD(lParam) == LBN_SELCHANGE) {
            ResetTyped();
            UpdateOk(hDlg);
          } else if (HIWORD(lParam) == LBN_DBLCLK) {
            LPVOID node = SelectedNode(hDlg);
            if (node && IsTopicNode(node)) {
              Accept(hDlg);
            } else if (node) {
              BOOL open = picker.expanded.count(static_cast<HCONF>(node)) != 0;
              PostMessage(hDlg, WM_COMMAND, open ? IDM_PICK_COLLAPSE : IDM_PICK_EXPAND, 0);
            }
          }
          return 0;
        case IDOK:
          Accept(hDlg);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_MB_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDM_PICK_EXPAND:
        case IDM_PICK_COLLAPSE:
          ExpandCollapse(hDlg, wParam == IDM_PICK_EXPAND);
          ResetTyped();
          return 0;
      }
      return 0;
    case WM_TVDMHELPID:
      return HelpTextFor(aPickerHelp, wParam);
    case WM_TVDMHELP:
      if (picker.lpRequest) nHelpContext = picker.lpRequest->wHelpContext;
      return 0;
    default:
      return BaseDlgDefault<&fInDefPicker>(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

extern "C" BOOL CALLBACK CONFPICKER(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<PickerHandler, &fInDefPicker>(hDlg, uMsg, wParam, lParam);
}

BOOL ConfPickerCommand(HWND hwndOwner, LPCONFPICKREC lpRequest) {
  if (!lpRequest) return FALSE;
  // Cleared first, so a cancelled dialog leaves an empty result and not an old one.
  lpRequest->szResult[0] = 0;
  return RunBaseDialog(hwndOwner, IDD_CONFPICKER, CONFPICKER, reinterpret_cast<LPARAM>(lpRequest)) == 1;
}
