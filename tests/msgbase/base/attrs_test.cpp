// Attribute setters: the node, the counts, and the message's own 270-byte slot.
#include "base_fixture.h"

#include "platform/core/clock.h"
#include "msgbase/records.h"

namespace {

// Builds one small topic and checks each attribute change in three places: the node in memory, the
// counts above it, and the record read back from the .THD file. Messages 1, 2 and 3 form a chain
// of replies and message 4 stands alone, so a test can see how far a setter reaches. The later
// tests make the file fail to open or lock its record, and check that node and counts then stay as
// they were.
class AttrsTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    ASSERT_TRUE(LoadDatabase());
    conf = CREATECONFERENCE("Conf");
    topic = CREATETOPIC(conf, "Topic");
    ASSERT_NE(topic, nullptr);
    root = Store(topic, 1, 0, "root");
    child = Store(topic, 2, 1, "child");
    grandchild = Store(topic, 3, 2, "grandchild");
    other = Store(topic, 4, 0, "other");
    ASSERT_TRUE(root && child && grandchild && other);
  }

  // The attribute word in the message's slot on disk.
  WORD SlotAttr(HMSG m) {
    std::string thd = Slurp(Data(std::string(topic->rec.szFileName) + ".THD"));
    EXPECT_GE(thd.size(), m->rec.dwThdPos + THDREC_SIZE);
    THDREC r;
    ReadThdRec((const BYTE*)thd.data() + m->rec.dwThdPos, &r);
    EXPECT_EQ(r.dwNumber, m->rec.dwNumber);
    return r.wAttr;
  }

  HCONF conf = nullptr;
  HTOPIC topic = nullptr;
  HMSG root = nullptr, child = nullptr, grandchild = nullptr, other = nullptr;
};

// All setters are run on the same message, and some leave other bits behind: deleting also sets
// read. That is why only the setter's own bit is tested. MARKMSGREAD returns a value, so a lambda
// drops it to fit the void pointer.
TEST_F(AttrsTest, EverySetterWritesItsSlot) {
  struct Case {
    const char* name;
    void (*set)(HMSG, WORD);
    WORD (*is)(HMSG);
    WORD bit;
  } cases[] = {
      {"read", [](HMSG m, WORD s) { MARKMSGREAD(m, s); }, ISREAD, MA_READ},
      {"keep", MARKMSGKEEP, ISKEPT, MA_KEEP},
      {"mark", MARKMSG, ISMARKED, MA_MARKED},
      {"delete", MARKMSGDELETE, ISDELETED, MA_DELETED},
      {"withdrawn", [](HMSG m, WORD s) { MARKMSGWITHDRAWN(m, s); }, ISWITHDRAWN, MA_WITHDRAWN},
      {"readlock", [](HMSG m, WORD s) { MARKMSGREADLOCK(m, s); }, ISREADLOCK, MA_READLOCK},
      {"priority", MARKMSGPRIORITY, ISPRIORITY, MA_PRIORITY},
      {"ignore", MARKMSGIGNORE, ISIGNORED, MA_IGNORED},
  };
  for (const auto& c : cases) {
    c.set(other, 1);
    EXPECT_TRUE(c.is(other)) << c.name;
    EXPECT_TRUE(SlotAttr(other) & c.bit) << c.name;
    c.set(other, 0);
    EXPECT_FALSE(c.is(other)) << c.name;
    EXPECT_FALSE(SlotAttr(other) & c.bit) << c.name;
  }
  GetSetMsgBinmail(other, 1);
  EXPECT_TRUE(SlotAttr(other) & MA_BINMAIL);
  EXPECT_EQ(GetSetMsgBinmail(other, 2), MA_BINMAIL);
  // The other slots were not touched.
  EXPECT_EQ(SlotAttr(root), 0);
  EXPECT_EQ(SlotAttr(grandchild), 0);
}

// MARKMSGREAD returns the state from before the call: false the first time, true the second.
// Reading the grandchild takes topic, conference and total from 4 to 3, and the root from 2 to 1,
// as a root counts only its replies.
TEST_F(AttrsTest, ReadCountsMoveEverywhere) {
  EXPECT_EQ(topic->rec.dwUnread, 4u);
  EXPECT_EQ(root->dwUnread, 2u);
  EXPECT_FALSE(MARKMSGREAD(grandchild, 1));
  EXPECT_EQ(topic->rec.dwUnread, 3u);
  EXPECT_EQ(conf->dwUnread, 3u);
  EXPECT_EQ(dwTotalUnread, 3u);
  EXPECT_EQ(root->dwUnread, 1u);
  // Already read: the result says so and nothing is written.
  int before = platform::faults::MutatingOps();
  EXPECT_TRUE(MARKMSGREAD(grandchild, 1));
  EXPECT_EQ(platform::faults::MutatingOps(), before);
  EXPECT_TRUE(fDatabaseDirty);
}

// Deleting normally marks a message read, but the lock holds it unread, so the slot ends as
// exactly deleted and locked. The mark is cleared all the same, and the total goes back to 0.
TEST_F(AttrsTest, ReadLockHoldsTheReadState) {
  MARKMSGREADLOCK(child, 1);
  EXPECT_FALSE(MARKMSGREAD(child, 1));
  EXPECT_FALSE(ISREAD(child));
  MARKMSG(child, 1);
  MARKMSGDELETE(child, 1);
  EXPECT_TRUE(ISDELETED(child));
  EXPECT_FALSE(ISMARKED(child));
  EXPECT_FALSE(ISREAD(child));
  EXPECT_EQ(SlotAttr(child), MA_DELETED | MA_READLOCK);
  EXPECT_EQ(dwTotalMarked, 0u);
}

TEST_F(AttrsTest, DeleteWritesItsRecordOnce) {
  MARKMSG(other, 1);
  MARKMSGKEEP(other, 1);
  // The reset starts the operation count at 0, leaving out the writes of the two setters above.
  // Deleting clears mark and keep and sets read, and all of it must reach the disk in a single
  // write.
  platform::faults::Reset();
  MARKMSGDELETE(other, 1);
  EXPECT_EQ(platform::faults::MutatingOps(), 1);
  EXPECT_EQ(SlotAttr(other), MA_DELETED | MA_READ);
}

// Priority and ignore reach down from the given message to its replies, never up or across.
// Priority on the root adds 2 to the 1 already there, giving 3, of which the root counts 2.
// Ignoring the child also reads both replies, so 4 unread become 2, and reading the thread leaves
// 1, message 4.
TEST_F(AttrsTest, SubThreadSetters) {
  MARKMSGPRIORITY(grandchild, 1);
  EXPECT_EQ(topic->rec.dwPriority, 1u);
  MARKMSGPRIORITY(root, 1);  // the grandchild already had it: the root and child count
  EXPECT_EQ(topic->rec.dwPriority, 3u);
  EXPECT_EQ(dwTotalPriority, 3u);
  EXPECT_EQ(root->dwPriority, 2u);
  EXPECT_FALSE(ISPRIORITY(other));
  MARKMSGIGNORE(child, 1);
  EXPECT_TRUE(ISIGNORED(child) && ISIGNORED(grandchild));
  EXPECT_FALSE(ISIGNORED(root));
  EXPECT_TRUE(ISREAD(child) && ISREAD(grandchild));
  EXPECT_EQ(root->dwUnread, 0u);
  MARKMSGIGNORE(child, 0);
  EXPECT_FALSE(ISIGNORED(grandchild));
  EXPECT_TRUE(ISREAD(grandchild));  // clearing ignore leaves them read
  MarkThreadRead(root);
  EXPECT_EQ(topic->rec.dwUnread, 1u);
  EXPECT_EQ(SlotAttr(root) & MA_READ, MA_READ);
}

TEST_F(AttrsTest, FailedOpenChangesNothing) {
  // A file still open would be used again, and the planned failure of the first open would never
  // be met.
  CloseThdFile();
  platform::faults::FailNth(platform::faults::Op::Open, 1, DOSERR_SHARING_VIOLATION);
  MARKMSG(other, 1);
  EXPECT_FALSE(ISMARKED(other));
  EXPECT_EQ(dwTotalMarked, 0u);
  EVENTLOGREC r{};
  ASSERT_EQ(GETNEXTEVENTLOGITEM(0, 0, &r), 0);
  // Searching backwards from position 0 can match only at the start, so this tests how the text
  // begins.
  EXPECT_EQ(std::string(r.szText).rfind("File open failure: ", 0), 0u);
}

TEST_F(AttrsTest, LockedRecordElsewhereGivesUpAndChangesNothing) {
  ASSERT_TRUE(DosShareInstalled());
  bShareInstalled = -1;
  platform::clock::UseVirtual(true);  // the ten retries a second apart pass at once
  CloseThdFile();
  // Another program holds the slot.
  std::string path = std::string(szDataDir) + "\\" + topic->rec.szFileName + ".THD";
  HFILE other_h = _lopen(path.c_str(), OF_READWRITE | OF_SHARE_DENY_NONE);
  ASSERT_NE(other_h, HFILE_ERROR);
  // The lock covers just this message's record, through a second handle that stands for the other
  // program.
  ASSERT_EQ(DosLockRegion(other_h, other->rec.dwThdPos, THDREC_SIZE), 0u);
  MARKMSG(other, 1);
  EXPECT_FALSE(ISMARKED(other));
  EXPECT_EQ(dwTotalMarked, 0u);
  EVENTLOGREC r{};
  ASSERT_EQ(GETNEXTEVENTLOGITEM(0, 0, &r), 0);
  EXPECT_EQ(std::string(r.szText).rfind("Database lock failure: ", 0), 0u);
  platform::clock::UseVirtual(false);
  DosUnlockRegion(other_h, other->rec.dwThdPos, THDREC_SIZE);
  _lclose(other_h);
  // The same call succeeds once the lock is gone, so the failed attempt left nothing behind that
  // blocks a later one.
  MARKMSG(other, 1);
  EXPECT_TRUE(SlotAttr(other) & MA_MARKED);
}

}  // namespace
