// Find, export and copy inside a headless TIVOR, reached through the frame's
// commands as the menus send them.
#include <gtest/gtest.h>

#include <string>

#include "res/findexp.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "res/msgwnd.h"
#include "tests/shell/frame/shell_fixture.h"
#include "views/copymsg.h"
#include "views/exportmsg.h"
#include "views/findmsg.h"
#include "views/msgwnd.h"

namespace {

// Runs find, export and copy in the whole program, started by Start, by sending the frame the menu
// command numbers. Base supplies a conference with two messages in "apples" and an empty topic
// "pears", and each test opens a message window on the first message so that there is a current
// one. The commands open modal dialogs that block the sender, so a ModalScript with the user's
// answers has to be in place before the command is sent. Results are then read from the message
// window, the written file or the queue.
class TivorFindExp : public shelltest::ShellTest {
 protected:
  void TearDown() override {
    // Closes a search dialog left by a test that stopped early, while the program it belongs to
    // still runs.
    if (hwndFindDlg && IsWindow(hwndFindDlg)) SendMessage(hwndFindDlg, WM_CLOSE, 0, 0);
    shelltest::ShellTest::TearDown();
  }
  static HTOPIC Base() {
    HCONF c = CREATECONFERENCE("chat");
    // The lock keeps the topic in memory until its texts are flushed. The returned handle is for
    // "apples"; "pears" serves as the copy's target.
    HTOPIC a = CREATETOPIC(c, "apples");
    CREATETOPIC(c, "pears");
    LOCKTOPIC(a);
    DATEREC d{1994, 3, 5, 0};
    TIMEREC tm{9, 7, 0, 0};
    const char* texts[] = {"first words\r\n", "a long text about the orchard\r\nand more\r\n"};
    for (DWORD n = 1; n <= 2; ++n) {
      HMSG m = nullptr;
      CREATEMSG(a, &m, n, 0, "Title", "ann", "", &d, &tm, texts[n - 1], DWORD(strlen(texts[n - 1])));
    }
    FlushTopicWrites();
    ReleaseTopicLock(a);
    return a;
  }
};

TEST_F(TivorFindExp, FindThroughTheFrameShowsTheMatchSelectedInTheMessageWindow) {
  ASSERT_TRUE(Start());
  shelltest::Boxes().clear();  // what the start itself said
  HTOPIC a = Base();
  ASSERT_NE(OpenMessageWindow(a, a->lpFirstMsg, FALSE), HWND(0));
  testkit::Pump();
  {
    testkit::ModalScript script;
    // The step runs once the dialog's own message loop is waiting, when the dialog is the active
    // window.
    script.Then(MSGF_DIALOGBOX, [] {
      HWND h = GetActiveWindow();
      SetDlgItemText(h, IDC_FX_TEXT, "orchard");
      SendMessage(h, WM_COMMAND, IDOK, 0);
      return 0;
    });
    SendMessage(hwndFrame, WM_COMMAND, 2071, 0);  // Topic > Find (F3)
    testkit::Pump();
    EXPECT_TRUE(script.Done());
  }
  ASSERT_NE(hwndFindDlg, HWND(0));
  // Lets the search dialog carry out its first Find Next, which it posts to itself.
  testkit::Pump();
  CURMSG cur{};
  ASSERT_TRUE(GETCURRENTMSG(&cur));
  ASSERT_NE(cur.hMsg, nullptr);
  // The window was opened on message 1, so 2 shows that the match moved it.
  EXPECT_EQ(cur.hMsg->rec.dwNumber, 2u);
  // EM_GETSEL packs the start into the low word and the end into the high word. "a long text about
  // the " is 22 characters and "orchard" 7, hence 22 and 29.
  DWORD sel = DWORD(SendDlgItemMessage(hwndLastMsgWnd, IDC_MW_TEXT, EM_GETSEL, 0, 0));
  EXPECT_EQ(LOWORD(sel), 22);
  EXPECT_EQ(HIWORD(sel), 29);
  // F3 again brings the open search to the top rather than asking anew.
  SendMessage(hwndFrame, WM_COMMAND, 2071, 0);
  testkit::Pump();
  EXPECT_EQ(shelltest::CountBoxesWith("not built yet"), 0);
  SendMessage(hwndFindDlg, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_EQ(hwndFindDlg, HWND(0));
  EXPECT_EQ(a->wLockCount, 1) << "only the message window's own lock is left";
}

TEST_F(TivorFindExp, ExportThroughTheFrameWritesTheCurrentMessage) {
  ASSERT_TRUE(Start());
  shelltest::Boxes().clear();  // what the start itself said
  HTOPIC a = Base();
  ASSERT_NE(OpenMessageWindow(a, a->lpFirstMsg, FALSE), HWND(0));
  testkit::Pump();
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [] {
    HWND h = GetActiveWindow();
    // With a message window open the dialog starts out set to the current message.
    EXPECT_TRUE(IsDlgButtonChecked(h, IDC_EX_CURMSG));
    SetDlgItemText(h, IDC_FX_TEXT, "C:\\ONE.TXT");
    SendMessage(h, WM_COMMAND, IDOK, 0);
    return 0;
  });
  SendMessage(hwndFrame, WM_COMMAND, 2068, 0);  // File > Export
  testkit::Pump();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(shelltest::CountBoxesWith("1 message(s) written"), 1);
  HFILE h = _lopen("C:\\ONE.TXT", OF_READ);
  ASSERT_NE(h, HFILE_ERROR);
  char buf[200] = {};
  // Reading one byte less than the zeroed buffer holds keeps a terminator for the string
  // comparison.
  _lread(h, buf, sizeof buf - 1);
  _lclose(h);
  EXPECT_STREQ(buf,
               "==========\r\nchat/apples #1, from ann, 12 chars, Mar 5 9:7 94\r\n----------\r\nfirst words\r\n\r\n");
}

TEST_F(TivorFindExp, CopyThroughTheFrameQueuesTheServiceCopy) {
  ASSERT_TRUE(Start());
  shelltest::Boxes().clear();
  HTOPIC a = Base();
  ASSERT_NE(OpenMessageWindow(a, a->lpFirstMsg, FALSE), HWND(0));
  testkit::Pump();
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [] {
    // The picker: the last row is chat's second topic.
    HWND h = GetActiveWindow();
    HWND list = GetDlgItem(h, 6018);
    int last = int(SendMessage(list, LB_GETCOUNT, 0, 0)) - 1;
    SendMessage(list, LB_SETCURSEL, WPARAM(last), 0);
    // LB_SETCURSEL does not notify the dialog, so the change of selection is sent separately, as a
    // click would.
    SendMessage(h, WM_COMMAND, 6018, MAKELPARAM(list, LBN_SELCHANGE));
    SendMessage(h, WM_COMMAND, IDOK, 0);
    return 0;
  });
  // Answers the confirmation box that follows the picker; it must be set before the command, which
  // returns after the box is gone.
  shelltest::Answers() = {IDYES};
  SendMessage(hwndFrame, WM_COMMAND, 2085, 0);  // Message > Copy
  testkit::Pump();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(shelltest::CountBoxesWith("Copy message to chat/pears ?"), 1);
  COPYMSGOBJ want;
  // Builds the object the copy should have queued and looks it up: message 1, from chat/apples to
  // chat/pears.
  BuildCopyMsgObject(&want, 1, "chat", "pears", "chat", "apples");
  EXPECT_NE(FINDOBJECT(&want), nullptr);
}

}  // namespace
