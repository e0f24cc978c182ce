// FloodFill and ExtFloodFill on a memory bitmap.
#include <gtest/gtest.h>

#include "platform/testkit/screen_kit.h"

namespace {

// Checks flood filling directly on a memory bitmap and through a metafile. The first test keeps
// using one canvas, so each fill starts from the colours the fill before it left. The second
// records the same frame and fill, then expects the same pixel count after playback.
TEST(FloodFill, FillsInsideTheBorderColourAndOverTheSurfaceColour) {
  testkit::Canvas c(40, 40);
  HDC dc = c.dc();
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 5, 5, 30, 30);  // a black frame on white
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(dc, red);
  EXPECT_FALSE(FloodFill(dc, 5, 5, RGB(0, 0, 0))) << "the start is on the border";
  ASSERT_TRUE(FloodFill(dc, 15, 15, RGB(0, 0, 0)));
  // The right and bottom edges are exclusive, so the frame runs from 5 to 29 and leaves pixels 6
  // to 28 inside, 23 each way.
  EXPECT_EQ(c.Count(RGB(255, 0, 0)), 23 * 23);
  EXPECT_EQ(c.At(2, 2), RGB(255, 255, 255)) << "the outside is untouched";
  EXPECT_EQ(c.At(5, 10), RGB(0, 0, 0)) << "so is the border";
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(dc, blue);
  EXPECT_FALSE(ExtFloodFill(dc, 15, 15, RGB(255, 255, 255), FLOODFILLSURFACE)) << "the start is not white";
  ASSERT_TRUE(ExtFloodFill(dc, 1, 1, RGB(255, 255, 255), FLOODFILLSURFACE));
  // Everything but the 25 x 25 square of frame and interior turns blue: 1600 - 625 = 975.
  EXPECT_EQ(c.Count(RGB(0, 0, 255)), 40 * 40 - 25 * 25);
  EXPECT_EQ(c.Count(RGB(255, 0, 0)), 23 * 23);
  // Clipping bounds the fill.
  HRGN clip = CreateRectRgn(0, 0, 20, 40);
  SelectClipRgn(dc, clip);
  SelectObject(dc, red);
  ASSERT_TRUE(ExtFloodFill(dc, 1, 1, RGB(0, 0, 255), FLOODFILLSURFACE));
  EXPECT_EQ(c.At(35, 1), RGB(0, 0, 255)) << "beyond the clip";
  EXPECT_EQ(c.At(1, 1), RGB(255, 0, 0));
  // A brush has to leave the DC before it is deleted; blue already left when red was selected
  // again.
  SelectObject(dc, oldBrush);
  DeleteObject(red);
  DeleteObject(blue);
  DeleteObject(clip);
}

}  // namespace

namespace {

TEST(FloodFill, AMetafileKeepsTheFillAndPlaysItBack) {
  HDC mf = CreateMetaFile(nullptr);
  ASSERT_NE(mf, 0);
  SelectObject(mf, GetStockObject(NULL_BRUSH));
  Rectangle(mf, 5, 5, 30, 30);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(mf, red);
  EXPECT_TRUE(FloodFill(mf, 15, 15, RGB(0, 0, 0)));
  HMETAFILE h = CloseMetaFile(mf);
  ASSERT_NE(h, 0);
  testkit::Canvas c(40, 40);
  ASSERT_TRUE(PlayMetaFile(c.dc(), h));
  EXPECT_EQ(c.Count(RGB(255, 0, 0)), 23 * 23);
  DeleteMetaFile(h);
  DeleteObject(red);
}

}  // namespace
