/*
 * Checks that one pass of the event loop calls back the watched descriptor that is ready and not
 * the idle one, and that a wake requested beforehand ends the next wait.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "platform/core/loop.h"

namespace {

TEST(Loop, RunsTheCallbackOfAReadyDescriptorOnly) {
  int a[2], b[2];
  ASSERT_EQ(pipe(a), 0);
  ASSERT_EQ(pipe(b), 0);
  int hits_a = 0, hits_b = 0;
  int ida = platform::loop::Watch(a[0], POLLIN, [&](int fd, short) {
    char c;
    ASSERT_EQ(read(fd, &c, 1), 1);
    ++hits_a;
  });
  int idb = platform::loop::Watch(b[0], POLLIN, [&](int, short) { ++hits_b; });
  // Both pipes are still empty, so a pass with no wait reports false.
  EXPECT_FALSE(platform::loop::RunOnce(0));
  ASSERT_EQ(write(a[1], "x", 1), 1);
  EXPECT_TRUE(platform::loop::RunOnce(1000));
  EXPECT_EQ(hits_a, 1);
  EXPECT_EQ(hits_b, 0);
  platform::loop::Unwatch(ida);
  platform::loop::Unwatch(idb);
  for (int fd : {a[0], a[1], b[0], b[1]}) close(fd);
}

TEST(Loop, WakeEndsAWait) {
  platform::loop::Wake();
  EXPECT_TRUE(platform::loop::RunOnce(5000));
}

}  // namespace
