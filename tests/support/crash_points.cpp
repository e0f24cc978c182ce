/*
 * Counts the mutating file operations of one uncut run, then repeats the operation from the same
 * start with a cut at each of them.
 */
#include "crash_points.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/faults.h"

namespace tivortest {

// Removing the target first keeps files that the source lacks from surviving.
void CopyFolder(const std::string& from, const std::string& to) {
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

void EveryCrashPoint(const CrashPoints& run, int* points) {
  run.restore();
  platform::faults::Reset();
  run.op();
  int n = platform::faults::MutatingOps();
  ASSERT_GT(n, 0) << run.what;
  if (run.counted) run.counted();
  if (::testing::Test::HasFatalFailure()) return;
  for (int k = 1; k <= n; ++k) {
    run.restore();
    platform::faults::Reset();
    platform::faults::CrashAt(k);
    run.op();
    if (run.expectCrash) {
      // With n = 3, cuts 1 and 2 must be reported; only the last may go unreported.
      EXPECT_TRUE(platform::faults::Crashed() || k == n) << run.what << " " << k;
    }
    run.check(k);
    if (::testing::Test::HasFatalFailure()) return;
  }
  if (points) *points = n;
}

}  // namespace tivortest
