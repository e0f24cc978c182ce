// The files beside a module's own file. On a drive the walk is DOS's own search of
// that folder; a module outside every drive is found by its host path, and so is
// its folder, walked here with DOS's matching rules.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "module/module_internal.h"
#include "win/dosfile.h"

namespace platform::module {
namespace {

// An 8.3 name or pattern as DOS compares them: 8 + 3 characters, blank-padded,
// "*" filling its part with "?".
std::string Blocks(std::string_view name) {
  std::string out(11, ' ');
  size_t dot = name.rfind('.');
  std::string_view stem = name.substr(0, dot), ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  auto put = [&out](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(out.begin() + long(at + i), out.begin() + long(at + width), '?');
        return;
      }
      out[at + i] = part[i];
    }
  };
  put(Upper(stem), 0, 8);
  put(Upper(ext), 8, 3);
  return out;
}

bool Matches(const std::string& pattern, const std::string& name) {
  for (size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

struct Found {
  std::string name, path;
};

std::vector<Found> DosFolder(const std::string& dosFile, const char* pattern) {
  std::vector<Found> out;
  std::string folder = dosFile.substr(0, dosFile.rfind('\\'));
  std::string spec = folder + "\\" + pattern;
  struct find_t f;
  for (unsigned e = _dos_findfirst(spec.c_str(), _A_NORMAL, &f); e == 0; e = _dos_findnext(&f))
    out.push_back({f.name, folder + "\\" + f.name});
  return out;
}

std::vector<Found> HostFolder(const std::string& hostFile, const char* pattern) {
  std::vector<Found> out;
  std::string folder = hostFile.substr(0, hostFile.rfind('/'));
  if (folder.empty()) folder = "/";
  const std::string want = Blocks(pattern);
  DIR* d = opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == ".." || !dos::IsDosName(n) || !Matches(want, Blocks(n))) continue;
    std::string path = (folder == "/" ? "" : folder) + "/" + std::string(n);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back({Upper(n), path});
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
  // Host names that differ only in case are one DOS name: the first is taken.
  out.erase(std::unique(out.begin(), out.end(), [](const Found& a, const Found& b) { return a.name == b.name; }),
            out.end());
  return out;
}

}  // namespace
}  // namespace platform::module

using namespace platform::module;

extern "C" WINAPI_EXPORT int EnumModuleFolder(HINSTANCE hModule, LPCSTR lpszPattern, MODULEFOLDERPROC lpfn,
                                              LPARAM lParam) {
  Module* m = Find(hModule);
  // A pattern names files of that folder only.
  if (!m || !lpszPattern || !lpfn || strpbrk(lpszPattern, "\\/:")) return -1;
  std::string host = m->hostPath;
  // The DOS name as the drives stand now, not as they stood when the module came.
  std::string dosName = HostToDos(host);
  std::vector<Found> files =
      dosName.empty() || dosName[0] == '/' ? HostFolder(host, lpszPattern) : DosFolder(dosName, lpszPattern);
  int n = 0;
  for (const Found& f : files) {
    ++n;
    if (!lpfn(f.name.c_str(), f.path.c_str(), lParam)) break;
  }
  return n;
}
