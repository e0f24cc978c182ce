// The help service as tests and the rest of the platform see it.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace platform::help {

// One WinHelp call as it was made. `key` holds the string a key command passed.
struct Call {
  HWND hwndMain;
  std::string file;
  UINT command;
  LPARAM data;
  std::string key;
};

const std::vector<Call>& Calls();
void ClearCalls();
// The help window, 0 when none is open, and the lines it shows.
HWND Window();
std::vector<std::string> Lines();

}  // namespace platform::help
