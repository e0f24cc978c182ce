// A stand-in TIVOR program for tests that load TVCOMM16: it exports what the
// library imports from TIVOR (TERMINAL_WRITESTRING, TVCDEBUGTRACE), and passes the
// terminal's text to the test.
#pragma once

#include <string>

#include "windows.h"

namespace tivortest {

// Gets every block TERMINAL_WRITESTRING is given; none (the text dropped) by default.
using TerminalSink = void (*)(HWND hwnd, const std::string& block, BOOL fUpdate);
void SetTerminalSink(TerminalSink sink);

// Starts the platform once per process, with program as argv[0].
void StartPlatform(const char* program);
// Loads TVCOMM16.DLL from the binary folder once per process; 0 (with the loader's
// reason in why) when it cannot.
HINSTANCE LoadTvcomm(std::string& why);

// Sets a platform setting through its variable and reloads the settings.
void SetConf(const char* var, const std::string& value);

}  // namespace tivortest
