// The event log store: filter, limit, modes, and event.log on disk.
#include "base_fixture.h"

#include "platform/core/clock.h"
#include "msgbase/records.h"

namespace {

// Adds entries to the event log and checks both the list in memory and the fixed-size records in
// EVENT.LOG, which have to stay in step. Entries pass a type and category filter, the oldest fall
// out at the limit, and GETNEXTEVENTLOGITEM reads them back by mode, with index 0 the newest.
// ResetEventLog stands in for a restart, after which log and options come from disk again.
class EventLogTest : public BaseTest {
 protected:
  std::vector<std::string> FileTexts() {
    std::string f = Slurp(Data("EVENT.LOG"));
    std::vector<std::string> out;
    // Stops before an incomplete last record. The size check after the loop then reports such a
    // tail, while the whole records are still returned.
    for (size_t i = 0; i + EVENTLOGREC_SIZE <= f.size(); i += EVENTLOGREC_SIZE) {
      EVENTLOGREC r;
      ReadEventLogRec((const BYTE*)f.data() + i, &r);
      out.push_back(r.szText);
    }
    EXPECT_EQ(f.size() % EVENTLOGREC_SIZE, 0u);
    return out;
  }
};

TEST_F(EventLogTest, FilterByCategoryAndType) {
  LoadEventLog(0);
  // The mask has two bits, one for errors and one for the database category. An entry needs both
  // its type and its category allowed, so an error without a category is refused as well.
  wEventAllowed = 0x2001;
  EXPECT_FALSE(ADDEVENTLOGITEM(LOG_WARNING | LOG_DATABASE, "warning"));
  EXPECT_TRUE(ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, "error"));
  EXPECT_FALSE(ADDEVENTLOGITEM(LOG_ERROR, "no category"));
  EXPECT_FALSE(ADDEVENTLOGITEM(LOG_ERROR | LOG_COMMS, "other category"));
  EXPECT_EQ(FileTexts(), std::vector<std::string>{"error"});
}

TEST_F(EventLogTest, LimitDropsTheOldestAndTheFileFollows) {
  LoadEventLog(0);
  wEventLimit = 3;
  for (const char* t : {"one", "two", "three", "four"}) ASSERT_TRUE(ADDEVENTLOGITEM(LOG_MESSAGE | LOG_COMMS, t));
  EXPECT_EQ(wEventCount, 3);
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{"two", "three", "four"}));
  EVENTLOGREC r{};
  EXPECT_EQ(GETNEXTEVENTLOGITEM(0, 0, &r), 0);
  EXPECT_STREQ(r.szText, "four");
  // Mode 1 gives the oldest entry, here index 2 of three. Mode 2 takes an index counted from the
  // newest, and an index past the end or an unknown mode gives -1.
  EXPECT_EQ(GETNEXTEVENTLOGITEM(1, 0, &r), 2);
  EXPECT_STREQ(r.szText, "two");
  EXPECT_EQ(GETNEXTEVENTLOGITEM(2, 1, &r), 1);
  EXPECT_STREQ(r.szText, "three");
  EXPECT_EQ(GETNEXTEVENTLOGITEM(2, 5, &r), -1);
  EXPECT_EQ(GETNEXTEVENTLOGITEM(9, 0, &r), -1);
  // Read back after a restart.
  ResetEventLog();
  // No LoadEventLog call comes first: the query itself has to read the file after the reset.
  EXPECT_EQ(GETNEXTEVENTLOGITEM(1, 0, &r), 2);
  EXPECT_STREQ(r.szText, "two");
}

TEST_F(EventLogTest, SearchByKind) {
  ADDEVENTLOGITEM(LOG_ERROR | LOG_DISKIO, "e1");
  ADDEVENTLOGITEM(LOG_WARNING | LOG_DISKIO, "w1");
  ADDEVENTLOGITEM(LOG_MESSAGE | LOG_DISKIO, "m1");
  EVENTLOGREC r{};
  // Mode 3 searches from the given index towards older entries for the kind set in r. The order is
  // m1, w1, e1, so the error is at 2, and a search for the warning from 2 has already passed it at
  // 1.
  r.wKind = LOG_ERROR;
  EXPECT_EQ(GETNEXTEVENTLOGITEM(3, 0, &r), 2);
  EXPECT_STREQ(r.szText, "e1");
  r.wKind = LOG_WARNING;
  EXPECT_EQ(GETNEXTEVENTLOGITEM(3, 2, &r), -1);
  r.wKind = LOG_STARTUP;
  EXPECT_EQ(GETNEXTEVENTLOGITEM(3, 0, &r), -1);
}

TEST_F(EventLogTest, LongTextsAreCutAndClearDeletesTheFile) {
  std::string t(100, 'x');
  ASSERT_TRUE(ADDEVENTLOGITEM(LOG_MESSAGE | LOG_STARTUP, t.c_str()));
  EVENTLOGREC r{};
  GETNEXTEVENTLOGITEM(0, 0, &r);
  // The text field holds 80 bytes including the NUL, so 79 of the 100 characters remain.
  EXPECT_EQ(strlen(r.szText), 79u);
  EXPECT_TRUE(ClearEventLog());
  EXPECT_FALSE(Exists(Data("EVENT.LOG")));
  EXPECT_EQ(GETNEXTEVENTLOGITEM(0, 0, &r), -1);
  ASSERT_TRUE(ADDEVENTLOGITEM(LOG_MESSAGE | LOG_STARTUP, "again"));
  EXPECT_EQ(FileTexts(), std::vector<std::string>{"again"});
}

TEST_F(EventLogTest, TornOrUnterminatedRecordsAreSafe) {
  EVENTLOGREC r{};
  r.wKind = LOG_ERROR | LOG_COMMS;
  BYTE raw[EVENTLOGREC_SIZE];
  WriteEventLogRec(raw, &r);
  // The text starts at offset 6, after the WORDs for kind, date and time. Filling its 80 bytes
  // forces the reader to end the string itself.
  memset(raw + 6, 'Z', 80);  // a text without its NUL
  std::string f((char*)raw, sizeof raw);
  Put(Data("EVENT.LOG"), f + f.substr(0, 40));  // and a torn second record
  EXPECT_TRUE(LoadEventLog(0));
  EXPECT_EQ(wEventCount, 1);
  ASSERT_EQ(GETNEXTEVENTLOGITEM(0, 0, &r), 0);
  EXPECT_EQ(strlen(r.szText), 79u);
  // Appending straight after the 40 torn bytes would shift this record and those after it, so the
  // tail has to go first.
  ASSERT_TRUE(ADDEVENTLOGITEM(LOG_ERROR | LOG_COMMS, "next"));
  EXPECT_EQ(FileTexts().size(), 2u);  // the torn tail is gone, records aligned
}

TEST_F(EventLogTest, AppendsWhileTheFileMatches) {
  for (int i = 0; i < 5; ++i) ADDEVENTLOGITEM(LOG_MESSAGE | LOG_COMMS, "x");
  // Sets the operation count back to zero, so that just the next entry is measured.
  platform::faults::Reset();
  ADDEVENTLOGITEM(LOG_MESSAGE | LOG_COMMS, "y");
  // One write of one record, no rewrite of the whole log.
  EXPECT_EQ(platform::faults::MutatingOps(), 1);
  EXPECT_EQ(Slurp(Data("EVENT.LOG")).size(), 6 * EVENTLOGREC_SIZE);
}

TEST_F(EventLogTest, SaveAsTextNewestFirst) {
  ADDEVENTLOGITEM(LOG_WARNING | LOG_COMMS, "warned");
  ADDEVENTLOGITEM(LOG_ERROR | LOG_COMMS, "failed");
  char path[PATH_MAX_DOS];
  MakeFolderPath(path, sizeof path, "saved.log", FOLDER_DATA);
  ASSERT_TRUE(SaveEventLogAs(path));
  std::string s = Slurp(Data("SAVED.LOG"));
  ASSERT_EQ(s.substr(0, 2), "E ");
  size_t nl = s.find("\r\n");
  ASSERT_NE(nl, std::string::npos);
  EXPECT_EQ(s.substr(nl + 2, 2), "W ");
  EXPECT_NE(s.find("warned\r\n"), std::string::npos);
}

}  // namespace

namespace {

class EventClockTest : public BaseTest {};

TEST_F(EventClockTest, EntriesCarryThePlatformsDateAndTime) {
  platform::clock::UseVirtual(true);
  struct tm tm {};
  tm.tm_year = 94;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  tm.tm_min = 7;
  tm.tm_sec = 30;
  // Lets mktime decide whether daylight saving applies, so the local time stays 9:07:30.
  tm.tm_isdst = -1;
  platform::clock::SetNow(mktime(&tm));
  ASSERT_TRUE(ADDEVENTLOGITEM(LOG_MESSAGE | LOG_STARTUP, "at a known time"));
  platform::clock::UseVirtual(false);
  EVENTLOGREC r{};
  ASSERT_EQ(GETNEXTEVENTLOGITEM(0, 0, &r), 0);
  // DOS date: years since 1980 (94 - 80 = 14), month counted from 1 (tm_mon 2 is March), then the
  // day. The time below stores seconds in steps of two, so 30 becomes 15.
  EXPECT_EQ(+r.wDate, (14 << 9) | (3 << 5) | 5);
  EXPECT_EQ(+r.wTime, (9 << 11) | (7 << 5) | 15);
}

}  // namespace

namespace {

class EventOptionsTest : public BaseTest {
 protected:
  void TearDown() override {
    // szIniFile is a global that the test changes, so it is put back for the tests that follow.
    strcpy(szIniFile, "TIVOR.INI");
    BaseTest::TearDown();
  }
};

TEST_F(EventOptionsTest, OptionsAreKeptAndALowerLimitTrimsAtTheNextEntry) {
  strcpy(szIniFile, "C:\\TIVOR\\TIVOR.INI");
  for (int i = 0; i < 5; ++i) ADDEVENTLOGITEM(LOG_MESSAGE | LOG_COMMS, "x");
  EXPECT_FALSE(SetEventLogOptions(0x7001, 0));
  EXPECT_FALSE(SetEventLogOptions(0x7001, 30001));
  ASSERT_TRUE(SetEventLogOptions(LOG_TYPES | LOG_DATABASE, 2));
  // Lowering the limit to 2 does not trim at once. The five entries stay until one passes the
  // filter, and then list and file both shrink to two.
  EXPECT_EQ(wEventCount, 5);
  EXPECT_FALSE(ADDEVENTLOGITEM(LOG_MESSAGE | LOG_COMMS, "filtered now"));
  ASSERT_TRUE(ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, "kept"));
  EXPECT_EQ(wEventCount, 2);
  EXPECT_EQ(Slurp(Data("EVENT.LOG")).size(), 2 * EVENTLOGREC_SIZE);
  // A restart reads the options back.
  ResetEventLog();
  LoadEventLog(0);
  EXPECT_EQ(wEventLimit, 2);
  EXPECT_EQ(wEventAllowed, LOG_TYPES | LOG_DATABASE);
}

}  // namespace
