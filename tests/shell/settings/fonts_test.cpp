// The program's fonts: TIVOR.FNT in both layouts, its safe rewrite, the defaults and
// GETTIVORFONT.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/fonts.h"
#include "tests/support/crash_points.h"
#include "tests/support/drive_fixture.h"

namespace {

// Low byte first. A negative value gives its two's complement bytes: -16 is 0xFFF0 and becomes F0
// FF.
std::string Le16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }

// One record as the file holds it.
std::string Record(int height, int weight, BYTE charset, BYTE quality, BYTE pitch, const char* face) {
  // Five words make 10 bytes; with the eight single bytes and the 32-byte face below, a record is
  // 50 bytes, the step the tests cut and index by.
  std::string r = Le16(height) + Le16(0) + Le16(0) + Le16(0) + Le16(weight);
  // Bytes 10 to 17 of the record: italic is byte 10, the charset 13, the quality 16 and the pitch
  // 17.
  r += std::string{0, 0, 0, char(charset), 0, 0, char(quality), char(pitch)};
  std::string f(32, '\0');
  // The copy stops at 32 bytes, and a shorter face keeps the zeros already in f behind it.
  memcpy(f.data(), face, strnlen(face, 32));
  return r + f;
}

class FontsTest : public tivortest::DriveTest {
 protected:
  FontsTest() : DriveTest("tivor_fonts_") {}
  // TearDown calls this before the drive is unmapped, so no test inherits fonts from the one
  // before.
  void ResetArea() override { FreeFonts(); }
  std::string File() { return Data("TIVOR.FNT"); }
};

TEST_F(FontsTest, MissingFileGivesTheDefaultsAndEveryHandle) {
  LoadFonts();
  EXPECT_FALSE(Exists(File()));  // nothing is written for defaults
  struct Case {
    int font;
    const char* face;
    int weight;
    BYTE charset, pitch;
  } cases[] = {
      {UF_EDIT, "Courier New", 0, 0, 0x31},  {UF_TERMINAL, "Terminal", 0, 255, 0x31},
      {UF_THREAD, "Arial", 0, 0, 0x22},      {UF_MESSAGE, "Courier New", 0, 0, 0x31},
      {UF_STATUSBAR, "Arial", 400, 0, 0x22}, {UF_CONFLIST, "Arial", 400, 0, 0x22},
      {UF_VABLISTS, "Arial", 0, 0, 0x22},    {UF_FIXED, "Courier New", 0, 0, 0x31},
  };
  // The default height follows the screen's resolution, so it is worked out here and not fixed: 10
  // points at 96 dpi give -13.
  HDC hdc = GetDC(0);
  int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
  ReleaseDC(0, hdc);
  for (const Case& c : cases) {
    const LOGFONT& lf = aUserFonts[c.font];
    EXPECT_STREQ(lf.lfFaceName, c.face) << c.font;
    EXPECT_EQ(lf.lfWeight, c.weight) << c.font;
    EXPECT_EQ(lf.lfCharSet, c.charset) << c.font;
    EXPECT_EQ(lf.lfPitchAndFamily, c.pitch) << c.font;
    EXPECT_EQ(lf.lfHeight, -MulDiv(10, dpi, 72)) << c.font;
  }
  EXPECT_EQ(aUserFonts[UF_CONFLIST].lfOutPrecision, 2);
  EXPECT_EQ(aUserFonts[UF_CONFLIST].lfClipPrecision, 1);
  for (WORD i = 0; i < FI_COUNT; ++i) EXPECT_NE(GETTIVORFONT(i), HFONT(0)) << i;
  // An index past the last font gives a null handle, both just outside the table and at the top of
  // a WORD.
  EXPECT_EQ(GETTIVORFONT(16), HFONT(0));
  EXPECT_EQ(GETTIVORFONT(0xFFFF), HFONT(0));
  EXPECT_EQ(GETTIVORFONT(FI_SYSTEM), HFONT(GetStockObject(SYSTEM_FONT)));
  // The bold and link copies are their own fonts.
  LOGFONT bold{}, link{};
  // GetObject reads the attributes back from the font handle itself. The list font they belong
  // with has weight 0 in aUserFonts, so the 700 must have been set for the copies.
  GetObject(GETTIVORFONT(FI_VABLISTSBOLD), sizeof bold, &bold);
  GetObject(GETTIVORFONT(FI_VABLISTSLINK), sizeof link, &link);
  EXPECT_EQ(bold.lfWeight, 700);
  EXPECT_EQ(bold.lfUnderline, 0);
  EXPECT_EQ(link.lfWeight, 700);
  EXPECT_EQ(link.lfUnderline, 1);
}

TEST_F(FontsTest, TheFileIsWrittenByteExact) {
  LoadFonts();
  aUserFonts[UF_MESSAGE].lfHeight = -16;
  aUserFonts[UF_MESSAGE].lfWeight = 700;
  aUserFonts[UF_MESSAGE].lfItalic = 1;
  ASSERT_TRUE(SaveFontFile());
  std::string f = Slurp(File());
  // A 4-byte header and eight records of 50 bytes: 4 + 8 * 50 = 404.
  ASSERT_EQ(f.size(), 404u);
  EXPECT_EQ(f.substr(0, 4), Le16(0x4489) + Le16(0x0110));
  // The message font is the fourth record, so it starts at byte 4 + 3 * 50 = 154.
  std::string message = f.substr(4 + 3 * 50, 50);
  std::string want = Record(-16, 700, 0, 2, 0x31, "Courier New");
  want[10] = 1;  // italic
  EXPECT_EQ(message, want);
  // The temporary name must be gone once the save has succeeded.
  EXPECT_FALSE(Exists(Data("TIVOR.FN$")));
  // And read back as it was written.
  LOGFONT back[UF_COUNT];
  EXPECT_EQ(ParseFontFile(reinterpret_cast<const BYTE*>(f.data()), f.size(), 96, back), FF_CURRENT);
  // The whole structure is compared, so the bytes after the end of each face name have to match as
  // well.
  for (int i = 0; i < UF_COUNT; ++i) EXPECT_EQ(memcmp(&back[i], &aUserFonts[i], sizeof(LOGFONT)), 0) << i;
}

TEST_F(FontsTest, LayoutsAndShortFiles) {
  std::string header = Le16(0x4489) + Le16(0x0110);
  std::string recs;
  // Each record gets its own height and face (-20 and Face0, -21 and Face1, ...), so a record read
  // into the wrong slot shows.
  for (int i = 0; i < 8; ++i) recs += Record(-20 - i, 400, 0, 2, 0x22, ("Face" + std::to_string(i)).c_str());
  struct Case {
    const char* what;
    std::string bytes;
    // Behind the current header, missing records only make the file short. Without that header,
    // the file needs five whole records and 48 more bytes to count as old; the cut one here is
    // damaged, and so is a file that ends inside the header.
    FONTFILESTATE state;
    // A record cut part-way is dropped whole: 6 * 50 + 20 bytes give six records, and the seventh
    // is a default.
    int fromFile;  // records taken from the file; the rest are defaults
  } cases[] = {
      {"current", header + recs, FF_CURRENT, 8},
      {"ends after the seventh", header + recs.substr(0, 7 * 50), FF_SHORT, 7},
      {"ends inside the seventh", header + recs.substr(0, 6 * 50 + 20), FF_SHORT, 6},
      {"header only", header, FF_SHORT, 0},
      {"older layout", Le16(0x1234) + Le16(1) + recs.substr(0, 5 * 50) + std::string(48, 'x'), FF_OLD, 5},
      {"older layout cut short", Le16(0x1234) + Le16(1) + recs.substr(0, 3 * 50 + 7), FF_DAMAGED, 3},
      {"two bytes", Le16(0x4489), FF_DAMAGED, 0},
  };
  for (const Case& c : cases) {
    // Left uninitialised on purpose of the comparison below: the parser has to fill every entry,
    // even from a damaged file.
    LOGFONT fonts[UF_COUNT];
    EXPECT_EQ(ParseFontFile(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size(), 96, fonts), c.state)
        << c.what;
    for (int i = 0; i < UF_COUNT; ++i) {
      LOGFONT def;
      // Made for the same 96 dpi that the parser was given, as the default heights depend on it.
      DefaultUserFont(i, 96, &def);
      if (i < c.fromFile) {
        EXPECT_EQ(fonts[i].lfHeight, -20 - i) << c.what << " " << i;
        EXPECT_EQ(std::string(fonts[i].lfFaceName), "Face" + std::to_string(i)) << c.what;
      } else {
        EXPECT_EQ(memcmp(&fonts[i], &def, sizeof def), 0) << c.what << " " << i;
      }
    }
  }
}

TEST_F(FontsTest, AFaceWithoutItsEndIsCut) {
  std::string r = Record(-13, 0, 0, 2, 0x31, "");
  // The face field is bytes 18 to 49. Filling all 32 leaves no NUL in it, so the reader has to
  // supply one, and 31 characters remain.
  for (int i = 18; i < 50; ++i) r[i] = 'F';
  LOGFONT lf;
  ReadLogFont(reinterpret_cast<const BYTE*>(r.data()), &lf);
  EXPECT_EQ(std::string(lf.lfFaceName), std::string(31, 'F'));
}

TEST_F(FontsTest, AnOlderFileIsConvertedOnce) {
  std::string recs;
  for (int i = 0; i < 5; ++i) recs += Record(-30 - i, 700, 0, 2, 0x31, "Old");
  // Five records and 48 bytes behind a header that is not the current one: the older layout.
  Put(File(), Le16(0x0001) + Le16(0x0100) + recs + std::string(48, '\0'));
  LoadFonts();
  // The status bar font is the fifth record, so its height is -30 - 4 = -34.
  EXPECT_EQ(aUserFonts[UF_STATUSBAR].lfHeight, -34);
  // No save was asked for; LoadFonts itself has rewritten the file in the current layout.
  std::string f = Slurp(File());
  ASSERT_EQ(f.size(), 404u);
  EXPECT_EQ(f.substr(0, 4), Le16(0x4489) + Le16(0x0110));
  // The five old records are carried over byte for byte, right behind the new header.
  EXPECT_EQ(f.substr(4, 250), recs);
  LOGFONT def;
  DefaultUserFont(UF_FIXED, 96, &def);
  FreeFonts();
  LoadFonts();  // the next start reads the new layout
  EXPECT_EQ(aUserFonts[UF_EDIT].lfHeight, -30);
  // The old file had no record for this font, so the conversion stored its default.
  EXPECT_STREQ(aUserFonts[UF_FIXED].lfFaceName, "Courier New");
}

TEST_F(FontsTest, AFailedSaveKeepsTheOldFile) {
  LoadFonts();
  ASSERT_TRUE(SaveFontFile());
  std::string old = Slurp(File());
  aUserFonts[UF_EDIT].lfHeight = -40;
  // The first file creation fails, before any new data can be written.
  platform::faults::FailNth(platform::faults::Op::Create, 1);
  EXPECT_FALSE(SaveFontFile());
  EXPECT_EQ(Slurp(File()), old);
  platform::faults::Reset();
  // The disk fills after 100 of the 404 bytes, so this save breaks off in the middle of its data.
  // Even then the partial temporary file must not stay behind.
  platform::faults::DiskFullAfter(100);
  EXPECT_FALSE(SaveFontFile());
  EXPECT_EQ(Slurp(File()), old);
  EXPECT_FALSE(Exists(Data("TIVOR.FN$")));
}

TEST_F(FontsTest, EveryCrashPointOfASaveLeavesTheOldOrTheNewFile) {
  LoadFonts();
  ASSERT_TRUE(SaveFontFile());
  std::string old = Slurp(File());
  aUserFonts[UF_EDIT].lfHeight = -40;
  std::string fresh;
  tivortest::CrashPoints run;
  run.what = "SaveFontFile";
  // Each run starts from the old file, without the temporary file that a cut run may have left.
  run.restore = [&] {
    platform::dos::ResetForTests();
    Put(File(), old);
    std::filesystem::remove(Data("TIVOR.FN$"));
  };
  // The save takes its data from aUserFonts, which keeps the height -40 throughout, so every run
  // tries to write the same new file.
  run.op = [&] { SaveFontFile(); };
  // The uncut run comes first and supplies the new contents that the checks of the cut runs
  // compare with.
  run.counted = [&] { fresh = Slurp(File()); };
  run.check = [&](int k) {
    platform::faults::Reset();
    std::string now = Slurp(File());
    EXPECT_TRUE(now == old || now == fresh) << k;
  };
  int points = 0;
  tivortest::EveryCrashPoint(run, &points);
  // If both contents were equal, the check above could not tell a torn save from a good one.
  EXPECT_NE(fresh, old);
  EXPECT_GT(points, 1);
}

TEST(FontSizes, PointsAndHeights) {
  // Both directions round to the nearest: 10 points at 96 dpi are 13.33, so -13, and 13 * 72 / 96
  // = 9.75 goes back to 10.
  struct Case {
    int points, dpi, height;
  } cases[] = {{12, 96, -16}, {10, 96, -13}, {8, 96, -11}, {10, 120, -17}, {36, 96, -48}};
  for (const Case& c : cases) {
    EXPECT_EQ(PointsToHeight(c.points, c.dpi), c.height) << c.points << "@" << c.dpi;
    EXPECT_EQ(HeightToPoints(c.height, c.dpi), c.points) << c.points << "@" << c.dpi;
  }
}

TEST(FontDialogOrder, EveryFontHasOneEntry) {
  // Counts how often each font turns up. One hit for each, with the inverse lookup agreeing, means
  // the dialog order is a permutation of the fonts.
  int seen[UF_COUNT] = {};
  for (int i = 0; i < UF_COUNT; ++i) {
    int f = FontOfDialogIndex(i);
    // Fatal, because f indexes seen on the next line.
    ASSERT_GE(f, 0);
    seen[f]++;
    EXPECT_EQ(DialogIndexOfFont(f), i);
  }
  for (int s : seen) EXPECT_EQ(s, 1);
  EXPECT_EQ(FontOfDialogIndex(0), UF_MESSAGE);
  EXPECT_EQ(FontOfDialogIndex(UF_COUNT), -1);
}

}  // namespace
