// Power cuts at every mutating file operation of CREATEMSG, an attribute change and
// SaveDatabase: after each, the base loads with every message stored before the
// operation present and byte-identical, and with counts equal to a recount.
#include "base_fixture.h"
#include "tests/support/crash_points.h"

#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;

class CrashTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    ASSERT_TRUE(LoadDatabase());
    HCONF c = CREATECONFERENCE("Conf");
    HTOPIC t = CREATETOPIC(c, "Topic");
    HTOPIC u = CREATETOPIC(c, "Other");
    for (DWORD n = 1; n <= 6; ++n)
      Keep(t, n, n > 1 ? (n + 1) / 2 - (n == 2) : 0, "message " + std::to_string(n) + "\r\n");
    Keep(u, 1, 0, "other topic\r\n");
    MARKMSG(GETMSG(t->lpFirstMsg, 2), 1);
    ASSERT_TRUE(SaveDatabase());
    CloseThdFile();
    data_ = base_ + "/c/TIVOR/DATA";
    snapshot_ = base_ + "/snapshot";
    tivortest::CopyFolder(data_, snapshot_);
  }

  void Keep(HTOPIC t, DWORD n, DWORD c, const std::string& text) {
    ASSERT_NE(Store(t, n, c, text), nullptr);
    stored_.push_back({t->hConf->rec.szName, t->rec.szName, n, text});
  }

  // Back to the files of the snapshot, and a tree freshly loaded from them.
  void Restore() {
    Restart();
    tivortest::CopyFolder(snapshot_, data_);
    ASSERT_TRUE(LoadDatabase());
  }

  // Loads what is on disk after a crash and checks it.
  void Verify(int k, const std::vector<Stored>& extra) {
    Restart();  // the power is back
    ASSERT_TRUE(LoadDatabase()) << "crash point " << k;
    for (const auto& s : stored_) {
      HCONF c = OPENCONFERENCE(s.conf.c_str());
      ASSERT_NE(c, nullptr) << "crash point " << k;
      HTOPIC t = OPENTOPIC(c, s.topic.c_str());
      ASSERT_NE(t, nullptr) << "crash point " << k;
      ASSERT_TRUE(LoadTopicMsgs(t, TRUE)) << "crash point " << k;
      HMSG m = GETMSG(t->lpFirstMsg, s.number);
      ASSERT_NE(m, nullptr) << "crash point " << k << " message " << s.number;
      LPSTR text = GETMSGTEXT(m);
      ASSERT_NE(text, nullptr) << "crash point " << k;
      EXPECT_EQ(std::string(text), s.text) << "crash point " << k;
      FREEMSGTEXTBUFFER(text);
    }
    // Whatever the operation added is either absent or whole.
    for (const auto& s : extra) {
      HCONF c = OPENCONFERENCE(s.conf.c_str());
      HTOPIC t = c ? OPENTOPIC(c, s.topic.c_str()) : nullptr;
      if (!t || !LoadTopicMsgs(t, TRUE)) continue;
      HMSG m = t->lpFirstMsg ? GETMSG(t->lpFirstMsg, s.number) : nullptr;
      if (!m) continue;
      LPSTR text = GETMSGTEXT(m);
      ASSERT_NE(text, nullptr) << "crash point " << k;
      EXPECT_EQ(std::string(text), s.text) << "crash point " << k;
      FREEMSGTEXTBUFFER(text);
    }
    ExpectCountsExact();
  }

  // Runs op once to count its mutating file operations, then once per crash point.
  void EveryCrashPoint(const std::function<void()>& op, const std::vector<Stored>& extra = {}) {
    int n = 0;
    tivortest::EveryCrashPoint({"", [&] { Restore(); }, op, nullptr, [&](int k) { Verify(k, extra); }}, &n);
    crashPoints_ += n;
  }

  HTOPIC Topic(const char* name) { return OPENTOPIC(OPENCONFERENCE("Conf"), name); }

  std::vector<Stored> stored_;
  std::string data_, snapshot_;
  int crashPoints_ = 0;
};

TEST_F(CrashTest, CreateMsgAtEveryCrashPoint) {
  std::string text(3000, 'n');
  EveryCrashPoint(
      [&] {
        HTOPIC t = Topic("Topic");
        Store(t, 7, 3, text);
        Store(t, 0xFFFFFFFF, 0, "appended\r\n");
        SaveDatabase();
      },
      {{"Conf", "Topic", 7, text}, {"Conf", "Topic", 8, "appended\r\n"}});
  EXPECT_GT(crashPoints_, 3);
}

// Held texts and slots of two topics in turn, and a text too long to be held.
TEST_F(CrashTest, CreateMsgsAcrossTopicsAtEveryCrashPoint) {
  const std::string big(150000, 'b');
  EveryCrashPoint(
      [&] {
        Store(Topic("Topic"), 7, 3, "seven\r\n");
        Store(Topic("Other"), 2, 1, "other two\r\n");
        Store(Topic("Topic"), 8, 0, big);
        Store(Topic("Topic"), 9, 8, "nine\r\n");
        Store(Topic("Other"), 3, 0, "other three\r\n");
        SaveDatabase();
      },
      {{"Conf", "Topic", 7, "seven\r\n"},
       {"Conf", "Other", 2, "other two\r\n"},
       {"Conf", "Topic", 8, big},
       {"Conf", "Topic", 9, "nine\r\n"},
       {"Conf", "Other", 3, "other three\r\n"}});
}

TEST_F(CrashTest, CreateMsgIntoANewTopicAtEveryCrashPoint) {
  EveryCrashPoint(
      [&] {
        HCONF c = CREATECONFERENCE("New");
        HTOPIC t = CREATETOPIC(c, "Fresh");
        if (t) Store(t, 1, 0, "fresh\r\n");
        SaveDatabase();
      },
      {{"New", "Fresh", 1, "fresh\r\n"}});
}

TEST_F(CrashTest, AttributeChangeAtEveryCrashPoint) {
  EveryCrashPoint([&] {
    HTOPIC t = Topic("Topic");
    ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
    MARKMSGDELETE(GETMSG(t->lpFirstMsg, 2), 1);
    MARKMSGPRIORITY(GETMSG(t->lpFirstMsg, 1), 1);
    MARKMSGREAD(GETMSG(t->lpFirstMsg, 5), 1);
    SaveDatabase();
  });
}

TEST_F(CrashTest, SaveDatabaseAtEveryCrashPoint) {
  EveryCrashPoint([&] {
    HCONF c = CREATECONFERENCE("Zeta");
    CREATETOPIC(c, "z");
    Topic("Other")->rec.po.wMaxDays = 99;
    fDatabaseDirty = TRUE;
    SaveDatabase();
  });
}

TEST_F(CrashTest, FullDiskFailsTheSaveKeepsTheOldIndexAndRetrySucceeds) {
  Restore();
  std::string dat = Slurp(Data("DATABASE.DAT"));
  CREATECONFERENCE("Zeta");
  for (size_t room : {size_t(0), size_t(10), size_t(300)}) {
    platform::faults::Reset();
    platform::faults::DiskFullAfter(room);
    EXPECT_FALSE(SaveDatabase()) << room;
    EXPECT_TRUE(fDatabaseDirty);
    platform::faults::Reset();
    EXPECT_EQ(Slurp(Data("DATABASE.DAT")), dat) << room;
  }
  EXPECT_TRUE(SaveDatabase());
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  EXPECT_NE(OPENCONFERENCE("Zeta"), nullptr);
  EXPECT_NE(OPENCONFERENCE("Conf"), nullptr);
}

TEST_F(CrashTest, FullDiskKeepsTheMessageWithoutItsText) {
  Restore();
  HTOPIC t = Topic("Topic");
  platform::faults::DiskFullAfter(100);
  int result = -1;
  HMSG m = Store(t, 9, 0, std::string(5000, 'f'), "T", "", &result);
  EXPECT_EQ(result, CM_WRITEERROR);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->rec.dwTextLength, 0u);
  platform::faults::Reset();
  EXPECT_EQ(GETMSGTEXT(m), nullptr);
  // The next message's text lands whole after the junk.
  HMSG n = Store(t, 10, 0, "whole\r\n");
  LPSTR s = GETMSGTEXT(n);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "whole\r\n");
  FREEMSGTEXTBUFFER(s);
}

}  // namespace
