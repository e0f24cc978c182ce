/*
 * Reads and writes whole files in a given folder, either as plain bytes or as fixed-size records
 * that stand for the nodes of a caller's list. A SIDESTORE supplies the file name, the sizes and
 * the callbacks that convert, adopt and step through nodes. LoadSideStore reads through ReadWhole,
 * while SaveSideStore and SaveSideNodes share WriteRecords, which ends in WriteSideFile. That
 * function writes a temporary file and replaces the target only when all bytes are out.
 */
#include "views/sidefile.h"

#include <cstdio>
#include <cstring>

#include "msgbase/alloc.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"

BOOL IsSafeDosName(LPCSTR name) {
  if (!name || !*name) return FALSE;
  // ext is -1 until a dot is seen and then counts the characters after it. "a.hlp" and "a" pass;
  // ".hlp", "a." and "a.b.c" do not.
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
  // A length of 0 is valid and produces an empty file.
  bool ok = len == 0 || WriteAll(h, text, len);
  if (_lclose(h) != 0) ok = false;
  if (!ok || !ReplaceFileSafely(temp, target)) {
    DosRemove(temp);
    return FALSE;
  }
  return TRUE;
}

namespace {

// The whole file in a global block with a zero byte after it.
int ReadWhole(LPCSTR name, int nFolder, LPSTR* lplpData, DWORD* lpdwLength) {
  *lplpData = nullptr;
  *lpdwLength = 0;
  HFILE h = TVOPENFILE(name, nFolder, OF_READ);
  // Tells a file that exists but cannot be opened from one that is not there.
  if (h == HFILE_ERROR) return TVQUERYFILEEXISTS(name, nFolder) ? SS_READ : SS_MISSING;
  LONG size = _llseek(h, 0, 2);
  if (size < 0 || _llseek(h, 0, 0) != 0) {
    _lclose(h);
    return SS_READ;
  }
  // The extra byte holds the closing zero, so text can be used as a string and an empty file still
  // gets a block.
  auto* p = static_cast<LPSTR>(AllocGlobalMem((DWORD)size + 1));
  if (!p) {
    _lclose(h);
    return SS_NOMEMORY;
  }
  long got = ReadAll(h, p, (DWORD)size);
  _lclose(h);
  if (got != size) {
    FreeGlobalMem(p);
    return SS_READ;
  }
  p[size] = 0;
  *lplpData = p;
  *lpdwLength = (DWORD)size;
  return SS_OK;
}

int WriteRecords(const SIDESTORE* s, DWORD count, LPVOID (*next)(void* user, DWORD i), void* user) {
  if (!count && s->fDeleteWhenEmpty) {
    TVDELETEFILE(s->lpszName, s->nFolder);
    // The result rests on whether the file is gone, not on the delete call, so a file that was
    // never there counts as success.
    return TVQUERYFILEEXISTS(s->lpszName, s->nFolder) ? SS_WRITE : SS_OK;
  }
  auto* buf = static_cast<BYTE*>(AllocGlobalMem(count * s->cbRecord + 1));
  if (!buf) return SS_NOMEMORY;
  for (DWORD i = 0; i < count; ++i) {
    // Bytes that lpfnWrite leaves alone reach the file as zeros instead of leftover memory.
    memset(buf + i * s->cbRecord, 0, s->cbRecord);
    s->lpfnWrite(buf + i * s->cbRecord, next(user, i));
  }
  BOOL ok = WriteSideFile(s->lpszName, s->nFolder, reinterpret_cast<const char*>(buf), count * s->cbRecord);
  FreeGlobalMem(buf);
  return ok ? SS_OK : SS_WRITE;
}

}  // namespace

// The caller releases the block with FreeGlobalMem. Null covers a missing file, a read error and
// lack of memory alike.
LPSTR ReadSideFile(LPCSTR name, int nFolder, DWORD* lpdwLength) {
  LPSTR data;
  DWORD len;
  if (ReadWhole(name, nFolder, &data, &len) != SS_OK) return nullptr;
  if (lpdwLength) *lpdwLength = len;
  return data;
}

int LoadSideStore(const SIDESTORE* s, DWORD* lpdwCount) {
  if (lpdwCount) *lpdwCount = 0;
  LPSTR data;
  DWORD len;
  int r = ReadWhole(s->lpszName, s->nFolder, &data, &len);
  if (r != SS_OK) return r;
  // With 57-byte records, a file of 120 bytes leaves a remainder of 6 and is refused whole.
  if (len % s->cbRecord) {
    char text[80];
    snprintf(text, sizeof text, "%s damaged (%lu bytes); not read", s->lpszName, (unsigned long)len);
    ADDEVENTLOGITEM(LOG_ERROR | LOG_DISKIO, text);
    FreeGlobalMem(data);
    return SS_DAMAGED;
  }
  DWORD count = len / s->cbRecord;
  // Every node first: a list is never left holding part of its file.
  LPVOID* nodes = count ? static_cast<LPVOID*>(AllocGlobalMem(count * sizeof(LPVOID))) : nullptr;
  if (count && !nodes) {
    FreeGlobalMem(data);
    return SS_NOMEMORY;
  }
  for (DWORD i = 0; i < count; ++i) {
    nodes[i] = AllocMem(s->cbNode);
    if (!nodes[i]) {
      for (DWORD k = 0; k < i; ++k) FreeMem(nodes[k]);
      FreeGlobalMem(nodes);
      FreeGlobalMem(data);
      return SS_NOMEMORY;
    }
    s->lpfnRead(nodes[i], reinterpret_cast<const BYTE*>(data) + i * s->cbRecord);
  }
  // A node that lpfnAdopt turns down still belongs to this function and is freed here. The count
  // reported below is that of the file's records, including those turned down.
  for (DWORD i = 0; i < count; ++i)
    if (!s->lpfnAdopt(nodes[i])) FreeMem(nodes[i]);
  if (nodes) FreeGlobalMem(nodes);
  FreeGlobalMem(data);
  if (lpdwCount) *lpdwCount = count;
  return SS_OK;
}

// Walks the list twice, once to count and once to write, so it must not change in between.
// lpfnNext(nullptr) has to give the first node.
int SaveSideStore(const SIDESTORE* s) {
  DWORD count = 0;
  for (LPVOID n = s->lpfnNext(nullptr); n; n = s->lpfnNext(n)) ++count;
  struct WALK {
    const SIDESTORE* s;
    LPVOID at;
  } walk{s, nullptr};
  return WriteRecords(
      s, count,
      [](void* user, DWORD) {
        auto* w = static_cast<WALK*>(user);
        // Ignores the index and steps on by one node per call, which works because WriteRecords
        // asks once per record in ascending order.
        w->at = w->s->lpfnNext(w->at);
        return w->at;
      },
      &walk);
}

// Writes the nodes in array order. The const_cast only carries the array through the void pointer;
// the lambda reads it as const again.
int SaveSideNodes(const SIDESTORE* s, LPVOID const* nodes, DWORD count) {
  return WriteRecords(
      s, count, [](void* user, DWORD i) { return static_cast<LPVOID const*>(user)[i]; }, const_cast<LPVOID*>(nodes));
}
