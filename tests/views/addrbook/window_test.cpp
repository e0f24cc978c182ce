// The Address Book window and its entry, group and Add To Group dialogs, driven
// headless; after each step the rows and the saved file are checked.
#include "dialog_fixture.h"

#include <filesystem>

#include "platform/testkit/screen_kit.h"
#include "shell/controls/tabbar.h"

#include "res/addrbook.h"
#include "views/addrbookui.h"
#include "views/addrbookwnd.h"

namespace {

using Rows = std::vector<std::string>;

// Drives the Address Book window and its dialogs and compares the rows, the selection and the
// stored book after each step. Book fills the address book, Open shows the window, and Select and
// Command act on it as a user would; WindowRows and SelectedName turn the list back into names. A
// command that opens a dialog works it before it returns, so its OnDialog handlers must be queued
// first. The last tests look at the layout and at the pixels on the screen.
class WindowTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    abHost = ADDRBOOKHOST{};
    // mailed is static and outlives each test, so it is emptied here. It has to be static because
    // the hook below captures nothing.
    mailed.clear();
    abHost.lpfnOpenMail = [](LPCSTR to) { mailed.push_back(to); };
  }
  void TearDown() override {
    // The window is closed and its messages are handled while the host hooks are still set; only
    // then are they cleared.
    if (hwndAddrBook && IsWindow(hwndAddrBook)) SendMessage(hwndAddrBook, WM_CLOSE, 0, 0);
    testkit::Pump();
    abHost = ADDRBOOKHOST{};
    DialogTest::TearDown();
  }
  static void Book() {
    ASSERT_TRUE(InsertAddressBookEntry("alice", "Alice Archer", "0123"));
    ASSERT_TRUE(InsertAddressBookEntry("bob", "bob brown", ""));
    ASSERT_TRUE(InsertAddressBookEntry("carol", "Carol Crane", ""));
    // The group is made last, which is why the window opens with it selected.
    ASSERT_TRUE(CREATEADDRESSBOOKGROUP("My Group"));
    ASSERT_TRUE(ADDADDRESSBOOKGROUPITEM("My Group", "Alice Archer"));
    ASSERT_TRUE(ADDADDRESSBOOKGROUPITEM("My Group", "Carol Crane"));
    // The inserts are not to count as unsaved changes, so that the tests can see from the flag
    // what the window itself does.
    fAddrBookDirty = FALSE;
  }
  HWND Open() {
    HWND h = OpenAddressBookWindow(hwndMDIClient);
    // Handles the messages left over from opening, so that the caller sees the finished window.
    testkit::Pump();
    return h;
  }
  // "-A-" for a heading, the node's name for a node ("<stale>" when it is gone).
  static Rows WindowRows(HWND h) {
    Rows rows;
    HWND list = GetDlgItem(h, IDC_AB_LIST);
    int n = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      // The item data is either the letter of a heading or the id of a node. Looking the node up
      // by its id makes a deleted one show up as null instead of a dangling pointer.
      DWORD d = (DWORD)SendMessage(list, LB_GETITEMDATA, WPARAM(i), 0);
      if (IsHeadingRow(d)) {
        rows.push_back(std::string("-") + char(d) + "-");
      } else {
        LPADDRBOOKNODE node = FindAddressBookNode(d);
        rows.push_back(node ? node->szName : "<stale>");
      }
    }
    return rows;
  }
  static std::string SelectedName(HWND h) {
    HWND list = GetDlgItem(h, IDC_AB_LIST);
    LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
    // No selection and a heading give different answers; a row whose node is gone also reads as
    // "<heading>".
    if (sel == LB_ERR) return "<none>";
    DWORD d = (DWORD)SendMessage(list, LB_GETITEMDATA, WPARAM(sel), 0);
    LPADDRBOOKNODE node = IsHeadingRow(d) ? nullptr : FindAddressBookNode(d);
    return node ? node->szName : "<heading>";
  }
  static void Select(HWND h, const std::string& name) {
    Rows rows = WindowRows(h);
    // Names are compared exactly and the first match is taken. A missing name is reported as a
    // failure and leaves the selection alone.
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == name) {
        SelectRow(h, IDC_AB_LIST, (int)i);
        return;
      }
    ADD_FAILURE() << "no row " << name;
  }
  static void Command(HWND h, int id) {
    // The message looks like a click on the button. SendMessage does not return before the window
    // has handled it, and with it any dialog it opens.
    SendMessage(h, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(h, id), BN_CLICKED));
    testkit::Pump();
  }
  static void Entry(HWND d, const char* full, const char* address, const char* fax) {
    SetText(d, IDC_ABE_FULLNAME, full);
    SetText(d, IDC_ABE_ADDRESS, address);
    SetText(d, IDC_ABE_FAX, fax);
  }
  static inline std::vector<std::string> mailed;
};

TEST_F(WindowTest, RowsHaveLetterHeadingsAndAnEmptyBookDisablesTheNodeButtons) {
  HWND h = Open();
  ASSERT_NE(h, 0);
  EXPECT_TRUE(WindowRows(h).empty());
  // With no rows there is no node to act on, so each button that needs one is disabled.
  for (int id : {IDC_AB_MAIL, IDC_AB_RESUME, IDC_AB_EDIT, IDC_AB_REMOVE}) EXPECT_FALSE(Enabled(h, id)) << id;
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
  // The global handle must be cleared on closing, or the next Open would try to reuse a dead
  // window.
  EXPECT_EQ(hwndAddrBook, 0);

  Book();
  h = Open();
  // Names are sorted and grouped without regard to case: "bob brown" stands under "-B-".
  EXPECT_EQ(WindowRows(h), (Rows{"-A-", "Alice Archer", "-B-", "bob brown", "-C-", "Carol Crane", "-M-", "My Group"}));
  EXPECT_EQ(SelectedName(h), "My Group");  // the node made last
  EXPECT_TRUE(Enabled(h, IDC_AB_EDIT));
  EXPECT_EQ(OpenAddressBookWindow(hwndMDIClient), h);  // the open window is reused
  // Row 2 is the heading "-B-".
  SelectRow(h, IDC_AB_LIST, 2);                        // a heading counts as no selection
  EXPECT_FALSE(Enabled(h, IDC_AB_MAIL));
  Select(h, "My Group");
  Command(h, IDC_AB_MAIL);
  Select(h, "bob brown");
  Command(h, IDC_AB_MAIL);
  // An entry is mailed by its address, "bob" and not "bob brown", while a group goes by its name
  // in quotes.
  EXPECT_EQ(mailed, (std::vector<std::string>{"'My Group'", "bob"}));
}

TEST_F(WindowTest, AddAndEditKeepHeadingsAndRefuseDuplicateNames) {
  Book();
  HWND h = Open();
  // OK stays disabled on the empty form and is enabled once the fields are filled.
  OnDialog([&](HWND d) {
    EXPECT_FALSE(Enabled(d, IDOK));
    Entry(d, "dave dunn", "dave", "555");
    EXPECT_TRUE(Enabled(d, IDOK));
    Click(d, IDOK);
  });
  Command(h, IDC_AB_ADD);
  EXPECT_EQ(WindowRows(h), (Rows{"-A-", "Alice Archer", "-B-", "bob brown", "-C-", "Carol Crane", "-D-", "dave dunn",
                                 "-M-", "My Group"}));
  EXPECT_EQ(SelectedName(h), "dave dunn");
  EXPECT_FALSE(fAddrBookDirty);  // saved at the dialog's OK
  EXPECT_TRUE(Exists(BookPath()));

  // Same initial: the row stays where it was.
  Select(h, "Carol Crane");
  OnDialog([&](HWND d) {
    EXPECT_EQ(ItemText(d, IDC_ABE_ADDRESS), "carol");
    SetText(d, IDC_ABE_FULLNAME, "Cyd Crane");
    Click(d, IDOK);
  });
  Command(h, IDC_AB_EDIT);
  // Row 5 is the place of Carol Crane, after three headings and two names.
  EXPECT_EQ(WindowRows(h)[5], "Cyd Crane");
  // Another initial: under the new heading; a name already taken is refused first.
  Select(h, "Cyd Crane");
  OnDialog([&](HWND d) {
    boxes.clear();
    // The name differs from the existing entry only in case and is still refused: one box, and the
    // dialog stays open for another name.
    SetText(d, IDC_ABE_FULLNAME, "ALICE ARCHER");
    Click(d, IDOK);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(IsWindow(d));
    SetText(d, IDC_ABE_FULLNAME, "Zoe Crane");
    Click(d, IDOK);
  });
  Command(h, IDC_AB_EDIT);
  // Cyd Crane was the only name under C, so the heading "-C-" goes with her and "-Z-" appears.
  EXPECT_EQ(WindowRows(h), (Rows{"-A-", "Alice Archer", "-B-", "bob brown", "-D-", "dave dunn", "-M-", "My Group",
                                 "-Z-", "Zoe Crane"}));
  EXPECT_EQ(SelectedName(h), "Zoe Crane");
  // The tab follows the new initial: 'Z' - 'A' is 25.
  EXPECT_EQ(nAddrBookTab, 25);
  // The group follows its member's new name when saved and read back.
  Reload();
  // The group line names the renamed member, so the membership was saved with her new name and not
  // as a copy of the old one.
  EXPECT_EQ(Dump()[3], "g:My Group=Alice Archer,Zoe Crane");
}

TEST_F(WindowTest, GroupDialogBuildsRenamesAndEmptiesGroups) {
  Book();
  HWND h = Open();
  // A new group from two entries picked in Add To Group.
  OnDialog([&](HWND d) {
    SetText(d, IDC_ABG_NAME, "Team");
    EXPECT_FALSE(Enabled(d, IDOK));  // no members yet
    Click(d, IDC_AB_ADD);
  });
  OnDialog([&](HWND d) {
    EXPECT_EQ(ListRows(d, IDC_AB_LIST), (Rows{"Alice Archer", "bob brown", "Carol Crane"}));
    EXPECT_FALSE(Enabled(d, IDOK));
    HWND l = GetDlgItem(d, IDC_AB_LIST);
    // LB_SETSEL selects without notifying the parent, so LBN_SELCHANGE is sent by hand below; the
    // OK button depends on it.
    SendMessage(l, LB_SETSEL, TRUE, 1);
    SendMessage(l, LB_SETSEL, TRUE, 2);
    SendMessage(d, WM_COMMAND, IDC_AB_LIST, MAKELPARAM(l, LBN_SELCHANGE));
    EXPECT_TRUE(Enabled(d, IDOK));
    Click(d, IDOK);
  });
  OnDialog([&](HWND d) {
    EXPECT_EQ(ListRows(d, IDC_AB_LIST), (Rows{"bob brown", "Carol Crane"}));
    EXPECT_TRUE(Enabled(d, IDOK));
    Click(d, IDOK);
  });
  Command(h, IDC_AB_GROUP);
  // With a null second argument the call is used only for its result, the number of members.
  EXPECT_EQ(GETADDRESSBOOKGROUP("Team", nullptr), 2);
  EXPECT_EQ(SelectedName(h), "Team");

  // Renaming makes a group of the new name and leaves the old one.
  Select(h, "My Group");
  OnDialog([&](HWND d) {
    EXPECT_EQ(ListRows(d, IDC_AB_LIST), (Rows{"Alice Archer", "Carol Crane"}));
    SetText(d, IDC_ABG_NAME, "Others");
    Click(d, IDOK);
  });
  Command(h, IDC_AB_EDIT);
  // Both names now have two members, so the rename copied the members instead of moving them.
  EXPECT_EQ(GETADDRESSBOOKGROUP("My Group", nullptr), 2);
  EXPECT_EQ(GETADDRESSBOOKGROUP("Others", nullptr), 2);

  // Editing a group under its own name replaces it after the question.
  Select(h, "Team");
  OnDialog([&](HWND d) {
    SelectRow(d, IDC_AB_LIST, 0);
    Click(d, IDC_ABG_DELETE);
    boxes.clear();
    // The answer is set before the click, because the question comes up and is answered while OK
    // is being handled.
    boxAnswer = IDYES;
    Click(d, IDOK);
    EXPECT_EQ(boxes.size(), 1u);
  });
  Command(h, IDC_AB_EDIT);
  // Team had bob brown and Carol Crane; row 0 was deleted, so one member is left.
  EXPECT_EQ(GETADDRESSBOOKGROUP("Team", nullptr), 1);
  EXPECT_EQ(SelectedName(h), "Team");
  // Replacing the group must not leave a row that points at the old node.
  for (const auto& r : WindowRows(h)) EXPECT_NE(r, "<stale>");

  // Clearing every member asks whether to delete the group; No keeps the dialog.
  Select(h, "Team");
  OnDialog([&](HWND d) {
    SelectRow(d, IDC_AB_LIST, 0);
    Click(d, IDC_ABG_DELETE);
    // With the last member gone there is nothing to delete.
    EXPECT_FALSE(Enabled(d, IDC_ABG_DELETE));
    boxes.clear();
    boxAnswer = IDNO;
    // WM_COMMAND is sent straight to the dialog, so the question comes up whether or not the OK
    // button is enabled.
    SendMessage(d, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Delete address book group 'Team' ?");
    EXPECT_TRUE(IsWindow(d));
    // The dialog is still open after the No, so the same command with Yes now deletes the group
    // and closes it.
    boxAnswer = IDYES;
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  Command(h, IDC_AB_EDIT);
  EXPECT_FALSE(IsAddressBookGroup("Team"));
  for (const auto& r : WindowRows(h)) EXPECT_NE(r, "<stale>");
}

TEST_F(WindowTest, RemoveAsksAndSelectsTheNodeThatFollowed) {
  Book();
  HWND h = Open();
  Select(h, "bob brown");
  boxAnswer = IDNO;
  Command(h, IDC_AB_REMOVE);
  // After the No all eight rows are still there, four headings and four names.
  EXPECT_EQ(WindowRows(h).size(), 8u);
  boxAnswer = IDYES;
  boxes.clear();
  // The Delete key in the list is Remove.
  SendMessage(GetDlgItem(h, IDC_AB_LIST), WM_KEYDOWN, VK_DELETE, 0);
  testkit::Pump();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Remove 'bob brown' from address book ?");
  // The heading "-B-" goes together with its only name.
  EXPECT_EQ(WindowRows(h), (Rows{"-A-", "Alice Archer", "-C-", "Carol Crane", "-M-", "My Group"}));
  // The selection moves to the next node and passes over the heading "-C-" between them.
  EXPECT_EQ(SelectedName(h), "Carol Crane");
  EXPECT_FALSE(FindEntryByFullName("bob brown", nullptr));
}

TEST_F(WindowTest, ChangesFromAnAddOnLeaveNoStaleRows) {
  Book();
  HWND h = Open();
  Select(h, "Carol Crane");
  // A null record deletes the named entry or group. The window is open all the while and has to
  // follow changes it did not start.
  EXPECT_TRUE(SETADDRESSBOOK("Alice Archer", nullptr));  // an add-on deletes a member
  // Eve has no entry yet. Adding her to the group creates one, which outlives the group deleted in
  // the next step.
  EXPECT_TRUE(ADDADDRESSBOOKGROUPITEM("My Group", "Eve"));
  EXPECT_TRUE(SETADDRESSBOOK("My Group", nullptr));
  EXPECT_EQ(WindowRows(h), (Rows{"-B-", "bob brown", "-C-", "Carol Crane", "-E-", "Eve"}));
  EXPECT_EQ(SelectedName(h), "Carol Crane");
  // UpdateWindow paints at once, so a bad row would show up here and not in some later test.
  InvalidateRect(GetDlgItem(h, IDC_AB_LIST), nullptr, TRUE);
  UpdateWindow(GetDlgItem(h, IDC_AB_LIST));  // draws every row without a dangling node
}

TEST_F(WindowTest, TabsAreHeldToTheAlphabet) {
  // The tab is the first letter less 'A' in either case, so "Zed" gives 25. A digit, a quote, an
  // accented letter or an empty name falls back to tab 0.
  struct Case {
    const char* name;
    int tab;
  } cases[] = {{"alice", 0}, {"Zed", 25}, {"1st", 0}, {"_x", 0}, {"'quoted'", 0}, {"\xE9t\xE9", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(AddressBookTabIndex(c.name), c.tab) << c.name;
  ASSERT_TRUE(InsertAddressBookEntry("n", "1st Number", ""));
  Book();
  HWND h = Open();
  // The heading keeps the real first character, though such a name shares tab 0 with the letter A.
  EXPECT_EQ(WindowRows(h)[0], "-1-");
  // Letter 2 is C. Letter 24, Y, has no name and returns FALSE, as do the values outside 0 to 25.
  EXPECT_TRUE(AddressBookSelectLetter(h, 2));
  EXPECT_EQ(SelectedName(h), "Carol Crane");
  EXPECT_FALSE(AddressBookSelectLetter(h, 24));
  EXPECT_FALSE(AddressBookSelectLetter(h, 26));
  EXPECT_FALSE(AddressBookSelectLetter(h, -1));
}

TEST_F(WindowTest, OfferingAnAuthorAddsOrEditsItsEntry) {
  Book();
  OnDialog([&](HWND d) {
    EXPECT_EQ(ItemText(d, IDC_ABE_ADDRESS), "frank");
    Click(d, IDCANCEL);
  });
  // An unknown author is entered before the dialog opens, so Cancel drops only the edits and not
  // the entry.
  EXPECT_TRUE(OfferAddressBookEntry(hwndFrame, "frank"));
  ADDRBOOKENTRY r;
  EXPECT_TRUE(GETADDRESSBOOK("frank", &r));  // kept though cancelled
  boxAnswer = IDNO;
  // "ALICE" matches the entry "alice" in any case. For a known author a question comes first, and
  // No returns FALSE without opening the dialog.
  EXPECT_FALSE(OfferAddressBookEntry(hwndFrame, "ALICE"));
  boxAnswer = IDYES;
  OnDialog([&](HWND d) {
    EXPECT_EQ(ItemText(d, IDC_ABE_FULLNAME), "Alice Archer");
    SetText(d, IDC_ABE_FAX, "999");
    Click(d, IDOK);
  });
  EXPECT_TRUE(OfferAddressBookEntry(hwndFrame, "ALICE"));
  // The record is read again to see the fax number that was stored by the dialog's OK.
  ASSERT_TRUE(GETADDRESSBOOK("alice", &r));
  EXPECT_STREQ(r.szFax, "999");
}

}  // namespace

namespace {

TEST_F(WindowTest, TheWindowKeepsItsPlaceAndItsControlsFollowItsSize) {
  Book();
  HWND h = Open();
  // Screen coordinates will do, as the window itself stays in place between the two measurements.
  auto rectOf = [&](int id) {
    RECT rc;
    GetWindowRect(GetDlgItem(h, id), &rc);
    return rc;
  };
  RECT list = rectOf(IDC_AB_LIST), close = rectOf(IDCANCEL);
  // The low word is the change in width and the high word the change in height. The list grows by
  // both, while the Close button moves 30 to the right and stays at its height.
  SendMessage(h, WM_TVDMMOVECONTROLS, 0, MAKELPARAM(30, 20));
  RECT list2 = rectOf(IDC_AB_LIST), close2 = rectOf(IDCANCEL);
  EXPECT_EQ(list2.right - list2.left, list.right - list.left + 30);
  EXPECT_EQ(list2.bottom - list2.top, list.bottom - list.top + 20);
  EXPECT_EQ(close2.left, close.left + 30);
  EXPECT_EQ(close2.top, close.top);
  MoveWindow(h, 17, 23, 520, 360, TRUE);
  testkit::Pump();
  // Closing is what stores the place in wpAddrBookWnd; the next Open has to use it.
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_EQ(wpAddrBookWnd.x, 17);
  EXPECT_EQ(wpAddrBookWnd.cx, 520);
  h = Open();
  RECT rc;
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc.right - rc.left, 520);
  EXPECT_EQ(rc.bottom - rc.top, 360);
}

}  // namespace

namespace {

// The window as the user sees it, with the A-Z tabs behind the list; the tab of the
// selected name is the current one, and a click on a tab selects its first name.
TEST_F(WindowTest, PictureWithTheTabsAndTabClicks) {
  // The class must be registered before the window opens, or its tab bar control could not be
  // created from it.
  ASSERT_TRUE(RegisterTabBarClass(hInst));
  Book();
  HWND h = Open();
  ASSERT_NE(h, 0);
  HWND tabs = GetDlgItem(h, IDC_AB_TABBAR);
  ASSERT_NE(tabs, 0);
  // My Group is selected on opening, so the tab is that of M, 12.
  EXPECT_EQ(SendMessage(tabs, TABM_GETCURSEL, 0, 0), 'M' - 'A');
  Select(h, "bob brown");
  EXPECT_EQ(SendMessage(tabs, TABM_GETCURSEL, 0, 0), 1);
  struct Case {
    int tab;
    const char* selected;  // nothing under the tab: the selection and the tab stay
    // Tab 25 has no names: Carol Crane stays selected and the tab bar goes back from 25 to 2.
    int after;
  } cases[] = {{2, "Carol Crane", 2}, {25, "Carol Crane", 2}, {0, "Alice Archer", 0}};
  for (const Case& c : cases) {
    // Setting the tab and then sending TABN_SELCHANGE together stand for a click.
    SendMessage(tabs, TABM_SETCURSEL, WPARAM(c.tab), 0);
    SendMessage(h, WM_COMMAND, IDC_AB_TABBAR, MAKELPARAM(tabs, TABN_SELCHANGE));
    EXPECT_EQ(SelectedName(h), c.selected) << c.tab;
    EXPECT_EQ(SendMessage(tabs, TABM_GETCURSEL, 0, 0), c.after) << c.tab;
  }
  // A fixed place and size, so that the picture has the same dimensions in each run.
  MoveWindow(h, 0, 0, 460, 330, TRUE);
  testkit::Pump();
  RECT rc;
  GetWindowRect(h, &rc);
  testkit::Image all = testkit::ScreenImage(), now;
  now.width = rc.right - rc.left;
  now.height = rc.bottom - rc.top;
  // Copies the window's part out of the whole screen, row by row from the top; right and bottom
  // lie just outside.
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) now.px.push_back(all.At(x, y));
  std::string dir = std::string(TIVOR_TEST_BINARY_DIR) + "/snapshots";
  std::filesystem::create_directories(dir);
  std::string built = dir + "/addrbookwnd.png";
  // Saved before the golden picture is looked for, so there is a file to look at even when the
  // test is skipped or fails.
  ASSERT_TRUE(testkit::SavePng(built, now));
  std::string golden = std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/views/addrbook/golden/addrbookwnd.png";
  if (!std::filesystem::exists(golden)) GTEST_SKIP() << "no golden picture yet: " << built;
  testkit::Image want;
  ASSERT_TRUE(testkit::LoadPng(golden, want));
  testkit::ImageDiff d = testkit::Compare(want, now);
  // No pixel may differ; the message gives the first one that does and the path of the new
  // picture.
  EXPECT_EQ(d.count, 0) << "first difference at " << d.first.x << "," << d.first.y << "; see " << built;
}

}  // namespace

namespace {

// Black pixels on the screen inside a window: the tab bar's outlines and letters.
int DarkPixels(HWND w) {
  RECT rc;
  GetWindowRect(w, &rc);
  // The pixels are read from the screen and not from the control, so a tab bar that is covered or
  // not repainted counts as missing.
  testkit::Image all = testkit::ScreenImage();
  int n = 0;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x)
      if (all.Rgb(x, y) == RGB(0, 0, 0)) ++n;
  return n;
}

TEST_F(WindowTest, TheTabsShowAgainAfterTheEntryDialogCloses) {
  ASSERT_TRUE(RegisterTabBarClass(hInst));
  Book();
  HWND h = Open();
  ASSERT_NE(h, 0);
  MoveWindow(h, 0, 0, 460, 330, TRUE);
  testkit::Pump();
  HWND tabs = GetDlgItem(h, IDC_AB_TABBAR);
  ASSERT_NE(tabs, 0);
  int before = DarkPixels(tabs);
  // A baseline near zero would make the comparison at the end mean nothing.
  ASSERT_GT(before, 100);
  OnDialog([&](HWND d) {
    Entry(d, "Ann Smith", "ann", "555");
    Click(d, IDOK);
  });
  Command(h, IDC_AB_ADD);
  testkit::Pump();
  EXPECT_TRUE(IsWindowVisible(tabs));
  // The new entry Ann Smith is selected after OK, so the current tab has moved from M to A.
  EXPECT_EQ(SendMessage(tabs, TABM_GETCURSEL, 0, 0), 0);
  // Half the earlier count is enough, as another tab is current now and the drawing need not match
  // pixel for pixel.
  EXPECT_GT(DarkPixels(tabs), before / 2)
      << "the tab bar is drawn; see " << testkit::SaveScreenSnapshot("addrbooktabs");
}

}  // namespace
