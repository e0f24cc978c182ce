// Pens, brushes, shapes, clipping, regions and mapping modes.
#include <gtest/gtest.h>

#include "platform/testkit/screen_kit.h"

using testkit::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Selects an object for the length of a scope. The destructor puts the old object back before
// deleting its own, since an object should not be deleted while a DC holds it. Declare it after
// the Canvas, so that the DC is still there when it goes.
struct Selected {
  HDC dc;
  HGDIOBJ obj, old;
  Selected(HDC d, HGDIOBJ o) : dc(d), obj(o), old(SelectObject(d, o)) {}
  ~Selected() {
    SelectObject(dc, old);
    DeleteObject(obj);
  }
};

TEST(Shapes, RectangleFramesWithThePenAndFillsWithTheBrushExcludingRightAndBottom) {
  Canvas cv(20, 20);
  Selected pen(cv.dc(), CreatePen(PS_SOLID, 1, kBlack));
  Selected brush(cv.dc(), CreateSolidBrush(kRed));
  ASSERT_TRUE(Rectangle(cv.dc(), 2, 3, 12, 10));
  EXPECT_EQ(cv.Bounds(kBlack).left, 2);
  EXPECT_EQ(cv.Bounds(kBlack).top, 3);
  EXPECT_EQ(cv.Bounds(kBlack).right, 12);
  EXPECT_EQ(cv.Bounds(kBlack).bottom, 10);
  // Outside, the figure is 10 by 7; without the frame that leaves 8 by 5, or 40 red pixels.
  EXPECT_EQ(cv.Count(kRed), (12 - 2 - 2) * (10 - 3 - 2));
  EXPECT_EQ(cv.At(12, 5), kWhite);
}

TEST(Shapes, NullPenRectangleIsOnePixelSmaller) {
  Canvas cv(20, 20);
  SelectObject(cv.dc(), GetStockObject(NULL_PEN));
  Selected brush(cv.dc(), CreateSolidBrush(kRed));
  Rectangle(cv.dc(), 2, 2, 10, 10);
  RECT b = cv.Bounds(kRed);
  EXPECT_EQ(b.left, 2);
  EXPECT_EQ(b.right, 9);
  EXPECT_EQ(b.bottom, 9);
  // From 2 to 10 would be 8 pixels each way; without a pen the last column and row drop out,
  // giving 7 by 7.
  EXPECT_EQ(cv.Count(kRed), 49);
}

TEST(Shapes, WidePenStraddlesTheRectangleAndInsideFrameStaysInside) {
  Canvas cv(40, 40);
  {
    Selected pen(cv.dc(), CreatePen(PS_SOLID, 5, kBlack));
    SelectObject(cv.dc(), GetStockObject(NULL_BRUSH));
    Rectangle(cv.dc(), 10, 10, 30, 30);
  }
  RECT b = cv.Bounds(kBlack);
  // Five pixels centred on the edge reach two to either side: the left edge at 10 starts at 8, and
  // the right edge at pixel 29 ends at 31, so the exclusive bound is 32.
  EXPECT_EQ(b.left, 8);
  EXPECT_EQ(b.top, 8);
  EXPECT_EQ(b.right, 32);
  EXPECT_EQ(b.bottom, 32);
  EXPECT_EQ(cv.At(20, 20), kWhite);
  Canvas in(40, 40);
  {
    Selected pen(in.dc(), CreatePen(PS_INSIDEFRAME, 5, kBlack));
    SelectObject(in.dc(), GetStockObject(NULL_BRUSH));
    Rectangle(in.dc(), 10, 10, 30, 30);
  }
  b = in.Bounds(kBlack);
  EXPECT_EQ(b.left, 10);
  EXPECT_EQ(b.right, 30);
  // Drawn inwards, the left side covers pixels 10 to 14.
  EXPECT_EQ(in.At(14, 20), kBlack);
  EXPECT_EQ(in.At(15, 20), kWhite);
}

TEST(Shapes, EllipseIsSymmetricAndInsideItsBox) {
  Canvas cv(40, 30);
  SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
  Selected brush(cv.dc(), CreateSolidBrush(kRed));
  // The box runs from 5 up to, not including, 35, so column x mirrors to 39 - x: 5 pairs with 34.
  Ellipse(cv.dc(), 5, 5, 35, 25);
  RECT b = cv.Bounds(kBlack);
  EXPECT_GE(b.left, 5);
  EXPECT_LE(b.right, 35);
  EXPECT_GE(b.top, 5);
  EXPECT_LE(b.bottom, 25);
  EXPECT_EQ(cv.At(5, 5), kWhite) << cv.Picture(kWhite, RECT{0, 0, 40, 30});
  EXPECT_EQ(cv.At(20, 15), kRed);
  // Left-right symmetry around the box's centre.
  for (int y = 5; y < 25; ++y)
    for (int x = 5; x < 20; ++x) ASSERT_EQ(cv.At(x, y), cv.At(39 - x, y)) << x << "," << y;
}

TEST(Shapes, PolygonFillModesDifferOnAStar) {
  const POINT star[5] = {{20, 2}, {32, 36}, {2, 14}, {38, 14}, {8, 36}};
  // The outline goes round the centre twice. ALTERNATE counts that as even and leaves it empty;
  // WINDING fills wherever the count is not zero. The tips are enclosed once and filled in both
  // modes.
  for (auto [mode, centreFilled] : {std::pair{ALTERNATE, false}, std::pair{WINDING, true}}) {
    Canvas cv(40, 40);
    SelectObject(cv.dc(), GetStockObject(NULL_PEN));
    Selected brush(cv.dc(), CreateSolidBrush(kBlue));
    SetPolyFillMode(cv.dc(), mode);
    Polygon(cv.dc(), star, 5);
    EXPECT_EQ(cv.At(20, 20) == kBlue, centreFilled) << mode;
    EXPECT_EQ(cv.At(20, 8), kBlue) << mode;  // a point of the star
  }
}

TEST(Shapes, PieChordAndArcRunCounterClockwiseFromStartToEnd) {
  // From the point to the right of the centre round to the point above it.
  Canvas pie(41, 41), chord(41, 41), arc(41, 41);
  for (Canvas* c : {&pie, &chord, &arc}) {
    SelectObject(c->dc(), GetStockObject(NULL_PEN));
    SelectObject(c->dc(), GetStockObject(BLACK_BRUSH));
  }
  // After the box come a start and an end point, here (40, 20) and (20, 0) around the centre (20,
  // 20).
  Pie(pie.dc(), 0, 0, 41, 41, 40, 20, 20, 0);
  Chord(chord.dc(), 0, 0, 41, 41, 40, 20, 20, 0);
  SelectObject(arc.dc(), GetStockObject(BLACK_PEN));
  Arc(arc.dc(), 0, 0, 41, 41, 40, 20, 20, 0);
  EXPECT_EQ(pie.At(28, 12), kBlack);    // inside the upper right quarter
  EXPECT_EQ(pie.At(12, 12), kWhite);    // upper left
  EXPECT_EQ(pie.At(28, 28), kWhite);    // lower right
  // The chord joins (40, 20) and (20, 0), the line where x - y is 20. Here it is 26, beyond the
  // line; at (25, 15) it is 10, on the centre's side and so outside the shape.
  EXPECT_EQ(chord.At(33, 7), kBlack);   // between the arc and the chord
  EXPECT_EQ(chord.At(25, 15), kWhite);  // on the centre's side of the chord
  EXPECT_LT(chord.Count(kBlack), pie.Count(kBlack));
  RECT a = arc.Bounds(kBlack);
  // Close to the quarter's edges at 20, with a little room for rounding.
  EXPECT_GE(a.left, 19);
  EXPECT_LE(a.bottom, 22);
  EXPECT_EQ(arc.At(28, 12), kWhite);  // an arc has no inside
  EXPECT_GT(arc.Count(kBlack), 20);
}

TEST(Pens, DotsDashesAndTheBackgroundBetweenThem) {
  struct Case {
    int style;
    std::vector<int> runs;  // on, off, on, ...
  };
  const Case cases[] = {{PS_DOT, {3, 3}}, {PS_DASH, {18, 6}}, {PS_DASHDOT, {9, 6, 3, 6}}};
  for (const auto& c : cases) {
    for (int mode : {TRANSPARENT, OPAQUE}) {
      Canvas cv(80, 3);
      Selected pen(cv.dc(), CreatePen(c.style, 1, kBlack));
      SetBkMode(cv.dc(), mode);
      SetBkColor(cv.dc(), kRed);
      MoveTo(cv.dc(), 0, 1);
      LineTo(cv.dc(), 60, 1);
      int x = 0;
      for (size_t k = 0; x < 60; ++k) {
        int len = c.runs[k % c.runs.size()];
        // Each list has an even number of runs, so even k is a drawn run even after the pattern
        // wraps. A dash-dot cycle takes 9 + 6 + 3 + 6 = 24 pixels, and 60 pixels show two and a
        // half of them.
        bool on = (k % 2) == 0;
        for (int i = 0; i < len && x < 60; ++i, ++x)
          ASSERT_EQ(cv.At(x, 1), on ? kBlack : (mode == OPAQUE ? kRed : kWhite))
              << "style " << c.style << " mode " << mode << " x " << x;
      }
    }
  }
}

TEST(Pens, XorLineDrawnTwiceLeavesNoTrace) {
  Canvas cv(30, 30, RGB(10, 200, 30));
  Selected pen(cv.dc(), CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
  SetROP2(cv.dc(), R2_XORPEN);
  for (int i = 0; i < 2; ++i) {
    MoveTo(cv.dc(), 1, 2);
    LineTo(cv.dc(), 27, 19);
    if (i == 0) {
      // XOR with white turns each channel v into 255 - v: 10, 200, 30 becomes 245, 55, 225, and a
      // second pass brings the first values back.
      EXPECT_GT(cv.Count(RGB(245, 55, 225)), 20);
    }
  }
  EXPECT_EQ(cv.Count(RGB(10, 200, 30)), 900);
}

TEST(Pens, LinesLeaveOutTheirLastPointInEveryDirection) {
  struct Case {
    POINT a, b;
    int pixels;
  };
  // A line has as many pixels as its longer side: (2, 2) to (12, 6) gives 10. A line that ends
  // where it starts draws nothing.
  const Case cases[] = {{{2, 5}, {12, 5}, 10},  {{12, 5}, {2, 5}, 10},  {{5, 2}, {5, 12}, 10}, {{5, 12}, {5, 2}, 10},
                        {{2, 2}, {12, 12}, 10}, {{12, 2}, {2, 12}, 10}, {{2, 2}, {12, 6}, 10}, {{3, 3}, {3, 3}, 0}};
  for (const auto& c : cases) {
    Canvas cv(16, 16);
    MoveTo(cv.dc(), c.a.x, c.a.y);
    LineTo(cv.dc(), c.b.x, c.b.y);
    EXPECT_EQ(cv.Count(kBlack), c.pixels) << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
    if (c.pixels) {
      EXPECT_EQ(cv.At(c.a.x, c.a.y), kBlack);
      EXPECT_EQ(cv.At(c.b.x, c.b.y), kWhite);
    }
  }
}

TEST(Pens, MoveToReturnsTheOldPositionPacked) {
  Canvas cv(4, 4);
  MoveTo(cv.dc(), 7, -3);
  DWORD old = MoveTo(cv.dc(), 1, 1);
  EXPECT_EQ(int16_t(LOWORD(old)), 7);
  // The halves are unsigned words, so -3 comes back as 0xFFFD and needs the cast to regain its
  // sign.
  EXPECT_EQ(int16_t(HIWORD(old)), -3);
  LineTo(cv.dc(), 3, 1);
  // The position moves to the end point although that pixel is not painted, so a following line
  // begins there without a gap or a double.
  EXPECT_EQ(GetCurrentPosition(cv.dc()), DWORD(MAKELONG(3, 1)));
}

TEST(Brushes, HatchBackgroundFollowsTheBackgroundMode) {
  for (int mode : {TRANSPARENT, OPAQUE}) {
    Canvas cv(16, 16, kBlue);
    SelectObject(cv.dc(), GetStockObject(NULL_PEN));
    Selected brush(cv.dc(), CreateHatchBrush(HS_CROSS, kBlack));
    SetBkMode(cv.dc(), mode);
    SetBkColor(cv.dc(), kWhite);
    // One more than the canvas each way, because without a pen the last row and column are left
    // out.
    Rectangle(cv.dc(), 0, 0, 17, 17);
    // The four crossings belong to two lines each and are taken off once: 64 - 4 = 60.
    EXPECT_EQ(cv.Count(kBlack), 16 * 2 + 16 * 2 - 4);  // two lines each way in 16 pixels
    EXPECT_EQ(cv.Count(kBlue) > 0, mode == TRANSPARENT);
    EXPECT_EQ(cv.Count(kWhite) > 0, mode == OPAQUE);
  }
}

TEST(Brushes, MonochromePatternTakesTheDcColoursAndFollowsTheBrushOrigin) {
  // Rows of a bitmap are padded to 16 bits, so eight rows of 8 pixels take 16 bytes, and the top
  // bit of a row's first byte is its leftmost pixel.
  const BYTE rows[16] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // one white pixel at (0, 0)
  HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH br = CreatePatternBrush(bm);
  ASSERT_NE(br, 0);
  Canvas cv(16, 16);
  SetTextColor(cv.dc(), kRed);
  SetBkColor(cv.dc(), kBlue);
  RECT r{0, 0, 16, 16};
  FillRect(cv.dc(), &r, br);
  // A set bit takes the background colour and a clear one the text colour, hence blue for the
  // single white pixel and red around it.
  EXPECT_EQ(cv.At(0, 0), kBlue);
  EXPECT_EQ(cv.At(8, 8), kBlue);
  EXPECT_EQ(cv.At(1, 0), kRed);
  // The 16 by 16 area holds four tiles of 8 by 8, each with one such pixel.
  EXPECT_EQ(cv.Count(kBlue), 4);
  SetBrushOrg(cv.dc(), 3, 2);
  FillRect(cv.dc(), &r, br);
  // The pattern now starts at (3, 2) instead of the corner of the DC, so its blue pixel moves
  // there.
  EXPECT_EQ(cv.At(3, 2), kBlue);
  EXPECT_EQ(cv.At(0, 0), kRed);
  DeleteObject(br);
  DeleteObject(bm);
}

TEST(Fills, FrameInvertAndFocusRectangles) {
  Canvas cv(20, 20);
  RECT r{2, 2, 10, 8};
  FrameRect(cv.dc(), &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv.Count(kBlack), 2 * 8 + 2 * 4);
  InvertRect(cv.dc(), &r);
  // Inverting swaps the 24 frame pixels with the 6 by 4 white ones inside, and the exclusive right
  // and bottom edges are the same as for the frame.
  EXPECT_EQ(cv.Count(kWhite, r), 2 * 8 + 2 * 4);
  EXPECT_EQ(cv.Count(kBlack, r), 6 * 4);
  Canvas f(20, 20);
  DrawFocusRect(f.dc(), &r);
  // Between 8 and 24 pixels means the frame is drawn with gaps.
  int dotted = f.Count(kBlack);
  EXPECT_GT(dotted, 8);
  EXPECT_LT(dotted, 2 * 8 + 2 * 4);
  // The frame is drawn by inversion, so drawing it again at the same place takes it away.
  DrawFocusRect(f.dc(), &r);
  EXPECT_EQ(f.Count(kBlack), 0);
}

TEST(Fills, ASystemColourNumberServesAsABrush) {
  Canvas cv(10, 10, RGB(1, 2, 3));
  RECT r{0, 0, 10, 10};
  // The colour number goes in plus one, so that colour 0 does not become a null handle.
  EXPECT_TRUE(FillRect(cv.dc(), &r, HBRUSH(COLOR_BTNFACE + 1)));
  EXPECT_EQ(cv.At(5, 5), GetSysColor(COLOR_BTNFACE));
  // Real objects never have such small handles.
  HBRUSH b = CreateSolidBrush(kRed);
  EXPECT_GT(b, 0x3F);
  DeleteObject(b);
}

TEST(Clipping, IntersectAndExcludeLimitDrawingAndSaveDcRestoresThem) {
  Canvas cv(30, 30);
  RECT all{0, 0, 30, 30};
  HBRUSH red = CreateSolidBrush(kRed);
  // Saved before any clipping, so that going back means no clip region at all.
  int saved = SaveDC(cv.dc());
  EXPECT_EQ(IntersectClipRect(cv.dc(), 5, 5, 20, 20), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(cv.dc(), 10, 10, 15, 15), COMPLEXREGION);
  RECT box{};
  EXPECT_EQ(GetClipBox(cv.dc(), &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.bottom, 20);
  FillRect(cv.dc(), &all, red);
  // A square of 15 by 15 with a hole of 5 by 5 leaves 200 pixels. The hole makes the region
  // complex but does not change its box.
  EXPECT_EQ(cv.Count(kRed), 15 * 15 - 5 * 5);
  EXPECT_EQ(cv.At(12, 12), kWhite);
  EXPECT_FALSE(PtVisible(cv.dc(), 12, 12));
  EXPECT_TRUE(PtVisible(cv.dc(), 6, 6));
  ASSERT_TRUE(RestoreDC(cv.dc(), saved));
  FillRect(cv.dc(), &all, red);
  EXPECT_EQ(cv.Count(kRed), 900);
  DeleteObject(red);
}

TEST(Clipping, SelectClipRgnCopiesTheRegion) {
  Canvas cv(20, 20);
  HRGN a = CreateRectRgn(0, 0, 5, 5), b = CreateRectRgn(10, 10, 15, 15);
  // The destination may be one of the sources; a ends up as two separate squares of 25 pixels
  // each.
  CombineRgn(a, a, b, RGN_OR);
  EXPECT_EQ(SelectClipRgn(cv.dc(), a), COMPLEXREGION);
  SetRectRgn(a, 0, 0, 20, 20);  // changing it afterwards changes nothing
  RECT all{0, 0, 20, 20};
  FillRect(cv.dc(), &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv.Count(kBlack), 50);
  // A zero handle takes the clip region away instead of clipping everything.
  SelectClipRgn(cv.dc(), 0);
  FillRect(cv.dc(), &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(cv.Count(kBlack), 400);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Regions, CombineModesMatchTheirSetOperations) {
  // Pairs a mode with the same rule for a single point, so the region can be checked pixel by
  // pixel without trusting another region call.
  struct Case {
    int mode;
    bool (*in)(bool, bool);
    int kind;
  };
  const Case cases[] = {
      {RGN_AND, [](bool a, bool b) { return a && b; }, SIMPLEREGION},
      {RGN_OR, [](bool a, bool b) { return a || b; }, COMPLEXREGION},
      {RGN_XOR, [](bool a, bool b) { return a != b; }, COMPLEXREGION},
      {RGN_DIFF, [](bool a, bool b) { return a && !b; }, COMPLEXREGION},
  };
  RECT ra{2, 2, 12, 10}, rb{6, 5, 16, 14};
  auto inside = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  for (const auto& c : cases) {
    HRGN a = CreateRectRgnIndirect(&ra), b = CreateRectRgnIndirect(&rb), d = CreateRectRgn(0, 0, 0, 0);
    // The overlap of the two rectangles is again a rectangle, from (6, 5) to (12, 10); the other
    // three results have corners cut in or added and are complex.
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 18; ++x)
        ASSERT_EQ(bool(PtInRegion(d, x, y)), c.in(inside(ra, x, y), inside(rb, x, y)))
            << "mode " << c.mode << " at " << x << "," << y;
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
  }
  HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(0, 0, 4, 4), d = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_DIFF), NULLREGION);
  EXPECT_EQ(CombineRgn(d, a, 0, RGN_COPY), SIMPLEREGION);
  // Only RGN_COPY works without a second source. The failed call leaves d as it was, as the move
  // below shows by starting from the copied square.
  EXPECT_EQ(CombineRgn(d, a, 0, RGN_AND), ERROR);
  EXPECT_EQ(OffsetRgn(d, 5, 6), SIMPLEREGION);
  RECT box{};
  GetRgnBox(d, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.bottom, 10);
  RECT probe{8, 9, 20, 20};
  // The square now ends at 9 and 10, so it shares just the pixel (8, 9) with the probe.
  EXPECT_TRUE(RectInRegion(d, &probe));
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(d);
}

TEST(Regions, ShapedRegionsAndTheirPainting) {
  HRGN ell = CreateEllipticRgn(0, 0, 20, 20);
  EXPECT_TRUE(PtInRegion(ell, 10, 10));
  EXPECT_FALSE(PtInRegion(ell, 1, 1));
  // The right edge of the box is outside, as with rectangles.
  EXPECT_FALSE(PtInRegion(ell, 20, 10));
  const POINT tri[3] = {{0, 0}, {20, 0}, {0, 20}};
  HRGN poly = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(poly, 2, 2));
  EXPECT_FALSE(PtInRegion(poly, 18, 18));
  HRGN round = CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
  EXPECT_FALSE(PtInRegion(round, 0, 0));
  EXPECT_TRUE(PtInRegion(round, 10, 0));
  EXPECT_TRUE(PtInRegion(round, 0, 10));

  Canvas cv(30, 30);
  HRGN sq = CreateRectRgn(5, 5, 15, 15);
  HBRUSH red = CreateSolidBrush(kRed);
  EXPECT_TRUE(FillRgn(cv.dc(), sq, red));
  EXPECT_EQ(cv.Count(kRed), 100);
  EXPECT_TRUE(InvertRgn(cv.dc(), sq));
  EXPECT_EQ(cv.Count(RGB(0, 255, 255)), 100);
  Canvas fr(30, 30);
  EXPECT_TRUE(FrameRgn(fr.dc(), sq, red, 2, 1));
  // Two pixels wide at the sides, one high at top and bottom.
  EXPECT_EQ(fr.Count(kRed), 100 - 6 * 8);
  EXPECT_EQ(fr.At(6, 10), kRed);
  EXPECT_EQ(fr.At(7, 10), kWhite);
  EXPECT_EQ(fr.At(10, 5), kRed);
  EXPECT_EQ(fr.At(10, 6), kWhite);
  Canvas pr(30, 30);
  SelectObject(pr.dc(), red);
  EXPECT_TRUE(PaintRgn(pr.dc(), ell));
  // A circle of diameter 20 has an area of about 314; the wide limits leave room for how its edge
  // is rounded.
  EXPECT_EQ(pr.Count(kRed) > 250 && pr.Count(kRed) < 400, true) << pr.Count(kRed);
  // Red is still selected here and has to be let go before it is deleted below.
  SelectObject(pr.dc(), GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(FillRgn(cv.dc(), 0x7777, red));
  for (HRGN r : {ell, poly, round, sq}) DeleteObject(r);
  DeleteObject(red);
}

TEST(Mapping, FixedModesScaleByTheScreenResolution) {
  Canvas cv(10, 10);
  const int dpi = GetDeviceCaps(cv.dc(), LOGPIXELSY);
  struct Case {
    // How many logical units make an inch; a tenth of a millimetre, for example, goes 254 times
    // into one.
    int mode, perInch;
  };
  for (auto c : {Case{MM_LOENGLISH, 100}, Case{MM_HIENGLISH, 1000}, Case{MM_LOMETRIC, 254}, Case{MM_HIMETRIC, 2540},
                 Case{MM_TWIPS, 1440}}) {
    SetMapMode(cv.dc(), c.mode);
    // One inch right and one inch up in units of the mode. Both must come out as the resolution,
    // whichever unit is used.
    POINT p{c.perInch, -c.perInch};
    LPtoDP(cv.dc(), &p, 1);
    EXPECT_EQ(p.x, dpi) << c.mode;
    EXPECT_EQ(p.y, dpi) << c.mode;  // y grows upwards
    DPtoLP(cv.dc(), &p, 1);
    EXPECT_EQ(p.x, c.perInch) << c.mode;
    // Extents cannot be set in a fixed mode.
    SetWindowExt(cv.dc(), 1, 1);
    EXPECT_EQ(GetWindowExt(cv.dc()), DWORD(MAKELONG(c.perInch, c.perInch))) << c.mode;
  }
}

TEST(Mapping, AnisotropicAndIsotropicExtentsMapDrawing) {
  Canvas cv(200, 100);
  SetMapMode(cv.dc(), MM_ANISOTROPIC);
  SetWindowOrg(cv.dc(), 10, 10);
  SetWindowExt(cv.dc(), 100, 100);
  DWORD old = SetViewportExt(cv.dc(), 200, 100);
  // The extents before the call are still the 1 by 1 that the DC began with.
  EXPECT_EQ(old, DWORD(MAKELONG(1, 1)));
  RECT r{10, 10, 60, 60};
  // A point maps as (x - 10) * 200 / 100 across and (y - 10) * 100 / 100 down, so (60, 60) lands
  // on (100, 50).
  FillRect(cv.dc(), &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
  RECT b = cv.Bounds(kBlack);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, 100);
  EXPECT_EQ(b.bottom, 50);
  SetMapMode(cv.dc(), MM_ISOTROPIC);
  SetWindowExt(cv.dc(), 100, 100);
  // The window extents are set first because the viewport is fitted to them. Here the scales would
  // be 2 across and 1 down; the smaller one is used for both, which makes the viewport 100 by 100.
  SetViewportExt(cv.dc(), 200, 100);
  // One unit stays square: the wider viewport extent shrinks.
  EXPECT_EQ(GetViewportExt(cv.dc()), DWORD(MAKELONG(100, 100)));
}

}  // namespace
