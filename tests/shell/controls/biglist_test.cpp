// The big list against parents that serve rows: by index from a counted list,
// and by opaque key from a list that may not know its length. The parent's
// requests are counted; keys, clicks and the scroll bar go through the injector.
#include "fixture.h"

#include <cstdio>
#include <map>

#include "shell/controls/biglist.h"

namespace {

using ctltest::Log;
using ctltest::OnScreen;

// Rows 0..n-1 with the text "Row <i>"; in key mode row i has key 1000 + 7 i.
struct Rows {
  // Unsigned, so with no rows n - 1 wraps to the largest DWORD; Answer refuses that as it refuses
  // any index from n up.
  DWORD n = 0;
  bool keys = false;
  bool countable = true;
  // Requests counted by message number. Reading a missing entry in a test adds a zero, which
  // leaves Total unchanged.
  std::map<UINT, int> asked;
  std::vector<DWORD> dropped;
  int resets = 0;
  std::vector<DWORD> thumbs;
  char text[64] = "";

  // Requests for the row count are left out, so the cost checks below measure row traffic alone.
  int Total() const {
    int t = 0;
    for (auto& [op, k] : asked) t += op == BLQ_COUNT ? 0 : k;
    return t;
  }
  void Clear() {
    asked.clear();
    dropped.clear();
    resets = 0;
    thumbs.clear();
  }
  DWORD Key(DWORD i) const { return keys ? 1000 + 7 * i : i; }
  // The inverse of Key: row 3 has key 1021, and (1021 - 1000) / 7 gives 3 again.
  DWORD IndexOf(const BIGLISTREQ* r) const { return keys ? (r->dwKey - 1000) / 7 : r->dwIndex; }
  // Every row request ends here. A row out of range sets wStatus to -1 and leaves the other fields
  // as they came in. A good row gets its key, index and text; lpText points into this object, so
  // the text lasts only until the next answer.
  bool Answer(BIGLISTREQ* r, DWORD i) {
    if (i >= n) {
      r->wStatus = WORD(-1);
      return false;
    }
    r->dwKey = Key(i);
    // In key mode the index is filled with all ones, so a control that used it in place of the key
    // would ask for a row that does not exist.
    r->dwIndex = keys ? 0xFFFFFFFFu : i;
    snprintf(text, sizeof text, "Row %u", unsigned(i));
    r->lpText = text;
    return true;
  }
  // True means the message was taken. Dropped rows and resets are noted apart from the request
  // counts, and they leave *res alone.
  bool Handle(UINT msg, WPARAM wp, LPARAM lp, LRESULT* res) {
    if (msg == BLN_ROWDROPPED) {
      dropped.push_back(DWORD(lp));
      return true;
    }
    if (msg == BLN_RESET) {
      ++resets;
      return true;
    }
    // A plain range test: each number from BLQ_FINDEXACT to BLQ_THUMB is taken as a request and lp
    // is then read as a BIGLISTREQ pointer.
    if (msg < BLQ_FINDEXACT || msg > BLQ_THUMB) return false;
    (void)wp;
    ++asked[msg];
    BIGLISTREQ* r = reinterpret_cast<BIGLISTREQ*>(lp);
    *res = 1;
    switch (msg) {
      case BLQ_COUNT:
        if (!countable) {
          r->wStatus = WORD(-1);
        } else {
          r->dwIndex = n;
        }
        break;
      case BLQ_FIRST:
        Answer(r, 0);
        break;
      case BLQ_LAST:
        Answer(r, n - 1);
        break;
      case BLQ_NEXT:
        // After the last row this asks for index n, which Answer refuses; that is how the control
        // learns where the list ends.
        Answer(r, IndexOf(r) + 1);
        break;
      case BLQ_PREV:
        // Before row 0 there is nothing, so n is passed to get the refusal.
        Answer(r, IndexOf(r) == 0 ? n : IndexOf(r) - 1);
        break;
      case BLQ_GOTO:
        Answer(r, IndexOf(r));
        break;
      case BLQ_THUMB:
        thumbs.push_back(r->dwIndex);
        // The thumb comes as 0 to 100 and is spread over rows 0 to n - 1: 30 in 1000 rows gives 30
        // * 999 / 100 = 299. The product is taken in 64 bits because a large n would overflow 32.
        Answer(r, n ? DWORD(uint64_t(r->dwIndex) * (n - 1) / 100) : 0);
        break;
      case BLQ_GETTEXT:
        Answer(r, IndexOf(r));
        break;
      case BLQ_GETTEXTLEN:
        // A failed length request keeps the result 1, so the failure shows in wStatus and not in
        // the return value.
        if (Answer(r, IndexOf(r))) *res = LRESULT(strlen(text));
        break;
      case BLQ_GETDATA:
        Answer(r, IndexOf(r));
        break;
      case BLQ_FIND:
      case BLQ_FINDEXACT: {
        unsigned i = 0;
        // Prefix and exact search are served alike by reading the number back out of the text:
        // "Row 42" gives row 42. Text of another form, or a number from n up, is reported as not
        // found.
        if (!r->lpFind || sscanf(r->lpFind, "Row %u", &i) != 1 || !Answer(r, i)) r->wStatus = WORD(-1);
        break;
      }
    }
    return true;
  }
};

class BigListTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ASSERT_EQ(RegisterBigListClass(inst), 1);
    // The hook routes the parent's messages to rows through this, so the row model has to be set
    // up before a list sends its first request.
    Log().hook = [this](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) { return rows.Handle(m, wp, lp, r); };
  }
  // A list showing `page` whole rows.
  HWND Make(DWORD n, int page = 10, DWORD style = 0) {
    // Set before the window exists, so that a request sent during creation would already meet the
    // right rows. The request counts and countable are left as they are.
    rows.n = n;
    rows.keys = (style & BLS_KEYS) != 0;
    // The height of 100 is provisional: the row height can only be read once the inner list
    // exists.
    HWND h = CreateWindow("tvx_biglist", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, 20, 20, 200, 100, parent,
                          HMENU(300), inst, nullptr);
    EXPECT_NE(h, 0);
    if (!h) return 0;
    list = GetDlgItem(h, BL_LISTID);
    int row = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    rowHeight = row;
    // Half a row is added so that the count of whole rows does not hang on an exact fit: 10 rows
    // of 16 pixels make a height of 168.
    MoveWindow(h, 20, 20, 200, row * page + row / 2, TRUE);
    EXPECT_EQ(SendMessage(h, BLM_GETVISIBLECOUNT, 0, 0), page);
    return h;
  }
  // The texts of the rows in the inner list, and the selected row.
  std::vector<std::string> Shown() {
    std::vector<std::string> v;
    int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // As large as the buffer that Answer formats into, so no row text can overrun it.
      char buf[64] = "";
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(buf));
      v.push_back(buf);
    }
    return v;
  }
  std::string First() {
    auto s = Shown();
    return s.empty() ? "" : s.front();
  }
  std::string Last() {
    auto s = Shown();
    return s.empty() ? "" : s.back();
  }
  // A position among the loaded rows and not a row number: with Row 2 to Row 11 loaded and Row 11
  // selected it is 9. It is -1 when the current item is out of sight.
  int Sel() { return int(SendMessage(list, LB_GETCURSEL, 0, 0)); }
  std::string SelText() {
    char buf[64] = "";
    int s = Sel();
    if (s >= 0) SendMessage(list, LB_GETTEXT, WPARAM(s), LPARAM(buf));
    return buf;
  }
  // Keys go to the window with the focus, so the inner list gets it first; pumping then delivers
  // the key before the caller looks at the result.
  void Press(UINT vk) {
    SetFocus(list);
    testkit::Key(vk);
    testkit::Pump();
  }
  Rows rows;
  HWND list = 0;
  int rowHeight = 0;
};

TEST_F(BigListTest, NothingIsFetchedUntilReload) {
  HWND bl = Make(100);
  EXPECT_EQ(rows.Total(), 0);
  // -2 stands for a list that was not loaded yet, as distinct from the -1 of a parent that cannot
  // count.
  EXPECT_EQ(SendMessage(bl, BLM_GETCOUNT, 0, 0), -2);
  EXPECT_EQ(SendMessage(bl, BLM_RELOAD, 0, 0), 0);
  EXPECT_EQ(SendMessage(bl, BLM_GETCOUNT, 0, 0), 100);
  EXPECT_EQ(Shown().size(), 10u);
  EXPECT_EQ(First(), "Row 0");
  // One request for the first row and nine for its successors fill the ten visible rows.
  EXPECT_EQ(rows.asked[BLQ_FIRST], 1);
  EXPECT_EQ(rows.asked[BLQ_NEXT], 9) << "one request per row";
  EXPECT_EQ(SendMessage(bl, BLM_GETCURSEL, 0, 0), -1) << "no current item";
}

TEST_F(BigListTest, EdgeCases) {
  struct Case {
    const char* name;
    DWORD n;
    std::function<void(HWND)> act;
    std::vector<std::string> shown;
    // The expected position within shown, or -1 for no selection in the inner list.
    int sel;
    bool scrollShown;
  } cases[] = {
      {"no rows", 0, [&](HWND) { Press(VK_DOWN); }, {}, -1, false},
      {"fewer rows than a page, from the last",
       5,
       [&](HWND h) { SendMessage(h, BLM_SETCURSEL, BLQ_LAST, 0); },
       {"Row 0", "Row 1", "Row 2", "Row 3", "Row 4"},
       4,
       false},
      {"Down on the last row of the list",
       12,
       [&](HWND h) {
         // The last page of 12 rows starts at 12 - 10 = Row 2. Down has nowhere to go and must
         // leave both page and selection alone.
         SendMessage(h, BLM_SETCURSEL, BLQ_LAST, 0);
         Press(VK_DOWN);
       },
       {"Row 2", "Row 3", "Row 4", "Row 5", "Row 6", "Row 7", "Row 8", "Row 9", "Row 10", "Row 11"},
       9,
       true},
      {"Down on the bottom row scrolls by one",
       30,
       [&](HWND h) {
         // Row 9 is the bottom of the first page. Down brings in Row 10 and drops Row 0, so the
         // selection stays at position 9 although its item changes.
         SendMessage(h, BLM_SETCURSEL, BLQ_GOTO, 9);
         Press(VK_DOWN);
       },
       {"Row 1", "Row 2", "Row 3", "Row 4", "Row 5", "Row 6", "Row 7", "Row 8", "Row 9", "Row 10"},
       9,
       true},
      {"SETCURSEL -1 clears",
       30,
       [&](HWND h) {
         SendMessage(h, BLM_SETCURSEL, BLQ_GOTO, 3);
         // Clearing answers -1, the same value the control gives for having no current item.
         EXPECT_EQ(SendMessage(h, BLM_SETCURSEL, BLQ_GOTO, -1), -1);
         EXPECT_EQ(SendMessage(h, BLM_GETCURSEL, 0, 0), -1);
       },
       {"Row 0", "Row 1", "Row 2", "Row 3", "Row 4", "Row 5", "Row 6", "Row 7", "Row 8", "Row 9"},
       -1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND bl = Make(c.n);
    SendMessage(bl, BLM_RELOAD, 0, 0);
    c.act(bl);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Sel(), c.sel);
    EXPECT_EQ((GetWindowLong(list, GWL_STYLE) & WS_VSCROLL) != 0, c.scrollShown);
    // Each case builds its own list, so the old one goes before Make points list and rows at the
    // next.
    DestroyWindow(bl);
  }
}

TEST_F(BigListTest, OneRowScrollCostsOneRequestAndDropsOneRow) {
  HWND bl = Make(100);
  SendMessage(bl, BLM_RELOAD, 0, 0);
  // Selected before the counters are cleared, so that only the scroll step is measured.
  SendMessage(bl, BLM_SETCURSEL, BLQ_GOTO, 4);
  rows.Clear();
  SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(rows.Total(), 1);
  EXPECT_EQ(rows.asked[BLQ_NEXT], 1);
  // Row 10 comes in below and Row 0 leaves at the top. The parent is told about the row that left,
  // by its index here because the list has no keys.
  EXPECT_EQ(rows.dropped, (std::vector<DWORD>{0}));
  EXPECT_EQ(First(), "Row 1");
  EXPECT_EQ(Last(), "Row 10");
  EXPECT_EQ(SelText(), "Row 4") << "the selection follows its item";
  rows.Clear();
  SendMessage(list, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(rows.Total(), 1);
  EXPECT_EQ(rows.dropped, (std::vector<DWORD>{10}));
  EXPECT_EQ(SelText(), "Row 4");
  // The thumb: first 1 of 91 positions, then 0.
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 0);
  // With 10 of 100 rows visible the top row runs from 0 to 90, so the bottom is 90 of 90, or
  // position 100.
  SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 100);
  EXPECT_EQ(First(), "Row 90");
}

TEST_F(BigListTest, CurrentItemScrolledAwayComesBackWithDown) {
  HWND bl = Make(100);
  SendMessage(bl, BLM_RELOAD, 0, 0);
  SendMessage(bl, BLM_SETCURSEL, BLQ_GOTO, 2);
  // Fifteen steps leave Row 15 to Row 24 loaded. Row 2 is then gone from the inner list, and only
  // the outer control can still know it as current.
  for (int i = 0; i < 15; ++i) SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(First(), "Row 15");
  EXPECT_EQ(Sel(), -1);
  EXPECT_EQ(SendMessage(bl, BLM_GETCURSEL, 0, 0), 2) << "still the current item";
  // Cleared so that the notification found below must come from the key press.
  Log().commands.clear();
  Press(VK_DOWN);
  EXPECT_EQ(First(), "Row 3");
  EXPECT_EQ(SelText(), "Row 3") << "the item after it, at the top";
  EXPECT_EQ(SendMessage(bl, BLM_GETCURSEL, 0, 0), 3);
  ASSERT_FALSE(Log().commands.empty());
  // The notification carries the handle of the outer control, so the parent never has to know
  // about the inner list.
  EXPECT_EQ(Log().commands.back().second, MAKELPARAM(bl, LBN_SELCHANGE));
}

TEST_F(BigListTest, ParentThatCannotCountKeepsTheThumbInTheMiddle) {
  // Has to precede BLM_RELOAD, after which the list is expected to report its count as -1.
  rows.countable = false;
  HWND bl = Make(1000, 10, BLS_KEYS);
  SendMessage(bl, BLM_RELOAD, 0, 0);
  EXPECT_EQ(SendMessage(bl, BLM_GETCOUNT, 0, 0), -1);
  EXPECT_EQ(First(), "Row 0");
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 50);
  // Without a count the control cannot turn a position into a row, so the 30 is handed on as it is
  // and the parent picks row 299. The thumb then returns to 50, since the real position is
  // unknown.
  SendMessage(list, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(30, 0));
  EXPECT_EQ(rows.thumbs, (std::vector<DWORD>{30}));
  EXPECT_EQ(First(), "Row 299");
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 50);
  // Keys name the rows.
  EXPECT_EQ(SendMessage(bl, BLM_GETTOPINDEX, 0, 0), 1000 + 7 * 299);
  // Key 3107 is row 301, just below the top row 299, and Up must lead to key 3100, row 300.
  SendMessage(bl, BLM_SETCURSEL, BLQ_GOTO, 1000 + 7 * 301);
  EXPECT_EQ(SelText(), "Row 301");
  Press(VK_UP);
  EXPECT_EQ(SendMessage(bl, BLM_GETCURSEL, 0, 0), 1000 + 7 * 300);
}

TEST_F(BigListTest, ParentHasTheFirstSayOnKeys) {
  HWND bl = Make(100, 10, LBS_WANTKEYBOARDINPUT);
  std::vector<UINT> offered;
  Log().hook = [&](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
    // The answer -2 says that the parent has dealt with the key, -1 asks for the default action.
    if (m == WM_VKEYTOITEM) {
      offered.push_back(wp);
      EXPECT_EQ(HWND(LOWORD(lp)), bl) << "asked for by the control, not its inner list";
      *r = wp == VK_DOWN ? -2 : -1;  // the parent takes Down itself
      return true;
    }
    // This hook replaces the one from SetUp, so it has to pass the rest on to rows or the list
    // would stay empty.
    return rows.Handle(m, wp, lp, r);
  };
  SendMessage(bl, BLM_RELOAD, 0, 0);
  // Row 9 is the bottom row, where an unclaimed Down would scroll and fetch. No request at all
  // therefore shows that the control did nothing.
  SendMessage(bl, BLM_SETCURSEL, BLQ_GOTO, 9);
  rows.Clear();
  Press(VK_DOWN);
  EXPECT_EQ(SelText(), "Row 9") << "the parent's answer is final";
  EXPECT_EQ(rows.Total(), 0);
  Press(VK_END);
  EXPECT_EQ(SelText(), "Row 99") << "a key the parent leaves is the control's";
  EXPECT_EQ(offered, (std::vector<UINT>{VK_DOWN, VK_END}));
}

TEST_F(BigListTest, DisableNoScrollKeepsTheBarDisabled) {
  HWND bl = Make(5, 10, LBS_DISABLENOSCROLL);
  SendMessage(bl, BLM_RELOAD, 0, 0);
  EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL) << "shown although the rows fit";
  EXPECT_FALSE(GetWindowLong(bl, GWL_STYLE) & WS_VSCROLL) << "the control's own bar went to its list";
}

TEST_F(BigListTest, ShrinkingDropsTheBottomRows) {
  HWND bl = Make(100);
  SendMessage(bl, BLM_RELOAD, 0, 0);
  rows.Clear();
  RECT wr;
  GetWindowRect(bl, &wr);
  // Ten and a half rows less two leave room for eight whole ones.
  MoveWindow(bl, 20, 20, 200, wr.bottom - wr.top - 2 * rowHeight, TRUE);
  // Rows leave from the bottom upwards, so the parent hears of 9 before 8.
  EXPECT_EQ(rows.dropped, (std::vector<DWORD>{9, 8}));
  EXPECT_EQ(Shown().size(), 8u);
  rows.Clear();
  MoveWindow(bl, 20, 20, 200, wr.bottom - wr.top, TRUE);
  EXPECT_EQ(Shown().size(), 10u) << "growing loads again";
}

TEST_F(BigListTest, RedrawNests) {
  HWND bl = Make(100);
  SendMessage(bl, BLM_RELOAD, 0, 0);
  testkit::Pump();  // the parent paints first, then the list over it
  // Row 0 has to be on the screen before its ink is taken as the reference.
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  // Each pixel that differs from the window colour counts by its column, so two texts with equally
  // many pixels in different places still give different sums.
  auto ink = [&] {
    auto s = ctltest::Capture(list);
    int n = 0;
    for (int y = 0; y < rowHeight; ++y)
      for (int x = 0; x < 120; ++x) n += (s.At(x, y) != GetSysColor(COLOR_WINDOW)) * (x + 1);
    return n;
  };
  const int row0 = ink();
  ASSERT_GT(row0, 0);
  SendMessage(bl, WM_SETREDRAW, FALSE, 0);
  SendMessage(bl, WM_SETREDRAW, FALSE, 0);
  // Two calls turned drawing off and one turned it on, so one is still open and the screen must
  // keep the old row while the contents move on to Row 57.
  SendMessage(bl, WM_SETREDRAW, TRUE, 0);
  SendMessage(bl, BLM_SETCURSEL, BLQ_GOTO, 57);
  UpdateWindow(list);
  EXPECT_EQ(First(), "Row 57");
  EXPECT_EQ(ink(), row0) << "drawing stays off after FALSE twice and TRUE once";
  SendMessage(bl, WM_SETREDRAW, TRUE, 0);
  UpdateWindow(list);
  EXPECT_NE(ink(), row0) << "the row shown now is another";
}

TEST_F(BigListTest, TextsAndDataAreBoundedAndAskedWhenOutOfSight) {
  HWND bl = Make(100);
  SendMessage(bl, BLM_RELOAD, 0, 0);
  // Room for four characters and the terminator, so "Row 3" is cut to "Row " and the copied length
  // is 4.
  char buf[5] = "????";
  BIGLISTREQ rec{};
  rec.dwIndex = 3;
  rec.lpText = buf;
  EXPECT_EQ(SendMessage(bl, BLM_GETTEXTLEN, 0, LPARAM(&rec)), 5);
  EXPECT_EQ(SendMessage(bl, BLM_GETTEXT, sizeof buf, LPARAM(&rec)), 4) << "in sight, cut to the buffer";
  EXPECT_STREQ(buf, "Row ");
  rows.Clear();
  char big[32] = "";
  // Row 77 lies outside the loaded Row 0 to Row 9, so its text has to come from the parent, in a
  // single request.
  rec.dwIndex = 77;
  rec.lpText = big;
  EXPECT_EQ(SendMessage(bl, BLM_GETTEXT, sizeof big, LPARAM(&rec)), 6);
  EXPECT_STREQ(big, "Row 77");
  EXPECT_EQ(rows.asked[BLQ_GETTEXT], 1);
  rec.dwIndex = 500;
  EXPECT_EQ(SendMessage(bl, BLM_GETTEXT, sizeof big, LPARAM(&rec)), -1) << "the parent has no such row";
  EXPECT_EQ(SendMessage(bl, BLM_GETTEXTLEN, 0, LPARAM(&rec)), -1);
  rec.dwIndex = 2;
  EXPECT_EQ(SendMessage(bl, BLM_GETITEMDATA, 0, LPARAM(&rec)), 2);
  rec.lpFind = "Row 42";
  EXPECT_EQ(SendMessage(bl, BLM_FINDSTRING, 0, LPARAM(&rec)), 42);
  EXPECT_EQ(First(), "Row 0") << "finding does not select";
  EXPECT_EQ(SendMessage(bl, BLM_SELECTSTRING, 0, LPARAM(&rec)), 42);
  EXPECT_EQ(SelText(), "Row 42");
  rec.lpFind = "nothing";
  EXPECT_EQ(SendMessage(bl, BLM_SELECTSTRING, 0, LPARAM(&rec)), -1);
}

TEST_F(BigListTest, MillionRowsTouchOnlyTheVisibleRows) {
  HWND bl = Make(1000000, 10);
  SendMessage(bl, BLM_RELOAD, 0, 0);
  SendMessage(bl, BLM_SETCURSEL, BLQ_GOTO, 5);
  const int most = 10 + 1;
  // The steps build on each other. Page Down first moves to the bottom row of the page, Row 9; the
  // next one makes that the top row and selects Row 18. Page Up then goes to the top row without
  // scrolling.
  struct Step {
    const char* name;
    std::function<void()> act;
    std::string first, sel;
  } steps[] = {
      {"End", [&] { Press(VK_END); }, "Row 999990", "Row 999999"},
      {"Home", [&] { Press(VK_HOME); }, "Row 0", "Row 0"},
      {"Page Down", [&] { Press(VK_NEXT); }, "Row 0", "Row 9"},
      {"Page Down again", [&] { Press(VK_NEXT); }, "Row 9", "Row 18"},
      {"Page Up", [&] { Press(VK_PRIOR); }, "Row 9", "Row 9"},
      {"thumb to the middle", [&] { SendMessage(list, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(50, 0)); }, "Row 499995",
       ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    rows.Clear();
    s.act();
    EXPECT_LE(rows.Total(), most) << "a screenful plus one";
    EXPECT_EQ(First(), s.first);
    // The thumb step leaves its selection unchecked. Its top row is half of the 999990 possible
    // ones, 499995.
    if (!s.sel.empty()) {
      EXPECT_EQ(SelText(), s.sel);
    }
    EXPECT_EQ(Shown().size(), 10u);
  }
}

TEST_F(BigListTest, ThumbDraggedWithTheMouse) {
  HWND bl = Make(1000000, 10);
  SendMessage(bl, BLM_RELOAD, 0, 0);
  RECT wr;
  GetWindowRect(list, &wr);
  const int sb = GetSystemMetrics(SM_CXVSCROLL), arrow = GetSystemMetrics(SM_CYVSCROLL);
  // Just below the upper arrow, where the thumb rests while the list is at the top.
  POINT thumb{wr.right - sb / 2 - 1, wr.top + arrow + 3};
  POINT mid{thumb.x, (wr.top + wr.bottom) / 2};
  rows.Clear();
  testkit::ButtonDown(thumb.x, thumb.y);
  testkit::MoveMouse(mid.x, mid.y - 5);
  testkit::MoveMouse(mid.x, mid.y);
  testkit::ButtonUp(mid.x, mid.y);
  testkit::Pump();
  // The limit holds for the whole drag, so the positions passed on the way may not each load a
  // page.
  EXPECT_LE(rows.Total(), 11);
  int pos = GetScrollPos(list, SB_VERT);
  // The bounds are wide because the position reached depends on the pixel sizes of the arrows and
  // the thumb.
  EXPECT_GT(pos, 25);
  EXPECT_LT(pos, 75);
  EXPECT_NE(First(), "Row 0");
}

TEST_F(BigListTest, PaintsRowsAndThe3DFrame) {
  HWND bl = Make(100, 10, BLS_3DLOOK);
  SendMessage(bl, BLM_RELOAD, 0, 0);
  SendMessage(bl, BLM_SETCURSEL, BLQ_GOTO, 1);
  // The frame lies outside the control, on the parent, so the parent is painted first and the
  // windows over it follow.
  InvalidateRect(parent, nullptr, TRUE);
  UpdateWindow(parent);
  UpdateWindow(bl);
  UpdateWindow(list);
  auto s = ctltest::Capture(parent);
  RECT wr;
  GetWindowRect(bl, &wr);
  POINT tl{wr.left, wr.top};
  ScreenToClient(parent, &tl);
  EXPECT_EQ(s.At(tl.x - 2, tl.y + 20), GetSysColor(COLOR_BTNSHADOW)) << "outer left";
  EXPECT_EQ(s.At(tl.x - 1, tl.y + 20), GetSysColor(COLOR_WINDOWFRAME)) << "inner left";
  EXPECT_EQ(s.At(tl.x + 50, wr.bottom - wr.top + tl.y + 1), GetSysColor(COLOR_BTNHIGHLIGHT)) << "outer bottom";
  // The selected row in highlight colours, the others in the face colours.
  auto ls = ctltest::Capture(list);
  // Counted along one line in the middle of the selected second row and one near the top of the
  // fourth. Text may interrupt either line, so about a fifth of the 98 pixels is enough.
  int hi = 0, face = 0;
  for (int x = 2; x < 100; ++x) {
    hi += ls.At(x, rowHeight + rowHeight / 2) == GetSysColor(COLOR_HIGHLIGHT);
    face += ls.At(x, 3 * rowHeight + 1) == GetSysColor(COLOR_BTNFACE);
  }
  EXPECT_GT(hi, 20);
  EXPECT_GT(face, 20);
}

}  // namespace
