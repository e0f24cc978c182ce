// Bitmaps and icons loaded from a module's resources.
#include <gtest/gtest.h>

#include <vector>

#include "platform/testkit/screen_kit.h"

using testkit::Canvas;

namespace {

// Builds a bitmap, an icon image and an icon group byte by byte, then loads them through the
// resource calls and checks the pixels. Put16 and Put32 append little-endian values, from which
// Header and the three builders assemble the stored formats. The fixture puts the bytes in a
// resource table, announces a module that owns it and starts the platform, which yields the
// instance handle both tests load from.
void Put16(std::vector<BYTE>& v, int x) {
  v.push_back(BYTE(x));
  v.push_back(BYTE(x >> 8));
}
void Put32(std::vector<BYTE>& v, long x) {
  Put16(v, int(x & 0xFFFF));
  Put16(v, int((x >> 16) & 0xFFFF));
}
// Writes the 40-byte BITMAPINFOHEADER; the four zeros are compression, image size and the two
// resolutions.
void Header(std::vector<BYTE>& v, int w, int h, int bits, int colours) {
  Put32(v, 40);
  Put32(v, w);
  Put32(v, h);
  Put16(v, 1);
  Put16(v, bits);
  for (int i = 0; i < 4; ++i) Put32(v, 0);
  Put32(v, colours);
  Put32(v, 0);
}

// 8 x 2 monochrome: the top row white on the left half, the bottom row all black.
std::vector<BYTE> MonoBitmap() {
  std::vector<BYTE> v;
  Header(v, 8, 2, 1, 2);
  Put32(v, 0x000000);
  Put32(v, 0xFFFFFF);
  Put32(v, 0x00000000);  // bottom row first
  // Little-endian order puts 0xF0 first, so the left four pixels are 1, white; the other three
  // bytes pad the row.
  Put32(v, 0x000000F0);
  return v;
}

// 16 x 16 icon: a black square in the middle, the rest see-through.
std::vector<BYTE> IconImage() {
  std::vector<BYTE> v;
  // An icon's height counts the XOR and AND masks together, so 16 rows are stored as 32.
  Header(v, 16, 32, 1, 2);
  Put32(v, 0x000000);
  Put32(v, 0xFFFFFF);
  for (int y = 0; y < 16; ++y) Put32(v, 0);  // XOR: black everywhere
  for (int y = 15; y >= 0; --y) {            // AND: 0 (opaque) in rows and columns 4-11
    bool band = y >= 4 && y < 12;
    // A 1 bit lets the background through. 0xF0, 0x0F clears columns 4 to 11, and two zero bytes
    // pad the row to four.
    BYTE b0 = band ? 0xF0 : 0xFF, b1 = band ? 0x0F : 0xFF;
    v.insert(v.end(), {b0, b1, 0, 0});
  }
  return v;
}

std::vector<BYTE> IconGroup(size_t imageBytes) {
  std::vector<BYTE> v;
  Put16(v, 0);
  Put16(v, 1);
  Put16(v, 1);
  v.insert(v.end(), {16, 16, 2, 0});
  Put16(v, 1);
  Put16(v, 1);
  Put32(v, long(imageBytes));
  Put16(v, 1);  // the RT_ICON id
  return v;
}

class Resources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mono_ = MonoBitmap();
    icon_ = IconImage();
    group_ = IconGroup(icon_.size());
    // The entries point into the static vectors, which must stay unchanged while the module is in
    // use. Types 2, 3 and 14 are bitmap, icon and icon group.
    entries_[0] = RESOURCEENTRY{2, nullptr, 5, nullptr, 0, DWORD(mono_.size()), mono_.data()};
    entries_[1] = RESOURCEENTRY{3, nullptr, 1, nullptr, 0, DWORD(icon_.size()), icon_.data()};
    entries_[2] = RESOURCEENTRY{14, nullptr, 7, nullptr, 0, DWORD(group_.size()), group_.data()};
    table_ = RESOURCETABLE{3, entries_};
    desc_ = MODULEDESCRIPTOR{MODULE_MAGIC, MODULE_ABI, MDF_PROGRAM, "GDIRES", nullptr,
                             nullptr,      nullptr,    nullptr,     0,        &table_};
    // Any running platform is shut down first, and the module is announced before the start that
    // gives its handle.
    PlatformShutdown();
    ModuleAnnounceProgram(&desc_);
    static char name[] = "GDIRES";
    char* argv[] = {name, nullptr};
    hinst_ = PlatformStart(1, argv);
  }
  static inline std::vector<BYTE> mono_, icon_, group_;
  static inline RESOURCEENTRY entries_[3];
  static inline RESOURCETABLE table_;
  static inline MODULEDESCRIPTOR desc_;
  static inline HINSTANCE hinst_ = 0;
};

TEST_F(Resources, LoadBitmapMakesABlackAndWhiteDibMonochrome) {
  ASSERT_GE(hinst_, 32);
  HBITMAP bm = LoadBitmap(hinst_, MAKEINTRESOURCE(5));
  ASSERT_NE(bm, 0);
  BITMAP info{};
  GetObject(bm, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(info.bmWidth, 8);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 4, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
  EXPECT_EQ(LoadBitmap(hinst_, MAKEINTRESOURCE(99)), 0);
  EXPECT_EQ(LoadBitmap(0x7777, MAKEINTRESOURCE(5)), 0);
}

TEST_F(Resources, LoadIconTakesTheImageOfItsGroup) {
  ASSERT_GE(hinst_, 32);
  HICON ic = LoadIcon(hinst_, MAKEINTRESOURCE(7));
  ASSERT_NE(ic, 0);
  Canvas cv(20, 20, RGB(0, 0, 255));
  DrawIcon(cv.dc(), 2, 2, ic);
  // Drawn at (2, 2), the square in columns 4 to 11 covers 6 to 13, so right and bottom are 14 and
  // the ink is 8 x 8 = 64.
  RECT b = cv.Bounds(RGB(0, 0, 0));
  EXPECT_EQ(b.left, 6);
  EXPECT_EQ(b.top, 6);
  EXPECT_EQ(b.right, 14);
  EXPECT_EQ(b.bottom, 14);
  EXPECT_EQ(cv.Count(RGB(0, 0, 0)), 64);
  DestroyIcon(ic);
  EXPECT_EQ(LoadIcon(hinst_, MAKEINTRESOURCE(8)), 0);
}

}  // namespace
