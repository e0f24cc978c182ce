#include <string>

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
  return 1;
}

WINAPI_EXPORT void PlatformShutdown(void) {}

WINAPI_EXPORT LPSTR PlatformCommandLine(void) { return g_cmdline.data(); }
}
