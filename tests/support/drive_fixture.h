// A fresh C: drive for each test: a host folder mapped as C: with an empty
// TIVOR\DATA, the DOS layer and the fault injector reset, and helpers to look at
// the host files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "msgbase/alloc.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/dos/faults.h"
#include "msgbase/files.h"
#include "fixture_bytes.h"

namespace tivortest {

class DriveTest : public ::testing::Test {
 protected:
  // prefix names the host folder: <temp><prefix><suite>_<test>_<pid>.
  explicit DriveTest(const char* prefix) : prefix_(prefix) {}

  // Maps C:, resets the DOS layer and the fault injector, and points the data and
  // archive folders at C:\TIVOR\DATA and C:\TIVOR\ARCHIVE.
  void SetUp() override;
  // Clears the fault injector and the allocation failure, runs ResetArea, then
  // unmaps C: and removes the host folder.
  void TearDown() override;
  // The area's own state, freed before the drive goes away.
  virtual void ResetArea() {}

  // Host path of a file in the data directory (names are stored in upper case).
  std::string Data(const std::string& name) const;
  static std::string Slurp(const std::string& path);
  static void Put(const std::string& path, const std::string& data);
  static bool Exists(const std::string& path);

  std::string base_;

 private:
  const char* prefix_;
};

inline void DriveTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  base_ = ::testing::TempDir() + prefix_ + name + "_" + std::to_string(::getpid());
  std::filesystem::remove_all(base_);
  std::filesystem::create_directories(base_ + "/c/TIVOR/DATA");
  setenv("TIVOR_CONFIG", (base_ + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (base_ + "/c").c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  platform::faults::Reset();
  _getdrive();
  strcpy(szDataDir, "C:\\TIVOR\\DATA");
  strcpy(szArchiveDir, "C:\\TIVOR\\ARCHIVE");
}

inline void DriveTest::TearDown() {
  platform::faults::Reset();
  AllocFailNth(0);
  ResetArea();
  platform::dos::ResetForTests();
  unsetenv("TIVOR_CONFIG");
  unsetenv("TIVOR_DRIVE_C");
  platform::config::Reload();
  std::error_code ec;
  std::filesystem::remove_all(base_, ec);
}

inline std::string DriveTest::Data(const std::string& name) const {
  std::string up = name;
  for (char& c : up) c = (char)toupper((unsigned char)c);
  return base_ + "/c/TIVOR/DATA/" + up;
}

inline std::string DriveTest::Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void DriveTest::Put(const std::string& path, const std::string& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary);
  f << data;
}

inline bool DriveTest::Exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace tivortest
