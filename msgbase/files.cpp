/*
 * Resolves a file name and a folder number to a path under the data directory, and wraps the DOS
 * and Windows file calls that work on such paths. The TV functions build their path with
 * MakeFolderPath and fail when it does not fit or the folder is unknown. Other parts turn foreign
 * names into 8.3 names, copy files with checks, and rotate numbered backups in the archive
 * directory. DataDirsInit creates the subfolders and moves loose files into them.
 */
#include "files.h"

#include "alloc.h"
#include "msgbase/upcalls.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

char szDataDir[144] = "C:\\TIVOR";
char szScriptDir[144];
char szArchiveDir[144] = "C:\\TIVOR\\ARCHIVE";

namespace {

struct FOLDER {
  const char* szName;
  const char* szExt;
};
// The position is the folder number callers pass, so the order must not change. The extension
// tells DataDirsInit which loose files belong in the folder.
const FOLDER aFolders[7] = {{"PARLIST", "PAR"}, {"FLIST", "FLS"}, {"SIG", "SIG"},     {"RESUME", "RSM"},
                            {"VABHELP", "HLP"}, {"INDEX", "IXN"}, {"ADDRBOOK", "ADB"}};

// Joins two or three parts with backslashes; false when the result was cut, so that a shortened
// path is not used for another file.
bool Fmt(char* out, size_t cb, const char* a, const char* b, const char* c = nullptr) {
  int n = c ? snprintf(out, cb, "%s\\%s\\%s", a, b, c) : snprintf(out, cb, "%s\\%s", a, b);
  return n >= 0 && (size_t)n < cb;
}

bool IsDirectory(const char* path) {
  unsigned attr = 0;
  return _dos_getfileattr(path, &attr) == 0 && (attr & _A_SUBDIR);
}

}  // namespace

LPCSTR GetFolderName(int nFolder) {
  // The dot keeps the three-part form for the data directory itself: C:\TIVOR\.\event.log.
  if (nFolder == FOLDER_DATA) return ".";
  if (nFolder >= 0 && nFolder < 7) return aFolders[nFolder].szName;
  return nullptr;
}

bool MakeFolderPath(LPSTR out, size_t cb, LPCSTR name, int nFolder) {
  LPCSTR folder = GetFolderName(nFolder);
  if (!folder || !name) return false;
  return Fmt(out, cb, szDataDir, folder, name);
}

extern "C" HFILE WINAPI TVOPENFILE(LPCSTR name, int nFolder, int nMode) {
  char path[PATH_MAX_DOS];
  if (!MakeFolderPath(path, sizeof path, name, nFolder)) return HFILE_ERROR;
  return _lopen(path, nMode);
}

extern "C" HFILE WINAPI TVCREATEFILE(LPCSTR name, int nFolder, int nAttribute) {
  char path[PATH_MAX_DOS];
  if (!MakeFolderPath(path, sizeof path, name, nFolder)) return HFILE_ERROR;
  return _lcreat(path, nAttribute);
}

extern "C" int WINAPI TVRENAMEFILE(LPCSTR oldName, LPCSTR newName, int nFolder) {
  char a[PATH_MAX_DOS], b[PATH_MAX_DOS];
  if (!MakeFolderPath(a, sizeof a, oldName, nFolder) || !MakeFolderPath(b, sizeof b, newName, nFolder)) return -1;
  return DosRename(a, b) == 0 ? 0 : -1;
}

// The test is an open for reading, so a file that exists but cannot be opened counts as missing.
extern "C" BOOL WINAPI TVQUERYFILEEXISTS(LPCSTR name, int nFolder) {
  HFILE h = TVOPENFILE(name, nFolder, OF_READ);
  if (h == HFILE_ERROR) return FALSE;
  _lclose(h);
  return TRUE;
}

extern "C" BOOL WINAPI TVDELETEFILE(LPCSTR name, int nFolder) {
  char path[PATH_MAX_DOS];
  if (!MakeFolderPath(path, sizeof path, name, nFolder)) return FALSE;
  return DosRemove(path) == 0;
}

int FindFirstEntry(LPCSTR pattern, unsigned attr, struct find_t* f) {
  char work[PATH_MAX_DOS];
  snprintf(work, sizeof work, "%s", pattern);
  return _dos_findfirst(work, attr, f) == 0 ? 0 : -1;
}

// The search state lives in f, so the handle argument is ignored and closing has nothing to
// release.
int FindNextEntry(int, struct find_t* f) { return _dos_findnext(f) == 0 ? 0 : -1; }
int FindCloseEntry(int) { return 0; }

int FindFirstInFolder(LPCSTR pattern, int nFolder, unsigned attr, struct find_t* f) {
  char path[PATH_MAX_DOS];
  if (!MakeFolderPath(path, sizeof path, pattern, nFolder)) return -1;
  return FindFirstEntry(path, attr, f);
}

BOOL IsFileNameChar(int c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return TRUE;
  // strchr also finds the terminating zero, so 0 has to be excluded first.
  return c != 0 && strchr("@`!#$%&'()-^_{}~", c) != nullptr;
}

// Builds a lower-case 8.3 name; out needs room for 13 bytes. The limits count characters examined,
// not kept: "My long report.doc" looks at "My long " and gives "mylong.doc".
extern "C" BOOL WINAPI CREATEOSCOMPATIBLEFILENAME(LPCSTR src, LPSTR out) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src ? src : "");
  char* o = out;
  // Skips up to eight unusable characters at the start, dots among them, so "..\x" becomes "x.".
  for (int i = 0; i < 8 && *s && !IsFileNameChar(*s); ++i) ++s;
  int stem = 0;
  for (int i = 0; i < 8 && *s && *s != '.'; ++i, ++s)
    if (IsFileNameChar(*s)) o[stem++] = (char)*s;
  char* dot = o + stem;
  *dot = '.';
  int n = stem + 1;
  if (*s == '.') {
    ++s;
  } else if (*s) {
    const unsigned char* d = reinterpret_cast<const unsigned char*>(strchr(reinterpret_cast<const char*>(s), '.'));
    // The extension starts after the next dot. Without one, s stays put and the rest supplies it:
    // "abcdefghijk" becomes "abcdefgh.ijk".
    if (d) s = d + 1;
  }
  for (int i = 0; i < 3 && *s && !IsFileNameChar(*s); ++i) ++s;
  for (int i = 0; i < 3 && *s; ++i, ++s)
    if (IsFileNameChar(*s)) o[n++] = (char)*s;
  o[n] = 0;
  // A lone dot would name the folder itself.
  if (n == 1) strcpy(o, "noname.");
  for (char* p = o; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
  return TRUE;
}

BOOL FileExists(LPCSTR path) {
  OFSTRUCT of;
  return OpenFile(path, &of, OF_EXIST) != HFILE_ERROR;
}

BOOL IsValidFileName(LPCSTR name) {
  OFSTRUCT of;
  return OpenFile(name, &of, OF_PARSE) != HFILE_ERROR;
}

BOOL IsPlainFileName(LPCSTR name) {
  if (!name || !*name) return FALSE;
  if (strpbrk(name, ":\\/")) return FALSE;
  if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return FALSE;
  return TRUE;
}

// Puts a name of at most 12 characters in out, so 13 bytes are enough. It returns 0 when the
// user's dialog is refused or its answer fails the checks; out then still holds the converted
// name.
BOOL MakeDosFileName(HWND hwndOwner, LPCSTR name, LPSTR out, BOOL fAsk) {
  // A name from the service is taken as it stands only when it is a plain valid
  // name; anything with a drive, a folder or ".." is converted to a safe base name.
  if (IsPlainFileName(name) && strlen(name) <= 12 && IsValidFileName(name)) {
    strcpy(out, name);
    return TRUE;
  }
  CREATEOSCOMPATIBLEFILENAME(name, out);
  if (!fAsk || !MsgbaseHost.lpfnAskDosFileName) return TRUE;
  // The user may choose another name; what comes back is checked again, so the
  // answer too is a plain name in the folder meant.
  char chosen[16];
  snprintf(chosen, sizeof chosen, "%s", out);
  // chosen goes in with the suggestion and comes back with the answer.
  if (!MsgbaseHost.lpfnAskDosFileName(hwndOwner, name, chosen, sizeof chosen)) return FALSE;
  if (!IsPlainFileName(chosen) || strlen(chosen) > 12 || !IsValidFileName(chosen)) return FALSE;
  strcpy(out, chosen);
  return TRUE;
}

// A name that has a drive or a backslash is taken as a path of its own and dir is ignored.
void JoinPath(LPSTR out, LPCSTR dir, LPCSTR name) {
  if (strchr(name, ':') || strchr(name, '\\')) {
    memmove(out, name, strlen(name) + 1);
    return;
  }
  // Built in a local buffer first, so out may be the same memory as dir or name.
  char t[PATH_MAX_DOS];
  snprintf(t, sizeof t, "%s\\%s", dir, name);
  strcpy(out, t);
}

// Splits path in place into directory and base name. An existing directory is left whole with an
// empty name, and a bare name gets defDir as its directory.
void SplitPathName(LPSTR path, LPSTR name, LPCSTR defDir) {
  size_t len = strlen(path);
  // A bare drive such as "C:" becomes its root, so path needs room for one more character.
  if (len == 2 && path[1] == ':') strcat(path, "\\");
  if (IsDirectory(path)) {
    name[0] = 0;
    return;
  }
  char* base = path;
  for (char* p = path; *p; ++p)
    if (*p == ':' || *p == '\\' || *p == '/') base = p + 1;
  strcpy(name, base);
  if (base == path) {
    strcpy(path, defDir);
  } else {
    // Cut just before the base name; a root keeps its separator.
    char* cut = base - 1;
    // "C:\A.TXT" leaves "C:\" and "C:A.TXT" leaves "C:", while "C:\DOCS\A.TXT" leaves "C:\DOCS"
    // without the separator.
    if (*cut == ':' || cut == path || (cut == path + 2 && path[1] == ':'))
      *base = 0;
    else
      *cut = 0;
  }
}

char GetPathDrive(LPCSTR path) {
  if (path && path[0] && path[1] == ':') {
    char c = path[0];
    return (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  unsigned d = 0;
  _dos_getdrive(&d);
  // DOS counts drives from 1 for A, hence the subtraction.
  return (char)('A' + (d ? d - 1 : 0));
}

DWORD GetFreeDiskSpace(int nDrive) {
  struct diskfree_t df;
  if (_dos_getdiskfree((unsigned)nDrive, &df) != 0) return 0;
  // Multiplied in 64 bits and capped at 0xFFFFFFFF, so a large disk does not wrap to a small
  // figure. A failed query reads as 0 bytes free.
  unsigned long long n = (unsigned long long)df.avail_clusters * df.sectors_per_cluster * df.bytes_per_sector;
  return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)n;
}

int MakeDirectoryPath(LPCSTR path) {
  char t[PATH_MAX_DOS];
  snprintf(t, sizeof t, "%s", path);
  for (char* p = t; *p; ++p) {
    if (*p == '\\' || *p == '/') {
      char c = *p;
      *p = 0;
      // Creates each parent in turn: for "C:\A\B" it tries "C:", then "C:\A". Failures are ignored
      // because parents often exist already; the result comes from the last folder alone, so an
      // existing one gives -1.
      if (t[0]) _mkdir(t);
      *p = c;
    }
  }
  return _mkdir(t) == 0 ? 0 : -1;
}

bool WriteAll(HFILE hf, const void* data, DWORD cb) {
  if (cb == 0) return true;
  long n = _hwrite(hf, static_cast<LPCSTR>(data), (long)cb);
  // A short write, as on a full disk, counts as a failure.
  return n == (long)cb;
}

// Returns the bytes read, which may be fewer than cb, so callers compare the count themselves.
long ReadAll(HFILE hf, void* data, DWORD cb) {
  if (cb == 0) return 0;
  return _hread(hf, data, (long)cb);
}

// Returns 0 when copied, 1 or 2 when the source or the target cannot be opened, 3 without memory,
// 5 for a read error and 6 for a write error or an incomplete copy.
int CopyFile(LPCSTR src, LPCSTR dst) {
  OFSTRUCT ofs, ofd;
  HFILE hs = OpenFile(src, &ofs, OF_READ | OF_SHARE_DENY_WRITE);
  if (hs == HFILE_ERROR) return 1;
  HFILE hd = OpenFile(dst, &ofd, OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE);
  if (hd == HFILE_ERROR) {
    _lclose(hs);
    return 2;
  }
  constexpr UINT kPiece = 32000;
  auto* buf = static_cast<char*>(AllocGlobalMem(32010));
  if (!buf) {
    _lclose(hs);
    _lclose(hd);
    return 3;
  }
  int result = 0;
  DWORD copied = 0;
  for (;;) {
    UINT got = _lread(hs, buf, kPiece);
    if (got == (UINT)HFILE_ERROR) {
      result = 5;
      break;
    }
    if (got && _lwrite(hd, buf, got) != got) {
      result = 6;
      break;
    }
    copied += got;
    // A piece that is not full marks the end: 70000 bytes come as 32000, 32000 and 6000. A length
    // that is an exact multiple takes one more read of 0 bytes.
    if (got < kPiece) break;
  }
  LONG srcLen = _llseek(hs, 0, 2);
  if (result == 0 && srcLen >= 0 && (DWORD)srcLen != copied) result = 6;
  // Flushed to disk before success is reported, as a caller may delete the source next.
  if (result == 0 && _commit(hd) != 0) result = 6;
  FreeGlobalMem(buf);
  _lclose(hs);
  if (_lclose(hd) == HFILE_ERROR && result == 0) result = 6;
  // A short copy must not pass for a copy: callers delete the source after one.
  if (result == 6) DosRemove(dst);
  return result;
}

// Moves the file into the archive directory as stem.001 and keeps up to nine generations, the
// highest number being the oldest.
BOOL BackupFile(LPCSTR path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == ':' || *p == '\\' || *p == '/') base = p + 1;
  char stem[9];
  size_t n = 0;
  while (n < 8 && base[n] && base[n] != '.') {
    stem[n] = base[n];
    ++n;
  }
  stem[n] = 0;
  char a[PATH_MAX_DOS], b[PATH_MAX_DOS];
  // Runs from 9 down, so each target is free before its younger neighbour moves up: .009 is
  // removed, .008 becomes .009, and at last .001 becomes .002.
  for (int i = 9; i >= 2; --i) {
    snprintf(a, sizeof a, "%s\\%s.%03d", szArchiveDir, stem, i);
    snprintf(b, sizeof b, "%s\\%s.%03d", szArchiveDir, stem, i - 1);
    DosRemove(a);
    DosRename(b, a);
  }
  snprintf(a, sizeof a, "%s\\%s.%03d", szArchiveDir, stem, 1);
  DosRemove(a);
  if (DosRename(path, a) == 0) return TRUE;
  // Saved at once, because later calls may change errno.
  int err = errno;
  if (err != EXDEV && err != EACCES) {
    // Nothing to back up is no failure; a file that stays where it was is.
    return FileExists(path) ? FALSE : TRUE;
  }
  // A rename cannot cross drives, so the file is copied instead and removed only after the copy
  // succeeded.
  if (CopyFile(path, a) != 0) return FALSE;
  DosRemove(path);
  return TRUE;
}

// Moves matching files from the top of the data directory into a subfolder. A file that cannot be
// moved stays where it is, and no error is reported.
void MoveDataFiles(LPCSTR pattern, int nFolder) {
  char wild[PATH_MAX_DOS];
  if (!Fmt(wild, sizeof wild, szDataDir, pattern)) return;
  struct find_t f;
  if (FindFirstEntry(wild, 0, &f) != 0) return;
  do {
    char src[PATH_MAX_DOS], dst[PATH_MAX_DOS];
    if (!Fmt(src, sizeof src, szDataDir, f.name) || !MakeFolderPath(dst, sizeof dst, f.name, nFolder)) continue;
    if (DosRename(src, dst) == 0) continue;
    if (errno == EXDEV || errno == EACCES) {
      if (CopyFile(src, dst) == 0) DosRemove(src);
    }
  } while (FindNextEntry(0, &f) == 0);
}

// Creates the missing subfolders, and sorts loose files into them only when at least one had to be
// made. It returns 0 when a path is too long or a folder cannot be created, before any file is
// moved.
BOOL DataDirsInit() {
  bool made = false;
  HWND hBillboard = 0;
  // Called on each way out once the window may be open; IsWindow covers one that has already been
  // closed.
  auto endBillboard = [&] {
    if (hBillboard && IsWindow(hBillboard)) DestroyWindow(hBillboard);
    hBillboard = 0;
  };
  for (int i = 0; i < 7; ++i) {
    char path[PATH_MAX_DOS];
    if (!Fmt(path, sizeof path, szDataDir, aFolders[i].szName)) {
      endBillboard();
      return FALSE;
    }
    if (IsDirectory(path)) continue;
    // The made flag is still false only at the first missing folder, so the billboard is requested
    // once at most.
    if (!made && MsgbaseHost.lpfnShowDataDirBillboard) hBillboard = MsgbaseHost.lpfnShowDataDirBillboard();
    made = true;
    if (_mkdir(path) != 0) {
      endBillboard();
      return FALSE;
    }
  }
  if (!made) return TRUE;
  // Files moved by name; the numbers are positions in aFolders, so 6 is ADDRBOOK and 3 is RESUME.
  static const struct {
    const char* name;
    int folder;
  } aSingles[] = {{"addrbook.dat", 6}, {"resume.dat", 3}, {"helplist.dat", 4}, {"vabhelp.dat", 4}, {"platform.idx", 5}};
  for (const auto& s : aSingles) MoveDataFiles(s.name, s.folder);
  for (int i = 0; i < 7; ++i) {
    char pat[16];
    snprintf(pat, sizeof pat, "*.%s", aFolders[i].szExt);
    MoveDataFiles(pat, i);
  }
  // Folder 1 also takes files whose extension starts with FL but ends in another character than S.
  MoveDataFiles("*.FL?", 1);
  endBillboard();
  return TRUE;
}

BOOL ReplaceFileSafely(LPCSTR temp, LPCSTR target) { return DosReplaceFile(temp, target) == 0; }

// Returns 0 or the DOS error code. Either pointer may be null, and neither value is written on an
// error.
extern "C" int WINAPI TV_GETFILETIME(HFILE hf, WORD FAR* lpwDate, WORD FAR* lpwTime) {
  unsigned d = 0, t = 0;
  unsigned err = _dos_getftime(hf, &d, &t);
  if (err) return (int)err;
  if (lpwDate) *lpwDate = (WORD)d;
  if (lpwTime) *lpwTime = (WORD)t;
  return 0;
}

// dw holds the packed date in its high word and the time in its low word.
extern "C" int WINAPI TV_SETFILETIME(HFILE hf, DWORD dw) { return (int)_dos_setftime(hf, HIWORD(dw), LOWORD(dw)); }
