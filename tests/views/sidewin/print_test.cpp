// What the side windows print: the lines each hands to the list printer.
#include "sidewin_fixture.h"

#include "res/sidewin.h"
#include "views/filelists.h"
#include "views/filelistswnd.h"
#include "views/resumeswnd.h"
#include "views/servicehelpwnd.h"
#include "views/sidefilewnd.h"

namespace {

// Replaces the list printer with a function that records the title and lines, so the tests compare
// text and need no printer.
class PrintTest : public SideWinTest {
 protected:
  void SetUp() override {
    SideWinTest::SetUp();
    printed.clear();
    // The hook is a plain function pointer, so the lambda cannot capture and printed has to be
    // static. Being static, it also outlives a test, which is why SetUp clears it.
    lpfnSidePrintLines = [](HWND, LPCSTR title, const LOGFONT*, SIDEPRINTLINE line, void* v) {
      printed.push_back(std::string("# ") + title);
      // Lines are fetched by rising index until the source returns null.
      for (int i = 0; LPCSTR l = line(i, v); ++i) printed.push_back(l);
      return 1;
    };
  }
  void TearDown() override {
    lpfnSidePrintLines = nullptr;
    SideWinTest::TearDown();
  }
  static inline std::vector<std::string> printed;
};

TEST_F(PrintTest, TheFileListPrintsItsColumnsAndTheHelpWindowItsText) {
  HTOPIC t = Topic("vab", "files");
  char name[13];
  FileListName(t, name);
  PutFolder("FLIST", name, "Files Jan 10 14:03 1994\r\nTOOL.ZIP 12345 A useful tool\r\n   more\r\nA remark\r\n");
  HWND h = OpenFileListWindow(lpwpFileListWnd, t);
  testkit::Pump();
  ASSERT_NE(h, 0);
  Command(h, 2028);
  // The date line is left out. Sizes are right-aligned, so 12345 starts one column before "Size",
  // while continuations and remarks print without columns.
  EXPECT_EQ(printed, (std::vector<std::string>{"# File List - vab/files", "Filename               Size    Description",
                                               "--------               ----    -----------",
                                               "TOOL.ZIP              12345    A useful tool", "more", "A remark"}));
  printed.clear();
  PutFolder("VABHELP", "vabhelp.dat", "1\r\n2\r\n3\r\nmail\r\n");
  ASSERT_TRUE(LoadHelpList());
  char base[13];
  ASSERT_TRUE(HelpTopicFileName("mail", base));
  PutFolder("VABHELP", std::string(base) + ".hlp", "First\nSecond\n");
  ASSERT_TRUE(ShowHelpText(hwndFrame, FindHelpTopic("mail")));
  Command(hwndVabHelp, IDC_SW_PRINT);
  EXPECT_EQ(printed, (std::vector<std::string>{"# Vab Help", "First", "Second"}));
  // The frame is not a side window, so there is nothing to print.
  EXPECT_FALSE(PrintSideWindow(hwndFrame));
}

}  // namespace
