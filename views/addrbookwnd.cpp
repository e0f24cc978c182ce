/*
 * Runs the address book's MDI window and the three modal dialogs that edit an entry, edit a group
 * and pick members for a group. Rows of the window's list hold only a number, a heading letter or
 * a node id, and the node is looked up by that id whenever a command or a paint needs it. The
 * dialogs change the shared book and leave the node they touched in lpAddrBookLast, which the
 * window then uses to update its list and selection. fOwnChange stops the change notification from
 * refilling that list in the middle of the window's own commands.
 */
#include "views/addrbookwnd.h"

#include "views/basedlg.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "msgbase/texts.h"
#include "res/addrbook.h"
#include "shell/controls/tabbar.h"
#include "views/addrbookui.h"
#include "views/resumes.h"

// Set in WM_CREATE once the controls exist and cleared on close, so a nonzero value tells
// BookChanged and OpenAddressBookWindow that there is a list to work on.
HWND hwndAddrBook;
int nAddrBookTab;
WINPLACEMENT wpAddrBookWnd;

namespace {

// One flag per dialog, because Add To Group runs while the group dialog is still open. A dialog's
// DialogPieces and DialogDefault calls must be given the same flag.
BOOL fInDefEntry, fInDefGroup, fInDefAddTo;
// Set while the window's own commands change the book: they refill the list themselves.
BOOL fOwnChange;
// The list box's own procedure, saved when WM_CREATE puts ListProc in front of it; ListProc hands
// on to it the keys and messages it does not take.
WNDPROC lpfnListProc;
constexpr UINT kButtons[] = {IDC_AB_ADD,    IDC_AB_MAIL, IDC_AB_EDIT,  IDC_AB_RESUME,
                             IDC_AB_REMOVE, IDC_AB_HELP, IDC_AB_GROUP, IDCANCEL};

// The cast matters: toupper is undefined for negative values, which accented characters give where
// char is signed. An empty name yields 0.
int Initial(LPCSTR s) { return std::toupper((unsigned char)s[0]); }

// Gives null for no selection, for a heading row and for an id that is no longer in the book, so
// callers need just one test.
LPADDRBOOKNODE RowNode(HWND list, LRESULT row) {
  if (row == LB_ERR) return nullptr;
  DWORD d = (DWORD)SendMessage(list, LB_GETITEMDATA, (WPARAM)row, 0);
  return IsHeadingRow(d) ? nullptr : FindAddressBookNode(d);
}

LRESULT RowOf(HWND list, DWORD dwId) {
  int n = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i)
    if ((DWORD)SendMessage(list, LB_GETITEMDATA, (WPARAM)i, 0) == dwId) return i;
  return LB_ERR;
}

HWND List(HWND hwnd) { return GetDlgItem(hwnd, IDC_AB_LIST); }

LPADDRBOOKNODE Selected(HWND hwnd) {
  HWND list = List(hwnd);
  return RowNode(list, SendMessage(list, LB_GETCURSEL, 0, 0));
}

void EnableNodeButtons(HWND hwnd, BOOL f) {
  for (int id : {IDC_AB_MAIL, IDC_AB_RESUME, IDC_AB_EDIT, IDC_AB_REMOVE}) EnableItem(hwnd, id, f);
}

// The tab bar shows the tab of nAddrBookTab. It repaints at once, so what a closed
// dialog or box uncovered is painted first: the window's own paint would come later
// and cover the bar.
void ShowTab(HWND hwnd) {
  UpdateWindow(hwnd);
  SendDlgItemMessage(hwnd, IDC_AB_TABBAR, TABM_SETCURSEL, WPARAM(nAddrBookTab), 0);
}

// A heading row has no node: the tab then stays at the last letter and the buttons that act on a
// node go off.
void SelectionChanged(HWND hwnd) {
  LPADDRBOOKNODE n = Selected(hwnd);
  if (n) nAddrBookTab = AddressBookTabIndex(n->szName);
  ShowTab(hwnd);
  EnableNodeButtons(hwnd, n != nullptr);
}

void SetupTabs(HWND hwnd) {
  HWND tabs = GetDlgItem(hwnd, IDC_AB_TABBAR);
  if (!tabs) return;
  SendMessage(tabs, TABM_SETTABS, 26, 0);
  for (int i = 0; i < 26; ++i) {
    char sz[2] = {char('A' + i), 0};
    SendMessage(tabs, TABM_SETTEXT, WPARAM(i), LPARAM(sz));
  }
}

void Mail(HWND hwnd) {
  LPADDRBOOKNODE n = Selected(hwnd);
  if (!n || !abHost.lpfnOpenMail) return;
  char to[110];
  // A group name with a space is put in single quotes, so Book Club goes out as 'Book Club'. Other
  // groups and all entries are addressed by their AddressBookKey.
  if (n->wKind == AB_GROUP && std::strchr(n->szName, ' '))
    std::snprintf(to, sizeof to, "'%s'", n->szName);
  else
    std::snprintf(to, sizeof to, "%s", AddressBookKey(n));
  abHost.lpfnOpenMail(to);
}

void Resume(HWND hwnd) {
  LPADDRBOOKNODE n = Selected(hwnd);
  if (!n || !abHost.lpfnShowResume) return;
  if (n->wKind == AB_ENTRY) {
    abHost.lpfnShowResume(hwnd, n->szAddress);
    return;
  }
  // Each member's in turn; the group is looked up again after each, since a resume
  // window may change the book.
  DWORD id = n->dwId;
  for (WORD i = 0;; ++i) {
    LPADDRBOOKNODE g = FindAddressBookNode(id);
    if (!g || i >= g->wCount) break;
    char addr[100];
    // A copy, so that the address stays valid if the member's node is changed or freed while the
    // resume is being shown.
    lstrcpyn(addr, g->lpMembers[i]->szAddress, sizeof addr);
    abHost.lpfnShowResume(hwnd, addr);
  }
}

void Edit(HWND hwnd) {
  HWND list = List(hwnd);
  LRESULT row = SendMessage(list, LB_GETCURSEL, 0, 0);
  LPADDRBOOKNODE n = RowNode(list, row);
  if (!n) return;
  // Taken before the dialog runs: an entry is renamed in place and a group edit can delete the old
  // node, so n must not be read afterwards.
  int oldInitial = Initial(n->szName);
  // While this is set BookChanged does nothing, which keeps the row number read above valid until
  // the dialog returns.
  fOwnChange = TRUE;
  int ok = n->wKind == AB_GROUP ? RunGroupDialog(hwnd, n) : RunEntryDialog(hwnd, n);
  fOwnChange = FALSE;
  if (ok != 1) return;
  // Null after the user agreed to delete a group by leaving it without members; the list is then
  // refilled and its first node selected.
  LPADDRBOOKNODE last = lpAddrBookLast;
  if (last && Initial(last->szName) == oldInitial) {
    // Same heading: the row takes the edited node (a group edit makes a new one).
    SendMessage(list, LB_DELETESTRING, (WPARAM)row, 0);
    SendMessage(list, LB_INSERTSTRING, (WPARAM)row, (LPARAM)last->dwId);
    SendMessage(list, LB_SETCURSEL, (WPARAM)row, 0);
  } else {
    // A changed initial puts the node under another heading, and the old heading may have to go,
    // so the whole list is rebuilt. Redrawing is off meanwhile to avoid flicker.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    FillAddressBookList(hwnd, last);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
  SelectionChanged(hwnd);
}

void AddNew(HWND hwnd, BOOL fGroup) {
  fOwnChange = TRUE;
  int ok = fGroup ? RunGroupDialog(hwnd, nullptr) : RunEntryDialog(hwnd, nullptr);
  fOwnChange = FALSE;
  // Cancel and a failed insertion both return something other than 1, and the list is then left as
  // it is.
  if (ok == 1) FillAddressBookList(hwnd, lpAddrBookLast);
  SetFocus(List(hwnd));
}

void Remove(HWND hwnd) {
  LPADDRBOOKNODE n = Selected(hwnd);
  if (!n) return;
  if (ShowTextBox(hwnd, 545, MB_YESNO | MB_ICONQUESTION, IDS_AB_REMOVE, n->szName) != IDYES) return;
  n = Selected(hwnd);  // looked up again after the question
  if (!n) return;
  LPADDRBOOKNODE next = n->lpNext;
  // Read before the deletion, as n and its link are gone afterwards. It is 0 when the last node is
  // removed, and the refill then selects the first one.
  DWORD nextId = next ? next->dwId : 0;
  fOwnChange = TRUE;
  DeleteAddressBookEntry(n);
  fOwnChange = FALSE;
  FillAddressBookList(hwnd, nextId ? FindAddressBookNode(nextId) : nullptr);
  SaveAddressBook();
}

LRESULT CALLBACK ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN && (wp == VK_DELETE || wp == VK_INSERT)) {
    HWND parent = GetParent(h);
    WPARAM id = wp == VK_DELETE ? IDC_AB_REMOVE : IDC_AB_ADD;
    // Posted, not sent, so the key message is finished before a box opens or the list is refilled.
    // The parameters use the 16-bit layout, with the notification code in the high word of lParam,
    // where the handlers here read it. Delete on a heading row is posted too, but Remove stops
    // there because no node is selected.
    PostMessage(parent, WM_COMMAND, id, MAKELPARAM(GetDlgItem(parent, (int)id), BN_CLICKED));
    return 0;
  }
  return CallWindowProc(lpfnListProc, h, msg, wp, lp);
}

void DrawRow(HWND hwnd, const DRAWITEMSTRUCT FAR* d) {
  // Windows asks for item -1 when an empty list has the focus; there is no row to draw then.
  if (d->itemID == (UINT)-1) return;
  DWORD data = (DWORD)d->itemData;
  char row[220];
  int listX = ItemLeft(hwnd, IDC_AB_LIST);
  // The second and third columns start under their labels. Label positions are relative to the
  // window, so the list's own x is taken off: a label at 210 over a list at 10 gives a column at
  // 200.
  int xs[3] = {18, ItemLeft(hwnd, IDC_AB_LABEL2) - listX, ItemLeft(hwnd, IDC_AB_LABEL3) - listX};
  if (IsHeadingRow(data)) {
    // The row data of a heading is the letter's character code, so the resource text needs a
    // conversion that takes an int.
    std::snprintf(row, sizeof row, LoadText(IDS_AB_HEADING), (int)data);
    DrawTabbedRow(d, row, xs, 1, RGB(128, 0, 0));  // headings stand out in their own colour
    return;
  }
  LPADDRBOOKNODE n = FindAddressBookNode(data);
  if (!n) return;
  if (n->wKind == AB_GROUP)
    std::snprintf(row, sizeof row, "%s", n->szName);
  else
    std::snprintf(row, sizeof row, "%s\t%s\t%s", n->szName, n->szAddress, n->szFax);
  DrawTabbedRow(d, row, xs, 3, CLR_DEFAULT_TEXT, n->wKind == AB_GROUP ? LIC_GROUP : LIC_PERSON);
}

// dx and dy are changes, not sizes. With dx 20 the list and the tab bar become 20 wider and the
// buttons move 20 to the right; dy affects only the list and the tab bar.
void MoveControls(HWND hwnd, int dx, int dy) {
  for (int id : {IDC_AB_LIST, IDC_AB_TABBAR}) {
    HWND h = GetDlgItem(hwnd, id);
    if (!h) continue;
    RECT rc;
    GetWindowRect(h, &rc);
    // GetWindowRect gives screen coordinates, while MoveWindow places a child in its parent's
    // client coordinates.
    MapWindowPoints(0, hwnd, (POINT*)&rc, 2);
    MoveWindow(h, rc.left, rc.top, rc.right - rc.left + dx, rc.bottom - rc.top + dy, TRUE);
  }
  for (int id : kButtons) {
    HWND h = GetDlgItem(hwnd, id);
    if (!h) continue;
    RECT rc;
    GetWindowRect(h, &rc);
    MapWindowPoints(0, hwnd, (POINT*)&rc, 2);
    MoveWindow(h, rc.left + dx, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
  }
}

// Refills the open window after a change made elsewhere (an add-on, the fax picker).
void BookChanged() {
  if (fOwnChange || !hwndAddrBook || !IsWindow(hwndAddrBook)) return;
  // Read before the refill empties the list. If the change removed the selected node this is null,
  // and the first node is selected instead.
  LPADDRBOOKNODE sel = Selected(hwndAddrBook);
  FillAddressBookList(hwndAddrBook, sel);
}

// ---------------------------------------------------------------- entry dialog

struct EntryState {
  DWORD dwId;  // 0 when adding
};
// Keeps the id and not the pointer, so EntryOk can tell when the node went away while the dialog
// was open; what was typed is then inserted as a new entry.
EntryState entry;

void EntryEnableOk(HWND hDlg) {
  EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_ABE_ADDRESS) && ItemHasText(hDlg, IDC_ABE_FULLNAME));
}

LRESULT EntryOk(HWND hDlg) {
  char full[AB_FULLNAME_MAX], addr[AB_ADDRESS_MAX + 1], fax[AB_FAX_MAX + 1];
  GetItemText(hDlg, IDC_ABE_FULLNAME, full, sizeof full);
  GetItemText(hDlg, IDC_ABE_ADDRESS, addr, sizeof addr);
  GetItemText(hDlg, IDC_ABE_FAX, fax, sizeof fax);
  // Also passed to the duplicate check below, so that an entry saved under its old name does not
  // clash with itself.
  LPADDRBOOKNODE n = entry.dwId ? FindAddressBookNode(entry.dwId) : nullptr;
  // One full name, one entry: members are matched by it.
  if (FindEntryNodeByFullName(full, n)) {
    ShowTextBox(hDlg, 589, MB_OK | MB_ICONEXCLAMATION, IDS_AB_DUPLICATE, full);
    SetFocus(GetDlgItem(hDlg, IDC_ABE_FULLNAME));
    return 1;
  }
  int result = 1;
  if (n) {
    // Compared before the name is overwritten. Changing Adams to Adler does not re-sort the node;
    // changing Adams to Baker does.
    BOOL moved = Initial(full) != Initial(n->szName);
    lstrcpyn(n->szName, full, sizeof n->szName);
    lstrcpyn(n->szAddress, addr, sizeof n->szAddress);
    lstrcpyn(n->szFax, fax, sizeof n->szFax);
    if (moved) ResortAddressBookNode(n);
    fAddrBookDirty = TRUE;
    if (full[0]) SetResumeFullName(addr, full);
    lpAddrBookLast = n;
    NotifyAddressBookChanged();
  } else {
    // The insertion's result becomes the dialog's result, so the callers treat a failure like a
    // cancel.
    result = InsertAddressBookEntry(addr, full, fax);
  }
  SaveAddressBook();
  EndDialog(hDlg, result);
  return 1;
}

LRESULT EntryHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_ABENTRY, (int)wParam);
    case WM_INITDIALOG: {
      auto* n = reinterpret_cast<LPADDRBOOKNODE>(lParam);
      entry.dwId = n ? n->dwId : 0;
      lpAddrBookLast = n;
      if (n) {
        SetDlgItemText(hDlg, IDC_ABE_ADDRESS, n->szAddress);
        SetDlgItemText(hDlg, IDC_ABE_FULLNAME, n->szName);
        SetDlgItemText(hDlg, IDC_ABE_FAX, n->szFax);
      }
      // The name buffer in EntryOk counts its terminator within AB_FULLNAME_MAX, hence the minus
      // one. The address and fax buffers have an extra byte, so their limits are the full maximum.
      SendDlgItemMessage(hDlg, IDC_ABE_FULLNAME, EM_LIMITTEXT, AB_FULLNAME_MAX - 1, 0);
      SendDlgItemMessage(hDlg, IDC_ABE_ADDRESS, EM_LIMITTEXT, AB_ADDRESS_MAX, 0);
      SendDlgItemMessage(hDlg, IDC_ABE_FAX, EM_LIMITTEXT, AB_FAX_MAX, 0);
      EntryEnableOk(hDlg);
      SetFocus(GetDlgItem(hDlg, IDC_ABE_FULLNAME));
      // Zero tells the dialog manager that the focus has already been set.
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          return EntryOk(hDlg);
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_ABE_ADDRESS:
        case IDC_ABE_FULLNAME:
          if (HIWORD(lParam) == EN_CHANGE) EntryEnableOk(hDlg);
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefEntry, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- group dialog

DWORD dwGroupId;

void GroupEnable(HWND hDlg) {
  HWND list = GetDlgItem(hDlg, IDC_AB_LIST);
  BOOL rows = SendMessage(list, LB_GETCOUNT, 0, 0) > 0;
  EnableItem(hDlg, IDC_ABG_DELETE, rows);
  EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_ABG_NAME) && rows);
}

// Builds the group afresh from the name and the listed ids instead of changing the existing node.
// Any early return leaves the dialog open with the user's list intact.
LRESULT GroupOk(HWND hDlg) {
  char name[AB_GROUPNAME_MAX + 1];
  GetItemText(hDlg, IDC_ABG_NAME, name, sizeof name);
  HWND list = GetDlgItem(hDlg, IDC_AB_LIST);
  int rows = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
  if (GETADDRESSBOOKGROUP(name, nullptr) != 0) {
    UINT text = rows ? IDS_AB_REPLACEGROUP : IDS_AB_DELETEGROUP;
    if (ShowTextBox(hDlg, rows ? 541 : 587, MB_YESNO | MB_ICONQUESTION, text, name) != IDYES) return 1;
    if (!rows) lpAddrBookLast = nullptr;
  }
  LPADDRBOOKNODE old = FindAddressBookGroup(name);
  // Noted before the new group is created: for a while both groups bear the same name, and only
  // the id tells them apart.
  DWORD oldId = old ? old->dwId : 0;
  if (rows) {
    // The new group is made whole before the old one goes, so a failure keeps it.
    if (!CREATEADDRESSBOOKGROUP(name)) return 1;
    // Creation leaves the new node in lpAddrBookLast. It is held in g while members are added and
    // put back after the loop for the caller to select.
    LPADDRBOOKNODE g = lpAddrBookLast;
    for (int i = 0; i < rows; ++i) {
      LPADDRBOOKNODE e = FindAddressBookNode((DWORD)SendMessage(list, LB_GETITEMDATA, (WPARAM)i, 0));
      // Ids no longer in the book are skipped. If a member cannot be added, the half-made group is
      // deleted and the old one remains.
      if (e && !AddGroupMemberNode(g, e)) {
        DeleteAddressBookEntry(g);
        return 1;
      }
    }
    lpAddrBookLast = g;
  }
  if (LPADDRBOOKNODE o = oldId ? FindAddressBookNode(oldId) : nullptr) {
    // Kept across the deletion so that the caller finds the new group here, or null when the group
    // was only deleted.
    LPADDRBOOKNODE keep = lpAddrBookLast;
    DeleteAddressBookEntry(o);
    lpAddrBookLast = keep;
  }
  NotifyAddressBookChanged();
  SaveAddressBook();
  EndDialog(hDlg, 1);
  return 1;
}

LRESULT GroupHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(hDlg, IDC_AB_LIST);
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_ABGROUP, (int)wParam);
    case WM_INITDIALOG: {
      auto* g = reinterpret_cast<LPADDRBOOKNODE>(lParam);
      dwGroupId = g ? g->dwId : 0;
      if (g) {
        SetDlgItemText(hDlg, IDC_ABG_NAME, g->szName);
        for (WORD i = 0; i < g->wCount; ++i) {
          // Index -1 appends without sorting, so the rows keep the members' order, and GroupOk
          // adds them back in that order.
          LRESULT row = SendMessage(list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)g->lpMembers[i]->szName);
          SendMessage(list, LB_SETITEMDATA, (WPARAM)row, (LPARAM)g->lpMembers[i]->dwId);
        }
        SendMessage(list, LB_SETCURSEL, 0, 0);
      }
      SendDlgItemMessage(hDlg, IDC_ABG_NAME, EM_LIMITTEXT, AB_GROUPNAME_MAX, 0);
      EnableItem(hDlg, IDC_ABG_DELETE, SendMessage(list, LB_GETCOUNT, 0, 0) > 0);
      EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_ABG_NAME));
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          return GroupOk(hDlg);
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_ABG_NAME:
          if (HIWORD(lParam) == EN_CHANGE) GroupEnable(hDlg);
          return 1;
        case IDC_ABG_DELETE: {
          LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
          if (sel == LB_ERR) return 1;
          SendMessage(list, LB_DELETESTRING, (WPARAM)sel, 0);
          LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
          // The selection stays at the same index, now the next member, or steps back at the end:
          // deleting row 2 of three leaves two rows and selects row 1.
          if (n > 0) SendMessage(list, LB_SETCURSEL, (WPARAM)(sel < n ? sel : n - 1), 0);
          GroupEnable(hDlg);
          return 1;
        }
        case IDC_AB_ADD:
          // The picker gets this list's handle and appends to it directly, so the buttons are
          // refreshed whatever it returns.
          TvdmDialog(hDlg, IDD_ABADDTOGROUP, AddToGroupDlgProc, (LPARAM)list);
          GroupEnable(hDlg);
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefGroup, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- add to group

HWND hwndMemberList;

bool InMembers(DWORD id) {
  int n = (int)SendMessage(hwndMemberList, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i)
    if ((DWORD)SendMessage(hwndMemberList, LB_GETITEMDATA, (WPARAM)i, 0) == id) return true;
  return false;
}

LRESULT AddToHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(hDlg, IDC_AB_LIST);
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_ABADDTOGROUP, (int)wParam);
    case WM_INITDIALOG:
      // Must be set before the loop, since InMembers searches this list.
      hwndMemberList = (HWND)lParam;
      // Offers entries only, so a group cannot be put into a group, and leaves out those already
      // listed.
      for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext)
        if (n->wKind == AB_ENTRY && !InMembers(n->dwId)) {
          LRESULT row = SendMessage(list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)n->szName);
          SendMessage(list, LB_SETITEMDATA, (WPARAM)row, (LPARAM)n->dwId);
        }
      EnableItem(hDlg, IDOK, FALSE);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          int n = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
          LRESULT first = LB_ERR;
          for (int i = 0; i < n; ++i) {
            // LB_GETSEL is positive for a selected row, 0 for an unselected one and negative on
            // error.
            if (SendMessage(list, LB_GETSEL, (WPARAM)i, 0) <= 0) continue;
            LPADDRBOOKNODE e = FindAddressBookNode((DWORD)SendMessage(list, LB_GETITEMDATA, (WPARAM)i, 0));
            if (!e || InMembers(e->dwId)) continue;
            // Only the group dialog's list changes here. The book is written in GroupOk, so
            // cancelling that dialog drops these picks.
            LRESULT row = SendMessage(hwndMemberList, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)e->szName);
            SendMessage(hwndMemberList, LB_SETITEMDATA, (WPARAM)row, (LPARAM)e->dwId);
            if (first == LB_ERR) first = row;
          }
          if (first != LB_ERR) SendMessage(hwndMemberList, LB_SETCURSEL, (WPARAM)first, 0);
          EndDialog(hDlg, 1);
          return 1;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_AB_LIST:
          if (HIWORD(lParam) == LBN_SELCHANGE) EnableItem(hDlg, IDOK, SendMessage(list, LB_GETSELCOUNT, 0, 0) > 0);
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefAddTo, hDlg, uMsg, wParam, lParam);
}

}  // namespace

int AddressBookTabIndex(LPCSTR lpszName) {
  // Names that start with no letter go under the first tab.
  int c = lpszName ? Initial(lpszName) - 'A' : 0;
  return c < 0 || c > 25 ? 0 : c;
}

void FillAddressBookList(HWND hwnd, LPADDRBOOKNODE lpSelect) {
  HWND list = List(hwnd);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  int heading = -1;
  for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext) {
    int c = Initial(n->szName);
    // A heading is added whenever the initial differs from the previous node's, so the book must
    // be grouped by initial or a letter would appear twice. Adams, Allen, Baker gives the rows A,
    // Adams, Allen, B, Baker.
    if (c != heading) {
      // The list is owner-drawn and keeps the passed value itself as row data. Character codes are
      // below 0x10000, so node ids must not be, or IsHeadingRow would take them for headings.
      SendMessage(list, LB_ADDSTRING, 0, (LPARAM)(DWORD)c);
      heading = c;
    }
    SendMessage(list, LB_ADDSTRING, 0, (LPARAM)n->dwId);
  }
  if (!lpAddrBook) {
    EnableNodeButtons(hwnd, FALSE);
    nAddrBookTab = 0;
    ShowTab(hwnd);
    return;
  }
  LRESULT row = lpSelect ? RowOf(list, lpSelect->dwId) : LB_ERR;
  if (row == LB_ERR) {
    // Row 0 of a list with nodes is a heading, so the first node is in row 1.
    row = 1;
    nAddrBookTab = 0;
  } else {
    nAddrBookTab = AddressBookTabIndex(lpSelect->szName);
  }
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the tab and the buttons have to be updated here by
  // hand.
  SendMessage(list, LB_SETCURSEL, (WPARAM)row, 0);
  ShowTab(hwnd);
  EnableNodeButtons(hwnd, TRUE);
}

BOOL AddressBookSelectLetter(HWND hwnd, int nTab) {
  if (nTab < 0 || nTab > 25) return FALSE;
  HWND list = List(hwnd);
  int n = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    LPADDRBOOKNODE node = RowNode(list, i);
    // Compares the real initial, not AddressBookTabIndex, so tab A does not find a name that
    // starts with a digit.
    if (node && Initial(node->szName) == 'A' + nTab) {
      SendMessage(list, LB_SETTOPINDEX, (WPARAM)i, 0);
      SendMessage(list, LB_SETCURSEL, (WPARAM)i, 0);
      SelectionChanged(hwnd);
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT CALLBACK AddressBookWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_ADDRBOOK, (int)wParam);
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT FAR*>(lParam);
      // Creates the controls that the rest of WM_CREATE works on, so it comes first. For an MDI
      // child lpCreateParams points to the MDICREATESTRUCT, and -1 makes the window's creation
      // fail.
      if (!TvdmMdiDialog(hwnd, IDD_ADDRBOOK, static_cast<const MDICREATESTRUCT FAR*>(cs->lpCreateParams))) return -1;
      hwndAddrBook = hwnd;
      SetupTabs(hwnd);
      FillAddressBookList(hwnd, lpAddrBookLast);
      HWND list = List(hwnd);
      lpfnListProc = reinterpret_cast<WNDPROC>(GetWindowLong(list, GWL_WNDPROC));
      SetWindowLong(list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc));
      lpfnAddrBookChanged = BookChanged;
      return 0;
    }
    // Can arrive while the list is being created, before hwndAddrBook is set, so it relies on hwnd
    // alone.
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam);
      TEXTMETRIC tm;
      HDC hdc = GetDC(hwnd);
      GetTextMetrics(hdc, &tm);
      ReleaseDC(hwnd, hdc);
      m->itemHeight = (UINT)tm.tmHeight;
      return 1;
    }
    case WM_DRAWITEM:
      DrawRow(hwnd, reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
      return 1;
    case WM_TVDMMOVECONTROLS:
      // The casts keep the sign: shrinking by 10 arrives as 0xFFF6, which would otherwise read as
      // 65526.
      MoveControls(hwnd, (short)LOWORD(lParam), (short)HIWORD(lParam));
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_AB_LIST:
          if (HIWORD(lParam) == LBN_SELCHANGE) SelectionChanged(hwnd);
          if (HIWORD(lParam) == LBN_DBLCLK) Mail(hwnd);
          return 0;
        case IDC_AB_TABBAR:
          if (HIWORD(lParam) == TABN_SELCHANGE) {
            int tab = int(SendDlgItemMessage(hwnd, IDC_AB_TABBAR, TABM_GETCURSEL, 0, 0));
            if (!AddressBookSelectLetter(hwnd, tab)) ShowTab(hwnd);  // no such name: the tab stays where it was
            SetFocus(List(hwnd));
          }
          return 0;
        case IDC_AB_MAIL:
          Mail(hwnd);
          return 0;
        case IDC_AB_EDIT:
          Edit(hwnd);
          return 0;
        case IDC_AB_ADD:
          AddNew(hwnd, FALSE);
          return 0;
        case IDC_AB_GROUP:
          AddNew(hwnd, TRUE);
          return 0;
        case IDC_AB_REMOVE:
          Remove(hwnd);
          return 0;
        case IDC_AB_RESUME:
          Resume(hwnd);
          return 0;
        case IDCANCEL:
          PostMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
      }
      break;
    case WM_MOVE:
    case WM_SIZE:
      // The handle is set after the controls are made and cleared before the window is destroyed,
      // so moves during set-up or closing do not overwrite the remembered place.
      if (hwndAddrBook == hwnd) RecordWindowPlacement(hwnd, &wpAddrBookWnd);
      break;
    case WM_CLOSE:
      hwndAddrBook = 0;
      if (lpfnAddrBookChanged == BookChanged) lpfnAddrBookChanged = nullptr;
      SaveAddressBook();
      // An MDI child has to be destroyed through its client window, which keeps its own record of
      // the children.
      SendMessage(GetParent(hwnd), WM_MDIDESTROY, (WPARAM)hwnd, 0);
      return 0;
    case WM_DESTROY:
      // Covers destruction without WM_CLOSE, for instance along with the frame. The comparisons
      // leave a handle or hook that belongs to someone else alone.
      if (hwndAddrBook == hwnd) hwndAddrBook = 0;
      if (lpfnAddrBookChanged == BookChanged) lpfnAddrBookChanged = nullptr;
      break;
  }
  return TvdmDefMdiDlgProc(hwnd, uMsg, wParam, lParam);
}

BOOL RegisterAddressBookClass(HINSTANCE hInstance) {
  // The shell registers the class with the MDI dialog base and the book's icon.
  return RegisterMdiWindowClass(hInstance, "tvx_addrbookwnd", AddressBookWndProc, nullptr, TRUE);
}

HWND OpenAddressBookWindow(HWND hwndMDIClient) {
  if (hwndAddrBook && IsWindow(hwndAddrBook)) {
    if (IsIconic(hwndAddrBook)) SendMessage(hwndMDIClient, WM_MDIRESTORE, (WPARAM)hwndAddrBook, 0);
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwndAddrBook, 0);
    return hwndAddrBook;
  }
  if (!RegisterAddressBookClass(hInst)) return 0;
  DWORD active = (DWORD)SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
  // If the active MDI child is maximized the new one opens maximized too; otherwise it takes its
  // remembered state.
  DWORD style = 0x54CF0000 | (HIWORD(active) ? WS_MAXIMIZE : wpAddrBookWnd.dwState);
  const WINPLACEMENT& wp = wpAddrBookWnd;
  // Without a remembered size Windows chooses both position and size.
  BOOL placed = wp.cx > 0 && wp.cy > 0;
  MDICREATESTRUCT mcs{"tvx_addrbookwnd",
                      "Address Book",
                      hInst,
                      placed ? wp.x : CW_USEDEFAULT,
                      placed ? wp.y : CW_USEDEFAULT,
                      placed ? wp.cx : CW_USEDEFAULT,
                      placed ? wp.cy : CW_USEDEFAULT,
                      style,
                      0};
  HWND h = (HWND)SendMessage(hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
  if (h) SetFocus(List(h));
  return h;
}

int RunEntryDialog(HWND hwndOwner, LPADDRBOOKNODE lpNode) {
  return TvdmDialog(hwndOwner, IDD_ABENTRY, EntryDlgProc, reinterpret_cast<LPARAM>(lpNode));
}

int RunGroupDialog(HWND hwndOwner, LPADDRBOOKNODE lpGroup) {
  return TvdmDialog(hwndOwner, IDD_ABGROUP, GroupDlgProc, reinterpret_cast<LPARAM>(lpGroup));
}

BOOL CALLBACK EntryDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefEntry, EntryHandler, hDlg, uMsg, wParam, lParam);
}
BOOL CALLBACK GroupDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefGroup, GroupHandler, hDlg, uMsg, wParam, lParam);
}
BOOL CALLBACK AddToGroupDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefAddTo, AddToHandler, hDlg, uMsg, wParam, lParam);
}

BOOL OfferAddressBookEntry(HWND hwndOwner, LPCSTR lpszAddress) {
  LPADDRBOOKNODE found = nullptr;
  for (LPADDRBOOKNODE n = lpAddrBook; n && !found; n = n->lpNext)
    if (n->wKind == AB_ENTRY && lstrcmpi(n->szAddress, lpszAddress) == 0) found = n;
  if (!found) {
    // The entry is inserted first, with an empty name, so the dialog opens on an existing node and
    // edits it. fOwnChange is not set here, so an open window refills itself when the book reports
    // the change.
    if (!InsertAddressBookEntry(lpszAddress, "", "")) return FALSE;
    // The entry stays even when the dialog is cancelled.
    RunEntryDialog(hwndOwner, lpAddrBookLast);
    return TRUE;
  }
  if (ShowTextBox(hwndOwner, 400, MB_YESNO | MB_ICONQUESTION, IDS_AB_ALREADY, lpszAddress) != IDYES) return FALSE;
  RunEntryDialog(hwndOwner, found);
  return TRUE;
}
