// Raster operations, blits, colour conversion and bitmap bits.
#include <gtest/gtest.h>

#include <functional>

#include "platform/testkit/screen_kit.h"

using testkit::Canvas;

namespace {

// Draws small pictures into memory canvases with GDI calls, then reads pixels back and compares
// them with values worked out separately. The three colours here serve as pen or brush,
// destination and source. Expected results for raster codes come from a lambda per code or from
// TruthTable, and Mask cuts complements down to the 24 bits of a colour. Later tests cover colour
// conversion, overlapping and stretched copies, bitmap bits, and the lifetime and failure rules of
// handles. A selected object is taken out of its DC before it is deleted, except where delayed
// deletion is the thing tested.
constexpr COLORREF kP = RGB(0xF0, 0xCC, 0xAA);
// Against the pen's red byte 0xF0 (11110000), 0x3C (00111100) meets all four pairs of pen and
// destination bits, so no two of the sixteen binary modes can give the same colour.
constexpr COLORREF kD = RGB(0x3C, 0x96, 0x55);
// Together the three colours produce seven of the eight pattern, source and destination bit
// triples. The triple 000 is missing and comes from the extra pixels of the 256-code test.
constexpr COLORREF kS = RGB(0x0F, 0xA5, 0x5A);

// Complementing a COLORREF also sets its unused high byte, which is clear in a pixel read back.
// For example ~kD is 0xFFAA69C3 and becomes 0x00AA69C3.
COLORREF Mask(uint32_t v) { return v & 0x00FFFFFF; }

// The result of a ternary code worked out bit by bit from its truth table.
COLORREF TruthTable(uint8_t code, COLORREF p, COLORREF s, COLORREF d) {
  // The loop stops at bit 24, so the high byte stays zero and the result needs no Mask.
  COLORREF r = 0;
  for (int b = 0; b < 24; ++b) {
    // The pattern bit weighs 4, the source bit 2 and the destination bit 1, so idx picks one of
    // the eight bits of the code. SRCCOPY has 0xCC, or 11001100: bits 2, 3, 6 and 7 are set,
    // exactly the indices with the source bit on.
    int idx = (((p >> b) & 1) << 2) | (((s >> b) & 1) << 1) | ((d >> b) & 1);
    if ((code >> idx) & 1) r |= COLORREF(1) << b;
  }
  return r;
}

TEST(Rop2, EveryModeCombinesPenAndDestination) {
  struct Case {
    int mode;
    std::function<uint32_t(uint32_t, uint32_t)> f;
  };
  // The lambdas work on whole 32-bit values, so those with a complement return a set high byte
  // that has to be masked off before comparing.
  const Case cases[] = {
      {R2_BLACK, [](uint32_t, uint32_t) { return 0u; }},
      {R2_NOTMERGEPEN, [](uint32_t p, uint32_t d) { return ~(p | d); }},
      {R2_MASKNOTPEN, [](uint32_t p, uint32_t d) { return ~p & d; }},
      {R2_NOTCOPYPEN, [](uint32_t p, uint32_t) { return ~p; }},
      {R2_MASKPENNOT, [](uint32_t p, uint32_t d) { return p & ~d; }},
      {R2_NOT, [](uint32_t, uint32_t d) { return ~d; }},
      {R2_XORPEN, [](uint32_t p, uint32_t d) { return p ^ d; }},
      {R2_NOTMASKPEN, [](uint32_t p, uint32_t d) { return ~(p & d); }},
      {R2_MASKPEN, [](uint32_t p, uint32_t d) { return p & d; }},
      {R2_NOTXORPEN, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
      {R2_NOP, [](uint32_t, uint32_t d) { return d; }},
      {R2_MERGENOTPEN, [](uint32_t p, uint32_t d) { return ~p | d; }},
      {R2_COPYPEN, [](uint32_t p, uint32_t) { return p; }},
      {R2_MERGEPENNOT, [](uint32_t p, uint32_t d) { return p | ~d; }},
      {R2_MERGEPEN, [](uint32_t p, uint32_t d) { return p | d; }},
      {R2_WHITE, [](uint32_t, uint32_t) { return 0xFFFFFFu; }},
  };
  for (const auto& c : cases) {
    // A new canvas per mode gives the line an untouched kD background; otherwise one mode would
    // combine with the result of the one before.
    Canvas cv(16, 4, kD);
    HPEN pen = CreatePen(PS_SOLID, 1, kP);
    HGDIOBJ old = SelectObject(cv.dc(), pen);
    // SetROP2 returns the previous mode, so this also checks that a new DC starts in R2_COPYPEN.
    EXPECT_EQ(SetROP2(cv.dc(), c.mode), R2_COPYPEN);
    MoveTo(cv.dc(), 2, 1);
    // The line covers x 2 to 11 on row 1. LineTo leaves out its end point, which is why (12, 1)
    // must still hold kD below.
    LineTo(cv.dc(), 12, 1);
    EXPECT_EQ(cv.At(5, 1), Mask(c.f(kP, kD))) << "mode " << c.mode;
    EXPECT_EQ(cv.At(5, 2), kD) << "mode " << c.mode << " touched another row";
    EXPECT_EQ(cv.At(12, 1), kD) << "mode " << c.mode << " drew the last point";
    // A pen has to leave the DC before it can really go, so the old one is put back first.
    SelectObject(cv.dc(), old);
    DeleteObject(pen);
  }
}

// The name labels failures, and f takes its operands in the order pattern, source, destination,
// the same order as the index bits in TruthTable.
struct NamedRop {
  const char* name;
  DWORD rop;
  std::function<uint32_t(uint32_t p, uint32_t s, uint32_t d)> f;
};

TEST(Rop3, NamedCodesGiveTheirFormulas) {
  // The last two codes have no SDK name, but their third byte follows the same table. For 0xB8 the
  // set bits are 3, 4, 5 and 7: indices 3 and 7 have source and destination on, 4 and 5 have the
  // source off and the pattern on.
  const NamedRop codes[] = {
      {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
      {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
      {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
      {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
      {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
      {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
      {"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
      {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
      {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
      {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
      {"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
      {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
      {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
      {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
      {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return ~0u; }},
      // Transparent drawing: where the source is white keep the destination, else the pattern.
      {"0xB8074A", 0x00B8074A, [](uint32_t p, uint32_t s, uint32_t d) { return (s & d) | (~s & p); }},
      // Where the source is white take the pattern, else keep the destination.
      {"0xE20746", 0x00E20746, [](uint32_t p, uint32_t s, uint32_t d) { return (s & p) | (~s & d); }},
  };
  Canvas src(8, 8, kS);
  for (const auto& c : codes) {
    Canvas dst(8, 8, kD);
    HBRUSH br = CreateSolidBrush(kP);
    // The pattern operand is the brush of the destination DC, so the brush goes there and not into
    // the source.
    HGDIOBJ old = SelectObject(dst.dc(), br);
    // The rectangle covers 2 to 5 both ways. (3, 3) lies inside it, while (1, 1) and (6, 6) touch
    // its corners from outside.
    ASSERT_TRUE(BitBlt(dst.dc(), 2, 2, 4, 4, src.dc(), 0, 0, c.rop)) << c.name;
    EXPECT_EQ(dst.At(3, 3), Mask(c.f(kP, kS, kD))) << c.name;
    EXPECT_EQ(dst.At(1, 1), kD) << c.name << " wrote outside the rectangle";
    EXPECT_EQ(dst.At(6, 6), kD) << c.name << " wrote outside the rectangle";
    SelectObject(dst.dc(), old);
    DeleteObject(br);
  }
}

TEST(Rop3, All256CodesFollowTheTruthTableInTheirHighByte) {
  // Several source and destination values side by side, so every bit combination occurs.
  const COLORREF srcs[4] = {RGB(0, 0, 0), RGB(255, 255, 255), kS, RGB(0x55, 0xAA, 0x0F)};
  // Pixel 2 pairs kS with black and so supplies the triple 000: bit 1 of the green byte is 0 in kP
  // (0xCC), in kS (0xA5) and in the destination.
  const COLORREF dsts[4] = {RGB(255, 255, 255), kD, RGB(0, 0, 0), RGB(0xC3, 0x3C, 0x99)};
  Canvas src(4, 1);
  for (int i = 0; i < 4; ++i) SetPixel(src.dc(), i, 0, srcs[i]);
  HBRUSH br = CreateSolidBrush(kP);
  for (int code = 0; code < 256; ++code) {
    // The blit overwrites its destination, which is also an operand, so the four pixels are set
    // afresh for each code.
    Canvas dst(4, 1);
    for (int i = 0; i < 4; ++i) SetPixel(dst.dc(), i, 0, dsts[i]);
    HGDIOBJ old = SelectObject(dst.dc(), br);
    // The low word is left at zero, unlike in the SDK constants, so the result has to come from
    // the code byte alone.
    BitBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, DWORD(code) << 16);
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(dst.At(i, 0), TruthTable(uint8_t(code), kP, srcs[i], dsts[i])) << "code 0x" << std::hex << code;
    SelectObject(dst.dc(), old);
  }
  DeleteObject(br);
}

TEST(Rop3, PatternsRepeatAcrossLongRows) {
  // Wider than the blitter's pattern buffer, with an odd start: every eighth pixel.
  Canvas cv(700, 2, RGB(255, 255, 255));
  // The hatch is an 8 x 8 tile with a black line in column 7, and its gaps take the background
  // colour, set to white below.
  HBRUSH br = CreateHatchBrush(HS_VERTICAL, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(cv.dc(), br);
  SetBkColor(cv.dc(), RGB(255, 255, 255));
  // PATINVERT on white turns the pattern round: at x = 7 black ^ white gives white, at x = 8 white
  // ^ white gives black. The tile counts from x = 0 of the bitmap and not from the blit's start at
  // 3, so the first white column is 7.
  ASSERT_TRUE(PatBlt(cv.dc(), 3, 0, 690, 2, PATINVERT));
  for (int x = 3; x < 693; ++x) ASSERT_EQ(cv.At(x, 1), (x % 8) == 7 ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x;
  // The blit ends at 3 + 690 = 693, which is already outside, so both neighbours keep their white.
  EXPECT_EQ(cv.At(2, 1), RGB(255, 255, 255));
  EXPECT_EQ(cv.At(693, 1), RGB(255, 255, 255));
  SelectObject(cv.dc(), old);
  DeleteObject(br);
}

TEST(Rop3, PatBltRefusesCodesThatNeedASource) {
  Canvas cv(4, 4, kD);
  // PatBlt has no source DC, so a code whose result depends on the source must fail and leave the
  // pixels alone. DSTINVERT uses the destination alone and is accepted.
  EXPECT_FALSE(PatBlt(cv.dc(), 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(cv.At(1, 1), kD);
  EXPECT_TRUE(PatBlt(cv.dc(), 0, 0, 4, 4, DSTINVERT));
  EXPECT_EQ(cv.At(1, 1), Mask(~kD));
}

TEST(MonoColour, MonochromeSourceTakesTextAndBackgroundColoursOfTheDestination) {
  // The last argument makes the canvas monochrome. It starts as all 0 bits, and the two white
  // pixels become 1 bits.
  Canvas mono(8, 1, RGB(0, 0, 0), true);
  SetPixel(mono.dc(), 1, 0, RGB(255, 255, 255));
  SetPixel(mono.dc(), 3, 0, RGB(255, 255, 255));
  Canvas dst(8, 1, RGB(0, 255, 0));
  SetTextColor(dst.dc(), RGB(255, 0, 0));
  SetBkColor(dst.dc(), RGB(0, 0, 255));
  // The source DC's own colours play no part.
  SetTextColor(mono.dc(), RGB(1, 2, 3));
  SetBkColor(mono.dc(), RGB(4, 5, 6));
  BitBlt(dst.dc(), 0, 0, 8, 1, mono.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(dst.At(0, 0), RGB(255, 0, 0));  // 0 bits: text colour
  EXPECT_EQ(dst.At(1, 0), RGB(0, 0, 255));  // 1 bits: background colour
  EXPECT_EQ(dst.At(2, 0), RGB(255, 0, 0));
  EXPECT_EQ(dst.At(3, 0), RGB(0, 0, 255));
}

TEST(MonoColour, ColourSourceBecomesWhereItEqualsTheSourceBackground) {
  Canvas colour(6, 1, RGB(255, 0, 255));
  // Black, white and a colour one step of red away from the background all have to become 0, so
  // the test is for exact equality and not for brightness or nearness.
  SetPixel(colour.dc(), 2, 0, RGB(0, 0, 0));
  SetPixel(colour.dc(), 3, 0, RGB(255, 255, 255));
  SetPixel(colour.dc(), 4, 0, RGB(254, 0, 255));
  SetBkColor(colour.dc(), RGB(255, 0, 255));
  // The mask starts black, so the white at pixel 0 can only come from the blit.
  Canvas mono(6, 1, RGB(0, 0, 0), true);
  BitBlt(mono.dc(), 0, 0, 6, 1, colour.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(mono.At(0, 0), RGB(255, 255, 255));  // equal to the background: 1
  EXPECT_EQ(mono.At(2, 0), RGB(0, 0, 0));
  EXPECT_EQ(mono.At(3, 0), RGB(0, 0, 0));  // white is not the background colour
  EXPECT_EQ(mono.At(4, 0), RGB(0, 0, 0));  // a near colour is not equal
}

TEST(MonoColour, TransparentBitmapThroughAMaskLeavesTheKeyColourUntouched) {
  // The usual recipe: a mask from the key colour, then SRCINVERT / SRCAND / SRCINVERT.
  Canvas image(4, 1, RGB(255, 0, 255));
  SetPixel(image.dc(), 1, 0, RGB(10, 20, 30));
  SetBkColor(image.dc(), RGB(255, 0, 255));
  Canvas mask(4, 1, RGB(0, 0, 0), true);
  // The background of the image DC is the key colour, so key pixels become 1 in the mask and the
  // picture's pixel becomes 0.
  BitBlt(mask.dc(), 0, 0, 4, 1, image.dc(), 0, 0, SRCCOPY);
  Canvas dst(4, 1, RGB(0, 128, 0));
  // These colours turn mask bits into operands for SRCAND: 1 becomes white, which keeps the
  // destination, and 0 becomes black, which clears it.
  SetBkColor(dst.dc(), RGB(255, 255, 255));
  SetTextColor(dst.dc(), RGB(0, 0, 0));
  // At pixel 0 (0, 128, 0) becomes (255, 128, 255), the white mask keeps it, and the second XOR
  // restores (0, 128, 0). At pixel 1 it becomes (10, 148, 30), the black mask clears it, and the
  // second XOR leaves the image's (10, 20, 30).
  BitBlt(dst.dc(), 0, 0, 4, 1, image.dc(), 0, 0, SRCINVERT);
  BitBlt(dst.dc(), 0, 0, 4, 1, mask.dc(), 0, 0, SRCAND);
  BitBlt(dst.dc(), 0, 0, 4, 1, image.dc(), 0, 0, SRCINVERT);
  EXPECT_EQ(dst.At(0, 0), RGB(0, 128, 0));
  EXPECT_EQ(dst.At(1, 0), RGB(10, 20, 30));
}

TEST(Blit, OverlappingCopyWithinOneBitmapMovesThePictureIntact) {
  // Both directions are needed: a plain loop from the top left would pass when moving up and left,
  // but overwrite source pixels before reading them when moving down and right.
  for (int dir : {-1, 1}) {
    Canvas cv(20, 20, RGB(0, 0, 0));
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) SetPixel(cv.dc(), x, y, RGB(x * 10, y * 10, 0));
    // With dir = 1 the block at (5, 5) moves to (8, 7), so (8, 7) must then hold (50, 50, 0). Each
    // pixel carries its own coordinates times ten, which shows where it came from.
    BitBlt(cv.dc(), 5 + dir * 3, 5 + dir * 2, 10, 10, cv.dc(), 5, 5, SRCCOPY);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        ASSERT_EQ(cv.At(5 + dir * 3 + x, 5 + dir * 2 + y), RGB((5 + x) * 10, (5 + y) * 10, 0)) << dir;
  }
}

TEST(Blit, StretchDoublesMirrorsAndShrinksByTheStretchMode) {
  Canvas src(2, 2);
  SetPixel(src.dc(), 0, 0, RGB(255, 0, 0));
  SetPixel(src.dc(), 1, 0, RGB(0, 255, 0));
  SetPixel(src.dc(), 0, 1, RGB(0, 0, 255));
  SetPixel(src.dc(), 1, 1, RGB(0, 0, 0));
  Canvas big(4, 4);
  // Each source pixel fills a 2 x 2 block, so the checks at (1, 1) and (2, 1) sit on either side
  // of the border between red and green.
  ASSERT_TRUE(StretchBlt(big.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(big.At(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(big.At(2, 1), RGB(0, 255, 0));
  EXPECT_EQ(big.At(1, 2), RGB(0, 0, 255));
  EXPECT_EQ(big.At(3, 3), RGB(0, 0, 0));
  Canvas mirror(2, 2);
  // A width of -2 from x = 1 runs leftwards over columns 1 and 0, so source column 0 lands in
  // column 1.
  StretchBlt(mirror.dc(), 1, 0, -2, 2, src.dc(), 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(mirror.At(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(mirror.At(1, 0), RGB(255, 0, 0));

  // Shrinking a monochrome line: BLACKONWHITE keeps black, WHITEONBLACK keeps white.
  Canvas line(4, 1, RGB(255, 255, 255), true);
  SetPixel(line.dc(), 1, 0, RGB(0, 0, 0));
  // Small pixel 0 merges line pixels 0 and 1, with bits 1 and 0. BLACKONWHITE ANDs them to 0,
  // black; WHITEONBLACK ORs them to 1, white.
  for (auto [mode, want] : {std::pair{BLACKONWHITE, RGB(0, 0, 0)}, std::pair{WHITEONBLACK, RGB(255, 255, 255)}}) {
    Canvas small(2, 1, RGB(128, 128, 128), true);
    SetStretchBltMode(small.dc(), mode);
    StretchBlt(small.dc(), 0, 0, 2, 1, line.dc(), 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(small.At(0, 0), want) << mode;
  }
}

TEST(Bitmap, MonochromeBitsRoundTripWithWordAlignedRows) {
  // 10 pixels wide: two bytes per row, rows padded to 16 bits.
  const BYTE bits[4] = {0xA5, 0x40, 0x0F, 0xC0};
  HBITMAP bm = CreateBitmap(10, 2, 1, 1, bits);
  ASSERT_NE(bm, 0);
  BITMAP info{};
  ASSERT_EQ(GetObject(bm, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 10);
  EXPECT_EQ(info.bmHeight, 2);
  // Ten bits need two bytes, already a multiple of 16 bits, so there is no extra padding byte.
  EXPECT_EQ(info.bmWidthBytes, 2);
  EXPECT_EQ(info.bmBitsPixel, 1);
  BYTE back[4] = {};
  EXPECT_EQ(GetBitmapBits(bm, sizeof back, back), 4);
  EXPECT_EQ(back[0], 0xA5);
  EXPECT_EQ(back[1], 0x40);
  EXPECT_EQ(back[2], 0x0F);
  EXPECT_EQ(back[3], 0xC0);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bm);
  // The top bit of a byte is the leftmost pixel. 0xA5 is 10100101, so pixels 0 and 1 are white and
  // black, and pixel 9 is the second bit of 0x40, which is set.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 9, 0), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST(Bitmap, DibBitsRoundTripAndKeepTheBottomUpOrder) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[2];
  } bi{};
  bi.h.biSize = sizeof(BITMAPINFOHEADER);
  // A positive height means bottom-up rows, and each pixel is stored blue, green, red. The first
  // three bytes 0, 0, 255 are therefore red at (0, 1).
  bi.h.biWidth = 3;
  bi.h.biHeight = 2;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = 24;
  // Rows of 9 bytes padded to 12; the first row in memory is the bottom one.
  BYTE bits[24] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 9, 8, 7, 0, 0, 0};
  Canvas cv(3, 2);
  HBITMAP bm = CreateCompatibleBitmap(cv.dc(), 3, 2);
  ASSERT_EQ(SetDIBits(cv.dc(), bm, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS), 2);
  HDC dc = CreateCompatibleDC(cv.dc());
  HGDIOBJ old = SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(7, 8, 9));
  // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out before
  // reading back.
  SelectObject(dc, old);
  DeleteDC(dc);
  BYTE back[24] = {};
  bi.h.biBitCount = 24;
  ASSERT_EQ(GetDIBits(cv.dc(), bm, 0, 2, back, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS), 2);
  // The list passes over the padding at 9 to 11 and 21 to 23, and over the black pixel at 15 to
  // 17.
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 18, 19, 20}) EXPECT_EQ(back[i], bits[i]) << i;
  DeleteObject(bm);
}

TEST(Bitmap, EightBitDibUsesItsColourTable) {
  std::vector<BYTE> bmi(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(bmi.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = 2;
  h->biHeight = -1;  // top-down
  h->biPlanes = 1;
  h->biBitCount = 8;
  h->biClrUsed = 2;
  auto* q = reinterpret_cast<RGBQUAD*>(bmi.data() + sizeof(BITMAPINFOHEADER));
  // RGBQUAD stores blue first, so {10, 20, 30} is RGB(30, 20, 10). The pixel bytes 1, 0 pick entry
  // 1 and then entry 0.
  q[0] = RGBQUAD{10, 20, 30, 0};
  q[1] = RGBQUAD{200, 100, 50, 0};
  BYTE bits[4] = {1, 0, 0, 0};
  Canvas cv(4, 2);
  // The result is the number of scan lines copied, here one.
  EXPECT_EQ(StretchDIBits(cv.dc(), 0, 0, 2, 1, 0, 0, 2, 1, bits, reinterpret_cast<BITMAPINFO*>(bmi.data()),
                          DIB_RGB_COLORS, SRCCOPY),
            1);
  EXPECT_EQ(cv.At(0, 0), RGB(50, 100, 200));
  EXPECT_EQ(cv.At(1, 0), RGB(30, 20, 10));
}

TEST(Bitmap, ABitmapGoesIntoOneDcAtATimeAndDeletingItWhileSelectedWaitsForTheDc) {
  HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(4, 4, 1, 1, nullptr);
  HGDIOBJ oldA = SelectObject(a, bm);
  EXPECT_NE(oldA, 0);
  EXPECT_EQ(SelectObject(b, bm), 0);
  // Deleted in the wrong order: it keeps working where it is selected, and goes
  // when it is deselected.
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_TRUE(PatBlt(a, 0, 0, 4, 4, WHITENESS));
  EXPECT_EQ(GetPixel(a, 1, 1), RGB(255, 255, 255));
  EXPECT_EQ(SelectObject(b, bm), 0);
  SelectObject(a, oldA);
  // GetObject with no buffer works as a probe for a live handle: 0 means that the delayed deletion
  // has now happened.
  EXPECT_EQ(GetObject(bm, 0, nullptr), 0);

  HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
  SelectObject(b, br);
  // The saved state keeps br as its brush, although the DC itself moves on to the white one.
  // DeleteDC drops the saved states, and that releases br.
  SaveDC(b);
  SelectObject(b, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteObject(br));
  EXPECT_TRUE(IsGDIObject(br)) << "a saved state still holds it";
  DeleteDC(b);
  EXPECT_FALSE(IsGDIObject(br));
  DeleteDC(a);
}

TEST(BadInput, BadHandlesAndNullPointersGiveTheFailureValue) {
  const HDC bad = 0x7777;
  RECT r{0, 0, 4, 4};
  EXPECT_FALSE(BitBlt(bad, 0, 0, 1, 1, bad, 0, 0, SRCCOPY));
  EXPECT_FALSE(PatBlt(bad, 0, 0, 1, 1, PATCOPY));
  EXPECT_EQ(SelectObject(bad, GetStockObject(BLACK_PEN)), 0);
  EXPECT_FALSE(DeleteObject(bad));
  EXPECT_FALSE(DeleteDC(bad));
  EXPECT_EQ(GetObject(bad, 16, &r), 0);
  EXPECT_EQ(GetPixel(bad, 0, 0), CLR_INVALID);
  EXPECT_FALSE(FillRect(bad, &r, HBRUSH(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(GetDeviceCaps(bad, HORZRES), 0);
  EXPECT_FALSE(TextOut(bad, 0, 0, "x", 1));
  EXPECT_EQ(DrawText(bad, "x", 1, &r, 0), 0);
  EXPECT_EQ(CreatePatternBrush(bad), 0);
  // This would need 100000 * 100000 * 4 bytes, about 40 GB and more than 32 bits can count, so the
  // size has to be checked before it is used.
  EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), 0);
  Canvas cv(4, 4);
  EXPECT_FALSE(FillRect(cv.dc(), nullptr, HBRUSH(GetStockObject(BLACK_BRUSH))));
  EXPECT_FALSE(Polygon(cv.dc(), nullptr, 3));
  EXPECT_FALSE(GetTextMetrics(cv.dc(), nullptr));
  // No state was saved here, so there is no level 5 to go back to.
  EXPECT_FALSE(RestoreDC(cv.dc(), 5));
  EXPECT_EQ(CreatePen(PS_SOLID + 20, 1, 0), 0);
  EXPECT_EQ(CreateHatchBrush(99, 0), 0);
  // Stock objects survive DeleteObject.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  EXPECT_NE(GetObject(GetStockObject(BLACK_BRUSH), 0, nullptr), 0);
  // All 16 pixels are still white, so none of the refused calls drew anything.
  EXPECT_EQ(cv.Count(RGB(255, 255, 255)), 16);
}

}  // namespace
