/*
 * Runs two dialogs: one shows a conference's participants or moderators and queues changes to
 * them, the other collects the names to add. The conference selection and the current tab decide
 * which rows are loaded, and the conference shown is kept in the dialog's window data, where Add
 * and Remove find it. Neither touches the rows: each queues objects with the names and then a
 * request for the list. A row's text is the nickname plus a last letter, M for a moderator or P,
 * which drawing and Remove split off again.
 */
#include "views/participantswnd.h"

#include <cstdio>
#include <cstring>

#include "msgbase/delete.h"
#include "msgbase/drawing.h"
#include "msgbase/msgbase.h"
#include "msgbase/objrec.h"
#include "res/sidewin.h"
#include "shell/controls/tabbar.h"
#include "views/addrbookui.h"
#include "views/participants.h"
#include "views/sidefilewnd.h"

namespace {

// Each dialog has a flag of its own; its DialogPieces and DialogDefault calls must name the same
// one.
BOOL fInDefParts, fInDefNames;
HBITMAP hbmGlyphs;
// The rows list's own window procedure, saved by InitParticipants; PartListProc passes messages on
// to it and WM_DESTROY puts it back.
WNDPROC lpfnPartListProc;

constexpr size_t kAddLimit = 80;     // a list of added participants stays below this
constexpr size_t kNamesLimit = 144;  // and any other list below this
constexpr size_t kNamesMax = 143;    // characters a record holds

HWND Confs(HWND h) { return GetDlgItem(h, IDC_SW_CONFS); }
HWND Rows(HWND h) { return GetDlgItem(h, IDC_SW_LIST); }
// Null after Clear, that is while no conference or several are selected.
HCONF Shown(HWND h) { return reinterpret_cast<HCONF>(GetWindowLong(h, DWL_USER)); }
// Tab 0 holds the participants and tab 1 the moderators, in the order InitParticipants sets them.
BOOL ModeratorsTab(HWND h) { return SendMessage(GetDlgItem(h, IDC_SW_TABBAR), TABM_GETCURSEL, 0, 0) == 1; }

// Gives an empty string for a bad row number as well as for an empty row. LB_GETTEXT writes a
// closing zero, so the buffer is one longer than the length reported, and the string is cut at
// that zero afterwards.
std::string RowText(HWND hList, int row) {
  LRESULT n = SendMessage(hList, LB_GETTEXTLEN, WPARAM(row), 0);
  if (n == LB_ERR || n <= 0) return {};
  std::string s(size_t(n) + 1, '\0');
  SendMessage(hList, LB_GETTEXT, WPARAM(row), LPARAM(s.data()));
  s.resize(strlen(s.c_str()));
  return s;
}
// Works on a multiple-selection list. The count sizes the buffer, and the vector is then cut to
// the number LB_GETSELITEMS really wrote; an error or no selection gives an empty vector.
std::vector<int> SelectedRows(HWND hList) {
  std::vector<int> v;
  LRESULT n = SendMessage(hList, LB_GETSELCOUNT, 0, 0);
  if (n <= 0) return v;
  v.resize(size_t(n));
  n = SendMessage(hList, LB_GETSELITEMS, WPARAM(n), LPARAM(v.data()));
  v.resize(n > 0 ? size_t(n) : 0);
  return v;
}
// The conference list holds names only, so the handle is looked up by name; a row without text
// gives null.
HCONF RowConference(HWND hDlg, int row) {
  std::string name = RowText(Confs(hDlg), row);
  return name.empty() ? nullptr : OPENCONFERENCE(name.c_str());
}

void Clear(HWND hDlg) {
  SendMessage(Rows(hDlg), LB_RESETCONTENT, 0, 0);
  SetDlgItemText(hDlg, IDC_SW_STATUS, "");
  SetDlgItemText(hDlg, IDC_SW_COL1, "");
  // With the window data at 0, Shown gives null and Add and Remove return at once.
  SetWindowLong(hDlg, DWL_USER, 0);
}

// What the conference list's selection shows: one conference, or nothing.
void ShowSelection(HWND hDlg) {
  std::vector<int> sel = SelectedRows(Confs(hDlg));
  // Exactly one selected row shows a conference. With none or several the rows are cleared, while
  // Update still works on every selected conference.
  HCONF c = sel.size() == 1 ? RowConference(hDlg, sel[0]) : nullptr;
  if (c) {
    LoadParticipants(hDlg, c, ModeratorsTab(hDlg));
  } else {
    Clear(hDlg);
  }
  EnableItem(hDlg, IDC_SW_ADD, c != nullptr);
  // LoadParticipants disables Remove itself, so only the case without a conference is left to do
  // here.
  if (!c) EnableItem(hDlg, IDC_SW_REMOVE, FALSE);
}

// Add and Remove go on only if szNickname is a moderator of the conference; otherwise the user
// gets a message and nothing is queued.
BOOL CheckModerator(HWND hDlg, HCONF c) {
  if (c && ISMODERATOR(c, szNickname)) return TRUE;
  ShowTextBox(hDlg, 553, MB_OK | MB_ICONEXCLAMATION, IDS_SW_NOTMODERATOR);
  return FALSE;
}

// Add and Remove call this after QueueNames, so the changes are handed over before the request for
// the list.
void QueueListRequest(HCONF c) {
  PARTLISTOBJ r;
  BuildPartListObject(&r, GETCONFERENCENAME(c));
  QueueReplacing(&r);
}

// Makes one object for each string; the strings come from PackNames, which has already cut them to
// what a record holds.
void QueueNames(BYTE bType, HCONF c, const std::vector<std::string>& lists) {
  for (const std::string& names : lists) {
    PARTICIPANTSOBJ r;
    BuildParticipantsObject(&r, bType, GETCONFERENCENAME(c), names.c_str());
    QueueReplacing(&r);
  }
}

void Add(HWND hDlg) {
  HCONF c = Shown(hDlg);
  if (!c || !CheckModerator(hDlg, c)) return;
  BOOL mods = ModeratorsTab(hDlg);
  // The dialog fills this local through its lParam, so it must outlive the dialog; it is read only
  // when OK ended it with 1.
  ADDNAMESREQ req;
  if (TvdmDialog(hDlg, mods ? IDD_ADDMODERATORS : IDD_ADDPARTICIPANTS, AddNamesDlgProc, LPARAM(&req)) != 1 ||
      req.names.empty())
    return;
  // Moderators that do not fit one record go into further records, never dropped.
  QueueNames(mods ? OBJ_ADDMOD : OBJ_ADDPART, c, PackNames(req.names, mods ? kNamesLimit : kAddLimit, kNamesMax));
  QueueListRequest(c);
}

void Remove(HWND hDlg) {
  HCONF c = Shown(hDlg);
  if (!c || !CheckModerator(hDlg, c)) return;
  BOOL mods = ModeratorsTab(hDlg);
  HWND hList = Rows(hDlg);
  std::vector<std::string> names;
  // The selected rows are collected once before the loop starts, so clearing selections inside it
  // does not disturb the walk.
  for (int row : SelectedRows(hList)) {
    std::string text = RowText(hList, row);
    if (text.empty()) continue;
    // The last letter is the mark: "AnnaM" gives the name "Anna" and a moderator. On the
    // participants tab such a row is refused with a message and the other selected rows still go
    // through.
    BOOL moderator = text.back() == 'M';
    std::string name = text.substr(0, text.size() - 1);
    if (!mods && moderator) {
      ShowTextBox(hDlg, 554, MB_OK | MB_ICONEXCLAMATION, IDS_SW_CANNOTREMOVE, name.c_str());
    } else if (!mods || moderator) {
      names.push_back(name);
    }
    SendMessage(hList, LB_SETSEL, FALSE, MAKELPARAM(row, 0));
  }
  // LB_SETSEL sent from code brings no LBN_SELCHANGE, so the button has to be disabled here, even
  // when every row was refused.
  EnableItem(hDlg, IDC_SW_REMOVE, FALSE);
  if (names.empty()) return;
  QueueNames(mods ? OBJ_REMOVEMOD : OBJ_REMOVEPART, c, PackNames(names, kNamesLimit, kNamesMax));
  QueueListRequest(c);
  ShowTextBox(hDlg, mods ? 556 : 555, MB_OK | MB_ICONINFORMATION, mods ? IDS_SW_MODREMOVED : IDS_SW_PARTREMOVED);
}

// With one conference selected OfferToQueue talks to the user; with several, requests not yet in
// the queue are added and one message closes the run. Example: of three conferences one is local,
// one already queued and one new. The local one gets its own box, queued ends at 1 and
// IDS_SW_PARTSMARKED is shown; with queued at 0 it would be IDS_SW_PARTSQUEUED.
void Update(HWND hDlg) {
  std::vector<int> sel = SelectedRows(Confs(hDlg));
  int queued = 0;
  for (int row : sel) {
    HCONF c = RowConference(hDlg, row);
    if (!c) continue;
    LPCSTR name = GETCONFERENCENAME(c);
    if (AllTopicsLocal(c)) {
      ShowTextBox(hDlg, 573, MB_OK | MB_ICONINFORMATION, IDS_SW_LOCALCONF, name);
      continue;
    }
    PARTLISTOBJ r;
    BuildPartListObject(&r, name);
    if (sel.size() == 1) {
      OfferToQueue(hDlg, &r, IDS_SW_PARTQUEUED, 571, IDS_SW_PARTUPDATEASK, 528, name);
    } else if (!FINDOBJECT(&r) && QueueObject(&r)) {
      ++queued;
    }
  }
  if (sel.size() > 1) {
    if (queued)
      ShowTextBox(hDlg, 528, MB_OK | MB_ICONINFORMATION, IDS_SW_PARTSMARKED);
    else
      ShowTextBox(hDlg, 571, MB_OK | MB_ICONINFORMATION, IDS_SW_PARTSQUEUED);
  }
}

LRESULT CALLBACK PartListProc(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The posted command does not depend on the button being enabled, so Add and Remove check for
  // themselves that there is a conference and, for Remove, a selected row.
  if (uMsg == WM_KEYDOWN && (wParam == VK_INSERT || wParam == VK_DELETE)) {
    PostMessage(GetParent(hList), WM_COMMAND, wParam == VK_INSERT ? IDC_SW_ADD : IDC_SW_REMOVE, 0);
    return 0;
  }
  return CallWindowProc(lpfnPartListProc, hList, uMsg, wParam, lParam);
}

void DrawNameRow(const DRAWITEMSTRUCT FAR* d) {
  // An empty list box asks for its focus to be drawn with item -1; there is no row text to fetch
  // then.
  if (d->itemID == UINT(-1)) return;
  // DrawFocusRect inverts pixels, so the same call draws the frame and takes it away; the row must
  // not be repainted in between.
  if (d->itemAction == ODA_FOCUS) {
    DrawFocusRect(d->hDC, &d->rcItem);
    return;
  }
  std::string text = RowText(d->hwndItem, int(d->itemID));
  BOOL moderator = !text.empty() && text.back() == 'M';
  if (!text.empty()) text.pop_back();
  FillSideRow(d, (d->itemState & ODS_SELECTED) != 0);
  SetBkColor(d->hDC, GetSysColor(d->itemState & ODS_SELECTED ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // Centres the glyph of 16 pixels: in a row 20 high it starts 2 below the top.
  int y = d->rcItem.top + (d->rcItem.bottom - d->rcItem.top - 16) / 2;
  if (hbmGlyphs) DrawTransparentBitmapCell(d->hDC, d->rcItem.left, y, 16, 16, hbmGlyphs, moderator ? 10 : 6);
  HFONT f = SideFont(moderator ? SWF_SMALLBOLD : SWF_SMALL);
  // Without a font the DC keeps its own; old is then 0 and nothing is put back at the end.
  HFONT old = f ? HFONT(SelectObject(d->hDC, f)) : HFONT(0);
  DrawSideText(d->hDC, text.c_str(), d->rcItem.left + 18, d->rcItem.right, &d->rcItem);
  if (old) SelectObject(d->hDC, old);
}

void InitParticipants(HWND hDlg, HCONF first) {
  HWND confs = Confs(hDlg);
  for (HCONF c = GETCONFERENCE(nullptr); c; c = GETCONFERENCE(c))
    if (!IsMailConference(c) && !IsUsenetConference(c))
      SendMessage(confs, LB_ADDSTRING, 0, LPARAM(GETCONFERENCENAME(c)));
  // Finds the row of the conference to show first. Null, or a conference left out of the list
  // above, falls back to row 0.
  LRESULT row = first ? SendMessage(confs, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(GETCONFERENCENAME(first))) : LB_ERR;
  if (row == LB_ERR) row = 0;
  if (SendMessage(confs, LB_GETCOUNT, 0, 0) > 0) {
    SendMessage(confs, LB_SETSEL, TRUE, MAKELPARAM(row, 0));
    SendMessage(confs, LB_SETCARETINDEX, WPARAM(row), 0);
    SendMessage(confs, LB_SETTOPINDEX, WPARAM(row), 0);
  }
  HWND tabs = GetDlgItem(hDlg, IDC_SW_TABBAR);
  SendMessage(tabs, TABM_SETTABS, 2, 0);
  SendMessage(tabs, TABM_SETTEXT, 0, LPARAM(LoadText(IDS_SW_TABPARTICIPANTS)));
  SendMessage(tabs, TABM_SETTEXT, 1, LPARAM(LoadText(IDS_SW_TABMODERATORS)));
  // Selecting a row from code sends no notification, so the rows are loaded by hand. The tabs must
  // be set up before this, because ModeratorsTab asks the tab bar.
  ShowSelection(hDlg);
  // Loaded once and kept for later dialogs.
  if (!hbmGlyphs) hbmGlyphs = LoadBitmap(hInst, MAKEINTRESOURCE(6167));
  HWND list = Rows(hDlg);
  // Saved before PartListProc goes in, since that procedure needs it from its first message on.
  lpfnPartListProc = reinterpret_cast<WNDPROC>(GetWindowLong(list, GWL_WNDPROC));
  SetWindowLong(list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(PartListProc));
  SetFocus(list);
}

LRESULT PartsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      InitParticipants(hDlg, reinterpret_cast<HCONF>(lParam));
      // The focus has been set to the rows already; FALSE keeps the dialog manager from moving it.
      return FALSE;
    case WM_DESTROY:
      // WM_DESTROY reaches the dialog while its controls still exist, so the list can get its own
      // procedure back.
      if (lpfnPartListProc) SetWindowLong(Rows(hDlg), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(lpfnPartListProc));
      break;
    case WM_MEASUREITEM: {
      int h = SideFontHeight(SideFont(SWF_SMALLBOLD), FALSE);
      // A row is never lower than its glyph: a font height of 13 gives 16, one of 19 stays 19.
      reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam)->itemHeight = UINT(h < 16 ? 16 : h);
      return TRUE;
    }
    case WM_DRAWITEM:
      DrawNameRow(reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
      return TRUE;
    case WM_TVDMHELPID:
      switch (int(wParam)) {
        case IDOK:
          return 7786;
        case IDC_SW_HELP:
          return 7791;
        case IDC_SW_LIST:
          return 7787;
        case IDC_SW_REMOVE:
          return 7789;
        case IDC_SW_ADD:
          return 7788;
        case IDC_SW_UPDATE:
          return 7793;
        case IDC_SW_CONFS:
          return 7792;
        case IDC_SW_TABBAR:
          return 7790;
      }
      return 0;
    case WM_TVDMHELP:
      WinHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 262);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_SW_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_SW_CONFS:
          // The notification code is in the high word of lParam, the Win16 layout of WM_COMMAND.
          if (HIWORD(lParam) == LBN_SELCHANGE) ShowSelection(hDlg);
          return 0;
        case IDC_SW_TABBAR:
          if (HIWORD(lParam) == TABN_SELCHANGE) ShowSelection(hDlg);
          return 0;
        case IDC_SW_LIST:
          if (HIWORD(lParam) == LBN_SELCHANGE)
            EnableItem(hDlg, IDC_SW_REMOVE, SendMessage(Rows(hDlg), LB_GETSELCOUNT, 0, 0) > 0);
          return 0;
        case IDC_SW_ADD:
          Add(hDlg);
          return 0;
        case IDC_SW_REMOVE:
          Remove(hDlg);
          return 0;
        case IDC_SW_UPDATE:
          Update(hDlg);
          return 0;
      }
      break;
  }
  return DialogDefault(&fInDefParts, hDlg, uMsg, wParam, lParam);
}

// The Add dialogs.
ADDNAMESREQ* NamesReq(HWND h) { return reinterpret_cast<ADDNAMESREQ*>(GetWindowLong(h, DWL_USER)); }
// Blanks inside the text stay, for AddTyped to split on. The buffer takes the field's limit of 99
// characters and the closing zero.
std::string EditName(HWND hDlg) {
  char text[100];
  GetItemText(hDlg, IDC_SW_EDIT, text, sizeof text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  std::string s = p;
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}
// Searches the whole list and ignores case, so "anna" finds "Anna".
LRESULT FindName(HWND hDlg, const std::string& name) {
  return SendMessage(GetDlgItem(hDlg, IDC_SW_LIST), LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str()));
}
// A typed text with blanks holds several names: each is listed.
void AddTyped(HWND hDlg) {
  std::string text = EditName(hDlg);
  HWND list = GetDlgItem(hDlg, IDC_SW_LIST);
  size_t at = 0;
  while (at < text.size()) {
    // For "anna  bob" with two blanks the pieces are "anna", an empty one and "bob"; the empty one
    // is skipped, as is a name already listed.
    size_t end = text.find_first_of(" \t", at);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(at, end - at);
    if (!name.empty() && FindName(hDlg, name) == LB_ERR) {
      LRESULT row = SendMessage(list, LB_ADDSTRING, 0, LPARAM(name.c_str()));
      SendMessage(list, LB_SETCURSEL, WPARAM(row), 0);
    }
    at = end + 1;
  }
}
// The button's label depends on the whole text of the field, so two names typed together read Add
// even if both are listed.
void NamesChanged(HWND hDlg) {
  std::string name = EditName(hDlg);
  EnableItem(hDlg, IDC_SW_ADD, !name.empty());
  SetDlgItemText(hDlg, IDC_SW_ADD,
                 LoadText(!name.empty() && FindName(hDlg, name) != LB_ERR ? IDS_SW_REPLACE : IDS_SW_ADD));
}

LRESULT NamesHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(hDlg, IDC_SW_LIST);
  switch (uMsg) {
    case WM_INITDIALOG:
      // The caller's ADDNAMESREQ, which stays the caller's; it is written only on OK.
      SetWindowLong(hDlg, DWL_USER, lParam);
      SendMessage(GetDlgItem(hDlg, IDC_SW_EDIT), EM_LIMITTEXT, 99, 0);
      for (int id : {IDOK, IDC_SW_ADD, IDC_SW_REMOVE}) EnableItem(hDlg, id, FALSE);
      return TRUE;
    case WM_TVDMHELPID:
      switch (int(wParam)) {
        case IDOK:
          return 7008;
        case IDCANCEL:
          return 7108;
        case IDC_SW_HELP:
          return 7044;
        case IDC_SW_LIST:
          return 7043;
        case IDC_SW_EDIT:
          return 7041;
        case IDC_SW_REMOVE:
          return 7040;
        case IDC_SW_ADD:
          return 7039;
      }
      return 0;
    case WM_TVDMHELP:
      WinHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 279);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SW_EDIT:
          if (HIWORD(lParam) == EN_CHANGE) NamesChanged(hDlg);
          return 0;
        case IDC_SW_ADD:
          AddTyped(hDlg);
          SetDlgItemText(hDlg, IDC_SW_EDIT, "");
          NamesChanged(hDlg);
          EnableItem(hDlg, IDC_SW_ADD, FALSE);
          EnableItem(hDlg, IDOK, SendMessage(list, LB_GETCOUNT, 0, 0) > 0);
          EnableItem(hDlg, IDC_SW_REMOVE, SendMessage(list, LB_GETCOUNT, 0, 0) > 0);
          return 0;
        case IDC_SW_REMOVE: {
          LRESULT row = SendMessage(list, LB_GETCURSEL, 0, 0);
          if (row == LB_ERR) return 0;
          // LB_DELETESTRING returns the number of rows left. The selection stays at the same place
          // or moves to the new last row: deleting row 2 of 3 leaves 2 and selects row 1, deleting
          // row 0 selects row 0 again.
          LRESULT left = SendMessage(list, LB_DELETESTRING, WPARAM(row), 0);
          if (left > 0) SendMessage(list, LB_SETCURSEL, WPARAM(row < left ? row : left - 1), 0);
          EnableItem(hDlg, IDC_SW_REMOVE, left > 0);
          EnableItem(hDlg, IDOK, left > 0);
          return 0;
        }
        case IDOK: {
          // A name still in the field counts too, so text typed after the last Add is not lost.
          AddTyped(hDlg);
          if (ADDNAMESREQ* req = NamesReq(hDlg)) {
            req->names.clear();
            int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) req->names.push_back(RowText(list, i));
          }
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_SW_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      break;
  }
  return DialogDefault(&fInDefNames, hDlg, uMsg, wParam, lParam);
}

}  // namespace

std::vector<std::string> PackNames(const std::vector<std::string>& names, size_t limit, size_t cchMax) {
  std::vector<std::string> lists;
  std::string cur;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    // The 1 is the joining blank. With a limit of 80, a list of 70 characters takes a name of 8
    // (79 in all) but not one of 9 (80), which starts the next list.
    if (!cur.empty() && cur.size() + 1 + name.size() < limit) {
      cur += ' ';
      cur += name;
      continue;
    }
    if (!cur.empty()) lists.push_back(cur);
    cur = name.size() > cchMax ? name.substr(0, cchMax) : name;
  }
  if (!cur.empty()) lists.push_back(cur);
  return lists;
}

BOOL LoadParticipants(HWND hDlg, HCONF c, BOOL fMods) {
  HWND list = Rows(hDlg);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // Set before the file is looked for, so Add also works on a conference whose list is not there
  // yet.
  SetWindowLong(hDlg, DWL_USER, reinterpret_cast<LONG_PTR>(c));
  EnableItem(hDlg, IDC_SW_REMOVE, FALSE);
  char file[13];
  ParticipantsFileName(c, file);
  WORD wDate, wTime;
  // Both tabs need the list file: the moderators come from GETSETMODERATORLIST, but the status
  // line shows the file's date.
  if (!SideFileTime(file, FOLDER_PARLIST, &wDate, &wTime)) {
    SetDlgItemText(hDlg, IDC_SW_STATUS, LoadText(AllTopicsLocal(c) ? IDS_SW_PARTLOCAL : IDS_SW_PARTNOTDOWNLOADED));
    SetDlgItemText(hDlg, IDC_SW_COL1, "");
    return TRUE;
  }
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  // ReadParticipants takes a plain function pointer, so the lambda cannot capture; the list and
  // the conference travel through its user pointer.
  struct Fill {
    HWND list;
    HCONF conf;
  } fill{list, c};
  if (fMods) {
    char mods[80] = {0};
    GETSETMODERATORLIST(c, mods, FALSE);
    // strtok cuts this local copy in place; the forced zero makes sure it stops inside the buffer.
    mods[79] = 0;
    for (char* w = strtok(mods, " \t"); w; w = strtok(nullptr, " \t")) {
      std::string row = std::string(w) + "M";
      SendMessage(list, LB_ADDSTRING, 0, LPARAM(row.c_str()));
    }
  } else {
    ReadParticipants(
        c,
        [](void* u, LPCSTR name) -> BOOL {
          auto* f = static_cast<Fill*>(u);
          std::string row = std::string(name) + (ISMODERATOR(f->conf, name) ? "M" : "P");
          // LB_ERR and LB_ERRSPACE are negative, so a list box that takes no more rows ends the
          // reading.
          return SendMessage(f->list, LB_ADDSTRING, 0, LPARAM(row.c_str())) >= 0;
        },
        &fill);
  }
  // Redrawing must be on again before the list is invalidated, or the new rows would not be
  // painted.
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  char text[120];
  FormatUpdated(IDS_SW_LASTUPDATED, wDate, wTime, text, sizeof text);
  SetDlgItemText(hDlg, IDC_SW_STATUS, text);
  snprintf(text, sizeof text, LoadText(fMods ? IDS_SW_MODCOUNT : IDS_SW_PARTCOUNT),
           unsigned(SendMessage(list, LB_GETCOUNT, 0, 0)));
  SetDlgItemText(hDlg, IDC_SW_COL1, text);
  return TRUE;
}

BOOL CALLBACK ParticipantsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefParts, PartsHandler, hDlg, uMsg, wParam, lParam);
}

BOOL CALLBACK AddNamesDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefNames, NamesHandler, hDlg, uMsg, wParam, lParam);
}

int ParticipantsCommand(HWND hwndOwner, HCONF hConf) {
  // The dialog's controls are registered before the dialog that contains them is created.
  RegisterSideControls();
  return TvdmDialog(hwndOwner, IDD_PARTICIPANTS, ParticipantsDlgProc, reinterpret_cast<LPARAM>(hConf));
}

int OpenParticipants(HWND hwndOwner) {
  HCONF c;
  SideCurrentTopic(&c);
  return ParticipantsCommand(hwndOwner, c);
}
