// Fonts, metrics and text output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testkit/screen_kit.h"

using testkit::Canvas;

namespace {

// Selects fonts into memory DCs and checks their metrics, then draws text and compares the pixels
// with a picture built in a simpler way. The font tests run over a table of faces and also look at
// name matching, enumeration and the stored byte form. The text tests mostly draw twice, once with
// the call under test and once with TextOut at computed positions, and expect no differing pixel.
// Most canvases start white with black text, so counting black pixels measures the ink. Positions
// are derived from the measured extents and metrics, which keeps the checks independent of exact
// glyph widths.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The sign of height matters: a positive value asks for the whole cell, a negative one for the em
// size. fixed is the expected answer, kept apart from the pitch that is asked for.
struct FontCase {
  const char* face;
  int height, weight;
  BYTE charset, pitch;
  bool fixed;
};

const FontCase kFonts[] = {
    {"Arial", -13, 400, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, false},
    {"Arial", 16, 700, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, false},
    {"Helv", -11, 700, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, false},
    {"MS Sans Serif", -11, 400, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, false},
    {"Times New Roman", -16, 400, ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN, false},
    {"Courier New", -13, 400, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, true},
    {"Terminal", -12, 400, OEM_CHARSET, FIXED_PITCH | FF_MODERN, true},
};

HFONT Make(const FontCase& f) {
  return CreateFont(f.height, 0, 0, 0, f.weight, 0, 0, 0, f.charset, 0, 0, 0, f.pitch, f.face);
}

// Metrics and all 224 widths of each font, as one list of numbers.
std::vector<int> Measure() {
  // Each font adds 7 metrics and 224 widths, 231 numbers, so the seven fonts give a list of 1617.
  std::vector<int> out;
  HDC dc = CreateCompatibleDC(0);
  for (const auto& f : kFonts) {
    HFONT h = Make(f);
    HGDIOBJ old = SelectObject(dc, h);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    out.insert(out.end(), {tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading, tm.tmExternalLeading,
                           tm.tmAveCharWidth, tm.tmMaxCharWidth});
    int w[224];
    // The range 32 to 255 includes both ends, which makes 224 widths and fills w exactly.
    GetCharWidth(dc, 32, 255, w);
    out.insert(out.end(), w, w + 224);
    SelectObject(dc, old);
    DeleteObject(h);
  }
  DeleteDC(dc);
  return out;
}

TEST(Fonts, MetricsHoldTogetherForEachFace) {
  HDC dc = CreateCompatibleDC(0);
  for (const auto& f : kFonts) {
    HFONT h = Make(f);
    HGDIOBJ old = SelectObject(dc, h);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm)) << f.face;
    // The cell is split at the baseline, so ascent and descent leave no gap and do not overlap.
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << f.face;
    // For Arial at 16 the cell must be 16 tall. For Arial at -13 the cell less its internal
    // leading must be 13.
    if (f.height > 0)
      EXPECT_EQ(tm.tmHeight, f.height) << f.face;
    else
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -f.height) << f.face;
    EXPECT_EQ(tm.tmWeight, f.weight) << f.face;
    EXPECT_EQ(tm.tmCharSet, f.charset) << f.face;
    // Bit 0 of tmPitchAndFamily is set for variable pitch.
    EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, f.fixed) << f.face;
    int w[3];
    GetCharWidth(dc, 'i', 'i', &w[0]);
    GetCharWidth(dc, 'W', 'W', &w[1]);
    GetCharWidth(dc, '0', '0', &w[2]);
    // In a fixed font 'i' is as wide as 'W' and any width equals the average; in the others 'i'
    // has to be narrower.
    if (f.fixed) {
      EXPECT_EQ(w[0], w[1]) << f.face;
      EXPECT_EQ(w[2], tm.tmAveCharWidth) << f.face;
    } else {
      EXPECT_LT(w[0], w[1]) << f.face;
    }
    EXPECT_GE(tm.tmMaxCharWidth, w[1]) << f.face;
    SelectObject(dc, old);
    DeleteObject(h);
  }
  DeleteDC(dc);
}

TEST(Fonts, MetricsAreTheSameInAnotherProcessAndForAnotherHandle) {
  std::vector<int> here = Measure();
  // Fonts are created anew on this second pass, so equal lists mean that the metrics do not depend
  // on the handle.
  ASSERT_EQ(here, Measure());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<int> there = Measure();
    size_t n = there.size() * sizeof(int);
    // The list crosses the pipe as raw ints, which works because the child is a fork of the same
    // program.
    ssize_t w = write(fds[1], there.data(), n);
    // _exit ends the child without running the parent's exit handlers or flushing copied output
    // buffers, and it keeps the child from going on with the tests.
    _exit(w == ssize_t(n) ? 0 : 1);
  }
  // The parent must close its own write end. Otherwise read would never report the end of the data
  // if the child stopped early.
  close(fds[1]);
  std::vector<int> there(here.size());
  size_t got = 0;
  char* p = reinterpret_cast<char*>(there.data());
  // A pipe may deliver the data in pieces, so reading goes on until all bytes are in, the end is
  // reached or an error occurs.
  while (got < there.size() * sizeof(int)) {
    ssize_t r = read(fds[0], p + got, there.size() * sizeof(int) - got);
    if (r <= 0) break;
    got += size_t(r);
  }
  close(fds[0]);
  int status = 0;
  // The child is waited for after the reading, so it cannot be stuck on a full pipe while the
  // parent waits.
  waitpid(pid, &status, 0);
  ASSERT_EQ(got, there.size() * sizeof(int));
  EXPECT_EQ(here, there);
}

TEST(Fonts, StockSystemFontAndTextFaces) {
  HDC dc = CreateCompatibleDC(0);
  TEXTMETRIC tm{};
  // Nothing has been selected yet, so this measures the font that a new DC starts with.
  GetTextMetrics(dc, &tm);
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  char face[LF_FACESIZE];
  // The result counts the characters without the terminator: "System" gives 6.
  EXPECT_EQ(GetTextFace(dc, sizeof face, face), 6);
  EXPECT_STREQ(face, "System");
  struct {
    const char* asked;
    BYTE pitch;
    const char* got;
  } cases[] = {{"Helv", 0, "Helv"},
               {"courier new", 0, "Courier New"},
               {"No Such Face", FIXED_PITCH, "Courier New"},
               {"No Such Face", FF_ROMAN, "Times New Roman"},
               {"", 0, "Arial"}};
  // A known face is found whatever its case and comes back in its proper spelling. For an unknown
  // face the requested pitch or family picks the substitute.
  for (auto& c : cases) {
    HFONT h = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, c.pitch, c.asked);
    HGDIOBJ old = SelectObject(dc, h);
    GetTextFace(dc, sizeof face, face);
    EXPECT_STREQ(face, c.got) << c.asked;
    SelectObject(dc, old);
    DeleteObject(h);
  }
  char tiny[4];
  // A buffer of four holds three characters and the terminator, so the name is cut to "Sys" and 3
  // is returned.
  EXPECT_EQ(GetTextFace(dc, sizeof tiny, tiny), 3);
  EXPECT_STREQ(tiny, "Sys");
  DeleteDC(dc);
}

TEST(Fonts, EnumerationTellsTrueTypeFromRasterFaces) {
  struct Seen {
    std::vector<std::string> faces, styles;
    std::vector<int> types;
    std::vector<BYTE> pitch, charset;
  } seen;
  HDC dc = CreateCompatibleDC(0);
  // The lambda captures nothing, so it can serve as a plain callback, and the Seen to fill travels
  // through the LPARAM.
  auto collect = [](const LOGFONT* lf, const TEXTMETRIC*, int type, LPARAM lp) -> int {
    auto* s = reinterpret_cast<Seen*>(lp);
    s->faces.push_back(lf->lfFaceName);
    // The LOGFONT is the first member of an ENUMLOGFONT, so the pointer can be cast to reach the
    // style name behind it.
    s->styles.push_back(reinterpret_cast<const ENUMLOGFONT*>(lf)->elfStyle);
    s->types.push_back(type);
    s->pitch.push_back(lf->lfPitchAndFamily);
    s->charset.push_back(lf->lfCharSet);
    // A result other than 0 continues the enumeration, and the last result is returned to the
    // caller, hence the 1 expected below.
    return 1;
  };
  EXPECT_EQ(EnumFontFamilies(dc, nullptr, collect, LPARAM(&seen)), 1);
  auto find = [&](const char* f) {
    for (size_t i = 0; i < seen.faces.size(); ++i)
      if (seen.faces[i] == f) return int(i);
    // -1 marks a face that was not seen, so the tests assert on the index before they use it.
    return -1;
  };
  for (const char* f : {"Arial", "Courier New", "Times New Roman", "Symbol"}) {
    ASSERT_GE(find(f), 0) << f;
    EXPECT_EQ(seen.types[size_t(find(f))], TRUETYPE_FONTTYPE) << f;
  }
  ASSERT_GE(find("Terminal"), 0);
  EXPECT_EQ(seen.types[size_t(find("Terminal"))], RASTER_FONTTYPE);
  // The low two bits hold the pitch and the upper ones the family, so the family is masked off.
  EXPECT_EQ(seen.pitch[size_t(find("Terminal"))] & 3, FIXED_PITCH);
  EXPECT_EQ(seen.charset[size_t(find("Terminal"))], OEM_CHARSET);
  EXPECT_EQ(seen.pitch[size_t(find("Arial"))] & 3, VARIABLE_PITCH);

  Seen arial;
  // With a null family each family is listed; with a name, the styles of that family follow one
  // after another.
  EnumFontFamilies(dc, "Arial", collect, LPARAM(&arial));
  EXPECT_EQ(arial.styles, (std::vector<std::string>{"Regular", "Bold", "Italic", "Bold Italic"}));
  Seen sans;
  EnumFontFamilies(dc, "MS Sans Serif", collect, LPARAM(&sans));
  EXPECT_GT(sans.faces.size(), 1u);  // a raster face lists its sizes
  int calls = 0;
  EXPECT_EQ(EnumFonts(
                dc, nullptr,
                [](const LOGFONT*, const TEXTMETRIC*, int, LPARAM lp) -> int {
                  ++*reinterpret_cast<int*>(lp);
                  // Returning 0 stops the enumeration, so there is exactly one call and EnumFonts
                  // hands back the 0.
                  return 0;
                },
                LPARAM(&calls)),
            0);
  EXPECT_EQ(calls, 1);
  DeleteDC(dc);
}

TEST(Fonts, LogFontKeepsItsFiftyByteStoredForm) {
  // Clearing the whole structure, padding and the rest of the name included, is what allows the
  // memcmp with the copy further down.
  LOGFONT lf{};
  lf.lfHeight = -13;
  lf.lfWeight = 700;
  lf.lfCharSet = OEM_CHARSET;
  lf.lfPitchAndFamily = 0x31;
  std::strcpy(lf.lfFaceName, "Courier New");
  BYTE b[LOGFONT_BYTES];
  LogFontToBytes(&lf, b);
  // The height is a 16-bit little-endian value: -13 is 0xFFF3, stored as F3 FF. The weight 700 is
  // 0x02BC, stored as BC 02 at offset 8.
  EXPECT_EQ(b[0], 0xF3);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(b[8], 0xBC);
  EXPECT_EQ(b[9], 0x02);
  EXPECT_EQ(b[13], 255);
  EXPECT_EQ(b[17], 0x31);
  // Twelve bytes are compared, so the terminator after the eleven letters counts too. The name
  // starts at 18 and has 32 bytes, which gives the total of 50.
  EXPECT_EQ(std::memcmp(b + 18, "Courier New", 12), 0);
  LOGFONT back{};
  ASSERT_TRUE(LogFontFromBytes(b, sizeof b, &back));
  EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);
  std::memset(b + 18, 'x', 32);  // no terminator
  ASSERT_TRUE(LogFontFromBytes(b, sizeof b, &back));
  // With all 32 bytes filled, the reader must keep the last place for a terminator, leaving 31
  // characters.
  EXPECT_EQ(std::strlen(back.lfFaceName), 31u);
  // One byte short of the stored form is refused.
  EXPECT_FALSE(LogFontFromBytes(b, 49, &back));
}

TEST(Text, ExtentsAddUpAndCountExtraSpacing) {
  Canvas cv(10, 10);
  HFONT h = CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(cv.dc(), h);
  const char* s = "Hello, Vab";
  int n = int(std::strlen(s)), sum = 0;
  for (int i = 0; i < n; ++i) {
    int w;
    // The cast to BYTE keeps a char above 127 from turning into a negative code.
    GetCharWidth(cv.dc(), BYTE(s[i]), BYTE(s[i]), &w);
    sum += w;
  }
  TEXTMETRIC tm{};
  GetTextMetrics(cv.dc(), &tm);
  DWORD ext = GetTextExtent(cv.dc(), s, n);
  // The extent is the plain sum of the single widths, so no kerning is applied, not even between
  // "V" and "a".
  EXPECT_EQ(LOWORD(ext), sum);
  EXPECT_EQ(HIWORD(ext), tm.tmHeight);
  SIZE sz{};
  GetTextExtentPoint(cv.dc(), s, n, &sz);
  EXPECT_EQ(sz.cx, sum);
  SetTextCharacterExtra(cv.dc(), 2);
  // The extra space is added after every character, the last one included: 10 characters give 20
  // more.
  EXPECT_EQ(LOWORD(GetTextExtent(cv.dc(), s, n)), sum + 2 * n);
  SetTextCharacterExtra(cv.dc(), 0);
  // The string has a single space, so it receives all 7 extra pixels. The character spacing was
  // set back to 0 first, so that it does not add to the result.
  SetTextJustification(cv.dc(), 7, 1);
  EXPECT_EQ(LOWORD(GetTextExtent(cv.dc(), s, n)), sum + 7);
  SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(h);
}

TEST(Text, OpaqueTextFillsItsCellAndTransparentTextOnlyInks) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    // Green is neither the text nor the background colour, so a pixel the call leaves alone can be
    // told from one it painted.
    Canvas cv(100, 30, RGB(0, 255, 0));
    SetBkMode(cv.dc(), mode);
    SetBkColor(cv.dc(), kWhite);
    SetTextColor(cv.dc(), kBlack);
    ASSERT_TRUE(TextOut(cv.dc(), 5, 4, "Tivor", 5));
    DWORD ext = GetTextExtent(cv.dc(), "Tivor", 5);
    RECT cell{5, 4, 5 + LOWORD(ext), 4 + HIWORD(ext)};
    int ink = cv.Count(kBlack, cell);
    EXPECT_GT(ink, 20);
    EXPECT_EQ(cv.Count(kBlack), ink) << "ink outside the cell";
    if (mode == OPAQUE)
      EXPECT_EQ(ink + cv.Count(kWhite, cell), (cell.right - cell.left) * (cell.bottom - cell.top));
    else
      EXPECT_EQ(cv.Count(kWhite), 0);
  }
}

TEST(Text, AlignmentMovesTheTextAndUpdatesTheCurrentPosition) {
  Canvas a(200, 40), b(200, 40), c(200, 40);
  SetBkMode(a.dc(), TRANSPARENT);
  SetBkMode(b.dc(), TRANSPARENT);
  SetBkMode(c.dc(), TRANSPARENT);
  TEXTMETRIC tm{};
  GetTextMetrics(a.dc(), &tm);
  int w = LOWORD(GetTextExtent(a.dc(), "Vab", 3));
  TextOut(a.dc(), 100, 5, "Vab", 3);
  SetTextAlign(b.dc(), TA_RIGHT | TA_BASELINE);
  // The same picture is reached from the other corner: the right edge is 100 + w, and the baseline
  // lies tmAscent below the top at 5.
  TextOut(b.dc(), 100 + w, 5 + tm.tmAscent, "Vab", 3);
  EXPECT_EQ(testkit::Compare(a.Snapshot(), b.Snapshot()).count, 0);
  SetTextAlign(c.dc(), TA_UPDATECP);
  MoveTo(c.dc(), 10, 5);
  // With TA_UPDATECP the given coordinates are ignored. The text starts at the current position,
  // and each call moves that on by its width, so "b" follows "Va" directly.
  TextOut(c.dc(), 0, 0, "Va", 2);
  TextOut(c.dc(), 0, 0, "b", 1);
  // The low word is x: from 10 it has advanced by the width of all three letters.
  EXPECT_EQ(LOWORD(GetCurrentPosition(c.dc())), 10 + w);
  Canvas d(200, 40);
  SetBkMode(d.dc(), TRANSPARENT);
  TextOut(d.dc(), 10, 5, "Vab", 3);
  EXPECT_EQ(testkit::Compare(c.Snapshot(), d.Snapshot()).count, 0);
}

TEST(Text, ExtTextOutOpaquesClipsAndSpaces) {
  Canvas cv(100, 30, RGB(0, 255, 0));
  SetBkColor(cv.dc(), RGB(0, 0, 255));
  SetBkMode(cv.dc(), TRANSPARENT);
  RECT r{10, 5, 20, 25};
  // The four letters are wider than the 10-pixel rectangle, so clipping has something to cut.
  // ETO_OPAQUE fills the rectangle with the background colour even though the mode is TRANSPARENT.
  ExtTextOut(cv.dc(), 10, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWW", 4, nullptr);
  EXPECT_GT(cv.Count(kBlack, r), 0);
  EXPECT_EQ(cv.Count(kBlack), cv.Count(kBlack, r)) << "text outside the clip rectangle";
  EXPECT_EQ(cv.Count(kBlack, r) + cv.Count(RGB(0, 0, 255), r), 10 * 20);
  // Fixed advances of 30: the second letter starts 30 pixels on.
  Canvas a(120, 30), b(120, 30);
  SetBkMode(a.dc(), TRANSPARENT);
  SetBkMode(b.dc(), TRANSPARENT);
  // The second advance comes after "B" and does not affect the picture.
  const int dx[2] = {30, 30};
  ExtTextOut(a.dc(), 0, 0, 0, nullptr, "AB", 2, dx);
  TextOut(b.dc(), 0, 0, "A", 1);
  TextOut(b.dc(), 30, 0, "B", 1);
  EXPECT_EQ(testkit::Compare(a.Snapshot(), b.Snapshot()).count, 0);
}

TEST(DrawText, WordWiderThanTheRectangleKeepsItsOwnLine) {
  TEXTMETRIC tm{};
  Canvas probe(10, 10);
  GetTextMetrics(probe.dc(), &tm);
  const char* s = "ab Conferencing cd";
  const int wordW = LOWORD(GetTextExtent(probe.dc(), "Conferencing", 12));
  // Half the width of the long word makes it certain that it cannot fit, while the assertion below
  // makes sure that "ab" still can.
  const int narrowW = wordW / 2;
  ASSERT_GT(narrowW, int(LOWORD(GetTextExtent(probe.dc(), "ab", 2))));

  RECT calc{5, 0, 5 + narrowW, 0};
  // DT_CALCRECT draws nothing and writes the needed size into the rectangle. The left edge of 5
  // stays, so the right edge becomes 5 plus the width of the word.
  EXPECT_EQ(DrawText(probe.dc(), s, -1, &calc, DT_WORDBREAK | DT_CALCRECT), 3 * tm.tmHeight);
  EXPECT_EQ(calc.right, 5 + wordW) << "widened to the word";
  EXPECT_EQ(calc.bottom, 3 * tm.tmHeight);

  // Unclipped, the lines are "ab", the whole word, "cd".
  Canvas drawn(300, 100), ref(300, 100);
  SetBkMode(drawn.dc(), TRANSPARENT);
  SetBkMode(ref.dc(), TRANSPARENT);
  RECT box{0, 0, narrowW, 100};
  DrawText(drawn.dc(), s, -1, &box, DT_WORDBREAK | DT_NOCLIP);
  TextOut(ref.dc(), 0, 0, "ab", 2);
  TextOut(ref.dc(), 0, tm.tmHeight, "Conferencing", 12);
  TextOut(ref.dc(), 0, 2 * tm.tmHeight, "cd", 2);
  EXPECT_EQ(testkit::Compare(drawn.Snapshot(), ref.Snapshot()).count, 0);
  // Shows that the long word really passes the edge; without that the clipped case would prove
  // nothing.
  EXPECT_GT(drawn.Bounds(kBlack).right, narrowW);

  // Clipped, the same ink inside the rectangle and none outside it.
  Canvas clipped(300, 100);
  SetBkMode(clipped.dc(), TRANSPARENT);
  DrawText(clipped.dc(), s, -1, &box, DT_WORDBREAK);
  EXPECT_LE(clipped.Bounds(kBlack).right, narrowW);
  // Counting the reference inside the box gives the expected ink, so clipping must not move or
  // break the lines.
  EXPECT_EQ(clipped.Count(kBlack), ref.Count(kBlack, box));
}

TEST(DrawText, CalcRectWordBreakAndAlignment) {
  Canvas cv(300, 200);
  SetBkMode(cv.dc(), TRANSPARENT);
  TEXTMETRIC tm{};
  GetTextMetrics(cv.dc(), &tm);
  const char* s = "the quick brown fox jumps over the lazy dog";
  RECT one{0, 0, 1000, 0};
  EXPECT_EQ(DrawText(cv.dc(), s, -1, &one, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
  EXPECT_EQ(one.right, int(LOWORD(GetTextExtent(cv.dc(), s, int(std::strlen(s))))));
  RECT narrow{0, 0, 120, 0};
  int h = DrawText(cv.dc(), s, -1, &narrow, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GT(h, tm.tmHeight);
  // The height is a whole number of lines, with no external leading added between them.
  EXPECT_EQ(h % tm.tmHeight, 0);
  EXPECT_LE(narrow.right, 120);
  EXPECT_EQ(cv.Count(kBlack), 0) << "DT_CALCRECT drew";
  RECT box{0, 0, 120, 200};
  DrawText(cv.dc(), s, -1, &box, DT_WORDBREAK);
  // The drawing must stay within the height that DT_CALCRECT gave for the same text and width.
  EXPECT_EQ(cv.Bounds(kBlack).bottom <= h, true);
  EXPECT_LE(cv.Bounds(kBlack).right, 120);

  // Pairs a format flag with the x at which TextOut has to draw the same word.
  struct Case {
    UINT fmt;
    int wantLeft;  // -1: centred
  };
  int w = LOWORD(GetTextExtent(cv.dc(), "Mid", 3));
  for (auto c : {Case{DT_LEFT, 0}, Case{DT_RIGHT, 300 - w}, Case{DT_CENTER, (300 - w) / 2}}) {
    Canvas a(300, 60), b(300, 60);
    SetBkMode(a.dc(), TRANSPARENT);
    SetBkMode(b.dc(), TRANSPARENT);
    RECT r{0, 0, 300, 60};
    DrawText(a.dc(), "Mid", 3, &r, c.fmt | DT_SINGLELINE | DT_VCENTER);
    // Vertical centring halves the free height: with a font 16 pixels tall, (60 - 16) / 2 puts the
    // top at row 22.
    TextOut(b.dc(), c.wantLeft, (60 - tm.tmHeight) / 2, "Mid", 3);
    EXPECT_EQ(testkit::Compare(a.Snapshot(), b.Snapshot()).count, 0) << c.fmt;
  }
  Canvas bottom(100, 60), ref(100, 60);
  SetBkMode(bottom.dc(), TRANSPARENT);
  SetBkMode(ref.dc(), TRANSPARENT);
  RECT r{0, 0, 100, 60};
  DrawText(bottom.dc(), "Low", 3, &r, DT_SINGLELINE | DT_BOTTOM);
  // DT_BOTTOM puts the bottom of the cell, not the baseline, on the lower edge.
  TextOut(ref.dc(), 0, 60 - tm.tmHeight, "Low", 3);
  EXPECT_EQ(testkit::Compare(bottom.Snapshot(), ref.Snapshot()).count, 0);
}

TEST(DrawText, PrefixesUnderlineAndDoubleAmpersandsStayOne) {
  Canvas cv(100, 30);
  SetBkMode(cv.dc(), TRANSPARENT);
  RECT r{0, 0, 100, 30};
  RECT calc = r;
  // A doubled ampersand stands for one visible character, so the width must be that of "a&b". With
  // DT_NOPREFIX both are kept.
  DrawText(cv.dc(), "a&&b", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.right, int(LOWORD(GetTextExtent(cv.dc(), "a&b", 3))));
  calc = r;
  DrawText(cv.dc(), "a&&b", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(calc.right, int(LOWORD(GetTextExtent(cv.dc(), "a&&b", 4))));

  Canvas plain(100, 30), marked(100, 30);
  SetBkMode(plain.dc(), TRANSPARENT);
  SetBkMode(marked.dc(), TRANSPARENT);
  DrawText(plain.dc(), "File", -1, &r, DT_SINGLELINE);
  DrawText(marked.dc(), "&File", -1, &r, DT_SINGLELINE);
  int fw = LOWORD(GetTextExtent(cv.dc(), "F", 1));
  // The same letters, with a line under the F only.
  testkit::ImageDiff d = testkit::Compare(plain.Snapshot(), marked.Snapshot());
  EXPECT_GT(d.count, 0);
  // The first difference has to lie within the width of F and at or below the baseline, where the
  // underline belongs.
  EXPECT_LT(d.first.x, fw);
  TEXTMETRIC tm{};
  GetTextMetrics(cv.dc(), &tm);
  EXPECT_GT(d.first.y, tm.tmAscent - 1);
  RECT rest{fw, 0, 100, 30};
  // To the right of F both pictures hold the same amount of ink, so the marker takes no room and
  // does not shift the other letters.
  EXPECT_EQ(plain.Count(kBlack, rest), marked.Count(kBlack, rest));
}

TEST(DrawText, TabsExpandToEightAverageCharacters) {
  Canvas a(300, 30), b(300, 30);
  SetBkMode(a.dc(), TRANSPARENT);
  SetBkMode(b.dc(), TRANSPARENT);
  TEXTMETRIC tm{};
  GetTextMetrics(a.dc(), &tm);
  RECT r{0, 0, 300, 30};
  DrawText(a.dc(), "x\ty", -1, &r, DT_SINGLELINE | DT_EXPANDTABS);
  TextOut(b.dc(), 0, 0, "x", 1);
  // "x" is narrower than the first stop, so the tab takes "y" to eight average widths from the
  // left edge of the rectangle.
  TextOut(b.dc(), 8 * tm.tmAveCharWidth, 0, "y", 1);
  EXPECT_EQ(testkit::Compare(a.Snapshot(), b.Snapshot()).count, 0);
}

TEST(Text, TabbedTextUsesTheGivenStops) {
  Canvas a(300, 30), b(300, 30);
  SetBkMode(a.dc(), TRANSPARENT);
  SetBkMode(b.dc(), TRANSPARENT);
  const int stops[2] = {50, 120};
  // The last argument is the origin of the stops, here equal to the start of the text. Stops 50
  // and 120 therefore lie at x 55 and 125.
  LONG ext = TabbedTextOut(a.dc(), 5, 0, "a\tb\tc", 5, 2, stops, 5);
  TextOut(b.dc(), 5, 0, "a", 1);
  TextOut(b.dc(), 55, 0, "b", 1);
  TextOut(b.dc(), 125, 0, "c", 1);
  EXPECT_EQ(testkit::Compare(a.Snapshot(), b.Snapshot()).count, 0);
  int wc = LOWORD(GetTextExtent(a.dc(), "c", 1));
  // The extent is measured from the start of the text, so the origin of 5 is not in it.
  EXPECT_EQ(LOWORD(ext), 120 + wc);
  EXPECT_EQ(LOWORD(GetTabbedTextExtent(a.dc(), "a\tb\tc", 5, 2, stops)), 120 + wc);
}

TEST(Text, GrayStringDrawsHalfTheInk) {
  Canvas full(100, 30), grey(100, 30);
  SetBkMode(full.dc(), TRANSPARENT);
  TextOut(full.dc(), 0, 0, "Greyed", 6);
  // With no output function the LPARAM is taken as the text itself, and the zero sizes let the
  // call measure it.
  ASSERT_TRUE(GrayString(grey.dc(), 0, nullptr, LPARAM("Greyed"), 6, 0, 0, 0, 0));
  int all = full.Count(kBlack), half = grey.Count(kBlack);
  // Greying drops about every other dot. The bounds of a quarter and three quarters leave room for
  // letters that meet the pattern unevenly.
  EXPECT_GT(half, all / 4);
  EXPECT_LT(half, all * 3 / 4);
  // Every grey dot is a dot of the text.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x)
      if (grey.At(x, y) == kBlack) {
        ASSERT_EQ(full.At(x, y), kBlack) << x << "," << y;
      }
}

TEST(Text, OemFontDrawsLineCharacters) {
  Canvas cv(40, 30);
  HFONT h = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Terminal");
  SelectObject(cv.dc(), h);
  SetBkMode(cv.dc(), TRANSPARENT);
  const char box[1] = {char(0xC4)};  // a horizontal line in code page 437
  TextOut(cv.dc(), 0, 0, box, 1);
  RECT ink = cv.Bounds(kBlack);
  int w = LOWORD(GetTextExtent(cv.dc(), box, 1));
  // The line runs through the full cell width, so that neighbouring characters join without a gap.
  // On failure the picture is printed.
  EXPECT_EQ(ink.right - ink.left, w) << cv.Picture(kWhite, RECT{0, 0, 20, 20});
  EXPECT_LE(ink.bottom - ink.top, 2);
  // The font must leave the DC before it is deleted, so a stock font takes its place.
  SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(h);
}

}  // namespace
