// The message window inside a headless TIVOR: Global > Next Unread opens it and the
// keyboard reads on from there.
#include <gtest/gtest.h>

#include <commdlg.h>

#include <filesystem>
#include <string>

#include "msgbase/delete.h"
#include "platform/testkit/commdlg_kit.h"
#include "platform/testkit/screen_kit.h"
#include "msgbase/eventlog.h"
#include "msgbase/outbasket.h"
#include "res/msgbase.h"
#include "res/msgwnd.h"
#include "shell/controls/controls.h"
#include "shell/controls/headerbar.h"
#include "shell/controls/statusbar.h"
#include "shell/controls/toolbar.h"
#include "tests/shell/frame/shell_fixture.h"
#include "views/confpicker.h"
#include "views/conflist.h"
#include "views/msgwnd.h"

namespace {

class TivorMsgWnd : public shelltest::ShellTest {};

// The screen against its golden picture, when one is kept in the tree.
void CheckGolden(const std::string& name) {
  std::string taken = testkit::SaveScreenSnapshot("msgwnd_" + name);
  ASSERT_FALSE(taken.empty());
  std::string golden = std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/views/msgwnd/golden/" + name + ".png";
  if (!std::filesystem::exists(golden)) {
    ADD_FAILURE() << "no golden picture yet: " << taken;
    return;
  }
  testkit::Image a, b;
  ASSERT_TRUE(testkit::LoadPng(golden, a));
  ASSERT_TRUE(testkit::LoadPng(taken, b));
  testkit::ImageDiff d = testkit::Compare(a, b);
  EXPECT_EQ(d.count, 0) << name << " differs first at " << d.first.x << "," << d.first.y << "; see " << taken;
}

HMSG Add(HTOPIC t, DWORD n, DWORD c) {
  HMSG m = nullptr;
  DATEREC d{1994, 3, 5, 0};
  TIMEREC tm{9, 7, 0, 0};
  std::string text = "message " + std::to_string(n);
  CREATEMSG(t, &m, n, c, "Title", "ann", "", &d, &tm, text.data(), (DWORD)text.size());
  return m;
}

std::string Current() {
  CURMSG cur{};
  if (!GETCURRENTMSG(&cur)) return "none";
  return std::string(GETTOPICNAME(cur.hTopic)) + "/" + (cur.hMsg ? std::to_string(cur.hMsg->rec.dwNumber) : "-");
}

// The Topic menu follows the message window's topic: its files, its unread
// messages and its participants are there to ask for.
TEST_F(TivorMsgWnd, TheTopicMenuFollowsTheActiveMessageWindow) {
  ASSERT_TRUE(Start());
  HCONF c = CREATECONFERENCE("chat");
  HTOPIC a = CREATETOPIC(c, "apples");
  SETTOPICFLAGS(a, TF_FILES, TRUE);
  LOCKTOPIC(a);
  Add(a, 1, 0);
  Add(a, 2, 1);
  UNLOCKTOPIC(a);
  SendMessage(hwndFrame, WM_COMMAND, 2040, 0);  // Global > Next Unread
  testkit::Pump();
  ASSERT_NE(hwndLastMsgWnd, 0);
  ASSERT_EQ(hwndActiveChild, hwndLastMsgWnd);
  HMENU bar = GetMenu(hwndFrame);
  SendMessage(hwndFrame, WM_INITMENU, WPARAM(bar), 0);
  for (UINT id : {2086u, 2101u, 2148u, 2049u, 2095u})
    EXPECT_FALSE(GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED) << id;
  // The message items say what they would do to the message shown.
  HMSG m = MessageWindowMessage(hwndLastMsgWnd);
  ASSERT_NE(m, nullptr);
  auto text = [&](UINT id) {
    char sz[40] = "";
    GetMenuString(bar, id, sz, sizeof sz, MF_BYCOMMAND);
    return std::string(sz);
  };
  MARKMSGREAD(m, FALSE);
  SendMessage(hwndFrame, WM_INITMENU, WPARAM(bar), 0);
  EXPECT_EQ(text(2049), "&Read\tR");
  EXPECT_EQ(text(2095), "&Delete\tD");
  MARKMSGREAD(m, TRUE);
  SendMessage(hwndFrame, WM_INITMENU, WPARAM(bar), 0);
  EXPECT_EQ(text(2049), "Un&read\tR");
  EXPECT_FALSE(GetMenuState(bar, 2049, MF_BYCOMMAND) & MF_GRAYED) << "a new text keeps the item enabled";
  // The order items are radio items: the view's one checked, with the round mark.
  for (UINT id = 2077; id <= 2079; ++id) {
    UINT state = GetMenuState(bar, id, MF_BYCOMMAND);
    EXPECT_EQ((state & MF_CHECKED) != 0, int(id - 2077) == nViewMode) << id;
    EXPECT_TRUE(state & MF_USECHECKBITMAPS) << id;
  }
  EXPECT_NE(hbmRadioCheck, HBITMAP(0));
}

TEST_F(TivorMsgWnd, NextUnreadOpensTheWindowAndEnterReadsOn) {
  ASSERT_TRUE(Start());
  shelltest::Boxes().clear();  // what the start itself said
  HCONF c = CREATECONFERENCE("chat");
  HTOPIC a = CREATETOPIC(c, "apples"), b = CREATETOPIC(c, "pears");
  LOCKTOPIC(a);
  LOCKTOPIC(b);
  Add(a, 1, 0);
  Add(a, 2, 1);
  Add(b, 7, 0);
  UNLOCKTOPIC(a);
  UNLOCKTOPIC(b);
  EXPECT_EQ(Current(), "none");
  SendMessage(hwndFrame, WM_COMMAND, 2040, 0);  // Global > Next Unread
  testkit::Pump();
  ASSERT_NE(hwndLastMsgWnd, 0);
  char cls[32];
  GetClassName(hwndLastMsgWnd, cls, sizeof cls);
  EXPECT_STREQ(cls, "tvx_mdiclient");
  EXPECT_EQ(Current(), "apples/1");
  EXPECT_EQ(hwndActiveChild, hwndLastMsgWnd);
  struct Step {
    UINT vk;
    const char* where;
  } steps[] = {{VK_RETURN, "apples/2"}, {VK_RETURN, "pears/7"}, {VK_BACK, "apples/2"}, {VK_RETURN, "pears/7"}};
  for (const Step& s : steps) {
    testkit::Key(s.vk);
    testkit::Pump();
    EXPECT_EQ(Current(), s.where) << "after key " << s.vk;
  }
  // The frame's own Next Unread goes to the window while it is active.
  SendMessage(hwndFrame, WM_COMMAND, 2040, 0);
  testkit::Pump();
  EXPECT_EQ(Current(), "pears/7");
  EXPECT_EQ(shelltest::CountBoxesWith("No more unread messages"), 1);
  EXPECT_EQ(shelltest::CountBoxesWith("not built yet"), 0);
  for (HTOPIC t : {a, b})
    for (HMSG m = GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL); m; m = GETNEXTMSG(t, m, MO_CHRONOLOGICAL))
      EXPECT_TRUE(ISREAD(m)) << m->rec.dwNumber;
}

// A base of two conferences: chat with apples (1, 2, 5) and pears (7), and Mail.
struct Base {
  HCONF chat, mail;
  HTOPIC apples, pears, messages;
};
Base MakeBase() {
  Base b;
  b.chat = CREATECONFERENCE("chat");
  b.apples = CREATETOPIC(b.chat, "apples");
  b.pears = CREATETOPIC(b.chat, "pears");
  b.mail = CREATECONFERENCE("Mail");
  b.messages = CREATETOPIC(b.mail, "messages");
  for (HTOPIC t : {b.apples, b.pears, b.messages}) LOCKTOPIC(t);
  Add(b.apples, 1, 0);
  Add(b.apples, 2, 1);
  Add(b.apples, 5, 0);
  Add(b.pears, 7, 0);
  Add(b.messages, 3, 0);
  for (HTOPIC t : {b.apples, b.pears, b.messages}) UNLOCKTOPIC(t);
  return b;
}

// Goto through the dialog, typed as the user would; each case starts on apples/1.
TEST_F(TivorMsgWnd, GotoMovesToTheNumberOrSaysWhyNot) {
  ASSERT_TRUE(Start());
  MoveWindow(hwndFrame, 0, 0, 600, 450, TRUE);  // the picture's frame, wherever the start put it
  Base b = MakeBase();
  struct Case {
    HTOPIC Base::*topic;
    std::vector<std::string> typed;  // each OK'd in turn; the last one closes
    const char* where;
    const char* said;
    size_t queued;  // retrieve objects afterwards
  } cases[] = {
      {&Base::apples, {"5"}, "apples/5", nullptr, 0},
      {&Base::apples, {"0", "2"}, "apples/2", "No message number zero.", 0},
      {&Base::apples, {"x", "5"}, "apples/5", "Error in number", 0},
      {&Base::apples, {"9"}, "apples/1", "Message 9 is not available. Download it from Vab ?", 1},
      {&Base::messages, {"9"}, "messages/first", "The original message is not available.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.back());
    HTOPIC t = b.*c.topic;
    OpenMessageWindow(t, GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL), FALSE);
    testkit::Pump();
    shelltest::Boxes().clear();
    shelltest::Answers() = {IDYES};
    testkit::ModalScript script;
    script.Then(MSGF_DIALOGBOX, [&] {
      HWND d = GetActiveWindow();
      char caption[20];
      GetWindowText(d, caption, sizeof caption);
      EXPECT_STREQ(caption, "Goto");
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK))) << "OK waits for a number";
      if (&c == &cases[0]) {
        SetDlgItemText(d, IDC_MW_GOTONUMBER, "12345");
        testkit::Pump();
        CheckGolden("goto");
      }
      for (const std::string& n : c.typed) {
        SetDlgItemText(d, IDC_MW_GOTONUMBER, n.c_str());
        SendMessage(d, WM_COMMAND, IDOK, 0);
      }
      return 0;  // the last number closed the dialog
    });
    testkit::Key('G');
    testkit::Pump();
    EXPECT_TRUE(script.Done());
    std::string where = c.where;
    if (where == "messages/first")
      where = "messages/" + std::to_string(GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL)->rec.dwNumber);
    EXPECT_EQ(Current(), where);
    if (c.said) {
      EXPECT_EQ(shelltest::CountBoxesWith(c.said), 1) << (shelltest::Boxes().empty() ? "" : shelltest::Boxes()[0].text);
    }
    EXPECT_EQ(size_t(GETOBJECTCOUNT()), c.queued);
    while (lpFirstObject) REMOVEOBJECT(lpFirstObject);
  }
}

// The message buttons follow the active window, its topic and the unread count.
TEST_F(TivorMsgWnd, ToolbarButtonsFollowTheActiveWindow) {
  ASSERT_TRUE(Start());
  Base b = MakeBase();
  auto enabled = [](UINT id) {
    for (int i = 0; i < ToolbarSlotCount(); ++i)
      if (const TOOLSLOT* s = ToolbarSlot(i); s && s->wCommand == id) return int(s->wEnabled != 0);
    return -1;  // not on the bar
  };
  // A button that is on the bar has the state; one that is not is left out.
  auto expect = [&](UINT id, int want) {
    if (enabled(id) >= 0) {
      EXPECT_EQ(enabled(id), want) << id;
    }
  };
  const UINT list[] = {2024, 2025, 9009, 9010, 2027, 2026};
  ASSERT_GE(enabled(2024), 0) << "the default bar has Previous Message";
  OpenMessageWindow(b.apples, GETNEXTMSG(b.apples, nullptr, MO_CHRONOLOGICAL), FALSE);
  testkit::Pump();
  for (UINT id : list) expect(id, 1);
  expect(2040, 1);  // unread messages remain
  // A read-only topic where the user is no moderator: no Say, no Comment.
  SETTOPICFLAGS(b.pears, TF_READONLY, TRUE);
  OpenMessageWindow(b.pears, GETNEXTMSG(b.pears, nullptr, MO_CHRONOLOGICAL), FALSE);
  testkit::Pump();
  for (UINT id : {2026u, 2027u}) expect(id, 0);
  expect(2025, 1);
  // The Conference List active: only the window-independent buttons stay.
  SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(hwndConfList), 0);
  testkit::Pump();
  for (UINT id : list) expect(id, 0);
  expect(2010, 1);
}

// A message dragged from the list onto the Conference List is handed to the copy,
// or with Ctrl the move, with the row's topic (a conference row: its first topic).
TEST_F(TivorMsgWnd, DraggingAMessageOntoTheConferenceListCopiesOrMovesIt) {
  ASSERT_TRUE(Start());
  Base b = MakeBase();
  struct Drop {
    HMSG hMsg;
    HTOPIC hTopic;
    BOOL fMove;
  };
  static std::vector<Drop> drops;
  drops.clear();
  auto old = MsgWndLinks.lpfnCopyMessageToTopic;
  MsgWndLinks.lpfnCopyMessageToTopic = [](HWND, HMSG m, HCONF, HTOPIC t, BOOL f) { drops.push_back({m, t, f}); };
  testkit::Pump();  // the Conference List hears of the new conferences
  SendMessage(hwndMDIClient, WM_MDIRESTORE, WPARAM(hwndConfList), 0);
  MoveWindow(hwndConfList, 300, 0, 300, 300, TRUE);
  HMSG first = GETNEXTMSG(b.apples, nullptr, MO_CHRONOLOGICAL);
  HWND w = OpenMessageWindow(b.apples, first, FALSE);
  ASSERT_NE(w, 0);
  MoveWindow(w, 0, 0, 290, 300, TRUE);
  testkit::Pump();
  HWND msgs = GetDlgItem(w, IDC_MW_LIST), confs = GetDlgItem(hwndConfList, 6018);
  auto centre = [](HWND l, int row) {
    RECT rc;
    SendMessage(l, LB_GETITEMRECT, WPARAM(row), LPARAM(&rc));
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ClientToScreen(l, &pt);
    return pt;
  };
  auto rowOf = [&](LPVOID node) {
    int n = int(SendMessage(confs, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      if (ConfListItem(confs, i)->hNode == node) return i;
    return -1;
  };
  ASSERT_GE(rowOf(b.pears), 0) << "the list follows the window: chat is open";
  auto drag = [&](int from, POINT to, bool ctrl) {
    POINT p = centre(msgs, from);
    if (ctrl) testkit::KeyDown(VK_CONTROL);
    testkit::ButtonDown(p.x, p.y);
    testkit::MoveMouse(p.x + 40, p.y);
    testkit::MoveMouse(to.x, to.y);
    testkit::ButtonUp(to.x, to.y);
    if (ctrl) testkit::KeyUp(VK_CONTROL);
    testkit::Pump();
  };
  drag(1, centre(confs, rowOf(b.pears)), false);
  drag(2, centre(confs, rowOf(b.chat)), true);
  POINT below = centre(confs, 0);
  below.y += 250;  // below the last row: no target
  drag(0, below, false);
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[0].hMsg->rec.dwNumber, 2u);
  EXPECT_EQ(drops[0].hTopic, b.pears);
  EXPECT_FALSE(drops[0].fMove);
  EXPECT_EQ(drops[1].hMsg->rec.dwNumber, 5u);
  EXPECT_EQ(drops[1].hTopic, b.apples) << "a conference row stands for its first topic";
  EXPECT_TRUE(drops[1].fMove);
  EXPECT_EQ(GetCapture(), HWND(0));
  EXPECT_FALSE(IsStatusSimple()) << "the status bar has its parts again";
  // A plain click selects and copies nothing.
  POINT p = centre(msgs, 0);
  testkit::Click(p.x, p.y);
  testkit::Pump();
  EXPECT_EQ(Current(), "apples/1");
  EXPECT_EQ(drops.size(), 2u);
  MsgWndLinks.lpfnCopyMessageToTopic = old;
}

// A column drag says how it is done in the status bar and writes the widths after.
TEST_F(TivorMsgWnd, ColumnDragTellsHowAndKeepsTheWidths) {
  ASSERT_TRUE(Start());
  Base b = MakeBase();
  HWND h = OpenMessageWindow(b.apples, GETNEXTMSG(b.apples, nullptr, MO_CHRONOLOGICAL), FALSE);
  ASSERT_NE(h, 0);
  testkit::Pump();
  HWND header = GetDlgItem(h, IDC_MW_HEADER), status = GetDlgItem(hwndFrame, IDC_STATUSBAR);
  ASSERT_NE(status, 0);
  struct Case {
    WORD begin, end;
    const char* told;
  } cases[] = {
      {HBN_BEGINDRAG, HBN_ENDDRAG, "To resize columns, drag the split bar left or right."},
      {HBN_BEGINKEYDRAG, HBN_ENDKEYDRAG, "To resize columns, use the ARROW keys and TAB key, and then press ENTER."}};
  short widths[3] = {70, 150, 400};
  for (const Case& c : cases) {
    SendMessage(h, WM_COMMAND, IDC_MW_HEADER, MAKELPARAM(header, c.begin));
    EXPECT_TRUE(IsStatusSimple());
    char text[200] = {};
    SendMessage(status, STB_GETTEXT, STB_SIMPLEPART, LPARAM(text));
    EXPECT_STREQ(text, c.told);
    SendMessage(header, HBM_SETCOLUMNS, 3, LPARAM(widths));
    SendMessage(h, WM_COMMAND, IDC_MW_HEADER, MAKELPARAM(header, c.end));
    EXPECT_FALSE(IsStatusSimple());
    std::string kept = "headers=" + std::to_string(widths[0]) + ",150,400";
    EXPECT_NE(Ini().find(kept), std::string::npos) << Ini();
    widths[0] += 5;
  }
}

}  // namespace

namespace {

// Print in a message window prints its messages (the print dialog, or the word that
// no printer is installed), never a word that the window is missing.
TEST_F(TivorMsgWnd, PrintInAMessageWindowGoesToTheMessagePrinting) {
  ASSERT_TRUE(Start());
  Base b = MakeBase();
  HWND w = OpenMessageWindow(b.apples, GETNEXTMSG(b.apples, nullptr, MO_CHRONOLOGICAL), FALSE);
  ASSERT_NE(w, 0);
  testkit::Pump();
  ASSERT_EQ(hwndActiveChild, w);
  shelltest::Boxes().clear();
  std::string caption;
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    char t[40] = "";
    GetWindowText(GetActiveWindow(), t, sizeof t);
    caption = t;
    EndDialog(GetActiveWindow(), IDCANCEL);
    return 0;
  });
  SendMessage(hwndFrame, WM_COMMAND, 2028, 0);
  testkit::Pump();
  for (const auto& box : shelltest::Boxes()) EXPECT_EQ(box.text.find("not built"), std::string::npos) << box.text;
  bool noPrinter = shelltest::CountBoxesWith("No printer is installed") > 0;
  EXPECT_TRUE(caption == "Print" || noPrinter) << "caption '" << caption << "'";
}

// Enter on a topic of the Conference List opens it with the keyboard in the message
// list: Down then moves to the next row.
TEST_F(TivorMsgWnd, OpeningFromTheConferenceListGivesTheListTheKeyboard) {
  ASSERT_TRUE(Start());
  Base b = MakeBase();
  testkit::Pump();
  SendMessage(hwndMDIClient, WM_MDIRESTORE, WPARAM(hwndConfList), 0);
  SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(hwndConfList), 0);
  testkit::Pump();
  HWND confs = GetDlgItem(hwndConfList, 6018);
  SendMessage(hwndConfList, WM_SELECTTOPIC, 0, LPARAM(b.apples));
  SetFocus(confs);
  testkit::Pump();
  ASSERT_EQ(ConfListItem(confs, int(SendMessage(confs, LB_GETCURSEL, 0, 0)))->hNode, b.apples);
  SendMessage(hwndConfList, WM_COMMAND, 6027, 0);  // Open, as Enter on the list
  testkit::Pump();
  ASSERT_NE(hwndLastMsgWnd, 0);
  EXPECT_EQ(hwndActiveChild, hwndLastMsgWnd);
  EXPECT_EQ(GetFocus(), GetDlgItem(hwndLastMsgWnd, IDC_MW_LIST));
  EXPECT_EQ(Current(), "apples/1");
  testkit::Key(VK_DOWN);
  testkit::Pump();
  EXPECT_EQ(Current(), "apples/2");
}

// The program's own Event Log offers Save As once the log holds an entry: the common
// Save As dialog asks for the file, which then holds the entry.
TEST_F(TivorMsgWnd, EventLogSaveAsAsksForTheFileAndWritesIt) {
  ASSERT_TRUE(Start());
  ADDEVENTLOGITEM(LOG_WARNING | LOG_DATABASE, "Low disk");
  bool enabled = false;
  testkit::FileDialogView asked;
  testkit::ModalScript s;
  testkit::Look(s, [&](HWND dlg) {
    enabled = IsWindowEnabled(GetDlgItem(dlg, IDC_EL_SAVEAS)) != 0;
    if (enabled) PostMessage(dlg, WM_COMMAND, IDC_EL_SAVEAS, 0);
  });
  testkit::Look(s, [&](HWND dlg) { asked = testkit::ViewFileDialog(dlg); });
  testkit::TypeAndPress(s, edt1, "C:\\EVENTS.LOG");
  testkit::Press(s, IDOK);
  SendMessage(hwndFrame, WM_COMMAND, 2144, 0);  // File > Event Log
  testkit::Pump();
  EXPECT_TRUE(enabled);
  EXPECT_EQ(asked.title, "Save Event Log");
  ASSERT_FALSE(asked.filters.empty());
  EXPECT_NE(asked.filters[0].find("*.LOG"), std::string::npos) << asked.filters[0];
  EXPECT_TRUE(s.Done());
  char saved[200] = {};
  HFILE f = _lopen("C:\\EVENTS.LOG", OF_READ);
  ASSERT_NE(f, HFILE_ERROR);
  _lread(f, saved, sizeof saved - 1);
  _lclose(f);
  EXPECT_NE(std::string(saved).find("Low disk"), std::string::npos) << saved;
}

// Settings made for the topic a message window shows reach that window's caption, and
// the conference picker opens on that topic.
TEST_F(TivorMsgWnd, TheTopicReadIsTheOneSettingsAndThePickerStartFrom) {
  ASSERT_TRUE(Start());
  Base b = MakeBase();
  HWND w = OpenMessageWindow(b.pears, GETNEXTMSG(b.pears, nullptr, MO_CHRONOLOGICAL), FALSE);
  ASSERT_NE(w, 0);
  testkit::Pump();
  char caption[80] = {};
  GetWindowText(w, caption, sizeof caption);
  EXPECT_STREQ(caption, "chat/pears");
  // Topic Settings from the Conference List on the same topic: files allowed.
  SendMessage(hwndConfList, WM_SELECTTOPIC, 0, LPARAM(b.pears));
  testkit::ModalScript s;
  testkit::Look(s, [](HWND dlg) { CheckDlgButton(dlg, IDC_TPS_FILES, 1); });
  testkit::Press(s, IDOK);
  SendMessage(hwndConfList, WM_COMMAND, 6248, 0);  // Settings...
  testkit::Pump();
  EXPECT_TRUE(s.Done());
  EXPECT_TRUE(b.pears->rec.wFlags & TF_FILES);
  GetWindowText(w, caption, sizeof caption);
  EXPECT_STREQ(caption, "chat/pears (F)");
  // The picker's selected row is the window's topic.
  LPVOID selected = nullptr;
  testkit::ModalScript p;
  testkit::Look(p, [&](HWND dlg) {
    HWND l = GetDlgItem(dlg, IDC_MB_LIST);
    selected = reinterpret_cast<LPVOID>(SendMessage(l, LB_GETITEMDATA, WPARAM(SendMessage(l, LB_GETCURSEL, 0, 0)), 0));
  });
  testkit::Press(p, IDCANCEL);
  CONFPICKREC r{CPM_TOPICONLY, "Copy Message", "", 285};
  ConfPickerCommand(hwndFrame, &r);
  testkit::Pump();
  EXPECT_EQ(selected, LPVOID(b.pears));
}

}  // namespace
