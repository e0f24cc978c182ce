// A headless session over a fresh message base with the program's resources, and a
// small base to search, export and copy from.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "msgbase/texts.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"
#include "shell/controls/controls.h"
#include "tests/support/msgbase_fixture.h"
#include "views/msgwnd.h"

// Sets up what the search, export and copy tests share: a message base in a temporary session, a
// frame window, four known topics and helpers that work dialogs as a user would. SetUp starts the
// session, after which a test may call BuildBase for the messages and MakeFrame for the window
// that owns its dialogs. The helpers that send input also pump the queue, so posted messages have
// been handled when they return. TearDown runs the other way round and frees the database before
// the session it lives in.
class FindExpTest : public BaseTest {
 protected:
  FindExpTest() : BaseTest("tivor_fx_") {}

  void SetUp() override {
    BaseTest::SetUp();
    session = std::make_unique<testkit::UserSession>();
    hInst = GetModuleHandle("TIVOR");
    ASSERT_NE(hInst, 0);
    strcpy(szNickname, "me");
    strcpy(szMailDomain, "vab.example");
    strip = FALSE;
    savedStrip = MsgWndLinks.lpfStripUsenetHeaders;
    // Points the program's header-stripping switch at this fixture's own flag, so a test changes
    // the behaviour by setting strip. The old pointer must be restored, as the flag disappears
    // with the fixture.
    MsgWndLinks.lpfStripUsenetHeaders = &strip;
  }
  void TearDown() override {
    MsgWndLinks.lpfStripUsenetHeaders = savedStrip;
    FreeDatabase();
    session.reset();
    BaseTest::TearDown();
  }

  // A frame for the dialogs, with the classes their templates use.
  void MakeFrame() {
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "tvx_frame";
    ASSERT_NE(RegisterClass(&wc), 0);
    // Dialog templates name this control class; creating such a dialog fails while the class is
    // unknown.
    ASSERT_TRUE(RegisterHtextClass(hInst));
    hwndFrame =
        CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 460, 0, 0, hInst, nullptr);
    ASSERT_NE(hwndFrame, 0);
  }

  static HMSG Put(HTOPIC t, DWORD n, DWORD c, const char* author, const std::string& text, DATEREC d = {1994, 3, 5, 0},
                  TIMEREC tm = {9, 7, 0, 0}, const char* title = "T") {
    // Stays null if CREATEMSG stores no handle, so a failed create comes back as null. The text is
    // passed with its length and needs no terminator.
    HMSG m = nullptr;
    CREATEMSG(t, &m, n, c, title, author, "", &d, &tm, text.data(), (DWORD)text.size());
    return m;
  }

  // alpha/one:  10 ann "the cat sat on the mat" 1994-03-05, 11 bob "a dog" 1993-12-31,
  //             12 ann "cat and cat" 1994-07-01 (comment to 10)
  // alpha/two:  20 cy "nothing here" 2001-01-15
  // beta/three: 30 bob "Cat food" 1994-12-31, 31 ann "no" 1995-01-01
  // gamma/four: 40 ann "catalogue" 2005-06-06
  void BuildBase() {
    // The order of creation matters: the expected walks run alpha, beta, gamma.
    HCONF a = CREATECONFERENCE("alpha"), b = CREATECONFERENCE("beta"), g = CREATECONFERENCE("gamma");
    one = CREATETOPIC(a, "one");
    two = CREATETOPIC(a, "two");
    three = CREATETOPIC(b, "three");
    four = CREATETOPIC(g, "four");
    // The topics stay locked while messages are added and are released after the flush, so the new
    // texts are written before a topic can be let go.
    for (HTOPIC t : {one, two, three, four}) LOCKTOPIC(t);
    Put(one, 10, 0, "ann", "the cat sat on the mat\r\n", {1994, 3, 5, 0});
    Put(one, 11, 0, "bob", "a dog\r\n", {1993, 12, 31, 0});
    Put(one, 12, 10, "ann", "cat and cat\r\n", {1994, 7, 1, 0});
    Put(two, 20, 0, "cy", "nothing here\r\n", {2001, 1, 15, 0});
    Put(three, 30, 0, "bob", "Cat food\r\n", {1994, 12, 31, 0});
    Put(three, 31, 0, "ann", "no\r\n", {1995, 1, 1, 0});
    Put(four, 40, 0, "ann", "catalogue\r\n", {2005, 6, 6, 0});
    FlushTopicWrites();
    for (HTOPIC t : {one, two, three, four}) ReleaseTopicLock(t);
  }

  // Loads the topic first, because a search or a reload may have left it without messages in
  // memory. An empty topic gives null instead of passing a null list to GETMSG.
  HMSG Msg(HTOPIC t, DWORD n) {
    LoadTopicMsgs(t, FALSE);
    return t->lpFirstMsg ? GETMSG(t->lpFirstMsg, n) : nullptr;
  }
  static HTOPIC Topic(const char* conf, const char* topic) { return OPENTOPIC(OPENCONFERENCE(conf), topic); }

  static std::string Text(HWND h) {
    char buf[512] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  static std::string ItemText(HWND hDlg, int id) { return Text(GetDlgItem(hDlg, id)); }
  static bool Enabled(HWND hDlg, int id) { return IsWindowEnabled(GetDlgItem(hDlg, id)) != 0; }
  // Sends what a click on the control would send, including its window handle, then lets posted
  // follow-ups run. The dialog may be gone on return.
  static void Command(HWND hDlg, int id, WORD notify = BN_CLICKED) {
    SendMessage(hDlg, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(hDlg, id), notify));
    testkit::Pump();
  }
  // Replaces the whole content; the edit control reports the change to the dialog, which can then
  // enable or disable its buttons.
  static void Type(HWND hDlg, int id, const char* text) {
    SetDlgItemText(hDlg, id, text);
    testkit::Pump();
  }
  // Creates the dialog modeless, so the test keeps control while it is open. The owner is
  // hwndFrame, so MakeFrame comes first. Returns 0 if creation fails.
  HWND Open(UINT id, DLGPROC proc, LPARAM lParam = 0) {
    HWND h = CreateDialogParam(hInst, MAKEINTRESOURCE(id), hwndFrame, proc, lParam);
    if (h) ShowWindow(h, SW_SHOW);
    testkit::Pump();
    return h;
  }

  // The dialog's pixels against the golden picture in the tree (TIVOR_UPDATE_GOLDEN=1
  // writes it); the picture drawn now goes into the build folder.
  static void ExpectGolden(HWND h, const std::string& name) {
    // Repaints the window and its children at once, since the comparison reads pixels from the
    // screen.
    RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testkit::Pump();
    RECT rc;
    GetWindowRect(h, &rc);
    testkit::Image all = testkit::ScreenImage(), now;
    now.width = rc.right - rc.left;
    now.height = rc.bottom - rc.top;
    // Cuts the window's rectangle out of the screen row by row, so whatever covers the dialog
    // would be in the picture too.
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) now.px.push_back(all.At(x, y));
    std::string dir = std::string(TIVOR_TEST_BINARY_DIR) + "/snapshots";
    std::filesystem::create_directories(dir);
    std::string built = dir + "/" + name + ".png";
    ASSERT_TRUE(testkit::SavePng(built, now));
    std::string golden = std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/views/findexp/golden/" + name + ".png";
    // In update mode the new picture is written and then read back below, so the comparison passes
    // by construction.
    if (getenv("TIVOR_UPDATE_GOLDEN")) {
      std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
      ASSERT_TRUE(testkit::SavePng(golden, now));
    }
    testkit::Image want;
    ASSERT_TRUE(testkit::LoadPng(golden, want)) << golden;
    testkit::ImageDiff d = testkit::Compare(want, now);
    // Exact match: one differing pixel fails the test.
    EXPECT_EQ(d.count, 0) << name << ": first difference at " << d.first.x << "," << d.first.y << "; see " << built;
  }

  std::unique_ptr<testkit::UserSession> session;
  HTOPIC one{}, two{}, three{}, four{};
  BOOL strip = FALSE;
  BOOL* savedStrip = nullptr;
};
