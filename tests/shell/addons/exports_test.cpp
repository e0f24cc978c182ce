// The program's export table walked row by row through the module loader, the
// answers of entries still to come, and the small exports' formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <tivor.h>

#include "msgbase/eventlog.h"
#include "shell/addons.h"
#include "shell/addons_table.h"
#include "tests/shell/frame/shell_fixture.h"

namespace {

using shelltest::ShellTest;

// Walks the program's export table through the module loader, checking that ordinal and name lead
// to the same entry, then tries the small exports themselves. Addresses are compared as FARPROC,
// which Proc makes from a function and As turns back into a callable type. The ExportTable tests
// run without the program started, while those on ProgramExports use the shell fixture and call
// Start where they need its windows.
FARPROC ByOrdinal(HMODULE h, int n) { return GetProcAddress(h, MAKEINTRESOURCE(n)); }
FARPROC AsProc(void (*fn)()) { return reinterpret_cast<FARPROC>(fn); }
template <typename Fn>
Fn As(FARPROC p) {
  // The step through void (*)() keeps GCC's warning about mismatched function casts quiet, as it
  // accepts that type as matching any function.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p));
}
template <typename Fn>
FARPROC Proc(Fn fn) {
  return AsProc(reinterpret_cast<void (*)()>(fn));
}

class ProgramExports : public ShellTest {};

TEST(ExportTable, EveryRowResolvesByOrdinalAndByName) {
  HMODULE hTivor = GetModuleHandle("TIVOR");
  ASSERT_NE(hTivor, HMODULE(0));
  // The entries that stand for operations still to come. A row with fBuilt 0 must resolve to one
  // of these and a row with 1 must not; a row with another value is checked just for being found
  // both ways.
  const FARPROC later[] = {Proc(LATER_WINEXECWAITNOTIFYPROC)};
  int nRows = 0;
  for (const auto& row : aTivorExports) {
    ++nRows;
    FARPROC byOrd = ByOrdinal(hTivor, row.wOrdinal), byName = GetProcAddress(hTivor, row.lpszName);
    EXPECT_NE(byOrd, nullptr) << row.wOrdinal << " " << row.lpszName;
    EXPECT_EQ(byOrd, byName) << row.lpszName;
    bool fLater = false;
    for (FARPROC p : later) fLater |= byOrd == p;
    if (row.fBuilt == 1) {
      EXPECT_FALSE(fLater) << row.lpszName << " is built but answers as a later entry";
    } else if (row.fBuilt == 0) {
      EXPECT_TRUE(fLater) << row.lpszName << " is marked later but is not the later answer";
    }
  }
  EXPECT_EQ(nRows, 113);  // 112 operations and the stub at 65
  // Numbers without a row must give null, not a neighbour's address.
  for (int n : {90, 91, 92, 117}) EXPECT_EQ(ByOrdinal(hTivor, n), nullptr) << n;
  EXPECT_NE(ByOrdinal(hTivor, 65), nullptr);
  // The program's own operations, not stand-ins.
  EXPECT_EQ(ByOrdinal(hTivor, ORD_INSERTTIVORMENU), Proc(INSERTTIVORMENU));
  EXPECT_EQ(ByOrdinal(hTivor, ORD_DEFTIVORMDIDLGPROC), Proc(DEFTIVORMDIDLGPROC));
  EXPECT_EQ(GetProcAddress(hTivor, "TERMINAL_WRITESTRING"), ByOrdinal(hTivor, 111));
}

TEST(ExportTable, TheRowsStillToComeAreExactlyThese) {
  std::string names;
  for (const auto& row : aTivorExports)
    if (row.fBuilt == 0) names += std::string(row.lpszName) + " ";
  // No row may be marked as still to come; one that is shows up here by name.
  EXPECT_EQ(names, "");
}

TEST_F(ProgramExports, VersionText) {
  struct Case {
    DWORD dwVersion;
    const char* text;
  } cases[] = {
      {0x00010CC9, "1.12"}, {0x00010C65, "1.12.1"}, {0x00010CC7, "1.12.99"}, {0x02010C00, "1.12 Beta 2"},
      {0x00010500, "1.05"}, {0x00010CC8, "1.12"},   {0x00010C64, "1.12"},    {0x01020304, "2.03 Beta 1"},
  };
  // From the top, the bytes are beta, major, minor and patch. 0x00010C65 is 1, 12 and 101, giving
  // "1.12.1": a last byte from 101 to 199 counts as patch less 100, while 0, 100, 200 and 201 add
  // nothing. The top byte 2 in 0x02010C00 gives "Beta 2".
  for (const auto& c : cases) EXPECT_STREQ(EXPANDVERSION(c.dwVersion), c.text) << std::hex << c.dwVersion;
  EXPECT_EQ(GETTIVORVERSION(), 0x00010CC9u);
}

TEST(ExportTable, VersionRuleIgnoresTheBetaByte) {
  struct Case {
    DWORD dwNeed;
    bool fOk;
  } cases[] = {{0x00010D00, false}, {0x00006300, true},  {0x00010CC9, true}, {0x00010CCA, false},
               {0xFF010C00, true},  {0x00020000, false}, {0x00000000, true}, {0x00010C00, true}};
  // The need is compared without its top byte, so 0xFF010C00 counts as 0x00010C00 and passes.
  // 0x00010CC9 passes as equal, and 0x00010CCA is one too high.
  for (const auto& c : cases) EXPECT_EQ(bool(VersionAccepted(c.dwNeed, 0x00010CC9)), c.fOk) << std::hex << c.dwNeed;
}

TEST(ExportTable, DialogStubsAnswerOne) {
  EXPECT_EQ(STDINITDIALOG(0, 0, 0), TRUE);
  EXPECT_EQ(STDCTLCOLOR(1, 2, 3, 4), TRUE);
  EXPECT_EQ(STDCTLCOLOR32(1, 2, 3, 4), TRUE);
}

TEST_F(ProgramExports, TheTaskExitNoticeIsTheRunAndWaitOne) {
  ASSERT_TRUE(Start());
  HMODULE hTivor = GetModuleHandle("TIVOR");
  EXPECT_EQ(ByOrdinal(hTivor, ORD_WINEXECWAITNOTIFYPROC), Proc(WINEXECWAITNOTIFYPROC));
  // Called through the address from the table, as an add-on would call it, not by the linked name.
  auto lpfnNotify = As<BOOL(WINAPI*)(WORD, DWORD)>(ByOrdinal(hTivor, ORD_WINEXECWAITNOTIFYPROC));
  ASSERT_NE(lpfnNotify, nullptr);
  // With no wait running a notice passes on to the other callbacks, unlogged.
  LPVOID lpBefore = lpNewestEntry;
  EXPECT_EQ(lpfnNotify(5, 0), FALSE);
  EXPECT_EQ(lpfnNotify(2, 0x1234), FALSE);
  // An unchanged newest entry means that neither notice was added to the event log.
  EXPECT_EQ(LPVOID(lpNewestEntry), lpBefore);
  EXPECT_NE(hwndFrame, HWND(0));
}

TEST_F(ProgramExports, SmallExportsReportTheProgram) {
  ASSERT_TRUE(Start("joe secret"));
  APPWINDOWS aw;
  // Filled with 0x55 so that the fields expected to be 0 prove to have been written.
  std::memset(&aw, 0x55, sizeof aw);
  HWND hTool = GETTIVORWINDOWS(&aw);
  EXPECT_EQ(aw.hwndFrame, hwndFrame);
  EXPECT_EQ(aw.hwndLastMsgWnd, HWND(0));  // no message window is open
  EXPECT_EQ(aw.wReserved, HWND(0));
  EXPECT_EQ(aw.hwndStatusBar, hwndStatusBar);
  EXPECT_EQ(aw.hwndToolBar, hTool);
  // The 13 bytes hold an 8.3 file name of 12 characters and its terminator. Both exports return
  // the length of the text they copy.
  char nick[40], ini[13];
  EXPECT_EQ(GETREGISTRY(nick), int(std::strlen(szNickname)));
  EXPECT_STREQ(nick, szNickname);
  EXPECT_EQ(GETINITIALISATIONFILE(ini), 9);
  EXPECT_STREQ(ini, "TIVOR.INI");
  EXPECT_FALSE(ISTIVORQUITTING());
}

TEST_F(ProgramExports, MdiDialogFramesOpenInTheClientAndFollowItsMaximisedChild) {
  ASSERT_TRUE(Start());
  ASSERT_NE(hwndMDIClient, HWND(0));
  WNDCLASS wc = {};
  // The default MDI child procedure lets the client maximise and activate these windows like other
  // children.
  wc.lpfnWndProc = DefMDIChildProc;
  wc.hInstance = hInst;
  wc.lpszClassName = "AddonMdiTest";
  RegisterClass(&wc);
  HWND h1 = STDMDIDIALOGBOXFRAME(hInst, "AddonMdiTest", 10, 10, 200, 120);
  ASSERT_NE(h1, HWND(0));
  EXPECT_EQ(GetParent(h1), hwndMDIClient);
  DWORD dwStyle = DWORD(GetWindowLong(h1, GWL_STYLE));
  // Each bit of the mask must be set, though further bits may be. WS_MAXIMIZE is not in the mask
  // and is checked on its own.
  EXPECT_EQ(dwStyle & 0x54CF0000UL, 0x54CF0000UL);
  EXPECT_EQ(dwStyle & WS_MAXIMIZE, 0u);
  // A second frame opens maximised while the active child is.
  SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, WPARAM(h1), 0);
  HWND h2 = STDMDIDIALOGBOXFRAME(hInst, "AddonMdiTest", 10, 10, 200, 120);
  ASSERT_NE(h2, HWND(0));
  EXPECT_NE(DWORD(GetWindowLong(h2, GWL_STYLE)) & WS_MAXIMIZE, 0u);
  EXPECT_EQ(STDOPENMDIDIALOG(h1), 0);
  STDENDMDIDIALOG(h2);
  STDENDMDIDIALOG(h1);
  EXPECT_FALSE(IsWindow(h1));
  EXPECT_FALSE(IsWindow(h2));
  // An unknown class gives 0 and no window.
  EXPECT_EQ(STDMDIDIALOGBOXFRAME(hInst, "NoSuchClass", 0, 0, 10, 10), HWND(0));
  // Comes after both frames are destroyed, because a class cannot be unregistered while a window
  // of it exists.
  UnregisterClass("AddonMdiTest", hInst);
}

}  // namespace
