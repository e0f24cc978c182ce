// A session line for tests: TVCOMM16 loaded beside a stand-in TIVOR, the doubles
// started on demand, and the virtual clock moved on whenever the line is idle.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/commsettings.h"
#include "tests/doubles/linekit.h"
#include "session/sessionstate.h"

namespace linetest {

// Everything TERMINAL_WRITESTRING was given, and a hook that runs on each block.
extern std::string g_terminal;
extern void (*g_onEcho)(const std::string& block);
// Status texts the dialler showed.
extern std::vector<std::string> g_status;

// Loads TVCOMM16 once per process; false (with the reason) when it cannot.
bool LoadTvcomm(std::string& why);

class Line : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the service double with a scenario; returns its port (0 on failure).
  int StartService(const std::string& scenario, std::vector<std::string> args = {});
  // Starts the modem double (its link becomes COM3); extra arguments as given.
  bool StartModem(std::vector<std::string> args);
  // Opens COM3 (or TELNET when telnet is set) as the session port.
  bool OpenPort(bool telnet = false);
  // Virtual time: every idle slice of the line moves the clock on by factor times.
  void UseVirtualTime(unsigned factor = 25);
  void SetPhones(std::vector<std::string> numbers);
  // Waits for the modem double's log to contain text (bounded).
  bool ModemSaid(const std::string& text, int timeout_ms = 5000);
  size_t ModemCount(const std::string& text) const;
  // Sends a line to the service as a script's put would.
  void Put(const std::string& text);
  // Answers the service's login and password prompts as alice / secret.
  void LogIn();

  linekit::TempDir dir_;
  linekit::Child service_, modem_;
  int servicePort_ = 0;
  bool virtual_ = false;
};

}  // namespace linetest
