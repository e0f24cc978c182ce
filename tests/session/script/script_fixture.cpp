/*
 * Gives each script test its own C: drive in a temporary host directory and sets the interpreter's
 * global state to known values before the test body runs. The base fixture writes scripts to that
 * drive, runs them and reads their results back. The line fixture adds an open port, joined either
 * to a pty pair or to a service double, and keeps its number in both port_ and idSessionPort.
 * Paths and port settings travel through environment variables, so a config reload must come
 * between setting them and using them.
 */
#include "script_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "session/commsettings.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/dos/faults.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "session/script.h"
#include "session/sessionstate.h"
#include "tests/support/standin.h"
#include "tvcomm16/tvcomm16.h"
#include "win/host.h"

namespace scripttest {

std::vector<std::string> g_boxes;

namespace {
int RecordBox(LPCSTR lpszText, UINT, int) {
  g_boxes.push_back(lpszText);
  return IDOK;
}
}  // namespace

void ScriptTest::SetUp() {
  tivortest::StartPlatform("script_tests");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The test name and process id keep test processes running side by side out of each other's
  // directories.
  base_ = ::testing::TempDir() + "tivor_script_" + info->name() + "_" + std::to_string(::getpid());
  std::filesystem::remove_all(base_);
  std::filesystem::create_directories(base_ + "/c");
  setenv("TIVOR_DRIVE_C", (base_ + "/c").c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  _getdrive();
  _chdir("C:\\");
  std::strcpy(szScriptDir, "C:");
  std::strcpy(szIniFile, "C:\\TIVOR.INI");
  std::strcpy(szNickname, "alice");
  std::strcpy(szPassword, "secret");
  g_boxes.clear();
  lpfnMessageBoxAnswer = RecordBox;
  // Script errors reach the message box hook only outside automatic mode, so g_boxes would stay
  // empty if this were TRUE.
  fAutoMode = FALSE;
  nSessionState = SS_RUNNING;
  fLastError = 0;
  idSessionPort = -1;
  hwndTerminal = 0;
  nReceiveTimeout = 20;
  nDefaultTimeout = 30;
}

void ScriptTest::TearDown() {
  lpfnMessageBoxAnswer = nullptr;
  fAutoMode = TRUE;
  unsetenv("TIVOR_DRIVE_C");
  platform::config::Reload();
  platform::dos::ResetForTests();
  // A failed test leaves its directory for inspection. The error_code overload keeps a failed
  // removal from throwing.
  if (!HasFailure()) {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
}

void ScriptTest::WriteScript(const std::string& name, const std::string& lines) {
  std::string text;
  std::istringstream in(lines);
  // getline drops the LF and also returns an unterminated last line, so "a\nb" is written as
  // "a\r\nb\r\n".
  for (std::string line; std::getline(in, line);) text += line + "\r\n";
  std::ofstream(Host(name), std::ios::binary) << text;
}

std::string ScriptTest::ReadFile(const std::string& name) const {
  std::ifstream f(Host(name), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string ScriptTest::Host(const std::string& name) const {
  std::string dir = base_ + "/c";
  std::error_code ec;
  // The first name that matches without regard to case wins; with no match the given name is used,
  // which lets callers create new files.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) return e.path().string();
  return dir + "/" + name;
}

bool ScriptTest::Exists(const std::string& name) const { return std::filesystem::exists(Host(name)); }

int ScriptTest::Run(const std::string& name) { return RunScript(port_, name.c_str()); }

void LineScriptTest::SetUp() {
  ScriptTest::SetUp();
  std::string why;
  ASSERT_TRUE(tivortest::LoadTvcomm(why)) << why;
}

void LineScriptTest::TearDown() {
  // The port is closed while its far end still exists; only then do the peer, the service and the
  // pty pair go.
  if (idSessionPort >= 0) TVC_CLOSECONNECTION(0, idSessionPort);
  idSessionPort = -1;
  if (peer_ >= 0) ::close(peer_);
  peer_ = -1;
  service_.Stop();
  pair_.reset();
  for (const char* v : {"TIVOR_PORTS_COM3", "TIVOR_TELNET_PORT", "TIVOR_TELNET_RAW"}) unsetenv(v);
  ScriptTest::TearDown();
}

bool LineScriptTest::OpenPair() {
  pair_ = std::make_unique<linekit::SocatPair>(dir_.Path());
  if (!pair_->Ok()) return false;
  setenv("TIVOR_PORTS_COM3", pair_->A().c_str(), 1);
  platform::config::Reload();
  peer_ = linekit::OpenRaw(pair_->B());
  if (peer_ < 0) return false;
  idSessionPort = port_ = TVC_OPENCONNECTION(0, "COM3", 2400, FALSE);
  return port_ >= 0;
}

bool LineScriptTest::OpenService(const std::string& scenario) {
  std::string file = dir_.File("scenario.txt");
  std::ofstream(file) << scenario;
  service_ =
      linekit::Child({linekit::BinDir() + "/vab_service_double", "--scenario", file, "--once", "--idle", "20000"});
  std::string line = service_.WaitLine("LISTENING");
  if (line.empty()) return false;
  // Offset 10 skips the nine letters of LISTENING and one separator, so "LISTENING 4023" gives
  // 4023.
  setenv("TIVOR_TELNET_PORT", std::to_string(std::atoi(line.c_str() + 10)).c_str(), 1);
  setenv("TIVOR_TELNET_RAW", "1", 1);
  platform::config::Reload();
  idSessionPort = port_ = TVC_OPENCONNECTION(0, "TELNET", 2400, FALSE);
  return port_ >= 0;
}

}  // namespace scripttest
