// GetOpenFileName and GetSaveFileName: the Open and Save As dialogs.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "commdlg/commdlg_internal.h"

namespace platform::commdlg {
namespace {

// Runs the Open and Save As dialogs: a caller's record goes in, and the chosen path, offsets and
// flags come back in it. RunFileDialog checks the record, keeps the state on its stack and blocks
// in Run, while FileDlgProc finds that state again by window handle. Init fills the controls,
// Command changes the folder or pattern and refills the lists, and Finish turns the typed text
// into a new listing or an accepted path. The folder must be a full path such as "C:\TIVOR",
// because several steps cut off its first three characters as the root.
struct FileDlg {
  OPENFILENAME* ofn = nullptr;
  bool save = false;
  std::string dir;                                           // current folder, DOS form ("C:\TIVOR")
  std::string pattern;                                       // current filter: patterns split by ';'
  // When the record has a custom filter it is entry 0 here and is left out of the combo box, so
  // combo index 0 is then entry 1.
  std::vector<std::pair<std::string, std::string>> filters;  // description, patterns
  // Registered message numbers: the first two go to the caller's hook, the last to the owner
  // window.
  UINT okMsg = 0, selMsg = 0, helpMsg = 0;
  std::string title;
};

// Maps each open dialog to its state from WM_INITDIALOG to WM_DESTROY. The pointers are borrowed
// from RunFileDialog's stack frame, so nothing here frees them.
std::map<HWND, FileDlg*>& Dialogs() {
  static std::map<HWND, FileDlg*> m;
  return m;
}

dlg::Template StandardTemplate(bool save) {
  dlg::Template t;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  t.x = 36;
  t.y = 24;
  t.cx = 264;
  t.cy = 134;
  t.caption = save ? "Save As" : "Open";
  t.pointSize = 8;
  t.face = "Helv";
  // LBS_SORT is left out of the shared styles because the position of a line in lst2 tells its
  // depth in the path; lst1 adds it for itself.
  const DWORD list = LBS_NOTIFY | LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  t.items = {
      Control("STATIC", stc3, SS_LEFT, 6, 6, 76, 9, "File &Name:"),
      Control("EDIT", edt1, ES_AUTOHSCROLL | ES_OEMCONVERT | WS_BORDER | WS_TABSTOP, 6, 16, 90, 12),
      Control("LISTBOX", lst1, list | LBS_SORT | LBS_HASSTRINGS, 6, 32, 90, 68),
      Control("STATIC", 0xFFFF, SS_LEFT, 110, 6, 92, 9, "&Directories:"),
      Control("STATIC", stc1, SS_LEFT | SS_NOPREFIX, 110, 18, 92, 9),
      Control("LISTBOX", lst2, list | LBS_HASSTRINGS, 110, 32, 92, 68),
      Control("STATIC", stc2, SS_LEFT, 6, 104, 90, 9, save ? "Save File as &Type:" : "List Files of &Type:"),
      Control("COMBOBOX", cmb1, CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 114, 90, 36),
      Control("STATIC", stc4, SS_LEFT, 110, 104, 92, 9, "Dri&ves:"),
      Control("COMBOBOX", cmb2, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_BORDER | WS_TABSTOP, 110, 114, 92, 68),
      Control("BUTTON", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 208, 6, 50, 14, "OK"),
      Control("BUTTON", IDCANCEL, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 208, 24, 50, 14, "Cancel"),
      Control("BUTTON", psh15, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 208, 46, 50, 14, "&Help"),
      Control("BUTTON", chx1, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 208, 68, 50, 12, "&Read Only"),
  };
  return t;
}

bool HasWild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Adds a backslash unless dir already ends in one or in a colon: "C:\" and "A.TXT" give
// "C:\A.TXT", and "C:\TIVOR" gives "C:\TIVOR\A.TXT".
std::string Join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == ':')) return dir + name;
  return dir + "\\" + name;
}

bool IsDir(const std::string& path) {
  unsigned attr = 0;
  return _dos_getfileattr(path.c_str(), &attr) == 0 && (attr & _A_SUBDIR);
}

// An empty result means the path could not be resolved, and callers test for that before they use
// it.
std::string Full(const std::string& path) {
  char buf[_MAX_PATH];
  if (!_fullpath(buf, path.c_str(), sizeof buf)) return {};
  return buf;
}

// Pieces lose their outer spaces and empty ones are dropped, so "*.txt; *.doc;" gives two patterns
// and the text after a bare root gives no folders.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t cut = s.find(sep, start);
    std::string part = s.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (!part.empty()) out.push_back(part);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return out;
}

// Each name the search finds, once, as DOS gives it.
template <typename Fn>
void Find(const std::string& spec, unsigned attrib, Fn fn) {
  // The attributes widen a DOS search rather than narrow it: ordinary files turn up in a search
  // for folders too, so each callback checks f.attrib itself.
  find_t f{};
  for (unsigned r = _dos_findfirst(spec.c_str(), attrib, &f); r == 0; r = _dos_findnext(&f)) fn(f);
}

void FillFiles(HWND h, FileDlg* d) {
  HWND list = GetDlgItem(h, lst1);
  // Redrawing stays off while the list is rebuilt, and must be turned on again before the list is
  // invalidated below.
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> names;
  for (const std::string& p : Split(d->pattern, ';'))
    Find(Join(d->dir, p), _A_NORMAL | _A_RDONLY | _A_ARCH, [&](const find_t& f) {
      if (!(f.attrib & _A_SUBDIR)) names.push_back(Lower(f.name));
    });
  // Patterns can overlap, as in "*.*;*.txt", and would list a file twice. unique drops only
  // neighbours that are equal, so the sort has to come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& n : names) SendMessage(list, LB_ADDSTRING, 0, LPARAM(n.c_str()));
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// The folder list: the path from the root down, indented, then the subfolders.
void FillDirs(HWND h, FileDlg* d) {
  HWND list = GetDlgItem(h, lst2);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // Skips the "C:\" part; dir must have at least three characters or substr throws.
  std::vector<std::string> parts = Split(d->dir.substr(3), '\\');
  std::string indent;
  std::string root = Lower(d->dir.substr(0, 3));
  SendMessage(list, LB_ADDSTRING, 0, LPARAM(root.c_str()));
  for (const std::string& p : parts) {
    indent += "  ";
    std::string line = indent + Lower(p);
    SendMessage(list, LB_ADDSTRING, 0, LPARAM(line.c_str()));
  }
  int current = int(parts.size());
  indent += "  ";
  std::vector<std::string> subs;
  Find(Join(d->dir, "*.*"), _A_SUBDIR | _A_RDONLY | _A_ARCH, [&](const find_t& f) {
    if ((f.attrib & _A_SUBDIR) && std::strcmp(f.name, ".") != 0 && std::strcmp(f.name, "..") != 0)
      subs.push_back(Lower(f.name));
  });
  std::sort(subs.begin(), subs.end());
  for (const std::string& s : subs) SendMessage(list, LB_ADDSTRING, 0, LPARAM((indent + s).c_str()));
  SendMessage(list, LB_SETCURSEL, WPARAM(current), 0);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  std::string shown = Lower(d->dir);
  SetDlgItemText(h, stc1, shown.c_str());
  // The drive of the folder is the one chosen below.
  char drv[8] = {char(std::tolower(uint8_t(d->dir[0]))), ':', 0};
  // The combo box entries are written as "c:", so the drive letter has to be in lower case with
  // its colon to match one by its start.
  SendDlgItemMessage(h, cmb2, CB_SELECTSTRING, WPARAM(-1), LPARAM(drv));
}

void Refill(HWND h, FileDlg* d) {
  FillDirs(h, d);
  FillFiles(h, d);
}

// On failure the old folder and both lists stay as they were. On success only the dialog's own
// folder moves; the current directory of the process is left for Finish to change.
bool ChangeDir(HWND h, FileDlg* d, const std::string& to) {
  std::string full = Full(to);
  if (full.empty() || !IsDir(full)) return false;
  d->dir = full;
  Refill(h, d);
  return true;
}

void Init(HWND h, FileDlg* d) {
  OPENFILENAME* o = d->ofn;
  if (!d->title.empty()) SetWindowText(h, d->title.c_str());
  // Filters: pairs of strings ending with an empty one.
  if (o->lpstrCustomFilter && *o->lpstrCustomFilter) {
    const char* p = o->lpstrCustomFilter;
    // The pattern follows directly after the description's terminating null.
    const char* q = p + std::strlen(p) + 1;
    d->filters.emplace_back(p, q);
  }
  // Each round takes a description and its patterns, then steps over both terminators.
  // "Text\0*.txt\0\0" yields one pair and stops at the empty description; a null lpstrFilter
  // yields none.
  for (const char* p = o->lpstrFilter; p && *p;) {
    const char* q = p + std::strlen(p) + 1;
    d->filters.emplace_back(p, q);
    p = q + std::strlen(q) + 1;
  }
  bool custom = o->lpstrCustomFilter && *o->lpstrCustomFilter;
  for (size_t i = custom ? 1 : 0; i < d->filters.size(); ++i)
    SendDlgItemMessage(h, cmb1, CB_ADDSTRING, 0, LPARAM(d->filters[i].first.c_str()));
  size_t index = o->nFilterIndex;
  // Index 0 selects the custom filter. The combo box then has no selection, so Finish leaves
  // nFilterIndex at 0 unless the user picks an entry.
  if (index == 0 && custom) {
    d->pattern = d->filters[0].second;
  } else {
    if (index == 0) index = 1;
    // nFilterIndex counts from 1. Without a custom filter index 1 is entry 0; with one it is entry
    // 1, since the custom pair has moved the rest up. An index past the end falls back to the
    // first listed filter.
    size_t at = (custom ? 0 : index - 1) + (custom ? index : 0);
    if (at >= d->filters.size()) at = custom ? 1 : 0;
    if (at < d->filters.size()) {
      d->pattern = d->filters[at].second;
      SendDlgItemMessage(h, cmb1, CB_SETCURSEL, WPARAM(at - (custom ? 1 : 0)), 0);
    }
  }
  if (d->pattern.empty()) d->pattern = "*.*";

  for (int n = 0; n < 26; ++n)
    if (GetDriveType(n)) {
      char drv[4] = {char('a' + n), ':', 0};
      SendDlgItemMessage(h, cmb2, CB_ADDSTRING, 0, LPARAM(drv));
    }

  // The folder: the one in lpstrFile, else lpstrInitialDir, else the current one.
  std::string name;
  std::string file = o->lpstrFile ? o->lpstrFile : "";
  std::string start;
  size_t cut = file.find_last_of("\\:");
  if (cut != std::string::npos) {
    // The separator stays with the folder, so "C:\A.TXT" splits into "C:\" and "A.TXT", and the
    // root does not shrink to a bare "C:".
    start = file.substr(0, cut + 1);
    name = file.substr(cut + 1);
  } else {
    name = file;
  }
  if (start.empty() && o->lpstrInitialDir && *o->lpstrInitialDir) start = o->lpstrInitialDir;
  if (start.empty()) start = ".";
  d->dir = Full(start);
  // A folder that cannot be resolved or is not there gives way to the current one, without a
  // message.
  if (d->dir.empty() || !IsDir(d->dir)) d->dir = Full(".");
  // A wildcard in lpstrFile overrides the pattern of the chosen filter and is not kept as a file
  // name.
  if (HasWild(name)) {
    d->pattern = name;
    name.clear();
  }
  SetDlgItemText(h, edt1, name.empty() ? d->pattern.c_str() : name.c_str());
  SendDlgItemMessage(h, edt1, EM_LIMITTEXT, 127, 0);
  if (o->Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(h, chx1), SW_HIDE);
  CheckDlgButton(h, chx1, (o->Flags & OFN_READONLY) ? 1 : 0);
  if (!(o->Flags & OFN_SHOWHELP)) ShowWindow(GetDlgItem(h, psh15), SW_HIDE);
  // Comes last because it needs the folder, the final pattern and the filled drive list, in which
  // FillDirs selects the current drive.
  Refill(h, d);
}

int Ask(HWND h, FileDlg* d, const std::string& text, UINT style) {
  std::string caption = d->title.empty() ? (d->save ? "Save As" : "Open") : d->title;
  return MessageBox(h, text.c_str(), caption.c_str(), style);
}

// A file name DOS accepts: 8.3, no reserved characters.
bool ValidName(const std::string& name) {
  // Twelve is the longest 8.3 name: eight characters, the dot and three more.
  if (name.empty() || name.size() > 12) return false;
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  // The name is cut at its first dot, so a second one lands in ext: "A.B.C" gives "B.C" and is
  // refused. "README" with no extension passes.
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
  // The control character test must stay first: strchr also finds the terminating null, so it
  // would match a zero character.
  for (char c : name)
    if (uint8_t(c) < 0x20 || std::strchr("\"*+,/:;<=>?[\\]|", c)) return false;
  return true;
}

void Finish(HWND h, FileDlg* d) {
  OPENFILENAME* o = d->ofn;
  char buf[256];
  GetDlgItemText(h, edt1, buf, sizeof buf);
  std::string text = buf;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  // With nothing typed, OK does nothing and the dialog stays open.
  if (text.empty()) return;
  // A path with a drive but no root, such as "D:A.TXT", counts as absolute here and is left to
  // Full to resolve against that drive's current folder.
  bool absolute = text.size() >= 2 && (text[1] == ':' || text[0] == '\\');
  std::string whole = absolute ? text : Join(d->dir, text);

  if (HasWild(text)) {
    // "C:\TIVOR\*.TXT" is cut into the folder "C:\TIVOR\" and the pattern "*.TXT".
    size_t cut = whole.find_last_of("\\:");
    std::string folder = whole.substr(0, cut + 1);
    if (!folder.empty() && !ChangeDir(h, d, folder)) {
      Ask(h, d, "Path does not exist.\nPlease verify that the correct path was given.", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    d->pattern = whole.substr(cut + 1);
    // ChangeDir has already filled the file list, but with the old pattern, so it is filled again
    // with the new one.
    FillFiles(h, d);
    SetDlgItemText(h, edt1, d->pattern.c_str());
    return;
  }
  std::string full = Full(whole);
  // A typed folder is opened in the dialog instead of being returned, and the edit box goes back
  // to the pattern.
  if (!full.empty() && IsDir(full)) {
    ChangeDir(h, d, full);
    SetDlgItemText(h, edt1, d->pattern.c_str());
    return;
  }
  size_t cut = full.find_last_of('\\');
  std::string name = cut == std::string::npos ? std::string() : full.substr(cut + 1);
  // A backslash at index 2 belongs to the root and is kept: "C:\A.TXT" gives "C:\", while
  // "C:\TIVOR\A.TXT" gives "C:\TIVOR".
  std::string folder = cut == std::string::npos ? std::string() : full.substr(0, cut == 2 ? 3 : cut);
  if (full.empty() || !ValidName(name)) {
    Ask(h, d, Lower(text) + "\nThe filename is not valid.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!IsDir(folder)) {
    // A missing folder gets through only when OFN_NOVALIDATE is set and neither of the two
    // must-exist flags is.
    if (o->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST) || !(o->Flags & OFN_NOVALIDATE)) {
      Ask(h, d, "Path does not exist.\nPlease verify that the correct path was given.", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  // At most three characters of the default extension are used. It is added before the existence
  // tests, so they look at the final name, and to both name and full, because the offsets below
  // are worked out from both lengths.
  if (name.find('.') == std::string::npos && o->lpstrDefExt && *o->lpstrDefExt) {
    std::string ext = std::string(o->lpstrDefExt).substr(0, 3);
    name += "." + ext;
    full += "." + ext;
  }
  bool exists = _access(full.c_str(), 0) == 0;
  std::string shown = Lower(full);
  if ((o->Flags & OFN_FILEMUSTEXIST) && !exists) {
    Ask(h, d, Lower(name) + "\nFile not found.\nPlease verify the correct filename was given.",
        MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Answering anything but Yes returns to the open dialog, with the caller's record still
  // untouched.
  if (d->save && exists && (o->Flags & OFN_OVERWRITEPROMPT) &&
      Ask(h, d, shown + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  if (!exists && (o->Flags & OFN_CREATEPROMPT) &&
      Ask(h, d, shown + "\nThis file does not exist.\nCreate the file?", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Access mode 2 asks for write permission.
  if (exists && (o->Flags & OFN_NOREADONLYRETURN) && _access(full.c_str(), 2) != 0) {
    Ask(h, d, shown + "\nThis file exists with Read Only attributes.\nPlease use a different filename.",
        MB_OK | MB_ICONEXCLAMATION);
    return;
  }

  // The answer goes into the caller's record only now.
  o->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
  if (IsDlgButtonChecked(h, chx1)) o->Flags |= OFN_READONLY;
  size_t dot = name.find('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (o->lpstrDefExt && Lower(ext) != Lower(o->lpstrDefExt)) o->Flags |= OFN_EXTENSIONDIFFERENT;
  if (shown.size() + 1 > o->nMaxFile) {
    if (o->nMaxFile >= 2) {
      // The caller gets the size needed, with the terminator, as two bytes, low byte first: a path
      // of 19 characters gives 20 and 0. Buffers of one byte are left alone.
      o->lpstrFile[0] = char((shown.size() + 1) & 0xFF);
      o->lpstrFile[1] = char(((shown.size() + 1) >> 8) & 0xFF);
    }
    SetError(FNERR_BUFFERTOOSMALL);
    // IDABORT is not IDOK, so RunFileDialog returns FALSE and the error just set stays readable.
    EndDialog(h, IDABORT);
    return;
  }
  std::memcpy(o->lpstrFile, shown.c_str(), shown.size() + 1);
  // shown ends with the name, so the length difference is where it starts. For "c:\tivor\a.txt"
  // that is 14 - 5 = 9, and the extension starts at 9 + 1 + 1 = 11. Without a dot the extension
  // offset is 0.
  o->nFileOffset = UINT(shown.size() - name.size());
  o->nFileExtension = dot == std::string::npos ? UINT(0) : UINT(o->nFileOffset + dot + 1);
  if (o->lpstrFileTitle && o->nMaxFileTitle) {
    std::string title = Lower(name);
    // A title that is too long is cut, leaving one byte for the terminator.
    size_t n = std::min<size_t>(title.size(), o->nMaxFileTitle - 1);
    std::memcpy(o->lpstrFileTitle, title.c_str(), n);
    o->lpstrFileTitle[n] = 0;
  }
  if (o->lpstrCustomFilter && o->nMaxCustFilter) {
    // The custom filter keeps the pattern last used (its description stays).
    size_t descLen = std::strlen(o->lpstrCustomFilter);
    // Room is needed for the description, its null, the pattern and two closing nulls. "Mine" with
    // "*.txt" takes 4 + 1 + 5 + 2 = 12 bytes; if that does not fit, the old pattern stays.
    if (descLen + 1 + d->pattern.size() + 2 <= o->nMaxCustFilter) {
      std::memcpy(o->lpstrCustomFilter + descLen + 1, d->pattern.c_str(), d->pattern.size() + 1);
      o->lpstrCustomFilter[descLen + 1 + d->pattern.size() + 1] = 0;
    }
  }
  int sel = int(SendDlgItemMessage(h, cmb1, CB_GETCURSEL, 0, 0));
  if (sel >= 0) o->nFilterIndex = DWORD(sel + 1);
  // The hook sees the record already filled in, and a nonzero answer keeps the dialog open.
  if ((o->Flags & OFN_ENABLEHOOK) && o->lpfnHook && o->lpfnHook(h, d->okMsg, 0, LPARAM(o))) return;
  if (!(o->Flags & OFN_NOCHANGEDIR)) {
    // The folder of the file chosen becomes the current one.
    _chdrive(std::toupper(uint8_t(folder[0])) - 'A' + 1);
    _chdir(folder.c_str());
  }
  EndDialog(h, IDOK);
}

void Command(HWND h, FileDlg* d, WPARAM id, WORD code) {
  OPENFILENAME* o = d->ofn;
  switch (id) {
    case IDOK:
      Finish(h, d);
      break;
    case IDCANCEL:
      EndDialog(h, IDCANCEL);
      break;
    case psh15:
      if (o->hwndOwner) SendMessage(o->hwndOwner, d->helpMsg, WPARAM(h), LPARAM(o));
      break;
    case lst1: {
      int i = int(SendDlgItemMessage(h, lst1, LB_GETCURSEL, 0, 0));
      if (code == LBN_SELCHANGE && i >= 0) {
        char buf[64];
        SendDlgItemMessage(h, lst1, LB_GETTEXT, WPARAM(i), LPARAM(buf));
        SetDlgItemText(h, edt1, buf);
        if ((o->Flags & OFN_ENABLEHOOK) && o->lpfnHook) o->lpfnHook(h, d->selMsg, lst1, MAKELPARAM(i, CD_LBSELCHANGE));
      } else if (code == LBN_DBLCLK && i >= 0) {
        // Finish reads the edit box, not the list, so it relies on the name the selection branch
        // put there.
        Finish(h, d);
      }
      break;
    }
    case lst2:
      if (code == LBN_DBLCLK) {
        int i = int(SendDlgItemMessage(h, lst2, LB_GETCURSEL, 0, 0));
        if (i < 0) break;
        std::vector<std::string> parts = Split(d->dir.substr(3), '\\');
        std::string to = d->dir.substr(0, 3);
        if (size_t(i) <= parts.size()) {
          for (int k = 0; k < i; ++k) to = Join(to, parts[size_t(k)]);
        } else {
          char buf[64];
          SendDlgItemMessage(h, lst2, LB_GETTEXT, WPARAM(i), LPARAM(buf));
          std::string sub = buf;
          sub.erase(0, sub.find_first_not_of(' '));
          to = Join(d->dir, sub);
        }
        ChangeDir(h, d, to);
      }
      break;
    case cmb1:
      if (code == CBN_SELCHANGE) {
        int i = int(SendDlgItemMessage(h, cmb1, CB_GETCURSEL, 0, 0));
        bool custom = o->lpstrCustomFilter && *o->lpstrCustomFilter;
        // Skips the custom filter, which has no line in the combo box. With no selection i is -1
        // and this sum is meaningless, so i is tested before at is used.
        size_t at = size_t(i) + (custom ? 1 : 0);
        if (i >= 0 && at < d->filters.size()) {
          d->pattern = d->filters[at].second;
          SetDlgItemText(h, edt1, d->pattern.c_str());
          FillFiles(h, d);
        }
      }
      break;
    case cmb2:
      if (code == CBN_SELCHANGE) {
        int i = int(SendDlgItemMessage(h, cmb2, CB_GETCURSEL, 0, 0));
        char buf[8] = {0};
        if (i < 0 || SendDlgItemMessage(h, cmb2, CB_GETLBTEXT, WPARAM(i), LPARAM(buf)) <= 0) break;
        char cwd[_MAX_PATH];
        int drive = std::toupper(uint8_t(buf[0])) - 'A' + 1;
        // Goes to the folder that is current on the chosen drive, not to its root.
        if (_getdcwd(drive, cwd, sizeof cwd) && ChangeDir(h, d, cwd)) break;
        Ask(h, d, std::string("Cannot read drive ") + char(std::toupper(uint8_t(buf[0]))) + ".",
            MB_OK | MB_ICONEXCLAMATION);
        // dir still names the old folder, so refilling also puts the drive selection back.
        Refill(h, d);
      }
      break;
    default:
      break;
  }
}

BOOL CALLBACK FileDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITDIALOG) {
    auto* d = reinterpret_cast<FileDlg*>(l);
    // Stored before Init runs, because filling the controls can already send messages to this
    // procedure.
    Dialogs()[h] = d;
    Init(h, d);
    OPENFILENAME* o = d->ofn;
    // The hook runs after Init and so can change the filled controls; here it gets the record in
    // place of the state pointer.
    if ((o->Flags & OFN_ENABLEHOOK) && o->lpfnHook) return BOOL(o->lpfnHook(h, m, w, LPARAM(o)));
    return TRUE;
  }
  auto it = Dialogs().find(h);
  // Messages that arrive before WM_INITDIALOG have no state yet and get the default handling.
  if (it == Dialogs().end()) return FALSE;
  FileDlg* d = it->second;
  OPENFILENAME* o = d->ofn;
  // A nonzero answer from the hook means it has dealt with the message, and the code below is
  // skipped.
  if ((o->Flags & OFN_ENABLEHOOK) && o->lpfnHook && o->lpfnHook(h, m, w, l)) return TRUE;
  switch (m) {
    case WM_COMMAND:
      Command(h, d, w, HIWORD(l));
      return TRUE;
    case WM_DESTROY:
      Dialogs().erase(h);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

BOOL RunFileDialog(OPENFILENAME* o, bool save) {
  SetError(0);
  if (!o) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (o->lStructSize != sizeof(OPENFILENAME)) {
    SetError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!o->lpstrFile || o->nMaxFile == 0) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if ((o->Flags & OFN_ENABLEHOOK) && !o->lpfnHook) {
    SetError(CDERR_NOHOOK);
    return FALSE;
  }
  // Can live on the stack because Run returns only after the modal dialog has ended.
  FileDlg d;
  d.ofn = o;
  d.save = save;
  d.okMsg = RegisterWindowMessage(FILEOKSTRING);
  d.selMsg = RegisterWindowMessage(LBSELCHSTRING);
  d.helpMsg = RegisterWindowMessage(HELPMSGSTRING);
  if (o->lpstrTitle) d.title = o->lpstrTitle;
  int r = commdlg::Run(o->hwndOwner, StandardTemplate(save), (o->Flags & OFN_ENABLETEMPLATE) != 0,
                       (o->Flags & OFN_ENABLETEMPLATEHANDLE) != 0, o->hInstance, o->lpTemplateName, FileDlgProc,
                       LPARAM(&d));
  // Both Cancel and a failed start give FALSE; the error code, cleared on entry, tells them apart.
  return r == IDOK ? TRUE : FALSE;
}

}  // namespace platform::commdlg

extern "C" {

WINAPI_EXPORT BOOL WINAPI GetOpenFileName(OPENFILENAME FAR* lpofn) {
  return platform::commdlg::RunFileDialog(lpofn, false);
}

WINAPI_EXPORT BOOL WINAPI GetSaveFileName(OPENFILENAME FAR* lpofn) {
  return platform::commdlg::RunFileDialog(lpofn, true);
}

// Returns 0 when the title was copied, a negative value for a path with no usable name, such as
// "C:\DIR\" or one with wildcards, and otherwise the buffer size needed.
WINAPI_EXPORT int WINAPI GetFileTitle(LPCSTR lpszFile, LPSTR lpszTitle, UINT cbBuf) {
  if (!lpszFile) return -1;
  const char* name = lpszFile;
  for (const char* p = lpszFile; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  if (!*name || std::strpbrk(name, "*?")) return -1;
  size_t need = std::strlen(name) + 1;
  // "C:\A.TXT" needs 6 bytes with its terminator, so a 5-byte or null buffer gets 6 back and
  // nothing is written.
  if (!lpszTitle || cbBuf < need) return int(need);
  std::memcpy(lpszTitle, name, need);
  return 0;
}
}
