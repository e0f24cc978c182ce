// The Utilities Settings dialog: the installed tools, one row each, edited in the
// four fields below the list; OK rebuilds the tool list and starts the tools.
#include <windows.h>

#include <commdlg.h>
#include <tvdm.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msgbase/texts.h"
#include "res/addons.h"
#include "shell/addons.h"
#include "shell/shell.h"

namespace {

// Runs parallel to aLimits, index by index. Each limit is one less than the buffer StoreFields
// reads that field into, which leaves room for the terminator.
const int aFields[] = {IDC_UT_MENUTEXT, IDC_UT_COMMAND, IDC_UT_KEY, IDC_UT_HELPTEXT};
const int aLimits[] = {39, 79, 19, 159};

struct ROW {
  char szMenu[40], szPath[80], szHelp[160];
  WORD wKey;
};

// A row reads menu, tab, path, comma, key number, comma, help. Help is whatever follows the second
// comma, so it may hold commas itself, while the path may not. "&Calc\tC:\CALC.DLL,4163,Adds"
// gives key 4163, which is 0x1043, Ctrl+C. A row without a tab leaves every field empty.
void ParseRow(LPCSTR lpszRow, ROW* r) {
  std::memset(r, 0, sizeof *r);
  LPCSTR tab = std::strchr(lpszRow, '\t');
  if (!tab) return;
  // lstrcpyn counts the terminator, hence the + 1: a tab at index 5 gives a count of 6 and copies
  // five characters.
  lstrcpyn(r->szMenu, lpszRow, int(tab - lpszRow + 1 < 40 ? tab - lpszRow + 1 : 40));
  LPCSTR p = tab + 1, c = std::strchr(p, ',');
  if (!c) return;
  lstrcpyn(r->szPath, p, int(c - p + 1 < 80 ? c - p + 1 : 80));
  r->wKey = WORD(std::strtoul(c + 1, nullptr, 10));
  if (LPCSTR c2 = std::strchr(c + 1, ',')) lstrcpyn(r->szHelp, c2 + 1, 160);
}
// The inverse of ParseRow. The longest row is 39 + 1 + 79 + 1 + 5 + 1 + 159 = 285 characters, so
// the callers' 320-byte buffers hold it whole.
void FormatRow(const ROW* r, LPSTR lpszOut, size_t cbOut) {
  std::snprintf(lpszOut, cbOut, "%s\t%s,%u,%s", r->szMenu, r->szPath, unsigned(r->wKey), r->szHelp);
}

// The window word is unsigned, so the index is kept plus one: 0 reads back as -1, no row, and row
// 0 is kept as 1.
int Selected(HWND hDlg) { return int(GetWindowWord(hDlg, 8)) - 1; }
void SetSelected(HWND hDlg, int n) { SetWindowWord(hDlg, 8, WORD(n + 1)); }

// Loads row n into the fields and makes it the row StoreFields will write to; -1 blanks the fields
// and selects none.
void ShowRow(HWND hDlg, int n) {
  HWND hList = GetDlgItem(hDlg, IDC_UT_LIST);
  ROW r = {};
  if (n >= 0) {
    char row[320];
    SendMessage(hList, LB_GETTEXT, WPARAM(n), LPARAM(row));
    ParseRow(row, &r);
  }
  char key[40] = "";
  if (r.wKey) FormatKeyName(r.wKey, key, sizeof key);
  SetDlgItemText(hDlg, IDC_UT_MENUTEXT, r.szMenu);
  SetDlgItemText(hDlg, IDC_UT_COMMAND, r.szPath);
  SetDlgItemText(hDlg, IDC_UT_KEY, key);
  SetDlgItemText(hDlg, IDC_UT_HELPTEXT, r.szHelp);
  // StoreFields takes a set modify flag as a user's edit, so the flags start clear for the newly
  // shown row.
  for (int id : aFields) SendDlgItemMessage(hDlg, id, EM_SETMODIFY, 0, 0);
  SetSelected(hDlg, n);
}

void Refuse(HWND hDlg, int idField, UINT uText, int nHelp) {
  ShowMessageBox(hDlg, nHelp, LoadText(uText), MB_OK | MB_ICONEXCLAMATION);
  SendDlgItemMessage(hDlg, idField, EM_SETSEL, 0, MAKELPARAM(0, -1));
  SetFocus(GetDlgItem(hDlg, idField));
}

// Stores the fields into the selected row; 0 when a changed field is refused.
BOOL StoreFields(HWND hDlg) {
  int n = Selected(hDlg);
  // With no row to write to there is nothing to refuse, so callers may carry on.
  if (n < 0) return TRUE;
  BOOL fChanged = FALSE;
  for (int id : aFields) fChanged |= SendDlgItemMessage(hDlg, id, EM_GETMODIFY, 0, 0) != 0;
  if (!fChanged) return TRUE;
  ROW r = {};
  char key[20];
  GetDlgItemText(hDlg, IDC_UT_MENUTEXT, r.szMenu, sizeof r.szMenu);
  GetDlgItemText(hDlg, IDC_UT_COMMAND, r.szPath, sizeof r.szPath);
  GetDlgItemText(hDlg, IDC_UT_KEY, key, sizeof key);
  GetDlgItemText(hDlg, IDC_UT_HELPTEXT, r.szHelp, sizeof r.szHelp);
  // An empty path is refused only if this field was edited; a row that already lacked one can
  // still have its other fields changed. The menu text is treated alike.
  if (SendDlgItemMessage(hDlg, IDC_UT_COMMAND, EM_GETMODIFY, 0, 0) && !r.szPath[0]) {
    Refuse(hDlg, IDC_UT_COMMAND, IDS_TOOLBADFILE, 463);
    return FALSE;
  }
  if (SendDlgItemMessage(hDlg, IDC_UT_MENUTEXT, EM_GETMODIFY, 0, 0) && !r.szMenu[0]) {
    Refuse(hDlg, IDC_UT_MENUTEXT, IDS_TOOLBADMENU, 464);
    return FALSE;
  }
  // A blank key field means no hot key and is stored as 0, which ShowRow shows as blank again.
  int nKey = key[0] ? ParseKeyName(key) : 0;
  if (nKey < 0) {
    Refuse(hDlg, IDC_UT_KEY, IDS_TOOLBADKEY, 465);
    return FALSE;
  }
  r.wKey = WORD(nKey);
  // A comma or a quote would split the Tools value differently when it is read back.
  for (char* p = r.szPath; *p; ++p)
    if (*p == ',' || *p == '"') *p = '_';
  // Commas may stay here, since ParseRow ends the menu text at the tab.
  for (char* p = r.szMenu; *p; ++p)
    if (*p == '"') *p = '\'';
  char row[320];
  FormatRow(&r, row, sizeof row);
  HWND hList = GetDlgItem(hDlg, IDC_UT_LIST);
  // A list box can't change a row's text in place, so the row is deleted and inserted again at the
  // same index. That loses the highlight, which is then set again.
  SendMessage(hList, LB_DELETESTRING, WPARAM(n), 0);
  SendMessage(hList, LB_INSERTSTRING, WPARAM(n), LPARAM(row));
  SendMessage(hList, LB_SETCURSEL, WPARAM(n), 0);
  for (int id : aFields) SendDlgItemMessage(hDlg, id, EM_SETMODIFY, 0, 0);
  return TRUE;
}

void FillList(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, IDC_UT_LIST);
  // The far tab stop pushes the path, key and help well to the right of the menu text.
  int nStop = 1000;
  SendMessage(hList, LB_SETTABSTOPS, 1, LPARAM(&nStop));
  for (TOOLNODE* p = FirstToolNode(); p; p = p->lpNext) {
    // Items inserted by tools share the node list but are not installed tools, so they get no row.
    if (p->wKind != TK_TOOL) continue;
    ROW r = {};
    lstrcpyn(r.szMenu, p->szMenuText, sizeof r.szMenu);
    lstrcpyn(r.szPath, p->szPath, sizeof r.szPath);
    lstrcpyn(r.szHelp, p->szHelpText, sizeof r.szHelp);
    r.wKey = p->wKey;
    char row[320];
    FormatRow(&r, row, sizeof row);
    SendMessage(hList, LB_ADDSTRING, 0, LPARAM(row));
  }
  int nRows = int(SendMessage(hList, LB_GETCOUNT, 0, 0));
  if (nRows > 0) {
    SendMessage(hList, LB_SETCURSEL, 0, 0);
    ShowRow(hDlg, 0);
  } else {
    SetSelected(hDlg, -1);
    EnableWindow(GetDlgItem(hDlg, IDC_UT_REMOVE), FALSE);
  }
}

// Collects the lower-case mnemonic of each row for MakeMenuMnemonic. A doubled ampersand is a
// literal one and is skipped: "R&&D &Tools" yields t. The loop stops one short of cbUsed to keep
// room for the terminator.
void UsedMnemonics(HWND hList, LPSTR lpszUsed, size_t cbUsed) {
  size_t o = 0;
  int nRows = int(SendMessage(hList, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < nRows && o + 1 < cbUsed; ++i) {
    char row[320];
    SendMessage(hList, LB_GETTEXT, WPARAM(i), LPARAM(row));
    for (const char* p = row; *p && *p != '\t'; ++p) {
      if (*p != '&') continue;
      if (p[1] == '&') {
        ++p;
        continue;
      }
      if (p[1] && std::isalnum((unsigned char)p[1])) lpszUsed[o++] = char(std::tolower((unsigned char)p[1]));
      break;
    }
  }
  lpszUsed[o] = 0;
}

void AddTool(HWND hDlg) {
  // Pending edits go into the old row first, because ShowRow below overwrites the fields; a
  // refused field cancels the add.
  if (!StoreFields(hDlg)) return;
  char file[80] = "";
  OPENFILENAME ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hDlg;
  ofn.lpstrFilter = "DLL Files (*.DLL)\0*.DLL\0All Files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Add Utility";
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
  if (!GetOpenFileName(&ofn)) return;
  ROW r = {};
  // The library's own description becomes the new row's first help text.
  if (!CheckAddonLibrary(hDlg, r.szHelp, sizeof r.szHelp, file)) return;
  HWND hList = GetDlgItem(hDlg, IDC_UT_LIST);
  char used[64];
  UsedMnemonics(hList, used, sizeof used);
  lstrcpyn(r.szPath, file, sizeof r.szPath);
  MakeMenuMnemonic(file, used, r.szMenu, sizeof r.szMenu);
  char row[320];
  FormatRow(&r, row, sizeof row);
  // The index comes from the list box, which decides where the row lands.
  int n = int(SendMessage(hList, LB_ADDSTRING, 0, LPARAM(row)));
  SendMessage(hList, LB_SETCURSEL, WPARAM(n), 0);
  ShowRow(hDlg, n);
  EnableWindow(GetDlgItem(hDlg, IDC_UT_REMOVE), TRUE);
}

// Edits still in the fields are dropped with the row. The next row moves up into index n; removing
// the last of three (n = 2) selects 1, and removing the only row gives -1.
void RemoveTool(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, IDC_UT_LIST);
  int n = int(SendMessage(hList, LB_GETCURSEL, 0, 0));
  if (n < 0) return;
  SendMessage(hList, LB_DELETESTRING, WPARAM(n), 0);
  int nRows = int(SendMessage(hList, LB_GETCOUNT, 0, 0));
  if (n >= nRows) n = nRows - 1;
  if (n >= 0) {
    SendMessage(hList, LB_SETCURSEL, WPARAM(n), 0);
    ShowRow(hDlg, n);
  } else {
    ShowRow(hDlg, -1);
    EnableWindow(GetDlgItem(hDlg, IDC_UT_REMOVE), FALSE);
  }
}

// OK: the list becomes the installed tools.
BOOL ApplyList(HWND hDlg) {
  // This comes before the unload, so a refused field leaves the running tools untouched.
  if (!StoreFields(hDlg)) return FALSE;
  // Empties the node list, to which the loop below would otherwise add duplicates. The rows
  // survive because they live in the list box.
  SaveAndUnloadUtilities();
  HWND hList = GetDlgItem(hDlg, IDC_UT_LIST);
  int nRows = int(SendMessage(hList, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < nRows; ++i) {
    char row[320];
    SendMessage(hList, LB_GETTEXT, WPARAM(i), LPARAM(row));
    ROW r;
    ParseRow(row, &r);
    AddToolNode(r.szPath, r.szMenu, r.wKey, r.szHelp);
  }
  // Windows does not repaint a changed menu bar by itself.
  if (hwndFrame) DrawMenuBar(hwndFrame);
  StartUtilities();
  return TRUE;
}

}  // namespace

BOOL CALLBACK UtilitiesDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      for (int i = 0; i < 4; ++i) SendDlgItemMessage(hDlg, aFields[i], EM_LIMITTEXT, WPARAM(aLimits[i]), 0);
      FillList(hDlg);
      return TRUE;
    case WM_TVDMHELPID: {
      LRESULT id = 0;
      switch (wParam) {
        case IDOK:
          id = 7178;
          break;
        case IDCANCEL:
          id = 7108;
          break;
        case IDC_HELPBUTTON:
          id = 7707;
          break;
        case IDC_UT_LIST:
          id = 7171;
          break;
        case IDC_UT_REMOVE:
          id = 7173;
          break;
        case IDC_UT_ADD:
          id = 7172;
          break;
        case IDC_UT_MENUTEXT:
          id = 7177;
          break;
        case IDC_UT_COMMAND:
          id = 7174;
          break;
        case IDC_UT_KEY:
          id = 7175;
          break;
        case IDC_UT_HELPTEXT:
          id = 7176;
          break;
      }
      // A dialog procedure's return value only says the message was handled, so the help id
      // travels in DWL_MSGRESULT. Other controls give 0.
      SetWindowLongPtr(hDlg, DWL_MSGRESULT, id);
      return TRUE;
    }
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 215);
      return TRUE;
    case WM_COMMAND: {
      WORD wId = LOWORD(wParam), wNotify = HIWORD(wParam);
      (void)lParam;
      switch (wId) {
        case IDC_UT_LIST:
          if (wNotify == LBN_SELCHANGE) {
            HWND hList = GetDlgItem(hDlg, IDC_UT_LIST);
            // The list box has already moved its highlight, while Selected still names the row
            // being edited. The new index must be read before StoreFields, which puts the
            // highlight back on the old row. LB_SETCURSEL sends no LBN_SELCHANGE, so this does not
            // recurse.
            int nNew = int(SendMessage(hList, LB_GETCURSEL, 0, 0));
            int nOld = Selected(hDlg);
            if (!StoreFields(hDlg)) {
              SendMessage(hList, LB_SETCURSEL, WPARAM(nOld), 0);
            } else {
              SendMessage(hList, LB_SETCURSEL, WPARAM(nNew), 0);
              ShowRow(hDlg, nNew);
            }
          }
          return TRUE;
        case IDC_UT_MENUTEXT:
          // Leaving the menu text updates its row in the list at once; the other fields wait for a
          // row change, Add or OK.
          if (wNotify == EN_KILLFOCUS && SendDlgItemMessage(hDlg, IDC_UT_MENUTEXT, EM_GETMODIFY, 0, 0))
            StoreFields(hDlg);
          return TRUE;
        case IDC_UT_ADD:
          AddTool(hDlg);
          return TRUE;
        case IDC_UT_REMOVE:
          RemoveTool(hDlg);
          return TRUE;
        case IDC_HELPBUTTON:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return TRUE;
        case IDOK:
          if (ApplyList(hDlg)) EndDialog(hDlg, IDOK);
          return TRUE;
        case IDCANCEL:
          // Edits live only in the list box until ApplyList, so cancelling leaves the installed
          // tools as they were.
          EndDialog(hDlg, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

LRESULT UtilitiesSettings(HWND hwndFrame, WORD, HWND, WORD) {
  ShellDialog(hwndFrame, IDD_UTILITIES, UtilitiesDlgProc, 0);
  return 1;
}
