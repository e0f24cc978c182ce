/*
 * Runs the dialog that edits the Usenet switch and the custom header lines. While it is open the
 * list box holds the working copy, with a type, a tab and a value in each row. Init fills it from
 * aUsenetHeaders, and Add, Remove and Select touch only the list and the controls around it. OK
 * makes Save write the rows to the table and the INI file, while Cancel drops them.
 */
#include "session/usenet.h"

#include <cstdio>
#include <cstring>

#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "res/addrbook.h"
#include "session/commsettings.h"
#include "views/addrbookui.h"

namespace {

BOOL fInDefUsenet;
// The header lines the connect script writes for every article itself.
constexpr const char* kReserved[] = {"From",    "Path",     "Newsgroups", "Message-ID", "References", "Subject", "Date",
                                     "Control", "Approved", "Sender",     "Supersedes", "Lines",      "Xref"};

// Cuts at the first tab. A type accepted by Add holds none, so a tab inside the value survives. A
// row without a tab becomes a name with an empty value, and both parts are shortened to fit their
// buffers.
void SplitRow(LPCSTR row, LPSTR name, size_t cbName, LPSTR value, size_t cbValue) {
  const char* tab = std::strchr(row, '\t');
  size_t n = tab ? (size_t)(tab - row) : std::strlen(row);
  std::snprintf(name, cbName, "%.*s", (int)n, row);
  std::snprintf(value, cbValue, "%s", tab ? tab + 1 : "");
}

// Looks only for text in both fields; whether the type is allowed is settled in Add.
void EnableAdd(HWND hDlg) {
  EnableItem(hDlg, IDC_UN_ADD, ItemHasText(hDlg, IDC_UN_TYPE) && ItemHasText(hDlg, IDC_UN_SETTING));
}

LRESULT Init(HWND hDlg) {
  CheckDlgButton(hDlg, IDC_UN_ENABLE, fUsenet ? 1 : 0);
  // The limits of 20 and 79 characters match type[21] and value[80] in Add. A full row of 20 + 1 +
  // 79 characters and its terminator takes 101 of the 120 bytes.
  SendDlgItemMessage(hDlg, IDC_UN_TYPE, EM_LIMITTEXT, 20, 0);
  SendDlgItemMessage(hDlg, IDC_UN_SETTING, EM_LIMITTEXT, 79, 0);
  for (int i = 0; i < nUsenetHeaders && i < USENET_HEADERS; ++i) {
    char row[120];
    std::snprintf(row, sizeof row, "%s\t%s", aUsenetHeaders[i].szName, aUsenetHeaders[i].szValue);
    SendDlgItemMessage(hDlg, IDC_UN_LIST, LB_ADDSTRING, 0, (LPARAM)row);
  }
  EnableItem(hDlg, IDC_UN_ADD, FALSE);
  EnableItem(hDlg, IDC_UN_REMOVE, FALSE);
  return 1;
}

void Add(HWND hDlg) {
  char type[21], value[80], row[120];
  GetItemText(hDlg, IDC_UN_TYPE, type, sizeof type);
  GetItemText(hDlg, IDC_UN_SETTING, value, sizeof value);
  if (!IsValidUsenetHeaderType(type)) {
    ShowTextBox(hDlg, 0, MB_OK | MB_ICONEXCLAMATION, IDS_UN_BADTYPE, type);
    SetFocus(GetDlgItem(hDlg, IDC_UN_TYPE));
    return;
  }
  HWND list = GetDlgItem(hDlg, IDC_UN_LIST);
  std::snprintf(row, sizeof row, "%s\t", type);
  // LB_FINDSTRING matches prefixes without regard to case. The tab closes the name, so "X-A" finds
  // a row for "x-a" but not one for "X-AB"; starting at -1 searches the whole list.
  LRESULT at = SendMessage(list, LB_FINDSTRING, (WPARAM)-1, (LPARAM)row);
  std::snprintf(row, sizeof row, "%s\t%s", type, value);
  LRESULT sel;
  if (at == LB_ERR) {
    // Only a new type can overfill the table; replacing a row leaves the count as it was.
    if (SendMessage(list, LB_GETCOUNT, 0, 0) >= USENET_HEADERS) {
      ShowTextBox(hDlg, 0, MB_OK | MB_ICONEXCLAMATION, IDS_UN_TABLEFULL);
      return;
    }
    sel = SendMessage(list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)row);
  } else {
    SendMessage(list, LB_DELETESTRING, (WPARAM)at, 0);
    sel = SendMessage(list, LB_ADDSTRING, 0, (LPARAM)row);
  }
  // LB_SETCURSEL sends no LBN_SELCHANGE, so Select does not run and the fields cleared below stay
  // empty.
  SendMessage(list, LB_SETCURSEL, (WPARAM)sel, 0);
  SetDlgItemText(hDlg, IDC_UN_TYPE, "");
  SetDlgItemText(hDlg, IDC_UN_SETTING, "");
  EnableItem(hDlg, IDC_UN_ADD, FALSE);
  EnableItem(hDlg, IDC_UN_REMOVE, TRUE);
}

void Remove(HWND hDlg) {
  HWND list = GetDlgItem(hDlg, IDC_UN_LIST);
  LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return;
  SendMessage(list, LB_DELETESTRING, (WPARAM)sel, 0);
  LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
  // Selects the row that moved up into the gap, or else the new last one: removing index 2 of
  // three rows leaves n = 2 and selects 1.
  if (n > 0) SendMessage(list, LB_SETCURSEL, (WPARAM)(sel < n ? sel : n - 1), 0);
  EnableItem(hDlg, IDC_UN_REMOVE, n > 0);
}

// Copies the chosen row into the edit fields. Adding it back under the same type replaces the row,
// whereas a changed type makes a second one.
void Select(HWND hDlg) {
  HWND list = GetDlgItem(hDlg, IDC_UN_LIST);
  LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return;
  char row[120] = {}, name[21], value[80];
  // LB_GETTEXT takes no buffer size, so the length has to be checked first.
  if (SendMessage(list, LB_GETTEXTLEN, (WPARAM)sel, 0) >= (LRESULT)sizeof row) return;
  SendMessage(list, LB_GETTEXT, (WPARAM)sel, (LPARAM)row);
  SplitRow(row, name, sizeof name, value, sizeof value);
  SetDlgItemText(hDlg, IDC_UN_TYPE, name);
  SetDlgItemText(hDlg, IDC_UN_SETTING, value);
  SetFocus(GetDlgItem(hDlg, IDC_UN_TYPE));
  EnableItem(hDlg, IDC_UN_ADD, TRUE);
  EnableItem(hDlg, IDC_UN_REMOVE, TRUE);
}

void Save(HWND hDlg) {
  fUsenet = IsDlgButtonChecked(hDlg, IDC_UN_ENABLE) ? TRUE : FALSE;
  WritePrivateProfileString("Settings", "usenet", fUsenet ? "1" : "0", szIniFile);
  HWND list = GetDlgItem(hDlg, IDC_UN_LIST);
  int n = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
  if (n > USENET_HEADERS) n = USENET_HEADERS;
  int old = nUsenetHeaders;
  for (int i = 0; i < n; ++i) {
    char row[120] = {}, key[24], value[110];
    if (SendMessage(list, LB_GETTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof row)
      SendMessage(list, LB_GETTEXT, (WPARAM)i, (LPARAM)row);
    USENETHEADER* h = &aUsenetHeaders[i];
    SplitRow(row, h->szName, sizeof h->szName, h->szValue, sizeof h->szValue);
    std::snprintf(key, sizeof key, "uheader%d", i + 1);
    std::snprintf(value, sizeof value, "%s:%s", h->szName, h->szValue);
    WritePrivateProfileString("Settings", key, value, szIniFile);
  }
  // Removes the keys left from a longer list, as a null value deletes a key: going from five
  // headers to three drops uheader4 and uheader5.
  for (int i = n + 1; i <= old && i <= USENET_HEADERS; ++i) {
    char key[24];
    std::snprintf(key, sizeof key, "uheader%d", i);
    WritePrivateProfileString("Settings", key, nullptr, szIniFile);
  }
  nUsenetHeaders = n;
}

void DrawRow(HWND hDlg, const DRAWITEMSTRUCT FAR* d) {
  // An empty list sends -1 to have its focus drawn; there is no row to fetch.
  if (d->itemID == (UINT)-1) return;
  char row[120] = {};
  if (SendMessage(d->hwndItem, LB_GETTEXTLEN, d->itemID, 0) < (LRESULT)sizeof row)
    SendMessage(d->hwndItem, LB_GETTEXT, d->itemID, (LPARAM)row);
  int listX = ItemLeft(hDlg, IDC_UN_LIST);
  int xs[2] = {2, ItemLeft(hDlg, IDC_UN_SETTING) - listX};
  DrawTabbedRow(d, row, xs, 2);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(d->hDC, pen);
  MoveTo(d->hDC, d->rcItem.left + xs[1] - 2, d->rcItem.top);
  LineTo(d->hDC, d->rcItem.left + xs[1] - 2, d->rcItem.bottom);
  MoveTo(d->hDC, d->rcItem.left, d->rcItem.bottom - 1);
  LineTo(d->hDC, d->rcItem.right, d->rcItem.bottom - 1);
  // A pen must not be deleted while it is selected into a device context, so the old one goes back
  // first.
  SelectObject(d->hDC, old);
  DeleteObject(pen);
}

LRESULT Handler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_USENET, (int)wParam);
    case WM_INITDIALOG:
      return Init(hDlg);
    case WM_DRAWITEM:
      DrawRow(hDlg, reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          Save(hDlg);
          EndDialog(hDlg, 1);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_UN_ADD:
          Add(hDlg);
          return 1;
        case IDC_UN_REMOVE:
          Remove(hDlg);
          return 1;
        case IDC_UN_TYPE:
        case IDC_UN_SETTING:
          if (HIWORD(lParam) == EN_CHANGE) EnableAdd(hDlg);
          return 1;
        case IDC_UN_LIST:
          if (HIWORD(lParam) == LBN_SELCHANGE) Select(hDlg);
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefUsenet, hDlg, uMsg, wParam, lParam);
}

}  // namespace

// Accepts characters 33 to 126 except the colon. Reserved names are compared without regard to
// case, so "subject" is refused like "Subject".
BOOL IsValidUsenetHeaderType(LPCSTR t) {
  if (!t || !*t) return FALSE;
  for (const char* p = t; *p; ++p)
    if ((unsigned char)*p <= ' ' || (unsigned char)*p >= 127 || *p == ':') return FALSE;
  for (const char* r : kReserved)
    if (lstrcmpi(r, t) == 0) return FALSE;
  return TRUE;
}

BOOL CALLBACK UsenetSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefUsenet, Handler, hDlg, uMsg, wParam, lParam);
}

void OpenUsenetSettings(HWND hwndOwner) { TvdmDialog(hwndOwner, IDD_USENET, UsenetSettingsDlgProc, 0); }
