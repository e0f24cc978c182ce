// The word selected in a message window's text pane, inside a headless TIVOR, and
// the commands that start from it: New Message Window, Join Host Conference and
// Create Local Topic from the frame, and the script templates' Input dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <algorithm>

#include "msgbase/outbasket.h"
#include "platform/testkit/user_kit.h"
#include "res/lists.h"
#include "res/msgwnd.h"
#include "res/terminal.h"
#include "session/templates.h"
#include "tests/shell/frame/shell_fixture.h"
#include "views/conflist.h"
#include "views/msgwnd.h"

namespace {

class SelectedWordTest : public shelltest::ShellTest {};

const std::string kLong(120, 'x');
// The text of chat/apples 1: the words the cases select.
const std::string kText = "Look in chat/pears or Mail, then nosuch/apples.\r\nchat/nosuch chat/apples\r\nMailbox  " +
                          kLong + " end\r\nchat/pearsandmore";

HMSG Add(HTOPIC t, DWORD n, const std::string& text) {
  HMSG m = nullptr;
  DATEREC d{1994, 3, 5, 0};
  TIMEREC tm{9, 7, 0, 0};
  std::string body = text;
  CREATEMSG(t, &m, n, 0, "Title", "ann", "", &d, &tm, body.data(), (DWORD)body.size());
  return m;
}

// chat: apples (1 read, 2 and 5 unread), pears (7 and 8 read); Mail: messages (3).
struct Base {
  HCONF chat, mail;
  HTOPIC apples, pears, messages;
  // Unlocked topics drop their messages: handles are found again when needed.
  HMSG First() const { return GETNEXTMSG(apples, nullptr, MO_CHRONOLOGICAL); }
};
Base MakeBase() {
  Base b;
  b.chat = CREATECONFERENCE("chat");
  b.apples = CREATETOPIC(b.chat, "apples");
  b.pears = CREATETOPIC(b.chat, "pears");
  b.mail = CREATECONFERENCE("Mail");
  b.messages = CREATETOPIC(b.mail, "messages");
  for (HTOPIC t : {b.apples, b.pears, b.messages}) LOCKTOPIC(t);
  HMSG first = Add(b.apples, 1, kText);
  Add(b.apples, 2, "two");
  Add(b.apples, 5, "five");
  Add(b.pears, 7, "seven");
  Add(b.pears, 8, "eight");
  Add(b.messages, 3, "From: ann\r\nSubject: hello\r\n\r\nsee chat/pears here");
  MARKMSGREAD(first, TRUE);
  for (HMSG m = GETNEXTMSG(b.pears, nullptr, MO_CHRONOLOGICAL); m; m = GETNEXTMSG(b.pears, m, MO_CHRONOLOGICAL))
    MARKMSGREAD(m, TRUE);
  for (HTOPIC t : {b.apples, b.pears, b.messages}) UNLOCKTOPIC(t);
  return b;
}

std::string Current() {
  CURMSG cur{};
  if (!GETCURRENTMSG(&cur)) return "none";
  return std::string(GETTOPICNAME(cur.hTopic)) + "/" + (cur.hMsg ? std::to_string(cur.hMsg->rec.dwNumber) : "-");
}

std::string PaneText(HWND w) {
  HWND text = GetDlgItem(w, IDC_MW_TEXT);
  std::string s(size_t(GetWindowTextLength(text)) + 1, '\0');
  s.resize(size_t(GetWindowText(text, s.data(), int(s.size()))));
  return s;
}

// Selects the first place of `what` in the pane, or its first `cut` characters; an
// empty `what` leaves the caret at 5.
void Select(HWND w, const std::string& what, size_t cut = std::string::npos) {
  HWND text = GetDlgItem(w, IDC_MW_TEXT);
  if (what.empty()) {
    SendMessage(text, EM_SETSEL, 0, MAKELPARAM(5, 5));
    return;
  }
  size_t at = PaneText(w).find(what);
  ASSERT_NE(at, std::string::npos) << what;
  SendMessage(text, EM_SETSEL, 0, MAKELPARAM(WORD(at), WORD(at + std::min(cut, what.size()))));
}

int MessageWindows() {
  int n = 0;
  for (HWND h = NextMessageWindow(0, nullptr); h; h = NextMessageWindow(h, nullptr)) ++n;
  return n;
}

TEST_F(SelectedWordTest, TheWordStopsAtBlanksLineEndsTheMaximumAndTheSelection) {
  ASSERT_TRUE(Start());
  Base b = MakeBase();
  HWND w = OpenMessageWindow(b.apples, b.First(), FALSE);
  ASSERT_NE(w, 0);
  testkit::Pump();
  struct Case {
    const char* name;
    std::string selected;
    int nMax;
    std::string word;
  } cases[] = {
      {"no selection", "", 92, ""},
      {"one character", "L", 92, ""},
      {"a blank and one character", " c", 92, ""},
      {"two characters", "Lo", 92, "Lo"},
      {"leading blanks", " chat/pears or", 92, "chat/pears"},
      {"conference and topic", "chat/pears", 92, "chat/pears"},
      {"ends at the line end", "apples.\r\nchat", 92, "apples."},
      {"ends mid-word", "Mail", 92, "Mail"},  // the first Mail is followed by a comma
      {"ends mid-word inside a longer word", "chat/pearsand", 92, "chat/pearsand"},
      {"over-long word", kLong + " end", 92, std::string(92, 'x')},
      {"the caller's maximum", "chat/nosuch", 4, "chat"},
  };
  char word[200];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(w, c.selected);
    std::memset(word, '#', sizeof word);
    int n = SelectedWord(w, word, c.nMax);
    EXPECT_EQ(std::string(word), c.word);
    EXPECT_EQ(n, int(c.word.size()));
  }
  // Not a message window: nothing, and the buffer is emptied.
  std::strcpy(word, "stale");
  EXPECT_EQ(SelectedWord(hwndConfList, word, 92), 0);
  EXPECT_STREQ(word, "");
}

// The positions count in the text as the pane shows it: a Mail message without its
// headers, and a message past 64 KB that the pane cuts at 32 000 characters.
TEST_F(SelectedWordTest, PositionsCountInTheShownText) {
  ASSERT_TRUE(Start());
  BOOL* strip = MsgWndLinks.lpfStripUsenetHeaders;
  const BOOL was = *strip;
  *strip = TRUE;
  Base b = MakeBase();
  HWND w = OpenMessageWindow(b.messages, GETNEXTMSG(b.messages, nullptr, MO_CHRONOLOGICAL), FALSE);
  ASSERT_NE(w, 0);
  testkit::Pump();
  ASSERT_EQ(PaneText(w), "see chat/pears here");
  char word[93];
  SendMessage(GetDlgItem(w, IDC_MW_TEXT), EM_SETSEL, 0, MAKELPARAM(4, 14));
  SelectedWord(w, word, 92);
  EXPECT_STREQ(word, "chat/pears");

  // 31 985 dots, " chat/pears", then z's far past 64 KB.
  std::string big = std::string(31985, '.') + " chat/pears" + std::string(40000, 'z');
  LOCKTOPIC(b.pears);
  ASSERT_NE(Add(b.pears, 9, big), nullptr);
  UNLOCKTOPIC(b.pears);
  HMSG m = GETLASTMSG(b.pears, MO_CHRONOLOGICAL);
  w = OpenMessageWindow(b.pears, m, FALSE);
  testkit::Pump();
  ASSERT_EQ(PaneText(w).size(), 32000u);
  HWND text = GetDlgItem(w, IDC_MW_TEXT);
  struct Case {
    WORD from, to;
    const char* word;
  } cases[] = {
      {31985, 31996, "chat/pears"},
      {31991, 0x7FFF, "pearszzzz"},  // to the end of the pane: the four z's shown
      {31998, 31999, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    SendMessage(text, EM_SETSEL, 0, MAKELPARAM(c.from, c.to));
    SelectedWord(w, word, 92);
    EXPECT_STREQ(word, c.word);
  }
  *strip = was;
}

// New Message Window from the frame's menu while a message window is active: the
// topic the word names, else the next topic (wrapping), at its first unread message
// or else its last, in a further window that becomes the active one.
TEST_F(SelectedWordTest, NewMessageWindowOpensTheNamedOrTheNextTopic) {
  constexpr size_t npos = std::string::npos;
  ASSERT_TRUE(Start());
  Base b = MakeBase();
  struct Case {
    const char* name;
    HTOPIC Base::*from;
    std::string selected;
    size_t cut;
    const char* opens;
  } cases[] = {
      {"no word: the next topic, at its last message", &Base::apples, "", npos, "pears/8"},
      {"one character", &Base::pears, "L", npos, "messages/*"},
      {"a conference alone: its first topic", &Base::apples, "Mail", npos, "messages/*"},
      {"a conference's topic", &Base::pears, "chat/pears", npos, "pears/8"},
      {"a topic with unread messages: the first unread", &Base::pears, "chat/apples", npos, "apples/2"},
      {"unknown conference", &Base::pears, "nosuch/apples", npos, "messages/*"},
      {"unknown topic", &Base::pears, "chat/nosuch", npos, "messages/*"},
      {"a longer word is no name", &Base::apples, "Mailbox", npos, "pears/8"},
      {"the selection's end ends the word", &Base::apples, "Mailbox", 4, "messages/*"},
      {"the selection's end ends the topic", &Base::pears, "chat/pearsandmore", 10, "pears/8"},
      {"over-long word", &Base::pears, kLong, npos, "messages/*"},
      {"after the last conference, the first", &Base::messages, "", npos, "apples/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HTOPIC t = b.*c.from;
    // The window shows the text with the words; in other topics too.
    HWND w = OpenMessageWindow(t, GETNEXTMSG(t, nullptr, MO_CHRONOLOGICAL), FALSE);
    ASSERT_NE(w, 0);
    SetDlgItemText(w, IDC_MW_TEXT, kText.c_str());
    testkit::Pump();
    ASSERT_EQ(hwndActiveChild, w);
    Select(w, c.selected, c.cut);
    int before = MessageWindows();
    shelltest::Boxes().clear();
    SendMessage(hwndFrame, WM_COMMAND, 2174, 0);
    testkit::Pump();
    EXPECT_EQ(MessageWindows(), before + 1) << "a further window";
    EXPECT_TRUE(IsWindow(w));
    EXPECT_NE(hwndActiveChild, w);
    EXPECT_EQ(hwndActiveChild, hwndLastMsgWnd);
    EXPECT_EQ(hwndMsgWnd, hwndLastMsgWnd);
    std::string opens = c.opens;  // Mail numbers its messages itself
    if (opens == "messages/*")
      opens = "messages/" + std::to_string(GETLASTMSG(b.messages, MO_CHRONOLOGICAL)->rec.dwNumber);
    EXPECT_EQ(Current(), opens);
    EXPECT_TRUE(shelltest::Boxes().empty()) << shelltest::Boxes()[0].text;
  }
  // Opening a window marks nothing read.
  TOPICINFO ti;
  GETTOPICINFO(b.apples, &ti);
  const DWORD unread = ti.dwUnread;
  EXPECT_EQ(unread, 2u);
}

// Join Host Conference and Create Local Topic start from the selected word of the
// active message window, else its topic's conference, and with the Conference List
// active from its selected row.
TEST_F(SelectedWordTest, JoinAndCreateLocalTopicStartFromTheWord) {
  ASSERT_TRUE(Start());
  Base b = MakeBase();
  HWND w = OpenMessageWindow(b.apples, b.First(), FALSE);
  ASSERT_NE(w, 0);
  testkit::Pump();
  struct Seen {
    std::string conf, topic;
  };
  auto run = [](WORD id) {
    static Seen seen;
    seen = Seen{};
    testkit::ModalScript script;
    script.Then(MSGF_DIALOGBOX, [] {
      HWND d = GetActiveWindow();
      char buf[200] = "";
      GetDlgItemText(d, IDC_JD_CONFERENCE, buf, sizeof buf);
      seen.conf = buf;
      GetDlgItemText(d, IDC_JD_TOPIC, buf, sizeof buf);
      seen.topic = buf;
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
      return 0;
    });
    SendMessage(hwndFrame, WM_COMMAND, id, 0);
    testkit::Pump();
    EXPECT_TRUE(script.Done()) << "the dialog " << id << " opened";
    return seen;
  };
  struct Case {
    const char* name;
    std::string selected;
    const char *joinConf, *joinTopic, *localConf;
  } cases[] = {
      {"no word: the topic's conference", "", "chat", "", "chat"},
      {"one character", "L", "chat", "", "chat"},
      {"conference and topic", "chat/pears", "chat", "pears", "chat/pears"},
      {"a conference the base lacks", "nosuch/apples", "nosuch", "apples", "nosuch/apples"},
      {"case kept for the local topic", "Mail", "mail", "", "Mail"},
      {"over-long word", kLong, "xxxxxxxxxxxxxx", "", "xxxxxxxxxxxxxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(w, c.selected);
    Seen join = run(2090);
    EXPECT_EQ(join.conf, c.joinConf);
    EXPECT_EQ(join.topic, c.joinTopic);
    Seen local = run(2146);
    EXPECT_EQ(local.conf, c.localConf);
    EXPECT_EQ(local.topic, "");
  }
  EXPECT_EQ(GETOBJECTCOUNT(), 0u) << "Cancel queues nothing";
  // The Conference List active: the conference of its selected row.
  SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(hwndConfList), 0);
  testkit::Pump();
  HWND list = GetDlgItem(hwndConfList, 6018);
  int n = int(SendMessage(list, LB_GETCOUNT, 0, 0)), row = -1;
  for (int i = 0; i < n; ++i)
    if (ConfListItem(list, i)->hNode == b.mail) row = i;
  ASSERT_GE(row, 0);
  SendMessage(list, LB_SETCURSEL, WPARAM(row), 0);

  EXPECT_EQ(run(2090).conf, "mail");
  EXPECT_EQ(run(2146).conf, "Mail");
}

// The templates' Input dialog starts with the word selected in the active message
// window, all of it selected, cut to the answer's room; with no message window active
// it starts empty.
TEST_F(SelectedWordTest, TemplateInputStartsWithTheSelectedWord) {
  ASSERT_TRUE(Start());
  Base b = MakeBase();
  std::ofstream(Host("C:\\TIVOR\\ASK.SCR")) << "put %s(,'Topic:')\r\n";
  SCRIPTNODE node{};
  std::strcpy(node.szFile, "C:\\TIVOR\\ASK.SCR");
  HWND w = OpenMessageWindow(b.apples, b.First(), FALSE);
  ASSERT_NE(w, 0);
  testkit::Pump();
  struct Case {
    const char* name;
    std::string selected;
    bool msgWndActive;
    std::string shown;
  } cases[] = {
      {"a word", "chat/pears", true, "chat/pears"},
      {"over-long: the answer's 79 characters", kLong, true, std::string(79, 'x')},
      {"no word", "", true, ""},
      {"the Conference List active", "chat/pears", false, ""},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(c.msgWndActive ? w : hwndConfList), 0);
    testkit::Pump();
    Select(w, c.selected);
    static std::string shown;
    static DWORD sel;
    static bool ok;
    shown.clear();
    testkit::ModalScript script;
    script.Then(MSGF_DIALOGBOX, [] {
      HWND d = GetActiveWindow();
      char buf[200] = "";
      GetDlgItemText(d, IDC_IN_EDIT, buf, sizeof buf);
      shown = buf;
      sel = DWORD(SendDlgItemMessage(d, IDC_IN_EDIT, EM_GETSEL, 0, 0));
      ok = IsWindowEnabled(GetDlgItem(d, IDOK)) != 0;
      if (!ok) SetDlgItemText(d, IDC_IN_EDIT, "typed");
      SendMessage(d, WM_COMMAND, IDOK, 0);
      return 0;
    });
    char out[144] = "";
    ASSERT_TRUE(ExpandScriptTemplate(hwndFrame, &node, out, nullptr));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(sel, MAKELONG(0, WORD(c.shown.size()))) << "the whole text is selected";
    EXPECT_EQ(ok, !c.shown.empty());
    char name[40];
    std::snprintf(name, sizeof name, "C:\\TIVOR\\ASK.%03d", number++);
    EXPECT_EQ(Slurp(Host(name)), "put " + (c.shown.empty() ? std::string("typed") : c.shown) + "\r\n");
  }
}

}  // namespace
