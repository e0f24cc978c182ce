// The Program Manager stand-in: its window, its groups, and what tests see of it.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace platform::dde {

// Starts the stand-in (WinExec of PROGMAN does this); its window, 0 on failure.
HWND StartProgman();
// True when a command line names Program Manager.
bool IsProgman(const std::string& program);

// Every execute string in the order received.
const std::vector<std::string>& ExecuteLog();
void ClearExecuteLog();
// Test switches: answer every execute with a refusal, or not at all.
void SetRefuseAll(bool on);
void SetNeverAnswer(bool on);

}  // namespace platform::dde
