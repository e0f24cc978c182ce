// The drawing half of the test kit: framebuffer read-back, PNG snapshots, and
// memory bitmaps to draw into and read pixel by pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace testkit {

// Pixels as 0xAARRGGBB, row by row.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
  COLORREF Rgb(int x, int y) const;
};

// The screen's framebuffer now (the screen is opened if it was not).
Image ScreenImage();
COLORREF ScreenPixel(int x, int y);

// Writes a PNG of the screen as <build>/snapshots/<name>.png and gives its path
// (empty on failure).
std::string SaveScreenSnapshot(const std::string& name);
bool LoadPng(const std::string& path, Image& out);
bool SavePng(const std::string& path, const Image& img);

// Pixels that differ between two images of one size (all of them if the sizes differ).
struct ImageDiff {
  int count = 0;
  POINT first{-1, -1};
};
ImageDiff Compare(const Image& a, const Image& b);

// A memory DC with a bitmap of its own selected, filled with one colour.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255), bool mono = false);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The pixel as stored, whatever the DC's clipping and mapping.
  COLORREF At(int x, int y) const;
  Image Snapshot() const;
  // Pixels of colour c inside r (device coordinates of the bitmap).
  int Count(COLORREF c, RECT r) const;
  int Count(COLORREF c) const { return Count(c, RECT{0, 0, width_, height_}); }
  // The smallest rectangle holding every pixel of colour c; empty if there is none.
  RECT Bounds(COLORREF c) const;
  // Pixels not of colour `background` inside r.
  int Ink(COLORREF background, RECT r) const;
  // A text picture of r for failure messages: '.' for `background`, '#' otherwise.
  std::string Picture(COLORREF background, RECT r) const;

 private:
  HDC dc_ = 0;
  HBITMAP bitmap_ = 0;
  HGDIOBJ old_ = 0;
  int width_, height_;
};

}  // namespace testkit
