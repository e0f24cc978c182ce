// The deferred-move list and its mover.
#include <stdio.h>
#include <sys/stat.h>

#include <cstring>

#include "setup/mover.h"
#include "setup/movelist.h"
#include "setup_fixture.h"

namespace {

using setuptest::DrivesTest;

// Tests the list of deferred file moves and the mover that carries it out, on the fixture's
// temporary drives. The list is a file of fixed-size records, each a name, a tab and a directory
// padded with zero bytes to DEFERREDMOVE_CB. Tests put such records on the drive or let
// AppendDeferredMove build them, call MoveDeferredFiles in-process, then compare return code,
// printed text, moved files and the records left over.
std::string Rec(const std::string& text) {
  std::string r = text;
  r.resize(DEFERREDMOVE_CB, '\0');
  return r;
}

class MoverTest : public DrivesTest {
 protected:
  void SetUp() override {
    DrivesTest::SetUp();
    ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);  // "Press Enter" reads no terminal
  }
  // Calls the mover as a command line would, with the program's name as argv[0]. The arguments
  // come by value because the mover gets writable pointers into them.
  int Run(std::vector<std::string> args, std::string* out = nullptr) {
    std::vector<char*> argv;
    args.insert(args.begin(), "_TVSETUP");
    // The pointers are taken after the insert, which shifts the strings and would leave earlier
    // ones pointing at the wrong text.
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    int rc = MoveDeferredFiles(int(argv.size()), argv.data());
    std::string printed = testing::internal::GetCapturedStdout();
    if (out) *out = printed;
    return rc;
  }
};

TEST_F(MoverTest, RecordsAreCheckedBuiltAndListedOnce) {
  DEFERREDMOVEREC rec;
  ASSERT_TRUE(MakeDeferredMoveRec("CTL3D.DLL", "C:\\WINDOWS\\SYSTEM", &rec));
  // The whole buffer is compared, so the padding behind the text is checked too.
  EXPECT_EQ(std::string(rec.szText, sizeof rec.szText), Rec("CTL3D.DLL\tC:\\WINDOWS\\SYSTEM"));
  const std::string longDir = "C:\\" + std::string(120, 'D');  // would pass 127 characters
  struct Case {
    const char* file;
    const char* dir;
    bool ok;
  };
  // Just the directory without a drive is accepted. Refused are a path or drive in the file name,
  // a base name of 11 characters, "..", a relative directory, and a record that is too long: 5 for
  // X.DLL, 1 for the tab and 123 for longDir make 129.
  const Case cases[] = {
      {"TVDM.DLL", "\\WINDOWS", true},     {"..\\WIN.INI", "C:\\WINDOWS", false},   {"A:X.DLL", "C:\\WINDOWS", false},
      {"TOOLONGNAME.DLL", "C:\\W", false}, {"X.DLL", "C:\\WINDOWS\\..\\..", false}, {"X.DLL", "WINDOWS", false},
      {"X.DLL", longDir.c_str(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeDeferredMoveRec(c.file, c.dir, &rec) != 0, c.ok) << c.file << " " << c.dir;

  EXPECT_EQ(AppendDeferredMove("C:\\TIVOR", "TVDM.DLL", "C:\\WINDOWS\\SYSTEM"), 0);
  EXPECT_EQ(AppendDeferredMove("C:\\TIVOR", "CTL3D.DLL", "C:\\WINDOWS\\SYSTEM"), 0);
  EXPECT_EQ(AppendDeferredMove("C:\\TIVOR", "tvdm.dll", "c:\\windows\\system"), 0);  // already listed
  // A record that fails the check gives an error code and leaves the list as it was, as the two
  // records read back next show.
  EXPECT_EQ(AppendDeferredMove("C:\\TIVOR", "..\\X.DLL", "C:\\WINDOWS"), 29);
  EXPECT_EQ(Read("c/TIVOR/~TVSETUP.LMV"), Rec("TVDM.DLL\tC:\\WINDOWS\\SYSTEM") + Rec("CTL3D.DLL\tC:\\WINDOWS\\SYSTEM"));
}

TEST_F(MoverTest, FilesAreMovedOnTheDriveAndCopiedAcrossDrives) {
  Write("c/TIVOR/TVDM.DLL", "new tvdm");
  Write("c/WINDOWS/SYSTEM/TVDM.DLL", "old tvdm");
  // A read-only destination must not stop the replacement, and the new file ends up read-only as
  // well.
  chmod((dir_ + "/c/WINDOWS/SYSTEM/TVDM.DLL").c_str(), 0444);
  Write("c/TIVOR/CTL3D.DLL", std::string(1300, 'x'));  // more than two blocks
  Write("c/TIVOR/VBRUN.DLL", "vb");
  std::filesystem::create_directories(dir_ + "/d/SHARED");
  Write("d/SHARED/CTL3D.DLL", "old");
  // The record without a tab and the short tail are passed over: the run still returns 0 and
  // prints nothing.
  Write("c/TIVOR/~TVSETUP.LMV", Rec("TVDM.DLL\tC:\\WINDOWS\\SYSTEM") + Rec("no tab here") +
                                    Rec("CTL3D.DLL\tD:\\SHARED\\") + Rec("VBRUN.DLL\t\\WINDOWS") + "partial");
  std::string out;
  EXPECT_EQ(Run({"C:\\TIVOR"}, &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Read("c/WINDOWS/SYSTEM/TVDM.DLL"), "new tvdm");
  EXPECT_TRUE(ReadOnly("c/WINDOWS/SYSTEM/TVDM.DLL"));
  EXPECT_FALSE(Has("c/TIVOR/TVDM.DLL"));
  EXPECT_EQ(Read("d/SHARED/CTL3D.DLL"), std::string(1300, 'x'));
  EXPECT_FALSE(Has("c/TIVOR/CTL3D.DLL"));
  EXPECT_FALSE(Has("d/SHARED/~TVSETUP.TMP"));
  EXPECT_EQ(Read("c/WINDOWS/VBRUN.DLL"), "vb");  // no drive: the install drive
  EXPECT_FALSE(Has("c/TIVOR/~TVSETUP.LMV"));
}

TEST_F(MoverTest, AFailedMoveKeepsBothFilesAndItsRecord) {
  // The first record's source is missing (listed twice, or its install failed):
  // the working copy at the destination must stay.
  Write("c/WINDOWS/SYSTEM/TVDM.DLL", "working copy");
  // This move must still happen after the record before it has failed.
  Write("c/TIVOR/TVCOMM16.DLL", "new comm");
  Write("c/TIVOR/~TVSETUP.LMV", Rec("TVDM.DLL\tC:\\WINDOWS\\SYSTEM") + Rec("TVCOMM16.DLL\tC:\\WINDOWS"));
  std::string out;
  // The trailing backslash is not doubled in the paths the message prints.
  EXPECT_EQ(Run({"C:\\TIVOR\\"}, &out), 1);
  EXPECT_EQ(out,
            "\nTivor Setup could not move C:\\TIVOR\\TVDM.DLL to C:\\WINDOWS\\SYSTEM\\TVDM.DLL\n"
            "You will need to move this file manually.\n\nPress Enter to continue Tivor Setup... ");
  EXPECT_EQ(Read("c/WINDOWS/SYSTEM/TVDM.DLL"), "working copy");
  EXPECT_EQ(Read("c/WINDOWS/TVCOMM16.DLL"), "new comm");
  // The list is cut down to the record that failed, so a later run does not repeat the finished
  // move.
  EXPECT_EQ(Read("c/TIVOR/~TVSETUP.LMV"), Rec("TVDM.DLL\tC:\\WINDOWS\\SYSTEM"));
}

TEST_F(MoverTest, TheListIsFoundByArgumentOrCurrentDirectoryAndItsAbsenceIsTold) {
  Write("c/TIVOR/A.DLL", "a");
  Write("c/TIVOR/~TVSETUP.LMV", Rec("A.DLL\tC:\\WINDOWS"));
  ASSERT_EQ(_chdir("C:\\TIVOR"), 0);
  EXPECT_EQ(Run({"C:\\ONE", "C:\\TWO"}), 0);  // two arguments: the current directory
  EXPECT_EQ(Read("c/WINDOWS/A.DLL"), "a");
  std::string out;
  // A missing list returns 2, apart from the 1 of a failed move.
  EXPECT_EQ(Run({"C:\\WINDOWS"}, &out), 2);
  EXPECT_NE(out.find("found no list of files to move in C:\\WINDOWS\\"), std::string::npos) << out;
  EXPECT_NE(out.find("Run _TVSETUP with the Tivor directory"), std::string::npos) << out;
}

}  // namespace
