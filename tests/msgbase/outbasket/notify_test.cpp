// The frame hears of every queuing and removal, and of nothing that failed.
#include "ob_fixture.h"
#include "platform/testkit/user_kit.h"

namespace {

// SetUp registers the class and creates the window only once the session exists. TearDown goes the
// other way and clears hwndFrame before the session ends, so the base teardown never sees the
// handle of a window that is gone.
class OutBasketNotifyTest : public OutBasketTest {
 protected:
  void SetUp() override {
    OutBasketTest::SetUp();
    session_ = std::make_unique<testkit::UserSession>();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "tvx_frame";
    ASSERT_NE(RegisterClass(&wc), 0);
    hwndFrame = CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, 1, nullptr);
    ASSERT_NE(hwndFrame, 0);
  }
  void TearDown() override {
    hwndFrame = 0;
    session_.reset();
    OutBasketTest::TearDown();
  }
  std::unique_ptr<testkit::UserSession> session_;
};

TEST_F(OutBasketNotifyTest, FrameHearsOfEveryChange) {
  testkit::MessageSpy spy;
  spy.Watch(hwndFrame);
  COMMENTOBJ c = Comment(1);
  HOBJECT h = PUTOBJECT(0, &c, "x");
  EXPECT_EQ(spy.Count(hwndFrame, 1035), 1);
  PUTOBJECT(h, &c, "y");
  EXPECT_EQ(spy.Count(hwndFrame, 1035), 2);
  // The rename is the step that puts a new index in place. With it failing, PUTOBJECT returns null
  // and the count of message 1035 must stay at 2, then reach 3 with the removal.
  platform::faults::FailNth(platform::faults::Op::Rename, 1);
  EXPECT_EQ(PUTOBJECT(0, &c, "z"), nullptr);
  platform::faults::Reset();
  EXPECT_EQ(spy.Count(hwndFrame, 1035), 2) << "a failed queuing changed nothing";
  REMOVEOBJECT(h);
  EXPECT_EQ(spy.Count(hwndFrame, 1035), 3);
}

}  // namespace
