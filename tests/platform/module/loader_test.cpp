/*
 * Checks the module loader from outside: the tests load small libraries through the Win16 calls
 * and judge the result by handles, use counts, error codes and the events the libraries report
 * back. The fixture starts the platform as TESTPROG before a test and shuts it down afterwards, so
 * a test that shuts it down itself starts it again before it ends. g_events is shared with the
 * libraries and is cleared once the start succeeds, so a test sees only its own loads. A global
 * environment points drive C at a scratch folder before the first test runs.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/platform/module/program.h"

namespace {

// Drive C is a fresh folder, so DOS paths in these tests touch nothing of the user's.
class DriveEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // literal.
    char tmpl[] = "/tmp/k3driveXXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("TIVOR_DRIVE_C", root_.c_str(), 1);
    setenv("TIVOR_HOME", root_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  static std::string root_;
};
// Static so that tests can put files on drive C without a pointer to the environment object.
std::string DriveEnvironment::root_;
[[maybe_unused]] auto* const g_drive_env = ::testing::AddGlobalTestEnvironment(new DriveEnvironment);

using Events = std::vector<std::pair<std::string, int>>;

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    static char name[] = "TESTPROG";
    char* argv[] = {name, nullptr};
    hProgram = PlatformStart(1, argv);
    // Win16 instance handles start at 32; smaller values are error codes.
    ASSERT_GE(hProgram, 32);
    g_events.clear();
  }
  void TearDown() override { PlatformShutdown(); }
  HINSTANCE hProgram = 0;
};

template <class F>
F Proc(HINSTANCE h, LPCSTR name) {
  // The step through void (*)() keeps the compiler from warning about a cast between unlike
  // function types. A failed lookup stays null, so look up only names that must exist before
  // calling the result.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
}

TEST_F(Loader, CountsReferencesAndCallsLibMainAndWepOnce) {
  HINSTANCE h1 = LoadLibrary("TESTLIB.DLL");
  ASSERT_GE(h1, 32) << ModuleLastError();
  HINSTANCE h2 = LoadLibrary("testlib");  // no extension means .DLL; any case
  EXPECT_EQ(h1, h2);
  EXPECT_EQ(GetModuleUsage(h1), 2);
  EXPECT_EQ(GetModuleHandle("TESTLIB"), h1);
  EXPECT_EQ(GetModuleHandle("testlib.dll"), h1);
  FreeLibrary(h1);
  EXPECT_EQ(GetModuleUsage(h1), 1);
  // 4096 is the heap size TESTLIB declares. Its LibMain reports -1 instead if the instance and
  // data segment differ, so this checks both arguments.
  EXPECT_EQ(g_events, (Events{{"TESTLIB LibMain", 4096}}));
  FreeLibrary(h2);
  // WEP runs at the free that takes the count from 1 to 0, not at the earlier one.
  EXPECT_EQ(g_events, (Events{{"TESTLIB LibMain", 4096}, {"TESTLIB WEP", 0}}));
  EXPECT_EQ(GetModuleUsage(h1), 0);
  EXPECT_EQ(GetModuleHandle("TESTLIB"), 0);
  EXPECT_EQ(GetProcAddress(h1, "ADDNUMBERS"), nullptr);  // stale handle
  FreeLibrary(h1);                                       // a second free of a gone library does nothing
  EXPECT_EQ(g_events.size(), 2u);
}

TEST_F(Loader, GetProcAddressByNameAndOrdinal) {
  HINSTANCE h = LoadLibrary("TESTLIB.DLL");
  ASSERT_GE(h, 32) << ModuleLastError();
  using Add = int (*)(int, int);
  // TESTLIB exports ordinals 1, 2, 5 and 9, so 3 falls in a gap. Names match in any case but only
  // as a whole.
  struct Case {
    LPCSTR name;
    bool found;
  } cases[] = {
      {"ADDNUMBERS", true},        {MAKEINTRESOURCE(2), true},
      {"addnumbers", true},        {"MixedCase", true},
      {"MIXEDCASE", true},         {MAKEINTRESOURCE(3), false},
      {MAKEINTRESOURCE(0), false}, {"", false},
      {"ADDNUMBERSX", false},      {nullptr, false},
  };
  for (const auto& c : cases) {
    FARPROC p = GetProcAddress(h, c.name);
    // An ordinal is a small number in a pointer, and so is null; printing either as text would
    // read from a bad address.
    EXPECT_EQ(p != nullptr, c.found) << (IS_INTRESOURCE(c.name) ? "ordinal" : c.name);
  }
  EXPECT_EQ(Proc<Add>(h, MAKEINTRESOURCE(2)), Proc<Add>(h, "ADDNUMBERS"));
  EXPECT_EQ(Proc<Add>(h, "ADDNUMBERS")(40, 2), 42);
  EXPECT_EQ(Proc<int (*)()>(h, "mixedcase")(), 7);
  EXPECT_EQ(GetProcAddress(0x7777, "ADDNUMBERS"), nullptr);
  FreeLibrary(h);
}

TEST_F(Loader, LibraryCallsTheProgramThroughImportsBoundByOrdinalAndName) {
  HINSTANCE h = LoadLibrary("TESTLIB.DLL");
  ASSERT_GE(h, 32) << ModuleLastError();
  // LibMain already reached NOTE_EVENT (bound by name) before LoadLibrary returned.
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(Proc<int (*)(int)>(h, "CALLPROGRAM")(21), 42);  // PROGRAM_TWICE by ordinal 111
  // The program's own exports are there for GetProcAddress too.
  EXPECT_NE(GetProcAddress(hProgram, MAKEINTRESOURCE(111)), nullptr);
  EXPECT_EQ(GetModuleHandle("TESTPROG"), hProgram);
  EXPECT_EQ(GetModuleUsage(hProgram), 1);
  FreeLibrary(hProgram);  // never unloads the program
  EXPECT_EQ(GetModuleHandle("TESTPROG"), hProgram);
  FreeLibrary(h);
}

TEST_F(Loader, ProgramImportsALibraryThatImportsFromTheProgram) {
  // No LoadLibrary call is needed here: starting the program loaded BACKLIB for its import, and
  // that hold is the single use counted below.
  HINSTANCE hBack = GetModuleHandle("BACKLIB");
  ASSERT_GE(hBack, 32);
  EXPECT_EQ(GetModuleUsage(hBack), 1);
  ASSERT_NE(lpfnBackCall, nullptr);
  // PROGRAM_TWICE turns 20 into 40 and BACKCALL adds 1.
  EXPECT_EQ(lpfnBackCall(20), 41);  // program -> BACKLIB -> program (ordinal 111)
}

TEST_F(Loader, ProgramDoesNotStartWhenAnImportCannotBeBound) {
  // Fetched before the shutdown, because the handle no longer finds a module after it.
  const MODULEDESCRIPTOR* real = ModuleDescriptor(hProgram);
  ASSERT_NE(real, nullptr);
  PlatformShutdown();
  static FARPROC lpfnMissing;
  // BACKLIB comes first so that it is already bound when NOSUCHMOD fails; otherwise the check that
  // it was unloaded again would prove nothing.
  static const MODULEIMPORT aImports[] = {{"BACKLIB", 0, "BACKCALL", &lpfnMissing},
                                          {"NOSUCHMOD", 0, "ANYTHING", &lpfnMissing},
                                          {nullptr, 0, nullptr, nullptr}};
  // The same program, with one import more that nobody can give.
  static MODULEDESCRIPTOR bad;
  bad = *real;
  bad.lpImports = aImports;
  ModuleAnnounceProgram(&bad);
  static char name[] = "TESTPROG";
  char* argv[] = {name, nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(PlatformStart(1, argv), 0);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("NOSUCHMOD"), std::string::npos) << said;
  // Nothing stays loaded: the library bound before the failure went again.
  EXPECT_EQ(GetModuleHandle("TESTPROG"), 0);
  EXPECT_EQ(GetModuleHandle("BACKLIB"), 0);
  // Without the real descriptor back in place the next start would meet the missing import again.
  ModuleAnnounceProgram(real);
  hProgram = PlatformStart(1, argv);
  EXPECT_GE(hProgram, 32);
  EXPECT_EQ(GetModuleHandle("TESTPROG"), hProgram);
}

TEST_F(Loader, ImportedLibraryIsLoadedByNameAndHeldUntilItsImporterGoes) {
  HINSTANCE hDep = LoadLibrary("DEPLIB.DLL");
  ASSERT_GE(hDep, 32) << ModuleLastError();
  HINSTANCE hLib = GetModuleHandle("TESTLIB");
  ASSERT_GE(hLib, 32);
  // The one use is DEPLIB's import; the test itself has not loaded TESTLIB yet.
  EXPECT_EQ(GetModuleUsage(hLib), 1);
  // TESTLIB starts before the library that needs it.
  EXPECT_EQ(g_events, (Events{{"TESTLIB LibMain", 4096}, {"DEPLIB LibMain", 0}}));
  EXPECT_EQ(Proc<int (*)(int, int, int)>(hDep, "ADDTHREE")(1, 2, 3), 6);

  // The program loads TESTLIB itself, then frees it: DEPLIB's hold keeps it.
  EXPECT_EQ(LoadLibrary("TESTLIB.DLL"), hLib);
  FreeLibrary(hLib);
  EXPECT_EQ(GetModuleUsage(hLib), 1);
  EXPECT_EQ(Proc<int (*)(int, int, int)>(hDep, "ADDTHREE")(4, 5, 6), 15);

  g_events.clear();
  FreeLibrary(hDep);
  // The importer leaves first, so TESTLIB is still there while DEPLIB's WEP runs. This is the
  // reverse of the loading order.
  EXPECT_EQ(g_events, (Events{{"DEPLIB WEP", 0}, {"TESTLIB WEP", 0}}));
  EXPECT_EQ(GetModuleHandle("TESTLIB"), 0);
}

TEST_F(Loader, LibraryAlreadyLoadedByAnImporterIsSharedAndCounted) {
  HINSTANCE hLib = LoadLibrary("TESTLIB.DLL");
  ASSERT_GE(hLib, 32);
  HINSTANCE hDep = LoadLibrary("DEPLIB.DLL");
  ASSERT_GE(hDep, 32) << ModuleLastError();
  // One use from the test's own load and one from DEPLIB's import.
  EXPECT_EQ(GetModuleUsage(hLib), 2);
  FreeLibrary(hLib);
  // The test's hold is gone, yet ADDTHREE still calls into TESTLIB through DEPLIB's hold.
  EXPECT_EQ(Proc<int (*)(int, int, int)>(hDep, "ADDTHREE")(1, 1, 1), 3);
  FreeLibrary(hDep);
  EXPECT_EQ(GetModuleHandle("TESTLIB"), 0);
}

TEST_F(Loader, ShutdownCallsWepOfLibrariesStillLoaded) {
  ASSERT_GE(LoadLibrary("DEPLIB.DLL"), 32);
  g_events.clear();
  PlatformShutdown();
  // The argument is 1 at shutdown, where a plain FreeLibrary passes 0.
  EXPECT_EQ(g_events, (Events{{"DEPLIB WEP", 1}, {"TESTLIB WEP", 1}}));
  EXPECT_EQ(GetModuleHandle("BACKLIB"), 0);
  EXPECT_EQ(GetModuleHandle("TESTPROG"), 0);
  static char name[] = "TESTPROG";
  char* argv[] = {name, nullptr};
  // Shows that the platform can start again in the same process, and gives TearDown a running
  // program to shut down.
  hProgram = PlatformStart(1, argv);
  EXPECT_GE(hProgram, 32);
  EXPECT_GE(GetModuleHandle("BACKLIB"), 32);
}

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/k3modXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string path;
};

TEST_F(Loader, FailuresGiveWin16ErrorsAndLeaveNothingLoaded) {
  TempDir dir;
  // Written in capitals but loaded below as junk.dll: error 11 rather than 2 shows that the file
  // was found without regard to case.
  std::ofstream(dir.path + "/JUNK.DLL") << "this is not a library";
  std::filesystem::create_directory(dir.path + "/SUB.DLL");
  // The codes tell the failures apart: 2 for a file or imported module not found, 3 for a missing
  // folder, 11 for a file that is no library, 20 for a library that refuses to start or has an
  // import its module lacks.
  struct Case {
    std::string file;
    HINSTANCE error;
  } cases[] = {
      {"NOSUCH.DLL", 2},
      {dir.path + "/NOSUCH.DLL", 2},
      {dir.path + "/nofolder/X.DLL", 3},
      {dir.path + "/SUB.DLL", 2},    // a folder is no file
      {dir.path + "/junk.dll", 11},  // not a shared object
      {"NODESC.DLL", 11},            // no descriptor
      {"FAILINIT.DLL", 20},          // LibMain returns 0
      {"BADORD.DLL", 20},            // imports an ordinal the program lacks
      {"BADNAME.DLL", 20},           // imports a name the program lacks
      {"MISSDEP.DLL", 2},            // imports a module nobody has
      {"", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadLibrary(c.file.c_str()), c.error) << c.file;
    EXPECT_STRNE(ModuleLastError(), "") << c.file;
  }
  EXPECT_EQ(LoadLibrary(nullptr), 2);
  for (LPCSTR name : {"NODESC", "FAILINIT", "BADORD", "BADNAME", "MISSDEP"})
    EXPECT_EQ(GetModuleHandle(name), 0) << name;
  // A failed load leaves a good library loadable afterwards.
  HINSTANCE h = LoadLibrary("TESTLIB.DLL");
  EXPECT_GE(h, 32);
  // A successful load clears the error text left by the failures above.
  EXPECT_STREQ(ModuleLastError(), "");
  FreeLibrary(h);
}

TEST_F(Loader, LoadsFromDosPathsAndSharesAModuleLoadedUnderAnotherFileName) {
  std::filesystem::create_directories(DriveEnvironment::root_ + "/TIVOR");
  // A copy of TESTLIB under another file name still carries the module name TESTLIB, which is what
  // the sharing check below relies on.
  std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "TESTLIB.DLL",
                             DriveEnvironment::root_ + "/TIVOR/ADDON.CNV",
                             std::filesystem::copy_options::overwrite_existing);
  HINSTANCE h = LoadLibrary("c:\\tivor\\addon.cnv");
  ASSERT_GE(h, 32) << ModuleLastError();
  char buf[128];
  ASSERT_GT(GetModuleFileName(h, buf, sizeof buf), 0);
  // A file on drive C is reported by its DOS path in capitals, though it was asked for in small
  // letters.
  EXPECT_STREQ(buf, "C:\\TIVOR\\ADDON.CNV");
  EXPECT_EQ(GetModuleHandle("ADDON.CNV"), h);
  // TESTLIB.DLL in the program's folder holds the same module: Windows shares it.
  EXPECT_EQ(LoadLibrary("TESTLIB.DLL"), h);
  EXPECT_EQ(GetModuleUsage(h), 2);
  // A bare name is found in the current DOS directory.
  ASSERT_EQ(_chdir("C:\\TIVOR"), 0);
  EXPECT_EQ(LoadLibrary("ADDON.CNV"), h);
  EXPECT_EQ(GetModuleUsage(h), 3);
  // The missing folder gives 3; the next line has a good folder but no such file and gives 2.
  EXPECT_EQ(LoadLibrary("C:\\NOWHERE\\ADDON.CNV"), 3);
  EXPECT_EQ(LoadLibrary("C:\\TIVOR\\MISSING.CNV"), 2);
  ASSERT_EQ(_chdir("C:\\"), 0);
  // Three frees match the three successful loads; the two failed ones added nothing to the count.
  FreeLibrary(h);
  FreeLibrary(h);
  FreeLibrary(h);
  EXPECT_EQ(GetModuleUsage(h), 0);
}

TEST_F(Loader, ModuleFileNameAndBadHandles) {
  HINSTANCE h = LoadLibrary("TESTLIB.DLL");
  ASSERT_GE(h, 32);
  char buf[512];
  int n = GetModuleFileName(h, buf, sizeof buf);
  ASSERT_GT(n, 0);
  // The result is the length without the NUL, and "/TESTLIB.DLL" is 12 characters.
  EXPECT_EQ(std::string(buf).substr(n - 12), "/TESTLIB.DLL");
  char small[5];
  // Five bytes hold four characters and the NUL; the return value counts what was copied, not the
  // full length.
  EXPECT_EQ(GetModuleFileName(h, small, sizeof small), 4);
  EXPECT_EQ(std::string(small), std::string(buf, 4));
  EXPECT_EQ(GetModuleFileName(h, nullptr, 10), 0);
  EXPECT_EQ(GetModuleFileName(h, buf, 0), 0);
  EXPECT_EQ(GetModuleFileName(0x7777, buf, sizeof buf), 0);
  EXPECT_GT(GetModuleFileName(hProgram, buf, sizeof buf), 0);
  EXPECT_EQ(GetModuleUsage(0), 0);
  EXPECT_EQ(GetModuleHandle(nullptr), 0);
  // An instance handle passed in place of a name comes back as itself while its module is loaded.
  EXPECT_EQ(GetModuleHandle(MAKEINTRESOURCE(h)), h);
  EXPECT_EQ(GetModuleHandle("NOSUCH"), 0);
  EXPECT_EQ(ModuleDescriptor(0x7777), nullptr);
  ASSERT_NE(ModuleDescriptor(h), nullptr);
  EXPECT_STREQ(ModuleDescriptor(h)->lpszModuleName, "TESTLIB");
  FreeLibrary(h);
  // Freeing no handle or an unknown one must do nothing; the test only has to survive it.
  FreeLibrary(0);
  FreeLibrary(0x7777);
}

}  // namespace
