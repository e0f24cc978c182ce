// DATABASE.DAT, the topic files and their conversions, against hand-written fixtures.
#include "base_fixture.h"
#include "tests/support/crash_points.h"

#include "msgbase/records.h"

namespace {

// Runs LoadDatabase and SaveDatabase against real bytes in a data folder, then checks the tree of
// conferences, topics and messages or the files left behind. A test either builds a base through
// the API and looks at what was saved, or puts hand-made files down and loads them. The tests work
// on shared globals such as fDatabaseDirty, dwTotalUnread and dbHeader, so a second load within a
// test comes after FreeDatabase, ResetState or Restart. The later tests build version 0x0100 and
// 0x0110 files with small byte builders and convert them, in some cases with the run cut short and
// started again.
class DatabaseTest : public BaseTest {
 protected:
  // The base of the golden fixtures.
  void BuildGolden() {
    ASSERT_TRUE(LoadDatabase());
    HCONF c = CREATECONFERENCE("Test");
    ASSERT_NE(c, nullptr);
    HTOPIC t = CREATETOPIC(c, "General");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(Store(t, 10, 0, "First\r\n", ""), nullptr);
    // Number 12 goes in before 11, and both answer 10. Arrival order and number order therefore
    // differ, which lets the load test tell the thread order from the number order.
    ASSERT_NE(Store(t, 12, 10, "Second\r\n", ""), nullptr);
    ASSERT_NE(Store(t, 11, 10, "Third\r\n", ""), nullptr);
    ASSERT_TRUE(SaveDatabase());
  }
};

// Compares whole files byte for byte, so a change in field order, padding or integer width shows
// up here even when saving and loading still agree with each other.
TEST_F(DatabaseTest, FilesMatchTheHandWrittenLayouts) {
  BuildGolden();
  EXPECT_EQ(Slurp(Data("DATABASE.DAT")), FixtureBytes("database.hex"));
  EXPECT_EQ(Slurp(Data("Ge1000.TXT")), FixtureBytes("topic.txt.hex"));
  EXPECT_EQ(Slurp(Data("Ge1000.THD")), FixtureBytes("topic.thd.hex"));
  EXPECT_TRUE(Exists(Data("Te1000.CNF")));
  // The index is written under the temporary name first, so a finished save must leave no .TMP
  // behind.
  EXPECT_FALSE(Exists(Data("DATABASE.TMP")));
}

TEST_F(DatabaseTest, HandWrittenFilesLoadIntoTheTree) {
  Put(Data("DATABASE.DAT"), FixtureBytes("database.hex"));
  Put(Data("Ge1000.TXT"), FixtureBytes("topic.txt.hex"));
  Put(Data("Ge1000.THD"), FixtureBytes("topic.thd.hex"));
  ASSERT_TRUE(LoadDatabase());
  HCONF c = OPENCONFERENCE("Test");
  ASSERT_NE(c, nullptr);
  HTOPIC t = OPENTOPIC(c, "General");
  ASSERT_NE(t, nullptr);
  // Loading the index alone does not read the messages. The unread total of 3 comes from the
  // counters in the topic record, and LoadTopicMsgs has to run before the message list can be
  // walked.
  EXPECT_TRUE(t->rec.wFlags & TF_NOTLOADED);
  EXPECT_EQ(dwTotalUnread, 3u);
  ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
  // Siblings stay in stored order in the thread view, so 12 comes before 11, both one level below
  // 10. The number chain sorts the same three messages as 10, 11, 12.
  EXPECT_EQ(Thread(t), "10 12:1 11:1");
  EXPECT_EQ(Numbers(t), "10 11 12");
  HMSG m = GETMSG(t->lpFirstMsg, 12);
  ASSERT_NE(m, nullptr);
  LPSTR text = GETMSGTEXT(m);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Second\r\n");
  // GETMSGTEXT hands out a buffer that the caller gives back through FREEMSGTEXTBUFFER.
  FREEMSGTEXTBUFFER(text);
  EXPECT_FALSE(fDatabaseDirty);  // the counts matched: nothing to repair
}

TEST_F(DatabaseTest, MissingIndexIsAnEmptyBaseAndLeavesNoFile) {
  ASSERT_TRUE(LoadDatabase());
  EXPECT_EQ(GETCONFERENCE(nullptr), nullptr);
  EXPECT_EQ(dbHeader.poDefault.wFlags, PO_MAXMSGS | PO_COMPACT);
  EXPECT_EQ(dbHeader.poDefault.wMaxMsgs, 100);
  EXPECT_EQ(dbHeader.poDefault.wMaxDays, 30);
  // Saving the untouched empty base counts as success but creates no index, so the next start
  // again finds no file and takes the same defaults.
  EXPECT_TRUE(SaveDatabase());
  EXPECT_FALSE(Exists(Data("DATABASE.DAT")));
}

// Feeds ten-byte headers, stored low byte first: BC 44 is the magic 0x44BC and 20 01 is version
// 0x0120. Accepted headers have no records behind them, which makes an empty base and not an
// error.
TEST_F(DatabaseTest, HeaderAcceptance) {
  struct Case {
    const char* header;
    bool accepted;
  } cases[] = {
      {"BC 44 20 01 w:5 w:100 w:30", true},
      {"00 00 20 01 w:5 w:100 w:30", false},  // current version needs the magic
      {"00 00 10 01 w:5 w:100 w:30", true},   // older versions whatever the magic
      {"12 34 00 01 w:5 w:100 w:30", true},
      {"BC 44 30 01 w:5 w:100 w:30", false},
      {"BC 44 20", false},  // a short header
  };
  for (const auto& c : cases) {
    // Clears what the previous case loaded, and its boxes too, so that boxes[0] below belongs to
    // the present case.
    ResetState();
    boxes.clear();
    std::string tmp = base_ + "/h.hex";
    Put(tmp, c.header);
    std::string bytes;
    {
      // FixtureBytes reads from the source tree; parse the inline header the same way.
      std::ifstream f(tmp);
      std::string tok;
      while (f >> tok) {
        // A "w:" token is a decimal WORD written low byte first: w:100 gives 64 00. Other tokens
        // are single hex bytes.
        if (tok.rfind("w:", 0) == 0) {
          unsigned v = (unsigned)std::stoul(tok.substr(2));
          bytes += (char)(v & 0xFF);
          bytes += (char)(v >> 8);
        } else {
          bytes += (char)std::stoul(tok, nullptr, 16);
        }
      }
    }
    Put(Data("DATABASE.DAT"), bytes);
    EXPECT_EQ(LoadDatabase() != 0, c.accepted) << c.header;
    if (!c.accepted) {
      ASSERT_FALSE(boxes.empty());
      EXPECT_NE(boxes[0].first.find("DATABASE.DAT"), std::string::npos);
    }
  }
}

// Creates the conferences as Beta, alpha, mail and expects them back as mail, alpha, Beta: mail
// leads, and the others are sorted without regard to case. A plain byte comparison would put
// "Beta" before "alpha".
TEST_F(DatabaseTest, RoundTripKeepsEveryFieldAndOrder) {
  ASSERT_TRUE(LoadDatabase());
  HCONF b = CREATECONFERENCE("Beta");
  HCONF a = CREATECONFERENCE("alpha");
  HCONF mail = CREATECONFERENCE("mail");
  ASSERT_TRUE(a && b && mail);
  strcpy(a->rec.szModerators, "bob alice");
  a->rec.wCreatedDate = 0x1C65;
  a->rec.abReserved[59] = 0x5A;  // written back as read
  HTOPIC t1 = CREATETOPIC(a, "one");
  HTOPIC t2 = CREATETOPIC(a, "two");
  ASSERT_TRUE(t1 && t2);
  strcpy(t2->rec.szSignature, "mysig");
  t2->rec.po = PURGEOPTIONS{PO_MAXAGE, 7, 9};
  // Writing straight into the records does not go through a call that could mark the base as
  // changed, so the flag is set by hand before the save.
  fDatabaseDirty = TRUE;
  ASSERT_TRUE(SaveDatabase());
  std::string first = Slurp(Data("DATABASE.DAT"));
  // Empties the tree so that the checks below see what came from the disk and not the records
  // still in memory.
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  HCONF c = GETCONFERENCE(nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(GETCONFERENCENAME(c), "mail");
  c = GETCONFERENCE(c);
  EXPECT_STREQ(GETCONFERENCENAME(c), "alpha");
  EXPECT_STREQ(c->rec.szModerators, "bob alice");
  EXPECT_EQ(c->rec.abReserved[59], 0x5A);
  EXPECT_EQ(c->rec.wTopics, 2);
  HTOPIC t = GETLASTTOPIC(c);
  EXPECT_STREQ(GETTOPICNAME(t), "two");
  EXPECT_STREQ(t->rec.szSignature, "mysig");
  EXPECT_EQ(t->rec.po.wMaxDays, 9);
  EXPECT_STREQ(GETCONFERENCENAME(GETCONFERENCE(c)), "Beta");
  // Without the flag the save could leave the file alone, and the comparison would then only hold
  // the first file against itself.
  fDatabaseDirty = TRUE;
  ASSERT_TRUE(SaveDatabase());
  EXPECT_EQ(Slurp(Data("DATABASE.DAT")), first);
}

// An empty tree has two meanings, told apart by fDatabaseDirty. When clean, it was merely freed
// and the index must stay; when dirty, the last conference was deleted and the index goes too.
TEST_F(DatabaseTest, SavingAfterTheLastConferenceWentRemovesTheIndex) {
  BuildGolden();
  ASSERT_TRUE(Exists(Data("DATABASE.DAT")));
  FreeDatabase();
  // Freeing alone never writes: the index stays.
  EXPECT_TRUE(SaveDatabase());
  EXPECT_TRUE(Exists(Data("DATABASE.DAT")));
  fDatabaseDirty = TRUE;  // as after deleting the last conference
  EXPECT_TRUE(SaveDatabase());
  EXPECT_FALSE(Exists(Data("DATABASE.DAT")));
}

TEST_F(DatabaseTest, FailedLoadAfterFreeDoesNotDeleteTheIndex) {
  BuildGolden();
  std::string dat = Slurp(Data("DATABASE.DAT"));
  FreeDatabase();
  boxAnswer = 1;  // IDOK
  // The index cannot be read: the load fails and the shut-down save must not
  // take the empty tree for the base.
  platform::faults::FailNth(platform::faults::Op::Open, 1, DOSERR_SHARING_VIOLATION);
  EXPECT_FALSE(LoadDatabase());
  // Takes the fault away before the save. The index then survives because of the state the failed
  // load left, not because the disk still refuses.
  platform::faults::Reset();
  EXPECT_TRUE(SaveDatabase());
  EXPECT_EQ(Slurp(Data("DATABASE.DAT")), dat);
}

// A cut index still loads as far as its records are whole. The golden file has a 10-byte header, a
// 237-byte conference record and a 179-byte topic record; taking 100 bytes off leaves 79 of the
// topic, so the conference survives without it.
TEST_F(DatabaseTest, TruncatedIndexIsReportedAndKeptAsBad) {
  BuildGolden();
  std::string dat = Slurp(Data("DATABASE.DAT"));
  Put(Data("DATABASE.DAT"), dat.substr(0, dat.size() - 100));  // inside the TOPICREC
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  EXPECT_TRUE(fDatabaseTruncated);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].first.find("cut short"), std::string::npos);
  EVENTLOGREC r{};
  // Mode 0 fetches the newest log entry, so the cut must be logged as well as shown in a box.
  ASSERT_EQ(GETNEXTEVENTLOGITEM(0, 0, &r), 0);
  EXPECT_EQ(r.wKind, LOG_ERROR | LOG_DATABASE);
  HCONF c = OPENCONFERENCE("Test");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->lpFirstTopic, nullptr);
  fDatabaseDirty = TRUE;
  ASSERT_TRUE(SaveDatabase());
  // The new index lacks the lost topic, so the damaged bytes must be kept under another name
  // before the save replaces them.
  EXPECT_EQ(Slurp(Data("DATABASE.BAD")), dat.substr(0, dat.size() - 100));
}

// Models a stop between the removal of the old index and the renaming of the new one. The complete
// .TMP is then the sole copy, and the load must move it into place unchanged.
TEST_F(DatabaseTest, LeftoverTempFileIsTakenWhenTheIndexIsMissing) {
  BuildGolden();
  std::string dat = Slurp(Data("DATABASE.DAT"));
  std::filesystem::rename(Data("DATABASE.DAT"), Data("DATABASE.TMP"));
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  HCONF c = OPENCONFERENCE("Test");
  ASSERT_NE(c, nullptr);
  EXPECT_NE(OPENTOPIC(c, "General"), nullptr);
  EXPECT_EQ(Slurp(Data("DATABASE.DAT")), dat);
  EXPECT_FALSE(Exists(Data("DATABASE.TMP")));
}

TEST_F(DatabaseTest, CutShortTempFileIsKeptAsideAndTheBaseStillStarts) {
  BuildGolden();
  std::string dat = Slurp(Data("DATABASE.DAT"));
  // A first save that a crash cut short: no DATABASE.DAT, a partial DATABASE.TMP.
  for (size_t cut : {size_t(4), size_t(10 + 100), dat.size() - 1}) {
    // Removing a file that is not there is no error, so the first round can do this too. A .BAD
    // left from an earlier round would otherwise blur the check at the end.
    std::filesystem::remove(Data("DATABASE.DAT"));
    std::filesystem::remove(Data("DATABASE.BAD"));
    Put(Data("DATABASE.TMP"), dat.substr(0, cut));
    FreeDatabase();
    ASSERT_TRUE(LoadDatabase()) << "cut at " << cut;
    EXPECT_EQ(OPENCONFERENCE("Test"), nullptr) << "a partial index is never taken, cut at " << cut;
    EXPECT_FALSE(Exists(Data("DATABASE.TMP")));
    EXPECT_FALSE(Exists(Data("DATABASE.DAT")));
    EXPECT_EQ(Slurp(Data("DATABASE.BAD")), dat.substr(0, cut)) << "the partial file is kept, cut at " << cut;
  }
}

// Two records with the same topic name and the same base name describe the same files. Taking both
// would make the unread total 6 instead of 3 and let two topics write to one set of files.
TEST_F(DatabaseTest, DuplicateTopicRecordCountsOnce) {
  BuildGolden();
  std::string dat = Slurp(Data("DATABASE.DAT"));
  // The conference's topic count becomes 2 and its topic record follows twice.
  std::string topic = dat.substr(10 + 237, 179);
  // The topic count is the WORD behind the 80-byte conference name, which starts after the 10-byte
  // header. Changing its low byte is enough, as the high byte is already zero.
  dat[10 + 80] = 2;
  dat += topic;
  Put(Data("DATABASE.DAT"), dat);
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  HCONF c = OPENCONFERENCE("Test");
  EXPECT_EQ(c->rec.wTopics, 1);
  EXPECT_EQ(dwTotalUnread, 3u);
  EXPECT_EQ(c->dwMsgs, 3u);
}

// Counterpart of the test above: the same name with a different base name means other files, so
// the topic is kept and the event is logged. Dropping it would leave its files without an owner.
TEST_F(DatabaseTest, SameTopicNameWithOtherFilesStaysATopic) {
  BuildGolden();
  std::string dat = Slurp(Data("DATABASE.DAT"));
  std::string topic = dat.substr(10 + 237, 179);
  // The base name sits at offset 80, after 78 bytes of name and a WORD. Six characters replace
  // six, so the closing NUL stays. The five DWORD counters start at 89, after the 9-byte base
  // name.
  memcpy(&topic[80], "Ge1001", 6);  // another base name: files of its own
  memset(&topic[89], 0, 20);        // no messages counted
  dat[10 + 80] = 2;
  Put(Data("DATABASE.DAT"), dat + topic);
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  HCONF c = OPENCONFERENCE("Test");
  EXPECT_EQ(c->rec.wTopics, 2);
  EXPECT_STREQ(GETLASTTOPIC(c)->rec.szFileName, "Ge1001");
  EVENTLOGREC r{};
  ASSERT_EQ(GETNEXTEVENTLOGITEM(0, 0, &r), 0);
  EXPECT_STREQ(r.szText, "Duplicate topic Test/General kept");
  fDatabaseDirty = TRUE;
  ASSERT_TRUE(SaveDatabase());
  EXPECT_EQ(Slurp(Data("DATABASE.DAT")), dat + topic);  // saved back, nothing orphaned
}

// A base name is two characters and a number counted up from 1000. "xyz" would repeat xy1000 and
// so gets 1001, while the one-character name "#" is filled up with an underscore.
TEST_F(DatabaseTest, BaseNamesFromTheFirstTwoCharacters) {
  ASSERT_TRUE(LoadDatabase());
  HCONF c = CREATECONFERENCE("Conf");
  HTOPIC a = CREATETOPIC(c, "xylophone");
  HTOPIC b = CREATETOPIC(c, "xyz");
  HTOPIC h = CREATETOPIC(c, "#");
  ASSERT_TRUE(a && b && h);
  EXPECT_STREQ(a->rec.szFileName, "xy1000");
  EXPECT_STREQ(b->rec.szFileName, "xy1001");
  EXPECT_STREQ(h->rec.szFileName, "#_1000");
}

// A number also counts as taken when a file on disk has it, even if no topic in the tree does. The
// new topic would otherwise start out on the stale .THD.
TEST_F(DatabaseTest, BaseNameSkipsFilesLeftUnderIt) {
  ASSERT_TRUE(LoadDatabase());
  Put(Data("ab1000.THD"), std::string(270, 'x'));  // a stale topic file
  HCONF c = CREATECONFERENCE("Conf");
  HTOPIC t = CREATETOPIC(c, "abc");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->rec.szFileName, "ab1001");
}

TEST_F(DatabaseTest, FailedSaveKeepsTheOldIndexAndRetryWrites) {
  BuildGolden();
  std::string dat = Slurp(Data("DATABASE.DAT"));
  HCONF c = CREATECONFERENCE("Another");
  ASSERT_NE(c, nullptr);
  // With two conferences and one topic the index needs 10 + 2 * 237 + 179 = 663 bytes, so the disk
  // fills up in the middle of the write.
  platform::faults::DiskFullAfter(100);
  EXPECT_FALSE(SaveDatabase());
  // The flag has to outlast the failure, since it is what makes the retry below write the file.
  EXPECT_TRUE(fDatabaseDirty);
  EXPECT_EQ(Slurp(Data("DATABASE.DAT")), dat);
  EXPECT_FALSE(Exists(Data("DATABASE.TMP")));
  platform::faults::Reset();
  EXPECT_TRUE(SaveDatabase());
  EXPECT_FALSE(fDatabaseDirty);
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  EXPECT_NE(OPENCONFERENCE("Another"), nullptr);
  EXPECT_NE(OPENCONFERENCE("Test"), nullptr);
}

// ---------------------------------------------------------------- conversions

std::string Le32(DWORD v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; }
// The braces choose the constructor that takes a list of characters, so zero bytes stay in the
// string.
std::string Le16(WORD v) { return std::string{(char)v, (char)(v >> 8)}; }
// Pads with NULs to exactly n bytes. The text must not be longer than n, because n - s.size() is
// unsigned and would wrap to a huge length.
std::string Str(const std::string& s, size_t n) { return s + std::string(n - s.size(), '\0'); }

// Builds a 230-byte version 0x0110 thread record. pos is the record's own offset in the .THD, so
// the second one carries 230; off and len locate its text in the .TXT.
std::string Rec110(DWORD n, DWORD c, const std::string& title, const std::string& author, DWORD off, DWORD len,
                   WORD attr, DWORD pos, const std::string& id) {
  return Le32(n) + Le32(c) + Str(title, 80) + Str(author, 40) + Le16(7269) + Le16(18656) + Le32(off) + Le32(len) +
         Le16(attr) + Le32(pos) + Str(id, 80) + Le32(n);
}

// The version 0x0100 record takes 226 bytes: 80 bytes for the author instead of 40, no message id,
// and 40 zero bytes at the end. Records therefore start at 0, 226 and 452.
std::string Rec100(DWORD n, DWORD c, const std::string& title, DWORD off, DWORD len, WORD attr, DWORD pos) {
  return Le32(n) + Le32(c) + Str(title, 80) + Str("someone", 80) + Le16(7269) + Le16(18656) + Le32(off) + Le32(len) +
         Le16(attr) + Le32(pos) + std::string(40, '\0');
}

// Builds an index with one conference and one topic. The old form has a 162-byte conference record
// without a base name and a 115-byte topic record; the later form has 237 and 179 bytes. The five
// counters are fixed, whatever messages the caller puts in the .THD.
std::string Index(WORD version, const std::string& conf, const std::string& topicBase, const std::string& topic,
                  bool old100) {
  std::string f = Le16(0x44BC) + Le16(version) + Le16(5) + Le16(100) + Le16(30);
  if (old100) {
    f += Str(conf, 80) + Le16(1) + std::string(80, '\0');
    f += Str(topic, 78) + Le16(0) + Str(topicBase, 9) + Le32(2) + Le32(2) + Le32(0) + Le32(1) + Le32(2) + Le16(5) +
         Le16(100) + Le16(30);
  } else {
    f += Str(conf, 80) + Le16(1) + std::string(80, '\0') + Str("co1000", 9) + Le16(1) + std::string(64, '\0');
    f += Str(topic, 78) + Le16(0) + Str(topicBase, 9) + Le32(2) + Le32(2) + Le32(0) + Le32(1) + Le32(2) + Le16(5) +
         Le16(100) + Le16(30) + Le32(0) + std::string(60, '\0');
  }
  return f;
}

// Slots grow from 230 to 270 bytes, so the second record moves and its dwThdPos must change from
// 230 to 270. Text offsets stay valid because the .TXT is left as it is.
TEST_F(DatabaseTest, Version110ConvertsTheThreadFiles) {
  std::string txt = std::string(162, '\0') + "hello\r\nworld\r\n";
  Put(Data("DATABASE.DAT"), Index(0x0110, "conf", "to1000", "topic", false));
  Put(Data("to1000.THD"),
      Rec110(1, 0, "Hi", "ann", 162, 7, 0, 0, "<a@b>") + Rec110(2, 1, "Re", "bob", 169, 7, 1, 230, ""));
  Put(Data("to1000.TXT"), txt);
  ASSERT_TRUE(LoadDatabase());
  std::string thd = Slurp(Data("to1000.THD"));
  ASSERT_EQ(thd.size(), 540u);
  THDREC r;
  ReadThdRec((const BYTE*)thd.data() + 270, &r);
  EXPECT_EQ(r.dwNumber, 2u);
  EXPECT_EQ(r.dwCommentTo, 1u);
  EXPECT_STREQ(r.szAuthor, "bob");
  EXPECT_EQ(r.dwThdPos, 270u);
  EXPECT_EQ(r.dwTextOffset, 169u);
  ReadThdRec((const BYTE*)thd.data(), &r);
  EXPECT_STREQ(r.szMessageId, "<a@b>");
  EXPECT_EQ(Slurp(Data("to1000.TXT")), txt);
  // The version follows the two magic bytes. Once it reads 0x0120, later starts no longer take the
  // base for an old one.
  EXPECT_EQ(Slurp(Data("DATABASE.DAT")).substr(2, 2), Le16(0x0120));
  EXPECT_FALSE(Exists(Data("to1000.XXX")));
  // Converting again finds the slots at 270-byte offsets and leaves them.
  std::string idx = Index(0x0110, "conf", "to1000", "topic", false);
  FreeDatabase();
  Put(Data("DATABASE.DAT"), idx);
  ASSERT_TRUE(LoadDatabase());
  EXPECT_EQ(Slurp(Data("to1000.THD")), thd);
}

// Fifty filler bytes come before the texts, so "hello" starts at 50 and "world" at 50 + 7 = 57.
// The texts are read through the converted records, which shows that offsets and .TXT still fit
// each other.
TEST_F(DatabaseTest, Version100ConvertsBothFilesOnce) {
  std::string txt = std::string(50, 'j') + "hello\r\n" + "world\r\n";
  Put(Data("DATABASE.DAT"), Index(0x0100, "conf", "to1000", "topic", true));
  Put(Data("to1000.THD"), Rec100(1, 0, "Hi", 50, 7, 0x20, 0) + Rec100(2, 1, "Re", 57, 7, 0, 226));
  Put(Data("to1000.TXT"), txt);
  boxAnswer = 1;  // IDOK
  ASSERT_TRUE(LoadDatabase());
  HTOPIC t = OPENTOPIC(OPENCONFERENCE("conf"), "topic");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rec.dwPriority, 1u);
  ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
  EXPECT_EQ(Thread(t), "1 2:1");
  LPSTR s = GETMSGTEXT(GETMSG(t->lpFirstMsg, 2));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "world\r\n");
  FREEMSGTEXTBUFFER(s);
  std::string converted = Slurp(Data("to1000.THD"));
  // A start that still finds version 0x0100 must not convert the topic again.
  FreeDatabase();
  Put(Data("DATABASE.DAT"), Index(0x0100, "conf", "to1000", "topic", true));
  ASSERT_TRUE(LoadDatabase());
  EXPECT_EQ(Slurp(Data("to1000.THD")), converted);
}

TEST_F(DatabaseTest, Version100ResumesASwapThatStoppedHalfWay) {
  std::string txt = std::string(50, 'j') + "hello\r\n" + "world\r\n";
  std::string oldThd = Rec100(1, 0, "Hi", 50, 7, 0, 0) + Rec100(2, 1, "Re", 57, 7, 0, 226);
  std::string idx = Index(0x0100, "conf", "to1000", "topic", true);
  Put(Data("DATABASE.DAT"), idx);
  Put(Data("to1000.THD"), oldThd);
  Put(Data("to1000.TXT"), txt);
  ASSERT_TRUE(LoadDatabase());
  std::string newThd = Slurp(Data("to1000.THD")), newTxt = Slurp(Data("to1000.TXT"));
  FreeDatabase();
  // The power went after the .TXT swap: new .TXT, old .THD, the new one in .XXX.
  Put(Data("DATABASE.DAT"), idx);
  Put(Data("to1000.THD"), oldThd);
  Put(Data("to1000.XXX"), newThd);
  ASSERT_TRUE(LoadDatabase());
  EXPECT_EQ(Slurp(Data("to1000.THD")), newThd);
  EXPECT_EQ(Slurp(Data("to1000.TXT")), newTxt);
  EXPECT_FALSE(Exists(Data("to1000.XXX")));
}

// Mail numbers 100, 105, 110 become 1, 2, 3. The reply link must follow, so the comment to 100
// becomes a comment to 1, while the old number stays in dwOrigNumber.
TEST_F(DatabaseTest, Version100RenumbersMail) {
  std::string txt = std::string(162, '\0') + "a\r\n" + "b\r\n" + "c\r\n";
  Put(Data("DATABASE.DAT"), Index(0x0100, "mail", "me1000", "messages", true));
  Put(Data("me1000.THD"),
      Rec100(100, 0, "A", 162, 3, 0, 0) + Rec100(105, 100, "B", 165, 3, 0, 226) + Rec100(110, 0, "C", 168, 3, 0, 452));
  Put(Data("me1000.TXT"), txt);
  ASSERT_TRUE(LoadDatabase());
  HTOPIC t = OPENTOPIC(OPENCONFERENCE("mail"), "messages");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rec.dwFirst, 1u);
  // None of the counters in the index fixture is 3, so this value has to come from the converted
  // messages.
  EXPECT_EQ(t->rec.dwLast, 3u);
  ASSERT_TRUE(LoadTopicMsgs(t, TRUE));
  EXPECT_EQ(Numbers(t), "1 2 3");
  EXPECT_EQ(Thread(t), "1 2:1 3");
  HMSG b = GETMSG(t->lpFirstMsg, 2);
  EXPECT_EQ(b->rec.dwOrigNumber, 105u);
  EXPECT_EQ(b->rec.dwCommentTo, 1u);
  LPSTR s = GETMSGTEXT(b);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "b\r\n");
  FREEMSGTEXTBUFFER(s);
}

TEST_F(DatabaseTest, Version100ConversionSurvivesAPowerCutAnywhere) {
  std::string txt = std::string(50, 'j') + "hello\r\n" + "world\r\n";
  std::string thd = Rec100(1, 0, "Hi", 50, 7, 0, 0) + Rec100(2, 1, "Re", 57, 7, 0, 226);
  std::string idx = Index(0x0100, "conf", "to1000", "topic", true);
  // Puts the same old base back before a run. The listed files are not part of it, so they would
  // be remnants of an earlier run and could change which path the conversion takes.
  auto setUp = [&] {
    FreeDatabase();
    ResetEventLog();
    platform::dos::ResetForTests();
    for (const char* f : {"to1000.XXX", "to1000.YYY", "DATABASE.TMP", "co1000.CNF"}) std::filesystem::remove(Data(f));
    Put(Data("DATABASE.DAT"), idx);
    Put(Data("to1000.THD"), thd);
    Put(Data("to1000.TXT"), txt);
  };
  BOOL loaded = FALSE;
  tivortest::EveryCrashPoint(
      {"", setUp, [&] { loaded = LoadDatabase(); },
       [&] {
         ASSERT_TRUE(loaded);
         // Guards the test itself: a load that hardly touched the disk would offer too few places
         // to cut, and the checks would pass without proving much.
         ASSERT_GT(platform::faults::MutatingOps(), 4);
       },
       [&](int k) {
         Restart();
         // The next start finishes the conversion, whatever the cut left behind.
         ASSERT_TRUE(LoadDatabase()) << k;
         HTOPIC t = OPENTOPIC(OPENCONFERENCE("conf"), "topic");
         ASSERT_NE(t, nullptr) << k;
         ASSERT_TRUE(LoadTopicMsgs(t, TRUE)) << k;
         ASSERT_EQ(Numbers(t), "1 2") << k;
         for (auto [num, want] : {std::pair<DWORD, const char*>{1, "hello\r\n"}, {2, "world\r\n"}}) {
           LPSTR s = GETMSGTEXT(GETMSG(t->lpFirstMsg, num));
           ASSERT_NE(s, nullptr) << k;
           EXPECT_STREQ(s, want) << k;
           FREEMSGTEXTBUFFER(s);
         }
         // Readable messages are not enough: the version must have been raised too, or the
         // conversion would still be pending.
         EXPECT_EQ(Slurp(Data("DATABASE.DAT")).substr(2, 2), Le16(0x0120)) << k;
       }});
}

// The checks look at the second message because its record moves from offset 230 to 270. The first
// starts at 0 in both layouts and would look right even in a half-converted file.
TEST_F(DatabaseTest, Version110ConversionSurvivesAPowerCutAnywhere) {
  std::string txt = std::string(162, '\0') + "hello\r\nworld\r\n";
  std::string thd = Rec110(1, 0, "Hi", "ann", 162, 7, 0, 0, "") + Rec110(2, 1, "Re", "bob", 169, 7, 0, 230, "");
  std::string idx = Index(0x0110, "conf", "to1000", "topic", false);
  auto setUp = [&] {
    FreeDatabase();
    ResetEventLog();
    platform::dos::ResetForTests();
    for (const char* f : {"to1000.XXX", "DATABASE.TMP"}) std::filesystem::remove(Data(f));
    Put(Data("DATABASE.DAT"), idx);
    Put(Data("to1000.THD"), thd);
    Put(Data("to1000.TXT"), txt);
  };
  BOOL loaded = FALSE;
  tivortest::EveryCrashPoint({"", setUp, [&] { loaded = LoadDatabase(); }, [&] { ASSERT_TRUE(loaded); },
                              [&](int k) {
                                // Lifts the fault and drops the tree and the DOS state, so the
                                // load below sees just what the cut left on disk.
                                platform::faults::Reset();
                                FreeDatabase();
                                platform::dos::ResetForTests();
                                ASSERT_TRUE(LoadDatabase()) << k;
                                HTOPIC t = OPENTOPIC(OPENCONFERENCE("conf"), "topic");
                                ASSERT_TRUE(t && LoadTopicMsgs(t, TRUE)) << k;
                                ASSERT_EQ(Thread(t), "1 2:1") << k;
                                LPSTR s = GETMSGTEXT(GETMSG(t->lpFirstMsg, 2));
                                ASSERT_NE(s, nullptr) << k;
                                EXPECT_STREQ(s, "world\r\n") << k;
                                EXPECT_STREQ(GETMSG(t->lpFirstMsg, 2)->rec.szAuthor, "bob") << k;
                                FREEMSGTEXTBUFFER(s);
                              }});
}

// The danger here is renumbering twice. A second pass over converted mail would record 1, 2, 3 as
// the original numbers and lose 100, 105, 110.
TEST_F(DatabaseTest, MailRenumberingSurvivesAPowerCutAnywhere) {
  std::string txt = std::string(162, '\0') + "a\r\n" + "b\r\n" + "c\r\n";
  std::string thd =
      Rec100(100, 0, "A", 162, 3, 0, 0) + Rec100(105, 100, "B", 165, 3, 0, 226) + Rec100(110, 0, "C", 168, 3, 0, 452);
  std::string idx = Index(0x0100, "mail", "me1000", "messages", true);
  auto setUp = [&] {
    FreeDatabase();
    platform::dos::ResetForTests();
    for (const char* f : {"me1000.XXX", "me1000.YYY", "DATABASE.TMP"}) std::filesystem::remove(Data(f));
    Put(Data("DATABASE.DAT"), idx);
    Put(Data("me1000.THD"), thd);
    Put(Data("me1000.TXT"), txt);
  };
  BOOL loaded = FALSE;
  tivortest::EveryCrashPoint({"", setUp, [&] { loaded = LoadDatabase(); }, [&] { ASSERT_TRUE(loaded); },
                              [&](int k) {
                                platform::faults::Reset();
                                FreeDatabase();
                                platform::dos::ResetForTests();
                                ASSERT_TRUE(LoadDatabase()) << k;
                                HTOPIC t = OPENTOPIC(OPENCONFERENCE("mail"), "messages");
                                ASSERT_TRUE(t && LoadTopicMsgs(t, TRUE)) << k;
                                ASSERT_EQ(Thread(t), "1 2:1 3") << k;
                                std::string origs;
                                // Follows the number chain, so the original numbers come out in
                                // the order of the new ones.
                                for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum)
                                  origs += std::to_string(m->rec.dwOrigNumber) + " ";
                                EXPECT_EQ(origs, "100 105 110 ") << k;
                              }});
}

// Declining the conversion must end the load with nothing changed. The index names topic files
// that were not put down, because this path should not get as far as needing them.
TEST_F(DatabaseTest, Version100ExitLeavesEverything) {
  std::string idx = Index(0x0100, "conf", "to1000", "topic", true);
  Put(Data("DATABASE.DAT"), idx);
  boxAnswer = 2;  // Exit
  EXPECT_FALSE(LoadDatabase());
  EXPECT_EQ(Slurp(Data("DATABASE.DAT")), idx);
}

}  // namespace
