// Drive C: and the data home in a scratch folder, so that no test touches the user's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos.h"

namespace {

class ScratchDrive : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/tivor-kernel-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    std::filesystem::create_directories(base_ + "/c");
    setenv("TIVOR_HOME", (base_ + "/home").c_str(), 1);
    setenv("TIVOR_DRIVE_C", (base_ + "/c").c_str(), 1);
    platform::dos::ResetForTests();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

 private:
  std::string base_;
};

[[maybe_unused]] ::testing::Environment* const kScratch = ::testing::AddGlobalTestEnvironment(new ScratchDrive);

}  // namespace
