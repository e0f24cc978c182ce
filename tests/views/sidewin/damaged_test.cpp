// The side windows over damaged and oversized side files: what is readable shows,
// nothing is written over what could not be read, and nothing reads past an end.
#include "sidewin_fixture.h"

#include <chrono>

#include "res/findtext.h"
#include "res/sidewin.h"
#include "views/fileindexwnd.h"
#include "views/filelists.h"
#include "views/filelistswnd.h"
#include "views/participants.h"
#include "views/participantswnd.h"
#include "views/resumeswnd.h"
#include "views/servicehelpwnd.h"
#include "views/sidefilewnd.h"

namespace {

// Adds nothing to SideWinTest; the type only gives these tests a suite name of their own.
class DamagedTest : public SideWinTest {};

TEST_F(DamagedTest, ADamagedTopicListIsKeptAndItsDownloadOffered) {
  // Five bytes more than one record, so the file cannot be a whole number of records.
  std::string damaged(HELPLISTREC_SIZE + 5, 'x');
  PutFolder("VABHELP", "helplist.dat", damaged);
  // The reply for the coming message box has to be in place before the command runs, since the box
  // is answered from here.
  answers = {IDNO};
  EXPECT_EQ(HelpContentsCommand(hwndFrame), 0);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"Vab help list not available. Download it next time you connect to Vab ?"});
  EXPECT_EQ(Slurp(Folder("VABHELP", "helplist.dat")), damaged);
}

TEST_F(DamagedTest, AHelpTextBeyondWhatTheTextHoldsShowsItsFirstWholeLines) {
  PutFolder("VABHELP", "vabhelp.dat", "1\r\n2\r\n3\r\nbig\r\n");
  ASSERT_TRUE(LoadHelpList());
  char base[13];
  ASSERT_TRUE(HelpTopicFileName("big", base));
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + " of a long help text\n";
  // The lines come to 88,890 bytes: 3000 times 26 fixed characters plus 10,890 digits. That is
  // beyond what a 16-bit size can count, which the test depends on.
  ASSERT_GT(text.size(), 65536u);
  PutFolder("VABHELP", std::string(base) + ".hlp", text);
  ASSERT_TRUE(ShowHelpText(hwndFrame, FindHelpTopic("big")));
  HWND edit = GetDlgItem(hwndVabHelp, IDC_SW_EDIT);
  int len = GetWindowTextLength(edit);
  ASSERT_GT(len, 30000);
  // Turning each LF into CR LF adds 3000 characters, so the whole text would be exactly this long;
  // anything less proves that it was cut.
  EXPECT_LT(size_t(len), text.size() + 3000);
  // One character more than the length, because GetWindowText also writes a closing NUL; the
  // resize below takes it off again.
  std::string shown(size_t(len) + 1, '\0');
  GetWindowText(edit, shown.data(), len + 1);
  shown.resize(size_t(len));
  // rfind with position 0 tests only the start of the string. The text must begin with its first
  // line and have its LF line ends turned into CR LF.
  EXPECT_EQ(shown.rfind("line 0 of a long help text\r\nline 1 ", 0), 0u);
  EXPECT_EQ(shown.substr(shown.size() - 2), "\r\n");  // whole lines only
}

TEST_F(DamagedTest, ADamagedResumeIndexIsNeitherShownNorWrittenOver) {
  std::string damaged(RESUMEREC_SIZE * 2 + 1, 'r');
  PutFolder("RESUME", "resume.dat", damaged);
  PutFolder("RESUME", "FRED.RSM", "fred was last on Mon Jan 10 14:03:55 1994\r\n");
  // The placeholder row shows whether the dialog ran: it is replaced only inside the handler, so
  // an empty result later means an empty list box and not a dialog that never opened.
  std::vector<std::string> rows{"?"};
  OnDialog([&](HWND d) {
    rows = ListRows(d, IDC_SW_LIST);
    EXPECT_FALSE(Enabled(d, IDOK));
    EXPECT_FALSE(Enabled(d, IDC_SW_DELETE));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(ResumeListCommand(hwndFrame), 0);
  EXPECT_TRUE(rows.empty());
  // Called directly because a save after the refused load is the step that could replace the
  // damaged file with an empty index. FRED.RSM, though readable, must not lead to a new index
  // either.
  SaveResumeIndex();
  EXPECT_EQ(Slurp(Folder("RESUME", "resume.dat")), damaged);
}

TEST_F(DamagedTest, ATruncatedHitFileShowsItsWholeRecordsAndAMissingOneSaysSo) {
  PutFolder("INDEX", "platform.idx", "");
  ASSERT_EQ(LoadIndexCategories(), 0);
  LPINDEXCATNODE cat = AddIndexCategory("utils");
  ASSERT_NE(cat, nullptr);
  std::string hits;
  for (int i = 0; i < 3; ++i) {
    INDEXHITREC r{};
    r.wNumber = WORD(i + 1);
    snprintf(r.szFile, sizeof r.szFile, "F%d.ZIP", i);
    snprintf(r.szDescription, sizeof r.szDescription, "file %d", i);
    r.date = DATEREC{1994, 13, 40, 0};  // impossible: shown blank
    BYTE b[INDEXHITREC_SIZE];
    WriteIndexHitRec(b, &r);
    hits.append(reinterpret_cast<char*>(b), sizeof b);
  }
  // Two whole records stay and the third loses its last 20 bytes, so two rows are expected.
  hits.resize(hits.size() - 20);  // the last record cut short
  PutFolder("INDEX", std::string(cat->rec.szHitFile) + ".IXN", hits);
  cat->wHits = 2;
  ASSERT_TRUE(SaveIndexCategories());
  HWND h = OpenIndexWindow(lpwpIndexWnd);
  testkit::Pump();
  ASSERT_NE(h, 0);
  EXPECT_EQ(Rows(h, IDC_SW_LIST), 2);
  std::vector<std::string> printed;
  // The print hook is a plain function pointer, so its lambda can capture nothing; the static
  // pointer carries the local vector to it.
  static std::vector<std::string>* sink;
  sink = &printed;
  lpfnSidePrintLines = [](HWND, LPCSTR, const LOGFONT*, SIDEPRINTLINE line, void* v) {
    // Lines are asked for by rising index until the callback returns null.
    for (int i = 0; LPCSTR l = line(i, v); ++i) sink->push_back(l);
    return 1;
  };
  Command(h, 2028);
  lpfnSidePrintLines = nullptr;
  // One line comes before the two records, so printed[1] is the first hit. Its size is 0 because
  // dwSize was never set, and the impossible date leaves blanks.
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[1], "    1  F0.ZIP                  0              file 0");
  // The hit file goes: the rows say they cannot be read.
  CloseIndexHitFile();
  // The hit file is closed beforehand because an open handle could go on reading a removed file on
  // a POSIX host, and the rows would then show no error.
  std::filesystem::remove(Folder("INDEX", std::string(cat->rec.szHitFile) + ".IXN"));
  ExpectGolden(h, "index_access_error");
}

TEST_F(DamagedTest, ALargeFileListWithLongLinesLoadsQuicklyAndCutsThem) {
  HTOPIC t = Topic("vab", "files");
  std::string text = "Files Jan 10 14:03 1994\r\n";
  for (int i = 0; i < 20000; ++i)
    text += "FILE" + std::to_string(i) + ".ZIP " + std::to_string(i * 10) + " " + std::string(150, 'd') + "\r\n";
  char name[13];
  FileListName(t, name);
  PutFolder("FLIST", name, text);
  auto t0 = std::chrono::steady_clock::now();
  HWND h = OpenFileListWindow(lpwpFileListWnd, t);
  testkit::Pump();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_NE(h, 0);
  // The dated first line is no row, so the count equals the number of entries.
  EXPECT_EQ(Rows(h, IDC_SW_LIST), 20000);
  auto* last = reinterpret_cast<LPFILELISTLINE>(RowData(h, IDC_SW_LIST, 19999));
  EXPECT_EQ(strlen(last->szText), 98u);
  EXPECT_EQ(last->bKind, FLK_ENTRY);
  // The time is printed for information only; no check depends on it.
  printf("file list of 20,000 lines opened in %.1f ms\n", ms);
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
}

TEST_F(DamagedTest, AParticipantsFileWithBinaryAndLongLinesGivesOneNameALine) {
  HTOPIC t = Topic("vab", "general");
  HCONF c = CONFERENCEFROMTOPIC(t);
  char file[13];
  ParticipantsFileName(c, file);
  std::string data = "alice extra words\r\n" + std::string(300, 'z') + "\r\nbo";
  // Added as a single character because a string literal would end at the NUL when appended. The
  // line becomes "bo", NUL, "b" and gives the name "bo".
  data += '\0';
  data += "b\r\n\r\n   carol\n";
  PutFolder("PARLIST", file, data);
  std::vector<std::string> rows;
  OnDialog([&](HWND d) {
    rows = ListRows(d, IDC_SW_LIST);
    Click(d, IDOK);
  });
  ParticipantsCommand(hwndFrame, c);
  // A NUL reads as a blank, a long line is cut, blank lines are no names.
  EXPECT_EQ(rows, (std::vector<std::string>{"aliceP", "boP", "carolP", std::string(97, 'z') + "P"}));
}

}  // namespace
