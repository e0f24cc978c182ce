// Menu help on the status line, the menu state rules, and a walk over every item
// of every menu bar.
#include "shell_fixture.h"

#include <cstring>
#include <set>

#include "msgbase/outbasket.h"
#include "platform/core/config.h"
#include "res/shell.h"
#include "session/sessionstate.h"
#include "session/terminal.h"
#include "tests/doubles/linekit.h"

namespace shelltest {
namespace {

// GetMenuState returns -1 for an id that is not in the menu. That value has every bit set, so the
// mask alone would call a missing item greyed; it is ruled out first and reported as a failure.
bool Greyed(HMENU m, UINT id) {
  UINT state = GetMenuState(m, id, MF_BYCOMMAND);
  EXPECT_NE(state, UINT(-1)) << id << " is not in the menu";
  return state != UINT(-1) && (state & MF_GRAYED) != 0;
}
bool Checked(HMENU m, UINT id) { return (GetMenuState(m, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

TEST_F(ShellTest, MenusHoldTheirPopupsAndItemsInOrder) {
  ASSERT_TRUE(Start());
  struct Bar {
    HMENU menu;
    std::vector<std::string> popups;
  } bars[] = {
      {hMenuMain, {"&File", "&Mail", "&Global", "&Settings", "&View", "&Topic", "&Window", "&Help"}},
      {hMenuMessage, {"&File", "&Edit", "&Mail", "&Global", "&Settings", "&Topic", "&Message", "&Window", "&Help"}},
      {hMenuTerminal, {"&File", "&Edit", "&Mail", "&Global", "&Settings", "&Terminal", "&Window", "&Help"}},
  };
  for (const Bar& b : bars) {
    // An ASSERT, because the loop below reads the popups by position and needs exactly this many.
    ASSERT_EQ(GetMenuItemCount(b.menu), int(b.popups.size()));
    for (size_t i = 0; i < b.popups.size(); ++i) {
      char text[40];
      GetMenuString(b.menu, UINT(i), text, sizeof text, MF_BYPOSITION);
      EXPECT_EQ(b.popups[i], text);
    }
  }
  HMENU file = GetSubMenu(hMenuMain, 0);
  // The count includes separators, so the last position is 16.
  EXPECT_EQ(GetMenuItemCount(file), 17);
  EXPECT_EQ(GetMenuItemID(file, 0), 2068u);
  EXPECT_EQ(GetMenuItemID(file, 16), 2001u);
  EXPECT_TRUE(GetMenuState(hMenuMain, 2158, MF_BYCOMMAND) & MF_GRAYED) << "Export File is greyed in the resource";
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(hMenuTerminal, 6)), 3) << "no New Message Window with the terminal";
  EXPECT_EQ(GetMenuItemCount(hMenuPopups), 4);
}

// Each case describes what Windows reports about a menu choice and compares the status line with
// the text expected. The second case has no unread messages either, so it also shows that the
// reason about editing the tool bar comes before the one about messages.
TEST_F(ShellTest, MenuHelpShowsHelpReasonsAndPopupTexts) {
  ASSERT_TRUE(Start());
  HMENU global = GetSubMenu(hMenuMain, 2);
  struct Case {
    const char* what;
    std::function<void()> setup;
    HMENU menu;
    WORD id;
    HMENU popup;
    WORD flags;
    std::string expect;  // "" = simple mode off
  } cases[] = {
      {"greyed with a reason", [] {}, global, 2040, 0, MF_GRAYED,
       "This command is disabled because there are no unread messages."},
      {"greyed while the tool bar is edited", [] { hwndModeless = hwndFrame; }, global, 2040, 0, MF_GRAYED,
       "This command is disabled while you are editing the toolbar."},
      {"enabled", [] {}, global, 2040, 0, 0, "Mark this message read and display the next unread message."},
      {"greyed without a reason", [] {}, global, 2003, 0, MF_GRAYED, "Cascade all open windows."},
      {"not in the table", [] {}, global, 2012, 0, 0, ""},
      {"a popup of the main bar", [] {}, hMenuMain, 0, global, MF_POPUP,
       "Commands for viewing or changing global settings."},
      {"the new user's connect", [] { std::strcpy(szNickname, "NEW"); }, global, 2000, 0, 0,
       "Use Tivor to connect to Vab and create a new account."},
      {"a tool's long line",
       [] {
         // The help text offered is 200 characters long. lstrcpyn copies at most cb - 1 of them
         // and a closing zero, so the 159 expected below mean a buffer of 160 bytes.
         lpfnGetToolHelpText = [](WORD, LPSTR out, size_t cb) -> BOOL {
           std::string s(200, 'x');
           lstrcpyn(out, s.c_str(), int(cb));
           return TRUE;
         };
       },
       global, 8001, 0, 0, std::string(159, 'x')},
      {"closing", [] {}, 0, 0, 0, 0xFFFF, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The three globals a case may change are put back before its setup runs, so no case inherits
    // the state of the one before.
    hwndModeless = 0;
    std::strcpy(szNickname, "joe");
    lpfnGetToolHelpText = nullptr;
    c.setup();
    ShowMenuHelp(hwndFrame, c.menu, c.id, c.popup, c.flags);
    EXPECT_EQ(IsStatusSimple(), !c.expect.empty());
    if (!c.expect.empty()) {
      EXPECT_EQ(GetStatusText(0xFF), c.expect);
    }
  }
  // Cleared again after the last case, since later tests share these globals.
  hwndModeless = 0;
  lpfnGetToolHelpText = nullptr;
}

// The state is set through the globals alone and read back from the menu. With 5 unread and none
// marked while connected, 2040 stays enabled, 2135 is greyed for want of marks and 2000 because of
// the connection. While the tool bar is edited 2003 stays enabled, although the commands around it
// are greyed.
TEST_F(ShellTest, MenuStateFollowsTheBaseTheConnectionAndToolbarEditing) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* what;
    bool conference, editing;
    DWORD unread, marked;
    WORD online;
    std::vector<UINT> greyed, enabled;
  } cases[] = {
      {"empty base",
       false,
       false,
       0,
       0,
       0,
       {2010, 2156, 2062, 2071, 2068, 2063, 2069, 2040, 2147, 2135, 2136, 2114, 2059},
       {2000, 2140, 2003, 2002, 2070}},
      {"base with unread and marked", true, false, 5, 2, 0, {2114}, {2010, 2156, 2062, 2063, 2069, 2040, 2135, 2000}},
      {"connected", true, false, 5, 0, 2, {2000, 2140, 2114, 2135}, {2040}},
      {"tool bar edited", true, true, 5, 2, 0, {2010, 2040, 2135, 2000, 2002, 2070, 2150}, {2003}},
  };
  HMENU m = hMenuMain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The conference is made once and stays for the cases after it, so the case with the empty
    // base has to come first.
    if (c.conference && !GETCONFERENCE(0)) CREATECONFERENCE("vab");
    // The test needs only a handle that is not 0 here, and the frame's own serves for that.
    hwndModeless = c.editing ? hwndFrame : 0;
    dwTotalUnread = c.unread;
    dwTotalMarked = c.marked;
    wOnline = c.online;
    UpdateMenuState(0, m);
    for (UINT id : c.greyed) EXPECT_TRUE(Greyed(m, id)) << id;
    for (UINT id : c.enabled) EXPECT_FALSE(Greyed(m, id)) << id;
  }
  hwndModeless = 0;
  wOnline = 0;
  dwTotalUnread = dwTotalMarked = 0;
  // Checks and the new user's text.
  fToolbar = FALSE;
  fStatusBar = TRUE;
  std::strcpy(szNickname, "new");
  // The item's text depends on the nickname, so the menu is updated once as "new" and once as
  // "joe". The second pass shows that the text is put back and not only replaced.
  UpdateMenuState(0, m);
  EXPECT_FALSE(Checked(m, 2106));
  EXPECT_TRUE(Checked(m, 2107));
  EXPECT_TRUE(Greyed(m, 2150)) << "Toolbar... needs the tool bar shown";
  char text[40];
  GetMenuString(m, 2000, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Register with &Vab");
  std::strcpy(szNickname, "joe");
  UpdateMenuState(0, m);
  GetMenuString(m, 2000, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Full &Connect\tCtrl+T");
  // Turned on again, because the tests that follow share this global.
  fToolbar = TRUE;
}

TEST_F(ShellTest, EditingItemsFollowTheFocusedEdit) {
  ASSERT_TRUE(Start());
  HWND edit =
      CreateWindow("edit", "hello", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 100, 40, hwndFrame, 0, inst_, nullptr);
  SetFocus(edit);
  HMENU m = hMenuMessage;
  // Start and end are both 0, so the edit has the focus but no selection.
  SendMessage(edit, EM_SETSEL, 0, 0);
  UpdateMenuState(0, m);
  EXPECT_TRUE(Greyed(m, 2022)) << "no selection: no Copy";
  EXPECT_FALSE(Greyed(m, 2129)) << "Insert File into a multi-line edit";
  SendMessage(edit, EM_SETSEL, 0, 3);
  UpdateMenuState(0, m);
  EXPECT_FALSE(Greyed(m, 2022));
  EXPECT_FALSE(Greyed(m, 2036));
  // Read-only text can still be copied, so 2022 stays enabled with the selection, while the other
  // six items are greyed although the edit is the same.
  SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  UpdateMenuState(0, m);
  EXPECT_FALSE(Greyed(m, 2022)) << "Copy follows the selection";
  for (UINT id : {2036u, 2038u, 2037u, 2035u, 2081u, 2129u}) EXPECT_TRUE(Greyed(m, id)) << id;
  // With the focus on the frame there is no edit to act on, and Copy is greyed as well, although
  // the text is still selected in the edit.
  SetFocus(hwndFrame);
  UpdateMenuState(0, m);
  for (UINT id : {2022u, 2036u, 2038u, 2037u, 2035u, 2081u, 2129u}) EXPECT_TRUE(Greyed(m, id)) << id;
  DestroyWindow(edit);
}

// The windows there are: the frame's MDI children and the session's top-level ones.
int CountWindows() {
  int n = 0;
  // MDI children count whether visible or not. Top-level windows count only when visible, so
  // showing a hidden one also raises the number.
  for (HWND h = GetWindow(hwndMDIClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) ++n;
  for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (IsWindowVisible(h)) ++n;
  return n;
}

// With no window open the Settings menu still shows the bars as they are.
TEST_F(ShellTest, TheBarsChecksFollowTheBarsWithNoWindowOpen) {
  ASSERT_TRUE(Start());
  for (HWND h = GetWindow(hwndMDIClient, GW_CHILD); h;) {
    // The next window is fetched first, because a destroyed one can no longer name its neighbour.
    HWND next = GetWindow(h, GW_HWNDNEXT);
    // Windows with an owner are passed over: the MDI client also holds the title windows of
    // minimised children, and those go together with their child.
    if (!GetWindow(h, GW_OWNER)) SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(h), 0);
    h = next;
  }
  testkit::Pump();
  ASSERT_EQ(hwndActiveChild, 0);
  // The first pass expects both checks and then switches both bars off by command, so the second
  // pass must find the checks gone. Its own commands switch the bars on again.
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    // Windows sends this before a menu opens, so the checks are brought up to date the way a user
    // would cause it.
    SendMessage(hwndFrame, WM_INITMENU, WPARAM(hMenuMain), 0);
    EXPECT_EQ((GetMenuState(hMenuMain, 2106, MF_BYCOMMAND) & MF_CHECKED) != 0, shown);
    EXPECT_EQ((GetMenuState(hMenuMain, 2107, MF_BYCOMMAND) & MF_CHECKED) != 0, shown);
    SendMessage(hwndFrame, WM_COMMAND, 2106, 0);
    SendMessage(hwndFrame, WM_COMMAND, 2107, 0);
  }
}

// Every item of every bar runs without harm; each one the user can choose (on the
// frame's bar, not greyed) does something to be seen or says why not.
TEST_F(ShellTest, MenuWalkRunsEveryItemOrSaysItIsNotBuilt) {
  ASSERT_TRUE(Start());
  // Commands the shell runs that leave no box behind, with what they change.
  const std::set<UINT> kQuiet = {1, 2003, 2004, 2005, 2006, 2007, 2008, 2013, 2015, 2017, 2019, 2021, 2077, 2078, 2079,
                                 2106, 2107, 2134, 2157, 2012, 2014, 2016, 2018, 2020, 2063,
                                 // the Conference List, once open: activated, expanded, collapsed;
                                 // New Message Window has no topic to open in an empty base
                                 2010, 2169, 2171, 2172, 2173, 2174, 9004, 9005,
                                 // File List without a topic (the item is greyed then)
                                 2086,
                                 // Print with no window to print
                                 2028};
  // An id that several bars share is run once, under the first bar that holds it.
  std::set<UINT> walked;
  for (HMENU bar : {hMenuMain, hMenuMessage, hMenuTerminal}) {
    for (int p = 0; p < GetMenuItemCount(bar); ++p) {
      HMENU pop = GetSubMenu(bar, p);
      for (int i = 0; i < GetMenuItemCount(pop); ++i) {
        UINT id = GetMenuItemID(pop, i);
        // 0 is a separator and -1 an item that opens a popup, so neither is a command. 2001 would
        // end the program in the middle of the walk and is kept for the end.
        if (id == 0 || id == UINT(-1) || id == 2001 || walked.count(id)) continue;
        if (id >= ID_FIRSTCHILD && id < ID_FIRSTCHILD + 100) continue;  // the window list of windows the walk opened
        walked.insert(id);
        SCOPED_TRACE(id);
        // The counts are taken before the command, so that only what this item adds is seen as its
        // effect.
        size_t before = Boxes().size();
        int helps = CountHelpRequests();
        int windows = CountWindows();
        testkit::ModalScript script;
        // A modal dialog would keep SendMessage from returning, so a step is queued beforehand
        // that cancels it. Whether the step was used up tells later that a dialog appeared.
        script.Then(MSGF_DIALOGBOX, [] {
          EndDialog(GetActiveWindow(), IDCANCEL);
          return 0;
        });
        UpdateMenuState(hwndActiveChild, bar);
        SendMessage(hwndFrame, WM_COMMAND, id, 0);
        testkit::Pump();
        bool boxed = Boxes().size() > before, dialog = script.Done(), helped = CountHelpRequests() > helps;
        bool opened = CountWindows() > windows;  // a window of its own (an MDI child, a modeless one)
        // An item the user can choose now: on the main bar while it is the frame's,
        // and not greyed there. The other bars' items only have to do no harm here:
        // their windows' own tests run them.
        bool choosable =
            bar == hMenuMain && GetMenu(hwndFrame) == hMenuMain && !(GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED);
        // The frame's bar is looked at after the command has run, so an item that brought up
        // another bar is not held to this check.
        if (choosable) {
          EXPECT_TRUE(boxed || dialog || helped || opened || kQuiet.count(id))
              << "item " << id << " did nothing visible";
        }
        // A command that names a window but has no handler can only answer with the box saying so.
        // One with a handler may show a box of any other kind.
        if (boxed && GetCommandWindowName(WORD(id)) && !GetCommandHandler(WORD(id))) {
          EXPECT_NE(Boxes().back().text.find("not built yet"), std::string::npos) << Boxes().back().text;
        }
        // Without the frame the remaining items would be sent to nothing, so the walk stops here
        // and names the item.
        ASSERT_TRUE(IsWindow(hwndFrame)) << "item " << id;
      }
    }
  }
  // Makes sure that the walk really found the menus: with empty bars the checks above would pass
  // without running once.
  EXPECT_GT(walked.size(), 110u);
  // Exit last: the program ends.
  SendMessage(hwndFrame, WM_COMMAND, 2001, 0);
  EXPECT_TRUE(PumpToQuit());
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// The up-call is a plain function without room for data of its own, so the case hands it the bits
// through this global.
DWORD gBits;
DWORD StateBits(HWND) { return gBits; }

// The cases differ by few bits, which shows what each one does. 0x32 enables all the items listed;
// without 0x20, as in 0x12, 2026 and 2027 are greyed. Adding 0x01 for 0x33 greys 2139, 2101, 2128
// and 2148, and adding 0x40 for 0x72 greys 2086 too. 0x28 and 0x24 tell a selected topic from a
// selected conference.
TEST_F(ShellTest, MenuStateBitsOfTheActiveWindowGreyTheMessageCommands) {
  ASSERT_TRUE(Start());
  // An empty base greys items by rules of its own, so a conference has to exist before the effect
  // of the bits can be seen.
  CREATECONFERENCE("vab");
  lpfnMessageWindowState = StateBits;
  hwndActiveChild = hwndFrame;  // any window: the bits come from the up-call
  struct Case {
    const char* what;
    DWORD bits;
    std::vector<UINT> greyed, enabled;
  } cases[] = {
      {"empty message window", 0x20, {2049, 2085, 2139, 2161, 2026, 2086, 2101, 2111}, {2047}},
      {"topic with a current message", 0x32, {}, {2049, 2085, 2139, 2161, 2026, 2027, 2086, 2101, 2111, 2148}},
      {"read-only topic, no moderator", 0x12, {2026, 2027}, {2049, 2161}},
      {"the Mail conference", 0x33, {2139, 2101, 2128, 2148}, {2049, 2026, 2086}},
      {"a local topic", 0x72, {2139, 2086, 2101, 2128, 2148}, {2049, 2026}},
      {"conference list, topic selected", 0x28, {2049, 2161}, {2086, 2111, 2148}},
      {"conference list, conference selected", 0x24, {2049, 2086, 2111}, {2148}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gBits = c.bits;
    UpdateMenuState(0, hMenuMessage);
    for (UINT id : c.greyed) EXPECT_TRUE(Greyed(hMenuMessage, id)) << id;
    for (UINT id : c.enabled) EXPECT_FALSE(Greyed(hMenuMessage, id)) << id;
  }
  char text[40];
  GetMenuString(hMenuMessage, 2085, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Cop&y...\tY") << "Move only while Ctrl is held";
  // Both are reset, since the function and the borrowed window handle would otherwise shape the
  // menus of later tests.
  lpfnMessageWindowState = nullptr;
  hwndActiveChild = 0;
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(ShellTest, TheMenuBarFollowsTheConferenceListAndTheTerminal) {
  linekit::Listener service;
  setenv("TIVOR_TELNET_PORT", std::to_string(service.Port()).c_str(), 1);
  setenv("TIVOR_TELNET_RAW", "1", 1);
  // The variables are set and read in before the program starts, so that the terminal opened
  // further down talks to the local listener on its own port.
  platform::config::Reload();
  ASSERT_TRUE(Start());
  ASSERT_NE(hwndConfList, 0);
  ASSERT_NE(hwndOutBasket, 0);
  auto activate = [](HWND w) {
    // The messages are pumped after the activation, so that whatever it posted is handled before
    // the menu bar is compared.
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(w), 0);
    testkit::Pump();
  };
  activate(hwndConfList);
  EXPECT_EQ(GetMenu(hwndFrame), hMenuMain);
  activate(hwndOutBasket);
  EXPECT_EQ(GetMenu(hwndFrame), hMenuMessage) << "another window than the Conference List";
  // Back to the main bar first, so that the terminal's bar below is a change from hMenuMain.
  activate(hwndConfList);
  EXPECT_EQ(GetMenu(hwndFrame), hMenuMain);
  std::strcpy(szCommPort, "TELNET");
  // A negative result means that the terminal could not be opened, and the rest of the test needs
  // its window.
  ASSERT_GE(OpenTerminalWindow(hwndMDIClient, FALSE), 0);
  testkit::Pump();
  ASSERT_NE(hwndTerminal, 0);
  EXPECT_EQ(GetMenu(hwndFrame), hMenuTerminal);
  EXPECT_EQ(hwndActiveChild, hwndTerminal) << "the frame's menu commands go to the terminal";
  // The MDI client takes the children's styles as given: the terminal asks for its frame.
  DWORD style = DWORD(GetWindowLong(hwndTerminal, GWL_STYLE));
  for (DWORD bit :
       {DWORD(WS_CAPTION), DWORD(WS_SYSMENU), DWORD(WS_THICKFRAME), DWORD(WS_MINIMIZEBOX), DWORD(WS_MAXIMIZEBOX)})
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  activate(hwndOutBasket);
  EXPECT_EQ(GetMenu(hwndFrame), hMenuMessage) << "the terminal gives way to the message-window menu";
  EXPECT_EQ(hwndActiveChild, hwndOutBasket);
  activate(hwndTerminal);
  EXPECT_EQ(hwndActiveChild, hwndTerminal);
  // The terminal is closed while the listener still exists, as that goes away only at the end of
  // the test.
  SendMessage(hwndTerminal, WM_CLOSE, 0, 0);
  testkit::Pump();
  unsetenv("TIVOR_TELNET_PORT");
  unsetenv("TIVOR_TELNET_RAW");
  // Read in again after the variables are gone; otherwise later tests would still see the
  // listener's port in the settings.
  platform::config::Reload();
}

}  // namespace
}  // namespace shelltest
