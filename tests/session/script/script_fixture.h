// Scripts under test: a fresh C: drive holding the scripts, message boxes answered
// and recorded, and (for line tests) TVCOMM16 on a socat pty pair or on the
// service double over loopback.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/doubles/linekit.h"

namespace scripttest {

// Texts of the message boxes shown since the test started.
extern std::vector<std::string> g_boxes;

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file on C: (name relative to C:\), CR LF added to each line.
  void WriteScript(const std::string& name, const std::string& lines);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Runs C:\name; returns RunScript's result.
  int Run(const std::string& name);
  int RunText(const std::string& lines) {
    WriteScript("t.scr", lines);
    return Run("t.scr");
  }
  // The host path of a file on C:, whatever case the DOS layer gave its name.
  std::string Host(const std::string& name) const;

  std::string base_;
  int port_ = -1;
};

class LineScriptTest : public ScriptTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A pty pair: the test is the service at peer_.
  bool OpenPair();
  // The service double with a scenario, reached as TELNET.
  bool OpenService(const std::string& scenario);

  linekit::TempDir dir_;
  std::unique_ptr<linekit::SocatPair> pair_;
  linekit::Child service_;
  int peer_ = -1;
};

}  // namespace scripttest
