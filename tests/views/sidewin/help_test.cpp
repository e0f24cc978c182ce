// The Help Contents dialog and the help window over fixture topic lists and texts:
// what each request queues and what the connect script then asks of the service.
#include "sidewin_fixture.h"

#include "res/sidewin.h"
#include "views/servicehelpwnd.h"

namespace {

// Where a dialog opens, its handler is registered with OnDialog before the command runs, and the
// replies to message boxes wait in answers. Afterwards the tests compare the boxes shown, the
// queued records and the script built from them.
class HelpTest : public SideWinTest {
 protected:
  // Puts three filler lines before the topics, because the first three lines of a downloaded list
  // are not taken as topics. The file waits as vabhelp.dat until LoadHelpList, or the dialog's own
  // load, merges it into helplist.dat.
  void Downloaded(const std::string& lines) { PutFolder("VABHELP", "vabhelp.dat", "h1\r\nh2\r\nh3\r\n" + lines); }
  int Run() { return HelpContentsCommand(hwndFrame); }
};

TEST_F(HelpTest, WithoutATopicListTheDownloadIsOfferedOnceAndTheDialogCloses) {
  // One answer serves both runs: the first asks and queues the request, the second finds it queued
  // and only says so.
  answers = {IDYES};
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(Types(), std::vector<int>{OBJ_GETHELPLIST});
  EXPECT_EQ(BoxTexts().back(), "Vab help list not available. Download it next time you connect to Vab ?");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(BoxTexts().back(), "Vab help list not available, but it has been marked for downloading from Vab");
  EXPECT_EQ(Types().size(), 1u);
  EXPECT_NE(Script().find("run listhelpfiles"), std::string::npos);
}

TEST_F(HelpTest, TopicFieldSearchesAndViewQueuesTheListedTopic) {
  // The list is out of order and holds a ruler line. The dialog must sort the topics, drop the
  // ruler and take only the first word of each line as the topic, which gives files, finding,
  // mail.
  Downloaded("mail   How to send mail\r\n=====\r\nfiles  Files\r\nfinding  Searching\r\n");
  std::vector<std::string> rows;
  std::string status, selected;
  OnDialog([&](HWND d) {
    for (int i = 0; i < Rows(d, IDC_SW_LIST); ++i)
      rows.push_back(reinterpret_cast<LPHELPNODE>(RowData(d, IDC_SW_LIST, i))->rec.szTopic);
    status = ItemText(d, IDC_SW_STATUS);
    // Both "files" and "finding" begin with "fi", and the first in sorted order is selected. A
    // text that begins no topic, such as "zzz" below, leaves the selection where it was.
    SetDlgItemText(d, IDC_SW_EDIT, "fi");
    int row = int(SendMessage(GetDlgItem(d, IDC_SW_LIST), LB_GETCURSEL, 0, 0));
    selected = reinterpret_cast<LPHELPNODE>(RowData(d, IDC_SW_LIST, row))->rec.szTopic;
    SetDlgItemText(d, IDC_SW_EDIT, "zzz");
    EXPECT_EQ(SendMessage(GetDlgItem(d, IDC_SW_LIST), LB_GETCURSEL, 0, 0), row);
    // Another case than the list's: the request still names the listed topic.
    SetDlgItemText(d, IDC_SW_EDIT, "MAIL");
    // The first View asks, queues the request and leaves the dialog open. The second finds the
    // request queued and shows a notice, so a single answer is enough and a single record is
    // expected.
    answers = {IDYES};
    Click(d, IDOK);
    EXPECT_TRUE(IsWindow(d));
    Click(d, IDOK);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(rows, (std::vector<std::string>{"files", "finding", "mail"}));
  // With position 0, rfind can match only at the very start, so this tests the prefix and leaves
  // the time itself open.
  EXPECT_EQ(status.rfind("Last updated: ", 0), 0u) << status;
  EXPECT_EQ(selected, "files");
  // A successful merge removes the downloaded file.
  EXPECT_FALSE(Exists(Folder("VABHELP", "vabhelp.dat")));
  auto objs = Objects();
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0][0], OBJ_GETHELP);
  EXPECT_STREQ(As<HELPOBJ>(objs[0]).szTopic, "mail");
  auto texts = BoxTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "Help for 'mail' not available. Download it next time you connect to Vab ?");
  EXPECT_EQ(texts.back(), "Help for 'mail' not available, but it has been marked for downloading from Vab");
  // The requested topic has its text's name now, and the list on disk keeps it.
  char base[13];
  ASSERT_TRUE(HelpTopicFileName("mail", base));
  EXPECT_NE(Slurp(Folder("VABHELP", "helplist.dat")).find(base), std::string::npos);
  std::string s = Script();
  EXPECT_NE(s.find("file help mail"), std::string::npos) << s;
}

TEST_F(HelpTest, ViewShowsAHeldTextWithCrLfAndUpdateInTheWindowAsksOnce) {
  Downloaded("mail   How to send mail\r\n");
  // The list must be loaded before HelpTopicFileName can name the topic's file, and the text has
  // to lie under that name before the dialog looks for it.
  ASSERT_TRUE(LoadHelpList());
  char base[13];
  ASSERT_TRUE(HelpTopicFileName("mail", base));
  // HelpTopicFileName gives the name without an extension. The text has bare line feeds, which a
  // multiline edit control does not break at, so the window must show them as CR LF.
  PutFolder("VABHELP", std::string(base) + ".hlp", "Line one\nLine two\n");
  OnDialog([&](HWND d) {
    SetDlgItemText(d, IDC_SW_EDIT, "mail");
    Click(d, IDOK);
  });
  EXPECT_EQ(Run(), 0);
  testkit::Pump();
  ASSERT_NE(hwndVabHelp, 0);
  EXPECT_EQ(ItemText(hwndVabHelp, IDC_SW_TITLE), "mail");
  EXPECT_EQ(ItemText(hwndVabHelp, IDC_SW_EDIT), "Line one\r\nLine two\r\n");
  // Viewing a text that is already held must not queue a request.
  EXPECT_TRUE(Objects().empty());
  answers = {IDYES};
  Command(hwndVabHelp, IDC_SW_UPDATE);
  Command(hwndVabHelp, IDC_SW_UPDATE);
  ASSERT_EQ(Types(), std::vector<int>{OBJ_GETHELP});
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Update help for 'mail' ?", "Help for 'mail' already marked for updating"}));
  ExpectGolden(hwndVabHelp, "help_window");
  SendMessage(hwndVabHelp, WM_CLOSE, 0, 0);
  testkit::Pump();
  // The global handle has to be cleared on closing, or it would go on naming a destroyed window.
  EXPECT_EQ(hwndVabHelp, 0);
}

TEST_F(HelpTest, AMissingTextIsOfferedAgainAndUpdateQueuesTheListOnce) {
  Downloaded("mail   How to send mail\r\n");
  ASSERT_TRUE(LoadHelpList());
  char base[13];
  ASSERT_TRUE(HelpTopicFileName("mail", base));  // named, the text not yet arrived
  OnDialog([&](HWND d) {
    SetDlgItemText(d, IDC_SW_EDIT, "mail");
    // No to the download leaves the queue without an OBJ_GETHELP record, so the list request is
    // the only one found at the end.
    answers = {IDNO};
    Click(d, IDOK);
    Click(d, IDC_SW_UPDATE);
    // The second Update shows the same text as the first but adds no record: three boxes in all,
    // one OBJ_GETHELPLIST.
    Click(d, IDC_SW_UPDATE);
    Click(d, IDCANCEL);
  });
  Run();
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Help for 'mail' not available. Download it next time you connect to Vab ?",
                                      "Vab help list has been marked for downloading from Vab",
                                      "Vab help list has been marked for downloading from Vab"}));
  EXPECT_EQ(Types(), std::vector<int>{OBJ_GETHELPLIST});
}

TEST_F(HelpTest, TypeAheadInTheListWalksTopicsByTheirBeginning) {
  Downloaded("alpha\r\nbeta\r\nbetamax\r\ngamma\r\n");
  std::vector<std::string> picked;
  OnDialog([&](HWND d) {
    HWND l = GetDlgItem(d, IDC_SW_LIST);
    auto cur = [&] {
      int row = int(SendMessage(l, LB_GETCURSEL, 0, 0));
      return std::string(reinterpret_cast<LPHELPNODE>(RowData(d, IDC_SW_LIST, row))->rec.szTopic);
    };
    // WM_CHARTOITEM is what a list box sends its parent for a typed character, so it goes to the
    // dialog. The characters add up: after "b" and "e" the search is for "be", which finds beta
    // before betamax.
    for (char c : std::string("be")) SendMessage(d, WM_CHARTOITEM, WPARAM(c), MAKELPARAM(l, 0));
    picked.push_back(cur());
    SendMessage(d, WM_CHARTOITEM, WPARAM(' '), MAKELPARAM(l, 0));  // the next one that begins so
    picked.push_back(cur());
    SendMessage(d, WM_CHARTOITEM, WPARAM('z'), MAKELPARAM(l, 0));  // no match: the search starts anew
    // If the failed "z" were still part of the search, "g" would extend a text that matches
    // nothing. Finding gamma proves that the search was emptied, and the edit field must then
    // follow the selection.
    SendMessage(d, WM_CHARTOITEM, WPARAM('g'), MAKELPARAM(l, 0));
    picked.push_back(cur());
    picked.push_back(ItemText(d, IDC_SW_EDIT));
    Click(d, IDCANCEL);
  });
  Run();
  EXPECT_EQ(picked, (std::vector<std::string>{"beta", "betamax", "gamma", "gamma"}));
}

}  // namespace

namespace {

TEST_F(HelpTest, ATextRequestedForALongTopicFindsItsTopicAgain) {
  std::string longTopic(42, 'k');
  Downloaded(longTopic + "\r\nshort\r\n");
  OnDialog([&](HWND d) {
    SetDlgItemText(d, IDC_SW_EDIT, "short");
    // LB_SETCURSEL sends no notification, so LBN_SELCHANGE is sent by hand. Row 0 is the long
    // topic, as "k" sorts before "s", and choosing it must replace the "short" typed before.
    SendMessage(GetDlgItem(d, IDC_SW_LIST), LB_SETCURSEL, 0, 0);
    SendMessage(d, WM_COMMAND, IDC_SW_LIST, MAKELPARAM(GetDlgItem(d, IDC_SW_LIST), LBN_SELCHANGE));
    answers = {IDYES};
    Click(d, IDOK);
    Click(d, IDCANCEL);
  });
  Run();
  auto objs = Objects();
  ASSERT_EQ(objs.size(), 1u);
  std::string sent = As<HELPOBJ>(objs[0]).szTopic;
  EXPECT_EQ(sent, longTopic.substr(0, 39));
  // The text comes back under the 39 characters that were sent.
  char a[13], b[13];
  ASSERT_TRUE(HelpTopicFileName(sent.c_str(), a));
  ASSERT_TRUE(HelpTopicFileName(longTopic.c_str(), b));
  // The long topic has 42 characters and the request carries 39. Both spellings must lead to one
  // file name, or the text that arrives would not be found under its topic.
  EXPECT_STREQ(a, b);
}

}  // namespace

namespace {

TEST_F(HelpTest, AListThatCannotBeMergedIsReportedAndBothFilesStay) {
  // This first load merges one topic and writes helplist.dat, whose bytes are the measure for the
  // comparison at the end. The second download then waits unmerged.
  Downloaded("mail\r\n");
  ASSERT_TRUE(LoadHelpList());
  std::string before = Slurp(Folder("VABHELP", "helplist.dat"));
  Downloaded("mail\r\nfiles\r\n");
  // Armed only after the files are in place, so that the failing create falls in the merge that
  // Run starts.
  platform::faults::FailNth(platform::faults::Op::Create, 1);
  OnDialog([&](HWND d) {
    EXPECT_EQ(Rows(d, IDC_SW_LIST), 1);  // the list as it was
    Click(d, IDCANCEL);
  });
  Run();
  platform::faults::Reset();
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"The downloaded Vab help list could not be merged. The old list was kept."});
  EXPECT_TRUE(Exists(Folder("VABHELP", "vabhelp.dat")));
  EXPECT_EQ(Slurp(Folder("VABHELP", "helplist.dat")), before);
}

}  // namespace
