// Power cuts at every mutating file operation of the out-basket's changes: after
// each, the next start finds the old or the new set of objects, each with its own
// text, and no leftover work file.
#include <functional>

#include "tests/support/crash_points.h"
#include "ob_fixture.h"

namespace {

namespace fs = std::filesystem;

class OutBasketCrashTest : public OutBasketTest {
 protected:
  void SetUp() override {
    OutBasketTest::SetUp();
    COMMENTOBJ c1 = Comment(1), c2 = Comment(2);
    MAILOBJ m = Mail("bob");
    DOWNLOADOBJ d = Download("a.zip");
    ASSERT_NE(PUTOBJECT(0, &c1, "first comment\r\n"), nullptr);
    ASSERT_NE(PUTOBJECT(0, &m, "a mail to bob\r\n"), nullptr);
    ASSERT_NE(PUTOBJECT(0, &d, nullptr), nullptr);
    ASSERT_NE(PUTOBJECT(0, &c2, "second comment\r\n"), nullptr);
  }

  void Snapshot() {
    data_ = base_ + "/c/TIVOR/DATA";
    snapshot_ = base_ + "/snapshot";
    tivortest::CopyFolder(data_, snapshot_);
  }

  // The files of the snapshot, and the out-basket loaded from them.
  void Restore() {
    platform::faults::Reset();
    tivortest::CopyFolder(snapshot_, data_);
    Reload();
  }

  // Runs op at every crash point; the sets of objects it may leave are the one
  // before it and the one after it.
  void RunAtEveryCrashPoint(const char* what, const std::function<void()>& op) {
    Snapshot();
    Restore();
    auto before = Items();
    decltype(before) after;
    int n = 0;
    tivortest::CrashPoints run{what, [&] { Restore(); }, op,
                               [&] {
                                 n = platform::faults::MutatingOps();
                                 after = Items();
                               },
                               [&](int k) {
                                 platform::faults::Reset();  // the power is back
                                 Reload();
                                 auto now = Items();
                                 EXPECT_TRUE(now == before || now == after)
                                     << what << ": crash point " << k << " of " << n << " left " << now.size()
                                     << " objects";
                                 EXPECT_FALSE(Exists(Data(OUTBASKET_NEW))) << what << " " << k;
                                 EXPECT_FALSE(Exists(Data(OUTBASKET_TMP))) << what << " " << k;
                               }};
    run.expectCrash = false;
    tivortest::EveryCrashPoint(run);
  }

  std::string data_, snapshot_;
};

TEST_F(OutBasketCrashTest, PutNewObject) {
  RunAtEveryCrashPoint("PUTOBJECT", [] {
    SAYOBJ s;
    BuildSayObject(&s, "vab", "chat", "New");
    PUTOBJECT(0, &s, "a new message\r\n");
  });
}

TEST_F(OutBasketCrashTest, ReplaceObject) {
  RunAtEveryCrashPoint("PUTOBJECT replace", [] {
    MAILOBJ m;
    BuildMailObject(&m, "bob", "", "Edited", "", 0);
    PUTOBJECT(GETOUTBASKETOBJECT(GETOUTBASKETOBJECT(0)), &m, "an edited mail\r\n");
  });
}

TEST_F(OutBasketCrashTest, RemoveObject) {
  RunAtEveryCrashPoint("REMOVEOBJECT", [] { REMOVEOBJECT(GETOUTBASKETOBJECT(GETOUTBASKETOBJECT(0))); });
}

TEST_F(OutBasketCrashTest, RemoveTheLastObject) {
  // The last removal deletes both files.
  while (GETOBJECTCOUNT() > 1) ASSERT_TRUE(REMOVEOBJECT(GETOUTBASKETOBJECT(0)));
  ASSERT_NE(Text(GETOUTBASKETOBJECT(0)), "<none>");
  RunAtEveryCrashPoint("REMOVEOBJECT of the last", [] { REMOVEOBJECT(GETOUTBASKETOBJECT(0)); });
}

TEST_F(OutBasketCrashTest, SuccessRemoval) {
  RunAtEveryCrashPoint("RemoveSucceededObjects", [] {
    BeginScriptGeneration();
    for (HOBJECT h = GETOUTBASKETOBJECT(0); h; h = GETOUTBASKETOBJECT(h)) MarkObjectCarried(h);
    RemoveSucceededObjects(SG_BATCH);
  });
}

TEST_F(OutBasketCrashTest, StartUpCompaction) {
  // Leave texts to reclaim: an edited comment and a removed mail.
  COMMENTOBJ c1 = Comment(1);
  ASSERT_NE(PUTOBJECT(GETOUTBASKETOBJECT(0), &c1, "first comment, edited\r\n"), nullptr);
  ASSERT_TRUE(REMOVEOBJECT(GETOUTBASKETOBJECT(GETOUTBASKETOBJECT(0))));
  std::string txt = Slurp(Data(OUTBASKET_TXT));
  Snapshot();
  // Restore() loads, and the load compacts: crash inside that load instead.
  auto load = [] {
    FreeOutBasket();
    LoadOutBasket();
  };
  platform::faults::Reset();
  load();
  int n = platform::faults::MutatingOps();
  ASSERT_GT(n, 3);
  auto want = Items();
  ASSERT_EQ(want.size(), 3u);
  EXPECT_LT(Slurp(Data(OUTBASKET_TXT)).size(), txt.size());
  for (int k = 1; k <= n; ++k) {
    FreeOutBasket();
    tivortest::CopyFolder(snapshot_, data_);
    platform::faults::Reset();
    platform::faults::CrashAt(k);
    load();
    platform::faults::Reset();
    Reload();
    EXPECT_EQ(Items(), want) << "crash point " << k << " of " << n;
    EXPECT_FALSE(Exists(Data(OUTBASKET_TMP))) << k;
  }
}

}  // namespace
