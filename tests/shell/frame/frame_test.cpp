// The frame: layout, timers, the command table, the close and the end of the
// Windows session.
#include "shell_fixture.h"

#include <cstring>

#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/addrbook.h"
#include "session/sessionstate.h"
#include "shell/controls/tabbar.h"
#include "views/addrbookwnd.h"

namespace shelltest {
namespace {

// The window is 600 by 400, the status bar 20 high, the dock 40 wide or 30 high. The last two
// members of each rectangle are width and height, not edges: state 0 leaves 400 - 20 - 30 = 350
// for the client's height, state 2 leaves 600 - 40 = 560 for its width. State 4 takes no room from
// the client, just like a hidden tool bar.
TEST_F(ShellTest, LayoutGivesEachToolbarStateItsRoom) {
  struct Case {
    int state;
    BOOL status, toolbar;
    RECT client, dock;
  } cases[] = {
      {0, TRUE, TRUE, {0, 30, 600, 350}, {0, 0, 600, 30}}, {1, TRUE, TRUE, {0, 0, 600, 350}, {0, 350, 600, 30}},
      {2, TRUE, TRUE, {40, 0, 560, 380}, {0, 0, 40, 380}}, {3, TRUE, TRUE, {0, 0, 560, 380}, {560, 0, 40, 380}},
      {4, TRUE, TRUE, {0, 0, 600, 380}, {0, 0, 0, 0}},     {0, FALSE, TRUE, {0, 30, 600, 370}, {0, 0, 600, 30}},
      {0, TRUE, FALSE, {0, 0, 600, 380}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // Set afresh for each case, since LayoutFrame gets their addresses and could change them.
    int cx = 40, cy = 30;
    FRAMELAYOUT lay;
    LayoutFrame(600, 400, 20, c.status, c.toolbar, c.state, &cx, &cy, &lay);
    EXPECT_EQ(lay.rcClient.left, c.client.left);
    EXPECT_EQ(lay.rcClient.top, c.client.top);
    EXPECT_EQ(lay.rcClient.right, c.client.right);
    EXPECT_EQ(lay.rcClient.bottom, c.client.bottom);
    EXPECT_EQ(lay.rcDock.left, c.dock.left);
    EXPECT_EQ(lay.rcDock.top, c.dock.top);
    EXPECT_EQ(lay.rcDock.right, c.dock.right);
    EXPECT_EQ(lay.rcDock.bottom, c.dock.bottom);
    // The bar's top is 400 - 20 = 380; its place is checked only in the cases that show it.
    if (c.status) {
      EXPECT_EQ(lay.rcStatus.top, 380);
    }
  }
}

// Hours do not wrap at a day: 360000 seconds give "100:00:00", one character longer than the usual
// eight. 3661 seconds are one hour, one minute and one second.
TEST_F(ShellTest, ClockTextOfAConnection) {
  struct Case {
    DWORD seconds;
    const char* text;
  } cases[] = {{0, "00:00:00"}, {3661, "01:01:01"}, {59, "00:00:59"}, {36000 * 10, "100:00:00"}};
  for (const Case& c : cases) {
    char t[20];
    FormatElapsed(c.seconds, t, sizeof t);
    EXPECT_STREQ(t, c.text);
  }
}

TEST_F(ShellTest, SweeperIntervalIsChosenOnceAndZeroNeverStarts) {
  ASSERT_TRUE(Start());
  // -1 stands for an interval not chosen yet, and the first StartSweeper replaces it. A value
  // already there is kept, be it 60000 or the 0 set further down.
  nSweepInterval = -1;
  StartSweeper();
  EXPECT_EQ(nSweepInterval, 60000) << "more than 4 KB free";
  StartSweeper();
  EXPECT_EQ(nSweepInterval, 60000);
  StopSweeper();
  nSweepInterval = 0;
  StartSweeper();
  StopSweeper();
  EXPECT_EQ(nSweepInterval, 0);
}

TEST_F(ShellTest, CommandTableRowsAreFilledByTheirWindows) {
  ASSERT_TRUE(Start());
  static int ran = 0;
  // The counter is static because a lambda without captures is needed for a plain function
  // pointer. It is reset here since a static keeps its value when the test is run again in the
  // same process.
  ran = 0;
  EXPECT_FALSE(SetCommandHandler(4321, nullptr)) << "no row for an unknown id";
  ASSERT_TRUE(SetCommandHandler(2044, [](HWND, WORD, HWND, WORD) -> LRESULT { return ++ran; }));
  // Emptied so that the count of "not built yet" boxes covers this command alone.
  Boxes().clear();
  SendMessage(hwndFrame, WM_COMMAND, 2044, 0);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(CountBoxesWith("not built yet"), 0);
  // A null handler empties the row again, and the command falls back to its message box; ran
  // staying at 1 shows that the old handler is gone.
  SetCommandHandler(2044, nullptr);
  SendMessage(hwndFrame, WM_COMMAND, 2044, 0);
  EXPECT_EQ(CountBoxesWith("The Address Book window is not built yet."), 1);
  EXPECT_EQ(ran, 1);
}

TEST_F(ShellTest, ViewModeGoesToEveryChild) {
  ASSERT_TRUE(Start());
  // Mode 2 is set first, so that the 0 expected after 2077 cannot be a leftover from the start.
  SendMessage(hwndFrame, WM_COMMAND, 2079, 0);
  EXPECT_EQ(nViewMode, 2);
  SendMessage(hwndFrame, WM_COMMAND, 2077, 0);
  EXPECT_EQ(nViewMode, 0);
}

// An MDI child that refuses to close, and says no to the end of the session.
LRESULT CALLBACK StubbornProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Returning without DefMdiChildProc keeps the window, because the default handling is what would
  // destroy it. Resetting fClosing tells the program that the close under way was turned down.
  if (m == WM_CLOSE) {
    fClosing = 0;
    return 0;
  }
  // 0 is the refusing answer to WM_QUERYENDSESSION.
  if (m == WM_QUERYENDSESSION) return 0;
  return DefMdiChildProc(h, m, w, l);
}

// The result of RegisterClass is not checked, so a later call in the same run simply uses the
// class registered by the first one.
HWND MakeStubborn(HINSTANCE inst) {
  WNDCLASS wc{};
  wc.lpfnWndProc = StubbornProc;
  wc.hInstance = inst;
  wc.lpszClassName = "shelltest_stubborn";
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  RegisterClass(&wc);
  MDICREATESTRUCT mcs{"shelltest_stubborn", "Unsaved", inst, 10, 10, 200, 100, 0, 0};
  return HWND(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)));
}

// Each case starts the program, tries a plain close, plays the end of the Windows session and
// takes the windows down, so that the next case can start anew. What a refusing child or a
// connection may hold up is the plain close, not the saving.
TEST_F(ShellTest, EndOfSessionSavesEverythingWhateverTheChildrenSay) {
  struct Case {
    const char* what;
    bool refusingChild;
    bool connected;
  } cases[] = {{"a child refuses", true, false}, {"a connection runs", false, true}, {"both", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, because the one before has run its program to the end.
    quit_ = false;
    ASSERT_TRUE(Start());
    HWND child = c.refusingChild ? MakeStubborn(inst_) : 0;
    if (c.refusingChild) {
      ASSERT_NE(child, 0);
    }
    HCONF conf = CREATECONFERENCE("vab");
    ASSERT_NE(conf, nullptr);
    ASSERT_NE(CREATETOPIC(conf, "general"), nullptr);
    // These two globals alone make the program believe in a running connection; no line is opened.
    wOnline = c.connected ? 2 : 0;
    fInSession = c.connected;
    // A plain close is refused or deferred.
    SendMessage(hwndFrame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwndFrame));
    if (c.connected) {
      EXPECT_EQ(fCloseAfterSession, 1);
      EXPECT_EQ(nSessionState, SS_STOPPED);
    }
    // Only the child's refusal turns the answer to 0. A running connection by itself does not hold
    // up the end of the session.
    EXPECT_EQ(SendMessage(hwndFrame, WM_QUERYENDSESSION, 0, 0), c.refusingChild ? 0 : 1);
    // TRUE is sent even after an answer of 0, to show that the saving does not depend on what the
    // children said.
    SendMessage(hwndFrame, WM_ENDSESSION, TRUE, 0);
    // Read straight after the message, without pumping: Windows may end the program once
    // WM_ENDSESSION has returned, so everything has to be on disk by then.
    std::string dat = Slurp(base_ + "/c/TIVOR/DATA/DATABASE.DAT");
    EXPECT_NE(dat.find("vab"), std::string::npos) << "the base was saved";
    EXPECT_NE(Ini().find("statusbar="), std::string::npos) << "the settings were written";
    // Windows takes the windows down.
    wOnline = 0;
    fInSession = 0;
    NoteEndingSession(FALSE);
    // Destroyed directly, as the child would turn down a WM_CLOSE.
    if (child) DestroyWindow(child);
    DestroyWindow(hwndFrame);
    PumpToQuit();
    hwndFrame = 0;
    // Removed so that the next case creates its "vab" in an empty base instead of loading this
    // one.
    std::filesystem::remove(base_ + "/c/TIVOR/DATA/DATABASE.DAT");
  }
}

// FALSE means that the session is not ending after all, so the frame has to stay and the start
// stage must keep its 10.
TEST_F(ShellTest, EndSessionFalseChangesNothing) {
  ASSERT_TRUE(Start());
  SendMessage(hwndFrame, WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(IsWindow(hwndFrame));
  EXPECT_EQ(nStartStage, 10);
}

// The base holds no messages here, so each of the three searches comes back empty and has to say
// so in its own words.
TEST_F(ShellTest, NextUnreadAndMarkedSayWhenThereIsNone) {
  ASSERT_TRUE(Start());
  SendMessage(hwndFrame, WM_COMMAND, 2040, 0);
  EXPECT_EQ(CountBoxesWith("No new messages"), 1);
  SendMessage(hwndFrame, WM_COMMAND, 2135, 0);
  EXPECT_EQ(CountBoxesWith("No more marked messages."), 1);
  SendMessage(hwndFrame, WM_COMMAND, 2147, 0);
  EXPECT_EQ(CountBoxesWith("No more unread priority messages"), 1);
}

TEST_F(ShellTest, MarkAllReadMarksEveryMessageAndStops) {
  ASSERT_TRUE(Start());
  HCONF c = CREATECONFERENCE("vab");
  HTOPIC t = CREATETOPIC(c, "general");
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 3; ++i) {
    HMSG m = nullptr;
    ASSERT_EQ(CREATEMSG(t, &m, DWORD(i + 1), 0, "title", "ann", "", nullptr, nullptr, "text", 4), CM_OK);
  }
  ASSERT_GT(dwTotalUnread, 0u);
  // The answer is set before the command, since the question is asked while SendMessage is still
  // running.
  Answers() = {IDNO};
  SendMessage(hwndFrame, WM_COMMAND, 2069, 0);
  EXPECT_GT(dwTotalUnread, 0u) << "No leaves everything";
  Answers() = {IDYES};
  SendMessage(hwndFrame, WM_COMMAND, 2069, 0);
  testkit::Pump();
  EXPECT_EQ(dwTotalUnread, 0u);
  // A frame left disabled would take no more mouse or keyboard input, so it has to be enabled
  // again once the marking is over.
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Collects the quoted lines in a vector that reaches the callback through its void pointer, since
// a callback without captures cannot see it. fQuoteStop is cleared first, so that a stop left over
// from elsewhere cannot affect this run.
std::vector<std::string> Quote(const char* text, int wrap, BOOL skip) {
  std::vector<std::string> lines;
  fQuoteStop = FALSE;
  QuoteText(
      text, wrap, skip, [](LPCSTR l, void* v) { static_cast<std::vector<std::string>*>(v)->push_back(l); }, &lines);
  return lines;
}

// The column counts the "> " in front. With 10, "> aaa bbb" takes 9 and " ccc" would make it 13,
// so the line ends at the blank, which is dropped. With 8, six letters fit beside the mark and the
// word of twelve is split in two. Headers end at the first empty line; without one nothing is
// skipped.
TEST(QuoteMessage, LinesAreWrappedAtBlanksAndHeadersSkipped) {
  struct Case {
    const char* what;
    const char* text;
    int wrap;
    BOOL skip;
    std::vector<std::string> lines;
  } cases[] = {
      {"short lines", "one\r\ntwo\nthree", 76, FALSE, {"> one", "> two", "> three"}},
      {"cut at the last blank", "aaa bbb ccc", 10, FALSE, {"> aaa bbb", "> ccc"}},
      {"a word longer than the column", "abcdefghijkl", 8, FALSE, {"> abcdef", "> ghijkl"}},
      {"headers skipped", "From: x\r\nTo: y\r\n\r\nbody", 76, TRUE, {"> body"}},
      {"no empty line: from the start", "From: x\r\nbody", 76, TRUE, {"> From: x", "> body"}},
      {"an empty line kept", "a\r\n\r\nb", 76, FALSE, {"> a", "> ", "> b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Quote(c.text, c.wrap, c.skip), c.lines);
  }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// An MDI dialog window of the program with a multi-line editor in it.
struct Editor {
  HWND wnd = 0, edit = 0;
};
Editor MakeEditor(HINSTANCE inst) {
  Editor e;
  MDICREATESTRUCT mcs{"tvx_saywnd", "Say", inst, 10, 10, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0};
  e.wnd = HWND(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)));
  e.edit = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_TABSTOP, 0, 0, 280, 150, e.wnd,
                        HMENU(6031), inst, nullptr);
  SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(e.wnd), 0);
  // Set by hand, so that the dialog keys belong to this window whatever the activation did. The
  // focus goes to the editor because PressThroughFilter addresses its keys to the focused window.
  hwndActiveMdiDlg = e.wnd;
  SetFocus(e.edit);
  return e;
}

std::string Text(HWND h) {
  char buf[200];
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

// Does what a message loop does with one key: the filter sees it first, and only what the filter
// leaves is translated and dispatched.
void PressThroughFilter(HWND dlg, UINT vk) {
  MSG m{GetFocus(), WM_KEYDOWN, vk, 1, 0, {}};
  if (!MdiDialogKeyFilter(dlg, &m)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // The focus is asked for again, because the key press may have moved it, as when Esc closes the
  // window. 0xC0000001 is the usual lParam of a released key: repeat count 1, the key was down,
  // and it is now going up.
  MSG up{GetFocus(), WM_KEYUP, vk, LPARAM(0xC0000001), 0, {}};
  if (!MdiDialogKeyFilter(dlg, &up)) DispatchMessage(&up);
  testkit::Pump();
}

// The new line repeats the blanks and tabs in front of the text, here two tabs. A line of nothing
// but blanks passes on no indentation, and with fAutoIndent off there is none either.
TEST_F(ShellTest, EnterInAnEditorKeepsTheIndentation) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* line;
    BOOL autoIndent;
    std::string after;
  } cases[] = {
      {"\t\tabc", TRUE, "\t\tabc\r\n\t\t"},
      {"   ", TRUE, "   \r\n"},
      {"  x", FALSE, "  x\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Editor e = MakeEditor(inst_);
    ASSERT_NE(e.wnd, 0);
    fAutoIndent = c.autoIndent;
    SetWindowText(e.edit, c.line);
    // Start and end are the same, which puts the caret behind the last character with nothing
    // selected. Otherwise Enter would replace text or split the line.
    SendMessage(e.edit, EM_SETSEL, 0, MAKELPARAM(strlen(c.line), strlen(c.line)));
    PressThroughFilter(e.wnd, VK_RETURN);
    EXPECT_EQ(Text(e.edit), c.after);
    SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(e.wnd), 0);
  }
  // The setting is a global, so the value of the last case is undone for the tests that follow.
  fAutoIndent = TRUE;
}

TEST_F(ShellTest, AutoIndentLeavesAQuitRequestForTheLoop) {
  ASSERT_TRUE(Start());
  Editor e = MakeEditor(inst_);
  ASSERT_NE(e.wnd, 0);
  SetWindowText(e.edit, "  a");
  SendMessage(e.edit, EM_SETSEL, 0, MAKELPARAM(3, 3));
  // The quit request is posted before Enter is handled. Should the filter remove messages while it
  // indents, it must not swallow this one, or the program's loop would never learn that it has to
  // end.
  PostQuitMessage(7);
  MSG m{e.edit, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
  // The filter is called directly and not through PressThroughFilter, which pumps messages
  // afterwards and could take the quit request itself.
  EXPECT_TRUE(MdiDialogKeyFilter(e.wnd, &m));
  MSG q;
  bool quit = false;
  // PeekMessage returns TRUE for WM_QUIT too, unlike GetMessage, so the message is recognised by
  // its number. The limit of 1000 keeps a steady flow of other messages from holding the test
  // forever.
  for (int i = 0; i < 1000 && !quit && PeekMessage(&q, 0, 0, 0, PM_REMOVE); ++i)
    if (q.message == WM_QUIT) {
      quit = true;
      EXPECT_EQ(q.wParam, 7u);
    }
  EXPECT_TRUE(quit) << "the quit request is still there for the loop";
}

TEST_F(ShellTest, EscClosesAnMdiDialogWindowThroughCancel) {
  ASSERT_TRUE(Start());
  Editor e = MakeEditor(inst_);
  ASSERT_NE(e.wnd, 0);
  PressThroughFilter(e.wnd, VK_ESCAPE);
  EXPECT_FALSE(IsWindow(e.wnd));
  // The window the MDI client activates next (a list window opened at start) takes the keys.
  HWND next = HWND(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0));
  // Neither global may go on naming the destroyed window; both have to follow the MDI client's own
  // choice.
  EXPECT_NE(hwndActiveMdiDlg, e.wnd);
  EXPECT_EQ(hwndActiveMdiDlg, next);
  EXPECT_EQ(hwndActiveChild, next);
}

// The list windows are MDI dialog windows: activated, they are the active child and
// take the dialog keys, so the frame's menus and commands follow them.
TEST_F(ShellTest, ListWindowsBecomeTheActiveChildWhenActivated) {
  ASSERT_TRUE(Start());
  for (HWND* w : {&hwndConfList, &hwndOutBasket}) {
    ASSERT_NE(*w, 0);
    SendMessage(hwndMDIClient, WM_MDIRESTORE, WPARAM(*w), 0);
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(*w), 0);
    testkit::Pump();
    EXPECT_EQ(hwndActiveChild, *w);
    EXPECT_EQ(hwndActiveMdiDlg, *w);
  }
}

// The shell registers the book's class for its icon: the window must still build
// its controls from the template, with the A-Z tabs.
TEST_F(ShellTest, AddressBookCommandOpensTheWindowWithItsControls) {
  ASSERT_TRUE(Start());
  // The entries are added before the window opens, so its list has to be filled from the book as
  // it is built.
  ASSERT_TRUE(InsertAddressBookEntry("ann", "Ann Able", ""));
  ASSERT_TRUE(InsertAddressBookEntry("zed", "Zed Zane", ""));
  SendMessage(hwndFrame, WM_COMMAND, 2044, 0);
  testkit::Pump();
  ASSERT_NE(hwndAddrBook, 0);
  HWND list = GetDlgItem(hwndAddrBook, IDC_AB_LIST);
  ASSERT_NE(list, 0) << "the template's controls were not built";
  EXPECT_TRUE(IsWindowVisible(list));
  for (int id :
       {IDCANCEL, IDC_AB_ADD, IDC_AB_REMOVE, IDC_AB_EDIT, IDC_AB_GROUP, IDC_AB_RESUME, IDC_AB_MAIL, IDC_AB_HELP})
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(hwndAddrBook, id))) << id;
  // -A-, Ann, -J-, joe (the user's own entry, added at start), -Z-, Zed
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 6);
  HWND tabs = GetDlgItem(hwndAddrBook, IDC_AB_TABBAR);
  ASSERT_NE(tabs, 0);
  char sz[4] = {};
  // The tabs count from A as 0, so Z is 25.
  SendMessage(tabs, TABM_GETTEXT, 25, LPARAM(sz));
  EXPECT_STREQ(sz, "Z");
  // A click on the Z tab selects the first name under Z.
  SendMessage(tabs, TABM_SETCURSEL, 25, 0);
  SendMessage(hwndAddrBook, WM_COMMAND, IDC_AB_TABBAR, MAKELPARAM(tabs, TABN_SELCHANGE));
  // The rows are -A- 0, Ann 1, -J- 2, joe 3, -Z- 4 and Zed 5: the tab selects the name, not the
  // heading above it.
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 5);
  EXPECT_EQ(nAddrBookTab, 25);
}

}  // namespace
}  // namespace shelltest
