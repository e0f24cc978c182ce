/*
 * Injects faults into the DOS file calls and checks both what the caller is told and what is left
 * on the disk. A test arms a fault by operation kind, byte count or crash point, runs DOS calls,
 * and then looks at the files through the fixture's host paths. Counting starts again at
 * faults::Reset, so tests that arm faults in a loop reset before each round.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/dos/drive_fixture.h"
#include "win/dosfile.h"

namespace {

namespace faults = platform::faults;
using DosFaults = DriveTest;

// One of each kind of file operation, so that a fault can be aimed at any of them.
struct Step {
  faults::Op op;
  // Runs the operation once and returns whether it succeeded, leaving the DOS error in g_error.
  bool (*run)();
};

// The DOS error of the operation under test.
int g_error;

bool DoWrite() {
  HFILE h = _lopen("C:\\W.DAT", WRITE);
  UINT n = _lwrite(h, "abc", 3);
  // The error is read before the close, which is a DOS call of its own and could replace it.
  g_error = PlatformDosError();
  _lclose(h);
  return n == 3;
}
bool DoCreate() {
  HFILE h = _lcreat("C:\\NEW.DAT", 0);
  g_error = PlatformDosError();
  if (h != HFILE_ERROR) _lclose(h);
  return h != HFILE_ERROR;
}
bool DoOpen() {
  HFILE h = _lopen("C:\\W.DAT", READ);
  g_error = PlatformDosError();
  if (h != HFILE_ERROR) _lclose(h);
  return h != HFILE_ERROR;
}
bool DoRename() {
  bool ok = DosRename("C:\\R.DAT", "C:\\R2.DAT") == 0;
  g_error = PlatformDosError();
  return ok;
}
bool DoDelete() {
  bool ok = DosRemove("C:\\X.DAT") == 0;
  g_error = PlatformDosError();
  return ok;
}
bool DoClose() {
  HFILE h = _lopen("C:\\W.DAT", READ);
  bool ok = _lclose(h) == 0;
  g_error = PlatformDosError();
  return ok;
}

TEST_F(DosFaults, FailNthHitsExactlyTheNthOperationOfItsKind) {
  Step steps[] = {{faults::Op::Write, DoWrite},   {faults::Op::Create, DoCreate}, {faults::Op::Open, DoOpen},
                  {faults::Op::Rename, DoRename}, {faults::Op::Delete, DoDelete}, {faults::Op::Close, DoClose}};
  for (const Step& s : steps) {
    // For n = 2 the first and third tries must succeed and the second fail, which also shows that
    // a fault fires once and not from then on.
    for (int n = 1; n <= 3; ++n) {
      Put(C("W.DAT"), "");
      Put(C("R.DAT"), "r");
      Put(C("X.DAT"), "x");
      std::filesystem::remove(C("R2.DAT"));
      faults::Reset();
      faults::FailNth(s.op, n, DOSERR_WRITE_FAULT);
      for (int i = 1; i <= 3; ++i) {
        bool ok = s.run();
        EXPECT_EQ(ok, i != n) << "op " << int(s.op) << " n " << n << " i " << i;
        if (!ok) {
          EXPECT_EQ(g_error, DOSERR_WRITE_FAULT);
        }
        // Put the rename and delete sources back so the next try can run.
        if (s.op == faults::Op::Rename && ok) std::filesystem::rename(C("R2.DAT"), C("R.DAT"));
        if (s.op == faults::Op::Delete && ok) Put(C("X.DAT"), "x");
      }
    }
  }
  faults::Reset();
  Put(C("X.DAT"), "x");
  // With Op::Any the open counts as 1 and the close as 2. No error code is given, so the default,
  // access denied, is expected.
  faults::FailNth(faults::Op::Any, 2);
  HFILE h = _lopen("C:\\X.DAT", READ);
  EXPECT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lclose(h), HFILE_ERROR) << "the close is the second operation";
  EXPECT_EQ(PlatformDosError(), DOSERR_ACCESS_DENIED);
  EXPECT_TRUE(DoDelete());
}

TEST_F(DosFaults, FailedWriteAndCreateChangeNothing) {
  Put(C("KEEP.DAT"), "precious");
  faults::FailNth(faults::Op::Create, 1);
  EXPECT_EQ(_lcreat("C:\\KEEP.DAT", 0), HFILE_ERROR);
  EXPECT_EQ(Slurp(C("KEEP.DAT")), "precious") << "a failed create does not truncate";
  faults::FailNth(faults::Op::Rename, 1);
  EXPECT_EQ(DosRename("C:\\KEEP.DAT", "C:\\GONE.DAT"), -1);
  EXPECT_TRUE(Exists(C("KEEP.DAT")));
  HFILE h = _lopen("C:\\KEEP.DAT", READ_WRITE);
  faults::FailNth(faults::Op::Write, 1);
  EXPECT_EQ(_lwrite(h, "XX", 2), UINT(HFILE_ERROR));
  // A write of zero bytes cuts the file at the current position. The failed write did not move it
  // from 0, so the file ends up empty.
  EXPECT_EQ(_lwrite(h, "", 0), 0u) << "the fault was used up";
  _lclose(h);
  EXPECT_EQ(Slurp(C("KEEP.DAT")), "");
}

TEST_F(DosFaults, ShortenedWritesAndFullDisk) {
  HFILE h = _lcreat("C:\\S.DAT", 0);
  // The second write stores 3 of its 5 bytes; the ones before and after it are whole.
  faults::ShortenNth(2, 3);
  EXPECT_EQ(_lwrite(h, "11111", 5), 5u);
  EXPECT_EQ(_lwrite(h, "22222", 5), 3u);
  EXPECT_EQ(PlatformDosError(), DOSERR_HANDLE_DISK_FULL);
  EXPECT_EQ(_lwrite(h, "33333", 5), 5u);
  EXPECT_EQ(PlatformDosError(), 0);

  // The limit counts from this call: 4 bytes fit, then 3 of the next 4, then none. With the
  // earlier 5 + 3 + 5 that makes the 20 bytes compared at the end.
  faults::DiskFullAfter(7);
  EXPECT_EQ(_hwrite(h, "4444", 4), 4);
  EXPECT_EQ(_hwrite(h, "5555", 4), 3);
  EXPECT_EQ(errno, 28);
  EXPECT_EQ(_lwrite(h, "6", 1), 0u);
  EXPECT_EQ(PlatformDosError(), DOSERR_HANDLE_DISK_FULL);
  EXPECT_EQ(_chsize(h, 1000), -1) << "no room to grow";
  _lclose(h);
  EXPECT_EQ(Slurp(C("S.DAT")), "11111222333334444555");
}

TEST_F(DosFaults, CrashPointFreezesTheDisk) {
  Put(C("OLD.DAT"), "old");
  // The numbers mark the steps that change the disk; opening an existing file, seeking and closing
  // do not count.
  auto operation = [&] {
    HFILE h = _lcreat("C:\\A.DAT", 0);  // 1
    _lwrite(h, "first", 5);             // 2
    _commit(h);                         // 3
    _lclose(h);
    DosRename("C:\\OLD.DAT", "C:\\B.DAT");  // 4
    _mkdir("C:\\FOLDER");                   // 5
    h = _lopen("C:\\A.DAT", READ_WRITE);
    _llseek(h, 0, 2);
    _lwrite(h, " second", 7);  // 6
    // A DOS date holds the years since 1980 from bit 9 up, the month from bit 5 and the day in the
    // low five bits.
    unsigned date = (40u << 9) | (1 << 5) | 1;
    _dos_setftime(h, date, 0);  // 7
    _lclose(h);
    DosRemove("C:\\B.DAT");  // 8
  };
  operation();
  // The run without a fault supplies the count, so the loop can crash at each step in turn.
  const int n = faults::MutatingOps();
  ASSERT_EQ(n, 8);
  for (int k = 1; k <= n; ++k) {
    // These removals use host paths, so they work although the previous round left the DOS side
    // frozen.
    std::filesystem::remove_all(C("A.DAT"));
    std::filesystem::remove_all(C("B.DAT"));
    std::filesystem::remove_all(C("FOLDER"));
    Put(C("OLD.DAT"), "old");
    faults::Reset();
    // Step k itself still takes effect and later ones are lost. For k = 4 the rename is done, so
    // B.DAT exists, but FOLDER does not and A.DAT holds just the first write.
    faults::CrashAt(k);
    EXPECT_FALSE(faults::Crashed());
    operation();
    EXPECT_TRUE(faults::Crashed()) << k;
    EXPECT_EQ(Exists(C("A.DAT")), k >= 1) << k;
    EXPECT_EQ(Slurp(C("A.DAT")), k >= 6 ? "first second" : k >= 2 ? "first" : "") << k;
    EXPECT_EQ(Exists(C("OLD.DAT")), k < 4) << k;
    EXPECT_EQ(Exists(C("B.DAT")), k >= 4 && k < 8) << k;
    EXPECT_EQ(Exists(C("FOLDER")), k >= 5) << k;
    // After the power cut reads still work.
    HFILE h = _lopen("C:\\A.DAT", READ);
    EXPECT_NE(h, HFILE_ERROR);
    _lclose(h);
  }
}

TEST_F(DosFaults, MutatingOpsCountEveryChangeButNoRead) {
  Put(C("R.DAT"), "read me");
  HFILE h = _lopen("C:\\R.DAT", READ);
  char buf[8];
  _lread(h, buf, 8);
  _llseek(h, 0, 0);
  find_t f;
  _dos_findfirst("C:\\*.*", 0, &f);
  unsigned attrib;
  _dos_getfileattr("C:\\R.DAT", &attrib);
  _lclose(h);
  // Opening, reading, seeking, searching and asking for attributes leave the count at 0.
  EXPECT_EQ(faults::MutatingOps(), 0);
  _dos_setfileattr("C:\\R.DAT", _A_ARCH);
  _mkdir("C:\\M");
  _rmdir("C:\\M");
  h = _lopen("C:\\R.DAT", WRITE);
  _lwrite(h, "", 0);
  _chsize(h, 4);
  _lclose(h);
  // The five are the attribute change, the two folder calls, the write of zero bytes and the size
  // change.
  EXPECT_EQ(faults::MutatingOps(), 5);
  faults::Reset();
  EXPECT_EQ(faults::MutatingOps(), 0);
}

}  // namespace
