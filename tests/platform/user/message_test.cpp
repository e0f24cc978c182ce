// The queue: order, filters, WM_QUIT, the poll loop under GetMessage, timers on
// the virtual clock, and hooks.
#include <poll.h>
#include <unistd.h>

#include "platform/core/clock.h"
#include "platform/core/loop.h"
#include "user_fixture.h"

using testkit::Expect;
using testkit::MessageSpy;
using namespace usertest;

namespace {

// Checks how messages are queued, filtered, waited for and hooked. Most tests call Quiet first,
// then post or send, and take messages with PeekMessage or GetMessage to see what comes out and in
// what order. Handlers replaces the window's answer to a message, and static variables carry
// results out of the handlers and hooks. Time is the virtual clock, so timers fire when a test
// advances it or when a wait has nothing else to wait for.
class MessageTest : public UserTest {
 protected:
  // Drains paint and activation traffic so that only what the test posts remains.
  HWND Quiet() {
    HWND h = Top();
    testkit::Pump();
    return h;
  }
};

TEST_F(MessageTest, PostedMessagesComeInOrderAndFiltersSkipWithoutLosing) {
  HWND a = Quiet();
  HWND c = Child(a, 1, 0, 0, 5, 5);
  HWND b = Top("b");
  testkit::Pump();
  PostMessage(a, WM_USER + 1, 1, 0);
  PostMessage(b, WM_USER + 2, 2, 0);
  PostMessage(c, WM_USER + 3, 3, 0);
  PostMessage(a, WM_USER + 4, 4, 0);
  MSG m;
  // A window filter takes that window and its children only.
  ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  // The message for b is next in the queue, but the filter on a skips it and takes the one for a's
  // child c. It is not lost: the unfiltered call below finds it ahead of WM_USER + 4.
  ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 3);
  // A range filter.
  ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 4, WM_USER + 4, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 4);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD));
  EXPECT_EQ(m.message, WM_USER + 4);
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  HWND a = Quiet();
  // The quit request is made before the post, yet is delivered after it: WM_QUIT is handed out
  // once no posted message is left. GetMessage answers FALSE for it, and the exit code 3 arrives
  // in wParam.
  PostQuitMessage(3);
  PostMessage(a, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3);
  // It is taken once.
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, SendMessageCallsTheProcedureAtOnceAndPacksCommandTheWin16Way) {
  static WPARAM id;
  static HWND ctl;
  static WORD code;
  Handlers()[WM_COMMAND] = [](HWND, UINT, WPARAM w, LPARAM l, bool*) {
    id = w;
    // In the Win16 packing wParam is the command id alone. The low word of lParam is the control's
    // window and the high word its notification code.
    ctl = HWND(LOWORD(l));
    code = HIWORD(l);
    return LRESULT(0x12345678);
  };
  HWND top = Quiet();
  HWND c = Child(top, 1000, 0, 0, 5, 5);
  // The value is wider than 16 bits to show that the whole result comes back to the sender.
  EXPECT_EQ(SendMessage(top, WM_COMMAND, 1000, MAKELPARAM(c, 0x0300)), 0x12345678);
  EXPECT_EQ(id, 1000);
  EXPECT_EQ(ctl, c);
  EXPECT_EQ(code, 0x0300);
  // A posted command carries the same packing through the queue.
  PostMessage(top, WM_COMMAND, 7, MAKELPARAM(c, 2));
  testkit::Pump();
  EXPECT_EQ(id, 7);
  EXPECT_EQ(code, 2);
}

TEST_F(MessageTest, PostMessageFromAPollCallbackWakesGetMessage) {
  HWND top = Quiet();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The byte is in the pipe before GetMessage is called with an empty queue. GetMessage then
  // polls, the callback posts, and the wait ends with that message. Reading the byte also stops
  // the descriptor from staying ready.
  int watch = platform::loop::Watch(fds[0], POLLIN, [top](int fd, short) {
    char c;
    if (read(fd, &c, 1) == 1) PostMessage(top, WM_COMMNOTIFY, 1, MAKELPARAM(1, 0));
  });
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, WM_COMMNOTIFY);
  EXPECT_EQ(m.hwnd, top);
  // The watch ends before the descriptors are closed, so the loop is not left polling a closed
  // one.
  platform::loop::Unwatch(watch);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(MessageTest, TimersFireOnTheVirtualClockOnly) {
  HWND top = Quiet();
  static int fired, cbFired;
  static UINT lastId;
  fired = cbFired = 0;
  Handlers()[WM_TIMER] = [](HWND, UINT, WPARAM w, LPARAM, bool*) {
    ++fired;
    lastId = w;
    return LRESULT(0);
  };
  ASSERT_EQ(SetTimer(top, 5, 100, nullptr), 5);
  // 99 of the 100 ms have passed, so the timer is still silent; the next single millisecond makes
  // it due.
  testkit::Advance(99);
  EXPECT_EQ(fired, 0);
  testkit::Advance(1);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(lastId, 5u);
  // A late timer fires once, not once per missed period.
  testkit::Advance(1000);
  EXPECT_EQ(fired, 2);
  // Resetting the same id restarts it.
  SetTimer(top, 5, 300, nullptr);
  // 200 ms would have been enough for the old period of 100 but is short of the new 300, so the
  // count stays at 2.
  testkit::Advance(200);
  EXPECT_EQ(fired, 2);
  EXPECT_TRUE(KillTimer(top, 5));
  testkit::Advance(1000);
  EXPECT_EQ(fired, 2);
  EXPECT_FALSE(KillTimer(top, 5));

  // Without a window the id passed in does not count, so the returned one is needed to kill the
  // timer. The tick goes to the callback and leaves the window handler's count alone.
  UINT id = SetTimer(0, 0, 50, [](HWND, UINT msg, UINT, DWORD) {
    EXPECT_EQ(msg, WM_TIMER);
    ++cbFired;
  });
  ASSERT_NE(id, 0u);
  testkit::Advance(50);
  EXPECT_EQ(cbFired, 1);
  KillTimer(0, id);
  // A posted WM_TIMER naming a procedure that is no timer is not called.
  PostMessage(top, WM_TIMER, 99, LPARAM(0x1234));
  testkit::Pump();
  EXPECT_EQ(fired, 2);
}

TEST_F(MessageTest, WaitingWithOnlyATimerMovesVirtualTimeInsteadOfSleeping) {
  HWND top = Quiet();
  uint32_t start = platform::clock::Ticks();
  SetTimer(top, 1, 60000, nullptr);
  MSG m;
  // Nothing else is due, so the wait moves the clock straight to the timer's time, exactly 60000
  // ms on.
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(platform::clock::Ticks() - start, 60000u);
}

TEST_F(MessageTest, GetMessageHookSeesAndMayChangeEveryTakenMessage) {
  HWND top = Quiet();
  static HHOOK hook;
  static int seen;
  seen = 0;
  hook = SetWindowsHookEx(
      WH_GETMESSAGE,
      [](int code, WPARAM w, LPARAM l) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(l);
        if (m->message == WM_USER) {
          ++seen;
          // The hook gets a pointer to the message about to be handed over, so the caller reads 99
          // instead of the 1 that was posted.
          m->wParam = 99;
        }
        return CallNextHookEx(hook, code, w, l);
      },
      0, 0);
  PostMessage(top, WM_USER, 1, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 99);
  EXPECT_EQ(seen, 1);
  UnhookWindowsHookEx(hook);
}

TEST_F(MessageTest, MsgFilterHooksRunInChainOrderAndCanConsume) {
  static std::vector<int> order;
  static HHOOK first, second;
  order.clear();
  first = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM w, LPARAM l) -> LRESULT {
        order.push_back(1);
        return CallNextHookEx(first, code, w, l);
      },
      0, 0);
  // The hook installed last is called first. It consumes WM_KEYDOWN by returning 1, which leaves
  // the order at {2}; WM_CHAR is passed on and gives {2, 1}.
  second = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM w, LPARAM l) -> LRESULT {
        order.push_back(2);
        if (code == MSGF_DIALOGBOX && reinterpret_cast<MSG*>(l)->message == WM_KEYDOWN) return 1;
        return CallNextHookEx(second, code, w, l);
      },
      0, 0);
  MSG m{};
  m.message = WM_KEYDOWN;
  EXPECT_TRUE(CallMsgFilter(&m, MSGF_DIALOGBOX));
  EXPECT_EQ(order, (std::vector<int>{2}));
  order.clear();
  m.message = WM_CHAR;
  EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_FALSE(CallMsgFilter(nullptr, MSGF_DIALOGBOX));
  // A hook that unhooks itself while it runs is safe.
  static HHOOK self;
  self = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM w, LPARAM l) -> LRESULT {
        UnhookWindowsHookEx(self);
        return CallNextHookEx(self, code, w, l);
      },
      0, 0);
  order.clear();
  EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
  // The second call shows that the self-removing hook has gone while the two older ones still run
  // in their order.
  order.clear();
  CallMsgFilter(&m, MSGF_DIALOGBOX);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  UnhookWindowsHookEx(first);
  UnhookWindowsHookEx(second);
  EXPECT_EQ(SetWindowsHookEx(99, nullptr, 0, 0), 0);
}

TEST_F(MessageTest, WaitMessageReturnsWhenSomethingWaitsAndLeavesIt) {
  HWND top = Quiet();
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)), 0);
  PostMessage(top, WM_USER, 0, 0);
  WaitMessage();
  // The high word of the status tells what is waiting now. The bit is still set after WaitMessage
  // because waiting takes nothing from the queue.
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_POSTMESSAGE)), QS_POSTMESSAGE);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);
  // A timer on the virtual clock ends the wait without real time passing.
  SetTimer(top, 1, 5000, nullptr);
  WaitMessage();
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  testkit::KeyDown('Q');
  EXPECT_TRUE(GetInputState());
}

TEST_F(MessageTest, RegisteredMessagesAreStableByName) {
  UINT a = RegisterWindowMessage("commdlg_help");
  EXPECT_GE(a, 0xC000u);
  // Names are compared without regard to case, and an empty or null name gives 0.
  EXPECT_EQ(RegisterWindowMessage("COMMDLG_HELP"), a);
  EXPECT_NE(RegisterWindowMessage("other"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(MessageTest, MessageTimeAndPositionFollowTheMessageTaken) {
  HWND top = Quiet();
  platform::clock::Advance(1234);
  PostMessage(top, WM_USER, 0, 0);
  uint32_t when = platform::clock::Ticks();
  // The clock moves on between posting and taking, so a time stamped on removal would be 10 ms too
  // late.
  platform::clock::Advance(10);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(DWORD(GetMessageTime()), when);
  EXPECT_EQ(m.time, when);
}

}  // namespace
