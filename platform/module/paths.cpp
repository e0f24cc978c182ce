// Finding a library's file. A DOS path (a drive, a folder, or a bare name in the
// current directory) goes through the DOS drives; a bare name is then looked for
// in the Windows and system directories, beside the importing library and in the
// program's own folder. A host path (starting with '/') is taken as it stands.
// The last part matches without regard to case, as files keep their Windows
// names (TVDM.DLL) whatever case the caller writes.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "dos/dos.h"
#include "module/module_internal.h"

namespace platform::module {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return r;
}

namespace {

bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Canonical(const std::string& p) {
  char buf[PATH_MAX];
  if (realpath(p.c_str(), buf)) return buf;
  return p;
}

// The file `leaf` in `dir`, matched without case; empty when there is none.
std::string FindInDir(const std::string& dir, std::string_view leaf) {
  std::string exact = dir + "/" + std::string(leaf);
  if (IsFile(exact)) return Canonical(exact);
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    if (EqualNoCase(e->d_name, leaf)) {
      std::string cand = dir + "/" + e->d_name;
      if (IsFile(cand)) {
        found = Canonical(cand);
        break;
      }
    }
  }
  closedir(d);
  return found;
}

// A DOS path to an existing file: 0 or the DOS error (2, 3, ...).
int FindDos(const std::string& dosPath, LibraryPath& r) {
  dos::Resolved res;
  if (int e = dos::Resolve(dosPath.c_str(), res)) return e;
  if (!res.exists || res.is_dir) return 2;
  r.host = Canonical(res.host);
  r.dos = res.path.Dos();
  return 0;
}

}  // namespace

std::string ProgramDirectory() {
  std::string exe = Canonical("/proc/self/exe");
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

std::string HostToDos(const std::string& host) {
  std::lock_guard g(dos::Mutex());
  for (char letter : dos::DriveLetters()) {
    const dos::Drive* d = dos::FindDrive(letter);
    if (!d || d->root.empty()) continue;
    const std::string& root = d->root;
    if (host.size() > root.size() && host.compare(0, root.size(), root) == 0 && host[root.size()] == '/') {
      std::string rest = host.substr(root.size());
      for (char& c : rest)
        if (c == '/') c = '\\';
      return std::string(1, letter) + ":" + Upper(rest);
    }
  }
  // Outside every drive the host path is the only name that finds the file again.
  return host;
}

LibraryPath ResolveLibraryPath(std::string_view name, std::string_view importerDir) {
  LibraryPath r;
  std::string n(name);
  size_t cut = n.find_last_of("\\/:");
  std::string leaf = cut == std::string::npos ? n : n.substr(cut + 1);
  if (leaf.empty()) {
    r.error = 2;
    return r;
  }
  // A name without an extension means a .DLL, as on Windows.
  if (leaf.find('.') == std::string::npos) {
    leaf += ".DLL";
    n += ".DLL";
  }
  if (n[0] == '/') {
    std::string dir = n.substr(0, n.rfind('/'));
    if (dir.empty()) dir = "/";
    if (!IsDir(dir)) {
      r.error = 3;
      return r;
    }
    r.host = FindInDir(dir, leaf);
    if (r.host.empty())
      r.error = 2;
    else
      r.dos = HostToDos(r.host);
    return r;
  }
  {
    std::lock_guard g(dos::Mutex());
    int e = FindDos(n, r);
    if (!e) return r;
    if (cut != std::string::npos) {
      // A path that names its folder is looked for there only.
      r.error = e == 2 ? 2 : 3;
      return r;
    }
    for (const std::string& dir : {dos::WindowsDir(), dos::SystemDir()})
      if (!FindDos(dir + "\\" + n, r)) return r;
  }
  std::vector<std::string> dirs;
  if (!importerDir.empty()) dirs.emplace_back(importerDir);
  dirs.push_back(ProgramDirectory());
  for (const auto& d : dirs) {
    r.host = FindInDir(d, leaf);
    if (!r.host.empty()) {
      r.dos = HostToDos(r.host);
      return r;
    }
  }
  r.error = 2;
  return r;
}

}  // namespace platform::module
