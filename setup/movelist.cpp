// ~TVSETUP.LMV records: building, checking, splitting and appending.
#include "setup/movelist.h"

#include <string.h>

namespace {

// Checks, builds and reads back the fixed-size records that tell the mover which file belongs in
// which directory. The same two checks, one for the name and one for the directory, guard both
// building and splitting, so a record read from disk meets the rules of a new one. Appending
// builds the record first, then scans the list for a duplicate, and writes only when there is
// none.
bool Separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

BOOL IsPlainFileName(LPCSTR lpszName) {
  if (!lpszName || !*lpszName) return FALSE;
  // ext is -1 until a dot is met, then counts the characters after it. "README" ends with -1 and
  // passes, while "README." ends with 0 and is refused.
  int base = 0, ext = -1;
  for (LPCSTR p = lpszName; *p; ++p) {
    unsigned char c = (unsigned char)*p;
    if (c < 0x20 || strchr("\\/:*?\"<>|+=;,[] \t", c)) return FALSE;
    if (c == '.') {
      if (ext >= 0 || base == 0) return FALSE;
      ext = 0;
    } else if (ext >= 0) {
      if (++ext > 3) return FALSE;
    } else if (++base > 8) {
      return FALSE;
    }
  }
  return ext != 0;
}

BOOL IsMoveDestination(LPCSTR lpszDir) {
  if (!lpszDir) return FALSE;
  LPCSTR p = lpszDir;
  // The drive is optional, but a separator must follow it: "C:\APP" and "\APP" pass, "C:APP" does
  // not. With the drive skipped, a later colon is refused.
  if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') p += 2;
  if (!Separator(*p)) return FALSE;
  // Each component: no "..", no control characters.
  for (LPCSTR q = p; *q;) {
    while (Separator(*q)) ++q;
    LPCSTR start = q;
    while (*q && !Separator(*q)) {
      if ((unsigned char)*q < 0x20 || *q == ':') return FALSE;
      ++q;
    }
    if (q - start == 2 && start[0] == '.' && start[1] == '.') return FALSE;
  }
  return TRUE;
}

BOOL MakeDeferredMoveRec(LPCSTR lpszFile, LPCSTR lpszDestDir, DEFERREDMOVEREC* pRec) {
  if (!IsPlainFileName(lpszFile) || !IsMoveDestination(lpszDestDir)) return FALSE;
  // At most 127 characters fit, which keeps the last byte zero. A 12-character name and the TAB
  // leave 114 for the directory.
  size_t cbFile = strlen(lpszFile), cbDir = strlen(lpszDestDir);
  // A cut directory would send the file elsewhere: too long is refused.
  if (cbFile + 1 + cbDir > DEFERREDMOVE_CB - 1) return FALSE;
  memset(pRec->szText, 0, sizeof pRec->szText);
  memcpy(pRec->szText, lpszFile, cbFile);
  pRec->szText[cbFile] = '\t';
  memcpy(pRec->szText + cbFile + 1, lpszDestDir, cbDir);
  return TRUE;
}

BOOL SplitDeferredMoveRec(const DEFERREDMOVEREC* pRec, LPSTR lpszFile, UINT cbFile, LPSTR lpszDestDir, UINT cbDestDir) {
  const char* text = pRec->szText;
  size_t len = strnlen(text, DEFERREDMOVE_CB);
  if (len == DEFERREDMOVE_CB) return FALSE;  // no zero byte: damaged
  const char* tab = (const char*)memchr(text, '\t', len);
  if (!tab) return FALSE;
  size_t cbName = size_t(tab - text), cbDir = len - cbName - 1;
  if (cbName + 1 > cbFile || cbDir + 1 > cbDestDir) return FALSE;
  memcpy(lpszFile, text, cbName);
  lpszFile[cbName] = 0;
  memcpy(lpszDestDir, tab + 1, cbDir);
  lpszDestDir[cbDir] = 0;
  // The outputs are filled before this check, so after FALSE they may hold refused text and must
  // not be used.
  return IsPlainFileName(lpszFile) && IsMoveDestination(lpszDestDir);
}

int AppendDeferredMove(LPCSTR lpszInstallDir, LPCSTR lpszFile, LPCSTR lpszDestDir) {
  DEFERREDMOVEREC rec;
  if (!MakeDeferredMoveRec(lpszFile, lpszDestDir, &rec)) return 29;
  char szList[300];
  wsprintf(szList, "%s\\%s", lpszInstallDir, DEFERREDMOVE_LIST);
  HFILE hf = _lopen(szList, OF_READWRITE);
  if (hf == HFILE_ERROR) hf = _lcreat(szList, 0);
  if (hf == HFILE_ERROR) return 29;
  // The same file for the same place is listed once.
  DEFERREDMOVEREC old;
  char szName[DEFERREDMOVE_CB], szDir[DEFERREDMOVE_CB];
  while (_lread(hf, &old, sizeof old) == sizeof old) {
    if (SplitDeferredMoveRec(&old, szName, sizeof szName, szDir, sizeof szDir) && lstrcmpi(szName, lpszFile) == 0 &&
        lstrcmpi(szDir, lpszDestDir) == 0) {
      _lclose(hf);
      return 0;
    }
  }
  // Appended after the last whole record.
  LONG end = _llseek(hf, 0, 2);
  // A cut record at the end is overwritten: with 300 bytes, 300 % 128 is 44, so writing starts at
  // 256 and the records stay aligned.
  end -= end % DEFERREDMOVE_CB;
  _llseek(hf, end, 0);
  UINT n = _lwrite(hf, rec.szText, sizeof rec.szText);
  _lclose(hf);
  return n == sizeof rec.szText ? 0 : 29;
}
