// The lists' glyph strip: every cell a list draws is in the strip, paints
// something, and shows the background colour in place of its magenta.
#include <gtest/gtest.h>

#include "tests/views/msgwnd/msgwnd_fixture.h"
#include "views/listicons.h"

// Each cell is drawn on a bitmap filled with one known colour, and the pixels that no longer have
// that colour are counted. More than 20 changed pixels show that a glyph was drawn, and fewer than
// 236 of the 256 show that the background was left visible around it.
TEST_F(MsgWndTest, EveryListGlyphIsInTheStripAndDrawnOverItsBackground) {
  HBITMAP strip = GetListIcons();
  ASSERT_NE(strip, HBITMAP(0));
  BITMAP bm{};
  ASSERT_TRUE(GetObject(strip, sizeof bm, &bm));
  EXPECT_EQ(bm.bmHeight, 16);
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  // At 24 bits a pixel the fill colour is stored exactly, so GetPixel can be compared with it for
  // equality.
  HBITMAP work = CreateBitmap(16, 16, 1, 24, nullptr);
  ASSERT_NE(work, HBITMAP(0));
  HGDIOBJ old = SelectObject(dc, work);
  const COLORREF back = RGB(0, 128, 128);
  HBRUSH br = CreateSolidBrush(back);
  SetBkColor(dc, back);
  for (int cell : {LIC_OPENBOX, LIC_READLOCK, LIC_KEEP, LIC_DELETED, LIC_CLOSEDBOX, LIC_UNREAD, LIC_PERSON,
                   LIC_WITHDRAWN, LIC_GROUP, LIC_MODERATOR}) {
    SCOPED_TRACE(cell);
    // Cells are 16 pixels wide and count from 0, so cell 3 needs a strip at least 64 wide.
    EXPECT_GE(bm.bmWidth, (cell + 1) * 16);
    RECT rc{0, 0, 16, 16};
    FillRect(dc, &rc, br);
    DrawListIcon(dc, 0, 0, cell);
    int painted = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) painted += GetPixel(dc, x, y) != back;
    EXPECT_EQ(GetPixel(dc, 0, 0), back) << "the corner shows through";
    EXPECT_EQ(GetPixel(dc, 15, 15), back) << "the corner shows through";
    EXPECT_GT(painted, 20) << "the cell draws a glyph";
    EXPECT_LT(painted, 16 * 16 - 20) << "the background is transparent";
  }
  DeleteObject(br);
  // A bitmap still selected into a DC cannot be deleted properly, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(work);
  DeleteDC(dc);
  ReleaseDC(0, screen);
}
