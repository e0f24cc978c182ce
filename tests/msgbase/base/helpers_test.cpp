// The shared helpers: allocator, dates, names, paths, buffered files, the text
// builder, number formatting and the record readers.
#include "base_fixture.h"

#include "msgbase/buffile.h"
#include "msgbase/dlgfield.h"
#include "msgbase/intl.h"
#include "msgbase/dates.h"
#include "msgbase/records.h"

namespace {

// Follows one block through its life: zeroed when allocated, kept when grown, kept again when
// growing fails, and freed once at the end. FreeMem returns 1 for a block it freed and 0 for null
// or a block from AllocGlobalMem.
TEST(AllocTest, BlocksAreZeroedAndFamiliesDoNotMix) {
  auto* p = static_cast<BYTE*>(AllocMem(32767));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 32767; ++i) ASSERT_EQ(p[i], 0) << i;
  p[0] = 7;
  // The block may move, so only q is used from here on. The byte set through p shows that the old
  // contents came along.
  auto* q = static_cast<BYTE*>(ReallocMem(p, 40000));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[0], 7);
  EXPECT_EQ(MemSize(q), 40000);
  EXPECT_EQ(FreeMem(nullptr), 0);
  void* g = AllocGlobalMem(100000);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(FreeMem(g), 0);  // not a block of this family: refused, not freed
  EXPECT_EQ(GlobalMemSize(g), 100000u);
  FreeGlobalMem(g);
  // Makes the next allocation fail. The null result does not release q, so the caller still owns
  // it and must free it.
  AllocFailNth(1);
  EXPECT_EQ(ReallocMem(q, 50000), nullptr);
  EXPECT_EQ(q[0], 7);  // a failed resize keeps the block
  EXPECT_EQ(FreeMem(q), 1);
}

TEST(DatesTest, PackUnpackAndWeekdays) {
  DATEREC d;
  // A packed date holds the day in bits 0-4, the month in bits 5-8 and the years since 1980 above
  // them. 0x0021 is thus day 1, month 1, year 0.
  UnpackDate(0x0021, &d);
  EXPECT_EQ(d.wYear, 1980);
  EXPECT_EQ(d.wMonth, 1);
  EXPECT_EQ(d.wDay, 1);
  EXPECT_EQ(d.wDayOfWeek, 2);  // Tuesday
  TIMEREC t;
  // The low five bits count steps of two seconds, so 29 reads back as 58 and odd seconds cannot be
  // stored.
  UnpackTime((WORD)((15 << 11) | (29 << 5) | 29), &t);
  EXPECT_EQ(t.wHour, 15);
  EXPECT_EQ(t.wMinute, 29);
  EXPECT_EQ(t.wSecond, 58);
  // Seven bits of year reach 1980 + 127 = 2107. Wrapping would turn 2200 into a plausible but
  // wrong earlier year.
  DATEREC late{2200, 1, 1, 0};
  UnpackDate(PackDate(&late), &d);
  EXPECT_EQ(d.wYear, 2107);  // clamped, not wrapped
  // Weekdays count from Sunday as 0, so this Wednesday gives 3, in step with the Tuesday that gave
  // 2 above.
  EXPECT_EQ(DayOfWeek(2001, 9, 5), 3);
}

// The steps cross month and year ends in both directions. 1996 and 2000 have a 29 February and
// 1995 has none, and a step of 0 changes nothing. The weekday of the result is not compared.
TEST(DatesTest, AddDays) {
  struct Case {
    DATEREC from;
    int16_t n;
    DATEREC to;
  } cases[] = {
      {{1996, 3, 1, 0}, -1, {1996, 2, 29, 0}},  {{1995, 3, 1, 0}, -1, {1995, 2, 28, 0}},
      {{1995, 1, 1, 0}, -1, {1994, 12, 31, 0}}, {{1994, 12, 31, 0}, 1, {1995, 1, 1, 0}},
      {{2000, 2, 28, 0}, 1, {2000, 2, 29, 0}},  {{1900 + 100, 12, 1, 0}, 31, {2001, 1, 1, 0}},
      {{1994, 5, 5, 0}, 0, {1994, 5, 5, 0}},
  };
  for (const auto& c : cases) {
    DATEREC d = c.from;
    AddDays(&d, c.n);
    EXPECT_EQ(d.wYear, c.to.wYear);
    EXPECT_EQ(d.wMonth, c.to.wMonth);
    EXPECT_EQ(d.wDay, c.to.wDay);
  }
}

// The number of letters picks the form: d gives 5, dd gives 05, dddd the weekday name, mmm a short
// and mmmm a full month name. Three y's give the full year, as four do. Text in single or double
// quotes is copied without its quotes, and a quote that is never closed runs to the end of the
// picture.
TEST(DatesTest, Pictures) {
  DATEREC d{2001, 9, 5, 3};
  struct Case {
    const char* pic;
    const char* out;
  } cases[] = {
      {"dddd, d mmm yy", "Wednesday, 5 Sep 01"},
      {"dd/mm/yyyy", "05/09/2001"},
      {"'d' d", "d 5"},
      {"\"dd\"mmmm", "ddSeptember"},
      {"\"open", "open"},
      {"yyy", "2001"},
  };
  for (const auto& c : cases) {
    char out[DATE_TEXT_MAX];
    EXPECT_STREQ(FormatDate(&d, out, c.pic), c.out) << c.pic;
  }
  // A picture that asks for more than the buffer holds is cut, never overrun.
  char out[DATE_TEXT_MAX];
  // Ten years and nine slashes would take 49 characters. The result must fill the buffer up to its
  // last byte, which is left for the NUL.
  FormatDate(&d, out, "yyyy/yyyy/yyyy/yyyy/yyyy/yyyy/yyyy/yyyy/yyyy/yyyy");
  EXPECT_EQ(strlen(out), DATE_TEXT_MAX - 1);
  // Corrupt months do not index past the names.
  DATEREC bad{1994, 14, 1, 9};
  FormatDate(&bad, out, "mmmm dddd");
  EXPECT_STREQ(out, "? ?");
  DATEREC zero;
  // A packed zero unpacks to month 0, so the name lookup needs a lower bound as well as the upper
  // one tested with month 14.
  UnpackDate(0, &zero);
  FormatDate(&zero, out, "mmm");
  EXPECT_STREQ(out, "?");
}

// The two formats differ in their first two fields: with both 0 the hour is 12-hour with a suffix
// and no seconds, with both 1 it is 24-hour with seconds. Half past midnight stays 0:30 AM; the
// hour is not turned into 12.
TEST(DatesTest, Times) {
  TIMEREC t{14, 5, 9, 0};
  TIMEFORMAT twelve{0, 0, ":", "AM", "PM"};
  TIMEFORMAT full{1, 1, ":", "", ""};
  char out[TIME_TEXT_MAX];
  EXPECT_STREQ(FormatTimeWith(&t, &twelve, out, sizeof out), "2:05 PM");
  EXPECT_STREQ(FormatTimeWith(&t, &full, out, sizeof out), "14:05:09");
  TIMEREC early{0, 30, 0, 0};
  EXPECT_STREQ(FormatTimeWith(&early, &twelve, out, sizeof out), "0:30 AM");
}

// The result is at most eight characters, a dot and three more, which with the NUL fills the 13
// bytes of out. The dot stays even without an extension. With no dot in the input, the characters
// after the eighth become the extension, so verylongname gives verylong.nam. With several dots the
// part after the first one counts, so report.final.doc gives report.fin. Characters that are not
// allowed are dropped, and a name with nothing left becomes noname.
TEST(NamesTest, OsCompatibleNames) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"my*file?.txt", "myfile.txt"},
      {"report.final.doc", "report.fin"},
      {"readme", "readme."},
      {"verylongname", "verylong.nam"},
      {"..\\..\\evil.exe", "evil.exe"},
      {"C:\\x\\y.txt", "cxy.txt"},
      {"***", "noname."},
      {"\xE9t\xE9.txt", "t.txt"},
  };
  for (const auto& c : cases) {
    char out[13];
    ASSERT_TRUE(CREATEOSCOMPATIBLEFILENAME(c.in, out));
    EXPECT_STREQ(out, c.out) << c.in;
    EXPECT_TRUE(IsPlainFileName(out)) << c.in;
  }
}

TEST(NamesTest, FileNameCharacters) {
  for (int c = 0; c < 256; ++c) {
    bool want = isalnum(c) && c < 128;
    // The test for c is needed because strchr also finds the terminating NUL, which would make
    // byte 0 look like an allowed character.
    want = want || (c && strchr("@`!#$%&'()-^_{}~", c));
    EXPECT_EQ(IsFileNameChar(c) != 0, want) << c;
  }
}

TEST(TextBuildTest, LinesAndWrapping) {
  // The builder starts far smaller than the text, so the appends below also make it grow. Until
  // something is appended its text is null, not an empty string.
  LPTEXTBUILD tb = CreateTextBuild(16, 0);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(GetTextBuildText(tb), nullptr);
  std::string words;
  while (words.size() < 100) words += "word ";
  words.resize(100);
  ASSERT_TRUE(AppendWrappedText(tb, words.c_str()));
  std::string text = GetTextBuildText(tb);
  size_t cr = text.find("\r\n");
  // Each word with its blank takes five columns, so a break behind a blank within 74 columns can
  // come after 70 at the latest, which is 14 words.
  ASSERT_NE(cr, std::string::npos);
  EXPECT_LE(cr, 74u);
  EXPECT_EQ(text[cr - 1], ' ');  // the first line keeps one blank
  EXPECT_NE(text[cr - 2], ' ');
  FreeTextBuild(tb);

  // A run without blanks is cut hard at 74 columns. A line end behind a blank is a soft one, so
  // abc and def are joined. A line of exactly 74 gets no second line end. A tab fills up to column
  // 8, here with seven blanks. TB_LEADINGBLANK puts one blank before each line.
  struct Case {
    std::string in;
    std::string out;
    WORD flags;
  } cases[] = {
      {std::string(100, 'x'), std::string(74, 'x') + "\r\n" + std::string(26, 'x') + "\r\n", 0},
      {"abc \r\ndef\r\n", "abc def\r\n", 0},
      {std::string(74, 'y') + "\r\nz", std::string(74, 'y') + "\r\nz\r\n", 0},
      {"a\tb", "a       b\r\n", 0},
      {"one\r\ntwo", " one\r\n two\r\n", TB_LEADINGBLANK},
  };
  for (const auto& c : cases) {
    tb = CreateTextBuild(16, c.flags);
    ASSERT_TRUE(AppendWrappedText(tb, c.in.c_str()));
    EXPECT_EQ(std::string(GetTextBuildText(tb)), c.out);
    EXPECT_EQ(GetTextBuildSize(tb), c.out.size());
    FreeTextBuild(tb);
  }
  tb = CreateTextBuild(16, TB_LEADINGBLANK);
  AppendTextBuildLine(tb, "%s-%d", "n", 42);
  EXPECT_STREQ(GetTextBuildText(tb), " n-42\r\n");
  // The length leaves out the closing CR LF and the size counts it: a blank and n-42 make 5, the
  // line end makes 7.
  EXPECT_EQ(GetTextBuildLength(tb), 5u);
  EXPECT_EQ(GetTextBuildSize(tb), 7u);
  std::string longLine(500, 'h');
  AppendTextBuildLine(tb, "%s", longLine.c_str());  // cut to 99, never overrun
  EXPECT_EQ(GetTextBuildSize(tb), 7u + 1 + 99 + 2);
  // The loop appends until the buffer has to grow and that allocation fails. The size must then
  // still match the position of the NUL, so a refused line may leave no part of itself behind.
  AllocFailNth(1);
  for (int i = 0; i < 200 && AppendTextBuildLine(tb, "%s", "more"); ++i) {
  }
  DWORD size = GetTextBuildSize(tb);
  EXPECT_EQ(strlen(GetTextBuildText(tb)), size);  // a failed growth left it whole
  AllocFailNth(0);
  FreeTextBuild(tb);
}

TEST(FormatTest, Thousands) {
  struct Case {
    DWORD v;
    const char* s;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {4294967295u, "4,294,967,295"}, {100000, "100,000"}};
  for (const auto& c : cases) {
    char out[16];
    EXPECT_STREQ(FormatThousands(c.v, out), c.s);
  }
}

// Every byte is nonzero, so no text field in the raw record ends by itself. Reading must put the
// NUL into the last of the 80 bytes, which leaves 79 characters.
TEST(RecordsTest, FieldsWithoutTheirNulAreCut) {
  BYTE raw[THDREC_SIZE];
  memset(raw, 'A', sizeof raw);
  THDREC r;
  ReadThdRec(raw, &r);
  EXPECT_EQ(strlen(r.szTitle), 79u);
  EXPECT_EQ(strlen(r.szAuthor), 79u);
  EXPECT_EQ(strlen(r.szMessageId), 79u);
  BYTE out[THDREC_SIZE];
  // Once cut, a record must survive writing and reading unchanged. The last check looks at the raw
  // bytes: the field starting at offset 8 has its NUL on disk too.
  WriteThdRec(out, &r);
  THDREC back;
  ReadThdRec(out, &back);
  EXPECT_EQ(memcmp(&back, &r, sizeof r), 0);
  EXPECT_EQ(out[8 + 79], 0);
}

// The fixture maps the DOS drives to host folders below base_, so a file can be made or inspected
// from the host side with Data and used through its DOS name by the code under test.
class FilesTest : public BaseTest {};

TEST_F(FilesTest, BufferedLines) {
  struct Case {
    std::string data;
    std::vector<std::string> lines;
    int lastResult;
  } cases[] = {
      {"a\r\n\r\nb", {"a", "", "b"}, 0},
      {"a\rb", {"a", "b"}, 0},
      {"a\nb", {"a", "b"}, 0},
      {"a\n\rb", {"a", "", "b"}, 0},
      {"", {""}, 0},
      {"x\r\n", {"x", ""}, 0},
      {std::string("a\0b\r\nc", 6), {"ab", "c"}, 0},  // a zero byte is no end of the data
  };
  for (const auto& c : cases) {
    Put(Data("LINES.TXT"), c.data);
    HFILE h = TVOPENFILE("lines.txt", FOLDER_DATA, OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    LPBUFFILE bf = OpenBufFile(h, 0);
    ASSERT_NE(bf, nullptr);
    std::vector<std::string> got;
    char line[64];
    BOOL r;
    // The call that reaches the end of the data returns FALSE but still delivers a line, so the
    // line is stored before the result is looked at. That is why an empty file gives one empty
    // line, and a file ending in a line end gives an empty last one.
    do {
      r = ReadBufFileLine(bf, line, sizeof line, nullptr);
      got.push_back(line);
    } while (r);
    EXPECT_EQ(got, c.lines) << c.data;
    // The position counts bytes of the file, including line ends and the zero byte that was
    // dropped from the line.
    EXPECT_EQ(GetBufFilePos(bf), c.data.size());
    EXPECT_TRUE(CloseBufFile(bf));
  }
}

TEST_F(FilesTest, LongLinesPiecesSplitPairsAndSeek) {
  // 65279 letters put the CR at offset 65279 and its LF at the start of the next read. If the pair
  // were not joined across the two reads, an empty line would appear before the last one.
  std::string big(65280 - 1, 'p');
  big += "\r\nafter\r\n";  // the CR is the last byte of the first read
  Put(Data("BIG.TXT"), big);
  HFILE h = TVOPENFILE("big.txt", FOLDER_DATA, OF_READ);
  LPBUFFILE bf = OpenBufFile(h, 0);
  ASSERT_NE(bf, nullptr);
  std::vector<char> line(70000);
  WORD count = 0;
  ASSERT_TRUE(ReadBufFileLine(bf, line.data(), 60000, &count));
  EXPECT_EQ(count, 59999);  // a cut piece: no line end
  ASSERT_TRUE(ReadBufFileLine(bf, line.data(), 60000, &count));
  EXPECT_EQ(strlen(line.data()), 65279u - 59999u);
  // The count includes the two bytes of the line end though the text does not: 5280 letters and 2
  // make 5282. Comparing it with the text length tells a finished line from a cut piece.
  EXPECT_EQ(count, 65279 - 59999 + 2);
  ASSERT_TRUE(ReadBufFileLine(bf, line.data(), 60000, &count));
  EXPECT_STREQ(line.data(), "after");
  // 65279 letters and the CR LF put the start of the last line at 65281. The seek goes back after
  // the data was read, so text already buffered must not be served in its place.
  SeekBufFile(bf, 65281);
  EXPECT_EQ(GetBufFilePos(bf), 65281u);
  ReadBufFileLine(bf, line.data(), 60000, &count);
  EXPECT_STREQ(line.data(), "after");
  CloseBufFile(bf);
}

TEST_F(FilesTest, BufferedWriteReportsAFullDisk) {
  HFILE h = TVCREATEFILE("out.txt", FOLDER_DATA, 0);
  LPBUFFILE bf = OpenBufFile(h, 1);
  ASSERT_NE(bf, nullptr);
  platform::faults::DiskFullAfter(10);
  // The write succeeds because the 16 bytes only reach the buffer. The disk takes 10 of them at
  // the flush on closing, so the result of CloseBufFile has to be checked.
  EXPECT_TRUE(WriteBufFile(bf, "0123456789abcdef", 16));
  EXPECT_FALSE(CloseBufFile(bf));
}

TEST_F(FilesTest, FolderPathsAndNames) {
  char p[PATH_MAX_DOS];
  ASSERT_TRUE(MakeFolderPath(p, sizeof p, "x.par", FOLDER_PARLIST));
  EXPECT_STREQ(p, "C:\\TIVOR\\DATA\\PARLIST\\x.par");
  ASSERT_TRUE(MakeFolderPath(p, sizeof p, "x.par", FOLDER_DATA));
  EXPECT_STREQ(p, "C:\\TIVOR\\DATA\\.\\x.par");
  EXPECT_FALSE(MakeFolderPath(p, sizeof p, "x.par", 9));
  // A name that already holds a colon or a backslash counts as a path of its own, and the folder
  // is left out.
  JoinPath(p, "C:\\X", "a:b.txt");
  EXPECT_STREQ(p, "a:b.txt");
  JoinPath(p, "C:\\X", "sub\\b.txt");
  EXPECT_STREQ(p, "sub\\b.txt");
  JoinPath(p, "C:\\X", "b.txt");
  EXPECT_STREQ(p, "C:\\X\\b.txt");
  EXPECT_EQ(GetPathDrive("c:\\x"), 'C');
  // SplitPathName works in place: path is reduced to the folder and name receives the rest. A bare
  // drive becomes its root with an empty name, while any other folder loses its closing backslash.
  char path[PATH_MAX_DOS] = "C:", name[16];
  SplitPathName(path, name, "C:\\TIVOR");
  EXPECT_STREQ(path, "C:\\");
  EXPECT_STREQ(name, "");
  strcpy(path, "C:\\TIVOR\\file.txt");
  SplitPathName(path, name, "D:\\");
  EXPECT_STREQ(path, "C:\\TIVOR");
  EXPECT_STREQ(name, "file.txt");
  // A name from outside never names another folder.
  char out[16];
  ASSERT_TRUE(MakeDosFileName(0, "..\\..\\AUTOEXEC.BAT", out, FALSE));
  EXPECT_TRUE(IsPlainFileName(out));
  ASSERT_TRUE(MakeDosFileName(0, "GOOD.TXT", out, FALSE));
  EXPECT_STREQ(out, "GOOD.TXT");
}

TEST_F(FilesTest, DataFolderOperations) {
  ASSERT_TRUE(DataDirsInit());
  EXPECT_TRUE(std::filesystem::is_directory(Data("PARLIST")));
  HFILE h = TVCREATEFILE("x.par", FOLDER_PARLIST, 0);
  ASSERT_NE(h, HFILE_ERROR);
  _lwrite(h, "abc", 3);
  _lclose(h);
  EXPECT_TRUE(Exists(Data("PARLIST/X.PAR")));
  EXPECT_TRUE(TVQUERYFILEEXISTS("x.par", FOLDER_PARLIST));
  // Renaming returns 0 for success, while deleting and the existence check return TRUE, so the
  // results cannot be tested alike.
  EXPECT_EQ(TVRENAMEFILE("x.par", "y.par", FOLDER_PARLIST), 0);
  EXPECT_FALSE(TVQUERYFILEEXISTS("x.par", FOLDER_PARLIST));
  EXPECT_TRUE(TVDELETEFILE("y.par", FOLDER_PARLIST));
  EXPECT_FALSE(TVDELETEFILE("y.par", FOLDER_PARLIST));
  // The old flat layout moves into the folders once.
  Put(Data("OLD.SIG"), "sig");
  // The first DataDirsInit has run already. Without the SIG folder the next one meets the old
  // layout again, makes the folder and moves the file there by its extension.
  std::filesystem::remove_all(Data("SIG"));
  ASSERT_TRUE(DataDirsInit());
  EXPECT_TRUE(Exists(Data("SIG/OLD.SIG")));
  EXPECT_FALSE(Exists(Data("OLD.SIG")));
}

TEST_F(FilesTest, CopyAndBackup) {
  std::filesystem::create_directories(base_ + "/c/TIVOR/ARCHIVE");
  Put(Data("EMPTY.DAT"), "");
  char src[PATH_MAX_DOS], dst[PATH_MAX_DOS];
  MakeFolderPath(src, sizeof src, "EMPTY.DAT", FOLDER_DATA);
  MakeFolderPath(dst, sizeof dst, "COPY.DAT", FOLDER_DATA);
  // An empty source must still produce a file, even though there is no data to write.
  EXPECT_EQ(CopyFile(src, dst), 0);
  EXPECT_TRUE(Exists(Data("COPY.DAT")));
  std::string big(100000, 'b');
  Put(Data("BIG.DAT"), big);
  MakeFolderPath(src, sizeof src, "BIG.DAT", FOLDER_DATA);
  // The 100000 bytes do not fit into 50000. The target is the COPY.DAT made above, so the failed
  // copy also costs the file that was there before.
  platform::faults::DiskFullAfter(50000);
  EXPECT_EQ(CopyFile(src, dst), 6);  // a short copy is an error, and leaves no copy
  platform::faults::Reset();
  EXPECT_FALSE(Exists(Data("COPY.DAT")));
  // Fills all nine backup places, each with its own digit. The backup moves every one up by one,
  // so .002 holds 1 and .009 holds 8, the old ninth is gone and the new file becomes .001.
  for (int i = 1; i <= 9; ++i) Put(base_ + "/c/TIVOR/ARCHIVE/BIG.00" + std::to_string(i), std::to_string(i));
  EXPECT_TRUE(BackupFile(src));
  EXPECT_EQ(Slurp(base_ + "/c/TIVOR/ARCHIVE/BIG.001"), big);
  EXPECT_EQ(Slurp(base_ + "/c/TIVOR/ARCHIVE/BIG.002"), "1");
  EXPECT_EQ(Slurp(base_ + "/c/TIVOR/ARCHIVE/BIG.009"), "8");
  EXPECT_FALSE(Exists(Data("BIG.DAT")));
  EXPECT_TRUE(BackupFile(src));  // nothing to back up is no failure
  strcpy(szArchiveDir, "C:\\NOWHERE");
  Put(Data("KEEP.DAT"), "k");
  MakeFolderPath(src, sizeof src, "KEEP.DAT", FOLDER_DATA);
  EXPECT_FALSE(BackupFile(src));  // the file stays where it was: not backed up
  EXPECT_TRUE(Exists(Data("KEEP.DAT")));
}

TEST_F(FilesTest, WholeFilesReadOrFail) {
  std::string bytes("a\0b\r\nc", 6);
  Put(Data("WHOLE.DAT"), bytes);
  char path[PATH_MAX_DOS];
  MakeFolderPath(path, sizeof path, "WHOLE.DAT", FOLDER_DATA);
  std::string text = "old";
  EXPECT_TRUE(ReadWholeFile(path, text));
  EXPECT_EQ(text, bytes);
  std::vector<BYTE> raw;
  EXPECT_TRUE(ReadWholeFile(path, raw));
  EXPECT_EQ(std::string(raw.begin(), raw.end()), bytes);
  Put(Data("EMPTY.DAT"), "");
  MakeFolderPath(path, sizeof path, "EMPTY.DAT", FOLDER_DATA);
  // Empty and missing files both leave the text empty, so only the return value tells them apart.
  // The old contents are cleared in either case.
  EXPECT_TRUE(ReadWholeFile(path, text));
  EXPECT_TRUE(text.empty());
  MakeFolderPath(path, sizeof path, "MISSING.DAT", FOLDER_DATA);
  int err = 0;
  text = "old";
  EXPECT_FALSE(ReadWholeFile(path, text, &err));
  EXPECT_EQ(err, 2);  // file not found
  EXPECT_TRUE(text.empty());
}

// Unlike ReadBufFileLine, ForEachLine gives no line for an empty text and no empty last line after
// a closing line end.
TEST(LinesTest, EveryLineEndAndALastLineWithout) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two line ends
      {"\n", {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // The view handed to the callback is copied into a string, so the collected lines do not
    // depend on the text it points into.
    ForEachLine(c.text, [&](std::string_view line) { got.emplace_back(line); });
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

}  // namespace

namespace {

// Blanks around the number are accepted, but blanks inside it, signs and other characters are not.
// 4294967295 is the largest DWORD, and one more is refused instead of wrapping to 0.
TEST(DialogFieldTest, ParsingNumbers) {
  struct Case {
    const char* text;
    BOOL ok;
    DWORD value;
  } cases[] = {{" 42 ", TRUE, 42},      {"4 2", FALSE, 0}, {"42x", FALSE, 0},
               {"", FALSE, 0},          {"-1", FALSE, 0},  {"4294967295", TRUE, 4294967295u},
               {"4294967296", FALSE, 0}};
  for (const auto& c : cases) {
    // 2 is neither TRUE nor FALSE, so a call that leaves the flag unset fails the comparison.
    BOOL ok = 2;
    DWORD v = ParseLongText(c.text, &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(DialogFieldTest, LineEndsForEditControls) {
  struct Case {
    std::string in, out;
  } cases[] = {{"a\r\nb\r\n", "a\r\nb\r\n"}, {"a\nb", "a\r\nb"}, {"\nx\r\ny\n", "\r\nx\r\ny\r\n"}};
  for (const auto& c : cases) {
    auto* block = static_cast<LPSTR>(AllocMem((WORD)(c.in.size() + 1)));
    strcpy(block, c.in.c_str());
    // The block is handed over: the result may be a different one, and only the result is freed. A
    // CR LF pair stays as it is, and only a lone LF gains a CR.
    LPSTR out = ConvertLfToCrLf(block);
    EXPECT_EQ(std::string(out), c.out);
    FreeMem(out);
  }
  // Each of the 40000 line feeds would need two bytes, 80000 in all. The same pointer comes back
  // with the text unchanged, so the caller still has one block to free.
  std::string big(40000, '\n');
  auto* block = static_cast<LPSTR>(AllocMem((WORD)(big.size() + 1)));
  strcpy(block, big.c_str());
  EXPECT_EQ(ConvertLfToCrLf(block), block);  // would pass 64 KB: left as it is
  EXPECT_EQ(strlen(block), 40000u);
  FreeMem(block);
}

// The texts live in three buffers used in turn. The fourth call writes into the first one, so a
// caller that needs a text longer than two further calls must copy it.
TEST(TextsTest, TextRingHoldsThree) {
  LPSTR a = LoadText(1);
  LPSTR b = LoadText(2);
  LPSTR c = LoadText(3);
  LPSTR d = LoadText(4);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(a, d);
  EXPECT_STREQ(d, "");  // no such string: an empty text
}

}  // namespace

namespace {

class FileTimeTest : public BaseTest {};

TEST_F(FileTimeTest, SetAndGetOnAnOpenHandle) {
  HFILE h = TVCREATEFILE("t.dat", FOLDER_DATA, 0);
  ASSERT_NE(h, HFILE_ERROR);
  WORD date = (WORD)((14 << 9) | (3 << 5) | 5), time = (WORD)((9 << 11) | (7 << 5));
  // The time goes into the low word and the date into the high one. Reading takes the date first,
  // so swapped arguments would show in the comparisons below.
  EXPECT_EQ(TV_SETFILETIME(h, MAKELONG(time, date)), 0);
  WORD d = 0, t = 0;
  EXPECT_EQ(TV_GETFILETIME(h, &d, &t), 0);
  EXPECT_EQ(d, date);
  EXPECT_EQ(t, time);
  _lclose(h);
  EXPECT_NE(TV_GETFILETIME(h, &d, &t), 0);  // a closed handle: the DOS error
}

}  // namespace

namespace {

class IniTest : public BaseTest {};

TEST_F(IniTest, CountrySettingsAndNumbers) {
  ASSERT_TRUE(WriteProfileString("intl", "sShortDate", "MM-dd-yyyy 'Wk'"));
  ASSERT_TRUE(WriteProfileString("intl", "iTime", "0"));
  ASSERT_TRUE(WriteProfileString("intl", "s2359", "PM"));
  DATEREC d{2001, 9, 5, 3};
  TIMEREC t{14, 5, 9, 0};
  char out[DATE_TEXT_MAX];
  // The picture is lower-cased, so capitals still mean months; quoted text too.
  EXPECT_STREQ(FormatShortDate(&d, out), "09-05-2001 wk");
  EXPECT_STREQ(FormatLongDate(&d, out), "05 September 2001");
  EXPECT_STREQ(FormatTime(&t, out), "2:05 PM");
  // The write calls name their file, but ReadIniFloat and GetIniInt take it from the global
  // szIniFile, so that has to point at the test file first. It is set back at the end because it
  // outlives this test.
  strcpy(szIniFile, "C:\\TIVOR\\TEST.INI");
  WriteIniFloat("Settings", "ratio", 1.5, szIniFile);
  char text[16];
  GetPrivateProfileString("Settings", "ratio", "", text, sizeof text, szIniFile);
  // Fractions are stored with three decimals, so finer ones do not survive a round trip, while 1.5
  // comes back exactly.
  EXPECT_STREQ(text, "1.500");
  EXPECT_DOUBLE_EQ(ReadIniFloat("Settings", "ratio", 9.0), 1.5);
  EXPECT_DOUBLE_EQ(ReadIniFloat("Settings", "missing", 9.0), 9.0);
  WriteIniInt("Settings", "count", -3, szIniFile);
  EXPECT_EQ(GetIniInt("Settings", "count", 0), -3);
  strcpy(szIniFile, "TIVOR.INI");
}

}  // namespace

namespace {

class DiskTest : public BaseTest {};

TEST_F(DiskTest, FreeSpaceAndDirectoryPaths) {
  platform::faults::DiskFullAfter(1000);
  EXPECT_LE(GetFreeDiskSpace(3), 1000u);  // drive C
  platform::faults::Reset();
  // The missing parents A and B are made on the way to C. The result is that of the last step, so
  // -1 on the second call does not mean that the folder is absent.
  EXPECT_EQ(MakeDirectoryPath("C:\\TIVOR\\DATA\\A\\B\\C"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Data("A/B/C")));
  EXPECT_EQ(MakeDirectoryPath("C:\\TIVOR\\DATA\\A\\B\\C"), -1);  // already there: the last make fails
}

}  // namespace

namespace {

class TraceTest : public BaseTest {};

TEST_F(TraceTest, TraceLinesAreAppended) {
  TVCDEBUGTRACE("first");
  TVCDEBUGTRACE("second");
  char cwd[PATH_MAX_DOS];
  ASSERT_NE(_getcwd(cwd, sizeof cwd), nullptr);
  // The trace file is opened in the current directory, so its host path has to be worked out: the
  // three characters of the drive and root are cut off and the backslashes turned. At the root
  // nothing is left, and no slash is added.
  std::string dir = cwd;  // e.g. C:\ ; the host folder below the drive
  std::string rel = dir.size() > 3 ? dir.substr(3) + "/" : "";
  for (char& c : rel)
    if (c == '\\') c = '/';
  EXPECT_EQ(Slurp(base_ + "/c/" + rel + "DEBUG.TRC"), "first\r\nsecond\r\n");
}

}  // namespace
