/*
 * Runs the help-topic store against small files in the VABHELP folder and compares what it holds
 * in memory with what it leaves on disk. Topics walks the linked list and Records decodes
 * helplist.dat, both into the same "topic=file " text, so one expected string serves for either.
 * The list is global, so a test that wants it read from disk again calls FreeHelpList first.
 */
#include "sidefiles_fixture.h"

namespace {

std::string Topics() {
  std::string s;
  for (LPHELPNODE n = lpFirstHelp; n; n = n->lpNext) s += std::string(n->rec.szTopic) + "=" + n->rec.szHelpFile + " ";
  return s;
}

std::string Records(const std::string& file) {
  std::string s;
  // A tail shorter than one record is left out, so only whole records show up in the text.
  for (size_t at = 0; at + HELPLISTREC_SIZE <= file.size(); at += HELPLISTREC_SIZE) {
    HELPLISTREC r;
    ReadHelpListRec(reinterpret_cast<const BYTE*>(file.data()) + at, &r);
    s += std::string(r.szTopic) + "=" + r.szHelpFile + " ";
  }
  return s;
}

}  // namespace

TEST_F(SideFilesTest, HelpListRecordIsByteExact) {
  HELPLISTREC r{};
  strcpy(r.szTopic, "mail");
  strcpy(r.szHelpFile, "ma1000");
  BYTE b[HELPLISTREC_SIZE];
  WriteHelpListRec(b, &r);
  // The file name starts at offset 44 (4 + 40) and the record is 57 bytes long (44 + 6 + 7), with
  // unused bytes zero.
  std::string want = std::string("mail") + std::string(40, '\0') + "ma1000" + std::string(7, '\0');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), sizeof b), want);
}

TEST_F(SideFilesTest, DownloadedListIsMergedAndDeleted) {
  Put(Folder("VABHELP", "vabhelp.dat"),
      "Vab help\r\n========\r\n\r\nmail   About mail\r\n=== more\r\nfiles  Files\r\n");
  ASSERT_TRUE(LoadHelpList());
  // Kept and written sorted, not in the download's order.
  EXPECT_EQ(Topics(), "files= mail= ");
  EXPECT_EQ(Records(Slurp(Folder("VABHELP", "helplist.dat"))), "files= mail= ");
  EXPECT_FALSE(Exists(Folder("VABHELP", "vabhelp.dat")));
}

TEST_F(SideFilesTest, MergeKeepsNamesAndNeverDuplicates) {
  // Not in case-sensitive order: "Mail" sorts before "files"; the list is sorted.
  Put(Folder("VABHELP", "vabhelp.dat"), "h\r\nh\r\nh\r\nfiles x\r\nMail y\r\nfiles again\r\n");
  ASSERT_TRUE(LoadHelpList());
  char base[16];
  ASSERT_TRUE(HelpTopicFileName("Mail", base));
  Put(Folder("VABHELP", "vabhelp.dat"), "h\r\nh\r\nh\r\nfiles x\r\nMail y\r\nnews z\r\n");
  ASSERT_TRUE(LoadHelpList());
  EXPECT_EQ(Topics(), std::string("Mail=") + base + " files= news= ");
  EXPECT_EQ(Records(Slurp(Folder("VABHELP", "helplist.dat"))), std::string("Mail=") + base + " files= news= ");
  // Loaded again from the file: the same, once each.
  FreeHelpList();
  ASSERT_TRUE(LoadHelpList());
  EXPECT_EQ(Topics(), std::string("Mail=") + base + " files= news= ");
}

TEST_F(SideFilesTest, HelpFileNamesAreStableAndUnique) {
  Put(Folder("VABHELP", "vabhelp.dat"), "h\r\nh\r\nh\r\nmail a\r\nmailing b\r\n");
  char a[16], b[16], again[16];
  ASSERT_TRUE(HelpTopicFileName("mail", a));
  // Neither text exists yet: the second topic must still get a name of its own.
  ASSERT_TRUE(HelpTopicFileName("mailing", b));
  EXPECT_STRCASENE(a, b);
  ASSERT_TRUE(HelpTopicFileName("mail", again));
  EXPECT_STREQ(again, a);
  EXPECT_FALSE(HelpTopicFileName("MAIL", again));  // exact match only
  EXPECT_FALSE(HelpTopicFileName("unknown", again));
  FreeHelpList();
  // The list was just freed, so the name can only match if it was saved when first handed out.
  ASSERT_TRUE(HelpTopicFileName("mailing", again));
  EXPECT_STREQ(again, b);
}

TEST_F(SideFilesTest, DamagedHelpListIsRefused) {
  // One byte short of two records, so the size is no multiple of HELPLISTREC_SIZE.
  Put(Folder("VABHELP", "helplist.dat"), std::string(HELPLISTREC_SIZE * 2 - 1, 'a'));
  EXPECT_FALSE(LoadHelpList());
  EXPECT_TRUE(EventLogHas("helplist.dat damaged"));
  EXPECT_EQ(Slurp(Folder("VABHELP", "helplist.dat")).size(), HELPLISTREC_SIZE * 2 - 1);
}

TEST_F(SideFilesTest, UnwritableHelpListKeepsTheDownload) {
  Put(Folder("VABHELP", "vabhelp.dat"), "h\r\nh\r\nh\r\nmail a\r\n");
  // The first file creation from here on fails, so the merged list cannot be written; the download
  // must survive for the later load to merge.
  platform::faults::FailNth(platform::faults::Op::Create, 1);
  EXPECT_FALSE(LoadHelpList());
  platform::faults::Reset();
  EXPECT_TRUE(Exists(Folder("VABHELP", "vabhelp.dat")));
  EXPECT_TRUE(EventLogHas("vabhelp.dat kept"));
  ASSERT_TRUE(LoadHelpList());
  EXPECT_FALSE(Exists(Folder("VABHELP", "vabhelp.dat")));
}
