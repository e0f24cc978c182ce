// COMBOBOX: the three kinds, the list messages relayed, notifications, keys,
// the drop-down, owner draw and limits.
#include "controls_fixture.h"
#include "platform/testkit/screen_kit.h"

using namespace ctltest;

namespace {

// Drives COMBOBOX controls by messages, keys and mouse clicks and checks the answers, the field's
// text, the notifications and the pixels on the screen. A test makes its control as a child of the
// fixture's window, acts on it through S or the testkit input calls, and pumps the queue after
// input before it looks at the result. Notifications pile up in parent_, so a test that compares
// whole lists of codes clears them between its stages.
class ComboTest : public ControlTest {
 protected:
  LRESULT S(HWND h, UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessage(h, m, w, l); }
  // CB_GETLBTEXT is given no buffer size, so an item read here must be shorter than 128
  // characters. A bad index comes back as "<err>", which no item in these tests is called.
  std::string LbText(HWND h, int i) {
    char buf[128] = {};
    if (S(h, CB_GETLBTEXT, WPARAM(i), LPARAM(buf)) == CB_ERR) return "<err>";
    return buf;
  }
};

TEST_F(ComboTest, MessagesOfEachKindAnswerAsWindowsDoes) {
  EXPECT_EQ(CB_ADDSTRING, WM_USER + 3);
  EXPECT_EQ(CB_FINDSTRINGEXACT, WM_USER + 24);
  EXPECT_EQ(CBN_SELCHANGE, 1);
  for (DWORD kind : {DWORD(CBS_SIMPLE), DWORD(CBS_DROPDOWN), DWORD(CBS_DROPDOWNLIST)}) {
    SCOPED_TRACE(kind);
    HWND cb = Make("COMBOBOX", kind | CBS_SORT | WS_VSCROLL, 60, 10, 10, 200, 150);
    ASSERT_NE(cb, 0);
    // The answer is the sorted position at that moment: pear goes to 0, apple goes before it at 0,
    // and fig lands between them at 1.
    EXPECT_EQ(S(cb, CB_ADDSTRING, 0, LPARAM("pear")), 0);
    EXPECT_EQ(S(cb, CB_ADDSTRING, 0, LPARAM("apple")), 0);
    EXPECT_EQ(S(cb, CB_ADDSTRING, 0, LPARAM("fig")), 1);
    // Inserting at -1 appends and passes over CBS_SORT: kiwi goes to 3, behind pear, and the list
    // is apple, fig, pear, kiwi.
    EXPECT_EQ(S(cb, CB_INSERTSTRING, WPARAM(-1), LPARAM("kiwi")), 3);
    EXPECT_EQ(S(cb, CB_GETCOUNT), 4);
    EXPECT_EQ(LbText(cb, 2), "pear");
    EXPECT_EQ(S(cb, CB_GETLBTEXTLEN, 2), 4);
    EXPECT_EQ(S(cb, CB_GETLBTEXTLEN, 9), CB_ERR);
    EXPECT_EQ(S(cb, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(S(cb, CB_SETCURSEL, 1), 1);
    EXPECT_EQ(Text(cb), "fig");
    // The search matches a prefix without regard to case, so "PE" finds pear at 2, and it also
    // selects the item, which the field text then shows.
    EXPECT_EQ(S(cb, CB_SELECTSTRING, WPARAM(-1), LPARAM("PE")), 2);
    EXPECT_EQ(Text(cb), "pear");
    EXPECT_EQ(S(cb, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Kiwi")), 3);
    EXPECT_EQ(S(cb, CB_FINDSTRING, WPARAM(-1), LPARAM("zz")), CB_ERR);
    EXPECT_EQ(S(cb, CB_SETITEMDATA, 0, 77), CB_OKAY);
    EXPECT_EQ(S(cb, CB_GETITEMDATA, 0), 77);
    // Deleting answers the number of items left, 4 - 1 = 3.
    EXPECT_EQ(S(cb, CB_DELETESTRING, 0), 3);
    EXPECT_EQ(S(cb, CB_DELETESTRING, 8), CB_ERR);
    // A simple combo box has no list to drop down, so the extended interface is refused.
    EXPECT_EQ(S(cb, CB_SETEXTENDEDUI, TRUE), kind == CBS_SIMPLE ? CB_ERR : CB_OKAY);
    // A drop-down list has no edit field: edit messages fail.
    EXPECT_EQ(S(cb, CB_LIMITTEXT, 4), kind == CBS_DROPDOWNLIST ? FALSE : TRUE);
    EXPECT_EQ(S(cb, CB_GETEDITSEL) == CB_ERR, kind == CBS_DROPDOWNLIST);
    S(cb, CB_RESETCONTENT);
    EXPECT_EQ(S(cb, CB_GETCOUNT), 0);
    // The next kind uses the same id and place, so this window must go first.
    DestroyWindow(cb);
  }
}

TEST_F(ComboTest, DropDownShowsAndHidesTheListWithNotifications) {
  HWND cb = Make("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 61, 10, 10, 200, 150);
  for (const char* s : {"one", "two", "three"}) S(cb, CB_ADDSTRING, 0, LPARAM(s));
  RECT r;
  GetWindowRect(cb, &r);
  EXPECT_LT(r.bottom - r.top, 60);  // only the field shows while closed
  EXPECT_FALSE(S(cb, CB_GETDROPPEDSTATE));
  S(cb, CB_SHOWDROPDOWN, TRUE);
  EXPECT_TRUE(S(cb, CB_GETDROPPEDSTATE));
  RECT dr{};
  EXPECT_EQ(S(cb, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dr)), CB_OKAY);
  EXPECT_GT(dr.bottom - dr.top, r.bottom - r.top);
  S(cb, CB_SHOWDROPDOWN, FALSE);
  EXPECT_FALSE(S(cb, CB_GETDROPPEDSTATE));
  std::vector<int> codes = parent_.codes(cb);
  // Opening and closing by message gives just these two codes, with no selection code between
  // them.
  EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP}));

  // Keys in the closed field move the selection; F4 opens the list.
  parent_.notes.clear();
  // Taking the focus is itself notified, which is why the expected list below starts with
  // CBN_SETFOCUS.
  SetFocus(cb);
  // Nothing is selected yet, so the first Down goes from -1 to item 0 and the second to item 1.
  testkit::Key(VK_DOWN);
  testkit::Pump();
  EXPECT_EQ(S(cb, CB_GETCURSEL), 0);
  testkit::Key(VK_DOWN);
  testkit::Pump();
  EXPECT_EQ(S(cb, CB_GETCURSEL), 1);
  EXPECT_EQ(LbText(cb, 1), "three");  // sorted: one, three, two
  EXPECT_EQ(Text(cb), "three");
  testkit::Key(VK_F4);
  testkit::Pump();
  EXPECT_TRUE(S(cb, CB_GETDROPPEDSTATE));
  testkit::Key(VK_RETURN);
  testkit::Pump();
  EXPECT_FALSE(S(cb, CB_GETDROPPEDSTATE));
  codes = parent_.codes(cb);
  std::vector<int> want{CBN_SETFOCUS, CBN_SELCHANGE, CBN_SELCHANGE, CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDOK};
  // The order counts too: Return closes the list before it confirms the choice, and adds no
  // CBN_SELCHANGE because the selection did not move while the list was open.
  EXPECT_EQ(codes, want);
  // A letter picks the next item starting with it.
  testkit::TypeChar('t');
  testkit::Pump();
  // The search goes on from the item after the current one: from "three" at 1 it reaches "two" at
  // 2, where a search from the top would stop at "three" again.
  EXPECT_EQ(Text(cb), "two");
}

TEST_F(ComboTest, ClickingAnItemOfTheOpenListSelectsItAndCloses) {
  HWND cb = Make("COMBOBOX", CBS_DROPDOWN | WS_VSCROLL, 62, 10, 10, 200, 150);
  for (const char* s : {"red", "green", "blue"}) S(cb, CB_ADDSTRING, 0, LPARAM(s));
  SetFocus(cb);
  S(cb, CB_SHOWDROPDOWN, TRUE);
  RECT dr{};
  S(cb, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dr));
  RECT wr;
  GetWindowRect(cb, &wr);
  int h = int(S(cb, CB_GETITEMHEIGHT, 0));
  ASSERT_GT(h, 0);
  // Counted from the bottom of the field: 2 pixels, one whole item, then half an item. With an
  // item height of 16 that is 2 + 16 + 8 = 26 pixels down. The list is unsorted, so this item is
  // "green".
  int x = wr.left + 10, y = wr.bottom + 2 + h + h / 2;  // the second item
  testkit::Click(x, y);
  testkit::Pump();
  EXPECT_EQ(S(cb, CB_GETCURSEL), 1);
  EXPECT_EQ(Text(cb), "green");
  EXPECT_FALSE(S(cb, CB_GETDROPPEDSTATE));
  std::vector<int> codes = parent_.codes(cb);
  EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_SELCHANGE), codes.end());
  EXPECT_EQ(codes.back(), CBN_SELENDOK);
}

TEST_F(ComboTest, EditFieldTypingNotifiesAndKeepsItsLimit) {
  HWND cb = Make("COMBOBOX", CBS_DROPDOWN, 63, 10, 10, 200, 150);
  S(cb, CB_LIMITTEXT, 3);
  SetFocus(cb);
  parent_.notes.clear();
  testkit::TypeText("abcd");
  testkit::Pump();
  EXPECT_EQ(Text(cb), "abc");
  std::vector<int> codes = parent_.codes(cb);
  // Three of the four characters are accepted, and each gives one update and one change; the
  // refused "d" gives neither.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITCHANGE), 3);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITUPDATE), 3);
  EXPECT_EQ(DWORD(S(cb, CB_GETEDITSEL)), DWORD(MAKELONG(3, 3)));
  S(cb, CB_SETEDITSEL, 0, MAKELONG(0, 1));
  EXPECT_EQ(DWORD(S(cb, CB_GETEDITSEL)), DWORD(MAKELONG(0, 1)));
}

TEST_F(ComboTest, OwnerDrawItemsAreDrawnByTheParentAsComboItems) {
  HWND cb = Make("COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT, 64, 10, 10, 200, 150);
  // Without CBS_HASSTRINGS the lParam is the item's data, not a string. Sorting asks the parent
  // through WM_COMPAREITEM, whose default answer orders by value, so 30, 10, 20 become 10, 20, 30.
  for (LPARAM v : {LPARAM(30), LPARAM(10), LPARAM(20)}) S(cb, CB_ADDSTRING, 0, v);
  EXPECT_EQ(S(cb, CB_GETITEMDATA, 0), 10);
  EXPECT_EQ(S(cb, CB_GETITEMDATA, 2), 30);
  S(cb, CB_SETCURSEL, 1);
  // Forgets what was drawn before, so that the checks see the painting caused by opening the list.
  parent_.draws.clear();
  S(cb, CB_SHOWDROPDOWN, TRUE);
  testkit::Pump();
  ASSERT_FALSE(parent_.draws.empty());
  bool item = false;
  for (auto& d : parent_.draws) {
    EXPECT_EQ(d.CtlType, UINT(ODT_COMBOBOX));
    EXPECT_EQ(d.CtlID, 64u);
    EXPECT_EQ(d.hwndItem, cb);
    // One draw must pair index 1 with data 20, which shows that the sorted order reaches the
    // drawing.
    if (d.itemID == 1 && d.itemData == 20) item = true;
  }
  EXPECT_TRUE(item);
}

TEST_F(ComboTest, FieldAndButtonSitInOneBlackFrame) {
  // WS_VSCROLL belongs to the drop-down list: the combo box itself shows no scroll bar.
  for (DWORD kind : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN), DWORD(CBS_DROPDOWNLIST | WS_VSCROLL),
                     DWORD(CBS_DROPDOWN | WS_VSCROLL)}) {
    HWND cb = Make("COMBOBOX", kind, 65, 10, 10, 160, 120);
    S(cb, CB_ADDSTRING, 0, LPARAM("2400"));
    S(cb, CB_SETCURSEL, 0);
    RedrawWindow(cb, nullptr, 0, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT wr;
    GetWindowRect(cb, &wr);
    // Index -1 asks for the height of the field rather than of a list item.
    int fh = int(S(cb, CB_GETITEMHEIGHT, WPARAM(-1)));
    // The button is as wide as a scroll bar, so its dividing line stands that far in from the
    // right edge.
    int bl = wr.right - GetSystemMetrics(SM_CXVSCROLL);
    int mid = wr.top + fh / 2;
    struct Px {
      int x, y, colour;
    };
    // The points are the left, top, bottom and right of the frame, the line between field and
    // button, the button's light edge just inside it, and the field's own background.
    for (Px p : {Px{wr.left, mid, COLOR_WINDOWFRAME}, Px{wr.left + 5, wr.top, COLOR_WINDOWFRAME},
                 Px{wr.left + 5, wr.top + fh - 1, COLOR_WINDOWFRAME}, Px{wr.right - 1, mid, COLOR_WINDOWFRAME},
                 Px{bl, mid, COLOR_WINDOWFRAME}, Px{bl + 1, mid, COLOR_BTNHIGHLIGHT},
                 Px{wr.left + 1, wr.top + 1, COLOR_WINDOW}})
      EXPECT_EQ(testkit::ScreenPixel(p.x, p.y), GetSysColor(p.colour)) << kind << " at " << p.x << "," << p.y;
    DestroyWindow(cb);
  }
}

}  // namespace
