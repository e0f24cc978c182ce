// CREATEMSG holds its appends and writes them in blocks: what is read back right
// after storing, what a failed held write leaves, and where the failure is reported.
#include "base_fixture.h"

#include <string>
#include <vector>

namespace {

class HeldWritesTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    ASSERT_TRUE(LoadDatabase());
    HCONF c = CREATECONFERENCE("Conf");
    a_ = CREATETOPIC(c, "Alpha");
    b_ = CREATETOPIC(c, "Beta");
    ASSERT_NE(a_, nullptr);
    ASSERT_NE(b_, nullptr);
  }

  static std::string TextOf(HMSG m) {
    LPSTR s = GETMSGTEXT(m);
    std::string r = s ? std::string(s) : "<none>";
    if (s) FREEMSGTEXTBUFFER(s);
    return r;
  }

  static std::string TextOf(HTOPIC t, DWORD n) {
    if (!LoadTopicMsgs(t, TRUE)) return "<no topic>";
    HMSG m = GETMSG(t->lpFirstMsg, n);
    return m ? TextOf(m) : "<no message>";
  }

  // Saved, and the tree read back from the files as at a new start.
  void Reload() {
    SaveDatabase();
    Restart();
    ASSERT_TRUE(LoadDatabase());
    HCONF c = OPENCONFERENCE("Conf");
    ASSERT_NE(c, nullptr);
    a_ = OPENTOPIC(c, "Alpha");
    b_ = OPENTOPIC(c, "Beta");
  }

  static std::string Body(DWORD n, size_t size) {
    std::string s = "message " + std::to_string(n) + "\r\n";
    while (s.size() < size) s += (char)('a' + (s.size() + n) % 26);
    return s;
  }

  HTOPIC a_ = nullptr, b_ = nullptr;
};

TEST_F(HeldWritesTest, TextsAreReadBackRightAfterStoring) {
  std::vector<std::string> texts;
  for (DWORD n = 1; n <= 40; ++n) {
    texts.push_back(Body(n, 50 + n * 97));
    ASSERT_NE(Store(a_, n, n > 3 ? n / 2 : 0, texts.back()), nullptr);
    // The newest and an older one, with no flush in between.
    EXPECT_EQ(TextOf(a_, n), texts.back()) << n;
    EXPECT_EQ(TextOf(a_, (n + 1) / 2), texts[(n - 1) / 2]) << n;
  }
  // An unload writes what is held: a fresh load from the files has it all.
  UnloadTopicMsgs(a_);
  ASSERT_TRUE(LoadTopicMsgs(a_, TRUE));
  EXPECT_EQ(a_->rec.dwMsgs, 40u);
  for (DWORD n = 1; n <= 40; ++n) EXPECT_EQ(TextOf(a_, n), texts[n - 1]) << n;
}

TEST_F(HeldWritesTest, TopicsInTurnAndLongTextsLandInTheirOwnFiles) {
  struct Item {
    HTOPIC* t;
    DWORD n;
    size_t size;
  };
  // Longer than what is ever held: written at once, between held ones.
  const std::vector<Item> items = {{&a_, 1, 300},    {&a_, 2, 700}, {&b_, 1, 400},   {&a_, 3, 200000}, {&a_, 4, 90},
                                   {&b_, 2, 150000}, {&b_, 3, 10},  {&a_, 5, 60000}, {&a_, 6, 80000},  {&b_, 4, 5}};
  for (const Item& i : items) {
    int result = -1;
    ASSERT_NE(Store(*i.t, i.n, 0, Body(i.n, i.size), "T", "", &result), nullptr);
    EXPECT_EQ(result, CM_OK);
  }
  Reload();
  for (const Item& i : items) EXPECT_EQ(TextOf(*i.t, i.n), Body(i.n, i.size)) << i.n;
  ExpectCountsExact();
}

TEST_F(HeldWritesTest, ChangesOfAHeldMessageAreNotUndoneByItsHeldSlot) {
  HMSG m1 = Store(a_, 1, 0, "one\r\n");
  HMSG m2 = Store(a_, 2, 0, "two\r\n");
  ASSERT_NE(m1, nullptr);
  ASSERT_NE(m2, nullptr);
  MARKMSGREAD(m2, 1);
  MARKMSG(m1, 1);
  Store(a_, 3, 0, "three\r\n");
  // The same number again: the held slot is replaced, not added.
  Store(a_, 3, 0, "three again\r\n");
  Reload();
  ASSERT_TRUE(LoadTopicMsgs(a_, TRUE));
  EXPECT_EQ(Numbers(a_), "1 2 3");
  EXPECT_TRUE(GETMSG(a_->lpFirstMsg, 2)->rec.wAttr & MA_READ);
  EXPECT_TRUE(GETMSG(a_->lpFirstMsg, 1)->rec.wAttr & MA_MARKED);
  EXPECT_EQ(TextOf(a_, 3), "three again\r\n");
  EXPECT_EQ(Slurp(Data(std::string(a_->rec.szFileName) + ".THD")).size(), 3 * THDREC_SIZE);
  ExpectCountsExact();
}

TEST_F(HeldWritesTest, ShortWriteOfHeldTextsKeepsWhatWasWrittenAndCutsBackTheRest) {
  ASSERT_NE(Store(a_, 1, 0, Body(1, 500)), nullptr);
  ASSERT_TRUE(FlushTopicWrites());  // committed
  for (DWORD n = 2; n <= 4; ++n) ASSERT_NE(Store(a_, n, 0, Body(n, 500)), nullptr);
  // The held texts go out in one write, cut short within the third.
  platform::faults::ShortenNth(1, 500 + 20);
  EXPECT_FALSE(FlushTopicWrites());
  platform::faults::Reset();
  EXPECT_TRUE(FlushTopicWrites());  // reported once
  for (DWORD n = 3; n <= 4; ++n) EXPECT_EQ(GETMSG(a_->lpFirstMsg, n)->rec.dwTextLength, 0u) << n;
  EXPECT_EQ(TextOf(a_, 2), Body(2, 500));

  Reload();
  ASSERT_TRUE(LoadTopicMsgs(a_, TRUE));
  EXPECT_EQ(Numbers(a_), "1 2 3 4");
  EXPECT_EQ(TextOf(a_, 1), Body(1, 500));
  EXPECT_EQ(TextOf(a_, 2), Body(2, 500));
  for (DWORD n = 3; n <= 4; ++n) EXPECT_EQ(TextOf(a_, n), "<none>") << n;
  // The next text lands whole after the part that went out.
  ASSERT_NE(Store(a_, 5, 0, Body(5, 500)), nullptr);
  Reload();
  EXPECT_EQ(TextOf(a_, 5), Body(5, 500));
  ExpectCountsExact();
}

TEST_F(HeldWritesTest, ShortWriteOfHeldSlotsLeavesOnlyWholeSlots) {
  for (DWORD n = 1; n <= 3; ++n) ASSERT_NE(Store(a_, n, 0, Body(n, 100)), nullptr);
  // The texts go out whole; the slots are cut within the second.
  platform::faults::ShortenNth(2, THDREC_SIZE + 30);
  EXPECT_FALSE(FlushTopicWrites());
  Reload();
  ASSERT_TRUE(LoadTopicMsgs(a_, TRUE));
  EXPECT_EQ(Numbers(a_), "1");
  EXPECT_EQ(TextOf(a_, 1), Body(1, 100));
  // The torn slot is overwritten by the next one.
  ASSERT_NE(Store(a_, 4, 0, Body(4, 100)), nullptr);
  Reload();
  EXPECT_EQ(Slurp(Data(std::string(a_->rec.szFileName) + ".THD")).size(), 2 * THDREC_SIZE);
  ASSERT_TRUE(LoadTopicMsgs(a_, TRUE));
  EXPECT_EQ(Numbers(a_), "1 4");
  EXPECT_EQ(TextOf(a_, 4), Body(4, 100));
  ExpectCountsExact();
}

// A message whose slot never reached the file has no slot: a later change of it
// must not land on the slot the next message took in its place.
TEST_F(HeldWritesTest, AMessageWhoseSlotWasLostNeverWritesOverAnother) {
  for (DWORD n = 1; n <= 3; ++n) ASSERT_NE(Store(a_, n, 0, Body(n, 100)), nullptr);
  platform::faults::ShortenNth(2, THDREC_SIZE + 30);
  EXPECT_FALSE(FlushTopicWrites());
  platform::faults::Reset();
  ASSERT_NE(Store(a_, 4, 0, Body(4, 100)), nullptr);
  ASSERT_TRUE(FlushTopicWrites());
  // 2 and 3 are still in memory; changing them writes nothing over 4.
  HMSG two = GETMSG(a_->lpFirstMsg, 2);
  HMSG three = GETMSG(a_->lpFirstMsg, 3);
  ASSERT_NE(two, nullptr);
  ASSERT_NE(three, nullptr);
  MARKMSGREAD(two, TRUE);
  MARKMSGREAD(three, TRUE);
  // Stored again, 3 gets a slot of its own.
  ASSERT_NE(Store(a_, 3, 0, Body(3, 120)), nullptr);
  Reload();
  ASSERT_TRUE(LoadTopicMsgs(a_, TRUE));
  EXPECT_EQ(Numbers(a_), "1 3 4");
  EXPECT_EQ(TextOf(a_, 4), Body(4, 100));
  EXPECT_EQ(TextOf(a_, 3), Body(3, 120));
  HMSG four = GETMSG(a_->lpFirstMsg, 4);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->rec.dwNumber, 4u);
}

TEST_F(HeldWritesTest, AFailedHeldWriteIsReportedByTheNextStoreOrSave) {
  const struct {
    const char* by;
    bool save;
    DWORD n;
  } cases[] = {{"a store into another topic", false, 10}, {"the save", true, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.by);
    Reload();
    ASSERT_NE(Store(a_, c.n, 0, "held\r\n"), nullptr);
    platform::faults::FailNth(platform::faults::Op::Write, 1);
    if (c.save) {
      EXPECT_FALSE(SaveDatabase());
      platform::faults::Reset();
      EXPECT_TRUE(SaveDatabase());
    } else {
      int result = -1;
      Store(b_, c.n, 0, "other\r\n", "T", "", &result);
      EXPECT_EQ(result, CM_WRITEERROR);
      platform::faults::Reset();
      Store(b_, c.n + 1, 0, "next\r\n", "T", "", &result);
      EXPECT_EQ(result, CM_OK);
    }
    // The message stays, without its text, in memory and on disk.
    Reload();
    EXPECT_EQ(TextOf(a_, c.n), "<none>");
    ExpectCountsExact();
  }
}

TEST_F(HeldWritesTest, AFullDiskFailsTheStoreThatMeetsItAndKeepsEveryEarlierText) {
  platform::faults::DiskFullAfter(60000);
  int result = CM_OK;
  DWORD n = 0;
  HMSG m = nullptr;
  while (result == CM_OK && n < 20) {
    ++n;
    m = Store(a_, n, 0, Body(n, 10000), "T", "", &result);
    ASSERT_NE(m, nullptr);
  }
  // Held bytes never exceed the free space: the failure comes no later than the
  // disk is full, and from the store itself.
  EXPECT_EQ(result, CM_WRITEERROR);
  EXPECT_LE(n, 6u);
  EXPECT_EQ(m->rec.dwTextLength, 0u);
  platform::faults::Reset();
  Reload();
  for (DWORD k = 1; k < n; ++k) EXPECT_EQ(TextOf(a_, k), Body(k, 10000)) << k;
  ExpectCountsExact();
}

}  // namespace
