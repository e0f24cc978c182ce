// Wrong results met on new scratchpads: each a small fixture and what it must store.
#include "reader_fixture.h"

#include <set>

namespace {

std::string Conferences() {
  std::string s;
  for (HCONF c = lpFirstConf; c; c = c->lpNext) s += std::string(c->rec.szName) + " ";
  return s;
}
std::string Topics(const char* conf) {
  std::string s;
  HCONF c = OPENCONFERENCE(conf);
  for (HTOPIC t = c ? c->lpFirstTopic : nullptr; t; t = t->lpNext) s += std::string(t->rec.szName) + " ";
  return s;
}
// Every stored message numbered 0 (a bogus one), as conf/topic.
std::string ZeroNumbered() {
  std::string s;
  for (HCONF c = lpFirstConf; c; c = c->lpNext)
    for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext)
      if (LoadTopicMsgs(t, FALSE))
        for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum)
          if (m->rec.dwNumber == 0) s += std::string(c->rec.szName) + "/" + t->rec.szName + " ";
  return s;
}

}  // namespace

// A line that starts with ">>>" but is no complete thread header is text, in every
// style of message.
TEST_F(ReaderTest, QuotedThreadLinesAreText) {
  ASSERT_TRUE(ReadFixture("quoted.spd"));
  CheckMessages({
      {"general", "chat", 30, "fred", Date(1994, 3, 9), Time(10, 0), "Reply line one", 0,
       "Reply line one\r\n>>> as you said\r\n>>>not/a header\r\nend of reply\r\n"},
      {"general", "news", 31, "jane", Date(1994, 3, 9), Time(10, 5), "News text", 0,
       "News text\r\n>>> >>>general/chat #30, fred\r\n>>>>general/chat #30, fred (61 9Mar94 10:00\r\n"},
      {"general", "chat", 32, "bob", Date(1994, 3, 9), Time(10, 10), "Long style", 0,
       "Long style\r\n>>> quoted in long style\r\n"},
      {"general", "chat", 33, "ann", Date(1994, 3, 9), Time(10, 20), "Short style", 0,
       "Short style\r\n>>> quoted in short style\r\n"},
      {"general", "chat", 34, "fred", Date(1994, 3, 9), Time(11, 0), "Last", 0, "Last\r\n"},
      {"UseNet", "comp.misc", 600, "x@y.org", 0, 0, "art", 0,
       "From: x@y.org\r\nSubject: art\r\nArticle: 600 of comp.misc\r\n\r\nArticle text\r\n>>> quoted in article\r\n"},
  });
  HTOPIC mail = Topic("Mail", "messages");
  ASSERT_EQ(MsgCount(mail), 1u);
  EXPECT_EQ(Text(mail->lpFirstMsg), "From: ann@vab.com\r\nSubject: mail\r\n\r\nMail text\r\n>>> quoted in mail\r\n");
  EXPECT_EQ(ZeroNumbered(), "");
  EXPECT_EQ(Conferences(), "Mail general UseNet ");
  EXPECT_EQ(Topics("general"), "chat news ");
  EXPECT_EQ(MsgCount(Topic("general", "chat")), 4u);
  // The Joining line after the quoted one still reached its topic.
  EXPECT_TRUE(Topic("general", "news")->rec.wFlags & TF_FILES);
}

// A Joining line's flags are the joined topic's alone.
TEST_F(ReaderTest, JoiningFlagsReachOnlyTheJoinedTopic) {
  ASSERT_TRUE(ReadFixture("joining.spd"));
  struct Case {
    const char* conf;
    const char* topic;
    WORD flags;
  } cases[] = {
      {"UseNet", "comp.misc", 0},  // an article after the Joining line
      {"general", "other", 0},     // a thread header of another topic
      {"general", "news", 0},      // a separator header of another topic
      {"Mail", "messages", 0},     // mail
      {"general", "chat", TF_FILES | TF_READONLY},
      {"general", "talk", TF_FILES},  // joined as conference/topic
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.conf) + "/" + c.topic);
    HTOPIC t = Topic(c.conf, c.topic);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(MsgCount(t), 1u);
    EXPECT_EQ(t->rec.wFlags & (TF_FILES | TF_READONLY), c.flags);
  }
}

// Separator-style mail and articles without a Subject get the no-subject title, not
// their first header line.
TEST_F(ReaderTest, SeparatorMailWithoutSubjectGetsTheNoSubjectTitle) {
  ASSERT_TRUE(ReadFixture("nosubject.spd"));
  HTOPIC mail = Topic("Mail", "messages");
  ASSERT_EQ(MsgCount(mail), 2u);
  for (HMSG m = mail->lpFirstMsg; m; m = m->lpNextNum) EXPECT_STREQ(m->rec.szTitle, "== No Subject ==");
  EXPECT_EQ(Text(mail->lpFirstMsg), "From: ann@vab.com\r\n\r\nNo subject here.\r\n");
  HMSG art = Msg("UseNet", "comp.misc", 800);
  ASSERT_NE(art, nullptr);
  EXPECT_STREQ(art->rec.szTitle, "*** NO TITLE ***");
  EXPECT_STREQ(art->rec.szAuthor, "carol@example.com");
}

// A conference description without its end marker ends at the next item: the rule
// line before it is never a topic.
TEST_F(ReaderTest, UnendedConferenceDescriptionMakesNoRuleTopic) {
  ASSERT_TRUE(ReadFixture("confdesc.spd"));
  EXPECT_EQ(Topics("general"), "chat news talk ");
  CheckMessages({
      {"general", "chat", 9, "fred", Date(1994, 3, 9), Time(10, 0), "After the description", 0,
       "After the description\r\n"},
      {"general", "news", 10, "fred", Date(1994, 3, 9), Time(10, 5), "After the second", 0, "After the second\r\n"},
      {"general", "talk", 11, "ann", Date(1994, 3, 9), Time(10, 30), "After the third", 0, "After the third\r\n"},
  });
  EXPECT_STREQ(OPENCONFERENCE("general")->rec.szModerators, "fred");
}

// A resume read again after a restart whose index was never saved replaces its own
// file instead of taking a second numbered name.
TEST_F(ReaderTest, AResumeReadAgainReplacesItsFile) {
  // An index saved earlier that does not hold fred yet.
  Put(Folder("RESUME", "BOB.RSM"), "bob was last on Tue Feb 1 09:00:00 1994\r\n");
  ASSERT_TRUE(LoadResumeIndex());
  ASSERT_TRUE(SaveResumeIndex());
  FreeResumeIndex();
  auto rsm = [this] {
    std::string s;
    for (const auto& f : AllFiles())
      if (f.find("/RESUME/") != std::string::npos) s += f.substr(f.rfind('/') + 1) + " ";
    return s;
  };
  ASSERT_TRUE(ReadFixture("conferences.spd"));
  std::string once = rsm();
  EXPECT_EQ(once, "BOB.RSM FRED.RSM RESUME.DAT ");
  for (int i = 0; i < 2; ++i) {
    FreeResumeIndex();  // the program ends without saving the index
    ASSERT_TRUE(ReadFixture("conferences.spd"));
    EXPECT_EQ(rsm(), once);
    ASSERT_NE(FindResume("fred"), nullptr);
    EXPECT_STREQ(FindResume("fred")->rec.szFile, "FRED.RSM");
  }
}

// Every fixture read twice, the side lists dropped between the reads as at a restart
// that saved nothing: nothing is stored twice and the side folders hold the same files.
TEST_F(ReaderTest, EveryFixtureReadTwiceLeavesTheSameFiles) {
  Put(Folder("RESUME", "BOB.RSM"), "bob was last on Tue Feb 1 09:00:00 1994\r\n");
  ASSERT_TRUE(LoadResumeIndex());
  ASSERT_TRUE(SaveResumeIndex());
  FreeResumeIndex();
  auto sideFiles = [this] {
    std::string s;
    for (const char* folder : {"RESUME", "VABHELP", "FLIST", "PARLIST"})
      for (auto& e : std::filesystem::directory_iterator(base_ + "/c/TIVOR/DATA/" + folder))
        s += std::string(folder) + "/" + e.path().filename().string() + "=" + Slurp(e.path().string()) + "\n";
    return s;
  };
  auto counts = [] {
    std::string s;
    for (HCONF c = lpFirstConf; c; c = c->lpNext)
      for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext)
        s += std::string(c->rec.szName) + "/" + t->rec.szName + "=" + std::to_string(MsgCount(t)) + " ";
    return s;
  };
  for (const char* f : {"conferences.spd", "mail.spd", "usenet.spd", "hostile.spd", "quoted.spd", "joining.spd",
                        "nosubject.spd", "confdesc.spd"}) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(ReadFixture(f));
    std::string files = sideFiles(), stored = counts();
    FreeResumeIndex();
    FreeHelpList();
    ASSERT_TRUE(ReadFixture(f));
    EXPECT_EQ(sideFiles(), files);
    EXPECT_EQ(counts(), stored);
  }
}

// The help list is written sorted (case-sensitive) whatever the download's order.
TEST_F(ReaderTest, HelpListIsWrittenSorted) {
  ASSERT_TRUE(ReadFixture("conferences.spd"));
  std::string file = Slurp(Folder("VABHELP", "HELPLIST.DAT"));
  ASSERT_EQ(file.size(), 2 * HELPLISTREC_SIZE);
  HELPLISTREC a, b;
  ReadHelpListRec(reinterpret_cast<const BYTE*>(file.data()), &a);
  ReadHelpListRec(reinterpret_cast<const BYTE*>(file.data()) + HELPLISTREC_SIZE, &b);
  EXPECT_STREQ(a.szTopic, "files");
  EXPECT_STREQ(b.szTopic, "mail");
  EXPECT_STREQ(lpFirstHelp->rec.szTopic, "files");
}
