/*
 * Runs three nested dialogs and the work behind them: one edits the five directory paths, a second
 * opened from it lists the extension rows, and a third edits a single row. The paths are checked
 * and stored only on OK, while a change in the extension list goes to the INI file at once. A row
 * travels between the list and its editor as one string, extension TAB directory, in an 80-byte
 * buffer that the caller owns. Changing the data directory saves, frees and reloads the stores in
 * that order, before the other paths are stored. GetExtensionDirectory reads the same INI section
 * to choose a file's directory.
 */
#include "shell/directories.h"

#include <tivor.h>
#include <tvdm.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/settings.h"
#include "session/importdlg.h"
#include "views/basedlg.h"
#include "shell/shell.h"
#include "views/addrbook.h"

namespace {

constexpr size_t kExtMax = 5;   // the dot and four characters
constexpr size_t kDirMax = 64;  // an association's directory
constexpr int kHelpDirectories = 213, kHelpAssociations = 269, kHelpAssociation = 270;

// Ties an edit field to its key in the [Directories] section and to the global buffer that holds
// the path. Each buffer must take 144 bytes, the size DirectoriesOk copies with.
struct DIRFIELD {
  int id;
  LPCSTR lpszKey;
  UINT uKind;  // the kind word of the Change dialog's prompt
  char* lpszVar;
};

// Init, the OK check and saving all loop over this table, so a further directory needs a row here;
// DirectoriesOk also names the fields it confirms one by one.
DIRFIELD aFields[] = {
    {IDC_DR_DATA, "data", 8065, szDataDir},          {IDC_DR_DOWNLOAD, "download", 8067, szDownloadDir},
    {IDC_DR_UPLOAD, "upload", 8068, szUploadDir},    {IDC_DR_SCRIPT, "script", 8066, szScriptDir},
    {IDC_DR_ARCHIVE, "archive", 8069, szArchiveDir},
};

// The dialogs open on top of one another, so each has a flag of its own, given to both its
// BaseDlgDefault and its BaseDlgProc.
BOOL fInDefDirectories, fInDefAssocs, fInDefAssoc;
// Remembered because clicking the button moves the focus off the field. 0 means that no field has
// had the focus yet.
int idTarget;  // the field "Change..." fills

LRESULT DefDirectories(HWND h, UINT m, WPARAM w, LPARAM l) { return BaseDlgDefault<&fInDefDirectories>(h, m, w, l); }
LRESULT DefAssocs(HWND h, UINT m, WPARAM w, LPARAM l) { return BaseDlgDefault<&fInDefAssocs>(h, m, w, l); }
LRESULT DefAssoc(HWND h, UINT m, WPARAM w, LPARAM l) { return BaseDlgDefault<&fInDefAssoc>(h, m, w, l); }

// cb counts the closing null, so the default returns at most 143 characters. The string is cut
// back at the first null, and an empty field gives an empty string.
std::string FieldText(HWND hDlg, int id, int cb = 144) {
  std::string s(size_t(cb), '\0');
  GetDlgItemText(hDlg, id, s.data(), cb);
  s.resize(strnlen(s.c_str(), size_t(cb)));
  return s;
}

// One empty field is enough to disable OK, so DirectoriesOk can count on text in all five.
void EnableOk(HWND hDlg) {
  BOOL f = TRUE;
  for (const DIRFIELD& d : aFields)
    if (GetWindowTextLength(GetDlgItem(hDlg, d.id)) == 0) f = FALSE;
  EnableWindow(GetDlgItem(hDlg, IDOK), f);
}

const DIRFIELD* FieldOf(int id) {
  for (const DIRFIELD& d : aFields)
    if (d.id == id) return &d;
  return nullptr;
}

// Without a remembered field the dialog still runs, with an empty kind word, and its result is
// dropped. Otherwise the chosen path goes into the field only, and the global changes on OK.
void ChangeTarget(HWND hDlg) {
  CHANGEDIRREC rec{};
  rec.hwndOwner = hDlg;
  lstrcpyn(rec.szTitle, LoadText(8064), sizeof rec.szTitle);
  const DIRFIELD* f = FieldOf(idTarget);
  char prompt[80];
  FormatText(prompt, sizeof prompt, LoadText(8070), f ? LoadText(f->uKind) : "");
  lstrcpyn(rec.szPrompt, prompt, sizeof rec.szPrompt);
  if (f) lstrcpyn(rec.szPath, FieldText(hDlg, f->id).c_str(), sizeof rec.szPath);
  if (CHANGEDIRECTORY(&rec) && f) SetDlgItemText(hDlg, f->id, rec.szPath);
  // Puts the focus back in the field, which also sends EN_SETFOCUS and so keeps idTarget on it.
  if (f) SetFocus(GetDlgItem(hDlg, f->id));
}

LRESULT DirectoriesInit(HWND hDlg) {
  for (const DIRFIELD& d : aFields) {
    // 143 characters and the null fill the 144-byte path buffers exactly.
    SendDlgItemMessage(hDlg, d.id, EM_LIMITTEXT, 143, 0);
    SetDlgItemText(hDlg, d.id, d.lpszVar);
  }
  idTarget = 0;
  EnableOk(hDlg);
  return 1;
}

// Every question that can stop the save comes before the first write: a refusal leaves the dialog
// open with the globals and the INI file as they were. A directory already made by an earlier
// confirmation stays on disk.
void DirectoriesOk(HWND hDlg) {
  for (int id : {IDC_DR_SCRIPT, IDC_DR_DOWNLOAD, IDC_DR_UPLOAD, IDC_DR_ARCHIVE})
    if (!ConfirmDirectory(hDlg, FieldText(hDlg, id).c_str())) return;
  std::string data = FieldText(hDlg, IDC_DR_DATA);
  // Compared without case, so C:\DATA against c:\data is no change and does not reload the stores.
  if (lstrcmpi(data.c_str(), szDataDir) != 0) {
    if (!ConfirmDirectory(hDlg, data.c_str())) return;
    if (!SwitchDataDirectory(hDlg, data.c_str())) return;  // the old directory stays; the box said why
  }
  for (const DIRFIELD& d : aFields) {
    // SwitchDataDirectory has already set szDataDir, so the data field is left out of the copy but
    // its key is still written below.
    if (d.id != IDC_DR_DATA) lstrcpyn(d.lpszVar, FieldText(hDlg, d.id).c_str(), 144);
    WritePrivateProfileString("Directories", d.lpszKey, d.lpszVar, szIniFile);
  }
  EndDialog(hDlg, 1);
}

LRESULT DirectoriesHelpText(int id) {
  switch (id) {
    case IDOK:
      return 7315;
    case IDCANCEL:
      return 7108;
    case IDC_HELPBUTTON:
      return 7700;
    case IDC_DR_ASSOCIATE:
      return 7701;
    case IDC_DR_CHANGE:
      return 7702;
    case IDC_DR_DATA:
      return 7314;
    case IDC_DR_DOWNLOAD:
      return 7312;
    case IDC_DR_SCRIPT:
      return 7313;
    case IDC_DR_ARCHIVE:
      return 7699;
    case IDC_DR_UPLOAD:
      return 7698;
    default:
      return 0;
  }
}

LRESULT DirectoriesHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return DirectoriesInit(hDlg);
    case WM_COMMAND: {
      // In the 16-bit WM_COMMAND layout wParam is the control's id and the high word of lParam its
      // notification code.
      WORD id = WORD(wParam), notify = HIWORD(lParam);
      if (FieldOf(id)) {
        if (notify == EN_SETFOCUS) idTarget = id;
        if (notify == EN_CHANGE) EnableOk(hDlg);
        return 0;
      }
      switch (id) {
        case IDC_DR_CHANGE:
          ChangeTarget(hDlg);
          return 0;
        case IDC_DR_ASSOCIATE:
          ShellDialog(hDlg, IDD_ASSOCIATEDIRS, AssociateDirsDlgProc, 0);
          return 0;
        case IDOK:
          DirectoriesOk(hDlg);
          return 0;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_HELPBUTTON:
          ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpDirectories);
          return 0;
      }
      return DefDirectories(hDlg, uMsg, wParam, lParam);
    }
    case WM_TVDMHELPID:
      return DirectoriesHelpText(int(wParam));
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpDirectories);
      return 0;
    default:
      return DefDirectories(hDlg, uMsg, wParam, lParam);
  }
}

// ---- Associate Directories

HWND List(HWND hDlg) { return GetDlgItem(hDlg, IDC_AD_LIST); }

// Gives "" for a bad index, where LB_GETTEXTLEN is negative, and for a row over 200 characters.
// LB_GETTEXT also writes a null, hence the extra byte that is trimmed off afterwards.
std::string Row(HWND hList, int i) {
  LRESULT n = SendMessage(hList, LB_GETTEXTLEN, WPARAM(i), 0);
  if (n < 0 || n > 200) return "";
  std::string s(size_t(n) + 1, '\0');
  SendMessage(hList, LB_GETTEXT, WPARAM(i), LPARAM(s.data()));
  s.resize(size_t(n));
  return s;
}

// The part before the TAB; a row without one is returned whole, since substr then runs to the end.
std::string KeyOf(const std::string& row) { return row.substr(0, row.find('\t')); }

void EnableRows(HWND hDlg) {
  BOOL f = SendMessage(List(hDlg), LB_GETCOUNT, 0, 0) > 0;
  EnableWindow(GetDlgItem(hDlg, IDC_AD_DELETE), f);
  EnableWindow(GetDlgItem(hDlg, IDC_AD_EDIT), f);
}

// The row of an extension, whatever its directory; -1 when none.
int RowOfKey(HWND hList, const std::string& key) {
  int n = int(SendMessage(hList, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (!lstrcmpi(KeyOf(Row(hList, i)).c_str(), key.c_str())) return i;
  return -1;
}

// An index of -1 clears the selection. Callers use this after adding or removing rows, so that
// Delete and Edit follow the new count.
void Select(HWND hDlg, int i) {
  SendMessage(List(hDlg), LB_SETCURSEL, WPARAM(i), 0);
  EnableRows(hDlg);
}

LRESULT AssocsInit(HWND hDlg) {
  int stops = 35;
  SendMessage(List(hDlg), LB_SETTABSTOPS, 1, LPARAM(&stops));
  // With a null key name the call returns the section's key names one after another, each ended by
  // a null, with an empty name at the end. For ".TXT" and ".ZIP" the loop reads at offsets 0 and 5
  // and stops at 10.
  std::string keys(8000, '\0');
  int n = GetPrivateProfileString("Extensions", nullptr, "", keys.data(), int(keys.size()), szIniFile);
  for (size_t p = 0; p < size_t(n > 0 ? n : 0) && keys[p];) {
    std::string key(keys.c_str() + p);
    p += key.size() + 1;
    char dir[261] = {};
    GetPrivateProfileString("Extensions", key.c_str(), "", dir, sizeof dir, szIniFile);
    if (!*dir) continue;  // an empty value is no association
    std::string ext = key.substr(0, kExtMax), row = ext + "\t" + std::string(dir).substr(0, kDirMax);
    AnsiUpper(ext.data());
    // AnsiUpper keeps the length, so row.substr(ext.size()) still begins at the TAB.
    row = ext + row.substr(ext.size());  // the extension upper-cased; the directory as it is
    SendMessage(List(hDlg), LB_ADDSTRING, 0, LPARAM(row.c_str()));
  }
  Select(hDlg, 0);
  return 1;
}

// Runs the Associate Directory dialog on an entry; 1 with the result in it.
BOOL EditEntry(HWND hDlg, char (&entry)[80]) {
  // The array reference makes the compiler insist on the 80 bytes that AssocHandler writes back.
  // The buffer lives in the caller for as long as the dialog runs.
  return ShellDialog(hDlg, IDD_ASSOCIATEDIR, AssociateDirDlgProc, LPARAM(entry)) == 1;
}

void PutRow(HWND hDlg, const char* entry, int replace) {
  HWND hList = List(hDlg);
  std::string row = entry;
  // One key gives one row: a row of the same extension goes.
  int same = RowOfKey(hList, KeyOf(row));
  // Deleting a row moves the later ones up, so the index in same may be out of date. If row 0 is
  // edited to the extension of row 2, that row is at 1 after this delete, which is why it is
  // looked up again below.
  if (replace >= 0) SendMessage(hList, LB_DELETESTRING, WPARAM(replace), 0);
  if (same >= 0 && same != replace) {
    same = RowOfKey(hList, KeyOf(row));
    if (same >= 0) SendMessage(hList, LB_DELETESTRING, WPARAM(same), 0);
  }
  // The list decides where the row goes, so the returned index is the one to select.
  LRESULT at = SendMessage(hList, LB_ADDSTRING, 0, LPARAM(row.c_str()));
  Select(hDlg, int(at));
}

LRESULT AssocsHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return AssocsInit(hDlg);
    case WM_COMMAND:
      switch (WORD(wParam)) {
        case IDC_AD_DELETE: {
          int i = int(SendMessage(List(hDlg), LB_GETCURSEL, 0, 0));
          if (i < 0) return 0;
          // The key is read from the row, so this must come before the row is deleted.
          std::string key = KeyOf(Row(List(hDlg), i));
          WritePrivateProfileString("Extensions", key.c_str(), nullptr, szIniFile);  // the key goes
          SendMessage(List(hDlg), LB_DELETESTRING, WPARAM(i), 0);
          int n = int(SendMessage(List(hDlg), LB_GETCOUNT, 0, 0));
          // Selects the row that moved into the gap, or the new last one. Deleting row 2 of three
          // leaves n = 2 and selects row 1; deleting the only row gives -1, which clears the
          // selection and disables the buttons.
          Select(hDlg, i < n ? i : n - 1);
          return 0;
        }
        case IDC_AD_EDIT: {
          int i = int(SendMessage(List(hDlg), LB_GETCURSEL, 0, 0));
          if (i < 0) return 0;
          char entry[80];
          std::string row = Row(List(hDlg), i);
          lstrcpyn(entry, row.c_str(), sizeof entry);
          // Kept from before the edit, because the dialog overwrites entry with its result.
          std::string oldKey = KeyOf(row);
          if (!EditEntry(hDlg, entry)) return 0;
          // An extension changed in the edit: the old one's key goes with its row.
          if (lstrcmpi(KeyOf(entry).c_str(), oldKey.c_str()))
            WritePrivateProfileString("Extensions", oldKey.c_str(), nullptr, szIniFile);
          SetExtensionDirectory(entry);
          // The edited row is removed and added again instead of changed in place, so it can land
          // at another index.
          PutRow(hDlg, entry, i);
          return 0;
        }
        case IDC_AD_NEW: {
          // An empty entry opens the editor with both fields blank, and the -1 below tells PutRow
          // that no row is being replaced.
          char entry[80] = {};
          if (!EditEntry(hDlg, entry)) return 0;
          SetExtensionDirectory(entry);
          PutRow(hDlg, entry, -1);
          return 0;
        }
        case IDOK:
        // Additions, edits and deletions are already in the INI file, so OK and Cancel do the same
        // and nothing is taken back.
        case IDCANCEL:
          EndDialog(hDlg, 1);
          return 0;
        case IDC_HELPBUTTON:
          ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpAssociations);
          return 0;
      }
      return DefAssocs(hDlg, uMsg, wParam, lParam);
    case WM_TVDMHELPID:
      switch (int(wParam)) {
        case IDOK:
          return 7821;
        case IDC_HELPBUTTON:
          return 7823;
        case IDC_AD_LIST:
          return 7818;
        case IDC_AD_DELETE:
          return 7819;
        case IDC_AD_EDIT:
          return 7820;
        case IDC_AD_NEW:
          return 7822;
        default:
          return 0;
      }
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpAssociations);
      return 0;
    default:
      return DefAssocs(hDlg, uMsg, wParam, lParam);
  }
}

// ---- Associate Directory

void EnableAssocOk(HWND hDlg) {
  EnableWindow(GetDlgItem(hDlg, IDOK), GetWindowTextLength(GetDlgItem(hDlg, IDC_AS_EXT)) > 0 &&
                                           GetWindowTextLength(GetDlgItem(hDlg, IDC_AS_DIR)) > 0);
}

LRESULT AssocHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      // lParam is the caller's 80-byte entry buffer. It is kept in the dialog's user word, so that
      // OK can write the result into it.
      SetWindowLong(hDlg, DWL_USER, LONG_PTR(lParam));
      SendDlgItemMessage(hDlg, IDC_AS_EXT, EM_LIMITTEXT, 4, 0);
      SendDlgItemMessage(hDlg, IDC_AS_DIR, EM_LIMITTEXT, kDirMax, 0);
      const char* entry = reinterpret_cast<const char*>(lParam);
      std::string e = entry ? std::string(entry, strnlen(entry, 79)) : "";
      size_t tab = e.find('\t');
      SetDlgItemText(hDlg, IDC_AS_EXT, e.substr(0, tab).substr(0, 4).c_str());
      // An entry without a TAB, such as the empty one for a new row, gives an empty directory
      // field.
      SetDlgItemText(hDlg, IDC_AS_DIR, tab == std::string::npos ? "" : e.substr(tab + 1).substr(0, kDirMax).c_str());
      EnableAssocOk(hDlg);
      return 1;
    }
    case WM_COMMAND:
      switch (WORD(wParam)) {
        case IDC_AS_EXT:
        case IDC_AS_DIR:
          if (HIWORD(lParam) == EN_CHANGE) EnableAssocOk(hDlg);
          return 0;
        case IDOK: {
          std::string ext = FieldText(hDlg, IDC_AS_EXT, 5), dir = FieldText(hDlg, IDC_AS_DIR, int(kDirMax) + 1);
          // Adds the dot when it was not typed: "zip" becomes ".ZIP" once upper-cased. Four typed
          // characters and the dot make the kExtMax of five.
          if (ext.empty() || ext[0] != '.') ext = "." + ext.substr(0, 4);
          AnsiUpper(ext.data());
          std::string entry = ext + "\t" + dir;
          auto* out = reinterpret_cast<char*>(GetWindowLong(hDlg, DWL_USER));
          // The longest entry is 5 + 1 + 64 = 70 characters, so the 80 bytes hold it uncut. On
          // Cancel the buffer is not touched.
          if (out) lstrcpyn(out, entry.c_str(), 80);
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_HELPBUTTON:
          ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpAssociation);
          return 0;
      }
      return DefAssoc(hDlg, uMsg, wParam, lParam);
    case WM_TVDMHELPID:
      switch (int(wParam)) {
        case IDOK:
          return 7826;
        case IDCANCEL:
          return 7108;
        case IDC_HELPBUTTON:
          return 7827;
        case IDC_AS_DIR:
          return 7825;
        case IDC_AS_EXT:
          return 7824;
        default:
          return 0;
      }
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpAssociation);
      return 0;
    default:
      return DefAssoc(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

void GetExtensionDirectory(LPSTR out, size_t cb, LPCSTR file) {
  if (!cb) return;
  // The downloads directory goes in first, so each early return below leaves a usable answer. With
  // cb 0 nothing is written.
  lstrcpyn(out, szDownloadDir, int(cb));
  LPCSTR name = file ? file : "";
  for (LPCSTR p = name; *p; ++p)
    if (*p == '\\' || *p == ':') name = p + 1;
  // The search starts after the last backslash or colon, so a dot in a directory name does not
  // count. C:\V1.0\NOTES.TXT is looked up as ".TXT", and A.B.TXT as ".B.TXT".
  LPCSTR dot = strchr(name, '.');
  // A name without a dot, or with nothing after its first dot, keeps the downloads directory.
  if (!dot || !dot[1]) return;
  char dir[261] = {};
  GetPrivateProfileString("Extensions", dot, "", dir, sizeof dir, szIniFile);
  if (*dir) lstrcpyn(out, dir, int(cb));  // an empty value means none
}

void SetExtensionDirectory(LPCSTR entry) {
  if (!entry) return;
  // Reads at most 79 characters, what the dialogs' 80-byte entry can hold.
  std::string e(entry, strnlen(entry, 79));
  size_t tab = e.find('\t');
  std::string key = e.substr(0, tab);
  // An entry that starts with a TAB or is empty has no key to write, so the INI file is left
  // alone.
  if (key.empty()) return;
  std::string dir = tab == std::string::npos ? "" : e.substr(tab + 1);
  AnsiUpper(key.data());
  // No directory: the key goes rather than naming the current one.
  WritePrivateProfileString("Extensions", key.c_str(), dir.empty() ? nullptr : dir.c_str(), szIniFile);
}

BOOL ConfirmDirectory(HWND hDlg, LPCSTR path) {
  unsigned attr = 0;
  // A null or empty path is not looked up: it goes on to the question and ends in FALSE, whatever
  // the answer.
  if (path && *path && _dos_getfileattr(path, &attr) == 0) return TRUE;
  char msg[300];
  FormatText(msg, sizeof msg, LoadText(7581), path ? path : "");
  if (ShowMessageBox(hDlg, 489, msg, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return FALSE;
  // _mkdir makes one level only, so a path whose parent is missing fails here and gets the second
  // message.
  if (path && *path && _mkdir(path) == 0) return TRUE;
  FormatText(msg, sizeof msg, LoadText(7580), path ? path : "");
  ShowMessageBox(hDlg, 514, msg, MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

BOOL SwitchDataDirectory(HWND hwndOwner, LPCSTR dir) {
  // Not under a running connection or import, which use the message base.
  if (fInSession || IsImportRunning()) {
    ShowMessageBox(hwndOwner, 0, LoadText(IDS_DATADIRBUSY), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // Everything is saved before anything is freed; a failure keeps the old directory.
  if (!SaveDatabase() || !SaveOutBasket() || SaveAddressBook() < 0) {
    ShowMessageBox(hwndOwner, 0, LoadText(IDS_DATADIRNOTSAVED), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // The stores are emptied while szDataDir still names the old directory. The path is changed
  // next, and DataDirsInit runs on it before the first load.
  FreeDatabase();
  ClearAddressBook();
  FreeOutBasket();
  lstrcpyn(szDataDir, dir, sizeof szDataDir);
  DataDirsInit();
  LoadDatabase();
  // Sent straight after LoadDatabase, so the conference list hears of the change once the new
  // database is in place.
  if (hwndConfList && IsWindow(hwndConfList)) SendMessage(hwndConfList, WM_CONFCREATED, 0, 0);
  LoadOutBasket();
  LoadAddressBook();
  // Posted, not sent, so that it waits in the queue behind the rest of this switch.
  if (hwndFrame) PostMessage(hwndFrame, WM_UPDATEUNREAD, 0, 0);
  return TRUE;
}

BOOL CALLBACK DirectoriesDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<DirectoriesHandler, &fInDefDirectories>(hDlg, msg, wParam, lParam);
}
BOOL CALLBACK AssociateDirsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<AssocsHandler, &fInDefAssocs>(hDlg, msg, wParam, lParam);
}
BOOL CALLBACK AssociateDirDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<AssocHandler, &fInDefAssoc>(hDlg, msg, wParam, lParam);
}

int DirectorySettings(HWND hwndOwner) { return ShellDialog(hwndOwner, IDD_DIRECTORIES, DirectoriesDlgProc, 0); }
