// The files beside a module: on a drive as DOS paths, outside every drive as host
// paths, DOS names only, and each one loadable by the path it is given under.
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

BOOL CALLBACK Collect(LPCSTR lpszName, LPCSTR lpszPath, LPARAM lParam) {
  reinterpret_cast<Files*>(lParam)->push_back({lpszName, lpszPath});
  return TRUE;
}

BOOL CALLBACK FirstOnly(LPCSTR lpszName, LPCSTR lpszPath, LPARAM lParam) {
  Collect(lpszName, lpszPath, lParam);
  return FALSE;
}

class ModuleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    static char name[] = "TESTPROG";
    char* argv[] = {name, nullptr};
    hProgram = PlatformStart(1, argv);
    ASSERT_GE(hProgram, 32);
    bin_ = fs::read_symlink("/proc/self/exe").parent_path();
  }
  void TearDown() override {
    PlatformShutdown();
    std::error_code ec;
    for (const fs::path& p : made_) fs::remove_all(p, ec);
  }
  // A folder of the library and some other files: b.cnv in lower case, a name
  // longer than DOS allows, a folder named like a filter, a text file.
  fs::path Lay(const fs::path& dir) {
    made_.push_back(dir);
    fs::create_directories(dir / "SUB.CNV");
    fs::copy_file(bin_ / "TESTLIB.DLL", dir / "TESTLIB.DLL", fs::copy_options::overwrite_existing);
    for (const char* f : {"A.CNV", "b.cnv", "LONGERNAME.CNV", "NOTES.TXT", "C.CNVX"}) std::ofstream(dir / f) << "x";
    return dir;
  }
  HINSTANCE hProgram = 0;
  fs::path bin_;
  std::vector<fs::path> made_;
};

TEST_F(ModuleFolder, OutsideEveryDriveTheFilesComeWithTheirHostPaths) {
  fs::path dir = Lay(fs::path(::testing::TempDir()) / ("modfolder_" + std::to_string(getpid())));
  HINSTANCE h = LoadLibrary((dir / "TESTLIB.DLL").c_str());
  ASSERT_GE(h, 32) << ModuleLastError();
  Files got;
  EXPECT_EQ(EnumModuleFolder(h, "*.cnv", Collect, LPARAM(&got)), 2);
  std::string real = fs::canonical(dir).string();
  EXPECT_EQ(got, (Files{{"A.CNV", real + "/A.CNV"}, {"B.CNV", real + "/b.cnv"}}));
  // The path given is the one that loads the file.
  got.clear();
  EXPECT_EQ(EnumModuleFolder(h, "TEST????.*", Collect, LPARAM(&got)), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(LoadLibrary(got[0].second.c_str()), h);
  FreeLibrary(h);
  FreeLibrary(h);
}

TEST_F(ModuleFolder, OnADriveTheFilesComeWithTheirDosPaths) {
  const char* root = getenv("TIVOR_DRIVE_C");
  ASSERT_TRUE(root);
  Lay(fs::path(root) / "PLUGINS");
  HINSTANCE h = LoadLibrary("C:\\PLUGINS\\TESTLIB.DLL");
  ASSERT_GE(h, 32) << ModuleLastError();
  Files got;
  EXPECT_EQ(EnumModuleFolder(h, "*.CNV", Collect, LPARAM(&got)), 2);
  EXPECT_EQ(got, (Files{{"A.CNV", "C:\\PLUGINS\\A.CNV"}, {"B.CNV", "C:\\PLUGINS\\B.CNV"}}));
  // Stopping early, and the current directory plays no part.
  ASSERT_EQ(_chdir("C:\\"), 0);
  std::ofstream(fs::path(root) / "0.CNV") << "x";
  got.clear();
  EXPECT_EQ(EnumModuleFolder(h, "*.CNV", FirstOnly, LPARAM(&got)), 1);
  EXPECT_EQ(got, (Files{{"A.CNV", "C:\\PLUGINS\\A.CNV"}}));
  FreeLibrary(h);
}

TEST_F(ModuleFolder, TheProgramsFolderIsWhereItsFileLies) {
  Files got;
  EXPECT_EQ(EnumModuleFolder(hProgram, "TESTLIB.DLL", Collect, LPARAM(&got)), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].second, fs::canonical(bin_ / "TESTLIB.DLL").string());
  // A pattern cannot reach another folder, and an unknown module has no folder.
  for (const char* bad : {"..\\*.DLL", "../*.DLL", "C:*.DLL"})
    EXPECT_EQ(EnumModuleFolder(hProgram, bad, Collect, 0), -1) << bad;
  EXPECT_EQ(EnumModuleFolder(HINSTANCE(0x7777), "*.DLL", Collect, 0), -1);
  EXPECT_EQ(EnumModuleFolder(hProgram, "*.NONE", Collect, 0), 0);
}

}  // namespace
