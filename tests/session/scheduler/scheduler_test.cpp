// Scheduler entries in the private INI file, and reading them back.
#include <gtest/gtest.h>

#include "msgbase/intl.h"
#include "session/scheduler.h"
#include "tests/session/script/script_fixture.h"

namespace {

using Scheduler = scripttest::ScriptTest;

std::string Entry(const char* key) {
  char sz[80];
  GetPrivateProfileString(SCHEDULE_SECTION, key, "<none>", sz, sizeof sz, szIniFile);
  return sz;
}

TEST_F(Scheduler, EachKindIsWrittenWithInitAndReplacesAnEntryOfTheSameName) {
  EXPECT_EQ(CREATESCHEDULE("Mail", 1, "-M-W-F-", "08:00", "09:30"), 1);
  EXPECT_EQ(Entry("Mail"), "1,-M-W-F-,08:00-09:30");
  EXPECT_EQ(GetIniInt(SCHEDULE_SECTION, "Init", 0), 1);
  // Kind 0 takes its two times first, so the third string is left out of the entry; kind 1 puts
  // the day string before them.
  EXPECT_EQ(CREATESCHEDULE("Night", 0, "00:00", "23:59", "ignored"), 1);
  EXPECT_EQ(Entry("Night"), "0,00:00-23:59");
  EXPECT_EQ(CREATESCHEDULE("Once", 2, "05/11/95", "10:30", nullptr), 1);
  EXPECT_EQ(Entry("Once"), "2,05/11/95-10:30");
  // The kind changes from 1 to 0 under one name: the whole value is replaced, and the old day
  // string must not survive in it.
  EXPECT_EQ(CREATESCHEDULE("Mail", 0, "12:00", "13:00", nullptr), 1);
  EXPECT_EQ(Entry("Mail"), "0,12:00-13:00");
}

TEST_F(Scheduler, AnUnknownKindWritesNothingNotEvenInit) {
  EXPECT_EQ(CREATESCHEDULE("Odd", 3, "a", "b", "c"), 0);
  EXPECT_EQ(Entry("Odd"), "<none>");
  // Needs an INI file that starts without Init, since the test above writes that key.
  EXPECT_EQ(Entry("Init"), "<none>");
}

TEST_F(Scheduler, EntriesReadBack) {
  struct Case {
    const char* value;
    BOOL ok;
    int kind;
    // One bit a day with Sunday lowest: "-M-W-F-" has letters at places 1, 3 and 5, so 0x02 + 0x08
    // + 0x20 = 0x2A.
    WORD days;
    // Minutes since midnight: "8:5" is 8 * 60 + 5 = 485.
    int from, to;
    // Dates are read day first, so 05/11/95 is 5 November. The two-digit window turns over between
    // 79 (2079) and 80 (1980).
    int day, month, year, at;
  } cases[] = {
      {"1,-M-W-F-,08:00-09:30", TRUE, 1, 0x2A, 480, 570, 0, 0, 0, 0},
      {"1,SMTWTFS,8:5-9:30", TRUE, 1, 0x7F, 485, 570, 0, 0, 0, 0},
      {"0,00:00-23:59", TRUE, 0, 0, 0, 1439, 0, 0, 0, 0},
      {"2,05/11/95-10:30", TRUE, 2, 0, 0, 0, 5, 11, 1995, 630},
      // Two-digit years take their century from a window, four digits stand.
      {"2,1/1/07-00:00", TRUE, 2, 0, 0, 0, 1, 1, 2007, 0},
      {"2,31/12/2031-23:59", TRUE, 2, 0, 0, 0, 31, 12, 2031, 1439},
      {"2,31/12/79-1:00", TRUE, 2, 0, 0, 0, 31, 12, 2079, 60},
      {"2,31/12/80-1:00", TRUE, 2, 0, 0, 0, 31, 12, 1980, 60},
      {"0,25:00-26:00", FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
      {"1,SMT", FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
      {"2,32/1/95-1:00", FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
      {"3,08:00-09:00", FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
      {"0", FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCHEDULEINFO si;
    // A refused entry is checked for its result only; what the structure then holds is left open.
    ASSERT_EQ(ParseScheduleEntry(c.value, &si), c.ok) << c.value;
    if (!c.ok) continue;
    EXPECT_EQ(si.nKind, c.kind) << c.value;
    EXPECT_EQ(si.wDays, c.days) << c.value;
    // Kind 2 has a date and one time, the others a span. Fields of the other form are not checked.
    if (c.kind != 2) {
      EXPECT_EQ(si.nFromMinute, c.from) << c.value;
      EXPECT_EQ(si.nToMinute, c.to) << c.value;
    } else {
      EXPECT_EQ(si.nDay, c.day) << c.value;
      EXPECT_EQ(si.nMonth, c.month) << c.value;
      EXPECT_EQ(si.nYear, c.year) << c.value;
      EXPECT_EQ(si.nAtMinute, c.at) << c.value;
    }
  }
}

}  // namespace
