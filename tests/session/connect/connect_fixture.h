// A headless TIVOR set up for the line ("TELNET" to the service double on
// loopback), with helpers that queue objects, run a connection command and read
// what the double recorded.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "msgbase/objrec.h"
#include "platform/core/clock.h"
#include "msgbase/outbasket.h"
#include "session/connect.h"
#include "session/sessionstate.h"
#include "shell/frame/shell_fixture.h"
#include "tests/doubles/linekit.h"

namespace connecttest {

// A thread-style item of a scratchpad; the declared length counts each line and its end.
inline std::string Item(const std::string& conf, const std::string& topic, int n, const std::string& author,
                        const std::vector<std::string>& lines) {
  size_t len = 0;
  std::string body;
  for (const auto& l : lines) {
    len += l.size() + 1;
    body += l + "\n";
  }
  return ">>>" + conf + "/" + topic + " #" + std::to_string(n) + ", " + author + " (" + std::to_string(len) +
         " 12Jan95 10:30\n" + body;
}

class ConnectTest : public shelltest::ShellTest {
 public:
  void SetUp() override {
    ShellTest::SetUp();
    // Loading TVCOMM16 binds its imports: received blocks reach the terminal.
    static HINSTANCE hComm = LoadLibrary((linekit::BinDir() + "/TVCOMM16.DLL").c_str());
    ASSERT_GE(hComm, HINSTANCE(32));
    // The line and the doubles keep real time.
    platform::clock::UseVirtual(false);
    for (const char* d : {"SCRIPTS", "DL", "UP", "ARCHIVE", "DATA"})
      std::filesystem::create_directories(base_ + "/c/TIVOR/" + d);
    std::filesystem::create_directories(base_ + "/c/WINDOWS");
    std::filesystem::create_directories(base_ + "/svc");
    Settings("port", "TELNET");
    Settings("phone1", "TELNET.SCR 0");
    Settings("chardelay", "8");
    Settings("internalcomms", "1");
    Settings("connect_log", "1");
    Settings("recent", "20");
    Directory("data", "C:\\TIVOR\\DATA");
    Directory("download", "C:\\TIVOR\\DL");
    Directory("upload", "C:\\TIVOR\\UP");
    Directory("script", "C:\\TIVOR\\SCRIPTS");
    Directory("archive", "C:\\TIVOR\\ARCHIVE");
    Script("TELNET.SCR", "waitfor \"ogin:\"\r\nput name\r\nwaitfor \"assword:\"\r\nput password\r\n");
  }
  void TearDown() override {
    Stop();
    service_.Stop();
    unsetenv("TIVOR_TELNET_PORT");
    unsetenv("TIVOR_TELNET_RAW");
    ShellTest::TearDown();
  }

  // Lines of TIVOR.INI, written before the start.
  void Settings(const std::string& key, const std::string& value) { ini_[0][key] = value; }
  void Directory(const std::string& key, const std::string& value) { ini_[1][key] = value; }
  void WriteIni() {
    std::ofstream f(base_ + "/c/WINDOWS/TIVOR.INI", std::ios::binary);
    const char* sections[2] = {"Settings", "Directories"};
    for (int i = 0; i < 2; ++i) {
      f << "[" << sections[i] << "]\r\n";
      for (auto& [k, v] : ini_[i]) f << k << "=" << v << "\r\n";
    }
  }
  void Script(const std::string& name, const std::string& text) {
    std::ofstream(base_ + "/c/TIVOR/SCRIPTS/" + name, std::ios::binary) << text;
  }
  // A file beside the scenario (the double's canned texts).
  std::string ServiceFile(const std::string& name, const std::string& text) {
    std::string p = base_ + "/svc/" + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Starts the double with the scenario and points "TELNET" at it.
  void StartService(const std::string& scenario) {
    std::string file = ServiceFile("scenario.txt", scenario);
    service_ = linekit::Child(
        {linekit::BinDir() + "/vab_service_double", "--scenario", file, "--idle", "20000", "--record", base_ + "/rec"});
    std::string line = service_.WaitLine("LISTENING");
    ASSERT_FALSE(line.empty()) << service_.Output();
    setenv("TIVOR_TELNET_PORT", line.substr(line.find("LISTENING") + 10).c_str(), 1);
    setenv("TIVOR_TELNET_RAW", "1", 1);
    platform::config::Reload();
  }
  bool StartTivor() {
    WriteIni();
    return Start("alice secret");
  }

  // A connection command as the menu sends it; returns the run's state.
  int Connect(WORD wId = 2000) {
    SendMessage(hwndFrame, WM_COMMAND, wId, 0);
    return nSessionState;
  }

  std::string Recorded(const std::string& name) const { return Slurp(base_ + "/rec/" + name); }
  std::string ServiceLog() const { return Recorded("service.log"); }
  // The commands the service received, in order.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    std::string log = ServiceLog();
    size_t pos = 0;
    while ((pos = log.find("command ", pos)) != std::string::npos) {
      size_t end = log.find('\n', pos);
      out.push_back(log.substr(pos + 8, end - pos - 8));
      pos = end;
    }
    return out;
  }
  std::string C(const std::string& rel) const { return base_ + "/c/" + rel; }

  static int CountObjects() {
    int n = 0;
    for (HOBJECT h = lpFirstObject; h; h = h->lpNext) ++n;
    return n;
  }
  static HOBJECT Queue(const void* rec, const char* text) { return PUTOBJECT(0, rec, text); }

  linekit::Child service_;
  std::map<std::string, std::string> ini_[2];
};

}  // namespace connecttest
