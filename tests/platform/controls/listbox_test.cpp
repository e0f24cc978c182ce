// LISTBOX: messages and their answers, sorting, owner draw, keys, the mouse,
// the auto-scroll timer and directory lists.
#include <filesystem>
#include <fstream>

#include "controls_fixture.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/screen_kit.h"

using namespace ctltest;

namespace {

// Messages go through SendMessage, which returns only when the control has answered, so the tests
// need no pumping for them. Real keys and mouse moves come from testkit and are followed by Pump
// before the result is read.
class ListBoxTest : public ControlTest {
 protected:
  LRESULT S(HWND h, UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessage(h, m, w, l); }
  LRESULT Add(HWND h, const char* s) { return S(h, LB_ADDSTRING, 0, LPARAM(s)); }
  // LB_GETTEXT is given no buffer size, so the item's text must fit in 255 characters and its
  // terminator. A bad index yields "<err>", which no test uses as an item text, so a failure stays
  // visible in a comparison.
  std::string Item(HWND h, int i) {
    char buf[256] = {};
    if (S(h, LB_GETTEXT, WPARAM(i), LPARAM(buf)) == LB_ERR) return "<err>";
    return buf;
  }
  std::vector<std::string> Items(HWND h) {
    std::vector<std::string> v;
    for (int i = 0; i < int(S(h, LB_GETCOUNT)); ++i) v.push_back(Item(h, i));
    return v;
  }
};

// The table is one script run against one list: each row starts from what the rows above left
// behind, so rows can't be moved or dropped without recomputing the answers below them.
TEST_F(ListBoxTest, MessagesOfASingleSelectionListAnswerAsWindowsDoes) {
  HWND lb = Make("LISTBOX", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 10);
  ASSERT_NE(lb, 0);
  struct Case {
    const char* what;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT want;
  };
  const char* t = "Third";
  // After the four adds and inserts the list reads Zero, First, second, Third. A find starts after
  // the given index: from 2 it looks at 3, then wraps to 0 and meets "Zero". Selecting by "fir"
  // lands on 1, and deleting item 0 shifts that selection to 0. Clearing with -1 answers LB_ERR
  // although it succeeds, which is why the next row reads the selection back.
  const Case cases[] = {
      {"count of an empty list", LB_GETCOUNT, 0, 0, 0},
      {"no selection yet", LB_GETCURSEL, 0, 0, LB_ERR},
      {"add appends", LB_ADDSTRING, 0, LPARAM("First"), 0},
      {"add appends again", LB_ADDSTRING, 0, LPARAM("second"), 1},
      {"insert -1 appends", LB_INSERTSTRING, WPARAM(-1), LPARAM(t), 2},
      {"insert at 0", LB_INSERTSTRING, 0, LPARAM("Zero"), 0},
      {"insert past the end fails", LB_INSERTSTRING, 9, LPARAM("x"), LB_ERR},
      {"count", LB_GETCOUNT, 0, 0, 4},
      {"text length", LB_GETTEXTLEN, 1, 0, 5},
      {"text length of a bad index", LB_GETTEXTLEN, 4, 0, LB_ERR},
      {"find is a case-blind prefix", LB_FINDSTRING, WPARAM(-1), LPARAM("SEC"), 2},
      {"find wraps past the end", LB_FINDSTRING, 2, LPARAM("ze"), 0},
      {"find of nothing", LB_FINDSTRING, WPARAM(-1), LPARAM("q"), LB_ERR},
      {"exact find wants the whole text", LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("third"), 3},
      {"exact find refuses a prefix", LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("thi"), LB_ERR},
      {"set the selection", LB_SETCURSEL, 2, 0, 2},
      {"get it", LB_GETCURSEL, 0, 0, 2},
      {"selected item", LB_GETSEL, 2, 0, 1},
      {"unselected item", LB_GETSEL, 1, 0, 0},
      {"selection count is for multiple lists", LB_GETSELCOUNT, 0, 0, LB_ERR},
      {"LB_SETSEL is for multiple lists", LB_SETSEL, TRUE, 1, LB_ERR},
      {"select by prefix", LB_SELECTSTRING, WPARAM(-1), LPARAM("fir"), 1},
      {"selection moved", LB_GETCURSEL, 0, 0, 1},
      {"item data starts at 0", LB_GETITEMDATA, 1, 0, 0},
      {"set item data", LB_SETITEMDATA, 1, 0x12345678, LB_OKAY},
      {"item data", LB_GETITEMDATA, 1, 0, 0x12345678},
      {"item data of a bad index", LB_GETITEMDATA, 7, 0, LB_ERR},
      {"delete answers the count left", LB_DELETESTRING, 0, 0, 3},
      {"the selection followed its item", LB_GETCURSEL, 0, 0, 0},
      {"delete of a bad index", LB_DELETESTRING, 5, 0, LB_ERR},
      {"set the selection to -1 clears it", LB_SETCURSEL, WPARAM(-1), 0, LB_ERR},
      {"cleared", LB_GETCURSEL, 0, 0, LB_ERR},
      {"top index", LB_GETTOPINDEX, 0, 0, 0},
      {"top index out of range", LB_SETTOPINDEX, 40, 0, LB_ERR},
  };
  // The row's description is printed on failure, since the message numbers alone would not tell
  // which step went wrong.
  for (const Case& c : cases) EXPECT_EQ(S(lb, c.msg, c.wp, c.lp), c.want) << c.what;
  EXPECT_EQ(Items(lb), (std::vector<std::string>{"First", "second", "Third"}));
  S(lb, LB_RESETCONTENT);
  EXPECT_EQ(S(lb, LB_GETCOUNT), 0);
  // Messages sent by the program notify nothing.
  EXPECT_TRUE(parent_.codes(lb).empty() || parent_.codes(lb) == std::vector<int>{});
}

// The message numbers are pinned as offsets from WM_USER, so including 32-bit values by mistake
// fails here and not in some later test.
TEST_F(ListBoxTest, SortedListKeepsLstrcmpiOrderAndMessagesUseWin16Numbers) {
  EXPECT_EQ(LB_ADDSTRING, WM_USER + 1);
  EXPECT_EQ(LB_GETITEMRECT, WM_USER + 25);
  EXPECT_EQ(LB_FINDSTRINGEXACT, WM_USER + 35);
  HWND lb = Make("LISTBOX", LBS_SORT | WS_VSCROLL, 11);
  for (const char* s : {"pear", "Apple", "banana", "apple", "Cherry"}) Add(lb, s);
  std::vector<std::string> got = Items(lb);
  ASSERT_EQ(got.size(), 5u);
  // Neighbours are compared with lstrcmpi instead of against a fixed list, because "Apple" and
  // "apple" compare as equal and may stand in either order.
  for (size_t i = 1; i < got.size(); ++i) EXPECT_LE(lstrcmpi(got[i - 1].c_str(), got[i].c_str()), 0) << i;
  EXPECT_EQ(got.back(), "pear");
  // LB_INSERTSTRING never sorts.
  EXPECT_EQ(S(lb, LB_INSERTSTRING, 0, LPARAM("zzz")), 0);
  EXPECT_EQ(Item(lb, 0), "zzz");
}

TEST_F(ListBoxTest, MultipleAndExtendedSelection) {
  HWND lb = Make("LISTBOX", LBS_MULTIPLESEL, 12);
  for (int i = 0; i < 6; ++i) Add(lb, ("item" + std::to_string(i)).c_str());
  // LB_SETCURSEL belongs to single-selection lists, so a multiple-selection list refuses it and
  // the selection below is built with LB_SETSEL alone.
  EXPECT_EQ(S(lb, LB_SETCURSEL, 1), LB_ERR);
  EXPECT_EQ(S(lb, LB_SETSEL, TRUE, 1), LB_OKAY);
  EXPECT_EQ(S(lb, LB_SETSEL, TRUE, 4), LB_OKAY);
  EXPECT_EQ(S(lb, LB_SETSEL, TRUE, 9), LB_ERR);
  EXPECT_EQ(S(lb, LB_GETSELCOUNT), 2);
  int sel[8] = {};
  EXPECT_EQ(S(lb, LB_GETSELITEMS, 8, LPARAM(sel)), 2);
  EXPECT_EQ(sel[0], 1);
  EXPECT_EQ(sel[1], 4);
  EXPECT_EQ(S(lb, LB_GETSELITEMS, 1, LPARAM(sel)), 1);  // no more than asked for
  // The low word is the first item and the high word the last. Items 2 and 3 join 1 and 4, which
  // makes the count 4.
  EXPECT_EQ(S(lb, LB_SELITEMRANGE, TRUE, MAKELONG(2, 3)), LB_OKAY);
  EXPECT_EQ(S(lb, LB_GETSELCOUNT), 4);
  EXPECT_EQ(S(lb, LB_SETSEL, FALSE, -1), LB_OKAY);  // -1: every item
  EXPECT_EQ(S(lb, LB_GETSELCOUNT), 0);

  // Extended: a click selects one, Shift+click a range from the anchor.
  HWND ex = Make("LISTBOX", LBS_EXTENDEDSEL | LBS_NOTIFY, 13, 250, 10, 200, 160);
  for (int i = 0; i < 6; ++i) Add(ex, ("row" + std::to_string(i)).c_str());
  int h = int(S(ex, LB_GETITEMHEIGHT));
  ASSERT_GT(h, 0);
  // Item n has its middle at n * h + h / 2 while the list is unscrolled. This click hits item 0
  // and sets the anchor for the Shift+click.
  POINT p = At(ex, 5, h / 2);
  testkit::Click(p.x, p.y);
  testkit::Pump();
  EXPECT_EQ(S(ex, LB_GETSELCOUNT), 1);
  testkit::KeyDown(VK_SHIFT);
  // The second click hits item 3, so the range from the anchor is 0 to 3: four items, with item 4
  // as the first one outside.
  p = At(ex, 5, 3 * h + h / 2);
  testkit::Click(p.x, p.y);
  testkit::KeyUp(VK_SHIFT);
  testkit::Pump();
  EXPECT_EQ(S(ex, LB_GETSELCOUNT), 4);
  EXPECT_EQ(S(ex, LB_GETSEL, 3), 1);
  EXPECT_EQ(S(ex, LB_GETSEL, 4), 0);
  EXPECT_FALSE(parent_.codes(ex).empty());
  EXPECT_EQ(parent_.codes(ex).back(), LBN_SELCHANGE);
}

// Without LBS_HASSTRINGS the lParam of LB_ADDSTRING is kept as the item's data and not read as a
// text pointer, so plain numbers can be passed. Only the parent can order such items.
TEST_F(ListBoxTest, OwnerDrawWithoutStringsSortsThroughCompareItemAndKeepsData) {
  HWND lb = Make("LISTBOX", LBS_OWNERDRAWFIXED | LBS_SORT | WS_VSCROLL, 14);
  parent_.ownerMsgs.clear();
  for (LPARAM v : {LPARAM(300), LPARAM(100), LPARAM(200)}) S(lb, LB_ADDSTRING, 0, v);
  // The first item has nothing to be compared with; the second and third each need at least one
  // comparison, hence no fewer than two. The exact count depends on how the list searches for the
  // place.
  EXPECT_GE(std::count(parent_.ownerMsgs.begin(), parent_.ownerMsgs.end(), UINT(WM_COMPAREITEM)), 2);
  EXPECT_EQ(S(lb, LB_GETITEMDATA, 0), 100);
  EXPECT_EQ(S(lb, LB_GETITEMDATA, 2), 300);
  // The "string" of an item is its data.
  DWORD v = 0;
  EXPECT_EQ(S(lb, LB_GETTEXT, 1, LPARAM(&v)), LRESULT(sizeof v));
  EXPECT_EQ(v, 200u);
  EXPECT_EQ(S(lb, LB_GETTEXTLEN, 1), LRESULT(sizeof(DWORD)));
  // Finding compares through WM_COMPAREITEM too.
  EXPECT_EQ(S(lb, LB_FINDSTRING, WPARAM(-1), 300), 2);
  // Painting asks the parent to draw each item, with the selected one marked.
  S(lb, LB_SETCURSEL, 1);
  // Draw requests made before this point are dropped, so the entries checked below come from the
  // paint that UpdateWindow forces at once.
  parent_.draws.clear();
  UpdateWindow(lb);
  ASSERT_GE(parent_.draws.size(), 3u);
  bool sawSelected = false;
  // An item may be drawn more than once, so the loop checks each request by its itemID and does
  // not count on a position in the vector.
  for (auto& d : parent_.draws) {
    EXPECT_EQ(d.CtlType, UINT(ODT_LISTBOX));
    EXPECT_EQ(d.CtlID, 14u);
    EXPECT_EQ(d.hwndItem, lb);
    if (d.itemID == 1) {
      EXPECT_TRUE(d.itemState & ODS_SELECTED);
      EXPECT_EQ(d.itemData, 200u);
      sawSelected = true;
    }
  }
  EXPECT_TRUE(sawSelected);
  // Each item leaves with WM_DELETEITEM carrying its data.
  S(lb, LB_DELETESTRING, 0);
  S(lb, LB_RESETCONTENT);
  // The delete removes 100 and the reset removes the other two. Both vectors are sorted because
  // the order in which a reset lets items go is not part of the check.
  std::vector<ULONG_PTR> want{100, 300, 200};
  std::sort(parent_.deleted.begin(), parent_.deleted.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(parent_.deleted, want);
}

// Heights add up to positions: item 1 starts where item 0 ends, so its rectangle runs from 10 to
// 10 + 30 = 40. Raising item 0 to 20 must move item 1 down without touching its own height.
TEST_F(ListBoxTest, OwnerDrawVariableMeasuresEachItem) {
  // LBS_NOINTEGRALHEIGHT keeps the window at its given size, as items of unequal height offer no
  // single unit to round to.
  HWND lb = Make("LISTBOX", LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT, 15, 10, 10, 200, 100);
  S(lb, LB_ADDSTRING, 0, 110);  // the fixture answers data % 100: 10 pixels
  S(lb, LB_ADDSTRING, 0, 130);  // 30 pixels
  EXPECT_EQ(S(lb, LB_GETITEMHEIGHT, 0), 10);
  EXPECT_EQ(S(lb, LB_GETITEMHEIGHT, 1), 30);
  RECT r{};
  EXPECT_EQ(S(lb, LB_GETITEMRECT, 1, LPARAM(&r)), LB_OKAY);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.bottom, 40);
  EXPECT_EQ(S(lb, LB_SETITEMHEIGHT, 0, MAKELONG(20, 0)), LB_OKAY);
  EXPECT_EQ(S(lb, LB_GETITEMRECT, 1, LPARAM(&r)), LB_OKAY);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(S(lb, LB_GETITEMRECT, 5, LPARAM(&r)), LB_ERR);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndNotifyOnlyWithLbsNotify) {
  struct KeyCase {
    UINT vk;
    int want;
  };
  HWND lb = Make("LISTBOX", LBS_NOTIFY | WS_VSCROLL, 16, 10, 10, 200, 80);
  for (int i = 0; i < 20; ++i) Add(lb, ("line" + std::to_string(i)).c_str());
  // Whole lines only: a partly shown last line is left out by the integer division. The list has
  // 20 items so that it overflows this height and End has to scroll.
  int visible = 80 / int(S(lb, LB_GETITEMHEIGHT));
  SetFocus(lb);
  // The keys build on each other. With no selection the first Down picks item 0, not 1. After
  // Home, Page Down goes from 0 to the last line in sight, visible - 1, which needs no scrolling.
  const KeyCase keys[] = {
      {VK_DOWN, 0}, {VK_DOWN, 1}, {VK_END, 19}, {VK_UP, 18}, {VK_HOME, 0}, {VK_NEXT, visible - 1},
  };
  for (const KeyCase& k : keys) {
    testkit::Key(k.vk);
    testkit::Pump();
    EXPECT_EQ(S(lb, LB_GETCURSEL), k.want) << "key " << k.vk;
  }
  // The list scrolled to show the last item when End was pressed, and back.
  EXPECT_EQ(S(lb, LB_GETTOPINDEX), 0);
  // All six keys change the selection, so six LBN_SELCHANGE codes are due: one missing or one
  // doubled would show in the count.
  std::vector<int> codes = parent_.codes(lb);
  int changes = int(std::count(codes.begin(), codes.end(), LBN_SELCHANGE));
  EXPECT_EQ(changes, 6);
  // A typed letter goes to the next item starting with it.
  testkit::TypeChar('l');
  testkit::Pump();
  // Each item starts with "l", so the search from visible - 1 stops at the very next one.
  EXPECT_EQ(S(lb, LB_GETCURSEL), visible);

  // Without LBS_NOTIFY the selection still moves, but no change is reported. Focus codes are sent
  // regardless of that style, so the list of codes isn't empty and front() may be read.
  HWND quiet = Make("LISTBOX", 0, 17, 250, 10, 100, 80);
  for (int i = 0; i < 5; ++i) Add(quiet, "x");
  SetFocus(quiet);
  testkit::Key(VK_DOWN);
  testkit::Pump();
  EXPECT_EQ(S(quiet, LB_GETCURSEL), 0);
  codes = parent_.codes(quiet);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), LBN_SELCHANGE), 0);
  EXPECT_EQ(codes.front(), LBN_SETFOCUS);
}

// The list has no strings, so keys reach the parent in two ways: virtual keys through vkeyToItem
// and typed characters through charToItem. The answer of either decides what the list does next.
TEST_F(ListBoxTest, WantKeyboardInputAsksTheParentFirst) {
  HWND lb = Make("LISTBOX", LBS_WANTKEYBOARDINPUT | LBS_OWNERDRAWFIXED, 18);
  for (LPARAM v = 1; v <= 5; ++v) S(lb, LB_ADDSTRING, 0, v);
  S(lb, LB_SETCURSEL, 0);
  SetFocus(lb);
  std::vector<std::pair<WPARAM, int>> asked;
  struct Case {
    UINT vk;
    int answer;
    int want;
  };
  // Starting from item 0, the first Down moves to 1 by the list's own rule, the second leaves it
  // at 1, and the third jumps to 4. A default move in the second case would show as 2.
  const Case cases[] = {
      {VK_DOWN, -1, 1},  // -1: the list does its own thing
      {VK_DOWN, -2, 1},  // -2: the parent did it all
      {VK_DOWN, 4, 4},   // an index: go there
  };
  for (const Case& c : cases) {
    // The handler is replaced on each pass so that it returns this row's answer, while asked
    // gathers the questions of all three passes.
    parent_.vkeyToItem = [&](WPARAM vk, int caret) {
      asked.push_back({vk, caret});
      return c.answer;
    };
    testkit::Key(c.vk);
    testkit::Pump();
    EXPECT_EQ(S(lb, LB_GETCURSEL), c.want) << c.answer;
  }
  ASSERT_EQ(asked.size(), 3u);
  // The caret passed along is the one before the key takes effect: 0 for the first question, and 1
  // for the third because the second key moved nothing.
  EXPECT_EQ(asked[0], (std::pair<WPARAM, int>{VK_DOWN, 0}));
  EXPECT_EQ(asked[2].second, 1);
  int chars = 0;
  parent_.charToItem = [&](WPARAM ch, int) {
    ++chars;
    EXPECT_EQ(ch, WPARAM('x'));
    // With -2 the list takes no step of its own for the character. The counter proves that the
    // handler was really called, since the check inside it would pass unnoticed if it never ran.
    return -2;
  };
  testkit::TypeChar('x');
  testkit::Pump();
  EXPECT_EQ(chars, 1);
}

TEST_F(ListBoxTest, ClickSelectsDoubleClickNotifiesAndDragPastTheEdgeScrolls) {
  HWND lb = Make("LISTBOX", LBS_NOTIFY | WS_VSCROLL, 19, 10, 10, 200, 80);
  for (int i = 0; i < 30; ++i) Add(lb, ("n" + std::to_string(i)).c_str());
  int h = int(S(lb, LB_GETITEMHEIGHT));
  // One and a half item heights down is the middle of item 1.
  POINT p = At(lb, 10, h + h / 2);
  testkit::Click(p.x, p.y);
  testkit::Pump();
  EXPECT_EQ(S(lb, LB_GETCURSEL), 1);
  EXPECT_EQ(GetFocus(), lb);
  testkit::DoubleClick(p.x, p.y);
  testkit::Pump();
  std::vector<int> codes = parent_.codes(lb);
  EXPECT_NE(std::find(codes.begin(), codes.end(), LBN_DBLCLK), codes.end());

  // Hold the button and leave through the bottom: the system timer moves on.
  testkit::ButtonDown(p.x, p.y);
  testkit::Pump();
  RECT rc;
  GetClientRect(lb, &rc);
  // The point lies 20 pixels below the client area, so the list sees the move only while it holds
  // the mouse from the button press.
  POINT below = At(lb, 10, rc.bottom + 20);
  testkit::MoveMouse(below.x, below.y);
  testkit::Pump();
  // Read after the move, because leaving the list may already have shifted the selection. From
  // here on only the timer can change it.
  int before = int(S(lb, LB_GETCURSEL));
  // Ten separate waits of 100 ms give the timer ten chances to fire; one wait of 1000 ms would
  // give it one. The check asks for at least four steps, which leaves room for a timer slower than
  // the waits.
  for (int i = 0; i < 10; ++i) testkit::Advance(100);  // a timer fires once per wait
  int after = int(S(lb, LB_GETCURSEL));
  EXPECT_GT(after, before + 3);
  EXPECT_GT(S(lb, LB_GETTOPINDEX), 0);
  testkit::ButtonUp(below.x, below.y);
  testkit::Pump();
  // The release may itself settle the selection, so the value is taken afterwards. Five more waits
  // must then leave it alone, which shows that the scrolling ended with the button.
  int stopped = int(S(lb, LB_GETCURSEL));
  for (int i = 0; i < 5; ++i) testkit::Advance(100);
  EXPECT_EQ(S(lb, LB_GETCURSEL), stopped);
}

TEST_F(ListBoxTest, IntegralHeightAndDisableNoScroll) {
  // A height of 101 is asked for so that rounding to whole items has something to cut unless an
  // item height divides it. There is no border, so client and window heights agree.
  HWND lb = Make("LISTBOX", WS_VSCROLL, 20, 10, 10, 150, 101);
  int h = int(S(lb, LB_GETITEMHEIGHT));
  RECT rc;
  GetClientRect(lb, &rc);
  EXPECT_EQ(rc.bottom % h, 0) << "client height " << rc.bottom;
  HWND free = Make("LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 21, 200, 10, 150, 101);
  GetClientRect(free, &rc);
  EXPECT_EQ(rc.bottom, 101);

  // With LBS_DISABLENOSCROLL a short list keeps its bar, disabled.
  HWND keep = Make("LISTBOX", WS_VSCROLL | LBS_DISABLENOSCROLL, 22, 400, 10, 150, 100);
  Add(keep, "one");
  // The style bit is read as the sign that the bar is shown: the control takes WS_VSCROLL off when
  // a short list needs no bar and puts it back when the items overflow.
  EXPECT_TRUE(GetWindowLong(keep, GWL_STYLE) & WS_VSCROLL);
  HWND drop = Make("LISTBOX", WS_VSCROLL, 23, 400, 150, 150, 100);
  Add(drop, "one");
  EXPECT_FALSE(GetWindowLong(drop, GWL_STYLE) & WS_VSCROLL);
  // With 31 items the list no longer fits in 100 pixels, so the bar returns and has a range above
  // 0 to scroll through.
  for (int i = 0; i < 30; ++i) Add(drop, "more");
  EXPECT_TRUE(GetWindowLong(drop, GWL_STYLE) & WS_VSCROLL);
  int mn = 0, mx = 0;
  GetScrollRange(drop, SB_VERT, &mn, &mx);
  EXPECT_GT(mx, 0);
}

TEST_F(ListBoxTest, SelectedItemIsDrawnInTheHighlightColour) {
  HWND lb = Make("LISTBOX", WS_BORDER, 24, 20, 20, 200, 100);
  Add(lb, "alpha");
  Add(lb, "beta");
  S(lb, LB_SETCURSEL, 1);
  // The pixels are read from the screen, so the pending paint has to be carried out first.
  UpdateWindow(lb);
  int h = int(S(lb, LB_GETITEMHEIGHT));
  // At x = 150 both points are to the right of the short texts, so they show the background of the
  // item and not a letter. The selected item is the second line, the plain one the first.
  POINT sel = At(lb, 150, h + h / 2);
  POINT plain = At(lb, 150, h / 2);
  EXPECT_EQ(testkit::ScreenPixel(sel.x, sel.y), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(testkit::ScreenPixel(plain.x, plain.y), GetSysColor(COLOR_WINDOW));
}

TEST_F(ListBoxTest, DirectoryListThroughTheDosLayer) {
  // The process id keeps test runs going on at the same time out of each other's directories, and
  // the removal clears what an aborted run may have left.
  std::string base = ::testing::TempDir() + "tivor_lbdir_" + std::to_string(getpid());
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base + "/c/sub");
  for (const char* f : {"b.txt", "a.txt", "c.dat"}) std::ofstream(base + "/c/" + f) << "x";
  // The variable has to be set before the configuration is reloaded, and the DOS layer is reset
  // after that, so that drive C is looked up afresh and leads to the new directory.
  setenv("TIVOR_DRIVE_C", (base + "/c").c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  HWND lb = Make("LISTBOX", LBS_SORT, 25);
  // LB_DIR answers the index of the last file name added, so two matches give 1. The pattern keeps
  // out c.dat, and LBS_SORT puts a.txt before b.txt whatever order the disk gives.
  LRESULT last = S(lb, LB_DIR, DDL_READWRITE, LPARAM("C:\\*.TXT"));
  EXPECT_EQ(Items(lb), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(last, 1);
  S(lb, LB_RESETCONTENT);
  // DDL_DIRECTORY adds subdirectories, in brackets, to the ordinary files. Only presence is
  // tested, as other entries may be listed too.
  S(lb, LB_DIR, DDL_DIRECTORY, LPARAM("C:\\*.*"));
  std::vector<std::string> all = Items(lb);
  EXPECT_NE(std::find(all.begin(), all.end(), "[sub]"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "c.dat"), all.end());
  S(lb, LB_RESETCONTENT);
  // With DDL_EXCLUSIVE the ordinary files drop out and just the kinds asked for remain: here
  // directories, below drives in the form "[-c-]".
  S(lb, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, LPARAM("C:\\*.*"));
  all = Items(lb);
  EXPECT_EQ(std::find(all.begin(), all.end(), "a.txt"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "[sub]"), all.end());
  S(lb, LB_RESETCONTENT);
  S(lb, LB_DIR, DDL_DRIVES | DDL_EXCLUSIVE, LPARAM("*.*"));
  all = Items(lb);
  EXPECT_NE(std::find(all.begin(), all.end(), "[-c-]"), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), "[sub]"), all.end());
  // The variable goes first, then the reload and the reset, so that later tests don't find drive C
  // pointing at a directory which is about to be removed.
  unsetenv("TIVOR_DRIVE_C");
  platform::config::Reload();
  platform::dos::ResetForTests();
  std::filesystem::remove_all(base);
}

// The parent destroys the control while the control is still inside its SendMessage to that
// parent. When the call returns, the control's code goes on with its window gone and must not
// touch its state again.
TEST_F(ListBoxTest, ControlsDestroyedInsideTheirOwnNotificationsAreLeftAlone) {
  struct Case {
    const char* cls;
    DWORD style;
    int code;
  };
  for (Case c : {Case{"LISTBOX", LBS_NOTIFY, LBN_SELCHANGE}, Case{"EDIT", ES_AUTOHSCROLL, EN_UPDATE},
                 Case{"EDIT", ES_AUTOHSCROLL, EN_CHANGE}, Case{"COMBOBOX", CBS_DROPDOWNLIST, CBN_SELCHANGE},
                 Case{"COMBOBOX", CBS_DROPDOWN, CBN_EDITCHANGE}}) {
    HWND h = Make(c.cls, c.style, 27, 10, 10, 200, 100);
    ASSERT_NE(h, 0) << c.cls;
    S(h, c.cls[0] == 'C' ? CB_ADDSTRING : LB_ADDSTRING, 0, LPARAM("alpha"));
    S(h, c.cls[0] == 'C' ? CB_ADDSTRING : LB_ADDSTRING, 0, LPARAM("beta"));
    // Codes are matched along with the sender, so focus and other notifications pass by and the
    // window dies at exactly the one under test.
    parent_.onNote = [&](const Note& n) {
      if (n.from == h && n.code == c.code) DestroyWindow(h);
    };
    SetFocus(h);
    // The same input serves each case: Down changes the selection of a list or combo box, and the
    // typed text changes an edit field. Input left over after the destruction must do no harm
    // either.
    testkit::Key(VK_DOWN);
    testkit::TypeText("xy");
    testkit::Pump();
    EXPECT_FALSE(IsWindow(h)) << c.cls << " " << c.code;
    // The handler refers to h, which ends with this pass, so it is taken out before the next
    // window is made.
    parent_.onNote = nullptr;
  }
}

TEST_F(ListBoxTest, DestroyedListGivesTheFailureValue) {
  HWND lb = Make("LISTBOX", 0, 26);
  Add(lb, "x");
  DestroyWindow(lb);
  // The answer is 0 and not LB_ERR: no list is left to reply, so the value is that of SendMessage
  // for a dead handle.
  EXPECT_EQ(S(lb, LB_GETCOUNT), 0);
  EXPECT_EQ(S(lb, LB_ADDSTRING, 0, LPARAM("y")), 0);
  EXPECT_FALSE(IsWindow(lb));
}

TEST_F(ListBoxTest, MultiColumnListFlowsDownThenAcrossAndScrollsByColumns) {
  HWND lb = Make("LISTBOX", WS_BORDER | WS_HSCROLL | LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 30, 10, 10,
                 200, 100);
  ASSERT_NE(lb, 0);
  S(lb, LB_SETCOLUMNWIDTH, 60);
  char name[16];
  for (int i = 0; i < 20; ++i) {
    snprintf(name, sizeof name, "Item %02d", i);
    Add(lb, name);
  }
  RECT first{}, r{}, client{};
  GetClientRect(lb, &client);
  ASSERT_EQ(S(lb, LB_GETITEMRECT, 0, LPARAM(&first)), LB_OKAY);
  // rows is how many whole items fit in a column. Item i sits in column i / rows and line i %
  // rows, and the expectations below follow from that whatever the font height is.
  const int h = first.bottom - first.top, rows = client.bottom / h;
  ASSERT_GE(rows, 2);
  // Item rows+1 is the second of the second column.
  ASSERT_EQ(S(lb, LB_GETITEMRECT, WPARAM(rows + 1), LPARAM(&r)), LB_OKAY);
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(r.top, h);
  EXPECT_EQ(first.right, 60) << "a column is as wide as it was set";

  // A click in the third column, first row, selects the item there.
  POINT p = At(lb, 130, h / 2);
  testkit::Click(p.x, p.y);
  testkit::Pump();
  EXPECT_EQ(S(lb, LB_GETCURSEL), 2 * rows);
  // Right and Left go a column across, Down an item down.
  testkit::Key(VK_LEFT);
  testkit::Pump();
  EXPECT_EQ(S(lb, LB_GETCURSEL), rows);
  testkit::Key(VK_DOWN);
  testkit::Pump();
  EXPECT_EQ(S(lb, LB_GETCURSEL), rows + 1);
  testkit::Key(VK_RIGHT);
  testkit::Pump();
  EXPECT_EQ(S(lb, LB_GETCURSEL), 2 * rows + 1);

  // End scrolls whole columns into sight: the top is a column's first item
  // and the last item shows.
  testkit::Key(VK_END);
  testkit::Pump();
  EXPECT_EQ(S(lb, LB_GETCURSEL), 19);
  int top = int(S(lb, LB_GETTOPINDEX));
  EXPECT_GT(top, 0);
  EXPECT_EQ(top % rows, 0);
  ASSERT_EQ(S(lb, LB_GETITEMRECT, 19, LPARAM(&r)), LB_OKAY);
  EXPECT_GE(r.left, 0);
  EXPECT_LE(r.right, client.right);
  // The scroll bar counts columns; scrolling it left brings the first back.
  int lo = 0, hi = 0;
  GetScrollRange(lb, SB_HORZ, &lo, &hi);
  // Rounded up, so a partly filled last column counts. With 6 rows and a client 198 wide there are
  // 4 columns, 3 of which fit whole; the range then ends at 1, and End puts item 6 on top.
  int cols = (20 + rows - 1) / rows;
  EXPECT_EQ(hi, cols - client.right / 60);
  EXPECT_EQ(GetScrollPos(lb, SB_HORZ), top / rows);
  S(lb, WM_HSCROLL, SB_LEFT);
  EXPECT_EQ(S(lb, LB_GETTOPINDEX), 0);
  // One step right moves the top by a whole column, so item number rows comes first.
  S(lb, WM_HSCROLL, SB_LINERIGHT);
  EXPECT_EQ(S(lb, LB_GETTOPINDEX), rows);
  // Painted in columns: the second column's text is on the screen.
  UpdateWindow(lb);
  testkit::Image shot = testkit::ScreenImage();
  POINT o = At(lb, 0, 0);
  // Black pixels are counted in the top line of the leftmost column, where the text of item number
  // rows now belongs. A single one is enough, as glyph shapes depend on the font.
  int dark = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 60; ++x)
      if (shot.Rgb(o.x + x, o.y + y) == RGB(0, 0, 0)) ++dark;
  EXPECT_GT(dark, 0) << "the column now first is drawn";
}

}  // namespace
