// Export of messages: each mode against a golden text file, the plain-text form
// against the message base's own writer, the file kept or replaced as the user
// chose, and the dialog.
//
// The golden files keep the export's fixed line form: the minute is not padded
// ("9:7"), the year is printed less 1900 (2005 is "105"), and the line that stands
// for a missing text ends in LF alone.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "msgbase/dates.h"
#include "msgbase/purge.h"
#include "platform/dos/faults.h"
#include "res/findexp.h"
#include "tests/views/findexp/findexp_fixture.h"
#include "views/exportmsg.h"
#include "views/findmsg.h"

namespace {

// Gives dates in the packed form of wDateFrom and wDateTo, so they can be set and compared
// directly.
WORD Packed(int y, int m, int d) {
  DATEREC r{WORD(y), WORD(m), WORD(d), 0};
  return PackDate(&r);
}

// SetUp() fills the global settings anew and TearDown() puts both hooks back, so tests do not
// affect each other. The program writes C:\OUT.TXT, while the helpers reach the same file as
// base_/c/OUT.TXT through the host.
class ExportTest : public FindExpTest {
 protected:
  void SetUp() override {
    FindExpTest::SetUp();
    BuildBase();
    // Filled by position, so the order must follow the struct. Empty names select the whole base,
    // and 0 to 0xFFFF is the full range of a packed date, so no message is left out by its date.
    ExportSettings = EXPORTSETTINGS{"C:\\OUT.TXT", FALSE, EXM_ALL, "", "", 0, 0, "", 0, 0xFFFF};
  }
  void TearDown() override {
    lpfnRunExportDialog = saved;
    lpfnExportBrowse = savedBrowse;
    FindExpTest::TearDown();
  }
  std::string Out() { return Slurp(base_ + "/c/OUT.TXT"); }
  bool OutExists() { return Exists(base_ + "/c/OUT.TXT"); }
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the next line runs.
  void WriteOut(const std::string& s) { std::ofstream(base_ + "/c/OUT.TXT", std::ios::binary) << s; }
  static std::string Golden(const std::string& name) {
    return Slurp(std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/views/findexp/golden/" + name);
  }
  // The export's text against the golden file (TIVOR_UPDATE_GOLDEN=1 writes it).
  void ExpectGoldenText(const std::string& got, const std::string& name) {
    std::string path = std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/views/findexp/golden/" + name;
    // When the variable is set, the file is written first and then read back, so such a run
    // compares the text with itself and proves nothing about the export. Binary mode keeps a lone
    // LF distinct from CR LF.
    if (getenv("TIVOR_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << got;
    EXPECT_EQ(got, Golden(name)) << name;
  }
  int Run(HMSG cur, DWORD* n) { return RunExport(0, cur, n); }

  // Initialized when the fixture is constructed, before a test installs its own hook, so
  // TearDown() has the original to put back.
  decltype(lpfnRunExportDialog) saved = lpfnRunExportDialog;
  decltype(lpfnExportBrowse) savedBrowse = lpfnExportBrowse;
};

}  // namespace

// Each row sets every selection field, so nothing carries over from the row before; the path and
// fAppend stay as SetUp() left them, and each run replaces the last output. The thread of message
// 12 counts two, itself and the 10 it answers. "BOB" finds bob's messages, so case does not matter
// for authors.
TEST_F(ExportTest, EachModeWritesItsMessagesInThePlainTextForm) {
  struct Case {
    const char* golden;
    int mode;
    const char* conf;
    const char* topic;
    DWORD from, to;
    const char* author;
    WORD dFrom, dTo;
    DWORD current;  // in alpha/one
    DWORD count;
  };
  const Case cases[] = {
      {"export_all.txt", EXM_ALL, "", "", 0, 0, "", 0, 0xFFFF, 0, 7},
      {"export_conference.txt", EXM_ALL, "alpha", "", 0, 0, "", 0, 0xFFFF, 0, 4},
      {"export_current.txt", EXM_CURMSG, "", "", 0, 0, "", 0, 0xFFFF, 12, 1},
      {"export_thread.txt", EXM_THREAD, "", "", 0, 0, "", 0, 0xFFFF, 12, 2},
      {"export_range.txt", EXM_RANGE, "alpha", "one", 11, 11, "", 0, 0xFFFF, 0, 1},
      {"export_author.txt", EXM_AUTHOR, "", "", 0, 0, "BOB", 0, 0xFFFF, 0, 2},
      {"export_dates.txt", EXM_DATES, "", "", 0, 0, "", 0, Packed(1994, 12, 31), 0, 4},
  };
  for (const Case& c : cases) {
    EXPORTSETTINGS& s = ExportSettings;
    s.nMode = c.mode;
    lstrcpyn(s.szConf, c.conf, sizeof s.szConf);
    lstrcpyn(s.szTopic, c.topic, sizeof s.szTopic);
    s.dwFrom = c.from;
    s.dwTo = c.to;
    lstrcpyn(s.szAuthor, c.author, sizeof s.szAuthor);
    s.wDateFrom = c.dFrom;
    s.wDateTo = c.dTo;
    DWORD n = 0;
    EXPECT_EQ(Run(c.current ? Msg(one, c.current) : nullptr, &n), EXR_DONE) << c.golden;
    EXPECT_EQ(n, c.count) << c.golden;
    ExpectGoldenText(Out(), c.golden);
  }
  EXPECT_FALSE(Exists(base_ + "/c/~TVEXP.TMP"));
}

// The base's seven messages and the two added here make nine, so the purged message and the one
// whose text is lost are exported and counted too.
TEST_F(ExportTest, ThePlainTextFormIsTheMessageBaseWritersByteForByte) {
  // A purged message (its notice), a missing text and one with a NUL inside.
  HMSG purged = Msg(three, 31);
  MakePurgeStub(purged);
  HMSG lost = Put(four, 41, 40, "eve", "gone\r\n", {2107, 12, 31, 0}, {23, 59, 0, 0});
  FlushTopicWrites();
  // Changed after the flush, when the message's real text is already stored, so that the pending
  // write is not what decides the offset.
  lost->rec.dwTextOffset = 1u << 30;  // beyond the file
  // The length 7 is given because a plain literal would end at the NUL and store two characters.
  Put(four, 42, 0, "fay", std::string("ab\0cd\r\n", 7));
  FlushTopicWrites();
  ExportSettings.nMode = EXM_ALL;
  DWORD n;
  ASSERT_EQ(Run(nullptr, &n), EXR_DONE);
  EXPECT_EQ(n, 9u);
  HFILE h = _lcreat("C:\\REF.TXT", 0);
  // Walks in the order the export must follow when everything is selected: conference, topic,
  // number. Each topic is loaded first, since the inner loop starts from its message list.
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
      LoadTopicMsgs(t, FALSE);
      for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) ASSERT_TRUE(WriteMsgAsText(h, m));
    }
  _lclose(h);
  std::string ref = Slurp(base_ + "/c/REF.TXT");
  EXPECT_EQ(Out(), ref);
  // Two outputs without the error line would be equal as well, so this makes sure that the missing
  // text was really met.
  EXPECT_NE(ref.find("*** ERROR : Message could not be retrieved ***\n\r\n"), std::string::npos);
}

// ExportMessages() returns 0 when the user gives up before an export has run, and 1 once one has,
// even if it found nothing.
TEST_F(ExportTest, AnExistingFileIsKeptWhenNothingMatchesAndReplacedOnlyAfterAYes) {
  WriteOut("precious\r\n");
  ExportSettings.nMode = EXM_AUTHOR;
  lstrcpy(ExportSettings.szAuthor, "nobody");
  DWORD n;
  EXPECT_EQ(Run(nullptr, &n), EXR_DONE);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(Out(), "precious\r\n") << "no match leaves the file as it was";
  // Through the command: the question first; No goes back to the dialog.
  static int dialogs;
  dialogs = 0;
  // Accepts twice and then cancels, which ends the loop that a No would keep going: dialog, No,
  // dialog, No, dialog, cancel makes three dialogs and two boxes.
  lpfnRunExportDialog = [](HWND) { return ++dialogs <= 2 ? 1 : 0; };
  lstrcpy(ExportSettings.szAuthor, "bob");
  boxAnswer = IDNO;
  EXPECT_EQ(ExportMessages(0, nullptr), 0);
  EXPECT_EQ(dialogs, 3);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].first, "C:\\OUT.TXT\n\nThe file already exists. Replace it ?");
  EXPECT_EQ(Out(), "precious\r\n");
  boxes.clear();
  dialogs = 0;
  boxAnswer = IDYES;
  EXPECT_EQ(ExportMessages(0, nullptr), 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].first, "2 message(s) written");
  EXPECT_EQ(Out().substr(0, 12), "==========\r\n");
  EXPECT_EQ(Out().find("precious"), std::string::npos);
  // Nothing found reports so, with the file still there.
  boxes.clear();
  dialogs = 0;
  lstrcpy(ExportSettings.szAuthor, "nobody");
  EXPECT_EQ(ExportMessages(0, nullptr), 1);
  // The last box is taken because the replace question for the file still there comes before it.
  EXPECT_EQ(boxes.back().first, "No messages found that match criteria");
  EXPECT_TRUE(OutExists());
}

TEST_F(ExportTest, AppendAddsAtTheEndAndLeavesNoEmptyFileBehind) {
  WriteOut("before\r\n");
  ExportSettings.fAppend = TRUE;
  ExportSettings.nMode = EXM_CURMSG;
  DWORD n;
  ASSERT_EQ(Run(Msg(one, 11), &n), EXR_DONE);
  std::string got = Out();
  // The 20 characters are 8 for "before" with its CR LF and 12 for the separator line, so the new
  // text starts directly after the old.
  EXPECT_EQ(got.substr(0, 20), "before\r\n==========\r\n");
  EXPECT_NE(got.find("alpha/one #11, from bob, 6 chars, Dec 31 9:7 93\r\n"), std::string::npos) << got;
  // Appending nothing keeps the file unchanged, or leaves none where there was none.
  ExportSettings.nMode = EXM_AUTHOR;
  lstrcpy(ExportSettings.szAuthor, "nobody");
  ASSERT_EQ(Run(nullptr, &n), EXR_DONE);
  EXPECT_EQ(Out(), got);
  std::filesystem::remove(base_ + "/c/OUT.TXT");
  // The same empty search with no file there: the run still counts as done, and no empty file may
  // be left by it.
  ASSERT_EQ(Run(nullptr, &n), EXR_DONE);
  EXPECT_FALSE(OutExists());
}

TEST_F(ExportTest, AFailedWriteOrOpenNeverCostsTheFileThatWasThere) {
  struct Case {
    const char* name;
    BOOL append;
    bool existing;
    int fault;  // 0 the open of the existing file fails, 1 the disk fills
    int result;
    const char* left;  // what the file holds afterwards; 0: no file
  };
  const Case cases[] = {
      {"append, the file cannot be opened", TRUE, true, 0, EXR_CANNOTOPEN, "old\r\n"},
      {"append, disk full", TRUE, true, 1, EXR_FAILED, nullptr},  // what was written stays
      {"new, over a file, disk full", FALSE, true, 1, EXR_FAILED, "old\r\n"},
      {"new, no file before, disk full", FALSE, false, 1, EXR_FAILED, nullptr},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(base_ + "/c/OUT.TXT");
    if (c.existing) WriteOut("old\r\n");
    ExportSettings.fAppend = c.append;
    ExportSettings.nMode = EXM_ALL;
    // Resetting here starts the count of opens at zero, after WriteOut() has prepared the file.
    // The second Reset() below clears the fault before the results are read, so it strikes the
    // export alone.
    platform::faults::Reset();
    if (c.fault == 0)
      platform::faults::FailNth(platform::faults::Op::Open, 2);  // after the check that it is there
    else
      platform::faults::DiskFullAfter(10);
    DWORD n;
    EXPECT_EQ(Run(nullptr, &n), c.result) << c.name;
    platform::faults::Reset();
    // With left null the check goes by existing. After a failed append the old text must still
    // lead and more than its 5 characters remain; with no file before, a file must be there.
    if (c.left) {
      EXPECT_EQ(Out(), c.left) << c.name;
    } else if (c.existing) {
      EXPECT_EQ(Out().substr(0, 5), "old\r\n") << c.name;
      EXPECT_GT(Out().size(), 5u) << c.name;
    } else {
      EXPECT_TRUE(OutExists()) << c.name << ": the part written stays";
    }
    EXPECT_FALSE(Exists(base_ + "/c/~TVEXP.TMP")) << c.name;
  }
}

// No file exists at this path, so the replace question does not come up and both boxes are about
// the failed open. Retry goes back to the dialog, where the path can be changed, which makes two
// dialogs; Cancel then ends with 0.
TEST_F(ExportTest, AnOutputThatCannotBeCreatedOffersRetry) {
  lstrcpy(ExportSettings.szPath, "C:\\NOFOLDER\\OUT.TXT");
  static int dialogs;
  dialogs = 0;
  lpfnRunExportDialog = [](HWND) {
    ++dialogs;
    return 1;
  };
  boxAnswer = IDRETRY;
  static int retries;
  retries = 0;
  // Takes the place of the fixture's answer, so it has to record the boxes itself. The first call
  // sees 1 < 2 and answers Retry, the second Cancel; a fixed Retry would go round without end.
  lpfnMessageBoxAnswer = [](LPCSTR text, UINT style, int) {
    boxes.emplace_back(text, style);
    return ++retries < 2 ? IDRETRY : IDCANCEL;
  };
  EXPECT_EQ(ExportMessages(0, nullptr), 0);
  EXPECT_EQ(dialogs, 2);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].first, "C:\\NOFOLDER\\OUT.TXT\n\nCannot open output file");
}

TEST_F(ExportTest, StoppingFromTheProgressDialogEndsWithAnError) {
  MakeFrame();
  // A message waiting for the export's first pump presses Stop, and the question
  // is answered Yes.
  WNDCLASS wc{};
  wc.hInstance = hInst;
  wc.lpszClassName = "fx_stopper";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) {
      // Until the progress dialog is there, the message waits for the next pump.
      if (hwndExportProgress) {
        EXPECT_EQ(Text(hwndExportProgress), "Exporting Messages");
        SendMessage(hwndExportProgress, WM_COMMAND, IDCANCEL, 0);
      } else if (w < 100) {
        // wParam counts the rounds and stops them at 100, so if no progress dialog appears the
        // message does not circulate forever and the checks below fail instead.
        PostMessage(h, WM_USER, w + 1, 0);
      }
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  };
  ASSERT_NE(RegisterClass(&wc), 0);
  static HWND stopper;
  stopper = CreateWindow("fx_stopper", "", WS_POPUP, 0, 0, 1, 1, 0, 0, hInst, nullptr);
  lpfnRunExportDialog = [](HWND) {
    PostMessage(stopper, WM_USER, 0, 0);
    return 1;
  };
  boxAnswer = IDYES;
  // The frame is passed as owner, where the other tests pass 0, so that it can be seen to be
  // enabled again after the export.
  EXPECT_EQ(ExportMessages(hwndFrame, nullptr), 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].first, "Are you sure you want to abort ?");
  EXPECT_EQ(boxes[1].first, "Error during export");
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
  EXPECT_EQ(hwndExportProgress, HWND(0));
  DestroyWindow(stopper);
}

// ---------------------------------------------------------------- the dialog

namespace {

class ExportDialog : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    MakeFrame();
    // The empty path is what keeps OK disabled when the dialog opens.
    ExportSettings.szPath[0] = 0;
  }
  // CB_SETCURSEL does not send CBN_SELCHANGE, so it is sent by hand; without it the dialog would
  // not learn of the choice. A text that is not in the list gives -1, which clears the selection.
  static void Choose(HWND hDlg, int id, const char* text) {
    HWND h = GetDlgItem(hDlg, id);
    SendMessage(h, CB_SETCURSEL, WPARAM(SendMessage(h, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text))), 0);
    SendMessage(hDlg, WM_COMMAND, WPARAM(id), MAKELPARAM(h, CBN_SELCHANGE));
    testkit::Pump();
  }
  static bool Checked(HWND hDlg, int id) { return IsDlgButtonChecked(hDlg, id) != 0; }
  // IsWindowVisible() also needs the parents to be shown, so in a hidden dialog this is false for
  // its controls.
  static bool Visible(HWND hDlg, int id) { return IsWindowVisible(GetDlgItem(hDlg, id)) != 0; }
};

}  // namespace

// Four OKs are refused in turn, and each adds one box, so the index into boxes moves on with each
// bad field. The settings are stored when an OK is accepted, which is why the path stays empty
// until the last one.
TEST_F(ExportDialog, ScopeModesAndFieldsFollowTheChoicesAndBadFieldsKeepItOpen) {
  HWND hDlg = Open(IDD_EXPORT, ExportDlgProc);
  ASSERT_NE(hDlg, 0);
  // No message window: All, and nothing of a current message.
  EXPECT_TRUE(Checked(hDlg, IDC_EX_ALL));
  EXPECT_TRUE(Visible(hDlg, IDC_EX_ALL));
  EXPECT_FALSE(Visible(hDlg, IDC_EX_CURMSG));
  EXPECT_FALSE(Enabled(hDlg, IDC_EX_THREAD));
  EXPECT_FALSE(Enabled(hDlg, IDC_EX_RANGE));
  EXPECT_FALSE(Enabled(hDlg, IDOK));
  Type(hDlg, IDC_FX_TEXT, "C:\\OUT.TXT");
  EXPECT_TRUE(Enabled(hDlg, IDOK));
  // A topic gives its number range.
  Choose(hDlg, IDC_FX_CONFERENCE, "alpha");
  Choose(hDlg, IDC_FX_TOPIC, "one");
  EXPECT_TRUE(Enabled(hDlg, IDC_EX_RANGE));
  EXPECT_EQ(ItemText(hDlg, IDC_EX_RANGEFROM), "10");
  EXPECT_EQ(ItemText(hDlg, IDC_EX_RANGETO), "12");
  // Going into a mode's field selects the mode.
  SetFocus(GetDlgItem(hDlg, IDC_EX_AUTHORTEXT));
  testkit::Pump();
  EXPECT_TRUE(Checked(hDlg, IDC_EX_AUTHOR));
  SetFocus(GetDlgItem(hDlg, IDC_EX_RANGETO));
  testkit::Pump();
  EXPECT_TRUE(Checked(hDlg, IDC_EX_RANGE));
  ExpectGolden(hDlg, "export");
  Type(hDlg, IDC_EX_RANGEFROM, "20");
  Type(hDlg, IDC_EX_RANGETO, "10");
  Command(hDlg, IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "The first message number must be less than the last message number");
  EXPECT_TRUE(IsWindow(hDlg));
  Type(hDlg, IDC_EX_RANGEFROM, "10");
  Type(hDlg, IDC_FX_TEXT, "C:\\BAD|NAME.TXT");
  Command(hDlg, IDOK);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].first, "Not a valid file name");
  // Dates: a bad one, then To before From.
  Type(hDlg, IDC_FX_TEXT, "C:\\OUT.TXT");
  SetFocus(GetDlgItem(hDlg, IDC_FX_DATEFROM));
  testkit::Pump();
  EXPECT_TRUE(Checked(hDlg, IDC_EX_DATES));
  Type(hDlg, IDC_FX_DATEFROM, "32/1/94");
  Command(hDlg, IDOK);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].first, "Error in date format");
  Type(hDlg, IDC_FX_DATEFROM, "2/1/95");
  Type(hDlg, IDC_FX_DATETO, "1/1/95");
  Command(hDlg, IDOK);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[3].first, "The starting date must be before the ending date");
  EXPECT_STREQ(ExportSettings.szPath, "") << "nothing is kept from a refused dialog";
  // An empty From leaves the lower side open.
  Type(hDlg, IDC_FX_DATEFROM, "");
  Command(hDlg, IDOK);
  EXPECT_EQ(boxes.size(), 4u);
  EXPECT_STREQ(ExportSettings.szPath, "C:\\OUT.TXT");
  EXPECT_EQ(ExportSettings.nMode, EXM_DATES);
  EXPECT_EQ(ExportSettings.wDateFrom, 0);
  EXPECT_EQ(ExportSettings.wDateTo, Packed(1995, 1, 1));
  // The scope is stored along with the mode, so alpha and one are kept although the choice is by
  // dates.
  EXPECT_STREQ(ExportSettings.szConf, "alpha");
  EXPECT_STREQ(ExportSettings.szTopic, "one");
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

// Focus in the author field has selected Author, so finding All afterwards shows that the change
// of topic reset the mode. Without a single topic there is no number range, so its fields are
// disabled and emptied.
TEST_F(ExportDialog, BrowseReplacesThePathAndAChangeOfScopeGoesBackToAll) {
  // The hook gets the path now in the field and writes the new one into the same buffer, within cb
  // bytes.
  lpfnExportBrowse = [](HWND, LPSTR path, int cb) -> BOOL {
    EXPECT_STREQ(path, "C:\\OLD.TXT");
    lstrcpyn(path, "C:\\CHOSEN.TXT", cb);
    return TRUE;
  };
  lstrcpy(ExportSettings.szPath, "C:\\OLD.TXT");
  HWND hDlg = Open(IDD_EXPORT, ExportDlgProc);
  EXPECT_EQ(ItemText(hDlg, IDC_FX_TEXT), "C:\\OLD.TXT");
  Command(hDlg, IDC_EX_BROWSE);
  EXPECT_EQ(ItemText(hDlg, IDC_FX_TEXT), "C:\\CHOSEN.TXT");
  Choose(hDlg, IDC_FX_CONFERENCE, "beta");
  Choose(hDlg, IDC_FX_TOPIC, "three");
  SetFocus(GetDlgItem(hDlg, IDC_EX_AUTHORTEXT));
  testkit::Pump();
  Choose(hDlg, IDC_FX_TOPIC, "(All topics)");
  EXPECT_TRUE(Checked(hDlg, IDC_EX_ALL));
  EXPECT_FALSE(Enabled(hDlg, IDC_EX_RANGE));
  EXPECT_EQ(ItemText(hDlg, IDC_EX_RANGEFROM), "");
  DestroyWindow(hDlg);
}
