// The folder picker: a small tree of a folder's ancestors, itself and its subfolders,
// a drive list, and an edit field with the folder typed or picked.
#include "shell/changedir.h"

#include <tvdm.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "msgbase/texts.h"
#include "res/settings.h"
#include "views/basedlg.h"
#include "shell/shell.h"

namespace {

// Browses folders by really moving the process's current drive and folder, then reading them back
// to refill the tree and edit field. ChangeDirInit saves the starting place and EndChangeDir
// returns to it on both OK and Cancel. The answer is the edit field's text, copied to the caller's
// record by Ok. A hidden list box takes the raw LB_DIR listings, which the fill functions turn
// into rows whose item data tells the drawing and opening code what each row is. One shared state
// serves the dialog, so only one may be open at a time.
constexpr UINT kHelpContext = 292;
// Pixels of exactly this colour are left out by DrawSeeThrough.
constexpr COLORREF kSeeThrough = RGB(0, 0, 255);

struct CHANGEDIRDLG {
  LPCHANGEDIRREC lpRec;
  int nDrive;  // the drive and folder current when the dialog opened
  char szCwd[_MAX_PATH];
  BOOL fTreeFocused;
  // Indexed directly by drive type, so slots 0 and 1 stay empty.
  HBITMAP ahDrive[7];   // by drive type (2-6)
  HBITMAP ahFolder[3];  // closed subfolder, open ancestor, open current
  int cyRow;
};
// Null until ChangeDirInit runs and again after WM_DESTROY. Owner-draw messages can come outside
// that span, WM_MEASUREITEM even before WM_INITDIALOG, which is why the drawing code tests it.
CHANGEDIRDLG* lpState;
// Given to both BaseDlgDefault and BaseDlgProc, which must share the same flag.
BOOL fInDefChangeDir;

LRESULT DefChangeDir(HWND h, UINT m, WPARAM w, LPARAM l) { return BaseDlgDefault<&fInDefChangeDir>(h, m, w, l); }

HWND Tree(HWND hDlg) { return GetDlgItem(hDlg, IDC_CD_TREE); }
HWND Drives(HWND hDlg) { return GetDlgItem(hDlg, IDC_CD_DRIVES); }
HWND Hidden(HWND hDlg) { return GetDlgItem(hDlg, IDC_CD_HIDDEN); }

// The caller names the two messages, so this reads list boxes and combo boxes alike. A bad index,
// or a text over 300 characters, gives an empty string.
std::string ListText(HWND h, int i, UINT uGetLen, UINT uGet) {
  LRESULT n = SendMessage(h, uGetLen, WPARAM(i), 0);
  if (n < 0 || n > 300) return "";
  std::string s(size_t(n) + 1, '\0');
  SendMessage(h, uGet, WPARAM(i), LPARAM(s.data()));
  // The length message may report more than the text really has, so the string is cut at its
  // terminator.
  s.resize(strnlen(s.c_str(), size_t(n)));
  return s;
}

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for negative values, which accented letters can be in a
  // signed char.
  for (char& c : s) c = char(tolower((unsigned char)c));
  return s;
}

// The current folder of the current drive, lower case.
std::string CurrentFolder() {
  char sz[_MAX_PATH] = {};
  // An empty result means that the folder could not be read; PickDrive takes it as a drive that is
  // not ready.
  if (!_getcwd(sz, sizeof sz)) return "";
  return Lower(sz);
}

// Handles are zeroed as they go, so the calls from EndChangeDir and then WM_DESTROY do not delete
// anything twice, and LoadBitmaps can load again if a row is drawn in between.
void DeleteBitmaps() {
  if (!lpState) return;
  for (HBITMAP& b : lpState->ahDrive)
    if (b) DeleteObject(b), b = 0;
  for (HBITMAP& b : lpState->ahFolder)
    if (b) DeleteObject(b), b = 0;
}

void LoadBitmaps() {
  // The first folder picture stands for the whole set: if it is there, the rest are not loaded
  // again.
  if (lpState->ahFolder[0]) return;
  // The resource numbers 2 to 6 are the drive types themselves; the folder pictures follow at 10
  // to 12.
  for (int t = 2; t <= 6; ++t) lpState->ahDrive[t] = LoadBitmap(hInst, MAKEINTRESOURCE(t));
  for (int i = 0; i < 3; ++i) lpState->ahFolder[i] = LoadBitmap(hInst, MAKEINTRESOURCE(10 + i));
}

// A picture whose pure blue shows what lies under it.
void DrawSeeThrough(HDC hdc, HBITMAP hbm, int x, int y) {
  if (!hbm) return;
  BITMAP bm{};
  GetObject(hbm, sizeof bm, &bm);
  HDC hdcPic = CreateCompatibleDC(hdc), hdcMask = CreateCompatibleDC(hdc);
  HBITMAP hMask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
  HGDIOBJ oldPic = SelectObject(hdcPic, hbm), oldMask = SelectObject(hdcMask, hMask);
  // When a colour bitmap is copied to a monochrome one, pixels matching the source's background
  // colour become 1 and the others 0. This sets which colour that is.
  SetBkColor(hdcPic, kSeeThrough);
  BitBlt(hdcMask, 0, 0, bm.bmWidth, bm.bmHeight, hdcPic, 0, 0, SRCCOPY);  // blue -> 1
  // The mask is expanded with these colours, 1 to white and 0 to black, so the AND below keeps or
  // clears whole pixels.
  COLORREF bk = SetBkColor(hdc, RGB(255, 255, 255)), tx = SetTextColor(hdc, RGB(0, 0, 0));
  // XOR, AND, XOR. Where the mask is 1, the second XOR undoes the first and the old pixel returns;
  // where it is 0, the AND clears the pixel and the last XOR leaves the picture.
  BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcPic, 0, 0, SRCINVERT);
  BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcMask, 0, 0, SRCAND);
  BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcPic, 0, 0, SRCINVERT);
  SetBkColor(hdc, bk);
  SetTextColor(hdc, tx);
  SelectObject(hdcPic, oldPic);
  SelectObject(hdcMask, oldMask);
  DeleteObject(hMask);
  DeleteDC(hdcPic);
  DeleteDC(hdcMask);
}

// The folder a tree row stands for.
std::string RowTarget(HWND hTree, int i) {
  std::string path(512, '\0');
  // The tree's window text holds the folder shown, put there by FillDirectoryTree; the rows hold
  // only single names.
  int n = GetWindowText(hTree, path.data(), int(path.size()));
  path.resize(size_t(n > 0 ? n : 0));
  DWORD data = DWORD(SendMessage(hTree, LB_GETITEMDATA, WPARAM(i), 0));
  WORD kind = HIWORD(data);
  std::string text = ListText(hTree, i, LB_GETTEXTLEN, LB_GETTEXT);
  if (i == 0) return text;  // the root: its text
  // A root such as "c:\" already ends in a backslash, so "dos" gives "c:\dos"; from "c:\dos" one
  // is added before the name.
  if (kind == CD_SUBFOLDER) return path + (path.size() > 3 || path.back() != '\\' ? "\\" : "") + text;
  // An ancestor: the path cut after that component.
  std::string out = ListText(hTree, 0, LB_GETTEXTLEN, LB_GETTEXT);
  // Joins rows 0 to i. With "c:\", "win" and "system" above the rest, row 1 gives "c:\win". This
  // needs the ancestors to be the first rows, in order.
  for (int r = 1; r <= i; ++r) {
    if (out.back() != '\\') out += '\\';
    out += ListText(hTree, r, LB_GETTEXTLEN, LB_GETTEXT);
  }
  return out;
}

void ShowFolder(HWND hDlg, const std::string& folder) {
  FillDirectoryTree(Tree(hDlg), Hidden(hDlg), folder.c_str());
  // Setting the text sends EN_CHANGE, through which the handler also brings the OK button up to
  // date.
  SetDlgItemText(hDlg, IDC_CD_EDIT, Lower(folder).c_str());
}

// A double click on a row, or OK while the tree has the focus.
BOOL OpenRow(HWND hDlg, int i) {
  HWND hTree = Tree(hDlg);
  if (i < 0) return FALSE;
  if (HIWORD(SendMessage(hTree, LB_GETITEMDATA, WPARAM(i), 0)) == CD_CURRENT) return TRUE;  // acts as OK
  std::string target = RowTarget(hTree, i);
  if (_chdir(target.c_str()) != 0) return FALSE;  // the dialog stays as it was
  ShowFolder(hDlg, CurrentFolder());
  return FALSE;
}

// Browsing changes the drive and folder of the whole process, so both are put back for the rest of
// the program.
void RestoreCwd() {
  if (!lpState) return;
  _chdrive(lpState->nDrive);
  _chdir(lpState->szCwd);
}

// OK and Cancel both leave through here. The restore needs lpState, so it has to come before
// WM_DESTROY clears that.
void EndChangeDir(HWND hDlg, int nResult) {
  DeleteBitmaps();
  RestoreCwd();
  EndDialog(hDlg, nResult);
}

// Takes what the edit field says, typed or picked, and not the tree's selection. The record's path
// changes only here, so Cancel leaves it as the caller set it.
void Ok(HWND hDlg) {
  char sz[144] = {};
  GetDlgItemText(hDlg, IDC_CD_EDIT, sz, sizeof sz);
  if (lpState && lpState->lpRec) lstrcpyn(lpState->lpRec->szPath, sz, sizeof lpState->lpRec->szPath);
  EndChangeDir(hDlg, 1);
}

void PickDrive(HWND hDlg) {
  HWND hCombo = Drives(hDlg);
  LRESULT i = SendMessage(hCombo, CB_GETCURSEL, 0, 0);
  if (i < 0) return;
  // Item data counts drives from 0 for a, while _chdrive and _getdrive count from 1, so c is
  // stored as 2 and passed as 3.
  int nDrive = LOWORD(SendMessage(hCombo, CB_GETITEMDATA, WPARAM(i), 0)) + 1;
  int nBefore = _getdrive();
  std::string folder;
  if (_chdrive(nDrive) == 0) folder = CurrentFolder();
  // Empty if the drive could not be selected or its folder could not be read.
  if (folder.empty()) {
    // Not ready: back to the drive before, and its row.
    _chdrive(nBefore);
    // The combo box already shows the drive just picked, so the row of the drive still in use is
    // looked up and selected again.
    int n = int(SendMessage(hCombo, CB_GETCOUNT, 0, 0));
    for (int r = 0; r < n; ++r)
      if (LOWORD(SendMessage(hCombo, CB_GETITEMDATA, WPARAM(r), 0)) + 1 == nBefore)
        SendMessage(hCombo, CB_SETCURSEL, WPARAM(r), 0);
    return;
  }
  ShowFolder(hDlg, folder);
  // FillDirectoryTree scrolls to just above the current folder; after a change of drive the list
  // starts from the root instead.
  SendMessage(Tree(hDlg), LB_SETTOPINDEX, 0, 0);
}

LRESULT ChangeDirInit(HWND hDlg, LPARAM lParam) {
  // Static, so it outlives this call for the later messages; it is cleared at each opening.
  static CHANGEDIRDLG state;
  state = CHANGEDIRDLG{};
  lpState = &state;
  state.lpRec = reinterpret_cast<LPCHANGEDIRREC>(lParam);
  // Saved before any browsing, for RestoreCwd.
  state.nDrive = _getdrive();
  if (!_getcwd(state.szCwd, sizeof state.szCwd)) state.szCwd[0] = 0;
  std::string shown;
  if (state.lpRec) {
    // The record comes from other modules too: every field is read within its size.
    char title[41], prompt[41], path[145];
    // lstrcpyn counts the terminator, so a title or prompt keeps at most 39 characters and the
    // path 143, the same limit the edit field gets below.
    lstrcpyn(title, state.lpRec->szTitle, sizeof title - 1);
    lstrcpyn(prompt, state.lpRec->szPrompt, sizeof prompt - 1);
    lstrcpyn(path, state.lpRec->szPath, sizeof path - 1);
    if (*title) SetWindowText(hDlg, title);
    if (*prompt) SetDlgItemText(hDlg, IDC_CD_PROMPT, prompt);
    // Only a path from the record fills the edit field. Without one, the tree shows the current
    // folder and the field keeps its own text, so OK may start disabled.
    if (*path) {
      shown = path;
      SetDlgItemText(hDlg, IDC_CD_EDIT, path);
    }
  }
  if (shown.empty()) shown = CurrentFolder();
  SendDlgItemMessage(hDlg, IDC_CD_EDIT, EM_LIMITTEXT, 143, 0);
  FillDriveList(Drives(hDlg), Hidden(hDlg));
  FillDirectoryTree(Tree(hDlg), Hidden(hDlg), shown.c_str());
  EnableWindow(GetDlgItem(hDlg, IDOK), GetWindowTextLength(GetDlgItem(hDlg, IDC_CD_EDIT)) > 0);
  return 1;
}

// A row is as high as the font or the closed folder picture, whichever is taller. Before lpState
// is set no picture can be loaded, and the font alone decides.
LRESULT MeasureRow(HWND hDlg, MEASUREITEMSTRUCT FAR* mis) {
  if (lpState) LoadBitmaps();
  HDC hdc = GetDC(hDlg);
  HGDIOBJ old = SelectObject(hdc, HFONT(SendMessage(hDlg, WM_GETFONT, 0, 0)));
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  SelectObject(hdc, old);
  ReleaseDC(hDlg, hdc);
  int cy = tm.tmHeight;
  BITMAP bm{};
  if (lpState && lpState->ahFolder[0] && GetObject(lpState->ahFolder[0], sizeof bm, &bm) && bm.bmHeight > cy)
    cy = bm.bmHeight;
  mis->itemHeight = UINT(cy);
  return 1;
}

LRESULT DrawRow(const DRAWITEMSTRUCT FAR* dis) {
  // An item number of -1 comes for an empty list, which has no row to draw.
  if (dis->itemID == UINT(-1)) return 1;
  if (lpState) LoadBitmaps();
  BOOL fSel = (dis->itemState & ODS_SELECTED) != 0;
  HDC hdc = dis->hDC;
  RECT rc = dis->rcItem;
  // A mere change of focus skips this block, so the row is not painted again for it.
  if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    HBRUSH hbr = CreateSolidBrush(GetSysColor(fSel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(hdc, &rc, hbr);
    DeleteObject(hbr);
    BOOL fCombo = dis->CtlType == ODT_COMBOBOX;
    // The tree and the drive list share this function; the control type chooses the messages and
    // how the item data is read.
    std::string text = fCombo ? ListText(dis->hwndItem, int(dis->itemID), CB_GETLBTEXTLEN, CB_GETLBTEXT)
                              : ListText(dis->hwndItem, int(dis->itemID), LB_GETTEXTLEN, LB_GETTEXT);
    DWORD data = DWORD(dis->itemData);
    HBITMAP hbm = 0;
    int x = rc.left;
    if (fCombo) {
      UINT t = HIWORD(data);
      // The range test keeps the index within the array; other types get no picture.
      if (lpState && t >= 2 && t <= 6) hbm = lpState->ahDrive[t];
      x += 2;
    } else {
      WORD kind = HIWORD(data);
      if (lpState) hbm = lpState->ahFolder[kind == CD_SUBFOLDER ? 0 : kind == CD_ANCESTOR ? 1 : 2];
      // Each level indents by 4 pixels: the root at depth 0 starts 4 in, a folder at depth 2
      // starts 12 in.
      x += (LOWORD(data) + 1) * 4;
    }
    int cx = 0;
    if (hbm) {
      BITMAP bm{};
      GetObject(hbm, sizeof bm, &bm);
      // Centred in the row: a picture 12 high in a row of 16 starts 2 pixels down.
      DrawSeeThrough(hdc, hbm, x, rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2);
      cx = bm.bmWidth;
    }
    RECT tr{x + cx + 4, rc.top, rc.right, rc.bottom};
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(fSel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawText(hdc, text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (dis->itemState & ODS_FOCUS) DrawFocusRect(hdc, &rc);
  return 1;
}

// Maps a control to its help text number, with 0 for a control that has none. The handler returns
// it as the message's result.
LRESULT HelpText(int id) {
  switch (id) {
    case IDOK:
      return 7919;
    case IDCANCEL:
      return 7108;
    case IDC_HELPBUTTON:
      return 7451;
    case IDC_CD_EDIT:
      return 7920;
    case IDC_CD_TREE:
      return 7918;
    case IDC_CD_DRIVES:
      return 7452;
    default:
      return 0;
  }
}

LRESULT ChangeDirHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return ChangeDirInit(hDlg, lParam);
    case WM_MEASUREITEM:
      return MeasureRow(hDlg, reinterpret_cast<MEASUREITEMSTRUCT FAR*>(lParam));
    case WM_DRAWITEM:
      return DrawRow(reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam));
    case WM_COMMAND:
      switch (WORD(wParam)) {
        case IDC_CD_TREE:
          // The notification code is read from the high word of lParam and the control number from
          // wParam, the 16-bit packing of WM_COMMAND.
          switch (HIWORD(lParam)) {
            case LBN_DBLCLK:
              if (OpenRow(hDlg, int(SendMessage(Tree(hDlg), LB_GETCURSEL, 0, 0)))) Ok(hDlg);
              break;
            case LBN_SETFOCUS:
              // Lets IDOK tell its two uses apart. Enter in the tree opens the selected row, while
              // a click on the button first takes the focus away and so accepts the edit field.
              if (lpState) lpState->fTreeFocused = TRUE;
              break;
            case LBN_KILLFOCUS:
              if (lpState) lpState->fTreeFocused = FALSE;
              break;
          }
          return 0;
        case IDC_CD_DRIVES:
          if (HIWORD(lParam) == CBN_SELCHANGE) PickDrive(hDlg);
          return 0;
        case IDC_CD_EDIT:
          if (HIWORD(lParam) == EN_CHANGE)
            EnableWindow(GetDlgItem(hDlg, IDOK), GetWindowTextLength(GetDlgItem(hDlg, IDC_CD_EDIT)) > 0);
          return 0;
        case IDOK:
          if (lpState && lpState->fTreeFocused) {
            if (OpenRow(hDlg, int(SendMessage(Tree(hDlg), LB_GETCURSEL, 0, 0)))) Ok(hDlg);
          } else {
            Ok(hDlg);
          }
          return 0;
        case IDCANCEL:
          EndChangeDir(hDlg, 0);
          return 0;
        case IDC_HELPBUTTON:
          // Posted, so the button's own message is finished before help opens.
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return DefChangeDir(hDlg, uMsg, wParam, lParam);
    case WM_TVDMHELPID:
      return HelpText(int(wParam));
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpContext);
      return 0;
    case WM_DESTROY:
      // Also covers a dialog destroyed without EndChangeDir. Afterwards lpState is null, so late
      // draw messages do not load the bitmaps again.
      DeleteBitmaps();
      lpState = nullptr;
      return DefChangeDir(hDlg, uMsg, wParam, lParam);
    default:
      return DefChangeDir(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

UINT DriveType(LPCSTR row) {
  // Anything that does not start with a letter gives 0, which FillDriveList leaves out.
  if (!row || !isalpha((unsigned char)row[0])) return 0;
  int n = tolower((unsigned char)row[0]) - 'a';
  UINT t = GetDriveType(n);
  // Under Windows NT the plain type is returned at once, and the DOS calls below are not made.
  if (GetWinFlags() & WF_WINNT) return t;
  // A CD-ROM drive can be reported as fixed or remote, so both are checked. The count comes first,
  // so single drives are asked about only when there is a CD-ROM at all.
  if ((t == DRIVE_FIXED || t == DRIVE_REMOTE) && DosCdromDriveCount() && DosIsCdromDrive(UINT(n))) return CD_CDROM;
  if (t == DRIVE_FIXED) {
    BYTE boot[512] = {};
    // Counts as a RAM disk only if the sector can be read and both bytes match; a failed read
    // leaves the drive as fixed.
    if (DosAbsoluteRead(n, 0, 1, boot) == 0 && boot[21] == 0xF8 && boot[16] == 1) return CD_RAMDISK;
  }
  return t;
}

// Each row carries the drive number from 0 in its low word and the type in its high word, for
// PickDrive and DrawRow.
void FillDriveList(HWND hCombo, HWND hHidden) {
  SendMessage(hCombo, CB_RESETCONTENT, 0, 0);
  SendMessage(hHidden, LB_RESETCONTENT, 0, 0);
  SendMessage(hHidden, LB_DIR, DDL_DRIVES | DDL_EXCLUSIVE, LPARAM("*.*"));
  int nCurrent = _getdrive() - 1;
  int n = int(SendMessage(hHidden, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::string r = ListText(hHidden, i, LB_GETTEXTLEN, LB_GETTEXT);  // "[-c-]"
    if (r.size() < 4 || r[0] != '[' || r[1] != '-') continue;
    char letter = char(tolower((unsigned char)r[2]));
    char drive[4] = {letter, ':', 0, 0};
    UINT t = DriveType(drive);
    // Types 0 and 1 stand for a drive that is unknown or not there.
    if (t <= 1) continue;
    std::string row = std::string(1, letter) + ":  ";
    // Labels are read only from fixed and RAM disks, so an empty floppy or CD-ROM drive is not
    // searched here.
    if (t == CD_FIXED || t == CD_RAMDISK) {
      char pattern[8] = {letter, ':', '\\', '*', '.', '*', 0};
      struct find_t f;
      if (_dos_findfirst(pattern, _A_VOLID, &f) == 0 && (f.attrib & _A_VOLID)) {
        std::string label;
        for (const char* p = f.name; *p; ++p)
          if (*p != '.') label += char(tolower((unsigned char)*p));
        row += label;
      }
    } else if (t == CD_NETWORK) {
      char local[3] = {char(toupper((unsigned char)letter)), ':', 0}, remote[128] = {};
      UINT cb = sizeof remote;
      if (WNetGetConnection(local, remote, &cb) == WN_SUCCESS) row += Lower(remote);
    }
    // The row's data goes to the index returned, which is right even if the combo box sorts its
    // rows.
    LRESULT at = SendMessage(hCombo, CB_ADDSTRING, 0, LPARAM(row.c_str()));
    if (at < 0) continue;
    int nDrive = letter - 'a';
    SendMessage(hCombo, CB_SETITEMDATA, WPARAM(at), MAKELPARAM(nDrive, t));
    if (nDrive == nCurrent) SendMessage(hCombo, CB_SETCURSEL, WPARAM(at), 0);
  }
}

// Lists the path's components first, then its subfolders. RowTarget uses row numbers as depths, so
// the list box must keep the order of adding. A null path counts as empty.
void FillDirectoryTree(HWND hTree, HWND hHidden, LPCSTR lpszPath) {
  std::string path = Lower(lpszPath ? lpszPath : "");
  // Drops a closing backslash, except from a root such as "c:\", where it is part of the name.
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  // RowTarget reads the path back from here.
  SetWindowText(hTree, path.c_str());
  // Drawing is held off while the rows change and turned on again at the end, which avoids
  // flicker.
  SendMessage(hTree, WM_SETREDRAW, FALSE, 0);
  SendMessage(hTree, LB_RESETCONTENT, 0, 0);
  SendMessage(hHidden, LB_RESETCONTENT, 0, 0);
  // The components: the root ("c:\"), then each folder name.
  std::vector<std::string> parts;
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') {
    parts.push_back(path.substr(0, 2) + "\\");
    // "c:\win\system" gives "c:\" and goes on at 3, giving "win" and "system"; "c:win" has no
    // backslash to skip and goes on at 2.
    start = path.size() > 2 && path[2] == '\\' ? 3 : 2;
  }
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    // Doubled backslashes leave an empty piece, which is skipped.
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  int nCurrent = int(parts.size()) - 1;
  for (int i = 0; i <= nCurrent; ++i) {
    LRESULT at = SendMessage(hTree, LB_ADDSTRING, 0, LPARAM(parts[size_t(i)].c_str()));
    // The low word is the depth, for the indent; the high word is the kind, with the last
    // component as the current folder.
    SendMessage(hTree, LB_SETITEMDATA, WPARAM(at), MAKELPARAM(i, i == nCurrent ? CD_CURRENT : CD_ANCESTOR));
  }
  std::string pattern = path + (path.size() && path.back() == '\\' ? "" : "\\") + "*.*";
  SendMessage(hHidden, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, LPARAM(pattern.c_str()));
  int n = int(SendMessage(hHidden, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::string r = ListText(hHidden, i, LB_GETTEXTLEN, LB_GETTEXT);  // "[name]"
    // Folders are listed as "[name]"; entries starting with "[-" have the form of drives and are
    // passed over.
    if (r.size() < 3 || r.front() != '[' || r.back() != ']' || r[1] == '-') continue;
    std::string name = Lower(r.substr(1, r.size() - 2));
    // Leaves out "." and "..", and with them every other name that starts with a dot.
    if (name.empty() || name[0] == '.') continue;
    LRESULT at = SendMessage(hTree, LB_ADDSTRING, 0, LPARAM(name.c_str()));
    SendMessage(hTree, LB_SETITEMDATA, WPARAM(at), MAKELPARAM(nCurrent + 1, CD_SUBFOLDER));
  }
  SendMessage(hTree, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hTree, nullptr, TRUE);
  // Scrolls so that the parent is the top row, with the current folder selected right below it.
  if (nCurrent > 0) SendMessage(hTree, LB_SETTOPINDEX, WPARAM(nCurrent - 1), 0);
  if (nCurrent >= 0) SendMessage(hTree, LB_SETCURSEL, WPARAM(nCurrent), 0);
}

BOOL CALLBACK ChangeDirDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<ChangeDirHandler, &fInDefChangeDir>(hDlg, msg, wParam, lParam);
}

extern "C" int WINAPI CHANGEDIRECTORY(LPCHANGEDIRREC lpRec) {
  if (!lpRec) return 0;
  // A missing or dead owner window is replaced by the program's frame, so the dialog still has an
  // owner.
  HWND hwndOwner = lpRec->hwndOwner && IsWindow(lpRec->hwndOwner) ? lpRec->hwndOwner : hwndFrame;
  int r = ShellDialog(hwndOwner, IDD_CHANGEDIR, ChangeDirDlgProc, LPARAM(lpRec));
  // A dialog that failed to open gives a negative value, returned as 0 like Cancel; a null record
  // gives 0 too. Only OK gives 1.
  return r > 0 ? r : 0;
}
