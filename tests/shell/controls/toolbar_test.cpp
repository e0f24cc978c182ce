// The tool bar: its layout read from and written to the INI file, painting,
// buttons pressed through the input injector, button states, and docking.
#include "fixture.h"

#include <commdlg.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/commdlg_kit.h"
#include "shell/controls/buttonface.h"
#include "shell/controls/framebars.h"
#include "shell/controls/statusbar.h"
#include "shell/controls/toolbar.h"

namespace {

using ctltest::Log;
using ctltest::OnScreen;

// Runs the tool bar from INI text through loading, layout, painting, clicks, editing, docking and
// the dialogs, and back to INI text. A test writes the file with PutIni, calls Load, acts by
// function or injected mouse, and reads Slots, pixels, the command log or saved values. This path
// is the program's view of a file in a temporary directory, which SetUp maps to drive C before
// anything reads it. SaveToolbarSettings also frees the loaded pictures and strips, so it comes
// between two loads and in TearDown.
constexpr const char* kIni = "C:\\TOOLBAR.INI";

// An expected slot. A slot without text holds a null pointer, which Slots turns into an empty
// string, so separators and commands are written here with "".
struct Want {
  WORD type, face, command;
  std::string text;
};

std::string gHelpAsked;
// Answers each command with a text naming it and keeps that text, so a test can tell both that the
// hook was asked and for which command.
BOOL CommandHelp(UINT cmd, LPSTR buf, int cb) {
  snprintf(buf, size_t(cb), "Help for %u", cmd);
  gHelpAsked = buf;
  return TRUE;
}

class ToolbarTest : public ctltest::ControlTest {
 protected:
  // The order matters: the directory must exist and the variable must be set before the
  // configuration is reloaded and the DOS layer reset, or drive C would still lead elsewhere. The
  // process id in the name keeps runs side by side from sharing files.
  void SetUp() override {
    base_ = ::testing::TempDir() + "tivor_toolbar_" + std::to_string(::getpid());
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_ + "/c");
    setenv("TIVOR_DRIVE_C", (base_ + "/c").c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    ControlTest::SetUp();
    ASSERT_EQ(InitButtonFaces(inst), 1);
    TOOLBARHOOKS hooks{};
    hooks.pfnCommandHelp = CommandHelp;
    SetToolbarHooks(&hooks);
  }
  // The windows are taken down while drive C still leads to the temporary directory. Only then is
  // the variable removed and the configuration read again, so later tests start from the normal
  // mapping. The error_code form of remove_all does not throw if something cannot be deleted.
  void TearDown() override {
    SaveToolbarSettings(kIni);  // frees the pictures and strips
    SetToolbarStatusBar(0);
    SetToolbarHooks(nullptr);
    FreeButtonFaces();
    ControlTest::TearDown();
    unsetenv("TIVOR_DRIVE_C");
    platform::config::Reload();
    platform::dos::ResetForTests();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  // Replaces the whole file. Binary mode keeps the line ends exactly as the test wrote them.
  void PutIni(const std::string& text) {
    std::ofstream f(base_ + "/c/TOOLBAR.INI", std::ios::binary);
    f << text;
  }
  std::string IniText() {
    std::ifstream f(base_ + "/c/TOOLBAR.INI", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The default "(none)" tells a key that is absent from one that is there with an empty value.
  std::string Value(const char* key) {
    char buf[300];
    GetPrivateProfileString("Toolbar", key, "(none)", buf, sizeof buf, kIni);
    return buf;
  }
  // Loading alone is not enough for most tests. The layout gives the slots their rectangles, which
  // ButtonCentre needs, and the two updates put the pixels on the screen for captures.
  void Load() {
    ASSERT_EQ(LoadToolbar(parent, kIni), 1);
    ShowToolbar(TRUE);
    RECT rc;
    GetClientRect(parent, &rc);
    LayoutToolbar(parent, &rc);
    UpdateWindow(ToolbarStripWindow());
    UpdateWindow(ToolbarWindow());
  }
  std::vector<Want> Slots() {
    std::vector<Want> v;
    for (int i = 0; i < ToolbarSlotCount(); ++i) {
      const TOOLSLOT* s = ToolbarSlot(i);
      v.push_back({s->wType, s->wFace, s->wCommand, s->lpszText ? s->lpszText : ""});
    }
    return v;
  }
  // The slot's rectangle is in the bar's client coordinates while the injector takes screen ones,
  // so the centre is converted. It is valid only once the bar has been laid out.
  POINT ButtonCentre(int i) {
    const RECT& r = ToolbarSlot(i)->rcButton;
    return OnScreen(ToolbarWindow(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  std::string base_;
};

// EXPECT_EQ on vectors of slots needs this comparison. The printer below lets a failure show the
// fields of each slot.
bool operator==(const Want& a, const Want& b) {
  return a.type == b.type && a.face == b.face && a.command == b.command && a.text == b.text;
}
std::ostream& operator<<(std::ostream& o, const Want& w) {
  return o << "{" << w.type << "," << w.face << "," << w.command << "," << w.text << "}";
}

TEST_F(ToolbarTest, LayoutsReadFromTheIniFile) {
  // What follows the comma decides how a line is read. If it starts with a digit the line is a
  // face and a command; otherwise the first number is a type, 1 for an add-on and 2 for a program,
  // and the rest is its text. Quotes make a text of one that starts with a digit, so "123.exe" is
  // a program. Command 2094 and type 7 give no slot.
  struct Case {
    const char* name;
    const char* ini;
    std::vector<Want> want;
  } cases[] = {
      {"no tool1: the default layout",
       "",
       {{0, 9, 2010, ""},
        {0, 38, 2041, ""},
        {0, 0, 0, ""},
        {0, 1, 2000, ""},
        {0, 111, 2104, ""},
        {0, 0, 0, ""},
        {0, 4, 2040, ""},
        {0, 6, 2024, ""},
        {0, 5, 2023, ""},
        {0, 3, 2025, ""},
        {0, 0, 0, ""},
        {0, 8, 2026, ""},
        {0, 0, 2027, ""},
        {0, 7, 2028, ""},
        {0, 0, 0, ""},
        {0, 2, 2001, ""}}},
      {"a missing key ends the list",
       "[Toolbar]\r\ntool1=9,2010\r\ntool2=1,2000\r\ntool4=2,2001\r\n",
       {{0, 9, 2010, ""}, {0, 1, 2000, ""}}},
      {"programs, add-ons, separators; a dropped command",
       "[Toolbar]\r\ntool1=2,notepad.exe c:\\a.txt\r\ntool2=1,MYADDON\r\ntool3=5,2094\r\ntool4=0,0\r\n"
       "tool5=2,\"123.exe\"\r\ntool6=7,nonsense\r\n",
       {{2, 0, 0, "notepad.exe c:\\a.txt"}, {1, 0, 0, "MYADDON"}, {0, 0, 0, ""}, {2, 0, 0, "123.exe"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutIni(c.ini);
    Load();
    EXPECT_EQ(Slots(), c.want);
    // Command slots start enabled unless they are separators; programs have a picture.
    for (int i = 0; i < ToolbarSlotCount(); ++i) {
      const TOOLSLOT* s = ToolbarSlot(i);
      // Only a slot with both type 0 and command 0 is a separator, and just those start disabled.
      // Add-ons and programs also have command 0, so the type must be part of the test.
      EXPECT_EQ(s->wEnabled, s->wType != 0 || s->wCommand != 0) << i;
      if (s->wType == TOOL_PROGRAM) {
        EXPECT_NE(s->hBitmap, 0) << i;
      }
    }
    // Frees this case's pictures and strips before the next case loads over them.
    SaveToolbarSettings(kIni);
  }
}

TEST_F(ToolbarTest, SavedLayoutReadsBackAsItWas) {
  // Seven lines give six slots, because 2094 is dropped. The slots behind it move up, so the
  // former tool7 is saved as tool6 and the key tool7 has to be deleted. In tool1 the unquoted
  // 123abc.exe counts as a command because it starts with a digit.
  PutIni(
      "[Toolbar]\r\nToolBarLocation=1\r\nToolBarPosition=[3,1,50,60]\r\ntool1=2,123abc.exe\r\ntool2=2,\"9.exe\"\r\n"
      "tool3=4,2040\r\ntool4=0,0\r\ntool5=1,ADDON\r\ntool6=5,2094\r\ntool7=3,2025\r\n");
  Load();
  // An old file's program line starting with a digit was read as a command.
  ASSERT_EQ(ToolbarSlotCount(), 6);
  EXPECT_EQ(ToolbarDockState(), TOOLDOCK_BOTTOM);
  std::vector<Want> before = Slots();
  SaveToolbarSettings(kIni);
  EXPECT_EQ(Value("tool2"), "2,\"9.exe\"") << "a text that starts with a digit is kept in quotes";
  EXPECT_EQ(Value("tool5"), "1,ADDON");
  EXPECT_EQ(Value("tool6"), "3,2025");
  EXPECT_EQ(Value("tool7"), "(none)") << "surplus keys up to the count read are deleted";
  EXPECT_EQ(Value("ToolBarLocation"), "1");
  EXPECT_EQ(Value("ToolBarPosition").substr(0, 1), "[");
  Load();
  EXPECT_EQ(Slots(), before);
  EXPECT_EQ(ToolbarDockState(), TOOLDOCK_BOTTOM);
  // The search is case-sensitive. The section Toolbar and the keys starting with ToolBar do not
  // match, but a second section written in small letters would.
  EXPECT_EQ(IniText().find("toolbar"), std::string::npos) << "one section, written in its own case";
}

TEST_F(ToolbarTest, DefaultBarPaintsButtonsAndSeparators) {
  PutIni("");
  Load();
  HWND bar = ToolbarWindow();
  ASSERT_NE(bar, 0);
  RECT rc;
  GetClientRect(bar, &rc);
  // A margin of 10 on each side, twelve buttons of 32 and four separators of 10 make 444. So slot
  // 1 starts at 10 + 32 = 42 and slot 3, behind the separator, at 42 + 32 + 10 = 84.
  EXPECT_EQ(rc.right, 10 + 12 * 32 + 4 * 10 + 10);
  EXPECT_EQ(rc.bottom, 35);
  EXPECT_EQ(ToolbarSlot(0)->rcButton.left, 10);
  EXPECT_EQ(ToolbarSlot(1)->rcButton.left, 42);
  EXPECT_EQ(ToolbarSlot(3)->rcButton.left, 84);
  RECT sr;
  GetWindowRect(ToolbarStripWindow(), &sr);
  RECT pc;
  GetClientRect(parent, &pc);
  EXPECT_EQ(sr.bottom - sr.top, TOOL_CYSTRIP);
  EXPECT_EQ(sr.right - sr.left, pc.right);
  auto s = ctltest::Capture(bar);
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME), face = GetSysColor(COLOR_BTNFACE);
  struct Px {
    int x, y;
    COLORREF want;
    const char* what;
  } px[] = {
      {0, 10, RGB(0, 0, 0), "bar's left edge"}, {rc.right - 1, 10, RGB(0, 0, 0), "right edge"},
      {5, 10, face, "before the first button"}, {11, 3, frame, "first button's top frame"},
      {10, 3, face, "its corner untouched"},    {11, 4, RGB(255, 255, 255), "its highlight"},
      {43, 3, frame, "second button"},          {79, 15, face, "separator"},
      {85, 3, frame, "after the separator"},
  };
  for (const Px& p : px) EXPECT_EQ(s.At(p.x, p.y), p.want) << p.what;
  auto strip = ctltest::Capture(ToolbarStripWindow());
  EXPECT_EQ(strip.At(pc.right - 3, 10), GetSysColor(COLOR_BTNSHADOW)) << "strip beyond the bar";
  EXPECT_EQ(strip.At(pc.right - 3, TOOL_CYSTRIP - 1), RGB(0, 0, 0)) << "line facing the MDI client";
}

TEST_F(ToolbarTest, DefaultBarAsSeen) {
  PutIni("");
  Load();
  SetToolbarButtonState(2025, FALSE);  // one button disabled
  HWND bar = ToolbarWindow();
  RECT wr;
  GetWindowRect(bar, &wr);
  // The window is cut out of a picture of the whole screen, row by row, so what is compared is
  // what a user sees, including anything lying over the bar.
  testkit::Image full = testkit::ScreenImage(), shot;
  shot.width = wr.right - wr.left;
  shot.height = wr.bottom - wr.top;
  for (int y = wr.top; y < wr.bottom; ++y)
    for (int x = wr.left; x < wr.right; ++x) shot.px.push_back(full.At(x, y));
  // The environment may name the source and build directories; the paths compiled into the test
  // serve when it does not.
  const char* src = getenv("TIVOR_SOURCE_DIR");
  const char* bin = getenv("TIVOR_BINARY_DIR");
  std::string golden = std::string(src ? src : TIVOR_TEST_SOURCE_DIR) + "/tests/shell/controls/golden/toolbar.png";
  std::string seen = std::string(bin ? bin : TIVOR_TEST_BINARY_DIR) + "/shell_controls_toolbar_seen.png";
  testkit::Image want;
  bool have = testkit::LoadPng(golden, want);
  // A count of -1 stands for no golden picture to compare with. The picture of this run is written
  // both then and on a difference, so it can be looked at or taken as the new golden one.
  testkit::ImageDiff d = have ? testkit::Compare(want, shot) : testkit::ImageDiff{-1, {}};
  if (!have || d.count) testkit::SavePng(seen, shot);
  ASSERT_TRUE(have) << "no golden picture; this run's is at " << seen;
  EXPECT_EQ(d.count, 0) << "first difference at " << d.first.x << "," << d.first.y << "; see " << seen;
}

TEST_F(ToolbarTest, BarOfEditAndMailCommandsAsSeen) {
  // A bar with other faces and commands than the default one, compared with its own golden
  // picture. The lines here end in a bare line feed, which the reader must accept as well as the
  // pair.
  PutIni(
      "[Toolbar]\ntool1=20,2035\ntool2=21,2036\ntool3=22,2022\ntool4=23,2037\ntool5=24,2038\ntool6=0,0\n"
      "tool7=27,2051\ntool8=28,2110\ntool9=29,2044\ntool10=0,0\ntool11=90,2115\ntool12=91,2116\n"
      "tool13=92,2122\ntool14=93,2117\n");
  Load();
  SetToolbarButtonState(2037, FALSE);  // Paste with nothing to paste
  HWND bar = ToolbarWindow();
  RECT wr;
  GetWindowRect(bar, &wr);
  testkit::Image full = testkit::ScreenImage(), shot;
  shot.width = wr.right - wr.left;
  shot.height = wr.bottom - wr.top;
  for (int y = wr.top; y < wr.bottom; ++y)
    for (int x = wr.left; x < wr.right; ++x) shot.px.push_back(full.At(x, y));
  const char* src = getenv("TIVOR_SOURCE_DIR");
  const char* bin = getenv("TIVOR_BINARY_DIR");
  std::string golden =
      std::string(src ? src : TIVOR_TEST_SOURCE_DIR) + "/tests/shell/controls/golden/toolbar_editmail.png";
  std::string seen = std::string(bin ? bin : TIVOR_TEST_BINARY_DIR) + "/shell_controls_toolbar_editmail_seen.png";
  testkit::Image want;
  bool have = testkit::LoadPng(golden, want);
  testkit::ImageDiff d = have ? testkit::Compare(want, shot) : testkit::ImageDiff{-1, {}};
  if (!have || d.count) testkit::SavePng(seen, shot);
  ASSERT_TRUE(have) << "no golden picture; this run's is at " << seen;
  EXPECT_EQ(d.count, 0) << "first difference at " << d.first.x << "," << d.first.y << "; see " << seen;
}

TEST_F(ToolbarTest, PressAndReleaseRunsTheCommandWithItsHint) {
  PutIni("");
  Load();
  HWND sb = CreateStatusBarWindow(0, 0, "", parent, 9003);
  ShowWindow(sb, SW_SHOW);
  // From here on the bar shows its hints in this status bar, in the simple-mode part, which is why
  // STB_SIMPLEPART is read below.
  SetToolbarStatusBar(sb);
  testkit::MessageSpy spy;
  spy.Watch(parent);
  POINT pt = ButtonCentre(0);
  testkit::ButtonDown(pt.x, pt.y);
  testkit::Pump();
  EXPECT_EQ(gHelpAsked, "Help for 2010");
  char text[64] = "";
  SendMessage(sb, STB_GETTEXT, STB_SIMPLEPART, LPARAM(text));
  EXPECT_STREQ(text, "Help for 2010");
  auto down = ctltest::Capture(ToolbarWindow());
  // This pixel is the highlight of the first button. It is white while the button is up, so grey
  // here and white after the release follow the button through the press.
  EXPECT_EQ(down.At(11, 4), RGB(128, 128, 128)) << "drawn pressed";
  EXPECT_TRUE(Log().commands.empty()) << "nothing runs on the press";
  testkit::ButtonUp(pt.x, pt.y);
  testkit::Pump();
  // The order is checked as well as the messages. WM_MENUSELECT with 0xFFFF and no menu is what
  // Windows sends when a menu closes; it ends the hint before the command runs.
  EXPECT_EQ(spy.CompareOnly({{parent, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0)}, {parent, WM_COMMAND, 2010, 0}}), "");
  EXPECT_EQ(ctltest::Capture(ToolbarWindow()).At(11, 4), RGB(255, 255, 255)) << "up again";

  // Released away from the button: nothing runs.
  Log().commands.clear();
  testkit::Advance(1000);
  pt = ButtonCentre(1);
  testkit::ButtonDown(pt.x, pt.y);
  // The pointer goes 100 pixels to the right of a button 32 wide, so the release falls outside the
  // button that was pressed.
  testkit::MoveMouse(pt.x + 100, pt.y);
  testkit::ButtonUp(pt.x + 100, pt.y);
  testkit::Pump();
  EXPECT_TRUE(Log().commands.empty());

  // A double click runs once.
  testkit::Advance(1000);
  // The second press of a double click must not run the command again, or a quick hand would start
  // it twice.
  testkit::DoubleClick(pt.x, pt.y);
  testkit::Pump();
  EXPECT_EQ(Log().commands.size(), 1u);
  // The bar is told to forget the status bar before the window goes, so it does not keep the
  // handle of a destroyed window.
  SetToolbarStatusBar(0);
  DestroyWindow(sb);
}

TEST_F(ToolbarTest, WithoutAHookTheHintIsTheMenuHelpString) {
  SetToolbarHooks(nullptr);
  PutIni("");
  Load();
  HWND sb = CreateStatusBarWindow(0, 0, "", parent, 9003);
  ShowWindow(sb, SW_SHOW);
  SetToolbarStatusBar(sb);
  POINT pt = ButtonCentre(0);
  testkit::MoveMouse(pt.x, pt.y);
  testkit::Pump();
  // The answer depends on what lies under the pointer, so the mouse is moved and the queue emptied
  // before asking.
  EXPECT_EQ(SendMessage(ToolbarWindow(), 1224, 0, 0), 7019) << "popup help names the string";
  testkit::ButtonDown(pt.x, pt.y);
  testkit::Pump();
  char text[64] = "";
  SendMessage(sb, STB_GETTEXT, STB_SIMPLEPART, LPARAM(text));
  EXPECT_STREQ(text, "Display the Conference List window.");
  testkit::ButtonUp(pt.x, pt.y);
  testkit::Pump();
  // Slot 1 ends at 74 and slot 3 starts at 84, so column 78 is on the separator between them.
  POINT sep = OnScreen(ToolbarWindow(), 78, 15);
  testkit::MoveMouse(sep.x, sep.y);
  testkit::Pump();
  EXPECT_EQ(SendMessage(ToolbarWindow(), 1224, 0, 0), 0) << "nothing over a separator";
  // The lookup also works for a command that is not on the bar; an id it does not know gives 0.
  EXPECT_EQ(ToolbarHelpId(9022), 7864u);
  EXPECT_EQ(ToolbarHelpId(1), 0u);
  SetToolbarStatusBar(0);
  DestroyWindow(sb);
}

TEST_F(ToolbarTest, EverySlotOfACommandFollowsItsState) {
  // The same command sits in slots 0 and 2 with another between them, so a search that stopped at
  // the first match would leave slot 2 enabled.
  PutIni("[Toolbar]\r\ntool1=4,2040\r\ntool2=9,2010\r\ntool3=4,2040\r\n");
  Load();
  SetToolbarButtonState(2040, FALSE);
  EXPECT_EQ(ToolbarSlot(0)->wEnabled, 0);
  EXPECT_EQ(ToolbarSlot(1)->wEnabled, 1);
  EXPECT_EQ(ToolbarSlot(2)->wEnabled, 0) << "not only the first slot";
  auto before = ctltest::Capture(ToolbarWindow());
  for (int i : {0, 2}) {
    POINT pt = ButtonCentre(i);
    testkit::Click(pt.x, pt.y);
    testkit::Pump();
    testkit::Advance(1000);
  }
  EXPECT_TRUE(Log().commands.empty()) << "a disabled button neither presses nor runs";
  // The first button's highlight is as it was, so the clicks on the disabled buttons left no
  // pressed look behind.
  auto after = ctltest::Capture(ToolbarWindow());
  EXPECT_EQ(after.At(11, 4), before.At(11, 4));
  SetToolbarButtonState(2040, TRUE);
  POINT pt = ButtonCentre(2);
  testkit::Click(pt.x, pt.y);
  testkit::Pump();
  ASSERT_EQ(Log().commands.size(), 1u);
  EXPECT_EQ(Log().commands[0].first, 2040);
}

TEST_F(ToolbarTest, EditingMovesInsertsAndRemovesSlots) {
  // Half the double-click width is the smallest distance that counts as a drag. A move of exactly
  // m changes nothing and one of m + 1 does, so the cases are built from m instead of fixed
  // numbers.
  const int m = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
  auto commands = [] {
    std::vector<int> v;
    for (int i = 0; i < ToolbarSlotCount(); ++i) v.push_back(ToolbarSlot(i)->wCommand);
    return v;
  };
  // edit runs on a freshly loaded default bar. changed is its expected answer, head the commands
  // of the leading slots and count the number of slots afterwards, which shows whether a separator
  // was added or taken away.
  struct Case {
    const char* name;
    std::function<BOOL()> edit;
    BOOL changed;
    std::vector<int> head;  // the first slots' commands after it (0: a separator)
    int count;
  } cases[] = {
      {"moved far right: before the first slot at or beyond the drop",
       [] {
         // The slots start at 10, 42, 84 and 116. The first one at or beyond 100 is the slot at
         // 116, command 2104, so the moved command 2010 lands just before it.
         return ToolbarMoveSlot(0, POINT{20, 15}, POINT{100, 15});
       },
       TRUE,
       {2041, 0, 2000, 2010, 2104},
       16},
      {"moved a little right: a separator before it",
       [m] {
         // The drop is just beyond the threshold and too short to reach another place, so the
         // button stays in order and gets a gap before it: 16 slots become 17.
         return ToolbarMoveSlot(1, POINT{50, 15}, POINT{50 + m + 5, 15});
       },
       TRUE,
       {2010, 0, 2041, 0, 2000},
       17},
      {"moved left far from the separator before it: the separator goes",
       [m] {
         // At least 15 pixels to the left, more than a separator's width of 10, closes the gap.
         // The distance is also kept above m, so that it counts as a drag whatever the metric is.
         return ToolbarMoveSlot(3, POINT{110, 15}, POINT{110 - std::max(15, m + 1), 15});
       },
       TRUE,
       {2010, 2041, 2000, 2104},
       15},
      {"moved left onto the button before it",
       [] {
         // Column 20 lies on the first button, so the two change places and the separator behind
         // them stays.
         return ToolbarMoveSlot(1, POINT{60, 15}, POINT{20, 15});
       },
       TRUE,
       {2041, 2010, 0, 2000},
       16},
      {"the first slot does not move left",
       [] {
         return ToolbarMoveSlot(0, POINT{30, 15}, POINT{2, 15});
       },
       FALSE,
       {2010, 2041},
       16},
      {"a move within the double-click distance changes nothing",
       [m] {
         // Exactly m pixels, the largest distance still taken for a shaky click.
         return ToolbarMoveSlot(3, POINT{100, 15}, POINT{100 + m, 15});
       },
       FALSE,
       {2010, 2041, 0, 2000},
       16},
      {"removing the last button takes the separator left at the end",
       [] { return ToolbarRemoveSlot(15); },
       TRUE,
       {2010, 2041},
       14},
      {"inserted before the first slot beyond the drop",
       [] {
         TOOLSLOT s{};
         s.wFace = 89;
         s.wCommand = 2151;
         // Slot 2, a separator, starts at 74 and slot 3 at 84, so a drop at 80 gives index 3. The
         // index returned is the place of the new slot.
         return BOOL(ToolbarInsertSlot(&s, POINT{80, 15}) == 3);
       },
       TRUE,
       {2010, 2041, 0, 2151, 2000},
       17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutIni("");
    Load();
    EXPECT_EQ(c.edit(), c.changed);
    std::vector<int> got = commands();
    ASSERT_EQ(int(got.size()), c.count);
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + long(c.head.size())), c.head);
    RECT rc;
    GetClientRect(ToolbarWindow(), &rc);
    // The last slot's right edge plus the margin of 10 is the bar's width, so the window must be
    // resized with each edit.
    EXPECT_EQ(rc.right, ToolbarSlot(c.count - 1)->rcButton.right + 10) << "the bar follows its slots";
    SaveToolbarSettings(kIni);
  }
  // Fifty slots at most.
  PutIni("");
  Load();
  TOOLSLOT s{};
  s.wFace = 1;
  s.wCommand = 2000;
  while (ToolbarSlotCount() < TOOL_MAXSLOTS) ASSERT_GE(ToolbarInsertSlot(&s, POINT{0, 0}), 0);
  EXPECT_EQ(ToolbarInsertSlot(&s, POINT{0, 0}), -1) << "the bar is full";
  // A short move to the right would add a separator. In a full bar the whole move is refused, and
  // not carried out in part.
  EXPECT_FALSE(ToolbarMoveSlot(5, POINT{200, 15}, POINT{200 + m + 3, 15})) << "no room for a separator";
  // A program slot inserted holds its own copy of the line and a picture.
  PutIni("");
  Load();
  // A local buffer, so the slot must not keep its address. The checks below want a different
  // pointer with the same text.
  char line[] = "notepad.exe";
  TOOLSLOT p{};
  p.wType = TOOL_PROGRAM;
  p.lpszText = line;
  // Column 500 is beyond the bar's last slot, so the new one is appended at index 16.
  int at = ToolbarInsertSlot(&p, POINT{500, 15});
  ASSERT_EQ(at, 16);
  EXPECT_NE(ToolbarSlot(at)->lpszText, line);
  EXPECT_STREQ(ToolbarSlot(at)->lpszText, "notepad.exe");
  EXPECT_NE(ToolbarSlot(at)->hBitmap, 0);
  EXPECT_TRUE(ToolbarRemoveSlot(at));
}

int gConfiguring = 0;
// Counts openings less closings. It is 1 while the dialog is up, also after the second call that
// only returns the open dialog, and 0 once it has closed.
void Configuring(BOOL open) { gConfiguring += open ? 1 : -1; }

TEST_F(ToolbarTest, ConfigurationDragsCommandsOnAndButtonsOff) {
  PutIni("");
  Load();
  TOOLBARHOOKS hooks{};
  hooks.pfnCommandHelp = CommandHelp;
  hooks.pfnConfiguring = Configuring;
  SetToolbarHooks(&hooks);
  HWND dlg = ConfigureToolbar(parent);
  ASSERT_NE(dlg, 0);
  EXPECT_EQ(ConfigureToolbar(parent), dlg) << "one at a time";
  EXPECT_EQ(gConfiguring, 1);
  HWND combo = GetDlgItem(dlg, 6375), list = GetDlgItem(dlg, 6018);
  // Out of the bar's way, as a person would put it.
  RECT dr;
  GetWindowRect(dlg, &dr);
  MoveWindow(dlg, 30, 100, dr.right - dr.left, dr.bottom - dr.top, TRUE);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 12);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 118);
  testkit::Pump();

  // A category scrolls the list to its first entry; an entry moves the category.
  SendMessage(combo, CB_SETCURSEL, 2, 0);
  // CB_SETCURSEL does not notify the dialog, so the test sends the message that a choice by the
  // user would cause. The list's LBN_SELCHANGE below is sent for the same reason.
  SendMessage(dlg, WM_COMMAND, 6375, MAKELPARAM(combo, CBN_SELCHANGE));
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 21) << "Mail starts at 21";
  SendMessage(list, LB_SETCURSEL, 50, 0);
  SendMessage(dlg, WM_COMMAND, 6018, MAKELPARAM(list, LBN_SELCHANGE));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 4) << "entry 50 is in Settings";

  // Drag the top entry in sight onto the bar, between the first two buttons.
  SendMessage(list, LB_SETTOPINDEX, 0, 0);
  UpdateWindow(list);
  // Column 40 of the bar is past the start of slot 0 at 10 and before slot 1 at 42, so the entry
  // becomes slot 1.
  POINT from = OnScreen(list, 60, 15), onto = OnScreen(ToolbarWindow(), 40, 15);
  testkit::ButtonDown(from.x, from.y);
  // A short move comes first, so the drag can begin over the list before the pointer jumps to the
  // bar.
  testkit::MoveMouse(from.x + 10, from.y + 10);
  testkit::MoveMouse(onto.x, onto.y);
  testkit::ButtonUp(onto.x, onto.y);
  testkit::Pump();
  ASSERT_EQ(ToolbarSlotCount(), 17);
  EXPECT_EQ(ToolbarSlot(1)->wCommand, 2068) << "the File category's first command, before the slot at 42";
  EXPECT_TRUE(Log().commands.empty()) << "configuring runs nothing";

  // A press on a button now drags it: dropped off the bar, it goes.
  POINT btn = ButtonCentre(0), off = OnScreen(parent, 200, 200);
  testkit::ButtonDown(btn.x, btn.y);
  testkit::MoveMouse(off.x, off.y);
  testkit::ButtonUp(off.x, off.y);
  testkit::Pump();
  EXPECT_EQ(ToolbarSlotCount(), 16);
  EXPECT_EQ(ToolbarSlot(0)->wCommand, 2068);
  EXPECT_TRUE(Log().commands.empty());

  SendMessage(dlg, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(ToolbarConfigWindow(), 0);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(gConfiguring, 0);
  // Saved, the new layout reads back.
  SaveToolbarSettings(kIni);
  // The entry is saved as its face and its command, and 16 slots leave no key tool17.
  EXPECT_EQ(Value("tool1"), "11,2068");
  EXPECT_EQ(Value("tool17"), "(none)");
}

// The cursor as each mouse message of a drag is taken from the queue: what the
// message before it left showing.
std::vector<std::pair<UINT, HCURSOR>> gCursors;
HHOOK gCursorHook = 0;
// Runs as a message is taken from the queue and before it is handled, so GetCursor still shows the
// work of the message before. Messages that are only peeked at are skipped, or one could be
// recorded twice. The call must be passed on to the next hook.
LRESULT CALLBACK CursorHook(int code, WPARAM wp, LPARAM lp) {
  const MSG* m = reinterpret_cast<const MSG*>(lp);
  if (code >= 0 && wp == PM_REMOVE && (m->message == WM_MOUSEMOVE || m->message == WM_LBUTTONUP))
    gCursors.push_back({m->message, GetCursor()});
  return CallNextHookEx(gCursorHook, code, wp, lp);
}

TEST_F(ToolbarTest, DragsShowTheDragAndNoDropCursors) {
  PutIni("");
  Load();
  HWND dlg = ConfigureToolbar(parent);
  ASSERT_NE(dlg, 0);
  RECT dr;
  GetWindowRect(dlg, &dr);
  MoveWindow(dlg, 30, 100, dr.right - dr.left, dr.bottom - dr.top, TRUE);
  testkit::Pump();
  // The arrow is fetched for comparison. If a drag cursor were only the arrow, the later checks
  // could not tell a drag from none.
  HCURSOR drag = ToolbarDragCursor(TRUE), nodrop = ToolbarDragCursor(FALSE), arrow = LoadCursor(0, IDC_ARROW);
  EXPECT_NE(drag, arrow) << "the program's drag cursor is loaded";
  EXPECT_NE(nodrop, arrow);
  EXPECT_NE(drag, nodrop);
  gCursorHook = SetWindowsHookEx(WH_GETMESSAGE, CursorHook, inst, 0);
  ASSERT_NE(gCursorHook, HHOOK(0));
  // The cursor the last move of a drag left, as the release is taken.
  auto atRelease = [&] {
    for (const auto& c : gCursors)
      if (c.first == WM_LBUTTONUP) return c.second;
    // If no release was recorded the null cursor is returned, which makes the comparisons fail
    // instead of matching by chance.
    return HCURSOR(0);
  };
  // The record is emptied first, so atRelease finds the release of this drag and not an earlier
  // one. The pump at the end handles the injected messages, and the hook sees them there.
  auto dragTo = [&](POINT from, POINT to) {
    gCursors.clear();
    testkit::Advance(2000);  // no double click
    testkit::ButtonDown(from.x, from.y);
    testkit::MoveMouse(from.x + 10, from.y + 10);
    testkit::MoveMouse(to.x, to.y);
    testkit::ButtonUp(to.x, to.y);
    testkit::Pump();
  };

  // An entry from the list: over the bar it may drop, over the frame's empty
  // part it may not, and dropped there nothing is added.
  HWND list = GetDlgItem(dlg, 6018);
  POINT entry = OnScreen(list, 60, 15), onto = OnScreen(ToolbarWindow(), 40, 15), off = OnScreen(parent, 400, 250);
  dragTo(entry, onto);
  EXPECT_EQ(atRelease(), drag);
  EXPECT_EQ(GetCursor(), arrow) << "the arrow again after the drop";
  EXPECT_EQ(ToolbarSlotCount(), 17);
  dragTo(entry, off);
  EXPECT_EQ(atRelease(), nodrop);
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(ToolbarSlotCount(), 17);

  // A button of the bar shows the drag cursor; off the bar it goes.
  dragTo(ButtonCentre(0), off);
  // A button shows the drag cursor even away from the bar, because dropping it there has an
  // effect: it is removed. A list entry dropped in the same place does nothing and shows the
  // no-drop cursor.
  EXPECT_EQ(atRelease(), drag);
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(ToolbarSlotCount(), 16);
  UnhookWindowsHookEx(gCursorHook);
  SendMessage(dlg, WM_COMMAND, IDOK, 0);
}

TEST_F(ToolbarTest, DoubleClickOnTheStripOpensTheConfiguration) {
  PutIni("");
  Load();
  RECT sr;
  GetClientRect(ToolbarStripWindow(), &sr);
  // Near its right end the strip is not covered by the bar, so the double click reaches the strip
  // window itself.
  POINT p = OnScreen(ToolbarStripWindow(), sr.right - 5, 10);
  testkit::DoubleClick(p.x, p.y);
  testkit::Pump();
  HWND dlg = ToolbarConfigWindow();
  ASSERT_NE(dlg, 0);
  testkit::Advance(1000);
  testkit::DoubleClick(p.x, p.y);
  testkit::Pump();
  EXPECT_EQ(ToolbarConfigWindow(), dlg) << "not opened twice";
  SendMessage(dlg, WM_CLOSE, 0, 0);
  EXPECT_EQ(ToolbarConfigWindow(), 0);
}

TEST_F(ToolbarTest, CommandTableHasItsCategories) {
  EXPECT_EQ(ToolbarCommandCount(), 118);
  EXPECT_EQ(ToolbarCategoryCount(), 12);
  // first is the index of the category's first entry in the whole table. Looking that entry up
  // must lead back to the same category, so both directions are checked.
  struct Case {
    int category;
    const char* name;
    int first;
    WORD firstCommand;
  } cases[] = {{0, "File", 0, 2068}, {3, "Global", 32, 2147}, {8, "Message", 84, 2025}, {11, "Spares", 117, 9022}};
  for (const Case& c : cases) {
    EXPECT_STREQ(ToolbarCategoryName(c.category), c.name);
    EXPECT_EQ(ToolbarCategoryFirst(c.category), c.first);
    EXPECT_EQ(ToolbarCommand(c.first)->wCommand, c.firstCommand);
    EXPECT_EQ(ToolbarCategoryOf(c.first), c.category);
  }
  // An entry well inside a category, not its first, must give that category too. Index 118, one
  // past the last entry, gives null.
  EXPECT_EQ(ToolbarCategoryOf(107), 8);
  EXPECT_EQ(ToolbarCommand(118), nullptr);
  // Every face fits the twelve strips, and no command is listed twice.
  std::vector<int> seen;
  for (int i = 0; i < 118; ++i) {
    // Twelve strips hold 120 faces, ten in each, so 119 is the highest number that can be drawn.
    EXPECT_LT(ToolbarCommand(i)->wFace, 120);
    seen.push_back(ToolbarCommand(i)->wCommand);
  }
  std::sort(seen.begin(), seen.end());
  // Sorting brings equal commands side by side, so one pass over neighbours finds a duplicate
  // anywhere in the table.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST_F(ToolbarTest, FrameLayoutLeavesTheMdiClientBetweenTheBars) {
  // Locations 1, 2 and 3 put the strip at the bottom, left and right; 4 lets the bar float, and
  // ToolBar=0 hides it, so neither of these takes room. With the strip at the bottom the client
  // ends TOOL_CYSTRIP above the status bar.
  struct Case {
    const char* ini;
    bool status;
    int left, top, right, above;  // above: the MDI client's bottom is this far above the status bar
  } cases[] = {
      {"", true, 0, TOOL_CYSTRIP, 480, 0},
      {"[Toolbar]\r\nToolBarLocation=1\r\n", true, 0, 0, 480, TOOL_CYSTRIP},
      {"[Toolbar]\r\nToolBarLocation=2\r\n", false, TOOL_CXSTRIP, 0, 480, 0},
      {"[Toolbar]\r\nToolBarLocation=3\r\n", true, 0, 0, 480 - TOOL_CXSTRIP, 0},
      {"[Toolbar]\r\nToolBarLocation=4\r\n", true, 0, 0, 480, 0},
      {"[Toolbar]\r\nToolBar=0\r\n", true, 0, 0, 480, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    PutIni(c.ini);
    // The Load helper is not used, because it would lay the bar out itself; here LayoutFrameBars
    // has to do that.
    ASSERT_EQ(LoadToolbar(parent, kIni), 1);
    HWND sb = CreateStatusBar(parent, 0, 0);
    if (c.status) ShowWindow(sb, SW_SHOW);
    RECT sr;
    GetWindowRect(sb, &sr);
    // A hidden status bar still has a window height but must take no room, so 0 is expected for
    // it.
    const int hs = c.status ? sr.bottom - sr.top : 0;
    RECT mdi{};
    LayoutFrameBars(parent, sb, 480, 300, &mdi);
    EXPECT_EQ(mdi.left, c.left);
    EXPECT_EQ(mdi.top, c.top);
    EXPECT_EQ(mdi.right, c.right);
    EXPECT_EQ(mdi.bottom, 300 - hs - c.above);
    EXPECT_EQ(IsWindowVisible(ToolbarStripWindow()) != 0, ToolbarDockState() != TOOLDOCK_FLOAT && IsToolbarShown());
    DestroyWindow(sb);
    SaveToolbarSettings(kIni);
  }
}

TEST_F(ToolbarTest, DropRectangleDecidesTheDockState) {
  // Fixed rectangles, since the decision depends only on its arguments. A docked bar stays as long
  // as its rectangle overlaps the strip: a top of 50 is above the strip's end at 56, while 56 only
  // touches it and floats. A floating bar docks at a client edge it reaches or nearly reaches, and
  // top is decided before left.
  const RECT strip{0, 20, 600, 56}, client{0, 56, 600, 456};
  struct Case {
    const char* name;
    int from;
    RECT drop;
    int want;
  } cases[] = {
      {"top bar still reaching its strip", TOOLDOCK_TOP, {100, 50, 544, 85}, TOOLDOCK_TOP},
      {"top bar dragged below it", TOOLDOCK_TOP, {100, 56, 544, 91}, TOOLDOCK_FLOAT},
      {"bottom bar still reaching", TOOLDOCK_BOTTOM, {100, 0, 544, 21}, TOOLDOCK_BOTTOM},
      {"bottom bar away", TOOLDOCK_BOTTOM, {100, -30, 544, 20}, TOOLDOCK_FLOAT},
      {"left bar", TOOLDOCK_LEFT, {599, 100, 639, 400}, TOOLDOCK_LEFT},
      {"left bar away", TOOLDOCK_LEFT, {600, 100, 640, 400}, TOOLDOCK_FLOAT},
      {"floating in the middle", TOOLDOCK_FLOAT, {100, 150, 300, 200}, TOOLDOCK_FLOAT},
      {"floating at the client's top", TOOLDOCK_FLOAT, {100, 56, 300, 100}, TOOLDOCK_TOP},
      {"within 10 of the left edge", TOOLDOCK_FLOAT, {9, 150, 200, 200}, TOOLDOCK_LEFT},
      {"top comes before left", TOOLDOCK_FLOAT, {5, 40, 200, 90}, TOOLDOCK_TOP},
      {"past the bottom", TOOLDOCK_FLOAT, {100, 420, 300, 470}, TOOLDOCK_BOTTOM},
      {"near the right", TOOLDOCK_FLOAT, {300, 150, 595, 200}, TOOLDOCK_RIGHT},
  };
  for (const Case& c : cases) EXPECT_EQ(ToolbarDropState(c.from, &c.drop, &strip, &client), c.want) << c.name;
}

TEST_F(ToolbarTest, DraggedAwayTheBarFloatsAndPutAwayItDocks) {
  PutIni("");
  Load();
  // Column 4 lies in the margin before the first button at 10, so the press takes hold of the bar
  // and not of a button.
  POINT grip = OnScreen(ToolbarWindow(), 4, 15);
  testkit::ButtonDown(grip.x, grip.y);
  testkit::MoveMouse(grip.x + 30, grip.y + 100);
  testkit::MoveMouse(grip.x + 60, grip.y + 150);
  testkit::ButtonUp(grip.x + 60, grip.y + 150);
  testkit::Pump();
  ASSERT_EQ(ToolbarDockState(), TOOLDOCK_FLOAT);
  HWND bar = ToolbarWindow();
  ASSERT_NE(bar, 0);
  EXPECT_EQ(GetParent(bar), parent) << "a popup owned by the frame";
  EXPECT_TRUE(GetWindowLong(bar, GWL_STYLE) & WS_POPUP);
  EXPECT_FALSE(GetWindowLong(bar, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(GetWindowLong(bar, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(IsWindowVisible(ToolbarStripWindow()));
  RECT wr;
  GetWindowRect(bar, &wr);
  POINT was = OnScreen(parent, 0, 0);
  // The bar was at the top left of the parent's client area, so it must now be exactly the
  // distance of the drag, 60 and 150, away from there.
  EXPECT_EQ(wr.left, was.x + 60);
  EXPECT_EQ(wr.top, was.y + 150);
  // 45 between the frames is ten more than the docked height of 35; the extra rows hold the
  // caption strip.
  EXPECT_EQ(wr.bottom - wr.top, 2 * GetSystemMetrics(SM_CYFRAME) + 45);
  // Its buttons sit below the caption strip and still run.
  EXPECT_EQ(ToolbarSlot(0)->rcButton.left, 10 + GetSystemMetrics(SM_CXFRAME) + 2);
  UpdateWindow(bar);
  auto s = ctltest::Capture(bar);
  EXPECT_EQ(s.At(0, 0), RGB(0, 0, 0)) << "outer frame";
  EXPECT_EQ(s.At(60, GetSystemMetrics(SM_CYFRAME) + 4), GetSysColor(COLOR_ACTIVECAPTION)) << "caption strip";
  POINT pt = ButtonCentre(0);
  testkit::Click(pt.x, pt.y);
  testkit::Pump();
  ASSERT_EQ(Log().commands.size(), 1u);

  // Put away from the caption box's menu: the saved docked position (0, 0)
  // docks it at the top again.
  testkit::ModalScript script;
  // The menu runs its own message loop inside the Pump below, so its key press has to be scripted
  // before the click that opens it.
  script.Then(MSGF_MENU, [] {
    testkit::Key('P');
    return 0;
  });
  POINT box = OnScreen(bar, GetSystemMetrics(SM_CXFRAME) + 4, GetSystemMetrics(SM_CYFRAME) + 4);
  testkit::ButtonDown(box.x, box.y);
  testkit::ButtonUp(box.x, box.y);
  testkit::Pump();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(ToolbarDockState(), TOOLDOCK_TOP);
  EXPECT_TRUE(IsWindowVisible(ToolbarStripWindow()));
  EXPECT_EQ(GetParent(ToolbarWindow()), ToolbarStripWindow());
}

// The add-on utilities the Assign Button dialog is offered.
std::vector<std::string> gAddons;
// FALSE for an index past the end tells the dialog that the list is finished. snprintf keeps the
// name within the caller's buffer and ends it.
BOOL EnumAddon(int i, LPSTR name, int cb) {
  if (i < 0 || size_t(i) >= gAddons.size()) return FALSE;
  snprintf(name, size_t(cb), "%s", gAddons[size_t(i)].c_str());
  return TRUE;
}

// Adds the add-on list to the tool bar fixture and runs the Assign Button dialog modally. Its
// hooks are set after the base SetUp because that sets its own, and they replace them as a whole,
// so no command help hook is left. The list is global and is emptied in TearDown so that names do
// not reach the next test.
class AssignButtonTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    TOOLBARHOOKS hooks{};
    hooks.pfnEnumAddon = EnumAddon;
    SetToolbarHooks(&hooks);
  }
  void TearDown() override {
    gAddons.clear();
    ToolbarTest::TearDown();
  }
  // Runs the dialog with the script's steps; the slot it gave, or nothing.
  bool Run(TOOLSLOT* slot) { return AssignToolButton(parent, slot) != 0; }
  // The caller owns the slot's text, which comes from malloc, and its bitmap. The slot is cleared
  // afterwards, so it can be filled again and a second call would free nothing twice.
  static void Free(TOOLSLOT& s) {
    free(s.lpszText);
    if (s.hBitmap) DeleteObject(s.hBitmap);
    s = TOOLSLOT{};
  }
};

TEST_F(AssignButtonTest, AnAddonChosenFromTheList) {
  gAddons = {"ZETA", "ALPHA"};
  // The steps are queued before the dialog opens, because Run returns only when it has closed.
  // They are carried out in order inside the dialog's own loop.
  testkit::ModalScript script;
  testkit::Look(script, [](HWND dlg) {
    char title[64];
    GetWindowText(dlg, title, sizeof title);
    EXPECT_STREQ(title, "Assign Button");
    EXPECT_TRUE(IsDlgButtonChecked(dlg, 6376));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 6018)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 6031))) << "the program field waits for its button";
    HWND list = GetDlgItem(dlg, 6018);
    ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
    char first[16];
    SendMessage(list, LB_GETTEXT, 0, LPARAM(first));
    EXPECT_STREQ(first, "ALPHA") << "by name";
    EXPECT_EQ(GetFocus(), list);
    SendMessage(list, LB_SETCURSEL, 1, 0);
    // LB_SETCURSEL sends no notice of its own, so the dialog learns of the new choice through this
    // message.
    SendMessage(dlg, WM_COMMAND, 6018, MAKELPARAM(list, LBN_SELCHANGE));
  });
  testkit::Press(script, IDOK);
  TOOLSLOT slot{};
  ASSERT_TRUE(Run(&slot));
  // Expectations inside a step count only if the step ran, so the script must also be used up.
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(slot.wType, TOOL_ADDON);
  ASSERT_NE(slot.lpszText, nullptr);
  EXPECT_STREQ(slot.lpszText, "ZETA");
  EXPECT_NE(slot.hBitmap, HBITMAP(0)) << "the picture comes back with it";
  Free(slot);

  // Cancel gives nothing.
  testkit::ModalScript cancel;
  testkit::Press(cancel, IDCANCEL);
  EXPECT_FALSE(Run(&slot));
  EXPECT_EQ(slot.lpszText, nullptr);
}

TEST_F(AssignButtonTest, WithoutAddonsAProgramIsTypedOrBrowsedFor) {
  {
    // Both files exist before the browse dialog lists the directory. The text file is there to be
    // filtered out by the *.exe filter.
    std::ofstream(base_ + "/c/EDITOR.EXE") << "MZ";
    std::ofstream(base_ + "/c/NOTES.TXT") << "x";
  }
  testkit::ModalScript script;
  testkit::Look(script, [](HWND dlg) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 6376))) << "no add-on to choose";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 6018)));
    EXPECT_TRUE(IsDlgButtonChecked(dlg, 6378));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 6031));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDOK))) << "nothing to run yet";
    // Setting the text makes the edit control notify the dialog, so the state of OK can be checked
    // directly afterwards.
    SetDlgItemText(dlg, 6031, "   ");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDOK))) << "blanks are no program";
  });
  // Browse: the open dialog lists programs only and fills the field.
  testkit::Press(script, 1010);
  testkit::Look(script, [](HWND dlg) {
    testkit::FileDialogView v = testkit::ViewFileDialog(dlg);
    EXPECT_EQ(v.title, "External Program");
    ASSERT_FALSE(v.filters.empty());
    EXPECT_EQ(v.filters[0], "Programs (*.exe)");
    // The file was created in capitals, but the dialog lists it in small letters, so the search
    // uses those.
    EXPECT_NE(std::find(v.files.begin(), v.files.end(), "editor.exe"), v.files.end());
    EXPECT_EQ(std::find(v.files.begin(), v.files.end(), "notes.txt"), v.files.end());
  });
  testkit::TypeAndPress(script, edt1, "EDITOR.EXE");
  testkit::Look(script, [](HWND dlg) {
    char text[300];
    GetDlgItemText(dlg, 6031, text, sizeof text);
    EXPECT_STREQ(text, "c:\\editor.exe");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
    SetDlgItemText(dlg, 6031, "  c:\\editor.exe /r NOTES.TXT ");
  });
  testkit::Press(script, IDOK);
  TOOLSLOT slot{};
  ASSERT_TRUE(Run(&slot));
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(slot.wType, TOOL_PROGRAM);
  ASSERT_NE(slot.lpszText, nullptr);
  // The blank before the arguments and their capitals are kept; only the ends of the line are
  // trimmed.
  EXPECT_STREQ(slot.lpszText, "c:\\editor.exe /r NOTES.TXT") << "the blanks around it trimmed";
  EXPECT_NE(slot.hBitmap, HBITMAP(0));
  Free(slot);
}

TEST_F(AssignButtonTest, DialogAsSeen) {
  gAddons = {"EXAMPLE", "WORDS"};
  testkit::Image shot;
  testkit::ModalScript script;
  // The picture has to be taken while the dialog is open, since the next step cancels it. shot is
  // captured by reference and lives in the test, so it can be compared after Run has returned.
  testkit::Look(script, [&](HWND dlg) {
    UpdateWindow(dlg);
    RECT wr;
    GetWindowRect(dlg, &wr);
    testkit::Image full = testkit::ScreenImage();
    shot.width = wr.right - wr.left;
    shot.height = wr.bottom - wr.top;
    for (int y = wr.top; y < wr.bottom; ++y)
      for (int x = wr.left; x < wr.right; ++x) shot.px.push_back(full.At(x, y));
    // The preview is the picture of the chosen add-on on light grey.
    HWND preview = GetDlgItem(dlg, 6397);
    auto s = ctltest::Capture(preview);
    EXPECT_EQ(s.At(0, 0), RGB(192, 192, 192));
  });
  testkit::Press(script, IDCANCEL);
  TOOLSLOT slot{};
  EXPECT_FALSE(Run(&slot));
  const char* src = getenv("TIVOR_SOURCE_DIR");
  const char* bin = getenv("TIVOR_BINARY_DIR");
  std::string golden = std::string(src ? src : TIVOR_TEST_SOURCE_DIR) + "/tests/shell/controls/golden/assignbutton.png";
  std::string seen = std::string(bin ? bin : TIVOR_TEST_BINARY_DIR) + "/shell_controls_assignbutton_seen.png";
  testkit::Image want;
  bool have = testkit::LoadPng(golden, want);
  testkit::ImageDiff d = have ? testkit::Compare(want, shot) : testkit::ImageDiff{-1, {}};
  if (!have || d.count) testkit::SavePng(seen, shot);
  ASSERT_TRUE(have) << "no golden picture; this run's is at " << seen;
  EXPECT_EQ(d.count, 0) << "first difference at " << d.first.x << "," << d.first.y << "; see " << seen;
}

TEST_F(AssignButtonTest, TheSpareButtonDraggedOnTheBarAsksWhatItRuns) {
  gAddons = {"EXAMPLE"};
  PutIni("");
  Load();
  HWND dlg = ConfigureToolbar(parent);
  ASSERT_NE(dlg, 0);
  RECT dr;
  GetWindowRect(dlg, &dr);
  MoveWindow(dlg, 30, 100, dr.right - dr.left, dr.bottom - dr.top, TRUE);
  HWND list = GetDlgItem(dlg, 6018);
  SendMessage(list, LB_SETTOPINDEX, 117, 0);  // the spare, last in the list
  UpdateWindow(list);
  RECT spare;
  // Being the last entry, the spare may not be able to scroll to the top of the list, so its row
  // is asked for instead of assumed.
  ASSERT_NE(SendMessage(list, LB_GETITEMRECT, 117, LPARAM(&spare)), LB_ERR);
  // The drop opens the Assign Button dialog within the Pump below, so the press of OK must be
  // waiting before the drag starts.
  testkit::ModalScript script;
  testkit::Press(script, IDOK);  // the add-on offered first
  // Column 5 of the bar is before the first slot at 10, so the new button goes to index 0.
  POINT from = OnScreen(list, 60, (spare.top + spare.bottom) / 2), onto = OnScreen(ToolbarWindow(), 5, 15);
  testkit::ButtonDown(from.x, from.y);
  testkit::MoveMouse(from.x + 10, from.y + 10);
  testkit::MoveMouse(onto.x, onto.y);
  testkit::ButtonUp(onto.x, onto.y);
  testkit::Pump();
  EXPECT_TRUE(script.Done());
  ASSERT_EQ(ToolbarSlotCount(), 17);
  EXPECT_EQ(ToolbarSlot(0)->wType, TOOL_ADDON);
  EXPECT_STREQ(ToolbarSlot(0)->lpszText, "EXAMPLE");
  EXPECT_NE(ToolbarSlot(0)->hBitmap, HBITMAP(0));
  SendMessage(dlg, WM_COMMAND, IDOK, 0);
  SaveToolbarSettings(kIni);
  EXPECT_EQ(Value("tool1"), "1,EXAMPLE");
}

// The name is what follows the last backslash or colon, without its extension and in capitals. The
// buffer of 16 bytes leaves 15 characters and the end mark, so TOOLONGNAME12345 loses its last
// digit. An empty file name gives an empty name.
TEST(ToolbarAddonName, IsTheLibraryBaseName) {
  struct {
    const char* file;
    const char* want;
  } cases[] = {{"EXAMPLE.DLL", "EXAMPLE"},
               {"c:\\tivor\\addons\\words.dll", "WORDS"},
               {"A:NOEXT", "NOEXT"},
               {"", ""},
               {"TOOLONGNAME12345.DLL", "TOOLONGNAME1234"}};
  for (const auto& c : cases) {
    char buf[16];
    ToolbarAddonBaseName(c.file, buf, sizeof buf);
    EXPECT_STREQ(buf, c.want) << c.file;
  }
}

}  // namespace
