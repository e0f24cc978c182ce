/*
 * Feeds scratchpads to the reader and checks what reached the message base, the data folders, the
 * event log and the message boxes. Larger inputs come from fixture files; short ones are written
 * inline, where the number in a header is the length of the text that follows, line ends included.
 * Reading the same number into a topic twice stores it once, so tables that reuse a number call
 * ResetState between cases. Later tests inject a stop request, a full disk or a failed allocation,
 * and follow downloaded files into the archive.
 */
#include "reader_fixture.h"
#include "views/filelists.h"
#include "views/participants.h"

#include <map>
#include <strings.h>

// At file level because the hook is a plain function pointer, and a lambda that captures cannot
// become one. It outlives a test, so the user of it clears it first.
static std::vector<std::pair<std::string, std::string>> notedNames;

TEST_F(ReaderTest, ConferenceStylesStoreEveryMessageExactly) {
  ASSERT_TRUE(ReadFixture("conferences.spd"));
  CheckMessages({
      {"general", "chat", 12, "fred", Date(1994, 3, 5), Time(14, 20), "First line is the title", 0,
       "First line is the title\r\nx y\r\n"},
      // Blanks inside the name stay, the one before "(" does not; "c12" comments and
      // leaves the title to the text.
      {"general", "chat", 13, "jane smith", Date(1994, 3, 6), Time(9, 5), "Reply text", 12, "Reply text\r\n"},
      {"general", "news", 7, "bob", Date(1995, 3, 7), Time(10, 30), "News title line", 5,
       "News title line\r\nbody of news\r\n"},
      {"general", "news", 8, "ann", Date(2003, 4, 1), Time(8, 0), "Hello", 7, "Hello\r\n"},
      // The file ends inside this one: what arrived is stored.
      {"general", "chat", 14, "fred", Date(1994, 3, 8), Time(10, 0), "Cut message line one", 0,
       "Cut message line one\r\n"},
  });
  // The list above proves these messages are there; the counts prove that there are no others in
  // the two topics.
  EXPECT_EQ(MsgCount(Topic("general", "chat")), 3u);
  EXPECT_EQ(MsgCount(Topic("general", "news")), 2u);
  // Message 13 comments to 12 and hangs one level below it; 12 and 14 are roots.
  EXPECT_EQ(Thread(Topic("general", "chat")), "12 13:1 14");
  // The Joining line's flags reach the topic.
  WORD flags = Topic("general", "chat")->rec.wFlags;
  EXPECT_TRUE(flags & TF_FILES);
  EXPECT_TRUE(flags & TF_READONLY);
  // The flags belong to the topic that was joined and do not carry over to the next one.
  EXPECT_FALSE(Topic("general", "news")->rec.wFlags & (TF_FILES | TF_READONLY));
}

TEST_F(ReaderTest, ConferenceDescriptionSetsModeratorsDateAndTopics) {
  ASSERT_TRUE(ReadFixture("conferences.spd"));
  HCONF c = OPENCONFERENCE("general");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->rec.szModerators, "fred jane");
  EXPECT_EQ(c->rec.wCreatedDate, Date(1993, 1, 2));
  EXPECT_EQ(c->rec.wCreatedTime, Time(9, 15));
  EXPECT_NE(OPENTOPIC(c, "newtopic"), nullptr);
  // After the blank line the list has ended.
  EXPECT_EQ(OPENTOPIC(c, "later"), nullptr);
  // chat and news come from messages, newtopic from the description's list.
  EXPECT_EQ(TopicCount(c), 3);
  // The mark that ended the list is state of one read and must be back at 0 afterwards, or the
  // next description's topics would be taken as already ended.
  EXPECT_EQ(spState.fTopicListEnded, 0);
}

TEST_F(ReaderTest, SideBlocksReachTheirFiles) {
  ASSERT_TRUE(ReadFixture("conferences.spd"));
  // Resume: an end marker with another number is text; the marker's first column is free.
  EXPECT_EQ(Slurp(Folder("RESUME", "FRED.RSM")),
            "fred was last on Mon Jan 10 14:03:55 1994\r\nI like ham radio.\r\n !*_ResumeEnd_ 6\r\nstill resume\r\n");
  // The index is asked for "FRED" while the resume text has "fred".
  LPRESUMENODE r = FindResume("FRED");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rec.wSeen, 0);
  EXPECT_EQ(r->rec.wDate, Date(1994, 1, 10));
  EXPECT_STREQ(r->rec.szFile, "FRED.RSM");

  CONFINFO ci;
  // The participant list is filed under the conference's own file name, so the name is asked for,
  // not built from "general".
  GETCONFERENCEINFO(OPENCONFERENCE("general"), &ci);
  EXPECT_EQ(Slurp(Folder("PARLIST", std::string(ci.szFileName) + ".PAR")), "fred\r\njane\r\n");

  // The help list was merged at once and the help text stored under its topic's name.
  EXPECT_FALSE(Exists(Folder("VABHELP", "VABHELP.DAT")));
  ASSERT_NE(FindHelpTopic("mail"), nullptr);
  ASSERT_NE(FindHelpTopic("files"), nullptr);
  // The base name of the help file is chosen when the list is merged, so it is taken from the
  // record. An empty one would make the path below just ".HLP".
  std::string base = FindHelpTopic("mail")->rec.szHelpFile;
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(Slurp(Folder("VABHELP", base + ".HLP")), "How to send mail.\r\n");
  // Exactly two records, mail and files, with nothing before or after them.
  EXPECT_EQ(Slurp(Folder("VABHELP", "HELPLIST.DAT")).size(), 2 * HELPLISTREC_SIZE);

  EXPECT_EQ(Slurp(Folder("FLIST", "GE1000.FLS")), "FILES Mar 5 14:20 94\r\nTOOL.ZIP 12345 A useful tool\r\n");
  // No block text was taken for a message.
  EXPECT_EQ(OPENCONFERENCE(""), nullptr);
  HCONF general = OPENCONFERENCE("general");
  // Both searches give npos in a message without markers, so they agree. They differ as soon as
  // the first marker in a text is anything but the resume's odd end marker.
  for (HTOPIC t = general->lpFirstTopic; t; t = t->lpNext)
    for (HMSG m = LoadTopicMsgs(t, FALSE) ? t->lpFirstMsg : nullptr; m; m = m->lpNextNum)
      EXPECT_EQ(Text(m).find("!*_"), Text(m).find("!*_ResumeEnd_ 6")) << "a marker inside a message";
}

TEST_F(ReaderTest, MailHeadersThreadingAndMarks) {
  // Set after SetUp, which clears the hooks; TearDown takes it out again.
  SessionHost.lpfnNoteFullName = [](LPCSTR a, LPCSTR f) { notedNames.emplace_back(a, f); };
  notedNames.clear();
  ASSERT_TRUE(ReadFixture("mail.spd"));
  HTOPIC t = Topic("Mail", "messages");
  ASSERT_NE(t, nullptr);
  // The "MAIL" header found the one Mail conference.
  int mails = 0;
  for (HCONF c = lpFirstConf; c; c = c->lpNext) mails += strcasecmp(c->rec.szName, "mail") == 0;
  EXPECT_EQ(mails, 1);
  ASSERT_TRUE(LoadTopicMsgs(t, FALSE));
  // Keyed by the number the mail came with, since the base gives its own number on storing. Two
  // mails with one original number would fall together and make the size check below fail.
  std::map<DWORD, HMSG> byOrig;
  for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) byOrig[m->rec.dwOrigNumber] = m;
  ASSERT_EQ(byOrig.size(), 5u);
  ASSERT_TRUE(byOrig.count(100) && byOrig.count(101) && byOrig.count(102) && byOrig.count(103));
  HMSG parent = byOrig[100], reply = byOrig[101];
  EXPECT_STREQ(parent->rec.szAuthor, "jane@elsewhere.org");  // Reply-To before From wins
  EXPECT_STREQ(reply->rec.szAuthor, "fred");                 // own domain cut
  EXPECT_STREQ(reply->rec.szTitle, "Second");
  // The reply arrived first and still hangs under its parent.
  EXPECT_EQ(reply->rec.dwCommentTo, parent->rec.dwNumber);
  // Being a comment is not enough: the thread links must have been rebuilt too, with the parent as
  // root of the reply that was stored before it.
  EXPECT_EQ(reply->lpRoot, parent);
  // The two date forms give one date.
  EXPECT_EQ(parent->rec.wDate, Date(1994, 3, 5));
  EXPECT_EQ(reply->rec.wDate, parent->rec.wDate);
  EXPECT_EQ(reply->rec.wTime, parent->rec.wTime);
  EXPECT_EQ(Text(reply),
            "From: \"Fred Bloggs\" <fred@vab.com> (Fred Bloggs)\r\nSubject: Second\r\nIn-Reply-To: "
            "<memo.100@vab.com>\r\nDate: Mon, 5 Mar 94 14:20:33 +0000\r\n\r\nReply before its parent.\r\n");
  // Binary mail and priority are separate marks: 102 has the first without the second, 103 has the
  // second.
  EXPECT_TRUE(byOrig[102]->rec.wAttr & MA_BINMAIL);
  EXPECT_FALSE(byOrig[102]->rec.wAttr & MA_PRIORITY);
  EXPECT_TRUE(byOrig[103]->rec.wAttr & MA_PRIORITY);
  EXPECT_STREQ(byOrig[103]->rec.szTitle, "== No Subject ==");
  // Of the five mails, a single one leads to a call of the hook, with the author as stored, domain
  // already cut, and the full name without its quotes.
  ASSERT_EQ(notedNames.size(), 1u);
  EXPECT_EQ(notedNames[0], std::make_pair(std::string("fred"), std::string("Fred Bloggs")));
}

// The thread header's author ends before the blanks that part it from "(", so the
// user's own messages are found by the own-address test.
TEST_F(ReaderTest, ThreadHeaderAuthorsAreTheNameAlone) {
  // The 2 after "(" counts the letter and its line end. Author 4 has a blank inside the name,
  // which stays, and a mix of blanks and a tab before "(", which goes.
  ASSERT_TRUE(
      ReadText(">>>general/chat #1, me (2 1Mar94 10:00\nA\n"
               ">>>general/chat #2, me@VAB.COM (2 1Mar94 10:00\nB\n"
               ">>>general/chat #3, meg (2 1Mar94 10:00\nC\n"
               ">>>general/chat #4, some one  \t(2 1Mar94 10:00\nD\n"));
  // Own messages get MA_PRIORITY. The domain matches in any case, though here it stays in the
  // stored author, and "meg" shows that a name merely starting with "me" is not the user's.
  struct Case {
    DWORD number;
    const char* author;
    bool priority;
  } cases[] = {{1, "me", true}, {2, "me@VAB.COM", true}, {3, "meg", false}, {4, "some one", false}};
  for (const auto& c : cases) {
    HMSG m = Msg("general", "chat", c.number);
    ASSERT_NE(m, nullptr) << c.number;
    EXPECT_STREQ(m->rec.szAuthor, c.author) << c.number;
    EXPECT_EQ((m->rec.wAttr & MA_PRIORITY) != 0, c.priority) << c.number;
  }
}

TEST_F(ReaderTest, UsenetArticlesGetTheirNumbersTopicsAndReferences) {
  ASSERT_TRUE(ReadFixture("usenet.spd"));
  CheckMessages({
      {"UseNet", "comp.misc", 500, "alice@example.com", Date(2001, 3, 6), Time(10, 0), "Hello world", 0,
       "From: alice@example.com (Alice)\r\nNewsgroups: comp.misc\r\nSubject: Hello world\r\nMessage-Id: "
       "<a1@example.com>\r\nArticle: 500 of comp.misc\r\nDate: Tue, 6 Mar 2001 10:00:00 GMT\r\n\r\nBody one.\r\n"},
      // No Subject: never the title of the article before.
      {"UseNet", "comp.misc", 501, "bob@example.com", 0, 0, "*** NO TITLE ***", 500,
       "From: bob@example.com\r\nMessage-Id: <b1@example.com>\r\nReferences: <zz@none>, <a1@example.com> "
       "<yy@none>\r\nArticle: 501 of comp.misc\r\nLines: 1\r\n\r\nReply body.\r\n"},
  });
  HTOPIC rest = Topic("UseNet", "unknown");
  ASSERT_NE(rest, nullptr);
  ASSERT_EQ(MsgCount(rest), 1u);
  EXPECT_STREQ(rest->lpFirstMsg->rec.szTitle, "*** NO TITLE ***");
  // The id is kept without its angle brackets.
  EXPECT_STREQ(rest->lpFirstMsg->rec.szMessageId, "c1@example.com");
}

TEST_F(ReaderTest, ReadingTwiceStoresNothingTwice) {
  for (const char* f : {"conferences.spd", "mail.spd", "usenet.spd"}) ASSERT_TRUE(ReadFixture(f)) << f;
  // One string with the message count of each topic, so that a new conference, a new topic or a
  // changed count shows up in a single comparison.
  auto counts = [] {
    std::string s;
    for (HCONF c = lpFirstConf; c; c = c->lpNext)
      for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext)
        s += std::string(c->rec.szName) + "/" + t->rec.szName + "=" + std::to_string(MsgCount(t)) + " ";
    return s;
  };
  std::string once = counts();
  std::string help = Slurp(Folder("VABHELP", "HELPLIST.DAT"));
  // The second pass goes over the same three texts in the same order, with the first pass still in
  // the base.
  for (const char* f : {"conferences.spd", "mail.spd", "usenet.spd"}) ASSERT_TRUE(ReadFixture(f)) << f;
  EXPECT_EQ(counts(), once);
  // Equal bytes, not just an equal size: merging the same help list again must neither add records
  // nor change the ones there.
  EXPECT_EQ(Slurp(Folder("VABHELP", "HELPLIST.DAT")), help);
  int resumes = 0;
  for (LPRESUMENODE r = lpFirstResume; r; r = r->lpNext) ++resumes;
  EXPECT_EQ(resumes, 1);
  // The walks above count messages; this checks the counts that the base keeps itself.
  ExpectCountsExact();
}

TEST_F(ReaderTest, HostileNamesNeverBecomePaths) {
  // Taken before the read, so that files made by SetUp are not blamed on the scratchpad.
  std::vector<std::string> before = AllFiles();
  ASSERT_TRUE(ReadFixture("hostile.spd"));
  for (const auto& f : AllFiles()) {
    EXPECT_EQ(f.find("AUTOEXEC"), std::string::npos) << f;
    // A file may be old, lie in the data folders, or be the scratchpad that ReadText itself put
    // under IN. rfind with position 0 tests for a prefix, so "X/IN/" would not pass.
    bool old = std::find(before.begin(), before.end(), f) != before.end();
    EXPECT_TRUE(old || f.rfind("TIVOR/DATA/", 0) == 0 || f.rfind("IN/", 0) == 0) << f;
  }
  EXPECT_FALSE(Exists("/tmp/x.fls"));
  // None of the file lists in this fixture has an acceptable name, so the folder stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(base_ + "/c/TIVOR/DATA/FLIST"));
  EXPECT_TRUE(EventLogHas("invalid file name"));
  EXPECT_TRUE(EventLogHas("No resume for '..\\x' - invalid user name"));
  // Two users whose names share eight characters keep two files.
  LPRESUMENODE a = FindResume("longname1"), b = FindResume("longname2");
  ASSERT_TRUE(a && b);
  // Cut to eight characters both names would be "longname", and the second resume would overwrite
  // the first. The comparison ignores case because DOS file names do.
  EXPECT_STRCASENE(a->rec.szFile, b->rec.szFile);
  EXPECT_NE(Slurp(Folder("RESUME", a->rec.szFile)).find("one"), std::string::npos);
  EXPECT_NE(Slurp(Folder("RESUME", b->rec.szFile)).find("two"), std::string::npos);
}

TEST_F(ReaderTest, CutTextsAndBlocksEndAtTheNextItem) {
  ASSERT_TRUE(ReadFixture("hostile.spd"));
  CheckMessages({
      // Declared 1000 characters: the separator and a complete header end it.
      {"general", "chat", 20, "fred", Date(1994, 3, 8), Time(10, 0), "Short text but declared long.", 0,
       "Short text but declared long.\r\n"},
      {"general", "chat", 21, "jane", Date(1994, 3, 8), Time(10, 5), "Hello", 0, "Hello\r\n"},
      // The resume block without its end marker ended at this header and was dropped.
      {"general", "chat", 22, "fred", Date(1994, 3, 8), Time(11, 0), "After", 0, "After\r\n"},
  });
  // A block cut short is dropped whole: no partial file, just a line in the event log.
  EXPECT_FALSE(Exists(Folder("RESUME", "CUTOFF.RSM")));
  EXPECT_TRUE(EventLogHas("resume block ends without its end marker"));
  // The help text of an unknown topic is dropped, not stored as a message.
  EXPECT_EQ(OPENTOPIC(OPENCONFERENCE("general"), "unknown"), nullptr);
  // The three messages listed above and nothing more; neither the dropped blocks nor their lines
  // turned into a message.
  EXPECT_EQ(MsgCount(Topic("general", "chat")), 3u);
  HTOPIC mail = Topic("Mail", "messages");
  ASSERT_NE(mail, nullptr);
  ASSERT_TRUE(LoadTopicMsgs(mail, FALSE));
  ASSERT_EQ(MsgCount(mail), 2u);
  EXPECT_EQ(Text(mail->lpFirstMsg), "Subject: long\r\n\r\ndeclared too long\r\n");
  // The second mail has no header lines, so its text starts with the blank line that ends the
  // header, and the title falls back to the default.
  EXPECT_EQ(Text(mail->lpLastMsg), "\r\nNext.\r\n");
  EXPECT_STREQ(mail->lpLastMsg->rec.szTitle, "== No Subject ==");
}

// Line recognition: each case is one short scratchpad and what it stores.
TEST_F(ReaderTest, LineRecognitionTable) {
  // For a case that stores nothing, topic and body are null and number is unused.
  struct Case {
    const char* name;
    const char* text;
    const char* topic;  // topic of general that must hold the message, or null for none stored
    DWORD number;
    const char* body;
  };
  // The pairs sit on the limits: 26 equals signs make a header and 25 do not. Declared lengths may
  // miss: "no end" has 6 characters where 10 are announced, and the end of the file closes it.
  // "Text" with CR LF is exactly 6. Either way the stored text ends in one CR LF.
  const Case cases[] = {
      {"26 equals start a header",
       "==========================\ngeneral/a #1, from x, 2 chars, Mar 1 10:00 94\n"
       "--------------------------\nA\n",
       "a", 1, "A\r\n"},
      {"25 equals do not",
       "=========================\ngeneral/a #1, from x, 2 chars, Mar 1 10:00 94\n"
       "--------------------------\nA\n",
       nullptr, 0, nullptr},
      {"11 equals do not", "===========\ngeneral/a #1, from x, 2 chars, Mar 1 10:00 94\n----------\nA\n", nullptr, 0,
       nullptr},
      {"rnews 0 is ignored", "#! rnews 0\nFrom: a@b\n\nText\n", nullptr, 0, nullptr},
      {"memo length 0 is ignored", "Memo #5 (0)\nFrom: a@b\n\nText\n", nullptr, 0, nullptr},
      {"last line without line end", ">>>general/b #3, x (10 1Mar94 10:00\nno end", "b", 3, "no end\r\n"},
      {"CR LF line ends", ">>>general/b #3, x (6 1Mar94 10:00\r\nText\r\n", "b", 3, "Text\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two cases store general/b #3. Without a fresh base the second would find the first one's
    // message and compare the wrong text.
    ResetState();
    ASSERT_TRUE(ReadText(c.text));
    HCONF g = OPENCONFERENCE("general");
    if (!c.topic) {
      // Summed over all conferences, since a misread line could have landed in any of them. The
      // conferences themselves may exist, as long as they hold no messages.
      DWORD total = 0;
      for (HCONF k = lpFirstConf; k; k = k->lpNext) total += k->dwMsgs;
      EXPECT_EQ(total, 0u);
      continue;
    }
    ASSERT_NE(g, nullptr);
    HMSG m = Msg("general", c.topic, c.number);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Text(m), c.body);
  }
}

TEST_F(ReaderTest, ALongLineIsOneLine) {
  std::string line(5000, 'a');
  // The declared length is 5001, the 5000 letters and the line end. A reader that split long lines
  // would leave extra line ends in the stored text.
  std::string text = ">>>general/a #1, x (" + std::to_string(line.size() + 1) + " 1Mar94 10:00\n" + line + "\n";
  ASSERT_TRUE(ReadText(text));
  HMSG m = Msg("general", "a", 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Text(m), line + "\r\n");
}

TEST_F(ReaderTest, YearsAndMissingDates) {
  struct Case {
    const char* header;
    WORD date;
  };
  // Two-digit years turn at 80: 79 becomes 2079 and 80 becomes 1980. Years with four digits are
  // taken as they are, in both header styles.
  const Case cases[] = {
      {">>>general/a #1, x (2 1Mar79 10:00", Date(2079, 3, 1)},
      {">>>general/a #1, x (2 1Mar80 10:00", Date(1980, 3, 1)},
      {">>>general/a #1, x (2 1Mar2021 10:00", Date(2021, 3, 1)},
      // A month the service never writes: stored without a date, not a wrong one.
      {"==========================\ngeneral/a #1, from x, 2 chars, Xyz 1 10:00 94\n--------------------------", 0},
      {"==========================\ngeneral/a #1, from x, 2 chars, Mar 1 10:00 2024\n--------------------------",
       Date(2024, 3, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    // The cases all use general/a #1, so a base left from the case before would answer with the
    // old date.
    ResetState();
    ASSERT_TRUE(ReadText(std::string(c.header) + "\nA\n>>>general/a #2, y (2 1Mar94 10:00\nB\n"));
    HMSG m = Msg("general", "a", 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rec.wDate, c.date);
  }
}

TEST_F(ReaderTest, StopStoresNothingPendingAndSavesTheBase) {
  // Static so that the hook, which cannot capture, can count in it; set to 0 separately because a
  // static keeps its value when the test is repeated in one run.
  static int polls;
  polls = 0;
  SessionHost.lpfnScratchpadPoll = [] {
    // By the fourth poll message 1 is complete, while message 2 is still being collected: it
    // declares 20 characters and has 6.
    if (++polls == 4) spState.fStopRequested = 1;
  };
  boxes.clear();
  // A stopped read returns FALSE although message 1 was stored.
  EXPECT_FALSE(ReadText(">>>general/a #1, x (2 1Mar94 10:00\nA\n>>>general/a #2, x (20 1Mar94 10:00\nB\nC\nD\n"));
  EXPECT_NE(Msg("general", "a", 1), nullptr);
  EXPECT_EQ(Msg("general", "a", 2), nullptr);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().first, "Interrupted by user.");
  // Stopping is not a failure of the store, so the base is still written, unlike after a full
  // disk.
  EXPECT_TRUE(Exists(Data("DATABASE.DAT")));
}

TEST_F(ReaderTest, MissingFileIsRefusedWithItsName) {
  boxes.clear();
  // With Cancel as the answer the file is not tried again, hence the single box.
  boxAnswer = 2;  // Cancel
  EXPECT_FALSE(ReadScratchpad(0, "C:\\IN\\NOSUCH.DAT", 0));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Cannot open 'C:\\IN\\NOSUCH.DAT'");
}

TEST_F(ReaderTest, StoreFailureEndsTheReadAndKeepsWhatWasStored) {
  ASSERT_TRUE(ReadText(">>>general/a #1, x (2 1Mar94 10:00\nA\n"));
  // The disk is full: the store fails, the reading stops, the base is not saved.
  std::string text = ">>>general/a #2, x (2 1Mar94 10:00\nB\n>>>general/a #3, x (2 1Mar94 10:00\nC\n";
  // Written by hand instead of through ReadText, because the file must be on the disk before the
  // disk is made full.
  Put(base_ + "/c/IN/SCRATCHP.DAT", text);
  std::string saved = Slurp(Data("DATABASE.DAT"));
  boxes.clear();
  platform::faults::DiskFullAfter(0);
  BOOL ok = ReadScratchpad(0, "C:\\IN\\SCRATCHP.DAT", 0);
  // Switched off before the first check: a failing ASSERT leaves the test at once, and the fault
  // would stay on for the tests that follow.
  platform::faults::Reset();
  EXPECT_FALSE(ok);
  // The base file still holds what the first read saved, byte for byte.
  EXPECT_EQ(Slurp(Data("DATABASE.DAT")), saved);
  // Message 3 would be complete in the text, but reading ended at the failure of message 2.
  EXPECT_EQ(Msg("general", "a", 3), nullptr);
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().first.find("Uncorrected errors"), std::string::npos);
  EXPECT_NE(Msg("general", "a", 1), nullptr);
}

TEST_F(ReaderTest, DownloadsAreReadThenArchived) {
  // The call below takes no path, so the current directory is set to the root, where the downloads
  // are placed.
  ASSERT_EQ(_chdir("C:\\"), 0);
  std::filesystem::create_directories(base_ + "/c/TIVOR/ARCHIVE");
  Put(base_ + "/c/TIVOR/ARCHIVE/SCRATCHP.001", "older");
  Put(base_ + "/c/SCRATCHP.DAT", ">>>general/a #1, x (2 1Mar94 10:00\nA\n");
  // The length 14 is made up of 11 for the subject line, 1 for the blank line and 2 for the body.
  // Without an Article line there is no group, so it goes to the topic "unknown".
  Put(base_ + "/c/USENET.RCV", "#! rnews 14\nSubject: s\n\nB\n");
  ASSERT_TRUE(ReadDownloadedScratchpads(0));
  EXPECT_NE(Msg("general", "a", 1), nullptr);
  EXPECT_NE(Topic("UseNet", "unknown"), nullptr);
  EXPECT_FALSE(Exists(base_ + "/c/SCRATCHP.DAT"));
  // The newest file takes 001 and the one that had it moves up to 002, so nothing archived earlier
  // is lost.
  EXPECT_EQ(Slurp(base_ + "/c/TIVOR/ARCHIVE/SCRATCHP.001"), ">>>general/a #1, x (2 1Mar94 10:00\nA\n");
  EXPECT_EQ(Slurp(base_ + "/c/TIVOR/ARCHIVE/SCRATCHP.002"), "older");
  EXPECT_TRUE(Exists(base_ + "/c/TIVOR/ARCHIVE/USENET.001"));
}

TEST_F(ReaderTest, DownloadThatCannotBeArchivedIsKeptAsBak) {
  ASSERT_EQ(_chdir("C:\\"), 0);
  // A folder that does not exist, so that reading works and just the archiving fails.
  strcpy(szArchiveDir, "C:\\NOSUCH\\DIR");
  Put(base_ + "/c/SCRATCHP.RCV", ">>>general/a #1, x (2 1Mar94 10:00\nA\n");
  boxes.clear();
  // Still TRUE: the messages are stored, and the archive does not decide the result. The file
  // loses its download name but keeps its content as BAK, and a box tells the user.
  EXPECT_TRUE(ReadDownloadedScratchpads(0));
  EXPECT_FALSE(Exists(base_ + "/c/SCRATCHP.RCV"));
  EXPECT_EQ(Slurp(base_ + "/c/SCRATCHP.BAK"), ">>>general/a #1, x (2 1Mar94 10:00\nA\n");
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().first.find("could not be archived"), std::string::npos);
}

TEST_F(ReaderTest, HeaderPrecedenceAndReferences) {
  // From then Reply-To: the Reply-To replaces; an article's memo id sets no number;
  // of three references the last one known wins.
  std::string text =
      "Memo #7 (62)\nFrom: first@vab.com\nReply-To: second@vab.com\nSubject: s\n\nBody\n"
      "#! rnews 52\nMessage-Id: <p1@x>\nArticle: 10 of g\nSubject: one\n\nA\n"
      "#! rnews 52\nMessage-Id: <p2@x>\nArticle: 11 of g\nSubject: two\n\nB\n"
      "#! rnews 77\nMessage-Id: <memo.55@x>\nReferences: <p1@x> <p2@x> <p3@x>\nArticle: 12 of g\n\nC\n";
  // The lengths match the texts exactly, such as 62 for the memo: 20 for From, 25 for Reply-To, 11
  // for Subject, 1 for the blank line and 5 for the body. So each item ends by its count, not at
  // the next separator.
  ASSERT_TRUE(ReadText(text));
  HTOPIC mail = Topic("Mail", "messages");
  ASSERT_TRUE(mail && LoadTopicMsgs(mail, FALSE) && mail->lpFirstMsg);
  // The Reply-To address replaced the From address, and its domain was cut because it is the
  // user's own.
  EXPECT_STREQ(mail->lpFirstMsg->rec.szAuthor, "second");
  HMSG c = Msg("UseNet", "g", 12);
  ASSERT_NE(c, nullptr);
  // p1 is article 10, p2 is article 11 and p3 is unknown, so the comment goes to 11. The number 12
  // comes from the Article line; the 55 in the message id must not be used for it.
  EXPECT_EQ(c->rec.dwCommentTo, 11u);
  EXPECT_EQ(Msg("UseNet", "g", 55), nullptr);
}

TEST_F(ReaderTest, MailDateForms) {
  struct Case {
    const char* value;
    WORD y, m, d, h, min;
  };
  const Case cases[] = {
      {"Mon, 5 Mar 94 14:20:33 +0000", 1994, 3, 5, 14, 20},
      {"5 Mar 1994 14:20", 1994, 3, 5, 14, 20},
      {"Tue, 6 Mar 01 10:00:00 GMT", 2001, 3, 6, 10, 0},
      {"6 mar 2001 10:00", 2001, 0, 6, 10, 0},  // month names are exact: no month, so no date is stored
      {"Monday 5 Mar 94", 0, 0, 0, 0, 0},       // no comma after a weekday: no date
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Left unset on purpose for the checks: the last case expects zeros, so the parser has to fill
    // both records even when it finds no date.
    DATEREC d;
    TIMEREC t;
    ParseMailDate(c.value, &d, &t);
    EXPECT_EQ(d.wYear, c.y);
    EXPECT_EQ(d.wMonth, c.m);
    EXPECT_EQ(d.wDay, c.d);
    EXPECT_EQ(t.wHour, c.h);
    EXPECT_EQ(t.wMinute, c.min);
  }
}

TEST_F(ReaderTest, NoMemoryForTheTextReadsNothing) {
  // The file is written before the failure is armed, so that the allocation that fails is the
  // reader's.
  Put(base_ + "/c/IN/SCRATCHP.DAT", ">>>general/a #1, x (2 1Mar94 10:00\nA\n");
  boxes.clear();
  AllocFailNth(1);
  BOOL ok = ReadScratchpad(0, "C:\\IN\\SCRATCHP.DAT", 0);
  // Turned off before any check, as the checks and the second read need memory themselves.
  AllocFailNth(0);
  EXPECT_FALSE(ok);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Out of memory");
  // The failure comes before any line is handled, so not even the conference was created.
  EXPECT_EQ(OPENCONFERENCE("general"), nullptr);
  // The next read works.
  EXPECT_TRUE(ReadScratchpad(0, "C:\\IN\\SCRATCHP.DAT", 0));
  EXPECT_NE(Msg("general", "a", 1), nullptr);
}
