/*
 * Calls the DOS file layer as a program would, with drive-letter paths, then checks the outcome
 * through host paths built by C(). The tests cover handle I/O, sharing, region locks, attributes,
 * packed times, renames and temporary names. Failures are judged by the return value and, where a
 * test looks at them, by the DOS error code or errno. Some tests change shared settings: the
 * environment followed by Reload() or Remap(), the virtual clock, or the simulated disk limit.
 * Steps within a test depend on their order, since later ones build on files, locks and pointers
 * left by earlier ones.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/core/clock.h"
#include "platform/dos/files.h"
#include "tests/platform/dos/drive_fixture.h"
#include "win/dosfile.h"

namespace {

using DosFiles = DriveTest;

// Rewinds first, then gathers pieces of 256 bytes until a read returns 0 or fails, so a longer
// file still comes back whole. The file pointer is left where the last read stopped.
std::string ReadAll(HFILE h) {
  std::string s;
  char buf[256];
  _llseek(h, 0, 0);
  for (;;) {
    UINT n = _lread(h, buf, sizeof buf);
    if (n == 0 || n == UINT(HFILE_ERROR)) break;
    s.append(buf, n);
  }
  return s;
}

// In DOS a write of zero bytes sets the file's size to the current pointer. Ten bytes are cut to 4
// by a seek to 4, then grown to 6 by a seek to 6.
TEST_F(DosFiles, WriteOfNothingTruncatesAtTheFilePointer) {
  HFILE h = _lcreat("C:\\T.DAT", 0);
  ASSERT_NE(h, HFILE_ERROR);
  ASSERT_EQ(_lwrite(h, "0123456789", 10), 10u);
  EXPECT_EQ(_llseek(h, 4, 0), 4);
  EXPECT_EQ(_lwrite(h, "", 0), 0u);
  EXPECT_EQ(_filelength(h), 4);
  // Past the end, a write of nothing extends the file.
  EXPECT_EQ(_llseek(h, 6, 0), 6);
  EXPECT_EQ(_hwrite(h, nullptr, 0), 0);
  EXPECT_EQ(_filelength(h), 6);
  _lclose(h);
  EXPECT_EQ(Slurp(C("T.DAT")), std::string("0123\0\0", 6));
}

TEST_F(DosFiles, OpenOfAMissingFileFailsAndCreatesNothing) {
  for (int mode : {READ, WRITE, READ_WRITE, OF_READWRITE | OF_SHARE_DENY_NONE}) {
    EXPECT_EQ(_lopen("C:\\TIVOR\\NONE.TXT", mode), HFILE_ERROR);
    EXPECT_EQ(PlatformDosError(), DOSERR_FILE_NOT_FOUND);
    EXPECT_EQ(_doserrno, DOSERR_FILE_NOT_FOUND);
  }
  EXPECT_FALSE(Exists(C("TIVOR/NONE.TXT")));
}

TEST_F(DosFiles, CreateTruncatesAndSeekReadWriteFollowDos) {
  Put(C("F.TXT"), "old contents");
  HFILE h = _lcreat("C:\\F.TXT", 0);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_filelength(h), 0);
  EXPECT_EQ(_lwrite(h, "abcdef", 6), 6u);
  EXPECT_EQ(_llseek(h, -2, 1), 4);
  EXPECT_EQ(_llseek(h, 0, 2), 6);
  EXPECT_EQ(_llseek(h, -7, 2), HFILE_ERROR);
  EXPECT_EQ(PlatformDosError(), DOSERR_NEGATIVE_SEEK);
  EXPECT_EQ(_llseek(h, 0, 1), 6) << "a refused seek leaves the pointer";
  EXPECT_EQ(_llseek(h, 0, 7), HFILE_ERROR);
  // Seeking past the end is allowed. The file has 6 bytes, so the write at 8 must fill positions 6
  // and 7 with zeros, making 9 bytes in all.
  EXPECT_EQ(_llseek(h, 8, 0), 8);
  EXPECT_EQ(_lwrite(h, "Z", 1), 1u);
  EXPECT_EQ(ReadAll(h), std::string("abcdef\0\0Z", 9));
  _lclose(h);

  h = _lopen("C:\\F.TXT", READ);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lwrite(h, "x", 1), UINT(HFILE_ERROR)) << "read-only handle";
  EXPECT_EQ(PlatformDosError(), DOSERR_ACCESS_DENIED);
  _lclose(h);
  h = _lopen("C:\\F.TXT", WRITE);
  char c;
  EXPECT_EQ(_lread(h, &c, 1), UINT(HFILE_ERROR)) << "write-only handle";
  _lclose(h);
}

TEST_F(DosFiles, HugeReadsAndWritesPassSixtyFourKilobytes) {
  // The size is beyond the 65535 that a 16-bit count can hold. A transfer that cut the count to 16
  // bits would return 200000 - 3 * 65536 = 3392.
  std::vector<char> data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  HFILE h = _lcreat("C:\\BIG.TXT", 0);
  ASSERT_EQ(_hwrite(h, data.data(), long(data.size())), long(data.size()));
  _llseek(h, 0, 0);
  std::vector<char> back(data.size() + 10);
  EXPECT_EQ(_hread(h, back.data(), long(back.size())), long(data.size()));
  back.resize(data.size());
  EXPECT_EQ(back, data);
  _lclose(h);
}

TEST_F(DosFiles, ReadOnlyAttributeProtectsTheFile) {
  // The attribute given at creation binds later opens, while the handle that made the file keeps
  // its write access so that the contents can be filled in.
  HFILE h = _lcreat("C:\\RO.TXT", _A_RDONLY);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lwrite(h, "ok", 2), 2u) << "the creating handle may write";
  _lclose(h);
  EXPECT_EQ(_lopen("C:\\RO.TXT", WRITE), HFILE_ERROR);
  EXPECT_EQ(PlatformDosError(), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(_lcreat("C:\\RO.TXT", 0), HFILE_ERROR);
  EXPECT_EQ(DosRemove("C:\\RO.TXT"), -1);
  EXPECT_EQ(errno, 13);
  EXPECT_EQ(_access("C:\\RO.TXT", 2), -1);
  EXPECT_EQ(_access("C:\\RO.TXT", 4), 0);
  EXPECT_EQ(_access("C:\\NONE.TXT", 0), -1);
  EXPECT_EQ(errno, 2);
  EXPECT_EQ(Slurp(C("RO.TXT")), "ok");
  ASSERT_EQ(_dos_setfileattr("C:\\RO.TXT", _A_NORMAL), 0u);
  EXPECT_EQ(DosRemove("C:\\RO.TXT"), 0);
}

TEST_F(DosFiles, AttributesRoundTrip) {
  Put(C("A.TXT"), "a");
  ASSERT_EQ(_mkdir("C:\\DIR"), 0);
  unsigned kinds[] = {_A_NORMAL, _A_ARCH, _A_HIDDEN, _A_SYSTEM | _A_HIDDEN, _A_RDONLY | _A_ARCH, _A_HIDDEN | _A_RDONLY};
  for (unsigned want : kinds) {
    ASSERT_EQ(_dos_setfileattr("C:\\A.TXT", want), 0u) << want;
    // Starts at a value that none of the cases uses, so a call that returned 0 without storing the
    // attributes would be caught.
    unsigned got = 0xFF;
    ASSERT_EQ(_dos_getfileattr("c:\\a.txt", &got), 0u);
    EXPECT_EQ(got, want);
  }
  // A write marks the file for backup again.
  ASSERT_EQ(_dos_setfileattr("C:\\A.TXT", _A_HIDDEN), 0u);
  // The file was just set to hidden without the archive bit, so the bit seen afterwards must come
  // from this write, and hidden must survive it.
  HFILE h = _lopen("C:\\A.TXT", WRITE);
  EXPECT_EQ(_lwrite(h, "b", 1), 1u);
  _lclose(h);
  unsigned got = 0;
  ASSERT_EQ(_dos_getfileattr("C:\\A.TXT", &got), 0u);
  EXPECT_EQ(got, unsigned(_A_HIDDEN | _A_ARCH));
  ASSERT_EQ(_dos_getfileattr("C:\\DIR", &got), 0u);
  EXPECT_EQ(got, unsigned(_A_SUBDIR));
  EXPECT_EQ(_dos_setfileattr("C:\\DIR", _A_HIDDEN), 0u);
  EXPECT_EQ(_dos_getfileattr("C:\\DIR", &got), 0u);
  EXPECT_EQ(got, unsigned(_A_SUBDIR | _A_HIDDEN));
  EXPECT_EQ(_dos_setfileattr("C:\\A.TXT", _A_SUBDIR), unsigned(DOSERR_ACCESS_DENIED));
  EXPECT_EQ(_dos_getfileattr("C:\\NONE", &got), unsigned(DOSERR_FILE_NOT_FOUND));
  EXPECT_EQ(_dos_getfileattr("C:\\A.TXT", nullptr), unsigned(DOSERR_INVALID_PARAMETER));
}

// Share modes between two handles of this program.
TEST_F(DosFiles, ShareModesBetweenHandles) {
  Put(C("S.DAT"), "shared");
  // Two opens with share modes fit together when neither asks for an access the other denies. The
  // check runs both ways: a reader that denies writing shuts out a later writer, and an earlier
  // writer shuts out a later reader that denies writing. Plain READ and READ_WRITE carry no share
  // mode; two READ_WRITE opens succeed together, but READ_WRITE beside a deny-none reader is
  // refused in either order.
  struct Case {
    int first, second;
    bool ok;
  } cases[] = {
      {READ, READ, true},
      {READ_WRITE, READ_WRITE, true},
      {OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_WRITE, true},
      {OF_READ | OF_SHARE_DENY_WRITE, OF_WRITE | OF_SHARE_DENY_NONE, false},
      {OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_NONE, true},
      {OF_READWRITE | OF_SHARE_EXCLUSIVE, OF_READ | OF_SHARE_DENY_NONE, false},
      {OF_READ | OF_SHARE_DENY_NONE, OF_READWRITE | OF_SHARE_EXCLUSIVE, false},
      {OF_READ | OF_SHARE_DENY_READ, OF_READ | OF_SHARE_DENY_NONE, false},
      {OF_READ | OF_SHARE_DENY_READ, OF_WRITE | OF_SHARE_DENY_NONE, true},
      {OF_READ | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, true},
      {OF_WRITE | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, false},
      {READ, OF_READ | OF_SHARE_DENY_WRITE, true},
      {READ_WRITE, OF_READ | OF_SHARE_DENY_NONE, false},
      {OF_READ | OF_SHARE_DENY_NONE, READ_WRITE, false},
  };
  for (const auto& c : cases) {
    HFILE a = _lopen("C:\\S.DAT", c.first);
    ASSERT_NE(a, HFILE_ERROR) << c.first;
    // The second open spells the path in lower case, so the share check has to recognise the file
    // and not compare the text.
    HFILE b = _lopen("c:\\s.dat", c.second);
    EXPECT_EQ(b != HFILE_ERROR, c.ok) << std::hex << c.first << " then " << c.second;
    if (b == HFILE_ERROR)
      EXPECT_EQ(PlatformDosError(), DOSERR_SHARING_VIOLATION);
    else
      _lclose(b);
    _lclose(a);
  }
  // One deny-write reader stays open while truncation, removal and renaming are tried. The
  // contents are compared after the close to show that none of them took effect.
  HFILE a = _lopen("C:\\S.DAT", OF_READ | OF_SHARE_DENY_WRITE);
  EXPECT_EQ(_lcreat("C:\\S.DAT", 0), HFILE_ERROR) << "no truncation under deny-write";
  EXPECT_EQ(DosRemove("C:\\S.DAT"), -1) << "an open file stays";
  EXPECT_EQ(DosRename("C:\\S.DAT", "C:\\T.DAT"), -1);
  EXPECT_EQ(_lopen("C:\\S.DAT", OF_READ | 0x70), HFILE_ERROR) << "no such share mode";
  EXPECT_EQ(PlatformDosError(), DOSERR_INVALID_ACCESS);
  _lclose(a);
  EXPECT_EQ(Slurp(C("S.DAT")), "shared");

  setenv("TIVOR_DOS_SHARE", "0", 1);
  platform::config::Reload();
  EXPECT_FALSE(DosShareInstalled());
  a = _lopen("C:\\S.DAT", OF_READWRITE | OF_SHARE_EXCLUSIVE);
  HFILE b = _lopen("C:\\S.DAT", OF_READWRITE | OF_SHARE_EXCLUSIVE);
  EXPECT_NE(b, HFILE_ERROR) << "without SHARE nothing is refused";
  _lclose(a);
  _lclose(b);
}

TEST_F(DosFiles, RegionLocksBetweenHandles) {
  Put(C("L.THD"), std::string(1000, 'x'));
  HFILE a = _lopen("C:\\L.THD", OF_READWRITE | OF_SHARE_DENY_NONE);
  HFILE b = _lopen("C:\\L.THD", OF_READWRITE | OF_SHARE_DENY_NONE);
  ASSERT_NE(a, HFILE_ERROR);
  ASSERT_NE(b, HFILE_ERROR);
  ASSERT_TRUE(DosShareInstalled());
  // Regions are given as offset and length, so this one covers bytes 270 to 539. The results below
  // follow from that: 300-309 lies inside it and 500-599 overlaps its tail, while 540 is the first
  // byte past it.
  ASSERT_EQ(DosLockRegion(a, 270, 270), 0u);
  EXPECT_EQ(DosLockRegion(b, 300, 10), unsigned(DOSERR_LOCK_VIOLATION));
  EXPECT_EQ(DosLockRegion(a, 500, 100), unsigned(DOSERR_LOCK_VIOLATION)) << "locks never overlap";
  EXPECT_EQ(DosLockRegion(b, 540, 270), 0u) << "the next record is free";
  char buf[300];
  _llseek(b, 270, 0);
  EXPECT_EQ(_lread(b, buf, 10), UINT(HFILE_ERROR));
  EXPECT_EQ(PlatformDosError(), DOSERR_LOCK_VIOLATION);
  // A write of 100 bytes from 200 would reach 299. It is refused for its last 30 bytes, although
  // it starts in free space.
  _llseek(b, 200, 0);
  EXPECT_EQ(_lwrite(b, buf, 100), UINT(HFILE_ERROR)) << "overlaps the locked record";
  _llseek(b, 0, 0);
  EXPECT_EQ(_lread(b, buf, 270), 270u) << "the record before is free";
  _llseek(a, 270, 0);
  EXPECT_EQ(_lwrite(a, "mine", 4), 4u) << "the owner writes its record";
  EXPECT_EQ(DosUnlockRegion(a, 270, 10), unsigned(DOSERR_LOCK_VIOLATION)) << "only the exact region unlocks";
  EXPECT_EQ(DosUnlockRegion(b, 270, 270), unsigned(DOSERR_LOCK_VIOLATION)) << "only its owner unlocks it";
  EXPECT_EQ(DosUnlockRegion(a, 270, 270), 0u);
  EXPECT_EQ(DosLockRegion(b, 270, 270), 0u);
  // By now b holds 270-539 and 540-809. Closing it drops both without an unlock, which is why a
  // can take 300-309 next.
  _lclose(b);
  EXPECT_EQ(DosLockRegion(a, 300, 10), 0u) << "closing a handle releases its locks";

  // The run time's form acts from the file pointer.
  HFILE c = _lopen("C:\\L.THD", OF_READWRITE | OF_SHARE_DENY_NONE);
  _llseek(a, 600, 0);
  _llseek(c, 650, 0);
  EXPECT_EQ(_locking(a, LK_NBLCK, 100), 0);
  EXPECT_EQ(_locking(c, LK_NBLCK, 10), -1);
  EXPECT_EQ(errno, 13);
  // LK_LOCK retries before it gives up, and the virtual clock lets the wait be measured exactly:
  // ten tries have nine one-second gaps between them, hence 9000 milliseconds. Its final failure
  // sets errno 36, where the non-blocking form sets 13.
  platform::clock::UseVirtual(true);
  uint32_t before = platform::clock::Ticks();
  EXPECT_EQ(_locking(c, LK_LOCK, 10), -1);
  EXPECT_EQ(errno, 36);
  EXPECT_EQ(platform::clock::Ticks() - before, 9000u) << "ten tries a second apart";
  platform::clock::UseVirtual(false);
  _llseek(a, 600, 0);
  EXPECT_EQ(_locking(a, LK_UNLCK, 100), 0);
  EXPECT_EQ(_locking(c, LK_NBLCK, 10), 0);
  _lclose(a);
  _lclose(c);

  setenv("TIVOR_DOS_SHARE", "0", 1);
  platform::config::Reload();
  a = _lopen("C:\\L.THD", READ_WRITE);
  EXPECT_EQ(DosLockRegion(a, 0, 10), unsigned(DOSERR_INVALID_FUNCTION)) << "no SHARE, no locks";
  _lclose(a);
}

TEST_F(DosFiles, RegionLocksReachOtherPrograms) {
  Put(C("P.THD"), std::string(600, 'x'));
  HFILE a = _lopen("C:\\P.THD", OF_READWRITE | OF_SHARE_DENY_NONE);
  ASSERT_EQ(DosLockRegion(a, 270, 270), 0u);
  // The child starts with a copy of the parent's handle table, so it empties that before opening
  // the file for itself. The parent keeps its handle open until the child has exited, so the lock
  // is in force during both of the child's attempts.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another program with its own handle table.
    platform::dos::CloseAll();
    HFILE b = _lopen("C:\\P.THD", OF_READWRITE | OF_SHARE_DENY_NONE);
    // 300-309 is inside the parent's 270-539 and must be refused, while 0-269 is free and must be
    // granted. The outcome travels as an exit code because a failed expectation in the child would
    // not reach the parent's results.
    int rc = b == HFILE_ERROR ? 10 : DosLockRegion(b, 300, 10) == DOSERR_LOCK_VIOLATION ? 0 : 11;
    if (rc == 0 && DosLockRegion(b, 0, 270) != 0) rc = 12;
    _exit(rc);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no open, 11: the lock was not seen, 12: a free region was refused";
  _lclose(a);
}

TEST_F(DosFiles, FileTimesRoundTripInDosPackedForm) {
  struct Case {
    // A packed date is (year - 1980) << 9 | month << 5 | day, and a packed time is hour << 11 |
    // minute << 5 | seconds / 2. The year 1996 is therefore held as 16. Seconds move in steps of
    // two: a stored 29 means 58 and a stored 7 means 14.
    unsigned date, time;
  } cases[] = {
      {(0u << 9) | (1 << 5) | 1, 0},                               // 1 Jan 1980 00:00:00
      {(16u << 9) | (2 << 5) | 29, (23u << 11) | (59 << 5) | 29},  // 29 Feb 1996 23:59:58
      {(46u << 9) | (12 << 5) | 21, (15u << 11) | (30 << 5) | 7},  // 21 Dec 2026 15:30:14
      {(20u << 9) | (7 << 5) | 4, (2u << 11) | (30 << 5) | 0},     // 4 Jul 2000 02:30:00
  };
  HFILE h = _lcreat("C:\\TIME.DAT", 0);
  ASSERT_NE(h, HFILE_ERROR);
  for (const auto& c : cases) {
    ASSERT_EQ(_dos_setftime(h, c.date, c.time), 0u);
    unsigned d = 0, t = 0;
    ASSERT_EQ(_dos_getftime(h, &d, &t), 0u);
    EXPECT_EQ(d, c.date);
    EXPECT_EQ(t, c.time);
  }
  _lclose(h);
  find_t f;
  // The last round of the loop left the times of cases[3] on the file. Finding them by a directory
  // search shows that closing the handle did not stamp a new time.
  ASSERT_EQ(_dos_findfirst("C:\\TIME.DAT", 0, &f), 0u);
  EXPECT_EQ(f.wr_date, cases[3].date);
  EXPECT_EQ(f.wr_time, cases[3].time);
  h = _lopen("C:\\TIME.DAT", READ);
  // Values that fit their bit fields can still name no real date or time: month 13, 29 February in
  // 1993 (1980 + 13), and hour 24.
  EXPECT_EQ(_dos_setftime(h, (10u << 9) | (13 << 5) | 1, 0), unsigned(DOSERR_INVALID_PARAMETER)) << "month 13";
  EXPECT_EQ(_dos_setftime(h, (13u << 9) | (2 << 5) | 29, 0), unsigned(DOSERR_INVALID_PARAMETER)) << "1993 is not leap";
  EXPECT_EQ(_dos_setftime(h, (10u << 9) | (1 << 5) | 1, 24u << 11), unsigned(DOSERR_INVALID_PARAMETER));
  _lclose(h);
  unsigned d, t;
  EXPECT_EQ(_dos_getftime(h, &d, &t), unsigned(DOSERR_INVALID_HANDLE));
}

TEST_F(DosFiles, OnTheVirtualClockNewAndWrittenFilesTakeItsTime) {
  platform::clock::UseVirtual(true);
  const time_t made = 1049371200;  // early April 2003
  platform::clock::SetNow(made);
  auto stamp = [](const char* name) {
    find_t f{};
    EXPECT_EQ(_dos_findfirst(name, 0, &f), 0u) << name;
    return std::make_pair(unsigned(f.wr_date), unsigned(f.wr_time));
  };
  auto packed = [](time_t t) {
    uint16_t d = 0, tm = 0;
    platform::dos::PackDosTime(t, d, tm);
    return std::make_pair(unsigned(d), unsigned(tm));
  };
  // Made empty, and made and written.
  HFILE h = _lcreat("C:\\EMPTY.DAT", 0);
  ASSERT_NE(h, HFILE_ERROR);
  _lclose(h);
  EXPECT_EQ(stamp("C:\\EMPTY.DAT"), packed(made));
  h = _lcreat("C:\\NEW.DAT", 0);
  ASSERT_NE(h, HFILE_ERROR);
  ASSERT_EQ(_lwrite(h, "abc", 3), 3u);
  _lclose(h);
  EXPECT_EQ(stamp("C:\\NEW.DAT"), packed(made));
  // An hour on, a write moves the time; a read does not.
  platform::clock::Advance(3600 * 1000);
  const time_t later = platform::clock::Now();
  ASSERT_EQ(later, made + 3600);
  h = _lopen("C:\\NEW.DAT", READ);
  char buf[4];
  EXPECT_EQ(_lread(h, buf, 3), 3u);
  _lclose(h);
  EXPECT_EQ(stamp("C:\\NEW.DAT"), packed(made));
  h = _lopen("C:\\NEW.DAT", READ_WRITE);
  _llseek(h, 0, 2);
  EXPECT_EQ(_lwrite(h, "d", 1), 1u);
  _lclose(h);
  EXPECT_EQ(stamp("C:\\NEW.DAT"), packed(later));
  platform::clock::UseVirtual(false);
}

TEST_F(DosFiles, FreeSpaceFollowsTheHostDisk) {
  struct statvfs vs;
  ASSERT_EQ(statvfs(C().c_str(), &vs), 0);
  diskfree_t df{};
  ASSERT_EQ(_dos_getdiskfree(3, &df), 0u);
  EXPECT_EQ(df.bytes_per_sector, 512u);
  uint64_t cluster = uint64_t(df.bytes_per_sector) * df.sectors_per_cluster;
  uint64_t host_free = uint64_t(vs.f_bavail) * vs.f_frsize;
  uint64_t reported = cluster * df.avail_clusters;
  EXPECT_LE(df.avail_clusters, df.total_clusters);
  EXPECT_LE(df.total_clusters, 65535u);
  // Cluster counts stop at 65535, the most 16 bits can hold. Below that the figure should agree
  // with the host's, with 64 clusters of slack for rounding and for disk use between the two
  // calls. At the limit free and total are both capped, and so equal.
  if (host_free / cluster < 65535)
    EXPECT_NEAR(double(reported), double(host_free), double(cluster) * 64);
  else
    EXPECT_EQ(df.avail_clusters, df.total_clusters);
  platform::faults::DiskFullAfter(cluster * 3 + 10);
  // The simulated limit is three clusters and ten bytes. Only whole clusters count, so 3 are
  // reported. Drive 0 stands for the current drive, and 3 for C:.
  ASSERT_EQ(_dos_getdiskfree(0, &df), 0u);
  EXPECT_EQ(df.avail_clusters, 3u);
  EXPECT_EQ(_dos_getdiskfree(12, &df), unsigned(DOSERR_INVALID_DRIVE));
  EXPECT_EQ(_dos_getdiskfree(3, nullptr), unsigned(DOSERR_INVALID_PARAMETER));
}

TEST_F(DosFiles, OpenFileModes) {
  Put(C("WINDOWS/MODEMS.INI"), "[Hayes]\r\n");
  Put(C("TIVOR/TIVOR.INI"), "[Settings]\r\n");
  ASSERT_EQ(_chdir("C:\\TIVOR"), 0);
  OFSTRUCT of;
  // Filled with a non-zero pattern so that a field OpenFile leaves unset is not mistaken for an
  // answer, such as a zero nErrCode.
  std::memset(&of, 0x55, sizeof of);

  EXPECT_NE(OpenFile("tivor.ini", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\TIVOR\\TIVOR.INI");
  EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
  EXPECT_EQ(of.nErrCode, 0u);
  EXPECT_NE(of.fFixedDisk, 0);

  // A bare name is looked for in the Windows folder too.
  EXPECT_NE(OpenFile("modems.ini", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\WINDOWS\\MODEMS.INI");

  EXPECT_EQ(OpenFile("C:\\TIVOR\\NONE.INI", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, unsigned(DOSERR_FILE_NOT_FOUND));

  // OF_PARSE checks the syntax only.
  EXPECT_EQ(OpenFile("..\\data\\new.thd", &of, OF_PARSE), 0);
  EXPECT_STREQ(of.szPathName, "C:\\DATA\\NEW.THD");
  EXPECT_EQ(OpenFile("bad|name.txt", &of, OF_PARSE), HFILE_ERROR);
  EXPECT_EQ(OpenFile("a.b.c", &of, OF_PARSE), HFILE_ERROR);

  HFILE h = OpenFile("C:\\TIVOR\\NEW.DAT", &of, OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lwrite(h, "made", 4), 4u);
  EXPECT_EQ(_lopen("C:\\TIVOR\\NEW.DAT", READ), HFILE_ERROR) << "exclusive";
  _lclose(h);
  EXPECT_EQ(Slurp(C("TIVOR/NEW.DAT")), "made");

  // OF_REOPEN takes the path from the structure, which is why the name argument can be null.
  std::strcpy(of.szPathName, "C:\\TIVOR\\NEW.DAT");
  h = OpenFile(nullptr, &of, OF_REOPEN | OF_READ);
  ASSERT_NE(h, HFILE_ERROR);
  char buf[8] = {};
  EXPECT_EQ(_lread(h, buf, 8), 4u);
  _lclose(h);

  EXPECT_NE(OpenFile("C:\\TIVOR\\NEW.DAT", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_FALSE(Exists(C("TIVOR/NEW.DAT")));
  EXPECT_EQ(OpenFile("C:\\TIVOR\\NEW.DAT", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(OpenFile("C:\\X", nullptr, OF_EXIST), HFILE_ERROR);
}

TEST_F(DosFiles, RenameAndRemoveKeepDosRules) {
  std::filesystem::create_directories(base_ + "/d");
  setenv("TIVOR_DRIVE_D", (base_ + "/d").c_str(), 1);
  Remap();
  Put(C("A.TXT"), "a");
  Put(C("B.TXT"), "b");
  ASSERT_EQ(_mkdir("C:\\SUB"), 0);
  // Of the expected errno values, 13 is access denied, 18 is a move between devices and 2 is a
  // missing file or folder.
  struct Case {
    const char *from, *to;
    int errno_value;
  } fails[] = {
      {"C:\\A.TXT", "C:\\B.TXT", 13},  // never over an existing name
      {"C:\\A.TXT", "D:\\A.TXT", 18},  // other drive
      {"C:\\NONE.TXT", "C:\\C.TXT", 2},  {"C:\\A.TXT", "C:\\NODIR\\A.TXT", 2},
      {"C:\\SUB", "C:\\TIVOR\\SUB", 13},  // a folder stays in its parent
  };
  for (const auto& c : fails) {
    EXPECT_EQ(DosRename(c.from, c.to), -1) << c.from << " -> " << c.to;
    EXPECT_EQ(errno, c.errno_value) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(Slurp(C("A.TXT")), "a");
  EXPECT_EQ(Slurp(C("B.TXT")), "b");
  EXPECT_EQ(DosRename("c:\\a.txt", "c:\\sub\\moved.txt"), 0);
  EXPECT_EQ(Slurp(C("SUB/MOVED.TXT")), "a");
  EXPECT_EQ(DosRename("C:\\SUB", "C:\\SUB2"), 0);
  // Unlike DosRename, this call overwrites an existing target: B.TXT takes the text "a" and the
  // source name disappears. It still cannot cross drives.
  EXPECT_EQ(DosReplaceFile("C:\\SUB2\\MOVED.TXT", "C:\\B.TXT"), 0) << "replaces in one step";
  EXPECT_EQ(Slurp(C("B.TXT")), "a");
  EXPECT_FALSE(Exists(C("SUB2/MOVED.TXT")));
  EXPECT_EQ(DosReplaceFile("C:\\B.TXT", "C:\\NEW.TXT"), 0) << "the target may be missing";
  EXPECT_EQ(DosReplaceFile("C:\\NEW.TXT", "D:\\NEW.TXT"), -1);
  EXPECT_EQ(errno, 18);
  EXPECT_EQ(DosRemove("C:\\NEW.TXT"), 0);
  EXPECT_EQ(DosRemove("C:\\NEW.TXT"), -1);
  EXPECT_EQ(errno, 2);
  EXPECT_EQ(DosRemove("C:\\SUB2"), -1) << "remove takes files only";
  EXPECT_EQ(errno, 13);
}

TEST_F(DosFiles, BadHandlesAndArgumentsFailCleanly) {
  char buf[4];
  // The list mixes a negative value, two of the numbers 0-4 that DOS keeps for itself, two that
  // this test never opened, and one too large for 16 bits, which must not wrap round to a smaller
  // handle.
  for (HFILE h : {HFILE(-1), HFILE(0), HFILE(4), HFILE(77), HFILE(300), HFILE(70000)}) {
    EXPECT_EQ(_lread(h, buf, 4), UINT(HFILE_ERROR));
    EXPECT_EQ(PlatformDosError(), DOSERR_INVALID_HANDLE);
    EXPECT_EQ(_lwrite(h, buf, 4), UINT(HFILE_ERROR));
    EXPECT_EQ(_hread(h, buf, 4), -1);
    EXPECT_EQ(_hwrite(h, buf, 4), -1);
    EXPECT_EQ(_llseek(h, 0, 0), HFILE_ERROR);
    EXPECT_EQ(_lclose(h), HFILE_ERROR);
    EXPECT_EQ(_filelength(h), -1);
    EXPECT_EQ(_chsize(h, 0), -1);
    EXPECT_EQ(_commit(h), -1);
    EXPECT_EQ(errno, 9);
    EXPECT_EQ(DosLockRegion(h, 0, 1), unsigned(DOSERR_INVALID_HANDLE));
    EXPECT_EQ(_locking(h, LK_NBLCK, 1), -1);
  }
  HFILE h = _lcreat("C:\\OK.TXT", 0);
  EXPECT_EQ(_lread(h, nullptr, 4), UINT(HFILE_ERROR));
  EXPECT_EQ(_lwrite(h, nullptr, 4), UINT(HFILE_ERROR));
  EXPECT_EQ(_hwrite(h, buf, -5), -1);
  EXPECT_EQ(_chsize(h, -1), -1);
  EXPECT_EQ(_lclose(h), 0);
  EXPECT_EQ(_lclose(h), HFILE_ERROR) << "closed twice";
  EXPECT_EQ(_dos_findfirst("C:\\*.*", 0, nullptr), unsigned(DOSERR_INVALID_PARAMETER));
  EXPECT_EQ(_dos_findnext(nullptr), unsigned(DOSERR_NO_MORE_FILES));
  find_t junk;
  // Arbitrary bytes stand for a record that no findfirst has filled. Such a record must end the
  // search and not be followed.
  std::memset(&junk, 0x33, sizeof junk);
  EXPECT_EQ(_dos_findnext(&junk), unsigned(DOSERR_NO_MORE_FILES));
  EXPECT_EQ(_lopen("C:\\TIVOR", READ), HFILE_ERROR) << "a folder is no file";
  EXPECT_EQ(_lcreat("C:\\TIVOR", 0), HFILE_ERROR);
  EXPECT_EQ(GetDriveType(-1), 0u);
  EXPECT_EQ(GetDriveType(26), 0u);
  _splitpath(nullptr, nullptr, nullptr, nullptr, nullptr);
  _makepath(nullptr, "C", "x", "y", "z");
  // Null paths fail as missing paths.
  unsigned attrib;
  EXPECT_EQ(_dos_findfirst(nullptr, 0, &junk), unsigned(DOSERR_PATH_NOT_FOUND));
  EXPECT_EQ(_dos_getfileattr(nullptr, &attrib), unsigned(DOSERR_PATH_NOT_FOUND));
  EXPECT_EQ(_dos_setfileattr(nullptr, 0), unsigned(DOSERR_PATH_NOT_FOUND));
  EXPECT_EQ(_mkdir(nullptr), -1);
  EXPECT_EQ(_rmdir(nullptr), -1);
  EXPECT_EQ(_chdir(nullptr), -1);
  EXPECT_EQ(_access(nullptr, 0), -1);
  EXPECT_EQ(DosRename(nullptr, "C:\\X"), -1);
  EXPECT_EQ(DosRename("C:\\OK.TXT", nullptr), -1);
  EXPECT_EQ(DosRemove(nullptr), -1);
  EXPECT_EQ(DosReplaceFile(nullptr, "C:\\OK.TXT"), -1);
  EXPECT_EQ(errno, 2);
  EXPECT_TRUE(Exists(C("OK.TXT")));
  OFSTRUCT of;
  EXPECT_EQ(OpenFile(nullptr, &of, OF_EXIST), HFILE_ERROR);
  unsigned d;
  EXPECT_EQ(_dos_getftime(5, &d, nullptr), unsigned(DOSERR_INVALID_HANDLE));
  _dos_getdrive(nullptr);
  _dos_setdrive(3, nullptr);
  // Given a null buffer, _fullpath allocates the result itself, so the length of 0 does not limit
  // it and the caller has to free it.
  char* full = _fullpath(nullptr, "x", 0);
  ASSERT_NE(full, nullptr);
  EXPECT_STREQ(full, "C:\\X");
  free(full);
}

TEST_F(DosFiles, TooManyOpenFilesIsErrorFour) {
  Put(C("M.TXT"), "m");
  std::vector<HFILE> open;
  // Opens the same file again and again until the handles run out. The bound of 1000 stops the
  // test if the limit never comes.
  for (;;) {
    HFILE h = _lopen("C:\\M.TXT", READ);
    if (h == HFILE_ERROR) break;
    open.push_back(h);
    ASSERT_LT(open.size(), 1000u);
  }
  EXPECT_EQ(PlatformDosError(), DOSERR_TOO_MANY_OPEN_FILES);
  EXPECT_GE(open.size(), 200u);
  EXPECT_GE(*std::min_element(open.begin(), open.end()), 5) << "0-4 are DOS's own";
  _lclose(open.back());
  HFILE again = _lopen("C:\\M.TXT", READ);
  EXPECT_NE(again, HFILE_ERROR) << "a freed handle is given out again";
  platform::dos::CloseAll();
  EXPECT_EQ(_lclose(open.front()), HFILE_ERROR) << "shut down closes every file";
}

TEST_F(DosFiles, SizeChangeAndCommit) {
  HFILE h = _lcreat("C:\\SZ.DAT", 0);
  ASSERT_EQ(_lwrite(h, "abcdef", 6), 6u);
  // Cutting to 3 and growing to 5 must leave two zeros at the end, not the old "de".
  EXPECT_EQ(_chsize(h, 3), 0);
  EXPECT_EQ(_filelength(h), 3);
  EXPECT_EQ(_chsize(h, 5), 0);
  EXPECT_EQ(_commit(h), 0);
  _lclose(h);
  EXPECT_EQ(Slurp(C("SZ.DAT")), std::string("abc\0\0", 5));
}

TEST_F(DosFiles, TempFileNames) {
  char name[144];
  // The name is a tilde, the upper-case prefix and the number as four hex digits, so "zm" with
  // 0x1A2B gives ~ZM1A2B and "x" with 5 gives ~X0005. A number passed in is also the return value.
  EXPECT_EQ(GetTempFileName(0, "zm", 0x1A2B, name), 0x1A2B);
  EXPECT_STREQ(name, "C:\\WINDOWS\\TEMP\\~ZM1A2B.TMP");
  EXPECT_FALSE(Exists(C("WINDOWS/TEMP/~ZM1A2B.TMP"))) << "a given number makes no file";
  int n = GetTempFileName(0, "ARC", 0, name);
  ASSERT_NE(n, 0);
  HFILE h = _lopen(name, READ);
  EXPECT_NE(h, HFILE_ERROR) << "a chosen number makes the file";
  _lclose(h);
  // The first chosen name now exists as a file, so the second call has to choose another number.
  int m = GetTempFileName(0, "ARC", 0, name);
  EXPECT_NE(m, n);
  EXPECT_EQ(GetTempFileName('C' | TF_FORCEDRIVE, "x", 5, name), 5);
  EXPECT_STREQ(name, "C:\\WINDOWS\\TEMP\\~X0005.TMP");
  EXPECT_EQ(GetTempFileName(0, "x", 5, nullptr), 0);
  std::filesystem::create_directories(base_ + "/d");
  setenv("TIVOR_DRIVE_D", (base_ + "/d").c_str(), 1);
  Remap();
  // Drive 4 is D:. With TF_FORCEDRIVE and no letter the name goes to this current drive; without
  // the flag it goes back to the temporary folder on C:.
  ASSERT_EQ(_chdrive(4), 0);
  EXPECT_EQ(GetTempFileName(TF_FORCEDRIVE, "ASC", 0x10, name), 0x10);
  EXPECT_STREQ(name, "D:\\~ASC0010.TMP") << "the current drive's root";
  EXPECT_EQ(GetTempFileName(0, "ASC", 0x10, name), 0x10);
  EXPECT_STREQ(name, "C:\\WINDOWS\\TEMP\\~ASC0010.TMP");
}

}  // namespace
