// Transparent bitmaps, checked pixel by pixel in memory bitmaps.
#include <gtest/gtest.h>

#include "msgbase/drawing.h"

namespace {

struct Canvas {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  Canvas(int w, int h, COLORREF fill) {
    dc = CreateCompatibleDC(0);
    HDC screen = dc;
    bm = CreateBitmap(w, h, 1, 32, nullptr);
    old = SelectObject(dc, bm);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) SetPixel(screen, x, y, fill);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
};

// A strip of cells: each pixel red, green or magenta.
HBITMAP Strip(const std::vector<COLORREF>& px) {
  Canvas c((int)px.size(), 1, 0);
  for (size_t i = 0; i < px.size(); ++i) SetPixel(c.dc, (int)i, 0, px[i]);
  HBITMAP out = c.bm;
  SelectObject(c.dc, c.old);
  c.bm = CreateBitmap(1, 1, 1, 32, nullptr);  // the canvas frees a stand-in
  c.old = SelectObject(c.dc, c.bm);
  return out;
}

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kMagenta = RGB(255, 0, 255);

TEST(DrawingTest, MagentaLeavesTheDestination) {
  HBITMAP bm = Strip({kRed, kMagenta, kGreen});
  ASSERT_NE(bm, 0);
  Canvas dst(5, 1, kBlue);
  DrawTransparentBitmap(dst.dc, 1, 0, bm);
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), kBlue);
  EXPECT_EQ(GetPixel(dst.dc, 1, 0), kRed);
  EXPECT_EQ(GetPixel(dst.dc, 2, 0), kBlue);
  EXPECT_EQ(GetPixel(dst.dc, 3, 0), kGreen);
  EXPECT_EQ(GetPixel(dst.dc, 4, 0), kBlue);
  DeleteObject(bm);
}

TEST(DrawingTest, CellTakesTheBackgroundColour) {
  // Three cells of two pixels: only the third is drawn.
  HBITMAP strip = Strip({kRed, kRed, kGreen, kGreen, kMagenta, kRed});
  Canvas dst(2, 1, kBlue);
  SetBkColor(dst.dc, kGreen);
  DrawTransparentBitmapCell(dst.dc, 0, 0, 2, 1, strip, 2);
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), kGreen);  // magenta: the background colour
  EXPECT_EQ(GetPixel(dst.dc, 1, 0), kRed);
  DeleteObject(strip);
}

}  // namespace
