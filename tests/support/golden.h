// A window's pixels against its golden picture in the tree. The picture drawn now
// always goes into the build folder's snapshots; TIVOR_UPDATE_GOLDEN=1 writes the
// golden one from it. Needs the test kit's screen.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"

namespace tivortest {

// A part of the screen; goldenDir is the folder under the source tree
// ("tests/filters/golden").
inline void ExpectScreenGolden(RECT rc, const std::string& goldenDir, const std::string& name) {
  testkit::Image all = testkit::ScreenImage(), now;
  // What lies off the screen (a maximised window's frame) is not in the picture.
  rc.left = std::max(rc.left, 0);
  rc.top = std::max(rc.top, 0);
  rc.right = std::min(rc.right, all.width);
  rc.bottom = std::min(rc.bottom, all.height);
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

// A window as it stands on the screen, redrawn first.
inline void ExpectWindowGolden(HWND h, const std::string& goldenDir, const std::string& name) {
  RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  testkit::Pump();
  RECT rc;
  GetWindowRect(h, &rc);
  ExpectScreenGolden(rc, goldenDir, name);
}

}  // namespace tivortest
