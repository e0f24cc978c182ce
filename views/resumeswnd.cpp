/*
 * Shows resumes in MDI child windows and runs the dialogs that choose, fetch, refresh and delete
 * them. ShowResume is the way in: a nickname found in the index gets a window, another one gets an
 * offer to queue a download request. A window loads its text through ShowResumeText, and closing
 * it or choosing another user passes through CloseResumeCheck, which marks the resume seen and
 * saves edits. The map aWindows ties each window to a nickname, and handlers look the index node
 * up again by that name, as a deletion may have freed it. The list dialog hands its choice back
 * through a caller's 100-byte buffer.
 */
#include "views/resumeswnd.h"

#include <tvdm.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "msgbase/alloc.h"
#include "msgbase/drawing.h"
#include "msgbase/msgbase.h"
#include "msgbase/objrec.h"
#include "res/sidewin.h"
#include "views/addrbookui.h"
#include "views/sidefile.h"
#include "views/sidefilewnd.h"

namespace {

const char kClass[] = "tvx_resumewnd";
// One flag for each dialog procedure, shared between its DialogPieces and DialogDefault calls.
// They must stay separate, because Get Resume is opened from inside the Resume List and both
// dialogs are then active at once.
BOOL fInDefList, fInDefGet;
// The windows and the user each shows; nodes are looked up by name, never kept.
std::map<HWND, std::string> aWindows;

// Nicknames compare without regard to case, as in the index, so "Fred" and "fred" are the same
// user.
BOOL IsOwn(LPCSTR nick) { return lstrcmpi(nick, szNickname) == 0; }
// The window has two edit controls in one place: IDC_SW_EDIT2 for the user's own resume,
// IDC_SW_EDIT for the others. Code that reads or focuses the text must ask here, since the other
// control is hidden.
HWND VisibleText(HWND hwnd, LPCSTR nick) { return GetDlgItem(hwnd, IsOwn(nick) ? IDC_SW_EDIT2 : IDC_SW_EDIT); }
// Empty for a window that shows no resume yet or no longer does; callers take that as nothing to
// do.
std::string Shown(HWND hwnd) {
  auto it = aWindows.find(hwnd);
  return it == aWindows.end() ? std::string() : it->second;
}

void ResumeRecord(RESUMEOBJ* r, BYTE type, LPCSTR nick, LPCSTR file) { BuildResumeObject(r, type, nick, file); }

// Refresh: the resume asked for again.
BOOL OfferRefresh(HWND owner, LPCSTR nick) {
  // The index may lack this user; the request then goes out with an empty file name.
  LPRESUMENODE n = FindResume(nick);
  RESUMEOBJ r;
  ResumeRecord(&r, OBJ_GETRESUME, nick, n ? n->rec.szFile : "");
  // A request already in the queue is only reported, so asking twice does not queue a second one.
  // The result is TRUE here too, and FALSE only when the user declines.
  if (FINDOBJECT(&r)) {
    ShowTextBox(owner, 451, MB_OK | MB_ICONINFORMATION, IDS_SW_RESUMEUPDATEQUEUED, nick);
    return TRUE;
  }
  if (ShowTextBox(owner, 452, MB_YESNO | MB_ICONQUESTION, IDS_SW_RESUMEUPDATEASK, nick) != IDYES) return FALSE;
  QueueObject(&r);
  return TRUE;
}

// Returns an empty string for a row that does not exist, including row -1 when nothing is
// selected, and for an empty row.
std::string ComboText(HWND combo, int row) {
  LRESULT n = SendMessage(combo, CB_GETLBTEXTLEN, WPARAM(row), 0);
  if (n == CB_ERR || n <= 0) return {};
  // One more byte than the reported length, for the terminating null the control writes; the
  // resize below then cuts the string at that null.
  std::string s(size_t(n) + 1, '\0');
  SendMessage(combo, CB_GETLBTEXT, WPARAM(row), LPARAM(s.data()));
  s.resize(strlen(s.c_str()));
  return s;
}
// The list box counterpart of ComboText, with the same handling of missing and empty rows.
std::string ListText(HWND list, int row) {
  LRESULT n = SendMessage(list, LB_GETTEXTLEN, WPARAM(row), 0);
  if (n == LB_ERR || n <= 0) return {};
  std::string s(size_t(n) + 1, '\0');
  SendMessage(list, LB_GETTEXT, WPARAM(row), LPARAM(s.data()));
  s.resize(strlen(s.c_str()));
  return s;
}

// A row of the drop-down or the list: nickname (bold while unseen), full name.
void DrawNickRow(const DRAWITEMSTRUCT FAR* d, const std::string& nick, int xFull) {
  // An item number of -1 means an empty control that only wants its focus shown; there is no row
  // to draw.
  if (d->itemID == UINT(-1)) return;
  // DrawFocusRect draws by XOR, so a second call at the same place removes the rectangle. A pure
  // focus change therefore needs no repainting, and repainting first would break the pairing.
  if (d->itemAction == ODA_FOCUS) {
    DrawFocusRect(d->hDC, &d->rcItem);
    return;
  }
  LPRESUMENODE n = FindResume(nick.c_str());
  FillSideRow(d, (d->itemState & ODS_SELECTED) != 0);
  // A name without a node, such as one just deleted, is drawn in the normal font.
  HFONT f = SideFont(n && !n->rec.wSeen ? SWF_SMALLBOLD : SWF_SMALL);
  HFONT old = f ? HFONT(SelectObject(d->hDC, f)) : HFONT(0);
  // xFull is the left edge of the full-name column, or 0 for no such column. With xFull 90 the
  // nickname ends at 88 and the full name starts at 90; with 0 the nickname may use the whole row.
  DrawSideText(d->hDC, nick.c_str(), d->rcItem.left + 2, xFull > 0 ? xFull - 2 : d->rcItem.right, &d->rcItem);
  if (xFull > 0 && n) DrawSideText(d->hDC, n->szFullName, xFull, d->rcItem.right, &d->rcItem);
  if (old) SelectObject(d->hDC, old);
}

// Writes the text of the window to the resume's file and returns FALSE if that fails. The edit
// control is left as it was, modify flag included, so the caller can keep the window open and try
// again.
BOOL SaveOwnResume(HWND hwnd, LPRESUMENODE n) {
  HWND text = VisibleText(hwnd, n->rec.szUser);
  // With EM_FMTLINES on, the control hands out its word-wrap breaks as CR CR LF. It is switched on
  // before the length is asked, so that length and text are taken under the same setting, and off
  // again afterwards.
  SendMessage(text, EM_FMTLINES, TRUE, 0);
  int len = GetWindowTextLength(text);
  std::string s(size_t(len) + 1, '\0');
  GetWindowText(text, s.data(), len + 1);
  s.resize(strlen(s.c_str()));
  SendMessage(text, EM_FMTLINES, FALSE, 0);
  // Soft line breaks become hard ones.
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // For "ab", CR CR LF, "cd" the match comes at i = 2: CR LF is written, i moves to 4 and the
    // loop step takes it to 5, the "c". Near the end compare sees fewer than three characters and
    // simply does not match.
    if (s.compare(i, 3, "\r\r\n") == 0) {
      out += "\r\n";
      i += 2;
    } else {
      out += s[i];
    }
  }
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  // Written beside the old text and put in its place only once complete.
  BOOL ok = IsSafeDosName(n->rec.szFile) && WriteSideFile(n->rec.szFile, FOLDER_RESUME, out.data(), DWORD(out.size()));
  SetCursor(old);
  return ok;
}

// Rebuilds the drop-down from the index and selects the given nickname. The row is searched by
// text rather than counted, and a name that is not found clears the selection.
void Refill(HWND hwnd, LPCSTR select) {
  HWND combo = GetDlgItem(hwnd, IDC_SW_LIST);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (LPRESUMENODE n = lpFirstResume; n; n = n->lpNext) SendMessage(combo, CB_ADDSTRING, 0, LPARAM(n->rec.szUser));
  LRESULT i = SendMessage(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(select));
  SendMessage(combo, CB_SETCURSEL, WPARAM(i == CB_ERR ? -1 : i), 0);
}

LRESULT WindowHelpId(HWND hwnd, WPARAM id) {
  // An iconic window has one topic of its own, whatever control id comes with the message.
  if (IsIconic(hwnd)) return 7395;
  switch (int(id)) {
    case IDOK:
      return 7150;
    case IDC_SW_HELP:
      return 7770;
    case IDC_SW_LIST:
      return 7769;
    case IDC_SW_EDIT:
    case IDC_SW_EDIT2:
      return 7146;
    case IDC_SW_UPDATE:
      return 7145;
    case IDC_SW_MAIL:
      return 7382;
  }
  return 0;
}

// The Resume List.
std::vector<int> SelectedRows(HWND list) {
  std::vector<int> v;
  LRESULT n = SendMessage(list, LB_GETSELCOUNT, 0, 0);
  if (n <= 0) return v;
  v.resize(size_t(n));
  n = SendMessage(list, LB_GETSELITEMS, WPARAM(n), LPARAM(v.data()));
  // Cut to the number really copied; an error from the list box gives an empty result.
  v.resize(n > 0 ? size_t(n) : 0);
  return v;
}
void ListButtons(HWND hDlg) {
  LRESULT sel = SendMessage(GetDlgItem(hDlg, IDC_SW_LIST), LB_GETSELCOUNT, 0, 0);
  // Opening needs exactly one resume, deleting at least one. An LB_ERR count is negative and so
  // disables both buttons.
  EnableItem(hDlg, IDOK, sel == 1);
  EnableItem(hDlg, IDC_SW_DELETE, sel >= 1);
}
void SelectOnly(HWND list, int row) {
  // The list allows several selected rows and LB_SETSEL only adds to them, so everything is
  // deselected first (index -1 stands for all rows). A row of -1 from the caller leaves nothing
  // selected.
  SendMessage(list, LB_SETSEL, FALSE, MAKELPARAM(-1, 0));
  if (row >= 0) {
    SendMessage(list, LB_SETSEL, TRUE, MAKELPARAM(row, 0));
    SendMessage(list, LB_SETCARETINDEX, WPARAM(row), 0);
  }
}

void InitList(HWND hDlg, LPARAM buffer) {
  // The caller's buffer stays with the dialog, because the OK and Get commands need it long after
  // WM_INITDIALOG.
  SetWindowLong(hDlg, DWL_USER, buffer);
  HWND list = GetDlgItem(hDlg, IDC_SW_LIST);
  for (LPRESUMENODE n = lpFirstResume; n; n = n->lpNext) SendMessage(list, LB_ADDSTRING, 0, LPARAM(n->rec.szUser));
  int rows = int(SendMessage(list, LB_GETCOUNT, 0, 0));
  int row = rows ? 0 : -1;
  CURMSG cur{};
  // Preselects the author of the current message if that user has a resume here; otherwise the
  // first row stays chosen.
  if (rows && GETCURRENTMSG(&cur) && cur.hMsg) {
    MSGINFO mi{};
    GETMSGINFO(cur.hMsg, &mi);
    char author[100];
    snprintf(author, sizeof author, "%s", mi.szAuthor);
    // Only the part before the first blank or at sign is compared: "fred@host" is looked up as
    // "fred".
    author[strcspn(author, " @")] = 0;
    LRESULT i = author[0] ? SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(author)) : LB_ERR;
    if (i != LB_ERR) row = int(i);
  }
  SelectOnly(list, row);
  RECT rc;
  GetClientRect(list, &rc);
  int h = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  int visible = h > 0 ? rc.bottom / h : 0;
  // Scrolls the chosen row to about the middle. With 10 visible rows, row 12 puts row 7 on top,
  // while row 5 is already in the upper half and nothing scrolls.
  if (row > visible / 2) SendMessage(list, LB_SETTOPINDEX, WPARAM(row - visible / 2), 0);
  ListButtons(hDlg);
}

void DeleteSelected(HWND hDlg) {
  HWND list = GetDlgItem(hDlg, IDC_SW_LIST);
  std::vector<std::string> names;
  // Names are collected before anything is deleted, because each deleted row shifts the numbers of
  // those below it.
  for (int row : SelectedRows(list)) names.push_back(ListText(list, row));
  BOOL all = FALSE;
  for (const std::string& nick : names) {
    LPRESUMENODE n = FindResume(nick.c_str());
    if (!n) continue;
    if (!all) {
      snprintf(szScratch, sizeof szScratch, LoadText(IDS_SW_DELETERESUMEASK), nick.c_str());
      int a = ShowMessageBox(hDlg, 497, szScratch, TVMB_YESNOALLCANCEL | MB_ICONQUESTION);
      // Cancel ends the loop but does not bring back what was deleted before it; No skips just
      // this resume.
      if (a == IDCANCEL) break;
      if (a == IDNO) continue;
      // Yes to all silences only this question. The one about a waiting upload below is still
      // asked.
      if (a == IDALL) all = TRUE;
    }
    if (IsOwn(nick.c_str())) {
      RESUMEOBJ r;
      ResumeRecord(&r, OBJ_PUTRESUME, n->rec.szUser, n->rec.szFile);
      // A queued upload names the file that is about to be deleted, so it has to leave the queue
      // first. If the user wants to keep the upload, the resume is kept as well.
      if (HOBJECT h = FINDOBJECT(&r)) {
        if (ShowTextBox(hDlg, 572, MB_YESNO | MB_ICONQUESTION, IDS_SW_DROPUPLOADASK, nick.c_str()) != IDYES) continue;
        REMOVEOBJECT(h);
      }
    }
    // No window may keep showing what goes now.
    CloseResumeWindowsOf(nick.c_str());
    DeleteResume(n);
    // The row is searched again by name, since earlier rounds may have moved it.
    LRESULT row = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(nick.c_str()));
    if (row != LB_ERR) SendMessage(list, LB_DELETESTRING, WPARAM(row), 0);
  }
  SelectOnly(list, SendMessage(list, LB_GETCOUNT, 0, 0) > 0 ? 0 : -1);
  ListButtons(hDlg);
}

void UpdateSelected(HWND hDlg) {
  HWND list = GetDlgItem(hDlg, IDC_SW_LIST);
  std::vector<int> sel = SelectedRows(list);
  if (sel.empty()) return;
  // One selected resume gets the question that names the user; several get a single common
  // question, after which those already queued are passed over silently.
  if (sel.size() == 1) {
    OfferRefresh(hDlg, ListText(list, sel[0]).c_str());
    return;
  }
  if (ShowTextBox(hDlg, 452, MB_YESNO | MB_ICONQUESTION, IDS_SW_UPDATESELECTEDASK) != IDYES) return;
  for (int row : sel) {
    std::string nick = ListText(list, row);
    LPRESUMENODE n = FindResume(nick.c_str());
    RESUMEOBJ r;
    ResumeRecord(&r, OBJ_GETRESUME, nick.c_str(), n ? n->rec.szFile : "");
    if (!FINDOBJECT(&r)) QueueObject(&r);
  }
}

LRESULT ListHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(hDlg, IDC_SW_LIST);
  switch (uMsg) {
    case WM_INITDIALOG:
      InitList(hDlg, lParam);
      return TRUE;
    case WM_MEASUREITEM:
      // Measured with the bold font, which unseen resumes are drawn in, as all rows share one
      // height.
      reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam)->itemHeight =
          UINT(SideFontHeight(SideFont(SWF_SMALLBOLD), FALSE));
      return TRUE;
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam);
      if (d->itemID != UINT(-1))
        DrawNickRow(d, ListText(d->hwndItem, int(d->itemID)), ItemLeftIn(hDlg, IDC_SW_COL1, d->hwndItem));
      return TRUE;
    }
    case WM_CHARTOITEM: {
      int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
      int from = int(SendMessage(list, LB_GETCARETINDEX, 0, 0));
      char ch = char(LOWORD(wParam));
      // The search starts below the caret and wraps, so pressing a letter again steps through the
      // names that begin with it. With 5 rows and the caret on 3 the order is 4, 0, 1, 2, 3. An
      // empty list never reaches the modulo.
      for (int i = 1; i <= n; ++i) {
        int row = (from + i) % n;
        std::string nick = ListText(list, row);
        if (!nick.empty() && tolower((unsigned char)nick[0]) == tolower((unsigned char)ch)) {
          SelectOnly(list, row);
          ListButtons(hDlg);
          // -2 tells the list box that the key is fully dealt with, so it does not move the
          // selection itself.
          return -2;
        }
      }
      return -2;
    }
    case WM_TVDMHELPID:
      switch (int(wParam)) {
        case IDOK:
          return 7364;
        case IDCANCEL:
          return 7108;
        case IDC_SW_HELP:
          return 7751;
        case IDC_SW_LIST:
          return 7365;
        case IDC_SW_DELETE:
          return 7379;
        case IDC_SW_GET:
          return 7396;
        case IDC_SW_UPDATE:
          return 7750;
      }
      return 0;
    case WM_TVDMHELP:
      WinHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 246);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          std::vector<int> sel = SelectedRows(list);
          auto* buf = reinterpret_cast<LPSTR>(GetWindowLong(hDlg, DWL_USER));
          if (sel.empty() || !buf) return 0;
          // The limit of 100 is the size of the buffer in ResumeListCommand; the two must change
          // together.
          snprintf(buf, 100, "%s", ListText(list, sel[0]).c_str());
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_SW_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_SW_LIST:
          // The notification code is read from the high word of lParam, the 16-bit layout of
          // WM_COMMAND.
          if (HIWORD(lParam) == LBN_SELCHANGE) ListButtons(hDlg);
          // Posted, not sent, so that the list box finishes its double-click before the dialog
          // ends.
          if (HIWORD(lParam) == LBN_DBLCLK) PostMessage(hDlg, WM_COMMAND, IDOK, 0);
          return 0;
        case IDC_SW_DELETE:
          DeleteSelected(hDlg);
          return 0;
        case IDC_SW_GET: {
          auto* buf = reinterpret_cast<LPSTR>(GetWindowLong(hDlg, DWL_USER));
          // Get Resume writes the typed name into the same buffer, so its success ends this dialog
          // with 1 too, and ResumeListCommand treats a typed name like a chosen one.
          if (buf && TvdmDialog(hDlg, IDD_GETRESUME, GetResumeDlgProc, LPARAM(buf)) == 1) EndDialog(hDlg, 1);
          return 0;
        }
        case IDC_SW_UPDATE:
          UpdateSelected(hDlg);
          return 0;
      }
      break;
  }
  return DialogDefault(&fInDefList, hDlg, uMsg, wParam, lParam);
}

LRESULT GetHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      SetWindowLong(hDlg, DWL_USER, lParam);
      // 99 characters and the terminating null fill both the local name and the caller's buffer.
      SendMessage(GetDlgItem(hDlg, IDC_SW_EDIT), EM_LIMITTEXT, 99, 0);
      EnableItem(hDlg, IDOK, FALSE);
      return TRUE;
    case WM_TVDMHELPID:
      switch (int(wParam)) {
        case IDOK:
          return 7398;
        case IDCANCEL:
          return 7108;
        case IDC_SW_HELP:
          return 7758;
        case IDC_SW_EDIT:
          return 7397;
      }
      return 0;
    case WM_TVDMHELP:
      WinHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 248);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SW_EDIT:
          if (HIWORD(lParam) == EN_CHANGE) EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_SW_EDIT));
          return 0;
        case IDOK: {
          char name[100];
          GetItemText(hDlg, IDC_SW_EDIT, name, sizeof name);
          if (!name[0]) return 0;
          // ShowResume makes the same check, but here the dialog can stay open for the name to be
          // corrected.
          if (!ResumeNameAllowed(name)) {
            ShowTextBox(hDlg, 552, MB_OK | MB_ICONEXCLAMATION, IDS_SW_EXTERNALUSER);
            return 0;
          }
          if (auto* buf = reinterpret_cast<LPSTR>(GetWindowLong(hDlg, DWL_USER))) snprintf(buf, 100, "%s", name);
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
  return DialogDefault(&fInDefGet, hDlg, uMsg, wParam, lParam);
}

}  // namespace

// Looks only at the text before the first blank or tab. "fred smith@x" is allowed, because "fred"
// holds no at sign; for "fred@dom note" the part "dom" is compared with szMailDomain, without
// regard to case.
BOOL ResumeNameAllowed(LPCSTR nick) {
  const char* end = nick + strcspn(nick, " \t");
  const char* at = static_cast<const char*>(memchr(nick, '@', size_t(end - nick)));
  if (!at) return TRUE;
  std::string domain(at + 1, end);
  return lstrcmpi(domain.c_str(), szMailDomain) == 0;
}

// Returns 0 for an empty name, a name of another mail domain, and a resume not held, even when its
// download has just been queued.
HWND ShowResume(LPCSTR nick) {
  if (!nick || !*nick) return 0;
  if (!fResumesLoaded) LoadResumeIndex();
  if (!ResumeNameAllowed(nick)) {
    ShowTextBox(hwndFrame, 552, MB_OK | MB_ICONEXCLAMATION, IDS_SW_EXTERNALUSER);
    return 0;
  }
  if (FindResume(nick)) {
    // The own resume is edited in one window only: a second one would save over it.
    if (IsOwn(nick))
      for (auto& [h, shown] : aWindows)
        if (IsOwn(shown.c_str()) && IsWindow(h)) {
          SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(h), 0);
          return h;
        }
    // The window gets the address of this string as its creation parameter. WM_CREATE reads it,
    // and aWindows then keeps a copy of the nickname, so the string need not outlive the call.
    std::string name = nick;
    return CreateSideMdiChild(kClass, ResumeWndProc, lpwpResumeWnd, &name);
  }
  RESUMEOBJ r;
  ResumeRecord(&r, OBJ_GETRESUME, nick, "");
  if (FINDOBJECT(&r))
    ShowTextBox(hwndFrame, 448, MB_OK | MB_ICONEXCLAMATION, IDS_SW_RESUMEMARKED, r.szUser);
  else if (ShowTextBox(hwndFrame, 449, MB_YESNO | MB_ICONQUESTION, IDS_SW_RESUMEASK, r.szUser) == IDYES)
    QueueObject(&r);
  return 0;
}

// Loads a resume into an existing window. fFill is TRUE at creation, when the drop-down must be
// filled and the text focused; it is FALSE when the user picked from the drop-down, which is then
// left alone.
BOOL ShowResumeText(HWND hwnd, LPCSTR nick, BOOL fFill) {
  BOOL own = IsOwn(nick);
  ShowWindow(GetDlgItem(hwnd, IDC_SW_EDIT2), own ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(hwnd, IDC_SW_EDIT), own ? SW_HIDE : SW_SHOW);
  LPRESUMENODE n = FindResume(nick);
  if (!n) return FALSE;
  HWND text = VisibleText(hwnd, nick);
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  DWORD len = 0;
  // The name comes from the index, so it is checked before it is used to open a file; a rejected
  // name is reported like an unreadable file.
  LPSTR data = IsSafeDosName(n->rec.szFile) ? ReadSideFile(n->rec.szFile, FOLDER_RESUME, &len) : nullptr;
  SetCursor(old);
  if (!data) {
    ShowTextBox(hwnd, 450, MB_OK | MB_ICONEXCLAMATION, IDS_SW_RESUMECANNOTOPEN, n->rec.szUser);
    if (fFill) Refill(hwnd, n->rec.szUser);
    return FALSE;
  }
  std::string s = CrLfText(data, len);
  FreeGlobalMem(data);
  SetEditText(text, s);
  // The loaded text counts as unchanged, otherwise CloseResumeCheck would ask to save it.
  SendMessage(text, EM_SETMODIFY, FALSE, 0);
  WORD wDate, wTime;
  SideFileTime(n->rec.szFile, FOLDER_RESUME, &wDate, &wTime);
  char line[120];
  FormatUpdated(IDS_SW_LASTUPDATED, wDate, wTime, line, sizeof line);
  SetDlgItemText(hwnd, IDC_SW_STATUS, line);
  if (fFill) Refill(hwnd, n->rec.szUser);
  if (HFONT f = SideFont(SWF_MESSAGE)) SendMessage(text, WM_SETFONT, WPARAM(f), 0);
  // Entered only once the text is loaded. Until then the move and size messages of creation are
  // not recorded as the window's placement; on a change of user this replaces the old name.
  aWindows[hwnd] = n->rec.szUser;
  snprintf(line, sizeof line, LoadText(own ? IDS_SW_OWNRESUMECAPTION : IDS_SW_RESUMECAPTION), n->rec.szUser);
  SetWindowText(hwnd, line);
  EnableItem(hwnd, IDC_SW_MAIL, !own);
  if (fFill) SetFocus(text);
  return TRUE;
}

// Called before the window closes and before it changes to another user. A window without a
// resume, or whose resume has left the index, may always go.
BOOL CloseResumeCheck(HWND hwnd) {
  std::string nick = Shown(hwnd);
  LPRESUMENODE n = nick.empty() ? nullptr : FindResume(nick.c_str());
  if (!n) return TRUE;
  // The seen mark is set when the user leaves the resume; ShowResumeText does not set it, so
  // showing the text there leaves the name bold.
  MarkResumeSeen(n);
  HWND text = VisibleText(hwnd, nick.c_str());
  if (!SendMessage(text, EM_GETMODIFY, 0, 0)) return TRUE;
  int a = ShowTextBox(hwnd, 0, MB_YESNOCANCEL | MB_ICONQUESTION, IDS_SW_SAVERESUMEASK);
  if (a == IDCANCEL) {
    SetFocus(text);
    return FALSE;
  }
  if (a == IDNO) return TRUE;
  if (!SaveOwnResume(hwnd, n)) {
    // Nothing is lost: the window stays with the text, the old file as it was.
    ShowTextBox(hwnd, 0, MB_OK | MB_ICONEXCLAMATION, IDS_SW_RESUMEWRITEFAIL);
    SetFocus(text);
    return FALSE;
  }
  // The text now matches the file. Without this a later check of the same window would ask about
  // it again.
  SendMessage(text, EM_SETMODIFY, FALSE, 0);
  // Declining the upload does not hold the window back, since the text is already saved.
  if (ShowTextBox(hwnd, 455, MB_YESNO | MB_ICONQUESTION, IDS_SW_UPLOADRESUMEASK) == IDYES) {
    RESUMEOBJ r;
    ResumeRecord(&r, OBJ_PUTRESUME, n->rec.szUser, n->rec.szFile);
    QueueReplacing(&r);
  }
  return TRUE;
}

void CloseResumeWindowsOf(LPCSTR nick) {
  // The windows are gathered first: destroying one runs WM_DESTROY, which erases from aWindows and
  // would upset a loop over that map.
  std::vector<HWND> close, refill;
  for (auto& [h, shown] : aWindows) (lstrcmpi(shown.c_str(), nick) == 0 ? close : refill).push_back(h);
  for (HWND h : close) {
    aWindows.erase(h);  // nothing left to save or mark
    // WM_MDIDESTROY goes around WM_CLOSE, so CloseResumeCheck is not run and unsaved edits are
    // dropped without a question.
    SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(h), 0);
  }
  for (HWND h : refill) {
    HWND combo = GetDlgItem(h, IDC_SW_LIST);
    LRESULT row = SendMessage(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(nick));
    if (row != CB_ERR) SendMessage(combo, CB_DELETESTRING, WPARAM(row), 0);
  }
}

LRESULT CALLBACK ResumeWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT FAR*>(lParam);
      auto* mcs = static_cast<const MDICREATESTRUCT FAR*>(cs->lpCreateParams);
      // ShowResumeText works on the child controls, so the dialog template has to be applied
      // first.
      if (!TvdmMdiDialog(hwnd, IDD_RESUME, mcs)) return -1;
      auto* nick = reinterpret_cast<const std::string*>(mcs->lParam);
      if (!nick || !ShowResumeText(hwnd, nick->c_str(), TRUE)) {
        aWindows.erase(hwnd);
        // Returning -1 from WM_CREATE makes Windows destroy the window again, so no empty resume
        // window is left on screen.
        return -1;
      }
      return 0;
    }
    case WM_SETFOCUS: {
      std::string nick = Shown(hwnd);
      if (!nick.empty()) SetFocus(VisibleText(hwnd, nick.c_str()));
      return 0;
    }
    case WM_CLOSE:
      // An MDI child has to be destroyed through its client window, its parent here, which keeps
      // track of the active child.
      if (CloseResumeCheck(hwnd)) SendMessage(GetParent(hwnd), WM_MDIDESTROY, WPARAM(hwnd), 0);
      return 0;
    case WM_DESTROY:
      aWindows.erase(hwnd);
      break;
    case WM_MOVE:
    case WM_SIZE:
      if (aWindows.count(hwnd)) RecordWindowPlacement(hwnd, lpwpResumeWnd);
      break;
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam)->itemHeight =
          UINT(SideFontHeight(SideFont(SWF_SMALLBOLD), FALSE));
      return 1;
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam);
      if (d->itemID != UINT(-1)) DrawNickRow(d, ComboText(d->hwndItem, int(d->itemID)), 0);
      return 1;
    }
    case WM_TVDMHELPID:
      return WindowHelpId(hwnd, wParam);
    case WM_TVDMHELP:
      WinHelp(hwnd, "tivor.hlp", HELP_CONTEXT, 256);
      return 0;
    case WM_TVDMMOVECONTROLS: {
      // The changes are signed: a window made 5 narrower sends 0xFFFB, which reads as -5 only
      // through short.
      int dx = short(LOWORD(lParam)), dy = short(HIWORD(lParam));
      GrowWindow(GetDlgItem(hwnd, IDC_SW_EDIT), dx, dy);
      // The hidden edit control is sized too, so that it fits when the window changes between the
      // own resume and another's.
      GrowWindow(GetDlgItem(hwnd, IDC_SW_EDIT2), dx, dy);
      MoveWindowBy(GetDlgItem(hwnd, IDC_SW_STATUS), 0, dy);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          // Posted, so that the button's own message is finished before its window can be
          // destroyed.
          PostMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case IDC_SW_HELP:
          PostMessage(hwnd, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_SW_LIST:
          if (HIWORD(lParam) == CBN_SELCHANGE) {
            HWND combo = GetDlgItem(hwnd, IDC_SW_LIST);
            std::string chosen = ComboText(combo, int(SendMessage(combo, CB_GETCURSEL, 0, 0)));
            std::string nick = Shown(hwnd);
            // Picking the shown user again does nothing; a reload would throw away unsaved edits.
            if (chosen.empty() || chosen == nick) return 0;
            // When the user stays with the present text, the drop-down has already moved on, so
            // its selection is set back to the resume still shown.
            if (CloseResumeCheck(hwnd))
              ShowResumeText(hwnd, chosen.c_str(), FALSE);
            else
              SendMessage(combo, CB_SETCURSEL,
                          WPARAM(SendMessage(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(nick.c_str()))), 0);
          }
          return 0;
        case IDC_SW_UPDATE: {
          std::string nick = Shown(hwnd);
          if (!nick.empty()) OfferRefresh(hwnd, nick.c_str());
          SetFocus(VisibleText(hwnd, nick.c_str()));
          return 0;
        }
        case 2028:  // Print
          PrintSideWindow(hwnd);
          return 0;
        case IDC_SW_MAIL: {
          std::string nick = Shown(hwnd);
          // The mail function is supplied by the host and may be absent; the button then does
          // nothing.
          if (!nick.empty() && abHost.lpfnOpenMail) abHost.lpfnOpenMail(nick.c_str());
          return 0;
        }
      }
      break;
  }
  return TvdmDefMdiDlgProc(hwnd, uMsg, wParam, lParam);
}

BOOL CALLBACK ResumeListDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefList, ListHandler, hDlg, uMsg, wParam, lParam);
}

BOOL CALLBACK GetResumeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefGet, GetHandler, hDlg, uMsg, wParam, lParam);
}

// Returns 1 once a name was chosen or typed, even if ShowResume opens no window for it, and 0 when
// the dialog was cancelled.
int ResumeListCommand(HWND hwndOwner) {
  if (!fResumesLoaded) LoadResumeIndex();
  char nick[100] = "";
  if (TvdmDialog(hwndOwner, IDD_RESUMELIST, ResumeListDlgProc, LPARAM(nick)) != 1 || !nick[0]) return 0;
  ShowResume(nick);
  return 1;
}

// Takes the text from the screen, not from the file, so unsaved edits are included. FALSE, with
// the lines untouched, when the window shows no resume.
BOOL ResumeWindowLines(HWND hwnd, std::vector<std::string>* lines) {
  std::string nick = Shown(hwnd);
  if (nick.empty()) return FALSE;
  HWND text = VisibleText(hwnd, nick.c_str());
  SendMessage(text, EM_FMTLINES, TRUE, 0);  // soft line breaks printed as hard ones
  int len = GetWindowTextLength(text);
  std::string s(size_t(len) + 1, '\0');
  GetWindowText(text, s.data(), len + 1);
  s.resize(strlen(s.c_str()));
  // Switched back, so that later reads of the control do not get the extra CR at wrapped lines.
  SendMessage(text, EM_FMTLINES, FALSE, 0);
  SplitTextLines(s, lines);
  return TRUE;
}
