#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "module/module_internal.h"
#include "win/dialog.h"
#include "win/endsession.h"
#include "win/host.h"

namespace {
std::string g_cmdline;
int g_argc;
char** g_argv;
}  // namespace

extern "C" {

WINAPI_EXPORT HINSTANCE PlatformStart(int argc, char** argv) {
  g_cmdline.clear();
  g_argc = argc;
  g_argv = argv;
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

WINAPI_EXPORT void PlatformHideCommandLine(int nStart, int nLength) {
  if (nStart < 0 || nLength <= 0) return;
  size_t end = std::min(g_cmdline.size(), size_t(nStart) + size_t(nLength));
  for (size_t i = size_t(nStart); i < end; ++i) g_cmdline[i] = ' ';
  // The same bytes of the process's own arguments, which other users' ps shows: the
  // command line is argv[1..] joined by one blank each.
  size_t at = 0;
  for (int a = 1; a < g_argc && g_argv && g_argv[a]; ++a) {
    size_t len = std::strlen(g_argv[a]);
    for (size_t k = 0; k < len; ++k)
      if (at + k >= size_t(nStart) && at + k < end) g_argv[a][k] = ' ';
    at += len + 1;
  }
}
}
