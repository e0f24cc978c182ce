// Dialog items, directory lists, and the registration of the dialog's classes.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "user/dialog_internal.h"
#include "user/window.h"

#include "win/controls.h"

namespace platform::user::dlg {
namespace {

// Backs the public dialog-item calls and makes sure the window classes a dialog needs exist.
// EnsureClasses asks USER for the classes again on each outermost call instead of remembering that
// it ran, so it can restore them after a reset. The item calls find a control by id with
// GetDlgItem and work by sending it messages; a missing control yields 0 or no effect. The list
// box and combo box directory calls share DirList and DirSelect and differ in the message numbers
// they pass. DirList changes the current folder, so later relative paths resolve there.
LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProc(hwnd, msg, wp, lp); }

bool Registered(LPCSTR name) {
  WNDCLASS wc;
  return GetClassInfo(0, name, &wc) != 0;
}

}  // namespace

void EnsureClasses() {
  // A call made while the setup is still running returns at once, so the setup cannot recurse into
  // itself.
  static bool busy = false;
  if (busy) return;
  busy = true;
  // The other standard controls, so a template may use any of them.
  ControlsRegisterClasses();
  if (!Registered(WC_DIALOG)) {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = DialogClassProc;
    // DefDlgProc keeps its per-dialog state in these extra window bytes.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = WC_DIALOG;
    RegisterClass(&wc);
  }
  if (!Registered("BUTTON")) RegisterButtonClass();
  if (!Registered("STATIC")) RegisterStaticClass();
  // The menu hooks go with a USER reset, and so do observers.
  bool fresh = !Menus().barHeight;
  InstallMenus();
  if (fresh) WatchDefIds();
  busy = false;
}

}  // namespace platform::user::dlg

using namespace platform::user;
using namespace platform::user::dlg;

namespace {

// Splits "dir\*.txt" into the folder (changed into) and the pattern left in the buffer.
bool EnterFolderOf(LPSTR spec) {
  // For "c:\docs\*.txt" the cut falls on the last backslash: dir is "c:\docs\" and rest is
  // "*.txt".
  std::string s = spec;
  size_t cut = s.find_last_of("\\/:");
  if (cut == std::string::npos) return true;
  std::string dir = s.substr(0, cut + 1), rest = s.substr(cut + 1);
  // A bare "c:" switches the drive and keeps that drive's current folder; 'c' becomes drive number
  // 3.
  if (dir.size() == 2 && dir[1] == ':') {
    if (_chdrive(toupper((unsigned char)dir[0]) - 'A' + 1) != 0) return false;
  } else {
    // The trailing separator is dropped for _chdir, except in a root such as "\" or "c:\", where
    // it is part of the path.
    if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && dir[dir.size() - 2] != ':') dir.pop_back();
    if (dir.size() >= 2 && dir[1] == ':' && _chdrive(toupper((unsigned char)dir[0]) - 'A' + 1) != 0) return false;
    if (_chdir(dir.c_str()) != 0) return false;
  }
  if (rest.empty()) rest = "*.*";
  memmove(spec, rest.c_str(), rest.size() + 1);
  return true;
}

int DirList(HWND hDlg, LPSTR spec, int idList, int idStatic, UINT type, UINT resetMsg, UINT dirMsg) {
  if (!IsWindow(hDlg) || !spec) return FALSE;
  std::string pattern;
  if (spec[0]) {
    // The folder is entered first because the control is then given a bare pattern, which it
    // resolves against the current folder.
    if (!EnterFolderOf(spec)) return FALSE;
    pattern = spec;
  } else {
    pattern = "*.*";
  }
  if (idList) {
    HWND list = GetDlgItem(hDlg, idList);
    if (!list) return FALSE;
    SendMessage(list, resetMsg, 0, 0);
    if (SendMessage(list, dirMsg, type & 0x7FFF, LPARAM(pattern.c_str())) == LB_ERR) return FALSE;
  }
  // The folder is read back from the system, so a relative or drive-only spec still shows as a
  // full path. An id of 0 skips this step, as it does for the list.
  if (idStatic) {
    char cwd[260];
    if (_getcwd(cwd, sizeof cwd)) {
      for (char* p = cwd; *p; ++p) *p = char(tolower((unsigned char)*p));
      SetDlgItemText(hDlg, idStatic, cwd);
    }
  }
  return TRUE;
}

// "[dir]" -> "dir\" (TRUE), "[-c-]" -> "c:" (TRUE), else the file name (FALSE).
BOOL DirSelect(HWND hDlg, LPSTR out, int idList, UINT curMsg, UINT textMsg, UINT lenMsg) {
  if (!out) return FALSE;
  // Cleared first, so the later failure returns leave an empty string.
  out[0] = 0;
  HWND list = GetDlgItem(hDlg, idList);
  if (!list) return FALSE;
  LRESULT sel = SendMessage(list, curMsg, 0, 0);
  if (sel < 0) return FALSE;
  LRESULT len = SendMessage(list, lenMsg, WPARAM(sel), 0);
  if (len < 0 || len > 255) return FALSE;
  char buf[260] = {};
  SendMessage(list, textMsg, WPARAM(sel), LPARAM(buf));
  std::string t = buf;
  BOOL dir = FALSE;
  // Must be tested before the folder form, since "[-c-]" also starts and ends with brackets.
  if (t.size() >= 5 && t[0] == '[' && t[1] == '-' && t[t.size() - 2] == '-' && t.back() == ']') {
    t = std::string(1, t[2]) + ":";
    dir = TRUE;
  } else if (t.size() >= 2 && t[0] == '[' && t.back() == ']') {
    t = t.substr(1, t.size() - 2) + "\\";
    dir = TRUE;
  } else if (t.find('.') == std::string::npos) {
    // A name without an extension comes back with a final dot: "README" gives "README.".
    t += ".";
  }
  strcpy(out, t.c_str());
  return dir;
}

}  // namespace

extern "C" {

WINAPI_EXPORT void WINAPI DialogRegisterClasses(void) { EnsureClasses(); }

WINAPI_EXPORT LRESULT WINAPI SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND h = GetDlgItem(hDlg, id);
  return h ? SendMessage(h, msg, wp, lp) : 0;
}

WINAPI_EXPORT void WINAPI SetDlgItemText(HWND hDlg, int id, LPCSTR text) {
  if (HWND h = GetDlgItem(hDlg, id)) SendMessage(h, WM_SETTEXT, 0, LPARAM(text ? text : ""));
}

// Returns the length the control reports; a missing control gives 0 and an empty buffer.
WINAPI_EXPORT int WINAPI GetDlgItemText(HWND hDlg, int id, LPSTR buf, int cb) {
  if (!buf || cb <= 0) return 0;
  buf[0] = 0;
  HWND h = GetDlgItem(hDlg, id);
  if (!h) return 0;
  return int(SendMessage(h, WM_GETTEXT, WPARAM(cb), LPARAM(buf)));
}

WINAPI_EXPORT void WINAPI SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL fSigned) {
  char buf[16];
  // The signed form takes the low 16 bits: 0xFFFF prints as "-1", while the unsigned form prints
  // "65535".
  if (fSigned)
    snprintf(buf, sizeof buf, "%d", int(int16_t(value)));
  else
    snprintf(buf, sizeof buf, "%u", unsigned(value));
  SetDlgItemText(hDlg, id, buf);
}

WINAPI_EXPORT UINT WINAPI GetDlgItemInt(HWND hDlg, int id, BOOL FAR* ok, BOOL fSigned) {
  if (ok) *ok = FALSE;
  char buf[64];
  // Separates a missing control from an empty one; both return 0 with *ok FALSE.
  if (!GetDlgItem(hDlg, id)) return 0;
  GetDlgItemText(hDlg, id, buf, sizeof buf);
  const char* p = buf;
  while (*p == ' ') ++p;
  bool neg = false;
  if (fSigned && *p == '-') {
    neg = true;
    ++p;
  }
  if (!isdigit((unsigned char)*p)) return 0;
  long v = 0;
  while (isdigit((unsigned char)*p)) {
    v = v * 10 + (*p++ - '0');
    // Stopping here also keeps v small, so a long run of digits cannot overflow it.
    if (v > 65535) return 0;  // out of range: not translated
  }
  while (*p == ' ') ++p;
  if (*p) return 0;
  if (neg) v = -v;
  // The signed range is checked after negation, so "-32768" passes while "40000" is refused.
  if (fSigned ? (v < -32768 || v > 32767) : v > 65535) return 0;
  if (ok) *ok = TRUE;
  return UINT(v);
}

WINAPI_EXPORT void WINAPI CheckDlgButton(HWND hDlg, int id, UINT check) {
  SendDlgItemMessage(hDlg, id, BM_SETCHECK, WPARAM(check), 0);
}

WINAPI_EXPORT UINT WINAPI IsDlgButtonChecked(HWND hDlg, int id) {
  HWND h = GetDlgItem(hDlg, id);
  return h ? UINT(SendMessage(h, BM_GETCHECK, 0, 0)) : 0;
}

WINAPI_EXPORT void WINAPI CheckRadioButton(HWND hDlg, int first, int last, int check) {
  if (!IsWindow(hDlg)) return;
  // Goes by the id range, both ends included, not by WS_GROUP. A check id outside the range clears
  // the whole range.
  for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(h);
    if (id >= first && id <= last) SendMessage(h, BM_SETCHECK, id == check, 0);
  }
}

WINAPI_EXPORT int WINAPI DlgDirList(HWND hDlg, LPSTR spec, int idList, int idStatic, UINT type) {
  return DirList(hDlg, spec, idList, idStatic, type, LB_RESETCONTENT, LB_DIR);
}

WINAPI_EXPORT int WINAPI DlgDirListComboBox(HWND hDlg, LPSTR spec, int idCombo, int idStatic, UINT type) {
  return DirList(hDlg, spec, idCombo, idStatic, type, CB_RESETCONTENT, CB_DIR);
}

WINAPI_EXPORT BOOL WINAPI DlgDirSelect(HWND hDlg, LPSTR out, int idList) {
  return DirSelect(hDlg, out, idList, LB_GETCURSEL, LB_GETTEXT, LB_GETTEXTLEN);
}

WINAPI_EXPORT BOOL WINAPI DlgDirSelectComboBox(HWND hDlg, LPSTR out, int idCombo) {
  return DirSelect(hDlg, out, idCombo, CB_GETCURSEL, CB_GETLBTEXT, CB_GETLBTEXTLEN);
}

}  // extern "C"
