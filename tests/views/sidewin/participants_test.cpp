// The Participants List and its Add dialogs over fixture participant files: rows,
// the moderator rules, and the records and script lines every change queues.
#include "sidewin_fixture.h"

#include "msgbase/delete.h"
#include "res/sidewin.h"
#include "views/participants.h"
#include "views/addrbookui.h"
#include "views/participantswnd.h"

namespace {

// Conf and PartFile set up a conference and its downloaded list, Run opens the dialog on it, and
// Names reads back what was queued. The user of these tests is "tester", so a conference whose
// moderators include that name allows changes and others refuse them.
class ParticipantsTest : public SideWinTest {
 protected:
  // Makes a conference with one topic, "general". The local flag is set on that topic, and the
  // moderators are given as one string with spaces between the names.
  HCONF Conf(const char* name, const char* moderators = nullptr, bool local = false) {
    HTOPIC t = Topic(name, "general");
    if (local) SETTOPICFLAGS(t, TF_LOCAL, TRUE);
    HCONF c = CONFERENCEFROMTOPIC(t);
    if (moderators) {
      // The buffer starts zeroed and at most 79 characters are copied, so the last byte stays zero
      // and the list is terminated even if it is cut.
      char buf[80] = {};
      strncpy(buf, moderators, 79);
      GETSETMODERATORLIST(c, buf, TRUE);
    }
    return c;
  }
  // The file name is derived from the conference, so the dialog finds the list by the same rule.
  // Each line begins with a participant's name, and more text may follow it.
  void PartFile(HCONF c, const std::string& lines) {
    char name[13];
    ParticipantsFileName(c, name);
    PutFolder("PARLIST", name, lines);
  }
  int Run(HCONF c) { return ParticipantsCommand(hwndFrame, c); }
  // Collects the name lists of one record type in queue order. A single entry can hold several
  // names, because each record carries a packed list.
  static std::vector<std::string> Names(BYTE type) {
    std::vector<std::string> v;
    for (auto& o : Objects())
      if (o[0] == type) v.push_back(As<PARTICIPANTSOBJ>(o).szNames);
    return v;
  }
};

TEST_F(ParticipantsTest, StatusTellsAMissingListFromALocalConference) {
  HCONF vab = Conf("vab");
  HCONF local = Conf("mine", nullptr, true);
  std::string a, b;
  OnDialog([&](HWND d) {
    a = ItemText(d, IDC_SW_STATUS);
    // Starting from -1 searches the whole list, so the test does not depend on where the
    // conference stands in it.
    int row = int(SendMessage(GetDlgItem(d, IDC_SW_CONFS), LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("mine")));
    Select(d, IDC_SW_CONFS, {row});
    b = ItemText(d, IDC_SW_STATUS);
    // A local conference has no lists on the service: Update explains this and queues nothing.
    Click(d, IDC_SW_UPDATE);
    Click(d, IDOK);
  });
  Run(vab);
  (void)local;
  EXPECT_EQ(a, "Participant list not downloaded");
  EXPECT_EQ(b, "No participant list for local conference");
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{
                "Conference 'mine' is a local conference. No participant or moderator lists are available."});
  EXPECT_TRUE(Objects().empty());
}

TEST_F(ParticipantsTest, RowsMarkModeratorsAndRemoveSkipsThem) {
  HCONF c = Conf("vab", "tester carol");
  PartFile(c, "alice\r\nbob  joined 1994\r\ncarol\r\ntester\r\n");
  std::vector<std::string> rows, mods;
  std::string count, modCount;
  OnDialog([&](HWND d) {
    rows = ListRows(d, IDC_SW_LIST);
    count = ItemText(d, IDC_SW_COL1);
    EXPECT_FALSE(Enabled(d, IDC_SW_REMOVE));
    ExpectGolden(d, "participants");    // moderators bold with their own glyph
    Select(d, IDC_SW_LIST, {0, 1, 2});  // alice, bob, carol (a moderator)
    EXPECT_TRUE(Enabled(d, IDC_SW_REMOVE));
    // The selection is handled name by name: carol is refused with a box, while alice and bob are
    // still queued together in one record. The selection is then cleared, which disables Remove
    // again.
    Click(d, IDC_SW_REMOVE);
    EXPECT_FALSE(Enabled(d, IDC_SW_REMOVE));
    EXPECT_EQ(SendMessage(GetDlgItem(d, IDC_SW_LIST), LB_GETSELCOUNT, 0, 0), 0);
    // The tab is set by message and the change is then notified by hand, so that the dialog
    // refills the list with moderators only.
    SendMessage(GetDlgItem(d, IDC_SW_TABBAR), TABM_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, IDC_SW_TABBAR, MAKELPARAM(GetDlgItem(d, IDC_SW_TABBAR), TABN_SELCHANGE));
    mods = ListRows(d, IDC_SW_LIST);
    modCount = ItemText(d, IDC_SW_COL1);
    Click(d, IDOK);
  });
  Run(c);
  // The letter after each name tells a participant (P) from a moderator (M). The text after bob's
  // name in the file is not part of the row.
  EXPECT_EQ(rows, (std::vector<std::string>{"aliceP", "bobP", "carolM", "testerM"}));
  EXPECT_EQ(count, "4 Participants:");
  EXPECT_EQ(mods, (std::vector<std::string>{"carolM", "testerM"}));
  EXPECT_EQ(modCount, "2 Moderators:");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Cannot remove participant 'carol'. Participant is a moderator of this conference.",
                            "Participant(s) will be removed from the conference on the next connection"}));
  // The list request follows the removal, so the list fetched in the same connection already shows
  // the change.
  EXPECT_EQ(Types(), (std::vector<int>{OBJ_REMOVEPART, OBJ_GETPARTLIST}));
  EXPECT_EQ(Names(OBJ_REMOVEPART), std::vector<std::string>{"alice bob"});
  std::string s = Script();
  EXPECT_NE(s.find("rem par alice bob"), std::string::npos) << s;
  EXPECT_NE(s.find("file show par vab"), std::string::npos);
}

TEST_F(ParticipantsTest, TenAddedNamesArePackedBelowEightyAndTheListIsRequestedLast) {
  HCONF c = Conf("vab", "tester");
  PartFile(c, "tester\r\n");
  std::vector<std::string> added;
  for (int i = 0; i < 10; ++i) added.push_back("user_" + std::string(9, char('a' + i)) + "x");  // 15 characters
  // The handlers serve the dialogs in turn: this one opens the Add dialog, the next fills it, and
  // the last accepts the participants dialog.
  OnDialog([&](HWND d) { Click(d, IDC_SW_ADD); });
  OnDialog([&](HWND d) {
    EXPECT_FALSE(Enabled(d, IDOK));
    // Each Add moves the typed name to the list and empties the field. OK is enabled only once
    // there is something to hand over.
    for (auto& n : added) {
      SetDlgItemText(d, IDC_SW_EDIT, n.c_str());
      Click(d, IDC_SW_ADD);
    }
    EXPECT_EQ(ItemText(d, IDC_SW_EDIT), "");
    EXPECT_TRUE(Enabled(d, IDOK));
    Click(d, IDOK);
  });
  OnDialog([&](HWND d) { Click(d, IDOK); });
  Run(c);
  auto lists = Names(OBJ_ADDPART);
  std::string all;
  // Joining the records again proves that packing neither loses, repeats nor reorders a name, and
  // that no record reaches 80 characters.
  for (auto& l : lists) {
    EXPECT_LT(l.size(), 80u) << l;
    all += (all.empty() ? "" : " ") + l;
  }
  std::string want;
  for (auto& n : added) want += (want.empty() ? "" : " ") + n;
  EXPECT_EQ(all, want);
  // Five names take 5 * 15 characters and 4 spaces, and a sixth would make 95, so ten names split
  // into five and five.
  EXPECT_EQ(lists.size(), 2u);  // five names make 79 characters
  auto types = Types();
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.back(), OBJ_GETPARTLIST);
  // A whole batch of additions needs only one fresh list, however many records it fills.
  EXPECT_EQ(std::count(types.begin(), types.end(), OBJ_GETPARTLIST), 1);
  std::string s = Script();
  EXPECT_NE(s.find("add par " + lists[0]), std::string::npos) << s;
}

TEST_F(ParticipantsTest, ModeratorsBeyondOneRecordGoIntoSeveral) {
  HCONF c = Conf("vab", "tester");
  PartFile(c, "tester\r\n");
  std::vector<std::string> added;
  for (int i = 0; i < 12; ++i) added.push_back("moderator" + std::to_string(10000 + i));  // 14 characters
  OnDialog([&](HWND d) {
    SendMessage(GetDlgItem(d, IDC_SW_TABBAR), TABM_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, IDC_SW_TABBAR, MAKELPARAM(GetDlgItem(d, IDC_SW_TABBAR), TABN_SELCHANGE));
    Click(d, IDC_SW_ADD);
  });
  OnDialog([&](HWND d) {
    char caption[80];
    GetWindowText(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "Add Moderator");
    // Runs for i = 0, 2, 4, 6 and 8, adding ten names in five pairs. The last pair is left for the
    // field, to be taken by OK without a click on Add.
    for (size_t i = 0; i + 2 < added.size(); i += 2) {
      SetDlgItemText(d, IDC_SW_EDIT, (added[i] + " " + added[i + 1]).c_str());  // two names typed at once
      Click(d, IDC_SW_ADD);
    }
    SetDlgItemText(d, IDC_SW_EDIT, (added[10] + " " + added[11]).c_str());
    Click(d, IDOK);  // what is still typed counts
  });
  OnDialog([&](HWND d) { Click(d, IDOK); });
  Run(c);
  auto lists = Names(OBJ_ADDMOD);
  // Moderator records hold more, up to 143 characters. Nine names make 9 * 14 + 8 = 134 and a
  // tenth would make 149, so twelve names split into nine and three.
  ASSERT_EQ(lists.size(), 2u);
  std::string all;
  for (auto& l : lists) {
    EXPECT_LT(l.size(), 144u);
    all += (all.empty() ? "" : " ") + l;
  }
  std::string want;
  for (auto& n : added) want += (want.empty() ? "" : " ") + n;
  EXPECT_EQ(all, want);
  EXPECT_EQ(Types().back(), OBJ_GETPARTLIST);
  std::string s = Script();
  // A record packs several names, but the script must spell out a "comod" command for each of
  // them.
  for (auto& n : added) EXPECT_NE(s.find("comod " + n), std::string::npos) << n;
}

TEST_F(ParticipantsTest, OnlyAModeratorMayAddOrRemove) {
  // Only carol moderates here, so "tester" is refused both times and the queue stays empty.
  HCONF c = Conf("vab", "carol");
  PartFile(c, "alice\r\n");
  OnDialog([&](HWND d) {
    Click(d, IDC_SW_ADD);
    Select(d, IDC_SW_LIST, {0});
    Click(d, IDC_SW_REMOVE);
    Click(d, IDOK);
  });
  Run(c);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"You are not a moderator of this conference.",
                                                  "You are not a moderator of this conference."}));
  EXPECT_TRUE(Objects().empty());
}

TEST_F(ParticipantsTest, UpdateForSeveralConferencesQueuesEachOnceAndSaysSo) {
  HCONF a = Conf("alpha");
  Conf("beta");
  std::vector<bool> addEnabled;
  OnDialog([&](HWND d) {
    // With two conferences selected there is no single list to show or to add to: the rows are
    // empty and Add is disabled until one conference is selected again.
    Select(d, IDC_SW_CONFS, {0, 1});
    addEnabled.push_back(Enabled(d, IDC_SW_ADD));
    EXPECT_EQ(Rows(d, IDC_SW_LIST), 0);
    Click(d, IDC_SW_UPDATE);
    // Both requests are already queued, so this click adds none. The later click with only alpha
    // selected adds none either and names the conference in its notice, leaving two records in
    // all.
    Click(d, IDC_SW_UPDATE);
    Select(d, IDC_SW_CONFS, {0});
    addEnabled.push_back(Enabled(d, IDC_SW_ADD));
    Click(d, IDC_SW_UPDATE);
    Click(d, IDOK);
  });
  Run(a);
  EXPECT_EQ(addEnabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(Types(), (std::vector<int>{OBJ_GETPARTLIST, OBJ_GETPARTLIST}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Participant and moderators lists for selected conferences marked for updating.",
                            "Participant and moderators lists for selected conferences already marked for updating.",
                            "Participants and moderators list for conference alpha already marked for updating."}));
}

TEST_F(ParticipantsTest, AddDialogOffersReplaceForAListedName) {
  ADDNAMESREQ req;
  std::vector<std::string> captions;
  OnDialog([&](HWND d) {
    SetDlgItemText(d, IDC_SW_EDIT, "alice");
    Click(d, IDC_SW_ADD);
    // Typing a name that is already listed turns Add into Replace. Using it must keep a single
    // "alice", so that removing row 0 further down leaves just bob.
    SetDlgItemText(d, IDC_SW_EDIT, "alice");
    captions.push_back(ItemText(d, IDC_SW_ADD));
    Click(d, IDC_SW_ADD);
    captions.push_back(ItemText(d, IDC_SW_EDIT));
    SetDlgItemText(d, IDC_SW_EDIT, "bob");
    captions.push_back(ItemText(d, IDC_SW_ADD));
    Click(d, IDC_SW_ADD);
    SendMessage(GetDlgItem(d, IDC_SW_LIST), LB_SETCURSEL, 0, 0);
    Click(d, IDC_SW_REMOVE);
    captions.push_back(ItemText(d, IDC_SW_ADD));
    Click(d, IDOK);
  });
  // The dialog is run directly, without the participants dialog around it. It returns 1 on OK and
  // leaves the names in the request passed as its parameter.
  EXPECT_EQ(TvdmDialog(hwndFrame, IDD_ADDPARTICIPANTS, AddNamesDlgProc, LPARAM(&req)), 1);
  EXPECT_EQ(captions, (std::vector<std::string>{"Repl&ace", "", "&Add", "&Add"}));
  EXPECT_EQ(req.names, std::vector<std::string>{"bob"});
}

TEST(PackNames, ListsStayBelowTheLimitAndALongNameStandsAlone) {
  // The limit is exclusive and counts the spaces between names: "ab cd" has 5 characters and fits
  // below 6, while "abc def" has 7 and does not fit below 7.
  struct Case {
    std::vector<std::string> names;
    size_t limit;
    std::vector<std::string> want;
  } cases[] = {
      {{}, 80, {}},
      {{"a", "b", "c"}, 80, {"a b c"}},
      {{"abc", "def"}, 7, {"abc", "def"}},  // "abc def" is 7: not below the limit
      {{"ab", "cd"}, 6, {"ab cd"}},
      {{"x", std::string(90, 'y'), "z"}, 80, {"x", std::string(90, 'y'), "z"}},
      {{std::string(150, 'q')}, 144, {std::string(143, 'q')}},
  };
  // The last argument caps a single name, here at 143 characters. The 150 q's are cut to it, while
  // the 90 y's exceed only the list limit of 80 and so stay whole in a list of their own.
  for (auto& c : cases) EXPECT_EQ(PackNames(c.names, c.limit, 143), c.want) << c.limit;
}

}  // namespace
