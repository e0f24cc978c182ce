// The status bar: its parts and borders, painting, simple mode, owner-drawn
// parts, the double click, and the frame's calls.
#include "fixture.h"

#include <cstring>

#include "shell/controls/statusbar.h"

namespace {

using ctltest::Capture;
using ctltest::Log;
using ctltest::OnScreen;

// Drives the status bar control with messages and compares what it answers, what it paints and
// what it sends to its parent. Make gives a shown bar with id 77, STB_SETPARTS divides it, and the
// results are read back through Parts and Text, from captured pixels, or from the shared Log that
// the parent's side fills. Log keeps earlier entries, so a test clears the list it counts just
// before the action it measures. The last test goes through the frame's own functions instead of
// Make, and so looks for a different id.
class StatusBarTest : public ctltest::ControlTest {
 protected:
  // The bar is shown and painted before it is handed back, so the first paint is over when a test
  // starts to count draws or capture pixels. The id 77 comes back as the control id in owner-draw
  // requests and as the wParam of double-click commands.
  HWND Make(const char* text = "") {
    HWND h = CreateStatusBarWindow(0, 0, text, parent, 77);
    EXPECT_NE(h, 0);
    ShowWindow(h, SW_SHOW);
    UpdateWindow(h);
    return h;
  }
  // Asks for n right edges and cuts the vector to the count the bar returns. That makes size() the
  // number of parts reported, which is what the tests asking for too few and too many parts rely
  // on.
  std::vector<int16_t> Parts(HWND h, int n) {
    std::vector<int16_t> v(size_t(n), 0);
    v.resize(size_t(SendMessage(h, STB_GETPARTS, WPARAM(n), LPARAM(v.data()))));
    return v;
  }
  // The answer packs the text's length in the low word and the part's flags in the high word, so
  // only LOWORD may size the string. For an owner-drawn part the answer is the stored value
  // instead, so this helper does not suit one.
  std::string Text(HWND h, int part) {
    char buf[256] = "?";
    LRESULT r = SendMessage(h, STB_GETTEXT, WPARAM(part), LPARAM(buf));
    return std::string(buf, LOWORD(r));
  }
};

TEST_F(StatusBarTest, PartsAndBordersFollowTheBorderMetric) {
  HWND sb = Make();
  const int b = GetSystemMetrics(SM_CYBORDER);
  // The array gives box widths, but STB_GETPARTS answers right edges. With a border metric of 1
  // the first box runs from 8 to 108, and the second starts 8 further on and ends at 116 + 30 =
  // 146. The -1 of the last part, which takes the rest, comes back as it is.
  int16_t widths[] = {100, 30, -1};
  ASSERT_EQ(SendMessage(sb, STB_SETPARTS, 3, LPARAM(widths)), 1);
  EXPECT_EQ(Parts(sb, 3), (std::vector<int16_t>{int16_t(8 * b + 100), int16_t(16 * b + 130), -1}));
  EXPECT_EQ(Parts(sb, 2).size(), 2u) << "no more than asked for";
  EXPECT_EQ(Parts(sb, 9).size(), 3u) << "no more than there are";

  // The first value is the left border and the third the gap between parts. The stored widths are
  // laid out anew: 20 + 100 = 120, then a gap of 4, then 30 more, ending at 154.
  int16_t borders[3] = {20, 5, 4};
  EXPECT_EQ(SendMessage(sb, STB_SETBORDERS, 0, LPARAM(borders)), 1);
  EXPECT_EQ(Parts(sb, 3), (std::vector<int16_t>{120, 124 + 30, -1})) << "the widths stay";
  // A -1 asks for the default of that border, so all three return to multiples of the border
  // metric.
  int16_t all[3] = {-1, -1, -1}, got[3] = {};
  SendMessage(sb, STB_SETBORDERS, 0, LPARAM(all));
  SendMessage(sb, STB_GETBORDERS, 0, LPARAM(got));
  EXPECT_EQ((std::vector<int>{got[0], got[1], got[2]}), (std::vector<int>{8 * b, 2 * b, 8 * b}));

  // Height: seven borders, the font's external leading and its character height.
  TEXTMETRIC tm{};
  HDC dc = GetDC(sb);
  // A fresh DC holds the system font, so the bar's own font must be selected before its metrics
  // are read, or the expected height would belong to another font.
  SelectObject(dc, HFONT(SendMessage(sb, WM_GETFONT, 0, 0)));
  GetTextMetrics(dc, &tm);
  ReleaseDC(sb, dc);
  RECT rc, pc;
  GetWindowRect(sb, &rc);
  GetClientRect(parent, &pc);
  EXPECT_EQ(rc.bottom - rc.top, 7 * b + tm.tmExternalLeading + tm.tmHeight);
  EXPECT_EQ(rc.right - rc.left, pc.right);
  // GetWindowRect answers in screen coordinates, so the corner is mapped into the parent before it
  // is compared with the parent's client height.
  POINT pt{rc.left, rc.top};
  ScreenToClient(parent, &pt);
  EXPECT_EQ(pt.y, pc.bottom - (rc.bottom - rc.top)) << "glued to the bottom";
}

TEST_F(StatusBarTest, SettersAndGettersStayWithinTheParts) {
  HWND sb = Make("first");
  int16_t widths[] = {50, -1};
  SendMessage(sb, STB_SETPARTS, 2, LPARAM(widths));
  // set is the expected answer of STB_SETTEXT and also picks the other expectations: 1 means a
  // text of length 3 comes back, 0 means lengths of 0 and an untouched buffer. Part 0xFF is
  // accepted although the bar has two parts, because it addresses the text of simple mode.
  struct Case {
    const char* name;
    WPARAM part;
    LRESULT set;
  } cases[] = {{"part 0", 0, 1},
               {"the last part", 1, 1},
               {"one past", 2, 0},
               {"far past", 0xFE, 0},
               {"the simple part", 0xFF, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SendMessage(sb, STB_SETTEXT, c.part, LPARAM("abc")), c.set);
    EXPECT_EQ(SendMessage(sb, STB_GETTEXTLENGTH, c.part, 0), c.set ? 3 : 0);
    char buf[8] = "zz";
    EXPECT_EQ(SendMessage(sb, STB_GETTEXT, c.part, LPARAM(buf)), c.set ? 3 : 0);
    EXPECT_STREQ(buf, c.set ? "abc" : "zz") << "a part beyond the count leaves the buffer alone";
  }
  // New parts start empty; flags come back in the high word; owner values as given.
  EXPECT_EQ(SendMessage(sb, STB_SETTEXT, 1 | BARF_CENTER, LPARAM("x")), 1);
  // The index and the flags share wParam on the way in, and the answer splits them again: length 1
  // in the low word, BARF_CENTER in the high word.
  EXPECT_EQ(SendMessage(sb, STB_GETTEXTLENGTH, 1, 0), MAKELONG(1, BARF_CENTER));
  // With BARF_OWNERDRAW the lParam is a value for the parent and not a string. The bar must not
  // read through it, and STB_GETTEXT returns the whole 32 bits even with no buffer given.
  EXPECT_EQ(SendMessage(sb, STB_SETTEXT, 0 | BARF_OWNERDRAW, 0x12345678), 1);
  EXPECT_EQ(SendMessage(sb, STB_GETTEXT, 0, 0), 0x12345678);
  // One width is enough for the refused calls only if the count is checked before the array is
  // read. The call with STB_MAXPARTS + 1 depends on that order.
  int16_t none[] = {10};
  EXPECT_EQ(SendMessage(sb, STB_SETPARTS, 0, LPARAM(none)), 0) << "a bar keeps at least one part";
  EXPECT_EQ(SendMessage(sb, STB_SETPARTS, STB_MAXPARTS + 1, LPARAM(none)), 0);
  EXPECT_EQ(Parts(sb, 5).size(), 2u) << "refused counts change nothing";
  // Part 0 was owner-drawn until here. A length answer of 0 in both words shows that its value and
  // its flag went with the old parts.
  EXPECT_EQ(SendMessage(sb, STB_SETPARTS, 1, LPARAM(none)), 1);
  EXPECT_EQ(SendMessage(sb, STB_GETTEXTLENGTH, 0, 0), 0) << "new parts are empty";
}

TEST_F(StatusBarTest, PaintsSunkenBoxesAndTextInItsColour) {
  HWND sb = Make();
  const int b = GetSystemMetrics(SM_CYBORDER);
  int16_t widths[] = {100, 60, -1};
  SendMessage(sb, STB_SETPARTS, 3, LPARAM(widths));
  SendMessage(sb, STB_SETTEXT, 1 | BARF_RAISED, LPARAM(""));
  SendMessage(sb, STB_SETTEXT, 2 | BARF_NOBORDER, LPARAM(""));
  // This red differs from the fixed white and is meant to stand apart from the system colours
  // sampled below, so pixels of it inside part 0 can be counted as text.
  SendMessage(sb, STB_SETTEXTCOLOR, 0, LPARAM(RGB(200, 0, 0)));
  SendMessage(sb, STB_SETTEXT, 0, LPARAM("Wg"));
  UpdateWindow(sb);
  auto s = Capture(sb);
  RECT rc;
  GetClientRect(sb, &rc);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW), white = RGB(255, 255, 255),
                 ink = RGB(200, 0, 0);
  // The rows and columns of the box lines. With a border metric of 1, part 0 covers columns 8 to
  // 107 and part 1 starts at 8 + 100 + 8 = 116; the lines lie 2 rows in from the top and from the
  // bottom.
  const int top = 2 * b, bottom = rc.bottom - 2 * b - 1, x0 = 8 * b, x1 = 8 * b + 100 + 8 * b;
  // One sampled pixel. A sunken box has the shadow at its top and left and white at its bottom and
  // right; the raised one has them the other way round. The last sample lies 5 pixels into part 2,
  // at its top row, where a border line would show.
  struct Px {
    const char* what;
    int x, y;
    COLORREF want;
  } px[] = {
      {"top line", 50, 0, GetSysColor(COLOR_WINDOWTEXT)},
      {"highlight under it", 50, b, GetSysColor(COLOR_BTNHIGHLIGHT)},
      {"left border", 2, rc.bottom / 2, face},
      {"part 0 top", x0 + 50, top, shadow},
      {"part 0 left", x0, rc.bottom / 2, shadow},
      {"part 0 bottom", x0 + 50, bottom, white},
      {"part 0 right", x0 + 99, rc.bottom / 2, white},
      {"gap", x0 + 100 + 2, rc.bottom / 2, face},
      {"raised part 1 top", x1 + 30, top, white},
      {"raised part 1 bottom", x1 + 30, bottom, shadow},
      {"no border on part 2", x1 + 60 + 8 * b + 5, top, face},
  };
  for (const Px& p : px) EXPECT_EQ(s.At(p.x, p.y), p.want) << p.what;
  int inked = 0, other = 0;
  // The scan stays strictly inside the box lines. There a pixel may only be background or ink, so
  // a count of others above 0 means a third colour was drawn, such as a blended edge.
  for (int y = top + 1; y < bottom; ++y)
    for (int x = x0 + 1; x < x0 + 99; ++x) {
      COLORREF c = s.At(x, y);
      inked += c == ink;
      other += c != ink && c != face;
    }
  EXPECT_GT(inked, 10) << "the text in the bar's colour";
  EXPECT_EQ(other, 0);
}

TEST_F(StatusBarTest, SimpleModeHidesThePartsUntilItEnds) {
  HWND sb = Make();
  int16_t widths[] = {150, -1};
  SendMessage(sb, STB_SETPARTS, 2, LPARAM(widths));
  UpdateWindow(sb);
  // Counts text-coloured pixels in a window inside the first part. It starts at row 3 because the
  // bar's top line has the same colour and would be counted as text. An unchanged count serves as
  // evidence that the same text is still shown.
  auto countInk = [&]() {
    auto s = Capture(sb);
    RECT rc;
    GetClientRect(sb, &rc);
    int n = 0;
    for (int y = 3; y < rc.bottom - 3; ++y)
      for (int x = 12; x < 140; ++x) n += s.At(x, y) == GetSysColor(COLOR_WINDOWTEXT);
    return n;
  };
  EXPECT_EQ(countInk(), 0);
  // Giving a text switches the bar to simple mode, and giving null further down ends it.
  SetStatusMenuHelp(sb, "Menu help");
  int help = countInk();
  EXPECT_GT(help, 0);
  // A part's text while simple is stored, not shown.
  SendMessage(sb, STB_SETTEXT, 0, LPARAM("WWWWWWWWWWWW"));
  EXPECT_EQ(countInk(), help);
  EXPECT_EQ(Text(sb, 0), "WWWWWWWWWWWW");
  SetStatusMenuHelp(sb, nullptr);
  EXPECT_GT(countInk(), help) << "the stored text shows once the parts are back";
}

TEST_F(StatusBarTest, OwnerDrawnPartsAskTheParent) {
  HWND sb = Make();
  int16_t widths[] = {100, 30, -1};
  SendMessage(sb, STB_SETPARTS, 3, LPARAM(widths));
  Log().drawn.clear();
  // No pump or UpdateWindow follows, so the request logged must have been sent from within
  // STB_SETTEXT itself.
  SendMessage(sb, STB_SETTEXT, 1 | BARF_OWNERDRAW, 0xBEEF);
  ASSERT_EQ(Log().drawn.size(), 1u) << "drawn at once";
  // This refers into the log, so it is read only before the repaint at the end adds a second
  // entry, which could leave it dangling.
  const ctltest::Drawn& d = Log().drawn[0];
  const int b = GetSystemMetrics(SM_CYBORDER);
  RECT rc;
  GetClientRect(sb, &rc);
  EXPECT_EQ(d.ctlType, UINT(ODT_BUTTON));
  EXPECT_EQ(d.ctlId, 77u);
  EXPECT_EQ(d.itemId, 0u);
  EXPECT_EQ(d.action, UINT(ODA_DRAWENTIRE));
  EXPECT_EQ(d.state, 0u);
  EXPECT_EQ(d.hwndItem, sb);
  EXPECT_EQ(d.data, 0xBEEFu);
  // The parent gets the inside of the box, one border metric in from each line. With a metric of 1
  // the box from 116 to 146 gives 117 to 145.
  EXPECT_EQ(d.rc.left, 16 * b + 100 + b);
  EXPECT_EQ(d.rc.right, 16 * b + 130 - b);
  EXPECT_EQ(d.rc.top, 3 * b);
  EXPECT_EQ(d.rc.bottom, rc.bottom - 3 * b);
  auto s = Capture(sb);
  // The parent's fill is still on the screen, so the bar did not paint over it afterwards.
  EXPECT_EQ(s.At(d.rc.left + 3, d.rc.top + 2), Log().ownerFill);
  // A full repaint asks again.
  InvalidateRect(sb, nullptr, TRUE);
  UpdateWindow(sb);
  EXPECT_EQ(Log().drawn.size(), 2u);
}

TEST_F(StatusBarTest, DoubleClickReportsThePartUnderIt) {
  HWND sb = Make();
  const int b = GetSystemMetrics(SM_CYBORDER);
  int16_t widths[] = {100, -1};
  SendMessage(sb, STB_SETPARTS, 2, LPARAM(widths));
  SendMessage(sb, STB_SETTEXT, 1 | BARF_CENTER, LPARAM("x"));
  RECT rc;
  GetClientRect(sb, &rc);
  // want lists the lParams expected, and an empty list means no command at all. The low word holds
  // the part's index with its flags, the high word the code 1. The right edge counts as inside: a
  // click at 8 * b + 100 still reports part 0, though the box's last column is one to the left.
  struct Case {
    const char* name;
    int x;
    std::vector<LPARAM> want;
  } cases[] = {
      {"left edge of part 0", 8 * b, {MAKELPARAM(0, 1)}},
      {"right edge of part 0", 8 * b + 100, {MAKELPARAM(0, 1)}},
      {"the gap", 8 * b + 103, {}},
      {"the last part, flags in the high byte", rc.right - 3, {MAKELPARAM(1 | BARF_CENTER, 1)}},
      {"the left border", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log().commands.clear();
    POINT pt = OnScreen(sb, c.x, rc.bottom / 2);
    testkit::DoubleClick(pt.x, pt.y);
    testkit::Pump();
    std::vector<LPARAM> got;
    for (auto& [wp, lp] : Log().commands) {
      EXPECT_EQ(wp, 77);
      got.push_back(lp);
    }
    EXPECT_EQ(got, c.want);
    testkit::Advance(1000);  // no double click across cases
  }
}

TEST_F(StatusBarTest, NewFontMovesTheBarAndLaysOutTheParent) {
  HWND sb = Make();
  testkit::MessageSpy spy;
  spy.Watch(parent);
  // A negative height asks for a character height of 30 without the internal leading, so the bar
  // has to become taller than 30 to hold it.
  HFONT big = CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
  SendMessage(sb, WM_SETFONT, WPARAM(big), TRUE);
  RECT pc;
  GetClientRect(parent, &pc);
  // The lParam carries the parent's own unchanged client size. The message makes the parent lay
  // out its children again after the bar's height has changed, and its wParam is left unchecked.
  EXPECT_EQ(spy.CompareOnly({{parent, WM_SIZE, std::nullopt, MAKELPARAM(pc.right, pc.bottom)}}), "");
  EXPECT_EQ(HFONT(SendMessage(sb, WM_GETFONT, 0, 0)), big);
  RECT rc;
  GetWindowRect(sb, &rc);
  EXPECT_GT(rc.bottom - rc.top, 30);
  // The parent grows; the bar's own WM_SIZE puts it back at the bottom.
  SetWindowPos(parent, 0, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
  // Both parameters are zero, so the bar can only have its new place and width from the parent's
  // client area.
  SendMessage(sb, WM_SIZE, 0, 0);
  GetClientRect(parent, &pc);
  RECT after;
  GetWindowRect(sb, &after);
  POINT pt{after.left, after.top};
  ScreenToClient(parent, &pt);
  EXPECT_EQ(pt.y + (after.bottom - after.top), pc.bottom);
  EXPECT_EQ(after.right - after.left, pc.right);
  // The bar goes first so that it no longer uses the font. DeleteObject then succeeds only if the
  // bar has not deleted the font itself.
  DestroyWindow(sb);
  EXPECT_TRUE(DeleteObject(big)) << "the given font is the caller's";
}

TEST_F(StatusBarTest, FrameBarHasFivePanesAClockAndTheOutBasket) {
  HWND sb = CreateStatusBar(parent, RGB(0, 0, 128), 0);
  ASSERT_NE(sb, 0);
  EXPECT_EQ(GetWindowWord(sb, GWW_ID), IDC_STATUSBAR);
  EXPECT_FALSE(IsWindowVisible(sb)) << "the frame shows it";
  EXPECT_EQ(LayoutStatusBar(sb, 480, 300), 0) << "a hidden bar takes no room";
  ShowWindow(sb, SW_SHOW);
  // The bar is laid out at 400, given a text, then laid out at 480. STB_SETPARTS empties the parts
  // it makes, so a layout that only set them again would lose this text.
  LayoutStatusBar(sb, 400, 300);
  EXPECT_EQ(SendMessage(sb, STB_SETTEXT, STATUS_PART_LINE, LPARAM("00012")), 1);
  int hs = LayoutStatusBar(sb, 480, 300);
  RECT rc;
  GetWindowRect(sb, &rc);
  EXPECT_EQ(hs, rc.bottom - rc.top);
  HDC dc = GetDC(sb);
  SelectObject(dc, HFONT(SendMessage(sb, WM_GETFONT, 0, 0)));
  SIZE five{}, three{};
  GetTextExtentPoint(dc, "00000", 5, &five);
  GetTextExtentPoint(dc, "000", 3, &three);
  ReleaseDC(sb, dc);
  const int b = GetSystemMetrics(SM_CYBORDER);
  // The right edges add up from left to right, each part preceded by a gap of 8 border metrics.
  // The third and fourth parts are as wide as five and three zeros in the bar's font, plus 6.
  int r0 = 8 * b + 250, r1 = r0 + 8 * b + 30, r2 = r1 + 8 * b + five.cx + 6, r3 = r2 + 8 * b + three.cx + 6;
  EXPECT_EQ(Parts(sb, 5), (std::vector<int16_t>{int16_t(r0), int16_t(r1), int16_t(r2), int16_t(r3), -1}));
  EXPECT_EQ(Text(sb, STATUS_PART_LINE), "00012") << "a new layout keeps the panes' texts";

  // Offline the given time is shown; online it is now less since, in whole seconds. 7261999 ms is
  // cut to 7261 s, which reads 02:01:01. In the last row the unsigned difference 500 - 0xFFFFF000
  // is 4596 ms, so the wrap still gives 4 seconds.
  struct Clock {
    BOOL online;
    DWORD now, since;
    const char* want;
  } clocks[] = {{FALSE, 5000, 0, "10:42"},
                {TRUE, 5000, 1000, "00:00:04"},
                {TRUE, 1000 * (3600 * 2 + 61) + 999, 0, "02:01:01"},
                {TRUE, 500, 0xFFFFF000u, "00:00:04"}};  // the tick count wrapped
  for (const Clock& c : clocks) {
    UpdateStatusClock(sb, c.online, c.now, c.since, "10:42");
    EXPECT_EQ(Text(sb, STATUS_PART_CLOCK), c.want);
    EXPECT_EQ(HIWORD(SendMessage(sb, STB_GETTEXTLENGTH, STATUS_PART_CLOCK, 0)), BARF_CENTER);
  }
  Log().drawn.clear();
  // One call both stores the text of the text pane and redraws the owner-drawn pane, which is why
  // a single draw request is expected.
  UpdateOutBasketIndicator(sb, "3 unread messages.");
  EXPECT_EQ(Text(sb, STATUS_PART_TEXT), "3 unread messages.");
  ASSERT_EQ(Log().drawn.size(), 1u) << "the out-basket pane is drawn by the frame";
  EXPECT_EQ(Log().drawn[0].ctlId, UINT(IDC_STATUSBAR));
}

}  // namespace
