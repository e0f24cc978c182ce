/*
 * Registers an in-process module named TIVOR, so that TVCOMM16's imports find something to bind
 * to, and forwards the terminal's text to a callback. The callback and the library handle are held
 * once for the whole process.
 */
#include "standin.h"

#include <stdlib.h>

#include "platform/core/config.h"
#include "tests/doubles/linekit.h"
#include "win/host.h"

namespace tivortest {

namespace {
TerminalSink g_sink = nullptr;

void WINAPI StandInTerminalWriteString(HWND hwnd, LPCSTR lpText, int nLength, BOOL fUpdate) {
  // The length is given apart from the text, so a block may hold zero bytes.
  if (g_sink) g_sink(hwnd, std::string(lpText, size_t(nLength)), fUpdate);
}
void WINAPI StandInDebugTrace(LPCSTR) {}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
MODULE_EXPORTS_BEGIN(aStandInExports)
MODULE_EXPORT(111, "TERMINAL_WRITESTRING", StandInTerminalWriteString)
MODULE_EXPORT(113, "TVCDEBUGTRACE", StandInDebugTrace)
MODULE_EXPORTS_END
#pragma GCC diagnostic pop
MODULE_PROGRAM("TIVOR", aStandInExports, MODULE_NO_IMPORTS)
}  // namespace

void SetTerminalSink(TerminalSink sink) { g_sink = sink; }

void StartPlatform(const char* program) {
  static bool started = false;
  if (started) return;
  static std::string arg0 = program;
  static char* argv[] = {arg0.data(), nullptr};
  PlatformStart(1, argv);
  started = true;
}

HINSTANCE LoadTvcomm(std::string& why) {
  static HINSTANCE h = 0;
  // Values below 32 are load errors, so only a good handle is reused and a failed load is tried
  // again.
  if (h >= 32) return h;
  h = LoadLibrary((linekit::BinDir() + "/TVCOMM16.DLL").c_str());
  if (h < 32) {
    why = ModuleLastError();
    return 0;
  }
  return h;
}

void SetConf(const char* var, const std::string& value) {
  setenv(var, value.c_str(), 1);
  platform::config::Reload();
}

}  // namespace tivortest
