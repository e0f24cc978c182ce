/*
 * Drives the DOS file, folder and drive calls with DOS paths and checks on the host side which
 * files and folders they reach. A test lays out host files with Put, or sets environment variables
 * or platform.ini and then calls Remap so that the drives are set up from them again. It then
 * makes DOS calls and looks at Exists, at the bytes read, or at PlatformDosError. The DOS error is
 * read straight after the call that failed, before another call can replace it. Beware of two ways
 * to count drives: C: is 2 for GetDriveType and DosAbsoluteRead, but 3 for _getdrive, _chdrive and
 * _dos_setdrive.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "tests/platform/dos/drive_fixture.h"
#include "win/dosfile.h"

namespace {

using DosPaths = DriveTest;

TEST_F(DosPaths, DefaultDriveHoldsTheWindowsAndProgramFolders) {
  EXPECT_TRUE(Exists(C("WINDOWS/WIN.INI")));
  EXPECT_TRUE(Exists(C("WINDOWS/SYSTEM.INI")));
  EXPECT_TRUE(Exists(C("WINDOWS/SYSTEM")));
  EXPECT_TRUE(Exists(C("TIVOR")));
  EXPECT_EQ(_getdrive(), 3);
  EXPECT_EQ(GetDriveType(2), UINT(DRIVE_FIXED));
  EXPECT_EQ(GetDriveType(3), 0u) << "D: is not mapped";
}

TEST_F(DosPaths, AWindowsFolderInAnotherCaseIsUsedAsItIs) {
  setenv("TIVOR_DRIVE_C", (base_ + "/c2").c_str(), 1);
  // The folder exists in lower case before the drive is mapped. On a host that tells case apart, a
  // second WINDOWS beside it would be another folder and the program would lose its settings.
  Put(base_ + "/c2/windows/win.ini", "[windows]\r\n");
  Remap();
  EXPECT_FALSE(Exists(base_ + "/c2/WINDOWS"));
  EXPECT_FALSE(Exists(base_ + "/c2/windows/WIN.INI"));
  // What was missing is added inside the existing folder, under upper-case names; win.ini was
  // there, so it gets no upper-case twin.
  EXPECT_TRUE(Exists(base_ + "/c2/windows/SYSTEM.INI"));
  EXPECT_TRUE(Exists(base_ + "/c2/windows/SYSTEM"));
}

TEST_F(DosPaths, DriveCDefaultsToTheDataHome) {
  unsetenv("TIVOR_DRIVE_C");
  setenv("TIVOR_HOME", (base_ + "/home").c_str(), 1);
  Remap();
  // No step here makes C:\TIVOR, so this create works only if mapping the drive lays out that
  // folder by itself.
  HFILE h = _lcreat("C:\\TIVOR\\X.DAT", 0);
  ASSERT_NE(h, HFILE_ERROR);
  _lclose(h);
  EXPECT_TRUE(Exists(base_ + "/home/C/TIVOR/X.DAT"));
  EXPECT_TRUE(Exists(base_ + "/home/C/WINDOWS/WIN.INI"));
  // The environment belongs to the whole process, not to the fixture object, so the setting is
  // taken back here.
  unsetenv("TIVOR_HOME");
}

TEST_F(DosPaths, DrivesComeFromTheConfigurationAndTheEnvironment) {
  std::filesystem::create_directories(base_ + "/d");
  std::filesystem::create_directories(base_ + "/e");
  // The file gives D: a folder that does not exist and the type remote. The environment below
  // replaces the folder alone, so the two sources are merged setting by setting, not drive by
  // drive.
  Put(base_ + "/platform.ini", "[drive]\nD=" + base_ + "/nowhere\nD.type=remote\nE=" + base_ + "/e\n");
  setenv("TIVOR_DRIVE_D", (base_ + "/d").c_str(), 1);
  setenv("TIVOR_DRIVE_D_LABEL", "archive", 1);
  // E: stays mapped but has no medium in it. That must give "not ready", while F:, which is not
  // mapped at all, gives "invalid drive".
  setenv("TIVOR_DRIVE_E_READY", "0", 1);
  Remap();
  HFILE h = _lcreat("d:\\note.txt", 0);
  ASSERT_NE(h, HFILE_ERROR);
  _lclose(h);
  EXPECT_TRUE(Exists(base_ + "/d/NOTE.TXT")) << "the environment wins over the file";
  EXPECT_EQ(GetDriveType(3), UINT(DRIVE_REMOTE));
  find_t f;
  // A search for the volume label alone returns it as a name; the label was set as "archive" and
  // comes back in upper case.
  ASSERT_EQ(_dos_findfirst("D:\\*.*", _A_VOLID, &f), 0u);
  EXPECT_STREQ(f.name, "ARCHIVE");
  EXPECT_EQ(_lopen("E:\\X", READ), HFILE_ERROR);
  EXPECT_EQ(PlatformDosError(), DOSERR_NOT_READY);
  EXPECT_EQ(_lopen("F:\\X", READ), HFILE_ERROR);
  EXPECT_EQ(PlatformDosError(), DOSERR_INVALID_DRIVE);
}

TEST_F(DosPaths, DriveKindsNetworkNamesAndBootSectors) {
  for (const char* d : {"d", "e", "f"}) std::filesystem::create_directories(base_ + "/" + d);
  Put(base_ + "/platform.ini", "[drive]\nD=" + base_ + "/d\nD.type=cdrom\nE=" + base_ + "/e\nE.type=remote\n" +
                                   "E.network=\\\\SERVER\\SHARE\nF=" + base_ + "/f\nF.type=ramdisk\nC.label=Tivor\n");
  Remap();
  EXPECT_EQ(DosCdromDriveCount(), 1u);
  EXPECT_TRUE(DosIsCdromDrive(3));
  EXPECT_FALSE(DosIsCdromDrive(2));
  // This API has no value for a CD-ROM, which shows up as a remote drive; a RAM disk shows up as a
  // fixed one.
  EXPECT_EQ(GetDriveType(3), UINT(DRIVE_REMOTE));
  EXPECT_EQ(GetDriveType(5), UINT(DRIVE_FIXED));
  char name[64];
  UINT size = sizeof name;
  EXPECT_EQ(WNetGetConnection((LPSTR) "E:", name, &size), UINT(WN_SUCCESS));
  EXPECT_STREQ(name, "\\\\SERVER\\SHARE");
  // The size goes both ways: room on entry, need on return. "\\SERVER\SHARE" has 14 characters, so
  // with the terminator the call asks for 15.
  size = 4;
  EXPECT_EQ(WNetGetConnection((LPSTR) "e:", name, &size), UINT(WN_MORE_DATA));
  EXPECT_EQ(size, 15u);
  // The failed call left 15 in size, so the full room is put back before the next one.
  size = sizeof name;
  EXPECT_EQ(WNetGetConnection((LPSTR) "C:", name, &size), UINT(WN_NOT_CONNECTED));
  // C: is a drive without a network name, Q: is no drive here, and the two get different codes.
  EXPECT_EQ(WNetGetConnection((LPSTR) "Q:", name, &size), UINT(WN_BAD_LOCALNAME));
  EXPECT_EQ(WNetGetConnection(nullptr, name, &size), UINT(WN_BAD_POINTER));

  uint8_t sector[512];
  // Reads one sector, number 0, of C:; the count must stay 1 because the buffer holds just 512
  // bytes.
  ASSERT_EQ(DosAbsoluteRead(2, 0, 1, sector), 0u);
  EXPECT_EQ(sector[21], 0xF8);
  EXPECT_EQ(sector[16], 2);
  // The label comes from C.label=Tivor: upper case, and padded with six spaces to the fixed 11
  // bytes, with no terminator.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sector) + 43, 11), "TIVOR      ");
  EXPECT_EQ(sector[510], 0x55);
  ASSERT_EQ(DosAbsoluteRead(5, 0, 1, sector), 0u);
  EXPECT_EQ(sector[16], 1) << "a RAM disk has one FAT";
  EXPECT_NE(DosAbsoluteRead(3, 0, 1, sector), 0u) << "not on a CD-ROM";
  EXPECT_NE(DosAbsoluteRead(4, 0, 1, sector), 0u) << "not on a network drive";
  EXPECT_EQ(DosAbsoluteRead(9, 0, 1, sector), unsigned(DOSERR_INVALID_DRIVE));
}

TEST_F(DosPaths, NamesMatchWithoutRegardToCase) {
  // The host name is in mixed case, so no spelling in the table but one can be found by handing
  // the name to the host unchanged.
  Put(C("data/Topic1.thd"), "thd");
  Put(C("README"), "plain");
  struct Case {
    const char* path;
    const char* content;
  } cases[] = {
      {"C:\\DATA\\TOPIC1.THD", "thd"},
      {"c:/data/topic1.thd", "thd"},
      {"C:\\Data\\.\\Topic1.Thd", "thd"},
      {"C:\\DATA\\..\\DATA\\TOPIC1.THD", "thd"},
      {"\\data\\topic1.thd", "thd"},
      {"C:\\README.", "plain"},
      {"C:\\readme", "plain"},
      {"C:\\DATA\\\\TOPIC1.THD", "thd"},
  };
  // The rows vary one thing at a time: case, forward slashes, "." and ".." steps, a missing drive
  // letter, a trailing dot on a name without extension, and a doubled backslash.
  for (const auto& c : cases) {
    HFILE h = _lopen(c.path, READ);
    ASSERT_NE(h, HFILE_ERROR) << c.path << " error " << PlatformDosError();
    // _lread adds no terminator. The zeroed buffer is longer than either content, so the
    // comparison as a string stops in the right place.
    char buf[16] = {};
    // Asking for 16 bytes returns just what the file holds, 3 for "thd" and 5 for "plain".
    EXPECT_EQ(_lread(h, buf, sizeof buf), strlen(c.content)) << c.path;
    EXPECT_STREQ(buf, c.content) << c.path;
    _lclose(h);
  }
}

// Names are looked up through an index of each folder; changes made by other programs
// must show through it at once.
TEST_F(DosPaths, FilesMadeOrRemovedByOthersAreSeenAtOnce) {
  Put(C("D/old.txt"), "old");
  // Sets the folder's times back by an hour, so that a later change moves its modification time
  // clearly away from the one seen when it was indexed. The ASSERT inside leaves the lambda only,
  // not the test.
  auto age = [&] {
    struct timespec t[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, C("D").c_str(), t, 0), 0);
  };
  // Tells whether the name opens, and closes the handle so that repeated probes do not use handles
  // up.
  auto opens = [](const char* p) {
    HFILE h = _lopen(p, READ);
    if (h != HFILE_ERROR) _lclose(h);
    return h != HFILE_ERROR;
  };
  age();
  // This miss comes before the file exists; it must not be remembered as a lasting answer once
  // late.txt is made.
  EXPECT_FALSE(opens("C:\\D\\LATE.TXT"));
  EXPECT_TRUE(opens("C:\\D\\OLD.TXT"));
  Put(C("D/late.txt"), "late");
  EXPECT_TRUE(opens("C:\\D\\LATE.TXT")) << "made after the folder was indexed";
  // Aged again, so the next lookup sees an old time and the removal after it is the change to be
  // noticed.
  age();
  EXPECT_TRUE(opens("C:\\D\\OLD.TXT"));
  std::filesystem::remove(C("D/old.txt"));
  EXPECT_FALSE(opens("C:\\D\\OLD.TXT")) << "removed after the folder was indexed";
  // Here the folder is not aged. The miss and the creation can fall within one tick of the file
  // clock, leaving the modification time the same, so comparing times alone would not reveal the
  // new file.
  EXPECT_FALSE(opens("C:\\D\\QUICK.TXT"));
  Put(C("D/quick.txt"), "q");
  EXPECT_TRUE(opens("C:\\D\\QUICK.TXT")) << "made in the same clock tick";
}

TEST_F(DosPaths, CreatedNamesAreUpperCaseAndCutToEightThree) {
  ASSERT_EQ(_mkdir("c:\\mail"), 0);
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"c:\\mail\\outbaskt.idx", "MAIL/OUTBASKT.IDX"},
      {"C:\\MAIL\\longfilename.text", "MAIL/LONGFILE.TEX"},
      {"C:\\MAIL\\readme.", "MAIL/README"},
      {"C:\\mail\\caret^1.txt", "MAIL/CARET^1.TXT"},
  };
  // Each part is cut on its own: "longfilename.text" keeps its first eight letters and the first
  // three of its extension, giving LONGFILE.TEX. A trailing dot with nothing after it is dropped.
  for (const auto& c : cases) {
    HFILE h = _lcreat(c.dos, 0);
    ASSERT_NE(h, HFILE_ERROR) << c.dos;
    _lclose(h);
    EXPECT_TRUE(Exists(C(c.host))) << c.dos << " -> " << c.host;
  }
  EXPECT_TRUE(Exists(C("MAIL")));
  // The cut name finds the same file again.
  HFILE h = _lopen("C:\\MAIL\\LONGFILENAME.TEXT", READ);
  // Lookup has to cut names by the same rule as creation, or a program could not reopen the file
  // it just made under the long name.
  EXPECT_NE(h, HFILE_ERROR);
  _lclose(h);
}

TEST_F(DosPaths, BadPathsAreRefusedWithTheirDosErrors) {
  // The file really exists in the root of C:, so a path that merely ignored the extra ".." would
  // open it instead of failing.
  Put(C("f.txt"), "x");
  struct Case {
    const char* path;
    int error;
  } cases[] = {
      {"C:\\..\\f.txt", DOSERR_PATH_NOT_FOUND},
      {"C:\\TIVOR\\..\\..\\f.txt", DOSERR_PATH_NOT_FOUND},
      {"..\\f.txt", DOSERR_PATH_NOT_FOUND},
      {"C:\\a.b.c", DOSERR_FILE_NOT_FOUND},
      {"C:\\bad|name", DOSERR_FILE_NOT_FOUND},
      {"C:\\what?.txt", DOSERR_FILE_NOT_FOUND},
      {"C:\\no\\such\\f.txt", DOSERR_PATH_NOT_FOUND},
      {"C:\\f.txt\\inner", DOSERR_PATH_NOT_FOUND},
      {"C:\\.hidden", DOSERR_FILE_NOT_FOUND},
      {"", DOSERR_PATH_NOT_FOUND},
      {nullptr, DOSERR_PATH_NOT_FOUND},
      {"1:\\f.txt", DOSERR_INVALID_DRIVE},
      {"Q:\\f.txt", DOSERR_INVALID_DRIVE},
      {"C:\\missing.txt", DOSERR_FILE_NOT_FOUND},
  };
  // A bad or missing last name gives "file not found"; a missing folder, a file used as a folder,
  // or a step above the root gives "path not found". So C:\f.txt\inner fails with the second
  // although f.txt is there.
  for (const auto& c : cases) {
    EXPECT_EQ(_lopen(c.path, READ), HFILE_ERROR) << (c.path ? c.path : "(null)");
    EXPECT_EQ(PlatformDosError(), c.error) << (c.path ? c.path : "(null)");
  }
  // Nothing is created where the name is bad or leaves the drive.
  for (const char* bad : {"C:\\..\\f.txt", "C:\\a.b.c", "C:\\bad|name", "C:\\what?.txt", "C:\\.hidden", ""})
    EXPECT_EQ(_lcreat(bad, 0), HFILE_ERROR) << bad;
  // The null name stands outside the loop because the loop streams each name into its message,
  // which a null pointer would not survive.
  EXPECT_EQ(_lcreat(nullptr, 0), HFILE_ERROR);
  EXPECT_FALSE(Exists(base_ + "/f.txt"));
}

// Four links: a folder and a file that lead outside, one to a file inside the drive, and one whose
// target is inside but does not exist.
TEST_F(DosPaths, LinksMayNotLeaveTheDrive) {
  std::filesystem::create_directories(base_ + "/outside");
  Put(base_ + "/outside/SECRET.TXT", "secret");
  Put(C("INSIDE/REAL.TXT"), "real");
  std::filesystem::create_directory_symlink(base_ + "/outside", C("OUT"));
  std::filesystem::create_symlink(base_ + "/outside/SECRET.TXT", C("LEAK.TXT"));
  std::filesystem::create_symlink(C("INSIDE/REAL.TXT"), C("ALIAS.TXT"));
  std::filesystem::create_symlink(C("INSIDE/NOFILE.TXT"), C("DANGLE.TXT"));
  EXPECT_EQ(_lopen("C:\\OUT\\SECRET.TXT", READ), HFILE_ERROR);
  // A bad link used as a folder gives "path not found"; one used as the file itself gives "access
  // denied".
  EXPECT_EQ(PlatformDosError(), DOSERR_PATH_NOT_FOUND);
  EXPECT_EQ(_lopen("C:\\LEAK.TXT", READ), HFILE_ERROR);
  EXPECT_EQ(PlatformDosError(), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(_lcreat("C:\\OUT\\NEW.TXT", 0), HFILE_ERROR);
  EXPECT_EQ(_lcreat("C:\\DANGLE.TXT", 0), HFILE_ERROR) << "a dangling link is not followed out";
  EXPECT_FALSE(Exists(base_ + "/outside/NEW.TXT"));
  // A plain host create through a dangling link would make its target, so the target is checked as
  // well as the return value.
  EXPECT_FALSE(Exists(C("INSIDE/NOFILE.TXT")));
  EXPECT_EQ(DosRemove("C:\\LEAK.TXT"), -1);
  EXPECT_TRUE(Exists(base_ + "/outside/SECRET.TXT"));
  HFILE h = _lopen("C:\\ALIAS.TXT", READ);
  ASSERT_NE(h, HFILE_ERROR) << "a link inside the drive is followed";
  char buf[8] = {};
  EXPECT_EQ(_lread(h, buf, 4), 4u);
  EXPECT_STREQ(buf, "real");
  _lclose(h);
  find_t f;
  unsigned rc = _dos_findfirst("C:\\*.TXT", 0, &f);
  std::vector<std::string> names;
  while (rc == 0) {
    names.push_back(f.name);
    rc = _dos_findnext(&f);
  }
  // The listing agrees with opening: LEAK.TXT and DANGLE.TXT cannot be opened and are not shown,
  // ALIAS.TXT can and is.
  EXPECT_EQ(names, (std::vector<std::string>{"ALIAS.TXT"}));
}

// A folder of the drive swapped for a link to the outside while files are opened
// and made in it: no open reads the outside and no create lands there.
TEST_F(DosPaths, AFolderSwappedForALinkMidOpenDoesNotLeaveTheDrive) {
  std::filesystem::create_directories(base_ + "/outside");
  Put(base_ + "/outside/F.TXT", "outside");
  Put(C("DIR/F.TXT"), "inside");
  std::filesystem::create_directory_symlink(base_ + "/outside", C("SWAP"));
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // The exchange swaps both names in one step, so DIR exists at every moment, either as the real
    // folder or as the link. The paths are built first to keep the loop tight.
    const std::string a = C("DIR"), b = C("SWAP");
    while (!stop) renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  });
  int escaped = 0, opened = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  // Ends after 20000 rounds or 1.5 seconds, whichever comes first. The loop counts instead of
  // asserting: an ASSERT would return while the thread is still joinable, and destroying such a
  // thread ends the whole program.
  for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < end; ++i) {
    HFILE h = _lopen("C:\\DIR\\F.TXT", READ);
    if (h != HFILE_ERROR) {
      ++opened;
      char buf[16] = {};
      _lread(h, buf, sizeof buf - 1);
      escaped += std::string(buf) == "outside";
      _lclose(h);
    }
    // Failing here is as good as creating inside the drive; what matters is where a file landed,
    // and that is checked after the race.
    HFILE c = _lcreat("C:\\DIR\\NEW.TXT", 0);
    if (c != HFILE_ERROR) _lclose(c);
  }
  stop = true;
  // The swapper must have stopped before the folder is looked at, or the names could still change
  // between check and use.
  swapper.join();
  EXPECT_EQ(escaped, 0) << "of " << opened << " opens";
  EXPECT_FALSE(Exists(base_ + "/outside/NEW.TXT")) << "a create escaped the drive";
  // Once the folder is back in its place, the same open works (the swapper may have
  // left no window for one during the race on a busy machine).
  if (std::filesystem::is_symlink(C("DIR")))
    renameat2(AT_FDCWD, C("DIR").c_str(), AT_FDCWD, C("SWAP").c_str(), RENAME_EXCHANGE);
  HFILE h = _lopen("C:\\DIR\\F.TXT", READ);
  ASSERT_NE(h, HFILE_ERROR);
  char buf[16] = {};
  _lread(h, buf, sizeof buf - 1);
  _lclose(h);
  EXPECT_STREQ(buf, "inside");
}

// A FIFO inside the drive is no file: opening or making it fails at once.
TEST_F(DosPaths, AFifoIsRefusedWithoutBlocking) {
  std::filesystem::create_directories(C("PIPES"));
  ASSERT_EQ(mkfifo(C("PIPES/P.TXT").c_str(), 0666), 0);
  // Opening a FIFO normally waits for the other end. The calls run on a thread of their own, so
  // that a wait shows up as a failure after three seconds instead of hanging the tests.
  auto tried = std::async(std::launch::async, [] {
    HFILE r = _lopen("C:\\PIPES\\P.TXT", READ);
    int er = PlatformDosError();
    HFILE w = _lopen("C:\\PIPES\\P.TXT", WRITE);
    int ew = PlatformDosError();
    HFILE c = _lcreat("C:\\PIPES\\P.TXT", 0);
    int ec = PlatformDosError();
    return std::vector<int>{r, er, w, ew, c, ec};
  });
  if (tried.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
    ADD_FAILURE() << "an open of a FIFO blocked";
    // Let the blocked open go.
    int fd = ::open(C("PIPES/P.TXT").c_str(), O_RDWR | O_NONBLOCK);
    // A descriptor open both ways serves as the missing other end, so it is closed only after the
    // thread has finished. Returning without this wait would not help, as the future's destructor
    // waits too.
    tried.wait();
    ::close(fd);
    return;
  }
  std::vector<int> got = tried.get();
  EXPECT_EQ(got, (std::vector<int>{HFILE_ERROR, DOSERR_ACCESS_DENIED, HFILE_ERROR, DOSERR_ACCESS_DENIED, HFILE_ERROR,
                                   DOSERR_ACCESS_DENIED}));
}

// DOS's device names are no files, with any extension and in any folder; names that
// only begin like them are files as usual.
TEST_F(DosPaths, DeviceNamesAreNeverFiles) {
  struct Case {
    const char* path;
    int error;  // 0: an ordinary file
  } cases[] = {
      {"C:\\NUL", DOSERR_ACCESS_DENIED},
      {"C:\\con", DOSERR_ACCESS_DENIED},
      {"C:\\PRN.TXT", DOSERR_ACCESS_DENIED},
      {"C:\\TIVOR\\aux.dat", DOSERR_ACCESS_DENIED},
      {"C:\\COM1.ZIP", DOSERR_ACCESS_DENIED},
      {"C:\\LPT9", DOSERR_ACCESS_DENIED},
      {"C:\\CLOCK$", DOSERR_ACCESS_DENIED},
      {"C:\\NUL\\X.TXT", DOSERR_PATH_NOT_FOUND},
      {"C:\\CON.\\X.TXT", DOSERR_PATH_NOT_FOUND},
      {"C:\\COM10.TXT", 0},
      {"C:\\CONFIG.SYS", 0},
      {"C:\\NULL.TXT", 0},
      {"C:\\LPT0", 0},
  };
  // The whole name before the dot counts, not its beginning: COM1.ZIP is a device, COM10.TXT a
  // file. A device name in the place of a folder gives "path not found".
  for (const Case& c : cases) {
    HFILE h = _lcreat(c.path, 0);
    if (c.error) {
      EXPECT_EQ(h, HFILE_ERROR) << c.path;
      EXPECT_EQ(PlatformDosError(), c.error) << c.path;
    } else {
      EXPECT_NE(h, HFILE_ERROR) << c.path;
      _lclose(h);
    }
  }
  for (const char* host : {"NUL", "CON", "PRN.TXT", "COM1.ZIP", "LPT9", "TIVOR/AUX.DAT", "nul", "con"})
    EXPECT_FALSE(Exists(C(host))) << host;
  // A host file of such a name is not shown, and does not open.
  Put(C("AUX.TXT"), "x");
  EXPECT_EQ(_lopen("C:\\AUX.TXT", READ), HFILE_ERROR);
  find_t f;
  // AUX.TXT is the one name in the root that this pattern could match, so the search must come
  // back empty.
  unsigned rc = _dos_findfirst("C:\\A*.*", 0, &f);
  EXPECT_NE(rc, 0u) << f.name;
}

TEST_F(DosPaths, CurrentDirectoryIsKeptPerDrive) {
  std::filesystem::create_directories(base_ + "/d/WORK");
  setenv("TIVOR_DRIVE_D", (base_ + "/d").c_str(), 1);
  Remap();
  ASSERT_EQ(_mkdir("C:\\DATA"), 0);
  ASSERT_EQ(_mkdir("C:\\DATA\\SUB"), 0);
  ASSERT_EQ(_chdir("c:\\data"), 0);
  ASSERT_EQ(_chdir("sub"), 0);
  // Changes the directory remembered for D: only; C: stays current, so the relative create below
  // still starts from C:\DATA\SUB and lands in DATA.
  ASSERT_EQ(_chdir("D:\\work"), 0);
  char buf[_MAX_PATH];
  EXPECT_STREQ(_getcwd(buf, sizeof buf), "C:\\DATA\\SUB") << "chdir on D: keeps the current drive";
  EXPECT_STREQ(_getdcwd(4, buf, sizeof buf), "D:\\WORK");
  HFILE h = _lcreat("..\\REL.TXT", 0);
  ASSERT_NE(h, HFILE_ERROR);
  _lclose(h);
  EXPECT_TRUE(Exists(C("DATA/REL.TXT")));
  ASSERT_EQ(_chdrive(4), 0);
  EXPECT_EQ(_getdrive(), 4);
  // With D: now current, a bare name goes to the directory set for D: earlier, D:\WORK.
  h = _lcreat("HERE.TXT", 0);
  ASSERT_NE(h, HFILE_ERROR);
  _lclose(h);
  EXPECT_TRUE(Exists(base_ + "/d/WORK/HERE.TXT"));
  EXPECT_EQ(_chdrive(9), -1);
  unsigned drive = 0, count = 0;
  // Goes back to C:, which the checks below depend on. The count is of drive letters, not of
  // mapped drives: at least 5 although this test sets up only C: and D:.
  _dos_setdrive(3, &count);
  _dos_getdrive(&drive);
  EXPECT_EQ(drive, 3u);
  EXPECT_GE(count, 5u);
  // "C:\DATA\SUB" takes 12 bytes with its terminator.
  EXPECT_EQ(_getcwd(buf, 5), nullptr) << "too small a buffer";
  // Given no buffer, the call allocates one, and the caller has to free it.
  char* owned = _getcwd(nullptr, 0);
  ASSERT_NE(owned, nullptr);
  EXPECT_STREQ(owned, "C:\\DATA\\SUB");
  free(owned);
  EXPECT_EQ(_rmdir("C:\\DATA"), -1) << "holds the current directory";
  // DATA is not empty either; the code shows that the current directory below it is the reason
  // reported.
  EXPECT_EQ(PlatformDosError(), DOSERR_CURRENT_DIRECTORY);
  EXPECT_EQ(_chdir("C:\\NOWHERE"), -1);
  EXPECT_EQ(errno, 2);
}

TEST_F(DosPaths, FolderCreationAndRemoval) {
  EXPECT_EQ(_mkdir("C:\\new"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(C("NEW")));
  EXPECT_EQ(_mkdir("C:\\NEW"), -1);
  // An existing folder gives 13, access denied, where a POSIX mkdir would report that the name
  // exists.
  EXPECT_EQ(errno, 13);
  EXPECT_EQ(_mkdir("C:\\NONE\\SUB"), -1);
  EXPECT_EQ(errno, 2);
  Put(C("NEW/F.TXT"), "x");
  EXPECT_EQ(_rmdir("C:\\NEW"), -1) << "not empty";
  EXPECT_EQ(_rmdir("C:\\"), -1);
  ASSERT_EQ(DosRemove("C:\\NEW\\F.TXT"), 0);
  EXPECT_EQ(_rmdir("c:\\new"), 0);
  EXPECT_FALSE(Exists(C("NEW")));
}

TEST_F(DosPaths, FullSplitAndMakePath) {
  ASSERT_EQ(_mkdir("C:\\DATA"), 0);
  ASSERT_EQ(_chdir("C:\\DATA"), 0);
  struct Full {
    const char* in;
    const char* out;
  } full[] = {
      {"x.txt", "C:\\DATA\\X.TXT"},
      {"..\\tivor\\.\\a.b", "C:\\TIVOR\\A.B"},
      {"\\windows\\win.ini", "C:\\WINDOWS\\WIN.INI"},
      {"*.thd", "C:\\DATA\\*.THD"},
      {"", "C:\\DATA"},
  };
  char buf[_MAX_PATH];
  // The work is on text alone: x.txt does not exist, and a wildcard passes through.
  for (const auto& c : full) EXPECT_STREQ(_fullpath(buf, c.in, sizeof buf), c.out) << c.in;
  EXPECT_EQ(_fullpath(buf, "C:\\..\\x", sizeof buf), nullptr);
  EXPECT_EQ(_fullpath(buf, "x.txt", 5), nullptr);

  struct Split {
    const char* path;
    const char *drive, *dir, *fname, *ext;
  } split[] = {
      {"C:\\DATA\\TOPIC.THD", "C:", "\\DATA\\", "TOPIC", ".THD"},
      {"a/b/c.tar.z", "", "a/b/", "c.tar", ".z"},
      {"NAME", "", "", "NAME", ""},
      {"D:x.", "D:", "", "x", "."},
  };
  // Splitting keeps case and slashes as given. The extension starts at the last dot, so "c.tar.z"
  // gives "c.tar" and ".z", and a trailing dot is an extension of its own.
  for (const auto& c : split) {
    char d[_MAX_DRIVE], di[_MAX_DIR], f[_MAX_FNAME], e[_MAX_EXT];
    _splitpath(c.path, d, di, f, e);
    EXPECT_STREQ(d, c.drive) << c.path;
    EXPECT_STREQ(di, c.dir) << c.path;
    EXPECT_STREQ(f, c.fname) << c.path;
    EXPECT_STREQ(e, c.ext) << c.path;
  }
  // The colon, the closing backslash and the dot are put in where missing; empty parts add
  // nothing, and a dot already there is not doubled.
  _makepath(buf, "C", "\\DATA", "TOPIC", "THD");
  EXPECT_STREQ(buf, "C:\\DATA\\TOPIC.THD");
  _makepath(buf, "", "", "X", ".Y");
  EXPECT_STREQ(buf, "X.Y");
}

}  // namespace
