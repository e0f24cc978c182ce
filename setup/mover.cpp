// The deferred file mover. A destination is replaced only once the new file
// is in place beside it (a rename over it), so a failed move loses nothing.
#include "setup/mover.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <windows.h>

#include "setup/movelist.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

char DriveOf(const std::string& path, char fallback) {
  if (path.size() >= 2 && path[1] == ':') return Upper(path.substr(0, 1))[0];
  return fallback;
}

bool Exists(const std::string& path) { return _access(path.c_str(), 0) == 0; }

// Copies src to a new file dst in 512-byte blocks; a short block is a failure
// and leaves no dst behind.
bool CopyAcross(const std::string& src, const std::string& dst) {
  HFILE in = _lopen(src.c_str(), OF_READ);
  if (in == HFILE_ERROR) return false;
  HFILE out = _lcreat(dst.c_str(), 0);
  if (out == HFILE_ERROR) {
    _lclose(in);
    return false;
  }
  char block[512];
  bool ok = true;
  for (;;) {
    UINT n = _lread(in, block, sizeof block);
    if (n == UINT(HFILE_ERROR)) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (_lwrite(out, block, n) != n) {
      ok = false;
      break;
    }
  }
  _lclose(in);
  _lclose(out);
  if (!ok) DosRemove(dst.c_str());
  return ok;
}

// Moves one file; the destination is untouched unless the move succeeds.
bool MoveOne(const std::string& src, const std::string& dst, bool sameDrive) {
  if (!Exists(src)) return false;
  unsigned attr = 0;
  bool readOnly = Exists(dst) && _dos_getfileattr(dst.c_str(), &attr) == 0 && (attr & _A_RDONLY);
  if (readOnly && _dos_setfileattr(dst.c_str(), attr & ~unsigned(_A_RDONLY)) != 0) return false;
  bool ok;
  // A rename on one drive; a copy when that fails (two host file systems behind
  // one drive) or the drives differ.
  ok = sameDrive && DosReplaceFile(src.c_str(), dst.c_str()) == 0;
  if (!ok && Exists(src)) {
    // Copied next to the destination first, then put in its place.
    std::string tmp = dst.substr(0, dst.find_last_of('\\') + 1) + "~TVSETUP.TMP";
    ok = CopyAcross(src, tmp) && DosReplaceFile(tmp.c_str(), dst.c_str()) == 0;
    if (!ok) DosRemove(tmp.c_str());
    if (ok) DosRemove(src.c_str());
  }
  if (readOnly) {
    unsigned now = 0;
    _dos_getfileattr(dst.c_str(), &now);
    _dos_setfileattr(dst.c_str(), now | _A_RDONLY);
  }
  return ok;
}

}  // namespace

int MoveDeferredFiles(int argc, char** argv) {
  std::string dir;
  if (argc == 2) {
    dir = argv[1];
  } else {
    char* cwd = _getcwd(nullptr, 260);
    if (cwd) dir = cwd;
    free(cwd);
  }
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  char installDrive = DriveOf(dir, char('A' + _getdrive() - 1));

  std::string list = dir + DEFERREDMOVE_LIST;
  HFILE hf = _lopen(list.c_str(), OF_READ);
  if (hf == HFILE_ERROR) {
    printf("\nTivor Setup found no list of files to move in %s\n", dir.c_str());
    printf("Run _TVSETUP with the Tivor directory as its argument.\n");
    return 2;
  }
  std::vector<DEFERREDMOVEREC> left;  // records still to be done
  DEFERREDMOVEREC rec;
  while (_lread(hf, &rec, sizeof rec) == sizeof rec) {
    char szName[DEFERREDMOVE_CB], szDir[DEFERREDMOVE_CB];
    if (!SplitDeferredMoveRec(&rec, szName, sizeof szName, szDir, sizeof szDir)) continue;
    std::string src = Upper(dir + szName);
    std::string dst = szDir;
    if (dst.back() != '\\') dst += '\\';
    dst = Upper(dst + szName);
    bool sameDrive = DriveOf(dst, installDrive) == installDrive;
    if (!MoveOne(src, dst, sameDrive)) {
      printf("\nTivor Setup could not move %s to %s\n", src.c_str(), dst.c_str());
      printf("You will need to move this file manually.\n\n");
      printf("Press Enter to continue Tivor Setup... ");
      fflush(stdout);
      getchar();
      left.push_back(rec);
    }
  }
  _lclose(hf);
  if (left.empty()) {
    DosRemove(list.c_str());
    return 0;
  }
  // What could not be moved stays listed for another run.
  hf = _lcreat(list.c_str(), 0);
  if (hf != HFILE_ERROR) {
    for (const DEFERREDMOVEREC& r : left) _lwrite(hf, r.szText, sizeof r.szText);
    _lclose(hf);
  }
  return 1;
}
