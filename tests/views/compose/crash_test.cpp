// Queuing a composed message cut by a power failure at every file operation: the
// out-basket holds the object with its whole text or nothing, and a window that
// closed always left its object behind.
#include "compose_fixture.h"
#include "platform/dos/faults.h"
#include "tests/support/crash_points.h"

namespace {

TEST_F(ComposeTest, QueuingSurvivesACrashAtEveryPoint) {
  const std::string text = "A composed message of some length.\r\n" + std::string(3000, 'x') + "\r\nThe end.";
  MAILOBJ want;
  BuildMailObject(&want, "bob", "cy", "Crash", "", 0);
  // One object queued before, which must survive every run as it was.
  SAYOBJ earlier;
  BuildSayObject(&earlier, "chat", "apples", "Earlier");
  ASSERT_NE(PUTOBJECT(0, &earlier, "queued before"), nullptr);
  SaveOutBasket();
  const std::string data = Host(std::string(szDataDir)), saved = base_ + "/saved_data";
  tivortest::CopyFolder(data, saved);
  HWND w = 0;
  tivortest::CrashPoints run;
  run.what = "queue a mail";
  run.restore = [&] {
    if (w && IsWindow(w)) SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(w), 0);
    platform::faults::Reset();
    FreeOutBasket();
    tivortest::CopyFolder(saved, data);
    ASSERT_TRUE(LoadOutBasket());
    OpenMailWindow(0, &want, 0, nullptr);
    w = Window("tvx_mailwnd");
    ASSERT_NE(w, 0);
    Set(w, IDC_CW_EDITOR, text);
  };
  run.op = [&] { Press(w, IDOK); };
  run.check = [&](int k) {
    bool closed = !IsWindow(w);
    if (!closed) {
      EXPECT_EQ(Text(w, IDC_CW_EDITOR), text) << "the window keeps the text at " << k;
    }
    platform::faults::Reset();
    FreeOutBasket();
    ASSERT_TRUE(LoadOutBasket()) << k;
    auto objs = Objects();
    ASSERT_GE(objs.size(), 1u) << k;
    ASSERT_LE(objs.size(), 2u) << k;
    ExpectRecord(objs[0], &earlier, sizeof earlier);
    EXPECT_EQ(ObjectText(objs[0]), "queued before") << k;
    if (objs.size() == 2) {
      ExpectRecord(objs[1], &want, sizeof want);
      EXPECT_EQ(ObjectText(objs[1]), text) << "a queued object has its whole text at " << k;
    } else {
      EXPECT_FALSE(closed) << "the window closed but nothing was queued at " << k;
    }
  };
  int points = 0;
  tivortest::EveryCrashPoint(run, &points);
  EXPECT_GT(points, 1);
}

}  // namespace
