// The message window inside a headless TIVOR: Global > Next Unread opens it and the
// keyboard reads on from there.
#include <gtest/gtest.h>

#include <string>

#include "res/msgwnd.h"
#include "tests/shell/frame/shell_fixture.h"
#include "views/msgwnd.h"

namespace {

class TivorMsgWnd : public shelltest::ShellTest {};

HMSG Add(HTOPIC t, DWORD n, DWORD c) {
  HMSG m = nullptr;
  DATEREC d{1994, 3, 5, 0};
  TIMEREC tm{9, 7, 0, 0};
  std::string text = "message " + std::to_string(n);
  CREATEMSG(t, &m, n, c, "Title", "ann", "", &d, &tm, text.data(), (DWORD)text.size());
  return m;
}

std::string Current() {
  CURMSG cur{};
  if (!GETCURRENTMSG(&cur)) return "none";
  return std::string(GETTOPICNAME(cur.hTopic)) + "/" + (cur.hMsg ? std::to_string(cur.hMsg->rec.dwNumber) : "-");
}

TEST_F(TivorMsgWnd, NextUnreadOpensTheWindowAndEnterReadsOn) {
  ASSERT_TRUE(Start());
  shelltest::Boxes().clear();  // what the start itself said
  HCONF c = CREATECONFERENCE("chat");
  HTOPIC a = CREATETOPIC(c, "apples"), b = CREATETOPIC(c, "pears");
  LOCKTOPIC(a);
  LOCKTOPIC(b);
  Add(a, 1, 0);
  Add(a, 2, 1);
  Add(b, 7, 0);
  UNLOCKTOPIC(a);
  UNLOCKTOPIC(b);
  EXPECT_EQ(Current(), "none");
  SendMessage(hwndFrame, WM_COMMAND, 2040, 0);  // Global > Next Unread
  testkit::Pump();
  ASSERT_NE(hwndLastMsgWnd, 0);
  char cls[32];
  GetClassName(hwndLastMsgWnd, cls, sizeof cls);
  EXPECT_STREQ(cls, "tvx_mdiclient");
  EXPECT_EQ(Current(), "apples/1");
  EXPECT_EQ(hwndActiveChild, hwndLastMsgWnd);
  struct Step {
    UINT vk;
    const char* where;
  } steps[] = {{VK_RETURN, "apples/2"}, {VK_RETURN, "pears/7"}, {VK_BACK, "apples/2"}, {VK_RETURN, "pears/7"}};
  for (const Step& s : steps) {
    testkit::Key(s.vk);
    testkit::Pump();
    EXPECT_EQ(Current(), s.where) << "after key " << s.vk;
  }
  // The frame's own Next Unread goes to the window while it is active.
  SendMessage(hwndFrame, WM_COMMAND, 2040, 0);
  testkit::Pump();
  EXPECT_EQ(Current(), "pears/7");
  EXPECT_EQ(shelltest::CountBoxesWith("No more unread messages"), 1);
  EXPECT_EQ(shelltest::CountBoxesWith("not built yet"), 0);
  for (HTOPIC t : {a, b})
    for (HMSG m = GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL); m; m = GETNEXTMSG(t, m, MO_CHRONOLOGICAL))
      EXPECT_TRUE(ISREAD(m)) << m->rec.dwNumber;
}

}  // namespace
