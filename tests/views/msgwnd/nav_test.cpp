// Moving through the base, marking, threads and the back history, driven as the keys
// and commands of the message window would drive them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/views/msgwnd/msgwnd_fixture.h"
#include "views/msgnav.h"

namespace {

// "topic/number", "topic/-" for an empty topic.
std::string Where(const MSGPOS& p) {
  if (!p.hTopic) return "-";
  return std::string(GETTOPICNAME(p.hTopic)) + "/" + (p.hMsg ? std::to_string(p.hMsg->rec.dwNumber) : "-");
}

struct Step {
  WORD wId;
  int result;
  const char* where;  // after the step
};

}  // namespace

class MsgNav : public MsgWndTest {
 protected:
  void SetUp() override {
    MsgWndTest::SetUp();
    BuildBase();
    nMsgHistory = 0;
  }
  void Run(int order, MSGPOS start, const std::vector<Step>& steps) {
    MSGPOS pos = start;
    int i = 0;
    for (const Step& s : steps) {
      MSGPOS to;
      int r = MoveMessagePosition(s.wId, order, &pos, &to);
      SCOPED_TRACE("step " + std::to_string(i++) + " command " + std::to_string(s.wId) + " from " + Where(pos));
      EXPECT_EQ(r, s.result);
      if (r == MV_MOVED) pos = to;
      EXPECT_EQ(Where(pos), s.where);
    }
  }
  void ReadAllBut(std::vector<HMSG> keep) {
    for (HTOPIC t : {one, two, three, four, five})
      for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) MARKMSGREAD(m, TRUE);
    for (HMSG m : keep) MARKMSGREAD(m, FALSE);
  }
};

TEST_F(MsgNav, ReadingTheWholeBaseWithEnterAndSpace) {
  Run(MO_REFERENCE, {one, nullptr},
      {{2040, MV_MOVED, "one/10"},
       {2040, MV_MOVED, "one/11"},
       {2040, MV_MOVED, "one/12"},
       {2040, MV_MOVED, "one/13"},
       {9017, MV_MOVED, "one/14"},
       {9017, MV_MOVED, "one/15"},
       {2040, MV_MOVED, "three/30"},
       {2040, MV_MOVED, "three/31"},
       {9017, MV_STAYED, "three/31"},  // the next unread is in another topic
       {2040, MV_MOVED, "four/40"},
       {2040, MV_MOVED, "four/41"},
       {2040, MV_MOVED, "five/50"},
       {2040, MV_NOUNREAD, "five/50"}});
  EXPECT_EQ(dwTotalUnread, 0u);
  for (HMSG m = one->lpFirstMsg; m; m = m->lpNextNum) EXPECT_TRUE(ISREAD(m));
}

TEST_F(MsgNav, ChronologicalNextUnreadGoesByNumber) {
  MARKMSGREAD(Msg(one, 11), TRUE);
  Run(MO_CHRONOLOGICAL, {one, Msg(one, 14)},
      {{2040, MV_MOVED, "one/15"},
       {2040, MV_MOVED, "three/30"},
       {2040, MV_MOVED, "three/31"},
       {2040, MV_MOVED, "four/40"},
       {2040, MV_MOVED, "four/41"},
       {2040, MV_MOVED, "five/50"},
       {2040, MV_MOVED, "one/10"},
       {2040, MV_MOVED, "one/12"},
       {2040, MV_MOVED, "one/13"},
       {2040, MV_NOUNREAD, "one/13"}});
}

TEST_F(MsgNav, RootsOrderGoesToTheThreadRootFirst) {
  ReadAllBut({Msg(three, 31)});
  Run(MO_ROOTS, {one, Msg(one, 15)}, {{2040, MV_MOVED, "three/30"}, {2040, MV_MOVED, "three/31"}});
}

TEST_F(MsgNav, MessagesAndTopicsWrapAndSkipEmptyTopics) {
  Run(MO_REFERENCE, {one, Msg(one, 13)},
      {{2025, MV_MOVED, "one/14"},
       {2025, MV_MOVED, "one/15"},
       {2025, MV_MOVED, "three/30"},
       {2024, MV_MOVED, "one/15"},
       {2024, MV_MOVED, "one/14"}});
  Run(MO_REFERENCE, {five, Msg(five, 50)}, {{2025, MV_MOVED, "one/10"}, {2024, MV_MOVED, "five/50"}});
  Run(MO_CHRONOLOGICAL, {two, nullptr}, {{2025, MV_MOVED, "three/30"}});
  Run(MO_CHRONOLOGICAL, {two, nullptr}, {{2024, MV_MOVED, "one/15"}});
  // Topics: the empty one is entered; one with unread at its first unread; a read
  // one at the root of its last thread; the ends wrap across conferences.
  ReadAllBut({Msg(three, 31)});
  Run(MO_REFERENCE, {one, Msg(one, 10)},
      {{9016, MV_MOVED, "two/-"},
       {9016, MV_MOVED, "three/31"},
       {9016, MV_MOVED, "four/40"},
       {9016, MV_MOVED, "five/50"},
       {9016, MV_MOVED, "one/15"},
       {9015, MV_MOVED, "five/50"},
       {9015, MV_MOVED, "four/40"}});
}

TEST_F(MsgNav, ThreadsAndUnreadInTopic) {
  Run(MO_REFERENCE, {one, Msg(one, 12)},
      {{9009, MV_MOVED, "one/10"},
       {9009, MV_NONE, "one/10"},
       {9010, MV_MOVED, "one/13"},
       {9010, MV_MOVED, "one/14"},
       {9010, MV_MOVED, "one/15"},
       {9010, MV_NONE, "one/15"},
       {9009, MV_MOVED, "one/14"},
       {9009, MV_MOVED, "one/13"},
       {9009, MV_MOVED, "one/10"}});
  MARKMSGREAD(Msg(one, 11), TRUE);
  MARKMSGREAD(Msg(one, 13), TRUE);
  Run(MO_REFERENCE, {one, Msg(one, 10)},
      {{9014, MV_MOVED, "one/12"},
       {9014, MV_MOVED, "one/14"},
       {9014, MV_MOVED, "one/15"},
       {9014, MV_NONE, "one/15"},
       {9013, MV_MOVED, "one/14"},
       {9013, MV_MOVED, "one/12"},
       {9013, MV_MOVED, "one/10"},
       {9013, MV_NONE, "one/10"}});
}

TEST_F(MsgNav, MarksAndWhatFollows) {
  HMSG m = Msg(one, 13);
  struct Case {
    WORD id;
    WORD attrSet, attrClear;
    UINT flags;
  } cases[] = {
      {2049, MA_READ, 0, MK_LIST | MK_INFOBAR | MK_UNREAD},
      {2049, 0, MA_READ, MK_LIST | MK_INFOBAR | MK_UNREAD},
      {2060, MA_KEEP, 0, MK_LIST},
      {2060, 0, MA_KEEP, MK_LIST},
      {2072, MA_MARKED, 0, MK_LIST},
      {2097, MA_IGNORED | MA_READ, 0, MK_LIST | MK_INFOBAR | MK_UNREAD},
      {2097, 0, MA_IGNORED, MK_LIST | MK_INFOBAR | MK_UNREAD},
      {2108, MA_PRIORITY, 0, MK_LIST},
      {2108, 0, MA_PRIORITY, MK_LIST},
      {2049, 0, MA_READ, MK_LIST | MK_INFOBAR | MK_UNREAD},
      {2164, MA_READLOCK, MA_READ, MK_LIST | MK_INFOBAR | MK_UNREAD},
      {2049, MA_READLOCK, MA_READ, MK_LIST | MK_INFOBAR | MK_UNREAD},  // locked: stays unread
      {2164, MA_READ, MA_READLOCK, MK_LIST | MK_INFOBAR | MK_UNREAD},
      {2095, MA_DELETED | MA_READ, MA_MARKED, MK_LIST},  // someone else's: no withdraw
      {2095, 0, MA_DELETED, MK_LIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ToggleMessageMark(c.id, m, MO_REFERENCE), c.flags);
    EXPECT_EQ(m->rec.wAttr & c.attrSet, c.attrSet);
    EXPECT_EQ(m->rec.wAttr & c.attrClear, 0);
  }
  ExpectCountsExact();
  // Priority cleared in priority order: the list is read again.
  MARKMSGPRIORITY(m, TRUE);
  EXPECT_EQ(ToggleMessageMark(2108, m, MO_PRIORITY), (UINT)MK_REREAD);
  // Deleting an unread message reads it: the counts are refreshed.
  HMSG u = Msg(one, 15);
  EXPECT_EQ(ToggleMessageMark(2095, u, MO_REFERENCE), (UINT)(MK_LIST | MK_INFOBAR | MK_UNREAD));
  // Mark Thread Read reads the sub-thread and goes on.
  EXPECT_EQ(ToggleMessageMark(9011, Msg(one, 11), MO_ROOTS), (UINT)(MK_LIST | MK_INFOBAR | MK_UNREAD | MK_NEXTUNREAD));
  EXPECT_FALSE(ISREAD(Msg(one, 10)));
  EXPECT_TRUE(ISREAD(Msg(one, 11)));
  EXPECT_TRUE(ISREAD(Msg(one, 12)));
  EXPECT_EQ(ToggleMessageMark(2049, nullptr, MO_REFERENCE), 0u);
  MarkTopicRead(one);
  EXPECT_EQ(one->rec.dwUnread, 0u);
}

TEST_F(MsgNav, WithdrawOnlyForOwnOrModeratedServiceMessages) {
  HMSG own = Msg(one, 11), other = Msg(one, 13);
  EXPECT_TRUE(CanWithdrawMessage(own));
  EXPECT_FALSE(CanWithdrawMessage(other));
  EXPECT_EQ(ToggleMessageMark(2095, own, MO_REFERENCE) & (MK_WITHDRAWOFFER | MK_WITHDRAWREMOVE),
            (UINT)MK_WITHDRAWOFFER);
  EXPECT_EQ(ToggleMessageMark(2095, own, MO_REFERENCE) & (MK_WITHDRAWOFFER | MK_WITHDRAWREMOVE),
            (UINT)MK_WITHDRAWREMOVE);  // undelete
  EXPECT_EQ(ToggleMessageMark(2139, other, MO_REFERENCE), 0u);
  EXPECT_EQ(ToggleMessageMark(2139, own, MO_REFERENCE), (UINT)MK_WITHDRAWOFFER);
  MARKMSGWITHDRAWN(own, TRUE);
  EXPECT_EQ(ToggleMessageMark(2139, own, MO_REFERENCE), (UINT)MK_WITHDRAWREMOVE);
  EXPECT_EQ(ToggleMessageMark(2095, own, MO_REFERENCE) & (MK_WITHDRAWOFFER | MK_WITHDRAWREMOVE),
            (UINT)MK_WITHDRAWREMOVE);  // deleting a withdrawn one
  HTOPIC mail = CREATETOPIC(CREATECONFERENCE("Mail"), "messages");
  LOCKTOPIC(mail);
  EXPECT_FALSE(CanWithdrawMessage(StoreBy(mail, 1, 0, "me")));
  UNLOCKTOPIC(mail);
}

TEST_F(MsgNav, OpenAndCloseThreads) {
  MSGPOS pos{one, Msg(one, 12)};
  EXPECT_FALSE(ThreadCommand(9005, MO_CHRONOLOGICAL, &pos));  // not a thread order
  EXPECT_TRUE(ThreadCommand(9005, MO_ROOTS, &pos));
  EXPECT_EQ(Where(pos), "one/13");  // the next root
  EXPECT_FALSE(GetThreadExpanded(Msg(one, 10)));
  pos.hMsg = Msg(one, 10);
  EXPECT_FALSE(ThreadCommand(9005, MO_ROOTS, &pos));  // already closed
  EXPECT_TRUE(ThreadCommand(9007, MO_ROOTS, &pos));
  EXPECT_TRUE(GetThreadExpanded(Msg(one, 10)));
  EXPECT_EQ(Where(pos), "one/10");
  EXPECT_TRUE(ThreadCommand(9007, MO_REFERENCE, &pos));
  EXPECT_EQ(Where(pos), "one/10");  // a root stays
  pos.hMsg = Msg(one, 15);
  EXPECT_FALSE(ThreadCommand(9004, MO_ROOTS, &pos));  // no comments
  // Closing the last thread leaves no message.
  SetMsgExpanded(Msg(four, 40), 1);
  MSGPOS last{four, Msg(four, 41)};
  EXPECT_TRUE(ThreadCommand(9005, MO_ROOTS, &last));
  EXPECT_EQ(Where(last), "four/-");
}

TEST_F(MsgNav, RootsOrderOpensAndClosesThreadsOnTheWay) {
  for (HMSG r : {Msg(one, 10), Msg(four, 40), Msg(three, 30)}) SetMsgExpanded(r, 0);
  SetMsgExpanded(Msg(one, 10), 1);
  // From a comment of one thread to a comment of another.
  EXPECT_TRUE(RootsOrderExpansion(Msg(one, 12), Msg(four, 41)));
  EXPECT_FALSE(GetThreadExpanded(Msg(one, 10)));
  EXPECT_TRUE(GetThreadExpanded(Msg(four, 40)));
  // On to a root: the old thread closes, the root's stays closed.
  EXPECT_TRUE(RootsOrderExpansion(Msg(four, 41), Msg(three, 30)));
  EXPECT_FALSE(GetThreadExpanded(Msg(four, 40)));
  EXPECT_FALSE(GetThreadExpanded(Msg(three, 30)));
  // Within a closed root's own thread: it opens.
  EXPECT_TRUE(RootsOrderExpansion(Msg(three, 30), Msg(three, 30)));
  EXPECT_TRUE(GetThreadExpanded(Msg(three, 30)));
  EXPECT_FALSE(RootsOrderExpansion(Msg(three, 30), Msg(three, 31)));  // already open
  // No old message: the new one's thread opens.
  EXPECT_TRUE(RootsOrderExpansion(nullptr, Msg(one, 11)));
  EXPECT_TRUE(GetThreadExpanded(Msg(one, 10)));
}

TEST_F(MsgNav, BackHistoryAcrossTopics) {
  HMSG other10 = StoreBy(four, 10, 0, "ann");
  HISTORYENTRY e;
  EXPECT_FALSE(PopHistoryEntry(&e));
  PushHistoryEntry(nullptr);
  EXPECT_EQ(nMsgHistory, 0);
  PushHistoryEntry(Msg(one, 10));
  PushHistoryEntry(Msg(three, 31));
  PushHistoryEntry(other10);
  PushHistoryEntry(Msg(five, 50));
  // A deleted message drops its own entry only, not another topic's of that number.
  RemoveHistoryEntries(nullptr, nullptr, Msg(one, 10));
  ASSERT_EQ(nMsgHistory, 3);
  RemoveHistoryEntries(nullptr, three, nullptr);
  ASSERT_EQ(nMsgHistory, 2);
  ASSERT_TRUE(PopHistoryEntry(&e));
  EXPECT_EQ(FindHistoryMessage(&e), Msg(five, 50));
  ASSERT_TRUE(PopHistoryEntry(&e));
  EXPECT_EQ(FindHistoryMessage(&e), other10);
  // A conference's entries go with it; the 21st push drops the oldest.
  PushHistoryEntry(Msg(four, 40));
  PushHistoryEntry(Msg(one, 13));
  RemoveHistoryEntries(CONFERENCEFROMTOPIC(four), nullptr, nullptr);
  ASSERT_EQ(nMsgHistory, 1);
  EXPECT_EQ(MsgHistory[0].dwNumber, 13u);
  for (DWORD n = 0; n < 20; ++n) PushHistoryEntry(Msg(one, 10 + n % 6));
  ASSERT_EQ(nMsgHistory, MAX_MSGHISTORY);
  EXPECT_EQ(MsgHistory[0].dwNumber, 10u);  // 13 fell out
  EXPECT_EQ(MsgHistory[19].dwNumber, 11u);
  ClearMessageHistory();
  EXPECT_FALSE(PopHistoryEntry(&e));
}
