// A session with a D: drive of a few files for the common dialogs' tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <commdlg.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/commdlg_kit.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"

namespace cdtest {

// Gives every dialog test a fresh temporary folder as drive D:, a user session and a visible owner
// window. The drive variable is set before the configuration is reloaded and the DOS layer reset,
// and the session starts after both. TearDown ends the session first and deletes the folder last.
// Derived fixtures call this SetUp before adding files or filling their records.
class CommDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/tivor-cd-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("TIVOR_DRIVE_D", dir_.c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    session_ = std::make_unique<testkit::UserSession>();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "CdOwner";
    RegisterClass(&wc);
    owner_ = CreateWindow("CdOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 1, nullptr);
  }
  void TearDown() override {
    session_.reset();
    unsetenv("TIVOR_DRIVE_D");
    platform::config::Reload();
    platform::dos::ResetForTests();
    std::filesystem::remove_all(dir_);
  }
  // Creates missing parent folders first, so "SUB/INNER.TXT" needs no separate step for SUB. A
  // file already there is overwritten.
  void File(const std::string& rel, const std::string& body = "x") {
    std::filesystem::path p = std::filesystem::path(dir_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << body;
  }
  std::string dir_;
  HWND owner_ = 0;
  std::unique_ptr<testkit::UserSession> session_;
};

}  // namespace cdtest
