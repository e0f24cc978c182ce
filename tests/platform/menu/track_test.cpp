// The menu loop with the keyboard and the mouse, popup menus, and accelerators.
#include <functional>

#include "menu_fixture.h"

using namespace menutest;
using testkit::Key;
using testkit::KeyDown;
using testkit::KeyUp;

namespace {

// Keys and clicks are fed to a running menu, and the messages the frame window recorded are
// compared with the expected ones. A modal menu keeps control until it closes, so a test queues
// its steps in a ModalScript before it opens the menu; the steps then run from inside the menu
// loop. Pumping afterwards delivers the posted command, and Seen() and Commands() hold the result
// until cleared. The accelerator tests need no script: they run their own message loop through
// TranslateAccelerator, and one of them subclasses the frame to see the bar while a command
// arrives.
void Alt(UINT vk) {
  KeyDown(VK_MENU);
  Key(vk);
  KeyUp(VK_MENU);
}

// One key per turn of the menu loop, as a person types while the menu waits.
void Script(testkit::ModalScript& s, std::vector<std::function<void()>> steps) {
  // Each step is copied into its lambda, so the vector may go when this returns; locals that a
  // step captures by reference must still outlive the menu loop.
  for (auto& f : steps)
    s.Then(MSGF_MENU, [f] {
      f();
      return 0;
    });
}

class Tracking : public MenuTest {
 protected:
  HMENU File() { return GetSubMenu(menu, 0); }
  HMENU View() { return GetSubMenu(menu, 1); }
  // The menu messages with their parameters, compared in order.
  void ExpectSeen(const std::vector<Got>& want) {
    // WM_SYSCOMMAND is left out because opening a menu by key or mouse can itself pass through
    // one, which is not what these sequences compare.
    std::vector<Got> got;
    for (const Got& g : Seen())
      if (g.msg != WM_SYSCOMMAND) got.push_back(g);
    // The sizes must match before the loop indexes both lists. A failure here leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << Dump(got);
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].msg, want[i].msg) << "message " << i << "\n" << Dump(got);
      EXPECT_EQ(got[i].wp, want[i].wp) << "message " << i << "\n" << Dump(got);
      EXPECT_EQ(got[i].lp, want[i].lp) << "message " << i << "\n" << Dump(got);
    }
  }
  static std::string Dump(const std::vector<Got>& v) {
    std::string s;
    char buf[96];
    for (const Got& g : v) {
      snprintf(buf, sizeof buf, "%s 0x%04X 0x%08lX\n", testkit::MessageName(g.msg).c_str(), unsigned(g.wp),
               (unsigned long)g.lp);
      s += buf;
    }
    return s;
  }
  // Builds the expected selection message: flags in the low word, the owning menu in the high
  // word. For an item that opens a popup, callers pass the popup's handle as the id together with
  // MF_POPUP.
  static Got Select(UINT id, UINT flags, HMENU m) {
    return {WM_MENUSELECT, WPARAM(id), MAKELPARAM(flags | MF_HILITE, m)};
  }
  // Flags of 0xFFFF with a null menu are how WM_MENUSELECT reports that the menu has closed.
  static Got Closed() { return {WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0)}; }
};

TEST_F(Tracking, AltThenArrowsAndEnterChooseAnItem) {
  testkit::ModalScript script;
  // Alt alone only selects the File title; the first Down opens its popup on Open, the second
  // moves to Save, and Enter takes it.
  Script(script, {[] { Key(VK_DOWN); }, [] { Key(VK_DOWN); }, [] { Key(VK_RETURN); }});
  Key(VK_MENU);
  testkit::Pump();
  // The closing notice comes before WM_COMMAND: the menu is gone by the time the command arrives.
  ExpectSeen({
      {WM_INITMENU, WPARAM(menu), 0},
      Select(File(), MF_POPUP, menu),
      {WM_INITMENUPOPUP, WPARAM(File()), MAKELPARAM(0, 0)},
      Select(IDM_OPEN, 0, File()),
      Select(IDM_SAVE, 0, File()),
      Closed(),
      {WM_COMMAND, IDM_SAVE, 0},
  });
  EXPECT_TRUE(script.Done());
}

TEST_F(Tracking, F10OpensTheBarAndAltAgainClosesIt) {
  testkit::ModalScript script;
  Script(script, {[] { Key(VK_DOWN); }, [] { Key(VK_RETURN); }});
  Key(VK_F10);
  testkit::Pump();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{IDM_OPEN});

  // The record keeps growing across menus, so it is emptied before the second one is checked.
  Seen().clear();
  testkit::ModalScript again;
  Script(again, {[] { Key(VK_MENU); }});
  Key(VK_MENU);
  testkit::Pump();
  EXPECT_TRUE(again.Done());
  EXPECT_TRUE(Commands().empty());
  ASSERT_FALSE(Seen().empty());
  EXPECT_EQ(Seen().back().lp, MAKELPARAM(0xFFFF, 0));
}

TEST_F(Tracking, GreyedItemIsSelectableButGivesNoCommandAndEscClosesLevelByLevel) {
  testkit::ModalScript script;
  // Up goes from Open to the greyed Exit, where Enter does nothing; the first Escape then leaves
  // the popup and the second leaves the bar.
  Script(script, {[] { Key(VK_UP); }, [] { Key(VK_RETURN); }, [] { Key(VK_ESCAPE); }, [] { Key(VK_ESCAPE); }});
  Alt('F');
  testkit::Pump();
  ExpectSeen({
      {WM_INITMENU, WPARAM(menu), 0},
      Select(File(), MF_POPUP, menu),
      {WM_INITMENUPOPUP, WPARAM(File()), MAKELPARAM(0, 0)},
      Select(IDM_OPEN, 0, File()),
      Select(IDM_EXIT, MF_GRAYED, File()),  // Up from the first wraps past the separator
      Closed(),
  });
  EXPECT_TRUE(script.Done()) << "Enter on the greyed item left the menu open for both Escapes";
  EXPECT_TRUE(Commands().empty());
}

TEST_F(Tracking, RightOpensTheNextPopupAndACascadeAndEnterChoosesInIt) {
  testkit::ModalScript script;
  HMENU text = GetSubMenu(View(), 1);
  // Open has no popup, so the first Right moves along the bar to View. Down reaches the item with
  // the cascade, the second Right opens it, and Enter takes its first item.
  Script(script, {[] { Key(VK_RIGHT); }, [] { Key(VK_DOWN); }, [] { Key(VK_RIGHT); }, [] { Key(VK_RETURN); }});
  Alt('F');
  testkit::Pump();
  // The low word of WM_INITMENUPOPUP's lParam is the position in the parent menu: 1 for View on
  // the bar, and again 1 for the cascade inside View.
  ExpectSeen({
      {WM_INITMENU, WPARAM(menu), 0},
      Select(File(), MF_POPUP, menu),
      {WM_INITMENUPOPUP, WPARAM(File()), MAKELPARAM(0, 0)},
      Select(IDM_OPEN, 0, File()),
      Select(View(), MF_POPUP, menu),
      {WM_INITMENUPOPUP, WPARAM(View()), MAKELPARAM(1, 0)},
      Select(IDM_WRAP, MF_CHECKED, View()),
      Select(text, MF_POPUP, View()),
      {WM_INITMENUPOPUP, WPARAM(text), MAKELPARAM(1, 0)},
      Select(IDM_FONT, 0, text),
      Closed(),
      {WM_COMMAND, IDM_FONT, 0},
  });
}

TEST_F(Tracking, MnemonicsOnTheBarAndInAPopup) {
  testkit::ModalScript script;
  Script(script, {[] { Key('W'); }});
  Alt('V');
  testkit::Pump();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{IDM_WRAP});
  // A command on the bar is chosen at once.
  Seen().clear();
  Alt('A');
  testkit::Pump();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{IDM_ABOUT});
}

TEST_F(Tracking, UnknownLetterAsksMenuCharWhichMayChooseOrClose) {
  struct Case {
    // The low word is an item position and the high word the action, so MAKELONG(2, MNC_EXECUTE)
    // picks the third title on the bar.
    LRESULT answer;
    std::vector<WPARAM> commands;
    bool stillOpen;  // needs an Esc to close
  } cases[] = {
      {MAKELONG(2, MNC_EXECUTE), {IDM_ABOUT}, false},
      {MAKELONG(0, MNC_CLOSE), {}, false},
      {MAKELONG(0, MNC_IGNORE), {}, true},
  };
  for (const Case& c : cases) {
    Seen().clear();
    MenuCharAnswer() = c.answer;
    testkit::ModalScript script;
    // Escape gets its turn only if the menu outlives the letter, so Done() tells whether it stayed
    // open.
    Script(script, {[] { Key('Q'); }, [] { Key(VK_ESCAPE); }});
    Key(VK_MENU);
    testkit::Pump();
    EXPECT_EQ(Commands(), c.commands);
    bool asked = false;
    for (const Got& g : Seen())
      if (g.msg == WM_MENUCHAR) {
        asked = true;
        // The message carries the typed character, lower case without Shift, not the key code that
        // was sent.
        EXPECT_EQ(g.wp, 'q');
        EXPECT_EQ(HMENU(HIWORD(g.lp)), menu);
      }
    EXPECT_TRUE(asked);
    EXPECT_EQ(script.Done(), c.stillOpen);
    // When a command follows, the closing notice is the last entry but one; otherwise it is the
    // last.
    EXPECT_EQ(Seen().back().msg == WM_COMMAND ? Seen()[Seen().size() - 2].lp : Seen().back().lp, MAKELPARAM(0xFFFF, 0))
        << "the menu closed";
  }
}

TEST_F(Tracking, MouseOpensFromTheBarAndChoosesFromThePopup) {
  RECT client;
  GetClientRect(frame, &client);
  POINT o{0, 0};
  ClientToScreen(frame, &o);
  int row = GetSystemMetrics(SM_CYMENU);
  // The bar takes one menu row and one more line above the client area.
  int barTop = o.y - (row + 1);
  int border = GetSystemMetrics(SM_CXBORDER);
  // The click must hit the middle of the popup's second row. With a row of 20 and a border of 1 it
  // lies 20 + 1 + 20 + 10 = 51 below the top of the bar.
  testkit::ModalScript script;
  // The popup of "File" hangs from the bar's bottom at the item's left edge.
  Script(script, {[&] { testkit::Click(o.x + 10, barTop + row + border + row + row / 2); }});
  testkit::ButtonDown(o.x + 5, barTop + row / 2);
  testkit::ButtonUp(o.x + 5, barTop + row / 2);
  testkit::Pump();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{IDM_SAVE});
  bool mouseSelect = false;
  // The last selection of Save decides, and the flag says whether the mouse made it.
  for (const Got& g : Seen())
    if (g.msg == WM_MENUSELECT && g.wp == IDM_SAVE) mouseSelect = LOWORD(g.lp) & MF_MOUSESELECT;
  EXPECT_TRUE(mouseSelect);

  // A command on the bar is chosen by the click itself.
  Seen().clear();
  HDC dc = GetDC(0);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  int pad = LOWORD(GetTextExtent(dc, "n", 1));
  // Each title is its text with one pad on either side, so two titles take 4 pads. With widths of
  // 30 and 36 and a pad of 8, the third starts at 98, and 5 more lands inside it.
  int aboutX = o.x + LOWORD(GetTextExtent(dc, "File", 4)) + LOWORD(GetTextExtent(dc, "View", 4)) + 4 * pad + 5;
  // The old font goes back in before the screen DC is released.
  SelectObject(dc, oldFont);
  ReleaseDC(0, dc);
  testkit::Click(aboutX, barTop + row / 2);
  testkit::Pump();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{IDM_ABOUT});

  // A click outside closes the menu with no command.
  Seen().clear();
  testkit::ModalScript outside;
  Script(outside, {[&] { testkit::Click(o.x + 300, o.y + 150); }});
  testkit::ButtonDown(o.x + 5, barTop + row / 2);
  testkit::ButtonUp(o.x + 5, barTop + row / 2);
  testkit::Pump();
  EXPECT_TRUE(Commands().empty());
  ASSERT_FALSE(Seen().empty());
  EXPECT_EQ(Seen().back().lp, MAKELPARAM(0xFFFF, 0));

  // A second click on the open popup's title closes the menu; the last step runs
  // only while the menu is still open.
  Seen().clear();
  // If the title click fails to close the menu, the second step sets this and then clicks outside,
  // so the test fails instead of waiting in the loop.
  bool stillOpen = false;
  testkit::ModalScript again;
  Script(again, {[&] { testkit::Click(o.x + 5, barTop + row / 2); },
                 [&] {
                   stillOpen = true;
                   testkit::Click(o.x + 300, o.y + 150);
                 }});
  testkit::ButtonDown(o.x + 5, barTop + row / 2);
  testkit::ButtonUp(o.x + 5, barTop + row / 2);
  testkit::Pump();
  EXPECT_FALSE(stillOpen);
  EXPECT_TRUE(Commands().empty());
  ASSERT_FALSE(Seen().empty());
  EXPECT_EQ(Seen().back().lp, MAKELPARAM(0xFFFF, 0));
}

TEST_F(Tracking, TrackPopupMenuPostsTheCommandToItsWindow) {
  HMENU pop = CreatePopupMenu();
  AppendMenu(pop, 0, 301, "&Reply");
  AppendMenu(pop, MF_GRAYED, 302, "&Forward");
  AppendMenu(pop, 0, 303, "&Delete");
  testkit::ModalScript script;
  // A tracked popup starts with nothing selected, so three Downs go to Reply, the greyed Forward
  // and then Delete: greyed items still take a stop.
  Script(script, {[] { Key(VK_DOWN); }, [] { Key(VK_DOWN); }, [] { Key(VK_DOWN); }, [] { Key(VK_RETURN); }});
  // The call returns once the popup has closed; the command is posted, so it shows up only after
  // the pump.
  EXPECT_TRUE(TrackPopupMenu(pop, TPM_LEFTALIGN, 100, 100, 0, frame, nullptr));
  testkit::Pump();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{303});
  ASSERT_GE(Seen().size(), 2u);
  EXPECT_EQ(Seen()[0].msg, UINT(WM_INITMENU));
  EXPECT_EQ(Seen()[1].msg, UINT(WM_INITMENUPOPUP));
  EXPECT_EQ(Seen()[1].wp, pop);

  Seen().clear();
  testkit::ModalScript esc;
  Script(esc, {[] { Key(VK_ESCAPE); }});
  EXPECT_TRUE(TrackPopupMenu(pop, 0, 100, 100, 0, frame, nullptr));
  testkit::Pump();
  EXPECT_TRUE(Commands().empty());
  DestroyMenu(pop);
}

TEST_F(Tracking, AnItemWithoutTextIsSkippedAndNeverChosen) {
  HMENU pop = CreatePopupMenu();
  AppendMenu(pop, 0, 401, "&One");
  AppendMenu(pop, 0, 1, "");  // an empty item that names the OK button's id
  AppendMenu(pop, 0, 402, "&Two");
  testkit::ModalScript script;
  // Two Downs are enough to get from nothing to Two, because the empty item between them takes no
  // stop.
  Script(script, {[] { Key(VK_DOWN); }, [] { Key(VK_DOWN); }, [] { Key(VK_RETURN); }});
  TrackPopupMenu(pop, 0, 50, 50, 0, frame, nullptr);
  testkit::Pump();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{402});
  for (const Got& g : Seen()) EXPECT_FALSE(g.msg == WM_MENUSELECT && g.wp == 1) << "the empty item was selected";
  EXPECT_EQ(GetMenuState(pop, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u) << "the item itself is kept as it is";
  DestroyMenu(pop);
}

TEST_F(Tracking, AltSpaceOpensTheSystemMenuAndItsCommandIsASysCommand) {
  testkit::ModalScript script;
  Script(script, {[] { Key('N'); }});  // Mi&nimize
  Alt(VK_SPACE);
  testkit::Pump();
  bool sys = false;
  // The low four bits of a system command are reserved for the system, so they are masked off
  // before comparing.
  for (const Got& g : Seen())
    if (g.msg == WM_SYSCOMMAND && (g.wp & 0xFFF0) == SC_MINIMIZE) sys = true;
  EXPECT_TRUE(sys);
  EXPECT_TRUE(IsIconic(frame));
  EXPECT_TRUE(Commands().empty());
}

TEST_F(Tracking, SystemMenuGreysWhatTheWindowCannotDo) {
  // This style has a caption and system menu but no sizing border and no minimize or maximize box,
  // which is what the table of states below rests on.
  HWND fixed = CreateWindow("Frame", "fixed", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40, 40, 300, 200, 0,
                            0, inst, nullptr);
  // Alt+Space goes to the active window, so this one must be active in place of the frame.
  SetActiveWindow(fixed);
  testkit::ModalScript script;
  Script(script, {[] { Key(VK_ESCAPE); }});
  Alt(VK_SPACE);
  testkit::Pump();
  EXPECT_TRUE(script.Done());
  // The states are read after the menu has been opened and closed once, so that they are the ones
  // it was shown with.
  HMENU sys = GetSystemMenu(fixed, FALSE);
  struct Case {
    UINT cmd;
    UINT state;
  } cases[] = {{SC_RESTORE, MF_GRAYED},  {SC_MOVE, 0}, {SC_SIZE, MF_GRAYED}, {SC_MINIMIZE, MF_GRAYED},
               {SC_MAXIMIZE, MF_GRAYED}, {SC_CLOSE, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(GetMenuState(sys, c.cmd, MF_BYCOMMAND) & MF_GRAYED, c.state) << "command " << std::hex << c.cmd;
}

// ---- Accelerators ----

class Accelerators : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    accel = LoadAccelerators(inst, "KEYS");
    ASSERT_NE(accel, 0);
  }
  void TearDown() override {
    DestroyAcceleratorTable(accel);
    MenuTest::TearDown();
  }
  void PumpWithAccelerators() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      // A translated key has already become its command; dispatching it as well would deliver the
      // keystroke a second time.
      if (TranslateAccelerator(frame, accel, &m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  static void Ctrl(UINT vk) {
    KeyDown(VK_CONTROL);
    Key(vk);
    KeyUp(VK_CONTROL);
  }
  HACCEL accel = 0;
};

TEST_F(Accelerators, KeyTable) {
  struct Case {
    const char* name;
    std::function<void()> keys;
    // Lets the frame enable Exit while it handles WM_INITMENU, to show that the item's state is
    // looked at after that message.
    bool enableExit;
    std::vector<UINT> messages;
    std::vector<WPARAM> commands;
  } cases[] = {
      {"an item on the menu: WM_INITMENU first", [] { Ctrl('O'); }, false, {WM_INITMENU, WM_COMMAND}, {IDM_OPEN}},
      {"a key not on the menu", [] { Key(VK_F5); }, false, {WM_COMMAND}, {IDM_REFRESH}},
      {"a greyed item gives no command", [] { Ctrl('X'); }, false, {WM_INITMENU}, {}},
      {"enabled in WM_INITMENU, so it runs", [] { Ctrl('X'); }, true, {WM_INITMENU, WM_COMMAND}, {IDM_EXIT}},
      {"a character with Alt", [] { Alt('S'); }, false, {WM_INITMENU, WM_COMMAND}, {IDM_SAVE}},
      {"the right key without its shift state", [] { Key('O'); }, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Greyed again for each case, since a case with enableExit set leaves the item enabled.
    EnableMenuItem(menu, IDM_EXIT, MF_GRAYED);
    Seen().clear();
    EnableExitOnInit() = c.enableExit;
    c.keys();
    PumpWithAccelerators();
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(Commands(), c.commands);
    for (const Got& g : Seen())
      if (g.msg == WM_COMMAND) {
        EXPECT_EQ(HIWORD(g.lp), 1) << "an accelerator's command";
      }
  }
}

// The bar as the command arrives: which top-level items are lit.
std::vector<std::vector<bool>> gLitAtCommand;
// LitProc forwards to this, so it must be set before LitProc is installed.
WNDPROC gFrameProc = nullptr;
// The highlight lasts only while the command is being handled, so it has to be read here, before
// the message goes on to the frame's own procedure.
LRESULT CALLBACK LitProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) {
    std::vector<bool> lit;
    HMENU bar = GetMenu(h);
    for (int i = 0; i < GetMenuItemCount(bar); ++i)
      lit.push_back(GetMenuState(bar, UINT(i), MF_BYPOSITION) & MF_HILITE);
    gLitAtCommand.push_back(lit);
  }
  return CallWindowProc(gFrameProc, h, msg, wp, lp);
}

TEST_F(Accelerators, TheMenuItemsTitleFlashesUnlessTheKeySaysNot) {
  gFrameProc = WNDPROC(GetWindowLong(frame, GWL_WNDPROC));
  SetWindowLong(frame, GWL_WNDPROC, LONG_PTR(LitProc));
  struct Case {
    const char* name;
    std::function<void()> keys;
    std::vector<bool> lit;
  } cases[] = {
      {"File's item", [] { Ctrl('O'); }, {true, false, false}},
      {"an item in a cascade lights the title it is under", [] { Ctrl('W'); }, {false, true, false}},
      {"NOINVERT", [] { Ctrl('F'); }, {false, false, false}},
      {"a key not on the menu", [] { Key(VK_F5); }, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gLitAtCommand.clear();
    c.keys();
    PumpWithAccelerators();
    // One command per key is required before element 0 is read; a key that gave none would leave
    // the list empty.
    ASSERT_EQ(gLitAtCommand.size(), 1u);
    EXPECT_EQ(gLitAtCommand[0], c.lit);
    // The highlight must be off again once the key has been handled, whichever title was lit.
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      EXPECT_FALSE(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_HILITE) << "lit no longer, item " << i;
  }
  // Put back so that the fixture's teardown meets the frame's own procedure.
  SetWindowLong(frame, GWL_WNDPROC, LONG_PTR(gFrameProc));
}

TEST_F(Accelerators, BadTablesAndHandles) {
  EXPECT_EQ(LoadAccelerators(inst, "NOSUCHTABLE"), 0);
  // F5 is in the table, as KeyTable shows, so this message would translate with good arguments;
  // each call below spoils one thing, and the zero can be laid to that.
  MSG m{frame, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAccelerator(frame, HACCEL(0x4321), &m), 0);
  EXPECT_EQ(TranslateAccelerator(HWND(0x7777), accel, &m), 0);
  EXPECT_EQ(TranslateAccelerator(frame, accel, nullptr), 0);
  m.message = WM_KEYUP;
  EXPECT_EQ(TranslateAccelerator(frame, accel, &m), 0) << "only key downs and characters";
  EXPECT_FALSE(DestroyAcceleratorTable(HACCEL(0x4321)));
}

}  // namespace
