// The clipboard, carets, rectangles, system metrics and colours, and the
// smaller window-manager services (Z order bands, deferred positions, redraw
// switches, system timers, messages to the task).
#include <cstring>

#include "platform/core/screen.h"
#include "platform/testkit/screen_kit.h"
#include "user_fixture.h"

using testkit::MessageSpy;
using namespace usertest;

namespace {

class SystemTest : public UserTest {};

// Builds a movable block with room for the terminating zero. It is unlocked before it is returned,
// ready to be handed to the clipboard.
HGLOBAL Text(const char* s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(strlen(s) + 1));
  char* p = static_cast<char*>(GlobalLock(h));
  strcpy(p, s);
  GlobalUnlock(h);
  return h;
}

TEST_F(SystemTest, ClipboardHoldsTextUntilEmptiedAndIsOpenedByOneAtATime) {
  HWND a = Top("a");
  HWND b = Top("b");
  ASSERT_TRUE(OpenClipboard(a));
  EXPECT_FALSE(OpenClipboard(b)) << "already open";
  EXPECT_TRUE(EmptyClipboard());
  HGLOBAL h = Text("quoted text");
  // From here the clipboard owns the block, so the test must not free it. The handle is kept only
  // to check later that emptying released it.
  EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardOwner(), a);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(GetClipboardData(CF_TEXT), 0) << "only while open";

  // Opening does not change the owner: it is still a until b empties the clipboard, which is why
  // WM_DESTROYCLIPBOARD is expected at a.
  ASSERT_TRUE(OpenClipboard(b));
  HGLOBAL got = GetClipboardData(CF_TEXT);
  ASSERT_NE(got, 0);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(got)), "quoted text");
  GlobalUnlock(got);
  // Enumeration starts from 0, and each answer is passed back in to get the next format. A result
  // of 0 ends the list.
  EXPECT_EQ(EnumClipboardFormats(0), CF_TEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
  // Emptying tells the old owner and frees the data.
  MessageSpy spy;
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_TRUE(spy.Saw(a, WM_DESTROYCLIPBOARD));
  EXPECT_EQ(GlobalSize(h), 0u) << "the clipboard freed its block";
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(SetClipboardData(CF_TEXT, Text("x")), 0) << "closed";

  UINT f = RegisterClipboardFormat("Tivor Messages");
  // Registered formats start at 0xC000, clear of the predefined ones. The name is matched without
  // regard to case, but the first spelling is the one kept.
  EXPECT_GE(f, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("TIVOR MESSAGES"), f);
  char name[32];
  // The length leaves out the terminating zero: 5 + 1 + 8 = 14.
  EXPECT_EQ(GetClipboardFormatName(f, name, sizeof name), 14);
  EXPECT_STREQ(name, "Tivor Messages");
}

TEST_F(SystemTest, DelayedRenderingAsksTheOwner) {
  HWND a = Top("a");
  // Runs while the reader has the clipboard open, so it supplies the data without opening or
  // emptying it. Emptying here would throw away the promise being fulfilled.
  Handlers()[WM_RENDERFORMAT] = [](HWND, UINT, WPARAM fmt, LPARAM, bool*) {
    SetClipboardData(fmt, Text("rendered"));
    return LRESULT(0);
  };
  ASSERT_TRUE(OpenClipboard(a));
  EmptyClipboard();
  // A null handle promises the format without data. The block is made when GetClipboardData asks
  // the owner for it.
  SetClipboardData(CF_TEXT, 0);
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(0));
  HGLOBAL h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, 0);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "rendered");
  GlobalUnlock(h);
  CloseClipboard();
}

TEST_F(SystemTest, CaretInvertsItsCellWhenShownAndRestoresItWhenHidden) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  // System colours are passed as a class background with 1 added, so that index 0 differs from no
  // brush.
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.lpszClassName = "CaretWnd";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND h = CreateWindow("CaretWnd", "c", WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, 0, 0, 1, nullptr);
  // The background must be painted before any pixel is read, or the inverted colours below would
  // have no known start.
  testkit::Pump();
  // The top left pixel of the caret cell. The popup has no border and stands at 10, 10, so this
  // becomes 30, 15 on the screen.
  POINT p{20, 5};
  ClientToScreen(h, &p);
  ASSERT_EQ(testkit::ScreenPixel(p.x, p.y), RGB(255, 255, 255));
  // Without a bitmap the caret is a solid block, here 2 wide and 16 high.
  CreateCaret(h, 0, 2, 16);
  SetCaretPos(20, 5);
  EXPECT_EQ(testkit::ScreenPixel(p.x, p.y), RGB(255, 255, 255)) << "a new caret is hidden";
  ShowCaret(h);
  EXPECT_EQ(testkit::ScreenPixel(p.x, p.y), RGB(0, 0, 0));
  POINT pos;
  GetCaretPos(&pos);
  EXPECT_EQ(pos.x, 20);
  // It blinks on the clock.
  testkit::Advance(GetCaretBlinkTime());
  EXPECT_EQ(testkit::ScreenPixel(p.x, p.y), RGB(255, 255, 255));
  // The second interval brings the caret back to black, so the white pixel after HideCaret comes
  // from hiding and not from the blink.
  testkit::Advance(GetCaretBlinkTime());
  EXPECT_EQ(testkit::ScreenPixel(p.x, p.y), RGB(0, 0, 0));
  HideCaret(h);
  EXPECT_EQ(testkit::ScreenPixel(p.x, p.y), RGB(255, 255, 255));
  // Shown again so that DestroyCaret has inverted pixels to restore.
  ShowCaret(h);
  DestroyCaret();
  EXPECT_EQ(testkit::ScreenPixel(p.x, p.y), RGB(255, 255, 255)) << "destroying removes it from the screen";
}

TEST_F(SystemTest, DefaultControlColoursFollowTheTypeInTheHighWord) {
  HWND h = Top();
  testkit::Canvas canvas(8, 8);
  struct Case {
    int type;
    int brushColor;
  };
  const Case cases[] = {{CTLCOLOR_EDIT, COLOR_WINDOW},
                        {CTLCOLOR_LISTBOX, COLOR_WINDOW},
                        {CTLCOLOR_STATIC, COLOR_WINDOW},
                        {CTLCOLOR_DLG, COLOR_WINDOW},
                        {CTLCOLOR_SCROLLBAR, COLOR_SCROLLBAR}};
  for (const Case& c : cases) {
    // The low word carries the window and the high word the control type, and the answer is the
    // background brush.
    LRESULT br = SendMessage(h, WM_CTLCOLOR, canvas.dc(), MAKELPARAM(h, c.type));
    EXPECT_EQ(HBRUSH(br), GetSysColorBrush(c.brushColor)) << c.type;
  }
  // The loop ended with the scroll bar type, so the edit type is sent again before its colours are
  // read from the DC.
  SendMessage(h, WM_CTLCOLOR, canvas.dc(), MAKELPARAM(h, CTLCOLOR_EDIT));
  EXPECT_EQ(GetTextColor(canvas.dc()), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(GetBkColor(canvas.dc()), GetSysColor(COLOR_WINDOW));
}

TEST_F(SystemTest, MinimisedWindowsTakeFreeIconSlotsAlongTheBottom) {
  HWND a = Top("a");
  HWND b = Top("b");
  ShowWindow(a, SW_MINIMIZE);
  ShowWindow(b, SW_MINIMIZE);
  RECT ra, rb;
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  int sy = GetSystemMetrics(SM_CYICONSPACING), sx = GetSystemMetrics(SM_CXICONSPACING);
  EXPECT_EQ(ra.top, GetSystemMetrics(SM_CYSCREEN) - sy);
  EXPECT_EQ(rb.top, ra.top);
  EXPECT_EQ(rb.left, ra.left + sx) << "the next free slot";
  RECT c;
  GetClientRect(a, &c);
  EXPECT_TRUE(IsRectEmpty(&c)) << "an icon has no client area to paint";
  EXPECT_EQ(SendMessage(a, WM_NCHITTEST, 0, MAKELPARAM(ra.left + 2, ra.top + 2)), HTCAPTION);
  EXPECT_EQ(ArrangeIconicWindows(0), 2u);
  // Restoring brings the window back where it was; its icon keeps its slot.
  ShowWindow(a, SW_RESTORE);
  RECT back;
  GetWindowRect(a, &back);
  EXPECT_EQ(back.right - back.left, 300);
  ShowWindow(a, SW_MINIMIZE);
  GetWindowRect(a, &ra);
  // Slot 0 is still free for a although b sits in the next one, so the icon returns there instead
  // of going after b.
  EXPECT_EQ(ra.left, 0);
}

TEST_F(SystemTest, RectangleHelpers) {
  RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
  // The overlap is {5, 5, 10, 10}. The union further down is the bounding box {0, 0, 20, 20},
  // which also takes in corners neither rectangle covers.
  EXPECT_TRUE(IntersectRect(&r, &a, &b));
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 10);
  RECT away{30, 30, 40, 40};
  EXPECT_FALSE(IntersectRect(&r, &a, &away));
  EXPECT_TRUE(IsRectEmpty(&r));
  EXPECT_TRUE(UnionRect(&r, &a, &b));
  EXPECT_EQ(r.right, 20);
  // This cut spans the full width, so what remains is the single rectangle {0, 4, 10, 10}. A
  // result of several pieces can't be returned in one RECT, as the next case shows.
  RECT cut{0, 0, 10, 4};
  EXPECT_TRUE(SubtractRect(&r, &a, &cut));
  EXPECT_EQ(r.top, 4);
  RECT middle{3, 3, 6, 6};
  EXPECT_TRUE(SubtractRect(&r, &a, &middle));
  EXPECT_TRUE(EqualRect(&r, &a)) << "a hole leaves the rectangle whole";
  EXPECT_TRUE(PtInRect(&a, POINT{0, 9}));
  EXPECT_FALSE(PtInRect(&a, POINT{10, 0})) << "right and bottom are outside";
  // Each side moves outwards, giving {-2, -1, 12, 11}. The offset below then makes it {0, 0, 14,
  // 12}.
  InflateRect(&a, 2, 1);
  EXPECT_EQ(a.left, -2);
  EXPECT_EQ(a.bottom, 11);
  OffsetRect(&a, 2, 1);
  EXPECT_EQ(a.left, 0);
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
  EXPECT_TRUE(IsRectEmpty(nullptr));
}

TEST_F(SystemTest, MetricsAndColoursOfTheWindows31Defaults) {
  struct Case {
    int index, value;
  };
  const Case metrics[] = {{SM_CYCAPTION, 20}, {SM_CXBORDER, 1}, {SM_CXFRAME, 4},     {SM_CXVSCROLL, 17},
                          {SM_CXICON, 32},    {SM_CYMENU, 18},  {SM_CXDOUBLECLK, 4}, {SM_PENWINDOWS, 0}};
  for (const Case& c : metrics) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), platform::screen::Width());
  EXPECT_EQ(GetSystemMetrics(999), 0);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
  // An unknown index also reads as 0, the same value as black, so the result can't tell an error
  // from a colour.
  EXPECT_EQ(GetSysColor(-1), 0u);
  HBRUSH b = GetSysColorBrush(COLOR_WINDOW);
  EXPECT_NE(b, 0);
  EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), b) << "one brush per colour";
  MessageSpy spy;
  HWND h = Top();
  // Index 99 names no colour. The valid entry beside it must still take effect.
  int idx[] = {COLOR_WINDOW, 99};
  COLORREF val[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
  SetSysColors(2, idx, val);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
  EXPECT_TRUE(spy.Saw(h, WM_SYSCOLORCHANGE));
}

TEST_F(SystemTest, SystemParametersAreKnobsBehindTheMetrics) {
  HWND h = Top("k", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  int border = 0;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETBORDER, 0, &border, 0));
  EXPECT_EQ(border, 3);
  // The frame is one pixel wider than the border setting: the default 3 goes with a frame of 4,
  // and 5 gives 6.
  EXPECT_TRUE(SystemParametersInfo(SPI_SETBORDER, 5, nullptr, 0));
  EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 6);
  RECT c;
  GetClientRect(h, &c);
  // The client width becomes 300 - 12 = 288 without the window being made again.
  EXPECT_EQ(c.right, 300 - 2 * 6) << "existing frames follow";
  // A border of 0 is refused.
  EXPECT_FALSE(SystemParametersInfo(SPI_SETBORDER, 0, nullptr, 0));
  SystemParametersInfo(SPI_SETDOUBLECLKWIDTH, 10, nullptr, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 10);
  SystemParametersInfo(SPI_SETDOUBLECLICKTIME, 250, nullptr, 0);
  EXPECT_EQ(GetDoubleClickTime(), 250u);
  SystemParametersInfo(SPI_SETMOUSEBUTTONSWAP, TRUE, nullptr, 0);
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
  SystemParametersInfo(SPI_SETBEEP, FALSE, nullptr, 0);
  EXPECT_FALSE(SystemParametersInfo(9999, 0, nullptr, 0));
}

TEST_F(SystemTest, TopmostWindowsStayAboveTheOthers) {
  HWND top = CreateWindowEx(WS_EX_TOPMOST, "TestWnd", "t", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 1, nullptr);
  HWND a = Top("a");
  EXPECT_EQ(GetTopWindow(0), top) << "a new window goes under the topmost band";
  EXPECT_EQ(GetWindow(top, GW_HWNDNEXT), a);
  // The NOMOVE and NOSIZE flags make the zero coordinates and sizes ignored, so only the Z order
  // changes. Leaving the topmost band is what lets a rise above this window next.
  SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  BringWindowToTop(a);
  EXPECT_EQ(GetTopWindow(0), a);
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(0), top);
  EXPECT_TRUE(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(SystemTest, DeferredPositionsApplyTogetherAndBadHandlesEndTheBatch) {
  HWND top = Top();
  HWND a = Child(top, 1, 0, 0, 10, 10);
  HWND b = Child(top, 2, 0, 0, 10, 10);
  HDWP d = BeginDeferWindowPos(2);
  ASSERT_NE(d, 0);
  // The handle is taken from each call's result, since adding an entry may return a different one,
  // and 0 on failure.
  d = DeferWindowPos(d, a, 0, 5, 5, 20, 20, SWP_NOZORDER);
  d = DeferWindowPos(d, b, 0, 30, 5, 20, 20, SWP_NOZORDER);
  RECT r;
  GetWindowRect(a, &r);
  EXPECT_EQ(r.right - r.left, 10) << "nothing moves before the end";
  EXPECT_TRUE(EndDeferWindowPos(d));
  GetWindowRect(b, &r);
  EXPECT_EQ(r.right - r.left, 20);
  HDWP bad = BeginDeferWindowPos(1);
  // The unknown window makes this call fail and ends the whole batch, so the old handle is no
  // longer valid for EndDeferWindowPos.
  EXPECT_EQ(DeferWindowPos(bad, 0x7777, 0, 0, 0, 1, 1, 0), 0);
  EXPECT_FALSE(EndDeferWindowPos(bad));
}

TEST_F(SystemTest, RedrawSwitchesHoldPaintingBack) {
  HWND h = Top();
  // Uses up the first paint, so a WM_PAINT seen later can only come from the invalidations below.
  testkit::Pump();
  MessageSpy spy;
  SendMessage(h, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(h, nullptr, TRUE);
  testkit::Pump();
  EXPECT_FALSE(spy.Saw(h, WM_PAINT));
  SendMessage(h, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(h, nullptr, TRUE);
  testkit::Pump();
  EXPECT_TRUE(spy.Saw(h, WM_PAINT));
  spy.Clear();
  EXPECT_TRUE(LockWindowUpdate(h));
  EXPECT_FALSE(LockWindowUpdate(Top("other"))) << "one window at a time";
  testkit::Pump();
  // Drops what was recorded while the other window was created and painted.
  spy.Clear();
  InvalidateRect(h, nullptr, TRUE);
  testkit::Pump();
  EXPECT_FALSE(spy.Saw(h, WM_PAINT));
  // Passing 0 releases the lock. No new invalidation follows, so the paint seen next comes from
  // the area held back during the lock.
  LockWindowUpdate(0);
  testkit::Pump();
  EXPECT_TRUE(spy.Saw(h, WM_PAINT));
}

TEST_F(SystemTest, SystemTimersPostWmSysTimerAndTaskMessagesHaveNoWindow) {
  HWND h = Top();
  testkit::Pump();
  MessageSpy spy;
  ASSERT_NE(SetSystemTimer(h, 280, 30, nullptr), 0u);
  // Same window, id and interval as the system timer, so both fall due in one advance of 30 and
  // must be told apart by message.
  SetTimer(h, 280, 30, nullptr);
  testkit::Advance(30);
  EXPECT_EQ(spy.Count(h, WM_SYSTIMER), 1);
  EXPECT_EQ(spy.Count(h, WM_TIMER), 1) << "a system timer and a timer of the same id are two timers";
  EXPECT_TRUE(KillSystemTimer(h, 280));
  EXPECT_TRUE(KillTimer(h, 280));
  // A task of 0 means the caller's own. The message carries no window, so it is fetched with a
  // window filter of 0.
  EXPECT_TRUE(PostAppMessage(0, WM_USER + 9, 1, 2));
  EXPECT_FALSE(PostAppMessage(0x7777, WM_USER, 0, 0));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 9, WM_USER + 9, PM_REMOVE));
  EXPECT_EQ(m.hwnd, 0);
  EXPECT_EQ(m.lParam, 2);
  EXPECT_FALSE(PeekMessage(&m, h, WM_USER + 9, WM_USER + 9, PM_REMOVE));
}

TEST_F(SystemTest, FirstPaintSendsNcPaintAndEraseFromBeginPaint) {
  MessageSpy spy;
  HWND h = Top();
  testkit::Pump();
  // WM_PAINT comes first because the other two are sent from inside its handling. An empty string
  // means the recorded messages match the list.
  EXPECT_EQ(spy.CompareOnly({{h, WM_PAINT}, {h, WM_NCPAINT}, {h, WM_ERASEBKGND}}), "");
  // WM_PAINT waits for everything posted and for input.
  PostMessage(h, WM_USER, 0, 0);
  InvalidateRect(h, nullptr, FALSE);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  // Fetching WM_PAINT with PM_REMOVE does not clear the update region. Only the painting done on
  // dispatch does, and without it the last peek would find WM_PAINT again.
  ASSERT_TRUE(PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
  DispatchMessage(&m);
  EXPECT_FALSE(PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

}  // namespace
