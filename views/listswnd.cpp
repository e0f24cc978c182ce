/*
 * Shows the conference, newsgroup and user lists in one MDI window, where the tab bar chooses
 * which list file is loaded into ldVabList. The list control asks the window for its rows with
 * BLQ_ messages, which Rows answers from ldVabList by row number, and DrawRow paints the record of
 * such a row. A selection made by key or mouse is passed through SelectionChanged, which may move
 * it to another row. The commands work on the selected entry and open a dialog or queue an object.
 * The state is held in globals, so there is one such window at a time, and OpenListsWindow brings
 * an existing one to the front.
 */
#include "views/listswnd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msgbase/dates.h"
#include "msgbase/delete.h"
#include "msgbase/drawing.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "res/lists.h"
#include "shell/controls/biglist.h"
#include "shell/controls/tabbar.h"
#include "views/addrbookui.h"
#include "views/basedlg.h"
#include "views/conflist.h"
#include "views/findtext.h"
#include "views/joindlg.h"
#include "views/msgwnd.h"
#include "views/resumes.h"

HWND hwndLists;
WINPLACEMENT wpVabListWnd;
LISTDATA ldVabList;
HFONT hfontVabLists, hfontVabListsBold, hfontVabListsLink;
LOGFONT lfVabLists;
// The text colour of names that HeldLocally finds in the message base or among the resumes.
COLORREF crActiveConf = RGB(255, 0, 0);
// Both hooks may be null. Without the first one the resume command does nothing. The second is
// called with the window when its looks are to be set up, and with 0 once the window is gone.
void(FAR* lpfnListsShowResume)(HWND, LPCSTR);
void(FAR* lpfnListsLooks)(HWND);

namespace {

const char kClass[] = "tvx_vablistwnd";
constexpr UINT WM_FOCUSCONTROL = 1034;
constexpr UINT WM_LW_DISPLAYCHANGED = 1027;  // the display or the lists font changed
constexpr UINT IDM_FIND = 2071;
constexpr int DRAW_MAX = 131;  // longer records are clipped to this
// A row's text is handed to the control cut to 255 characters and the NUL.
constexpr size_t ROWTEXT_MAX = 256;

// lpszList is the file that gets loaded; lpszText is the one ListNeedsConversion holds against it
// to decide whether lpfnConvert must run first.
struct TABFILES {
  LPCSTR lpszList, lpszText;
  BOOL (*lpfnConvert)(HWND);
};
// Indexed by nTab, so the order must agree with the tabs in the bar, with the LT_ values and with
// aUpdate in Update.
const TABFILES aTabs[3] = {{"vab.dat", "vab.lst", ConvertConferenceList},
                           {"usenet.dat", "usenet.lst", ConvertNewsgroupList},
                           {"users.dat", "users.lst", ConvertUserList}};

// Moves and resizes are recorded here. OpenListsWindow points it at the caller's structure, which
// therefore has to outlive the window.
WINPLACEMENT* lpwpPlacement = &wpVabListWnd;
int nTab;
// The row on which the selection last settled, from which SelectionChanged judges the next move.
DWORD dwPrevSel;
// Set by InnerProc from the last key or click, and read when the list reports the new selection.
BOOL fByMouse, fUpwards;
// Kept between searches and emptied when a tab's list is loaded; while it is empty, IDM_FIND opens
// the dialog instead of searching on.
char szFind[FINDTEXT_MAX];
// The row selected when the Find dialog was last confirmed. Find Next passes it on unchanged,
// while its start row moves.
DWORD dwFindOrigin;
int nFocusId = IDC_LW_LIST;
WNDPROC lpfnInnerProc;
HWND hwndInner;
// Static because BLQ_GETTEXT hands out a pointer to it; the next such request overwrites it.
char szRowText[ROWTEXT_MAX];
HBITMAP hbmGlyphs, hbmHeading;

HWND List(HWND hwnd) { return GetDlgItem(hwnd, IDC_LW_LIST); }
void Focus(HWND hwnd) { SetFocus(List(hwnd)); }

int Box(HWND hwnd, int nHelp, UINT uStyle, UINT uText, LPCSTR lpszArg = nullptr) {
  char text[400];
  snprintf(text, sizeof text, LoadText(uText), lpszArg ? lpszArg : "");
  return ShowMessageBox(hwnd, nHelp, text, uStyle);
}

// As a DWORD, a negative answer becomes a huge number, which the tests against dwCount turn away
// together with rows past the end.
DWORD Selected(HWND hwnd) { return DWORD(SendMessage(List(hwnd), BLM_GETCURSEL, 0, 0)); }
// Updates dwPrevSel as well, so that the next move of the user is judged from this row and not
// from the one before it.
void SelectRow(HWND hwnd, DWORD dwRow) {
  SendMessage(List(hwnd), BLM_SETCURSEL, BLQ_GOTO, LPARAM(dwRow));
  dwPrevSel = dwRow;
}

// The selected entry record; null with no selection or on another record.
LPCSTR SelectedEntry(HWND hwnd) {
  DWORD r = Selected(hwnd);
  return IsListEntry(&ldVabList, r) ? ListRecord(&ldVabList, r) : nullptr;
}

// Update is left out, so that a new list can still be requested when the present one does not
// load.
void EnableListButtons(HWND hwnd, BOOL fEnable) {
  for (int id : {IDC_LW_JOIN, IDC_LW_FIND, IDC_LW_RESIGN}) EnableWindow(GetDlgItem(hwnd, id), fEnable);
}

HFONT FontOr(HFONT h) { return h ? h : HFONT(GetStockObject(SYSTEM_FONT)); }

// ---------------------------------------------------------------- membership

BOOL ConferenceJoined(HCONF c) { return c && !AllTopicsResigned(c); }
BOOL NewsgroupJoined(HTOPIC t) { return t && !(t->rec.wFlags & TF_RESIGNED); }

// The name as the tab's commands take it: 14 characters of a conference, 77 of a
// newsgroup, 99 of a nickname.
void EntryName(LPCSTR lpszRecord, int nForTab, LPSTR lpszOut) {
  // The sizes include the NUL, 15 for 14 characters, so the output buffer must have room for 100
  // bytes.
  size_t cb = nForTab == LT_CONFERENCES ? 15 : nForTab == LT_NEWSGROUPS ? 78 : 100;
  ListEntryName(lpszRecord, lpszOut, cb, nForTab == LT_USERS);
}

// Asks only whether the name exists locally, so a resigned conference or newsgroup counts too,
// unlike in ConferenceJoined and NewsgroupJoined. DrawEntry calls it for each row it paints, and
// it reads the record according to the current tab.
BOOL HeldLocally(LPCSTR lpszRecord) {
  char name[100];
  EntryName(lpszRecord, nTab, name);
  if (!name[0]) return FALSE;
  switch (nTab) {
    case LT_CONFERENCES:
      return FindConferenceAnyCase(name) != nullptr;
    case LT_NEWSGROUPS:
      return FindNewsgroupTopic(name) != nullptr;
    default:
      return FindResume(name) != nullptr;
  }
}

// ---------------------------------------------------------------- loading

void ConvertAndLoad(HWND hwnd, int nForTab) {
  const TABFILES& f = aTabs[nForTab];
  if (ListNeedsConversion(f.lpszList, f.lpszText)) f.lpfnConvert(hwndFrame ? hwndFrame : hwnd);
  LoadListFile(hwnd, f.lpszList);
  szFind[0] = 0;
}

// Users can be neither joined nor resigned, so on their tab the resume button is shown in place of
// those two.
void ShowTabButtons(HWND hwnd) {
  BOOL users = nTab == LT_USERS;
  HWND resume = GetDlgItem(hwnd, IDC_LW_RESUME);
  ShowWindow(resume, users ? SW_SHOW : SW_HIDE);
  EnableWindow(resume, users);
  for (int id : {IDC_LW_JOIN, IDC_LW_RESIGN}) ShowWindow(GetDlgItem(hwnd, id), users ? SW_HIDE : SW_SHOW);
}

void TabChanged(HWND hwnd) {
  int t = int(SendMessage(GetDlgItem(hwnd, IDC_LW_TABS), TABM_GETCURSEL, 0, 0));
  // nTab indexes arrays of three, so any other value, such as a negative answer for no tab, is
  // ignored.
  if (t < 0 || t > 2) return;
  nTab = t;
  ConvertAndLoad(hwnd, nTab);
  ShowTabButtons(hwnd);
}

// ---------------------------------------------------------------- commands

void JoinOrResign(HWND hwnd, BOOL fJoin, BOOL fByMembership) {
  LPCSTR rec = SelectedEntry(hwnd);
  if (!rec) return;
  char name[100];
  EntryName(rec, nTab, name);
  if (!name[0]) return;
  UINT ex = MB_OK | MB_ICONEXCLAMATION;
  if (nTab == LT_CONFERENCES) {
    // The name comes from the list file and may differ in case from the message base. Where the
    // conference is known, the dialog and the resign get the stored name.
    HCONF c = FindConferenceAnyCase(name);
    BOOL joined = ConferenceJoined(c);
    if (fByMembership) fJoin = !joined;
    if (fJoin) {
      if (joined)
        Box(hwnd, 567, ex, IDS_LW_MEMBERCONF, name);
      else if (rec[1] == 'c')
        Box(hwnd, 585, ex, IDS_LW_CLOSEDCONF, name);
      else
        JoinConferenceDialog(hwnd, c ? c->rec.szName : name);
    } else if (c) {
      QueueResign(hwnd, c->rec.szName, c, FALSE, FALSE, TRUE);
    } else {
      Box(hwnd, 570, ex, IDS_LW_NOTMEMBERCONF, name);
    }
  } else if (nTab == LT_NEWSGROUPS) {
    HTOPIC t = FindNewsgroupTopic(name);
    BOOL joined = NewsgroupJoined(t);
    if (fByMembership) fJoin = !joined;
    if (fJoin) {
      if (joined)
        Box(hwnd, 568, ex, IDS_LW_MEMBERNEWS, name);
      else
        JoinNewsgroupDialog(hwnd, name);
    } else if (t) {
      QueueResign(hwnd, t->rec.szName, t, TRUE, TRUE, TRUE);
    } else {
      Box(hwnd, 569, ex, IDS_LW_NOTMEMBERNEWS, name);
    }
  }
  // The command may have changed what is held locally, and with it the colour of a name; the rows
  // paint their whole area, so no erasing is needed.
  InvalidateRect(List(hwnd), nullptr, FALSE);
}

void Resume(HWND hwnd) {
  if (nTab != LT_USERS) return;
  LPCSTR rec = SelectedEntry(hwnd);
  if (!rec) return;
  char name[100];
  EntryName(rec, LT_USERS, name);
  if (name[0] && lpfnListsShowResume) lpfnListsShowResume(hwnd, name);
}

void Update(HWND hwnd) {
  static const struct {
    BYTE bType;
    UINT uQueued, uAsk;
    int nQueuedHelp, nAskHelp;
  } aUpdate[3] = {{OBJ_GETCONFLIST, IDS_LW_CONFQUEUED, IDS_LW_CONFASK, 406, 407},
                  {OBJ_GETNEWSLIST, IDS_LW_NEWSQUEUED, IDS_LW_NEWSASK, 562, 563},
                  {OBJ_GETUSERLIST, IDS_LW_USERSQUEUED, IDS_LW_USERSASK, 564, 565}};
  const auto& u = aUpdate[nTab];
  // The newsgroup list needs the Usenet setting. Yes stores it at once, and it stays stored even
  // if the question below is answered with No.
  if (nTab == LT_NEWSGROUPS && !GetPrivateProfileInt("Settings", "usenet", 0, szIniFile)) {
    if (Box(hwnd, 546, MB_YESNO | MB_ICONQUESTION, IDS_LW_ENABLEUSENET) != IDYES) return;
    WritePrivateProfileString("Settings", "usenet", "1", szIniFile);
  }
  // The request is a bare object header with its type. FINDOBJECT keeps a second one of the same
  // kind from being queued.
  OBJHEADER h;
  BuildPlainObject(&h, u.bType);
  if (FINDOBJECT(&h)) {
    Box(hwnd, u.nQueuedHelp, MB_OK | MB_ICONEXCLAMATION, u.uQueued);
    return;
  }
  if (Box(hwnd, u.nAskHelp, MB_YESNO | MB_ICONQUESTION, u.uAsk) == IDYES) PUTOBJECT(nullptr, &h, nullptr);
}

// A new search gives FindListEntry the selected row as both start and origin. Find Next starts one
// row further on and keeps the old origin. Without a valid selection neither searches, but a text
// confirmed in the dialog is kept in szFind for later.
void Find(HWND hwnd, BOOL fNext) {
  DWORD sel = Selected(hwnd);
  DWORD start;
  if (!fNext) {
    if (RunFindTextDialog(hwnd, szFind) != 1) return;
    if (sel >= ldVabList.dwCount) return;
    dwFindOrigin = sel;
    start = sel;
  } else {
    if (sel >= ldVabList.dwCount) return;
    // Wraps at the end: with 50 rows and row 49 selected, the search starts at row 0.
    start = sel + 1 < ldVabList.dwCount ? sel + 1 : 0;
  }
  long r = FindListEntry(&ldVabList, start, dwFindOrigin, szFind);
  if (r < 0) {
    Box(hwnd, 405, MB_OK | MB_ICONINFORMATION, IDS_LW_NOMATCH);
    return;
  }
  SelectRow(hwnd, DWORD(r));
  for (int id : {IDC_LW_JOIN, IDC_LW_RESIGN}) EnableWindow(GetDlgItem(hwnd, id), TRUE);
}

// ---------------------------------------------------------------- selection

void SelectionChanged(HWND hwnd) {
  if (!ldVabList.dwCount) return;
  DWORD sel = Selected(hwnd);
  if (sel >= ldVabList.dwCount) return;
  DWORD to = ListEntrySelection(&ldVabList, dwPrevSel, sel, fByMouse, fUpwards);
  if (to != sel) {
    SelectRow(hwnd, to);
    UpdateWindow(List(hwnd));
  }
  dwPrevSel = to;
}

// The list box inside the big list tells how the selection moved.
LRESULT CALLBACK InnerProc(HWND h, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_KEYDOWN) {
    fByMouse = FALSE;
    switch (wParam) {
      case VK_PRIOR:
      // End counts as upwards although it moves down: when the last row is no entry, the nearest
      // one lies above it. Home counts as downwards for the mirrored reason.
      case VK_END:
      case VK_UP:
        fUpwards = TRUE;
        break;
      case VK_NEXT:
      case VK_HOME:
      case VK_DOWN:
        fUpwards = FALSE;
        break;
    }
  } else if (uMsg == WM_LBUTTONDOWN) {
    fByMouse = TRUE;
  }
  return CallWindowProc(lpfnInnerProc, h, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- drawing

void Text(HDC hdc, const RECT& rc, int x, LPCSTR s, int n, HFONT hFont, COLORREF crText, COLORREF crBack) {
  HFONT old = HFONT(SelectObject(hdc, FontOr(hFont)));
  SetTextColor(hdc, crText);
  SetBkColor(hdc, crBack);
  TEXTMETRIC tm;
  GetTextMetrics(hdc, &tm);
  int y = rc.top + (rc.bottom - rc.top - tm.tmHeight) / 2;
  ExtTextOut(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rc, s, UINT(n), nullptr);
  SelectObject(hdc, old);
}

void FillWith(HDC hdc, const RECT& rc, COLORREF cr) {
  HBRUSH b = CreateSolidBrush(cr);
  FillRect(hdc, &rc, b);
  DeleteObject(b);
}

// An entry record holds its kind in the first byte, a mark in the second ("c" for closed), then
// the name and, after a tab, the description. len must be at least 2, because the search for the
// tab covers len - 2 bytes.
void DrawEntry(HDC hdc, RECT rc, LPCSTR rec, int len, BOOL fSelected) {
  COLORREF win = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
  int width = rc.right - rc.left;
  // The name column takes two fifths of the row for newsgroups and a quarter otherwise: 160 or 100
  // pixels of 400.
  int column = rc.left + (nTab == LT_NEWSGROUPS ? width * 2 / 5 : width / 4);
  const char* tab = static_cast<const char*>(memchr(rec + 2, '\t', size_t(len - 2)));
  int nameLen = tab ? int(tab - (rec + 2)) : len - 2;
  // Without a tab the rest of the record is the name, and desc points at its end; the empty
  // description still fills its column below.
  LPCSTR desc = tab ? tab + 1 : rec + len;
  RECT name = {rc.left, rc.top, column, rc.bottom};
  COLORREF back = fSelected ? GetSysColor(COLOR_HIGHLIGHT) : win;
  // The colour for held names wins over the highlight's text colour, so they stay recognisable
  // while selected.
  COLORREF fore = HeldLocally(rec) ? crActiveConf : fSelected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text;
  int x = rc.left;
  if (nTab == LT_CONFERENCES) {
    FillWith(hdc, name, back);
    SetBkColor(hdc, back);  // the glyph's transparent pixels
    if (rec[1] == 'c' && hbmGlyphs) DrawTransparentBitmapCell(hdc, x, rc.top, 16, 16, hbmGlyphs, 1);
    // The 16 pixels are set aside with or without a glyph, so that open and closed conferences
    // line up.
    x += 16;
    name.left = x;
  }
  Text(hdc, name, x + 4, rec + 2, nameLen, hfontVabListsBold, fore, back);
  // Text has put the former font back, so the bold one is selected again; otherwise the width
  // would be measured in the wrong font.
  HFONT old = HFONT(SelectObject(hdc, FontOr(hfontVabListsBold)));
  SIZE sz{};
  GetTextExtentPoint(hdc, rec + 2, nameLen, &sz);
  // The name was already clipped at the column's edge; now the dots are painted over its end. With
  // the column at 100 and dots 12 pixels wide they cover 86 to 98. In a very narrow column they
  // start at the name's left edge instead.
  if (x + 4 + sz.cx > column) {
    SIZE dots{};
    GetTextExtentPoint(hdc, "...", 3, &dots);
    RECT cut = {column - 2 - dots.cx, rc.top, column - 2, rc.bottom};
    if (cut.left < name.left) cut.left = name.left;
    Text(hdc, cut, cut.left, "...", 3, hfontVabListsBold, fore, back);
  }
  SelectObject(hdc, old);
  // Uses the window colours even when the row is selected, so the highlight covers the name column
  // only.
  RECT rest = {column, rc.top, rc.right, rc.bottom};
  Text(hdc, rest, column, desc, int(rec + len - desc), hfontVabLists, text, win);
}

void DrawRow(const DRAWITEMSTRUCT FAR* d) {
  // A change of focus alone alters nothing in a row and is not painted.
  if (!(d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  RECT rc = d->rcItem;
  COLORREF win = GetSysColor(COLOR_WINDOW);
  // itemData is taken as a row number, which holds because Answer gives the control the row as
  // both key and index.
  LPCSTR rec = ListRecord(&ldVabList, DWORD(d->itemData));
  if (!rec) {
    FillWith(d->hDC, rc, win);
    return;
  }
  // Records that do not fit a row are clipped rather than left blank.
  int len = int(strnlen(rec, DRAW_MAX));
  // The first two pixels stay in the window colour, so a highlight never touches the left border.
  FillWith(d->hDC, RECT{rc.left, rc.top, rc.left + 2, rc.bottom}, win);
  rc.left += 2;
  // A record with nothing after its kind byte is a blank row.
  if (len <= 1) {
    FillWith(d->hDC, rc, win);
    return;
  }
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  switch (rec[0]) {
    case LR_ENTRY:
      if (len < 2) break;
      DrawEntry(d->hDC, rc, rec, len, (d->itemState & ODS_SELECTED) != 0);
      return;
    case LR_HEADING: {
      FillWith(d->hDC, rc, win);
      SetBkColor(d->hDC, win);
      if (hbmHeading) {
        BITMAP bm{};
        GetObject(hbmHeading, sizeof bm, &bm);
        // Cells of 20 x 12; a narrower strip gives its one picture.
        int cells = bm.bmWidth / 20;
        int cx = cells ? 20 : bm.bmWidth, cy = bm.bmHeight < 12 ? bm.bmHeight : 12;
        // A strip 60 pixels wide has three cells and shows the third; one of 40 has two and shows
        // the first; one of 15 has none and is drawn 15 wide.
        DrawTransparentBitmapCell(d->hDC, rc.left, rc.top + (rc.bottom - rc.top - cy) / 2, cx, cy, hbmHeading,
                                  cells > 2 ? 2 : 0);
      }
      RECT t = {rc.left + 16, rc.top, rc.right, rc.bottom};
      Text(d->hDC, t, t.left, rec + 1, len - 1, hfontVabListsLink, text, win);
      return;
    }
    // Records of other kinds are bold lines of text without their kind byte.
    default:
      Text(d->hDC, rc, rc.left, rec + 1, len - 1, hfontVabListsBold, text, win);
      return;
  }
  FillWith(d->hDC, rc, win);
}

// ---------------------------------------------------------------- the big list's rows

void Answer(BIGLISTREQ* r, DWORD dwRow) {
  if (dwRow >= ldVabList.dwCount) {
    r->wStatus = WORD(-1);
    return;
  }
  r->wStatus = 0;
  r->dwKey = r->dwIndex = dwRow;
}

LRESULT Rows(UINT uMsg, BIGLISTREQ* r) {
  DWORD n = ldVabList.dwCount;
  switch (uMsg) {
    case BLQ_GETTEXT: {
      Answer(r, r->dwIndex);
      if (r->wStatus) return 0;
      // The text still starts with the record's kind byte; only the drawing and ListsPrintLine
      // skip it.
      lstrcpyn(szRowText, ListRecord(&ldVabList, r->dwIndex), int(sizeof szRowText));
      r->lpText = szRowText;
      return 0;
    }
    case BLQ_GETDATA:
    case BLQ_GOTO:
      Answer(r, r->dwIndex);
      return 0;
    case BLQ_FIRST:
      Answer(r, 0);
      return 0;
    case BLQ_LAST:
      // Testing n first keeps n - 1 from wrapping round in an empty list.
      Answer(r, n ? n - 1 : 0);
      return 0;
    case BLQ_PREV:
      // An index equal to the count is accepted and steps back to the last row: with 10 rows,
      // index 10 gives row 9. Row 0 has none before it.
      if (r->dwIndex == 0 || r->dwIndex > n)
        r->wStatus = WORD(-1);
      else
        Answer(r, r->dwIndex - 1);
      return 0;
    case BLQ_NEXT:
      Answer(r, r->dwIndex + 1);
      return 0;
    case BLQ_COUNT:
      r->wStatus = 0;
      r->dwIndex = n;
      return 0;
    case BLQ_FINDEXACT:
    case BLQ_FIND: {
      char* end = nullptr;
      // The text to find is a row number in decimal digits, not a name. In a list of 10 rows "3"
      // gives row 3 and "25" the last one, row 9; text that does not begin with a number fails.
      unsigned long v = r->lpFind ? strtoul(r->lpFind, &end, 10) : 0;
      if (!r->lpFind || end == r->lpFind)
        r->wStatus = WORD(-1);
      else
        Answer(r, DWORD(v < n ? v : (n ? n - 1 : 0)));
      return 0;
    }
  }
  r->wStatus = WORD(-1);
  return 0;
}

// ---------------------------------------------------------------- the window

BOOL Create(HWND hwnd, const MDICREATESTRUCT FAR* lpmcs) {
  if (!TvdmMdiDialog(hwnd, IDD_LISTS, lpmcs)) return FALSE;
  hwndLists = hwnd;
  if (lpfnListsLooks) lpfnListsLooks(hwnd);
  nFocusId = IDC_LW_LIST;
  if (!hbmGlyphs) hbmGlyphs = LoadBitmap(hInst, MAKEINTRESOURCE(6167));
  if (!hbmHeading) hbmHeading = LoadBitmap(hInst, MAKEINTRESOURCE(6339));
  HWND tabs = GetDlgItem(hwnd, IDC_LW_TABS);
  SendMessage(tabs, TABM_SETTABS, 3, 0);
  // The three tab texts must have consecutive ids, in the order of the tabs.
  for (int i = 0; i < 3; ++i) SendMessage(tabs, TABM_SETTEXT, WPARAM(i), LPARAM(LoadText(IDS_LW_TABCONF + i)));
  SendMessage(List(hwnd), BLM_RELOAD, 0, 0);
  nTab = LT_CONFERENCES;
  SendMessage(tabs, TABM_SETCURSEL, 0, 0);
  ConvertAndLoad(hwnd, nTab);
  ShowTabButtons(hwnd);
  // The list box inside the control is subclassed so that InnerProc sees its keys and clicks;
  // Destroy puts the old procedure back.
  hwndInner = GetDlgItem(List(hwnd), BL_LISTID);
  if (hwndInner) {
    lpfnInnerProc = reinterpret_cast<WNDPROC>(GetWindowLong(hwndInner, GWL_WNDPROC));
    SetWindowLong(hwndInner, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(InnerProc));
  }
  fByMouse = fUpwards = FALSE;
  // Posted, not sent, so that the focus is set after the creation is done.
  PostMessage(hwnd, WM_FOCUSCONTROL, IDC_LW_LIST, 0);
  return TRUE;
}

void Destroy(HWND hwnd) {
  // On WM_DESTROY the child windows still exist, so the old procedure can be put back before its
  // pointer is cleared.
  if (hwndInner && IsWindow(hwndInner) && lpfnInnerProc)
    SetWindowLong(hwndInner, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(lpfnInnerProc));
  hwndInner = 0;
  lpfnInnerProc = nullptr;
  FreeListData(&ldVabList);
  for (HBITMAP* b : {&hbmGlyphs, &hbmHeading}) {
    if (*b) DeleteObject(*b);
    *b = 0;
  }
  // The hook gets its 0 only when the window being destroyed is the registered one.
  if (hwndLists == hwnd) {
    hwndLists = 0;
    if (lpfnListsLooks) lpfnListsLooks(0);
  }
}

UINT HelpFor(int nId) {
  switch (nId) {
    case IDCANCEL:
      return IDS_LWH_CLOSE;
    case IDC_LW_HELP:
      return IDS_LWH_HELP;
    case IDC_LW_LIST:
      return nTab == LT_CONFERENCES ? IDS_LWH_LISTCONF : nTab == LT_NEWSGROUPS ? IDS_LWH_LISTNEWS : IDS_LWH_LISTUSERS;
    case IDC_LW_JOIN:
      return IDS_LWH_JOIN;
    case IDC_LW_FIND:
      return IDS_LWH_FIND;
    case IDC_LW_RESIGN:
      return IDS_LWH_RESIGN;
    case IDC_LW_UPDATE:
      return IDS_LWH_UPDATE;
    case IDC_LW_RESUME:
      return IDS_LWH_RESUME;
    case IDC_LW_TABS:
      return IDS_LWH_TABS;
  }
  return 0;
}

}  // namespace

int ListsCurrentTab() { return nTab; }

// Replaces the data and then the state that goes with it: the previous selection, the movement
// flags and the find origin are row numbers or facts of the old list. The control is emptied after
// the load and asks for rows of the new data.
BOOL LoadListFile(HWND hwnd, LPCSTR lpszListFile) {
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  FreeListData(&ldVabList);
  dwPrevSel = 0;
  fByMouse = fUpwards = FALSE;
  dwFindOrigin = 0;
  int r = LoadListData(lpszListFile, &ldVabList);
  if (r == LL_OK) {
    char count[32], text[120], date[DATE_TEXT_MAX], time[TIME_TEXT_MAX];
    FormatThousands(ldVabList.dwEntries, count);
    snprintf(text, sizeof text, LoadText(IDS_LW_ENTRIES), count);
    SetDlgItemText(hwnd, IDC_LW_COUNT, text);
    DATEREC d;
    TIMEREC t;
    UnpackDate(ldVabList.wDate, &d);
    UnpackTime(ldVabList.wTime, &t);
    FormatLongDate(&d, date);
    FormatTime(&t, time);
    snprintf(text, sizeof text, LoadText(IDS_LW_UPDATED), date, time);
    SetDlgItemText(hwnd, IDC_LW_STATE, text);
    EnableListButtons(hwnd, TRUE);
  } else {
    SetDlgItemText(hwnd, IDC_LW_STATE, ListLoadMessage(r));
    // After LL_NOMEMORY the count line and the buttons stay as they were; other failures clear the
    // one and disable the others.
    if (r != LL_NOMEMORY) {
      SetDlgItemText(hwnd, IDC_LW_COUNT, "");
      EnableListButtons(hwnd, FALSE);
    }
  }
  SetCursor(old);
  HWND list = List(hwnd);
  SendMessage(list, BLM_RESETCONTENT, 0, 0);
  // The selection starts on the first entry and not on a heading above it. A list without entries
  // starts at row 0, and an empty one gets no selection.
  DWORD first = ldVabList.dwEntries ? ldVabList.dwFirstEntry : 0;
  if (ldVabList.dwCount) SendMessage(list, BLM_SETCURSEL, BLQ_GOTO, LPARAM(first));
  dwPrevSel = first;
  SendMessage(list, WM_SETFONT, WPARAM(hfontVabLists), TRUE);
  return TRUE;
}

// FALSE means the id is not one of this window's commands, and the caller passes it on to the
// default handling.
BOOL ListsCommand(HWND hwnd, WORD wId) {
  switch (wId) {
    case IDCANCEL:
      PostMessage(hwnd, WM_CLOSE, 0, 0);
      return TRUE;
    case IDC_LW_UPDATE:
      Update(hwnd);
      break;
    case IDC_LW_FIND:
      Find(hwnd, FALSE);
      break;
    case IDC_LW_FINDNEXT:
      Find(hwnd, TRUE);
      break;
    case IDM_FIND:
      // One menu command serves both cases: it searches on while there is a find text and opens
      // the dialog otherwise.
      Find(hwnd, szFind[0] != 0);
      break;
    case IDC_LW_JOIN:
      JoinOrResign(hwnd, TRUE, FALSE);
      break;
    case IDC_LW_RESIGN:
      JoinOrResign(hwnd, FALSE, FALSE);
      break;
    case IDC_LW_RESUME:
      Resume(hwnd);
      break;
    case IDC_LW_HELP:
      WinHelp(hwnd, "tivor.hlp", HELP_CONTEXT, 205);
      break;
    default:
      return FALSE;
  }
  // The commands may run modal dialogs, which handle messages meanwhile, so the window is checked
  // before it gets the focus.
  if (IsWindow(hwnd)) Focus(hwnd);
  return TRUE;
}

// Leaves out the kind byte. An empty record gives an empty text, as there is nothing to skip; a
// negative line or one without a record gives null.
LPCSTR ListsPrintLine(int nLine, void*) {
  LPCSTR r = nLine >= 0 ? ListRecord(&ldVabList, DWORD(nLine)) : nullptr;
  return r ? r + (r[0] ? 1 : 0) : nullptr;
}

LRESULT CALLBACK ListsWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      // For an MDI child the creation parameter is the MDICREATESTRUCT that was sent with
      // WM_MDICREATE.
      auto* cs = reinterpret_cast<CREATESTRUCT FAR*>(lParam);
      if (!Create(hwnd, static_cast<const MDICREATESTRUCT FAR*>(cs->lpCreateParams))) return -1;
      return 0;
    }
    case WM_DESTROY:
      Destroy(hwnd);
      break;
    case WM_CLOSE:
      // While the program quits the frame destroys its children itself.
      if (lpfnFrameClosing && lpfnFrameClosing()) return 0;
      // An MDI child has to be destroyed through its client window, which keeps track of its
      // children.
      SendMessage(GetParent(hwnd), WM_MDIDESTROY, WPARAM(hwnd), 0);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
      // During creation hwndLists is not yet this window, so the first sizes do not overwrite the
      // stored placement; nor do those that come while the program closes.
      if (!(lpfnFrameClosing && lpfnFrameClosing()) && hwndLists == hwnd) RecordWindowPlacement(hwnd, lpwpPlacement);
      break;
    case WM_SETFOCUS:
    case WM_MDIACTIVATE:
      // WM_MDIACTIVATE also reaches the window that loses activation; only the one named in lParam
      // takes the focus. If the remembered control is hidden, as the resume button can be, the
      // list gets it.
      if (uMsg == WM_SETFOCUS || HWND(lParam) == hwnd) {
        HWND f = GetDlgItem(hwnd, nFocusId);
        SetFocus(f && IsWindowVisible(f) ? f : List(hwnd));
      }
      if (uMsg == WM_SETFOCUS) return 0;
      break;
    case WM_FOCUSCONTROL:
      if (HWND f = GetDlgItem(hwnd, int(wParam))) {
        nFocusId = int(wParam);
        SetFocus(f);
      }
      return 0;
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam);
      HDC hdc = GetDC(hwnd);
      HFONT old = HFONT(SelectObject(hdc, FontOr(hfontVabListsBold)));
      TEXTMETRIC tm;
      GetTextMetrics(hdc, &tm);
      SelectObject(hdc, old);
      ReleaseDC(hwnd, hdc);
      // Used when no strip is loaded, as in a measurement asked for before Create has loaded it.
      int glyph = 16;
      if (hbmGlyphs) {
        BITMAP bm{};
        GetObject(hbmGlyphs, sizeof bm, &bm);
        glyph = bm.bmHeight;
      }
      // A row fits the taller of font and glyph: 16 for a 13 pixel font with 16 pixel glyphs.
      m->itemHeight = UINT(tm.tmHeight > glyph ? tm.tmHeight : glyph);
      return 1;
    }
    case WM_DRAWITEM:
      DrawRow(reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
      return 1;
    case BLQ_FINDEXACT:
    case BLQ_FIND:
    case BLQ_GETDATA:
    case BLQ_GETTEXT:
    case BLQ_FIRST:
    case BLQ_PREV:
    case BLQ_NEXT:
    case BLQ_LAST:
    case BLQ_GOTO:
    case BLQ_COUNT:
      return Rows(uMsg, reinterpret_cast<BIGLISTREQ*>(lParam));
    // These two requests are not supported, and the status says so.
    case BLQ_GETTEXTLEN:
    case BLQ_THUMB:
      reinterpret_cast<BIGLISTREQ*>(lParam)->wStatus = WORD(-1);
      return 0;
    case WM_LW_DISPLAYCHANGED:
      // The hook goes first because it may replace the font whose handle is sent next.
      if (lpfnListsLooks) lpfnListsLooks(hwnd);
      SendMessage(List(hwnd), WM_SETFONT, WPARAM(hfontVabLists), FALSE);
      InvalidateRect(List(hwnd), nullptr, TRUE);
      return 0;
    case WM_CONFCREATED:
    case WM_CONFDELETED:
    case WM_TOPICCREATED:
    case WM_TOPICDELETED:
    case WM_SETVIEWMODE:
    case WM_TOPICRESIGNED:
    case WM_CONFRESIGNED:
      // The names held locally are drawn apart: their rows may have changed.
      InvalidateRect(List(hwnd), nullptr, FALSE);
      return 0;
    case WM_TVDMHELPID:
      return HelpFor(int(wParam));
    case WM_TVDMHELP:
      nHelpContext = 205;
      return 0;
    case WM_TVDMMOVECONTROLS: {
      // The cast to short keeps the sign when the window shrinks: 0xFFF6 becomes -10. The list and
      // the tab bar grow both ways, the buttons keep to the right edge and the two text lines to
      // the bottom.
      int dx = short(LOWORD(lParam)), dy = short(HIWORD(lParam));
      GrowWindow(List(hwnd), dx, dy);
      GrowWindow(GetDlgItem(hwnd, IDC_LW_TABS), dx, dy);
      for (int id : {IDCANCEL, IDC_LW_UPDATE, IDC_LW_FIND, IDC_LW_JOIN, IDC_LW_RESUME, IDC_LW_RESIGN, IDC_LW_HELP})
        MoveWindowBy(GetDlgItem(hwnd, id), dx, 0);
      for (int id : {IDC_LW_COUNT, IDC_LW_STATE}) MoveWindowBy(GetDlgItem(hwnd, id), 0, dy);
      return 0;
    }
    case WM_COMMAND: {
      WORD id = LOWORD(wParam), code = HIWORD(lParam);
      if (id == IDC_LW_TABS) {
        if (code == TABN_SELCHANGE) TabChanged(hwnd);
        return 0;
      }
      if (id == IDC_LW_LIST) {
        if (code == LBN_SELCHANGE) {
          SelectionChanged(hwnd);
        } else if (code == LBN_DBLCLK) {
          // A double click shows a user's resume; on the other tabs it joins or resigns according
          // to the present membership.
          if (nTab == LT_USERS)
            Resume(hwnd);
          else
            JoinOrResign(hwnd, TRUE, TRUE);
          if (IsWindow(hwnd)) Focus(hwnd);
        }
        return 0;
      }
      if (ListsCommand(hwnd, id)) return 0;
      break;
    }
  }
  return TvdmDefMdiDlgProc(hwnd, uMsg, wParam, lParam);
}

BOOL RegisterListsClass(HINSTANCE hInstance) {
  // The template's controls: classes that may be there already.
  WNDCLASS cc{};
  // Registering a class name that exists already fails, so each control is registered only when it
  // is not found.
  if (!GetClassInfo(hInstance, "tvx_biglist", &cc)) RegisterBigListClass(hInstance);
  if (!GetClassInfo(hInstance, "tivor_tabbar", &cc)) RegisterTabBarClass(hInstance);
  return RegisterMdiWindowClass(hInstance, kClass, ListsWndProc, "VABLIST");
}

// An open window is only activated, and lpwp is then ignored.
HWND OpenListsWindow(WINPLACEMENT* lpwp) {
  if (hwndLists && IsWindow(hwndLists)) {
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(hwndLists), 0);
    return hwndLists;
  }
  if (!RegisterListsClass(hInst) || !hwndMDIClient) return 0;
  if (lpwp) lpwpPlacement = lpwp;
  // A placement without a size counts as never stored, and Windows chooses position and size.
  BOOL placed = lpwp && lpwp->cx > 0 && lpwp->cy > 0;
  BOOL maximized = FALSE;
  // If the active MDI child is maximized, the new window is created maximized too.
  HWND active = HWND(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0));
  if (active && IsZoomed(active)) maximized = TRUE;
  DWORD style = WS_CHILD | WS_OVERLAPPEDWINDOW | (lpwp ? lpwp->dwState : 0) | (maximized ? WS_MAXIMIZE : 0);
  MDICREATESTRUCT mcs{kClass,
                      "Lists",
                      hInst,
                      placed ? lpwp->x : CW_USEDEFAULT,
                      placed ? lpwp->y : CW_USEDEFAULT,
                      placed ? lpwp->cx : CW_USEDEFAULT,
                      placed ? lpwp->cy : CW_USEDEFAULT,
                      style,
                      0};
  // The call returns after WM_CREATE has been handled, so mcs may live on the stack.
  HWND h = HWND(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)));
  if (h) {
    ShowWindow(h, SW_SHOW);
    UpdateWindow(h);
  }
  return h;
}
