// Check and repair, repair.log, the Usenet option, orphan topic files and the rebuild.
#include "maint_fixture.h"

namespace {

// Drives the check with a database loaded. The host hooks are plain function pointers without an
// object, so the recorded fix texts and the options to hand out are static members: Progress fills
// fixes, and Choose copies chosen into the dialog's result.
class CheckTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    ASSERT_TRUE(LoadDatabase());
    // Being static, the list outlives each test object, so texts from the previous test would
    // otherwise fail the exact comparisons below.
    fixes.clear();
    MsgbaseHost.lpfnCheckProgress = &CheckTest::Progress;
  }
  void TearDown() override {
    // The hooks sit in the global MsgbaseHost, so they are cleared here rather than left set for
    // whatever test runs next.
    MsgbaseHost.lpfnCheckProgress = nullptr;
    MsgbaseHost.lpfnRepairOptionsDialog = nullptr;
    MaintTest::TearDown();
  }
  static inline std::vector<std::string> fixes;
  static BOOL CALLBACK Progress(int phase, const CHECKPROGRESS FAR* p, LPARAM) {
    // Other phases and empty fix texts are skipped, so fixes can hold fewer entries than the
    // number of problems RunDatabaseCheck returns.
    if (phase == CK_FIX && p->lpszFix && p->lpszFix[0]) fixes.push_back(p->lpszFix);
    return TRUE;
  }
  static inline REPAIROPTIONS chosen;
  static BOOL Choose(HWND, REPAIROPTIONS* o) {
    *o = chosen;
    return TRUE;
  }
  std::string Log() { return Slurp(base_ + "/c/REPAIR.LOG"); }
  // A topic whose index says 5 unread where its file holds 3.
  HTOPIC DriftedTopic() {
    // Four messages with number 2 read leave 3 unread. The wrong 5 goes into the topic, its
    // conference and the grand total alike, so the three agree with each other and just the
    // recount from the messages can expose them.
    HCONF c = CREATECONFERENCE("Conf");
    HTOPIC t = CREATETOPIC(c, "Topic");
    for (DWORD n = 1; n <= 4; ++n) Store(t, n, 0, "text");
    MARKMSGREAD(GETMSG(t->lpFirstMsg, 2), 1);
    EXPECT_TRUE(SaveDatabase());
    Reload();
    // Reload replaces the loaded database, so the handle from before it is stale and the topic has
    // to be looked up again.
    t = Find("Conf", "Topic");
    t->rec.dwUnread = 5;
    t->hConf->dwUnread = 5;
    dwTotalUnread = 5;
    return t;
  }
  // Log lines pad the "Conference/Topic" column to 24 characters. A longer name would make the
  // unsigned subtraction wrap and the string constructor throw, so keep names within 24.
  static std::string Padded(const std::string& who) { return who + std::string(24 - who.size(), ' '); }
  std::string LastBox() { return boxes.empty() ? "" : boxes.back().first; }
};

// Runs the four combinations of fix and report over the same damage. CheckDatabase returns TRUE in
// each, since a problem was found whether or not it was repaired; the count afterwards (3 or 5)
// and the closing box tell the cases apart.
TEST_F(CheckTest, WrongUnreadCountIsFixedAndReportedOrOnlyReported) {
  struct Case {
    BOOL fix, report;
    DWORD unreadAfter;
    const char* box;
  } cases[] = {
      {TRUE, TRUE, 3, "Please refer to the REPAIR.LOG"},
      {FALSE, TRUE, 5, "Please refer to the REPAIR.LOG"},
      {FALSE, FALSE, 5, "Tivor detected problems with your database."},
      {TRUE, FALSE, 3, "have been fixed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fix) + std::to_string(c.report));
    ResetState();
    ASSERT_TRUE(LoadDatabase());
    // The log of an earlier case has to go, because this one expects either a log that begins with
    // its own start line or no log at all.
    std::filesystem::remove(base_ + "/c/REPAIR.LOG");
    // Topic files left from the previous case would be unlisted in the new index and so add an
    // orphan problem to the single one expected.
    for (auto& e : std::filesystem::directory_iterator(base_ + "/c/TIVOR/DATA"))
      if (!e.is_directory()) std::filesystem::remove(e.path());
    // An empty base: the last case's conference must not stay loaded beside the new one.
    Reload();
    HTOPIC t = DriftedTopic();
    // The fields are, in order: fix, write the report, rebuild the topic files, Usenet. The last
    // two stay off so that the unread count is the one thing in play.
    chosen = REPAIROPTIONS{c.fix, c.report, FALSE, FALSE};
    MsgbaseHost.lpfnRepairOptionsDialog = &CheckTest::Choose;
    boxes.clear();
    EXPECT_TRUE(CheckDatabase());
    EXPECT_EQ(t->rec.dwUnread, c.unreadAfter);
    EXPECT_EQ(t->hConf->dwUnread, c.unreadAfter);
    EXPECT_EQ(dwTotalUnread, c.unreadAfter);
    EXPECT_NE(LastBox().find(c.box), std::string::npos) << LastBox();
    if (c.report) {
      std::string log = Log();
      // rfind with position 0 matches at the very start of the string, so this is a "starts with"
      // test.
      EXPECT_EQ(log.rfind("Tivor Database Check Started - ", 0), 0u) << log;
      EXPECT_NE(log.find("\r\n" + Padded("Conf/Topic") + " : Fixed incorrect count of unread messages\r\n"),
                std::string::npos)
          << log;
      EXPECT_NE(log.find("Tivor Database Check Complete - "), std::string::npos);
      EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n");
    } else {
      EXPECT_FALSE(Exists(base_ + "/c/REPAIR.LOG"));
    }
    // The callback gets the same text with fixing off, so "Fixed ..." in the list or the log is no
    // proof that anything was changed; the counts above are.
    EXPECT_EQ(fixes, std::vector<std::string>{"Fixed incorrect count of unread messages"});
    fixes.clear();
    if (c.fix) {
      Reload();
      EXPECT_EQ(Find("Conf", "Topic")->rec.dwUnread, 3u) << "the fix reached the index";
    }
  }
}

// The topic really holds messages 1 to 4, none marked or priority, so the check must bring first 0
// to 1, last 7 to 4, messages 9 to 4, marked 2 to 0 and priority 1 to 0.
TEST_F(CheckTest, EveryCountAndLimitIsRecountedAndTheConferenceFollows) {
  HTOPIC t = DriftedTopic();
  // Takes back the unread drift from DriftedTopic, which would otherwise be a sixth problem.
  t->rec.dwUnread = 3;
  t->hConf->dwUnread = 3;
  dwTotalUnread = 3;
  t->rec.dwMsgs = 9;
  t->hConf->dwMsgs = 9;
  t->rec.dwFirst = 0;
  t->rec.dwLast = 7;
  t->rec.dwMarked = 2;
  dwTotalMarked = 2;
  t->rec.dwPriority = 1;
  dwTotalPriority = 1;
  REPAIROPTIONS o = DefaultRepairOptions();
  EXPECT_EQ(RunDatabaseCheck(&o, Progress, 0), 5u);
  // The vector comparison fixes the order of the reports as well as their texts.
  EXPECT_EQ(fixes, (std::vector<std::string>{
                       "Adjusted value of lowest message in topic", "Adjusted value of highest message in topic",
                       "Fixed incorrect count of messages", "Fixed incorrect count of marked messages",
                       "Fixed incorrect count of priority messages"}));
  EXPECT_EQ(t->rec.dwFirst, 1u);
  EXPECT_EQ(t->rec.dwLast, 4u);
  // The conference and the grand totals get no fix text of their own, so this recount is what
  // proves they followed the topic.
  ExpectCountsExact();
}

TEST_F(CheckTest, EmptyTopicIsNotComparedAndACleanBaseSaysSo) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("Conf"), "Empty");
  ASSERT_TRUE(SaveDatabase());
  t->rec.dwUnread = 4;  // no messages: not compared
  // Without a dialog hook CheckDatabase still runs the check. It returns FALSE here because no
  // problem was counted.
  MsgbaseHost.lpfnRepairOptionsDialog = nullptr;
  EXPECT_FALSE(CheckDatabase());
  EXPECT_EQ(t->rec.dwUnread, 4u);
  EXPECT_EQ(LastBox(), "Tivor has not detected any problems with your database");
}

TEST_F(CheckTest, ConferenceRecordFixes) {
  HCONF c = CREATECONFERENCE("Conf");
  CREATETOPIC(c, "t");
  // Fills the whole field, leaving no terminating zero. This is the overflow that the check
  // answers by emptying the list.
  memset(c->rec.szModerators, 'x', sizeof c->rec.szModerators);
  c->rec.wExpanded = 7;
  c->rec.abReserved[3] = 9;
  std::string cnf = c->rec.szFileName;
  std::filesystem::remove(Data(cnf + ".CNF"));
  ASSERT_TRUE(SaveDatabase());
  REPAIROPTIONS o = DefaultRepairOptions();
  // Three problems are counted while two texts reach the callback, so the return value must not be
  // taken for the size of fixes.
  EXPECT_EQ(RunDatabaseCheck(&o, Progress, 0), 3u);
  EXPECT_EQ(c->rec.szModerators[0], 0);
  EXPECT_EQ(c->rec.wExpanded, 1);
  EXPECT_EQ(c->rec.abReserved[3], 0);
  EXPECT_TRUE(Exists(Data(cnf + ".CNF")));
  EXPECT_EQ(fixes, (std::vector<std::string>{"Fixed 1.10 bug damage caused by moderator list overflow",
                                             "Created missing conference file"}));
}

// Deleting one of five messages leaves its slot in the THD, which stays at 5 records until the
// rebuild writes the 4 live ones. Rebuilding is not a repair: CheckDatabase still returns FALSE
// and reports a clean base.
TEST_F(CheckTest, RebuildOptionRewritesEveryThdAndDropsFreeSlots) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("Conf"), "Topic");
  for (DWORD n = 1; n <= 5; ++n) Store(t, n, 0, "text " + std::to_string(n));
  DELETEMSG(GETMSG(t->lpFirstMsg, 2));
  // Taken after the delete, so the comparison at the end covers exactly the four survivors.
  auto texts = Texts(t);
  ASSERT_TRUE(SaveDatabase());
  std::string base = t->rec.szFileName;
  EXPECT_EQ(Slurp(Data(base + ".THD")).size(), 5 * THDREC_SIZE);
  chosen = REPAIROPTIONS{TRUE, TRUE, TRUE, FALSE};
  MsgbaseHost.lpfnRepairOptionsDialog = &CheckTest::Choose;
  EXPECT_FALSE(CheckDatabase());
  EXPECT_EQ(LastBox(), "Tivor has not detected any problems with your database");
  EXPECT_EQ(Slurp(Data(base + ".THD")).size(), 4 * THDREC_SIZE);
  Reload();
  EXPECT_EQ(Texts(Find("Conf", "Topic")), texts);
}

TEST_F(CheckTest, UnreadableTopicIsReportedAndNeverRewritten) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("Conf"), "Topic");
  for (DWORD n = 1; n <= 3; ++n) Store(t, n, 0, "text");
  ASSERT_TRUE(SaveDatabase());
  // Drops the messages from memory, so the check has to load them from the files and meets the
  // allocation failure.
  Reload();
  std::string base = Find("Conf", "Topic")->rec.szFileName;
  std::string thd = Slurp(Data(base + ".THD"));
  // Rebuild is on deliberately: rewriting a topic whose messages did not load would replace a good
  // file by an empty or partial one, so the THD has to come out byte for byte the same.
  REPAIROPTIONS o{TRUE, FALSE, TRUE, FALSE};
  AllocFailNth(1, true);  // the load runs out of memory
  EXPECT_EQ(RunDatabaseCheck(&o, Progress, 0), 1u);
  AllocFailNth(0);
  EXPECT_EQ(Slurp(Data(base + ".THD")), thd);
  EXPECT_EQ(fixes, std::vector<std::string>{"Topic files could not be read"});
}

TEST_F(CheckTest, MissingTextIsReported) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("Conf"), "Topic");
  Store(t, 1, 0, "first");
  Store(t, 2, 0, std::string(500, 's'));
  std::string base = t->rec.szFileName;
  ASSERT_TRUE(SaveDatabase());
  // Leaves 100 bytes of text after the header. The 5 bytes of message 1 are still whole, while the
  // 500 of message 2 run past the end, hence the (1) in the report.
  std::filesystem::resize_file(Data(base + ".TXT"), TXTHEADER_SIZE + 100);
  REPAIROPTIONS o{TRUE, FALSE, FALSE, FALSE};
  EXPECT_EQ(RunDatabaseCheck(&o, Progress, 0), 1u);
  EXPECT_EQ(fixes, std::vector<std::string>{"Message text missing from the text file (1)"});
}

// Message 2 carries both faults: its stored id "wrong" becomes two@x, and its parent goes from 0
// to 1. The header name and the id <ONE@x> match regardless of case, and <gone@x>, which no
// message here has, does not stop the link. Message 3 shows that an id without angle brackets is
// accepted too.
TEST_F(CheckTest, UsenetOptionTakesIdsAndReferencesFromTheHeaders) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("UseNet"), "comp.misc");
  Store(t, 1, 0, "Message-Id: <one@x>\r\nSubject: a\r\n\r\nbody\r\n", "a", "one@x");
  Store(t, 2, 0, "message-id: <two@x>\r\nReferences: <ONE@x> <gone@x>\r\n\r\nbody\r\n", "b", "wrong");
  Store(t, 3, 1, "Message-Id: three@x\r\n\r\nReferences: <two@x>\r\n", "c", "three@x");
  ASSERT_TRUE(SaveDatabase());
  REPAIROPTIONS o{TRUE, FALSE, FALSE, TRUE};
  EXPECT_EQ(RunDatabaseCheck(&o, Progress, 0), 2u);
  EXPECT_EQ(fixes, (std::vector<std::string>{"Fixed incomplete Usenet message identification",
                                             "Fixed unconnected Usenet reference(s)"}));
  // Reads the topic back from disk, so the new id and parent are proved to be stored and not
  // merely set in memory.
  Reload();
  t = Find("UseNet", "comp.misc");
  ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
  EXPECT_STREQ(GETMSG(t->lpFirstMsg, 2)->rec.szMessageId, "two@x");
  EXPECT_EQ(GETMSG(t->lpFirstMsg, 2)->rec.dwCommentTo, 1u);
  // A References line after the blank line is body, not header: 3 keeps its parent.
  EXPECT_EQ(GETMSG(t->lpFirstMsg, 3)->rec.dwCommentTo, 1u);
  EXPECT_EQ(Thread(t), "1 2:1 3:1");
}

TEST_F(CheckTest, LargeRepairLogIsOfferedToBeEmptied) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("Conf"), "t");
  Store(t, 1, 0, "x");
  ASSERT_TRUE(SaveDatabase());
  // After No the new entries follow the 60001 old bytes, so the log grows; after Yes the old bytes
  // are gone and the log is shorter. Either way the new run is logged.
  for (int answer : {7 /* IDNO */, 6 /* IDYES */}) {
    Put(base_ + "/c/REPAIR.LOG", std::string(60001, 'L'));
    boxes.clear();
    boxAnswer = answer;
    REPAIROPTIONS o = DefaultRepairOptions();
    RunDatabaseCheck(&o, Progress, 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].first, "Your repair.log file is getting very large. Do you want to empty it ?");
    std::string log = Log();
    EXPECT_EQ(log.size() > 60001, answer == 7) << answer;
    EXPECT_NE(log.find("Tivor Database Check Started"), std::string::npos);
  }
}

// The names come back from the text files' headers, and the messages with their threading, read
// and keep flags from the THD slots. A missing index is no load error: LoadDatabase succeeds with
// no conferences, and the check then offers the rebuild.
TEST_F(CheckTest, RebuildFromTheTopicFilesAloneWhenTheIndexIsMissing) {
  HCONF a = CREATECONFERENCE("Alpha");
  HTOPIC t1 = CREATETOPIC(a, "one");
  HTOPIC t2 = CREATETOPIC(a, "two");
  HTOPIC t3 = CREATETOPIC(CREATECONFERENCE("A conference name longer than fifteen"), "three");
  Store(t1, 1, 0, "one/1");
  Store(t1, 2, 1, "one/2");
  Store(t2, 5, 0, "two/5");
  Store(t3, 9, 0, "three/9");
  MARKMSGREAD(GETMSG(t1->lpFirstMsg, 2), 1);
  MARKMSGKEEP(GETMSG(t2->lpFirstMsg, 5), 1);
  // A seven-character base name (counter 10000 and up) is found as well.
  std::string b3 = t3->rec.szFileName;
  ASSERT_TRUE(SaveDatabase());
  // The THD is closed and the database freed before files are renamed and removed underneath them.
  CloseThdFile();
  FreeDatabase();
  for (const char* ext : {".THD", ".TXT"}) std::filesystem::rename(Data(b3 + ext), Data(std::string("TH10001") + ext));
  std::filesystem::remove(Data("DATABASE.DAT"));
  ASSERT_TRUE(LoadDatabase());
  ASSERT_EQ(lpFirstConf, nullptr);
  boxAnswer = 6;  // IDYES
  BOOL rebuilt = FALSE;
  REPAIROPTIONS o = DefaultRepairOptions();
  // A rebuild is reported through the last argument and not counted as a problem, so the result is
  // 0 while rebuilt is TRUE.
  EXPECT_EQ(RunDatabaseCheck(&o, Progress, 0, &rebuilt), 0u);
  EXPECT_TRUE(rebuilt);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].first.rfind("Tivor could not find the database index file.", 0), 0u);
  EXPECT_TRUE(Exists(Data("DATABASE.DAT")));
  HTOPIC r1 = Find("Alpha", "one");
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(Texts(r1), (std::map<DWORD, std::string>{{1, "one/1"}, {2, "one/2"}}));
  EXPECT_EQ(Thread(r1), "1 2:1");
  EXPECT_TRUE(ISREAD(GETMSG(r1->lpFirstMsg, 2)));
  HTOPIC r2 = Find("Alpha", "two");
  ASSERT_NE(r2, nullptr);
  ASSERT_TRUE(LoadTopicMsgs(r2, TRUE));
  EXPECT_TRUE(ISKEPT(GETMSG(r2->lpFirstMsg, 5)));
  // The conference field in the text file header has 16 bytes, from offset 2 up to the topic name
  // at 18. That leaves 15 characters and a zero, so the longer name comes back cut to "A
  // conference na".
  HTOPIC r3 = Find("A conference na", "three");
  ASSERT_NE(r3, nullptr);
  EXPECT_STREQ(r3->rec.szFileName, "TH10001");
  EXPECT_EQ(Texts(r3)[9], "three/9");
  ExpectCountsExact();
}

TEST_F(CheckTest, RebuildIsOfferedForACutShortIndexAndKeepsWhatItHolds) {
  HTOPIC kept = CREATETOPIC(CREATECONFERENCE("Alpha"), "kept");
  HTOPIC lost = CREATETOPIC(CREATECONFERENCE("Zulu"), "lost");
  Store(kept, 1, 0, "kept text");
  Store(lost, 1, 0, "lost text");
  // TF_LOCAL is a setting of the index record. Finding it after the rebuild shows that the
  // surviving record was kept and not made anew from the topic files.
  kept->rec.wFlags |= TF_LOCAL;
  fDatabaseDirty = TRUE;
  ASSERT_TRUE(SaveDatabase());
  FreeDatabase();
  std::string dat = Slurp(Data("DATABASE.DAT"));
  // Cuts into the last record, the one for Zulu/lost. The load still succeeds, but drops that
  // topic and sets fDatabaseTruncated.
  Put(Data("DATABASE.DAT"), dat.substr(0, dat.size() - 50));
  ASSERT_TRUE(LoadDatabase());
  ASSERT_TRUE(fDatabaseTruncated);
  ASSERT_EQ(Find("Zulu", "lost"), nullptr);
  boxes.clear();
  boxAnswer = 6;
  BOOL rebuilt = FALSE;
  REPAIROPTIONS o = DefaultRepairOptions();
  RunDatabaseCheck(&o, Progress, 0, &rebuilt);
  EXPECT_TRUE(rebuilt);
  HTOPIC k = Find("Alpha", "kept");
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(k->rec.wFlags & TF_LOCAL) << "what the index held keeps its settings";
  HTOPIC l = Find("Zulu", "lost");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(Texts(l)[1], "lost text");
  EXPECT_TRUE(Exists(Data("DATABASE.BAD")));
  ExpectCountsExact();
}

// Answering No makes RebuildDatabase return FALSE, with no index written and nothing loaded.
TEST_F(CheckTest, DeclinedRebuildChangesNothing) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("Alpha"), "one");
  Store(t, 1, 0, "x");
  ASSERT_TRUE(SaveDatabase());
  FreeDatabase();
  std::filesystem::remove(Data("DATABASE.DAT"));
  ASSERT_TRUE(LoadDatabase());
  boxAnswer = 7;  // IDNO
  EXPECT_FALSE(RebuildDatabase(0));
  EXPECT_FALSE(Exists(Data("DATABASE.DAT")));
  EXPECT_EQ(lpFirstConf, nullptr);
}

TEST_F(CheckTest, CheckFindsOrphanTopicFilesAndTakesThemBack) {
  HCONF c = CREATECONFERENCE("Alpha");
  HTOPIC a = CREATETOPIC(c, "a");
  HTOPIC b = CREATETOPIC(c, "b");
  Store(a, 1, 0, "a text");
  Store(b, 1, 0, "b text");
  ASSERT_TRUE(SaveDatabase());
  std::string dat = Slurp(Data("DATABASE.DAT"));
  // An index from before topic b was made: b's files are orphans.
  Put(Data("DATABASE.DAT"), dat.substr(0, dat.size() - TOPICREC_SIZE));
  std::string d2 = Slurp(Data("DATABASE.DAT"));
  // The conference record follows the header and has its topic count at offset 80. Lowering it
  // from 2 to 1 matches the single topic record left, so the index loads as complete and not as
  // cut short.
  d2[DBHEADER_SIZE + 80] = 1;  // wTopics
  Put(Data("DATABASE.DAT"), d2);
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  ASSERT_FALSE(fDatabaseTruncated);
  ASSERT_EQ(Find("Alpha", "b"), nullptr);
  // With fixing off the orphan is counted but not adopted, so the second run finds the same
  // problem again and then takes the topic in.
  REPAIROPTIONS fixOff{FALSE, FALSE, FALSE, FALSE};
  EXPECT_EQ(RunDatabaseCheck(&fixOff, Progress, 0), 1u);
  EXPECT_EQ(Find("Alpha", "b"), nullptr);
  REPAIROPTIONS o{TRUE, TRUE, FALSE, FALSE};
  EXPECT_EQ(RunDatabaseCheck(&o, Progress, 0), 1u);
  EXPECT_NE(Log().find(Padded("Alpha/b") + " : Topic files not listed in the index"), std::string::npos) << Log();
  HTOPIC r = Find("Alpha", "b");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Texts(r)[1], "b text");
  Reload();
  EXPECT_NE(Find("Alpha", "b"), nullptr);
  ExpectCountsExact();
}

}  // namespace

namespace {

// Like orphans, these files are missing from the index, but their topic lives on under a new file
// name. Adopting them would give the conference the topic twice, so they are deleted and the
// backup moves to the new name.
TEST_F(CheckTest, FilesLeftByAnInterruptedCompactionAreRecognisedNotAdopted) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("Conf"), "Topic");
  for (DWORD n = 1; n <= 3; ++n) Store(t, n, 0, "text " + std::to_string(n));
  DELETEMSG(GETMSG(t->lpFirstMsg, 2));
  ASSERT_TRUE(SaveDatabase());
  // Compaction writes the topic under a new base name and changes szFileName, so the old name and
  // the old contents must be saved before it runs.
  std::string old = t->rec.szFileName;
  std::string thd = Slurp(Data(old + ".THD")), txt = Slurp(Data(old + ".TXT"));
  Put(Data(old + ".BAK"), "backup");
  ASSERT_EQ(CompactTopicText(t, nullptr), 0);
  std::string now = t->rec.szFileName;
  // The state a power cut leaves between the index save and the deletes.
  Put(Data(old + ".THD"), thd);
  Put(Data(old + ".TXT"), txt);
  std::filesystem::rename(Data(now + ".BAK"), Data(old + ".BAK"));
  REPAIROPTIONS o{TRUE, FALSE, FALSE, FALSE};
  EXPECT_EQ(RunDatabaseCheck(&o, Progress, 0), 1u);
  EXPECT_EQ(fixes, std::vector<std::string>{"Removed files left by an interrupted compaction"});
  EXPECT_FALSE(Exists(Data(old + ".TXT")));
  EXPECT_FALSE(Exists(Data(old + ".THD")));
  EXPECT_EQ(Slurp(Data(now + ".BAK")), "backup");
  EXPECT_EQ(CONFERENCEFROMTOPIC(t)->rec.wTopics, 1u);
  EXPECT_EQ(Texts(Find("Conf", "Topic")), (std::map<DWORD, std::string>{{1, "text 1"}, {3, "text 3"}}));
}

}  // namespace

namespace {

// Two text files whose headers carry the same conference and topic name must not be merged or
// overwrite each other, since both hold a message 1 with different text.
TEST_F(CheckTest, RebuildKeepsTwoFilesWithTheSameNamesAsTwoTopics) {
  HCONF c = CREATECONFERENCE("Conf");
  HTOPIC a = CREATETOPIC(c, "same");
  HTOPIC b = CREATETOPIC(c, "other");
  Store(a, 1, 0, "text of the first");
  Store(b, 1, 0, "text of the second, longer");
  std::string bb = b->rec.szFileName;
  ASSERT_TRUE(SaveDatabase());
  FreeDatabase();
  // The second file's header names the first topic.
  std::string txt = Slurp(Data(bb + ".TXT"));
  std::string name(80, '\0');
  memcpy(&name[0], "same", 4);
  // Overwrites the whole 80-byte topic name field at offset 18, zeros included, so nothing of the
  // old name "other" is left behind "same".
  txt.replace(18, 80, name);
  Put(Data(bb + ".TXT"), txt);
  std::filesystem::remove(Data("DATABASE.DAT"));
  ASSERT_TRUE(LoadDatabase());
  boxAnswer = 6;
  ASSERT_TRUE(RebuildDatabase(0));
  HCONF r = OPENCONFERENCE("Conf");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rec.wTopics, 2u);
  std::set<std::string> seen;
  // Looking up by name cannot tell the two apart, so the list is walked and the texts are
  // collected in a set, which makes the order of the topics irrelevant.
  for (HTOPIC t = r->lpFirstTopic; t; t = t->lpNext) {
    EXPECT_STREQ(t->rec.szName, "same");
    seen.insert(Texts(t)[1]);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"text of the first", "text of the second, longer"}));
  ExpectCountsExact();
}

}  // namespace
