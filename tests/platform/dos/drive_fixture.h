// A fresh C: drive in a temporary folder for each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/dos/faults.h"
#include "win/dosfile.h"

// Gives each test an empty C: drive in a temporary folder and clears injected faults around it.
// SetUp points the environment at the folder and calls Remap, which a test must call again after
// changing a drive variable itself. Put, Slurp and Exists take host paths, built with C(), and so
// work on the files without going through the DOS calls under test.
class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite, test name and process id together keep tests that run in parallel apart.
    base_ = ::testing::TempDir() + "tivor_dos_" + info->test_suite_name() + "_" + info->name() + "_" +
            std::to_string(::getpid());
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    setenv("TIVOR_CONFIG", (base_ + "/platform.ini").c_str(), 1);
    setenv("TIVOR_DRIVE_C", (base_ + "/c").c_str(), 1);
    Remap();
  }

  void TearDown() override {
    platform::faults::Reset();
    platform::dos::ResetForTests();
    for (const char* v : {"TIVOR_CONFIG", "TIVOR_DRIVE_C", "TIVOR_DRIVE_D", "TIVOR_DRIVE_D_LABEL", "TIVOR_DRIVE_E",
                          "TIVOR_DRIVE_E_READY", "TIVOR_DOS_SHARE", "TIVOR_HOME"})
      unsetenv(v);
    platform::config::Reload();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

  // Reads the drive table again after the environment changed.
  void Remap() {
    platform::config::Reload();
    platform::dos::ResetForTests();
    platform::faults::Reset();
    _getdrive();  // makes the drive's folders
  }

  // C("X.DAT") gives the host path of C:\X.DAT, and an empty argument gives the root of the drive.
  std::string C(const std::string& rel = "") const { return base_ + "/c" + (rel.empty() ? "" : "/" + rel); }

  void Put(const std::string& host_path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(host_path).parent_path());
    std::ofstream f(host_path, std::ios::binary);
    f << data;
  }

  // A missing file reads as an empty string, so use Exists to tell the two apart.
  static std::string Slurp(const std::string& host_path) {
    std::ifstream f(host_path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  static bool Exists(const std::string& host_path) { return std::filesystem::exists(host_path); }

  std::string base_;
};
