// The splitter: clicks on the virtual clock, drags by mouse and keys with their
// notifications, the tracking line on the screen, and a parent of no height.
#include "fixture.h"

#include "shell/controls/splitter.h"

namespace {

using ctltest::Log;
using ctltest::OnScreen;

class SplitterTest : public ctltest::ControlTest {
 protected:
  // The splitter is 4 pixels high at y 100, so its middle is y 102, where the tests press and
  // where the expected percentages start.
  void SetUp() override {
    ControlTest::SetUp();
    RECT rc;
    GetClientRect(parent, &rc);
    cx = rc.right;
    cy = rc.bottom;
    split = CreateSplitter(parent, 4000, LoadCursor(0, IDC_SIZENS));
    ASSERT_NE(split, 0);
    MoveWindow(split, 0, 100, cx, 4, TRUE);
    UpdateWindow(parent);
    SetFocus(parent);
  }
  // The notifications as (low word, high word).
  std::vector<std::pair<int, int>> Notes() {
    std::vector<std::pair<int, int>> v;
    // A finished drag puts the percentage in the low word and 0 in the high word; a double click
    // puts the splitter's handle in the low word and 1 in the high word.
    for (auto& [wp, lp] : Log().commands) {
      EXPECT_EQ(wp, 4000);
      v.push_back({LOWORD(lp), HIWORD(lp)});
    }
    return v;
  }
  using Notes_t = std::vector<std::pair<int, int>>;
  HWND split = 0;
  int cx = 0, cy = 0;
};

TEST_F(SplitterTest, PaintsBlack) {
  auto s = ctltest::Capture(split);
  EXPECT_EQ(s.At(10, 0), RGB(0, 0, 0));
  EXPECT_EQ(s.At(cx - 1, 3), RGB(0, 0, 0));
}

TEST_F(SplitterTest, QuickDoubleClickIsReportedOnItsOwn) {
  POINT p = OnScreen(split, 50, 2);
  testkit::Click(p.x, p.y);
  testkit::Pump();
  testkit::Advance(GetDoubleClickTime() / 4);
  testkit::ButtonDown(p.x, p.y);
  testkit::Pump();
  testkit::ButtonUp(p.x, p.y);
  testkit::Pump();
  // Long enough for a drag still waiting on the double-click time to start and show in the notes.
  testkit::Advance(GetDoubleClickTime() * 2);
  EXPECT_EQ(Notes(), (Notes_t{{split, 1}})) << "one double click, no position";
  EXPECT_EQ(GetCapture(), 0);

  // A single click whose time runs out starts nothing either.
  Log().commands.clear();
  testkit::Click(p.x, p.y);
  testkit::Pump();
  testkit::Advance(GetDoubleClickTime() * 2);
  EXPECT_TRUE(Notes().empty());
}

// The percentage is the line's y times 100 over the parent's height, cut to a whole number: 10200
// / 320 gives 31, 8600 / 320 gives 26 and 10300 / 320 gives 32. An arrow key moves 8 pixels, or 1
// with Ctrl.
TEST_F(SplitterTest, KeysMoveTheLineAndEnterReportsThePercentage) {
  struct Case {
    const char* name;
    std::vector<std::pair<UINT, bool>> keys;  // key, with Ctrl held
    Notes_t want;
  } cases[] = {
      {"Enter where it started", {{VK_RETURN, false}}, {{102 * 100 / 320, 0}}},
      {"Up twice: 16 pixels", {{VK_UP, false}, {VK_UP, false}, {VK_RETURN, false}}, {{86 * 100 / 320, 0}}},
      {"Ctrl+Down: one pixel", {{VK_DOWN, true}, {VK_RETURN, false}}, {{103 * 100 / 320, 0}}},
      {"Esc sends nothing", {{VK_DOWN, false}, {VK_ESCAPE, false}}, {}},
  };
  // The parent records the report but does not move the splitter, so each case starts again from y
  // 102.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(cy, 320) << "the cases assume the fixture's height";
    Log().commands.clear();
    POINT p = OnScreen(split, 50, 2);
    testkit::MoveMouse(p.x, p.y);
    testkit::Pump();
    // The keys are queued first, because VSM_TRACK keeps control until Enter or Esc ends the
    // tracking.
    for (auto [vk, ctrl] : c.keys) {
      if (ctrl) testkit::KeyDown(VK_CONTROL);
      testkit::Key(vk);
      if (ctrl) testkit::KeyUp(VK_CONTROL);
    }
    SendMessage(split, VSM_TRACK, 0, 0);
    EXPECT_EQ(Notes(), c.want);
    EXPECT_EQ(GetCapture(), 0);
  }
}

TEST_F(SplitterTest, HoldingStartsADragThatShowsAnInvertedLine) {
  POINT p = OnScreen(split, 50, 2);
  POINT half = OnScreen(parent, 50, cy / 2);
  testkit::ModalScript script;
  std::vector<COLORREF> during;
  // This step runs while the drag holds control, so it is set up before the press and has to
  // release the button itself to end the drag.
  script.Then(-1, [&] {
    // The drag has begun at the press: the line is across the parent at y 102.
    auto s = ctltest::Capture(parent);
    during = {s.At(5, 101), s.At(5, 102), s.At(cx - 5, 103), s.At(5, 104)};
    testkit::MoveMouse(half.x, half.y);
    testkit::ButtonUp(half.x, half.y);
    return 0;
  });
  auto before = ctltest::Capture(parent);
  // y 160 is half of 320, where the drag will end; the colour is kept to show later that no line
  // was left there.
  const COLORREF back = before.At(5, 160);
  auto inverse = [](COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); };
  testkit::ButtonDown(p.x, p.y);
  testkit::Pump();
  EXPECT_TRUE(Notes().empty()) << "no drag before the double-click time";
  testkit::Advance(GetDoubleClickTime() + 1);
  testkit::Pump();
  EXPECT_TRUE(script.Done());
  // Leaves the test if the step did not run, since the lines below would then index an empty
  // vector.
  ASSERT_EQ(during.size(), 4u);
  EXPECT_EQ(during[0], before.At(5, 101)) << "above the line";
  EXPECT_EQ(during[1], inverse(before.At(5, 102))) << "the 2-pixel line, inverted";
  EXPECT_EQ(during[2], inverse(before.At(cx - 5, 103))) << "across the whole width";
  EXPECT_EQ(during[3], before.At(5, 104)) << "below the line";
  EXPECT_EQ(Notes(), (Notes_t{{50, 0}})) << "half the height is 50";
  EXPECT_EQ(ctltest::Capture(parent).At(5, 160), back) << "the line is gone";
  EXPECT_EQ(GetCapture(), 0);
}

TEST_F(SplitterTest, MovingWhilePressedDrags) {
  POINT p = OnScreen(split, 50, 2), to = OnScreen(parent, 50, 80);
  testkit::ModalScript script;
  script.Then(-1, [&] {
    testkit::MoveMouse(to.x, to.y);
    testkit::ButtonUp(to.x, to.y);
    return 0;
  });
  testkit::ButtonDown(p.x, p.y);
  testkit::Pump();
  // One pixel with the button down is enough to start the drag. The clock is not advanced, so the
  // double-click time plays no part. Released at y 80 of 320, it reports 25.
  testkit::MoveMouse(p.x, p.y + 1);
  testkit::Pump();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(Notes(), (Notes_t{{80 * 100 / cy, 0}}));
}

TEST_F(SplitterTest, ParentOfNoHeightReportsZero) {
  // The percentage has the parent's height as its divisor, so a height of 0 needs an answer of its
  // own.
  SetWindowPos(parent, 0, 0, 0, cx, 0, SWP_NOMOVE | SWP_NOZORDER);
  RECT rc;
  GetClientRect(parent, &rc);
  ASSERT_EQ(rc.bottom, 0);
  testkit::Key(VK_DOWN);
  testkit::Key(VK_RETURN);
  SendMessage(split, VSM_TRACK, 0, 0);
  EXPECT_EQ(Notes(), (Notes_t{{0, 0}}));
}

}  // namespace
