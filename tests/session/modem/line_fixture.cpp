/*
 * Runs the session code against child processes that play the modem and the service, and records
 * what reaches the terminal and the status line. SetUp loads the comms library and puts the
 * session's globals back to known values, since they outlive a single test. StartService comes
 * first when a service is wanted, because StartModem and a telnet OpenPort both use the port
 * number it stores. StartModem must precede opening COM3, as it publishes the link that COM3
 * stands for. TearDown closes the port before stopping the children, then removes the settings
 * made on the way.
 */
#include "line_fixture.h"
#include "session/upcalls.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/comm/comm_internal.h"
#include "platform/core/clock.h"
#include "platform/core/config.h"
#include "tests/support/standin.h"
#include "msgbase/texts.h"
#include "tvcomm16/tvcomm16.h"
#include "session/wait.h"
#include "win/host.h"

namespace linetest {

std::string g_terminal;
void (*g_onEcho)(const std::string& block) = nullptr;
std::vector<std::string> g_status;

namespace {
// The block is appended before the hook runs, so a hook that looks at g_terminal already finds it
// there.
void RecordTerminal(HWND, const std::string& block, BOOL) {
  g_terminal += block;
  if (g_onEcho) g_onEcho(block);
}
using tivortest::SetConf;
}  // namespace

}  // namespace linetest

namespace linetest {

bool LoadTvcomm(std::string& why) {
  tivortest::SetTerminalSink(RecordTerminal);
  tivortest::StartPlatform("modem_tests");
  // Follows the Win16 loader convention, in which results below 32 are error codes.
  return tivortest::LoadTvcomm(why) >= 32;
}

void Line::SetUp() {
  std::string why;
  ASSERT_TRUE(LoadTvcomm(why)) << why;
  g_terminal.clear();
  g_status.clear();
  // The session status line, as the frame would show it.
  SessionHost.lpfnSetStatusText = [](LPCSTR lpszText) { g_status.push_back(lpszText); };
  g_onEcho = nullptr;
  nSessionState = SS_RUNNING;
  wOnline = ONLINE_IDLE;
  iConnectedPhone = -1;
  // -1 means that no port is open; TearDown relies on it to decide whether there is one to close.
  idSessionPort = -1;
  hwndTerminal = 1;
  // Long enough that a slow double under load never times out by accident; tests
  // that expect a time-out set a short one.
  nReceiveTimeout = 30;
  fAutoMode = TRUE;
  fCarrierDetect = TRUE;
  fCtsDetect = TRUE;
  nDialType = 1;
  // Tests overwrite these strings, so each goes back to its default. The copy stops one byte short
  // of the buffer's size and leaves that last byte alone.
  for (int i = 0; i < MODEM_STRINGS; ++i) {
    const MODEMSTRING& m = aModemStrings[i];
    std::strncpy(m.lpszValue, m.lpszDefault, size_t(m.cbValue) - 1);
  }
  // The table's default ends in ^M; this is the bare form that ReadCommsSettings leaves in the
  // variable.
  std::strcpy(szModemInit, "ATZ");
  SetPhones({});
}

void Line::TearDown() {
  if (idSessionPort >= 0) TVC_CLOSECONNECTION(0, idSessionPort);
  idSessionPort = -1;
  g_onEcho = nullptr;
  // The hook advances the virtual clock, so it goes before the clock is switched back to real
  // time.
  platform::comm::SetIdleHook(nullptr);
  if (virtual_) platform::clock::UseVirtual(false);
  modem_.Stop();
  service_.Stop();
  // The variables are removed before Reload so that the next test's configuration does not inherit
  // them.
  for (const char* v : {"TIVOR_PORTS_COM3", "TIVOR_TELNET_PORT", "TIVOR_TELNET_RAW"}) unsetenv(v);
  platform::config::Reload();
}

int Line::StartService(const std::string& scenario, std::vector<std::string> args) {
  std::string file = dir_.File("scenario.txt");
  std::ofstream(file) << scenario;
  std::vector<std::string> argv{linekit::BinDir() + "/vab_service_double", "--scenario", file, "--idle", "20000"};
  argv.insert(argv.end(), args.begin(), args.end());
  service_ = linekit::Child(argv);
  std::string line = service_.WaitLine("LISTENING");
  // A failed start stores 0, and StartModem then leaves out --service.
  servicePort_ = line.empty() ? 0 : std::atoi(line.c_str() + 10);
  return servicePort_;
}

bool Line::StartModem(std::vector<std::string> args) {
  std::string link = dir_.File("modem");
  std::vector<std::string> argv{linekit::BinDir() + "/hayes_modem_double", "--link", link};
  if (servicePort_) {
    argv.push_back("--service");
    argv.push_back(std::to_string(servicePort_));
  }
  argv.insert(argv.end(), args.begin(), args.end());
  modem_ = linekit::Child(argv);
  // COM3 is pointed at the link only after READY, so a modem that failed to start never becomes
  // the configured port.
  if (modem_.WaitLine("READY").empty()) return false;
  SetConf("TIVOR_PORTS_COM3", link);
  return true;
}

bool Line::OpenPort(bool telnet) {
  if (telnet) {
    SetConf("TIVOR_TELNET_PORT", std::to_string(servicePort_));
    SetConf("TIVOR_TELNET_RAW", "1");
  }
  std::strcpy(szCommPort, telnet ? "TELNET" : "COM3");
  idSessionPort = TVC_OPENCONNECTION(0, szCommPort, 2400, FALSE);
  return idSessionPort >= 0;
}

void Line::UseVirtualTime(unsigned factor) {
  platform::clock::UseVirtual(true);
  virtual_ = true;
  // With the default factor of 25, a 10 ms idle slice counts as 250 ms, so a 30 s wait costs about
  // 1.2 s of idling. The factor is captured by value because the hook outlives this call.
  platform::comm::SetIdleHook([factor](UINT ms) { platform::clock::Advance(ms * factor); });
}

void Line::SetPhones(std::vector<std::string> numbers) {
  // Both tables are cleared first, so entries past the given numbers are empty and end the
  // dialling list. Numbers beyond PHONE_ENTRIES are dropped, and each one must fit its entry.
  std::memset(szPhoneNumber, 0, sizeof szPhoneNumber);
  std::memset(szPhoneScript, 0, sizeof szPhoneScript);
  for (size_t i = 0; i < numbers.size() && i < PHONE_ENTRIES; ++i) {
    std::strcpy(szPhoneNumber[i], numbers[i].c_str());
    std::strcpy(szPhoneScript[i], "CONNECT.SCR");
  }
}

bool Line::ModemSaid(const std::string& text, int timeout_ms) {
  // Text logged earlier is found at once; otherwise the log is searched again after the wait, so
  // the answer rests on the log and not on what WaitLine returned.
  if (modem_.Output().find(text) != std::string::npos) return true;
  modem_.WaitLine(text, timeout_ms);
  return modem_.Output().find(text) != std::string::npos;
}

size_t Line::ModemCount(const std::string& text) const {
  size_t n = 0;
  // This is a substring count: "command ATDT" matches a tone dial to whatever number, and "command
  // AT&F1" would also match "command AT&F1E1".
  for (size_t p = modem_.Output().find(text); p != std::string::npos; p = modem_.Output().find(text, p + 1)) ++n;
  return n;
}

void Line::LogIn() {
  // The first letters are left out, so the match does not depend on whether the prompt begins with
  // a capital.
  LPCSTR login[1] = {"ogin:"}, pass[1] = {"assword:"};
  // A failed assertion returns only from this helper; a caller that must stop as well wraps the
  // call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(WaitForStrings(0, 1, login), 0);
  Put("alice");
  ASSERT_EQ(WaitForStrings(0, 1, pass), 0);
  Put("secret");
}

void Line::Put(const std::string& text) {
  std::string s = text + "\r";
  TVC_WRITESTRING(idSessionPort, s.c_str(), int(s.size()), FALSE);
}

}  // namespace linetest
