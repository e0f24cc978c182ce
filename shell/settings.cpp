// The INI side of the start: window rectangles and placements, and the five
// directories.
#include "shell/shell.h"

#include <cstdio>
#include <cstring>

#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "res/shell.h"

// Keeps window positions and folder settings in the INI file. Rectangles and placements are stored
// as bracketed number lists under Settings, with a reader and a writer for each form;
// ReadFrameRect also fits the stored frame to the screen. ReadDirectories builds default folders
// from the current directory, reads the keys, has CheckDirectory replace missing folders, then
// writes keys back where needed. szIniFile must be set first, and fOutOfReach tells
// ReadDirectories that a drive was unreachable.
char szDownloadDir[144], szUploadDir[144];  // szScriptDir: the data folders
int nDirectoryKeysWritten;

WINPLACEMENT aPlacements[PL_COUNT];
const char* const aszPlacementKeys[PL_COUNT] = {
    "messagewindow",        "terminalwindow",  "vabhelpwindow", "resumewindow", "vablistwindow",
    "addrbookwindow",       "filelistwindow",  "editwindow",    "mailwindow",   "faxmailwindow",
    "conferencelistwindow", "outbasketwindow", "indexwindow"};

// Returns the length of the stored text, so non-zero means the key has a value, not that it
// parsed; if it did not, *lprc keeps what the caller put there.
int ReadWindowRect(LPCSTR lpszKey, RECT* lprc) {
  char text[64];
  int n = GetPrivateProfileString("Settings", lpszKey, "", text, sizeof text, szIniFile);
  if (n <= 0) return 0;
  int l, t, r, b;
  if (std::sscanf(text, "[%d,%d,%d,%d]", &l, &t, &r, &b) == 4) {
    lprc->left = l;
    lprc->top = t;
    lprc->right = r;
    lprc->bottom = b;
  }
  return n;
}

void WriteWindowRect(LPCSTR lpszKey, const RECT* lprc) {
  char text[64];
  std::snprintf(text, sizeof text, "[%d,%d,%d,%d]", int(lprc->left), int(lprc->top), int(lprc->right),
                int(lprc->bottom));
  WritePrivateProfileString("Settings", lpszKey, text, szIniFile);
}

int ReadWindowPlacement(LPCSTR lpszKey, WINPLACEMENT* lpwp) {
  char text[64];
  int n = GetPrivateProfileString("Settings", lpszKey, "", text, sizeof text, szIniFile);
  if (n <= 0) return 0;
  unsigned x, y, cx, cy;
  int state;
  if (std::sscanf(text, "[%u,%u,%u,%u,%d]", &x, &y, &cx, &cy, &state) == 5) {
    // Coordinates are stored as unsigned 16-bit numbers, so the cast brings the sign back: -8 is
    // written as 65528 and read as -8 again.
    lpwp->x = int16_t(x);
    lpwp->y = int16_t(y);
    lpwp->cx = int16_t(cx);
    lpwp->cy = int16_t(cy);
    lpwp->dwState = state == 1 ? WP_MAXIMIZED : state == 2 ? WP_ICONIC : 0;
  }
  return n;
}

void WriteWindowPlacement(LPCSTR lpszKey, const WINPLACEMENT* lpwp) {
  char text[64];
  int state = lpwp->dwState == WP_ICONIC ? 2 : lpwp->dwState == WP_MAXIMIZED ? 1 : 0;
  std::snprintf(text, sizeof text, "[%u,%u,%u,%u,%d]", unsigned(uint16_t(lpwp->x)), unsigned(uint16_t(lpwp->y)),
                unsigned(uint16_t(lpwp->cx)), unsigned(uint16_t(lpwp->cy)), state);
  WritePrivateProfileString("Settings", lpszKey, text, szIniFile);
}

void ReadFrameRect(int cxScreen, int cyScreen, int* x, int* y, int* cx, int* cy) {
  *x = *y = *cx = *cy = CW_USEDEFAULT;
  RECT rc{};
  if (!ReadWindowRect("mainwndpos", &rc)) return;
  if (rc.left < 0 || rc.left > cxScreen) rc.left = 0;
  if (rc.top < 0 || rc.top > cyScreen) rc.top = 0;
  // The size is taken after the corner was moved, with right and bottom unchanged: [-8,-8,648,488]
  // on a 640 x 480 screen gives 648 x 488, which is then cut to 640 x 480 at 0,0.
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (h > cyScreen) {
    h = cyScreen;
    rc.top = 0;
  }
  if (w > cxScreen) {
    w = cxScreen;
    rc.left = 0;
  }
  *x = rc.left;
  *y = rc.top;
  *cx = w;
  *cy = h;
}

namespace {

bool DirectoryExists(LPCSTR lpszDir) {
  unsigned attr = 0;
  char path[160];
  std::snprintf(path, sizeof path, "%s", lpszDir);
  size_t n = std::strlen(path);
  // "c:\" is a root; "c:\data\" is the folder "c:\data".
  if (n > 3 && (path[n - 1] == '\\' || path[n - 1] == '/')) path[n - 1] = 0;
  if (n == 2 && path[1] == ':') std::snprintf(path + 2, sizeof path - 2, "\\");
  if (std::strlen(path) == 3 && path[1] == ':') {
    // A root has no directory entry to ask for attributes, so the drive's free space is queried
    // instead; drives count from 1 here, so c: is 3.
    struct diskfree_t df;
    return _dos_getdiskfree(unsigned((path[0] | 0x20) - 'a' + 1), &df) == 0;
  }
  return _dos_getfileattr(path, &attr) == 0 && (attr & _A_SUBDIR);
}

// A drive that is missing or not ready: the folder may well be there later.
bool DriveOutOfReach(LPCSTR lpszDir) {
  if (!lpszDir[0] || lpszDir[1] != ':') return false;
  int d = (lpszDir[0] | 0x20) - 'a';
  if (d < 0 || d >= 26) return false;
  // GetDriveType counts drives from 0 and _dos_getdiskfree from 1: for c: they get 2 and 3.
  if (GetDriveType(d) == 0) return true;
  struct diskfree_t df;
  return _dos_getdiskfree(unsigned(d + 1), &df) != 0;
}

void Lower(LPSTR s) {
  for (; *s; ++s)
    if (*s >= 'A' && *s <= 'Z') *s = char(*s + 32);
}

bool EqualNoCase(LPCSTR a, LPCSTR b) {
  // Setting bit 0x20 folds letter case but also turns a backslash into a vertical bar, hence the
  // separate backslash test.
  for (; *a && *b; ++a, ++b)
    if ((*a | 0x20) != (*b | 0x20) || ((*a == '\\') != (*b == '\\'))) return false;
  return !*a && !*b;
}

BOOL fOutOfReach;  // set by CheckDirectory: the directory's key is kept as it is

}  // namespace

// Returns 0 only when a folder other than the default is missing on a drive that can be reached. A
// missing default is created without a message. szDir must have room for 144 bytes.
BOOL CheckDirectory(LPSTR szDir, LPCSTR szDefault) {
  if (DirectoryExists(szDir)) return 1;
  BOOL result = 1;
  char text[600];
  if (!EqualNoCase(szDir, szDefault)) {
    CloseSplash();
    if (DriveOutOfReach(szDir)) {
      // Only out of reach now (an unmapped network drive, a disk not in): this run
      // uses the default, and the setting stays for the next.
      std::snprintf(text, sizeof text, LoadText(IDS_DIRUNREACHABLE), szDir, szDefault);
      fOutOfReach = TRUE;
      result = 1;
    } else {
      std::snprintf(text, sizeof text, LoadText(7529), szDir, szDefault);
      result = 0;
    }
    if (lpfnMessageBoxAnswer)
      lpfnMessageBoxAnswer(text, MB_OK | MB_ICONEXCLAMATION, 0);
    else if (!fAutoMode)
      MessageBox(GetFocus(), text, "Tivor", MB_OK | MB_ICONEXCLAMATION);
  }
  if (!DirectoryExists(szDefault)) MakeDirectoryPath(szDefault);
  std::snprintf(szDir, 144, "%s", szDefault);
  return result;
}

void ReadDirectories() {
  char cwd[144];
  if (!_getcwd(cwd, sizeof cwd - 1)) std::snprintf(cwd, sizeof cwd, "c:\\");
  size_t n = std::strlen(cwd);
  if (n && cwd[n - 1] != '\\' && n < sizeof cwd - 1) {
    cwd[n] = '\\';
    cwd[n + 1] = 0;
  }
  Lower(cwd);
  struct DIR_ {
    const char* key;
    const char* leaf;
    char* value;
  } dirs[5] = {{"data", "data", szDataDir},
               {"download", "download", szDownloadDir},
               {"upload", "upload", szUploadDir},
               {"script", "script", szScriptDir},
               {"archive", "archive", szArchiveDir}};
  char defaults[5][144];
  bool fWrite = false, fKeep[5] = {};
  for (int i = 0; i < 5; ++i) {
    std::snprintf(defaults[i], sizeof defaults[i], "%s%s", cwd, dirs[i].leaf);
    // Four bytes are enough, since only the presence of a value matters; an absent or empty key
    // makes the keys be written.
    char probe[4];
    if (GetPrivateProfileString("Directories", dirs[i].key, "", probe, sizeof probe, szIniFile) <= 0) fWrite = true;
    GetPrivateProfileString("Directories", dirs[i].key, defaults[i], dirs[i].value, 144, szIniFile);
    Lower(dirs[i].value);
  }
  for (int i = 0; i < 5; ++i) {
    // CheckDirectory only ever sets this flag, so it is cleared before each folder.
    fOutOfReach = FALSE;
    if (!CheckDirectory(dirs[i].value, defaults[i])) fWrite = true;
    fKeep[i] = fOutOfReach;
  }
  nDirectoryKeysWritten = 0;
  // One missing key or one reset folder rewrites the other keys too. An unreachable drive alone
  // does not, as CheckDirectory returns 1 for it.
  if (fWrite) {
    for (int i = 0; i < 5; ++i) {
      if (fKeep[i]) continue;  // out of reach: the key stays
      WritePrivateProfileString("Directories", dirs[i].key, dirs[i].value, szIniFile);
      ++nDirectoryKeysWritten;
    }
  }
}
