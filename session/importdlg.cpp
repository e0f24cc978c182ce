// The Import dialog: the two scratchpad readers and the filter libraries, the
// scratchpad-name dialogs, and the run of the chosen import.
#include "session/importdlg.h"

#include <commdlg.h>
#include <tvdm.h>

#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/texts.h"
#include "res/connect.h"
#include "res/import.h"
#include "shell/controls/controls.h"
#include "session/scratchpad.h"
#include "session/scriptlist.h"
#include "session/upcalls.h"

#include <stdio.h>
#include <string.h>

namespace {

const char szScratchpadRow[] = "Vab Scratchpad\tASCII.CNV";
const char szUsenetRow[] = "Usenet Scratchpad\tUSENET.CNV";
const UINT kTabStop = 1000;
BOOL fImportRunning;

typedef ADDONINFO FAR*(WINAPI* ADDONVERSIONPROC)(void);
typedef int(WINAPI* IMPORTPROC)(HWND);

// Goes through void (*)(void), the generic function pointer type. Nothing checks the signature: T
// must match the export's parameters and calling convention.
template <typename T>
T ProcAs(FARPROC fp) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(fp));
}

// Returns a pointer into path, not a copy: "C:\TIVOR\A.CNV" gives "A.CNV", and a path that ends in
// a separator gives an empty string.
LPCSTR BaseName(LPCSTR path) {
  LPCSTR p = path;
  for (LPCSTR q = path; *q; ++q)
    if (*q == '\\' || *q == '/' || *q == ':') p = q + 1;
  return p;
}

HINSTANCE ProgramInstance() { return HINSTANCE(GetModuleHandle("TIVOR")); }

// lpszFormat must hold exactly one %s, which receives the path. Text beyond 399 characters is cut.
void Refuse(HWND hwndOwner, int nHelp, LPCSTR lpszFormat, LPCSTR lpszPath) {
  char text[400];
  snprintf(text, sizeof text, lpszFormat, lpszPath);
  ShowMessageBox(hwndOwner, nHelp, text, MB_OK | MB_ICONEXCLAMATION);
}

LPSTR lpszChosen;  // the caller's buffer while dialog 6345 is open

// Maps a control id to its help string id; a control without a pair gives 0.
UINT HelpId(const UINT (*aPairs)[2], size_t c, WPARAM wId) {
  for (size_t i = 0; i < c; ++i)
    if (aPairs[i][0] == wId) return aPairs[i][1];
  return 0;
}

}  // namespace

// Loads the library, asks its AddonVersion export which program version it needs, and copies out
// its description. Each refusal shows its own message and leaves lpszDescription untouched. Once
// the load has succeeded, every way out releases the library again.
BOOL CheckImportLibrary(HWND hwndOwner, LPSTR lpszDescription, size_t cbDescription, LPCSTR lpszPath) {
  if (lstrcmpi(BaseName(lpszPath), "BILLING.DLL") == 0) {
    Refuse(hwndOwner, 460, "%s\n\nThis addon is not compatible with Tivor 1.12. Please upgrade to the latest version.",
           lpszPath);
    return FALSE;
  }
  // The path may be a host path (a program outside every drive), which OpenFile
  // does not take: the loader's own answer tells a missing file.
  HINSTANCE h = LoadLibrary(lpszPath);
  // LoadLibrary reports failure as a value below 32; 2 is file not found and 3 is path not found.
  if (h == HINSTANCE(2) || h == HINSTANCE(3)) {
    Refuse(hwndOwner, 460, "%s\n\nUtility file not found", lpszPath);
    return FALSE;
  }
  if (h < HINSTANCE(32)) {
    Refuse(hwndOwner, 461, "%s\n\nCan't load utility file", lpszPath);
    return FALSE;
  }
  FARPROC fp = GetProcAddress(h, "AddonVersion");
  if (!fp) {
    FreeLibrary(h);
    Refuse(hwndOwner, 461, "%s\n\nUtility file is not compatible with this version of Tivor", lpszPath);
    return FALSE;
  }
  const ADDONINFO FAR* info = ProcAs<ADDONVERSIONPROC>(fp)();
  // The major version is in bits 16 to 23 and the minor in the low word, whose high byte is the
  // part shown to the user: 0x00010C00 reads as 1.12. A lower major passes whatever its minor;
  // with equal majors the whole low word is compared.
  DWORD r = info ? info->dwReqVersion : 0xFFFFFFFFUL, v = IMPORT_TIVOR_VERSION;
  BYTE rMajor = BYTE(r >> 16), vMajor = BYTE(v >> 16);
  if (!info || !(rMajor < vMajor || (rMajor == vMajor && LOWORD(r) <= LOWORD(v)))) {
    FreeLibrary(h);
    char version[40];
    snprintf(version, sizeof version, "%u.%02u", unsigned(rMajor), unsigned(BYTE(r >> 8)));
    char text[400];
    snprintf(text, sizeof text, "%s\n\nUtility file requires Tivor %s or later", lpszPath, version);
    ShowMessageBox(hwndOwner, 461, text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // info belongs to the library, so the description has to be copied before FreeLibrary.
  lstrcpyn(lpszDescription, info->szDescription, int(cbDescription));
  FreeLibrary(h);
  return TRUE;
}

namespace {

// The folder of a file name, DOS ("C:\TIVOR") or host ("/opt/tivor"), without a
// trailing separator.
void FolderOf(LPSTR lpszPath) {
  LPSTR cut = nullptr;
  for (LPSTR p = lpszPath; *p; ++p)
    if (*p == '\\' || *p == '/') cut = p;
  // A root keeps its separator, since "C:" alone would mean the current directory of that drive:
  // "C:\A.EXE" becomes "C:\", while "C:\TIVOR\A.EXE" becomes "C:\TIVOR". A name without a
  // separator is left as it is.
  if (cut) *(cut == lpszPath || (cut == lpszPath + 2 && lpszPath[1] == ':') ? cut + 1 : cut) = 0;
}

// Filters are code: they load only from the program's own folder, and not at all
// when that is where downloads go.
BOOL FiltersMayLoad() {
  char szProgram[PATH_MAX_DOS] = {}, szDownload[PATH_MAX_DOS] = {};
  // If the program's own folder can't be determined, no filter loads.
  if (!GetModuleFileName(ProgramInstance(), szProgram, sizeof szProgram)) return FALSE;
  FolderOf(szProgram);
  if (SessionHost.lpfnGetDownloadDir) SessionHost.lpfnGetDownloadDir(szDownload, sizeof szDownload);
  if (!szDownload[0] || szProgram[0] == '/') return TRUE;  // no drive path names a host folder
  char szFull[PATH_MAX_DOS];
  // Brings a relative or dotted download path into full form, so that it can be compared with the
  // program folder as text. If that fails, the path is compared as it was given.
  if (_fullpath(szFull, szDownload, sizeof szFull)) lstrcpyn(szDownload, szFull, sizeof szDownload);
  // Trailing backslashes go, but the first three characters stay, so "D:\DL\" becomes "D:\DL" and
  // "C:\" keeps the form that FolderOf gives a root.
  size_t n = strlen(szDownload);
  while (n > 3 && szDownload[n - 1] == '\\') szDownload[--n] = 0;
  if (lstrcmpi(szDownload, szProgram) != 0) return TRUE;
  AddEventLogLine(LOG_WARNING | LOG_DISKIO, "Import filters not loaded from the download directory %s", szProgram);
  return FALSE;
}

// Enumeration callback that adds one row per usable filter. Files that don't load or have no
// Import export are passed over silently; one that has Import but fails CheckImportLibrary brings
// up that function's message. It returns TRUE in every case, so one bad file doesn't end the
// listing.
BOOL CALLBACK AddFilterRow(LPCSTR lpszName, LPCSTR lpszPath, LPARAM lParam) {
  HWND hDlg = HWND(lParam);
  HINSTANCE h = LoadLibrary(lpszPath);
  if (h < HINSTANCE(32)) return TRUE;
  BOOL fImport = GetProcAddress(h, "Import") != nullptr;
  // This load only looked for the export; CheckImportLibrary loads the file again for itself.
  FreeLibrary(h);
  if (!fImport) return TRUE;
  char description[120];
  if (!CheckImportLibrary(hDlg, description, sizeof description, lpszPath)) return TRUE;
  char row[140];
  // The file name after the tab is what ImportDlgProc reads back as the choice, so it must not be
  // cut. The longest description (119), the tab, an 8.3 name (12) and the terminator take 133 of
  // the 140 bytes.
  snprintf(row, sizeof row, "%s\t%s", description, lpszName);
  SendDlgItemMessage(hDlg, IDC_IMP_LIST, LB_ADDSTRING, 0, LPARAM(row));
  return TRUE;
}

// Search state passed through lParam to FindFilter. lpszName is borrowed from the caller; szPath
// stays empty when nothing matches.
struct FILTERFIND {
  LPCSTR lpszName;
  char szPath[PATH_MAX_DOS];
};

// Compares without regard to case and returns FALSE on the first match, with the full path stored.
BOOL CALLBACK FindFilter(LPCSTR lpszName, LPCSTR lpszPath, LPARAM lParam) {
  FILTERFIND* lpFind = reinterpret_cast<FILTERFIND*>(lParam);
  if (lstrcmpi(lpszName, lpFind->lpszName) != 0) return TRUE;
  lstrcpyn(lpFind->szPath, lpszPath, sizeof lpFind->szPath);
  return FALSE;
}

}  // namespace

// The two built-in readers are listed even when FiltersMayLoad turns the filter files away.
void FillImportList(HWND hDlg) {
  HWND hList = GetDlgItem(hDlg, IDC_IMP_LIST);
  SendMessage(hList, LB_ADDSTRING, 0, LPARAM(szScratchpadRow));
  SendMessage(hList, LB_ADDSTRING, 0, LPARAM(szUsenetRow));
  if (FiltersMayLoad()) EnumModuleFolder(ProgramInstance(), "*.CNV", AddFilterRow, LPARAM(hDlg));
  // The message wants a pointer to int. List box tab stops count in quarters of an average
  // character width, so 1000 puts the file name about 250 characters to the right, out of view in
  // a narrower list.
  int stop = kTabStop;
  SendMessage(hList, LB_SETTABSTOPS, 1, LPARAM(&stop));
}

// lParam of WM_INITDIALOG is the caller's buffer for the chosen file name. The dialog ends with 1
// on OK or a double-click and with 0 on Cancel.
BOOL CALLBACK ImportDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  static const UINT aHelp[][2] = {{IDOK, IDS_IMP_HELPOK},
                                  {IDCANCEL, IDS_IMP_HELPCANCEL},
                                  {IDC_IMP_HELP, IDS_IMP_HELPHELP},
                                  {IDC_IMP_LIST, IDS_IMP_HELPLIST}};
  switch (uMsg) {
    case WM_INITDIALOG: {
      FillImportList(hDlg);
      HWND hList = GetDlgItem(hDlg, IDC_IMP_LIST);
      if (SendMessage(hList, LB_GETCOUNT, 0, 0) > 0) {
        SendMessage(hList, LB_SETCURSEL, 0, 0);
        lpszChosen = reinterpret_cast<LPSTR>(lParam);
      } else {
        char text[80];
        LoadString(ProgramInstance(), IDS_IMP_NOLIBRARIES, text, sizeof text);
        ShowMessageBox(hDlg, HELP_NOLIBRARIES, text, MB_OK | MB_ICONEXCLAMATION);
        EndDialog(hDlg, 0);
      }
      return TRUE;
    }
    case WM_TVDMHELPID:
      return HelpId(aHelp, sizeof aHelp / sizeof aHelp[0], wParam);
    case WM_TVDMHELP:
      OpenProgramHelp(hDlg, HELP_IMPORT);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_IMP_LIST:
          // The notification code is taken from the high word of lParam, the 16-bit Windows
          // packing. Only a double-click goes on into the OK case.
          if (HIWORD(lParam) != LBN_DBLCLK) return FALSE;
          [[fallthrough]];
        case IDOK: {
          HWND hList = GetDlgItem(hDlg, IDC_IMP_LIST);
          LRESULT sel = SendMessage(hList, LB_GETCURSEL, 0, 0);
          // Without a selection the dialog still ends with 1, but the buffer stays empty and
          // RunImport then starts nothing.
          if (sel != LB_ERR && lpszChosen) {
            char row[260] = {};
            // LB_GETTEXT takes no buffer size, so the length is checked first; below 260 leaves
            // room for the terminator.
            if (SendMessage(hList, LB_GETTEXTLEN, WPARAM(sel), 0) < LRESULT(sizeof row)) {
              SendMessage(hList, LB_GETTEXT, WPARAM(sel), LPARAM(row));
              const char* tab = strchr(row, '\t');
              // The 100 is the size of the buffer in RunImport; the two must change together. "Vab
              // Scratchpad\tASCII.CNV" yields "ASCII.CNV".
              if (tab) lstrcpyn(lpszChosen, tab + 1, 100);
            }
          }
          EndDialog(hDlg, 1);
          return TRUE;
        }
        case IDC_IMP_HELP:
          OpenProgramHelp(hDlg, HELP_IMPORT);
          return TRUE;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

namespace {

// Carries the edit text from ImportScratchpadDlgProc to ImportAskScratchpadName, because the
// control is gone once the modal dialog has ended.
char szScratchpadName[260];

// Start is available only while the name field holds text.
void EnableStart(HWND hDlg) {
  EnableWindow(GetDlgItem(hDlg, IDOK), GetWindowTextLength(GetDlgItem(hDlg, IDC_IMP_FILENAME)) > 0);
}

void BrowseScratchpad(HWND hDlg) {
  char dir[260], name[260], file[260];
  GetDlgItemText(hDlg, IDC_IMP_FILENAME, dir, sizeof dir);
  SplitPathName(dir, name, "");
  lstrcpyn(file, name, sizeof file);
  // Pairs of label and pattern, each ended by a NUL. The literal's own terminator supplies the
  // second NUL that closes the list.
  static const char szFilter[] = "Scratchpads (*.scr;*.dat;*.txt)\0*.scr;*.dat;*.txt\0All Files (*.*)\0*.*\0";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hDlg;
  ofn.lpstrFilter = szFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir;
  ofn.lpstrTitle = "Scratchpad File";
  // OFN_NOCHANGEDIR keeps browsing from moving the program's current directory, on which relative
  // names depend.
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  // On Cancel the name already in the field is kept.
  if (GetOpenFileName(&ofn)) SetDlgItemText(hDlg, IDC_IMP_FILENAME, file);
  HWND hEdit = GetDlgItem(hDlg, IDC_IMP_FILENAME);
  SetFocus(hEdit);
  // 16-bit form of EM_SETSEL, with start and end packed in lParam; 0 to -1 selects the whole text.
  SendMessage(hEdit, EM_SETSEL, 0, MAKELPARAM(0, -1));
}

}  // namespace

// Serves both the scratchpad and the Usenet template, which therefore need the same control ids.
// The name reaches the shared buffer only on OK.
BOOL CALLBACK ImportScratchpadDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  static const UINT aHelp[][2] = {{IDOK, IDS_IMP_HELPSTART},
                                  {IDCANCEL, IDS_IMP_HELPCANCEL},
                                  {IDC_IMP_BROWSE, IDS_IMP_HELPBROWSE},
                                  {IDC_IMP_FILENAME, IDS_IMP_HELPFILENAME}};
  switch (uMsg) {
    case WM_INITDIALOG:
      // Setting the text may not be relied on to update the button, so EnableStart follows
      // explicitly.
      SetDlgItemText(hDlg, IDC_IMP_FILENAME, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
      EnableStart(hDlg);
      return TRUE;
    case WM_TVDMHELPID:
      return HelpId(aHelp, sizeof aHelp / sizeof aHelp[0], wParam);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_IMP_FILENAME:
          if (HIWORD(lParam) == EN_CHANGE) EnableStart(hDlg);
          return TRUE;
        case IDOK:
          GetDlgItemText(hDlg, IDC_IMP_FILENAME, szScratchpadName, sizeof szScratchpadName);
          EndDialog(hDlg, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return TRUE;
        case IDC_IMP_BROWSE:
          BrowseScratchpad(hDlg);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// lpszName is both the proposed name and the result. It is unchanged on Cancel and also when the
// dialog can't be created, since any result but 1 returns FALSE.
BOOL ImportAskScratchpadName(HWND hwndParent, WORD fUsenet, LPSTR lpszName, size_t cbName) {
  int r = DialogBoxParam(ProgramInstance(), MAKEINTRESOURCE(fUsenet ? IDD_IMPORTUSENET : IDD_IMPORTSCRATCHPAD),
                         hwndParent, ImportScratchpadDlgProc, LPARAM(lpszName));
  if (r != 1) return FALSE;
  lstrcpyn(lpszName, szScratchpadName, int(cbName));
  return TRUE;
}

BOOL IsImportRunning() { return fImportRunning; }

// Runs one import at a time: a call made while another import is under way returns at once. The
// result is 1 on every path, so it doesn't tell whether something was imported.
int RunImport(HWND hwndParent) {
  if (fImportRunning) return 1;
  char chosen[100] = {};
  if (DialogBoxParam(ProgramInstance(), MAKEINTRESOURCE(IDD_IMPORT), hwndParent, ImportDlgProc, LPARAM(chosen)) == 0)
    return 1;
  fImportRunning = TRUE;
  // The built-in names are tested before the folder is searched, so a filter file called ASCII.CNV
  // or USENET.CNV would never be reached from here.
  if (lstrcmpi(chosen, "ASCII.CNV") == 0) {
    ReadScratchpad(hwndParent, nullptr, 0);
  } else if (lstrcmpi(chosen, "USENET.CNV") == 0) {
    ReadScratchpad(hwndParent, nullptr, 1);
  } else if (chosen[0] && FiltersMayLoad()) {
    // The chosen name is loaded from the program's folder by its full path, never
    // as a bare name that the current directory could answer.
    FILTERFIND find{chosen, {}};
    EnumModuleFolder(ProgramInstance(), "*.CNV", FindFilter, LPARAM(&find));
    // An empty path means the file was not found; the zero handle then fails the test below like a
    // load error.
    HINSTANCE h = find.szPath[0] ? LoadLibrary(find.szPath) : HINSTANCE(0);
    if (h >= HINSTANCE(32)) {
      // The library must stay loaded until Import returns, as its code is running; the return
      // value is ignored.
      if (FARPROC fp = GetProcAddress(h, "Import")) ProcAs<IMPORTPROC>(fp)(hwndParent);
      FreeLibrary(h);
    }
  }
  fImportRunning = FALSE;
  return 1;
}

// ---------------------------------------------------------------- reading progress

namespace {

// Set just before DefDlgProc is called and cleared by the dialog procedure when DefDlgProc calls
// back into it.
BOOL fInDefReading;

LRESULT DefReading(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  fInDefReading = TRUE;
  return DefDlgProc(hDlg, uMsg, wParam, lParam);
}

// TVDM's no-focus dialog, bound by ordinal; none without the library.
HWND CreateNoFocusDialog(HWND hwndParent, int nTemplate, DLGPROC lpfnDlg) {
  using CREATENOFOCUS = HWND(WINAPI*)(HINSTANCE, HWND, LPCSTR, DLGPROC, LPARAM, BOOL);
  // GetModuleHandle finds TVDM only if it is already loaded and takes no reference, so nothing has
  // to be freed.
  HMODULE hTvdm = GetModuleHandle("TVDM");
  FARPROC fp = hTvdm ? GetProcAddress(hTvdm, MAKEINTRESOURCE(9)) : nullptr;
  return fp ? ProcAs<CREATENOFOCUS>(fp)(ProgramInstance(), hwndParent, MAKEINTRESOURCE(nTemplate), lpfnDlg, 0, TRUE)
            : 0;
}

}  // namespace

BOOL CALLBACK ReadingScratchpadDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // DefDlgProc first offers the message to this same procedure. Returning FALSE on that nested
  // call lets the default handling proceed; without the flag the two would call each other
  // endlessly.
  if (fInDefReading) {
    fInDefReading = FALSE;
    return FALSE;
  }
  switch (uMsg) {
    case WM_INITDIALOG:
      spState.fStopRequested = 0;
      return TRUE;
    case WM_COMMAND:
      // Only records the request once the user confirms; the window stays open until
      // ScratchpadStatusDialog closes it.
      if (LOWORD(wParam) == IDCANCEL && ShowMessageBox(hDlg, HELP_ABORTREADING, "Are you sure you want to abort ?",
                                                       MB_YESNO | MB_ICONQUESTION) == IDYES)
        spState.fStopRequested = 1;
      SetWindowLong(hDlg, DWL_MSGRESULT, 0);
      return TRUE;
    default: {
      // The default handling is run here so that its result can be handed on through
      // DWL_MSGRESULT; the TRUE below only says that the message was dealt with.
      LRESULT r = DefReading(hDlg, uMsg, wParam, lParam);
      SetWindowLong(hDlg, DWL_MSGRESULT, LONG(r));
      return TRUE;
    }
  }
}

// Closing is harmless when no window exists, and the handle is cleared either way. Opening may
// leave it 0 when TVDM is absent, and ScratchpadStatusLabels then does nothing.
void ScratchpadStatusDialog(BOOL fOpen) {
  if (!fOpen) {
    if (hwndStatusDlg && IsWindow(hwndStatusDlg)) DestroyWindow(hwndStatusDlg);
    hwndStatusDlg = 0;
    return;
  }
  hwndStatusDlg = CreateNoFocusDialog(hwndFrame, IDD_READINGSCRATCHPAD, ReadingScratchpadDlgProc);
  if (!hwndStatusDlg) return;
  spState.fStopRequested = 0;
  SendDlgItemMessage(hwndStatusDlg, IDC_RS_GAUGE, GGM_SETSTYLE, 1, 0);
  SendDlgItemMessage(hwndStatusDlg, IDC_RS_GAUGE, GGM_SETPOS, 0, 0);
}

// Null strings blank their fields. lpszName2 is shown in mode 4 only.
void ScratchpadStatusLabels(WORD wMode, LPCSTR lpszLabel, LPCSTR lpszName, LPCSTR lpszName2) {
  if (!hwndStatusDlg || !IsWindow(hwndStatusDlg)) return;
  SetDlgItemText(hwndStatusDlg, IDC_RS_LABEL1, lpszLabel ? lpszLabel : "");
  SetDlgItemText(hwndStatusDlg, IDC_RS_NAME1, lpszName ? lpszName : "");
  // The second row is the topic of a conference and topic pair, else empty.
  SetDlgItemText(hwndStatusDlg, IDC_RS_LABEL2, wMode == 4 ? "Topic:" : "");
  SetDlgItemText(hwndStatusDlg, IDC_RS_NAME2, wMode == 4 && lpszName2 ? lpszName2 : "");
}
