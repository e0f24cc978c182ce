// DlgDirList and DlgDirSelect over a list box, on a C: drive of the test's own.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/config.h"
#include "dlg_fixture.h"
#include "platform/dos/dos.h"

using namespace dlgtest;

namespace {

// Maps a temporary folder tree as drive C: and puts a list box with id 300 into the test dialog,
// so that DlgDirList and DlgDirSelect run over a known set of files. SetUp sets the environment
// first and then reloads the configuration and drives, because the new paths are picked up at that
// point. The tests fill and select in the list through the dialog, and Items reads it back as
// strings. TearDown clears the variables before reloading, so the next test does not inherit this
// drive.
class DirList : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The process id keeps test programs that run at the same time out of each other's folders.
    base_ = ::testing::TempDir() + "tivor_dlgdir_" + std::to_string(::getpid());
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_ + "/c/DATA/SUB");
    for (const char* n : {"A.TXT", "B.TXT", "C.DAT"}) std::ofstream(base_ + "/c/DATA/" + n) << "x";
    setenv("TIVOR_CONFIG", (base_ + "/platform.ini").c_str(), 1);
    setenv("TIVOR_DRIVE_C", (base_ + "/c").c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    _getdrive();
    dlg = Keys();
    list =
        CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_SORT, 0, 0, 100, 100, dlg, HMENU(300), inst, nullptr);
    ASSERT_NE(list, 0);
  }
  void TearDown() override {
    platform::dos::ResetForTests();
    unsetenv("TIVOR_CONFIG");
    unsetenv("TIVOR_DRIVE_C");
    platform::config::Reload();
    // The error_code overload reports a failed removal instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
    DialogTest::TearDown();
  }
  std::vector<std::string> Items() {
    std::vector<std::string> v;
    int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // LB_GETTEXT is given no buffer size, so items must stay below 64 characters.
      char buf[64];
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(buf));
      v.push_back(buf);
    }
    return v;
  }
  std::string base_;
  HWND dlg = 0, list = 0;
};

TEST_F(DirList, ListsTheFolderOfThePatternAndShowsThePath) {
  // The pattern sits in a writable array because DlgDirList cuts it down in place.
  char spec[64] = "C:\\DATA\\*.TXT";
  ASSERT_TRUE(DlgDirList(dlg, spec, 300, IDC_NAMELBL, DDL_DIRECTORY));
  EXPECT_STREQ(spec, "*.TXT") << "the folder part is taken off";
  std::vector<std::string> items = Items();
  EXPECT_NE(std::find(items.begin(), items.end(), "a.txt"), items.end());
  EXPECT_NE(std::find(items.begin(), items.end(), "b.txt"), items.end());
  EXPECT_EQ(std::find(items.begin(), items.end(), "c.dat"), items.end());
  EXPECT_NE(std::find(items.begin(), items.end(), "[sub]"), items.end());
  char path[64];
  GetDlgItemText(dlg, IDC_NAMELBL, path, sizeof path);
  EXPECT_STREQ(path, "c:\\data");

  char out[64];
  // A start of -1 searches from the top, and the index found is what LB_SETCURSEL takes.
  int sub = int(SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("[sub]")));
  ASSERT_GE(sub, 0);
  SendMessage(list, LB_SETCURSEL, WPARAM(sub), 0);
  // TRUE marks a folder: the brackets go and a backslash is added. A plain file gives FALSE and
  // its bare name.
  EXPECT_TRUE(DlgDirSelect(dlg, out, 300));
  EXPECT_STREQ(out, "sub\\");
  int a = int(SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("a.txt")));
  SendMessage(list, LB_SETCURSEL, WPARAM(a), 0);
  EXPECT_FALSE(DlgDirSelect(dlg, out, 300));
  EXPECT_STREQ(out, "a.txt");
}

TEST_F(DirList, AMissingFolderFailsAndLeavesTheListAndSpecAlone) {
  SendMessage(list, LB_ADDSTRING, 0, LPARAM("kept"));
  char spec[64] = "C:\\NOWHERE\\*.TXT";
  // A label id of 0 means there is no path text to fill.
  EXPECT_FALSE(DlgDirList(dlg, spec, 300, 0, 0));
  EXPECT_STREQ(spec, "C:\\NOWHERE\\*.TXT");
  EXPECT_EQ(Items(), std::vector<std::string>{"kept"});
  EXPECT_FALSE(DlgDirList(dlg, spec, 999, 0, 0)) << "no such list";
}

}  // namespace
