// Where filters come from: the program's own folder, whether that lies on a drive
// (the installed C:\TIVOR) or outside every drive (the build's bin folder); never
// the current directory nor the download directory, from which a filter is neither
// listed nor loaded.
#include "tests/filters/filters_fixture.h"

#include "platform/testkit/module_kit.h"
#include "session/upcalls.h"

namespace {

char szDownloadDirForTest[144];
void DownloadDirForTest(LPSTR lpszDir, size_t cbDir) { lstrcpyn(lpszDir, szDownloadDirForTest, int(cbDir)); }

std::string Built(const std::string& name) { return std::string(TIVOR_TEST_BINARY_DIR) + "/bin/" + name; }

class FilterFolder : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    saved_ = SessionHost.lpfnGetDownloadDir;
    SessionHost.lpfnGetDownloadDir = DownloadDirForTest;
    strcpy(szDownloadDirForTest, "C:\\DL");
    std::filesystem::create_directories(base_ + "/c/DL");
  }
  void TearDown() override {
    SessionHost.lpfnGetDownloadDir = saved_;
    FilterTest::TearDown();
  }
  // A copy of a built library under another name.
  static void Copy(const std::string& built, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(Built(built), to, std::filesystem::copy_options::overwrite_existing);
  }
  // The planted filter where downloads and the current directory are, under its
  // own name and under the names of the real filters.
  void Plant() {
    for (const char* name : {"PLANTED.CNV", "MOOND1.CNV", "BK1.CNV"}) {
      Copy("PLANTED.DLL", base_ + "/c/" + name);     // the current directory
      Copy("PLANTED.DLL", base_ + "/c/DL/" + name);  // the download directory
    }
  }
  // The rows of the Import dialog, closed with Cancel.
  std::vector<std::string> ListedRows() {
    std::vector<std::string> seen;
    testkit::ModalScript script;
    script.Then(MSGF_DIALOGBOX, [&] {
      HWND list = GetDlgItem(GetActiveWindow(), IDC_IMP_LIST);
      for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
        char row[200] = {};
        SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(row));
        seen.push_back(row);
      }
      SendMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
      return 0;
    });
    EXPECT_EQ(RunImport(hwndFrame), 1);
    EXPECT_TRUE(script.Done());
    return seen;
  }
  void (*saved_)(LPSTR, size_t) = nullptr;
};

const std::vector<std::string> kBuiltRows = {"Brackle v1 Import Filter\tBK1.CNV", "Brackle v2 Import Filter\tBK2.CNV",
                                             "Moondial v1 Import Filter\tMOOND1.CNV", "Usenet Scratchpad\tUSENET.CNV",
                                             "Vab Scratchpad\tASCII.CNV"};

TEST_F(FilterFolder, FiltersInTheCurrentAndDownloadDirectoriesAreNeverListedNorLoaded) {
  Plant();
  EXPECT_EQ(ListedRows(), kBuiltRows);
  // Choosing Moondial runs the filter beside the program, not a file of that name
  // in the current directory.
  Lay("MD", "MD");
  Import("Moondial", "C:\\MD", 0);
  EXPECT_EQ(All().size(), 5u);
  EXPECT_TRUE(aTestFilterReports.empty()) << aTestFilterReports.front();
}

TEST_F(FilterFolder, TheInstalledProgramListsTheFiltersBesideItAndRefusesANewerOne) {
  // The program as installed in C:\TIVOR, the current directory C:\.
  testkit::ProgramAt at(base_ + "/c/TIVOR/TIVOR.EXE");
  char file[260] = {};
  GetModuleFileName(hInst, file, sizeof file);
  ASSERT_STREQ(file, "C:\\TIVOR\\TIVOR.EXE");
  Copy("MOOND1.CNV", base_ + "/c/TIVOR/MOOND1.CNV");
  Copy("NEWFLT.DLL", base_ + "/c/TIVOR/NEWFLT.CNV");
  Copy("PLANTED.DLL", base_ + "/c/TIVOR/PLANTED.TXT");  // not a filter's name
  Plant();
  EXPECT_EQ(ListedRows(), (std::vector<std::string>{"Moondial v1 Import Filter\tMOOND1.CNV",
                                                    "Usenet Scratchpad\tUSENET.CNV", "Vab Scratchpad\tASCII.CNV"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "C:\\TIVOR\\NEWFLT.CNV\n\nUtility file requires Tivor 1.13 or later");
  Lay("MD", "MD");
  Import("Moondial", "C:\\MD", 0);
  EXPECT_EQ(All().size(), 5u);
  EXPECT_TRUE(aTestFilterReports.empty()) << aTestFilterReports.front();
}

TEST_F(FilterFolder, NoFilterLoadsWhenDownloadsGoToTheProgramsFolder) {
  testkit::ProgramAt at(base_ + "/c/TIVOR/TIVOR.EXE");
  Copy("PLANTED.DLL", base_ + "/c/TIVOR/MOOND1.CNV");
  for (const char* dir : {"C:\\TIVOR", "c:\\tivor\\", "C:\\TIVOR\\DATA\\.."}) {
    SCOPED_TRACE(dir);
    strcpy(szDownloadDirForTest, dir);
    EXPECT_EQ(ListedRows(), (std::vector<std::string>{"Usenet Scratchpad\tUSENET.CNV", "Vab Scratchpad\tASCII.CNV"}));
    EXPECT_TRUE(aTestFilterReports.empty());
  }
  // Beside the program, outside the download directory, the same file is a filter.
  strcpy(szDownloadDirForTest, "C:\\DL");
  std::vector<std::string> rows = ListedRows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Planted Import Filter\tMOOND1.CNV"), rows.end());
  EXPECT_FALSE(aTestFilterReports.empty());
}

}  // namespace
