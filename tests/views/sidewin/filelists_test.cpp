// The file-list window over fixture .FLS files: rows and their selection rule,
// Find, Update and Download with the Download File dialog, and what each queues.
#include "sidewin_fixture.h"

#include "msgbase/delete.h"
#include "res/findtext.h"
#include "res/sidewin.h"
#include "views/addrbookui.h"
#include "views/filelists.h"
#include "views/filelistswnd.h"
#include "views/sidefilewnd.h"

namespace {

// The dated first line becomes the window's update time and not a row, so row numbers start at the
// line after it. The kinds come out as 0, 1, 2, 0, 1, 1, 0, 0.
const char kList[] =
    "Files Jan 10 14:03 1994\r\n"
    "Files in this topic:\r\n"              // 0 plain
    "TOOL.ZIP 12345 A useful tool\r\n"      // 1 entry
    "   continued here with zebra\r\n"      // 2 continuation
    "Some remark\r\n"                       // 3 plain
    "ABCDEFGHIJKLMNO.ZIP 10 long name\r\n"  // 4 entry (15 characters)
    "NAME.TXT 100\r\n"                      // 5 entry
    "\r\n"                                  // 6 plain
    "trailing words\r\n";                   // 7 plain

// Writes list files for topics and opens windows on them. The directory hook is global, so
// TearDown clears it before the base fixture goes.
class FileListTest : public SideWinTest {
 protected:
  void SetUp() override {
    SideWinTest::SetUp();
    abHost.lpfnExtensionDirectory = [](LPCSTR, LPSTR dir, size_t cb) { snprintf(dir, cb, "C:\\DL"); };
  }
  void TearDown() override {
    abHost.lpfnExtensionDirectory = nullptr;
    SideWinTest::TearDown();
  }
  // The file name is derived from the topic, so the topic has to exist first and the file has to
  // be written before Open looks for it.
  HTOPIC WithList(const char* conf, const char* topic, const std::string& text = kList) {
    HTOPIC t = Topic(conf, topic);
    char name[13];
    FileListName(t, name);
    PutFolder("FLIST", name, text);
    return t;
  }
  // Returns 0 when no window was opened, which the tests use to check refusals.
  HWND Open(HTOPIC t) {
    HWND h = OpenFileListWindow(lpwpFileListWnd, t);
    testkit::Pump();
    return h;
  }
  // Gives -1 when no row is selected, as LB_GETCURSEL does.
  static int Cur(HWND h) { return int(SendMessage(GetDlgItem(h, IDC_SW_LIST), LB_GETCURSEL, 0, 0)); }
  // Imitates a key that lands on a row: the key gives the direction, then the selection moves,
  // then the window hears of it and may correct the row.
  static void Move(HWND h, int row, UINT key) {
    HWND l = GetDlgItem(h, IDC_SW_LIST);
    SendMessage(l, WM_KEYDOWN, key, 0);  // only the direction is taken from the key here
    SendMessage(l, LB_SETCURSEL, WPARAM(row), 0);
    // LB_SETCURSEL sends no notification of its own, so it is sent by hand, in the 16-bit form
    // with the control in the low word and the code in the high word.
    SendMessage(h, WM_COMMAND, IDC_SW_LIST, MAKELPARAM(l, LBN_SELCHANGE));
  }
  void FindText(HWND h, const char* text, int cmd = IDC_SW_FIND) {
    OnDialog([text](HWND d) {
      SetDlgItemText(d, IDC_FT_TEXT, text);
      Click(d, IDOK);
    });
    Command(h, cmd);
  }
};

TEST(EntrySelection, OnlyFileEntriesAreSelected) {
  // The same kinds as the rows of kList: entries are rows 1, 4 and 5. A continuation (2) can be
  // selected no more than a plain line (0).
  const BYTE k[] = {0, 1, 2, 0, 1, 1, 0, 0};
  struct Case {
    int prev, row;
    BOOL mouse, up;
    int want;
  } cases[] = {
      {1, 4, FALSE, FALSE, 4},  // an entry stays
      {1, 3, TRUE, FALSE, 1},   // a click on a plain line goes back
      {1, 3, FALSE, FALSE, 4},  // Down onto a plain line goes on to the next entry
      {4, 3, FALSE, TRUE, 1},   // Up onto it goes to the one above
      {5, 7, FALSE, TRUE, 5},   // End onto trailing text: the last entry
      {5, 6, FALSE, FALSE, 5},  // Down past the last entry: none below, it stays
      {1, 0, FALSE, TRUE, 1},   // nothing above the first entry
  };
  for (auto& c : cases)
    EXPECT_EQ(AdjustEntrySelection(k, 8, c.prev, c.row, c.mouse, c.up), c.want) << c.prev << " -> " << c.row;
}

TEST_F(FileListTest, RowsCaptionAndTheSelectionRule) {
  HTOPIC t = WithList("vab", "files");
  HWND h = Open(t);
  ASSERT_NE(h, 0);
  char caption[100];
  GetWindowText(h, caption, sizeof caption);
  EXPECT_STREQ(caption, "File List - vab/files");
  EXPECT_EQ(ItemText(h, IDC_SW_STATUS).rfind("Last updated: ", 0), 0u);
  // Together with the check before it, this shows that something follows the label, taken from the
  // dated first line.
  EXPECT_NE(ItemText(h, IDC_SW_STATUS), "Last updated: ");
  std::vector<int> kinds;
  for (int i = 0; i < Rows(h, IDC_SW_LIST); ++i)
    kinds.push_back(reinterpret_cast<LPFILELISTLINE>(RowData(h, IDC_SW_LIST, i))->bKind);
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 0, 1, 1, 0, 0}));
  // The window opens with the first entry selected, not with row 0, which is a plain line.
  EXPECT_EQ(Cur(h), 1);
  TOPICINFO ti{};
  GETTOPICINFO(t, &ti);
  // The topic had no such flag set by the test, so opening its list is what marks it as having
  // files.
  EXPECT_TRUE(ti.wFlags & TF_FILES);
  // Row 3 is plain and the direction is down, so the selection goes on to entry 4.
  Move(h, 3, VK_DOWN);
  EXPECT_EQ(Cur(h), 4);
  Move(h, 7, VK_END);
  EXPECT_EQ(Cur(h), 5);
  Move(h, 6, VK_DOWN);
  EXPECT_EQ(Cur(h), 5);
  // The same topic again only activates its window.
  EXPECT_EQ(Open(t), h);
  ExpectGolden(h, "file_list");
}

TEST_F(FileListTest, FindSelectsTheEntryOfAContinuationAndWraps) {
  HWND h = Open(WithList("vab", "files"));
  FindText(h, "ZEBRA");
  // The word is in row 2, a continuation, so the entry above it is selected.
  EXPECT_EQ(Cur(h), 1);
  FindText(h, "name");  // from the selected row on
  EXPECT_EQ(Cur(h), 4);
  Command(h, IDC_SW_FINDNEXT);  // the text is kept: no dialog
  EXPECT_EQ(Cur(h), 5);
  Command(h, 2071);  // F3 with a text: Find Next, round the end
  // The search goes on past row 5, round the end and over rows 0 to 3, none of which has "name",
  // back to row 4.
  EXPECT_EQ(Cur(h), 4);
  // Clears the selection, so the next find has no current row to start from.
  SendMessage(GetDlgItem(h, IDC_SW_LIST), LB_SETCURSEL, WPARAM(-1), 0);
  FindText(h, "tool");
  EXPECT_EQ(Cur(h), 1);
  boxes.clear();
  FindText(h, "remark");  // only a plain line holds it
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"No match found"});
  // A find without a match leaves the selection where it was.
  EXPECT_EQ(Cur(h), 1);
}

TEST_F(FileListTest, DownloadQueuesAFourteenCharacterNameOnceAndTheScriptFetchesIt) {
  HWND h = Open(WithList("vab", "files"));
  // Row 4 has a name of 15 characters before its extension, one more than is kept.
  Move(h, 4, VK_DOWN);
  std::string file, dir, conf, topic;
  OnDialog([&](HWND d) {
    file = ItemText(d, IDC_SW_EDIT);
    dir = ItemText(d, IDC_SW_EDIT2);
    conf = ItemText(d, IDC_SW_CONFERENCE);
    topic = ItemText(d, IDC_SW_TOPIC);
    Click(d, IDOK);
  });
  Command(h, IDC_SW_DOWNLOAD);
  EXPECT_EQ(file, "ABCDEFGHIJKLMN");
  EXPECT_EQ(dir, "C:\\DL");
  EXPECT_EQ(conf, "vab");
  EXPECT_EQ(topic, "files");
  auto objs = Objects();
  ASSERT_EQ(objs.size(), 1u);
  const auto& r = As<DOWNLOADOBJ>(objs[0]);
  EXPECT_EQ(objs[0][0], OBJ_DOWNLOAD);
  EXPECT_STREQ(r.szFile, "ABCDEFGHIJKLMN");
  EXPECT_STREQ(r.szDirectory, "C:\\DL");
  // A local name is chosen when the file is queued; the script check at the end expects it in the
  // target path.
  EXPECT_NE(r.szLocalName[0], 0);
  EXPECT_EQ(r.wFlags, 0);
  // The same row is downloaded again: the dialog still opens, but OK only reports the earlier
  // request and the queue keeps one object.
  OnDialog([&](HWND d) { Click(d, IDOK); });
  Command(h, IDC_SW_DOWNLOAD);
  EXPECT_EQ(BoxTexts().back(), "File 'ABCDEFGHIJKLMN' already marked for downloading");
  EXPECT_EQ(Objects().size(), 1u);
  std::string s = Script();
  EXPECT_NE(s.find("fdl ABCDEFGHIJKLMN"), std::string::npos) << s;
  EXPECT_NE(s.find(std::string("C:\\DL\\") + r.szLocalName), std::string::npos);
}

TEST_F(FileListTest, DownloadFromAResignedTopicAsksToJoinForIt) {
  HTOPIC t = WithList("vab", "files");
  HWND h = Open(t);
  // Set after the window is open, so membership has to be looked up at the download and not
  // remembered from the opening.
  SETTOPICFLAGS(t, TF_RESIGNED, TRUE);
  OnDialog([&](HWND d) {
    // The box comes up during the click, so its reply is set just before each one.
    answers = {IDNO};
    Click(d, IDOK);
    EXPECT_TRUE(IsWindow(d));  // No leaves the dialog open
    answers = {IDYES};
    Click(d, IDOK);
  });
  Command(h, IDC_SW_DOWNLOAD);
  EXPECT_EQ(BoxTexts().front(),
            "You are not a member of vab/files. Do you want to join the topic to download the file, then resign "
            "afterwards ?");
  auto objs = Objects();
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(As<DOWNLOADOBJ>(objs[0]).wFlags, DLF_NOTMEMBER);
  std::string s = Script();
  // Joining for the download is undone: the script also resigns from the topic afterwards.
  EXPECT_NE(s.find("resi vab/files"), std::string::npos) << s;
}

TEST_F(FileListTest, AMissingListIsOfferedAndEachWindowUpdatesItsOwnTopic) {
  HTOPIC none = Topic("vab", "nolist");
  answers = {IDNO};
  EXPECT_EQ(Open(none), 0);  // the topic may have no files: No asks nothing more
  // With the flag set, the first question is skipped and the download is offered at once. Yes
  // queues it, so the next try only reports that it is marked.
  SETTOPICFLAGS(none, TF_FILES, TRUE);
  answers = {IDYES};
  EXPECT_EQ(Open(none), 0);
  EXPECT_EQ(Open(none), 0);
  HTOPIC local = Topic("vab", "mine");
  SETTOPICFLAGS(local, TF_LOCAL, TRUE);
  // A local topic is refused without any box: the three texts below all belong to the other topic.
  EXPECT_EQ(Open(local), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Topic may not have a file list. Continue ?",
                                                  "File list for vab/nolist not available. Download it from Vab ?",
                                                  "File list for vab/nolist not available, but has been marked for "
                                                  "downloading from Vab"}));
  HWND a = Open(WithList("vab", "files"));
  HWND b = Open(WithList("other", "uploads"));
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  ASSERT_NE(a, b);
  answers = {IDYES, IDYES};
  Command(a, IDC_SW_UPDATE);
  Command(b, IDC_SW_UPDATE);
  std::vector<std::string> lists;
  for (auto& o : Objects())
    lists.push_back(std::string(As<FILELISTOBJ>(o).szConference) + "/" + As<FILELISTOBJ>(o).szTopic);
  // Each Update queues the topic of the window it was sent to, even though window b was opened
  // last; the request for nolist comes first because it was queued earlier.
  EXPECT_EQ(lists, (std::vector<std::string>{"vab/nolist", "vab/files", "other/uploads"}));
  std::string s = Script();
  EXPECT_NE(s.find("j other/uploads"), std::string::npos);
  SendMessage(a, WM_CLOSE, 0, 0);
  testkit::Pump();
  // Unlike the index window, a file list is destroyed by WM_CLOSE.
  EXPECT_FALSE(IsWindow(a));
}

}  // namespace

namespace {

TEST_F(FileListTest, FindNextInAListOfContinuationsOnlyEnds) {
  // Both rows are continuations with no entry above them, so no row can ever be selected.
  HWND h = Open(WithList("vab", "odd", "Files Jan 10 14:03 1994\r\n  one\r\n  two\r\n"));
  ASSERT_NE(h, 0);
  EXPECT_EQ(Cur(h), -1);
  FindText(h, "one");  // no entry to select
  // The text matches row 0 but leads to no entry, so going round the list has to stop after one
  // turn with a message instead of searching forever.
  Command(h, IDC_SW_FINDNEXT);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"No match found", "No match found"}));
}

}  // namespace
