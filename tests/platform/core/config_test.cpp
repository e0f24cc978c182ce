/*
 * Writes a small ini file, names it in an environment variable and reads the values back after a
 * reload. Variables are set before one reload and removed before the other, so the settings don't
 * leak into later tests.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "platform/core/config.h"

namespace {

TEST(Config, FileValuesAreCaseBlindAndTheEnvironmentOverridesThem) {
  std::string path = testing::TempDir() + "platform_cfg_test.ini";
  {
    // The inner scope closes the stream, so the text is on disk before Reload reads it.
    std::ofstream f(path);
    f << "; comment\n[Drive]\n c = /tmp/cdrive \nD=/tmp/d\n[telnet]\nhost=localhost\nport=2323\n";
  }
  setenv("TIVOR_CONFIG", path.c_str(), 1);
  setenv("TIVOR_DRIVE_D", "/env/d", 1);
  platform::config::Reload();
  EXPECT_EQ(platform::config::Get("drive", "C"), "/tmp/cdrive");
  EXPECT_EQ(platform::config::Get("DRIVE", "d"), "/env/d");
  EXPECT_EQ(platform::config::GetInt("Telnet", "Port", 23), 2323);
  EXPECT_EQ(platform::config::GetInt("telnet", "host", 23), 23) << "not a number falls back";
  EXPECT_EQ(platform::config::Get("telnet", "missing", "dflt"), "dflt");
  auto keys = platform::config::Keys("drive");
  // The file spells the first key in lower case; Keys gives both in capitals.
  EXPECT_EQ(keys, (std::vector<std::string>{"C", "D"}));
  unsetenv("TIVOR_DRIVE_D");
  unsetenv("TIVOR_CONFIG");
  platform::config::Reload();
}

}  // namespace
