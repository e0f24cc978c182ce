// The index window and the index search over fixture reports: categories with
// hits, Find, Download, the search requests and what the script sends for them;
// and the search over a large hit file against grep in the same run.
#include "sidewin_fixture.h"

#include <chrono>
#include <cstdio>

#include "res/sidewin.h"
#include "views/addrbookui.h"
#include "views/fileindexwnd.h"
#include "views/findtext.h"
#include "res/findtext.h"
#include "views/sidefilewnd.h"
#include "views/upcalls.h"

namespace {

// Puts index reports through the parser and drives the window that they open. The host hooks set
// here are global pointers, so TearDown clears them before the base fixture goes.
class IndexTest : public SideWinTest {
 protected:
  void SetUp() override {
    SideWinTest::SetUp();
    std::filesystem::create_directories(base_ + "/c/DL");
    std::filesystem::create_directories(base_ + "/c/TIVOR/ARCHIVE");
    // C:\DL is the same folder as base_/c/DL, where Report writes INDEX.REP, so the parser finds
    // the file there.
    ViewsHost.lpfnDownloadDirectory = [](LPSTR dir, size_t cb) { snprintf(dir, cb, "C:\\DL"); };
    abHost.lpfnExtensionDirectory = [](LPCSTR, LPSTR dir, size_t cb) { snprintf(dir, cb, "C:\\FILES"); };
  }
  void TearDown() override {
    ViewsHost.lpfnDownloadDirectory = nullptr;
    abHost.lpfnExtensionDirectory = nullptr;
    SideWinTest::TearDown();
  }
  void Report(const std::string& text) {
    Put(base_ + "/c/DL/INDEX.REP", text);
    ASSERT_TRUE(ParseIndexReport());
    // Messages posted while parsing are handled here, before a test looks at the window.
    testkit::Pump();
  }
  static std::vector<std::string> Categories(HWND h) {
    std::vector<std::string> v;
    HWND c = GetDlgItem(h, IDC_SW_CATEGORY);
    for (int i = 0; i < int(SendMessage(c, CB_GETCOUNT, 0, 0)); ++i) {
      char buf[40] = {};
      SendMessage(c, CB_GETLBTEXT, WPARAM(i), LPARAM(buf));
      v.push_back(buf);
    }
    return v;
  }
  void FindText(HWND h, const char* text) {
    // The handler is registered before the command, which returns only after the dialog has been
    // dealt with.
    OnDialog([text](HWND d) {
      SetDlgItemText(d, IDC_FT_TEXT, text);
      Click(d, IDOK);
    });
    Command(h, IDC_SW_FIND);
  }
  static std::vector<int> Selected(HWND h) {
    HWND l = GetDlgItem(h, IDC_SW_LIST);
    // The count sizes the buffer that LB_GETSELITEMS fills with row numbers. The list box must
    // allow multiple selection, as LB_GETSELCOUNT returns an error for any other.
    std::vector<int> v(size_t(SendMessage(l, LB_GETSELCOUNT, 0, 0)));
    if (!v.empty()) SendMessage(l, LB_GETSELITEMS, WPARAM(v.size()), LPARAM(v.data()));
    return v;
  }
};

// The first section lists categories and the others carry hits. "games" is missing from the list
// but has hits, "graphics" is listed without any, and the three utils lines try blank and slashed
// dates and a name of 20 characters.
const char kReport[] =
    "OLRINDEX: platform: xxxxx 2\r\n"
    "graphics\r\n"
    "utils\r\n"
    "OLRINDEX: search both utils\r\n"
    "12 ARCHIVE.ZIP 34567 5 6 94 Some tool\r\n"
    "13 ABCDEFGHIJKLMNOPQRST 99 1 12 03 Long name kept to fourteen\r\n"
    "14 X.ZIP 1 5/6/94 slashes\r\n"
    "OLRINDEX: search both games\r\n"
    "20 CHESS.ZIP 2000 1 1 95 A board game\r\n";

TEST_F(IndexTest, AReportOpensTheWindowOnTheCategoriesWithHits) {
  Report(kReport);
  ASSERT_NE(hwndIndexWnd, 0);
  // "graphics" has no hits and is left out; the first category with hits is selected.
  EXPECT_EQ(Categories(hwndIndexWnd), (std::vector<std::string>{"utils", "games"}));
  EXPECT_EQ(ItemText(hwndIndexWnd, IDC_SW_CATEGORY), "utils");
  EXPECT_EQ(Rows(hwndIndexWnd, IDC_SW_LIST), 3);
  // Row data is the byte offset of the record in the hit file, so the third row holds twice the
  // record size.
  EXPECT_EQ(RowData(hwndIndexWnd, IDC_SW_LIST, 2), LPARAM(2 * INDEXHITREC_SIZE));
  // Nothing is selected yet, so there is nothing to download.
  EXPECT_FALSE(Enabled(hwndIndexWnd, IDC_SW_DOWNLOAD));
  // The parsed report is also kept in the archive folder under a numbered extension.
  EXPECT_TRUE(Exists(base_ + "/c/TIVOR/ARCHIVE/INDEX.001"));
  ExpectGolden(hwndIndexWnd, "index_window");
  // A later report with an empty utils section takes utils out of the drop-down.
  Report("OLRINDEX: search both utils\r\n");
  EXPECT_EQ(Categories(hwndIndexWnd), std::vector<std::string>{"games"});
  // With utils gone the window moves to games, which has a single hit.
  EXPECT_EQ(Rows(hwndIndexWnd, IDC_SW_LIST), 1);
  // Closing only minimises; quitting closes it for good.
  HWND h = hwndIndexWnd;
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_TRUE(IsWindow(h));
  EXPECT_TRUE(IsIconic(h));
  // This hook reports that the frame is closing, which turns WM_CLOSE from a minimise into a real
  // close. It is cleared again below because it is global.
  lpfnSideFrameClosing = [] { return BOOL(TRUE); };
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
  lpfnSideFrameClosing = nullptr;
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(hwndIndexWnd, 0);
}

TEST_F(IndexTest, FindAddsMatchesToTheSelectionAndSaysWhenThereIsNone) {
  Report(kReport);
  HWND h = hwndIndexWnd;
  FindText(h, "FOURTEEN");
  // Case is ignored: the description in row 1 has "fourteen" in small letters.
  EXPECT_EQ(Selected(h), std::vector<int>{1});
  EXPECT_TRUE(Enabled(h, IDC_SW_DOWNLOAD));
  Command(h, 2071);  // F3: on from the next row, round to the same one
  EXPECT_EQ(Selected(h), std::vector<int>{1});
  // The question mark stands for one character, so this matches "Some tool" in row 0. The search
  // goes round the end to reach it, and row 1 stays selected.
  FindText(h, "s?me");
  EXPECT_EQ(Selected(h), (std::vector<int>{0, 1}));
  FindText(h, "nowhere");
  // The list of boxes holds all messages of the test, so this also shows that the earlier finds
  // raised none.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"No match found"});
}

TEST_F(IndexTest, DownloadQueuesEachFileOnceAndCountsThemAll) {
  Report(kReport);
  HWND h = hwndIndexWnd;
  INDEXDOWNLOADOBJ before;
  BuildIndexDownloadObject(&before, "utils", "ARCHIVE.ZIP", "ARCHIVE.ZIP", "C:\\FILES");
  // ARCHIVE.ZIP is queued beforehand, so downloading the three rows must add only two objects
  // while the message still counts three.
  ASSERT_NE(PUTOBJECT(nullptr, &before, nullptr), nullptr);
  Select(h, IDC_SW_LIST, {0, 1, 2});
  Command(h, IDC_SW_DOWNLOAD);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"3 files marked for downloading from category utils"});
  auto objs = Objects();
  ASSERT_EQ(objs.size(), 3u);
  std::vector<std::string> files;
  for (auto& o : objs) {
    EXPECT_EQ(o[0], OBJ_INDEXDOWNLOAD);
    files.push_back(As<INDEXDOWNLOADOBJ>(o).szFile);
    EXPECT_STREQ(As<INDEXDOWNLOADOBJ>(o).szDirectory, "C:\\FILES");
    EXPECT_STREQ(As<INDEXDOWNLOADOBJ>(o).szCategory, "utils");
  }
  // The request queued beforehand stays first, and the long name is cut to 14 characters.
  EXPECT_EQ(files, (std::vector<std::string>{"ARCHIVE.ZIP", "ABCDEFGHIJKLMN", "X.ZIP"}));
  std::string s = Script();
  EXPECT_NE(s.find(" get utils X.ZIP"), std::string::npos) << s;
}

TEST_F(IndexTest, SearchAsksForTheCategoriesFirstThenQueuesEverySearch) {
  EXPECT_EQ(IndexSearchCommand(hwndFrame), 0);
  EXPECT_EQ(IndexSearchCommand(hwndFrame), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "The list of index categories is not available. Tivor will download the list on the next "
                            "connection.",
                            "The list of index categories is not available, but will be downloaded on the next "
                            "connection."}));
  // Two calls leave one request: the second finds the first still queued and only changes its
  // message.
  ASSERT_EQ(Types(), std::vector<int>{OBJ_INDEXSEARCH});
  // Past the header the request is all zeros: with no search text or category it stands for the
  // category list itself.
  for (size_t i = OBJHEADER_SIZE; i < Objects()[0].size(); ++i) EXPECT_EQ(Objects()[0][i], 0) << i;
  Report(kReport);
  boxes.clear();
  std::vector<std::string> cats;
  OnDialog([&](HWND d) {
    HWND c = GetDlgItem(d, IDC_SW_LIST);
    for (int i = 0; i < int(SendMessage(c, CB_GETCOUNT, 0, 0)); ++i) {
      char buf[40] = {};
      SendMessage(c, CB_GETLBTEXT, WPARAM(i), LPARAM(buf));
      cats.push_back(buf);
    }
    EXPECT_EQ(ItemText(d, IDC_SW_LIMIT), "200");
    EXPECT_FALSE(Enabled(d, IDOK));
    SetDlgItemText(d, IDC_SW_SEARCHTEXT, "chess");
    EXPECT_TRUE(Enabled(d, IDOK));
    // 0 is below the valid range, so OK shows a message and leaves the dialog open for the next
    // try.
    SetDlgItemText(d, IDC_SW_LIMIT, "0");
    Click(d, IDOK);
    EXPECT_TRUE(IsWindow(d));
    SetDlgItemText(d, IDC_SW_LIMIT, "25");
    // Index 2 is "games" in the order that cats records.
    SendMessage(c, CB_SETCURSEL, 2, 0);
    Click(d, IDOK);
  });
  EXPECT_EQ(IndexSearchCommand(hwndFrame), 1);
  EXPECT_EQ(cats, (std::vector<std::string>{"graphics", "utils", "games"}));  // with or without hits
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Incorrect number. Valid range is 1 to 999."});
  auto objs = Objects();
  ASSERT_EQ(objs.size(), 2u);
  // Object 0 is still the request for the category list; the search was queued after it.
  const auto& r = As<INDEXSEARCHOBJ>(objs[1]);
  EXPECT_STREQ(r.szSearch, "chess");
  WORD limit = r.wLimit;
  EXPECT_EQ(limit, 25);
  EXPECT_STREQ(r.szCategory, "games");
  std::string s = Script();
  EXPECT_NE(s.find(" search both games \"chess\" limit 25"), std::string::npos) << s;
}

// The search over 200,000 hits, the only match in the last one, against grep -c
// over the same file.
TEST_F(IndexTest, SearchOfTwoHundredThousandHitsKeepsUpWithGrep) {
  // More hits than a 16-bit number can count. wNumber wraps, with 199999 stored as 3391, so the
  // search must return the position of the record and not its number.
  const LONG kHits = 200000;
  std::string file;
  file.reserve(size_t(kHits) * INDEXHITREC_SIZE);
  for (LONG i = 0; i < kHits; ++i) {
    INDEXHITREC r{};
    r.wNumber = WORD(i);
    r.dwSize = DWORD(i * 7);
    snprintf(r.szFile, sizeof r.szFile, "F%07ld.ZIP", long(i));
    // Only the last record has the word, so the search must read the whole file before it finds a
    // match.
    const char* form = i == kHits - 1 ? "The needle utility %ld" : "An ordinary archive of tools number %ld";
    snprintf(r.szDescription, sizeof r.szDescription, form, long(i));
    BYTE b[INDEXHITREC_SIZE];
    WriteIndexHitRec(b, &r);
    file.append(reinterpret_cast<char*>(b), sizeof b);
  }
  PutFolder("INDEX", "BIG.IXN", file);
  auto t0 = std::chrono::steady_clock::now();
  // Starts at record 0 with the word in capitals, while the file has it in small letters.
  LONG found = FindIndexHit("BIG", 0, "NEEDLE");
  auto t1 = std::chrono::steady_clock::now();
  EXPECT_EQ(found, kHits - 1);
  // -i ignores case like the search above, and -a makes grep treat the binary records as text.
  std::string cmd = "grep -c -a -i needle '" + Folder("INDEX", "BIG.IXN") + "'";
  // The time for grep includes starting the process and reading its answer through the pipe.
  auto g0 = std::chrono::steady_clock::now();
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char out[32] = {};
  ASSERT_NE(fgets(out, sizeof out, p), nullptr);
  pclose(p);
  auto g1 = std::chrono::steady_clock::now();
  EXPECT_EQ(atoi(out), 1);
  double ours = std::chrono::duration<double, std::milli>(t1 - t0).count();
  double grep = std::chrono::duration<double, std::milli>(g1 - g0).count();
  printf("index search over %ld hits: %.1f ms; grep -c: %.1f ms (%.2fx)\n", long(kHits), ours, grep, ours / grep);
  RecordProperty("search_ms", std::to_string(ours));
  RecordProperty("grep_ms", std::to_string(grep));
  // The goal holds for an optimised build; a sanitized debug one only reports.
  if (getenv("TIVOR_BENCH")) {
    EXPECT_LE(ours, 2 * grep);
  }
}

}  // namespace
