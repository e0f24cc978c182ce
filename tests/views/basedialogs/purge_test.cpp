// The purge's dialogs: the three option dialogs, Purge Settings and its clickable
// boxes, and purges run behind the Purging window with Stop pressed at several points.
#include "dialogs_fixture.h"
#include "views/purgedlg.h"

namespace {

class PurgeDialogs : public DialogTest {};

PURGEOPTIONS Options(HTOPIC t) {
  PURGEOPTIONS po{};
  // The options are fetched through the program's own call, so the tests see what a caller would
  // get and not only the bytes of the record.
  GETSETPURGEOPTIONS(t, &po, 0);
  return po;
}

TEST_F(PurgeDialogs, DefaultOptionsShowStoreAndRefuseBadNumbers) {
  HWND hDlg = Open(IDD_DEFAULTPURGE, DefaultPurgeOptionsDlgProc);
  ASSERT_NE(hDlg, 0);
  EXPECT_EQ(Text(hDlg), "Default Purge Options");
  EXPECT_EQ(Check(hDlg, IDC_PO_MAXMSGS), 1u);
  EXPECT_EQ(ItemText(hDlg, IDC_PO_MSGCOUNT), "100");
  EXPECT_EQ(ItemText(hDlg, IDC_PO_DAYS), "30");
  EXPECT_EQ(Check(hDlg, IDC_PO_COMPACT), 1u);
  EXPECT_EQ(GetFocus(), GetDlgItem(hDlg, IDC_PO_MSGCOUNT));
  // Typing a number of days chooses the age and clears the other two.
  Type(hDlg, IDC_PO_DAYS, "45");
  EXPECT_EQ(Check(hDlg, IDC_PO_MAXAGE), 1u);
  EXPECT_EQ(Check(hDlg, IDC_PO_MAXMSGS), 0u);
  EXPECT_EQ(Check(hDlg, IDC_PO_DELETEDONLY), 0u);
  // Out of range: the standard complaint, the dialog stays, nothing is stored.
  Type(hDlg, IDC_PO_MSGCOUNT, "12x");
  Command(hDlg, IDOK);
  // This one asserts, since the next line reads the first box and would index an empty list
  // otherwise.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].first.find("Valid range is"), std::string::npos) << boxes[0].first;
  EXPECT_TRUE(IsWindow(hDlg));
  // The 45 typed in the days field must not have been stored either, although only the message
  // count was wrong.
  EXPECT_EQ(dbHeader.poDefault.wMaxDays, 30);
  // A topic kept at no messages would lose every message: refused.
  Type(hDlg, IDC_PO_MSGCOUNT, "0");
  Command(hDlg, IDOK);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(IsWindow(hDlg));
  Type(hDlg, IDC_PO_DAYS, "45");
  Type(hDlg, IDC_PO_MSGCOUNT, "250");
  // Typing in a number field also selects its mode, so the field typed last decides. After 250 the
  // mode would be the message count; typing the days once more brings the age back, while 250 is
  // still stored as the inactive limit.
  Type(hDlg, IDC_PO_DAYS, "45");  // the age again
  SetCheck(hDlg, IDC_PO_BACKUP, 1);
  Command(hDlg, IDOK);
  // Compaction was ticked when the dialog opened and was never touched, so it is stored beside the
  // backup flag the test set.
  EXPECT_EQ(dbHeader.poDefault.wFlags, PO_MAXAGE | PO_COMPACT | PO_BACKUP);
  EXPECT_EQ(dbHeader.poDefault.wMaxDays, 45);
  EXPECT_EQ(dbHeader.poDefault.wMaxMsgs, 250);
  // OK may already have destroyed the dialog, hence the question before destroying it here.
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

TEST_F(PurgeDialogs, TopicOptionsFollowTheEnableBoxAndCancelKeepsAll) {
  Conference("Conf", {"One"});
  HTOPIC t = Topic("Conf", "One");
  // A full copy is taken so that Cancel can be checked against every option, not only the boxes
  // the test changed.
  PURGEOPTIONS before = Options(t);
  HWND hDlg = Open(IDD_TOPICPURGE, ConfPurgeOptionsDlgProc, reinterpret_cast<LPARAM>(t));
  EXPECT_EQ(Check(hDlg, IDC_PO_ENABLE), 1u);
  EXPECT_TRUE(Enabled(hDlg, IDC_PO_DAYS));
  SetCheck(hDlg, IDC_PO_ENABLE, 0);
  EXPECT_FALSE(Enabled(hDlg, IDC_PO_DAYS));
  EXPECT_FALSE(Enabled(hDlg, IDC_PO_BACKUP));
  Command(hDlg, IDCANCEL);
  EXPECT_EQ(memcmp(&before, &t->rec.po, sizeof before), 0);
  if (IsWindow(hDlg)) DestroyWindow(hDlg);

  hDlg = Open(IDD_TOPICPURGE, ConfPurgeOptionsDlgProc, reinterpret_cast<LPARAM>(t));
  SetCheck(hDlg, IDC_PO_DELETEDONLY, 1);
  // The count box is cleared by the test itself, so that a single mode is ticked when OK reads the
  // boxes.
  SetCheck(hDlg, IDC_PO_MAXMSGS, 0);
  SetCheck(hDlg, IDC_PO_ENABLE, 0);
  Command(hDlg, IDOK);

  // Disabling adds a flag and does not replace the others: the chosen mode and compaction are kept
  // for when the purge is enabled again.
  EXPECT_EQ(Options(t).wFlags, PO_DELETEDONLY | PO_COMPACT | PO_DISABLED);
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

TEST_F(PurgeDialogs, ConferenceOptionsAreGreyWhereTopicsDifferAndCheckedBeforeAnyChange) {
  HCONF c = Conference("Conf", {"A", "B", "C"});
  HTOPIC a = Topic("Conf", "A"), b = Topic("Conf", "B"), ct = Topic("Conf", "C");
  // Only B is changed, directly in its record, while A and C keep the defaults. That one
  // difference is enough to turn the shared boxes grey.
  b->rec.po.wFlags = PO_MAXAGE | PO_BACKUP;  // no compaction, another mode
  b->rec.po.wMaxDays = 12;
  HWND hDlg = Open(IDD_CONFPURGE, ConfPurgeOptionsDlgProc, reinterpret_cast<LPARAM>(c));
  EXPECT_EQ(Check(hDlg, IDC_PO_ENABLE), 1u);
  // A three-state box answers 2 when it is grey, which here means that the topics disagree.
  EXPECT_EQ(Check(hDlg, IDC_PO_COMPACT), 2u);
  EXPECT_EQ(Check(hDlg, IDC_PO_BACKUP), 2u);
  // The three answers are joined with OR, so the result is 0 only when no mode is ticked at all.
  EXPECT_EQ(Check(hDlg, IDC_PO_MAXMSGS) | Check(hDlg, IDC_PO_MAXAGE) | Check(hDlg, IDC_PO_DELETEDONLY), 0u);
  EXPECT_EQ(ItemText(hDlg, IDC_PO_DAYS), "30");  // the last topic's
  ExpectGolden(hDlg, "confpurge");
  // A bad number for the count mode changes no topic at all.
  SetCheck(hDlg, IDC_PO_COMPACT, 0);
  Type(hDlg, IDC_PO_MSGCOUNT, "99999");
  EXPECT_EQ(Check(hDlg, IDC_PO_MAXMSGS), 1u);
  Command(hDlg, IDOK);
  EXPECT_TRUE(IsWindow(hDlg));
  EXPECT_EQ(boxes.size(), 1u);
  // Compaction was unticked before the bad number was refused. Finding it still set shows that the
  // numbers are checked before the first topic is written, so a refusal cannot leave the
  // conference half changed.
  EXPECT_EQ(a->rec.po.wFlags, PO_MAXMSGS | PO_COMPACT);
  EXPECT_EQ(ct->rec.po.wFlags, PO_MAXMSGS | PO_COMPACT);
  // Grey backup stays each topic's own; compaction cleared everywhere; the count mode for all.
  Type(hDlg, IDC_PO_MSGCOUNT, "40");
  Command(hDlg, IDOK);

  for (HTOPIC t : {a, b, ct}) {
    EXPECT_EQ(t->rec.po.wFlags & (PO_COMPACT | PO_MAXAGE | PO_DELETEDONLY), 0) << t->rec.szName;
    EXPECT_EQ(t->rec.po.wFlags & PO_MAXMSGS, PO_MAXMSGS) << t->rec.szName;
    EXPECT_EQ(t->rec.po.wMaxMsgs, 40) << t->rec.szName;
  }
  EXPECT_EQ(b->rec.po.wFlags & PO_BACKUP, PO_BACKUP);
  EXPECT_EQ(a->rec.po.wFlags & PO_BACKUP, 0);
  EXPECT_EQ(b->rec.po.wMaxDays, 12);  // the age of a topic is kept when the mode changes
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

class PurgeSettingsTest : public PurgeDialogs {
 protected:
  HWND hDlg = 0, hList = 0;
  // Must run before the other helpers, which work on the two handles it fills. The argument is the
  // conference or topic whose row is to be selected, or null for none in particular.
  void OpenSettings(LPVOID select) {
    hDlg = Open(IDD_PURGESETTINGS, PurgeSettingsDlgProc, reinterpret_cast<LPARAM>(select));
    ASSERT_NE(hDlg, 0);
    hList = GetDlgItem(hDlg, IDC_MB_LIST);
  }
  void TearDown() override {
    // Some tests leave the dialog open. It has to go before the base fixture is taken down,
    // because its rows hold handles of conferences and topics.
    if (hDlg && IsWindow(hDlg)) DestroyWindow(hDlg);
    PurgeDialogs::TearDown();
  }
  // The centre of a row's Backup or Compact box, in screen pixels.
  POINT BoxCentre(int row, int header) {
    RECT rc{}, hr{};
    SendMessage(hList, LB_GETITEMRECT, WPARAM(row), LPARAM(&rc));
    GetWindowRect(GetDlgItem(hDlg, header), &hr);
    // The column comes from the header control above the list and the height from the row, so the
    // zero is only a filler. With the header's left edge at 200 in the list and the row's top at
    // 36, the point is 222,45 before it is turned into screen pixels.
    POINT pt{hr.left, 0};
    ScreenToClient(hList, &pt);
    POINT c{pt.x + 15 + 7, rc.top + 9};
    ClientToScreen(hList, &c);
    return c;
  }
  LPVOID Row(int i) { return reinterpret_cast<LPVOID>(SendMessage(hList, LB_GETITEMDATA, WPARAM(i), 0)); }
};

TEST_F(PurgeSettingsTest, RowsSelectionAndDefault) {
  HCONF c1 = Conference("Alpha", {"a1", "a2"});
  HCONF c2 = Conference("Beta", {"b1"});
  HTOPIC b1 = Topic("Beta", "b1");
  OpenSettings(b1);
  // The rows are Alpha, a1, a2, Beta and b1: each conference is followed by its topics, which puts
  // b1 at row 4.
  ASSERT_EQ(SendMessage(hList, LB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(Row(0), c1);
  EXPECT_EQ(Row(1), Topic("Alpha", "a1"));
  EXPECT_EQ(Row(3), c2);
  EXPECT_EQ(SendMessage(hList, LB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(GetFocus(), hList);
  // Default on a conference row: every topic of it gets the defaults, others stay.
  for (HTOPIC t : {Topic("Alpha", "a1"), Topic("Alpha", "a2"), b1}) t->rec.po = PURGEOPTIONS{PO_DELETEDONLY, 1, 2};
  // LB_SETCURSEL sends no selection notice to the dialog, so Default must go by the row that is
  // current when it is pressed, not by the one selected at opening. The topics were given other
  // options first, so that the copying shows.
  SendMessage(hList, LB_SETCURSEL, 0, 0);
  Command(hDlg, IDC_PS_DEFAULT);
  EXPECT_EQ(memcmp(&Topic("Alpha", "a1")->rec.po, &dbHeader.poDefault, sizeof(PURGEOPTIONS)), 0);
  EXPECT_EQ(memcmp(&Topic("Alpha", "a2")->rec.po, &dbHeader.poDefault, sizeof(PURGEOPTIONS)), 0);
  EXPECT_EQ(b1->rec.po.wFlags, PO_DELETEDONLY);
  EXPECT_EQ(GetFocus(), hList);
  Command(hDlg, IDOK);
}

TEST_F(PurgeSettingsTest, EditOpensTheTopicsOrTheConferencesOptions) {
  HCONF c = Conference("Alpha", {"a1", "a2"});
  OpenSettings(Topic("Alpha", "a2"));
  struct Case {
    int row;
    const char* caption;
  } cases[] = {{2, "Topic Purge Options"}, {0, "Conference Purge Options"}};
  for (const Case& k : cases) {
    SendMessage(hList, LB_SETCURSEL, WPARAM(k.row), 0);
    // The script's lambda captures nothing, and it can reach this string only because it is
    // static.
    static std::string caption;
    // The script is set up before the button is pressed, since that call does not return until the
    // modal dialog has closed.
    testkit::ModalScript script;
    script.Then(MSGF_DIALOGBOX, [] {
      HWND d = GetActiveWindow();
      caption = DialogTest::Text(d);
      // CheckDlgButton sends no click to the dialog, so the old mode has to be cleared by hand as
      // well as the new one set.
      CheckDlgButton(d, IDC_PO_MAXMSGS, 0);
      CheckDlgButton(d, IDC_PO_DELETEDONLY, 1);
      SendMessage(d, WM_COMMAND, IDOK, 0);
      return 0;
    });
    Command(hDlg, IDC_PS_EDIT);
    EXPECT_EQ(caption, k.caption);
    EXPECT_EQ(GetFocus(), hList);
  }
  // The topic round changed a2 alone. That a1 has the new mode too shows that the conference's OK
  // reached all its topics.
  for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext)
    EXPECT_EQ(t->rec.po.wFlags & 0x0023, PO_DELETEDONLY) << t->rec.szName;
}

TEST_F(PurgeSettingsTest, ClicksOnTheBoxesToggleOnlyEnabledTopicsAndOnlyOnReleaseInside) {
  Conference("Alpha", {"on", "off"});
  HTOPIC on = Topic("Alpha", "on"), off = Topic("Alpha", "off");
  // Set before the dialog opens, so that row 2 belongs to a disabled topic from the start.
  off->rec.po.wFlags |= PO_DISABLED;
  OpenSettings(nullptr);
  POINT backup = BoxCentre(1, IDC_PS_BACKUP);
  testkit::Click(backup.x, backup.y);
  testkit::Pump();
  EXPECT_EQ(on->rec.po.wFlags & PO_BACKUP, PO_BACKUP);
  EXPECT_EQ(SendMessage(hList, LB_GETCURSEL, 0, 0), 1);  // the row is selected first
  ExpectGolden(hDlg, "purgesettings");
  testkit::Click(backup.x, backup.y);
  testkit::Pump();
  EXPECT_EQ(on->rec.po.wFlags & PO_BACKUP, 0);
  // Pressed, moved out, released: nothing.
  POINT compact = BoxCentre(1, IDC_PS_COMPACT);
  // Press and release are sent apart, with the release 40 pixels to the right and 30 below.
  // Compaction is on by default, so a toggle made at the press would show as a cleared flag.
  testkit::ButtonDown(compact.x, compact.y);
  testkit::MoveMouse(compact.x + 40, compact.y + 30);
  testkit::ButtonUp(compact.x + 40, compact.y + 30);
  testkit::Pump();
  EXPECT_EQ(on->rec.po.wFlags & PO_COMPACT, PO_COMPACT);
  // A topic whose purging is disabled does not change.
  WORD before = off->rec.po.wFlags;
  POINT offBox = BoxCentre(2, IDC_PS_BACKUP);
  testkit::Click(offBox.x, offBox.y);
  testkit::Pump();
  EXPECT_EQ(off->rec.po.wFlags, before);
}

// ---------------------------------------------------------------- purge runs

// Presses Stop in the progress window after a number of pumped messages.
struct StopAfter {
  // Above zero this is the number of WM_USER messages still to come before Stop. At 0 or -1 a
  // message is swallowed and no other is posted, so the ticker rests.
  static inline int left = -1;
  static inline HWND ticker = 0;
  static inline std::string shown;  // the message number the window showed at Stop
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER) {
      // The ticker posts itself a new message each time, so it advances only as the purge pumps
      // messages. Starting from 4, three messages repost and the fourth presses Stop. If there is
      // no progress window at that moment, nothing is pressed and the chain ends.
      if (left > 0 && --left == 0 && hwndPurgeProgress) {
        HWND stop = GetDlgItem(hwndPurgeProgress, IDCANCEL);
        char sz[16] = {};
        // Read before Stop is sent, because the window may be gone afterwards.
        GetDlgItemText(hwndPurgeProgress, IDC_MB_MESSAGE, sz, sizeof sz);
        shown = sz;
        // This imitates a click on the button: its id is in wParam, and lParam packs the button's
        // handle with the notification code in the 16-bit manner.
        SendMessage(hwndPurgeProgress, WM_COMMAND, IDCANCEL, MAKELPARAM(stop, BN_CLICKED));
      } else if (left > 0) {
        PostMessage(h, WM_USER, 0, 0);
      }
      return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
  }
};

class PurgeRuns : public PurgeDialogs {
 protected:
  void SetUp() override {
    PurgeDialogs::SetUp();
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = StopAfter::Proc;
    wc.lpszClassName = "StopTicker";
    RegisterClass(&wc);
    // The window is never visible and serves only to receive posted messages. It has to exist
    // before a test posts the first one.
    StopAfter::ticker = CreateWindow("StopTicker", "", 0, 0, 0, 0, 0, 0, 0, hInst, nullptr);
  }
  // Two conferences of two topics of 10 messages, each kept at 3; message 2 of
  // every topic is kept.
  void Fill() {
    // The defaults are set before the conferences are made, because new topics take their options
    // from them.
    dbHeader.poDefault = PURGEOPTIONS{PO_MAXMSGS, 3, 30};
    Conference("C1", {"t1", "t2"}, 10);
    Conference("C2", {"t3", "t4"}, 10);
    for (HCONF c = lpFirstConf; c; c = c->lpNext)
      for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
        // The messages have to be loaded before one can be found by number and marked.
        ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
        MARKMSGKEEP(GETMSG(t->lpFirstMsg, 2), 1);
      }
    ASSERT_TRUE(SaveDatabase());
  }
};

TEST_F(PurgeRuns, StopAtSeveralPointsRemovesNothingOutsideThePurge) {
  // Where Stop is pressed: never, at once, within the first topic, later.
  for (int at : {0, 1, 4, 30}) {
    SCOPED_TRACE(at);
    // All rounds share one fixture, so each starts by dropping the base in memory, emptying the
    // data directory and loading an empty base. Otherwise topics purged in one round would be
    // counted in the next.
    ResetState();
    for (auto& e : std::filesystem::directory_iterator(base_ + "/c/TIVOR/DATA"))
      if (!e.is_directory()) std::filesystem::remove(e.path());
    ASSERT_TRUE(LoadDatabase());
    Fill();
    StopAfter::left = at;
    // The count is set first, as the ticker ignores a message while it is at rest. For 0 nothing
    // is posted and the purge runs to its end.
    if (at) PostMessage(StopAfter::ticker, WM_USER, 0, 0);
    EXPECT_TRUE(PurgeNowCommand(hwndFrame, nullptr));
    // Puts the ticker to rest, so that a message still waiting in the queue cannot press Stop in a
    // later run.
    StopAfter::left = -1;
    EXPECT_EQ(hwndPurgeProgress, HWND(0));
    EXPECT_TRUE(IsWindowEnabled(hwndFrame));
    int purged = 0;
    // Topics are purged in list order, so a stopped run leaves purged ones first and untouched
    // ones after. Once an untouched topic is seen, a purged one behind it is an error.
    bool untouchedAfter = false;
    for (HCONF c = lpFirstConf; c; c = c->lpNext)
      for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
        ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
        std::string numbers = Numbers(t);
        // A topic is either purged whole (the kept one and the newest 3) or untouched.
        if (numbers == "2 8 9 10") {
          ++purged;
          EXPECT_FALSE(untouchedAfter) << "purged after an untouched topic";
        } else {
          EXPECT_EQ(numbers, "1 2 3 4 5 6 7 8 9 10") << t->rec.szName;
          untouchedAfter = true;
        }
        // The count kept in the topic's record must agree with the messages actually loaded: four
        // after a purge, ten without.
        EXPECT_EQ(t->rec.dwMsgs, DWORD(numbers == "2 8 9 10" ? 4 : 10));
      }
    if (at == 0) {
      EXPECT_EQ(purged, 4);
    } else if (at == 1) {
      EXPECT_EQ(purged, 0);
    } else if (at == 4) {
      // Where the fourth message falls depends on how often the purge pumps, so only an upper
      // bound is asked. For 30 the rules in the loop above are the whole check.
      EXPECT_LT(purged, 4);
    }
  }
}

TEST_F(PurgeRuns, StopWhileDeletedMessagesGoLeavesTheTopicWhole) {
  // Deleted messages newer than the cut go first; Stop there keeps all of them.
  for (WORD mode : {WORD(PO_DELETEDONLY), WORD(PO_MAXMSGS)}) {
    SCOPED_TRACE(mode);
    ResetState();
    for (auto& e : std::filesystem::directory_iterator(base_ + "/c/TIVOR/DATA"))
      if (!e.is_directory()) std::filesystem::remove(e.path());
    ASSERT_TRUE(LoadDatabase());
    // With 10 messages and a limit of 8 the cut falls after message 2, so the deleted 9 and 10 are
    // newer than it.
    dbHeader.poDefault = PURGEOPTIONS{WORD(mode | PO_BACKUP), 8, 30};
    Conference("C", {"t"}, 10);
    HTOPIC t = Topic("C", "t");
    ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
    for (DWORD n : {9u, 10u}) MARKMSGDELETE(GETMSG(t->lpFirstMsg, n), 1);
    ASSERT_TRUE(SaveDatabase());
    // The second pumped message presses Stop, early enough to fall among the two deleted messages.
    StopAfter::left = 2;
    PostMessage(StopAfter::ticker, WM_USER, 0, 0);
    EXPECT_TRUE(PurgeNowCommand(hwndFrame, t));
    StopAfter::left = -1;
    // Stopped among the deleted messages, not after them.
    EXPECT_TRUE(StopAfter::shown == "9" || StopAfter::shown == "10") << StopAfter::shown;
    ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
    EXPECT_EQ(Numbers(t), "1 2 3 4 5 6 7 8 9 10");
    // A stopped purge may leave an empty backup file, but not one with messages in it, since none
    // were removed.
    EXPECT_FALSE(Exists(Data(std::string(t->rec.szFileName) + ".BAK")) &&
                 !Slurp(Data(std::string(t->rec.szFileName) + ".BAK")).empty());
    // Without Stop they go.
    EXPECT_TRUE(PurgeNowCommand(hwndFrame, t));
    ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
    // Looking for the digit is enough, as no number from 1 to 10 other than 9 contains it.
    EXPECT_EQ(Numbers(t).find("9"), std::string::npos) << Numbers(t);
  }
}

TEST_F(PurgeRuns, CompactAllAsksOnce) {
  Fill();
  boxAnswer = IDNO;
  EXPECT_FALSE(CompactAllCommand(hwndFrame));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Compact all topics. Are you sure ?");
  boxAnswer = IDYES;
  boxes.clear();
  // A lambda without captures can write to this only because it is static. A static is initialised
  // once, so it is cleared separately on the next line.
  static bool sawWindow;
  sawWindow = false;
  // This handler takes the place of the fixture's answer, so it has to record the box itself for
  // the count below to hold.
  lpfnMessageBoxAnswer = [](LPCSTR text, UINT style, int) {
    boxes.emplace_back(text, style);
    sawWindow = sawWindow || hwndPurgeProgress != 0;
    return int(IDYES);
  };
  EXPECT_TRUE(CompactAllCommand(hwndFrame));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(sawWindow);  // the question comes before the window
  EXPECT_EQ(hwndPurgeProgress, HWND(0));
  HTOPIC t4 = Topic("C2", "t4");
  ASSERT_TRUE(LoadTopicMsgs(t4, TRUE));
  // Reading the last message of the last topic shows that its record still leads to its own text
  // after compaction. The buffer belongs to the caller and is freed below.
  LPSTR text = GETMSGTEXT(GETMSG(t4->lpFirstMsg, 10));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "text 10");
  FREEMSGTEXTBUFFER(text);
}

TEST_F(PurgeRuns, PurgeFromSettingsAsksWithTheTopicsName) {
  Fill();
  HTOPIC t = Topic("C1", "t2");
  HWND hDlg = Open(IDD_PURGESETTINGS, PurgeSettingsDlgProc, reinterpret_cast<LPARAM>(t));
  boxAnswer = IDNO;
  Command(hDlg, IDC_PS_PURGE);
  ASSERT_EQ(boxes.size(), 1u);
  // The question names the conference as well, since topics of two conferences may share a name.
  EXPECT_EQ(boxes[0].first, "Purge topic 'C1/t2'. Are you sure ?");
  EXPECT_EQ(t->rec.dwMsgs, 10u);
  boxAnswer = IDYES;
  Command(hDlg, IDC_PS_PURGE);
  // Message 2, which is marked as kept, and the newest three remain. The refusal before it had
  // left all ten, and the neighbouring topic is not touched by either answer.
  EXPECT_EQ(t->rec.dwMsgs, 4u);
  EXPECT_EQ(Topic("C1", "t1")->rec.dwMsgs, 10u);
  DestroyWindow(hDlg);
}

}  // namespace
