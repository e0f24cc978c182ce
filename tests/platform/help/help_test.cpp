// WinHelp: what the help window shows for each command, the record of calls,
// and HELP_QUIT closing the window once the last program let it go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/help/help.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"

namespace {

namespace help = platform::help;

// Each test starts with an empty call record and one visible top-level window, main_, which plays
// the program asking for help. The record is cleared at both ends, so a test that counts calls
// sees just its own.
class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<testkit::UserSession>();
    help::ClearCalls();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "HelpUser";
    // RegisterClass returns 0 on failure. A fatal assertion in SetUp keeps the test body from
    // running with no window class.
    ASSERT_NE(RegisterClass(&wc), 0);
    main_ = CreateWindow("HelpUser", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 1, nullptr);
  }
  void TearDown() override {
    session_.reset();
    help::ClearCalls();
  }
  std::unique_ptr<testkit::UserSession> session_;
  HWND main_ = 0;
};

TEST_F(HelpTest, TheWindowShowsTheFileAndTopicAskedFor) {
  // The struct ends in a phrase of open length, so it is allocated with room to spare: "mail"
  // needs five bytes with its zero, and 16 hold those after the size and the list letter.
  MULTIKEYHELP* multi = static_cast<MULTIKEYHELP*>(std::calloc(1, 16));
  multi->mkSize = 16;
  multi->mkKeylist = 'K';
  std::strcpy(reinterpret_cast<char*>(multi->szKeyphrase), "mail");
  // The command decides what data means: a number for HELP_CONTEXT, a pointer to text or to a
  // MULTIKEYHELP for the key commands. lines lists only the first lines to compare.
  struct Case {
    UINT command;
    LPARAM data;
    const char* file;
    const char* title;
    std::vector<std::string> lines;
  };
  // The first row gives a full path and still expects the bare name, as typed in the title and in
  // capitals on the first line. The last row passes no file, which HELP_HELPONHELP allows, and
  // gets WINHELP.HLP.
  const Case kCases[] = {
      {HELP_CONTEXT, 207, "C:\\TIVOR\\tivor.hlp", "Windows Help - tivor.hlp", {"Help file: TIVOR.HLP", "Context: 207"}},
      {HELP_CONTENTS, 0, "tivor.hlp", "Windows Help - tivor.hlp", {"Help file: TIVOR.HLP", "Contents"}},
      {HELP_PARTIALKEY, LPARAM(""), "tivor.hlp", "Windows Help - tivor.hlp", {"Help file: TIVOR.HLP", "Search"}},
      {HELP_PARTIALKEY,
       LPARAM("add"),
       "tivor.hlp",
       "Windows Help - tivor.hlp",
       {"Help file: TIVOR.HLP", "Search: add"}},
      {HELP_KEY,
       LPARAM("Address book"),
       "a.hlp",
       "Windows Help - a.hlp",
       {"Help file: A.HLP", "Keyword: Address book"}},
      {HELP_MULTIKEY, LPARAM(multi), "a.hlp", "Windows Help - a.hlp", {"Help file: A.HLP", "Keyword: K:mail"}},
      {HELP_HELPONHELP, 0, nullptr, "Windows Help - WINHELP.HLP", {"Help file: WINHELP.HLP", "Contents"}},
  };
  // No HELP_QUIT comes between the rows, so each one also checks that the topic before it was
  // replaced.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lines.back());
    ASSERT_TRUE(WinHelp(main_, c.file, c.command, c.data));
    HWND w = help::Window();
    ASSERT_NE(w, HWND(0));
    EXPECT_TRUE(IsWindowVisible(w));
    std::vector<std::string> got = help::Lines();
    // The window may show more lines than a row lists. Fewer would make the indexing below run off
    // the end, hence the fatal check.
    ASSERT_GE(got.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(got[i], c.lines[i]);
    char title[80];
    GetWindowText(w, title, sizeof title);
    EXPECT_STREQ(title, c.title);
  }
  // The HELP_MULTIKEY row holds this address as its data, so the block has to outlive the loop.
  std::free(multi);
}

TEST_F(HelpTest, EveryCallIsRecordedInOrder) {
  WinHelp(main_, "tivor.hlp", HELP_CONTEXT, 215);
  WinHelp(main_, "tivor.hlp", HELP_SETCONTENTS, 290);
  WinHelp(main_, "tivor.hlp", HELP_QUIT, 0);
  EXPECT_FALSE(WinHelp(main_, "tivor.hlp", 0x7777, 0)) << "an unknown command";
  EXPECT_FALSE(WinHelp(main_, nullptr, HELP_CONTEXT, 1)) << "no file";
  const auto& calls = help::Calls();
  // Five calls leave four records. The unknown command 0x7777 leaves none, while the refused call
  // without a file is kept, as index 3 with an empty file name.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].command, UINT(HELP_CONTEXT));
  EXPECT_EQ(calls[0].data, 215u);
  EXPECT_EQ(calls[0].file, "tivor.hlp");
  EXPECT_EQ(calls[0].hwndMain, main_);
  EXPECT_EQ(calls[1].command, UINT(HELP_SETCONTENTS));
  EXPECT_EQ(calls[2].command, UINT(HELP_QUIT));
  EXPECT_EQ(calls[3].file, "");
}

TEST_F(HelpTest, QuitClosesTheWindowWhenTheLastProgramLetsItGo) {
  // A second owner window stands for a second program: each HELP_QUIT below releases the help
  // window for the window passed with it.
  HWND other = CreateWindow("HelpUser", "other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 1, nullptr);
  ASSERT_TRUE(WinHelp(main_, "tivor.hlp", HELP_CONTEXT, 207));
  ASSERT_TRUE(WinHelp(other, "other.hlp", HELP_CONTENTS, 0));
  HWND w = help::Window();
  ASSERT_NE(w, HWND(0));
  EXPECT_EQ(help::Lines()[0], "Help file: OTHER.HLP") << "one window, showing the last topic";
  WinHelp(main_, "tivor.hlp", HELP_QUIT, 0);
  EXPECT_TRUE(IsWindow(w)) << "the other program still uses it";
  WinHelp(other, "other.hlp", HELP_QUIT, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(help::Window(), HWND(0));
  // The person may close it too; the next call opens a new one.
  ASSERT_TRUE(WinHelp(main_, "tivor.hlp", HELP_CONTEXT, 1));
  DestroyWindow(help::Window());
  ASSERT_TRUE(WinHelp(main_, "tivor.hlp", HELP_CONTEXT, 2));
  EXPECT_EQ(help::Lines()[1], "Context: 2");
}

TEST_F(HelpTest, TheWindowIsDrawn) {
  ASSERT_TRUE(WinHelp(main_, "tivor.hlp", HELP_CONTEXT, 294));
  // Painting is driven by messages, so they are run before any pixel is read.
  testkit::Pump();
  RECT rc;
  GetWindowRect(help::Window(), &rc);
  std::string path = testkit::SaveScreenSnapshot("help_window");
  EXPECT_FALSE(path.empty());
  testkit::Image img = testkit::ScreenImage();
  // Dark text pixels inside the client area, near its top left.
  int ink = 0;
  // The box is 192 by 40 pixels in screen coordinates, starting 30 below the window's top edge to
  // get past the caption. Only pure black counts as ink.
  for (int y = rc.top + 30; y < rc.top + 70; ++y)
    for (int x = rc.left + 8; x < rc.left + 200; ++x)
      if ((img.Rgb(x, y) & 0xFFFFFF) == 0) ++ink;
  EXPECT_GT(ink, 50);
}

}  // namespace
