/*
 * Converts conference, newsgroup and user lists into tagged record files, loads such files back,
 * and splits an index report into categories and hit files. A list test puts its text at the root
 * of the drive, runs the converter and compares the records of the resulting data file, which
 * begins with a two-byte mark and ends with a two-byte count. A successful conversion consumes the
 * source, so each further conversion needs a new one. Other tests feed the loader bytes made by
 * hand and fix the exact layout of the index records.
 */
#include "sidefiles_fixture.h"
#include "views/fileindex.h"
#include "views/servicelists.h"

namespace {

// Records of a list file as "kind:text" with TAB shown as "|".
std::vector<std::string> Records(const std::string& file, int* count = nullptr) {
  std::vector<std::string> v;
  // Anything shorter than the mark and count together has no body; returning here also keeps the
  // unsigned size() - 4 from wrapping. The count is then left untouched.
  if (file.size() < 4) return v;
  std::string body = file.substr(2, file.size() - 4);
  size_t at = 0;
  while (at < body.size()) {
    size_t nul = body.find('\0', at);
    std::string r = body.substr(at, nul - at);
    for (char& c : r)
      if (c == '\t') c = '|';
    v.push_back(r);
    at = nul + 1;
  }
  // The count is stored low byte first. The casts keep a byte of 0x80 or more from being
  // sign-extended into the result.
  if (count) *count = (unsigned char)file[file.size() - 2] | (unsigned char)file[file.size() - 1] << 8;
  return v;
}

}  // namespace

class ListsTest : public SideFilesTest {
 protected:
  void SetUp() override {
    SideFilesTest::SetUp();
    ASSERT_EQ(_chdir("C:\\"), 0);
  }
  std::string Root(const std::string& name) const { return base_ + "/c/" + name; }
};

TEST_F(ListsTest, ConferenceListGivesItsSixRecords) {
  // The legend in brackets gives no record. An open or closed entry becomes "@o" or "@c" with a
  // tab after the name even when no description follows; the dash and the blank line both become
  // an empty "A" record.
  Put(Root("VAB.LST"),
      "(O=Open, C=Closed)\r\no name  description\r\nc name\r\n-\r\nHeading line\r\nplain text\r\n\r\n");
  ASSERT_TRUE(ConvertConferenceList(0));
  int count = 0;
  EXPECT_EQ(Records(Slurp(Data("VAB.DAT")), &count),
            (std::vector<std::string>{"@oname|description", "@cname|", "A", "BHeading line", "Aplain text", "A"}));
  EXPECT_EQ(count, 6);
  EXPECT_EQ(Slurp(Data("VAB.DAT")).substr(0, 2), std::string("\x91\x48", 2));
  EXPECT_FALSE(Exists(Root("VAB.LST")));
}

TEST_F(ListsTest, NewsgroupAndUserLists) {
  Put(Root("USENET.LST"), "! comment\r\n\r\nalt.test\r\ncomp.misc  Misc things\r\n");
  ASSERT_TRUE(ConvertNewsgroupList(0));
  EXPECT_EQ(Records(Slurp(Data("USENET.DAT"))), (std::vector<std::string>{"@oalt.test|", "@ocomp.misc|Misc things"}));
  // A change of initial puts an empty record and a letter heading before the entry, as between ann
  // and bob. The first user gets none, and abe, out of order after carl, comes under Newcomers
  // instead of a letter.
  Put(Root("USERS.LST"), "ann Ann A\r\nbob Bob B\r\ncarl Carl C\r\nabe Abe A\r\n");
  ASSERT_TRUE(ConvertUserList(0));
  EXPECT_EQ(Records(Slurp(Data("USERS.DAT"))),
            (std::vector<std::string>{"@oann|Ann A", "A", "B- B -", "@obob|Bob B", "A", "B- C -", "@ocarl|Carl C", "A",
                                      "B- Newcomers -", "@oabe|Abe A"}));
}

TEST_F(ListsTest, FailedConversionKeepsBothFiles) {
  Put(Root("VAB.LST"), "o one\r\n");
  ASSERT_TRUE(ConvertConferenceList(0));
  std::string old = Slurp(Data("VAB.DAT"));
  Put(Root("VAB.LST"), "o two\r\no three\r\n");
  // The fault strikes while a good VAB.DAT from the first conversion exists, so the test can tell
  // that the old data survives and the new source stays for another try.
  platform::faults::ShortenNth(1, 3);
  EXPECT_FALSE(ConvertConferenceList(0));
  platform::faults::Reset();
  EXPECT_EQ(Slurp(Data("VAB.DAT")), old);
  EXPECT_TRUE(Exists(Root("VAB.LST")));
  EXPECT_FALSE(ConvertNewsgroupList(0));  // nothing downloaded
}

TEST_F(ListsTest, LoadedListIndexesItsRecords) {
  Put(Root("VAB.LST"), "Intro\r\no alpha  First\r\nc beta\r\n");
  ASSERT_TRUE(ConvertConferenceList(0));
  LISTDATA l;
  ASSERT_EQ(LoadListData("vab.dat", &l), LL_OK);
  EXPECT_EQ(l.dwCount, 3u);
  EXPECT_EQ(l.dwEntries, 2u);
  // Entries are the "@" records only, while dwCount takes in the text too. Intro is record 0, so
  // the first entry is record 1.
  EXPECT_EQ(l.dwFirstEntry, 1u);
  EXPECT_STREQ(l.lpBlock + l.lpIndex[2], "@cbeta\t");
  FreeListData(&l);
}

TEST_F(ListsTest, ListFilesAreCheckedBeforeUse) {
  struct Case {
    const char* name;
    std::string bytes;
    int result;
  };
  // The lengths are explicit because the bytes contain NULs. The mark stands in a literal of its
  // own before "Aone", since A is a hex digit and would be read as part of \x48.
  const Case cases[] = {
      {"empty list", std::string("\x91\x48\0\0", 4), LL_OK},
      {"older format", std::string("\x12\x34\0\0", 4), LL_OLDFORMAT},
      {"too short", std::string("\x91\x48\0", 3), LL_DAMAGED},
      {"count beyond the records",
       std::string("\x91\x48"
                   "Aone\0"
                   "\x05\0",
                   9),
       LL_DAMAGED},
      {"record without its end",
       std::string("\x91\x48"
                   "Aone"
                   "\x01\0",
                   8),
       LL_DAMAGED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(Data("VAB.DAT"), c.bytes);
    LISTDATA l;
    EXPECT_EQ(LoadListData("vab.dat", &l), c.result);
    // A refused file leaves a count of zero, and FreeListData is called whatever the result was.
    EXPECT_EQ(l.dwCount, 0u);
    FreeListData(&l);
  }
  LISTDATA l;
  EXPECT_EQ(LoadListData("users.dat", &l), LL_MISSING);
}

TEST_F(ListsTest, IndexReportFillsHitFilesAndCategories) {
  std::filesystem::create_directories(Root("DL"));
  std::filesystem::create_directories(Root("TIVOR/ARCHIVE"));
  // Text before the first OLRINDEX line is ignored, and the two lines after the platform line
  // become categories. Hits count only below a search line: the first ARCHIVE.ZIP line precedes
  // it, so Tools gets 3 hits, not 4.
  Put(Root("DL/INDEX.REP"),
      "noise before\r\n"
      "OLRINDEX: platform: ????? 2\r\n"
      "Games\r\n"
      "Tools\r\n"
      "12 ARCHIVE.ZIP 34567 5 6 94 Some tool\r\n"
      "OLRINDEX: search both Tools\r\n"
      "12 ARCHIVE.ZIP 34567 5 6 94 Some tool\r\n"
      "13 ABCDEFGHIJKLMNOPQRST 99 1 12 03 Long name\r\n"
      "14 X.ZIP 1 5/6/94 slashes\r\n"
      "\r\n");
  ASSERT_TRUE(ParseIndexReport("C:\\DL"));
  EXPECT_FALSE(Exists(Root("DL/INDEX.REP")));
  EXPECT_TRUE(Exists(Root("TIVOR/ARCHIVE/INDEX.001")));
  ASSERT_EQ(LoadIndexCategories(), 2);
  EXPECT_STREQ(lpFirstIndexCat->rec.szCategory, "Games");
  EXPECT_EQ(lpFirstIndexCat->wHits, 0);
  LPINDEXCATNODE tools = FindIndexCategory("tools");
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->wHits, 3);
  std::string hits = Slurp(Folder("INDEX", std::string(tools->rec.szHitFile) + ".IXN"));
  ASSERT_EQ(hits.size(), 3 * INDEXHITREC_SIZE);
  INDEXHITREC r[3];
  // Records lie INDEXHITREC_SIZE bytes apart in the file, whatever padding the struct has in
  // memory.
  for (int i = 0; i < 3; ++i) ReadIndexHitRec(reinterpret_cast<const BYTE*>(hits.data()) + i * INDEXHITREC_SIZE, &r[i]);
  EXPECT_EQ(r[0].wNumber, 12);
  EXPECT_EQ(r[0].dwSize, 34567u);
  EXPECT_STREQ(r[0].szFile, "ARCHIVE.ZIP");
  EXPECT_STREQ(r[0].szDescription, "Some tool");
  // The report gives day, month, year: "5 6 94" is 5 June 1994.
  EXPECT_EQ(r[0].date.wYear, 1994);
  EXPECT_EQ(r[0].date.wMonth, 6);
  EXPECT_EQ(r[0].date.wDay, 5);
  // The name is cut to 14 characters, yet the size after it is still read from the right place.
  EXPECT_STREQ(r[1].szFile, "ABCDEFGHIJKLMN");
  EXPECT_EQ(r[1].dwSize, 99u);
  EXPECT_EQ(r[1].date.wYear, 2003);
  // Not a whole date: none rather than a wrong one; the text keeps the rest.
  EXPECT_EQ(r[2].date.wYear, 0);
  EXPECT_EQ(r[2].date.wMonth, 0);
  EXPECT_STREQ(r[2].szDescription, "/6/94 slashes");
}

TEST_F(ListsTest, IndexRecordsAreByteExact) {
  INDEXHITREC h{};
  h.wNumber = 0x0102;
  h.dwSize = 0x03040506;
  strcpy(h.szFile, "A.ZIP");
  strcpy(h.szDescription, "d");
  h.date = DATEREC{1994, 6, 5, 0};
  BYTE b[INDEXHITREC_SIZE];
  WriteIndexHitRec(b, &h);
  std::string s(reinterpret_cast<char*>(b), sizeof b);
  // Numbers are stored low byte first. The name starts at 6, the description at 21 and the date at
  // 141, where CA 07 is 1994.
  EXPECT_EQ(s.substr(0, 6), std::string("\x02\x01\x06\x05\x04\x03", 6));
  EXPECT_EQ(s.substr(6, 6), std::string("A.ZIP\0", 6));
  EXPECT_EQ(s.substr(21, 2), std::string("d\0", 2));
  EXPECT_EQ(s.substr(141, 8), std::string("\xCA\x07\x06\x00\x05\x00\x00\x00", 8));
  INDEXCATREC c{};
  strcpy(c.szCategory, "Tools");
  strcpy(c.szHitFile, "to1000");
  BYTE cb[INDEXCATREC_SIZE];
  WriteIndexCatRec(cb, &c);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cb), sizeof cb),
            std::string("Tools") + std::string(35, '\0') + "to1000" + std::string(3, '\0'));
}
