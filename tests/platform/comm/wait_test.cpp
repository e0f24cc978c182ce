// PlatformWaitComm with receive notifications off: what arrives while a reader
// waits is taken into the port's receive queue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/comm/comm_internal.h"
#include "platform/core/config.h"
#include "tests/doubles/linekit.h"
#include "win/comm.h"

namespace {

class WaitPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair_.Ok()) << "socat did not start";
    setenv("TIVOR_PORTS_COM3", pair_.A().c_str(), 1);
    platform::config::Reload();
    peer_ = linekit::OpenRaw(pair_.B());
    ASSERT_GE(peer_, 0);
    id_ = OpenComm("COM3", 1024, 1024);
    ASSERT_GE(id_, 0);
  }
  void TearDown() override {
    if (id_ >= 0) CloseComm(id_);
    if (peer_ >= 0) ::close(peer_);
    unsetenv("TIVOR_PORTS_COM3");
    platform::config::Reload();
  }
  linekit::TempDir dir_;
  linekit::SocatPair pair_{dir_.Path()};
  int peer_ = -1, id_ = -1;
};

TEST_F(WaitPort, BytesThatArriveDuringTheWaitAreInTheQueueWhenItReturns) {
  // The event word is read straight from memory below: nothing there fills the
  // queue on the way.
  UINT* ev = SetCommEventMask(id_, EV_RXCHAR);
  ASSERT_NE(ev, nullptr);
  GetCommEventMask(id_, EV_RXCHAR);
  ASSERT_EQ(*ev & EV_RXCHAR, 0u);
  ASSERT_TRUE(linekit::WriteAll(peer_, "abc"));
  ASSERT_TRUE(linekit::WaitReadable(platform::comm::HostFd(id_), 5000));
  PlatformWaitComm(id_, 1000);
  EXPECT_EQ(*ev & EV_RXCHAR, UINT(EV_RXCHAR)) << "the wait returned with the bytes still in the host";
  COMSTAT st{};
  GetCommError(id_, &st);
  EXPECT_EQ(+st.cbInQue, 3u);
  char buf[8];
  EXPECT_EQ(ReadComm(id_, buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");

  // With bytes queued the wait returns at once and takes nothing more.
  ASSERT_TRUE(linekit::WriteAll(peer_, "d"));
  ASSERT_TRUE(linekit::WaitReadable(platform::comm::HostFd(id_), 5000));
  PlatformWaitComm(id_, 1000);
  ASSERT_TRUE(linekit::WriteAll(peer_, "e"));
  auto t0 = std::chrono::steady_clock::now();
  PlatformWaitComm(id_, 1000);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(5));
  EXPECT_EQ(ReadComm(id_, buf, sizeof buf) >= 1, true);
  EXPECT_EQ(buf[0], 'd');
}

TEST_F(WaitPort, APeerThatHangsUpEndsTheWaitAndDropsTheCarrier) {
  pair_.Kill();
  ::close(peer_);
  peer_ = -1;
  UINT* ev = SetCommEventMask(id_, EV_RXCHAR);
  for (int i = 0; i < 100 && (reinterpret_cast<BYTE*>(ev)[COMM_MSR_OFFSET] & MSR_RLSD); ++i) PlatformWaitComm(id_, 10);
  EXPECT_EQ(reinterpret_cast<BYTE*>(ev)[COMM_MSR_OFFSET] & MSR_RLSD, 0);
}

}  // namespace
