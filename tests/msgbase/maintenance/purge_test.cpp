// Purge by count, by age and deleted-only, the backup, and text compaction.
#include "maint_fixture.h"

#include "msgbase/dates.h"

namespace {

// Checks purging and text compaction of a topic by comparing the surviving thread order, the texts
// and the raw files. SetUp creates one conference with one topic; a test fills it, sets purge
// options straight in the record and runs the purge or compaction. OnDisk then saves, reloads and
// returns the thread string, refreshing t_ and conf_ because the old handles are gone. Failure
// tests inject a fault before the call and compare file contents taken earlier.
class PurgeTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    ASSERT_TRUE(LoadDatabase());
    conf_ = CREATECONFERENCE("Conf");
    t_ = CREATETOPIC(conf_, "Topic");
  }
  // Thread order 10 (11, 12 its comments), 20, 21.
  void FiveMessages() {
    for (auto [n, c] : std::vector<std::pair<DWORD, DWORD>>{{10, 0}, {11, 10}, {12, 10}, {20, 0}, {21, 0}})
      ASSERT_NE(Store(t_, n, c, "text of " + std::to_string(n) + "\r\n"), nullptr);
  }
  // Fields that are not passed become 0, so options from an earlier call do not linger.
  void Options(WORD flags, WORD msgs = 0, WORD days = 0) { t_->rec.po = PURGEOPTIONS{flags, msgs, days}; }
  // Loads the topic first, because a purge or reload can leave it without messages in memory. The
  // result is null when the number does not exist.
  HMSG Msg(DWORD n) {
    EXPECT_TRUE(LoadTopicMsgs(t_, TRUE));
    return GETMSG(t_->lpFirstMsg, n);
  }
  // The topic as a fresh load from its files sees it.
  std::string OnDisk() {
    // The save must precede the reload, or pending changes would be lost with the freed tree.
    EXPECT_TRUE(SaveDatabase());
    Reload();
    t_ = Find("Conf", "Topic");
    conf_ = t_->hConf;
    EXPECT_TRUE(LoadTopicMsgs(t_, TRUE));
    return Thread(t_);
  }
  static inline int stopAt = 0, calls = 0;
  // Only PP_MESSAGE calls are counted. With stopAt at 3 the first two return TRUE and the third
  // returns FALSE, which asks the purge to stop. Tests set both statics before use.
  static BOOL CALLBACK StopAfter(int phase, PURGEPROGRESS FAR*) {
    if (phase != PP_MESSAGE) return TRUE;
    return ++calls < stopAt;
  }
  HCONF conf_;
  HTOPIC t_;
};

// When the cut falls inside a thread, that thread stays whole. Keeping 3 would cut before 12,
// which belongs to 10, so all five stay; keeping 2 cuts before 20, a root, and removes the whole
// thread of 10.
TEST_F(PurgeTest, MaxMessagesNeverSplitsAThread) {
  struct Case {
    WORD keep;
    const char* after;
  } cases[] = {{3, "10 11:1 12:1 20 21"}, {2, "20 21"}, {1, "21"}, {9, "10 11:1 12:1 20 21"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    // The conference of the previous round, or of SetUp in the first, is removed so that the same
    // name starts empty.
    DELETECONFERENCE(conf_);
    conf_ = CREATECONFERENCE("Conf");
    t_ = CREATETOPIC(conf_, "Topic");
    FiveMessages();
    Options(PO_MAXMSGS, c.keep);
    EXPECT_EQ(PurgeTopic(t_, nullptr), 0);
    EXPECT_EQ(OnDisk(), c.after);
    ExpectCountsExact();
  }
}

// A count of 1 spares only 21, but 11 carries the keep mark. Its root 10 is removed, so 11 is
// lifted to a root.
TEST_F(PurgeTest, MaxMessagesKeepsKeptMessagesAndLiftsThem) {
  FiveMessages();
  MARKMSGKEEP(Msg(11), 1);
  Options(PO_MAXMSGS, 1);
  EXPECT_EQ(PurgeTopic(t_, nullptr), 0);
  EXPECT_EQ(OnDisk(), "11 21");
  EXPECT_EQ(Texts(t_)[11], "text of 11\r\n");
  ExpectCountsExact();
}

// Dates are taken relative to today because age is measured against the current date: 40 days is
// past the limit of 30. The old root 20 stays because its comment 21 is new; the thread of 10 has
// nothing new, so only the kept 11 survives, as a root.
TEST_F(PurgeTest, MaxAgeRemovesWholeOldThreadsAroundKeptMessages) {
  DATEREC today;
  GetToday(&today);
  DATEREC old = today;
  AddDays(&old, -40);
  StoreDated(t_, 10, 0, old.wYear, old.wMonth, old.wDay, "old root");
  StoreDated(t_, 11, 10, old.wYear, old.wMonth, old.wDay, "old kept");
  StoreDated(t_, 12, 10, old.wYear, old.wMonth, old.wDay, "old comment");
  StoreDated(t_, 20, 0, old.wYear, old.wMonth, old.wDay, "old root with a new comment");
  StoreDated(t_, 21, 20, today.wYear, today.wMonth, today.wDay, "new");
  StoreDated(t_, 30, 0, today.wYear, today.wMonth, today.wDay, "new root");
  MARKMSGKEEP(Msg(11), 1);
  Options(PO_MAXAGE, 0, 30);
  EXPECT_EQ(PurgeTopic(t_, nullptr), 0);
  EXPECT_EQ(OnDisk(), "11 20 21:1 30");
  ExpectCountsExact();
}

TEST_F(PurgeTest, DeletedRootWithLiveCommentBecomesAStubUntilEverythingIsDeleted) {
  Store(t_, 10, 0, "root text\r\n");
  Store(t_, 11, 10, "comment\r\n");
  // The root cannot simply go while 11 is live, so it keeps its place with no text. Its deleted
  // mark is cleared, which is why the second purge leaves the stub alone even though its comment
  // is gone by then.
  MARKMSGDELETE(Msg(10), 1);
  Options(PO_DELETEDONLY);
  EXPECT_EQ(PurgeTopic(t_, nullptr), 0);
  EXPECT_EQ(OnDisk(), "10 11:1");
  HMSG stub = GETMSG(t_->lpFirstMsg, 10);
  EXPECT_EQ(stub->rec.dwTextLength, 0u);
  EXPECT_TRUE(stub->rec.wAttr & MA_PURGED);
  EXPECT_FALSE(stub->rec.wAttr & MA_DELETED);
  EXPECT_STREQ(stub->rec.szTitle, "*** Deleted by Tivor Purge ***");
  // The stub has no stored text, so reading it yields the title line instead.
  EXPECT_EQ(Texts(t_)[10], "*** Deleted by Tivor Purge ***\r\n");
  // The comment goes next; the stub stays until it is marked again.
  MARKMSGDELETE(GETMSG(t_->lpFirstMsg, 11), 1);
  EXPECT_EQ(PurgeTopic(t_, nullptr), 0);
  EXPECT_EQ(OnDisk(), "10");
  MARKMSGDELETE(GETMSG(t_->lpFirstMsg, 10), 1);
  EXPECT_EQ(PurgeTopic(t_, nullptr), 0);
  EXPECT_EQ(OnDisk(), "");
  EXPECT_EQ(t_->rec.dwMsgs, 0u);
  ExpectCountsExact();
}

TEST_F(PurgeTest, BackupAppendsOneBlockPerPurgedMessage) {
  Store(t_, 10, 0, "first line\r\nsecond\r\n");
  Store(t_, 11, 10, "reply\r\n");
  Store(t_, 12, 0, "stays\r\n");
  MARKMSGDELETE(Msg(10), 1);
  MARKMSGDELETE(Msg(11), 1);
  Options(PO_DELETEDONLY | PO_BACKUP);
  std::string base = t_->rec.szFileName;
  EXPECT_EQ(PurgeTopic(t_, nullptr), 0);
  // The character count takes a line end as one: "first line" and "second" give 10 + 1 + 6 + 1 =
  // 18, and "reply" gives 6. The comment line appears only for 11, and an extra line end closes
  // each block.
  EXPECT_EQ(Slurp(Data(base + ".BAK")),
            "==========\r\n"
            "Conf/Topic #10, from author, 18 chars, Mar 5 9:7 94\r\n"
            "----------\r\n"
            "first line\r\nsecond\r\n\r\n"
            "==========\r\n"
            "Conf/Topic #11, from author, 6 chars, Mar 5 9:7 94\r\n"
            "Comment to 10.\r\n"
            "----------\r\n"
            "reply\r\n\r\n");
  EXPECT_EQ(OnDisk(), "12");
}

TEST_F(PurgeTest, BackupFailureKeepsTheMessage) {
  FiveMessages();
  // Keeping 2 would remove 10, 11 and 12. With the backup requested but impossible, none of them
  // may go, and the purge reports failure.
  Options(PO_MAXMSGS | PO_BACKUP, 2);
  // The backup cannot be created: nothing older than the cut goes.
  platform::faults::FailNth(platform::faults::Op::Create, 1);
  EXPECT_GE(PurgeTopic(t_, nullptr), 1);
  platform::faults::Reset();
  EXPECT_EQ(OnDisk(), "10 11:1 12:1 20 21");
}

TEST_F(PurgeTest, NothingIsWrittenFromATopicThatFailedToLoad) {
  FiveMessages();
  // A message marked as deleted gives a purge real work, so unchanged files prove that it held
  // back.
  MARKMSGDELETE(Msg(20), 1);
  ASSERT_TRUE(SaveDatabase());
  std::string base = t_->rec.szFileName;
  std::string thd = Slurp(Data(base + ".THD")), txt = Slurp(Data(base + ".TXT"));
  for (WORD flags : {WORD(PO_DELETEDONLY), WORD(PO_MAXMSGS | PO_COMPACT), WORD(PO_MAXAGE)}) {
    // Reloading drops the messages from memory, so the purge has to open the file and meets the
    // fault. Going on with an empty list would write an empty topic over a full one.
    Reload();
    t_ = Find("Conf", "Topic");
    Options(flags, 1, 1);
    platform::faults::Reset();
    platform::faults::FailNth(platform::faults::Op::Open, 1, DOSERR_SHARING_VIOLATION);
    EXPECT_EQ(PurgeTopic(t_, nullptr), 1) << flags;
    platform::faults::Reset();
    EXPECT_EQ(Slurp(Data(base + ".THD")), thd) << flags;
    EXPECT_EQ(Slurp(Data(base + ".TXT")), txt) << flags;
    // Compaction has the same duty: it must give up when the topic cannot be read, leaving the
    // texts as they were.
    platform::faults::FailNth(platform::faults::Op::Open, 1, DOSERR_SHARING_VIOLATION);
    EXPECT_EQ(CompactTopicText(t_, nullptr), 1);
    platform::faults::Reset();
    EXPECT_EQ(Slurp(Data(base + ".TXT")), txt) << flags;
  }
}

TEST_F(PurgeTest, StopKeepsTheFilesAndTakesBackTheBackup) {
  FiveMessages();
  Options(PO_MAXMSGS | PO_BACKUP, 1);
  ASSERT_TRUE(SaveDatabase());
  std::string base = t_->rec.szFileName;
  std::string thd = Slurp(Data(base + ".THD"));
  calls = 0;
  stopAt = 3;  // during the removals, after two backups
  // The backup file did not exist before, so taking back its blocks means that the file itself is
  // gone. The stop is reported as 1, like a failure.
  EXPECT_EQ(PurgeTopic(t_, StopAfter), 1);
  EXPECT_EQ(Slurp(Data(base + ".THD")), thd);
  EXPECT_FALSE(Exists(Data(base + ".BAK")));
  EXPECT_EQ(OnDisk(), "10 11:1 12:1 20 21");
  ExpectCountsExact();
}

TEST_F(PurgeTest, DisabledAndModelessOptionsWriteNothing) {
  FiveMessages();
  // Pending writes are flushed first, so the file content taken below is complete and a later
  // difference could only come from the purge.
  ASSERT_TRUE(FlushTopicWrites());
  std::string base = t_->rec.szFileName;
  std::string thd = Slurp(Data(base + ".THD"));
  // PO_DISABLED overrides the mode set beside it. Both this and options with no mode count as
  // success with nothing to do.
  Options(PO_DISABLED | PO_MAXMSGS, 1);
  EXPECT_EQ(PurgeTopic(t_, nullptr), 0);
  Options(0);
  EXPECT_EQ(PurgeTopic(t_, nullptr), 0);
  EXPECT_EQ(Slurp(Data(base + ".THD")), thd);
  EXPECT_EQ(OnDisk(), "10 11:1 12:1 20 21");
}

// Message 21 is stored first, in slot 0, but the rewrite puts 10, 11, 12, 21 in number order, so
// it moves to slot 3. A stale position would put its mark on 10, which the check of 10 below would
// reveal.
TEST_F(PurgeTest, LockedTopicKeepsSlotPositionsInLineWithTheNewFile) {
  // Slots in arrival order differ from number order, which the rewrite writes.
  for (DWORD n : {21, 20, 10, 11, 12}) Store(t_, n, n > 10 && n < 20 ? 10 : 0, "text of " + std::to_string(n));
  LOCKTOPIC(t_);  // a message window holds the topic
  MARKMSGDELETE(Msg(20), 1);
  Options(PO_DELETEDONLY);
  EXPECT_EQ(PurgeTopic(t_, nullptr), 0);
  ASSERT_FALSE(t_->rec.wFlags & TF_NOTLOADED);
  // A later attribute write lands in the message's own new slot.
  MARKMSG(GETMSG(t_->lpFirstMsg, 21), 1);
  UNLOCKTOPIC(t_);
  EXPECT_EQ(OnDisk(), "10 11:1 12:1 21");
  EXPECT_TRUE(GETMSG(t_->lpFirstMsg, 21)->rec.wAttr & MA_MARKED);
  EXPECT_FALSE(GETMSG(t_->lpFirstMsg, 10)->rec.wAttr & MA_MARKED);
  EXPECT_EQ(Texts(t_)[10], "text of 10");
  EXPECT_EQ(Texts(t_)[21], "text of 21");
  ExpectCountsExact();
}

// The text lengths differ and start at 139 bytes, so a wrong offset or length shows up as a wrong
// text. Deleting 2 and 5 also lifts their comments 3 and 6.
TEST_F(PurgeTest, CompactionKeepsEveryTextAndShrinksTheFile) {
  std::map<DWORD, std::string> texts;
  for (DWORD n = 1; n <= 40; ++n) {
    std::string s(100 + n * 37, char('a' + n % 26));
    s += "\r\n";
    Store(t_, n, n > 1 && n % 3 == 0 ? n - 1 : 0, s);
    texts[n] = s;
  }
  // A replaced text and deleted messages leave dead bytes.
  Store(t_, 7, 0, "replacement\r\n");
  texts[7] = "replacement\r\n";
  for (DWORD n : {2, 5, 33}) {
    DELETEMSG(Msg(n));
    texts.erase(n);
  }
  std::string oldBase = t_->rec.szFileName;
  Put(Data(oldBase + ".BAK"), "old backup");
  Put(Data("FLIST/" + oldBase + ".FLS"), "file list");
  size_t before = Slurp(Data(oldBase + ".TXT")).size();
  EXPECT_EQ(CompactTopicText(t_, nullptr), 0);
  std::string newBase = t_->rec.szFileName;
  // Compaction writes a new pair of files under a new base name and moves the topic over to it.
  // The backup and the file list are named after the same base, so they have to follow.
  EXPECT_NE(newBase, oldBase);
  EXPECT_FALSE(Exists(Data(oldBase + ".TXT")));
  EXPECT_FALSE(Exists(Data(oldBase + ".THD")));
  EXPECT_EQ(Slurp(Data(newBase + ".BAK")), "old backup");
  EXPECT_EQ(Slurp(Data("FLIST/" + newBase + ".FLS")), "file list");
  // The exact size is the header plus the live texts, so a single dead byte would be noticed. The
  // THD file likewise holds one record per message, with no free slots.
  size_t live = TXTHEADER_SIZE;
  for (auto& [n, s] : texts) live += s.size();
  EXPECT_EQ(Slurp(Data(newBase + ".TXT")).size(), live);
  EXPECT_LT(live, before);
  EXPECT_EQ(Slurp(Data(newBase + ".THD")).size(), texts.size() * THDREC_SIZE);
  EXPECT_EQ(Texts(t_), texts);
  Reload();
  EXPECT_EQ(Texts(Find("Conf", "Topic")), texts);
  ExpectCountsExact();
}

TEST_F(PurgeTest, PurgeWithCompactionAndBackupEndToEnd) {
  FiveMessages();
  MARKMSGDELETE(Msg(21), 1);
  Options(PO_MAXMSGS | PO_COMPACT | PO_BACKUP, 1);
  EXPECT_EQ(PurgeTopic(t_, nullptr), 0);
  // 21 was deleted: the deleted-only pass takes it first, then the count keeps 20.
  EXPECT_EQ(OnDisk(), "20");
  EXPECT_EQ(Texts(t_)[20], "text of 20\r\n");
  // The base name is read after the purge, because compaction has changed it and taken the backup
  // along. The comma in the search strings matches the number in a block's header line.
  std::string bak = Slurp(Data(std::string(t_->rec.szFileName) + ".BAK"));
  for (const char* n : {"#10,", "#11,", "#12,", "#21,"}) EXPECT_NE(bak.find(n), std::string::npos) << n;
  // The one remaining text, "text of 20" with its line end, is 10 + 2 = 12 bytes.
  EXPECT_EQ(Slurp(Data(std::string(t_->rec.szFileName) + ".TXT")).size(), TXTHEADER_SIZE + 12);
}

TEST_F(PurgeTest, CompactionFailuresKeepTheOldFiles) {
  FiveMessages();
  DELETEMSG(Msg(11));
  ASSERT_TRUE(SaveDatabase());
  std::string base = t_->rec.szFileName;
  auto expected = Texts(t_);
  std::string thd = Slurp(Data(base + ".THD")), txt = Slurp(Data(base + ".TXT"));
  // The faults strike at different stages. Failing the second create leaves one new file already
  // made, and failing the index rename leaves the new files without an index that names them; in
  // both cases the topic must return to the old base name.
  struct Case {
    const char* name;
    std::function<void()> fault;
  } cases[] = {
      {"disk full", [] { platform::faults::DiskFullAfter(200); }},
      {"short write", [] { platform::faults::ShortenNth(1, 10); }},
      {"create", [] { platform::faults::FailNth(platform::faults::Op::Create, 2); }},
      {"index rename", [] { platform::faults::FailNth(platform::faults::Op::Rename, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reload();
    t_ = Find("Conf", "Topic");
    platform::faults::Reset();
    c.fault();
    EXPECT_EQ(CompactTopicText(t_, nullptr), 1);
    platform::faults::Reset();
    EXPECT_STREQ(t_->rec.szFileName, base.c_str());
    EXPECT_EQ(Slurp(Data(base + ".THD")), thd);
    EXPECT_EQ(Slurp(Data(base + ".TXT")), txt);
    EXPECT_EQ(Texts(t_), expected);
    Reload();
    EXPECT_EQ(Texts(Find("Conf", "Topic")), expected);
    // Nothing is left behind under another base name.
    int txts = 0;
    // Counting the text files catches a partial new file whatever name it was given.
    for (auto& e : std::filesystem::directory_iterator(base_ + "/c/TIVOR/DATA")) txts += e.path().extension() == ".TXT";
    EXPECT_EQ(txts, 1);
  }
}

TEST_F(PurgeTest, CompactionFailsWhenARecordIsLockedElsewhere) {
  FiveMessages();
  ASSERT_TRUE(SaveDatabase());
  if (!DosShareInstalled()) GTEST_SKIP() << "SHARE is off in this configuration";
  bShareInstalled = -1;
  std::string base = t_->rec.szFileName;
  HFILE other = _lopen(("C:\\TIVOR\\DATA\\" + base + ".THD").c_str(), OF_READWRITE | OF_SHARE_DENY_NONE);
  ASSERT_NE(other, HFILE_ERROR);
  // The locked range starts one record into the file and is one record long, so it covers the
  // second record. A result of 0 means that the lock was granted.
  ASSERT_EQ(DosLockRegion(other, THDREC_SIZE, THDREC_SIZE), 0u);
  EXPECT_EQ(CompactTopicText(t_, nullptr), 1);
  EXPECT_STREQ(t_->rec.szFileName, base.c_str());
  DosUnlockRegion(other, THDREC_SIZE, THDREC_SIZE);
  _lclose(other);
  // The same call succeeds once the other handle has released the record, which shows that the
  // lock alone caused the failure.
  EXPECT_EQ(CompactTopicText(t_, nullptr), 0);
  bShareInstalled = 0;
}

// A purge writes the new file under a work name and renames it over the old one. Failing either
// step must leave the old THD unchanged and remove the .WRK file, so 20 is still listed
// afterwards.
TEST_F(PurgeTest, PurgeRewriteFailuresKeepTheOldThd) {
  FiveMessages();
  MARKMSGDELETE(Msg(20), 1);
  ASSERT_TRUE(SaveDatabase());
  std::string base = t_->rec.szFileName;
  std::string thd = Slurp(Data(base + ".THD"));
  for (auto op : {platform::faults::Op::Rename, platform::faults::Op::Write}) {
    Reload();
    t_ = Find("Conf", "Topic");
    Options(PO_DELETEDONLY);
    platform::faults::Reset();
    platform::faults::FailNth(op, 1, DOSERR_ACCESS_DENIED);
    EXPECT_EQ(PurgeTopic(t_, nullptr), 1);
    platform::faults::Reset();
    EXPECT_EQ(Slurp(Data(base + ".THD")), thd);
    EXPECT_FALSE(Exists(Data(base + ".WRK")));
  }
  EXPECT_EQ(OnDisk(), "10 11:1 12:1 20 21");
}

}  // namespace

namespace {

TEST_F(PurgeTest, PurgeOfEverythingStopsAfterTheConferenceOfTheStop) {
  FiveMessages();
  HTOPIC second = CREATETOPIC(conf_, "Second");
  Store(second, 1, 0, "x");
  HTOPIC other = CREATETOPIC(CREATECONFERENCE("Zulu"), "z");
  Store(other, 1, 0, "z");
  MARKMSGDELETE(Msg(20), 1);
  for (HTOPIC t : {t_, second, other}) t->rec.po = PURGEOPTIONS{PO_DELETEDONLY, 0, 0};
  MARKMSGDELETE(GETMSG(other->lpFirstMsg, 1), 1);
  // Static so that the lambda needs no capture, since only a lambda without captures converts to a
  // plain callback pointer.
  static int topics;
  topics = 0;
  auto stopAtSecond = [](int phase, PURGEPROGRESS FAR*) -> BOOL {
    if (phase == PP_TOPIC && ++topics == 2) fPurgeStop = TRUE;
    return !fPurgeStop;
  };
  // A null topic purges the whole base. The stop is raised on entering "Second", after 20 was
  // already removed from the first topic, so that result stays, while "Zulu" is never started.
  EXPECT_TRUE(PurgeWithProgress(0, nullptr, stopAtSecond));
  EXPECT_EQ(topics, 2);
  EXPECT_EQ(OnDisk(), "10 11:1 12:1 21");
  HTOPIC z = Find("Zulu", "z");
  ASSERT_TRUE(LoadTopicMsgs(z, TRUE));
  EXPECT_NE(GETMSG(z->lpFirstMsg, 1), nullptr) << "the next conference was not purged";
  EXPECT_EQ(CountAllTopics(), 3u);
}

TEST_F(PurgeTest, CompactAllTopicsAsksFirst) {
  FiveMessages();
  DELETEMSG(Msg(10));
  std::string base = t_->rec.szFileName;
  // Answering no must leave the base name as it was. Since compaction gives a topic a new base
  // name, the changed name after answering yes proves that it ran.
  boxAnswer = 7;  // IDNO
  EXPECT_FALSE(CompactAllTopics(0, nullptr));
  EXPECT_STREQ(t_->rec.szFileName, base.c_str());
  EXPECT_EQ(boxes.back().first, "Compact all topics. Are you sure ?");
  boxAnswer = 6;
  EXPECT_TRUE(CompactAllTopics(0, nullptr));
  EXPECT_STRNE(t_->rec.szFileName, base.c_str());
  EXPECT_EQ(Texts(t_).size(), 4u);
}

}  // namespace
