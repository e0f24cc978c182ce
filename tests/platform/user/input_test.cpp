// Mouse and keyboard: routing, activation by click, double clicks, capture,
// ClipCursor, key messages and their bits, characters, and the move loop.
#include "platform/core/clock.h"
#include "user_fixture.h"

using testkit::Expect;
using testkit::MessageSpy;
using namespace usertest;

namespace {

// Sends simulated mouse and keyboard input through testkit and checks which window receives which
// message. Input is queued by the testkit calls and delivered when testkit::Pump runs, so a test
// can check state before and after delivery. A MessageSpy made after the set-up has been pumped
// records just the messages under test. The fixture holds two overlapping windows for the tests
// that call TwoWindows, and ClientPoint turns client coordinates into the screen coordinates that
// the mouse calls take.
class InputTest : public UserTest {
 protected:
  // Two overlapping top-level windows, b above a; the session pumped quiet.
  void TwoWindows() {
    a = Top("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    // The windows share the area from (200, 100) to (300, 200). b is made last, so it is the one
    // above and the active one.
    b = Top("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 100, 300, 200);
    testkit::Pump();
  }
  static POINT ClientPoint(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
  }
  HWND a = 0, b = 0;
};

TEST_F(InputTest, ClickOnInactiveWindowActivatesItThenDeliversTheClick) {
  TwoWindows();
  ASSERT_EQ(GetActiveWindow(), b);
  POINT p = ClientPoint(a, 10, 20);
  // The move is pumped before the spy exists, so a WM_SETCURSOR it causes cannot be mistaken for
  // the one that belongs to the click.
  testkit::MoveMouse(p.x, p.y);
  testkit::Pump();
  MessageSpy spy;
  // The spy has to be asked for WM_SETCURSOR: the next test neither keeps nor ignores it, and its
  // expected list has none.
  spy.Keep(WM_SETCURSOR);
  spy.Ignore(WM_NCPAINT);
  spy.Ignore(WM_ERASEBKGND);
  spy.Ignore(WM_PAINT);
  spy.Ignore(WM_MOUSEMOVE);
  testkit::ButtonDown(p.x, p.y);
  testkit::Pump();
  // Compare gives an empty string on a match. The order is the point here: a is asked and raised,
  // b is deactivated before a is activated, focus follows, and the click itself comes last.
  // WM_ACTIVATE uses the Win16 packing, with the other window in the low word of lParam and the
  // minimised flag, here 0, in the high word.
  EXPECT_EQ(spy.Compare({
                {a, WM_MOUSEACTIVATE, a, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
                {a, WM_WINDOWPOSCHANGING},
                {a, WM_WINDOWPOSCHANGED},
                {b, WM_NCACTIVATE, FALSE},
                {b, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(a, 0)},
                {a, WM_NCACTIVATE, TRUE},
                {a, WM_ACTIVATE, WA_CLICKACTIVE, MAKELPARAM(b, 0)},
                {b, WM_KILLFOCUS, a},
                {a, WM_SETFOCUS, b},
                {a, WM_SETCURSOR, a, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
                {a, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)},
            }),
            "");
  EXPECT_EQ(GetActiveWindow(), a);
  testkit::ButtonUp(p.x, p.y);
  testkit::Pump();
  EXPECT_EQ(spy.Records().back().msg, WM_LBUTTONUP);
  // wParam lists the buttons still held. The left one has just gone up, so nothing remains.
  EXPECT_EQ(spy.Records().back().wParam, 0);
}

TEST_F(InputTest, ClickOnAChildOfTheActiveWindowAsksThroughTheParentChain) {
  HWND top = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND c = Child(top, 1, 10, 10, 50, 50);
  testkit::Pump();
  POINT p = ClientPoint(c, 5, 5);
  testkit::MoveMouse(p.x, p.y);
  testkit::Pump();
  MessageSpy spy;
  spy.Ignore(WM_MOUSEMOVE);
  testkit::ButtonDown(p.x, p.y);
  testkit::Pump();
  // The child's default handling passes WM_MOUSEACTIVATE on to its parent, and wParam names the
  // top-level window both times. WM_PARENTNOTIFY carries the point in the parent's client
  // coordinates: the child sits at (10, 10) and is hit at (5, 5), which gives (15, 15). No
  // activation messages follow, because top is already active.
  EXPECT_EQ(spy.Compare({
                {c, WM_MOUSEACTIVATE, top, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
                {top, WM_MOUSEACTIVATE, top, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
                {top, WM_PARENTNOTIFY, WM_LBUTTONDOWN, MAKELPARAM(15, 15)},
                {c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)},
            }),
            "");
  EXPECT_EQ(GetActiveWindow(), top);
  // A child brought to the top (as an MDI child is) hears WM_CHILDACTIVATE; a plain move does not.
  spy.Clear();
  // Both calls are made before the count is read, so a count of 1 shows that one of them sent the
  // message and the other did not.
  BringWindowToTop(c);
  MoveWindow(c, 12, 10, 50, 50, TRUE);
  EXPECT_EQ(spy.Count(c, WM_CHILDACTIVATE), 1);
}

TEST_F(InputTest, DoubleClicksOnlyForClassesWithDblClksAndOnlyCloseInTimeAndSpace) {
  HWND top = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HWND dbl = Child(top, 1, 0, 0, 100, 100, WS_CHILD | WS_VISIBLE, "TestWnd");
  HWND plain = Child(top, 2, 200, 0, 100, 100, WS_CHILD | WS_VISIBLE, "PlainWnd");
  testkit::Pump();
  struct Case {
    const char* what;
    HWND hwnd;
    uint32_t gapMs;
    int dx;
    UINT second;
  };
  // Each later case changes one condition of the first: the class, the gap in milliseconds or the
  // horizontal distance in pixels. The last field is the message the second click should bring.
  const Case cases[] = {
      {"CS_DBLCLKS, quick, same place", dbl, 100, 0, WM_LBUTTONDBLCLK},
      {"no CS_DBLCLKS", plain, 100, 0, WM_LBUTTONDOWN},
      {"too slow", dbl, 501, 0, WM_LBUTTONDOWN},
      {"too far", dbl, 100, 3, WM_LBUTTONDOWN},
  };
  for (const Case& c : cases) {
    POINT p = ClientPoint(c.hwnd, 50, 50);
    testkit::Click(p.x, p.y);
    testkit::Pump();
    // The gap is virtual time, so even the slow case does not wait. The spy is made after the
    // first click and therefore sees the second one alone.
    platform::clock::Advance(c.gapMs);
    MessageSpy spy;
    spy.Watch(c.hwnd);
    testkit::Click(p.x + c.dx, p.y);
    testkit::Pump();
    std::vector<UINT> buttons;
    for (UINT m : spy.Messages(c.hwnd))
      if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) buttons.push_back(m);
    // Braces around a single UINT make a vector holding that one value; parentheses would make a
    // vector of that many zeros.
    EXPECT_EQ(buttons, std::vector<UINT>{c.second}) << c.what;
    // Without this gap the second click of "too slow", which counts as a first click, could pair
    // with the opening click of "too far" at the same place.
    platform::clock::Advance(1000);  // the next case starts afresh
  }
  // A third quick click is a plain click again.
  POINT p = ClientPoint(dbl, 50, 50);
  MessageSpy spy;
  spy.Watch(dbl);
  // The clock is not advanced between the three clicks, so time and distance would allow another
  // pair. The third is still a plain WM_LBUTTONDOWN because the double click used up the first
  // two.
  testkit::DoubleClick(p.x, p.y);
  testkit::Click(p.x, p.y);
  testkit::Pump();
  std::vector<UINT> buttons;
  for (UINT m : spy.Messages(dbl))
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) buttons.push_back(m);
  EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(InputTest, CaptureGetsTheMouseEverywhereUntilReleased) {
  TwoWindows();
  SetActiveWindow(a);
  testkit::Pump();
  MessageSpy spy;
  spy.Ignore(WM_NCMOUSEMOVE);
  // SetCapture returns the window that held the capture before, and 0 means there was none.
  EXPECT_EQ(SetCapture(a), 0);
  EXPECT_EQ(GetCapture(), a);
  POINT origin = ClientPoint(a, 0, 0);
  // Far outside a, over b: still a's, in a's client coordinates.
  testkit::MoveMouse(450, 250);
  testkit::Pump();
  ASSERT_FALSE(spy.Records().empty());
  const auto& last = spy.Records().back();
  EXPECT_EQ(last.hwnd, a);
  EXPECT_EQ(last.msg, WM_MOUSEMOVE);
  // Client coordinates are signed 16-bit values packed in lParam. The cast restores the sign,
  // which matters for a captured mouse left of or above the window.
  EXPECT_EQ(int16_t(LOWORD(last.lParam)), 450 - origin.x);
  EXPECT_EQ(int16_t(HIWORD(last.lParam)), 250 - origin.y);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), 0);
  spy.Clear();
  // b starts at (200, 100), so this point is at least (350, 250) on the screen, beyond a's corner
  // at (300, 200). It hits b even though a is now the active window.
  POINT inB = ClientPoint(b, 150, 150);
  testkit::MoveMouse(inB.x, inB.y);
  testkit::Pump();
  EXPECT_TRUE(spy.Saw(b, WM_MOUSEMOVE));
  EXPECT_FALSE(spy.Saw(a, WM_MOUSEMOVE));
}

TEST_F(InputTest, ClipCursorKeepsTheCursorInside) {
  // The right and bottom edges are exclusive, so the cursor can reach x from 100 to 199 and y from
  // 100 to 149. A move to (500, 400) therefore ends at (199, 149).
  RECT clip{100, 100, 200, 150};
  ClipCursor(&clip);
  testkit::MoveMouse(10, 10);
  testkit::Pump();
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 100);
  testkit::MoveMouse(500, 400);
  testkit::Pump();
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 199);
  EXPECT_EQ(p.y, 149);
  // Setting the position from the program is held inside the rectangle just as mouse movement is.
  SetCursorPos(0, 0);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 100);
  RECT got;
  GetClipCursor(&got);
  EXPECT_TRUE(EqualRect(&got, &clip));
  // Null lifts the limit. The next position, (5, 6), lies outside the old rectangle, so reaching
  // it proves that.
  ClipCursor(nullptr);
  SetCursorPos(5, 6);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
}

TEST_F(InputTest, KeyMessagesCarryRepeatScanAndTransitionBits) {
  HWND top = Top();
  testkit::Pump();
  MessageSpy spy;
  spy.Watch(top);
  testkit::KeyDown('A');
  // The second argument marks this key-down as an auto-repeat: the key is already down, which sets
  // bit 30.
  testkit::KeyDown('A', true);
  testkit::KeyUp('A');
  testkit::Pump();
  std::vector<testkit::SpyRecord> keys;
  for (const auto& r : spy.Records())
    if (r.msg == WM_KEYDOWN || r.msg == WM_KEYUP) keys.push_back(r);
  ASSERT_EQ(keys.size(), 3u);
  // Mapping type 0 turns a virtual key into a scan code, which lParam holds from bit 16 up. The
  // low word is the repeat count, 1 in all three messages. Bit 30 says the key was down before,
  // and bit 31 that it is being released, so the key-up has both.
  const DWORD scan = DWORD(MapVirtualKey('A', 0)) << 16;
  EXPECT_EQ(DWORD(keys[0].lParam), 1u | scan);
  EXPECT_EQ(DWORD(keys[1].lParam), 1u | scan | (1u << 30));
  EXPECT_EQ(DWORD(keys[2].lParam), 1u | scan | (1u << 30) | (1u << 31));
  EXPECT_EQ(spy.Count(top, WM_CHAR), 2) << "TranslateMessage makes one character per key-down";
}

TEST_F(InputTest, AltKeysBecomeSystemKeysWithTheContextBit) {
  HWND top = Top();
  testkit::Pump();
  MessageSpy spy;
  spy.Watch(top);
  testkit::KeyDown(VK_MENU);
  testkit::KeyDown('F');
  testkit::KeyUp('F');
  testkit::KeyUp(VK_MENU);
  testkit::Pump();
  std::vector<testkit::SpyRecord> got;
  // The range takes in the plain and the system key messages alike, so a plain WM_KEYDOWN or
  // WM_CHAR slipping in would show up in the list.
  for (const auto& r : spy.Records())
    if (r.msg >= WM_KEYFIRST && r.msg <= WM_KEYLAST) got.push_back(r);
  std::vector<UINT> msgs;
  for (auto& r : got) msgs.push_back(r.msg);
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP}));
  // The comparison above does not stop the test on failure, so the size is asserted before the
  // elements are indexed.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[1].wParam, 'F');
  EXPECT_TRUE(DWORD(got[1].lParam) & (1u << 29));
  // wParam of WM_SYSKEYDOWN is the virtual key 'F', while WM_SYSCHAR carries the character, in
  // lower case because Shift is up.
  EXPECT_EQ(got[2].wParam, 'f');
}

TEST_F(InputTest, TypedTextArrivesOnceAsCharacters) {
  HWND top = Top();
  testkit::Pump();
  static std::string typed;
  // The string is static and outlives the test body, so a repeated run in the same process would
  // otherwise start with the old text.
  typed.clear();
  Handlers()[WM_CHAR] = [](HWND, UINT, WPARAM w, LPARAM, bool*) {
    typed += char(w);
    return LRESULT(0);
  };
  testkit::TypeText("Hi, Vab!");
  testkit::Key(VK_RETURN);
  testkit::TypeChar(0xE9);  // a character with no key of its own
  testkit::Pump();
  EXPECT_EQ(typed, std::string("Hi, Vab!\r\xE9"));
  (void)top;
}

TEST_F(InputTest, KeyStateFollowsTheMessageTakenAndAsyncStateFollowsTheKeyboard) {
  HWND top = Top();
  testkit::Pump();
  static int shiftDuringA;
  Handlers()[WM_KEYDOWN] = [](HWND, UINT, WPARAM w, LPARAM, bool*) {
    // This runs while the message for A is being handled. Shift's own message has been taken by
    // then, so GetKeyState reports it as down.
    if (w == 'A') shiftDuringA = GetKeyState(VK_SHIFT);
    return LRESULT(0);
  };
  testkit::KeyDown(VK_SHIFT);
  testkit::KeyDown('A');
  // A pressed key sets the high bit of the 16-bit result, which makes it negative. Both keys are
  // still queued here, so the two functions disagree until Pump takes the messages.
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0) << "down before any message is taken";
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  testkit::Pump();
  EXPECT_LT(shiftDuringA, 0);
  testkit::KeyUp('A');
  testkit::KeyUp(VK_SHIFT);
  testkit::Pump();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  // Caps Lock toggles.
  testkit::Key(VK_CAPITAL);
  testkit::Pump();
  // The low bit is the toggle state. It stays set after Caps Lock is released, unlike the high
  // bit.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  BYTE keys[256];
  GetKeyboardState(keys);
  EXPECT_EQ(keys[VK_CAPITAL] & 1, 1);
  (void)top;
}

TEST_F(InputTest, KeyboardHookCanSwallowKeys) {
  HWND top = Top();
  testkit::Pump();
  // The hook procedure is a plain function pointer and cannot capture, so the handle it needs for
  // CallNextHookEx has to be static.
  static HHOOK hook;
  hook = SetWindowsHookEx(
      WH_KEYBOARD,
      [](int code, WPARAM vk, LPARAM l) -> LRESULT {
        // A nonzero result swallows the key: neither the press nor the release of F1 reaches the
        // window. Everything else goes on down the chain.
        if (code == HC_ACTION && vk == VK_F1) return 1;
        return CallNextHookEx(hook, code, vk, l);
      },
      0, 0);
  MessageSpy spy;
  spy.Watch(top);
  testkit::Key(VK_F1);
  testkit::Key(VK_F2);
  testkit::Pump();
  std::vector<WPARAM> downs;
  for (const auto& r : spy.Records())
    if (r.msg == WM_KEYDOWN) downs.push_back(r.wParam);
  EXPECT_EQ(downs, std::vector<WPARAM>{VK_F2});
  UnhookWindowsHookEx(hook);
}

TEST_F(InputTest, FocusChangeSendsKillThenSet) {
  HWND top = Top();
  HWND c1 = Child(top, 1, 0, 0, 10, 10);
  HWND c2 = Child(top, 2, 20, 0, 10, 10);
  testkit::Pump();
  SetFocus(c1);
  MessageSpy spy;
  EXPECT_EQ(SetFocus(c2), c1);
  // Each message names the other window in wParam: the one losing the focus is told who gets it,
  // and the one gaining it who had it.
  EXPECT_EQ(spy.Compare({{c1, WM_KILLFOCUS, c2}, {c2, WM_SETFOCUS, c1}}), "");
  testkit::Key('X');
  testkit::Pump();
  EXPECT_TRUE(spy.Saw(c2, WM_KEYDOWN));
  EXPECT_FALSE(spy.Saw(top, WM_KEYDOWN));
}

TEST_F(InputTest, PointQueriesAndDisabledWindows) {
  HWND top = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HWND c = Child(top, 1, 10, 10, 50, 50);
  HWND hidden = Child(top, 2, 100, 10, 50, 50, WS_CHILD);
  testkit::Pump();
  POINT inC = ClientPoint(c, 5, 5);
  EXPECT_EQ(WindowFromPoint(inC), c);
  POINT inHidden = ClientPoint(top, 110, 20);
  EXPECT_EQ(WindowFromPoint(inHidden), top);
  // ChildWindowFromPoint takes client coordinates of the parent. It gives the parent itself for a
  // point inside it but on no child, such as (300, 200), and 0 for a point outside, such as (-5,
  // 0).
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{110, 20}), hidden) << "hidden children count here";
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{300, 200}), top);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{-5, 0}), 0);

  // A disabled child passes its clicks to its parent.
  EnableWindow(c, FALSE);
  MessageSpy spy;
  testkit::Click(inC.x, inC.y);
  testkit::Pump();
  EXPECT_FALSE(spy.Saw(c, WM_LBUTTONDOWN));
  EXPECT_TRUE(spy.Saw(top, WM_LBUTTONDOWN));
  // A disabled top-level window gets no click at all.
  EnableWindow(top, FALSE);
  spy.Clear();
  testkit::Click(inC.x, inC.y);
  testkit::Pump();
  EXPECT_FALSE(spy.Saw(top, WM_LBUTTONDOWN));
}

TEST_F(InputTest, AltF4ClosesTheActiveWindow) {
  HWND top = Top();
  testkit::Pump();
  testkit::KeyDown(VK_MENU);
  // Alt is held while F4 goes down and up, which makes F4 a system key. Default handling then
  // closes the window, and that destroys it.
  testkit::Key(VK_F4);
  testkit::KeyUp(VK_MENU);
  testkit::Pump();
  EXPECT_FALSE(IsWindow(top));
}

TEST_F(InputTest, AltTabAndAltShiftTabCycleTheTopLevelWindows) {
  // These locals hide the fixture's members a and b. Made in this order, the windows stand c, b, a
  // from top to bottom.
  HWND a = Top("a");
  HWND b = Top("b");
  HWND c = Top("c");
  testkit::Pump();
  ASSERT_EQ(GetActiveWindow(), c);
  auto altTab = [](bool shift) {
    testkit::KeyDown(VK_MENU);
    if (shift) testkit::KeyDown(VK_SHIFT);
    testkit::Key(VK_TAB);
    if (shift) testkit::KeyUp(VK_SHIFT);
    testkit::KeyUp(VK_MENU);
    testkit::Pump();
  };
  altTab(false);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetWindow(GetTopWindow(0), GW_HWNDLAST), c) << "the one left goes to the back";
  // The first switch left the order b, a, c. This one sends b to the back and gives a, c, b, which
  // is why Alt+Shift+Tab then brings up b.
  altTab(false);
  EXPECT_EQ(GetActiveWindow(), a);
  altTab(true);
  EXPECT_EQ(GetActiveWindow(), b) << "back to the one at the bottom";
}

TEST_F(InputTest, WheelScrollsTheNearestWindowWithAScrollBar) {
  HWND top = Top("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL, 0, 0, 300, 200);
  // A range that is not empty keeps the bar in place, since an empty one hides it.
  SetScrollRange(top, SB_VERT, 0, 100, FALSE);
  HWND c = Child(top, 1, 10, 10, 50, 50);
  testkit::Pump();
  MessageSpy spy;
  POINT p = ClientPoint(c, 5, 5);
  testkit::Wheel(p.x, p.y, -1);
  testkit::Pump();
  std::vector<WPARAM> codes;
  for (const auto& r : spy.Records())
    if (r.msg == WM_VSCROLL) {
      EXPECT_EQ(r.hwnd, top);
      codes.push_back(r.wParam);
    }
  // One notch towards the user becomes three line scrolls and a closing SB_ENDSCROLL. The child
  // under the cursor has no scroll bar, so its parent gets them.
  EXPECT_EQ(codes, (std::vector<WPARAM>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(InputTest, DraggingTheCaptionMovesTheWindow) {
  HWND top = Top("drag", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 200, 150);
  testkit::Pump();
  RECT r;
  GetWindowRect(top, &r);
  int cx = (r.left + r.right) / 2, cy = r.top + GetSystemMetrics(SM_CYFRAME) + 5;
  // Press, move and release are all queued before the single Pump, so the move loop that the press
  // starts finds the drag and its end waiting.
  testkit::ButtonDown(cx, cy);
  testkit::MoveMouse(cx + 30, cy + 40);
  testkit::ButtonUp(cx + 30, cy + 40);
  testkit::Pump();
  RECT n;
  GetWindowRect(top, &n);
  EXPECT_EQ(n.left, r.left + 30);
  EXPECT_EQ(n.top, r.top + 40);
  EXPECT_EQ(n.right - n.left, r.right - r.left);
  EXPECT_EQ(GetCapture(), 0);
}

TEST_F(InputTest, DraggingTheFrameSizesTheWindowWithinTrackLimits) {
  HWND top = Top("size", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 200, 150);
  testkit::Pump();
  RECT r;
  GetWindowRect(top, &r);
  // Two pixels in from the right edge is on the frame, and half the height keeps clear of the
  // corners, which would size in both directions.
  int x = r.right - 2, y = (r.top + r.bottom) / 2;
  testkit::ButtonDown(x, y);
  testkit::MoveMouse(x + 25, y + 100);
  testkit::ButtonUp(x + 25, y + 100);
  testkit::Pump();
  RECT n;
  GetWindowRect(top, &n);
  // The width grows from 200 by the 25 dragged across; the 100 dragged down is ignored.
  EXPECT_EQ(n.right - n.left, 225);
  EXPECT_EQ(n.bottom - n.top, 150) << "the right edge sizes across only";
  // Far too small: stops at the minimum tracking size.
  GetWindowRect(top, &r);
  x = r.right - 2;
  testkit::ButtonDown(x, y);
  testkit::MoveMouse(x - 1000, y);
  testkit::ButtonUp(x - 1000, y);
  testkit::Pump();
  GetWindowRect(top, &n);
  EXPECT_EQ(n.right - n.left, GetSystemMetrics(SM_CXMINTRACK));
}

TEST_F(InputTest, ModalScriptAnswersTheKeyboardMoveLoop) {
  HWND top = Top("kbd", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 200, 150);
  testkit::Pump();
  RECT r;
  GetWindowRect(top, &r);
  testkit::ModalScript script;
  // SendMessage does not return until the move loop ends, so the keys have to come from inside it.
  // The script must be set up first; its step runs when the loop reports MSGF_MOVE.
  script.Then(MSGF_MOVE, [] {
    testkit::Key(VK_RIGHT);
    testkit::Key(VK_DOWN);
    testkit::Key(VK_RETURN);
    return 0;
  });
  SendMessage(top, WM_SYSCOMMAND, SC_MOVE, 0);
  EXPECT_TRUE(script.Done());
  RECT n;
  GetWindowRect(top, &n);
  // One press of an arrow key moves the window by 8 pixels, and Return accepts the new place.
  EXPECT_EQ(n.left, r.left + 8);
  EXPECT_EQ(n.top, r.top + 8);
}

}  // namespace
