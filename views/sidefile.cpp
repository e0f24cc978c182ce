#include "sidefile.h"

#include <cstdio>
#include <cstring>

#include "msgbase/alloc.h"
#include "msgbase/files.h"

BOOL IsSafeDosName(LPCSTR name) {
  if (!name || !*name) return FALSE;
  int stem = 0, ext = -1;
  for (const char* p = name; *p; ++p) {
    if (*p == '.') {
      if (ext >= 0 || stem == 0) return FALSE;
      ext = 0;
      continue;
    }
    if (!IsFileNameChar((unsigned char)*p)) return FALSE;
    if (ext >= 0) {
      if (++ext > 3) return FALSE;
    } else if (++stem > 8) {
      return FALSE;
    }
  }
  return ext != 0;
}

BOOL WriteSideFile(LPCSTR name, int nFolder, const char* text, DWORD len) {
  char target[PATH_MAX_DOS], temp[PATH_MAX_DOS];
  if (!IsSafeDosName(name) || !MakeFolderPath(target, sizeof target, name, nFolder) ||
      !MakeFolderPath(temp, sizeof temp, "SIDEFILE.$$$", nFolder))
    return FALSE;
  HFILE h = _lcreat(temp, 0);
  if (h == HFILE_ERROR) return FALSE;
  bool ok = len == 0 || WriteAll(h, text, len);
  if (_lclose(h) != 0) ok = false;
  if (!ok || !ReplaceFileSafely(temp, target)) {
    DosRemove(temp);
    return FALSE;
  }
  return TRUE;
}

LPSTR ReadSideFile(LPCSTR name, int nFolder, DWORD* lpdwLength) {
  if (lpdwLength) *lpdwLength = 0;
  HFILE h = TVOPENFILE(name, nFolder, OF_READ);
  if (h == HFILE_ERROR) return nullptr;
  LONG size = _llseek(h, 0, 2);
  if (size < 0 || _llseek(h, 0, 0) != 0) {
    _lclose(h);
    return nullptr;
  }
  auto* p = static_cast<LPSTR>(AllocGlobalMem((DWORD)size + 1));
  if (!p) {
    _lclose(h);
    return nullptr;
  }
  long got = ReadAll(h, p, (DWORD)size);
  _lclose(h);
  if (got != size) {
    FreeGlobalMem(p);
    return nullptr;
  }
  p[size] = 0;
  if (lpdwLength) *lpdwLength = (DWORD)size;
  return p;
}
