// ShellExecute, FindExecutable and ExtractIcon.
#include <shellapi.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "dos/dos.h"
#include "module/module_internal.h"

// Launches files for a Windows program and finds the programs and icons that belong to them.
// ShellExecute sorts its target: a URL goes to the configured opener, a program to WinExec, and a
// document to its WIN.INI association or, failing that, to the opener. FindExecutable uses the
// same extension and association helpers but starts nothing. Results follow the Windows custom
// that a value above 32 means success, which is why 33 is returned.
extern char** environ;

namespace platform::shell {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

// The extension in capitals without its dot. A dot before the last separator belongs to a folder,
// so "C:\DIR.OLD\README" has none.
std::string Extension(const std::string& file) {
  size_t slash = file.find_last_of("\\/:");
  size_t dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Upper(file.substr(dot + 1));
}

bool IsUrl(const std::string& s) {
  size_t colon = s.find(':');
  if (colon == std::string::npos || colon < 2) return false;  // "C:" is a drive
  for (size_t i = 0; i < colon; ++i)
    if (!std::isalpha(uint8_t(s[i]))) return false;
  return true;
}

// The program WIN.INI [extensions] names for this document, with "^" its name stem.
std::string Association(const std::string& file) {
  std::string ext = Extension(file);
  if (ext.empty()) return {};
  char buf[260];
  GetProfileString("extensions", ext.c_str(), "", buf, sizeof buf);
  std::string v = buf;
  size_t caret = v.find('^');
  // What follows the caret is dropped along with it: "notepad.exe ^.txt" gives "notepad.exe".
  if (caret != std::string::npos) v = v.substr(0, caret);
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, in = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
      in = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in) out.push_back(cur);
      cur.clear();
      in = false;
    } else {
      cur += c;
      in = true;
    }
  }
  if (in) out.push_back(cur);
  return out;
}

HINSTANCE OpenWith(const std::string& command, const std::string& target) {
  std::vector<std::string> args = Words(command);
  if (args.empty()) return HINSTANCE(SE_ERR_NOASSOC);
  // Added after the split, so a target with spaces reaches the opener as one argument.
  args.push_back(target);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return HINSTANCE(SE_ERR_FNF);
  // The opener may keep running as the program it started: it is reaped aside.
  std::thread([pid] {
    // Without this wait the ended opener would stay behind as a zombie process; pid is captured by
    // value because OpenWith returns first.
    int st;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return HINSTANCE(33);
}

bool IsProgram(const std::string& ext) { return ext == "EXE" || ext == "COM" || ext == "PIF" || ext == "BAT"; }

}  // namespace
}  // namespace platform::shell

using namespace platform::shell;

extern "C" {

WINAPI_EXPORT HINSTANCE WINAPI FindExecutable(LPCSTR file, LPCSTR, LPSTR result) {
  if (result) result[0] = 0;
  if (!file || !result) return HINSTANCE(SE_ERR_FNF);
  platform::dos::Resolved r;
  if (platform::dos::Resolve(file, r) != 0 || !r.exists) return HINSTANCE(SE_ERR_FNF);
  std::string ext = Extension(file);
  std::string exe = IsProgram(ext) ? r.path.Dos() : Association(file);
  if (exe.empty()) return HINSTANCE(SE_ERR_NOASSOC);
  // strncpy pads with NULs up to its count, so result must have room for 260 bytes even when the
  // name is short.
  std::strncpy(result, exe.c_str(), 259);
  result[259] = 0;
  return HINSTANCE(33);
}

WINAPI_EXPORT HINSTANCE WINAPI ShellExecute(HWND, LPCSTR op, LPCSTR file, LPCSTR params, LPCSTR, int show) {
  if (!file || !*file) return HINSTANCE(SE_ERR_FNF);
  std::string verb = op ? Upper(op) : "OPEN";
  if (verb != "OPEN" && verb != "PRINT") return HINSTANCE(SE_ERR_NOASSOC);
  std::string target = file;
  // Tested before DOS resolution, which would take the URL for a path.
  if (IsUrl(target)) {
    std::string opener = platform::config::Get("shell", "open");
    return opener.empty() ? HINSTANCE(SE_ERR_NOASSOC) : OpenWith(opener, target);
  }
  platform::dos::Resolved r;
  int err = platform::dos::Resolve(file, r);
  // DOS error 3 is "path not found" and keeps its own code; other failures are reported as file
  // not found.
  if (err == 3) return HINSTANCE(SE_ERR_PNF);
  if (err != 0 || !r.exists || r.is_dir) return HINSTANCE(SE_ERR_FNF);
  std::string ext = Extension(target);
  if (IsProgram(ext)) {
    if (verb == "PRINT") return HINSTANCE(SE_ERR_NOASSOC);
    std::string line = r.path.Dos();
    if (params && *params) line += std::string(" ") + params;
    return HINSTANCE(WinExec(line.c_str(), UINT(show)));
  }
  std::string assoc = Association(target);
  // The associated program is started through WinExec and gets the DOS path; the opener is a host
  // program and gets the host path.
  if (!assoc.empty() && verb == "OPEN") return HINSTANCE(WinExec((assoc + " " + r.path.Dos()).c_str(), UINT(show)));
  std::string opener = platform::config::Get("shell", "open");
  if (opener.empty() || verb == "PRINT") return HINSTANCE(SE_ERR_NOASSOC);
  return OpenWith(opener, r.host);
}

WINAPI_EXPORT HICON WINAPI ExtractIcon(HINSTANCE, LPCSTR file, UINT index) {
  if (!file) return 0;
  std::string ext = Extension(file);
  // The value 1 tells the caller that the file is not a program, DLL or icon file.
  if (!IsProgram(ext) && ext != "DLL" && ext != "ICO") return HICON(1);
  // Finds modules already loaded; for one that isn't, the icon list stays empty and the count is
  // 0.
  HMODULE m = GetModuleHandle(file);
  platform::module::Module* mod = m ? platform::module::Find(m) : nullptr;
  const RESOURCETABLE* t = mod && mod->desc ? mod->desc->lpResources : nullptr;
  std::vector<const RESOURCEENTRY*> icons;
  if (t)
    for (WORD i = 0; i < t->cEntries; ++i)
      if (!t->lpEntries[i].lpszType && t->lpEntries[i].wTypeId == 14) icons.push_back(&t->lpEntries[i]);
  // An index of -1 asks for the number of icons instead of a handle.
  if (index == UINT(-1)) return HICON(icons.size());
  if (index >= icons.size()) return 0;
  const RESOURCEENTRY* e = icons[index];
  // A resource is known by name or by number, and the number has to be wrapped to pass as a name.
  return LoadIcon(m, e->lpszName ? e->lpszName : MAKEINTRESOURCE(e->wNameId));
}
}
