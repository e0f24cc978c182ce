// The header bar: columns and borders, painting, mouse and keyboard drags of
// the dividers with their notifications, and the double click.
#include "fixture.h"

#include "shell/controls/headerbar.h"

namespace {

using ctltest::Log;
using ctltest::OnScreen;

class HeaderBarTest : public ctltest::ControlTest {
 protected:
  // An empty list sends no HBM_SETCOLUMNS and leaves the bar as it was created, which
  // OneColumnHasNoDivider relies on.
  HWND Make(std::vector<int16_t> widths) {
    HWND h = CreateHeaderBar(WS_VISIBLE, "Subject", parent, 5000);
    EXPECT_NE(h, 0);
    if (!widths.empty()) {
      EXPECT_EQ(SendMessage(h, HBM_SETCOLUMNS, WPARAM(widths.size()), LPARAM(widths.data())), 1);
    }
    UpdateWindow(h);
    return h;
  }
  // Offers room for 16 widths and cuts the vector to the count the bar returns, so comparing it
  // also checks the number of columns.
  std::vector<int16_t> Columns(HWND h) {
    std::vector<int16_t> v(16, 0);
    v.resize(size_t(SendMessage(h, HBM_GETCOLUMNS, 16, LPARAM(v.data()))));
    return v;
  }
  // The notifications as (code, index).
  std::vector<std::pair<int, int>> Notes() {
    std::vector<std::pair<int, int>> v;
    // wParam is the id given to CreateHeaderBar; lParam has the index in its low word and the code
    // in its high word.
    for (auto& [wp, lp] : Log().commands) {
      EXPECT_EQ(wp, 5000);
      v.push_back({HIWORD(lp), LOWORD(lp)});
    }
    return v;
  }
  using Notes_t = std::vector<std::pair<int, int>>;
};

TEST_F(HeaderBarTest, ColumnsBordersAndBounds) {
  HWND hb = Make({50, 80, -1});
  EXPECT_EQ(Columns(hb), (std::vector<int16_t>{50, 80, -1})) << "the rest is reported as the rest";
  int16_t borders[3] = {4, 1, 3}, got[3] = {};
  SendMessage(hb, HBM_SETBORDERS, 0, LPARAM(borders));
  // With these borders the first column becomes 50 + 4 and the others 80 + 3 and 20 + 3; the 1 in
  // the middle of the borders shows in none of the widths.
  int16_t w[] = {50, 80, 20};
  SendMessage(hb, HBM_SETCOLUMNS, 3, LPARAM(w));
  // Widths are right edge minus the previous right edge: the border and gaps count in.
  EXPECT_EQ(Columns(hb), (std::vector<int16_t>{54, 83, 23}));
  int16_t none[3] = {-1, -1, -1};
  SendMessage(hb, HBM_SETBORDERS, 0, LPARAM(none));
  SendMessage(hb, HBM_GETBORDERS, 0, LPARAM(got));
  EXPECT_EQ((std::vector<int>{got[0], got[1], got[2]}), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(SendMessage(hb, HBM_SETTEXT, 2, LPARAM("Date")), 1);
  EXPECT_EQ(SendMessage(hb, HBM_SETTEXT, 3, LPARAM("past")), 0);
  EXPECT_EQ(SendMessage(hb, HBM_GETTEXTLENGTH, 3, 0), 0);
  char buf[16] = "";
  EXPECT_EQ(SendMessage(hb, HBM_GETTEXT, 2, LPARAM(buf)), 4);
  EXPECT_STREQ(buf, "Date");
  // A count of 0 is refused and the three columns stay.
  EXPECT_EQ(SendMessage(hb, HBM_SETCOLUMNS, 0, LPARAM(w)), 0);
  EXPECT_EQ(Columns(hb).size(), 3u);

  // At the top of the parent, as wide as it; 6 borders plus the font's height.
  RECT rc, pc;
  GetWindowRect(hb, &rc);
  GetClientRect(parent, &pc);
  POINT at = OnScreen(parent, 0, 0);
  EXPECT_EQ(rc.left, at.x);
  EXPECT_EQ(rc.top, at.y);
  EXPECT_EQ(rc.right - rc.left, pc.right);
  TEXTMETRIC tm{};
  HDC dc = GetDC(hb);
  // A fresh device context holds the system font, so the bar's own font goes in before it is
  // measured.
  SelectObject(dc, HFONT(SendMessage(hb, WM_GETFONT, 0, 0)));
  GetTextMetrics(dc, &tm);
  ReleaseDC(hb, dc);
  EXPECT_EQ(rc.bottom - rc.top, 6 * GetSystemMetrics(SM_CYBORDER) + tm.tmExternalLeading + tm.tmHeight);
}

TEST_F(HeaderBarTest, PaintsDividersBetweenColumnsOnly) {
  HWND hb = Make({50, 80, -1});
  SendMessage(hb, HBM_SETTEXT, 1, LPARAM("From"));
  auto s = ctltest::Capture(hb);
  RECT rc;
  GetClientRect(hb, &rc);
  const COLORREF text = GetSysColor(COLOR_BTNTEXT), face = GetSysColor(COLOR_BTNFACE);
  const int mid = rc.bottom / 2;
  EXPECT_EQ(s.At(30, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(s.At(49, mid), text) << "divider at the right edge minus 1";
  EXPECT_EQ(s.At(49, rc.bottom - 1), text) << "the full height";
  // The second right edge is 50 + 80 = 130, which puts its divider at 129.
  EXPECT_EQ(s.At(129, mid), text);
  EXPECT_EQ(s.At(rc.right - 1, mid), face) << "none after the last";
  int ink = 0;
  // Row 0 is the highlight line, so counting starts at row 1. x stops at 128 because the dividers
  // at 49 and 129 have the text colour too and would count as ink.
  for (int y = 1; y < rc.bottom; ++y)
    for (int x = 50; x < 129; ++x) ink += s.At(x, y) == text;
  EXPECT_GT(ink, 5) << "the caption of column 1";
  ink = 0;
  for (int y = 1; y < rc.bottom; ++y)
    for (int x = 50; x < 52; ++x) ink += s.At(x, y) == text;
  EXPECT_EQ(ink, 0) << "captions start 2 pixels in";
}

// The divider goes to the pointer and does not keep the distance it was pressed at: pressed at 52
// with the divider at 50 and moved to 70, the column is 70 wide, not 50 + 18 = 68. Later columns
// keep their widths and so shift along.
TEST_F(HeaderBarTest, MouseDragMovesTheDividerAndTheColumnsAfterIt) {
  HWND hb = Make({50, 80, 100});
  RECT rc;
  GetClientRect(hb, &rc);
  const int y = rc.bottom / 2;
  struct Case {
    const char* name;
    int press;
    std::vector<int> moves;
    std::vector<int16_t> want;
    Notes_t notes;
  } cases[] = {
      {"within 2 pixels, right", 52, {70}, {70, 80, 100}, {{0x101, 0}, {0x102, 0}, {0x103, 0}}},
      {"far left: the column keeps a pixel", 69, {-100}, {1, 80, 100}, {{0x101, 0}, {0x102, 0}, {0x103, 0}}},
      {"the second divider", 81, {91, 101}, {1, 100, 100}, {{0x101, 0}, {0x102, 1}, {0x102, 1}, {0x103, 1}}},
      {"three pixels off: nothing", 104, {150}, {1, 100, 100}, {}},
  };
  // The cases share one bar, and each starts from the widths the one before left. After the second
  // the dividers are at 1 and 1 + 80 = 81; after the third they are at 1 and 101, so the press at
  // 104 is three pixels off. Their order therefore matters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log().commands.clear();
    POINT p = OnScreen(hb, c.press, y);
    testkit::MoveMouse(p.x, p.y);
    testkit::ButtonDown(p.x, p.y);
    for (int x : c.moves) {
      POINT m = OnScreen(hb, x, y);
      testkit::MoveMouse(m.x, m.y);
      testkit::Pump();  // moves in one go would arrive as one
    }
    POINT e = OnScreen(hb, c.moves.back(), y);
    testkit::ButtonUp(e.x, e.y);
    testkit::Pump();
    EXPECT_EQ(Columns(hb), c.want);
    EXPECT_EQ(Notes(), c.notes);
    EXPECT_EQ(GetCapture(), 0);
    // Keeps the next case's press from being taken as the second half of a double click.
    testkit::Advance(1000);
  }
}

TEST_F(HeaderBarTest, DividerCursorShowsWithinTwoPixels) {
  HWND hb = Make({50, 80, -1});
  RECT rc;
  GetClientRect(hb, &rc);
  const HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  // The move is pumped before the cursor is read, because the cursor changes when the message is
  // handled, not when the pointer moves.
  auto cursorAt = [&](int x) {
    POINT p = OnScreen(hb, x, rc.bottom / 2);
    testkit::MoveMouse(p.x, p.y);
    testkit::Pump();
    return GetCursor();
  };
  HCURSOR on = cursorAt(50);
  EXPECT_NE(on, arrow);
  EXPECT_NE(on, HCURSOR(0));
  EXPECT_EQ(cursorAt(48), on);
  EXPECT_EQ(cursorAt(52), on);
  EXPECT_EQ(cursorAt(53), arrow);
  EXPECT_EQ(cursorAt(128), on) << "the second divider";
  EXPECT_EQ(cursorAt(300), arrow) << "none after the last column";
}

TEST_F(HeaderBarTest, OneColumnHasNoDivider) {
  HWND hb = Make({});
  RECT rc;
  GetClientRect(hb, &rc);
  // Tries the pixels at both ends of the bar, where the edges of the single column lie.
  for (int x : {0, 1, rc.right - 2, rc.right - 1}) {
    POINT p = OnScreen(hb, x, rc.bottom / 2);
    testkit::ButtonDown(p.x, p.y);
    testkit::MoveMouse(p.x - 20, p.y);
    testkit::ButtonUp(p.x - 20, p.y);
    testkit::Pump();
    testkit::Advance(1000);
  }
  EXPECT_TRUE(Log().commands.empty());
  SendMessage(hb, HBM_BEGINKEYDRAG, 0, 0);
  EXPECT_TRUE(Log().commands.empty()) << "no keyboard drag either";
}

// HBM_BEGINKEYDRAG tracks until Enter, so all the keys are queued before it is sent. Divider 0
// moves by 1 + 2 + 3 and then 1, which turns 50 into 57; after the third Tab one step left turns
// 80 into 79. Each step gives one 0x102 with its divider's index, and Tab gives none.
TEST_F(HeaderBarTest, KeyboardDragStepsGrowWhileTheKeyRepeats) {
  HWND hb = Make({50, 80, 100});
  SetFocus(parent);
  POINT before;
  GetCursorPos(&before);
  // Tab twice wraps back to divider 0; Right held gives 1, 2, 3; released, 1 again.
  testkit::Key(VK_TAB);
  testkit::Key(VK_TAB);
  testkit::KeyDown(VK_RIGHT);
  testkit::KeyDown(VK_RIGHT, true);
  testkit::KeyDown(VK_RIGHT, true);
  testkit::KeyUp(VK_RIGHT);
  testkit::Key(VK_RIGHT);
  testkit::Key(VK_TAB);
  testkit::Key(VK_LEFT);
  testkit::Key(VK_RETURN);
  SendMessage(hb, HBM_BEGINKEYDRAG, 0, 0);
  EXPECT_EQ(Columns(hb), (std::vector<int16_t>{57, 79, 100}));
  EXPECT_EQ(Notes(), (Notes_t{{0x111, 0}, {0x102, 0}, {0x102, 0}, {0x102, 0}, {0x102, 0}, {0x102, 1}, {0x112, 1}}));
  EXPECT_EQ(GetCapture(), 0);
  RECT clip;
  GetClipCursor(&clip);
  EXPECT_EQ(clip.right - clip.left, GetSystemMetrics(SM_CXSCREEN)) << "the clipping is released";
  POINT after;
  GetCursorPos(&after);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
}

// x 100 lies in column 1, which runs from 50 to 130. x 200 lies in column 2, which was given no
// flags and so is reported as a bare 2.
TEST_F(HeaderBarTest, DoubleClickNamesTheColumn) {
  HWND hb = Make({50, 80, -1});
  SendMessage(hb, HBM_SETTEXT, 1 | BARF_CENTER, LPARAM("x"));
  RECT rc;
  GetClientRect(hb, &rc);
  POINT p = OnScreen(hb, 100, rc.bottom / 2);
  testkit::DoubleClick(p.x, p.y);
  testkit::Pump();
  EXPECT_EQ(Notes(), (Notes_t{{1, 1 | BARF_CENTER}})) << "low byte the column, high byte its flags";
  Log().commands.clear();
  testkit::Advance(1000);
  p = OnScreen(hb, 200, rc.bottom / 2);
  testkit::DoubleClick(p.x, p.y);
  testkit::Pump();
  EXPECT_EQ(Notes(), (Notes_t{{1, 2}}));
}

}  // namespace
