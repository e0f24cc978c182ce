// setup.inf: finding and reading the file, and putting its texts into dialogs.
#include <windows.h>

#include <string>
#include <vector>

#include "setup/setupinf.h"

namespace {

// Finds and reads setup.inf, and replaces dialog texts that name one of its keys. OpenInf tries
// several places in turn, LoadInfImage collects the bytes and passes them to MakeInfImage, and
// SubstituteInfTexts looks texts up in the default image. The install directory takes part in the
// search once SetInfInstallDir has set it.
char g_szInstallDir[261];

HFILE OpenInf(LPCSTR lpszPath) {
  HFILE hf = _lopen(lpszPath, OF_READ);
  if (hf != HFILE_ERROR) return hf;
  if (g_szInstallDir[0]) {
    std::string dir = g_szInstallDir;
    // A root directory arrives as "C:", so the separator is added here before names are joined.
    if (dir.back() != '\\') dir += '\\';
    hf = _lopen((dir + "SYSTEM\\" + lpszPath).c_str(), OF_READ);
    if (hf != HFILE_ERROR) return hf;
    hf = _lopen((dir + lpszPath).c_str(), OF_READ);
    if (hf != HFILE_ERROR) return hf;
  }
  OFSTRUCT of{};
  return OpenFile(lpszPath, &of, OF_READ);
}

}  // namespace

void SetInfInstallDir(LPCSTR lpszDir) { lstrcpyn(g_szInstallDir, lpszDir ? lpszDir : "", sizeof g_szInstallDir); }

LPSTR LoadInfImage(LPCSTR lpszPath) {
  HFILE hf = OpenInf(lpszPath);
  if (hf == HFILE_ERROR) return nullptr;
  std::vector<char> text;
  char buf[1024];
  for (;;) {
    UINT n = _lread(hf, buf, sizeof buf);
    if (n == 0 || n == UINT(HFILE_ERROR)) break;
    text.insert(text.end(), buf, buf + n);
    if (text.size() > 0xFFF0) {  // larger than any setup.inf: refused
      _lclose(hf);
      return nullptr;
    }
  }
  _lclose(hf);
  // For an empty file the size is 0 and the data pointer is not read.
  return MakeInfImage(text.data(), DWORD(text.size()));
}

void SubstituteInfTexts(HWND hwnd) {
  if (!hwnd) return;
  char szText[256], szValue[256];
  // A text without a dot, or with an unknown key, gives 0 and stays as it is.
  if (GetWindowText(hwnd, szText, sizeof szText) > 0 && GetInfReference(szText, szValue, sizeof szValue))
    SetWindowText(hwnd, szValue);
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) SubstituteInfTexts(child);
}
