// The Join Host Conference, Join Usenet Newsgroup and Create Local Topic dialogs
// driven as the user would: the fields they start with, what they queue or create,
// what they refuse, and a join that the next scratchpad then fills.
#include <cstring>

#include "lists_fixture.h"
#include "msgbase/delete.h"
#include "res/lists.h"
#include "session/commsettings.h"
#include "session/connectscript.h"
#include "session/scratchpad.h"
#include "views/joindlg.h"

namespace {

// Checks the three dialogs that join a conference, join a newsgroup or create a local topic, each
// opened modally by its own function. Run does the work for nearly every test: it queues a script
// that reads the starting fields, types, presses OK and cancels what is left, then opens the
// dialog and returns what was seen. The tests afterwards look at the conferences made, the objects
// queued and the boxes shown. Queue and base persist between calls within a test, so later calls
// build on earlier ones.
class JoinDialogs : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    ASSERT_TRUE(DataDirsInit());
  }

  // What the dialog showed on opening, recorded before anything is typed.
  struct Fields {
    std::string conf, topic;
    bool okEnabled = false;
  };
  // Opens the dialog, records its fields, then types into them and presses OK
  // `presses` times (a dialog that ends meanwhile takes no more).
  static Fields Run(int (*open)(HWND, LPCSTR), LPCSTR initial, const char* conf, const char* topic, int presses = 1) {
    // The script step captures nothing, so its inputs and results live in statics, which are set
    // anew on each call.
    static Fields seen;
    static std::string c, t;
    static int n;
    static int confId;
    seen = Fields{};
    c = conf ? conf : "";
    t = topic ? topic : "";
    n = presses;
    // The newsgroup dialog has its own name field, so the control is chosen by the function that
    // opens the dialog.
    confId = open == JoinNewsgroupDialog ? IDC_JD_NEWSGROUP : IDC_JD_CONFERENCE;
    testkit::ModalScript script;
    script.Then(MSGF_DIALOGBOX, [] {
      HWND d = GetActiveWindow();
      char buf[200] = "";
      GetDlgItemText(d, confId, buf, sizeof buf);
      seen.conf = buf;
      buf[0] = 0;
      // A dialog without a topic field leaves topic empty.
      if (GetDlgItem(d, IDC_JD_TOPIC)) GetDlgItemText(d, IDC_JD_TOPIC, buf, sizeof buf);
      seen.topic = buf;
      seen.okEnabled = IsWindowEnabled(GetDlgItem(d, IDOK)) != 0;
      // An empty string, which a null argument also becomes, leaves the field as the dialog set
      // it; "-" clears it.
      if (!c.empty()) SetDlgItemText(d, confId, c == "-" ? "" : c.c_str());
      if (!t.empty() && GetDlgItem(d, IDC_JD_TOPIC)) SetDlgItemText(d, IDC_JD_TOPIC, t == "-" ? "" : t.c_str());
      // Stops as soon as OK has closed the dialog. A second press therefore counts only when the
      // first was refused.
      for (int i = 0; i < n && IsWindow(d); ++i) SendMessage(d, WM_COMMAND, IDOK, 0);
      // Cancels a dialog that is still open; otherwise the modal call below would not return.
      if (IsWindow(d)) SendMessage(d, WM_COMMAND, IDCANCEL, 0);
      return 0;
    });
    // The result is 1 whether the dialog ended by OK or by the cancel above, so it does not tell
    // whether something was joined.
    EXPECT_EQ(open(hwndFrame, initial), 1);
    return seen;
  }
  // GETCONFERENCE takes null for the first conference and returns null after the last.
  static int Conferences() {
    int n = 0;
    for (HCONF c = GETCONFERENCE(nullptr); c; c = GETCONFERENCE(c)) ++n;
    return n;
  }
};

TEST_F(JoinDialogs, JoinConferenceStartsFromItsText) {
  struct Case {
    LPCSTR initial;
    const char *conf, *topic;
    bool ok;
  };
  // The text is lowered and split at the first slash, so "Vab/Some/Deeper" gives "vab" and
  // "some/deeper". The conference is cut to 14 characters: "averyveryveryl". A name without a
  // topic is enough for OK; no name is not.
  const Case cases[] = {
      {"Chat/General", "chat", "general", true},
      {"averyveryverylongname", "averyveryveryl", "", true},
      {"Vab/Some/Deeper", "vab", "some/deeper", true},
      {nullptr, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.initial ? c.initial : "(none)");
    Fields f = Run(JoinConferenceDialog, c.initial, nullptr, nullptr, 0);
    EXPECT_EQ(f.conf, c.conf);
    EXPECT_EQ(f.topic, c.topic);
    EXPECT_EQ(f.okEnabled, c.ok);
  }
  EXPECT_TRUE(Queue().empty());
}

TEST_F(JoinDialogs, JoinConferenceQueuesOnceAndMakesTheTopic) {
  Run(JoinConferenceDialog, "chat", nullptr, nullptr);
  EXPECT_EQ(Conferences(), 0);  // no topic: nothing local
  Run(JoinConferenceDialog, "chat/news", nullptr, nullptr);
  HCONF chat = OPENCONFERENCE("chat");
  ASSERT_NE(chat, nullptr);
  EXPECT_NE(OPENTOPIC(chat, "news"), nullptr);
  // The same join again: the dialog says so and stays open.
  Run(JoinConferenceDialog, "chat/news", nullptr, nullptr, 2);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Conference 'chat/news' already marked for joining",
                                                  "Conference 'chat/news' already marked for joining"}));
  auto q = Queue();
  // Two objects, for "chat" and "chat/news"; the repeated join added none.
  ASSERT_EQ(q.size(), 2u);
  CONFNAMEOBJ want;
  BuildConfNameObject(&want, OBJ_JOIN, "chat");
  EXPECT_EQ(Head(q[0]), Head(Bytes(want)));
  EXPECT_EQ(Body(q[0]), Body(Bytes(want)));
  BuildConfNameObject(&want, OBJ_JOIN, "chat/news");
  EXPECT_EQ(Body(q[1]), Body(Bytes(want)));
  fInternalComms = FALSE;
  csConnect = CONNECTSETTINGS{10, FALSE, FALSE, FALSE, FALSE, FALSE, 74, "usenet"};
  ASSERT_TRUE(BuildConnectScript(0));
  std::string s = Slurp(Root("NEWMES.SCR"));
  // Matching the line breaks too makes sure that "j chat" is a line of its own and not just the
  // start of "j chat/news".
  EXPECT_NE(s.find("\r\nj chat\r\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\r\nj chat/news\r\n"), std::string::npos) << s;
  // An emptied conference field takes no OK.
  Fields f = Run(JoinConferenceDialog, "x", "-", nullptr, 0);
  EXPECT_EQ(f.conf, "x");
  EXPECT_EQ(Queue().size(), 2u);
}

TEST_F(JoinDialogs, JoinKeepsTheCaseOfTheConferenceHeld) {
  // The scratchpads made "Chat" with a topic "General".
  HCONF held = CREATECONFERENCE("Chat");
  CREATETOPIC(held, "General");
  // The names match regardless of case. The queued join takes the spelling already held,
  // "Chat/General", and no second conference appears.
  Run(JoinConferenceDialog, "chat/general", nullptr, nullptr);
  Run(JoinConferenceDialog, "chat/extra", nullptr, nullptr);
  EXPECT_EQ(Conferences(), 1);
  EXPECT_NE(OPENTOPIC(held, "extra"), nullptr);
  // General was there before and extra came with the second join.
  EXPECT_EQ(held->rec.wTopics, 2);
  auto q = Queue();
  ASSERT_EQ(q.size(), 2u);
  CONFNAMEOBJ want;
  BuildConfNameObject(&want, OBJ_JOIN, "Chat/General");
  EXPECT_EQ(Body(q[0]), Body(Bytes(want)));
}

TEST_F(JoinDialogs, JoinThenScratchpadGivesOneConference) {
  Run(JoinConferenceDialog, "Chat/General", nullptr, nullptr);
  ASSERT_EQ(Conferences(), 1);
  std::filesystem::create_directories(Root("IN"));
  // The scratchpad writes the names in lower case, so its message has to land in the topic the
  // dialog made.
  Put(Root("IN/SCRATCHP.DAT"),
      "Joining chat (F) 1 new message.\n"
      ">>>chat/general #12, fred (11 5Mar94 14:20\n"
      "Hello there\n");
  ASSERT_TRUE(ReadScratchpad(0, "C:\\IN\\SCRATCHP.DAT", 0));
  EXPECT_EQ(Conferences(), 1);
  HTOPIC t = OPENTOPIC(OPENCONFERENCE("chat"), "general");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->hConf->rec.wTopics, 1);
  EXPECT_EQ(t->rec.dwMsgs, 1u);
}

TEST_F(JoinDialogs, JoinNewsgroupAsksForUsenetAccessFirst) {
  Fields f = Run(JoinNewsgroupDialog, "alt.test", nullptr, nullptr, 2);
  EXPECT_EQ(f.conf, "alt.test");
  EXPECT_TRUE(f.okEnabled);
  // No access given: the dialog stays open and each OK asks again.
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].first,
            "Tivor needs to enable Usenet access to join this newsgroup. Do you want to allow Usenet access ?");
  EXPECT_TRUE(Queue().empty());
  boxes.clear();
  answers = {IDYES};
  Run(JoinNewsgroupDialog, "alt.test", nullptr, nullptr);
  // The yes is stored in the ini file, so the next call goes straight to the duplicate check and
  // does not ask about access again.
  EXPECT_EQ(GetPrivateProfileInt("Settings", "usenet", 0, szIniFile), 1);
  Run(JoinNewsgroupDialog, nullptr, "alt.test", nullptr);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{
                "Tivor needs to enable Usenet access to join this newsgroup. Do you want to allow Usenet access ?",
                "Newsgroup 'alt.test' already marked for joining"}));
  auto q = Queue();
  // The refused attempts and the duplicate leave a single queued join.
  ASSERT_EQ(q.size(), 1u);
  NEWSGROUPOBJ want;
  BuildNewsgroupObject(&want, OBJ_JOINNEWS, "alt.test");
  EXPECT_EQ(Head(q[0]), Head(Bytes(want)));
  EXPECT_EQ(Body(q[0]), Body(Bytes(want)));
}

TEST_F(JoinDialogs, CreateLocalTopicRefusesBlanksAndTwins) {
  Fields f = Run(CreateLocalTopicDialog, "mine", nullptr, nullptr, 0);
  EXPECT_EQ(f.conf, "mine");
  EXPECT_FALSE(f.okEnabled);  // no topic yet
  Run(CreateLocalTopicDialog, "mine", nullptr, "my topic");
  // The name is checked before anything is created, so the refused topic does not leave an empty
  // conference behind.
  EXPECT_EQ(Conferences(), 0);
  Run(CreateLocalTopicDialog, "mine", nullptr, "notes");
  HTOPIC t = OPENTOPIC(OPENCONFERENCE("mine"), "notes");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->rec.wFlags & TF_LOCAL);
  // The same name again: the box reports it and the topic count stays at 1.
  Run(CreateLocalTopicDialog, "mine", nullptr, "notes");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Spaces not allowed in topic or conference name.",
                                                  "This topic already exists."}));
  EXPECT_EQ(OPENCONFERENCE("mine")->rec.wTopics, 1);
  EXPECT_TRUE(Queue().empty());  // a local topic is never sent
}

}  // namespace
