#include <cstdio>
#include <string>

#include "dos/dos.h"
#include "module/module_internal.h"
#include "win/dialog.h"
#include "win/endsession.h"
#include "win/host.h"

namespace {
std::string g_cmdline;
}

extern "C" {

WINAPI_EXPORT HINSTANCE PlatformStart(int argc, char** argv) {
  g_cmdline.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) g_cmdline += ' ';
    g_cmdline += argv[i];
  }
  // The program's module first: the libraries it imports may import from it.
  HINSTANCE hInstance = platform::module::RegisterProgram(argc > 0 ? argv[0] : nullptr);
  if (!hInstance) {
    std::fprintf(stderr, "%s\n", ModuleLastError());
    platform::module::Shutdown();
    return 0;
  }
  // Standard controls and dialogs exist before the program's first CreateWindow.
  DialogRegisterClasses();
  // SIGTERM tells the program's windows before it ends.
  PlatformCatchTermination();
  return hInstance;
}

WINAPI_EXPORT void PlatformShutdown(void) {
  platform::module::Shutdown();
  // Files the libraries left open go once their WEPs have run.
  platform::dos::CloseAll();
}

WINAPI_EXPORT LPSTR PlatformCommandLine(void) { return g_cmdline.data(); }
}
