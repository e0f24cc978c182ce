// The mail and fax pickers driven headless, the recipient list they read and write,
// and the drag between the mail picker's lists.
#include "dialog_fixture.h"

#include "res/addrbook.h"
#include "views/addrbookpick.h"
#include "views/addrbookwnd.h"

namespace {

using Rows = std::vector<std::string>;

// Checks the text form of a recipient list and the pickers that edit it. Items collects what
// ParseRecipientList passes to its callback. PickerTest fills a small book, and its tests queue
// OnDialog callbacks that run in turn inside RunMailPicker or RunFaxPicker. Keys reads a list box
// back as book keys, Pick selects rows and RowCentre gives mouse targets. The caller's buffer is
// compared after the picker returns, since OK rewrites it and Cancel must not.
Rows Items(const char* list) {
  Rows out;
  ParseRecipientList(
      list, [](LPCSTR item, void* u) { static_cast<Rows*>(u)->push_back(item); }, &out);
  return out;
}

TEST(RecipientListTest, ItemsAreSplitAtBlanksAndQuotedWhenTheyHoldOne) {
  // Blanks separate items, single quotes keep an item with blanks together, and an empty pair of
  // quotes yields no item.
  EXPECT_EQ(Items("  bob  'My Group' joe@example.com ''"), (Rows{"bob", "My Group", "joe@example.com"}));
  EXPECT_EQ(Items("'unclosed name"), (Rows{"unclosed name"}));
  // An item is cut at 99 characters, and the other 21 are dropped rather than passed on as a
  // second item.
  EXPECT_EQ(Items(std::string(120, 'x').c_str()), (Rows{std::string(99, 'x')}));
  char list[RECIPIENTS_SIZE] = {};
  EXPECT_TRUE(AppendRecipient(list, sizeof list, "bob"));
  EXPECT_TRUE(AppendRecipient(list, sizeof list, "My Group"));
  EXPECT_STREQ(list, "bob 'My Group'");
  EXPECT_EQ(Items(list), (Rows{"bob", "My Group"}));
  // A list is cut at the last whole item that fits below 144 characters.
  std::string big(125, 'b');
  EXPECT_TRUE(AppendRecipient(list, sizeof list, big.c_str()));
  EXPECT_EQ(std::strlen(list), 14u + 1 + 125);
  // The list holds 140 characters. A blank and "abc" would make 144, so it is refused and the list
  // stays as it was, while a blank and "ab" make 143 and fit.
  EXPECT_FALSE(AppendRecipient(list, sizeof list, "abc"));
  EXPECT_TRUE(AppendRecipient(list, sizeof list, "ab"));
  EXPECT_EQ(std::strlen(list), 143u);
}

class PickerTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Points the settings at a file on the fixture's C: drive, because the mail picker stores its
    // full names option there.
    strcpy(szIniFile, "C:\\TIVOR.INI");
    ASSERT_TRUE(InsertAddressBookEntry("alice", "Alice Archer", "0123"));
    // This entry has neither name nor fax: it sorts by its address, between Alice and Carol, and
    // the fax picker leaves it out.
    ASSERT_TRUE(InsertAddressBookEntry("bob", "", ""));
    ASSERT_TRUE(InsertAddressBookEntry("carol", "Carol Crane", "0456"));
    ASSERT_TRUE(CREATEADDRESSBOOKGROUP("My Group"));
    ASSERT_TRUE(ADDADDRESSBOOKGROUPITEM("My Group", "Alice Archer"));
  }
  void TearDown() override {
    // Null section, key and value flush the cached profile for this file, so it must happen while
    // szIniFile still names it.
    WritePrivateProfileString(nullptr, nullptr, nullptr, szIniFile);
    strcpy(szIniFile, "TIVOR.INI");
    DialogTest::TearDown();
  }
  // Each row's key, or the typed text of a row that names no entry.
  static Rows Keys(HWND d, int id) {
    Rows rows;
    HWND l = GetDlgItem(d, id);
    int n = (int)SendMessage(l, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      DWORD data = (DWORD)SendMessage(l, LB_GETITEMDATA, WPARAM(i), 0);
      // A heading row's data does not identify a node, so it is tested before the lookup. A row
      // without a node is reported as typed.
      LPADDRBOOKNODE node = IsHeadingRow(data) ? nullptr : FindAddressBookNode(data);
      rows.push_back(node ? AddressBookKey(node) : "<typed>");
    }
    return rows;
  }
  static void Pick(HWND d, int id, std::initializer_list<int> rows) {
    HWND l = GetDlgItem(d, id);
    // Index -1 clears every selected row first, so exactly the given rows end up selected.
    SendMessage(l, LB_SETSEL, FALSE, -1);
    for (int r : rows) SendMessage(l, LB_SETSEL, TRUE, r);
  }
  static POINT RowCentre(HWND d, int id, int row) {
    RECT rc{};
    HWND l = GetDlgItem(d, id);
    // The item rectangle is in the list box's client coordinates, but the mouse functions are
    // given screen positions, hence the conversion below.
    SendMessage(l, LB_GETITEMRECT, WPARAM(row), LPARAM(&rc));
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ClientToScreen(l, &pt);
    return pt;
  }
};

TEST_F(PickerTest, MovesRowsAndKeepsTypedAddresses) {
  char list[RECIPIENTS_SIZE] = "bob 'my group' joe@example.com";
  OnDialog([&](HWND d) {
    EXPECT_EQ(Keys(d, IDC_MP_BOOK), (Rows{"alice", "carol"}));
    // The group is found in spite of its lower case and shows its stored name. An address that
    // matches nothing is kept as a typed row.
    EXPECT_EQ(Keys(d, IDC_MP_SENDTO), (Rows{"bob", "My Group", "<typed>"}));
    Pick(d, IDC_MP_BOOK, {0});
    Click(d, IDC_MP_ADD);
    Pick(d, IDC_MP_SENDTO, {0});
    Click(d, IDC_MP_REMOVE);
    // Back at the end of the book list, not at its book place.
    EXPECT_EQ(Keys(d, IDC_MP_BOOK), (Rows{"carol", "bob"}));
    EXPECT_EQ(Keys(d, IDC_MP_SENDTO), (Rows{"My Group", "<typed>", "alice"}));
    CheckDlgButton(d, IDC_MP_FULLNAMES, 0);
    Click(d, IDOK);
  });
  EXPECT_EQ(RunMailPicker(hwndFrame, list), 1);
  // The text follows the row order of the send list, and Alice is written by her address rather
  // than her full name.
  EXPECT_STREQ(list, "'My Group' joe@example.com alice");
  char buf[8] = {};
  GetPrivateProfileString("Settings", "fullnames", "", buf, sizeof buf, szIniFile);
  EXPECT_STREQ(buf, "0");

  // The quoted group is known again; all and none; Cancel keeps the caller's text.
  OnDialog([&](HWND d) {
    EXPECT_FALSE(IsDlgButtonChecked(d, IDC_MP_FULLNAMES));
    EXPECT_EQ(Keys(d, IDC_MP_SENDTO), (Rows{"My Group", "<typed>", "alice"}));
    Click(d, IDC_MP_REMOVEALL);
    EXPECT_EQ(Keys(d, IDC_MP_SENDTO), Rows{});
    // Removed rows go to the end of the book list in their old order. The typed address has no
    // entry in the book, so it disappears.
    EXPECT_EQ(Keys(d, IDC_MP_BOOK), (Rows{"bob", "carol", "My Group", "alice"}));
    Click(d, IDC_MP_ADDALL);
    EXPECT_EQ(Keys(d, IDC_MP_BOOK), Rows{});
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(RunMailPicker(hwndFrame, list), 0);
  EXPECT_STREQ(list, "'My Group' joe@example.com alice");
}

TEST_F(PickerTest, ArrowKeysMoveRows) {
  char list[RECIPIENTS_SIZE] = "";
  OnDialog([&](HWND d) {
    // Row 1 of the book list is bob. The next callback sees him in the send list.
    Pick(d, IDC_MP_BOOK, {1});
    SendMessage(GetDlgItem(d, IDC_MP_BOOK), WM_KEYDOWN, VK_RIGHT, 0);
  });
  OnDialog([&](HWND d) {
    EXPECT_EQ(Keys(d, IDC_MP_SENDTO), (Rows{"bob"}));
    Click(d, IDOK);
  });
  EXPECT_EQ(RunMailPicker(hwndFrame, list), 1);
  EXPECT_STREQ(list, "bob");
}

TEST_F(PickerTest, DraggingARowOntoTheOtherListMovesIt) {
  char list[RECIPIENTS_SIZE] = "";
  OnDialog([&](HWND d) {
    // Book row 2 is Carol. The pointer first moves 30 pixels sideways and then on to the send
    // list, where the button is released.
    POINT from = RowCentre(d, IDC_MP_BOOK, 2), over = RowCentre(d, IDC_MP_SENDTO, 0);
    testkit::ButtonDown(from.x, from.y);
    testkit::MoveMouse(from.x + 30, from.y);
    testkit::MoveMouse(over.x, over.y);
    testkit::ButtonUp(over.x, over.y);
  });
  OnDialog([&](HWND d) {
    EXPECT_EQ(Keys(d, IDC_MP_SENDTO), (Rows{"carol"}));
    // Released over its own list: nothing moves.
    POINT from = RowCentre(d, IDC_MP_BOOK, 0), same = RowCentre(d, IDC_MP_BOOK, 2);
    testkit::ButtonDown(from.x, from.y);
    testkit::MoveMouse(same.x, same.y + 20);
    testkit::ButtonUp(same.x, same.y);
  });
  OnDialog([&](HWND d) {
    EXPECT_EQ(Keys(d, IDC_MP_BOOK), (Rows{"alice", "bob", "My Group"}));
    EXPECT_EQ(Keys(d, IDC_MP_SENDTO), (Rows{"carol"}));
    Click(d, IDOK);
  });
  EXPECT_EQ(RunMailPicker(hwndFrame, list), 1);
  EXPECT_STREQ(list, "carol");
}

TEST_F(PickerTest, TheFaxPickerListsEntriesWithAFaxNumber) {
  // The number passed in selects the matching row, so Carol is current when the dialog opens.
  FAXPICK pick{"", "0456"};
  OnDialog([&](HWND d) {
    HWND l = GetDlgItem(d, IDC_AB_LIST);
    ASSERT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 2);
    LPADDRBOOKNODE sel =
        FindAddressBookNode((DWORD)SendMessage(l, LB_GETITEMDATA, SendMessage(l, LB_GETCURSEL, 0, 0), 0));
    ASSERT_NE(sel, nullptr);
    EXPECT_STREQ(sel->szName, "Carol Crane");
    // Selecting a row this way sends no notification, so OK has to read the current selection
    // itself to return Alice.
    SendMessage(l, LB_SETCURSEL, 0, 0);
    Click(d, IDOK);
  });
  EXPECT_EQ(RunFaxPicker(hwndFrame, &pick), 1);
  EXPECT_STREQ(pick.szTo, "Alice Archer");
  EXPECT_STREQ(pick.szFax, "0123");
  // With an empty book there is nothing to choose, so OK is disabled and Cancel returns 0.
  ClearAddressBook();
  OnDialog([&](HWND d) {
    EXPECT_FALSE(Enabled(d, IDOK));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(RunFaxPicker(hwndFrame, &pick), 0);
}

}  // namespace
