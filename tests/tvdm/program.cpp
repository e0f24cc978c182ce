// The TVDM tests are the program TVDMTEST: its resources hold the test dialogs.
// GetCurrentTask is replaced here so that a test can act as another task.
#include <dlfcn.h>

#include <windows.h>

#include "fixture.h"

MODULE_PROGRAM("TVDMTEST", MODULE_NO_EXPORTS, MODULE_NO_IMPORTS)

namespace tvdmtest {
HTASK g_hFakeTask = 0;
}

extern "C" WINAPI_EXPORT HTASK GetCurrentTask(void) {
  if (tvdmtest::g_hFakeTask) return tvdmtest::g_hFakeTask;
  using Fn = HTASK (*)(void);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "GetCurrentTask"));
  return real ? real() : 0;
}

// fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
