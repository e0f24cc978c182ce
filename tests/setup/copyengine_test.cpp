// The copy engine over a distribution on A: and an install directory on C:.
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ver/szdd.h"
#include "tests/platform/ver/ver_fixture.h"
#include "setup/copyengine.h"
#include "setup/movelist.h"
#include "setup/setupinf.h"
#include "setup_fixture.h"

namespace {

using setuptest::DrivesTest;

// A fixed set of answers for one run of the engine, together with the record of its questions.
// Answers stay the same for every question of their kind, except typedDisk, which is used up by
// the first disk request.
struct Script {
  std::vector<std::string> events;  // what the engine asked, in order
  int errorAnswer = 1;              // Ignore
  int replaceAnswer = 1;            // Skip
  std::string typedDisk;            // the path typed into INSERTDISK, or cancel
};
// CopyFiles is given a plain function with no context argument, so Scripted reaches the running
// test's script through this pointer. SetUp must point it at the fixture's own script before a
// test copies anything.
Script* g_script;

// Errors, disk requests and replace questions are recorded. CE_MAYCOPY goes to CopyEntryAllowed
// and leaves no event, so an expected event list says nothing of it.
int Scripted(int event, int value, LPCSTR lpsz) {
  Script& s = *g_script;
  std::string what = lpsz ? lpsz : "";
  switch (event) {
    case CE_ERROR:
      s.events.push_back("error " + std::to_string(value) + " " + what);
      return s.errorAnswer;
    case CE_NEEDDISK:
      // The value is the disk's character, not a number: '2' is recorded as "disk 2".
      s.events.push_back("disk " + std::string(1, char(value)) + " " + what);
      if (s.typedDisk.empty()) return 1;
      // The typed path reaches the engine through the global szSourceDir; the return value 2 only
      // says that there is one. Clearing typedDisk makes the next request return 1, so a file
      // missing from the typed path as well cannot be asked about forever.
      lstrcpyn(szSourceDir, s.typedDisk.c_str(), sizeof szSourceDir);
      s.typedDisk.clear();
      return 2;
    case CE_MAYCOPY:
      return CopyEntryAllowed(lpsz);
    case CE_REPLACE:
      s.events.push_back("replace " + what);
      return s.replaceAnswer;
    default:
      return 1;
  }
}

std::string Text(const vertest::Bytes& b) { return std::string(b.begin(), b.end()); }

class CopyEngineTest : public DrivesTest {
 protected:
  // The directories and flags are globals, so a value left by one test, such as fReplaceAll, would
  // change the next one.
  void SetUp() override {
    DrivesTest::SetUp();
    g_script = &script_;
    lstrcpy(szInstallDir, "C:\\TIVOR");
    lstrcpy(szSourceDir, "A:\\");
    fFilesInUse = fReplaceAll = FALSE;
    hwndCopyProgress = 0;
  }
  void TearDown() override {
    FreeInfImage(img_);
    DrivesTest::TearDown();
  }
  // CopyFiles takes no image, so the one made here has to be the default. Call this once per test:
  // a second call would overwrite img_, and TearDown frees only the last.
  void Inf(const std::string& text) {
    img_ = MakeInfImage(text.data(), DWORD(text.size()));
    ASSERT_EQ(GetDefaultInfImage(), img_);
  }
  void Module(const std::string& rel, unsigned minor) {
    vertest::Bytes b = vertest::ModuleFile(vertest::VersionBlock(1, minor, 0, 0));
    Write(rel, Text(b));
  }
  Script script_;
  LPSTR img_ = nullptr;
};

TEST_F(CopyEngineTest, EntriesAreCopiedByDiskIntoTheInstallTree) {
  Inf("[disks]\n1=.,\"Disk 1\"\n2=.\\DISK2,\"Disk 2\"\n"
      "[files]\n2:HELP\\TIVOR.HLP\n1:TIVOR.EXE\n#shared,system\n1:*README.TXT\n"
      "1:..\\EVIL.TXT\n1:\\WINDOWS\\EVIL.TXT\nA:EVIL.TXT\n"
      "[shared]\n1:CTL3D.DLL\n");
  Write("a/TIVOR.EXE", "tivor");
  Write("a/README.TXT", "readme");
  Write("a/CTL3D.DLL", "ctl3d");
  // The help file lies on both disks: disk 2's own is the one installed, expanded.
  Write("a/HELP/TIVOR.HLP", "disk one's help");
  std::vector<uint8_t> help(2000, 'h');
  vertest::Bytes packed = platform::ver::Compress(help, 'P');
  Write("a/DISK2/HELP/TIVOR.HLP", Text(packed));
  // The result is 1 in spite of three refused entries, because errorAnswer tells the engine to
  // ignore each error and go on.
  EXPECT_EQ(CopyFiles(Scripted), 1);
  EXPECT_EQ(Read("c/TIVOR/TIVOR.EXE"), "tivor");
  EXPECT_EQ(Read("c/TIVOR/HELP/TIVOR.HLP"), std::string(2000, 'h'));
  EXPECT_EQ(Read("c/WINDOWS/SYSTEM/CTL3D.DLL"), "ctl3d");
  EXPECT_FALSE(Has("c/TIVOR/README.TXT"));
  EXPECT_FALSE(Has("c/EVIL.TXT"));
  EXPECT_FALSE(Has("c/WINDOWS/EVIL.TXT"));
  // README.TXT is on the disk but is neither installed nor reported, unlike the three entries that
  // lead out of the install directory.
  EXPECT_EQ(script_.events, (std::vector<std::string>{"error 5 1:..\\EVIL.TXT", "error 5 1:\\WINDOWS\\EVIL.TXT",
                                                      "error 5 A:EVIL.TXT"}));
  EXPECT_FALSE(fFilesInUse);
}

TEST_F(CopyEngineTest, DiskPathsAreRelativeToTheSourceByWholeNames) {
  Inf("[disks]\n1=.\n2=.\\DISK2\n3=\"D:\\IMAGES\\THREE\"\n4=.\\K2\n5=K2\n");
  struct Case {
    const char* source;
    char disk;
    const char* path;
  };
  // In the third row the source already ends in the whole name DISK2, so disk 2 is that directory
  // and not A:\DISK2\DISK2. Disk 0 has no line in [disks] and gives the install directory, while
  // 6, just as absent, fails.
  const Case cases[] = {
      {"A:\\", '1', "A:\\"},
      {"A:\\", '2', "A:\\DISK2"},
      {"A:\\DISK2", '2', "A:\\DISK2"},
      {"A:\\", '3', "D:\\IMAGES\\THREE"},
      {"A:\\DISK2", '4', "A:\\DISK2\\K2"},  // "K2" is not the end of "DISK2"
      {"A:\\", '5', "K2"},                  // not relative: as it stands
      {"A:\\", '0', "C:\\TIVOR"},
  };
  char out[128];
  for (const Case& c : cases) {
    lstrcpy(szSourceDir, c.source);
    EXPECT_EQ(GetDiskPath(c.disk, out, sizeof out), 1);
    EXPECT_STREQ(out, c.path) << c.source << " " << c.disk;
  }
  EXPECT_EQ(GetDiskPath('6', out, sizeof out), 0);
}

TEST_F(CopyEngineTest, InUseFilesAreSetAsideAndListedOnceAfterTheyAreIn) {
  Inf("[disks]\n1=.\n[files]\n1:CTL3D.DLL,system\n1:TVDM.DLL,system\n1:TIVOR.EXE\n");
  Write("a/CTL3D.DLL", "new ctl3d");
  Write("a/TVDM.DLL", "new tvdm");
  Write("a/TIVOR.EXE", "new tivor");
  Write("c/WINDOWS/SYSTEM/CTL3D.DLL", "old ctl3d");
  Write("c/WINDOWS/SYSTEM/TVDM.DLL", "old tvdm");
  Write("c/TIVOR/TIVOR.EXE", "old tivor");
  setenv("TIVOR_VER_INUSE", "CTL3D.DLL,TVDM.DLL,TIVOR.EXE", 1);
  // Reload must follow setenv, so that the list of files in use is set when the configuration is
  // read again.
  platform::config::Reload();
  EXPECT_EQ(CopyFiles(Scripted), 1);
  EXPECT_TRUE(fFilesInUse);
  EXPECT_EQ(Read("c/TIVOR/CTL3D.DLL"), "new ctl3d");
  EXPECT_EQ(Read("c/WINDOWS/SYSTEM/CTL3D.DLL"), "old ctl3d");  // the in-use copy stays
  // Records have a fixed size: the 27 characters of the CTL3D.DLL text are padded with NULs to
  // DEFERREDMOVE_CB. Comparing the whole file with two records also shows that nothing is listed
  // twice.
  auto rec = [](const char* text) {
    std::string r = text;
    r.resize(DEFERREDMOVE_CB, '\0');
    return r;
  };
  // Two records in the order met; the in-use
  // program in the install directory itself has nowhere to go: a write error.
  EXPECT_EQ(Read("c/TIVOR/~TVSETUP.LMV"), rec("CTL3D.DLL\tC:\\WINDOWS\\SYSTEM") + rec("TVDM.DLL\tC:\\WINDOWS\\SYSTEM"));
  EXPECT_EQ(Read("c/TIVOR/TIVOR.EXE"), "old tivor");
  EXPECT_EQ(script_.events, (std::vector<std::string>{"error 29 C:\\TIVOR\\TIVOR.EXE"}));
}

// The disk holds version 1.1 of each module and the install directory 1.5, so every copy would be
// a step back.
TEST_F(CopyEngineTest, NewerFilesAreAskedAboutAndReplaceAllHoldsForTheRest) {
  Inf("[disks]\n1=.\n[files]\n1:A.DLL\n1:B.DLL\n1:C.DLL\n");
  for (const char* n : {"A.DLL", "B.DLL", "C.DLL"}) {
    Module(std::string("a/") + n, 1);
    Module(std::string("c/TIVOR/") + n, 5);
  }
  chmod((dir_ + "/c/TIVOR/C.DLL").c_str(), 0444);
  script_.replaceAnswer = 1;
  EXPECT_EQ(CopyFiles(Scripted), 1);
  EXPECT_EQ(script_.events, (std::vector<std::string>{"replace A.DLL", "replace B.DLL", "replace C.DLL"}));
  std::string older = Text(vertest::ModuleFile(vertest::VersionBlock(1, 1, 0, 0)));
  EXPECT_NE(Read("c/TIVOR/A.DLL"), older);

  script_.events.clear();
  // With 104 the first question settles the other two files: B.DLL and C.DLL are replaced without
  // an event, C.DLL in spite of being read-only.
  script_.replaceAnswer = 104;
  EXPECT_EQ(CopyFiles(Scripted), 1);
  EXPECT_EQ(script_.events, (std::vector<std::string>{"replace A.DLL"}));
  for (const char* n : {"A.DLL", "B.DLL", "C.DLL"}) EXPECT_EQ(Read(std::string("c/TIVOR/") + n), older) << n;
  EXPECT_TRUE(ReadOnly("c/TIVOR/C.DLL")) << "write protection comes back";
}

TEST_F(CopyEngineTest, AMissingFileAsksForItsDiskThenStopsOnExit) {
  Inf("[disks]\n1=.\n2=.\\DISK2\n[files]\n1:ONE.TXT\n2:TWO.TXT\n1:THREE.TXT\n#list\n[list]\n2:FOUR.TXT\n1:FIVE.TXT\n");
  Write("a/ONE.TXT", "1");
  Write("a/THREE.TXT", "3");
  Write("a/FIVE.TXT", "5");
  Write("a/OTHER/TWO.TXT", "2");
  // TWO.TXT is found here at the second try. FOUR.TXT is not, and with the path used up its
  // request ends in error 2, which is ignored.
  script_.typedDisk = "A:\\OTHER";
  EXPECT_EQ(CopyFiles(Scripted), 1);
  EXPECT_EQ(Read("c/TIVOR/TWO.TXT"), "2");
  EXPECT_EQ(Read("c/TIVOR/THREE.TXT"), "3") << "disk 1 keeps its own directory";

  // Within a list, disk 1's files come first: FIVE is in before FOUR fails.
  EXPECT_EQ(Read("c/TIVOR/FIVE.TXT"), "5");
  EXPECT_EQ(script_.events,
            (std::vector<std::string>{"disk 2 A:\\DISK2", "disk 2 A:\\OTHER", "error 2 A:\\OTHER\\FOUR.TXT"}));

  // Exit at an error stops the copy there.
  std::filesystem::remove_all(dir_ + "/c/TIVOR");
  // An empty install directory is needed, or files from the first run would satisfy or break the
  // checks below.
  std::filesystem::create_directories(dir_ + "/c/TIVOR");
  script_.events.clear();
  script_.errorAnswer = 0;
  // Scripted wrote A:\OTHER here during the first run; disk 2 must again resolve to A:\DISK2.
  lstrcpy(szSourceDir, "A:\\");
  std::filesystem::remove(dir_ + "/a/OTHER/TWO.TXT");
  EXPECT_EQ(CopyFiles(Scripted), 0);
  EXPECT_EQ(script_.events, (std::vector<std::string>{"disk 2 A:\\DISK2", "error 2 A:\\DISK2\\TWO.TXT"}));
  // Stopping does not undo earlier copies: ONE.TXT, listed before the failure, stays, and
  // THREE.TXT after it is never reached.
  EXPECT_TRUE(Has("c/TIVOR/ONE.TXT"));
  EXPECT_FALSE(Has("c/TIVOR/THREE.TXT"));
}

}  // namespace
