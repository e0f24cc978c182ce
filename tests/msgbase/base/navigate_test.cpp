// Walks in every order, the searches across the base, texts and info records.
#include "base_fixture.h"

namespace {

class NavigateTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    ASSERT_TRUE(LoadDatabase());
  }

  static std::string Walk(HTOPIC t, int order) {
    std::string s;
    for (HMSG m = GETNEXTMSG(t, nullptr, order); m; m = GETNEXTMSG(t, m, order)) {
      if (!s.empty()) s += ' ';
      s += std::to_string(m->rec.dwNumber);
    }
    return s;
  }
  static std::string WalkBack(HTOPIC t, int order) {
    std::string s;
    for (HMSG m = GETLASTMSG(t, order); m; m = GETPREVIOUSMSG(m, order)) {
      if (!s.empty()) s += ' ';
      s += std::to_string(m->rec.dwNumber);
    }
    return s;
  }
};

TEST_F(NavigateTest, EveryOrderForwardAndBack) {
  HCONF c = CREATECONFERENCE("Conf");
  HTOPIC t = CREATETOPIC(c, "Topic");
  Store(t, 1, 0, "a");
  Store(t, 4, 1, "b");
  Store(t, 2, 0, "c");
  Store(t, 3, 1, "d");
  Store(t, 5, 4, "e");
  MARKMSGPRIORITY(GETMSG(t->lpFirstMsg, 4), 1);  // 4 and its comment 5
  EXPECT_EQ(Walk(t, MO_REFERENCE), "1 4 5 3 2");
  EXPECT_EQ(Walk(t, MO_ROOTS), "1 4 5 3 2");
  EXPECT_EQ(Walk(t, MO_CHRONOLOGICAL), "1 2 3 4 5");
  EXPECT_EQ(Walk(t, MO_PRIORITY), "4 5");
  EXPECT_EQ(WalkBack(t, MO_REFERENCE), "2 3 5 4 1");
  EXPECT_EQ(WalkBack(t, MO_CHRONOLOGICAL), "5 4 3 2 1");
  EXPECT_EQ(WalkBack(t, MO_PRIORITY), "5 4");
  EXPECT_EQ(GETNEXTMSG(t, GETMSG(t->lpFirstMsg, 1), 7), nullptr);
  // A collapsed root passes over its thread.
  HMSG r = GETMSG(t->lpFirstMsg, 1);
  SetMsgExpanded(r, 0);
  EXPECT_EQ(GETNEXTMSG(t, r, MO_REFERENCE)->rec.dwNumber, 2u);
  HMSG five = GETMSG(r, 5);
  EXPECT_EQ(GETROOTMSG(five, TRUE), r);
  EXPECT_EQ(GETROOTMSG(five, FALSE)->rec.dwNumber, 2u);
  EXPECT_EQ(GETNEARESTMSG(five, 1), r);
  EXPECT_EQ(GETNEARESTMSG(five, 0), five);
  EXPECT_EQ(GETMSG(five, 2)->rec.dwNumber, 2u);
  EXPECT_EQ(GETMSG(five, 9), nullptr);
}

TEST_F(NavigateTest, NextUnreadAcrossTheBase) {
  HCONF a = CREATECONFERENCE("A");
  HCONF b = CREATECONFERENCE("B");
  CREATECONFERENCE("C");  // no topics
  HTOPIC ta = CREATETOPIC(a, "ta");
  HTOPIC tb = CREATETOPIC(b, "tb");
  for (DWORD n = 1; n <= 3; ++n) MARKMSGREAD(Store(ta, n, 0, "x"), 1);
  Store(tb, 7, 0, "x");
  Store(tb, 9, 0, "x");
  Store(tb, 8, 7, "x");  // thread order 7 8 9
  MARKMSGREAD(GETMSG(tb->lpFirstMsg, 7), 1);
  ASSERT_TRUE(SaveDatabase());  // both topics unloaded
  CURMSG cur{};
  ASSERT_TRUE(GETNEXTUNREADMSG(&cur, MO_REFERENCE));
  EXPECT_EQ(cur.hTopic, tb);
  EXPECT_EQ(cur.hMsg->rec.dwNumber, 8u);
  ASSERT_TRUE(GETNEXTUNREADMSG(&cur, MO_REFERENCE));
  EXPECT_EQ(cur.hMsg->rec.dwNumber, 9u);
  // Round the base and back: the first unread again.
  ASSERT_TRUE(GETNEXTUNREADMSG(&cur, MO_REFERENCE));
  EXPECT_EQ(cur.hMsg->rec.dwNumber, 8u);
  MARKMSGREAD(GETMSG(cur.hMsg, 8), 1);
  MARKMSGREAD(GETMSG(cur.hMsg, 9), 1);
  EXPECT_FALSE(GETNEXTUNREADMSG(&cur, MO_REFERENCE));
}

TEST_F(NavigateTest, NextUnreadOrderOneEntersAtTheLowestNumber) {
  HCONF a = CREATECONFERENCE("A");
  HTOPIC t = CREATETOPIC(a, "t");
  Store(t, 5, 0, "x");
  Store(t, 2, 0, "x");
  MARKMSGREAD(GETMSG(t->lpFirstMsg, 2), 1);
  Store(t, 3, 0, "x");
  CURMSG cur{a, t, nullptr};
  ASSERT_TRUE(GETNEXTUNREADMSG(&cur, MO_ROOTS));
  EXPECT_EQ(cur.hMsg->rec.dwNumber, 3u);
}

TEST_F(NavigateTest, NextUnreadStopsWhenTheTotalDrifted) {
  HCONF a = CREATECONFERENCE("A");
  HTOPIC t = CREATETOPIC(a, "t");
  MARKMSGREAD(Store(t, 1, 0, "x"), 1);
  dwTotalUnread = 5;  // more than the topics hold
  CURMSG cur{};
  EXPECT_FALSE(GETNEXTUNREADMSG(&cur, MO_REFERENCE));
}

TEST_F(NavigateTest, MarkedAcrossTopics) {
  HCONF a = CREATECONFERENCE("A");
  HTOPIC t1 = CREATETOPIC(a, "one");
  HTOPIC t2 = CREATETOPIC(a, "two");
  HMSG m1 = Store(t1, 1, 0, "x");
  Store(t1, 2, 0, "x");
  Store(t2, 1, 0, "x");
  HMSG m2 = Store(t2, 2, 0, "x");
  MARKMSG(m1, 1);
  EXPECT_EQ(GETMARKED(t1, m1, MO_REFERENCE, TRUE), m1);  // the only one: itself
  MARKMSG(m2, 1);
  EXPECT_EQ(GETMARKED(t1, m1, MO_REFERENCE, TRUE), m2);
  EXPECT_EQ(GETMARKED(t2, m2, MO_CHRONOLOGICAL, TRUE), m1);
  EXPECT_EQ(GETMARKED(t2, m2, MO_REFERENCE, FALSE), m1);
  MARKMSGPRIORITY(m2, 1);
  EXPECT_EQ(GetNextUnreadPriorityMsg(t1, m1, MO_REFERENCE, TRUE), m2);
  MARKMSGREAD(m2, 1);
  EXPECT_EQ(GetNextUnreadPriorityMsg(t1, m1, MO_REFERENCE, TRUE), nullptr);
}

TEST_F(NavigateTest, TextsAndBadLengths) {
  HCONF a = CREATECONFERENCE("A");
  HTOPIC t = CREATETOPIC(a, "t");
  std::string big(70000, 'q');
  HMSG m = Store(t, 1, 0, big);
  LPSTR s = GETMSGTEXT(m);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s), big);
  EXPECT_EQ(GETMSGTEXTLENGTH(m), 70000u);
  FREEMSGTEXTBUFFER(s);
  // A length no file could hold gives no text rather than a huge block.
  m->rec.dwTextLength = 0xFFFFFFFF;
  EXPECT_EQ(GETMSGTEXT(m), nullptr);
  m->rec.dwTextLength = 10;
  m->rec.dwTextOffset = 0x7FFFFFF0;
  EXPECT_EQ(GETMSGTEXT(m), nullptr);
  m->rec.dwTextLength = 0;
  EXPECT_EQ(GETMSGTEXT(m), nullptr);
  m->rec.wAttr |= MA_PURGED;
  s = GETMSGTEXT(m);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "*** Deleted by Tivor Purge ***\r\n");
  FREEMSGTEXTBUFFER(s);
}

TEST_F(NavigateTest, InfoRecords) {
  HCONF a = CREATECONFERENCE("A conference name longer than fourteen");
  HTOPIC t = CREATETOPIC(a, "Topic");
  strcpy(t->rec.szSignature, "sig");
  HMSG m = Store(t, 3, 0, "x", "Title", "<id@host>");
  Store(t, 4, 3, "x");
  MSGINFO mi;
  GETMSGINFO(m, &mi);
  EXPECT_EQ(+mi.dwNumber, 3u);
  EXPECT_STREQ(mi.szTitle, "Title");
  EXPECT_STREQ(mi.szAuthor, "author");
  EXPECT_STREQ(mi.szMessageId, "<id@host>");
  EXPECT_EQ(+mi.wComments, 1);
  EXPECT_EQ(+mi.wUnread, 1);
  EXPECT_EQ(+mi.dwTopicUnread, 2u);
  EXPECT_EQ(+mi.dwOrigNumber, 3u);
  CONFINFO ci;
  GETCONFERENCEINFO(a, &ci);
  EXPECT_EQ(std::string(ci.szName), "A conference n");
  EXPECT_EQ(+ci.dwMsgs, 2u);
  EXPECT_EQ(+ci.wTopics, 1);
  TOPICINFO ti;
  GETTOPICINFO(t, &ti);
  EXPECT_STREQ(ti.szName, "Topic");
  EXPECT_STREQ(ti.szSignature, "sig");
  EXPECT_EQ(+ti.dwFirst, 3u);
  EXPECT_EQ(+ti.dwLast, 4u);
}

TEST_F(NavigateTest, Moderators) {
  HCONF a = CREATECONFERENCE("A");
  strcpy(a->rec.szModerators, "bob; alice,carol.");
  struct Case {
    const char* name;
    BOOL is;
  } cases[] = {{"ALICE", TRUE}, {"ali", FALSE}, {"carol", TRUE}, {"Bob", TRUE}, {"", FALSE}, {"bob;", FALSE}};
  for (const auto& c : cases) EXPECT_EQ(ISMODERATOR(a, c.name), c.is) << c.name;
  strcpy(szNickname, "carol");
  EXPECT_TRUE(ISMODERATOR(a, nullptr));
  EXPECT_TRUE(IsOwnAddress("carol"));
  EXPECT_TRUE(IsOwnAddress("carol@VAB.com"));
  EXPECT_FALSE(IsOwnAddress("Carol"));
  EXPECT_FALSE(IsOwnAddress("carol@elsewhere"));
}

TEST_F(NavigateTest, SweepUnloadsOnlyUnlockedTopics) {
  HCONF a = CREATECONFERENCE("A");
  HTOPIC t1 = CREATETOPIC(a, "one");
  HTOPIC t2 = CREATETOPIC(a, "two");
  Store(t1, 1, 0, "x");
  Store(t2, 1, 0, "x");
  LOCKTOPIC(t1);
  UNLOCKTOPIC(t2);  // not below zero, and sweeps
  EXPECT_EQ(t2->wLockCount, 0);
  EXPECT_TRUE(t2->rec.wFlags & TF_NOTLOADED);
  EXPECT_FALSE(t1->rec.wFlags & TF_NOTLOADED);
  UNLOCKTOPIC(t1);
  EXPECT_TRUE(t1->rec.wFlags & TF_NOTLOADED);
}

}  // namespace
