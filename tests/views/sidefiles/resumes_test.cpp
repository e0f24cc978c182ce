/*
 * Covers the resume index, from the bytes of one record to the sorted list in memory and its file
 * on disk. Indexing takes the user name and last-seen time from the first line of a resume file;
 * loading reads the saved index, or builds and saves it from the resume files when there is none.
 * The list hangs on a global head, so tests that need a fresh start free it first. File names for
 * new resumes depend on what is already indexed.
 */
#include "sidefiles_fixture.h"

TEST_F(SideFilesTest, ResumeRecordIsByteExact) {
  RESUMEREC r{};
  strcpy(r.szUser, "fred");
  r.wDate = 0x1C2A;
  r.wTime = 0x7066;
  r.wSeen = 1;
  strcpy(r.szFile, "FRED.RSM");
  BYTE b[RESUMEREC_SIZE];
  WriteResumeRec(b, &r);
  // The literal is split before FRED.RSM because F is a hex digit and would join the \x00 escape.
  // Words are stored low byte first: 0x1C2A becomes 2A 1C.
  std::string want(
      "fred\0\0\0\0\0\0\0\0\0\0\0\0\x2A\x1C\x66\x70\x01\x00"
      "FRED.RSM\0\0\0\0\0",
      RESUMEREC_SIZE);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), sizeof b), want);
  RESUMEREC back;
  ReadResumeRec(b, &back);
  EXPECT_STREQ(back.szUser, "fred");
  EXPECT_EQ(back.wTime, 0x7066);
  EXPECT_STREQ(back.szFile, "FRED.RSM");
}

TEST_F(SideFilesTest, IndexResumeFileReadsTheFirstLine) {
  struct Case {
    const char* text;
    bool indexed;
    const char* nick;
    WORD date, time;
  };
  // A name needs more text after it on the first line to be indexed. The packed time counts
  // seconds in twos, so 55 is kept as 54. A bad date clears the time as well, and a long name is
  // cut to 14 characters.
  const Case cases[] = {
      {"fred was last on Mon Jan 10 14:03:55 1994\r\nText\r\n", true, "fred", Date(1994, 1, 10), Time(14, 3, 54)},
      {"  fred has no date\r\n", true, "fred", 0, 0},
      {"fred\r\nText\r\n", false, nullptr, 0, 0},
      // A bare line feed ends the name as a CR does.
      {"fred\nText\n", false, nullptr, 0, 0},
      {"fred was last on Mon Foo 10 14:03:55 1994\r\n", true, "fred", 0, 0},
      // Impossible values give no date rather than a corrupted one.
      {"fred was last on Mon Jan 45 14:03:55 1994\r\n", true, "fred", 0, 0},
      {"fred was last on Mon Jan 10 14:03:55 1975\r\n", true, "fred", 0, 0},
      {"averyveryverylongnickname was last on Mon Jan 10 14:03:55 1994\r\n", true, "averyveryveryl", Date(1994, 1, 10),
       Time(14, 3, 54)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Most cases name the same user and file, so each starts from an empty index.
    FreeResumeIndex();
    Put(Folder("RESUME", "X.RSM"), c.text);
    LPRESUMENODE n = IndexResumeFile("X.RSM", TRUE);
    ASSERT_EQ(n != nullptr, c.indexed);
    if (!n) continue;
    EXPECT_STREQ(n->rec.szUser, c.nick);
    EXPECT_EQ(n->rec.wDate, c.date);
    EXPECT_EQ(n->rec.wTime, c.time);
    EXPECT_EQ(n->rec.wSeen, 0);
    EXPECT_STREQ(n->rec.szFile, "X.RSM");
  }
}

TEST_F(SideFilesTest, NoResumeAnswerDeletesTheFile) {
  Put(Folder("RESUME", "BOB.RSM"), "No resume for bob\r\n");
  // The answer is recognised before its first word could be taken for a user name.
  EXPECT_EQ(IndexResumeFile("BOB.RSM", TRUE), nullptr);
  EXPECT_FALSE(Exists(Folder("RESUME", "BOB.RSM")));
}

TEST_F(SideFilesTest, ResumeIndexIsSortedSavedAndLoaded) {
  Put(Folder("RESUME", "ZED.RSM"), "zed was last on Mon Jan 10 14:03:55 1994\r\n");
  Put(Folder("RESUME", "AMY.RSM"), "Amy was last on Tue Feb 1 09:00:00 1994\r\n");
  Put(Folder("RESUME", "BOB.RSM"), "bob was last on Tue Feb 1 09:00:00 1994\r\n");
  ASSERT_TRUE(LoadResumeIndex());  // no resume.dat: rebuilt from the files
  std::string order;
  for (LPRESUMENODE n = lpFirstResume; n; n = n->lpNext) order += std::string(n->rec.szUser) + " ";
  EXPECT_EQ(order, "Amy bob zed ");
  EXPECT_EQ(Slurp(Folder("RESUME", "RESUME.DAT")).size(), 3 * RESUMEREC_SIZE);
  // The full name sits in the node beside rec, so it is not among the bytes written to RESUME.DAT.
  SetResumeFullName("BOB", "Bob Builder");
  EXPECT_STREQ(FindResume("bob")->szFullName, "Bob Builder");

  // Emptying the list makes the next load take its records from the RESUME.DAT that the rebuild
  // saved.
  FreeResumeIndex();
  ASSERT_TRUE(LoadResumeIndex());
  order.clear();
  for (LPRESUMENODE n = lpFirstResume; n; n = n->lpNext) order += std::string(n->rec.szFile) + " ";
  EXPECT_EQ(order, "AMY.RSM BOB.RSM ZED.RSM ");
  EXPECT_EQ(FindResume("ZED")->rec.wSeen, 1);
}

TEST_F(SideFilesTest, DamagedResumeIndexIsRefusedAndKept) {
  // One whole record and three bytes over: the size is no multiple of the record size, so nothing
  // is loaded, not even the first record.
  Put(Folder("RESUME", "RESUME.DAT"), std::string(RESUMEREC_SIZE + 3, 'x'));
  EXPECT_FALSE(LoadResumeIndex());
  EXPECT_EQ(lpFirstResume, nullptr);
  EXPECT_TRUE(EventLogHas("resume.dat damaged"));
  EXPECT_EQ(Slurp(Folder("RESUME", "RESUME.DAT")).size(), RESUMEREC_SIZE + 3);
}

TEST_F(SideFilesTest, ResumeFileNamesAreSafeAndNeverShared) {
  char a[24], b[24], c[24];
  ASSERT_TRUE(ResumeFileNameFor("longname1", a));
  EXPECT_STREQ(a, "LONGNAME.RSM");
  Put(Folder("RESUME", a), "longname1 was last on Mon Jan 10 14:03:55 1994\r\n");
  // Indexing the file is what ties LONGNAME.RSM to longname1; longname2 shortens to the same eight
  // letters and must therefore get another name.
  ASSERT_NE(IndexResumeFile(a, TRUE), nullptr);
  ASSERT_TRUE(ResumeFileNameFor("longname2", b));
  EXPECT_STRCASENE(a, b);
  EXPECT_TRUE(IsSafeDosName(b));
  // A user keeps the name given once.
  ASSERT_TRUE(ResumeFileNameFor("LONGNAME1", c));
  EXPECT_STREQ(c, a);
  // The last name is refused for its length, whereas IndexResumeFile shortens a long name it finds
  // in a file.
  for (const char* bad : {"", "..\\x", "a/b", "C:x", "fred smith", "averyveryverylongname"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ResumeFileNameFor(bad, c));
  }
}
