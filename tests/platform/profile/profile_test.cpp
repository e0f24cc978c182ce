/*
 * Exercises the INI profile calls on a file in the test's drive C. Each Profile test starts from
 * the same sample file, which SetUp writes; lookups mostly go through Get, while Slurp shows the
 * raw bytes, so both the answers and the file on disk are checked. Fault tests arm
 * platform::faults, make one write and reset the faults before they look at the outcome. Tests
 * that fork have the parent discard its cache with an all-null write before it reads what the
 * children left.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/dos/drive_fixture.h"
#include "win/dosfile.h"
#include "win/profile.h"

namespace {

namespace faults = platform::faults;

// Nearly every line is a case of its own: stray blanks, paired and unpaired quotes, an empty
// value, numbers with trailing text, a line without an equals sign, a comment and a repeated
// section. Several tests compare the whole file or the full key list, so a changed line here must
// be changed there too.
const char kIni[] =
    "; settings of the reader\r\n"
    "[Settings]\r\n"
    "  Name =  Tivor User  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "Number=  42abc\r\n"
    "Neg=-4\r\n"
    "Big=70000\r\n"
    "Word=abc\r\n"
    "noequals line\r\n"
    ";Hidden=1\r\n"
    "\r\n"
    "[ spaced section ]\r\n"
    "key=v2\r\n"
    "[settings]\r\n"
    "Name=second copy\r\n";

// Gives each test a fresh copy of the sample file and helpers to read it. The path constant is
// upper case while the file is created in lower case, so every access through it also relies on
// names matching without regard to case.
class Profile : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    Put(C("TIVOR/tivor.ini"), kIni);
  }
  static constexpr const char* kFile = "C:\\TIVOR\\TIVOR.INI";

  // Also checks on each lookup that the returned length is that of the text without its
  // terminator. Values longer than 255 characters would be cut by the buffer.
  std::string Get(const char* section, const char* key, const char* def = "dflt") {
    char buf[256];
    int n = GetPrivateProfileString(section, key, def, buf, sizeof buf, kFile);
    EXPECT_EQ(size_t(n), std::strlen(buf));
    return buf;
  }

  // A NUL-separated list as a vector.
  static std::vector<std::string> Split(const char* buf, int n) {
    std::vector<std::string> out;
    // The count n includes the NUL after each name but not the extra one that ends the list. For
    // "Settings" and "spaced section" it is 9 + 15 = 24, so the index goes 0, 9, 24 and stops.
    for (int i = 0; i < n;) {
      out.emplace_back(buf + i);
      i += int(out.back().size()) + 1;
    }
    return out;
  }
};

TEST_F(Profile, ValuesAreFoundAsWindowsFindsThem) {
  // Sections and keys match without regard to case or outer blanks, and the first of two equal
  // sections wins. Quotes are removed only in pairs, so Half keeps its single one. A key with an
  // empty value gives an empty string and not the default; a default loses its trailing blanks and
  // a null default counts as empty.
  struct Case {
    const char *section, *key, *def, *want;
  } cases[] = {
      {"Settings", "Name", "dflt", "Tivor User"},    {"SETTINGS", " name ", "dflt", "Tivor User"},
      {"Settings", "Quoted", "dflt", "  spaced  "},  {"Settings", "Single", "dflt", "x"},
      {"Settings", "Half", "dflt", "\"open"},        {"Settings", "Empty", "dflt", ""},
      {"Settings", "Missing", "dflt", "dflt"},       {"Settings", "Missing", "dflt  ", "dflt"},
      {"Settings", "Missing", nullptr, ""},          {"Settings", ";Hidden", "dflt", "dflt"},
      {"Settings", "noequals line", "dflt", "dflt"}, {"spaced section", "KEY", "dflt", "v2"},
      {"Nowhere", "Name", "dflt", "dflt"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def), c.want) << c.section << "/" << c.key;

  // Digits are read up to the first other character and the result is kept to 16 bits: 70000
  // becomes 4464 and -4 becomes 65532. Text without digits gives 0, while an empty or missing
  // value gives the default, 7.
  struct IntCase {
    const char* key;
    UINT want;
  } ints[] = {
      {"Number", 42}, {"Neg", UINT(uint16_t(-4))}, {"Big", 70000 & 0xFFFF}, {"Word", 0}, {"Name", 0}, {"Empty", 7},
      {"Missing", 7},
  };
  for (const auto& c : ints) EXPECT_EQ(GetPrivateProfileInt("settings", c.key, 7, kFile), c.want) << c.key;
}

TEST_F(Profile, ListsSectionsAndKeysAndCutsThemToFit) {
  char buf[256];
  // A null section lists the section names, and the repeated [settings] does not appear twice. A
  // null key lists the keys of one section, leaving out the comment and the line without an equals
  // sign.
  int n = GetPrivateProfileString(nullptr, nullptr, "dflt", buf, sizeof buf, kFile);
  EXPECT_EQ(Split(buf, n), (std::vector<std::string>{"Settings", "spaced section"}));
  EXPECT_EQ(buf[n], 0);
  n = GetPrivateProfileString("settings", nullptr, "dflt", buf, sizeof buf, kFile);
  EXPECT_EQ(Split(buf, n),
            (std::vector<std::string>{"Name", "Quoted", "Single", "Half", "Empty", "Number", "Neg", "Big", "Word"}));
  // Listing an unknown section ignores the default and gives an empty list, which still needs both
  // of its closing NULs.
  n = GetPrivateProfileString("nowhere", nullptr, "dflt", buf, sizeof buf, kFile);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(std::memcmp(buf, "\0\0", 2), 0);

  // A list that does not fit is cut so that two NULs still close it, and the result is the size
  // less 2. The full list needs 25 bytes: at 24 the last name loses its final letter and 22 is
  // returned, at 25 all fits and the result is 24. The expected strings are built with explicit
  // lengths because they contain NULs.
  struct Cut {
    int size;
    int result;
    std::string bytes;
  } cuts[] = {
      {12, 10, std::string("Settings\0s\0\0", 12)},
      {10, 8, std::string("Settings\0\0", 10)},
      {2, 0, std::string("\0\0", 2)},
      {24, 22, std::string("Settings\0spaced sectio\0\0", 24)},
      {25, 24, std::string("Settings\0spaced section\0\0", 25)},
  };
  for (const auto& c : cuts) {
    // The fill character shows whether the call wrote beyond the size it was given.
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buf, c.size, kFile), c.result) << c.size;
    EXPECT_EQ(std::string(buf, size_t(c.size)), c.bytes) << c.size;
    EXPECT_EQ(buf[c.size], 'z') << "nothing past the buffer";
  }
  std::memset(buf, 'z', sizeof buf);
  // A single value needs just one NUL, so a buffer of 5 holds 4 characters, not the 3 a cut list
  // would keep.
  EXPECT_EQ(GetPrivateProfileString("Settings", "Name", "", buf, 5, kFile), 4);
  EXPECT_STREQ(buf, "Tivo");
  // The buffer still holds the text of the call before, and its first letter must survive.
  EXPECT_EQ(GetPrivateProfileString("Settings", "Name", "", buf, 0, kFile), 0);
  EXPECT_EQ(buf[0], 'T') << "a zero-size buffer is left alone";
  EXPECT_EQ(GetPrivateProfileString("Settings", "Name", "", nullptr, 10, kFile), 0);
}

TEST_F(Profile, WritesKeepCommentsOrderAndUnknownLines) {
  // The line is replaced where it stands and keeps the key's spelling from the file, but the
  // blanks around the name and value go. Only the first of the two sections changes.
  EXPECT_TRUE(WritePrivateProfileString("settings", "NAME", "New Name", kFile));
  // A new key goes after the last line with text in its section, here ;Hidden=1, and before the
  // blank line. A new section goes to the end of the file after a blank line.
  EXPECT_TRUE(WritePrivateProfileString("Settings", "Added", "1", kFile));
  EXPECT_TRUE(WritePrivateProfileString("Directories", "data", "C:\\TIVOR\\DATA", kFile));
  // A null value deletes the key, and a null key deletes the section with its header and all its
  // lines.
  EXPECT_TRUE(WritePrivateProfileString("Settings", "Word", nullptr, kFile));
  EXPECT_TRUE(WritePrivateProfileString("SPACED SECTION", nullptr, nullptr, kFile));
  EXPECT_TRUE(WritePrivateProfileString("Settings", "NotThere", nullptr, kFile)) << "nothing to delete is fine";
  const std::string want =
      "; settings of the reader\r\n"
      "[Settings]\r\n"
      "Name=New Name\r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "Empty=\r\n"
      "Number=  42abc\r\n"
      "Neg=-4\r\n"
      "Big=70000\r\n"
      "noequals line\r\n"
      ";Hidden=1\r\n"
      "Added=1\r\n"
      "\r\n"
      "[settings]\r\n"
      "Name=second copy\r\n"
      "\r\n"
      "[Directories]\r\n"
      "data=C:\\TIVOR\\DATA\r\n";
  EXPECT_EQ(Slurp(C("TIVOR/tivor.ini")), want);
  EXPECT_EQ(Get("directories", "DATA"), "C:\\TIVOR\\DATA");
  EXPECT_EQ(Get("Settings", "Word"), "dflt");
  EXPECT_EQ(Get("Settings", "Name"), "New Name");
}

TEST_F(Profile, BareNamesLiveInTheWindowsFolder) {
  // A file name without a folder is placed in C:\WINDOWS and created in upper case. The first
  // section of a new file gets no blank line before it.
  EXPECT_TRUE(WriteProfileString("intl", "sDate", "."));
  EXPECT_TRUE(WritePrivateProfileString("Settings", "Window", "1 2 3 4 1", "progman.ini"));
  EXPECT_EQ(Slurp(C("WINDOWS/WIN.INI")), "[intl]\r\nsDate=.\r\n");
  EXPECT_EQ(Slurp(C("WINDOWS/PROGMAN.INI")), "[Settings]\r\nWindow=1 2 3 4 1\r\n");
  char buf[16];
  EXPECT_EQ(GetProfileString("INTL", "sdate", "/", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, ".");
  EXPECT_EQ(GetProfileInt("intl", "iTime", 1), 1u);
  // The full path must reach the same file as the bare name did; the value is 9 characters long.
  EXPECT_EQ(GetPrivateProfileString("settings", "window", "", buf, sizeof buf, "C:\\WINDOWS\\progman.ini"), 9);
  // The leading dot makes the name relative to the current folder, so the folder has to be changed
  // first. A bare TIVOR.INI would be sought in the Windows folder.
  ASSERT_EQ(_chdir("C:\\TIVOR"), 0);
  EXPECT_EQ(GetPrivateProfileString("settings", "name", "", buf, sizeof buf, ".\\TIVOR.INI"), 10)
      << "a name with a folder goes through the drives";
}

TEST_F(Profile, ChangesMadeByOthersAreSeen) {
  // This read gives a cache the chance to fill, so the reads after each outside change would show
  // a stale value.
  EXPECT_EQ(Get("Settings", "Name"), "Tivor User");
  Put(C("TIVOR/tivor.ini"), "[Settings]\r\nName=Changed by setup\r\n");
  EXPECT_EQ(Get("Settings", "Name"), "Changed by setup");
  // Same size, same file, within the same clock tick: still seen.
  Put(C("TIVOR/tivor.ini"), "[Settings]\r\nName=Changed by SETUP\r\n");
  EXPECT_EQ(Get("Settings", "Name"), "Changed by SETUP");
  std::filesystem::remove(C("TIVOR/tivor.ini"));
  // Deleting the file must also be noticed, and lookups then fall back to the default.
  EXPECT_EQ(Get("Settings", "Name"), "dflt");
  EXPECT_TRUE(WritePrivateProfileString("Settings", "Name", "again", kFile)) << "a missing file is made";
  EXPECT_EQ(Slurp(C("TIVOR/TIVOR.INI")), "[Settings]\r\nName=again\r\n") << "made with an upper-case name";
}

TEST_F(Profile, EveryCrashPointLeavesTheOldFileOrTheNew) {
  const std::string before = kIni;
  auto write = [] { return WritePrivateProfileString("Settings", "Name", "After the crash", kFile); };
  // One undisturbed write supplies the finished file to compare with and the number of changing
  // operations, which sets how many crash points the loop tries.
  ASSERT_TRUE(write());
  const std::string after = Slurp(C("TIVOR/tivor.ini"));
  ASSERT_NE(after, before);
  const int n = faults::MutatingOps();
  ASSERT_GE(n, 3);
  for (int k = 1; k <= n; ++k) {
    Put(C("TIVOR/tivor.ini"), before);
    // The counters are cleared before arming, so that k is counted from the start of this write.
    // They are cleared again afterwards so that reading back is not disturbed.
    faults::Reset();
    faults::CrashAt(k);
    BOOL ok = write();
    faults::Reset();
    std::string now = Slurp(C("TIVOR/tivor.ini"));
    EXPECT_TRUE(now == before || now == after) << "crash point " << k;
    // Ties the return value to the disk in both directions: TRUE with the old contents fails, and
    // so does FALSE with the new.
    EXPECT_EQ(ok != FALSE, now == after) << "success is reported only for a written file, crash point " << k;
    EXPECT_EQ(Get("Settings", "Name"), now == after ? "After the crash" : "Tivor User") << k;
    EXPECT_EQ(Get("Settings", "Number"), "42abc") << k;
  }
  // The next write after a crash goes through.
  EXPECT_TRUE(write());
  EXPECT_EQ(Slurp(C("TIVOR/tivor.ini")), after);
}

TEST_F(Profile, FailedWritesLeaveTheFileAsItWas) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers, and each fault is
    // armed only when its turn comes.
    void (*arm)();
  } cases[] = {
      {"short write", [] { faults::ShortenNth(1, 10); }},
      {"full disk", [] { faults::DiskFullAfter(20); }},
      {"create fails", [] { faults::FailNth(faults::Op::Create, 1); }},
      {"rename fails", [] { faults::FailNth(faults::Op::Rename, 1); }},
  };
  for (const auto& c : cases) {
    faults::Reset();
    c.arm();
    EXPECT_FALSE(WritePrivateProfileString("Settings", "Name", "lost", kFile)) << c.what;
    faults::Reset();
    EXPECT_EQ(Slurp(C("TIVOR/tivor.ini")), kIni) << c.what;
    EXPECT_EQ(Get("Settings", "Name"), "Tivor User") << c.what;
  }
  std::vector<std::string> left;
  // Listing the folder catches leftovers under whatever name a failed write might have used.
  for (auto& e : std::filesystem::directory_iterator(C("TIVOR"))) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"tivor.ini"}) << "no temporary file is left";

  ASSERT_EQ(_dos_setfileattr(kFile, _A_RDONLY), 0u);
  EXPECT_FALSE(WritePrivateProfileString("Settings", "Name", "lost", kFile));
  EXPECT_EQ(PlatformDosError(), DOSERR_ACCESS_DENIED);
  // The read-only attribute is removed again so that the next refusal can come only from the
  // missing folder.
  ASSERT_EQ(_dos_setfileattr(kFile, _A_ARCH), 0u);
  EXPECT_FALSE(WritePrivateProfileString("Settings", "Name", "x", "C:\\NOFOLDER\\A.INI"));
  EXPECT_EQ(Slurp(C("TIVOR/tivor.ini")), kIni);
}

TEST_F(Profile, BadArgumentsAreRefused) {
  // Each of these would change how the file is read back: a line break starts a new line, an
  // equals sign ends the key early, a bracket closes the section name, a leading semicolon makes a
  // comment, and 0x1A is the DOS end-of-file mark. In "cut\x1ahere" the escape ends because h is
  // no hex digit; a letter from a to f there would become part of it.
  struct Case {
    const char *section, *key, *value;
  } cases[] = {
      {nullptr, "k", "v"},
      {"Settings", "k", "two\r\nlines"},
      {"Settings", "a=b", "v"},
      {"Sec]tion", "k", "v"},
      {"Settings", "Name", "x\nInjected=1"},
      {"", "k", "v"},
      {"Settings", "", "v"},
      {"Settings", ";comment", "v"},
      {"Settings", "k", "cut\x1ahere"},
      {"Settings", "k\x1a", "v"},
      {"Sec\x1a", "k", "v"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, kFile)) << (c.key ? c.key : "(null)");
    EXPECT_EQ(PlatformDosError(), DOSERR_INVALID_PARAMETER);
  }
  EXPECT_EQ(Slurp(C("TIVOR/tivor.ini")), kIni);
  EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, kFile)) << "drops the cache";
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", nullptr));
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "C:\\TIVOR"));
  char buf[8];
  // Without a file name the lookup still copies the default and returns its length.
  EXPECT_EQ(GetPrivateProfileString("S", "k", "def", buf, sizeof buf, nullptr), 3);
  EXPECT_STREQ(buf, "def");
  EXPECT_EQ(GetPrivateProfileInt(nullptr, "k", 5, kFile), 5u);
  // The default comes back at full width, whereas numbers read from a file are cut to 16 bits.
  EXPECT_EQ(GetPrivateProfileInt("S", "k", -1, "Q:\\X.INI"), UINT(-1));
}

// Two processes writing one file at once: every write that reported success is in
// the file at the end, and none failed.
TEST_F(Profile, WritersInTwoProcessesLoseNothing) {
  // The two children write different keys to the same section. If one wrote back a copy it had
  // read before the other's change, that key would be missing at the end.
  constexpr int kKeys = 150;
  pid_t kids[2];
  for (int w = 0; w < 2; ++w) {
    kids[w] = fork();
    ASSERT_GE(kids[w], 0);
    if (kids[w] == 0) {
      int failed = 0;
      for (int i = 0; i < kKeys; ++i) {
        std::string key = "W" + std::to_string(w) + "K" + std::to_string(i);
        if (!WritePrivateProfileString("Writers", key.c_str(), "value", kFile)) ++failed;
      }
      // _exit keeps the child from returning into the test framework and running the fixture's
      // clean-up on the shared folder. The status tells the parent whether any write failed.
      _exit(failed ? 1 : 0);
    }
  }
  for (pid_t k : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(k, &status, 0), k);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  WritePrivateProfileString(nullptr, nullptr, nullptr, kFile);
  int missing = 0;
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < kKeys; ++i)
      missing += Get("Writers", ("W" + std::to_string(w) + "K" + std::to_string(i)).c_str()) != "value";
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(Get("Settings", "Number"), "42abc") << "what was there before stays";
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(C("TIVOR"))) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"tivor.ini"}) << "no temporary file is left";
}

// A writer killed at any moment leaves a file that reads whole: every key holds a
// value it was given, and what was there before stays.
TEST_F(Profile, AWriterKilledAtAnyMomentLeavesAWholeFile) {
  for (int round = 0; round < 12; ++round) {
    pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      // The child never leaves this loop, so it ends only by the kill. The keys repeat every 20
      // writes: i = 23 sets K3 to round23.
      for (int i = 0;; ++i) {
        std::string v = "round" + std::to_string(i);
        WritePrivateProfileString("Kill", ("K" + std::to_string(i % 20)).c_str(), v.c_str(), kFile);
      }
    }
    // The delay grows from 3000 microseconds in round 0 to 21700 in round 11, so the kills fall at
    // different points of the writing.
    usleep(useconds_t(3000 + round * 1700));
    kill(kid, SIGKILL);
    // Waiting makes sure the child is gone before the file is examined, and leaves no zombie
    // process.
    waitpid(kid, nullptr, 0);
    WritePrivateProfileString(nullptr, nullptr, nullptr, kFile);
    EXPECT_EQ(Get("Settings", "Number"), "42abc") << round;
    EXPECT_EQ(Get("Settings", "Name"), "Tivor User") << round;
    for (int k = 0; k < 20; ++k) {
      std::string v = Get("Kill", ("K" + std::to_string(k)).c_str());
      // The default is allowed because the child may have been killed before it reached this key.
      EXPECT_TRUE(v == "dflt" || v.rfind("round", 0) == 0) << round << ": K" << k << "=" << v;
    }
  }
  // The next write after the kills goes through, and leaves no lock behind.
  EXPECT_TRUE(WritePrivateProfileString("Kill", "After", "yes", kFile));
  EXPECT_EQ(Get("Kill", "After"), "yes");
}

// A huge file is read only so far, quickly, and never written back cut short.
TEST_F(Profile, AHugeFileIsReadOnlySoFarAndNotWrittenBack) {
  // The two keys stand at either end of at least 48 MiB of filler, so finding Name but not Last
  // shows that reading stopped in between.
  std::string big = "[Settings]\r\nName=first\r\n";
  const std::string filler = "Filler=" + std::string(120, 'f') + "\r\n";
  while (big.size() < (48u << 20)) big += filler;
  big += "Last=end\r\n";
  Put(C("TIVOR/tivor.ini"), big);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Get("Settings", "Name"), "first");
  EXPECT_EQ(Get("Settings", "Last"), "dflt") << "beyond what is read";
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  // Only the part that was read could be written back, which would lose the rest, so the write
  // must be refused.
  EXPECT_FALSE(WritePrivateProfileString("Settings", "Name", "second", kFile));
  EXPECT_EQ(PlatformDosError(), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(std::filesystem::file_size(C("TIVOR/tivor.ini")), big.size()) << "left whole";
}

}  // namespace
