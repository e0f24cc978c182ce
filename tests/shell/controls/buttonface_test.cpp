// Button faces drawn into a memory bitmap: frame, relief, glyph placement and
// the embossed disabled glyph, read back pixel by pixel.
#include "fixture.h"

#include "shell/controls/buttonface.h"

namespace {

// A colour that no part of a button uses, so a pixel still showing it was not drawn on.
constexpr COLORREF kOutside = RGB(255, 0, 255);
constexpr COLORREF kFace = RGB(192, 192, 192), kShadow = RGB(128, 128, 128), kWhite = RGB(255, 255, 255),
                   kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

// A strip of three 24 x 20 glyphs on the face colour: 0 empty, 1 a black 4 x 3
// block at (2, 1) and a red dot at (20, 18), 2 only face and white.
HBITMAP Detach(testkit::Canvas& c) {
  HDC mem = CreateCompatibleDC(c.dc());
  // Made to match the canvas: a new memory context holds a monochrome bitmap, and one compatible
  // with it would lose the colours.
  HBITMAP hbm = CreateCompatibleBitmap(c.dc(), c.width(), c.height());
  HGDIOBJ old = SelectObject(mem, hbm);
  BitBlt(mem, 0, 0, c.width(), c.height(), c.dc(), 0, 0, SRCCOPY);
  // The bitmap has to be out of this context before another can select it. The caller owns it and
  // deletes it.
  SelectObject(mem, old);
  DeleteDC(mem);
  return hbm;
}

// Needs a canvas of 72 x 20. Glyph i starts at x = 24 i, which is why the offsets below are
// written as sums.
HBITMAP MakeStrip(testkit::Canvas& c) {
  auto fill = [&](int x, int y, int w, int h, COLORREF cr) {
    HBRUSH b = CreateSolidBrush(cr);
    RECT r{x, y, x + w, y + h};
    FillRect(c.dc(), &r, b);
    DeleteObject(b);
  };
  fill(0, 0, 72, 20, kFace);
  fill(24 + 2, 1, 4, 3, kBlack);
  fill(24 + 20, 18, 1, 1, kRed);
  fill(48 + 3, 3, 10, 10, kWhite);
  return Detach(c);
}

class ButtonFaceTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ASSERT_EQ(InitButtonFaces(inst), 1);
  }
  void TearDown() override {
    // Released while the session of the base class still stands.
    FreeButtonFaces();
    ControlTest::TearDown();
  }
};

TEST_F(ButtonFaceTest, FrameReliefAndGlyphOfEachState) {
  testkit::Canvas strip(72, 20, kFace);
  HBITMAP hbm = MakeStrip(strip);
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  struct Px {
    int x, y;
    COLORREF want;
    const char* what;
  };
  // The button is 32 x 27, so its last column is 31 and its last row 26. The glyph is centred with
  // the remainder dropped: (32 - 24) / 2 = 4 and (27 - 20) / 2 = 3. Pressing moves it by one to
  // (5, 4). The disabled relief is the dark shape moved by one: the block ends at (5, 3) in the
  // glyph, so white shows at (6, 4).
  struct Case {
    const char* name;
    UINT state;
    std::vector<Px> px;
  } cases[] = {
      {"up",
       BFS_GLYPH,
       {{0, 0, kOutside, "corner"},
        {31, 26, kOutside, "corner"},
        {1, 0, frame, "top frame"},
        {0, 1, frame, "left frame"},
        {31, 25, frame, "right frame"},
        {30, 26, frame, "bottom frame"},
        {1, 1, kWhite, "highlight top-left"},
        {29, 1, kWhite, "highlight to w - 3"},
        {30, 1, kShadow, "right shadow"},
        {1, 24, kWhite, "highlight down to h - 3"},
        {1, 25, kShadow, "bottom shadow"},
        {29, 2, kShadow, "second shadow column"},
        {2, 24, kShadow, "second shadow row"},
        {28, 2, kFace, "face"},
        {4 + 2, 3 + 1, kBlack, "glyph at (4, 3)"},
        {4 + 1, 3 + 1, kFace, "glyph edge"},
        {4 + 20, 3 + 18, kRed, "glyph colours kept"}}},
      {"pressed",
       BFS_GLYPH | BFS_PRESSED,
       {{0, 0, kOutside, "corner"},
        {1, 1, kShadow, "shadow top-left"},
        {29, 1, kShadow, "shadow along the top"},
        {1, 24, kShadow, "shadow down the left"},
        {30, 25, kFace, "no relief bottom-right"},
        {5 + 2, 4 + 1, kBlack, "glyph at (5, 4)"},
        {4 + 2, 3 + 1, kFace, "not at (4, 3)"}}},
      {"disabled",
       BFS_GLYPH | BFS_DISABLED,
       {{4 + 2, 3 + 1, kShadow, "dark pixels in shadow"},
        {4 + 5, 3 + 3, kShadow, "block corner"},
        {4 + 6, 3 + 4, kWhite, "white relief below-right"},
        {4 + 20, 3 + 18, kShadow, "any non-face colour is dark"},
        {4 + 21, 3 + 19, kWhite, "its relief"},
        {4 + 1, 3 + 1, kFace, "face stays"}}},
      {"without glyph", 0, {{4 + 2, 3 + 1, kFace, "no glyph"}, {1, 1, kWhite, "relief still"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh canvas for each case, so no pixel of an earlier state can satisfy a later one.
    testkit::Canvas out(40, 30, kOutside);
    ASSERT_EQ(DrawButtonFace(out.dc(), 0, 0, 32, 27, hbm, 24, 20, 1, c.state), 1);
    for (const Px& p : c.px) EXPECT_EQ(out.At(p.x, p.y), p.want) << p.what << " at " << p.x << "," << p.y;
    EXPECT_EQ(out.At(32, 5), kOutside) << "nothing beyond the button";
  }
  DeleteObject(hbm);
}

TEST_F(ButtonFaceTest, DisabledGlyphOfFaceAndHighlightHasNoRelief) {
  testkit::Canvas strip(72, 20, kFace);
  HBITMAP hbm = MakeStrip(strip);
  testkit::Canvas plain(40, 30, kOutside), disabled(40, 30, kOutside);
  // The empty glyph drawn normally is the reference. The disabled one holds only face and white,
  // neither of which counts as dark, so its white block must vanish and the two pictures must be
  // equal.
  DrawButtonFace(plain.dc(), 0, 0, 32, 27, hbm, 24, 20, 0, BFS_GLYPH);
  DrawButtonFace(disabled.dc(), 0, 0, 32, 27, hbm, 24, 20, 2, BFS_GLYPH | BFS_DISABLED);
  EXPECT_EQ(testkit::Compare(plain.Snapshot(), disabled.Snapshot()).count, 0)
      << disabled.Picture(kFace, RECT{0, 0, 32, 27});
  DeleteObject(hbm);
}

TEST_F(ButtonFaceTest, RefusesWithoutAStripOrADeviceContext) {
  testkit::Canvas out(40, 30, kOutside);
  EXPECT_EQ(DrawButtonFace(out.dc(), 0, 0, 32, 27, 0, 24, 20, 0, BFS_GLYPH), 0);
  // All 1200 pixels must be untouched, so the refusal has to come before the frame is drawn.
  EXPECT_EQ(out.Count(kOutside), 40 * 30) << "nothing drawn";
  testkit::Canvas strip(24, 20, kFace);
  HBITMAP hbm = Detach(strip);
  EXPECT_EQ(DrawButtonFace(0, 0, 0, 32, 27, hbm, 24, 20, 0, BFS_GLYPH), 0);
  DeleteObject(hbm);
}

}  // namespace
