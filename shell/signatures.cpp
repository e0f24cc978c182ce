/*
 * Keeps signature texts as small files and lets the user edit them in a dialog. A name from the
 * list becomes a path in the signatures folder; reading refuses files that are too large, and
 * writing goes through a second file. The editor dialog keeps in DWL_USER the index of the entry
 * whose text it shows, -1 for none, and the edit control's modify flag tells whether that text has
 * unsaved changes. Changing the entry, adding one or pressing OK first saves changed text under
 * the remembered index, and a refused save stops the step.
 */
#include "shell/shell.h"
#include "shell/signatures.h"

#include <tivor.h>
#include <tvdm.h>

#include <cstdio>
#include <cstring>

#include "msgbase/delete.h"
#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/records.h"
#include "msgbase/texts.h"
#include "res/settings.h"
#include "views/basedlg.h"
#include "shell/fonts.h"

namespace {

constexpr UINT IDS_BADSIGNATURECHAR = 7594;
constexpr UINT IDS_SIGNATUREDISKERROR = 7595;
constexpr int kHelpSignatures = 214, kHelpNewSignature = 271, kHelpBadChar = 558, kHelpDiskError = 559;

// The name is cut to eight characters, so with a three-letter extension the longest result is 12
// characters and a NUL, which fits the 16 bytes.
bool SignaturePath(LPCSTR name, LPCSTR ext, char (&out)[PATH_MAX_DOS]) {
  char file[16];
  snprintf(file, sizeof file, "%.8s.%s", name, ext);
  return MakeFolderPath(out, sizeof out, file, FOLDER_SIG);
}

}  // namespace

BOOL ReadSignatureText(LPCSTR name, std::string& text) {
  text.clear();
  char path[PATH_MAX_DOS];
  if (!SignaturePath(name, "sig", path)) return FALSE;
  HFILE h = _lopen(path, OF_READ);
  if (h == HFILE_ERROR) return FALSE;
  LONG size = _llseek(h, 0, 2);
  // A failed seek gives -1 and must be caught before the cast makes it a huge size. The extra byte
  // is the stored NUL: a file of 30001 bytes passes, one of 30002 does not.
  if (size < 0 || size_t(size) > SIGNATURE_MAX + 1) {
    _lclose(h);
    return FALSE;  // never read into a block too small for it
  }
  bool ok = ReadOpenFile(h, text);
  _lclose(h);
  if (!ok) return FALSE;
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return TRUE;
}

// The temporary file has the same base name with another extension, so the dialog's search for
// *.sig does not list one that was left behind.
BOOL WriteSignatureText(LPCSTR name, const std::string& text) {
  char path[PATH_MAX_DOS], temp[PATH_MAX_DOS];
  if (!SignaturePath(name, "sig", path) || !SignaturePath(name, "si$", temp)) return FALSE;
  HFILE h = _lcreat(temp, 0);
  if (h == HFILE_ERROR) return FALSE;
  bool ok = WriteAll(h, text.c_str(), DWORD(text.size() + 1));  // the text and its NUL
  // The close stands first so that it runs even after a failed write; a close that reports an
  // error also counts as a failed save.
  ok = _lclose(h) == 0 && ok;
  if (!ok || !ReplaceFileSafely(temp, path)) {
    DosRemove(temp);
    return FALSE;
  }
  return TRUE;
}

void TopicSignatureName(LPCSTR sig, LPSTR out, size_t cb) {
  lstrcpyn(out, sig && *sig ? sig : SIGNATURE_GLOBAL, int(cb));
}

namespace {

// New Signature runs while the editor dialog is still open, so each has its own flag. The flag
// given to BaseDlgDefault here must be the one given to BaseDlgProc for the same dialog.
BOOL fInDefSignature, fInDefNewSignature;

LRESULT DefSignature(HWND h, UINT m, WPARAM w, LPARAM l) { return BaseDlgDefault<&fInDefSignature>(h, m, w, l); }
LRESULT DefNewSignature(HWND h, UINT m, WPARAM w, LPARAM l) { return BaseDlgDefault<&fInDefNewSignature>(h, m, w, l); }

HWND Editor(HWND hDlg) { return GetDlgItem(hDlg, IDC_SG_EDITOR); }
HWND List(HWND hDlg) { return GetDlgItem(hDlg, IDC_SG_LIST); }
BOOL Modified(HWND hDlg) { return SendMessage(Editor(hDlg), EM_GETMODIFY, 0, 0) != 0; }
// Index of the entry whose text is in the editor. It differs from the list's selection while
// CBN_SELCHANGE is handled, because the selection has already moved by then.
int Remembered(HWND hDlg) { return int(GetWindowLong(hDlg, DWL_USER)); }
void SetCloseCaption(HWND hDlg) { SetDlgItemText(hDlg, IDCANCEL, "&Close"); }

// Returns an empty name for an index that is negative or past the end, and for an entry of 16
// characters or more, which would not fit with its NUL. SaveSignature treats the empty name as a
// failure.
std::string EntryName(HWND hDlg, int i) {
  char sz[16] = {};
  if (i < 0 || SendMessage(List(hDlg), CB_GETLBTEXTLEN, WPARAM(i), 0) >= LRESULT(sizeof sz)) return "";
  SendMessage(List(hDlg), CB_GETLBTEXT, WPARAM(i), LPARAM(sz));
  return sz;
}

// GetWindowTextLength may report more than the text really holds, so the string is cut at the
// first NUL after the copy.
std::string EditorText(HWND hDlg) {
  int n = GetWindowTextLength(Editor(hDlg));
  std::string s(size_t(n) + 1, '\0');
  GetWindowText(Editor(hDlg), s.data(), n + 1);
  s.resize(strnlen(s.c_str(), size_t(n)));
  return s;
}

// The editor itself stays enabled with an empty list; NewSignature picks up what was typed there.
void EnableEntries(HWND hDlg, BOOL f) {
  EnableWindow(GetDlgItem(hDlg, IDOK), f);
  EnableWindow(GetDlgItem(hDlg, IDC_SG_DELETE), f);
}

// The first character a signature name may not hold, or 0.
char BadNameChar(LPCSTR name) {
  // The cast keeps characters above 127 from reaching the test as negative numbers.
  for (LPCSTR p = name; *p; ++p)
    if (!IsFileNameChar((unsigned char)*p)) return *p;
  return 0;
}

void BadCharBox(HWND hDlg, char c) {
  char msg[120];
  FormatText(msg, sizeof msg, LoadText(IDS_BADSIGNATURECHAR), c);
  ShowMessageBox(hDlg, kHelpBadChar, msg, MB_OK | MB_ICONEXCLAMATION);
}

LRESULT SignatureInit(HWND hDlg) {
  SendMessage(Editor(hDlg), WM_SETFONT, WPARAM(aFonts[FI_EDIT]), 0);
  // Holds typed text to the size that ReadSignatureText accepts back once the NUL is added.
  SendMessage(Editor(hDlg), EM_LIMITTEXT, SIGNATURE_MAX, 0);
  struct find_t f;
  if (FindFirstInFolder("*.sig", FOLDER_SIG, 0, &f) == 0) {
    do {
      char name[16];
      lstrcpyn(name, f.name, sizeof name);
      // Only the base name goes into the list: WORK.SIG is shown as WORK. SignaturePath adds the
      // extension again.
      if (char* dot = strchr(name, '.')) *dot = 0;
      if (*name) SendMessage(List(hDlg), CB_ADDSTRING, 0, LPARAM(name));
    } while (FindNextEntry(0, &f) == 0);
  }
  // Must come before LoadSignature, which puts the real index here. Left at 0, an empty list would
  // look as if its first entry were loaded.
  SetWindowLong(hDlg, DWL_USER, -1);
  if (SendMessage(List(hDlg), CB_GETCOUNT, 0, 0) > 0) {
    SendMessage(List(hDlg), CB_SETCURSEL, 0, 0);
    LoadSignature(hDlg, 0);
  } else {
    EnableEntries(hDlg, FALSE);
  }
  return 1;
}

// Saves the remembered signature when the editor holds changes; FALSE when refused.
BOOL SaveIfModified(HWND hDlg) {
  // Without a remembered entry there is no file for the text, so this counts as success and the
  // caller goes on.
  if (!Modified(hDlg) || Remembered(hDlg) < 0) return TRUE;
  return SaveSignature(hDlg, Remembered(hDlg));
}

void NewSignature(HWND hDlg) {
  char name[9] = {};
  if (ShellDialog(hDlg, IDD_NEWSIGNATURE, NewSignatureDlgProc, LPARAM(name)) != 1) return;
  BOOL fHadEntry = Remembered(hDlg) >= 0;
  // Taken before LoadSignature replaces the editor's text. It is put back only when no entry was
  // loaded; otherwise the text belongs to the old entry and is saved there.
  std::string typed = EditorText(hDlg);
  BOOL fTyped = !fHadEntry && Modified(hDlg) && !typed.empty();
  if (fHadEntry && !SaveIfModified(hDlg)) return;
  AnsiUpper(name);
  // The search ignores case, so a name that is already listed is selected and loaded instead of
  // being added twice.
  LRESULT i = SendMessage(List(hDlg), CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
  if (i < 0) i = SendMessage(List(hDlg), CB_ADDSTRING, 0, LPARAM(name));
  SendMessage(List(hDlg), CB_SETCURSEL, WPARAM(i), 0);
  EnableEntries(hDlg, TRUE);
  LoadSignature(hDlg, int(i));
  if (fTyped) {
    // Text typed while there was no signature goes into the new one.
    SetWindowText(Editor(hDlg), typed.c_str());
    // SetWindowText clears the modify flag; without setting it again the carried text would not be
    // saved on OK.
    SendMessage(Editor(hDlg), EM_SETMODIFY, 1, 0);
  }
  SetCloseCaption(hDlg);
  SetFocus(Editor(hDlg));
}

void DeleteSignature(HWND hDlg) {
  int i = int(SendMessage(List(hDlg), CB_GETCURSEL, 0, 0));
  if (i < 0) return;
  // The name is needed again for the topics below, after the list entry is gone.
  std::string name = EntryName(hDlg, i);
  char path[PATH_MAX_DOS];
  if (SignaturePath(name.c_str(), "sig", path)) DosRemove(path);
  SendMessage(List(hDlg), CB_DELETESTRING, WPARAM(i), 0);
  int n = int(SendMessage(List(hDlg), CB_GETCOUNT, 0, 0));
  if (n > 0) {
    // The entry that moves into the gap is taken, or the last one: deleting index 2 of three
    // leaves n = 2 and selects 1. Loading it drops unsaved changes to the deleted signature.
    int next = i < n ? i : n - 1;
    SendMessage(List(hDlg), CB_SETCURSEL, WPARAM(next), 0);
    LoadSignature(hDlg, next);
  } else {
    EnableEntries(hDlg, FALSE);
    SetWindowText(Editor(hDlg), "");
    SendMessage(Editor(hDlg), EM_SETMODIFY, 0, 0);
    SetWindowLong(hDlg, DWL_USER, -1);
  }
  // Topics that used it use GLOBAL now; names are DOS file names, so case does not count.
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
      char sig[9];
      CopyField(sig, sizeof sig, t->rec.szSignature);
      // A topic with an empty field already gets GLOBAL from TopicSignatureName and is left alone.
      if (*sig && !lstrcmpi(sig, name.c_str())) SetTopicSignature(t, SIGNATURE_GLOBAL);
    }
  SetCloseCaption(hDlg);
}

// FALSE keeps the dialog open, either because the user chose Cancel or because the save was
// refused. No leaves the file as it was last saved.
BOOL CancelSignatures(HWND hDlg) {
  if (Modified(hDlg) && Remembered(hDlg) >= 0) {
    int r = ShowMessageBox(hDlg, 0, LoadText(IDS_SAVESIGNATURE), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (r == IDCANCEL) return FALSE;
    if (r == IDYES && !SaveSignature(hDlg, Remembered(hDlg))) return FALSE;
  }
  return TRUE;
}

LRESULT SignatureHelpText(int id) {
  switch (id) {
    case IDOK:
      return 7246;
    case IDCANCEL:
      return 7108;
    case IDC_HELPBUTTON:
      return 7705;
    case IDC_SG_LIST:
      return 7704;
    case IDC_SG_DELETE:
      return 7703;
    case IDC_SG_EDITOR:
      return 7245;
    case IDC_SG_NEW:
      return 7706;
    default:
      return 0;
  }
}

LRESULT SignatureHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return SignatureInit(hDlg);
    case WM_COMMAND:
      switch (WORD(wParam)) {
        case IDC_SG_LIST:
          // WM_COMMAND arrives in the 16-bit layout: the control's id in wParam, the notification
          // code in the high word of lParam.
          if (HIWORD(lParam) == CBN_SELCHANGE) {
            int i = int(SendMessage(List(hDlg), CB_GETCURSEL, 0, 0));
            if (i == Remembered(hDlg)) return 0;
            if (Modified(hDlg)) {
              if (!SaveIfModified(hDlg)) {
                // Puts the selection back on the entry whose text is still in the editor.
                // CB_SETCURSEL sends no CBN_SELCHANGE, so this does not come round again.
                SendMessage(List(hDlg), CB_SETCURSEL, WPARAM(Remembered(hDlg)), 0);
                return 0;
              }
              SetCloseCaption(hDlg);
            }
            LoadSignature(hDlg, i);
          }
          return 0;
        case IDC_SG_NEW:
          NewSignature(hDlg);
          return 0;
        case IDC_SG_DELETE:
          DeleteSignature(hDlg);
          return 0;
        case IDOK:
          if (SaveIfModified(hDlg)) EndDialog(hDlg, 1);
          return 0;
        case IDCANCEL:
          if (CancelSignatures(hDlg)) EndDialog(hDlg, 0);
          return 0;
        case IDC_HELPBUTTON:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return DefSignature(hDlg, uMsg, wParam, lParam);
    case WM_TVDMHELPID:
      return SignatureHelpText(int(wParam));
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpSignatures);
      return 0;
    default:
      return DefSignature(hDlg, uMsg, wParam, lParam);
  }
}

LRESULT NewSignatureHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // The caller's buffer, which receives the name on OK. It must have room for nine bytes, as
      // all nine are copied.
      SetWindowLong(hDlg, DWL_USER, LONG_PTR(lParam));
      SendDlgItemMessage(hDlg, IDC_NS_NAME, EM_LIMITTEXT, 8, 0);
      EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
      return 1;
    case WM_COMMAND:
      switch (WORD(wParam)) {
        case IDC_NS_NAME:
          if (HIWORD(lParam) == EN_CHANGE)
            EnableWindow(GetDlgItem(hDlg, IDOK), GetWindowTextLength(GetDlgItem(hDlg, IDC_NS_NAME)) > 0);
          return 0;
        case IDOK: {
          char name[9] = {};
          GetDlgItemText(hDlg, IDC_NS_NAME, name, sizeof name);
          // Runs its own loop because the position is needed to select the character: a refused
          // third character gives i = 2 and the selection 2 to 3.
          for (int i = 0; name[i]; ++i)
            if (!IsFileNameChar((unsigned char)name[i])) {
              BadCharBox(hDlg, name[i]);
              SendDlgItemMessage(hDlg, IDC_NS_NAME, EM_SETSEL, 0, MAKELPARAM(i, i + 1));
              SetFocus(GetDlgItem(hDlg, IDC_NS_NAME));
              return 0;
            }
          if (!*name) return 0;
          auto* out = reinterpret_cast<char*>(GetWindowLong(hDlg, DWL_USER));
          if (out) memcpy(out, name, sizeof name);
          EndDialog(hDlg, 1);
          return 0;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 0;
        case IDC_HELPBUTTON:
          PostMessage(hDlg, WM_TVDMHELP, 0, 0);
          return 0;
      }
      return DefNewSignature(hDlg, uMsg, wParam, lParam);
    case WM_TVDMHELPID:
      switch (int(wParam)) {
        case IDOK:
          return 7829;
        case IDCANCEL:
          return 7108;
        case IDC_HELPBUTTON:
          return 7830;
        case IDC_NS_NAME:
          return 7828;
        default:
          return 0;
      }
    case WM_TVDMHELP:
      ShellHelp(hDlg, "tivor.hlp", HELP_CONTEXT, kHelpNewSignature);
      return 0;
    default:
      return DefNewSignature(hDlg, uMsg, wParam, lParam);
  }
}

}  // namespace

BOOL SaveSignature(HWND hDlg, int nIndex) {
  std::string name = EntryName(hDlg, nIndex);
  // Entries also come from file names found on disk, which did not pass through the New Signature
  // dialog, so the name is tested here too.
  if (char c = BadNameChar(name.c_str())) {
    BadCharBox(hDlg, c);
    return FALSE;
  }
  if (name.empty() || !WriteSignatureText(name.c_str(), EditorText(hDlg))) {
    ShowMessageBox(hDlg, kHelpDiskError, LoadText(IDS_SIGNATUREDISKERROR), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // Only after a successful write; on failure the text stays marked as changed and can be saved
  // again.
  SendMessage(Editor(hDlg), EM_SETMODIFY, 0, 0);
  return TRUE;
}

// Replaces the editor's text without asking, so callers save first where changes matter. If the
// file is missing or refused, the editor becomes empty, which is how a newly added name starts.
void LoadSignature(HWND hDlg, int nIndex) {
  std::string text;
  ReadSignatureText(EntryName(hDlg, nIndex).c_str(), text);
  SetWindowText(Editor(hDlg), text.c_str());
  SendMessage(Editor(hDlg), EM_SETMODIFY, 0, 0);
  SetWindowLong(hDlg, DWL_USER, nIndex);
}

BOOL CALLBACK SignatureDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<SignatureHandler, &fInDefSignature>(hDlg, msg, wParam, lParam);
}

BOOL CALLBACK NewSignatureDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  return BaseDlgProc<NewSignatureHandler, &fInDefNewSignature>(hDlg, msg, wParam, lParam);
}

int SignatureSettings(HWND hwndOwner) { return ShellDialog(hwndOwner, IDD_SIGNATURES, SignatureDlgProc, 0); }
