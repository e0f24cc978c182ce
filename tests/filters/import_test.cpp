// The filters run through File > Import over hand-written folders: every stored
// message field by field, the counts, a second import, and BK1/BK2's differences.
#include "tests/filters/filters_fixture.h"

namespace {

std::string Lines(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// What the hand-written MD folder must give (folders A then B; TOP is ignored).
void ExpectMoondialFolder(const std::vector<Got>& all, WORD wReadBit) {
  ASSERT_EQ(all.size(), 5u);
  const Got* alice = FilterTest::Find(all, "alice");
  ASSERT_NE(alice, nullptr);
  EXPECT_EQ(alice->conf, "general");
  EXPECT_EQ(alice->topic, "chat");
  EXPECT_EQ(alice->number, 1234u);
  EXPECT_EQ(alice->commentTo, 1233u);
  EXPECT_EQ(alice->title, "Hello world");
  EXPECT_EQ(alice->wDate, FilterTest::Date(1994, 1, 12));
  EXPECT_EQ(alice->wTime, FilterTest::Time(10, 30));
  EXPECT_EQ(alice->text, Lines({"Hello world"}));  // the lines after the length are not text
  EXPECT_EQ(alice->wAttr & MA_READ, wReadBit);

  const Got* bob = FilterTest::Find(all, "bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->conf, "general");
  EXPECT_EQ(bob->number, 1235u);
  EXPECT_EQ(bob->commentTo, 1234u);
  EXPECT_EQ(bob->title, "Hi!!!");
  EXPECT_EQ(bob->wDate, FilterTest::Date(1994, 1, 12));
  EXPECT_EQ(bob->wTime, FilterTest::Time(10, 31));
  EXPECT_EQ(bob->text, Lines({"Hi!!!"}));

  const Got* carol = FilterTest::Find(all, "carol");
  ASSERT_NE(carol, nullptr);
  EXPECT_EQ(carol->conf, "Mail");
  EXPECT_EQ(carol->topic, "messages");
  EXPECT_EQ(carol->origNumber, 77u);
  EXPECT_TRUE(carol->wAttr & MA_LOCALNUM);
  EXPECT_EQ(carol->commentTo, 0u);
  EXPECT_EQ(carol->title, "Lunch");
  EXPECT_EQ(carol->wDate, FilterTest::Date(1994, 1, 12));
  EXPECT_EQ(carol->wTime, FilterTest::Time(10, 30));
  EXPECT_EQ(carol->text, Lines({"Date: Wed, 12 Jan 94 10:30:00 GMT", "Message-Id: <memo.77@host>",
                                "Reply-To: <carol@vab.com> (Carol Smith)", "Subject: Lunch", "", "See you at noon."}));

  // The next mail has neither Subject nor the first mail's date.
  const Got* dave = FilterTest::Find(all, "dave");
  ASSERT_NE(dave, nullptr);
  EXPECT_EQ(dave->conf, "Mail");
  EXPECT_EQ(dave->title, "*** NO TITLE ***");
  EXPECT_EQ(dave->wDate, FilterTest::Date(1994, 1, 13));
  EXPECT_EQ(dave->wTime, FilterTest::Time(11, 0));
  EXPECT_NE(dave->origNumber, 77u);
  EXPECT_NE(dave->number, carol->number);
  EXPECT_EQ(dave->text, Lines({"Date: 13 Jan 94 11:00", "", "No subject here."}));

  // CR line ends, a 200-character line split at 140, a last line without a line end;
  // the author is the user in other letters.
  const Got* me = FilterTest::Find(all, "Me");
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->number, 1300u);
  EXPECT_EQ(me->title, "Title line");
  EXPECT_EQ(me->wDate, FilterTest::Date(1994, 2, 15));
  EXPECT_EQ(me->wTime, FilterTest::Time(9, 5));
  EXPECT_TRUE(me->wAttr & MA_PRIORITY);
  EXPECT_EQ(me->text, Lines({"Title line", std::string(140, 'x'), std::string(60, 'y'), "last line"}));
  EXPECT_FALSE(alice->wAttr & MA_PRIORITY);

  for (const Got& g : all) EXPECT_NE(g.topic, "top") << "a file directly in the chosen folder was read";
}

}  // namespace

TEST_F(FilterTest, MoondialImportsEveryMessageOfTheFolderTree) {
  Lay("MD", "MD");
  Import("Moondial", "C:\\MD", 0);
  // The list: the two scratchpads and the three filters, sorted by text.
  EXPECT_EQ(rows, (std::vector<std::string>{"Brackle v1 Import Filter\tBK1.CNV", "Brackle v2 Import Filter\tBK2.CNV",
                                            "Moondial v1 Import Filter\tMOOND1.CNV", "Usenet Scratchpad\tUSENET.CNV",
                                            "Vab Scratchpad\tASCII.CNV"}));
  EXPECT_EQ(defaultFolder, "C:\\MD");
  EXPECT_TRUE(markBox);
  EXPECT_TRUE(asked.empty());
  ExpectMoondialFolder(All(), 0);
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
}

TEST_F(FilterTest, TheMarkReadBoxStoresTheMessagesRead) {
  Lay("MD", "MD");
  Import("Moondial", "C:\\MD", 1);
  ExpectMoondialFolder(All(), MA_READ);
}

TEST_F(FilterTest, ASecondImportReplacesNumberedMessagesAndAddsUnnumberedMail) {
  Lay("MD", "MD");
  Import("Moondial", "C:\\MD");
  std::vector<Got> first = All();
  Import("Moondial", "C:\\MD");
  std::vector<Got> second = All();
  // Conference messages and the mail with its service number come back in place;
  // the mail without one has nothing to be known by and is stored again.
  ASSERT_EQ(second.size(), first.size() + 1);
  int daves = 0;
  for (const Got& g : second) daves += g.author == "dave";
  EXPECT_EQ(daves, 2);
  int carols = 0;
  for (const Got& g : second) carols += g.author == "carol";
  EXPECT_EQ(carols, 1);
}

TEST_F(FilterTest, Brackle1IsTheSameReaderWithItsOwnTexts) {
  Lay("MD", "BKVAB");
  Import("Brackle v1", "", -1);
  EXPECT_EQ(defaultFolder, "C:\\BKVAB");
  EXPECT_TRUE(markBox);
  ExpectMoondialFolder(All(), MA_READ);  // the box starts checked
}

TEST_F(FilterTest, Brackle2ReadsTheGatewayFolderAfterItsDialogCloses) {
  Lay("MD", "BKVAB2/Vab");
  Lay("MD/A", "BKVAB2/A");  // beside the gateway folder: not read
  Import("Brackle v2", "");
  EXPECT_EQ(defaultFolder, "C:\\BKVAB2");
  EXPECT_FALSE(markBox);
  ExpectMoondialFolder(All(), 0);
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
}

TEST_F(FilterTest, CancelInTheFilterDialogImportsNothing) {
  Lay("MD", "MD");
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [] {
    HWND d = GetActiveWindow();
    HWND list = GetDlgItem(d, IDC_IMP_LIST);
    int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char row[200] = {};
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(row));
      if (std::string(row).rfind("Moondial", 0) == 0) SendMessage(list, LB_SETCURSEL, WPARAM(i), 0);
    }
    SendMessage(d, WM_COMMAND, IDOK, 0);
    return 0;
  });
  script.Then(MSGF_DIALOGBOX, [] {
    SendMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  EXPECT_EQ(RunImport(hwndFrame), 1);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(All().empty());
}

TEST_F(FilterTest, BrowseTakesTheFolderFromTheFolderPicker) {
  Lay("MD", "ELSE");
  strcpy(szStandInFolder, "C:\\ELSE");
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [] {
    HWND d = GetActiveWindow();
    HWND list = GetDlgItem(d, IDC_IMP_LIST);
    int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char row[200] = {};
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(row));
      if (std::string(row).rfind("Moondial", 0) == 0) SendMessage(list, LB_SETCURSEL, WPARAM(i), 0);
    }
    SendMessage(d, WM_COMMAND, IDOK, 0);
    return 0;
  });
  script.Then(MSGF_DIALOGBOX, [] {
    HWND d = GetActiveWindow();
    SendMessage(d, WM_COMMAND, IDC_IMP_BROWSE, 0);
    EXPECT_EQ(Text(GetDlgItem(d, IDC_IMP_FOLDER)), "C:\\ELSE");
    SendMessage(d, WM_COMMAND, IDOK, 0);
    return 0;
  });
  EXPECT_EQ(RunImport(hwndFrame), 1);
  EXPECT_EQ(All().size(), 5u);
}
