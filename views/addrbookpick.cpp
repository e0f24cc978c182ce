/*
 * Runs two dialogs over the address book: one moves rows between a book list and a Send To list
 * and turns the result into a recipient string, the other copies the name and fax number of one
 * entry. List rows carry node ids or indexes of typed recipients instead of text, so names are
 * looked up when a row is drawn, compared or collected. Buttons, arrow keys, double clicks and
 * drags in the mail picker all end in MoveRows. The caller's recipient buffer is parsed when the
 * dialog opens and rewritten only on OK. State sits in file-level variables, so each picker
 * supports one open instance at a time.
 */
#include "views/addrbookpick.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "res/addrbook.h"
#include "views/addrbook.h"
#include "views/addrbookui.h"
#include "views/addrbookwnd.h"

HCURSOR hcurDrag, hcurNoDrop;

namespace {

// Recursion flags shared by DialogPieces and DialogDefault. Each dialog procedure has its own, so
// a default call in one picker cannot make the other skip a message.
BOOL fInDefMailPicker, fInDefFaxPicker;
// Borrowed from the caller while the dialog is open. MailOk copies RECIPIENTS_SIZE bytes into it,
// so it must be at least that large.
LPSTR lpszPickerList;
// Typed recipients that name no book entry (Internet addresses): kept as rows of
// their own, whose data is their index + 1 here.
std::vector<std::string> aFreeItems;
// The procedures the two lists had before MailInit subclassed them; PickerListProc and DragFrom
// hand messages on to these.
WNDPROC lpfnBookListProc, lpfnSendListProc;
HWND hwndPicker;

// Gives the text that goes into the recipient list: a typed recipient's own string, or the node's
// key. An index out of range or an id whose node is gone gives an empty string, which MailOk
// skips.
std::string RowKey(DWORD d) {
  if (IsHeadingRow(d)) return d >= 1 && d <= aFreeItems.size() ? aFreeItems[d - 1] : std::string();
  LPADDRBOOKNODE n = FindAddressBookNode(d);
  return n ? AddressBookKey(n) : std::string();
}

// Inserting at -1 appends without sorting, so rows stay in the order they were added. The value
// passed in place of a string is the row's item data, which FindRow and DrawPickerRow read back.
LRESULT AddRow(HWND list, DWORD d) { return SendMessage(list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)d); }

LRESULT FindRow(HWND list, DWORD d) {
  int n = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i)
    if ((DWORD)SendMessage(list, LB_GETITEMDATA, (WPARAM)i, 0) == d) return i;
  return LB_ERR;
}

// ">": selected book rows not yet in Send To are appended; then the selected book
// rows go (from the last). "<": selected Send To rows go back to the end of the book
// list (typed ones are dropped).
void MoveRows(HWND hDlg, BOOL fToSend, BOOL fAll) {
  // The copy pass and the delete pass are separate, so row indexes and selection stay put while
  // rows are being copied.
  HWND from = GetDlgItem(hDlg, fToSend ? IDC_MP_BOOK : IDC_MP_SENDTO);
  HWND to = GetDlgItem(hDlg, fToSend ? IDC_MP_SENDTO : IDC_MP_BOOK);
  int n = (int)SendMessage(from, LB_GETCOUNT, 0, 0);
  // Selecting every row first lets the loops below treat "all" like an ordinary selection; -1 in
  // lParam addresses the whole list.
  if (fAll && n > 0) SendMessage(from, LB_SETSEL, TRUE, (LPARAM)-1);
  for (int i = 0; i < n; ++i) {
    if (SendMessage(from, LB_GETSEL, (WPARAM)i, 0) <= 0) continue;
    DWORD d = (DWORD)SendMessage(from, LB_GETITEMDATA, (WPARAM)i, 0);
    // A typed row has no place in the book list, so it is not copied, but the second loop still
    // deletes it.
    if (!fToSend && IsHeadingRow(d)) continue;
    if (!IsHeadingRow(d) && !FindAddressBookNode(d)) continue;  // gone meanwhile
    if (FindRow(to, d) == LB_ERR) AddRow(to, d);
  }
  // Deleting a row shifts the later ones up. With rows 1 and 3 selected, removing 3 first leaves 1
  // valid; removing 1 first would turn 3 into 2.
  for (int i = n - 1; i >= 0; --i)
    if (SendMessage(from, LB_GETSEL, (WPARAM)i, 0) > 0) SendMessage(from, LB_DELETESTRING, (WPARAM)i, 0);
}

// The drag loop: the list takes the press and release as a click, then the mouse is
// followed until the button comes up; a release over the other list moves the rows.
void DragFrom(HWND list, LPARAM lParamDown) {
  HWND hDlg = GetParent(list);
  BOOL fBook = GetDlgCtrlID(list) == IDC_MP_BOOK;
  HWND other = GetDlgItem(hDlg, fBook ? IDC_MP_SENDTO : IDC_MP_BOOK);
  WNDPROC proc = fBook ? lpfnBookListProc : lpfnSendListProc;
  // Calls the saved procedure directly, because sending the press to the list would enter
  // PickerListProc and this function again. The made-up release ends the list's own mouse tracking
  // before the loop below takes over, and the selection is already set when a drop posts its
  // command.
  CallWindowProc(proc, list, WM_LBUTTONDOWN, MK_LBUTTON, lParamDown);
  CallWindowProc(proc, list, WM_LBUTTONUP, 0, lParamDown);
  POINT press{(short)LOWORD(lParamDown), (short)HIWORD(lParamDown)};
  ClientToScreen(list, &press);
  int cx = 2 * GetSystemMetrics(SM_CXFRAME), cy = 2 * GetSystemMetrics(SM_CYFRAME);
  // Movement inside this box still counts as a click. With a frame 4 pixels wide and a press at x
  // = 100, x from 92 to 107 stays still, since PtInRect leaves out the right edge.
  RECT still{press.x - cx, press.y - cy, press.x + cx, press.y + cy};
  HCURSOR drag = hcurDrag ? hcurDrag : LoadCursor(0, IDC_ARROW);
  HCURSOR noDrop = hcurNoDrop ? hcurNoDrop : LoadCursor(0, IDC_ARROW);
  HCURSOR previous = GetCursor();
  SetCapture(list);
  BOOL fDragging = FALSE, fDone = FALSE;
  POINT at = press;
  while (!fDone) {
    MSG m;
    // The button state is polled only when the queue is empty, so a queued release is handled with
    // its position before the check below can end the loop without a drop.
    if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (GetAsyncKeyState(VK_LBUTTON) >= 0) break;  // released where we could not see it
      WaitMessage();
      continue;
    }
    switch (m.message) {
      case WM_MOUSEMOVE:
        // Under capture the pointer may be left of or above the list, where coordinates are
        // negative; the short casts keep the sign.
        at = POINT{(short)LOWORD(m.lParam), (short)HIWORD(m.lParam)};
        ClientToScreen(m.hwnd, &at);
        if (!fDragging && !PtInRect(&still, at)) fDragging = TRUE;
        if (fDragging) {
          HWND over = WindowFromPoint(at);
          SetCursor(over == list || over == other ? drag : noDrop);
        }
        break;
      case WM_LBUTTONUP:
        at = POINT{(short)LOWORD(m.lParam), (short)HIWORD(m.lParam)};
        ClientToScreen(m.hwnd, &at);
        // The command is posted, not sent, so MoveRows runs after the loop has given up the
        // capture and restored the cursor.
        if (fDragging && WindowFromPoint(at) == other)
          PostMessage(hDlg, WM_COMMAND, fBook ? IDC_MP_ADD : IDC_MP_REMOVE, 0);
        fDone = TRUE;
        break;
      case WM_CANCELMODE:
        fDone = TRUE;
        break;
      case WM_QUIT:
        // PeekMessage has removed the quit message, so it is posted again for the outer message
        // loop to see.
        PostQuitMessage((int)m.wParam);
        fDone = TRUE;
        break;
      default:
        if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
            (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
          break;  // swallowed while the mouse is held
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
  }
  ReleaseCapture();
  SetCursor(previous);
}

// Replaces the procedure of both lists and tells them apart by control id. The arrow pointing at
// the other list posts the same command as the matching button, with Ctrl for all rows, and the
// list itself does not see that key.
LRESULT CALLBACK PickerListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  BOOL fBook = GetDlgCtrlID(h) == IDC_MP_BOOK;
  WNDPROC proc = fBook ? lpfnBookListProc : lpfnSendListProc;
  if (msg == WM_KEYDOWN) {
    BOOL ctrl = GetKeyState(VK_CONTROL) < 0;
    if (fBook && wp == VK_RIGHT) {
      PostMessage(GetParent(h), WM_COMMAND, ctrl ? IDC_MP_ADDALL : IDC_MP_ADD, 0);
      return 0;
    }
    if (!fBook && wp == VK_LEFT) {
      PostMessage(GetParent(h), WM_COMMAND, ctrl ? IDC_MP_REMOVEALL : IDC_MP_REMOVE, 0);
      return 0;
    }
  }
  if (msg == WM_LBUTTONDOWN) {
    DragFrom(h, lp);
    return 0;
  }
  return CallWindowProc(proc, h, msg, wp, lp);
}

void DrawPickerRow(HWND hDlg, const DRAWITEMSTRUCT FAR* d) {
  // An item of -1 means the list is empty and only has focus to show, so there is no row to draw.
  if (d->itemID == (UINT)-1) return;
  DWORD data = (DWORD)d->itemData;
  std::string text;
  int icon = -1;
  if (IsHeadingRow(data)) {
    text = RowKey(data);
  } else if (LPADDRBOOKNODE n = FindAddressBookNode(data)) {
    // The check box changes only what is shown: an entry without a full name falls back to its
    // address, and RowKey still yields the address on OK.
    BOOL full = IsDlgButtonChecked(hDlg, IDC_MP_FULLNAMES);
    text = n->wKind == AB_GROUP ? n->szName : full && n->szName[0] ? n->szName : n->szAddress;
    icon = n->wKind == AB_GROUP ? LIC_GROUP : LIC_PERSON;
  }
  int xs[1] = {18};
  DrawTabbedRow(d, text.c_str(), xs, 1, CLR_DEFAULT_TEXT, icon);
}

LRESULT MailInit(HWND hDlg, LPSTR lpszList) {
  hwndPicker = hDlg;
  lpszPickerList = lpszList;
  aFreeItems.clear();
  HWND book = GetDlgItem(hDlg, IDC_MP_BOOK), send = GetDlgItem(hDlg, IDC_MP_SENDTO);
  for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext) AddRow(book, n->dwId);
  // The callback captures nothing, so it passes as a plain function pointer and gets the dialog
  // handle through the user argument. An item goes to the first node whose key matches regardless
  // of case; that row leaves the book list, and naming it twice adds it once.
  ParseRecipientList(
      lpszList ? lpszList : "",
      [](LPCSTR item, void* u) {
        HWND hDlg = (HWND)(uintptr_t)u;
        HWND book = GetDlgItem(hDlg, IDC_MP_BOOK), send = GetDlgItem(hDlg, IDC_MP_SENDTO);
        for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext)
          if (lstrcmpi(AddressBookKey(n), item) == 0) {
            if (FindRow(send, n->dwId) == LB_ERR) AddRow(send, n->dwId);
            LRESULT r = FindRow(book, n->dwId);
            if (r != LB_ERR) SendMessage(book, LB_DELETESTRING, (WPARAM)r, 0);
            return;
          }
        // No entry has it: a typed address stays in the list.
        aFreeItems.push_back(item);
        // Taken after the push, the size is the index plus 1: the first typed item sits at index 0
        // and its row holds 1.
        AddRow(send, (DWORD)aFreeItems.size());
      },
      (void*)(uintptr_t)hDlg);
  CheckDlgButton(hDlg, IDC_MP_FULLNAMES, GetPrivateProfileInt("Settings", "fullnames", 1, szIniFile) ? 1 : 0);
  // Both old procedures must be saved before either list is subclassed, since PickerListProc
  // passes messages on through them.
  lpfnBookListProc = reinterpret_cast<WNDPROC>(GetWindowLong(book, GWL_WNDPROC));
  lpfnSendListProc = reinterpret_cast<WNDPROC>(GetWindowLong(send, GWL_WNDPROC));
  SetWindowLong(book, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(PickerListProc));
  SetWindowLong(send, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(PickerListProc));
  return 1;
}

void MailOk(HWND hDlg) {
  HWND send = GetDlgItem(hDlg, IDC_MP_SENDTO);
  // Built aside and zero-filled, so the fixed-size copy below moves no uninitialized bytes.
  char list[RECIPIENTS_SIZE] = {};
  int n = (int)SendMessage(send, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    std::string key = RowKey((DWORD)SendMessage(send, LB_GETITEMDATA, (WPARAM)i, 0));
    if (key.empty()) continue;
    // The first key that does not fit ends the list, so the result is a leading run of the Send To
    // rows.
    if (!AppendRecipient(list, sizeof list, key.c_str())) break;
  }
  if (lpszPickerList) std::memcpy(lpszPickerList, list, sizeof list);
  WritePrivateProfileString("Settings", "fullnames", IsDlgButtonChecked(hDlg, IDC_MP_FULLNAMES) ? "1" : "0", szIniFile);
}

LRESULT MailHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_MAILPICKER, (int)wParam);
    case WM_INITDIALOG:
      return MailInit(hDlg, reinterpret_cast<LPSTR>(lParam));
    case WM_DRAWITEM:
      DrawPickerRow(hDlg, reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          MailOk(hDlg);
          EndDialog(hDlg, 1);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_MP_ADD:
        case IDC_MP_ADDALL:
          MoveRows(hDlg, TRUE, LOWORD(wParam) == IDC_MP_ADDALL);
          return 1;
        case IDC_MP_REMOVE:
        case IDC_MP_REMOVEALL:
          MoveRows(hDlg, FALSE, LOWORD(wParam) == IDC_MP_REMOVEALL);
          return 1;
        case IDC_MP_BOOK:
        case IDC_MP_SENDTO:
          if (HIWORD(lParam) == LBN_DBLCLK) MoveRows(hDlg, LOWORD(wParam) == IDC_MP_BOOK, FALSE);
          return 1;
        case IDC_MP_FULLNAMES:
          // A repaint is enough, because DrawPickerRow picks the text anew each time.
          InvalidateRect(GetDlgItem(hDlg, IDC_MP_BOOK), nullptr, TRUE);
          InvalidateRect(GetDlgItem(hDlg, IDC_MP_SENDTO), nullptr, TRUE);
          return 1;
      }
      break;
    case WM_DESTROY:
      hwndPicker = 0;
      break;
  }
  return DialogDefault(&fInDefMailPicker, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- fax picker

FAXPICK* lpFaxPick;

// Without a selection, or when the node is gone, the request keeps its incoming values. A name
// longer than 30 characters is cut to fit szTo.
void FaxTake(HWND hDlg) {
  HWND list = GetDlgItem(hDlg, IDC_AB_LIST);
  LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
  LPADDRBOOKNODE n = sel == LB_ERR ? nullptr : FindAddressBookNode((DWORD)SendMessage(list, LB_GETITEMDATA, sel, 0));
  if (!n || !lpFaxPick) return;
  lstrcpyn(lpFaxPick->szTo, n->szName, sizeof lpFaxPick->szTo);
  lstrcpyn(lpFaxPick->szFax, n->szFax, sizeof lpFaxPick->szFax);
  SaveAddressBook();
}

LRESULT FaxHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(hDlg, IDC_AB_LIST);
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_FAXPICKER, (int)wParam);
    case WM_INITDIALOG: {
      lpFaxPick = reinterpret_cast<FAXPICK*>(lParam);
      for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext)
        if (n->wKind == AB_ENTRY && n->szFax[0]) SendMessage(list, LB_ADDSTRING, 0, (LPARAM)n->dwId);
      int rows = (int)SendMessage(list, LB_GETCOUNT, 0, 0), sel = 0;
      // There is no break, so the last match wins: if rows 1 and 3 match by number or name, row 3
      // is selected. With no match the first row is.
      for (int i = 0; lpFaxPick && i < rows; ++i) {
        LPADDRBOOKNODE n = FindAddressBookNode((DWORD)SendMessage(list, LB_GETITEMDATA, (WPARAM)i, 0));
        if (n && (lstrcmp(n->szFax, lpFaxPick->szFax) == 0 || lstrcmp(n->szName, lpFaxPick->szTo) == 0)) sel = i;
      }
      if (rows) SendMessage(list, LB_SETCURSEL, (WPARAM)sel, 0);
      EnableItem(hDlg, IDOK, rows > 0);
      return 1;
    }
    // Orders rows by full name, ignoring case; a node that is gone compares as an empty name.
    // DialogPieces returns this value directly.
    case WM_COMPAREITEM: {
      auto* c = reinterpret_cast<const COMPAREITEMSTRUCT FAR*>(lParam);
      LPADDRBOOKNODE a = FindAddressBookNode((DWORD)c->itemData1), b = FindAddressBookNode((DWORD)c->itemData2);
      int r = lstrcmpi(a ? a->szName : "", b ? b->szName : "");
      return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam);
      if (d->itemID == (UINT)-1) return 1;
      LPADDRBOOKNODE n = FindAddressBookNode((DWORD)d->itemData);
      // The node's buffers hold at most 99, 98 and 19 characters; with two tabs that is 218, which
      // fits along with the NUL.
      char row[220];
      std::snprintf(row, sizeof row, "%s\t%s\t%s", n ? n->szName : "", n ? n->szAddress : "", n ? n->szFax : "");
      int x0 = ItemLeft(hDlg, IDC_AB_LIST);
      // Columns line up with the labels above the list: a list at x = 10 and a label at 110 put
      // that column 100 pixels into the row.
      int xs[3] = {18, ItemLeft(hDlg, IDC_AB_LABEL2) - x0, ItemLeft(hDlg, IDC_AB_LABEL3) - x0};
      DrawTabbedRow(d, row, xs, 3, CLR_DEFAULT_TEXT, n ? (n->wKind == AB_GROUP ? LIC_GROUP : LIC_PERSON) : -1);
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          FaxTake(hDlg);
          EndDialog(hDlg, 1);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_AB_LIST:
          if (HIWORD(lParam) == LBN_DBLCLK) {
            FaxTake(hDlg);
            EndDialog(hDlg, 0);
          }
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefFaxPicker, hDlg, uMsg, wParam, lParam);
}

}  // namespace

// A quote counts only at the start of an item, so an apostrophe inside a word is kept. The list "a
// 'c d'" yields "a" and "c d"; an unclosed quote runs to the end of the string, and an empty pair
// yields nothing.
void ParseRecipientList(LPCSTR s, void (*lpfnItem)(LPCSTR, void*), void* lpUser) {
  while (*s) {
    while (*s == ' ') ++s;
    if (!*s) break;
    char item[RECIPIENT_ITEM_MAX + 1];
    size_t n = 0;
    char end = ' ';
    if (*s == '\'') {
      end = '\'';
      ++s;
    }
    while (*s && *s != end) {
      // Characters past the limit are still consumed, so the tail of a long item is not taken for
      // another one.
      if (n < (size_t)RECIPIENT_ITEM_MAX) item[n++] = *s;
      ++s;
    }
    if (*s == end && end == '\'') ++s;
    item[n] = 0;
    if (n) lpfnItem(item, lpUser);
  }
}

BOOL AppendRecipient(LPSTR list, size_t cb, LPCSTR item) {
  size_t len = std::strlen(list);
  BOOL quote = std::strchr(item, ' ') != nullptr;
  // Adding "c d" to "a b" takes 1 for the blank, 3 for the text and 2 for the quotes: 3 + 6 = 9
  // characters, so cb must be at least 10.
  size_t add = (len ? 1 : 0) + std::strlen(item) + (quote ? 2 : 0);
  if (len + add >= cb) return FALSE;
  std::snprintf(list + len, cb - len, quote ? "%s'%s'" : "%s%s", len ? " " : "", item);
  return TRUE;
}

BOOL CALLBACK MailPickerDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefMailPicker, MailHandler, hDlg, uMsg, wParam, lParam);
}

// Besides the codes given to EndDialog this can return -1, when TvdmDialog finds no export to
// call; compare with 1 instead of testing for nonzero.
int RunMailPicker(HWND hwndOwner, LPSTR lpszRecipients) {
  return TvdmDialog(hwndOwner, IDD_MAILPICKER, MailPickerDlgProc, reinterpret_cast<LPARAM>(lpszRecipients));
}

BOOL CALLBACK FaxPickerDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefFaxPicker, FaxHandler, hDlg, uMsg, wParam, lParam);
}

int RunFaxPicker(HWND hwndOwner, FAXPICK* lpPick) {
  return TvdmDialog(hwndOwner, IDD_FAXPICKER, FaxPickerDlgProc, reinterpret_cast<LPARAM>(lpPick));
}
