// The end-session round, as the rest of the platform and the test kit reach it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::user {

// Asks for a round at the next look into the queue (safe from a signal handler).
void RequestEndSession();
// Runs a requested round; GetMessage and PeekMessage call it.
void ServeEndSession();
// Runs a round now: true when every window agreed (WM_QUIT is then posted).
bool RunEndSession();

// What runs the program ExitWindowsExec names (host path, argv with argv[0]);
// by default the platform shuts down and execv's it. Tests put a recorder here.
using SessionExec = std::function<bool(const std::string& host, const std::vector<std::string>& argv)>;
void SetSessionExec(SessionExec fn);

}  // namespace platform::user
