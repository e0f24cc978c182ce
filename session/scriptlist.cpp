// The installed scripts in script.lst, the owner-drawn lists that show them, the
// Script, Script Edit and Run Script dialogs, and the templates' Input dialog.
#include "session/scriptlist.h"

#include <stdio.h>
#include <string.h>

#include <tvdm.h>

#include "msgbase/alloc.h"
#include "msgbase/buffile.h"
#include "msgbase/dlgfield.h"
#include "msgbase/files.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/resource.h"
#include "session/upcalls.h"

// Keeps the installed scripts as a doubly linked list, loaded from and saved to a text file, and
// runs the dialogs that show, change and pick from it. The list boxes store node addresses as item
// data, so a node must outlive its item. ListMessage does the sorting, key search and drawing for
// both list dialogs. Every dialog here goes through RunProgramDialog, and its procedure hands
// messages to a handler through PatternDlgProc. The running Script Edit, Run Script and Input
// dialogs keep their caller's record in a static pointer.
LPSCRIPTNODE lpScriptList;
LPSCRIPTNODE lpScriptListTail;
// Optional hook: while it is null, the file button in Script Edit does nothing.
TEMPLATEFILEPROC lpfnScriptFileDialog;

static const char szScriptLst[] = "script.lst";

/* ---- The list ---------------------------------------------------------------------- */

LPSCRIPTNODE AppendScriptNode(LPCSTR lpszFile, LPCSTR lpszDescription) {
  // lpNext is not assigned here, yet list walks stop at a null lpNext, so the new tail depends on
  // AllocMem delivering that field as zero.
  LPSCRIPTNODE lpNode = (LPSCRIPTNODE)AllocMem(sizeof(SCRIPTNODE));
  if (!lpNode) return NULL;
  lstrcpyn(lpNode->szFile, lpszFile, sizeof lpNode->szFile);
  lstrcpyn(lpNode->szDescription, lpszDescription, sizeof lpNode->szDescription);
  lpNode->lpPrev = lpScriptListTail;
  // An empty list has a null tail, so the first node becomes the head as well.
  if (lpScriptListTail)
    lpScriptListTail->lpNext = lpNode;
  else
    lpScriptList = lpNode;
  lpScriptListTail = lpNode;
  return lpNode;
}

// Unlinks the node and frees it. A missing neighbour means the node was the head or the tail, so
// that global moves instead; removing the only node leaves both null. The caller's pointer is dead
// afterwards.
void RemoveScriptNode(LPSCRIPTNODE lpNode) {
  if (lpNode->lpPrev)
    lpNode->lpPrev->lpNext = lpNode->lpNext;
  else
    lpScriptList = lpNode->lpNext;
  if (lpNode->lpNext)
    lpNode->lpNext->lpPrev = lpNode->lpPrev;
  else
    lpScriptListTail = lpNode->lpPrev;
  FreeMem(lpNode);
}

void FreeScriptList(void) {
  while (lpScriptList) RemoveScriptNode(lpScriptList);
}

// Appends one node per usable line to whatever the list already holds. Returns -1 when the file
// cannot be opened or buffered, otherwise 0, even if no line was usable.
int LoadScriptList(void) {
  HFILE hf = TVOPENFILE(szScriptLst, FOLDER_DATA, OF_READ);
  if (hf == HFILE_ERROR) return -1;
  LPBUFFILE lpbf = OpenBufFile(hf, 0);
  if (!lpbf) {
    // This is the only path that closes the handle directly; once the buffered file exists,
    // CloseBufFile is the one close call.
    _lclose(hf);
    return -1;
  }
  char szLine[SCRIPTLIST_LINE_MAX + 1];
  WORD cch;
  while (ReadBufFileLine(lpbf, szLine, sizeof szLine, &cch)) {
    // The file name ends at the first blank. The line logon.scr "My board" gives logon.scr as the
    // file and My board as the description.
    char* pBlank = strchr(szLine, ' ');
    // A line without a blank has no description part and is skipped.
    if (!pBlank) continue;
    *pBlank = 0;
    char* p = pBlank + 1;
    while (*p == ' ' || *p == '\t') p++;
    // Both quotes are optional: without the closing one the description runs to the end of the
    // line.
    if (*p == '"') p++;
    char* pEnd = strchr(p, '"');
    if (pEnd) *pEnd = 0;
    char szFile[144], szDescription[100];
    lstrcpyn(szFile, szLine, sizeof szFile);
    lstrcpyn(szDescription, p, sizeof szDescription);
    // Running out of memory ends the reading but keeps the nodes added so far.
    if (!AppendScriptNode(szFile, szDescription)) break;
  }
  CloseBufFile(lpbf);
  return 0;
}

// Rewrites script.lst from the list in list order, which need not be the order the list boxes
// show. Returns 0, or -1 when the file cannot be created or a line cannot be written in full.
int ScriptListSave(void) {
  if (!lpScriptList) {
    // An empty list is stored as no file at all, so the next LoadScriptList returns -1 rather than
    // 0.
    if (TVQUERYFILEEXISTS(szScriptLst, FOLDER_DATA)) TVDELETEFILE(szScriptLst, FOLDER_DATA);
    return 0;
  }
  HFILE hf = TVCREATEFILE(szScriptLst, FOLDER_DATA, 0);
  if (hf == HFILE_ERROR) return -1;
  int nResult = 0;
  for (LPSCRIPTNODE lp = lpScriptList; lp; lp = lp->lpNext) {
    // Names of up to 143 and descriptions of up to 99 characters, the most that loading and Script
    // Edit pass on, need 143 + 99 + 5 = 247 characters and the final zero, so a line fits.
    char sz[300];
    int n = snprintf(sz, sizeof sz, "%s \"%s\"\r\n", lp->szFile, lp->szDescription);
    // A failed line is remembered, but the remaining ones are still written.
    if (n < 0 || (UINT)_lwrite(hf, sz, (UINT)n) != (UINT)n) nResult = -1;
  }
  _lclose(hf);
  return nResult;
}

/* ---- Running the program's dialogs ------------------------------------------------- */

int RunProgramDialog(HWND hwndOwner, UINT uTemplate, DLGPROC lpfnDlg, LPARAM lParam) {
  using TVDMDIALOGPROC = int(WINAPI*)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM);
  // The TVDM export, looked up by ordinal, runs the dialog when it can be found; otherwise the
  // ordinary DialogBoxParam does. The export takes the owner before the template, the reverse of
  // DialogBoxParam. Either way the callers treat 1 as confirmed.
  HMODULE hTvdm = GetModuleHandle("TVDM");
  // Through void (*)(void): the export's own type is restored here.
  auto lpfn = hTvdm ? reinterpret_cast<TVDMDIALOGPROC>(
                          reinterpret_cast<void (*)(void)>(GetProcAddress(hTvdm, MAKEINTRESOURCE(22))))
                    : nullptr;
  if (lpfn) return lpfn(hInst, hwndOwner, MAKEINTRESOURCE(uTemplate), lpfnDlg, lParam);
  return DialogBoxParam(hInst, MAKEINTRESOURCE(uTemplate), hwndOwner, lpfnDlg, lParam);
}

/* The program's dialog pattern: the handler's default goes through DefDlgProc, which
   calls the procedure again; the flag makes that call answer "not handled". */
typedef LRESULT (*DLGHANDLER)(HWND, UINT, WPARAM, LPARAM);

// Calls the handler and passes its result on in the form the dialog manager expects. Each dialog
// has its own flag, so one dialog opened on top of another does not disturb the outer one's state.
static BOOL PatternDlgProc(BOOL* lpfInDef, DLGHANDLER lpfnHandler, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // This is the nested call that DefDlgProc makes from DefPattern. Clearing the flag lets the next
  // message reach the handler; without this test the default branch would recurse without end.
  if (*lpfInDef) {
    *lpfInDef = FALSE;
    return FALSE;
  }
  LRESULT r = lpfnHandler(hDlg, uMsg, wParam, lParam);
  switch (uMsg) {
    // For these messages the system takes the dialog procedure's return value itself as the
    // answer, so a result placed in DWL_MSGRESULT would be ignored.
    case WM_CTLCOLOR:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_COMPAREITEM:
    case WM_INITDIALOG:
      return (BOOL)r;
    default:
      // For the others TRUE only says that the message was handled, and the real result travels in
      // DWL_MSGRESULT.
      SetWindowLong(hDlg, DWL_MSGRESULT, (LONG)r);
      return TRUE;
  }
}

// Used in a handler's default branch. The result of DefDlgProc goes back through the handler to
// PatternDlgProc, which stores it like any other result.
static LRESULT DefPattern(BOOL* lpfInDef, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  *lpfInDef = TRUE;
  return DefDlgProc(hDlg, uMsg, wParam, lParam);
}

void OpenProgramHelp(HWND hDlg, UINT uContext) {
  using WINHELPPROC = BOOL(WINAPI*)(HWND, LPCSTR, UINT, DWORD);
  // WinHelp is looked up at run time; if USER or the export is not found, the help request has no
  // effect.
  HMODULE hUser = GetModuleHandle("USER");
  auto lpfn = hUser ? reinterpret_cast<WINHELPPROC>(reinterpret_cast<void (*)(void)>(GetProcAddress(hUser, "WinHelp")))
                    : nullptr;
  if (lpfn) lpfn(hDlg, "tivor.hlp", 1 /* HELP_CONTEXT */, uContext);
}

/* ---- The owner-drawn script lists -------------------------------------------------- */

static HFONT ListFont(void) { return (HFONT)GetStockObject(SYSTEM_FONT); }

// Compares addresses only and never reads through the pointer, so it may be given a pointer to
// plain text.
static BOOL IsScriptNode(LPSCRIPTNODE lpNode) {
  for (LPSCRIPTNODE lp = lpScriptList; lp; lp = lp->lpNext)
    if (lp == lpNode) return TRUE;
  return FALSE;
}

// Turns both LB_ERR and empty item data into NULL, so callers need a single test.
static LPSCRIPTNODE ItemNode(HWND hList, int i) {
  LRESULT l = SendMessage(hList, LB_GETITEMDATA, (WPARAM)i, 0);
  return (l == LB_ERR || l == 0) ? NULL : (LPSCRIPTNODE)l;
}

static LPSCRIPTNODE SelectedNode(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, IDC_SL_LIST);
  int i = (int)SendMessage(hList, LB_GETCURSEL, 0, 0);
  return i < 0 ? NULL : ItemNode(hList, i);
}

// Adds each node's address instead of a string; the box asks for order, height and drawing through
// ListMessage. Selects the first row and returns the number of nodes, which callers use to disable
// buttons when it is 0.
static int FillScriptList(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, IDC_SL_LIST);
  int n = 0;
  for (LPSCRIPTNODE lp = lpScriptList; lp; lp = lp->lpNext, n++) SendMessage(hList, LB_ADDSTRING, 0, (LPARAM)lp);
  if (n) SendMessage(hList, LB_SETCURSEL, 0, 0);
  return n;
}

// Answers the owner-draw messages for a dialog whose list is IDC_SL_LIST. The result counts only
// when *lpfHandled comes back TRUE; otherwise the caller goes on with its own switch.
static LRESULT ListMessage(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL* lpfHandled) {
  *lpfHandled = TRUE;
  switch (uMsg) {
    case WM_COMPAREITEM: {
      const COMPAREITEMSTRUCT* lpc = (const COMPAREITEMSTRUCT*)lParam;
      LPSCRIPTNODE lp2 = (LPSCRIPTNODE)lpc->itemData2;
      /* An item being inserted has no index either: only data that is none of the
         list's nodes is a search text. */
      if (lpc->itemID1 == (UINT)-1 && !IsScriptNode((LPSCRIPTNODE)lpc->itemData1)) {
        /* A search: the first characters only, as plain codes. */
        LPCSTR lpsz = (LPCSTR)lpc->itemData1;
        // Compared as unsigned bytes, so accented characters above 127 sort after the ASCII
        // letters, and a null pointer counts as an empty text.
        BYTE a = lpsz ? (BYTE)lpsz[0] : 0, b = lp2 ? (BYTE)lp2->szDescription[0] : 0;
        return a < b ? -1 : a > b ? 1 : 0;
      }
      LPSCRIPTNODE lp1 = (LPSCRIPTNODE)lpc->itemData1;
      // Two nodes are ordered by description without regard to case, and the result is reduced to
      // -1, 0 or 1.
      int n = lstrcmpi(lp1 ? lp1->szDescription : "", lp2 ? lp2->szDescription : "");
      return n < 0 ? -1 : n > 0 ? 1 : 0;
    }
    case WM_CHARTOITEM: {
      HWND hList = GetDlgItem(hDlg, IDC_SL_LIST);
      int c = (int)SendMessage(hList, LB_GETCOUNT, 0, 0);
      // -2 tells the list box that the key has been dealt with and the selection should stay.
      if (c <= 0) return -2;
      int nCaret = (int)HIWORD(lParam);
      char ch = (char)LOWORD(wParam);
      char szCh[2] = {ch, 0};
      AnsiLower(szCh);
      // The search starts behind the caret, wraps round and tries the caret's own row last, so
      // repeating a key steps through the matches. With 5 rows and the caret on 3 the order is 4,
      // 0, 1, 2, 3.
      for (int k = 1; k <= c; k++) {
        int i = (nCaret + k) % c;
        LPSCRIPTNODE lp = ItemNode(hList, i);
        if (!lp) continue;
        char szFirst[2] = {lp->szDescription[0], 0};
        AnsiLower(szFirst);
        if (szFirst[0] && szFirst[0] == szCh[0]) return i;
      }
      return -2;
    }
    case WM_MEASUREITEM: {
      MEASUREITEMSTRUCT* lpm = (MEASUREITEMSTRUCT*)lParam;
      HDC hdc = GetDC(hDlg);
      // The height must come from the same font that WM_DRAWITEM selects, or the text would not
      // fit its row. The old font goes back before the DC is released.
      HGDIOBJ hOld = SelectObject(hdc, ListFont());
      TEXTMETRIC tm;
      GetTextMetrics(hdc, &tm);
      SelectObject(hdc, hOld);
      ReleaseDC(hDlg, hdc);
      lpm->itemHeight = (UINT)tm.tmHeight;
      return TRUE;
    }
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* lpd = (const DRAWITEMSTRUCT*)lParam;
      // An item number of -1 means an empty list box, where there is no row to paint.
      if (lpd->itemID == (UINT)-1) return TRUE;
      // DrawFocusRect inverts pixels, so the same call draws the rectangle when focus arrives and
      // erases it when focus leaves. Nothing else may be repainted here.
      if (lpd->itemAction == ODA_FOCUS) {
        DrawFocusRect(lpd->hDC, &lpd->rcItem);
        return TRUE;
      }
      BOOL fSel = (lpd->itemState & ODS_SELECTED) != 0;
      HBRUSH hbr = CreateSolidBrush(GetSysColor(fSel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      FillRect(lpd->hDC, &lpd->rcItem, hbr);
      DeleteObject(hbr);
      LPSCRIPTNODE lp = (LPSCRIPTNODE)lpd->itemData;
      if (lp) {
        SetTextColor(lpd->hDC, GetSysColor(fSel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        SetBkMode(lpd->hDC, TRANSPARENT);
        HGDIOBJ hOld = SelectObject(lpd->hDC, ListFont());
        RECT rc = lpd->rcItem;
        rc.left += 5;
        DrawText(lpd->hDC, lp->szDescription, -1, &rc, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
        SelectObject(lpd->hDC, hOld);
      }
      // The fill above has wiped out any earlier focus rectangle, so a focused row needs it drawn
      // again, after the text.
      if (lpd->itemState & ODS_FOCUS) DrawFocusRect(lpd->hDC, &lpd->rcItem);
      return TRUE;
    }
    default:
      *lpfHandled = FALSE;
      return 0;
  }
}

// Looks up the help text for a control in pairs of control and text identifiers; a control that is
// not listed gives 0.
static UINT HelpText(const UINT (*aPairs)[2], int c, WPARAM wId) {
  for (int i = 0; i < c; i++)
    if (aPairs[i][0] == wId) return aPairs[i][1];
  return 0;
}

/* ---- Script dialog ----------------------------------------------------------------- */

static BOOL fInDefScript;

// Add, Edit and Remove need a selected script, so they go on and off together. New is left out
// because it must work on an empty list.
static void EnableScriptButtons(HWND hDlg, BOOL fOn) {
  EnableWindow(GetDlgItem(hDlg, IDC_SL_ADD), fOn);
  EnableWindow(GetDlgItem(hDlg, IDC_SL_EDIT), fOn);
  EnableWindow(GetDlgItem(hDlg, IDC_SL_REMOVE), fOn);
}

// Asks first, then removes the script from the list, the saved file and the list box. Without a
// selection it does nothing.
static void ScriptRemove(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, IDC_SL_LIST);
  int i = (int)SendMessage(hList, LB_GETCURSEL, 0, 0);
  LPSCRIPTNODE lp = i < 0 ? NULL : ItemNode(hList, i);
  if (!lp) return;
  char sz[200];
  // An empty resource text falls back to the built-in English question.
  LPCSTR lpszFormat = LoadText(IDS_REMOVESCRIPT);
  FormatText(sz, sizeof sz, *lpszFormat ? lpszFormat : "Remove script '%s' ?", lp->szDescription);
  if (ShowMessageBox(hDlg, HELP_REMOVESCRIPT, sz, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  RemoveScriptNode(lp);
  ScriptListSave();
  SendMessage(hList, LB_DELETESTRING, (WPARAM)i, 0);
  int c = (int)SendMessage(hList, LB_GETCOUNT, 0, 0);
  // The selection stays at the same position, or moves to the new last row. Removing row 2 of 3
  // leaves c = 2, so row 1 is selected; removing row 0 selects row 0 again.
  if (c > 0)
    SendMessage(hList, LB_SETCURSEL, (WPARAM)(i < c ? i : c - 1), 0);
  else
    EnableScriptButtons(hDlg, FALSE);
  SetCloseCaption(hDlg, IDCANCEL);
}

static LRESULT ScriptHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  static const UINT aHelp[][2] = {{IDCANCEL, IDS_HT_SCRIPT_CLOSE},       {IDC_HELPBUTTON, IDS_HT_SCRIPT_HELP},
                                  {IDC_SL_LIST, IDS_HT_SCRIPT_LIST},     {IDC_SL_EDIT, IDS_HT_SCRIPT_EDIT},
                                  {IDC_SL_REMOVE, IDS_HT_SCRIPT_REMOVE}, {IDC_SL_ADD, IDS_HT_SCRIPT_ADD},
                                  {IDC_SL_NEW, IDS_HT_SCRIPT_NEW}};
  BOOL fHandled;
  // Must run before the switch: the list sends these messages while FillScriptList is still adding
  // rows, and unhandled they would end in the default branch.
  LRESULT r = ListMessage(hDlg, uMsg, wParam, lParam, &fHandled);
  if (fHandled) return r;
  switch (uMsg) {
    case WM_INITDIALOG:
      if (FillScriptList(hDlg) == 0) EnableScriptButtons(hDlg, FALSE);
      return TRUE;
    case WM_TVDMHELPID:
      return HelpText(aHelp, (int)(sizeof aHelp / sizeof aHelp[0]), wParam);
    case WM_TVDMHELP:
      OpenProgramHelp(hDlg, HELP_SCRIPTDIALOG);
      return 0;
    case WM_COMMAND:
      switch (wParam) {
        case IDC_SL_LIST:
          // The notification code is in the high word of lParam. Only a double click goes on, and
          // it then acts like the Add button; selection changes stop here.
          if (HIWORD(lParam) != LBN_DBLCLK) return 0;
          [[fallthrough]];
        case IDC_SL_ADD: {
          LPSCRIPTNODE lp = SelectedNode(hDlg);
          if (lp) {
            QueueScript(hDlg, lp);
            SetCloseCaption(hDlg, IDCANCEL);
          }
          return 0;
        }
        case IDC_SL_NEW: {
          LPSCRIPTNODE lpNew = NULL;
          if (ScriptEditDialog(hDlg, NULL, &lpNew) == 1) {
            if (lpNew) {
              HWND hList = GetDlgItem(hDlg, IDC_SL_LIST);
              // LB_ADDSTRING returns the row where the script was placed, which need not be the
              // last one, so that index is used for the selection.
              int i = (int)SendMessage(hList, LB_ADDSTRING, 0, (LPARAM)lpNew);
              SendMessage(hList, LB_SETCURSEL, (WPARAM)i, 0);
            }
            // The buttons may be off because the list was empty until now.
            if (lpScriptList) EnableScriptButtons(hDlg, TRUE);
            SetCloseCaption(hDlg, IDCANCEL);
          }
          return 0;
        }
        case IDC_SL_EDIT: {
          LPSCRIPTNODE lp = SelectedNode(hDlg);
          if (lp && ScriptEditDialog(hDlg, lp, NULL) == 1) {
            HWND hList = GetDlgItem(hDlg, IDC_SL_LIST);
            RECT rc;
            // An edit changes the node in place and its address stays the same, so the item data
            // is still right and repainting the row is enough to show the new description.
            SendMessage(hList, LB_GETITEMRECT, (WPARAM)SendMessage(hList, LB_GETCURSEL, 0, 0), (LPARAM)&rc);
            InvalidateRect(hList, &rc, TRUE);
            UpdateWindow(hList);
            SetCloseCaption(hDlg, IDCANCEL);
          }
          return 0;
        }
        case IDC_SL_REMOVE:
          ScriptRemove(hDlg);
          return 0;
        case IDC_HELPBUTTON:
          OpenProgramHelp(hDlg, HELP_SCRIPTDIALOG);
          return 0;
        // Closing undoes nothing: additions, edits and removals reached ScriptListSave when they
        // were made.
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        default:
          return 0;
      }
    default:
      return DefPattern(&fInDefScript, hDlg, uMsg, wParam, lParam);
  }
}

BOOL CALLBACK ScriptDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return PatternDlgProc(&fInDefScript, ScriptHandler, hDlg, uMsg, wParam, lParam);
}

int ScriptDialog(HWND hwndOwner) { return RunProgramDialog(hwndOwner, IDD_SCRIPT, ScriptDlgProc, 0); }

/* ---- Script Edit ------------------------------------------------------------------- */

typedef struct tagSCRIPTEDITREC {
  // The script to edit, or NULL to create a new one.
  LPSCRIPTNODE lpNode;
  // Receives the created node; may be NULL when the caller does not want it.
  LPSCRIPTNODE* lplpNew;
} SCRIPTEDITREC;

static BOOL fInDefScriptEdit;
// Points to a local variable of ScriptEditDialog, so it is valid only while that call runs.
static SCRIPTEDITREC* lpEditRec; /* the running Script Edit's record */

// OK needs both a file and a description. Only the length is tested, so a blank counts as text.
static void EnableEditOk(HWND hDlg) {
  BOOL fOn = GetWindowTextLength(GetDlgItem(hDlg, IDC_SE_FILE)) > 0 &&
             GetWindowTextLength(GetDlgItem(hDlg, IDC_SE_DESCRIPTION)) > 0;
  EnableWindow(GetDlgItem(hDlg, IDOK), fOn);
}

static void ChooseScriptFile(HWND hDlg) {
  char szText[144], szDir[PATH_MAX_DOS], szName[PATH_MAX_DOS];
  GetDlgItemText(hDlg, IDC_SE_FILE, szText, sizeof szText);
  lstrcpyn(szDir, szText, sizeof szDir);
  SplitPathName(szDir, szName, szScriptDir);
  char szFile[260];
  // szFile works both ways: it offers the current name to the file dialog and brings back the
  // chosen path.
  lstrcpyn(szFile, szName, sizeof szFile);
  // Pairs of label and pattern, each ended by a zero; the literal's own final zero supplies the
  // second one that closes the list.
  static const char szFilter[] = "Script Files (*.scr)\0*.SCR\0All Files (*.*)\0*.*\0";
  if (!lpfnScriptFileDialog ||
      !lpfnScriptFileDialog(hDlg, FALSE, "Script File", OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST,
                            szFilter, szFile, sizeof szFile))
    return;
  char szChosenDir[PATH_MAX_DOS], szChosenName[PATH_MAX_DOS];
  lstrcpyn(szChosenDir, szFile, sizeof szChosenDir);
  SplitPathName(szChosenDir, szChosenName, "");
  // A file in the script directory is entered by name alone, and one from elsewhere with its full
  // path. The directories are compared without regard to case.
  SetDlgItemText(hDlg, IDC_SE_FILE, lstrcmpi(szChosenDir, szScriptDir) == 0 ? szChosenName : szFile);
  SetFocus(GetDlgItem(hDlg, IDC_SE_DESCRIPTION));
}

// Creates a node or overwrites the edited one, saves the list and ends the dialog with 1.
// Overwriting in place keeps the addresses held by the list boxes valid.
static void ScriptEditOk(HWND hDlg) {
  SCRIPTEDITREC* lpRec = lpEditRec;
  LPSCRIPTNODE lp = lpRec ? lpRec->lpNode : NULL;
  char szFile[144], szDescription[100];
  GetDlgItemText(hDlg, IDC_SE_FILE, szFile, sizeof szFile);
  GetDlgItemText(hDlg, IDC_SE_DESCRIPTION, szDescription, sizeof szDescription);
  AnsiLower(szFile);
  if (!lp) {
    lp = AppendScriptNode(szFile, szDescription);
    if (!lp) {
      ShowMessageBox(hDlg, HELP_OUTOFMEMORY, "Out of memory", MB_OK | MB_ICONEXCLAMATION);
      // The dialog stays open, so the typed text is not lost.
      return;
    }
    if (lpRec && lpRec->lplpNew) *lpRec->lplpNew = lp;
  } else {
    lstrcpyn(lp->szFile, szFile, sizeof lp->szFile);
    lstrcpyn(lp->szDescription, szDescription, sizeof lp->szDescription);
  }
  ScriptListSave();
  EndDialog(hDlg, 1);
}

static LRESULT ScriptEditHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  static const UINT aHelp[][2] = {{IDOK, IDS_HT_SE_OK},
                                  {IDCANCEL, IDS_HT_CANCEL},
                                  {IDC_HELPBUTTON, IDS_HT_SE_HELP},
                                  {IDC_SE_DESCRIPTION, IDS_HT_SE_DESCRIPTION},
                                  {IDC_SE_FILEBUTTON, IDS_HT_SE_FILEBUTTON},
                                  {IDC_SE_FILE, IDS_HT_SE_FILE}};
  switch (uMsg) {
    case WM_INITDIALOG: {
      SCRIPTEDITREC* lpRec = (SCRIPTEDITREC*)lParam;
      lpEditRec = lpRec;
      // One less than the 144 and 100 byte buffers that ScriptEditOk reads into, which leaves room
      // for the final zero.
      SendDlgItemMessage(hDlg, IDC_SE_FILE, EM_LIMITTEXT, 143, 0);
      SendDlgItemMessage(hDlg, IDC_SE_DESCRIPTION, EM_LIMITTEXT, 99, 0);
      if (lpRec && lpRec->lpNode) {
        SetDlgItemText(hDlg, IDC_SE_FILE, lpRec->lpNode->szFile);
        SetDlgItemText(hDlg, IDC_SE_DESCRIPTION, lpRec->lpNode->szDescription);
      }
      EnableEditOk(hDlg);
      // The cursor goes to the file field when it is empty, otherwise to the description. FALSE
      // keeps the system from moving the focus to its own default control.
      SetFocus(GetDlgItem(hDlg, GetWindowTextLength(GetDlgItem(hDlg, IDC_SE_FILE)) ? IDC_SE_DESCRIPTION : IDC_SE_FILE));
      return FALSE;
    }
    case WM_TVDMHELPID:
      return HelpText(aHelp, (int)(sizeof aHelp / sizeof aHelp[0]), wParam);
    case WM_TVDMHELP:
      OpenProgramHelp(hDlg, HELP_SCRIPTEDIT);
      return 0;
    case WM_COMMAND:
      switch (wParam) {
        case IDC_SE_FILE:
        case IDC_SE_DESCRIPTION:
          if (HIWORD(lParam) == EN_CHANGE) EnableEditOk(hDlg);
          return 0;
        case IDC_SE_FILEBUTTON:
          ChooseScriptFile(hDlg);
          return 0;
        case IDOK:
          ScriptEditOk(hDlg);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_HELPBUTTON:
          OpenProgramHelp(hDlg, HELP_SCRIPTEDIT);
          return 0;
        default:
          return 0;
      }
    default:
      return DefPattern(&fInDefScriptEdit, hDlg, uMsg, wParam, lParam);
  }
}

BOOL CALLBACK ScriptEditDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return PatternDlgProc(&fInDefScriptEdit, ScriptEditHandler, hDlg, uMsg, wParam, lParam);
}

int ScriptEditDialog(HWND hwndOwner, LPSCRIPTNODE lpNode, LPSCRIPTNODE* lplpNew) {
  SCRIPTEDITREC rec = {lpNode, lplpNew};
  // Cleared first, so after a cancel or an edit of an existing script the caller finds NULL.
  if (lplpNew) *lplpNew = NULL;
  // The outer record is put back afterwards, so the static pointer never keeps the address of this
  // function's local record.
  SCRIPTEDITREC* lpOuter = lpEditRec;
  int n = RunProgramDialog(hwndOwner, IDD_SCRIPTEDIT, ScriptEditDlgProc, (LPARAM)&rec);
  lpEditRec = lpOuter;
  return n;
}

/* ---- Run Script -------------------------------------------------------------------- */

static BOOL fInDefRunScript;
// The caller gets the address of the list's own node, not a copy, so the choice holds only until
// that script is removed.
static LPSCRIPTNODE* lplpRunChoice; /* where Run Script stores its choice */

static LRESULT RunScriptHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  static const UINT aHelp[][2] = {{IDOK, IDS_HT_SCRIPT_CLOSE}, {IDC_SL_LIST, IDS_HT_SCRIPT_LIST}};
  BOOL fHandled;
  LRESULT r = ListMessage(hDlg, uMsg, wParam, lParam, &fHandled);
  if (fHandled) return r;
  switch (uMsg) {
    case WM_INITDIALOG:
      lplpRunChoice = (LPSCRIPTNODE*)lParam;
      // OK is disabled for an empty list because there is nothing to run.
      if (FillScriptList(hDlg) == 0) EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
      return TRUE;
    case WM_TVDMHELPID:
      return HelpText(aHelp, (int)(sizeof aHelp / sizeof aHelp[0]), wParam);
    case WM_COMMAND:
      switch (wParam) {
        case IDC_SL_LIST:
          if (HIWORD(lParam) != LBN_DBLCLK) return 0;
          [[fallthrough]];
        case IDOK: {
          LPSCRIPTNODE lp = SelectedNode(hDlg);
          LPSCRIPTNODE* lplp = lplpRunChoice;
          if (!lp) return 0;
          // Written only when a script is confirmed; after a cancel the caller's variable is as it
          // was.
          if (lplp) *lplp = lp;
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        default:
          return 0;
      }
    default:
      return DefPattern(&fInDefRunScript, hDlg, uMsg, wParam, lParam);
  }
}

BOOL CALLBACK RunScriptDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return PatternDlgProc(&fInDefRunScript, RunScriptHandler, hDlg, uMsg, wParam, lParam);
}

int RunScriptDialog(HWND hwndOwner, LPSCRIPTNODE* lplpNode) {
  return RunProgramDialog(hwndOwner, IDD_RUNSCRIPT, RunScriptDlgProc, (LPARAM)lplpNode);
}

/* ---- Input ------------------------------------------------------------------------- */

static BOOL fInDefInput;
// Set during WM_INITDIALOG, so that OK can find the answer buffer later.
static INPUTREC* lpInputRec; /* the running Input dialog's record */

static LRESULT InputHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      INPUTREC* lpIn = (INPUTREC*)lParam;
      lpInputRec = lpIn;
      SetWindowText(hDlg, lpIn->szCaption);
      SetDlgItemText(hDlg, IDC_IN_PROMPT, lpIn->szPrompt);
      // cchMax counts the final zero, and 0 stands for 80, which allows 79 characters.
      WORD cchMax = lpIn->cchMax ? lpIn->cchMax : 80;
      /* The answer starts as the word selected in the active message window. */
      char szWord[256] = "";
      // The smaller of the field's limit and the local buffer: 0 gives 79, while 300 gives 255
      // instead of 299.
      int nWord = cchMax - 1 < (int)sizeof szWord - 1 ? cchMax - 1 : (int)sizeof szWord - 1;
      // The hook is optional; without it the field starts empty and OK is disabled.
      if (SessionHost.lpfnSelectedWord) SessionHost.lpfnSelectedWord(szWord, nWord);
      szWord[nWord] = 0;
      SetDlgItemText(hDlg, IDC_IN_EDIT, szWord);
      SendDlgItemMessage(hDlg, IDC_IN_EDIT, EM_LIMITTEXT, (WPARAM)(cchMax - 1), 0);
      // Selects the whole text, so that typing replaces the suggested word.
      SendDlgItemMessage(hDlg, IDC_IN_EDIT, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
      EnableWindow(GetDlgItem(hDlg, IDOK), GetWindowTextLength(GetDlgItem(hDlg, IDC_IN_EDIT)) > 0);
      SetFocus(GetDlgItem(hDlg, IDC_IN_EDIT));
      return FALSE;
    }
    case WM_COMMAND:
      switch (wParam) {
        case IDC_IN_EDIT:
          if (HIWORD(lParam) == EN_CHANGE)
            EnableWindow(GetDlgItem(hDlg, IDOK), GetWindowTextLength(GetDlgItem(hDlg, IDC_IN_EDIT)) > 0);
          return 0;
        case IDOK: {
          INPUTREC* lpIn = lpInputRec;
          if (lpIn && lpIn->lpszAnswer) {
            char sz[256];
            int cchMax = lpIn->cchMax ? lpIn->cchMax : 80;
            // The local buffer caps the answer at 255 characters, even when cchMax is larger.
            if (cchMax > (int)sizeof sz) cchMax = (int)sizeof sz;
            GetDlgItemText(hDlg, IDC_IN_EDIT, sz, cchMax);
            int n = 0;
            // Line breaks are dropped, so an answer copied from a message stays on one line: "ab",
            // a line break and "cd" become "abcd". The result can only get shorter, so lpszAnswer
            // needs room for cchMax characters at most.
            for (int i = 0; sz[i]; i++)
              if (sz[i] != '\r' && sz[i] != '\n') lpIn->lpszAnswer[n++] = sz[i];
            lpIn->lpszAnswer[n] = 0;
          }
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        default:
          return 0;
      }
    default:
      return DefPattern(&fInDefInput, hDlg, uMsg, wParam, lParam);
  }
}

BOOL CALLBACK InputDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return PatternDlgProc(&fInDefInput, InputHandler, hDlg, uMsg, wParam, lParam);
}

// Only 1, the value OK ends with, counts as an answer; a cancel or a dialog that could not be
// opened gives FALSE.
BOOL TemplateInputDialog(HWND hwndOwner, INPUTREC* lpInput) {
  return RunProgramDialog(hwndOwner, IDD_INPUT, InputDlgProc, (LPARAM)lpInput) == 1;
}

// Connects the templates' questions to these dialogs. The file hook is copied by value, so
// lpfnScriptFileDialog must be set before this call; if it is null, lpfnTemplateFile keeps its old
// value.
void InstallScriptTemplateQuestions(void) {
  lpfnTemplateInput = TemplateInputDialog;
  if (lpfnScriptFileDialog) lpfnTemplateFile = lpfnScriptFileDialog;
}
