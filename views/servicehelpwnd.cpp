/*
 * Runs a dialog that lists help topics and a single MDI child window that shows the text of one of
 * them. The dialog fills its list box from the shared topic list, with node pointers as item data,
 * and View either opens a topic's text from disk or offers to queue a request for it. ShowHelpText
 * reads the file before ShowHelpWindow creates or reuses the window, so a failed read leaves the
 * window as it was. The list box rows and lpShownNode point straight at list nodes, so those nodes
 * must stay allocated while either is in use.
 */
#include "views/servicehelpwnd.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "msgbase/alloc.h"
#include "msgbase/drawing.h"
#include "msgbase/objrec.h"
#include "res/sidewin.h"
#include "views/addrbookui.h"
#include "views/sidefile.h"
#include "views/sidefilewnd.h"

HWND hwndVabHelp;

namespace {

const char kHelpClass[] = "tvx_vabhelpwnd";
BOOL fInDefContents;
LPHELPNODE lpShownNode;  // the help window's topic
HFONT hfontTitle;
// Windows using hfontTitle: WM_CREATE adds one, and ReleaseTitleFont takes one off and deletes the
// font at zero.
int nTitleUsers;
// Up to 20 characters typed in the list and a NUL; empty means no type-ahead search is going on.
char szTypeAhead[21];
BOOL fSettingTopic;  // the Topic field is being set from the list

HWND List(HWND h) { return GetDlgItem(h, IDC_SW_LIST); }
// The item data is the node pointer that InitContents handed to LB_ADDSTRING. A row outside the
// list gives LB_ERR and so null.
LPHELPNODE RowNode(HWND hList, int row) {
  LRESULT d = SendMessage(hList, LB_GETITEMDATA, WPARAM(row), 0);
  return d == LB_ERR ? nullptr : reinterpret_cast<LPHELPNODE>(d);
}
int CurRow(HWND hList) {
  LRESULT r = SendMessage(hList, LB_GETCURSEL, 0, 0);
  return r == LB_ERR ? -1 : int(r);
}
// An empty prefix matches every text. The casts matter because tolower is undefined for negative
// char values, which accented letters can have.
bool BeginsWithI(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (!*text || tolower((unsigned char)*text) != tolower((unsigned char)*prefix)) return false;
  return true;
}
// The first row from `from` on (wrapping) whose topic begins with the text; -1.
int FindRowFrom(HWND hList, int from, const char* text) {
  int n = int(SendMessage(hList, LB_GETCOUNT, 0, 0));
  if (n <= 0 || !*text) return -1;
  // Callers pass CurRow() + 1 or CurRow(), so a row past the end or -1 (no selection) starts the
  // search at the top.
  if (from < 0 || from >= n) from = 0;
  for (int i = 0; i < n; ++i) {
    // With 5 rows and from = 3 the rows are tried in the order 3, 4, 0, 1, 2.
    int row = (from + i) % n;
    LPHELPNODE node = RowNode(hList, row);
    if (node && BeginsWithI(node->rec.szTopic, text)) return row;
  }
  return -1;
}
// LB_SETCURSEL sends no notification, so LBN_SELCHANGE is sent by hand; ContentsHandler then
// copies the topic into the edit field as it does after a click.
void SelectRow(HWND hDlg, int row) {
  SendMessage(List(hDlg), LB_SETCURSEL, WPARAM(row), 0);
  SendMessage(hDlg, WM_COMMAND, IDC_SW_LIST, MAKELPARAM(List(hDlg), LBN_SELCHANGE));
}
// Compares the whole topic without regard to case, so View can find a listed topic however the
// user typed it.
LPHELPNODE FindTopicI(const char* topic) {
  for (LPHELPNODE n = lpFirstHelp; n; n = n->lpNext)
    if (lstrcmpi(n->rec.szTopic, topic) == 0) return n;
  return nullptr;
}
// False also for a topic that has a base name but no file in the folder yet. The name is checked
// before a file name is built from it, and 12 characters, ".hlp" and the NUL take 17 of the 20
// bytes.
bool HasText(LPHELPNODE n) {
  if (!n || !n->rec.szHelpFile[0] || !IsSafeDosName(n->rec.szHelpFile)) return false;
  char file[20];
  snprintf(file, sizeof file, "%.12s.hlp", n->rec.szHelpFile);
  return TVQUERYFILEEXISTS(file, FOLDER_VABHELP) != 0;
}

// The dialog's start: 0 when there is no topic list (the download was offered).
BOOL InitContents(HWND hDlg) {
  BOOL fAvailable = LoadHelpList();
  if (!fAvailable && TVQUERYFILEEXISTS("vabhelp.dat", FOLDER_VABHELP)) {
    // The downloaded list could not be merged: it waits, the old list stays.
    ShowTextBox(hDlg, 0, MB_OK | MB_ICONEXCLAMATION, IDS_SW_HELPREBUILDFAIL);
    // The merge failed, but topics may already be in memory; if so the dialog opens with them.
    fAvailable = lpFirstHelp != nullptr;
  }
  if (!fAvailable || !lpFirstHelp) {
    OBJHEADER rec;
    InitObjectRecord(&rec, OBJ_GETHELPLIST);
    // A list request that is already queued is only reported, so that a second one is not added.
    if (FINDOBJECT(&rec))
      ShowTextBox(hDlg, 531, MB_OK | MB_ICONINFORMATION, IDS_SW_HELPLISTMARKED);
    else if (ShowTextBox(hDlg, 532, MB_YESNO | MB_ICONQUESTION, IDS_SW_HELPLISTASK) == IDYES)
      QueueObject(&rec);
    return FALSE;
  }
  // 39 typed characters and a NUL fit the text[40] of the EN_CHANGE case. The limit does not apply
  // to text set by the program, so a longer listed topic still goes in whole.
  SendMessage(GetDlgItem(hDlg, IDC_SW_EDIT), EM_LIMITTEXT, 39, 0);
  HWND hList = List(hDlg);
  // The node pointer is passed in the place of the string and comes back as item data in RowNode
  // and DrawTopicRow.
  for (LPHELPNODE n = lpFirstHelp; n; n = n->lpNext) SendMessage(hList, LB_ADDSTRING, 0, LPARAM(n));
  char text[120];
  FormatUpdated(IDS_SW_LASTUPDATED, wHelpListDate, wHelpListTime, text, sizeof text);
  SetDlgItemText(hDlg, IDC_SW_STATUS, text);
  SendMessage(hList, LB_SETCURSEL, 0, 0);
  // Posted, not sent, so that the first topic reaches the edit field after WM_INITDIALOG has been
  // handled.
  PostMessage(hDlg, WM_COMMAND, IDC_SW_LIST, MAKELPARAM(hList, LBN_SELCHANGE));
  SetFocus(hList);
  szTypeAhead[0] = 0;
  return TRUE;
}

// Only a text that was really shown ends the dialog. When the file is absent or cannot be read,
// control falls through to the request, and the dialog stays open for another topic.
void View(HWND hDlg) {
  char topic[44];
  GetItemText(hDlg, IDC_SW_EDIT, topic, sizeof topic);
  if (!topic[0]) return;
  LPHELPNODE node = FindTopicI(topic);
  if (node && HasText(node) && ShowHelpText(hDlg, node)) {
    EndDialog(hDlg, 0);
    return;
  }
  // The request names the listed topic itself, as the text will come back under it.
  HELPOBJ rec;
  BuildHelpObject(&rec, node ? node->rec.szTopic : topic);
  if (FINDOBJECT(&rec)) {
    ShowTextBox(hDlg, 533, MB_OK | MB_ICONINFORMATION, IDS_SW_HELPMARKED, rec.szTopic);
  } else if (ShowTextBox(hDlg, 534, MB_YESNO | MB_ICONQUESTION, IDS_SW_HELPASK, rec.szTopic) == IDYES) {
    QueueObject(&rec);
    char base[13];
    if (node) HelpTopicFileName(node->rec.szTopic, base);  // the row shows it as requested
    InvalidateRect(List(hDlg), nullptr, TRUE);
  }
  // Runs after each request path, whatever the answer, so a base name assigned just above also
  // reaches helplist.dat.
  SaveHelpList();
}

// Queues at most one list request; the same message appears whether it was added now or was
// waiting already.
void Update(HWND hDlg) {
  OBJHEADER rec;
  InitObjectRecord(&rec, OBJ_GETHELPLIST);
  if (!FINDOBJECT(&rec)) QueueObject(&rec);
  ShowTextBox(hDlg, 536, MB_OK | MB_ICONINFORMATION, IDS_SW_HELPLISTQUEUED);
}

// Type-ahead in the list: -2 when the character was used, -1 to leave it to the list.
LRESULT TypeAhead(HWND hDlg, int ch) {
  HWND hList = List(hDlg);
  size_t len = strlen(szTypeAhead);
  // After some typed text a blank means "next match": the search starts one row below the
  // selection and wraps. With nothing typed, the blank falls through to the reset below and goes
  // to the list.
  if (ch == ' ' && len) {
    int row = FindRowFrom(hList, CurRow(hList) + 1, szTypeAhead);
    if (row >= 0) SelectRow(hDlg, row);
    return -2;
  }
  if (ch < 33 || ch > 122) {
    szTypeAhead[0] = 0;
    return -1;
  }
  // Characters beyond the 20th are dropped, and the search goes on with the text held so far.
  if (len < sizeof szTypeAhead - 1) {
    szTypeAhead[len] = char(ch);
    szTypeAhead[len + 1] = 0;
  }
  // Starts at the selected row itself, so a longer prefix keeps the selection while that row still
  // matches.
  int row = FindRowFrom(hList, CurRow(hList), szTypeAhead);
  if (row >= 0)
    SelectRow(hDlg, row);
  else
    szTypeAhead[0] = 0;
  return -2;
}

void DrawTopicRow(const DRAWITEMSTRUCT FAR* d) {
  // An item ID of -1 comes from an empty list box, which has no row to draw.
  if (d->itemID == UINT(-1)) return;
  // DrawFocusRect works by XOR: the same call draws the rectangle when focus arrives and removes
  // it when focus leaves, so the row must not be repainted here.
  if (d->itemAction == ODA_FOCUS) {
    DrawFocusRect(d->hDC, &d->rcItem);
    return;
  }
  auto* node = reinterpret_cast<LPHELPNODE>(d->itemData);
  FillSideRow(d, (d->itemState & ODS_SELECTED) != 0);
  // Bold marks a topic with a base name, that is, one already requested or held; View invalidates
  // the list after a request to bring this up to date.
  HFONT f = SideFont(node && node->rec.szHelpFile[0] ? SWF_SMALLBOLD : SWF_SMALL);
  HFONT old = f ? HFONT(SelectObject(d->hDC, f)) : HFONT(0);
  if (node) DrawSideText(d->hDC, node->rec.szTopic, d->rcItem.left + 2, d->rcItem.right, &d->rcItem);
  if (old) SelectObject(d->hDC, old);
}

LRESULT ContentsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      if (!InitContents(hDlg)) EndDialog(hDlg, 0);
      // FALSE keeps the focus that InitContents put on the list; TRUE would let the dialog manager
      // move it.
      return FALSE;
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam)->itemHeight =
          UINT(SideFontHeight(SideFont(SWF_SMALLBOLD), FALSE));
      return TRUE;
    case WM_DRAWITEM:
      DrawTopicRow(reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
      return TRUE;
    case WM_CHARTOITEM:
      return TypeAhead(hDlg, int(LOWORD(wParam)));
    case WM_TVDMHELPID:
      switch (int(wParam)) {
        case IDOK:
          return 7797;
        case IDCANCEL:
          return 7798;
        case IDC_SW_HELP:
          return 7800;
        case IDC_SW_LIST:
          return 7799;
        case IDC_SW_UPDATE:
          return 7801;
      }
      return 0;
    case WM_TVDMHELP:
      WinHelp(hDlg, "tivor.hlp", HELP_CONTEXT, 264);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          View(hDlg);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_SW_UPDATE:
          Update(hDlg);
          return 0;
        case IDC_SW_HELP:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
        case IDC_SW_LIST:
          if (HIWORD(lParam) == LBN_SELCHANGE) {
            LPHELPNODE n = CurRow(List(hDlg)) >= 0 ? RowNode(List(hDlg), CurRow(List(hDlg))) : nullptr;
            if (n) {
              // SetDlgItemText raises EN_CHANGE before it returns. The flag keeps that case from
              // searching for a topic the list has just supplied.
              fSettingTopic = TRUE;
              SetDlgItemText(hDlg, IDC_SW_EDIT, n->rec.szTopic);
              fSettingTopic = FALSE;
            }
          } else if (HIWORD(lParam) == LBN_DBLCLK) {
            View(hDlg);
          }
          return 0;
        case IDC_SW_EDIT:
          if (HIWORD(lParam) == EN_CHANGE && !fSettingTopic) {
            char text[40];
            GetItemText(hDlg, IDC_SW_EDIT, text, sizeof text);
            int row = FindRowFrom(List(hDlg), CurRow(List(hDlg)), text);
            // No LBN_SELCHANGE is raised here, so the half-typed text is not replaced by the full
            // topic. An empty field finds no row and leaves the selection alone.
            if (row >= 0) SendMessage(List(hDlg), LB_SETCURSEL, WPARAM(row), 0);
          }
          return 0;
      }
      break;
  }
  return DialogDefault(&fInDefContents, hDlg, uMsg, wParam, lParam);
}

void ReleaseTitleFont() {
  if (nTitleUsers > 0 && --nTitleUsers == 0 && hfontTitle) {
    DeleteObject(hfontTitle);
    hfontTitle = 0;
  }
}

// Asks for the shown topic again under its listed name; focus returns to the text whatever the
// user answers.
void UpdateShown(HWND hwnd) {
  if (!lpShownNode) return;
  HELPOBJ rec;
  BuildHelpObject(&rec, lpShownNode->rec.szTopic);
  OfferToQueue(hwnd, &rec, IDS_SW_HELPUPDATEQUEUED, 533, IDS_SW_HELPUPDATEASK, 534, rec.szTopic);
  SetFocus(GetDlgItem(hwnd, IDC_SW_EDIT));
}

}  // namespace

BOOL CALLBACK HelpContentsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DialogPieces(&fInDefContents, ContentsHandler, hDlg, uMsg, wParam, lParam);
}

int HelpContentsCommand(HWND hwndOwner) { return TvdmDialog(hwndOwner, IDD_HELPCONTENTS, HelpContentsDlgProc, 0); }

HWND ShowHelpWindow(LPHELPNODE node) {
  if (!node) return 0;
  lpShownNode = node;
  // IsWindow also catches a handle whose window no longer exists; then a new window is created.
  if (!hwndVabHelp || !IsWindow(hwndVabHelp)) {
    hwndVabHelp = CreateSideMdiChild(kHelpClass, HelpWndProc, lpwpVabHelpWnd, nullptr);
    if (!hwndVabHelp) return 0;
  } else {
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(hwndVabHelp), 0);
  }
  SetDlgItemText(hwndVabHelp, IDC_SW_TITLE, node->rec.szTopic);
  // Posted because View still has its dialog open at this point; the text gets the focus once the
  // pending work is done.
  PostMessage(hwndVabHelp, WM_SETFOCUS, 0, 0);
  return hwndVabHelp;
}

BOOL ShowHelpText(HWND hwndOwner, LPHELPNODE node) {
  if (!HasText(node)) return FALSE;
  char file[20];
  snprintf(file, sizeof file, "%.12s.hlp", node->rec.szHelpFile);
  DWORD len = 0;
  LPSTR data = ReadSideFile(file, FOLDER_VABHELP, &len);
  if (!data) {
    ShowTextBox(hwndOwner, 0, MB_OK | MB_ICONEXCLAMATION, IDS_SW_HELPCANNOTREAD, node->rec.szTopic);
    return FALSE;
  }
  std::string text = CrLfText(data, len);
  // The converted text is a string of its own, so the file block can go before the window is
  // touched.
  FreeGlobalMem(data);
  HWND h = ShowHelpWindow(node);
  if (!h) return FALSE;
  SetEditText(GetDlgItem(h, IDC_SW_EDIT), text);
  return TRUE;
}

LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT FAR*>(lParam);
      // For an MDI child, lpCreateParams points to the MDICREATESTRUCT. Returning -1 makes the
      // creation fail, and ShowHelpWindow then returns 0.
      if (!TvdmMdiDialog(hwnd, IDD_VABHELP, static_cast<const MDICREATESTRUCT FAR*>(cs->lpCreateParams))) return -1;
      SetWindowText(hwnd, "Vab Help");
      HWND text = GetDlgItem(hwnd, IDC_SW_EDIT);
      if (HFONT f = SideFont(SWF_MESSAGE)) SendMessage(text, WM_SETFONT, WPARAM(f), 0);
      RECT rc;
      SendMessage(text, EM_GETRECT, 0, LPARAM(&rc));
      rc.left += 20;
      SendMessage(text, EM_SETRECT, 0, LPARAM(&rc));
      if (!hfontTitle)
        hfontTitle = CreateFont(24, 0, 0, 0, 700, 0, 0, 0, ANSI_CHARSET, 2, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                VARIABLE_PITCH | FF_SWISS, "Arial");
      ++nTitleUsers;
      SendMessage(GetDlgItem(hwnd, IDC_SW_TITLE), WM_SETFONT, WPARAM(hfontTitle), 0);
      return 0;
    }
    case WM_SETFOCUS:
      SetFocus(GetDlgItem(hwnd, IDC_SW_EDIT));
      return 0;
    case WM_CLOSE:
      // An MDI child has to be destroyed through its client window, which keeps the frame's record
      // of its children right.
      SendMessage(GetParent(hwnd), WM_MDIDESTROY, WPARAM(hwnd), 0);
      return 0;
    case WM_DESTROY:
      ReleaseTitleFont();
      if (hwndVabHelp == hwnd) hwndVabHelp = 0;
      lpShownNode = nullptr;
      break;
    case WM_MOVE:
    case WM_SIZE:
      // hwndVabHelp is set only after the creation call returns, so moves and sizes during
      // creation do not overwrite the recorded placement.
      if (hwndVabHelp == hwnd) RecordWindowPlacement(hwnd, lpwpVabHelpWnd);
      break;
    case WM_TVDMMOVECONTROLS: {
      // The short casts keep the sign: a window made 10 pixels narrower arrives as 0xFFF6 and must
      // become -10, not 65526.
      int dx = short(LOWORD(lParam)), dy = short(HIWORD(lParam));
      for (int id : {IDC_SW_BAR, IDC_SW_LINE, IDC_SW_TITLE}) GrowWindow(GetDlgItem(hwnd, id), dx, 0);
      GrowWindow(GetDlgItem(hwnd, IDC_SW_EDIT), dx, dy);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SW_UPDATE:
          UpdateShown(hwnd);
          return 0;
        case IDC_SW_CONTENTS:
          HelpContentsCommand(hwnd);
          return 0;
        case IDC_SW_PRINT:
          PrintSideWindow(hwnd);
          return 0;
      }
      break;
  }
  return TvdmDefMdiDlgProc(hwnd, uMsg, wParam, lParam);
}

// Returns FALSE for a null handle or any window other than the help window, leaving lines
// untouched.
BOOL HelpWindowLines(HWND hwnd, std::vector<std::string>* lines) {
  if (!hwnd || hwnd != hwndVabHelp) return FALSE;
  HWND text = GetDlgItem(hwnd, IDC_SW_EDIT);
  int len = GetWindowTextLength(text);
  std::string s(size_t(len) + 1, '\0');
  GetWindowText(text, s.data(), len + 1);
  // GetWindowTextLength may report more than is copied, so the string is cut at the real NUL.
  s.resize(strlen(s.c_str()));
  SplitTextLines(s, lines);
  return TRUE;
}
