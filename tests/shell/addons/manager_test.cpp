// The add-on manager in a headless TIVOR: the Tools list, the example tool's menu
// items, events and exports, the broken tools, and the Utilities dialog's OK.
#include "tests/support/golden.h"
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <tivor.h>

#include "msgbase/outbasket.h"
#include "platform/testkit/screen_kit.h"
#include "res/addons.h"
#include "shell/addons.h"
#include "tests/shell/addons/libs/example.h"
#include "tests/shell/frame/shell_fixture.h"

namespace {

using shelltest::CountBoxesWith;
using shelltest::ShellTest;

// Drives the add-on manager from the TIVOR.INI rows through to menus, hot keys, events and the
// dialog, and checks what is left once a tool has gone. A test first copies libraries with
// Install, then writes rows with WriteTools, and only then calls StartWithTools, which reads them.
// Tools and the menu items they insert share one node list, so the helpers tell them apart by
// wKind. Message boxes are counted over the whole test, not since the last check. The AddonNames
// tests at the end need no running program and check the parsing and naming functions alone.
class AddonManager : public ShellTest {
 protected:
  // The tools go first, while the frame and its menus still exist for them to be taken out of. A
  // test may already have called SaveAndUnloadUtilities itself, so that call has to cope with an
  // empty list.
  void TearDown() override {
    SaveAndUnloadUtilities();
    ShellTest::TearDown();
  }
  // Copies a built tool onto drive C; its DOS path.
  std::string Install(const char* file) {
    // This overload throws when the copy fails, so a library that was not built ends the test here
    // instead of showing up later as a missing tool.
    std::filesystem::copy_file(std::string(TIVOR_TEST_BINARY_DIR) + "/bin/" + file,
                               Host(std::string("C:\\TIVOR\\") + file),
                               std::filesystem::copy_options::overwrite_existing);
    return std::string("C:\\TIVOR\\") + file;
  }
  // Each pair gives the number in the key name and the raw value, so {3, ...} becomes tool3.
  // Numbers may be left out on purpose to make a gap.
  void WriteTools(std::initializer_list<std::pair<int, std::string>> rows) {
    for (const auto& [n, value] : rows)
      WritePrivateProfileString("Tools", ("tool" + std::to_string(n)).c_str(), value.c_str(), "TIVOR.INI");
  }
  // The start, with the tools loaded and started once.
  bool StartWithTools() {
    if (!Start()) return false;
    // Loads only if Start left the list empty; otherwise the tools would be started a second time
    // and counts such as nLoads would no longer be 1.
    if (!FirstToolNode()) {
      LoadUtilities();
      StartUtilities();
    }
    return true;
  }
  // Looks the module up afresh on each call and gives null when it is not loaded. Don't keep the
  // result across anything that frees the library, since it points into the library's data.
  static EXAMPLESTATE* Example() {
    HMODULE h = GetModuleHandle("EXAMPLE");
    if (!h) return nullptr;
    // The step through void (*)() is the generic function type that compilers accept without
    // warning about mismatched signatures.
    auto fn = reinterpret_cast<EXAMPLESTATEPROC>(reinterpret_cast<void (*)()>(GetProcAddress(h, "EXAMPLE_STATE")));
    return fn ? fn() : nullptr;
  }
  static int CountTools() {
    int n = 0;
    // Adds 1 for a tool and 0 for an inserted menu item, which sits in the same list under another
    // kind.
    for (TOOLNODE* p = FirstToolNode(); p; p = p->lpNext) n += p->wKind == TK_TOOL;
    return n;
  }
  static bool HasUtilitiesPopup(HMENU hBar) {
    // The test for a null hMenuUtilities matters: GetSubMenu gives null for an entry without a
    // popup, and that would match a null handle.
    for (int i = 0; i < GetMenuItemCount(hBar); ++i)
      if (hMenuUtilities && GetSubMenu(hBar, i) == hMenuUtilities) return true;
    return false;
  }
  static std::string ItemText(HMENU hMenu, WORD wId) {
    // Starts empty so that an id the menu doesn't have comes back as an empty string.
    char text[80] = "";
    GetMenuString(hMenu, wId, text, sizeof text, MF_BYCOMMAND);
    return text;
  }
};

// Follows one resident tool through its whole life: start, menu commands, a second check of its
// file, events and removal. The later counts build on the earlier steps, so the order matters.
TEST_F(AddonManager, ExampleToolRunsItsItemsHearsEventsAndGoesWithItsLibrary) {
  std::string path = Install("EXAMPLE.DLL");
  WriteTools({{1, path + ",\"&Example\",ctrl+f5,Counts events"}, {3, path + ",\"Never\",,not read"}});
  ASSERT_TRUE(StartWithTools());
  ASSERT_EQ(CountTools(), 1);  // tool3 lies past the missing tool2
  EXPECT_EQ(CountBoxesWith("Utility"), 0);

  // The Utilities popup in the three menu bars with the tool's item and key.
  for (HMENU hBar : {hMenuMain, hMenuMessage, hMenuTerminal}) EXPECT_TRUE(HasUtilitiesPopup(hBar));
  WORD wTool = FirstToolNode()->wCommandId;
  EXPECT_EQ(wTool, TOOL_FIRSTID);
  // The key name from the row, ctrl+f5, is shown after a tab in menu style.
  EXPECT_EQ(ItemText(hMenuUtilities, wTool), "&Example\tCtrl+F5");
  char help[200];
  ASSERT_TRUE(GetToolHelpText(wTool, help, sizeof help));
  EXPECT_STREQ(help, "Counts events");

  // Load ran: it inserted an item in the main menu's first popup and registered.
  EXAMPLESTATE* st = Example();
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->nLoads, 1);
  EXPECT_EQ(st->hwndFrame, hwndFrame);
  ASSERT_NE(st->wItemId, 0);
  // The tool's own id is given out before Load runs, so the item inserted by Load gets a higher
  // one.
  EXPECT_GT(st->wItemId, wTool);
  EXPECT_LE(st->wItemId, TOOL_LASTID);
  EXPECT_EQ(st->hItemPopup, GetSubMenu(hMenuMain, 0));
  EXPECT_EQ(ItemText(st->hItemPopup, st->wItemId), "E&xample Item");
  EXPECT_EQ(st->nBadMenuBar, 0);  // a menu bar outside 0-2 gets nothing
  EXPECT_EQ(st->nUtilityId, int(wTool));
  ASSERT_TRUE(GetToolHelpText(st->wItemId, help, sizeof help));
  EXPECT_STREQ(help, "The example tool's own item.");

  // Running the tool's item calls Exec, and the exports answer as they should.
  int nObjects = GETOBJECTCOUNT();
  ASSERT_TRUE(RunToolCommand(wTool));
  EXPECT_EQ(st->nExecs, 1);
  EXPECT_EQ(st->nCurrentMsg, 0);  // no message window
  // The bytes 01 and 0C read as 1 and 12, which gives the text 1.12. The tool asks for 0x00010C00,
  // which is not above this, so it is accepted.
  EXPECT_EQ(st->dwVersion, 0x00010CC9u);
  EXPECT_STREQ(st->szVersion, "1.12");
  EXPECT_EQ(st->awWindows.hwndFrame, hwndFrame);
  EXPECT_EQ(st->awWindows.hwndLastMsgWnd, HWND(0));
  EXPECT_EQ(st->hwndToolBar, st->awWindows.hwndToolBar);
  EXPECT_STREQ(st->szNick, szNickname);
  EXPECT_EQ(st->nNickLength, int(std::strlen(szNickname)));
  EXPECT_STREQ(st->szIni, "TIVOR.INI");
  EXPECT_FALSE(st->fQuitting);
  EXPECT_TRUE(st->fQueued);
  EXPECT_EQ(st->nObjects, nObjects + 1);
  EXPECT_EQ(GETOBJECTCOUNT(), nObjects + 1);
  // Its inserted item calls Command with the item's id.
  ASSERT_TRUE(RunToolCommand(st->wItemId));
  EXPECT_EQ(st->nCommands, 1);
  EXPECT_EQ(st->wLastCommand, st->wItemId);
  EXPECT_FALSE(RunToolCommand(TOOL_LASTID));  // no node has it

  // Checking the resident tool's file again leaves its item and callbacks alone.
  char desc[160];
  ASSERT_TRUE(CheckAddonLibrary(hwndFrame, desc, sizeof desc, path.c_str()));
  EXPECT_STREQ(desc, "Counts the program's events and queues a comment.");
  TOOLINFO ti = {};
  ASSERT_NE(ENUMALLTOOLS(nullptr, &ti), nullptr);
  EXPECT_STREQ(ti.szFileName, "EXAMPLE.DLL");
  EXPECT_STREQ(ti.szName, "Example");
  // The inner call moves from null to the first tool and the outer one on from there, where the
  // list of tools ends.
  EXPECT_EQ(ENUMALLTOOLS(ENUMALLTOOLS(nullptr, &ti), &ti), nullptr);  // its inserted item is no tool
  // The same address shows that the check did not free the resident library and load it again.
  ASSERT_EQ(Example(), st);
  EXPECT_EQ(GetMenuState(st->hItemPopup, st->wItemId, MF_BYCOMMAND) != UINT(-1), true);
  for (int e = 0; e < EV_COUNT; ++e) EXPECT_EQ(CountEventCallbacks(e), 1) << e;

  // Every event reaches the callback once.
  for (int e = 0; e < EV_COUNT; ++e) EXPECT_TRUE(RaiseEvent(e, 100 + e, 0));
  for (int e = 0; e < EV_COUNT; ++e) EXPECT_EQ(st->anEvents[e], 1) << e;
  EXPECT_EQ(st->lLastParam, 108);
  // Copied out now because st points into the library, which RemoveToolNode is about to free.
  WORD wItem = st->wItemId;
  HMENU hItemPopup = st->hItemPopup;

  // Removing the tool: Unload, the Tools section rewritten, and its item, its
  // callbacks and the Utilities popup gone although Unload left them.
  TOOLNODE* tool = FirstToolNode();
  while (tool && tool->wKind != TK_TOOL) tool = tool->lpNext;
  ASSERT_NE(tool, nullptr);
  RemoveToolNode(tool);
  EXPECT_EQ(GetModuleHandle("EXAMPLE"), HMODULE(0));
  // GetMenuState gives -1 for an id the menu doesn't hold, so this proves that the item itself is
  // gone.
  EXPECT_EQ(GetMenuState(hItemPopup, wItem, MF_BYCOMMAND), UINT(-1));
  for (int e = 0; e < EV_COUNT; ++e) EXPECT_EQ(CountEventCallbacks(e), 0) << e;
  EXPECT_EQ(FirstToolNode(), nullptr);
  EXPECT_EQ(hMenuUtilities, HMENU(0));
  // An event without callbacks counts as allowed and returns TRUE.
  for (int e = 0; e < EV_COUNT; ++e) EXPECT_TRUE(RaiseEvent(e, 1, 2));  // nothing left to call
}

// Checks that unloading writes the row back unchanged and takes the popup out of all three bars.
// The key uses all three modifiers and a numeric pad name, in the order in which key names are
// written, so the text can be compared directly.
TEST_F(AddonManager, ShutDownUnloadsAndRewritesTheToolsSection) {
  std::string path = Install("EXAMPLE.DLL");
  WriteTools({{1, path + ",\"&Example\",alt+ctrl+shift+num*,Counts events"}});
  ASSERT_TRUE(StartWithTools());
  ASSERT_NE(Example(), nullptr);
  SaveAndUnloadUtilities();
  EXPECT_EQ(GetModuleHandle("EXAMPLE"), HMODULE(0));
  char value[300];
  GetPrivateProfileString("Tools", "tool1", "", value, sizeof value, "TIVOR.INI");
  EXPECT_EQ(std::string(value), path + ",\"&Example\",alt+ctrl+shift+num*,Counts events");
  // The default comes back because no second row was written: the item that the tool inserted is
  // not saved as a tool.
  GetPrivateProfileString("Tools", "tool2", "none", value, sizeof value, "TIVOR.INI");
  EXPECT_STREQ(value, "none");
  for (HMENU hBar : {hMenuMain, hMenuMessage, hMenuTerminal}) EXPECT_FALSE(HasUtilitiesPopup(hBar));
  for (int e = 0; e < EV_COUNT; ++e) EXPECT_EQ(CountEventCallbacks(e), 0);
}

// Gives each kind of failure its own row and checks the message, whether the row stays installed
// and whether the library stays loaded. Later steps run and check the same tools again, which
// raises the box counts.
TEST_F(AddonManager, BrokenToolsAreRefusedWithTheirMessageAndTivorGoesOn) {
  std::string nover = Install("NOVER.DLL"), nostart = Install("NOSTART.DLL"), newer = Install("NEWER.DLL"),
              noexec = Install("NOEXEC.DLL"), ondemand = Install("ONDEMAND.DLL");
  // The numbers run without a gap, since reading stops at the first missing one. Rows 6 and 7 name
  // files that this test doesn't install.
  WriteTools({{1, nover + ",\"No version\",,"},
              {2, nostart + ",\"No start\",,"},
              {3, newer + ",\"Newer\",,"},
              {4, noexec + ",\"No exec\",,"},
              {5, ondemand + ",\"On demand\",,"},
              {6, "C:\\TIVOR\\MISSING.DLL,\"Missing\",,"},
              {7, "C:\\TIVOR\\BILLING.DLL,\"Billing\",,"}});
  ASSERT_TRUE(StartWithTools());
  EXPECT_EQ(CountBoxesWith("NOVER.DLL\n\nUtility file is not compatible with this version of Tivor"), 1);
  EXPECT_EQ(CountBoxesWith("NOSTART.DLL\n\nUtility file failed to start"), 1);
  // The library asks for 0x00010D00, and 0x0D is 13, hence 1.13 in the message.
  EXPECT_EQ(CountBoxesWith("NEWER.DLL\n\nUtility file requires Tivor 1.13 or later"), 1);
  EXPECT_EQ(CountBoxesWith("MISSING.DLL\n\nUtility file not found"), 1);
  // The answer is about compatibility and not about a missing file, although the test copied no
  // such library.
  EXPECT_EQ(CountBoxesWith("BILLING.DLL\n\nThis addon is not compatible with Tivor 1.12."), 1);
  // Two rows are dropped, but a single box reports them together.
  EXPECT_EQ(CountBoxesWith("Those utilities have been removed from the installation list."), 1);
  // The tools refused before Load stay installed, not resident; NOSTART and BILLING go;
  // NOEXEC started and stays resident.
  std::string kept;
  for (TOOLNODE* p = FirstToolNode(); p; p = p->lpNext) {
    kept += std::string(p->szMenuText) + ";";
    // Both sides must agree for every node: an instance handle is expected for No exec and for no
    // other tool.
    EXPECT_EQ(p->hInstance != HINSTANCE(0), std::strcmp(p->szMenuText, "No exec") == 0) << p->szMenuText;
  }
  // The five rows that are left keep their order from the file.
  EXPECT_EQ(kept, "No version;Newer;No exec;On demand;Missing;");
  for (const char* m : {"NOVER", "NOSTART", "NEWER", "ONDEMAND"}) EXPECT_EQ(GetModuleHandle(m), HMODULE(0)) << m;
  EXPECT_NE(GetModuleHandle("NOEXEC"), HMODULE(0));

  // Finds a node by its menu text. The cast gives the final return the same type as the one in the
  // loop, which a lambda without a declared return type needs.
  auto Node = [](const char* menu) {
    for (TOOLNODE* p = FirstToolNode(); p; p = p->lpNext)
      if (std::strcmp(p->szMenuText, menu) == 0) return p;
    return static_cast<TOOLNODE*>(nullptr);
  };
  // A missing Exec is named; a tool without Load is loaded for each run and freed.
  EXPECT_FALSE(RunUtility(Node("No exec")));
  EXPECT_EQ(CountBoxesWith("NOEXEC.DLL\n\nMissing Exec procedure"), 1);
  EXPECT_TRUE(RunUtility(Node("On demand")));
  // The second run shows that freeing the library after the first leaves the node usable.
  EXPECT_TRUE(RunUtility(Node("On demand")));
  EXPECT_EQ(GetModuleHandle("ONDEMAND"), HMODULE(0));
  EXPECT_FALSE(RunUtility(Node("Missing")));
  // One box came from the start and one from this run.
  EXPECT_EQ(CountBoxesWith("MISSING.DLL\n\nUtility file not found"), 2);

  // The Utilities dialog's check names the whole path.
  char desc[160] = "untouched";
  EXPECT_FALSE(CheckAddonLibrary(hwndFrame, desc, sizeof desc, nover.c_str()));
  // The box from the start held only the file name, so the full path matches just the new one.
  EXPECT_EQ(CountBoxesWith(nover + "\n\nUtility file is not compatible"), 1);
  // A refused library leaves the caller's description buffer as it was.
  EXPECT_STREQ(desc, "untouched");
  EXPECT_TRUE(CheckAddonLibrary(hwndFrame, desc, sizeof desc, ondemand.c_str()));
  EXPECT_STREQ(desc, "A tool for the tests.");
  char shortDesc[6];
  EXPECT_TRUE(CheckAddonLibrary(hwndFrame, shortDesc, sizeof shortDesc, ondemand.c_str()));
  // Six bytes hold five characters and the terminator, so the description is cut to fit.
  EXPECT_STREQ(shortDesc, "A too");

  // ENUMALLTOOLS walks the installed tools only.
  TOOLINFO ti;
  int n = 0;
  std::string names;
  // Null starts the walk, and each handle returned is passed back to get the next, until null ends
  // it.
  for (HTOOL h = ENUMALLTOOLS(nullptr, &ti); h; h = ENUMALLTOOLS(h, &ti)) {
    ++n;
    if (std::strcmp(h->szMenuText, "On demand") == 0) {
      EXPECT_EQ(ti.dwFlags, 1u);
      EXPECT_STREQ(ti.szFileName, "ONDEMAND.DLL");
      // This is the library's name; the menu text would be On demand, with a space.
      EXPECT_STREQ(ti.szName, "ONDEMAND");
    }
  }
  // The same five tools as in kept above, whether their libraries are loaded or not.
  EXPECT_EQ(n, 5);
  // TIVOR goes on.
  EXPECT_TRUE(IsWindow(hwndFrame));
}

// The tool has no Load, so its library is in memory only while Exec runs. Exec still inserts an
// item and registers a callback, and both must be gone once the library is freed.
TEST_F(AddonManager, APassingToolLeavesNothingPointingIntoItsFreedLibrary) {
  std::string path = Install("PASSING.DLL");
  WriteTools({{1, path + ",\"&Passing\",alt+f7,"}});
  ASSERT_TRUE(StartWithTools());
  ASSERT_EQ(CountTools(), 1);
  EXPECT_EQ(FirstToolNode()->hInstance, HINSTANCE(0));
  HMENU hPopup = GetSubMenu(hMenuMain, 0);
  // Counted before the run, so that an item left behind would show as one too many.
  int nItems = GetMenuItemCount(hPopup);
  // Its hot key: Alt comes in the key message's context bit.
  MSG m = {};
  m.hwnd = hwndFrame;
  m.message = WM_SYSKEYDOWN;
  m.wParam = VK_F7;
  // Bit 29 of a key message's lParam is set while Alt is held down.
  m.lParam = 0x20000000;
  EXPECT_TRUE(HandleToolHotKey(hwndFrame, &m));
  m.wParam = VK_F8;
  // Alt is still set, so only the different key makes this one fail.
  EXPECT_FALSE(HandleToolHotKey(hwndFrame, &m));
  EXPECT_EQ(CountBoxesWith("PASSING"), 0);
  ASSERT_TRUE(RunToolCommand(FirstToolNode()->wCommandId));
  EXPECT_EQ(GetModuleHandle("PASSING"), HMODULE(0));
  EXPECT_EQ(GetMenuItemCount(hPopup), nItems);  // its items went with the library
  for (TOOLNODE* p = FirstToolNode(); p; p = p->lpNext) EXPECT_EQ(p->wKind, TK_TOOL);
  EXPECT_EQ(CountEventCallbacks(EV_MSGCREATED), 0);
  // A callback left in the list would make this call jump into code that is no longer loaded.
  EXPECT_TRUE(RaiseEvent(EV_MSGCREATED, 0, 0));
}

// Uses up the whole id range, then checks that a deleted item's id can be used again.
TEST_F(AddonManager, MenuIdsStayWithinTheToolsRangeAndComeBack) {
  ASSERT_TRUE(Start());
  MENUINSERT mi = {};
  mi.bMenuBar = 1;
  mi.lpszText = "Item";
  mi.lpszHelp = "An item";
  std::vector<WORD> ids;
  // The range includes both ends, hence the <=. The ids are expected in rising order without gaps.
  for (int i = 0; i <= TOOL_LASTID - TOOL_FIRSTID; ++i) {
    // mi is passed again without a reset, so the id and popup from the last round go in and must
    // be overwritten.
    WORD w = INSERTTIVORMENU(&mi);
    ASSERT_EQ(w, TOOL_FIRSTID + i);
    EXPECT_EQ(mi.wCommandId, w);
    EXPECT_EQ(mi.hPopup, GetSubMenu(hMenuMain, 0));
    ids.push_back(w);
  }
  EXPECT_EQ(INSERTTIVORMENU(&mi), 0);  // past 8100 nothing is given out
  // Zero means success here, unlike with the insertion, where zero means that no id was given.
  EXPECT_EQ(DELETETIVORMENU(mi.hPopup, ids[5]), 0);
  EXPECT_EQ(GetMenuState(mi.hPopup, ids[5], MF_BYCOMMAND), UINT(-1));
  EXPECT_EQ(INSERTTIVORMENU(&mi), ids[5]);  // the freed id comes back
  for (BYTE bBar : {BYTE(3), BYTE(255)}) {
    mi.bMenuBar = bBar;
    EXPECT_EQ(INSERTTIVORMENU(&mi), 0) << int(bBar);
  }
  for (WORD w : ids) DELETETIVORMENU(GetSubMenu(hMenuMain, 0), w);
  // Deleting the items also removes their nodes, and no tool was installed.
  EXPECT_EQ(FirstToolNode(), nullptr);
  // With no matching tool the answer is -1 and not 0.
  EXPECT_EQ(GETUTILITYMENUID(HINSTANCE(0)), -1);
}

// Checks the order and the return value of a callback chain, first with events raised by hand and
// then with one raised by creating a conference.
TEST_F(AddonManager, EventChainsStopAndCountTwice) {
  ASSERT_TRUE(Start());
  // Static because a lambda that captures nothing can become a plain EVENTPROC, and such a lambda
  // can still reach a static variable. It is set to zero apart, since the initial value is given
  // only once per process.
  static int nCalls;
  nCalls = 0;
  EVENTPROC yes = [](WORD, LPARAM, LPARAM) -> BOOL { return ++nCalls, TRUE; };
  EVENTPROC no = [](WORD, LPARAM, LPARAM) -> BOOL { return ++nCalls, FALSE; };
  // Valid events are 0 to 8, so 9 and -1 are the nearest values outside.
  EXPECT_FALSE(REGISTEREVENT(9, yes));
  EXPECT_FALSE(REGISTEREVENT(-1, yes));
  EXPECT_FALSE(UNREGISTEREVENT(9, yes));
  ASSERT_TRUE(REGISTEREVENT(EV_CONFCREATED, yes));
  ASSERT_TRUE(REGISTEREVENT(EV_CONFCREATED, yes));  // twice: called twice
  EXPECT_TRUE(RaiseEvent(EV_CONFCREATED, 0, 0));
  EXPECT_EQ(nCalls, 2);
  ASSERT_TRUE(REGISTEREVENT(EV_CONFCREATED, no));
  ASSERT_TRUE(REGISTEREVENT(EV_CONFCREATED, yes));
  nCalls = 0;
  EXPECT_FALSE(RaiseEvent(EV_CONFCREATED, 0, 0));
  // The list now holds yes, yes, no, yes. Three calls are made, the third returns FALSE, and
  // RaiseEvent passes that FALSE on.
  EXPECT_EQ(nCalls, 3);  // the one after the refusal is not called
  EXPECT_TRUE(UNREGISTEREVENT(EV_CONFCREATED, no));
  // It was registered once, so a second removal finds nothing and says so.
  EXPECT_FALSE(UNREGISTEREVENT(EV_CONFCREATED, no));
  // Runs until a removal fails, because the same callback stands in the list several times.
  while (UNREGISTEREVENT(EV_CONFCREATED, yes)) {
  }
  EXPECT_EQ(CountEventCallbacks(EV_CONFCREATED), 0);
  // The message base's events come through the same lists.
  ASSERT_TRUE(REGISTEREVENT(EV_CONFCREATED, yes));
  nCalls = 0;
  ASSERT_NE(CREATECONFERENCE("addontest"), nullptr);
  EXPECT_EQ(nCalls, 1);
  UNREGISTEREVENT(EV_CONFCREATED, yes);
}

// Pressing OK rebuilds the tool list, so repeating it would make any id, callback or menu item
// that isn't given back pile up where the checks can see it.
TEST_F(AddonManager, UtilitiesOkFiftyTimesLeavesTheToolsWorking) {
  std::string path = Install("EXAMPLE.DLL"), ondemand = Install("ONDEMAND.DLL");
  WriteTools({{1, path + ",\"&Example\",ctrl+f5,Counts events"}, {2, ondemand + ",\"&On demand\",,"}});
  ASSERT_TRUE(StartWithTools());
  for (int i = 0; i < 50; ++i) {
    HWND hDlg = ShellCreateDialog(hwndFrame, IDD_UTILITIES, UtilitiesDlgProc, 0);
    ASSERT_NE(hDlg, HWND(0)) << i;
    EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_UT_LIST, LB_GETCOUNT, 0, 0), 2);
    SendMessage(hDlg, WM_COMMAND, IDOK, 0);
    // Destroys the window only if OK has not already done so.
    if (IsWindow(hDlg)) DestroyWindow(hDlg);
  }
  ASSERT_EQ(CountTools(), 2);
  for (TOOLNODE* p = FirstToolNode(); p; p = p->lpNext) {
    EXPECT_GE(p->wCommandId, TOOL_FIRSTID);
    // Two tools and one inserted item need three ids. If ids were not returned, fifty rebuilds
    // would push them far past this limit.
    EXPECT_LE(p->wCommandId, TOOL_FIRSTID + 2);  // ids come back when the list is rebuilt
  }
  // Fetched after the loop because each rebuild frees the library, and with it any earlier
  // pointer.
  EXAMPLESTATE* st = Example();
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->nLoads, 1);  // the library was freed and loaded again each time
  EXPECT_EQ(CountEventCallbacks(EV_MSGCREATED), 1);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(hMenuMain, 0)) > 0, true);
  ASSERT_TRUE(RunToolCommand(FirstToolNode()->wCommandId));
  EXPECT_EQ(st->nExecs, 1);
  ASSERT_TRUE(RunToolCommand(st->wItemId));
  EXPECT_EQ(st->nCommands, 1);
  // Only one inserted item is left in the popup, not fifty.
  int nItems = 0;
  HMENU hPopup = GetSubMenu(hMenuMain, 0);
  for (int i = 0; i < GetMenuItemCount(hPopup); ++i) {
    char text[80];
    // Read by position because the ids of the popup's other items are not known here.
    GetMenuString(hPopup, UINT(i), text, sizeof text, MF_BYPOSITION);
    nItems += std::strcmp(text, "E&xample Item") == 0;
  }
  EXPECT_EQ(nItems, 1);
  EXPECT_EQ(CountBoxesWith("Utility"), 0);
}

// Removes the only tool through the dialog and checks that the popup disappears from all the bars
// once OK is pressed.
TEST_F(AddonManager, UtilitiesDialogRemovesTheLastTool) {
  std::string path = Install("ONDEMAND.DLL");
  WriteTools({{1, path + ",\"&On demand\",,"}});
  ASSERT_TRUE(StartWithTools());
  ASSERT_TRUE(HasUtilitiesPopup(hMenuMain));
  HWND hDlg = ShellCreateDialog(hwndFrame, IDD_UTILITIES, UtilitiesDlgProc, 0);
  ASSERT_NE(hDlg, HWND(0));
  char field[80];
  // The field is already filled from the first tool when the dialog opens, without a selection by
  // the test.
  GetDlgItemText(hDlg, IDC_UT_COMMAND, field, sizeof field);
  EXPECT_EQ(std::string(field), path);
  SendMessage(hDlg, WM_COMMAND, IDC_UT_REMOVE, 0);
  EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_UT_LIST, LB_GETCOUNT, 0, 0), 0);
  // With an empty list there is nothing left to remove, so the button has to be disabled.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_UT_REMOVE)));
  SendMessage(hDlg, WM_COMMAND, IDOK, 0);
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  EXPECT_EQ(FirstToolNode(), nullptr);
  EXPECT_EQ(hMenuUtilities, HMENU(0));
  for (HMENU hBar : {hMenuMain, hMenuMessage, hMenuTerminal}) EXPECT_FALSE(HasUtilitiesPopup(hBar));
}

// Tries one bad field at a time, each in a new dialog, and expects OK to be refused with the
// field's own message and the installed tool left in place.
TEST_F(AddonManager, UtilitiesDialogRefusesBadFields) {
  std::string path = Install("ONDEMAND.DLL");
  WriteTools({{1, path + ",\"&On demand\",,"}});
  ASSERT_TRUE(StartWithTools());
  HWND hDlg = ShellCreateDialog(hwndFrame, IDD_UTILITIES, UtilitiesDlgProc, 0);
  ASSERT_NE(hDlg, HWND(0));
  struct Case {
    int id;
    const char* text;
    const char* message;
  } cases[] = {{IDC_UT_COMMAND, "", "Not a valid file name"},
               {IDC_UT_MENUTEXT, "", "Not a valid menu title"},
               {IDC_UT_KEY, "ctrl+nokey", "Invalid key name"}};
  for (const auto& c : cases) {
    SetDlgItemText(hDlg, c.id, c.text);
    // Text set by the program doesn't count as an edit by the user, so the flag is set by hand to
    // make the dialog look at the field.
    SendDlgItemMessage(hDlg, c.id, EM_SETMODIFY, 1, 0);
    SendMessage(hDlg, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(IsWindow(hDlg)) << c.message;  // the dialog stays open
    EXPECT_EQ(CountBoxesWith(c.message), 1);
    EXPECT_EQ(CountTools(), 1);
    // Cancel throws the bad text away, so the next case starts from the installed tool's values.
    SendMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
    if (IsWindow(hDlg)) DestroyWindow(hDlg);
    // After the last case this dialog stays open and serves for the good edit below.
    hDlg = ShellCreateDialog(hwndFrame, IDD_UTILITIES, UtilitiesDlgProc, 0);
  }
  // A good edit is kept: the key and the menu text change.
  SetDlgItemText(hDlg, IDC_UT_KEY, "shift+f9");
  SendDlgItemMessage(hDlg, IDC_UT_KEY, EM_SETMODIFY, 1, 0);
  SendMessage(hDlg, WM_COMMAND, IDOK, 0);
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  ASSERT_NE(FirstToolNode(), nullptr);
  // 0x2000 is the Shift bit and 0x78 is the key code of F9, eight above F1 at 0x70.
  EXPECT_EQ(FirstToolNode()->wKey, 0x2000 | 0x78);
}

// The dialog's pixels against the golden picture in the tree; the picture drawn now
// goes into the build folder (TIVOR_UPDATE_GOLDEN=1 writes the golden one).
void ExpectGolden(HWND h, const std::string& name) {
  tivortest::ExpectWindowGolden(h, "tests/shell/addons/golden", name);
}

TEST_F(AddonManager, PictureOfTheUtilitiesDialog) {
  std::string path = Install("ONDEMAND.DLL");
  // Both rows name the same library, so the list shows two tools: one with a key and help text,
  // one without.
  WriteTools({{1, path + ",\"&On demand\",ctrl+f5,Runs and goes"}, {2, path + ",\"&Second\",,"}});
  ASSERT_TRUE(StartWithTools());
  HWND hDlg = ShellCreateDialog(hwndFrame, IDD_UTILITIES, UtilitiesDlgProc, 0);
  ASSERT_NE(hDlg, HWND(0));
  ShowWindow(hDlg, SW_SHOW);
  // The messages from showing the dialog are handled first, then UpdateWindow forces any painting
  // still due, so that the picture is taken of a finished window.
  testkit::Pump();
  UpdateWindow(hDlg);
  testkit::Pump();
  ExpectGolden(hDlg, "utilities");
  DestroyWindow(hDlg);
}

// A key code is the virtual key plus 0x1000 for Ctrl, 0x2000 for Shift and 0x4000 for Alt: ctrl+f5
// is 0x1000 + 0x74 = 0x1074. Modifiers are read in any order and in either case, but are written
// back in lower case as alt, ctrl, shift. The key itself must be in lower case, so F1 is refused
// with -1.
TEST(AddonNames, KeyNamesRoundTrip) {
  struct Case {
    const char* text;
    int code;
    const char* back;
  } cases[] = {{"f1", 0x70, "f1"},
               {"ctrl+f5", 0x1074, "ctrl+f5"},
               {"shift+ctrl+alt+a", 0x7041, "alt+ctrl+shift+a"},
               {"CTRL+Shift+num/", 0x306F, "ctrl+shift+num/"},
               {"alt+backspace", 0x4008, "alt+backspace"},
               {"numdel", 0x6E, "numdel"},
               {"F1", -1, nullptr},
               {"ctrl+", -1, nullptr},
               {"ctrl+f13", -1, nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParseKeyName(c.text), c.code) << c.text;
    // A refused name has no code that could be turned back into text.
    if (!c.back) continue;
    char out[40];
    FormatKeyName(WORD(c.code), out, sizeof out);
    EXPECT_STREQ(out, c.back);
  }
}

TEST(AddonNames, ToolsValuesAreSplitIntoBoundedFields) {
  char path[80], menu[40], key[20], help[160];
  // The blanks after the commas and the quotes around the menu text are not part of the fields.
  // The call passes a size for the key only, so the other buffers must have the widths declared
  // above.
  ASSERT_TRUE(SplitToolValue("C:\\T\\CALC.DLL, \"&Calc\", ctrl+c, Adds numbers", path, menu, key, sizeof key, help));
  EXPECT_STREQ(path, "C:\\T\\CALC.DLL");
  EXPECT_STREQ(menu, "&Calc");
  EXPECT_STREQ(key, "ctrl+c");
  EXPECT_STREQ(help, "Adds numbers");
  // Over-long fields are cut at their widths, and nothing runs past them.
  std::string longPath(200, 'p'), longMenu(100, 'm'), longHelp(300, 'h');
  // The two commas after the quoted menu text enclose an empty key, which is allowed.
  std::string value = longPath + ",\"" + longMenu + "\",," + longHelp;
  ASSERT_TRUE(SplitToolValue(value.c_str(), path, menu, key, sizeof key, help));
  // The buffer's 80 bytes leave room for 79 characters and the terminator; menu and help are cut
  // in the same way.
  EXPECT_EQ(std::string(path), std::string(79, 'p'));
  EXPECT_EQ(std::string(menu), std::string(39, 'm'));
  EXPECT_STREQ(key, "");
  EXPECT_EQ(std::string(help), std::string(159, 'h'));
  // A value without a path is refused, even though it has a menu text.
  EXPECT_FALSE(SplitToolValue(",\"x\",,", path, menu, key, sizeof key, help));
}

// The mnemonic goes before the first character not yet in the used list, regardless of case. With
// c taken, CALC becomes C&alc; with c, a and l taken, no character is left and the name gets no
// mark. A digit can carry the mark too.
TEST(AddonNames, MenuMnemonicsAndFileNames) {
  struct Case {
    const char* file;
    const char* used;
    const char* menu;
  } cases[] = {{"CALC.DLL", "", "&Calc"},
               {"CALC.DLL", "c", "C&alc"},
               {"C:\\TOOLS\\CALC.DLL", "cal", "Calc"},
               {"9LIVES.DLL", "", "&9lives"},
               {"AB.DLL", "a", "A&b"}};
  for (const auto& c : cases) {
    char out[40];
    MakeMenuMnemonic(c.file, c.used, out, sizeof out);
    EXPECT_STREQ(out, c.menu) << c.file << " " << c.used;
  }
  EXPECT_STREQ(GetFileBaseName("C:\\TIVOR\\CALC.DLL"), "CALC.DLL");
  // A drive's colon ends the path part just as a backslash does.
  EXPECT_STREQ(GetFileBaseName("A:CALC.DLL"), "CALC.DLL");
  EXPECT_STREQ(GetFileBaseName("CALC.DLL"), "CALC.DLL");
  char p[20] = "C:\\T.X\\CALC.DLL";
  // The dot in the folder name T.X must not be taken for the start of the extension.
  ReplaceExtension(p, sizeof p, "HLP");
  EXPECT_STREQ(p, "C:\\T.X\\CALC.HLP");
}

}  // namespace
