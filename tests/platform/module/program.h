#pragma once

#include <string>
#include <utility>
#include <vector>

// Entry and exit calls the test libraries report, in order.
extern std::vector<std::pair<std::string, int>> g_events;

// Bound by PlatformStart from BACKLIB.DLL, which imports from the program in turn.
extern int (*lpfnBackCall)(int n);
