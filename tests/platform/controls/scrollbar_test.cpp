// SCROLLBAR controls: SBM_ messages, clicks on the parts, thumb tracking, keys.
#include "controls_fixture.h"

using namespace ctltest;

namespace {

class ScrollBarTest : public ControlTest {};

// SBM_ messages and the SB_CTL functions are mixed on purpose: what one sets the other must read,
// so both have to work on the same stored values.
TEST_F(ScrollBarTest, RangeAndPositionLiveInTheControl) {
  HWND sb = Make("SCROLLBAR", SBS_VERT, 70, 10, 10, 16, 200);
  ASSERT_NE(sb, 0);
  EXPECT_EQ(SendMessage(sb, SBM_SETRANGE, FALSE, MAKELONG(0, 50)), 0);
  int mn = -1, mx = -1;
  GetScrollRange(sb, SB_CTL, &mn, &mx);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 50);
  // The range comes back packed in one value, the minimum in the low word and the maximum in the
  // high word.
  EXPECT_EQ(DWORD(SendMessage(sb, SBM_GETRANGE, 0, 0)), DWORD(MAKELONG(0, 50)));
  EXPECT_EQ(SendMessage(sb, SBM_SETPOS, 20, TRUE), 0);  // the old position
  EXPECT_EQ(SendMessage(sb, SBM_GETPOS, 0, 0), 20);
  // The answer is the position before the call, 20, while the new one, 99, is cut to the maximum
  // of 50.
  EXPECT_EQ(SetScrollPos(sb, SB_CTL, 99, TRUE), 20);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 50);  // clamped to the range
}

TEST_F(ScrollBarTest, ClicksKeysAndTheThumbSendWin16Scrolls) {
  HWND sb = Make("SCROLLBAR", SBS_VERT | WS_TABSTOP, 71, 10, 10, 16, 200);
  SetScrollRange(sb, SB_CTL, 0, 100, FALSE);
  SetScrollPos(sb, SB_CTL, 50, TRUE);
  struct Click {
    int y;
    int code;
  };
  // The bar is 200 pixels high with the thumb near the middle. Points 4 and 196 hit the arrows at
  // the ends, 30 and 180 the shaft above and below the thumb.
  const Click clicks[] = {{4, SB_LINEUP}, {196, SB_LINEDOWN}, {30, SB_PAGEUP}, {180, SB_PAGEDOWN}};
  for (const Click& c : clicks) {
    parent_.vscroll.clear();
    POINT p = At(sb, 8, c.y);
    testkit::Click(p.x, p.y);
    testkit::Pump();
    testkit::Advance(1000);  // past the double-click time
    // One action code and the closing SB_ENDSCROLL, nothing more: a repeat during a short click
    // would break the count.
    ASSERT_EQ(parent_.vscroll.size(), 2u) << c.y;
    EXPECT_EQ(parent_.vscroll[0].first, c.code) << c.y;
    EXPECT_EQ(parent_.vscroll[1].first, SB_ENDSCROLL);
  }
  // Holding an arrow repeats.
  parent_.vscroll.clear();
  POINT up = At(sb, 8, 4);
  testkit::ButtonDown(up.x, up.y);
  testkit::Pump();
  for (int i = 0; i < 10; ++i) testkit::Advance(100);
  testkit::ButtonUp(up.x, up.y);
  testkit::Pump();
  // The press itself sends one SB_LINEUP, so more than three means that the timer added others
  // while the button was held.
  EXPECT_GT(std::count(parent_.vscroll.begin(), parent_.vscroll.end(), std::pair<int, int>{SB_LINEUP, 0}), 3);

  // The thumb at 50 of 0..100 sits in the middle; dragging sends track positions.
  testkit::Advance(1000);
  parent_.vscroll.clear();
  POINT mid = At(sb, 8, 100);
  testkit::ButtonDown(mid.x, mid.y);
  POINT low = At(sb, 8, 150);
  testkit::MoveMouse(low.x, low.y);
  testkit::ButtonUp(low.x, low.y);
  testkit::Pump();
  ASSERT_GE(parent_.vscroll.size(), 3u);
  EXPECT_EQ(parent_.vscroll[0].first, SB_THUMBTRACK);
  EXPECT_GT(parent_.vscroll[0].second, 50);
  // The end of a drag has a fixed order: the final position, then SB_ENDSCROLL. The number of
  // track codes before them is left open.
  EXPECT_EQ(parent_.vscroll[parent_.vscroll.size() - 2].first, SB_THUMBPOSITION);
  EXPECT_EQ(parent_.vscroll.back().first, SB_ENDSCROLL);

  SetFocus(sb);
  struct KeyCase {
    UINT vk;
    int code;
  };
  for (KeyCase k : {KeyCase{VK_UP, SB_LINEUP}, KeyCase{VK_NEXT, SB_PAGEDOWN}, KeyCase{VK_HOME, SB_TOP},
                    KeyCase{VK_END, SB_BOTTOM}}) {
    parent_.vscroll.clear();
    testkit::Key(k.vk);
    testkit::Pump();
    ASSERT_EQ(parent_.vscroll.size(), 2u);
    EXPECT_EQ(parent_.vscroll[0].first, k.code);
    EXPECT_EQ(parent_.vscroll[1].first, SB_ENDSCROLL);
  }
  // A horizontal bar reports through the parent's horizontal scroll message, so its codes are
  // gathered in hscroll.
  HWND hb = Make("SCROLLBAR", SBS_HORZ | WS_TABSTOP, 72, 40, 10, 200, 16);
  SetScrollRange(hb, SB_CTL, 0, 10, FALSE);
  SetFocus(hb);
  parent_.hscroll.clear();
  testkit::Key(VK_RIGHT);
  testkit::Pump();
  ASSERT_FALSE(parent_.hscroll.empty());
  EXPECT_EQ(parent_.hscroll[0].first, SB_LINERIGHT);
}

}  // namespace
