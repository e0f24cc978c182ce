// The tab bar: equal division, bounds, selection by keys, clicks and mnemonics
// through the dialog manager, and its painting.
#include "fixture.h"

#include "shell/controls/tabbar.h"

namespace {

using ctltest::Log;
using ctltest::OnScreen;

// Exercises the tab bar class through its TABM_ messages, injected keys and clicks, and captured
// pixels. SetUp registers the class, Make builds a labelled bar with id 6000, Widths reads the
// division back and Changes counts the selection notices that arrived in the shared command log.
// Changes does not empty that log, so a test that counts per step clears it before each one.
class TabBarTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ASSERT_EQ(RegisterTabBarClass(inst), 1);
  }
  // The count is set before the labels because TABM_SETTABS leaves the tabs without text. An empty
  // list sends no count, so the caller can set its own. The log is emptied last, so nothing from
  // the set-up is counted later.
  HWND Make(int cx, std::vector<const char*> labels) {
    HWND h = CreateWindow("tivor_tabbar", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, cx, 120, parent, HMENU(6000),
                          inst, nullptr);
    EXPECT_NE(h, 0);
    if (!labels.empty()) {
      EXPECT_EQ(SendMessage(h, TABM_SETTABS, WPARAM(labels.size()), 0), 1);
    }
    for (size_t i = 0; i < labels.size(); ++i) SendMessage(h, TABM_SETTEXT, WPARAM(i), LPARAM(labels[i]));
    UpdateWindow(h);
    Log().commands.clear();
    return h;
  }
  std::vector<int16_t> Widths(HWND h) {
    std::vector<int16_t> v(80, 0);
    v.resize(size_t(SendMessage(h, TABM_GETTABS, 80, LPARAM(v.data()))));
    return v;
  }
  // Checks each logged command as well as counting it: the id must be 6000, and the lParam must
  // hold the bar's handle in its low word and TABN_SELCHANGE in its high word.
  int Changes(HWND h) {
    int n = 0;
    for (auto& [wp, lp] : Log().commands) {
      EXPECT_EQ(wp, 6000);
      EXPECT_EQ(LPARAM(lp), MAKELPARAM(h, TABN_SELCHANGE));
      ++n;
    }
    return n;
  }
};

TEST_F(TabBarTest, TabsDivideTheWidthEqually) {
  // The widths always add up to the whole bar, and what does not divide evenly goes to the last
  // tabs. For 4 tabs over 10 each gets 2, and the 2 left over make the last two 3 wide.
  struct Case {
    int n, cx;
    std::vector<int16_t> want;
  } cases[] = {{3, 100, {33, 33, 34}}, {1, 100, {100}}, {4, 10, {2, 2, 3, 3}}, {2, 301, {150, 151}}};
  for (const Case& c : cases) {
    HWND t = Make(c.cx, {});
    ASSERT_EQ(SendMessage(t, TABM_SETTABS, WPARAM(c.n), 0), 1);
    EXPECT_EQ(Widths(t), c.want) << c.n << " tabs over " << c.cx;
    DestroyWindow(t);
  }
  // 26 tabs, as the address book has, and a resize re-divides them.
  HWND t = Make(520, {});
  SendMessage(t, TABM_SETTABS, 26, 0);
  EXPECT_EQ(Widths(t), std::vector<int16_t>(26, 20));
  MoveWindow(t, 10, 10, 260, 120, TRUE);
  EXPECT_EQ(Widths(t), std::vector<int16_t>(26, 10));
}

TEST_F(TabBarTest, CountsAndIndicesStayInRange) {
  HWND t = Make(300, {"&Conferences", "&Files", "&Read"});
  EXPECT_EQ(SendMessage(t, TABM_SETTABS, 0, 0), 0) << "no tabs would leave nothing to divide";
  EXPECT_EQ(Widths(t).size(), 3u);
  EXPECT_EQ(SendMessage(t, TABM_SETTABS, TAB_MAXTABS + 1, 0), 0);
  // An index past the end is not refused but pulled back to the last tab, and the answer is the
  // tab really selected. TABM_SETTEXT further down does refuse index 3 of 3.
  EXPECT_EQ(SendMessage(t, TABM_SETCURSEL, 7, 0), 2) << "clamped to the last tab";
  EXPECT_EQ(SendMessage(t, TABM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(t, TABM_SETTEXT, 3, LPARAM("x")), 0);
  EXPECT_EQ(SendMessage(t, TABM_GETTEXTLENGTH, 3, 0), 0);
  char buf[32] = "";
  EXPECT_EQ(SendMessage(t, TABM_GETTEXT, 2, LPARAM(buf)), 5);
  EXPECT_STREQ(buf, "&Read");
  // Tab 2 was current and no longer exists among two tabs, so the selection moves to tab 1.
  EXPECT_EQ(SendMessage(t, TABM_SETTABS, 2, 0), 1);
  EXPECT_EQ(SendMessage(t, TABM_GETCURSEL, 0, 0), 1) << "the current tab follows a shrinking count";
  EXPECT_EQ(SendMessage(t, TABM_GETTEXTLENGTH, 0, 0), 0) << "new tabs have no text";
  EXPECT_EQ(Changes(t), 0) << "none of this notifies";
}

TEST_F(TabBarTest, ArrowsAndClicksChangeTheTabAndNotify) {
  HWND t = Make(300, {"&Conferences", "&Files", "&Read"});
  SetFocus(t);
  // The steps run in order on one bar, so each cur depends on where the step before left the
  // selection. changes counts the notices of that step alone.
  struct Step {
    const char* what;
    std::function<void()> act;
    int cur, changes;
  } steps[] = {
      {"Right", [] { testkit::Key(VK_RIGHT); }, 1, 1},
      {"Down", [] { testkit::Key(VK_DOWN); }, 2, 1},
      {"Right on the last wraps", [] { testkit::Key(VK_RIGHT); }, 0, 1},
      {"Left on the first wraps", [] { testkit::Key(VK_LEFT); }, 2, 1},
      {"Up", [] { testkit::Key(VK_UP); }, 1, 1},
      {"click the first",
       [&] {
         POINT p = OnScreen(t, 50, 10);
         testkit::Click(p.x, p.y);
       },
       0, 1},
      {"click the current",
       [&] {
         POINT p = OnScreen(t, 60, 10);
         testkit::Click(p.x, p.y);
       },
       0, 0},
      {"click on the page",
       [&] {
         // Column 250 lies under the third tab, so only the row keeps this click from selecting
         // it.
         POINT p = OnScreen(t, 250, 60);
         testkit::Click(p.x, p.y);
       },
       0, 0},
      {"SETCURSEL", [&] { SendMessage(t, TABM_SETCURSEL, 2, 0); }, 2, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Log().commands.clear();
    s.act();
    testkit::Pump();
    // Moves the clock on so that two click steps in a row are not taken for a double click.
    testkit::Advance(1000);
    EXPECT_EQ(SendMessage(t, TABM_GETCURSEL, 0, 0), s.cur);
    EXPECT_EQ(Changes(t), s.changes);
  }
  // Without this answer a dialog manager would use the arrow keys itself to move between controls,
  // and the bar would not see them.
  EXPECT_EQ(SendMessage(t, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(TabBarTest, AltLetterThroughTheDialogManagerPicksTheTab) {
  HWND t = Make(300, {"&Conferences", "&Files", "&Read"});
  HWND other = CreateWindow("BUTTON", "&Help", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 200, 60, 20, parent, HMENU(1),
                            inst, nullptr);
  SetFocus(other);
  // Works like a dialog's message loop: IsDialogMessage gets each message first and finds the
  // control for an Alt letter. The limit of 1000 ends the loop even if handling messages keeps
  // adding new ones.
  auto pumpAsDialog = [&] {
    MSG m;
    for (int i = 0; i < 1000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) {
      if (IsDialogMessage(parent, &m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  };
  // Alt is held around the letter so that it arrives as a system key, the form in which the dialog
  // manager looks for mnemonics. The focus starts on the other button, so the bar must also gain
  // it.
  testkit::KeyDown(VK_MENU);
  testkit::Key('R');
  testkit::KeyUp(VK_MENU);
  pumpAsDialog();
  EXPECT_EQ(SendMessage(t, TABM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Changes(t), 1) << "posted, and delivered by the pump";
  EXPECT_EQ(GetFocus(), t);

  // Asked for its text with no letter held, the bar answers nothing and stays.
  char buf[8] = "zz";
  // The buffer must be ended as an empty string; zz left in it would show that the bar did not
  // write at all.
  EXPECT_EQ(SendMessage(t, WM_GETTEXT, sizeof buf, LPARAM(buf)), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(SendMessage(t, TABM_GETCURSEL, 0, 0), 2);
}

TEST_F(TabBarTest, CurrentTabStandsTallerAndJoinsThePage) {
  HWND t = Make(300, {"&Conferences", "&Files", "&Read"});
  // The middle tab is made current so that tabs lie behind it on both sides. With 300 pixels the
  // tabs start at 0, 100 and 200, and the samples at 50 and 150 fall in the middle of the first
  // two.
  SendMessage(t, TABM_SETCURSEL, 1, 0);
  auto s = ctltest::Capture(t);
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), face = GetSysColor(COLOR_BTNFACE);
  struct Px {
    int x, y;
    COLORREF want;
    const char* what;
  } px[] = {
      {50, 2, black, "a tab behind: its top at 2"},
      {50, 0, face, "above it"},
      {150, 0, black, "the current tab's top at 0"},
      {50, TAB_CYSTRIP - 1, black, "the page line under a tab behind"},
      {150, TAB_CYSTRIP - 1, face, "broken under the current tab"},
      {150, TAB_CYSTRIP, face, "joined to the page"},
      {101, 10, white, "the current tab's inner left"},
      {299, 60, black, "page frame right"},
      {150, 119, black, "page frame bottom"},
      {1, 60, white, "page inner left"},
      {150, 118, GetSysColor(COLOR_BTNSHADOW), "page inner bottom"},
  };
  for (const Px& p : px) EXPECT_EQ(s.At(p.x, p.y), p.want) << p.what << " at " << p.x << "," << p.y;
  // The labels: ink inside each tab.
  for (int i = 0; i < 3; ++i) {
    int ink = 0;
    // The rows and columns stop short of the tab's edges, whose black lines could have the same
    // colour as the label text.
    for (int y = 4; y < TAB_CYSTRIP - 2; ++y)
      for (int x = i * 100 + 5; x < i * 100 + 95; ++x) ink += s.At(x, y) == GetSysColor(COLOR_BTNTEXT);
    EXPECT_GT(ink, 10) << "label of tab " << i;
  }
}

}  // namespace
