// The copy engine and its disk passes, with the deferred-move list for files
// that are in use.
#include "setup/copyengine.h"

#include <ver.h>

#include <string>

#include "setup/movelist.h"
#include "shell/controls/controls.h"
#include "setup/setupinf.h"

char szInstallDir[261];
char szSourceDir[129];
BOOL fFilesInUse;
BOOL fReplaceAll;
HWND hwndCopyProgress;

namespace {

constexpr int kIdSource = 101, kIdDest = 102, kIdGauge = 100;
constexpr int kCodeRefused = 5;  // access denied: an entry that points outside

// The directory typed for a disk when it was asked for.
char szDiskTyped[10][129];

std::string Upper(std::string s) {
  AnsiUpperBuff(s.data(), UINT(s.size()));
  return s;
}

bool Sep(char c) { return c == '\\' || c == '/'; }

std::string JoinDir(const std::string& a, const std::string& b) {
  if (b.empty()) return a;
  if (a.empty()) return b;
  return Sep(a.back()) ? a + b : a + "\\" + b;
}

// Component-wise: does dir end with rel ("A:\DISKS\DISK2" ends with "DISK2", not "K2")?
bool EndsWithPath(const std::string& dir, const std::string& rel) {
  std::string d = Upper(dir), r = Upper(rel);
  for (char& c : d)
    if (c == '/') c = '\\';
  for (char& c : r)
    if (c == '/') c = '\\';
  while (!d.empty() && d.back() == '\\') d.pop_back();
  while (!r.empty() && r.back() == '\\') r.pop_back();
  if (r.empty() || d.size() < r.size() || d.compare(d.size() - r.size(), r.size(), r) != 0) return false;
  return d.size() == r.size() || d[d.size() - r.size() - 1] == '\\';
}

void ShowNames(const std::string& src, const std::string& dest) {
  if (!hwndCopyProgress) return;
  SetDlgItemText(hwndCopyProgress, kIdSource, src.c_str());
  SetDlgItemText(hwndCopyProgress, kIdDest, dest.c_str());
}

void DeleteTemp(LPCSTR lpszDir, LPCSTR lpszTemp) {
  if (!lpszTemp[0]) return;
  char szPath[400];
  wsprintf(szPath, "%s\\%s", lpszDir, lpszTemp);
  DosRemove(szPath);
}

void SetReadOnly(const std::string& path, bool on) {
  unsigned attr = 0;
  if (_dos_getfileattr(path.c_str(), &attr) != 0) return;
  _dos_setfileattr(path.c_str(), on ? (attr | _A_RDONLY) : (attr & ~unsigned(_A_RDONLY)));
}

}  // namespace

BOOL CopyEntryAllowed(LPCSTR lpszEntry) {
  char disk, rel[128], name[16];
  if (!ParseFileEntry(lpszEntry, &disk, rel, sizeof rel, name, sizeof name)) return TRUE;
  return name[0] != '*';
}

BOOL ParseFileEntry(LPCSTR lpszEntry, char* pchDisk, LPSTR lpszRel, UINT cbRel, LPSTR lpszName, UINT cbName) {
  std::string e = lpszEntry ? lpszEntry : "";
  *pchDisk = '1';
  if (e.size() >= 2 && e[1] == ':') {
    if (e[0] < '0' || e[0] > '9') return FALSE;  // a drive letter
    *pchDisk = e[0];
    e = e.substr(2);
  }
  if (e.empty() || Sep(e[0]) || e.find(':') != std::string::npos) return FALSE;
  size_t cut = e.find_last_of("\\/");
  std::string rel = cut == std::string::npos ? "" : e.substr(0, cut);
  std::string name = cut == std::string::npos ? e : e.substr(cut + 1);
  for (size_t at = 0; at <= rel.size();) {
    size_t end = rel.find_first_of("\\/", at);
    if (end == std::string::npos) end = rel.size();
    std::string part = rel.substr(at, end - at);
    if (!rel.empty() && (part.empty() || part == "." || part == "..")) return FALSE;
    at = end + 1;
  }
  std::string plain = !name.empty() && name[0] == '*' ? name.substr(1) : name;
  if (!IsPlainFileName(plain.c_str()) || rel.size() + 1 > cbRel || name.size() + 1 > cbName) return FALSE;
  lstrcpyn(lpszRel, rel.c_str(), int(cbRel));
  lstrcpyn(lpszName, name.c_str(), int(cbName));
  return TRUE;
}

int GetDiskPath(char chDisk, LPSTR lpOut, UINT cbOut) {
  if (chDisk == '0') {
    lstrcpyn(lpOut, szInstallDir, int(cbOut));
    return 1;
  }
  if (chDisk >= '1' && chDisk <= '9' && szDiskTyped[chDisk - '0'][0]) {
    lstrcpyn(lpOut, szDiskTyped[chDisk - '0'], int(cbOut));
    return 1;
  }
  char szKey[2] = {chDisk, 0};
  char szValue[260];
  if (!GetInfKey(nullptr, "disks", szKey, szValue, sizeof szValue)) {
    if (cbOut) lpOut[0] = 0;
    return 0;
  }
  // The key's value is a field list: the path first, the label second.
  std::string line = std::string("x=") + szValue;
  char szPath[260];
  GetInfField(line.c_str(), 1, szPath, sizeof szPath);
  std::string path = szPath;
  if (path.empty() || path[0] == '.') {
    while (path.size() >= 2 && path[0] == '.' && Sep(path[1])) path = path.substr(2);
    if (path == ".") path.clear();
    if (!path.empty() && !EndsWithPath(szSourceDir, path))
      path = JoinDir(szSourceDir, path);
    else
      path = szSourceDir;
  }
  lstrcpyn(lpOut, path.c_str(), int(cbOut));
  return 1;
}

BOOL MakeDirectories(LPCSTR lpszDir) {
  std::string dir = lpszDir;
  for (size_t at = 3; at <= dir.size(); ++at) {
    if (at < dir.size() && !Sep(dir[at])) continue;
    std::string part = dir.substr(0, at);
    if (_access(part.c_str(), 0) != 0 && _mkdir(part.c_str()) != 0) return FALSE;
  }
  return TRUE;
}

int InstallOneFile(LPCSTR lpszSrcDir, LPCSTR lpszName, LPCSTR lpszDestDir, BOOL fShared, COPYCALLBACK lpfnCallback) {
  char szWinDir[144];
  GetWindowsDirectory(szWinDir, sizeof szWinDir);
  char szCurDir[144], szDestDir[144];
  UINT cbCur = sizeof szCurDir, cbDest = sizeof szDestDir;
  VerFindFile(fShared ? VFFF_ISSHAREDFILE : 0, lpszName, szWinDir, lpszDestDir, szCurDir, &cbCur, szDestDir, &cbDest);
  UINT fuFlags = fReplaceAll ? VIFF_FORCEINSTALL : 0;
  bool madeWritable = false;
  // A read-only file replaced is read-only again afterwards.
  unsigned attr = 0;
  bool wasReadOnly = _dos_getfileattr(JoinDir(szDestDir, lpszName).c_str(), &attr) == 0 && (attr & _A_RDONLY);
  std::string inUseDir;  // where the in-use copy is: set once it was set aside
  int result = 0;
  for (;;) {
    char szTemp[144] = "";
    UINT cbTemp = sizeof szTemp;
    // A file set aside is not to delete the in-use copy it will replace.
    UINT fuExtra = inUseDir.empty() ? 0 : VIFF_DONTDELETEOLD;
    DWORD r = VerInstallFile(fuFlags | fuExtra, lpszName, lpszName, lpszSrcDir, szDestDir, szCurDir, szTemp, &cbTemp);
    if (r & VIF_TEMPFILE) DeleteTemp(szDestDir, szTemp);
    std::string destFile = JoinDir(szDestDir, lpszName);
    if (r & VIF_CANNOTREADSRC) {
      result = 2;
    } else if ((r & VIF_WRITEPROT) && !madeWritable) {
      SetReadOnly(destFile, false);
      madeWritable = true;
      continue;
    } else if (r & (VIF_CANNOTREADDST | VIF_OUTOFMEMORY | VIF_CANNOTRENAME | VIF_CANNOTDELETE | VIF_CANNOTCREATE |
                    VIF_SHARINGVIOLATION | VIF_ACCESSVIOLATION | VIF_OUTOFSPACE | VIF_WRITEPROT)) {
      result = 29;
    } else if (r & VIF_FILEINUSE) {
      // Set aside in the install directory; the mover puts it in place later.
      if (!inUseDir.empty() || lstrcmpi(szDestDir, szInstallDir) == 0) {
        result = 29;  // nowhere to set it aside
      } else {
        inUseDir = szDestDir;
        cbCur = sizeof szCurDir;
        cbDest = sizeof szDestDir;
        VerFindFile(0, lpszName, szWinDir, szInstallDir, szCurDir, &cbCur, szDestDir, &cbDest);
        continue;
      }
    } else if (r & VIF_SRCOLD) {
      int answer = lpfnCallback ? lpfnCallback(CE_REPLACE, 0, lpszName) : 1;
      if (answer == 104) fReplaceAll = TRUE;
      if (answer == 2 || answer == 104) {
        fuFlags |= VIFF_FORCEINSTALL;
        continue;
      }
    } else if (r & (VIF_MISMATCH | VIF_DIFFLANG | VIF_DIFFTYPE)) {
      fuFlags |= VIFF_FORCEINSTALL;
      continue;
    }
    break;
  }
  if (madeWritable || wasReadOnly) SetReadOnly(JoinDir(szDestDir, lpszName), true);
  // Listed only once the file lies in the install directory.
  if (result == 0 && !inUseDir.empty()) {
    if (AppendDeferredMove(szInstallDir, lpszName, inUseDir.c_str()) != 0) return 29;
    fFilesInUse = TRUE;
  }
  return result;
}

int CopyFileList(LPCSTR lpszEntry, LPCSTR lpszKind, COPYCALLBACK lpfnCallback) {
  auto ask = [&](int event, int value, LPCSTR lpsz) { return lpfnCallback ? lpfnCallback(event, value, lpsz) : 1; };
  // The entries: this one, or the lines of the section it names.
  LPCSTR first = nullptr;
  bool list = lpszEntry[0] == '#';
  if (list) {
    first = FindInfSection(nullptr, lpszEntry + 1);
    if (!first) return 0;
  }
  ask(CE_LISTSTART, 0, nullptr);
  BOOL fShared = lstrcmpi(lpszKind, "system") == 0;
  int code = 0;
  for (char pass = '0'; pass <= '9' && code == 0; ++pass) {
    LPCSTR line = first;
    for (bool more = true; more && code == 0; line = list ? NextInfLine(line) : nullptr) {
      char szEntry[260];
      if (list) {
        if (!line) break;
        GetInfField(line, 1, szEntry, sizeof szEntry);
      } else {
        lstrcpyn(szEntry, lpszEntry, sizeof szEntry);
        more = false;
      }
      char chDisk, szRel[128], szName[16];
      bool valid = ParseFileEntry(szEntry, &chDisk, szRel, sizeof szRel, szName, sizeof szName);
      char chPass = valid ? chDisk : '1';
      if (chPass != pass) continue;
      if (!ask(CE_MAYCOPY, 0, szEntry)) continue;
      if (!ask(CE_PROGRESS, 0, nullptr)) {
        code = 18;
        break;
      }
      for (;;) {
        int r;
        std::string srcDir, destDir, path;
        if (!valid) {
          r = kCodeRefused;
          path = szEntry;
        } else {
          char szDisk[260];
          GetDiskPath(chDisk, szDisk, sizeof szDisk);
          srcDir = Upper(JoinDir(szDisk, szRel));
          destDir = Upper(JoinDir(szInstallDir, szRel));
          std::string name = Upper(szName);
          ShowNames(JoinDir(srcDir, name), JoinDir(destDir, name));
          if (!MakeDirectories(destDir.c_str())) {
            r = 29;
          } else {
            r = InstallOneFile(srcDir.c_str(), name.c_str(), destDir.c_str(), fShared, lpfnCallback);
          }
          path = r == 29 ? JoinDir(destDir, name) : JoinDir(srcDir, name);
        }
        if (r == 0) {
          if (!ask(CE_PROGRESS, 100, nullptr)) code = 1;
          if (hwndCopyProgress) SendDlgItemMessage(hwndCopyProgress, kIdGauge, GGM_DELTAPOS, 1, 0);
          break;
        }
        if (r == 2) {
          // The path typed (put in szSourceDir) holds this disk from here on;
          // the other disks keep their own directories.
          char szSaved[sizeof szSourceDir];
          lstrcpy(szSaved, szSourceDir);
          if (ask(CE_NEEDDISK, chDisk, srcDir.c_str()) == 2) {
            if (chDisk != '0') lstrcpyn(szDiskTyped[chDisk - '0'], szSourceDir, sizeof szDiskTyped[0]);
            lstrcpy(szSourceDir, szSaved);
            continue;
          }
        }
        int answer = ask(CE_ERROR, r, path.c_str());
        if (answer == 2) continue;
        if (answer == 0) code = r;
        break;
      }
    }
  }
  ask(CE_LISTEND, 0, nullptr);
  return code;
}

int CopySection(LPCSTR lpszSection, COPYCALLBACK lpfnCallback) {
  for (auto& typed : szDiskTyped) typed[0] = 0;
  LPCSTR first = FindInfSection(nullptr, lpszSection);
  UINT nTotal = 0;
  char szEntry[260];
  for (LPCSTR line = first; line; line = NextInfLine(line)) {
    GetInfField(line, 1, szEntry, sizeof szEntry);
    nTotal += szEntry[0] == '#' ? CountInfLines(FindInfSection(nullptr, szEntry + 1)) : 1;
  }
  if (hwndCopyProgress) {
    SendDlgItemMessage(hwndCopyProgress, kIdGauge, GGM_SETPOS, 0, 0);
    SendDlgItemMessage(hwndCopyProgress, kIdGauge, GGM_SETRANGE, nTotal, 0);
  }
  for (LPCSTR line = first; line; line = NextInfLine(line)) {
    char szKind[32];
    GetInfField(line, 1, szEntry, sizeof szEntry);
    GetInfField(line, 2, szKind, sizeof szKind);
    if (CopyFileList(szEntry, szKind, lpfnCallback) != 0) return 0;
  }
  return 1;
}

int CopyFiles(COPYCALLBACK lpfnCallback) { return CopySection("files", lpfnCallback); }
