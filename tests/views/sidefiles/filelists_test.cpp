/*
 * Turns the text of file lists, participant lists and service dates into rows and fields, and
 * checks which names and writes a side file accepts. The reading tests put a file under the name
 * the library itself derives from the topic or conference, then run the reader, whose callback
 * gathers rows through an untyped pointer. The line and date parsers are also called directly, so
 * a wrong row can be told from a wrong parse.
 */
#include "sidefiles_fixture.h"

TEST_F(SideFilesTest, FileListLinesAreClassified) {
  struct Case {
    const char* line;
    int kind;
  };
  // An entry needs a plain file name at the left edge, then a size of digits only: "READ ME 12 x"
  // fails because its second word is no number, "100k" because of the letter. Leading blanks or a
  // tab make a continuation.
  const Case cases[] = {
      {"TOOL.ZIP 12345 A useful tool", FLK_ENTRY},
      {"   continued here", FLK_CONTINUATION},
      {"\tcontinued", FLK_CONTINUATION},
      {"Some remark", FLK_TEXT},
      {"", FLK_TEXT},
      {"READ ME 12 x", FLK_TEXT},
      {"A+B.ZIP 10 x", FLK_TEXT},
      {"NAME.TXT 100", FLK_ENTRY},
      {"NAME.TXT 100k", FLK_TEXT},
      {"~$X(1).Z 7\tdesc", FLK_ENTRY},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyFileListLine(c.line), c.kind) << c.line;
}

TEST_F(SideFilesTest, ServiceDatesAndYears) {
  struct Case {
    const char* text;
    WORD y, m, d, h, min;
  };
  // Two-digit years get their century: 94 gives 1994, while 03 and 79 give 2003 and 2079. Four
  // digits stay as they are. An unknown month gives 0 without stopping the fields after it.
  const Case cases[] = {
      {"Mar 5 14:20 94", 1994, 3, 5, 14, 20},
      {"  Jan 2 09:15 03", 2003, 1, 2, 9, 15},
      {"Dec 31 23:59 1999", 1999, 12, 31, 23, 59},
      {"Dec 31 23:59 79", 2079, 12, 31, 23, 59},
      {"mar 5 14:20 94", 1994, 0, 5, 14, 20},  // month names are exact
      {"Mar", 0, 0, 0, 0, 0},                  // nothing after the month
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DATEREC d;
    TIMEREC t;
    ParseServiceDate(c.text, &d, &t);
    EXPECT_EQ(d.wYear, c.y);
    EXPECT_EQ(d.wMonth, c.m);
    EXPECT_EQ(d.wDay, c.d);
    EXPECT_EQ(t.wHour, c.h);
    EXPECT_EQ(t.wMinute, c.min);
  }
  char out[100];
  FormatServiceDate("Foo 5 14:20 94", out, sizeof out);
  EXPECT_STREQ(out, "");
  FormatServiceDate("Mar 5 14:20 94", out, sizeof out);
  EXPECT_NE(std::string(out).find(" at "), std::string::npos);
  EXPECT_NE(std::string(out).find("1994"), std::string::npos);
}

TEST_F(SideFilesTest, FileListIsReadWithItsDateAndKinds) {
  HCONF c = CREATECONFERENCE("general");
  HTOPIC t = CREATETOPIC(c, "files");
  ASSERT_NE(t, nullptr);
  char name[16];
  FileListName(t, name);
  // The FILES line supplies the date and is not passed on as a row, so four lines give three rows.
  Put(Folder("FLIST", name), "FILES Mar 5 14:20 94\r\nTOOL.ZIP 12345 A tool\r\n  more\r\nplain\r\n");
  std::vector<std::pair<int, std::string>> rows;
  char date[100];
  ASSERT_TRUE(ReadFileList(
      t, date, sizeof date,
      [](void* u, int k, LPCSTR l) -> BOOL {
        static_cast<std::vector<std::pair<int, std::string>>*>(u)->emplace_back(k, l);
        return TRUE;
      },
      &rows));
  EXPECT_NE(std::string(date).find("1994"), std::string::npos);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], std::make_pair(1, std::string("TOOL.ZIP 12345 A tool")));
  EXPECT_EQ(rows[1].first, 2);
  EXPECT_EQ(rows[2].first, 0);
}

TEST_F(SideFilesTest, ParticipantRowsAreOneNameEach) {
  HCONF c = CREATECONFERENCE("general");
  char name[16];
  ParticipantsFileName(c, name);
  // Blanks around a name are trimmed, the empty line gives no row, and only the first word of "bob
  // and friends" counts.
  Put(Folder("PARLIST", name), "fred\r\n  jane  \r\n\r\nbob and friends\r\n");
  std::vector<std::string> names;
  ASSERT_TRUE(ReadParticipants(
      c,
      [](void* u, LPCSTR n) -> BOOL {
        static_cast<std::vector<std::string>*>(u)->push_back(n);
        return TRUE;
      },
      &names));
  EXPECT_EQ(names, (std::vector<std::string>{"fred", "jane", "bob"}));
}

TEST_F(SideFilesTest, SafeDosNames) {
  for (const char* ok : {"A.RSM", "GE1000.FLS", "X", "ABCDEFGH.TXT", "~$#.()"}) EXPECT_TRUE(IsSafeDosName(ok)) << ok;
  for (const char* bad : {"", "..", ".", "..\\X", "A/B", "C:X", "ABCDEFGHI.TXT", "A.TEXT", "A.", ".A", "A B", "A.B.C"})
    EXPECT_FALSE(IsSafeDosName(bad)) << bad;
}

TEST_F(SideFilesTest, SideFileReplacementKeepsTheOldFileOnFailure) {
  ASSERT_TRUE(WriteSideFile("A.PAR", FOLDER_PARLIST, "old", 3));
  // The fault makes the second write fail; it is reset before the old content is read back.
  platform::faults::ShortenNth(1, 1);
  EXPECT_FALSE(WriteSideFile("A.PAR", FOLDER_PARLIST, "new text", 8));
  platform::faults::Reset();
  EXPECT_EQ(Slurp(Folder("PARLIST", "A.PAR")), "old");
  EXPECT_FALSE(WriteSideFile("..\\A.PAR", FOLDER_PARLIST, "x", 1));
}
