// The clock as KERNEL and the run time show it, system information, run-time helpers.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/clock.h"

namespace {

namespace clk = platform::clock;

// These tests check the clock calls against a clock they drive themselves, then version, flags,
// directories, environment and the run-time text helpers. The fixture switches the virtual clock
// on before a clock test and off after it, so the other tests keep the normal clock. Settings that
// outlive a test, such as the Windows version, flags and error mode, are changed through calls
// that return the old value, which the test hands back before it ends.
struct VirtualClock : ::testing::Test {
  void SetUp() override { clk::UseVirtual(true); }
  void TearDown() override { clk::UseVirtual(false); }
};

// mktime reads the fields as local time, so the dates and hours expected below hold in whatever
// time zone the tests run. The -1 for daylight saving lets the library decide whether it applies
// on that day.
time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

TEST_F(VirtualClock, TicksAndTimeOfDayFollowTheClock) {
  clk::SetTicks(1000);
  EXPECT_EQ(GetTickCount(), 1000u);
  clk::Advance(250);
  EXPECT_EQ(GetTickCount(), 1250u);
  EXPECT_EQ(GetCurrentTime(), 1250u);
  // The sum is 0x100000010; only the low 32 bits stay, which gives 0x10.
  clk::SetTicks(0xFFFFFFF0u);
  clk::Advance(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u) << "wraps like the Windows tick count";

  const time_t base = LocalTime(2026, 3, 4, 23, 59, 30);
  // The base time is in whole seconds, so the hundredths must come from the ticks: 120
  // milliseconds give the 12 expected in hsecond.
  clk::SetTicks(120);
  clk::SetNow(base);
  time_t stored = 0;
  EXPECT_EQ(PlatformTime(&stored), base);
  EXPECT_EQ(stored, base);
  dosdate_t d;
  dostime_t t;
  _dos_getdate(&d);
  _dos_gettime(&t);
  EXPECT_EQ(d.year, 2026u);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 4);
  EXPECT_EQ(d.dayofweek, 3) << "a Wednesday";
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.hsecond, 12);
  // Both forms are eight characters long, and the ninth byte holds the NUL.
  char buf[9];
  EXPECT_STREQ(_strdate(buf), "03/04/26");
  EXPECT_STREQ(_strtime(buf), "23:59:30");

  // 23:59:30 plus 31 seconds is 00:00:01 on the next day, so date and time must roll over
  // together.
  clk::Advance(31000);  // over midnight
  EXPECT_EQ(PlatformTime(nullptr), base + 31);
  _dos_getdate(&d);
  _dos_gettime(&t);
  EXPECT_EQ(d.day, 5);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 1);
  // Nothing is compared here; the calls only have to return when given no place to store a result.
  _dos_getdate(nullptr);
  _dos_gettime(nullptr);
}

TEST(System, VersionAndFlags) {
  DWORD v = GetVersion();
  // The low word holds the Windows version with the major number in its low byte, so 3.10 reads as
  // 0x0A03. The high word is the DOS version the other way round, and 0x0500 is 5.0.
  EXPECT_EQ(LOBYTE(LOWORD(v)), 3);
  EXPECT_EQ(HIBYTE(LOWORD(v)), 10);
  EXPECT_EQ(HIWORD(v), 0x0500);
  DWORD f = GetWinFlags();
  EXPECT_TRUE(f & WF_PMODE);
  EXPECT_TRUE(f & WF_ENHANCED);
  EXPECT_FALSE(f & WF_STANDARD);
  EXPECT_FALSE(f & WF_WINNT);

  WORD oldV = PlatformSetWindowsVersion(0x0003);
  EXPECT_EQ(LOWORD(GetVersion()), 0x0003);
  // This call checks the value it replaces and also restores the version for later tests.
  EXPECT_EQ(PlatformSetWindowsVersion(oldV), 0x0003);
  DWORD oldF = PlatformSetWinFlags(WF_PMODE | WF_STANDARD | WF_WINNT);
  EXPECT_TRUE(GetWinFlags() & WF_WINNT);
  PlatformSetWinFlags(oldF);
  EXPECT_EQ(GetWinFlags(), f);

  EXPECT_EQ(SetErrorMode(SEM_FAILCRITICALERRORS), 0u);
  EXPECT_EQ(SetErrorMode(0), UINT(SEM_FAILCRITICALERRORS));
}

TEST(System, DirectoriesAndEnvironment) {
  char buf[64];
  EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "C:\\WINDOWS");
  EXPECT_EQ(GetSystemDirectory(buf, sizeof buf), 17u);
  EXPECT_STREQ(buf, "C:\\WINDOWS\\SYSTEM");
  // The path has 10 characters and needs 11 bytes with its NUL, so this buffer is one byte short.
  // A result not smaller than the size passed in means that nothing was copied.
  char small[10] = "untouched";
  EXPECT_EQ(GetWindowsDirectory(small, sizeof small), 11u) << "the size it needs";
  EXPECT_STREQ(small, "untouched");
  EXPECT_EQ(GetSystemDirectory(nullptr, 0), 18u);
  EXPECT_EQ(GetTempDrive(0), 'C');

  std::vector<std::string> vars;
  // The block is a row of NUL-terminated strings closed by an empty one, so each step skips a
  // string and its NUL.
  for (const char* p = GetDOSEnvironment(); *p; p += std::strlen(p) + 1) vars.push_back(p);
  EXPECT_NE(std::find(vars.begin(), vars.end(), "COMSPEC=C:\\COMMAND.COM"), vars.end());
  EXPECT_NE(std::find(vars.begin(), vars.end(), "windir=C:\\WINDOWS"), vars.end());
  for (auto& v : vars) EXPECT_NE(v.find('='), std::string::npos) << v;
  EXPECT_EQ(GetDOSEnvironment(), GetDOSEnvironment()) << "one block for the task";
}

TEST(RunTime, NumberAndCaseHelpers) {
  // Each lambda copies the text into a std::string before its local buffer goes away. An int
  // counts as 16 bits in radix 16, so -1 gives ffff, while a long gives eight digits. Radix 1 is
  // below the smallest usable one, 2, and yields an empty string. The case helpers change ASCII
  // letters only and leave accented bytes alone, unlike AnsiUpper and AnsiLower.
  struct Case {
    std::string got, want;
  } cases[] = {
      {[] {
         char b[40];
         return std::string(itoa(-123, b, 10));
       }(),
       "-123"},
      {[] {
         char b[40];
         return std::string(itoa(-1, b, 16));
       }(),
       "ffff"},
      {[] {
         char b[40];
         return std::string(itoa(255, b, 2));
       }(),
       "11111111"},
      {[] {
         char b[40];
         return std::string(ltoa(-100000L, b, 10));
       }(),
       "-100000"},
      {[] {
         char b[40];
         return std::string(ltoa(-1L, b, 16));
       }(),
       "ffffffff"},
      {[] {
         char b[40];
         return std::string(ultoa(4000000000ul, b, 10));
       }(),
       "4000000000"},
      {[] {
         char b[40];
         return std::string(ultoa(35, b, 36));
       }(),
       "z"},
      {[] {
         char b[40];
         return std::string(_itoa(0, b, 10));
       }(),
       "0"},
      {[] {
         char b[40];
         return std::string(itoa(5, b, 1));
       }(),
       ""},
      {[] {
         char b[] = "Mixed \xE9 Case";
         return std::string(strupr(b));
       }(),
       "MIXED \xE9 CASE"},
      {[] {
         char b[] = "Mixed \xC9 Case";
         return std::string(_fstrlwr(b));
       }(),
       "mixed \xC9 case"},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(stricmp("Topic", "TOPIC"), 0);
  EXPECT_LT(_fstricmp("abc", "ABD"), 0);
  EXPECT_EQ(strnicmp("CONFerence", "conf", 4), 0);
  char buf[16];
  _fstrcpy(buf, "far");
  _fstrcat(buf, "ptr");
  EXPECT_EQ(_fstrlen(buf), 6u);
  EXPECT_EQ(_fstrchr(buf, 'p'), buf + 3);
  // Only the first two bytes change, so "farptr" becomes "xxrptr".
  _fmemset(buf, 'x', 2);
  EXPECT_EQ(_fmemcmp(buf, "xxrptr", 6), 0);
}

}  // namespace
