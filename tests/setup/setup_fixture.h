// Drives A: (the distribution), C: and D: in temporary folders for the setup tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/config.h"
#include "platform/dos/dos.h"

namespace setuptest {

// Gives each test its own drives A:, C: and D: as folders under a fresh temporary directory. SetUp
// makes the folders, points the TIVOR_DRIVE_ variables at them, then reloads the configuration and
// resets the DOS layer; derived fixtures must call it before using dir_. The helpers take paths
// relative to dir_, such as "c/TIVOR/X.DLL" for C:\TIVOR\X.DLL.
class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a literal.
    char tmpl[] = "/tmp/tivor-setup-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    for (const char* d : {"/a", "/c/WINDOWS/SYSTEM", "/c/TIVOR", "/d"}) std::filesystem::create_directories(dir_ + d);
    for (char drive : {'A', 'C', 'D'}) {
      std::string key = std::string("TIVOR_DRIVE_") + drive;
      std::string sub = std::string("/") + char(drive - 'A' + 'a');
      setenv(key.c_str(), (dir_ + sub).c_str(), 1);
    }
    platform::config::Reload();
    platform::dos::ResetForTests();
  }
  void TearDown() override {
    for (const char* k : {"TIVOR_DRIVE_A", "TIVOR_DRIVE_C", "TIVOR_DRIVE_D", "TIVOR_VER_INUSE"}) unsetenv(k);
    platform::config::Reload();
    platform::dos::ResetForTests();
    // The folders are deleted after the drives have been unmapped.
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(dir_ + "/" + rel).parent_path());
    std::ofstream(dir_ + "/" + rel, std::ios::binary) << text;
  }
  // A missing file reads as an empty string; use Has to tell the two apart.
  std::string Read(const std::string& rel) {
    std::ifstream in(dir_ + "/" + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Has(const std::string& rel) { return std::filesystem::exists(dir_ + "/" + rel); }
  // Tests the owner's write bit; a missing file counts as not read-only.
  bool ReadOnly(const std::string& rel) {
    struct stat st {};
    return ::stat((dir_ + "/" + rel).c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
  }
  std::string dir_;
};

}  // namespace setuptest
