// A window's pixels against its golden picture in the tree. The picture drawn now
// always goes into the build folder's snapshots; TIVOR_UPDATE_GOLDEN=1 writes the
// golden one from it. Needs the test kit's screen.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"

namespace tivortest {

// goldenDir: the folder under the source tree ("tests/filters/golden").
inline void ExpectWindowGolden(HWND h, const std::string& goldenDir, const std::string& name) {
  RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  testkit::Pump();
  RECT rc;
  GetWindowRect(h, &rc);
  testkit::Image all = testkit::ScreenImage(), now;
  now.width = rc.right - rc.left;
  now.height = rc.bottom - rc.top;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) now.px.push_back(all.At(x, y));
  std::string dir = std::string(TIVOR_TEST_BINARY_DIR) + "/snapshots";
  std::filesystem::create_directories(dir);
  std::string built = dir + "/" + name + ".png";
  ASSERT_TRUE(testkit::SavePng(built, now));
  std::string golden = std::string(TIVOR_TEST_SOURCE_DIR) + "/" + goldenDir + "/" + name + ".png";
  if (std::getenv("TIVOR_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
    ASSERT_TRUE(testkit::SavePng(golden, now));
  }
  testkit::Image want;
  ASSERT_TRUE(testkit::LoadPng(golden, want)) << golden;
  testkit::ImageDiff d = testkit::Compare(want, now);
  EXPECT_EQ(d.count, 0) << name << ": first difference at " << d.first.x << "," << d.first.y << "; see " << built;
}

}  // namespace tivortest
