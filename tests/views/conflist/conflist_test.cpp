// The Conference List driven headless over small bases: the rows after opening,
// expanding, following the message window and typing; resigning, deleting and
// moving, each read back from the message base and the out-basket.
#include "window_fixture.h"

#include <cstring>
#include <vector>

#include "msgbase/objrec.h"
#include "res/conflist.h"
#include "msgbase/check.h"
#include "views/conflist.h"

namespace {

using Rows = std::vector<std::string>;

// Drives the conference list by window messages and menu commands, then checks its rows, the
// message base and the queued objects. The fixture replaces the hook that opens message windows
// with a recorder, so a test reads from the shared vector which topic and message would have been
// shown. A test builds its conferences, opens the list and selects a row before it sends a
// command. Where a command asks something, the replies are put in answers beforehand, in the order
// of the questions, and the texts are read from boxes afterwards.
struct Opened {
  HTOPIC t;
  DWORD dwNumber;  // 0 for no message
  BOOL fNew;
};
std::vector<Opened> opened;

class ConfListTest : public WindowTest {
 protected:
  // The flag and the vector are globals that outlive a test, and one test turns the flag off, so
  // both are set again here.
  void SetUp() override {
    WindowTest::SetUp();
    fAutoExpand = TRUE;
    opened.clear();
    // The hook is a plain function pointer, so the lambda captures nothing and writes to the
    // file-level vector. It returns 0 because no window is made.
    lpfnMsgWndOpenMessageWindow = [](HTOPIC t, HMSG m, BOOL fNew) -> HWND {
      opened.push_back({t, m ? m->rec.dwNumber : 0, fNew});
      return 0;
    };
  }
  // The hook is taken down first, so the recorder is not called while the base class resets its
  // own state.
  void ResetArea() override {
    lpfnMsgWndOpenMessageWindow = nullptr;
    WindowTest::ResetArea();
  }
  HWND Open() {
    HWND h = OpenConfListWindow(&wpConfListWnd);
    testkit::Pump();
    return h;
  }
  static HWND List(HWND h) { return GetDlgItem(h, IDC_CL_LIST); }
  // "+Conf" collapsed, "-Conf" expanded ("-Conf*" expanded automatically), "  topic".
  static Rows RowsOf(HWND h) {
    Rows rows;
    HWND l = List(h);
    int n = int(SendMessage(l, LB_GETCOUNT, 0, 0));
    // wKind says whether hNode is a topic or a conference, and the cast has to follow it. The
    // expanded and automatic marks come from the row's own flags, not from the conference record,
    // so a test can tell the two apart.
    for (int i = 0; i < n; ++i) {
      CONFLISTITEM* p = ConfListItem(l, i);
      if (p->wKind == CLK_TOPIC) {
        rows.push_back(std::string("  ") + static_cast<HTOPIC>(p->hNode)->rec.szName);
      } else {
        std::string s = (p->bFlags & CLF_EXPANDED) ? "-" : "+";
        s += static_cast<HCONF>(p->hNode)->rec.szName;
        if (p->bFlags & CLF_AUTO) s += "*";
        rows.push_back(s);
      }
    }
    return rows;
  }
  static std::string Selected(HWND h) {
    HWND l = List(h);
    CONFLISTITEM* p = ConfListItem(l, int(SendMessage(l, LB_GETCURSEL, 0, 0)));
    if (!p) return "<none>";
    return p->wKind == CLK_TOPIC ? static_cast<HTOPIC>(p->hNode)->rec.szName : static_cast<HCONF>(p->hNode)->rec.szName;
  }
  // Takes the first row with that name. A topic inside a collapsed conference has no row and
  // fails; the failure leaves only this helper, and the test goes on. LB_SETCURSEL sends no
  // LBN_SELCHANGE, so the window is not told of the new selection.
  static void Select(HWND h, const std::string& name) {
    HWND l = List(h);
    int n = int(SendMessage(l, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      CONFLISTITEM* p = ConfListItem(l, i);
      LPCSTR s =
          p->wKind == CLK_TOPIC ? static_cast<HTOPIC>(p->hNode)->rec.szName : static_cast<HCONF>(p->hNode)->rec.szName;
      if (name == s) {
        SendMessage(l, LB_SETCURSEL, WPARAM(i), 0);
        return;
      }
    }
    FAIL() << "no row " << name;
  }
  // Sends the message a list box sends its owner for a typed character, so neither focus nor
  // keyboard is needed. The BYTE cast keeps a negative char from being widened with its sign.
  static void Type(HWND h, const char* s) {
    for (; *s; ++s) SendMessage(h, WM_CHARTOITEM, WPARAM(BYTE(*s)), MAKELPARAM(List(h), 0));
  }
  // The resign object queued for a name, or null.
  static HOBJECT Queued(BYTE bType, const char* name) {
    // The record to look for is made by the builder that fits its type, in a zeroed buffer, so no
    // stray bytes of the stack follow the built part.
    BYTE rec[OBJ_MAX_SIZE] = {};
    if (bType == OBJ_RESIGNNEWS)
      BuildNewsgroupObject(reinterpret_cast<NEWSGROUPOBJ*>(rec), bType, name);
    else
      BuildConfNameObject(reinterpret_cast<CONFNAMEOBJ*>(rec), bType, name);
    return FINDOBJECT(rec);
  }
  // The last number is the count of messages in each topic, all unread: cooking has two topics of
  // 2, so 4 unread. The conferences are not listed in the order of creation; computers comes
  // before cooking.
  void Base() {
    Conference("Mail", {"messages"});
    Conference("cooking", {"recipes", "tips"}, 2);
    Conference("computers", {"pc", "mac", "unix"});
    Conference("sports", {"football"}, 1);
  }
};

TEST_F(ConfListTest, OpensAsLeftAndEnablesItsButtonsOnlyWithConferences) {
  HWND h = Open();
  ASSERT_NE(h, 0);
  EXPECT_EQ(hwndConfList, h);
  EXPECT_TRUE(RowsOf(h).empty());
  EXPECT_FALSE(Enabled(h, IDC_CL_OPEN));
  EXPECT_FALSE(Enabled(h, IDC_CL_DELETE));
  SendMessage(h, WM_CLOSE, 0, 0);  // only minimises: the window stays
  testkit::Pump();
  EXPECT_TRUE(IsWindow(h));

  Base();
  testkit::Pump();  // each new topic was followed while the list is active
  EXPECT_EQ(Selected(h), "football");
  Command(h, IDM_CL_COLLAPSEALL);
  SetConferenceExpanded(OPENCONFERENCE("computers"), 1, TRUE);
  // The state was set on the conference itself, so the rows have to be built again from it. No
  // node is given to select, and the selection lands on the first row.
  RefillConfList(h, nullptr, 0, -1, TRUE);
  EXPECT_EQ(RowsOf(h), (Rows{"+Mail", "-computers", "  pc", "  mac", "  unix", "+cooking", "+sports"}));
  EXPECT_EQ(Selected(h), "Mail");
  EXPECT_TRUE(Enabled(h, IDC_CL_OPEN));
  EXPECT_TRUE(Enabled(h, IDC_CL_MOVEDOWN));

  // Expand and collapse by command; the state is kept in the conference.
  Select(h, "cooking");
  Command(h, IDM_CL_EXPAND);
  EXPECT_EQ(RowsOf(h),
            (Rows{"+Mail", "-computers", "  pc", "  mac", "  unix", "-cooking", "  recipes", "  tips", "+sports"}));
  EXPECT_TRUE(TestConferenceExpanded(OPENCONFERENCE("cooking"), 1));
  Select(h, "mac");
  // Collapsing from a topic's row closes the conference around it. The row of "mac" is gone then,
  // so the selection moves up to "computers".
  Command(h, IDM_CL_COLLAPSE);
  EXPECT_EQ(Selected(h), "computers");
  EXPECT_FALSE(TestConferenceExpanded(OPENCONFERENCE("computers"), 1));
  Command(h, IDM_CL_EXPANDALL);
  // Four conferences and their 1 + 3 + 2 + 1 topics make 11 rows.
  EXPECT_EQ(RowsOf(h).size(), 11u);
  Command(h, IDM_CL_COLLAPSEALL);
  EXPECT_EQ(RowsOf(h), (Rows{"+Mail", "+computers", "+cooking", "+sports"}));
  EXPECT_EQ(Selected(h), "computers");

  // A whole base closed empties the list.
  SendMessage(h, WM_CONFDELETED, WPARAM(-1), 0);
  EXPECT_TRUE(RowsOf(h).empty());
  EXPECT_FALSE(Enabled(h, IDC_CL_SETTINGS));
}

TEST_F(ConfListTest, FollowsTheMessageWindowAndUndoesOnlyItsOwnExpansions) {
  Base();
  HWND h = Open();
  Command(h, IDM_CL_COLLAPSEALL);  // new conferences start open
  // The star shows that cooking was opened by following, not by the user. That mark decides below
  // what is closed again.
  SendMessage(h, WM_SELECTTOPIC, 0, LPARAM(Topic("cooking", "tips")));
  EXPECT_EQ(RowsOf(h), (Rows{"+Mail", "+computers", "-cooking*", "  recipes", "  tips", "+sports"}));
  EXPECT_EQ(Selected(h), "tips");
  // The user expands computers by hand; following on to sports collapses only cooking.
  Select(h, "computers");
  Command(h, IDM_CL_EXPAND);
  // cooking carries the automatic mark and closes as the list moves on to sports; computers was
  // opened by command, has no mark and stays open.
  SendMessage(h, WM_SELECTTOPIC, 0, LPARAM(Topic("sports", "football")));
  EXPECT_EQ(RowsOf(h), (Rows{"+Mail", "-computers", "  pc", "  mac", "  unix", "+cooking", "-sports*", "  football"}));
  EXPECT_EQ(Selected(h), "football");

  fAutoExpand = FALSE;
  // With automatic expansion off a closed conference stays closed, and the selection stops at the
  // conference instead of the topic.
  SendMessage(h, WM_SELECTTOPIC, 0, LPARAM(Topic("cooking", "recipes")));
  EXPECT_EQ(Selected(h), "cooking");
  // Mail, computers and its three topics take rows 0 to 4, so cooking is row 5 whether or not
  // sports is still open below it.
  EXPECT_EQ(RowsOf(h)[5], "+cooking");
}

TEST_F(ConfListTest, TypeAheadFindsPrefixesAndSpaceMovesOn) {
  Base();
  HWND h = Open();
  // Case is ignored, and the first match in row order wins: computers stands above cooking. The
  // space keeps the prefix and goes to the next row that matches it.
  Type(h, "CO");
  EXPECT_EQ(Selected(h), "computers");
  Type(h, " ");
  EXPECT_EQ(Selected(h), "cooking");
  Type(h, " ");
  EXPECT_EQ(Selected(h), "computers");  // wraps
  // A prefix nobody has: the buffer is reset and the row stays.
  Type(h, "x");
  EXPECT_EQ(Selected(h), "computers");
  // Had "co" and "x" stayed in the buffer, "coxs" would match no row and computers would stay
  // selected.
  Type(h, "s");
  EXPECT_EQ(Selected(h), "sports");
  // Twenty characters at most: the 21st is not added, so it cannot move on.
  HCONF z = CREATECONFERENCE("zz");
  CREATETOPIC(z, "aaaaaaaaaaaaaaaaaaaa1");
  CREATETOPIC(z, "aaaaaaaaaaaaaaaaaaaa2");
  testkit::Pump();
  // Typing looks among the rows, so the two new topics need rows before it can land on them.
  RefillConfList(h, nullptr, RCL_ALLEXPANDED, -1, TRUE);
  Type(h, "aaaaaaaaaaaaaaaaaaaa");
  EXPECT_EQ(Selected(h), "aaaaaaaaaaaaaaaaaaaa1");
  Type(h, "2");
  EXPECT_EQ(Selected(h), "aaaaaaaaaaaaaaaaaaaa1");
}

// Typed on the keyboard: the keys of punctuation add to the buffer like letters; a key
// that types nothing empties it.
TEST_F(ConfListTest, KeysOfPunctuationTypeAheadAndOthersStartAnew) {
  Base();
  Conference("comp.ai", {"general"});
  Conference("comp.binaries", {"general"});
  Conference("comp_sci", {"general"});
  testkit::Pump();
  HWND h = Open();
  // These are keystrokes, not messages sent to the window as in Type, so the list must have the
  // focus to get them.
  SetFocus(List(h));
  // The full stop has to count: "comp" also begins computers and comp.ai, and "compb" begins
  // nothing.
  testkit::TypeText("comp.b");
  testkit::Pump();
  EXPECT_EQ(Selected(h), "comp.binaries");
  // The buffer still holds "comp.b" after the pump, so this makes "comp.bi", which the same row
  // matches.
  testkit::TypeText("i");
  testkit::Pump();
  EXPECT_EQ(Selected(h), "comp.binaries");
  testkit::Key(VK_F5);
  testkit::TypeText("comp_");
  testkit::Pump();
  EXPECT_EQ(Selected(h), "comp_sci");
  testkit::Key(VK_F5);
  // The letter tells an emptied buffer from a kept one: with "comp_" still there, "comp_s" would
  // stay on comp_sci, while "s" alone goes to sports.
  testkit::TypeText("s");
  testkit::Pump();
  EXPECT_EQ(Selected(h), "sports");
}

TEST_F(ConfListTest, OpenGoesToTheFirstUnreadOrTheLastThread) {
  Base();
  HWND h = Open();
  HTOPIC recipes = Topic("cooking", "recipes");
  Select(h, "cooking");
  // Open on a conference's row goes to its first topic: the recorder gets recipes at message 1,
  // the first of its two unread.
  Command(h, IDC_CL_OPEN);
  Select(h, "cooking");
  Command(h, IDM_CL_EXPAND);
  Select(h, "recipes");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].t, recipes);
  EXPECT_EQ(opened[0].dwNumber, 1u);
  EXPECT_FALSE(opened[0].fNew);
  Command(h, IDM_CL_MARKREAD);
  EXPECT_EQ(recipes->rec.dwUnread, 0u);
  // Nothing is unread now, so the window opens at message 2 instead, and the command for a new
  // window passes fNew as TRUE.
  Command(h, IDM_CL_NEWWINDOW);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].dwNumber, 2u);
  EXPECT_TRUE(opened[1].fNew);
}

TEST_F(ConfListTest, ResigningAConferenceQueuesOnceAndMarksEveryTopic) {
  Base();
  HWND h = Open();
  Select(h, "cooking");
  DWORD unread = OPENCONFERENCE("cooking")->dwUnread;
  ASSERT_EQ(unread, 4u);
  // The replies differ so that each effect shows by itself: the topics get their resigned flag,
  // while the unread count stays 4.
  answers = {IDYES, IDNO};  // resign: yes; mark read: no
  Command(h, IDC_CL_RESIGN);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].first, "Resign conference 'cooking' ?");
  EXPECT_EQ(boxes[1].first, "This conference has unread messages. Mark them read ?");
  HOBJECT o = Queued(OBJ_RESIGN, "cooking");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->abRecord[0], OBJ_RESIGN);
  // Byte 0 of the record is its type, and the name starts at offset 17, ended by a zero.
  EXPECT_STREQ(reinterpret_cast<const char*>(o->abRecord + 17), "cooking");
  for (HTOPIC t = OPENCONFERENCE("cooking")->lpFirstTopic; t; t = t->lpNext) EXPECT_TRUE(t->rec.wFlags & TF_RESIGNED);
  EXPECT_EQ(OPENCONFERENCE("cooking")->dwUnread, unread);
  EXPECT_EQ(Selected(h), "cooking");
  // Again: already queued, nothing more.
  boxes.clear();
  Command(h, IDC_CL_RESIGN);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Conference 'cooking' already marked for resigning");
  // The second command found the queued object and added no other.
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
  // Once the connection has sent it: already resigned.
  REMOVEOBJECT(o);
  boxes.clear();
  Command(h, IDC_CL_RESIGN);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "You have already resigned from 'cooking'.");
  EXPECT_EQ(GETOBJECTCOUNT(), 0);
}

TEST_F(ConfListTest, ResigningATopicMarksItReadWhenAsked) {
  Base();
  HWND h = Open();
  SendMessage(h, WM_SELECTTOPIC, 0, LPARAM(Topic("sports", "football")));
  answers = {IDYES, IDYES};
  Command(h, IDC_CL_RESIGN);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].first, "Resign topic 'sports/football' ?");
  // A topic is queued under its conference's name and its own, joined by a slash.
  EXPECT_NE(Queued(OBJ_RESIGN, "sports/football"), nullptr);
  HTOPIC t = Topic("sports", "football");
  EXPECT_TRUE(t->rec.wFlags & TF_RESIGNED);
  EXPECT_EQ(t->rec.dwUnread, 0u);
  ExpectCountsExact();
  // Declined: nothing queued, nothing changed.
  Select(h, "cooking");
  boxes.clear();
  answers = {IDNO};
  Command(h, IDC_CL_RESIGN);
  EXPECT_EQ(Queued(OBJ_RESIGN, "cooking"), nullptr);
  EXPECT_FALSE(Topic("cooking", "tips")->rec.wFlags & TF_RESIGNED);
}

TEST_F(ConfListTest, RefusalsQueueNothing) {
  Base();
  Conference("UseNet", {"comp.lang.c"});
  // Only the topic is flagged local, yet the row of its conference is refused with the same text.
  SETTOPICFLAGS(CREATETOPIC(CREATECONFERENCE("local"), "notes"), TF_LOCAL, TRUE);
  HWND h = Open();
  // "messages", "notes" and "comp.lang.c" are topics, and Select finds them only when their
  // conferences are open.
  RefillConfList(h, nullptr, RCL_ALLEXPANDED, -1, TRUE);
  struct Case {
    const char* row;
    const char* box;
  } cases[] = {
      {"messages", "Cannot resign from Mail."},
      {"UseNet",
       "Cannot resign from Usenet. To stop downloading Usenet messages, turn off the Enable usenet access "
       "option in the Usenet Settings dialog."},
      {"local", "You cannot resign from a local topic. To remove the topic, use the Delete button."},
      {"notes", "You cannot resign from a local topic. To remove the topic, use the Delete button."},
  };
  for (const Case& c : cases) {
    boxes.clear();
    Select(h, c.row);
    Command(h, IDC_CL_RESIGN);
    ASSERT_EQ(boxes.size(), 1u) << c.row;
    EXPECT_EQ(boxes[0].first, c.box);
    // The mask leaves only the icon bits, so the box's buttons do not matter to the comparison.
    EXPECT_EQ(boxes[0].second & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  }
  EXPECT_EQ(GETOBJECTCOUNT(), 0);
  // A newsgroup with Usenet access off: the question, then the resignation anyway.
  boxes.clear();
  Select(h, "comp.lang.c");
  // The first reply declines the question about Usenet access, the second confirms the
  // resignation. The object is of type OBJ_RESIGNNEWS, which Queued builds with the newsgroup
  // builder.
  answers = {IDNO, IDYES};
  Command(h, IDC_CL_RESIGN);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].first, "Resign Usenet newsgroup 'comp.lang.c' ?");
  EXPECT_NE(Queued(OBJ_RESIGNNEWS, "comp.lang.c"), nullptr);
}

TEST_F(ConfListTest, DeletingTheOnlyTopicRemovesItsConference) {
  Base();
  Conference("dogs", {"barking"}, 1);
  HWND h = Open();
  RefillConfList(h, nullptr, RCL_ALLEXPANDED, -1, TRUE);
  Select(h, "barking");
  answers = {IDNO, IDYES};  // resign first: no; delete: yes
  Command(h, IDC_CL_DELETE);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].first, "Resign topic 'dogs/barking' ?");
  EXPECT_EQ(boxes[1].first, "Delete topic 'dogs/barking' ?");
  EXPECT_EQ(OPENCONFERENCE("dogs"), nullptr);
  // The offer to resign first was declined, so deleting leaves nothing in the out-basket.
  EXPECT_EQ(GETOBJECTCOUNT(), 0);
  EXPECT_EQ(Selected(h), "sports");
  EXPECT_EQ(RowsOf(h), (Rows{"-Mail", "  messages", "-computers", "  pc", "  mac", "  unix", "-cooking", "  recipes",
                             "  tips", "-sports", "  football"}));
  // A topic of several: the next topic is selected.
  Select(h, "pc");
  answers = {IDNO, IDYES};
  Command(h, IDC_CL_DELETE);
  EXPECT_EQ(OPENTOPIC(OPENCONFERENCE("computers"), "pc"), nullptr);
  EXPECT_EQ(Selected(h), "mac");
  // A conference, declined then accepted; the next conference is selected.
  Select(h, "cooking");
  boxes.clear();
  // Both questions are declined, so the conference must survive. The second try asks them again
  // and needs its own pair of replies.
  answers = {IDNO, IDNO};
  Command(h, IDC_CL_DELETE);
  EXPECT_NE(OPENCONFERENCE("cooking"), nullptr);
  answers = {IDNO, IDYES};
  Command(h, IDC_CL_DELETE);
  EXPECT_EQ(OPENCONFERENCE("cooking"), nullptr);
  EXPECT_EQ(Selected(h), "sports");
}

TEST_F(ConfListTest, MoveUpAndDownKeepTheSelection) {
  Base();
  HWND h = Open();
  Command(h, IDM_CL_COLLAPSEALL);
  Select(h, "sports");
  Command(h, IDC_CL_MOVEUP);
  EXPECT_EQ(RowsOf(h), (Rows{"+Mail", "+computers", "+sports", "+cooking"}));
  EXPECT_EQ(Selected(h), "sports");
  RefillConfList(h, OPENCONFERENCE("computers"), RCL_ALLEXPANDED, -1, TRUE);
  Select(h, "pc");
  // A topic moves inside its conference: pc, mac, unix becomes mac, pc, unix. The order is read
  // from the linked topics in the base, so a change to the rows alone would not pass.
  Command(h, IDC_CL_MOVEDOWN);
  EXPECT_EQ(Selected(h), "pc");
  HCONF c = OPENCONFERENCE("computers");
  EXPECT_STREQ(c->lpFirstTopic->rec.szName, "mac");
  EXPECT_STREQ(c->lpFirstTopic->lpNext->rec.szName, "pc");
  // Mail stays first while it is kept at the top.
  Select(h, "cooking");
  Command(h, IDC_CL_MOVEUP);
  EXPECT_STREQ(lpFirstConf->rec.szName, "Mail");
}

TEST_F(ConfListTest, Snapshot) {
  Base();
  SETTOPICFLAGS(Topic("computers", "mac"), TF_RESIGNED, TRUE);
  SETTOPICFLAGS(Topic("computers", "unix"), TF_LOCAL, TRUE);
  HTOPIC t = CREATETOPIC(OPENCONFERENCE("computers"), "a topic whose name is much too long to fit its column");
  ASSERT_NE(t, nullptr);
  // Set before Open, which hands this placement to the window; the picture then has the same size
  // on each run. It is a global, so it is cleared again at the end.
  wpConfListWnd = WINPLACEMENT{0, 0, 0, 0, 360, 240};
  HWND h = Open();
  Command(h, IDM_CL_COLLAPSEALL);
  // Following opens computers automatically, which brings the resigned, the local and the overlong
  // topic into the picture.
  SendMessage(h, WM_SELECTTOPIC, 0, LPARAM(Topic("computers", "pc")));
  testkit::Pump();
  ExpectGolden(h, "conflist");
  wpConfListWnd = WINPLACEMENT{};
}

// The list keeps a conference's expanded state in the flag its record defines for it,
// so a check of the base finds nothing to mend after the user opened conferences.
TEST_F(ConfListTest, ExpandedStateIsTheRecordsOwnFlagAndPassesTheCheck) {
  Base();
  HWND h = Open();
  HCONF cooking = OPENCONFERENCE("cooking"), sports = OPENCONFERENCE("sports");
  Command(h, IDM_CL_COLLAPSEALL);
  EXPECT_EQ(cooking->rec.wExpanded, 0u);
  Select(h, "cooking");
  Command(h, IDM_CL_EXPAND);
  EXPECT_EQ(cooking->rec.wExpanded, 1u);
  EXPECT_EQ(sports->rec.wExpanded, 0u);
  // A conference stored open comes back open.
  sports->rec.wExpanded = 1;
  // The flag was written straight into the record, past the window, so only a refill that reads
  // the record can show sports open.
  RefillConfList(h, nullptr, 0, -1, TRUE);
  EXPECT_EQ(RowsOf(h), (Rows{"+Mail", "+computers", "-cooking", "  recipes", "  tips", "-sports", "  football"}));
  // Saved first, so the check meets a base stored with two conferences expanded.
  ASSERT_TRUE(SaveDatabase());
  REPAIROPTIONS o{TRUE, FALSE, FALSE, FALSE};
  EXPECT_EQ(RunDatabaseCheck(&o, nullptr, 0), 0u);
  // The check must also leave the flag as it was; mending it away would show here.
  EXPECT_EQ(cooking->rec.wExpanded, 1u);
}

}  // namespace
