// The windows hear of every removal before it happens, and of purges and repairs.
#include "maint_fixture.h"
#include "platform/testkit/user_kit.h"

namespace {

// Checks which window messages the message base sends out on removals, purges and repairs. SetUp
// builds a frame, a window in the role of the MDI client and a child inside it; ChildProc notes
// the application messages the child receives in the static heard list, while a MessageSpy watches
// the frame where a test needs that. Tests clear the list right before the call they examine, then
// compare the message, its parameters and whether the message handle was still linked.
class MaintNotifyTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    // The session comes first because the classes and windows below are registered and created
    // within it.
    session_ = std::make_unique<testkit::UserSession>();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "tvx_frame";
    ASSERT_NE(RegisterClass(&wc), 0);
    WNDCLASS cc{};
    cc.lpfnWndProc = &MaintNotifyTest::ChildProc;
    cc.lpszClassName = "tvx_child";
    ASSERT_NE(RegisterClass(&cc), 0);
    hwndFrame = CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 1, nullptr);
    hwndMDIClient = CreateWindow("tvx_frame", "", WS_CHILD, 0, 0, 300, 200, hwndFrame, 0, 1, nullptr);
    child_ = CreateWindow("tvx_child", "", WS_CHILD, 0, 0, 100, 100, hwndMDIClient, 0, 1, nullptr);
    ASSERT_NE(child_, 0);
    heard.clear();
    ASSERT_TRUE(LoadDatabase());
  }
  void TearDown() override {
    // The global handles are zeroed before the session ends, so the base teardown finds no window
    // handles left over from it.
    hwndFrame = hwndMDIClient = 0;
    session_.reset();
    MaintTest::TearDown();
  }
  struct Heard {
    UINT msg;
    WPARAM w;
    LPARAM l;
    bool stillLinked;  // WM_MSGDELETED: the message was still in its topic
  };
  static inline std::vector<Heard> heard;
  static LRESULT CALLBACK ChildProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Messages below WM_USER, such as those of window creation, would only clutter the list. The
    // link test runs while the notification is being handled, since the handle may be freed once
    // the sender continues.
    if (m >= WM_USER) {
      bool linked = false;
      if (m == WM_MSGDELETED) {
        HMSG msg = (HMSG)l;
        linked = GETMSG(msg->hTopic->lpFirstMsg, msg->rec.dwNumber) == msg;
      }
      heard.push_back({m, w, l, linked});
    }
    return DefWindowProc(h, m, w, l);
  }
  std::vector<UINT> Messages() const {
    std::vector<UINT> v;
    for (auto& x : heard) v.push_back(x.msg);
    return v;
  }
  std::unique_ptr<testkit::UserSession> session_;
  HWND child_ = 0;
};

// The wParam of WM_MSGDELETED tells the two sources apart: 1 for a direct delete, 0 for a purge.
// After the calls m, u and c are compared as plain addresses and no longer dereferenced.
TEST_F(MaintNotifyTest, RemovalsAreAnnouncedBeforeTheHandlesGo) {
  HCONF c = CREATECONFERENCE("Conf");
  HTOPIC t = CREATETOPIC(c, "t");
  HTOPIC u = CREATETOPIC(c, "u");
  Store(t, 1, 0, "a");
  Store(t, 2, 0, "b");
  HMSG m = GETMSG(t->lpFirstMsg, 2);
  heard.clear();
  DELETEMSG(m);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].msg, WM_MSGDELETED);
  EXPECT_EQ(heard[0].w, 1u);
  EXPECT_EQ(heard[0].l, (LPARAM)m);
  EXPECT_TRUE(heard[0].stillLinked);

  // A purge removes with wParam 0, then every message window reloads.
  MARKMSGDELETE(GETMSG(t->lpFirstMsg, 1), 1);
  t->rec.po = PURGEOPTIONS{PO_DELETEDONLY, 0, 0};
  heard.clear();
  testkit::MessageSpy spy;
  spy.Watch(hwndFrame);
  PurgeWithProgress(0, t, nullptr);
  // Pumping delivers posted messages before the lists are compared.
  testkit::Pump();
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MSGDELETED, WM_SETVIEWMODE}));
  EXPECT_EQ(heard[0].w, 0u);
  EXPECT_TRUE(heard[0].stillLinked);
  EXPECT_TRUE(spy.Saw(hwndFrame, WM_UPDATEUNREAD));

  heard.clear();
  // Topic t still exists here, so only u is announced. Deleting t afterwards empties the
  // conference, and the first message is then WM_CONFDELETED.
  DELETETOPIC(u);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard[0].msg, WM_TOPICDELETED);
  EXPECT_EQ(heard[0].l, (LPARAM)u);
  heard.clear();
  DELETETOPIC(t);  // the last topic takes its conference
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard[0].msg, WM_CONFDELETED);
  EXPECT_EQ(heard[0].w, 0u);
  EXPECT_EQ(heard[0].l, (LPARAM)c);
}

TEST_F(MaintNotifyTest, FixedUnreadCountIsSentToTheFrame) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("Conf"), "t");
  Store(t, 1, 0, "a");
  ASSERT_TRUE(SaveDatabase());
  ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
  // The wrong count is set after loading, so that only the check can correct it. One message is
  // stored, so 7 cannot be right, and the check returns 1 for the one problem.
  t->rec.dwUnread = 7;
  testkit::MessageSpy spy;
  spy.Watch(hwndFrame);
  REPAIROPTIONS o{TRUE, FALSE, FALSE, FALSE};
  EXPECT_EQ(RunDatabaseCheck(&o, nullptr, 0), 1u);
  // With the topic when its count is fixed, then once more when the check ends.
  std::string diff = spy.CompareOnly({{hwndFrame, WM_UPDATEUNREAD, 0, (LPARAM)t}, {hwndFrame, WM_UPDATEUNREAD, 0, 0}});
  EXPECT_EQ(diff, "") << diff;
}

}  // namespace
