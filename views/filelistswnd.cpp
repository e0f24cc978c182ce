/*
 * Shows a topic's file list in an MDI child window and queues downloads and list updates from it.
 * OpenFileListWindow activates a window already open for the topic, creates one when the list file
 * exists, or else offers to queue a request for the list. LoadFileList fills an owner-drawn list
 * box whose rows are allocated records; SelectionChanged, the subclassed ListProc and
 * AdjustEntrySelection together keep the selection on file entries. State per window lives in
 * aWindows from WM_CREATE to WM_DESTROY, and handlers look it up there before they use it.
 * Download passes a prepared record to the Download File dialog, which completes and queues it.
 */
#include "views/filelistswnd.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "msgbase/alloc.h"
#include "msgbase/delete.h"
#include "msgbase/drawing.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "res/sidewin.h"
#include "views/addrbookui.h"
#include "views/filelists.h"
#include "views/findtext.h"
#include "views/sidefilewnd.h"

namespace {

const char kClass[] = "tvx_flistwnd";
// Shared by the file-list windows, so a text searched for in one is what F3 repeats in another.
char szFind[FINDTEXT_MAX];
BOOL fInDefDownload;

// nPrev is the last accepted row, -1 when the list has no entry. lpfnList is the list box's own
// procedure and stays null until LoadFileList has subclassed it.
struct FLWSTATE {
  HTOPIC hTopic;
  int nPrev;
  BOOL fByMouse, fUpwards;
  WNDPROC lpfnList;
};
std::map<HWND, FLWSTATE> aWindows;
// The last placement given to OpenFileListWindow, shared by the windows; moves and sizes are
// recorded there, or in lpwpFileListWnd while it is null.
WINPLACEMENT* lpwpPlacement;

HWND List(HWND h) { return GetDlgItem(h, IDC_SW_LIST); }
LPFILELISTLINE Row(HWND hList, int row) {
  LRESULT d = SendMessage(hList, LB_GETITEMDATA, WPARAM(row), 0);
  return d == LB_ERR || !d ? nullptr : reinterpret_cast<LPFILELISTLINE>(d);
}
int Count(HWND hList) { return int(SendMessage(hList, LB_GETCOUNT, 0, 0)); }
// A row without a record counts as text, which the selection code never accepts as an entry.
int Kind(HWND hList, int row) {
  LPFILELISTLINE l = Row(hList, row);
  return l ? int(l->bKind) : int(FLK_TEXT);
}
int CurRow(HWND hList) {
  LRESULT r = SendMessage(hList, LB_GETCURSEL, 0, 0);
  return r == LB_ERR ? -1 : int(r);
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}
// Copies at most keep characters plus a NUL, so out needs keep + 1 bytes. The whole word is
// skipped even when it is cut, so the next column is still found in its place.
const char* Word(const char* p, char* out, size_t keep) {
  size_t n = 0;
  while (*p && *p != ' ' && *p != '\t') {
    if (n < keep) out[n++] = *p;
    ++p;
  }
  out[n] = 0;
  return p;
}

void TopicNames(HTOPIC t, const char** conf, const char** topic) {
  *conf = GETCONFERENCENAME(CONFERENCEFROMTOPIC(t));
  *topic = GETTOPICNAME(t);
}
WORD TopicFlags(HTOPIC t) {
  TOPICINFO ti{};
  GETTOPICINFO(t, &ti);
  return ti.wFlags;
}
void ListRecord(FILELISTOBJ* r, HTOPIC t) {
  const char *c, *n;
  TopicNames(t, &c, &n);
  char file[13];
  FileListName(t, file);
  BuildFileListObject(r, c, n, file);
}

// The list box holds just pointers, so the records have to be freed before LB_RESETCONTENT drops
// them. The list may be missing when the window's creation failed early.
void FreeRows(HWND hwnd) {
  HWND hList = List(hwnd);
  if (!hList) return;
  for (int i = Count(hList) - 1; i >= 0; --i)
    if (LPFILELISTLINE l = Row(hList, i)) FreeMem(l);
  SendMessage(hList, LB_RESETCONTENT, 0, 0);
}

// Runs after the list box has already moved its selection, and moves it on or back to an entry.
// LB_SETCURSEL sends no LBN_SELCHANGE, so the correction does not call this again.
void SelectionChanged(HWND hwnd) {
  auto it = aWindows.find(hwnd);
  if (it == aWindows.end()) return;
  FLWSTATE& s = it->second;
  HWND hList = List(hwnd);
  int n = Count(hList), row = CurRow(hList);
  if (row < 0) return;
  std::vector<BYTE> kinds(size_t(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) kinds[size_t(i)] = BYTE(Kind(hList, i));
  int to = AdjustEntrySelection(kinds.data(), n, s.nPrev, row, s.fByMouse, s.fUpwards);
  if (to != row) SendMessage(hList, LB_SETCURSEL, WPARAM(to), 0);
  s.nPrev = to;
}

// Notes how the selection is about to move before the list box handles the message, because the
// LBN_SELCHANGE that follows makes SelectionChanged read these flags.
LRESULT CALLBACK ListProc(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = GetParent(hList);
  auto it = aWindows.find(hwnd);
  if (it == aWindows.end()) return DefWindowProc(hList, uMsg, wParam, lParam);
  FLWSTATE& s = it->second;
  switch (uMsg) {
    case WM_LBUTTONDOWN:
      s.fByMouse = TRUE;
      break;
    case WM_KEYDOWN:
      s.fByMouse = FALSE;
      // End counts as upwards and Home as downwards: from the last row an entry can only be found
      // above, from the first only below.
      if (wParam == VK_PRIOR || wParam == VK_END || wParam == VK_UP) s.fUpwards = TRUE;
      if (wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_DOWN) s.fUpwards = FALSE;
      break;
  }
  return CallWindowProc(s.lpfnList, hList, uMsg, wParam, lParam);
}

BOOL AddRow(void* user, int kind, LPCSTR line) {
  HWND hList = *static_cast<HWND*>(user);
  size_t len = strlen(line);
  // One byte for the kind, the text and its NUL: a line of 10 characters takes 12 bytes.
  auto* l = static_cast<LPFILELISTLINE>(AllocMem(WORD(len + 2)));
  if (!l) return FALSE;  // out of memory: the rest is not listed
  l->bKind = BYTE(kind);
  memcpy(l->szText, line, len + 1);
  // The list box has no strings of its own, so the pointer becomes the row's item data. LB_ERR and
  // LB_ERRSPACE are both negative; the row was not taken then, and the record is still ours to
  // free.
  if (SendMessage(hList, LB_ADDSTRING, 0, LPARAM(l)) < 0) {
    FreeMem(l);
    return FALSE;
  }
  return TRUE;
}

// Does nothing unless the selected row is a file entry. The directory stays empty when no
// extension hook is installed or the hook leaves it so; the user can still change it in the
// dialog.
void Download(HWND hwnd) {
  auto it = aWindows.find(hwnd);
  HWND hList = List(hwnd);
  int row = CurRow(hList);
  if (it == aWindows.end() || row < 0 || Kind(hList, row) != FLK_ENTRY) return;
  char name[15], size[10], desc[100];
  SplitFileListRow(FLK_ENTRY, Row(hList, row)->szText, name, size, desc);
  const char *conf, *topic;
  TopicNames(it->second.hTopic, &conf, &topic);
  char dir[144] = "";
  if (abHost.lpfnExtensionDirectory) abHost.lpfnExtensionDirectory(name, dir, sizeof dir);
  DOWNLOADOBJ r;
  BuildDownloadObject(&r, conf, topic, name, "", dir, 0);
  RunDownloadFileDialog(hwnd, &r);
  SetFocus(hList);
}

void Update(HWND hwnd) {
  auto it = aWindows.find(hwnd);
  if (it == aWindows.end()) return;
  FILELISTOBJ r;
  ListRecord(&r, it->second.hTopic);
  OfferToQueue(hwnd, &r, IDS_SW_FLISTUPDATEQUEUED, 426, IDS_SW_FLISTUPDATEASK, 427, r.szConference, r.szTopic);
}

// The file entry a continuation line belongs to: the nearest one above it.
int EntryAbove(HWND hList, int row) {
  for (int i = row - 1; i >= 0; --i) {
    int k = Kind(hList, i);
    if (k == FLK_ENTRY) return i;
    // A text line in between breaks the link, so a continuation below it belongs to no entry.
    if (k != FLK_CONTINUATION) return -1;
  }
  return -1;
}

// Looks at n rows from the start row, wrapping round the end. A fresh search includes the current
// row; a repeated one starts behind it. A hit in a continuation line selects the entry above,
// since the continuation itself cannot be selected.
void Find(HWND hwnd, BOOL fNext) {
  HWND hList = List(hwnd);
  int n = Count(hList);
  if (n <= 0) return;
  if (!fNext || !szFind[0]) {
    if (RunFindTextDialog(hwnd, szFind) != 1 || !szFind[0]) return;
  }
  int start = CurRow(hList);
  if (start < 0) start = 0;  // no selection: from the top
  if (fNext) {
    int i = 0;
    // The current entry's continuation lines are passed over, or a hit in them would lead back to
    // the same entry. With an entry at 0, continuations at 1 and 2 and an entry at 3, the search
    // goes on from 0 at 3. The count ends the loop when there is nothing but continuations.
    do start = (start + 1) % n;
    while (Kind(hList, start) == FLK_CONTINUATION && ++i < n);
  }
  for (int i = 0; i < n; ++i) {
    int row = (start + i) % n;
    int kind = Kind(hList, row);
    if (kind == FLK_TEXT || MatchText(Row(hList, row)->szText, szFind, FALSE) < 0) continue;
    int to = kind == FLK_ENTRY ? row : EntryAbove(hList, row);
    if (to < 0) continue;
    SendMessage(hList, LB_SETCURSEL, WPARAM(to), 0);
    // LB_SETCURSEL sends no notification, so the accepted row is recorded here; otherwise a later
    // click on a text line would jump back to the older entry.
    if (auto it = aWindows.find(hwnd); it != aWindows.end()) it->second.nPrev = to;
    return;
  }
  ShowTextBox(hwnd, 405, MB_OK | MB_ICONINFORMATION, IDS_SW_NOMATCH);
}

void DrawRow(HWND hwnd, const DRAWITEMSTRUCT FAR* d) {
  // An empty list box with the focus asks for item -1, which has no record.
  if (d->itemID == UINT(-1)) return;
  // DrawFocusRect works by XOR, so the same call draws the frame and takes it away again.
  if (d->itemAction == ODA_FOCUS) {
    DrawFocusRect(d->hDC, &d->rcItem);
    return;
  }
  auto* l = reinterpret_cast<LPFILELISTLINE>(d->itemData);
  if (!l) return;
  HDC hdc = d->hDC;
  BOOL sel = (d->itemState & ODS_SELECTED) && l->bKind == FLK_ENTRY;
  HBRUSH br = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(hdc, &d->rcItem, br);
  DeleteObject(br);
  char name[15], size[10], desc[100];
  SplitFileListRow(l->bKind, l->szText, name, size, desc);
  const char* first = l->bKind == FLK_ENTRY ? name : l->bKind == FLK_TEXT ? desc : "";
  HFONT old = HFONT(SelectObject(hdc, SideRowFont(TRUE)));
  // The columns start where the heading controls above the list stand, so moving a heading in the
  // dialog moves its column.
  int xSize = ItemLeftIn(hwnd, IDC_SW_COL1, d->hwndItem), xDesc = ItemLeftIn(hwnd, IDC_SW_COL2, d->hwndItem);
  if (*first) {
    SIZE ext;
    GetTextExtentPoint(hdc, first, int(strlen(first)), &ext);
    int right = d->rcItem.left + ext.cx + 4;
    // A text line is not held to the name column; it may run across the whole row.
    if (l->bKind == FLK_ENTRY && right > xSize - 2) right = xSize - 2;  // the name stops at its column
    RECT r{d->rcItem.left, d->rcItem.top, right, d->rcItem.bottom};
    br = CreateSolidBrush(GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(hdc, &r, br);
    DeleteObject(br);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawSideText(hdc, first, r.left + 2, l->bKind == FLK_TEXT ? d->rcItem.right : r.right, &d->rcItem);
  }
  if (d->itemAction == ODA_DRAWENTIRE && l->bKind != FLK_TEXT) {
    SelectObject(hdc, SideRowFont(FALSE));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    DrawSideText(hdc, size, xSize, xDesc, &d->rcItem);
    DrawSideText(hdc, desc, xDesc, d->rcItem.right, &d->rcItem);
  }
  // The DC belongs to the list box and must go back with the font it came with.
  SelectObject(hdc, old);
}

LRESULT HelpId(HWND, WPARAM id) {
  switch (int(id)) {
    case IDOK:
      return 7196;
    case IDC_SW_HELP:
      return 7722;
    case IDC_SW_LIST:
      return 7193;
    case IDC_SW_FIND:
      return 7723;
    case IDC_SW_UPDATE:
      return 7195;
    case IDC_SW_DOWNLOAD:
      return 7194;
  }
  return 0;
}

// The Download File dialog.
DOWNLOADOBJ* Record(HWND h) { return reinterpret_cast<DOWNLOADOBJ*>(GetWindowLong(h, DWL_USER)); }
// Conferences a download can be asked from: neither Mail nor UseNet, and with at least one topic
// that is not local.
BOOL ServiceConference(HCONF c) { return c && !IsMailConference(c) && !IsUsenetConference(c) && !AllTopicsLocal(c); }
// Reads the conference from its drop-down, so that one must be set first. Local topics are left
// out. With select null or not found, the first topic is chosen.
void FillTopics(HWND hDlg, LPCSTR select) {
  HWND combo = GetDlgItem(hDlg, IDC_SW_TOPIC);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  char conf[15];
  GetItemText(hDlg, IDC_SW_CONFERENCE, conf, sizeof conf);
  HCONF c = conf[0] ? OPENCONFERENCE(conf) : nullptr;
  for (HTOPIC t = c ? GETTOPIC(c, nullptr) : nullptr; t; t = GETTOPIC(c, t))
    if (!(TopicFlags(t) & TF_LOCAL)) SendMessage(combo, CB_ADDSTRING, 0, LPARAM(GETTOPICNAME(t)));
  LRESULT i = select ? SendMessage(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(select)) : CB_ERR;
  SendMessage(combo, CB_SETCURSEL, WPARAM(i == CB_ERR ? 0 : i), 0);
}
void InitDownload(HWND hDlg, DOWNLOADOBJ* r) {
  SetWindowLong(hDlg, DWL_USER, reinterpret_cast<LONG_PTR>(r));
  // The limits match the buffers OkDownload reads into: 14 characters for file[15] and 143 for
  // dir[144].
  SendMessage(GetDlgItem(hDlg, IDC_SW_EDIT), EM_LIMITTEXT, 14, 0);
  SendMessage(GetDlgItem(hDlg, IDC_SW_EDIT2), EM_LIMITTEXT, 143, 0);
  SetDlgItemText(hDlg, IDC_SW_EDIT, r->szFile);
  SetDlgItemText(hDlg, IDC_SW_EDIT2, r->szDirectory);
  HWND combo = GetDlgItem(hDlg, IDC_SW_CONFERENCE);
  for (HCONF c = GETCONFERENCE(nullptr); c; c = GETCONFERENCE(c))
    if (ServiceConference(c)) SendMessage(combo, CB_ADDSTRING, 0, LPARAM(GETCONFERENCENAME(c)));
  LRESULT i = SendMessage(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(r->szConference));
  SendMessage(combo, CB_SETCURSEL, WPARAM(i == CB_ERR ? 0 : i), 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the topics are filled by hand once the conference is
  // chosen.
  FillTopics(hDlg, r->szTopic);
  EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_SW_EDIT));
  SetFocus(GetDlgItem(hDlg, IDC_SW_EDIT));
}
// Completes the caller's record from the fields and queues it. An empty file name, a No to the
// question or a failed MakeDosFileName returns early and leaves the dialog open with the record
// untouched.
void OkDownload(HWND hDlg) {
  DOWNLOADOBJ* r = Record(hDlg);
  if (!r) return;
  char file[15], dir[144], conf[15], topic[78];
  GetItemText(hDlg, IDC_SW_EDIT, file, sizeof file);
  GetItemText(hDlg, IDC_SW_EDIT2, dir, sizeof dir);
  GetItemText(hDlg, IDC_SW_CONFERENCE, conf, sizeof conf);
  GetItemText(hDlg, IDC_SW_TOPIC, topic, sizeof topic);
  if (!file[0]) return;
  WORD flags = 0;
  HCONF c = conf[0] ? OPENCONFERENCE(conf) : nullptr;
  HTOPIC t = c && topic[0] ? OPENTOPIC(c, topic) : nullptr;
  // A topic that cannot be opened here or was resigned from needs the user's consent, and the
  // request is then flagged DLF_NOTMEMBER.
  if (!t || (TopicFlags(t) & TF_RESIGNED)) {
    if (ShowTextBox(hDlg, 582, MB_YESNO | MB_ICONQUESTION, IDS_SW_JOINTODOWNLOAD, conf, topic) != IDYES) return;
    flags = DLF_NOTMEMBER;
  }
  char local[16];
  if (!MakeDosFileName(hDlg, file, local, TRUE)) return;
  BuildDownloadObject(r, conf, topic, file, local, dir, flags);
  // A request already in the queue is reported instead of queued twice; the dialog ends with 1
  // either way.
  if (FINDOBJECT(r))
    ShowTextBox(hDlg, 428, MB_OK | MB_ICONINFORMATION, IDS_SW_FILEQUEUED, file);
  else
    QueueObject(r);
  EndDialog(hDlg, 1);
}
LRESULT DownloadHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      InitDownload(hDlg, reinterpret_cast<DOWNLOADOBJ*>(lParam));
      // InitDownload has set the focus itself, which is what FALSE stands for in answer to
      // WM_INITDIALOG.
      return FALSE;
    case WM_TVDMHELPID:
      switch (int(wParam)) {
        case IDOK:
          return 7412;
        case IDCANCEL:
          return 7108;
        case IDC_SW_HELP:
          return 7725;
        case IDC_SW_TOPIC:
          return 8146;
        case IDC_SW_EDIT:
          return 7411;
        case IDC_SW_EDIT2:
          return 7724;
        case IDC_SW_CONFERENCE:
          return 8145;
      }
      return 0;
    case WM_TVDMHELP:
      WinHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 226);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          OkDownload(hDlg);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_SW_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_SW_EDIT:
          // The notification code is read from the high word of lParam, the 16-bit packing of
          // WM_COMMAND.
          if (HIWORD(lParam) == EN_CHANGE) EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_SW_EDIT));
          return 0;
        case IDC_SW_CONFERENCE:
          if (HIWORD(lParam) == CBN_SELCHANGE) FillTopics(hDlg, nullptr);
          return 0;
      }
      break;
  }
  return DialogDefault(&fInDefDownload, hDlg, uMsg, wParam, lParam);
}

}  // namespace

// With the mouse, a click beside an entry keeps the old selection. With keys the scan goes on from
// the landing row in the direction of travel: for kinds entry, text, entry and row 1, downwards
// gives 2 and upwards 0. Running off either end, or a row out of range, gives prev, which may be
// -1.
int AdjustEntrySelection(const BYTE* kinds, int n, int prev, int row, BOOL byMouse, BOOL upwards) {
  if (row < 0 || row >= n) return prev;
  if (kinds[row] == FLK_ENTRY) return row;
  if (byMouse) return prev;
  for (int i = row; i >= 0 && i < n; i += upwards ? -1 : 1)
    if (kinds[i] == FLK_ENTRY) return i;
  return prev;
}

// The buffers must hold 15, 10 and 100 bytes. "A.ZIP 120 Disk tools" gives "A.ZIP", "120" and
// "Disk tools"; a continuation loses its leading blanks, and a text line is taken as it stands.
void SplitFileListRow(int kind, LPCSTR text, LPSTR name, LPSTR size, LPSTR desc) {
  name[0] = size[0] = desc[0] = 0;
  const char* p = text;
  if (kind == FLK_ENTRY) {
    p = Word(p, name, 14);
    p = Word(SkipBlanks(p), size, 9);
    p = SkipBlanks(p);
  } else if (kind == FLK_CONTINUATION) {
    p = SkipBlanks(p);
  }
  snprintf(desc, 100, "%s", p);
}

// Adds the topic's rows to the list box, then sets captions, selection and state. A missing file
// returns FALSE before the state or the list's procedure is touched; redraw and cursor are
// restored by then. When memory runs out, the rows listed so far stay and the result is still
// TRUE.
BOOL LoadFileList(HWND hwnd, HTOPIC t) {
  HWND hList = List(hwnd);
  char date[80];
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  SendMessage(hList, WM_SETREDRAW, FALSE, 0);
  BOOL ok = ReadFileList(t, date, sizeof date, AddRow, &hList);
  SendMessage(hList, WM_SETREDRAW, TRUE, 0);
  SetCursor(old);
  if (!ok) return FALSE;
  // Marks the topic as one with a file list, so OpenFileListWindow does not ask about that again
  // should the file be gone later.
  SETTOPICFLAGS(t, TF_FILES, TRUE);
  const char *conf, *topic;
  TopicNames(t, &conf, &topic);
  char text[160];
  snprintf(text, sizeof text, LoadText(IDS_SW_FLISTCAPTION), conf, topic);
  SetWindowText(hwnd, text);
  snprintf(text, sizeof text, LoadText(IDS_SW_FLISTUPDATED), date);
  SetDlgItemText(hwnd, IDC_SW_STATUS, text);
  int first = -1;
  for (int i = 0, n = Count(hList); i < n && first < 0; ++i)
    if (Kind(hList, i) == FLK_ENTRY) first = i;
  // Without any entry first is -1, which clears the selection.
  SendMessage(hList, LB_SETCURSEL, WPARAM(first), 0);
  FLWSTATE& s = aWindows[hwnd];
  s.hTopic = t;
  s.nPrev = first;
  s.fByMouse = s.fUpwards = FALSE;
  // Subclassed once per window: a second time would save ListProc as its own predecessor, and it
  // would call itself without end.
  if (!s.lpfnList) {
    s.lpfnList = reinterpret_cast<WNDPROC>(GetWindowLong(hList, GWL_WNDPROC));
    SetWindowLong(hList, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc));
  }
  PostMessage(hwnd, WM_COMMAND, IDC_SW_LIST, MAKELPARAM(hList, LBN_SELCHANGE));
  InvalidateRect(hList, nullptr, TRUE);
  return TRUE;
}

LRESULT CALLBACK FileListWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT FAR*>(lParam);
      auto* mcs = static_cast<const MDICREATESTRUCT FAR*>(cs->lpCreateParams);
      if (!TvdmMdiDialog(hwnd, IDD_FILELIST, mcs)) return -1;
      aWindows[hwnd] = FLWSTATE{};
      // The topic travels in the lParam of the MDI create structure. On failure the list is not
      // yet subclassed, so dropping the state is enough, and -1 makes the window's creation fail.
      if (!LoadFileList(hwnd, reinterpret_cast<HTOPIC>(mcs->lParam))) {
        aWindows.erase(hwnd);
        return -1;
      }
      return 0;
    }
    case WM_SETFOCUS:
      SetFocus(List(hwnd));
      return 0;
    case WM_CLOSE:
      // An MDI child has to be destroyed through its client window, which keeps track of its
      // children.
      SendMessage(GetParent(hwnd), WM_MDIDESTROY, WPARAM(hwnd), 0);
      return 0;
    case WM_DESTROY: {
      // Every way out frees the rows, not only a close.
      FreeRows(hwnd);
      auto it = aWindows.find(hwnd);
      if (it != aWindows.end()) {
        // The child controls still exist during WM_DESTROY. The old procedure goes back before the
        // entry is erased, because ListProc finds it through that entry.
        if (it->second.lpfnList)
          SetWindowLong(List(hwnd), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.lpfnList));
        aWindows.erase(it);
      }
      break;
    }
    case WM_MOVE:
    case WM_SIZE:
      // Without an entry the window is still being created or already going, and its position must
      // not replace the stored one.
      if (aWindows.count(hwnd)) RecordWindowPlacement(hwnd, lpwpPlacement ? lpwpPlacement : lpwpFileListWnd);
      break;
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam)->itemHeight = UINT(SideFontHeight(SideRowFont(TRUE), TRUE) + 2);
      return 1;
    case WM_DRAWITEM:
      DrawRow(hwnd, reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
      return 1;
    case WM_TVDMHELPID:
      return HelpId(hwnd, wParam);
    case WM_TVDMHELP:
      WinHelp(hwnd, "tivor.hlp", HELP_CONTEXT, 225);
      return 0;
    case WM_TVDMMOVECONTROLS: {
      // The deltas are signed 16-bit values, so shrinking works too: 0xFFF6 is read as -10.
      // Buttons follow the right edge, the status line the bottom, and the list takes up both
      // changes.
      int dx = short(LOWORD(lParam)), dy = short(HIWORD(lParam));
      for (int id : {IDOK, IDC_SW_DOWNLOAD, IDC_SW_UPDATE, IDC_SW_FIND, IDC_SW_HELP})
        MoveWindowBy(GetDlgItem(hwnd, id), dx, 0);
      MoveWindowBy(GetDlgItem(hwnd, IDC_SW_STATUS), 0, dy);
      GrowWindow(List(hwnd), dx, dy);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          // Posted, so the window is not destroyed while it is still handling this command.
          PostMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case IDC_SW_HELP:
          PostMessage(hwnd, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_SW_LIST:
          if (HIWORD(lParam) == LBN_SELCHANGE) SelectionChanged(hwnd);
          if (HIWORD(lParam) == LBN_DBLCLK) Download(hwnd);
          return 0;
        case IDC_SW_DOWNLOAD:
          Download(hwnd);
          return 0;
        case IDC_SW_UPDATE:
          Update(hwnd);
          return 0;
        case IDC_SW_FIND:
          Find(hwnd, FALSE);
          return 0;
        case IDC_SW_FINDNEXT:
          Find(hwnd, TRUE);
          return 0;
        case 2071:  // F3
          // Repeats the last search, or asks for a text when there is none yet.
          Find(hwnd, szFind[0] != 0);
          return 0;
        case 2028:  // Print
          PrintSideWindow(hwnd);
          return 0;
      }
      break;
  }
  return TvdmDefMdiDlgProc(hwnd, uMsg, wParam, lParam);
}

// Returns 0 whenever no window is shown, even if a request for the list was queued. A local topic
// ends here without a question, as does a null one.
HWND OpenFileListWindow(WINPLACEMENT* lpwp, HTOPIC t) {
  if (!t) return 0;
  for (auto& [h, s] : aWindows)
    if (s.hTopic == t && IsWindow(h)) {
      SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(h), 0);
      return h;
    }
  char file[13];
  FileListName(t, file);
  if (TVQUERYFILEEXISTS(file, FOLDER_FLIST)) {
    if (lpwp) lpwpPlacement = lpwp;
    return CreateSideMdiChild(kClass, FileListWndProc, lpwp ? lpwp : lpwpFileListWnd, t);
  }
  WORD flags = TopicFlags(t);
  if (flags & TF_LOCAL) return 0;
  HWND owner = GetFocus();
  if (!owner) owner = hwndFrame;
  // A topic not known to have files gets an extra question before the request is offered.
  if (!(flags & TF_FILES) && ShowTextBox(owner, 479, MB_YESNO | MB_ICONQUESTION, IDS_SW_MAYNOTHAVEFILES) != IDYES)
    return 0;
  FILELISTOBJ r;
  ListRecord(&r, t);
  OfferToQueue(owner, &r, IDS_SW_FLISTMARKED, 426, IDS_SW_FLISTASK, 427, r.szConference, r.szTopic);
  return 0;
}

BOOL CALLBACK DownloadFileDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefDownload, DownloadHandler, hDlg, uMsg, wParam, lParam);
}

int RunDownloadFileDialog(HWND hwndOwner, DOWNLOADOBJ* r) {
  return TvdmDialog(hwndOwner, IDD_DOWNLOADFILE, DownloadFileDlgProc, reinterpret_cast<LPARAM>(r));
}

int OpenCurrentFileList(HWND) {
  HCONF c;
  HTOPIC t = SideCurrentTopic(&c);
  return t && OpenFileListWindow(lpwpFileListWnd, t) != 0;
}

// Appends the window's rows as plain text lines under two heading lines; FALSE, with nothing
// added, when hwnd is not a file-list window. The longest row takes 14 + 3 + 10 + 4 + 99 = 130
// characters and fits the line buffer.
BOOL FileListWindowLines(HWND hwnd, std::vector<std::string>* lines) {
  if (!aWindows.count(hwnd)) return FALSE;
  char line[160];
  snprintf(line, sizeof line, "%-14s   %10s    %s", "Filename", "Size", "Description");
  lines->push_back(line);
  snprintf(line, sizeof line, "%-14s   %10s    %s", "--------", "----", "-----------");
  lines->push_back(line);
  HWND hList = List(hwnd);
  for (int i = 0, n = Count(hList); i < n; ++i) {
    LPFILELISTLINE l = Row(hList, i);
    if (!l) continue;
    char name[15], size[10], desc[100];
    SplitFileListRow(l->bKind, l->szText, name, size, desc);
    if (l->bKind == FLK_ENTRY)
      snprintf(line, sizeof line, "%-14s   %10s    %s", name, size, desc);
    else
      snprintf(line, sizeof line, "%s", desc);
    lines->push_back(line);
  }
  return TRUE;
}
