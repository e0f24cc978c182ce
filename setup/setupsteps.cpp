// Choosing and checking the install directory; merging the modem list.
#include "setup/setupsteps.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "setup/movelist.h"
#include "setup/setupinf.h"

namespace {

// Proposes, checks and measures the install directory, and merges the modem list after the copy.
// FindDefaultDirectory and CheckFreeSpace read the default setup.inf image, which must be loaded
// before them. ValidateInstallDir gives the upper-case form that the other steps work with.
// MergeModemsDb expects a directory without a trailing separator.
bool HasTivor(const std::string& dir) {
  if (dir.empty()) return false;
  return _access((dir + "\\TIVOR.EXE").c_str(), 0) == 0;
}

}  // namespace

void FindDefaultDirectory(LPSTR lpOut, UINT cbOut) {
  GetProfileString("Tivor", "Setup", "", lpOut, int(cbOut));
  if (!lpOut[0]) GetInfKey(nullptr, "data", "defdir", lpOut, cbOut);
  if (HasTivor(lpOut)) return;
  // Each value is a folder inside an installation: C:\TIVOR\DATA is cut to C:\TIVOR. The first
  // parent that holds TIVOR.EXE replaces the proposal; if none does, the proposal stays.
  for (const char* key : {"data", "script", "archive", "download", "upload"}) {
    char szValue[261];
    GetPrivateProfileString("Directories", key, "", szValue, sizeof szValue, "TIVOR.INI");
    char* cut = strrchr(szValue, '\\');
    if (!szValue[0] || !cut) continue;
    *cut = 0;
    if (HasTivor(szValue)) {
      lstrcpyn(lpOut, szValue, int(cbOut));
      return;
    }
  }
}

BOOL ValidateInstallDir(LPCSTR lpszTyped, LPSTR lpOut, UINT cbOut) {
  std::string dir = lpszTyped ? lpszTyped : "";
  while (!dir.empty() && (dir.back() == ' ')) dir.pop_back();
  // The length test keeps the separator of a root: "C:\" stays, "C:\TIVOR\" becomes "C:\TIVOR".
  if (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  for (char& c : dir) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  if (dir.size() < 3 || dir.size() > MAX_INSTALL_DIR || dir[0] < 'A' || dir[0] > 'Z' || dir[1] != ':' || dir[2] != '\\')
    return FALSE;
  // Checks the parts between separators one by one: "C:\A\B" gives "A" at 3 and "B" at 5. A bare
  // root has no parts and passes.
  for (size_t at = 3; at < dir.size();) {
    size_t end = dir.find('\\', at);
    if (end == std::string::npos) end = dir.size();
    if (!IsPlainFileName(dir.substr(at, end - at).c_str())) return FALSE;
    at = end + 1;
  }
  if (dir.size() + 1 > cbOut) return FALSE;
  lstrcpyn(lpOut, dir.c_str(), int(cbOut));
  return TRUE;
}

BOOL CheckFreeSpace(LPCSTR lpszDir) {
  char szNeeded[32];
  GetInfReference("needed.space.minspace", szNeeded, sizeof szNeeded);
  // A missing key leaves szNeeded empty, which reads as 0, so any drive whose space can be read
  // passes.
  unsigned long long needed = strtoull(szNeeded, nullptr, 10);
  char drive = lpszDir[0];
  if (drive >= 'a' && drive <= 'z') drive = char(drive - 'a' + 'A');
  if (drive < 'A' || drive > 'Z' || lpszDir[1] != ':') return FALSE;
  struct diskfree_t df {};
  if (_dos_getdiskfree(unsigned(drive - 'A' + 1), &df) != 0) return FALSE;
  unsigned long long free =
      (unsigned long long)df.avail_clusters * df.sectors_per_cluster * (unsigned long long)df.bytes_per_sector;
  return free >= needed;
}

int MergeModemsDb(LPCSTR lpszInstallDir) {
  char szDb[300], szIni[300];
  wsprintf(szDb, "%s\\MODEMS.DB", lpszInstallDir);
  wsprintf(szIni, "%s\\MODEMS.INI", lpszInstallDir);
  HFILE hf = _lopen(szDb, OF_READ);
  if (hf == HFILE_ERROR) return 0;
  std::string text;
  char buf[1024];
  for (UINT n; (n = _lread(hf, buf, sizeof buf)) > 0 && n != UINT(HFILE_ERROR);) text.append(buf, n);
  _lclose(hf);
  bool ok = true;
  std::string section;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // A whole line, however long: its parts are cut to 79 characters each.
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] == ';') continue;
    line = line.substr(p);
    if (line[0] == '[') {
      size_t close = line.find(']');
      // The name runs from after "[" to before "]", or to the line end without a "]": in "[AB]"
      // close is 3 and two characters are taken.
      section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1).substr(0, 79);
      continue;
    }
    // Lines before the first section have nowhere to go and are skipped.
    if (section.empty()) continue;
    size_t eq = line.find('=');
    // Without "=" eq is npos, so the whole line becomes the key and the value is empty.
    std::string key = line.substr(0, eq).substr(0, 79);
    std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1).substr(0, 79);
    // A failed write is noted but the remaining lines are still tried.
    if (!WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), szIni)) ok = false;
  }
  if (!ok) return -1;
  // Deleted after every write has succeeded; otherwise the list stays and can be merged again,
  // which writes the same keys once more.
  DosRemove(szDb);
  return 1;
}
