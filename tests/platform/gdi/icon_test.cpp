// Icons and cursors.
#include <gtest/gtest.h>

#include "platform/core/screen.h"
#include "platform/display/cursor.h"
#include "platform/gdi/icon.h"
#include "platform/testkit/screen_kit.h"

using testkit::Canvas;

namespace {

// Checks how icons and cursors are built from masks, drawn, shared and destroyed. Created icons
// die with their first destroy call, while stock ones keep their handle through it. For cursors
// the tests look at the image record behind the handle for the hot spot, and at the display side
// for the shape set through the screen.
TEST(Icons, AndAndXorMasksKeepSetAndInvertTheScreen) {
  // 16 x 2: columns 0-3 AND 0 XOR 0, 4-7 AND 0 XOR 1, 8-11 AND 1 XOR 0, 12-15 AND 1 XOR 1.
  const BYTE andBits[4] = {0x00, 0xFF, 0x00, 0xFF};
  const BYTE xorBits[4] = {0x0F, 0x0F, 0x0F, 0x0F};
  // Each row takes two bytes, so the four-byte arrays hold both rows of 16 columns.
  HICON ic = CreateIcon(0, 16, 2, 1, 1, andBits, xorBits);
  ASSERT_NE(ic, 0);
  Canvas cv(20, 4, RGB(10, 100, 200));
  ASSERT_TRUE(DrawIcon(cv.dc(), 2, 1, ic));
  EXPECT_EQ(cv.At(2, 1), RGB(0, 0, 0));
  EXPECT_EQ(cv.At(6, 1), RGB(255, 255, 255));
  EXPECT_EQ(cv.At(10, 1), RGB(10, 100, 200));
  // Column 12 of the second row, where the screen is inverted: 255 - 10, 255 - 100, 255 - 200.
  EXPECT_EQ(cv.At(14, 2), RGB(245, 155, 55));
  EXPECT_EQ(cv.At(1, 1), RGB(10, 100, 200));
  EXPECT_EQ(cv.At(2, 3), RGB(10, 100, 200));
  EXPECT_TRUE(DestroyIcon(ic));
  EXPECT_FALSE(DestroyIcon(ic));
  EXPECT_FALSE(DrawIcon(cv.dc(), 0, 0, ic));
}

TEST(Icons, StockIconsAndCursorsAreSharedAndDrawn) {
  for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
    HICON a = LoadIcon(0, id);
    ASSERT_NE(a, 0);
    EXPECT_EQ(LoadIcon(0, id), a);
    Canvas cv(40, 40, RGB(0, 128, 128));
    DrawIcon(cv.dc(), 4, 4, a);
    EXPECT_GT(cv.Ink(RGB(0, 128, 128), RECT{4, 4, 36, 36}), 100);
    // Equal counts for the whole canvas and the 32 x 32 box mean that nothing was drawn outside
    // the box.
    EXPECT_EQ(cv.Ink(RGB(0, 128, 128), RECT{0, 0, 40, 40}), cv.Ink(RGB(0, 128, 128), RECT{4, 4, 36, 36}));
    EXPECT_TRUE(DestroyIcon(a));  // stock: stays
    EXPECT_EQ(LoadIcon(0, id), a);
  }
  EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(1)), 0);
  EXPECT_EQ(LoadIcon(0, "NOSUCH"), 0);
  for (LPCSTR id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZE, IDC_ICON, IDC_SIZENWSE,
                    IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS}) {
    HCURSOR c = LoadCursor(0, id);
    ASSERT_NE(c, 0);
    const auto* img = platform::gdi::IconOf(c);
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(img->cursor);
    // The hot spot lies on the shape or inside its box.
    EXPECT_GE(img->hotspot.x, 0);
    EXPECT_LT(img->hotspot.x, 32);
  }
  EXPECT_EQ(platform::gdi::IconOf(LoadCursor(0, IDC_ARROW))->hotspot.x, 0);
}

TEST(Icons, CreateCursorKeepsItsHotSpotAndTheScreenRemembersTheShape) {
  BYTE andBits[32 * 4], xorBits[32 * 4];
  // AND 1 with XOR 0 leaves the screen as it is, so this cursor is fully transparent; only its hot
  // spot and handle matter here.
  std::fill(std::begin(andBits), std::end(andBits), 0xFF);
  std::fill(std::begin(xorBits), std::end(xorBits), 0x00);
  HCURSOR c = CreateCursor(0, 7, 9, 32, 32, andBits, xorBits);
  ASSERT_NE(c, 0);
  EXPECT_EQ(platform::gdi::IconOf(c)->hotspot.x, 7);
  EXPECT_EQ(platform::gdi::IconOf(c)->hotspot.y, 9);
  platform::screen::SetCursorShape(c);
  EXPECT_EQ(platform::display::CursorShape(), c);
  // The shape is taken off the screen first, so that no destroyed handle stays set there.
  platform::screen::SetCursorShape(0);
  EXPECT_TRUE(DestroyCursor(c));
  EXPECT_EQ(CreateCursor(0, 0, 0, 0, 32, andBits, xorBits), 0);
  EXPECT_EQ(CreateIcon(0, 32, 32, 1, 1, nullptr, xorBits), 0);
}

}  // namespace
