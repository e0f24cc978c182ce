// Windows: creation and destruction order, the tree, window data, hooks on
// creation, moves, and what bad input gets back.
#include <cstring>

#include "user_fixture.h"

using testkit::Expect;
using testkit::MessageSpy;
using namespace usertest;

namespace {

// Drives the window manager through its USER calls and checks the messages it sends, the values it
// returns and the state it leaves. A test installs lambdas in Handlers(), keyed by message;
// TestProc runs them, and what they leave unhandled goes on to DefWindowProc. A handler acts on
// parent and child alike from the moment it is set, so the place where it is installed matters. A
// MessageSpy is made after the windows whose creation is to stay out of its record. Values shared
// with callbacks that capture nothing sit in static locals, which outlive a test and are reset
// where an old value would matter.
class WindowTest : public UserTest {};

// WM_GETMINMAXINFO comes before WM_NCCREATE, so a procedure that sets up its data in WM_NCCREATE
// must cope with one message that arrives earlier. Activation and focus fall between the two
// WM_WINDOWPOS messages because the window is shown and activated in one step.
TEST_F(WindowTest, OverlappedWindowCreationSendsMessagesInWindowsOrder) {
  MessageSpy spy;
  HWND h = Top();
  ASSERT_NE(h, 0);
  EXPECT_EQ(spy.Compare({
                {h, WM_GETMINMAXINFO},
                {h, WM_NCCREATE},
                {h, WM_NCCALCSIZE, FALSE},
                {h, WM_CREATE},
                {h, WM_SIZE, SIZE_RESTORED},
                {h, WM_MOVE},
                {h, WM_SHOWWINDOW, TRUE},
                {h, WM_WINDOWPOSCHANGING},
                {h, WM_ACTIVATEAPP, TRUE},
                {h, WM_NCACTIVATE, TRUE},
                {h, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(0, 0)},
                {h, WM_SETFOCUS, 0},
                {h, WM_WINDOWPOSCHANGED},
            }),
            "");
  // Nothing here asks for activation or focus: a visible top-level window gets both before
  // CreateWindow returns.
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
}

// A child gets no activation or focus messages either. WM_SIZE carries the client size, which
// equals the 50 by 20 asked for because the style has no border, and WM_MOVE carries the position
// in the parent's client area. The parent hears of the child after the child's WM_CREATE and
// before it is shown, with the handle in the low word and the id 7 in the high word.
TEST_F(WindowTest, ChildCreationNotifiesParentAndSkipsMinMax) {
  HWND top = Top();
  MessageSpy spy;
  HWND c = Child(top, 7, 5, 5, 50, 20);
  ASSERT_NE(c, 0);
  EXPECT_EQ(spy.Compare({
                {c, WM_NCCREATE},
                {c, WM_NCCALCSIZE, FALSE},
                {c, WM_CREATE},
                {c, WM_SIZE, SIZE_RESTORED, MAKELPARAM(50, 20)},
                {c, WM_MOVE, 0, MAKELPARAM(5, 5)},
                {top, WM_PARENTNOTIFY, WM_CREATE, MAKELPARAM(c, 7)},
                {c, WM_SHOWWINDOW, TRUE},
                {c, WM_WINDOWPOSCHANGING},
                {c, WM_WINDOWPOSCHANGED},
            }),
            "");
  EXPECT_EQ(GetParent(c), top);
  EXPECT_EQ(GetDlgCtrlID(c), 7);
  EXPECT_EQ(GetDlgItem(top, 7), c);
}

// WM_DESTROY runs from the top down, so a parent can still reach its children while handling it.
// WM_NCDESTROY runs from the bottom up, so a window's children are gone when its own arrives.
// Hiding and deactivation come before both, while the whole tree is still alive.
TEST_F(WindowTest, DestructionHidesDeactivatesThenDestroysParentBeforeChildrenAndFreesChildrenFirst) {
  HWND top = Top();
  HWND c = Child(top, 1, 0, 0, 10, 10);
  HWND gc = Child(c, 2, 0, 0, 5, 5);
  MessageSpy spy;
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(spy.Compare({
                {top, WM_WINDOWPOSCHANGING},
                {top, WM_WINDOWPOSCHANGED},
                {top, WM_NCACTIVATE, FALSE},
                {top, WM_ACTIVATE, WA_INACTIVE},
                {top, WM_ACTIVATEAPP, FALSE},
                {top, WM_KILLFOCUS, 0},
                {top, WM_DESTROY},
                {c, WM_DESTROY},
                {gc, WM_DESTROY},
                {gc, WM_NCDESTROY},
                {c, WM_NCDESTROY},
                {top, WM_NCDESTROY},
            }),
            "");
  for (HWND h : {top, c, gc}) EXPECT_FALSE(IsWindow(h));
  // With no other top-level window to take over, activation and focus end at 0 and do not stay on
  // a dead handle.
  EXPECT_EQ(GetActiveWindow(), 0);
  EXPECT_EQ(GetFocus(), 0);
}

// Both windows belong to the same program, which is active throughout, so WM_ACTIVATEAPP has no
// place here. The order is fixed: the new window is raised first, then the old one is deactivated,
// then the new one activated, and focus moves last. Each side is told the handle of the other.
TEST_F(WindowTest, ActivationMovesBetweenTopLevelWindowsWithoutActivateApp) {
  HWND a = Top("a");
  HWND b = Top("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50);
  ASSERT_EQ(GetActiveWindow(), b);
  MessageSpy spy;
  EXPECT_EQ(SetActiveWindow(a), b);
  EXPECT_EQ(spy.Compare({
                {a, WM_WINDOWPOSCHANGING},
                {a, WM_WINDOWPOSCHANGED},
                {b, WM_NCACTIVATE, FALSE},
                {b, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(a, 0)},
                {a, WM_NCACTIVATE, TRUE},
                {a, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(b, 0)},
                {b, WM_KILLFOCUS, a},
                {a, WM_SETFOCUS, b},
            }),
            "");
  // Activation also raises the window: b was created later and lay above a until now.
  EXPECT_EQ(GetTopWindow(0), a);
}

// Neither window is told to take over by the test; destroying b must itself hand both activation
// and focus to a.
TEST_F(WindowTest, DestroyingActiveWindowActivatesTheNextOne) {
  HWND a = Top("a");
  HWND b = Top("b");
  ASSERT_EQ(GetActiveWindow(), b);
  DestroyWindow(b);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
}

TEST_F(WindowTest, CbtHookSeesEveryCreationBeforeNcCreateAndCanRefuse) {
  struct Seen {
    HWND hwnd;
    std::string cls;
    int cx;
    bool wasValid;
    bool nccreateYet;
  };
  // The hook and the handler are plain functions without captures, so they reach these lists only
  // because they are static.
  static std::vector<Seen> seen;
  static bool refuse;
  static std::vector<HWND> nccreated;
  seen.clear();
  nccreated.clear();
  refuse = false;
  // Clearing handled makes TestProc drop the 0 returned here and go on to DefWindowProc. With
  // handled left true, that 0 would be the answer to WM_NCCREATE and would refuse every window.
  Handlers()[WM_NCCREATE] = [](HWND h, UINT m, WPARAM w, LPARAM l, bool* handled) {
    nccreated.push_back(h);
    *handled = false;
    return LRESULT(0);
  };
  static HHOOK hook;
  hook = SetWindowsHookEx(
      WH_CBT,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        if (code == HCBT_CREATEWND) {
          auto* cbt = reinterpret_cast<CBT_CREATEWND*>(lp);
          // The class may be given as a small integer in place of a pointer, and reading that as
          // text would crash. It is written as "#" and the decimal number, so 0x8002 becomes
          // "#32770".
          Seen s{HWND(wp),
                 IS_INTRESOURCE(cbt->lpcs->lpszClass) ? "#" + std::to_string(uintptr_t(cbt->lpcs->lpszClass))
                                                      : std::string(cbt->lpcs->lpszClass),
                 cbt->lpcs->cx, IsWindow(HWND(wp)) != 0,
                 std::find(nccreated.begin(), nccreated.end(), HWND(wp)) != nccreated.end()};
          // Recorded before the refusal is looked at, so a refused window is listed too.
          seen.push_back(s);
          if (refuse) return 1;
        }
        return CallNextHookEx(hook, code, wp, lp);
      },
      0, 0);
  ASSERT_NE(hook, 0);

  HWND top = Top("t", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
  HWND c = Child(top, 3, 0, 0, 40, 10, WS_CHILD, "PlainWnd");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].hwnd, top);
  EXPECT_EQ(seen[0].cls, "TestWnd");
  EXPECT_EQ(seen[0].cx, 200);
  // The handle must already work inside the hook, although the window has not yet had its first
  // WM_NCCREATE.
  EXPECT_TRUE(seen[0].wasValid);
  EXPECT_FALSE(seen[0].nccreateYet);
  EXPECT_EQ(seen[1].hwnd, c);
  EXPECT_EQ(seen[1].cls, "PlainWnd");

  // A class named by integer atom reaches the hook as that atom (the dialog manager's test).
  WNDCLASS wc{};
  wc.lpfnWndProc = TestProc;
  wc.lpszClassName = MAKEINTATOM(0x8002);
  // The dialog manager's own class is registered at start: this test stands in for it.
  UnregisterClass(MAKEINTATOM(0x8002), 0);
  // For a class named by an integer atom, RegisterClass answers with that same atom and makes no
  // new one.
  ASSERT_EQ(RegisterClass(&wc), 0x8002);
  HWND dlg = CreateWindow(WC_DIALOG, "d", WS_POPUP, 0, 0, 10, 10, top, 0, 1, nullptr);
  ASSERT_NE(dlg, 0);
  EXPECT_EQ(seen.back().cls, "#32770");
  char name[32];
  EXPECT_EQ(GetClassName(dlg, name, sizeof name), 6);
  EXPECT_STREQ(name, "#32770");

  refuse = true;
  size_t before = nccreated.size();
  // A nonzero answer from the hook stops the creation before WM_NCCREATE: the caller gets 0 and
  // the list of windows that saw the message does not grow.
  EXPECT_EQ(Child(top, 4, 0, 0, 5, 5), 0);
  EXPECT_EQ(nccreated.size(), before);
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  // The first call used up the hook handle, so the second must fail.
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
}

TEST_F(WindowTest, CreationRefusedInNcCreateOrCreateCleansUp) {
  // The tail lists the messages that must end the record. Refusing in WM_NCCREATE brings
  // WM_NCDESTROY alone, because WM_CREATE was not reached; refusing in WM_CREATE brings WM_DESTROY
  // as well.
  struct Case {
    UINT msg;
    LRESULT answer;
    std::vector<UINT> tail;
  };
  const Case cases[] = {
      {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
      {WM_CREATE, -1, {WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const Case& c : cases) {
    Handlers().clear();
    LRESULT answer = c.answer;
    Handlers()[c.msg] = [answer](HWND, UINT, WPARAM, LPARAM, bool*) { return answer; };
    MessageSpy spy;
    HWND h = CreateWindow("TestWnd", "x", WS_CHILD, 0, 0, 10, 10, Top(), 0, 1, nullptr);
    EXPECT_EQ(h, 0);
    std::vector<UINT> got;
    // Only the creation and destruction messages are kept, so sizing and moving messages in
    // between do not disturb the comparison.
    for (const auto& r : spy.Records())
      if (r.msg == WM_NCCREATE || r.msg == WM_CREATE || r.msg == WM_DESTROY || r.msg == WM_NCDESTROY)
        got.push_back(r.msg);
    // The top-level window made for the test comes first; the child's messages end the record.
    ASSERT_GE(got.size(), c.tail.size());
    // Takes as many entries from the end as the case expects. The size check just above must come
    // first, or the iterator could land before the beginning. For the WM_CREATE case it keeps
    // three entries and leaves out the WM_NCCREATE before them.
    std::vector<UINT> tail(got.end() - long(c.tail.size()), got.end());
    EXPECT_EQ(tail, c.tail) << testkit::MessageName(c.msg);
  }
}

TEST_F(WindowTest, MoveThatChangesNothingSendsNothing) {
  HWND top = Top();
  HWND c = Child(top, 1, 10, 20, 30, 40);
  MessageSpy spy;
  spy.Watch(c);
  EXPECT_TRUE(MoveWindow(c, 10, 20, 30, 40, TRUE));
  // SWP_NOZORDER makes the 0 be ignored; without it, 0 means HWND_TOP and asks for a change of
  // order.
  EXPECT_TRUE(SetWindowPos(c, 0, 10, 20, 30, 40, SWP_NOZORDER));
  // The flags win over the numbers: 99, 99 and the zero size are ignored, so this too changes
  // nothing.
  EXPECT_TRUE(SetWindowPos(c, 0, 99, 99, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER));
  EXPECT_TRUE(spy.Records().empty()) << spy.Compare({});

  // Only x changes, from 10 to 11, so neither WM_NCCALCSIZE nor WM_SIZE is sent.
  EXPECT_TRUE(MoveWindow(c, 11, 20, 30, 40, TRUE));
  EXPECT_EQ(spy.Compare({{c, WM_WINDOWPOSCHANGING}, {c, WM_WINDOWPOSCHANGED}, {c, WM_MOVE, 0, MAKELPARAM(11, 20)}}),
            "");
  spy.Clear();
  // Only the width changes, from 30 to 31. The client area has to be worked out again, hence
  // WM_NCCALCSIZE, and WM_MOVE stays away.
  EXPECT_TRUE(MoveWindow(c, 11, 20, 31, 40, TRUE));
  EXPECT_EQ(spy.Compare({{c, WM_WINDOWPOSCHANGING},
                         {c, WM_NCCALCSIZE, TRUE},
                         {c, WM_WINDOWPOSCHANGED},
                         {c, WM_SIZE, SIZE_RESTORED, MAKELPARAM(31, 40)}}),
            "");
}

// The handler moves the window to the place it already has. This ends after one round only if the
// new rectangle is stored before WM_MOVE is sent, so that the inner MoveWindow finds nothing to
// change.
TEST_F(WindowTest, WindowThatMovesItselfInWmMoveDoesNotRecurse) {
  static int moves;
  moves = 0;
  Handlers()[WM_MOVE] = [](HWND h, UINT, WPARAM, LPARAM, bool*) {
    ++moves;
    RECT r;
    GetWindowRect(h, &r);
    POINT p{r.left, r.top};
    // GetWindowRect answers in screen coordinates, while MoveWindow takes a child's position in
    // its parent's client area. Without the conversion the inner call would be a real move.
    ScreenToClient(GetParent(h), &p);
    // Keeps itself where it is (as the status bar does): must not recurse.
    MoveWindow(h, p.x, p.y, r.right - r.left, r.bottom - r.top, TRUE);
    return LRESULT(0);
  };
  HWND top = Top();
  HWND c = Child(top, 1, 10, 20, 30, 40);
  // Creating the two windows sent WM_MOVE as well, so the count starts again here.
  moves = 0;
  MoveWindow(c, 12, 20, 30, 40, TRUE);
  EXPECT_EQ(moves, 1);
}

TEST_F(WindowTest, TreeOrderAndNavigation) {
  HWND top = Top();
  HWND a = Child(top, 1, 0, 0, 10, 10);
  HWND b = Child(top, 2, 0, 0, 10, 10);
  HWND c = Child(top, 3, 0, 0, 10, 10);
  // Children keep their creation order (the tab order of dialogs).
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), 0);
  EXPECT_TRUE(IsChild(top, b));
  EXPECT_FALSE(IsChild(a, b));

  // The children now stand as c, a, b. Placing c behind a in the next move gives a, c, b, the
  // order the enumeration below must follow.
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c);
  SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);

  static std::vector<HWND> seen;
  seen.clear();
  HWND gc = Child(b, 9, 0, 0, 1, 1);
  EnumChildWindows(
      top,
      [](HWND h, LPARAM) -> BOOL {
        seen.push_back(h);
        return TRUE;
      },
      0);
  // The enumeration goes below the direct children: gc is a child of b and is listed after it.
  EXPECT_EQ(seen, (std::vector<HWND>{a, c, b, gc}));

  HWND other = Top("other");
  // SetParent answers with the parent the window had before.
  EXPECT_EQ(SetParent(a, other), top);
  EXPECT_EQ(GetParent(a), other);
  // gc lies under b, which lies under top, so this would close the tree into a ring. It is refused
  // with 0.
  EXPECT_EQ(SetParent(top, gc), 0) << "a window cannot become its own descendant's child";

  // Class names match without regard to case, and a null class matches any class.
  EXPECT_EQ(FindWindow("TESTWND", "other"), other);
  EXPECT_EQ(FindWindow(nullptr, "top"), top);
  EXPECT_EQ(FindWindow("TestWnd", "nobody"), 0);
}

// The class has 34 extra bytes, so a long at offset 30 takes bytes 30 to 33, the last that fit. A
// pointer wider than 32 bits must still come back whole from there.
TEST_F(WindowTest, WindowLongsHoldPointersAtWin16Offsets) {
  HWND h = Top();
  static int object;
  // Offset 30 with 34 extra bytes: 4 bytes in the Win16 layout, the whole pointer back.
  EXPECT_EQ(SetWindowLong(h, 30, LONG_PTR(&object)), 0);
  EXPECT_EQ(GetWindowLong(h, 30), LONG_PTR(&object));
  // A word read at the same offset sees the low 16 bits of the pointer.
  EXPECT_EQ(GetWindowWord(h, 30), WORD(uintptr_t(&object)));
  // A word written over part of it leaves a 32-bit value, not a stale pointer.
  SetWindowWord(h, 32, 0x1234);
  // The word at 32 is the upper half of the long at 30. If the pointer's low 32 bits were
  // 0x55667788, the long now reads 0x12347788.
  LONG_PTR v = GetWindowLong(h, 30);
  EXPECT_EQ(uint32_t(uintptr_t(v)), (uint32_t(uintptr_t(&object)) & 0xFFFFu) | 0x12340000u);
  // The value must equal its own low 32 bits with the sign extended, which proves that no upper
  // bits of the old pointer remain.
  EXPECT_EQ(v, LONG_PTR(int32_t(uint32_t(uintptr_t(v)))));
  // Negative 32-bit values keep their sign.
  SetWindowLong(h, 0, -5);
  EXPECT_EQ(GetWindowLong(h, 0), -5);
  // Out of range: 0, nothing written.
  EXPECT_EQ(SetWindowLong(h, 31, 1), 0);
  // A long at 31 would need bytes 31 to 34, one past the end. The word at 33 fails in the same
  // way.
  EXPECT_EQ(GetWindowLong(h, 31), 0);
  EXPECT_EQ(GetWindowWord(h, 33), 0);
  EXPECT_EQ(GetWindowWord(h, GWW_HINSTANCE), 1);
  EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);
}

// Finds the previous procedure in the window's "OldProc" property, so that property must be set
// before the window gets its next message. It adds 42 to the answer for one message and passes on
// all others unchanged.
LRESULT CALLBACK Subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  WNDPROC old = WNDPROC(GetProp(h, "OldProc"));
  if (m == WM_USER + 1) return 42 + CallWindowProc(old, h, m, w, l);
  return CallWindowProc(old, h, m, w, l);
}

TEST_F(WindowTest, SubclassingThroughWindowProcChainsToTheOldProcedure) {
  Handlers()[WM_USER + 1] = [](HWND, UINT, WPARAM, LPARAM, bool*) { return LRESULT(100); };
  HWND h = Top();
  LONG_PTR old = SetWindowLong(h, GWL_WNDPROC, LONG_PTR(Subclass));
  EXPECT_EQ(old, LONG_PTR(TestProc));
  ASSERT_TRUE(SetProp(h, "OldProc", old));
  // The handler's 100 comes back through Subclass as 142, which shows that both procedures ran.
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 142);
  // Only this window was changed; the class still names TestProc for windows made later.
  EXPECT_EQ(GetClassLong(h, GCL_WNDPROC), LONG_PTR(TestProc));
}

TEST_F(WindowTest, PropertiesArePointerWideCaseBlindAndRemovable) {
  HWND h = Top();
  static int x;
  EXPECT_TRUE(SetProp(h, "tvdmlowproc", LONG_PTR(&x)));
  EXPECT_EQ(GetProp(h, "TVDMLOWPROC"), LONG_PTR(&x));
  // An integer atom also serves as a property name, apart from the names given as text.
  EXPECT_TRUE(SetProp(h, MAKEINTATOM(0xC123), 7));
  EXPECT_EQ(GetProp(h, MAKEINTATOM(0xC123)), 7);
  // Removal answers with the stored value, so a caller can release what it pointed to.
  EXPECT_EQ(RemoveProp(h, "TvdmLowProc"), LONG_PTR(&x));
  EXPECT_EQ(GetProp(h, "tvdmlowproc"), 0);
  EXPECT_FALSE(SetProp(h, "", 1));
  EXPECT_FALSE(SetProp(0x7777, "a", 1));
}

TEST_F(WindowTest, BadHandlesAndNullPointersGetWindowsFailureValues) {
  const HWND bad = 0x7777;
  RECT r{1, 2, 3, 4};
  char buf[8] = "x";
  EXPECT_FALSE(IsWindow(bad));
  EXPECT_FALSE(DestroyWindow(bad));
  EXPECT_FALSE(DestroyWindow(0));
  EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
  EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
  EXPECT_FALSE(SetWindowPos(bad, 0, 0, 0, 1, 1, 0));
  EXPECT_FALSE(MoveWindow(bad, 0, 0, 1, 1, TRUE));
  EXPECT_EQ(SendMessage(bad, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(bad, WM_USER, 0, 0));
  EXPECT_EQ(GetParent(bad), 0);
  EXPECT_EQ(GetWindow(bad, GW_CHILD), 0);
  EXPECT_EQ(GetWindowText(bad, buf, sizeof buf), 0);
  EXPECT_EQ(GetWindowText(Top(), nullptr, 10), 0);
  EXPECT_EQ(GetWindowLong(bad, GWL_STYLE), 0);
  EXPECT_EQ(SetWindowLong(bad, GWL_WNDPROC, 1), 0);
  EXPECT_EQ(SetFocus(bad), 0);
  EXPECT_EQ(SetActiveWindow(bad), 0);
  EXPECT_EQ(SetCapture(bad), 0);
  // The rectangle starts as 1, 2, 3, 4, which is not empty, so the next check proves that the call
  // cleared it.
  GetWindowRect(bad, &r);
  EXPECT_TRUE(IsRectEmpty(&r));
  GetClientRect(bad, nullptr);
  EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_OVERLAPPED, 0, 0, 1, 1, 0, 0, 1, nullptr), 0);
  EXPECT_EQ(CreateWindow("TestWnd", "", WS_CHILD, 0, 0, 1, 1, bad, 0, 1, nullptr), 0);
  // WS_CHILD needs a living parent; 0 is refused just as a bad handle is.
  EXPECT_EQ(CreateWindow("TestWnd", "", WS_CHILD, 0, 0, 1, 1, 0, 0, 1, nullptr), 0);
  EXPECT_EQ(RegisterClass(nullptr), 0);
  WNDCLASS wc{};
  wc.lpszClassName = "NoProc";
  // A class without a window procedure is refused.
  EXPECT_EQ(RegisterClass(&wc), 0);
  wc.lpfnWndProc = TestProc;
  wc.lpszClassName = "TestWnd";
  EXPECT_EQ(RegisterClass(&wc), 0) << "a name registers once";
  // The window made by Top() for the null buffer check above still exists and keeps the class in
  // use.
  EXPECT_FALSE(UnregisterClass("TestWnd", 1)) << "windows of the class are alive";
  EXPECT_FALSE(GetMessage(nullptr, 0, 0, 0));
  MSG m;
  // The answer is -1 and not 0, because 0 from GetMessage means WM_QUIT. Waiting here would hang
  // the test.
  EXPECT_EQ(GetMessage(&m, bad, 0, 0), -1) << "a filter that can never match fails at once";
  EXPECT_FALSE(PeekMessage(&m, bad, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(nullptr, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessage(nullptr), 0);
  EXPECT_FALSE(KillTimer(bad, 1));
  EXPECT_EQ(SetTimer(bad, 1, 10, nullptr), 0);
  EXPECT_EQ(CallWindowProc(nullptr, bad, 0, 0, 0), 0);
  EXPECT_EQ(BeginPaint(bad, nullptr), 0);
  EXPECT_FALSE(InvalidateRect(bad, nullptr, TRUE));
}

TEST_F(WindowTest, WindowDestroyedInsideItsOwnMessageFailsLaterCallsCleanly) {
  static HWND self;
  Handlers()[WM_USER] = [](HWND h, UINT m, WPARAM w, LPARAM l, bool*) {
    DestroyWindow(h);
    // Everything after this talks to a dead handle.
    EXPECT_EQ(DefWindowProc(h, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(SetWindowPos(h, 0, 0, 0, 5, 5, SWP_NOZORDER));
    return LRESULT(7);
  };
  Handlers()[WM_SIZE] = [](HWND h, UINT, WPARAM, LPARAM l, bool*) {
    // Only a client width of 77 triggers this, so the windows created 10 wide survive their first
    // WM_SIZE.
    if (LOWORD(l) == 77) DestroyWindow(h);
    return LRESULT(0);
  };
  HWND top = Top();
  self = Child(top, 1, 0, 0, 10, 10);
  // The handler's 7 still reaches the sender, although the window died while handling the message.
  EXPECT_EQ(SendMessage(self, WM_USER, 0, 0), 7);
  EXPECT_FALSE(IsWindow(self));
  // Destroyed while being sized: the move completes without touching it again.
  HWND c = Child(top, 2, 0, 0, 10, 10);
  EXPECT_TRUE(MoveWindow(c, 0, 0, 77, 10, TRUE));
  EXPECT_FALSE(IsWindow(c));
  // Destroyed while created: CreateWindow answers 0.
  Handlers()[WM_CREATE] = [](HWND h, UINT, WPARAM, LPARAM, bool*) {
    // The 0 returned afterwards accepts the creation, so CreateWindow must notice for itself that
    // the window is gone. The parent was created before this handler was set and is not touched by
    // it.
    DestroyWindow(h);
    return LRESULT(0);
  };
  EXPECT_EQ(Child(top, 3, 0, 0, 10, 10), 0);
  PostMessage(top, WM_USER + 5, 0, 0);
  DestroyWindow(top);
  EXPECT_EQ(testkit::Pump(), 0) << "messages of a dead window are not dispatched";
}

// Maximising, minimising and restoring must keep two things: the normal rectangle, and whether the
// window was maximised before it became an icon.
TEST_F(WindowTest, ShowStatesMinimiseMaximiseRestore) {
  HWND h = Top("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 200, 100);
  RECT normal;
  GetWindowRect(h, &normal);
  MessageSpy spy;
  spy.Watch(h);
  ShowWindow(h, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(h));
  RECT r;
  GetWindowRect(h, &r);
  // A maximised window hangs its frame off the screen on all sides. With a frame of 4 and a screen
  // 640 wide, it starts at -4 and is 648 wide.
  EXPECT_EQ(r.left, -GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN) + 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_TRUE(spy.Saw(h, WM_GETMINMAXINFO));
  EXPECT_EQ(spy.Count(h, WM_SIZE), 1);
  EXPECT_EQ(spy.Records().back().msg, WM_SIZE);
  EXPECT_EQ(spy.Records().back().wParam, SIZE_MAXIMIZED);

  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_FALSE(IsZoomed(h));
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(h)) << "a maximised window minimised comes back maximised";
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &r);
  EXPECT_TRUE(EqualRect(&r, &normal));
  WINDOWPLACEMENT wp{};
  ASSERT_TRUE(GetWindowPlacement(h, &wp));
  EXPECT_EQ(wp.showCmd, SW_SHOWNORMAL);
  EXPECT_TRUE(EqualRect(&wp.rcNormalPosition, &normal));
  // ShowWindow answers whether the window was visible before the call, so hiding it twice gives
  // TRUE and then FALSE.
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_FALSE(ShowWindow(h, SW_HIDE));
}

// Only popups hidden by the owner's minimising may be shown again on restore, so the window
// manager must remember which ones it hid.
TEST_F(WindowTest, OwnedPopupsHideWithTheirOwnersIconAndComeBack) {
  HWND owner = Top("owner");
  HWND popup =
      CreateWindow("TestWnd", "find", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 100, 80, owner, 0, 1, nullptr);
  HWND hidden = CreateWindow("TestWnd", "hidden", WS_POPUP, 50, 50, 100, 80, owner, 0, 1, nullptr);
  MessageSpy spy;
  spy.Watch(popup);
  ShowWindow(owner, SW_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(popup));
  ASSERT_FALSE(spy.Records().empty());
  EXPECT_EQ(spy.Records().front().msg, WM_SHOWWINDOW);
  // SW_PARENTCLOSING tells the popup that its owner caused this, not a ShowWindow call on the
  // popup itself.
  EXPECT_EQ(spy.Records().front().lParam, SW_PARENTCLOSING);
  ShowWindow(owner, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(popup));
  EXPECT_FALSE(IsWindowVisible(hidden)) << "a popup that was hidden stays hidden";
}

TEST_F(WindowTest, AnIconMayRefuseToOpen) {
  static BOOL answer;
  answer = FALSE;
  Handlers()[WM_QUERYOPEN] = [](HWND, UINT, WPARAM, LPARAM, bool*) { return LRESULT(answer); };
  HWND h = Top();
  ShowWindow(h, SW_MINIMIZE);
  // SC_RESTORE passes through DefWindowProc, and the icon is asked with WM_QUERYOPEN before it
  // opens. FALSE leaves it an icon.
  SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(IsIconic(h));
  answer = TRUE;
  SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(h));
}

// Programs may keep a handle after its window dies, so a quick reuse would make it point at a
// stranger. Each window is destroyed before the next is made, which would expose an allocator that
// hands out the last freed slot.
TEST_F(WindowTest, HandlesOfDestroyedWindowsDoNotComeBackSoon) {
  std::vector<HWND> dead;
  for (int i = 0; i < 200; ++i) {
    HWND h = Top("w", WS_OVERLAPPED);
    ASSERT_NE(h, 0);
    EXPECT_EQ(std::count(dead.begin(), dead.end(), h), 0) << "handle given out again";
    dead.push_back(h);
    DestroyWindow(h);
  }
  for (HWND h : dead) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, TextAndClassQueries) {
  HWND h = Top("Hello");
  char buf[4];
  EXPECT_EQ(GetWindowTextLength(h), 5);
  // The buffer of 4 holds three characters and the closing zero. The count leaves the zero out,
  // while GetWindowTextLength gives the full 5.
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "Hel");
  SetWindowText(h, "Bye");
  char name[64];
  EXPECT_EQ(GetWindowText(h, name, sizeof name), 3);
  EXPECT_EQ(GetClassName(h, name, sizeof name), 7);
  EXPECT_STREQ(name, "TestWnd");
  WNDCLASS wc;
  // SetUp registers the class with instance 0, yet instance 1 finds it, and in lower case.
  ASSERT_TRUE(GetClassInfo(1, "testwnd", &wc));
  EXPECT_EQ(wc.cbWndExtra, 34);
  EXPECT_EQ(wc.hbrBackground, COLOR_WINDOW + 1);
  EXPECT_EQ(GetClassWord(h, GCW_CBWNDEXTRA), 34);
}

TEST_F(WindowTest, DisabledWindowsLoseFocusAndEnableReportsPreviousState) {
  HWND top = Top();
  HWND c = Child(top, 1, 0, 0, 10, 10);
  SetFocus(c);
  ASSERT_EQ(GetFocus(), c);
  // EnableWindow answers whether the window was disabled before: FALSE here, TRUE for the call
  // that enables it again.
  EXPECT_FALSE(EnableWindow(c, FALSE));
  EXPECT_FALSE(IsWindowEnabled(c));
  // Focus goes to no window at all, not to the parent.
  EXPECT_EQ(GetFocus(), 0);
  EXPECT_TRUE(EnableWindow(c, TRUE));
  EXPECT_TRUE(IsWindowEnabled(c));
}

}  // namespace
