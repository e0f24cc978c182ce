// The module table behind HINSTANCE/HMODULE: programs and the libraries loaded
// into them, and the resources each one carries.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "win/module.h"

namespace platform::module {

struct Module {
  std::string name;      // module name, upper case
  std::string hostPath;  // canonical host file
  std::string dosPath;   // as GetModuleFileName reports it
  const MODULEDESCRIPTOR* desc = nullptr;
  void* dl = nullptr;  // dlopen handle; null for the program
  int usage = 0;
  bool program = false;
  bool loading = false;  // imports being bound, LibMain not yet returned
  uint64_t loadOrder = 0;
  std::vector<HINSTANCE> deps;        // libraries loaded to satisfy its imports
  std::map<WORD, HRSRC> rsrcByIndex;  // HRSRCs handed out, by resource index
};

// The module for a handle, or null.
Module* Find(HINSTANCE h);
// The handle of the program's module, registering it on first use.
HINSTANCE Program();
// Registers the program (its announced descriptor, or an empty one named from
// argv0) and binds its imports. Returns its handle, 0 when an import fails.
HINSTANCE RegisterProgram(const char* argv0);
// Frees every library (WEP with WEP_SYSTEM_EXIT) and forgets the program.
void Shutdown();

void SetError(std::string text);

// Resources: called when a module goes away.
void ReleaseModuleResources(Module& m);

// Where a library file is. error is 0 or the Win16 LoadLibrary error (2, 3).
struct LibraryPath {
  int error = 0;
  std::string host;
  std::string dos;
};
LibraryPath ResolveLibraryPath(std::string_view name, std::string_view importerDir);
std::string ProgramDirectory();
// The DOS name of a host file under a drive; else the host path itself.
std::string HostToDos(const std::string& host);

// The VERSIONINFO block compiled into a module file, read from the file itself
// (for the version functions: no code of the file runs). False when it has none.
bool ReadVersionResource(const std::string& hostPath, std::vector<uint8_t>& out);

// Case-insensitive ASCII compare, as module, export and resource names match.
bool EqualNoCase(std::string_view a, std::string_view b);
std::string Upper(std::string_view s);

}  // namespace platform::module
