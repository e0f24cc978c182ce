// Deleting messages, topics and conferences; moving; the record settings.
#include "maint_fixture.h"

namespace {

// Checks deleting, reordering and record settings against a loaded message base, in memory and,
// where files are involved, after a save and reload. SetUp loads the database and then hooks
// OnEvent into MsgbaseHost, so raised events land in the shared static list; TearDown unhooks it
// before the base class cleans up. A typical test builds a small tree, clears the list, makes one
// call, then compares links, totals, files and the first event. Handles do not survive Reload, so
// tests find their objects again by name.
class DeleteTest : public MaintTest {
 protected:
  void SetUp() override {
    MaintTest::SetUp();
    ASSERT_TRUE(LoadDatabase());
    events.clear();
    MsgbaseHost.lpfnRaiseEvent = &DeleteTest::OnEvent;
  }
  void TearDown() override {
    MsgbaseHost.lpfnRaiseEvent = nullptr;
    MaintTest::TearDown();
  }
  // Events with whether the message was still in its topic when it was raised.
  static inline std::vector<std::pair<int, bool>> events;
  // Static because the host takes a plain function pointer. Only event 7 is treated as carrying a
  // message, so the LPARAM of other events is never dereferenced. The message counts as linked
  // when looking up its number in its own topic yields the same pointer.
  static BOOL OnEvent(int n, LPARAM l) {
    bool linked = false;
    if (n == 7) {
      HMSG m = (HMSG)l;
      linked = m->bTag == TAG_MSG && GETMSG(m->hTopic->lpFirstMsg, m->rec.dwNumber) == m;
    }
    events.push_back({n, linked});
    return TRUE;
  }
};

// The expected string lists messages in thread order, with ":depth" after those that are not
// roots. For "comment", 10 11:1 12:2 13:1 20 loses 11, and 12 moves behind the rest of 10's
// thread, giving 10 13:1 12 20.
TEST_F(DeleteTest, DeletingAMessageLiftsItsCommentsAndKeepsCountsExact) {
  struct Case {
    const char* name;
    std::vector<std::pair<DWORD, DWORD>> msgs;  // number, comment-to
    DWORD del;
    const char* thread;
    DWORD parent, parentComments;
  } cases[] = {
      // A root with 11 (depth 1) and 12 under 11: 11 becomes a root with 12 under it,
      // where the removed message was.
      {"root", {{10, 0}, {11, 10}, {12, 11}, {20, 0}}, 10, "11 12:1 20", 0, 0},
      // The comment 11 of 10 with its comment 12: 12 becomes a root after 10's thread.
      {"comment", {{10, 0}, {11, 10}, {12, 11}, {13, 10}, {20, 0}}, 11, "10 13:1 12 20", 10, 1},
      // The lifted block already ends the thread: it stays.
      {"last", {{10, 0}, {11, 10}, {12, 11}, {20, 0}}, 11, "10 12 20", 10, 0},
      {"leaf", {{10, 0}, {11, 10}, {12, 10}}, 12, "10 11:1", 10, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HCONF conf = CREATECONFERENCE(c.name);
    HTOPIC t = CREATETOPIC(conf, "t");
    for (auto [n, to] : c.msgs) ASSERT_NE(Store(t, n, to, "text " + std::to_string(n)), nullptr);
    // The marks give the marked and priority totals something to lose. In "leaf" both sit on the
    // deleted message 12; in the other cases 12 survives, so its priority mark must stay counted.
    MARKMSG(GETMSG(t->lpFirstMsg, c.del), 1);
    MARKMSGPRIORITY(GETMSG(t->lpFirstMsg, 12), 1);
    // Storing and marking may raise events too, so the list is emptied here to let the size check
    // below see the delete alone.
    events.clear();
    EXPECT_TRUE(DELETEMSG(GETMSG(t->lpFirstMsg, c.del)));
    EXPECT_EQ(Thread(t), c.thread);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, 7);
    EXPECT_TRUE(events[0].second) << "the event comes before the unlink";
    // Zero means the deleted message had no parent. In "comment", 10 had the direct comments 11
    // and 13 and drops to 1: the lifted 12 becomes a root and is not handed to 10.
    if (c.parent) {
      EXPECT_EQ(GETMSG(t->lpFirstMsg, c.parent)->dwComments, c.parentComments);
    }
    EXPECT_EQ(GETMSG(t->lpFirstMsg, c.del), nullptr);
    EXPECT_TRUE(fDatabaseDirty);
    ExpectCountsExact();
    // The slot is free: the message does not come back with the next load.
    ASSERT_TRUE(SaveDatabase());
    Reload();
    // Reload freed the tree that t pointed into. The conference carries the name of the case, so
    // each case finds its own topic.
    HTOPIC r = Find(c.name, "t");
    ASSERT_TRUE(LoadTopicMsgs(r, TRUE));
    EXPECT_EQ(GETMSG(r->lpFirstMsg, c.del), nullptr);
    EXPECT_EQ(r->rec.dwMsgs, c.msgs.size() - 1);
    ExpectCountsExact();
  }
}

// Numbers 5, 6 and 9 leave gaps, so a limit has to move to the next existing number: after
// removing 9 the last is 6, not 8.
TEST_F(DeleteTest, DeletingTheLowestAndHighestMovesTheLimits) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("C"), "t");
  for (DWORD n : {5, 6, 9}) Store(t, n, 0, "x");
  DELETEMSG(GETMSG(t->lpFirstMsg, 5));
  DELETEMSG(GETMSG(t->lpFirstMsg, 9));
  EXPECT_EQ(t->rec.dwFirst, 6u);
  EXPECT_EQ(t->rec.dwLast, 6u);
  // Emptying a topic message by message leaves the topic itself in place with a count of 0, which
  // is why t can still be read.
  DELETEMSG(GETMSG(t->lpFirstMsg, 6));
  EXPECT_EQ(t->rec.dwMsgs, 0u);
  ExpectCountsExact();
}

// The topic "keep" holds the conference open; without it, deleting "gone" would take the
// conference too, which is the next test's case.
TEST_F(DeleteTest, DeletingATopicRemovesItsFilesAndLowersEveryTotal) {
  HCONF c = CREATECONFERENCE("Conf");
  HTOPIC keep = CREATETOPIC(c, "keep");
  HTOPIC gone = CREATETOPIC(c, "gone");
  Store(keep, 1, 0, "kept");
  Store(gone, 1, 0, "one");
  Store(gone, 2, 0, "two");
  // The only marked and the only priority message are both in the doomed topic, so both global
  // totals must fall to exactly 0.
  MARKMSG(GETMSG(gone->lpFirstMsg, 1), 1);
  MARKMSGPRIORITY(GETMSG(gone->lpFirstMsg, 2), 1);
  // The base name is copied while the topic still exists, because its record cannot be read once
  // the topic is deleted.
  std::string base = gone->rec.szFileName;
  Put(Data("FLIST/" + base + ".FLS"), "files");
  Put(Data(base + ".BAK"), "backup");
  events.clear();
  EXPECT_TRUE(DELETETOPIC(gone));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].first, 6);
  for (const char* ext : {".THD", ".TXT"}) EXPECT_FALSE(Exists(Data(base + ext))) << ext;
  EXPECT_FALSE(Exists(Data("FLIST/" + base + ".FLS")));
  EXPECT_TRUE(Exists(Data(base + ".BAK"))) << "the purge backup is the user's";
  EXPECT_EQ(c->rec.wTopics, 1u);
  EXPECT_EQ(dwTotalMarked, 0u);
  EXPECT_EQ(dwTotalPriority, 0u);
  ExpectCountsExact();
  // The index was saved before the files went.
  EXPECT_FALSE(fDatabaseDirty);
  Reload();
  EXPECT_EQ(Find("Conf", "gone"), nullptr);
  EXPECT_NE(Find("Conf", "keep"), nullptr);
}

// With its last topic gone the conference goes as well, and the first event is then 5 for the
// conference instead of 6 for the topic. "Other" shows that the neighbour survives the save and
// reload.
TEST_F(DeleteTest, DeletingTheOnlyTopicDeletesTheConferenceAndSaves) {
  HCONF c = CREATECONFERENCE("Solo");
  CREATECONFERENCE("Other");
  HTOPIC t = CREATETOPIC(c, "only");
  Store(t, 1, 0, "x");
  std::string cnf = c->rec.szFileName;
  Put(Data("PARLIST/" + cnf + ".PAR"), "fred\r\n");
  ASSERT_TRUE(Exists(Data(cnf + ".CNF")));
  events.clear();
  EXPECT_TRUE(DELETETOPIC(t));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].first, 5);
  EXPECT_FALSE(Exists(Data(cnf + ".CNF")));
  EXPECT_FALSE(Exists(Data("PARLIST/" + cnf + ".PAR")));
  EXPECT_FALSE(fDatabaseDirty);
  EXPECT_EQ(dwTotalUnread, 0u);
  Reload();
  EXPECT_EQ(OPENCONFERENCE("Solo"), nullptr);
  EXPECT_NE(OPENCONFERENCE("Other"), nullptr);
}

// Distances are clamped at the ends of the list. While Mail is pinned the upper end is the second
// place: beta moved by -5 from Mail, alpha, beta gives Mail, beta, alpha. A move that changes
// nothing returns FALSE, and the refused move of Mail leaves the dirty flag alone.
TEST_F(DeleteTest, MovingConferencesKeepsMailFirstWhilePinned) {
  fMailFirst = TRUE;
  HCONF mail = CREATECONFERENCE("Mail");
  HCONF a = CREATECONFERENCE("alpha");
  HCONF b = CREATECONFERENCE("beta");
  fDatabaseDirty = FALSE;
  EXPECT_FALSE(MoveConference(mail, 1));
  EXPECT_FALSE(fDatabaseDirty);
  EXPECT_TRUE(MoveConference(b, -5));
  EXPECT_EQ(lpFirstConf, mail);
  EXPECT_EQ(mail->lpNext, b);
  EXPECT_EQ(b->lpNext, a);
  EXPECT_EQ(lpLastConf, a);
  EXPECT_TRUE(fDatabaseDirty);
  EXPECT_FALSE(MoveConference(a, 3));
  // Unpinned, Mail moves like any other conference: two places down from the front makes it the
  // last, behind alpha.
  fMailFirst = FALSE;
  EXPECT_TRUE(MoveConference(mail, 2));
  EXPECT_EQ(lpLastConf, mail);
  EXPECT_EQ(lpFirstConf, b);
  EXPECT_EQ(mail->lpPrev, a);
}

// The order a b d becomes a d b after the first move. Moving a by 9 is clamped to the end and
// gives d b a, where one more step down has nowhere to go and returns FALSE.
TEST_F(DeleteTest, MovingTopicsSwapsNeighbours) {
  HCONF c = CREATECONFERENCE("C");
  HTOPIC a = CREATETOPIC(c, "a"), b = CREATETOPIC(c, "b"), d = CREATETOPIC(c, "d");
  EXPECT_TRUE(MoveTopic(d, -1));
  EXPECT_EQ(GETTOPIC(c, nullptr), a);
  EXPECT_EQ(GETTOPIC(c, a), d);
  EXPECT_EQ(GETTOPIC(c, d), b);
  EXPECT_EQ(GETLASTTOPIC(c), b);
  EXPECT_TRUE(MoveTopic(a, 9));
  EXPECT_EQ(GETLASTTOPIC(c), a);
  EXPECT_FALSE(MoveTopic(a, 1));
}

// Runs of separators collapse into one blank and leave none at the ends. The set call returns
// whether a word was stored, so a list of blanks stores an empty string and returns FALSE.
TEST_F(DeleteTest, ModeratorListIsSplitIntoWordsAndBounded) {
  HCONF c = CREATECONFERENCE("C");
  struct Case {
    std::string in, stored;
  } cases[] = {
      {"bob,,alice; carol.", "bob alice carol"},
      {"  ", ""},
      {std::string(100, 'w').substr(0, 79), std::string(79, 'w')},
      {"a " + std::string(77, 'b'), "a " + std::string(77, 'b')},
      {"aa " + std::string(77, 'b'), "aa " + std::string(76, 'b')},
  };
  for (const auto& k : cases) {
    char buf[80] = {0};
    // At most 79 characters are copied, which keeps the last byte as terminator. The last case has
    // 80 characters, so this copy drops one b and 76 remain.
    memcpy(buf, k.in.data(), std::min<size_t>(k.in.size(), 79));
    EXPECT_EQ(GETSETMODERATORLIST(c, buf, 1), !k.stored.empty()) << k.in;
    char out[80];
    GETSETMODERATORLIST(c, out, 0);
    EXPECT_EQ(std::string(out), k.stored);
  }
}

// The last argument selects setting (1) or clearing (0). TF_MODIFIED and the dirty flag appear
// only when a bit really changes, so setting a set bit or clearing a clear one has no effect.
TEST_F(DeleteTest, TopicFlagsChangeOnlyWhenSomethingChanges) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("C"), "t");
  t->rec.wFlags = TF_LOCAL;
  fDatabaseDirty = FALSE;
  SETTOPICFLAGS(t, TF_LOCAL, 1);
  EXPECT_EQ(t->rec.wFlags, TF_LOCAL);
  EXPECT_FALSE(fDatabaseDirty);
  SETTOPICFLAGS(t, TF_LOCAL | TF_NOUNREAD, 1);
  EXPECT_EQ(t->rec.wFlags, TF_LOCAL | TF_NOUNREAD | TF_MODIFIED);
  EXPECT_TRUE(fDatabaseDirty);
  t->rec.wFlags = TF_LOCAL;
  fDatabaseDirty = FALSE;
  SETTOPICFLAGS(t, TF_READONLY, 0);
  EXPECT_FALSE(fDatabaseDirty);
  // TF_READONLY was not set, but clearing TF_LOCAL is a real change, so the call counts as one and
  // only TF_MODIFIED is left.
  SETTOPICFLAGS(t, TF_LOCAL | TF_READONLY, 0);
  EXPECT_EQ(t->rec.wFlags, TF_MODIFIED);
}

TEST_F(DeleteTest, SettingsOfTopicsAndConferences) {
  HCONF c = CREATECONFERENCE("C");
  HTOPIC t = CREATETOPIC(c, "t");
  PURGEOPTIONS po{PO_MAXAGE | PO_BACKUP, 7, 14}, out{};
  EXPECT_TRUE(GETSETPURGEOPTIONS(t, &po, 1));
  GETSETPURGEOPTIONS(t, &out, 0);
  EXPECT_EQ(out.wFlags, po.wFlags);
  EXPECT_EQ(out.wMaxDays, 14);
  PURGEOPTIONS def{PO_DELETEDONLY, 1, 2};
  // A null topic addresses the defaults in the database header. Topics created afterwards start
  // with them, while existing ones are not checked here.
  GETSETPURGEOPTIONS(nullptr, &def, 1);
  EXPECT_EQ(dbHeader.poDefault.wFlags, PO_DELETEDONLY);
  EXPECT_EQ(CREATETOPIC(c, "new")->rec.po.wFlags, PO_DELETEDONLY);

  // The signature is kept as a bare name: path, drive and extension are dropped and the rest is
  // cut to 8 characters, so "longername" becomes "longerna".
  SetTopicSignature(t, "C:\\TIVOR\\SIG\\longername.sig");
  EXPECT_STREQ(t->rec.szSignature, "longerna");
  SetTopicSignature(t, "d:work.sig");
  EXPECT_STREQ(t->rec.szSignature, "work");

  SetConferenceCreated(c, 0x1234, 0x5678);
  EXPECT_EQ(c->rec.wCreatedDate, 0x1234);
  EXPECT_EQ(c->rec.wCreatedTime, 0x5678);

  c->rec.wExpanded = 0;
  fDatabaseDirty = FALSE;
  // The call returns the resulting state, not the earlier one: it gives 1 here although the flag
  // was 0.
  EXPECT_EQ(SetConferenceExpanded(c, 1, TRUE), 1);
  EXPECT_TRUE(fDatabaseDirty);
  EXPECT_EQ(TestConferenceExpanded(c, 1), 1);
  fDatabaseDirty = FALSE;
  EXPECT_EQ(SetConferenceExpanded(c, 1, FALSE), 0);
  EXPECT_FALSE(fDatabaseDirty) << "collapsing waits for the next save";
}

}  // namespace

namespace {

TEST_F(DeleteTest, AFailedRecordLockKeepsTheSlotAndTheMessageComesBack) {
  HTOPIC t = CREATETOPIC(CREATECONFERENCE("C"), "t");
  Store(t, 1, 0, "one");
  Store(t, 2, 0, "two");
  ASSERT_TRUE(SaveDatabase());
  ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
  // Closing the file makes the delete open it again, so the first open after this point is the one
  // that fails. The topic was loaded beforehand for the same reason.
  CloseThdFile();
  platform::faults::FailNth(platform::faults::Op::Open, 1);
  // The call still succeeds and the message leaves memory; only its slot in the file stays
  // occupied. The failure shows up in the event log instead of the return value.
  EXPECT_TRUE(DELETEMSG(GETMSG(t->lpFirstMsg, 2)));
  platform::faults::Reset();
  EXPECT_EQ(GETMSG(t->lpFirstMsg, 2), nullptr);
  EVENTLOGREC r;
  ASSERT_GE(GETNEXTEVENTLOGITEM(0, 0, &r), 0);
  EXPECT_NE(std::string(r.szText).find("File open failure"), std::string::npos) << r.szText;
  ASSERT_TRUE(SaveDatabase());
  Reload();
  HTOPIC r2 = Find("C", "t");
  ASSERT_TRUE(LoadTopicMsgs(r2, TRUE));
  // The untouched slot is read again on load, and the counts must then include the returned
  // message although it was deleted before the save.
  EXPECT_NE(GETMSG(r2->lpFirstMsg, 2), nullptr);
  ExpectCountsExact();
}

}  // namespace

namespace {

TEST_F(DeleteTest, DeleteTopicWhoseIndexSaveFailsIsSavedLater) {
  HCONF c = CREATECONFERENCE("C");
  HTOPIC keep = CREATETOPIC(c, "keep");
  HTOPIC gone = CREATETOPIC(c, "gone");
  Store(keep, 1, 0, "k");
  Store(gone, 1, 0, "g");
  ASSERT_TRUE(SaveDatabase());
  std::string dat = Slurp(Data("DATABASE.DAT"));
  // The index is replaced through a rename, so failing that step leaves the old file byte for
  // byte. The delete still returns TRUE, and the dirty flag carries the change over to the next
  // save.
  platform::faults::FailNth(platform::faults::Op::Rename, 1);
  EXPECT_TRUE(DELETETOPIC(gone));
  platform::faults::Reset();
  EXPECT_EQ(Slurp(Data("DATABASE.DAT")), dat) << "the old index stays whole";
  EXPECT_TRUE(fDatabaseDirty);
  ASSERT_TRUE(SaveDatabase());
  Reload();
  EXPECT_EQ(Find("C", "gone"), nullptr);
  EXPECT_EQ(Texts(Find("C", "keep"))[1], "k");
  ExpectCountsExact();
}

}  // namespace
