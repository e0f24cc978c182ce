/*
 * Shows the hits of one category in an owner-drawn list and lets the user find, download and print
 * them, or queue a new search. List rows hold no text, just the byte offset of their record, and
 * each is read from the hit file when it is painted. Painting, downloading and printing share one
 * open file, which OpenHits switches by category and CloseIndexHitFile releases before the report
 * parser replaces it. Opening the window or parsing a report fills the drop-down first and then
 * loads the hits of the category it returns.
 */
#include "views/fileindexwnd.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "msgbase/dates.h"
#include "msgbase/dlgfield.h"
#include "msgbase/drawing.h"
#include "msgbase/files.h"
#include "msgbase/objrec.h"
#include "res/sidewin.h"
#include "views/addrbookui.h"
#include "views/findtext.h"
#include "views/sidefilewnd.h"

HWND hwndIndexWnd;

namespace {

const char kClass[] = "tvx_olrindexwnd";
char szFind[FINDTEXT_MAX];
BOOL fInDefSearch;
HFILE hHitFile = HFILE_ERROR;
char szHitCategory[40];  // the category whose hit file is open
int nExtent;             // the horizontal extent posted to the hit list
// The last placement record given to OpenIndexWindow, or null for lpwpIndexWnd. The pointer itself
// is kept and written through on moves, so the record must outlive the window.
WINPLACEMENT* lpwpPlacement;

HWND Hits(HWND h) { return GetDlgItem(h, IDC_SW_LIST); }
HWND Cats(HWND h) { return GetDlgItem(h, IDC_SW_CATEGORY); }

// Asks for the length first and leaves room for the terminator, then trims the string to the text
// received. No selection (row -1) or an empty row gives an empty string.
std::string ComboText(HWND combo, int row) {
  LRESULT n = row < 0 ? CB_ERR : SendMessage(combo, CB_GETLBTEXTLEN, WPARAM(row), 0);
  if (n == CB_ERR || n <= 0) return {};
  std::string s(size_t(n) + 1, '\0');
  SendMessage(combo, CB_GETLBTEXT, WPARAM(row), LPARAM(s.data()));
  s.resize(strlen(s.c_str()));
  return s;
}
// The category of the drop-down's selection, looked up by name (the list may have
// been read anew since the row was added).
LPINDEXCATNODE ShownCategory(HWND hwnd) {
  HWND c = Cats(hwnd);
  std::string name = ComboText(c, int(SendMessage(c, CB_GETCURSEL, 0, 0)));
  return name.empty() ? nullptr : FindIndexCategory(name.c_str());
}
BOOL OpenHits(LPINDEXCATNODE cat) {
  // The file stays open between calls, so painting twenty rows of one category opens it once.
  if (hHitFile != HFILE_ERROR && lstrcmpi(szHitCategory, cat->rec.szCategory) == 0) return TRUE;
  CloseIndexHitFile();
  char name[16];
  snprintf(name, sizeof name, "%.8s.IXN", cat->rec.szHitFile);
  hHitFile = TVOPENFILE(name, FOLDER_INDEX, OF_READ);
  if (hHitFile == HFILE_ERROR) return FALSE;
  // Noted only after a successful open; after a failure the name stays empty and the next call
  // tries again.
  snprintf(szHitCategory, sizeof szHitCategory, "%s", cat->rec.szCategory);
  return TRUE;
}
// Turns the row's byte offset back into a record number: 298 / 149 is record 2. The -1 for a bad
// row is refused by ReadIndexHitAt.
LONG RowRecord(HWND hList, int row) {
  LRESULT d = SendMessage(hList, LB_GETITEMDATA, WPARAM(row), 0);
  return d == LB_ERR ? -1 : LONG(d) / LONG(INDEXHITREC_SIZE);
}
std::vector<int> SelectedRows(HWND list) {
  std::vector<int> v;
  LRESULT n = SendMessage(list, LB_GETSELCOUNT, 0, 0);
  if (n <= 0) return v;
  v.resize(size_t(n));
  n = SendMessage(list, LB_GETSELITEMS, WPARAM(n), LPARAM(v.data()));
  // Cut to the number of rows really copied, so no unfilled entries are left at the end.
  v.resize(n > 0 ? size_t(n) : 0);
  return v;
}

void DrawHit(HWND hwnd, const DRAWITEMSTRUCT FAR* d) {
  // An empty list sends item -1 when it gets the focus; there is no record to read for it.
  if (d->itemID == UINT(-1)) return;
  // DrawFocusRect inverts, so the same call draws the frame and takes it away again, and the row
  // itself need not be repainted.
  if (d->itemAction == ODA_FOCUS) {
    DrawFocusRect(d->hDC, &d->rcItem);
    return;
  }
  HDC hdc = d->hDC;
  FillSideRow(d, (d->itemState & ODS_SELECTED) != 0);
  HFONT old = HFONT(SelectObject(hdc, SideRowFont(FALSE)));
  LPINDEXCATNODE cat = ShownCategory(hwnd);
  INDEXHITREC r;
  // A record that cannot be read still gets a row, with a message in place of its columns. The old
  // font has to be put back on this way out too.
  if (!cat || !OpenHits(cat) || !ReadIndexHitAt(hHitFile, LONG(d->itemData) / LONG(INDEXHITREC_SIZE), &r)) {
    DrawSideText(hdc, LoadText(IDS_SW_INDEXACCESS), d->rcItem.left, d->rcItem.right, &d->rcItem);
    SelectObject(hdc, old);
    return;
  }
  HWND list = d->hwndItem;
  int x[4];
  // The columns start where four controls of the window stand; their ids must follow IDC_SW_COL1
  // without a gap.
  for (int i = 0; i < 4; ++i) x[i] = ItemLeftIn(hwnd, IDC_SW_COL1 + i, list);
  char text[40];
  snprintf(text, sizeof text, "%d", int(r.wNumber));
  DrawSideText(hdc, text, d->rcItem.left + 2, x[0], &d->rcItem);
  DrawSideText(hdc, r.szFile, x[0], x[1], &d->rcItem);
  snprintf(text, sizeof text, "%lu", (unsigned long)r.dwSize);
  DrawSideText(hdc, text, x[1], x[2], &d->rcItem);
  text[0] = 0;
  // A date the report did not give whole is left blank, never formatted.
  if (r.date.wMonth >= 1 && r.date.wMonth <= 12 && r.date.wDay >= 1 && r.date.wDay <= 31) {
    DATEREC date = r.date;
    // The report gives no weekday and the stored one is 0, so it is worked out on a copy before
    // formatting.
    date.wDayOfWeek = WORD(DayOfWeek(date.wYear, date.wMonth, date.wDay));
    FormatShortDate(&date, text);
  }
  DrawSideText(hdc, text, x[2], x[3], &d->rcItem);
  SIZE ext;
  GetTextExtentPoint(hdc, r.szDescription, int(strlen(r.szDescription)), &ext);
  RECT rc = d->rcItem;
  rc.right = x[3] + ext.cx + 4;
  DrawSideText(hdc, r.szDescription, x[3], rc.right, &d->rcItem);
  // Posted only when it grows: a list that repaints on every extent would loop.
  if (rc.right > d->rcItem.right && rc.right > nExtent) {
    // Raised before the message is handled, so that other rows of the same painting do not post
    // the same width again.
    nExtent = rc.right;
    PostMessage(list, LB_SETHORIZONTALEXTENT, WPARAM(nExtent), 0);
  }
  SelectObject(hdc, old);
}

void DrawCategory(const DRAWITEMSTRUCT FAR* d) {
  if (d->itemID == UINT(-1)) return;
  if (d->itemAction == ODA_FOCUS) {
    DrawFocusRect(d->hDC, &d->rcItem);
    return;
  }
  FillSideRow(d, (d->itemState & ODS_SELECTED) != 0);
  HFONT old = HFONT(SelectObject(d->hDC, SideRowFont(TRUE)));
  std::string name = ComboText(d->hwndItem, int(d->itemID));
  DrawSideText(d->hDC, name.c_str(), d->rcItem.left + 2, d->rcItem.right, &d->rcItem);
  SelectObject(d->hDC, old);
}

void Find(HWND hwnd, BOOL fNext) {
  HWND list = Hits(hwnd);
  int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
  LPINDEXCATNODE cat = ShownCategory(hwnd);
  // The dialog is skipped only for a repeat with a text at hand; leaving it without a text ends
  // the search.
  if (!fNext || !szFind[0]) {
    if (RunFindTextDialog(hwnd, szFind) != 1 || !szFind[0]) return;
  }
  if (n <= 0 || !cat) return;
  LRESULT caret = SendMessage(list, LB_GETCARETINDEX, 0, 0);
  int start = caret == LB_ERR || caret < 0 || caret >= n ? 0 : int(caret);
  // A repeat starts one row past the caret, or it would find the same hit again; with 5 rows and
  // the caret on 4 it starts at 0. A new search includes the caret's row.
  if (fNext) start = (start + 1) % n;
  // The search opens the hit file for itself; the next painted row opens the shared handle again
  // through OpenHits.
  CloseIndexHitFile();
  LONG found = FindIndexHit(cat->rec.szHitFile, RowRecord(list, start), szFind);
  // The rows are the records in file order; one beyond the rows (a file that grew) is none.
  if (found < 0 || found >= n) {
    ShowTextBox(hwnd, 405, MB_OK | MB_ICONINFORMATION, IDS_SW_NOMATCH);
    return;
  }
  // Adds the row to the selection without clearing earlier ones. The caret follows it, so that the
  // next repeat goes on from here.
  SendMessage(list, LB_SETSEL, TRUE, MAKELPARAM(int(found), 0));
  SendMessage(list, LB_SETCARETINDEX, WPARAM(found), 0);
  // Selecting by message sends no LBN_SELCHANGE, so the button has to be enabled here.
  EnableItem(hwnd, IDC_SW_DOWNLOAD, TRUE);
}

void Download(HWND hwnd) {
  LPINDEXCATNODE cat = ShownCategory(hwnd);
  HWND list = Hits(hwnd);
  if (!cat || !OpenHits(cat)) return;
  int count = 0;
  for (int row : SelectedRows(list)) {
    INDEXHITREC r;
    // Unreadable records and hits without a file name are passed over; the other selected rows
    // still go through.
    if (!ReadIndexHitAt(hHitFile, RowRecord(list, row), &r) || !r.szFile[0]) continue;
    char local[16];
    if (!MakeDosFileName(hwnd, r.szFile, local, TRUE)) continue;  // the user refused the name
    char dir[144] = "";
    if (abHost.lpfnExtensionDirectory) abHost.lpfnExtensionDirectory(local, dir, sizeof dir);
    INDEXDOWNLOADOBJ o;
    BuildIndexDownloadObject(&o, cat->rec.szCategory, r.szFile, local, dir);
    // A file already in the queue is not queued twice, yet it is counted as marked in the message
    // below.
    if (!FINDOBJECT(&o)) QueueObject(&o);
    ++count;
  }
  if (count) ShowTextBox(hwnd, 502, MB_OK | MB_ICONINFORMATION, IDS_SW_FILESMARKED, count, cat->rec.szCategory);
}

LRESULT HelpId(HWND hwnd, WPARAM id) {
  if (IsIconic(hwnd)) return 7430;
  switch (int(id)) {
    case IDOK:
      return 7435;
    case IDC_SW_HELP:
      return 7774;
    case IDC_SW_LIST:
      return 7431;
    case IDC_SW_FIND:
      return 7449;
    case IDC_SW_DOWNLOAD:
      return 7434;
    case IDC_SW_SEARCH:
      return 7433;
    case IDC_SW_CATEGORY:
      return 7432;
  }
  return 0;
}

// Without a callback the program counts as not quitting, and WM_CLOSE then only makes the window
// an icon.
BOOL Quitting() { return lpfnSideFrameClosing && lpfnSideFrameClosing(); }

// The search dialog.
BOOL InitSearch(HWND hDlg) {
  if (!lpFirstIndexCat) LoadIndexCategories();
  if (!lpFirstIndexCat) {
    INDEXSEARCHOBJ r;
    // Without categories there is nothing to choose from, so a request with empty category and
    // text and limit 0 is queued in place of a search. FINDOBJECT keeps a second attempt from
    // queueing it again, and FALSE makes the dialog end at once.
    BuildIndexSearchObject(&r, "", "", 0);
    if (FINDOBJECT(&r)) {
      ShowTextBox(hDlg, 540, MB_OK | MB_ICONINFORMATION, IDS_SW_CATLISTMARKED);
    } else {
      QueueObject(&r);
      ShowTextBox(hDlg, 539, MB_OK | MB_ICONINFORMATION, IDS_SW_CATLISTQUEUEDNOW);
    }
    return FALSE;
  }
  HWND combo = GetDlgItem(hDlg, IDC_SW_LIST);
  for (LPINDEXCATNODE n = lpFirstIndexCat; n; n = n->lpNext)
    SendMessage(combo, CB_ADDSTRING, 0, LPARAM(n->rec.szCategory));
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  // 99 characters and the terminator just fill the 100-byte buffer read on OK; three digits suit
  // the limit's range of 1 to 999.
  SendMessage(GetDlgItem(hDlg, IDC_SW_SEARCHTEXT), EM_LIMITTEXT, 99, 0);
  SendMessage(GetDlgItem(hDlg, IDC_SW_LIMIT), EM_LIMITTEXT, 3, 0);
  SetDlgItemInt(hDlg, IDC_SW_LIMIT, 200, FALSE);
  EnableItem(hDlg, IDOK, FALSE);
  return TRUE;
}
LRESULT SearchHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      if (!InitSearch(hDlg)) EndDialog(hDlg, 0);
      return TRUE;
    case WM_TVDMHELPID:
      switch (int(wParam)) {
        case IDOK:
          return 7429;
        case IDCANCEL:
          return 7108;
        case IDC_SW_HELP:
          return 7760;
        case IDC_SW_LIST:
          return 7426;
        case IDC_SW_SEARCHTEXT:
          return 7428;
        case IDC_SW_LIMIT:
          return 8136;
      }
      return 0;
    case WM_TVDMHELP:
      WinHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 250);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SW_SEARCHTEXT:
          // WM_COMMAND comes in its 16-bit layout, with the notification code in the high word of
          // lParam.
          if (HIWORD(lParam) == EN_CHANGE) EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_SW_SEARCHTEXT));
          return 0;
        case IDOK: {
          WORD limit;
          // A limit outside 1 to 999 leaves the dialog open and queues nothing.
          if (!GetDlgInt(hDlg, IDC_SW_LIMIT, &limit, 1, 999)) return 0;
          char text[100], cat[40];
          GetItemText(hDlg, IDC_SW_SEARCHTEXT, text, sizeof text);
          GetItemText(hDlg, IDC_SW_LIST, cat, sizeof cat);
          if (!text[0]) return 0;
          INDEXSEARCHOBJ r;
          BuildIndexSearchObject(&r, cat, text, limit);
          QueueObject(&r);
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 2);
          return 0;
        case IDC_SW_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      break;
  }
  return DialogDefault(&fInDefSearch, hDlg, uMsg, wParam, lParam);
}

}  // namespace

// Can be called with no file open. Handle and category name are reset together, because OpenHits
// relies on both to decide whether the file is the right one.
void CloseIndexHitFile() {
  if (hHitFile != HFILE_ERROR) _lclose(hHitFile);
  hHitFile = HFILE_ERROR;
  szHitCategory[0] = 0;
}

LPINDEXCATNODE FillIndexCategories(HWND hwnd) {
  if (!lpFirstIndexCat) LoadIndexCategories();
  HWND combo = Cats(hwnd);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  LPINDEXCATNODE first = nullptr;
  for (LPINDEXCATNODE n = lpFirstIndexCat; n; n = n->lpNext) {
    // Categories without hits are left out, so a row number of the drop-down is no position in the
    // list; ShownCategory goes by name for this too.
    if (!n->wHits) continue;
    SendMessage(combo, CB_ADDSTRING, 0, LPARAM(n->rec.szCategory));
    if (!first) first = n;
  }
  // With no category to show, -1 clears the selection and the function returns null.
  SendMessage(combo, CB_SETCURSEL, first ? 0 : WPARAM(-1), 0);
  return first;
}

BOOL LoadCategoryHits(HWND hwnd, LPINDEXCATNODE cat) {
  // Closing first makes OpenHits open the file anew even for the same category, so a hit file
  // replaced by a report is read in its new state.
  CloseIndexHitFile();
  HWND list = Hits(hwnd);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  EnableItem(hwnd, IDC_SW_DOWNLOAD, FALSE);
  nExtent = 0;
  if (!cat || !OpenHits(cat)) return FALSE;
  LONG size = _llseek(hHitFile, 0, 2);
  LONG count = size > 0 ? size / LONG(INDEXHITREC_SIZE) : 0;
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  // The value added is the record's byte offset, 0, 149, 298 and so on, which painting and
  // RowRecord get back as item data. When the list box takes no more rows, those already added
  // stay.
  for (LONG i = 0; i < count; ++i)
    if (SendMessage(list, LB_ADDSTRING, 0, LPARAM(i * LONG(INDEXHITREC_SIZE))) < 0) break;
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return TRUE;
}

// An open window is refilled and goes back to the first category with hits; otherwise one is
// opened, provided the MDI client exists.
void IndexReportParsed() {
  if (hwndIndexWnd && IsWindow(hwndIndexWnd)) {
    LoadCategoryHits(hwndIndexWnd, FillIndexCategories(hwndIndexWnd));
    return;
  }
  if (hwndMDIClient) OpenIndexWindow(lpwpPlacement ? lpwpPlacement : lpwpIndexWnd);
}

LRESULT CALLBACK IndexWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT FAR*>(lParam);
      // For an MDI child lpCreateParams points to its MDICREATESTRUCT. Returning -1 makes the
      // creation fail, so OpenIndexWindow gets no window.
      if (!TvdmMdiDialog(hwnd, IDD_INDEXWND, static_cast<const MDICREATESTRUCT FAR*>(cs->lpCreateParams))) return -1;
      SetWindowText(hwnd, "Index File List");
      hwndIndexWnd = hwnd;
      szFind[0] = 0;
      return 0;
    }
    case WM_SETFOCUS:
      SetFocus(Hits(hwnd));
      return 0;
    case WM_CLOSE:
      if (Quitting()) {
        CloseIndexHitFile();
        SendMessage(GetParent(hwnd), WM_MDIDESTROY, WPARAM(hwnd), 0);
        return 0;
      }
      // The window stays until the program quits: closing it makes it an icon.
      if (IsIconic(hwnd)) return 0;
      // Activates another child before this one shrinks, since the icon is shown without being
      // activated.
      SendMessage(GetParent(hwnd), WM_MDINEXT, WPARAM(hwnd), 0);
      ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
      return 0;
    case WM_DESTROY:
      if (hwndIndexWnd == hwnd) hwndIndexWnd = 0;
      CloseIndexHitFile();
      break;
    case WM_MOVE:
    case WM_SIZE:
      // The handle is set late in WM_CREATE, so moves and sizes during creation do not overwrite
      // the saved placement; neither do those while the program quits.
      if (hwndIndexWnd == hwnd && !Quitting())
        RecordWindowPlacement(hwnd, lpwpPlacement ? lpwpPlacement : lpwpIndexWnd);
      break;
    case WM_MEASUREITEM:
      // The drop-down and the list use different row fonts; the choice here must agree with those
      // in DrawCategory and DrawHit or the text will not fit its row.
      reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam)->itemHeight = UINT(SideFontHeight(
          SideRowFont(reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam)->CtlID == IDC_SW_CATEGORY), TRUE));
      return 1;
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam);
      if (d->CtlID == IDC_SW_CATEGORY)
        DrawCategory(d);
      else
        DrawHit(hwnd, d);
      return 1;
    }
    case WM_TVDMHELPID:
      return HelpId(hwnd, wParam);
    case WM_TVDMHELP:
      WinHelp(hwnd, "tivor.hlp", HELP_CONTEXT, 259);
      return 0;
    case WM_TVDMMOVECONTROLS: {
      // The distances are signed: a low word of 0xFFF6 means -10, a window that became narrower.
      // The buttons follow the right edge while the list takes up both changes.
      int dx = short(LOWORD(lParam)), dy = short(HIWORD(lParam));
      for (int id : {IDOK, IDC_SW_FIND, IDC_SW_HELP, IDC_SW_SEARCH, IDC_SW_DOWNLOAD})
        MoveWindowBy(GetDlgItem(hwnd, id), dx, 0);
      GrowWindow(Hits(hwnd), dx, dy);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          // Goes through WM_CLOSE, so the button makes an icon of the window unless the program is
          // quitting.
          PostMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case IDC_SW_HELP:
          PostMessage(hwnd, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_SW_CATEGORY:
          if (HIWORD(lParam) == CBN_SELCHANGE) LoadCategoryHits(hwnd, ShownCategory(hwnd));
          return 0;
        case IDC_SW_LIST:
          if (HIWORD(lParam) == LBN_SELCHANGE)
            EnableItem(hwnd, IDC_SW_DOWNLOAD, SendMessage(Hits(hwnd), LB_GETSELCOUNT, 0, 0) > 0);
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
        case IDC_SW_DOWNLOAD:
          Download(hwnd);
          return 0;
        case IDC_SW_SEARCH:
          IndexSearchCommand(hwnd);
          return 0;
        case 2028:  // Print
          PrintSideWindow(hwnd);
          return 0;
      }
      break;
  }
  return TvdmDefMdiDlgProc(hwnd, uMsg, wParam, lParam);
}

HWND OpenIndexWindow(WINPLACEMENT* lpwp) {
  // An open window is returned as it is: it is not refilled, and the placement passed in is
  // ignored.
  if (hwndIndexWnd && IsWindow(hwndIndexWnd)) return hwndIndexWnd;
  // Stored before the window is created, so that its later moves are recorded in the caller's
  // record.
  if (lpwp) lpwpPlacement = lpwp;
  HWND h = CreateSideMdiChild(kClass, IndexWndProc, lpwp ? lpwp : lpwpIndexWnd, nullptr);
  if (!h) return 0;
  SetFocus(Hits(h));
  LoadCategoryHits(h, FillIndexCategories(h));
  return h;
}

BOOL CALLBACK IndexSearchDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefSearch, SearchHandler, hDlg, uMsg, wParam, lParam);
}

int IndexSearchCommand(HWND hwndOwner) { return TvdmDialog(hwndOwner, IDD_INDEXSEARCH, IndexSearchDlgProc, 0); }

// The hits of the shown category, one line each.
BOOL IndexWindowLines(HWND hwnd, std::vector<std::string>* lines) {
  // FALSE means that the window is not this one; TRUE with no lines added means that it has no
  // category or hit file to list.
  if (!hwnd || hwnd != hwndIndexWnd) return FALSE;
  LPINDEXCATNODE cat = ShownCategory(hwnd);
  if (!cat || !OpenHits(cat)) return TRUE;
  HWND list = Hits(hwnd);
  char line[220];
  snprintf(line, sizeof line, "%s", cat->rec.szCategory);
  lines->push_back(line);
  for (int i = 0, n = int(SendMessage(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
    INDEXHITREC r;
    // The first unreadable record ends the listing, and the lines gathered so far are kept.
    if (!ReadIndexHitAt(hHitFile, RowRecord(list, i), &r)) break;
    char date[DATE_TEXT_MAX] = "";
    if (r.date.wMonth >= 1 && r.date.wMonth <= 12 && r.date.wDay >= 1 && r.date.wDay <= 31) {
      DATEREC d = r.date;
      d.wDayOfWeek = WORD(DayOfWeek(d.wYear, d.wMonth, d.wDay));
      FormatShortDate(&d, date);
    }
    // Fixed widths keep the columns in line. With a ten-character date and a full description a
    // line takes 165 characters, which the buffer holds; anything longer would be cut.
    snprintf(line, sizeof line, "%5u  %-14s %10lu  %-10s  %s", unsigned(r.wNumber), r.szFile, (unsigned long)r.dwSize,
             date, r.szDescription);
    lines->push_back(line);
  }
  return TRUE;
}
