// Creating conferences, topics and messages; threading, adoption, replacement,
// Mail numbers, inherited attributes and the counts, checked again after a reload.
#include "base_fixture.h"

#include "msgbase/delete.h"
#include "msgbase/records.h"

#include <random>

namespace {

class TreeTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    ASSERT_TRUE(LoadDatabase());
    conf = CREATECONFERENCE("Conf");
    ASSERT_NE(conf, nullptr);
    topic = CREATETOPIC(conf, "Topic");
    ASSERT_NE(topic, nullptr);
  }

  // Saves, frees and loads again; the topic handle is found afresh.
  void Reload() {
    ASSERT_TRUE(SaveDatabase());
    FreeDatabase();
    ASSERT_TRUE(LoadDatabase());
    conf = OPENCONFERENCE(confName.c_str());
    ASSERT_NE(conf, nullptr);
    topic = OPENTOPIC(conf, "Topic");
    ASSERT_NE(topic, nullptr);
    ASSERT_TRUE(LoadTopicMsgs(topic, TRUE));
  }

  std::string confName = "Conf";
  HCONF conf = nullptr;
  HTOPIC topic = nullptr;
};

TEST_F(TreeTest, ThreadingTable) {
  struct Case {
    std::vector<std::pair<DWORD, DWORD>> arrivals;  // number, comment-to
    const char* thread;
    const char* numbers;
  } cases[] = {
      {{{10, 0}, {12, 10}, {11, 10}}, "10 12:1 11:1", "10 11 12"},
      // A comment before its parent is a root until the parent comes.
      {{{21, 20}, {20, 0}}, "20 21:1", "20 21"},
      {{{5, 0}, {10, 0}, {3, 0}, {7, 0}}, "3 5 7 10", "3 5 7 10"},
      // Adopted sub-threads keep their shape and come after the older comments.
      {{{30, 0}, {33, 31}, {34, 33}, {32, 30}, {31, 30}}, "30 32:1 31:1 33:2 34:3", "30 31 32 33 34"},
      // A comment to a higher number, and a self-reference, stay roots.
      {{{40, 41}, {41, 0}, {42, 42}}, "40 41 42", "40 41 42"},
      // Mutual comments never adopt their own thread.
      {{{51, 52}, {52, 51}}, "51 52:1", "51 52"},
  };
  for (const auto& c : cases) {
    FreeDatabase();
    ASSERT_TRUE(LoadDatabase());
    confName = "C" + std::to_string(&c - cases);
    conf = CREATECONFERENCE(confName.c_str());
    topic = CREATETOPIC(conf, "Topic");
    for (auto [n, to] : c.arrivals) ASSERT_NE(Store(topic, n, to, "text " + std::to_string(n)), nullptr);
    EXPECT_EQ(Thread(topic), c.thread) << confName;
    EXPECT_EQ(Numbers(topic), c.numbers) << confName;
    ExpectCountsExact();
    Reload();
    EXPECT_EQ(Thread(topic), c.thread) << confName << " after reload";
    EXPECT_EQ(Numbers(topic), c.numbers) << confName << " after reload";
    ExpectCountsExact();
  }
}

TEST_F(TreeTest, AdoptionCountsComments) {
  Store(topic, 21, 20, "a");
  Store(topic, 22, 20, "b");
  HMSG p = Store(topic, 20, 0, "p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->dwComments, 2u);
  EXPECT_EQ(p->dwUnread, 2u);
  EXPECT_EQ(GETMSG(p, 21)->dwDepth, 1u);
  EXPECT_EQ(GETMSG(p, 21)->lpRoot, p);
}

TEST_F(TreeTest, LongChainDoesNotWrapToARoot) {
  Store(topic, 1, 0, "root");
  for (DWORD n = 2; n <= 400; ++n) ASSERT_NE(Store(topic, n, n - 1, "x"), nullptr);
  HMSG last = GETMSG(topic->lpFirstMsg, 400);
  EXPECT_EQ(last->dwDepth, 399u);
  EXPECT_EQ(last->lpRoot, topic->lpFirstMsg);
  MSGINFO info;
  GETMSGINFO(last, &info);
  EXPECT_EQ(+info.bDepth, 255);
  EXPECT_EQ(GETNEXTMSG(topic, topic->lpFirstMsg, MO_REFERENCE)->rec.dwNumber, 2u);
  Reload();
  EXPECT_EQ(GETMSG(topic->lpFirstMsg, 400)->dwDepth, 399u);
  EXPECT_EQ(topic->lpFirstMsg->dwUnread, 399u);
}

TEST_F(TreeTest, ReplacementKeepsSlotReadStateAndCount) {
  HMSG a = Store(topic, 1, 0, "first");
  Store(topic, 2, 0, "second");
  MARKMSGREAD(a, 1);
  MARKMSGREADLOCK(a, 1);
  int result = -1;
  HMSG b = Store(topic, 1, 0, "first, again", "New title", "", &result);
  EXPECT_EQ(result, CM_OK);
  EXPECT_EQ(b, a);
  EXPECT_EQ(topic->rec.dwMsgs, 2u);
  EXPECT_TRUE(ISREAD(b));
  EXPECT_TRUE(ISREADLOCK(b));
  EXPECT_EQ(b->rec.dwThdPos, 0u);
  EXPECT_EQ(Slurp(Data(std::string(topic->rec.szFileName) + ".THD")).size(), 540u);
  ExpectCountsExact();
  Reload();
  HMSG r = GETMSG(topic->lpFirstMsg, 1);
  EXPECT_STREQ(r->rec.szTitle, "New title");
  LPSTR s = GETMSGTEXT(r);
  EXPECT_STREQ(s, "first, again");
  FREEMSGTEXTBUFFER(s);
  EXPECT_TRUE(ISREAD(r));
}

TEST_F(TreeTest, MailNumbersAreLocal) {
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  confName = "Mail";
  conf = CREATECONFERENCE("Mail");
  topic = CREATETOPIC(conf, "Topic");
  Store(topic, 0xFFFFFFFF, 0, "local one");
  HMSG m = Store(topic, 5000, 0, "from the service");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->rec.dwNumber, 2u);
  EXPECT_EQ(m->rec.dwOrigNumber, 5000u);
  EXPECT_TRUE(m->rec.wAttr & MA_LOCALNUM);
  HMSG again = Store(topic, 5000, 0, "from the service, again");
  EXPECT_EQ(again, m);
  EXPECT_EQ(topic->rec.dwMsgs, 2u);
  HMSG reply = Store(topic, 5001, 5000, "reply");
  EXPECT_EQ(reply->rec.dwNumber, 3u);
  EXPECT_EQ(reply->rec.dwCommentTo, 2u);
  EXPECT_EQ(reply->dwDepth, 1u);
  Reload();
  HMSG r = GETMSG(topic->lpFirstMsg, 3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rec.dwOrigNumber, 5001u);
  // After a reload the service's number still finds the local one.
  HMSG again2 = Store(topic, 5001, 5000, "reply, corrected");
  EXPECT_EQ(again2, r);
  EXPECT_EQ(topic->rec.dwMsgs, 3u);
}

TEST_F(TreeTest, CommentsInheritIgnoreAndPriority) {
  HMSG p = Store(topic, 1, 0, "p");
  MARKMSGIGNORE(p, 1);
  HMSG c = Store(topic, 2, 1, "c");
  EXPECT_TRUE(ISIGNORED(c));
  EXPECT_TRUE(ISREAD(c));
  HMSG q = Store(topic, 3, 0, "q");
  MARKMSGPRIORITY(q, 1);
  HMSG d = Store(topic, 4, 3, "d");
  EXPECT_TRUE(ISPRIORITY(d));
  EXPECT_EQ(q->dwPriority, 1u);
  ExpectCountsExact();
}

TEST_F(TreeTest, TitlesAreMadeAndCut) {
  std::string line85(85, 'x');
  HMSG a = Store(topic, 1, 0, "  \t\r\n\r\n  Hello there\r\nbody", "");
  EXPECT_STREQ(a->rec.szTitle, "  Hello there");
  HMSG b = Store(topic, 2, 0, line85 + "\r\n", "");
  EXPECT_EQ(std::string(b->rec.szTitle), std::string(76, 'x') + "...");
  // A text without any line end or NUL is not read past its length.
  std::string raw(40, 'y');
  HMSG m = nullptr;
  ASSERT_EQ(CREATEMSG(topic, &m, 3, 0, "", "a", "", nullptr, nullptr, raw.data(), 10), CM_OK);
  EXPECT_STREQ(m->rec.szTitle, "yyyyyyyyyy");
  // Fields from outside are cut, never overrun.
  std::string longer(200, 'z');
  ASSERT_EQ(CREATEMSG(topic, &m, 4, 0, longer.c_str(), longer.c_str(), longer.c_str(), nullptr, nullptr, "t", 1),
            CM_OK);
  EXPECT_EQ(strlen(m->rec.szTitle), 79u);
  EXPECT_EQ(strlen(m->rec.szAuthor), 79u);
  EXPECT_EQ(strlen(m->rec.szMessageId), 79u);
}

TEST_F(TreeTest, MailFirstOrdering) {
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  CREATECONFERENCE("zeta");
  CREATECONFERENCE("mail");
  CREATECONFERENCE("Aardvark");
  CREATECONFERENCE("beta");
  std::string order;
  for (HCONF c = GETCONFERENCE(nullptr); c; c = GETCONFERENCE(c)) order += std::string(c->rec.szName) + " ";
  EXPECT_EQ(order, "mail Aardvark beta zeta ");
  EXPECT_EQ(GETLASTCONFERENCE(), OPENCONFERENCE("zeta"));
}

TEST_F(TreeTest, LongConferenceNameIsCutInTheTextHeader) {
  std::string name(79, 'N');
  HCONF c = CREATECONFERENCE(name.c_str());
  HTOPIC t = CREATETOPIC(c, "topic name");
  ASSERT_NE(t, nullptr);
  std::string txt = Slurp(Data(std::string(t->rec.szFileName) + ".TXT"));
  ASSERT_EQ(txt.size(), TXTHEADER_SIZE);
  TXTHEADER h;
  ReadTxtHeader((const BYTE*)txt.data(), &h);
  EXPECT_EQ(std::string(h.szConference), std::string(15, 'N'));
  EXPECT_STREQ(h.szTopic, "topic name");
}

TEST_F(TreeTest, MessageIdsAreFoundWithoutRegardToCase) {
  Store(topic, 7, 0, "x", "T", "<Abc@host>");
  Store(topic, 5, 0, "y", "T", "<abc@HOST>");
  EXPECT_EQ(FindMsgByMessageId(topic, "<ABC@host>"), 5u);
  EXPECT_EQ(FindMsgByMessageId(topic, "<none>"), 0u);
  Reload();
  EXPECT_EQ(FindMsgByMessageId(topic, "<abc@host>"), 5u);
}

TEST_F(TreeTest, RandomArrivalThreadsEveryCommentUnderItsParent) {
  std::vector<std::pair<DWORD, DWORD>> msgs;
  std::mt19937 rng(42);
  for (DWORD n = 1; n <= 300; ++n) msgs.push_back({n, n > 1 && rng() % 3 ? 1 + rng() % (n - 1) : 0});
  for (auto [n, c] : msgs) Store(topic, n, c, "t");
  ExpectCountsExact();
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  confName = "Shuffled";
  conf = CREATECONFERENCE("Shuffled");
  topic = CREATETOPIC(conf, "Topic");
  std::shuffle(msgs.begin(), msgs.end(), rng);
  for (auto [n, c] : msgs) Store(topic, n, c, "t");
  std::string all;
  for (DWORD n = 1; n <= 300; ++n) all += (n > 1 ? " " : "") + std::to_string(n);
  EXPECT_EQ(Numbers(topic), all);
  ExpectCountsExact();
  std::string built = Thread(topic);
  Reload();
  EXPECT_EQ(Thread(topic), built);  // the load replays the arrivals into the same tree
  ExpectCountsExact();
  // Every comment sits under its parent, deeper by one.
  for (HMSG m = topic->lpFirstMsg; m; m = m->lpNextNum) {
    if (!m->rec.dwCommentTo) continue;
    HMSG p = GETMSG(m, m->rec.dwCommentTo);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m->dwDepth, p->dwDepth + 1) << m->rec.dwNumber;
  }
}

TEST_F(TreeTest, StoreIntoTopicWithoutThreadFileStartsIt) {
  ASSERT_TRUE(SaveDatabase());
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  topic = OPENTOPIC(OPENCONFERENCE("Conf"), "Topic");
  ASSERT_TRUE(topic->rec.wFlags & TF_NOTLOADED);
  ASSERT_NE(Store(topic, 1, 0, "first"), nullptr);
  EXPECT_EQ(topic->rec.dwMsgs, 1u);
  ASSERT_TRUE(FlushTopicWrites());
  EXPECT_EQ(Slurp(Data(std::string(topic->rec.szFileName) + ".THD")).size(), 270u);
}

TEST_F(TreeTest, UnreadableThreadFileIsNeverOverwritten) {
  Store(topic, 1, 0, "kept");
  ASSERT_TRUE(SaveDatabase());
  std::string thd = Slurp(Data(std::string(topic->rec.szFileName) + ".THD"));
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  topic = OPENTOPIC(OPENCONFERENCE("Conf"), "Topic");
  platform::faults::FailNth(platform::faults::Op::Open, 1, DOSERR_SHARING_VIOLATION);
  int result = -1;
  EXPECT_EQ(Store(topic, 2, 0, "new", "T", "", &result), nullptr);
  EXPECT_EQ(result, CM_WRITEERROR);
  platform::faults::Reset();
  EXPECT_EQ(Slurp(Data(std::string(topic->rec.szFileName) + ".THD")), thd);
  EXPECT_TRUE(topic->rec.wFlags & TF_NOTLOADED);
  EXPECT_EQ(topic->lpFirstMsg, nullptr);
}

TEST_F(TreeTest, TextFileThatCannotBeOpenedIsNeverRecreated) {
  Store(topic, 1, 0, "kept text");
  CloseThdFile();
  std::string txtPath = Data(std::string(topic->rec.szFileName) + ".TXT");
  std::string txt = Slurp(txtPath);
  platform::faults::FailNth(platform::faults::Op::Open, 1, DOSERR_SHARING_VIOLATION);
  int result = -1;
  HMSG m = Store(topic, 2, 0, "new", "T", "", &result);
  platform::faults::Reset();
  EXPECT_EQ(result, CM_NOTEXTFILE);
  ASSERT_NE(m, nullptr);  // kept, without its text
  EXPECT_EQ(m->rec.dwTextLength, 0u);
  EXPECT_EQ(Slurp(txtPath), txt);
  LPSTR s = GETMSGTEXT(GETMSG(m, 1));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "kept text");
  FREEMSGTEXTBUFFER(s);
}

TEST_F(TreeTest, LoadOutOfMemoryLeavesNoPartialNodes) {
  for (DWORD n = 1; n <= 20; ++n) Store(topic, n, n > 1 ? n - 1 : 0, "t");
  ASSERT_TRUE(SaveDatabase());
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  topic = OPENTOPIC(OPENCONFERENCE("Conf"), "Topic");
  LOCKTOPIC(topic);  // a locked topic must not keep a partial load either
  AllocFailNth(1);   // the block that holds the file's nodes
  EXPECT_FALSE(LoadTopicMsgs(topic, TRUE));
  EXPECT_EQ(nLastLoadFailure, LF_NOMEMORY);
  EXPECT_EQ(topic->lpFirstMsg, nullptr);
  AllocFailNth(0);
  ASSERT_TRUE(LoadTopicMsgs(topic, TRUE));
  EXPECT_EQ(Numbers(topic).size(), std::string("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20").size());
  UNLOCKTOPIC(topic);
  ExpectCountsExact();
}

TEST_F(TreeTest, LoadedTopicTakesDeletionsReplacementsAndNewMessages) {
  std::mt19937 rng(5);
  for (DWORD n = 1; n <= 1500; ++n) Store(topic, n, n > 1 && rng() % 2 ? 1 + rng() % (n - 1) : 0, "t");
  Reload();  // the nodes now come from the load
  std::vector<HMSG> gone;
  for (HMSG m = topic->lpFirstMsg; m; m = m->lpNextNum)
    if (m->rec.dwNumber % 7 == 0 && !m->dwComments) gone.push_back(m);
  ASSERT_GT(gone.size(), 50u);
  for (HMSG m : gone) EXPECT_TRUE(DELETEMSG(m));
  EXPECT_FALSE(DELETEMSG(gone[0])) << "a deleted message's handle is no message";
  HMSG again = Store(topic, 10, GETMSG(topic->lpFirstMsg, 10)->rec.dwCommentTo, "replaced");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GETMSG(topic->lpFirstMsg, 10), again);
  for (DWORD n = 1501; n <= 1510; ++n) Store(topic, n, n - 1000, "new");
  EXPECT_EQ(topic->rec.dwMsgs, 1510 - gone.size());
  ExpectCountsExact();
  std::string numbers = Numbers(topic), thread = Thread(topic);
  Reload();
  EXPECT_EQ(Numbers(topic), numbers);
  EXPECT_EQ(Thread(topic), thread);
  ExpectCountsExact();
}

TEST_F(TreeTest, CountRepairOnLoad) {
  for (DWORD n = 1; n <= 8; ++n) {
    HMSG m = Store(topic, n, 0, "t");
    if (n > 2) MARKMSGREAD(m, 1);
  }
  ASSERT_TRUE(SaveDatabase());
  FreeDatabase();
  // The index says 10 messages, 3 unread.
  std::string dat = Slurp(Data("DATABASE.DAT"));
  size_t t0 = 10 + 237;
  dat[t0 + 89] = 10;
  dat[t0 + 93] = 3;
  Put(Data("DATABASE.DAT"), dat);
  ASSERT_TRUE(LoadDatabase());
  HCONF c = OPENCONFERENCE("Conf");
  topic = OPENTOPIC(c, "Topic");
  EXPECT_EQ(c->dwMsgs, 10u);
  EXPECT_EQ(dwTotalUnread, 3u);
  ASSERT_TRUE(LoadTopicMsgs(topic, TRUE));
  EXPECT_EQ(topic->rec.dwMsgs, 8u);
  EXPECT_EQ(topic->rec.dwUnread, 2u);
  EXPECT_EQ(c->dwMsgs, 8u);
  EXPECT_EQ(c->dwUnread, 2u);
  EXPECT_EQ(dwTotalUnread, 2u);
  EVENTLOGREC r{};
  ASSERT_EQ(GETNEXTEVENTLOGITEM(0, 0, &r), 0);
  EXPECT_STREQ(r.szText, "Repaired database for Conf/Topic");
  EXPECT_EQ(r.wKind, LOG_WARNING | LOG_DATABASE);
  EXPECT_TRUE(fDatabaseDirty);
}

TEST_F(TreeTest, DuplicateSlotsLoadAsOneTheLaterWinning) {
  Store(topic, 1, 0, "one");
  Store(topic, 2, 0, "two");
  ASSERT_TRUE(SaveDatabase());
  std::string thdPath = Data(std::string(topic->rec.szFileName) + ".THD");
  std::string thd = Slurp(thdPath);
  // A third slot that repeats number 1 with another title, and a freed slot.
  std::string again = thd.substr(0, 270);
  memcpy(&again[8], "Later", 6);
  std::string freed = thd.substr(270, 270);
  freed[180] = (char)MA_REMOVED;
  Put(thdPath, thd + again + freed + std::string(100, 'j'));  // and a torn last slot
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  topic = OPENTOPIC(OPENCONFERENCE("Conf"), "Topic");
  ASSERT_TRUE(LoadTopicMsgs(topic, TRUE));
  EXPECT_EQ(Numbers(topic), "1 2");
  EXPECT_STREQ(topic->lpFirstMsg->rec.szTitle, "Later");
  EXPECT_EQ(topic->lpFirstMsg->rec.dwThdPos, 540u);
  EXPECT_EQ(topic->rec.dwMsgs, 2u);
  ExpectCountsExact();
  // A new message goes after the last whole slot, over the torn one.
  HMSG m = Store(topic, 3, 0, "three");
  EXPECT_EQ(m->rec.dwThdPos, 1080u);
}

TEST_F(TreeTest, ALaterSlotOfANumberCountsWithItsOwnAttributes) {
  Store(topic, 1, 0, "one");
  Store(topic, 2, 1, "two");
  MARKMSG(Store(topic, 3, 0, "three"), TRUE);
  ASSERT_TRUE(SaveDatabase());
  std::string thdPath = Data(std::string(topic->rec.szFileName) + ".THD");
  std::string thd = Slurp(thdPath);
  auto slot = [&](size_t i, WORD attr) {
    std::string s = thd.substr(i * 270, 270);
    s[180] = (char)(attr & 0xFF);
    s[181] = (char)(attr >> 8);
    return s;
  };
  // Number 1 again, read and with priority; number 3 again, read and not marked.
  Put(thdPath, thd + slot(0, MA_READ | MA_PRIORITY) + slot(2, MA_READ));
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  topic = OPENTOPIC(OPENCONFERENCE("Conf"), "Topic");
  ASSERT_TRUE(LoadTopicMsgs(topic, TRUE));
  EXPECT_EQ(Numbers(topic), "1 2 3");
  EXPECT_EQ(topic->rec.dwMsgs, 3u);
  EXPECT_EQ(topic->rec.dwUnread, 1u);    // 2 alone
  EXPECT_EQ(topic->rec.dwMarked, 0u);    // the mark went with 3's first slot
  EXPECT_EQ(topic->rec.dwPriority, 1u);  // 1; its comment came before it had priority
  ExpectCountsExact();
}

BOOL AuthorIsX(const THDREC* r, LPVOID) { return strcmp(r->szAuthor, "x") == 0; }

// Whenever the scan of a topic's records says no load is needed, a load finds no
// wanted message and repairs nothing; over files a load handles in every way.
TEST_F(TreeTest, AScanSparesTheLoadOnlyWhenTheLoadWouldShowAndChangeNothing) {
  std::string thdPath = Data(std::string(topic->rec.szFileName) + ".THD");
  std::mt19937 rng(3);
  const WORD attrs[] = {MA_READ, MA_MARKED, MA_IGNORED, MA_PRIORITY, MA_DELETED, MA_READLOCK};
  int spared = 0, needed = 0;
  for (int round = 0; round < 120; ++round) {
    CloseThdFile();
    UnloadTopicMsgs(topic);
    topic->rec.wFlags = WORD((topic->rec.wFlags & ~TF_NOUNREAD) | (round % 5 == 0 ? TF_NOUNREAD : 0));
    std::string thd;
    DWORD n = 0;
    for (int i = 0, count = 1 + int(rng() % 25); i < count; ++i) {
      THDREC r{};
      n = rng() % 15 ? n + 1 + rng() % 3 : n;  // now and then a number again
      r.dwNumber = n;
      r.dwCommentTo = n > 1 && rng() % 2 ? 1 + rng() % (n - 1) : 0;
      snprintf(r.szAuthor, sizeof r.szAuthor, "%s", round % 3 == 0 && rng() % 20 == 0 ? "x" : "someone");
      for (WORD a : attrs)
        if (rng() % 3 == 0) r.wAttr |= a;
      if (rng() % 12 == 0) r.wAttr |= MA_REMOVED;
      BYTE b[THDREC_SIZE];
      WriteThdRec(b, &r);
      thd.append((const char*)b, sizeof b);
    }
    if (round % 7 == 0) thd += std::string(100, 'j');  // a torn last slot
    Put(thdPath, thd);
    // The stored counts: those a load makes, and now and then one off.
    ASSERT_TRUE(LoadTopicMsgs(topic, TRUE));
    UnloadTopicMsgs(topic);
    DWORD* counts[] = {&topic->rec.dwMsgs,     &topic->rec.dwUnread, &topic->rec.dwMarked,
                       &topic->rec.dwPriority, &topic->rec.dwFirst,  &topic->rec.dwLast};
    if (round % 4 == 1) *counts[rng() % 6] += 1;
    std::vector<DWORD> before;
    for (DWORD* c : counts) before.push_back(*c);
    fDatabaseDirty = FALSE;

    BOOL need = TopicNeedsLoad(topic, AuthorIsX, nullptr);
    EXPECT_TRUE(topic->rec.wFlags & TF_NOTLOADED) << "the scan loads nothing";
    ASSERT_TRUE(LoadTopicMsgs(topic, TRUE));
    if (!need) {
      for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(*counts[i], before[i]) << "round " << round << " count " << i;
      EXPECT_FALSE(fDatabaseDirty) << "round " << round << ": the load repaired the topic";
      for (HMSG m = topic->lpFirstMsg; m; m = m->lpNextNum) EXPECT_STRNE(m->rec.szAuthor, "x") << "round " << round;
    }
    (need ? needed : spared)++;
    if (HasFailure()) return;
  }
  // Both answers were met, many times each.
  EXPECT_GT(spared, 20);
  EXPECT_GT(needed, 20);
  // A loaded topic is never scanned.
  EXPECT_TRUE(TopicNeedsLoad(topic, AuthorIsX, nullptr));
}

// The files a scan must spare a load for, and those it must not.
TEST_F(TreeTest, AScanSparesTheLoadOfConsistentTopicsWithoutAWantedRecord) {
  std::string thdPath = Data(std::string(topic->rec.szFileName) + ".THD");
  struct REC {
    DWORD n, c;
    WORD attr;
    const char* author;
  };
  struct Case {
    const char* name;
    std::vector<REC> recs;
    WORD flags;
    bool offCount;
    BOOL need;
  } cases[] = {
      {"plain", {{1, 0, 0, "a"}, {2, 1, MA_READ, "a"}, {5, 0, MA_MARKED, "a"}}, 0, false, FALSE},
      {"ignore and priority passed on",
       {{1, 0, MA_IGNORED | MA_READ, "a"}, {2, 1, 0, "a"}, {3, 0, MA_PRIORITY, "a"}, {4, 3, 0, "a"}, {6, 4, 0, "a"}},
       0,
       false,
       FALSE},
      {"stored unread in a topic that does not mark unread",
       {{1, 0, 0, "a"}, {2, 0, 0, "a"}},
       TF_NOUNREAD,
       false,
       FALSE},
      {"freed slots", {{1, 0, 0, "a"}, {2, 0, MA_REMOVED, "x"}, {3, 0, 0, "a"}}, 0, false, FALSE},
      {"a wanted record", {{1, 0, 0, "a"}, {2, 0, MA_DELETED, "x"}}, 0, false, TRUE},
      {"a number again", {{1, 0, 0, "a"}, {2, 0, 0, "a"}, {2, 0, MA_READ, "a"}}, 0, false, TRUE},
      {"numbers falling", {{3, 0, 0, "a"}, {1, 0, 0, "a"}}, 0, false, TRUE},
      {"a count off", {{1, 0, 0, "a"}}, 0, true, TRUE},
  };
  for (const Case& c : cases) {
    CloseThdFile();
    UnloadTopicMsgs(topic);
    topic->rec.wFlags = WORD((topic->rec.wFlags & ~TF_NOUNREAD) | c.flags);
    std::string thd;
    for (const REC& x : c.recs) {
      THDREC r{};
      r.dwNumber = x.n;
      r.dwCommentTo = x.c;
      r.wAttr = x.attr;
      snprintf(r.szAuthor, sizeof r.szAuthor, "%s", x.author);
      BYTE b[THDREC_SIZE];
      WriteThdRec(b, &r);
      thd.append((const char*)b, sizeof b);
    }
    Put(thdPath, thd);
    ASSERT_TRUE(LoadTopicMsgs(topic, TRUE));
    UnloadTopicMsgs(topic);
    if (c.offCount) topic->rec.dwMarked++;
    EXPECT_EQ(TopicNeedsLoad(topic, AuthorIsX, nullptr), c.need) << c.name;
  }
  // A topic whose file cannot be read is left to the load to report.
  CloseThdFile();
  UnloadTopicMsgs(topic);
  ASSERT_EQ(remove(thdPath.c_str()), 0);
  EXPECT_TRUE(TopicNeedsLoad(topic, AuthorIsX, nullptr));
}

TEST_F(TreeTest, GarbageFilesNeverCrashTheLoad) {
  Store(topic, 1, 0, "t");
  ASSERT_TRUE(SaveDatabase());
  std::string thdPath = Data(std::string(topic->rec.szFileName) + ".THD");
  std::string good = Slurp(Data("DATABASE.DAT"));
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    std::string thd(270 * (1 + rng() % 20) + rng() % 270, '\0');
    for (char& ch : thd) ch = (char)(rng() % 4 ? rng() % 8 : rng());  // small numbers, many repeats
    std::string dat = good;
    if (round % 2)
      for (size_t i = 10; i < dat.size(); i += 1 + rng() % 40) dat[i] = (char)rng();
    Put(thdPath, thd);
    Put(Data("DATABASE.DAT"), dat);
    FreeDatabase();
    boxes.clear();
    if (!LoadDatabase()) continue;
    for (HCONF c = lpFirstConf; c; c = c->lpNext)
      for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
        if (!LoadTopicMsgs(t, TRUE)) continue;
        for (HMSG m = GETNEXTMSG(t, nullptr, MO_REFERENCE); m; m = GETNEXTMSG(t, m, MO_REFERENCE)) {
          LPSTR s = GETMSGTEXT(m);
          if (s) FREEMSGTEXTBUFFER(s);
        }
      }
    ExpectCountsExact();
    if (HasFatalFailure()) return;
  }
}

}  // namespace
