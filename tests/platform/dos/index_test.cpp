// The folder index behind every name lookup: what other programs do to a folder shows
// at once, whether the index follows the kernel's change reports or the folder's time
// stamp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/platform/dos/drive_fixture.h"
#include "win/dosfile.h"

namespace {

namespace fs = std::filesystem;

class DosIndex : public DriveTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    platform::dos::SetFolderWatching(GetParam());
    ASSERT_EQ(_mkdir("C:\\D"), 0);
    Put(C("D/OLD.TXT"), "old");
    ASSERT_TRUE(Sees("C:\\D\\OLD.TXT"));
    ASSERT_FALSE(Sees("C:\\D\\NONE.TXT"));  // a miss: the folder is indexed from here on
  }

  static bool Sees(const char* path) { return _access(path, 0) == 0; }

  // The text of a file read through the layer, or "(error n)".
  static std::string Read(const char* path) {
    HFILE h = _lopen(path, READ);
    if (h == HFILE_ERROR) return "(error " + std::to_string(PlatformDosError()) + ")";
    char buf[64] = {};
    UINT n = _lread(h, buf, sizeof buf - 1);
    _lclose(h);
    return std::string(buf, n == HFILE_ERROR ? 0 : n);
  }
};

TEST_P(DosIndex, FilesMadeRemovedAndRenamedByOthersShowAtOnce) {
  EXPECT_FALSE(Sees("C:\\D\\LATE.TXT"));
  Put(C("D/late.txt"), "late");
  EXPECT_EQ(Read("C:\\D\\LATE.TXT"), "late") << "made in another case after the index";
  fs::rename(C("D/late.txt"), C("D/moved.txt"));
  EXPECT_FALSE(Sees("C:\\D\\LATE.TXT")) << "renamed away";
  EXPECT_EQ(Read("C:\\D\\MOVED.TXT"), "late");
  fs::remove(C("D/moved.txt"));
  EXPECT_FALSE(Sees("C:\\D\\MOVED.TXT")) << "removed";
  EXPECT_EQ(PlatformDosError(), DOSERR_FILE_NOT_FOUND);
  // Many at once, as a copy of a whole folder would make them.
  for (int i = 0; i < 300; ++i) Put(C("D/m" + std::to_string(i) + ".dat"), std::to_string(i));
  for (int i = 0; i < 300; i += 37) {
    std::string dos = "C:\\D\\M" + std::to_string(i) + ".DAT";
    EXPECT_EQ(Read(dos.c_str()), std::to_string(i)) << dos;
  }
}

TEST_P(DosIndex, TwoSpellingsOfOneNameStayFoundUntilBothAreGone) {
  Put(C("D/Same.txt"), "mixed");
  Put(C("D/same.TXT"), "other");
  EXPECT_TRUE(Sees("C:\\D\\SAME.TXT"));
  fs::remove(C("D/Same.txt"));
  EXPECT_EQ(Read("C:\\D\\SAME.TXT"), "other") << "the other spelling is still there";
  fs::remove(C("D/same.TXT"));
  EXPECT_FALSE(Sees("C:\\D\\SAME.TXT"));
  // The exact DOS spelling is the one taken when both exist.
  Put(C("D/pair.txt"), "lower");
  Put(C("D/PAIR.TXT"), "upper");
  EXPECT_EQ(Read("C:\\D\\PAIR.TXT"), "upper");
}

TEST_P(DosIndex, EntriesThatChangeKindAreTakenForWhatTheyAreNow) {
  Put(C("D/x.dat"), "file");
  EXPECT_EQ(Read("C:\\D\\X.DAT"), "file");
  fs::remove(C("D/x.dat"));
  Put(C("D/x.dat/in.txt"), "inside");
  EXPECT_EQ(Read("C:\\D\\X.DAT\\IN.TXT"), "inside") << "the file became a folder";
  EXPECT_EQ(_lopen("C:\\D\\X.DAT", READ), HFILE_ERROR) << "a folder does not open as a file";
  // A link made behind the layer's back that leads off the drive is refused as any is.
  Put(base_ + "/outside.txt", "secret");
  fs::create_symlink(base_ + "/outside.txt", C("D/link.txt"));
  EXPECT_EQ(_lopen("C:\\D\\LINK.TXT", READ), HFILE_ERROR);
  EXPECT_EQ(PlatformDosError(), DOSERR_ACCESS_DENIED);
}

TEST_P(DosIndex, AFolderReplacedByAnotherShowsTheNewOnesFiles) {
  Put(C("D/SUB/A.TXT"), "first");
  EXPECT_EQ(Read("C:\\D\\SUB\\A.TXT"), "first");
  fs::rename(C("D/SUB"), C("D/GONE"));
  Put(C("D/sub/b.txt"), "second");
  EXPECT_FALSE(Sees("C:\\D\\SUB\\A.TXT")) << "the old folder's file is not in the new one";
  EXPECT_EQ(Read("C:\\D\\SUB\\B.TXT"), "second");
  EXPECT_EQ(Read("C:\\D\\GONE\\A.TXT"), "first");
  fs::remove_all(C("D"));
  EXPECT_FALSE(Sees("C:\\D\\OLD.TXT"));
  EXPECT_EQ(PlatformDosError(), DOSERR_PATH_NOT_FOUND);
}

// A child made by fork shares the parent's descriptors: its lookups must not take the
// change reports that the parent's index still needs.
TEST_P(DosIndex, AForkedChildLeavesTheParentsIndexCorrect) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Put(C("D/child.txt"), "c");
    bool ok = Sees("C:\\D\\CHILD.TXT") && Sees("C:\\D\\OLD.TXT");
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child sees its own file";
  EXPECT_TRUE(Sees("C:\\D\\CHILD.TXT")) << "made by the child after the parent indexed the folder";
  fs::remove(C("D/OLD.TXT"));
  EXPECT_FALSE(Sees("C:\\D\\OLD.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Watched, DosIndex, ::testing::Values(true));
INSTANTIATE_TEST_SUITE_P(ByTimeStamp, DosIndex, ::testing::Values(false));

}  // namespace
