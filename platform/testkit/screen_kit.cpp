#include "testkit/screen_kit.h"

#include <cstdlib>
#include <filesystem>

#include "core/screen.h"
#include "display/device.h"
#include "gdi/gdi_internal.h"

namespace testkit {

COLORREF Image::Rgb(int x, int y) const {
  uint32_t p = At(x, y);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

Image ScreenImage() {
  Image img;
  platform::screen::Open();
  img.width = platform::screen::Width();
  img.height = platform::screen::Height();
  const uint32_t* p = platform::screen::Pixels();
  if (p) img.px.assign(p, p + size_t(img.width) * size_t(img.height));
  return img;
}

COLORREF ScreenPixel(int x, int y) {
  platform::screen::Open();
  if (x < 0 || y < 0 || x >= platform::screen::Width() || y >= platform::screen::Height()) return CLR_INVALID;
  uint32_t p = platform::screen::Pixels()[size_t(y) * size_t(platform::screen::Width()) + size_t(x)];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

std::string SaveScreenSnapshot(const std::string& name) {
  const char* bin = std::getenv("TIVOR_BINARY_DIR");
  std::filesystem::path dir = std::filesystem::path(bin && *bin ? bin : ".") / "snapshots";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string path = (dir / (name + ".png")).string();
  return platform::screen::SavePng(path.c_str()) ? path : std::string();
}

bool LoadPng(const std::string& path, Image& out) {
  return platform::display::ReadPng(path.c_str(), out.px, out.width, out.height);
}

bool SavePng(const std::string& path, const Image& img) {
  return platform::display::WritePng(path.c_str(), img.px.data(), img.width, img.height, img.width);
}

ImageDiff Compare(const Image& a, const Image& b) {
  ImageDiff d;
  if (a.width != b.width || a.height != b.height) {
    d.count = std::max(a.width * a.height, b.width * b.height);
    d.first = POINT{0, 0};
    return d;
  }
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if ((a.At(x, y) & 0xFFFFFF) != (b.At(x, y) & 0xFFFFFF)) {
        if (!d.count) d.first = POINT{x, y};
        ++d.count;
      }
  return d;
}

Canvas::Canvas(int width, int height, COLORREF fill, bool mono) : width_(width), height_(height) {
  dc_ = CreateCompatibleDC(0);
  if (mono) {
    bitmap_ = CreateBitmap(width, height, 1, 1, nullptr);
  } else {
    // Compatible with the screen, not with the new DC's monochrome bitmap.
    HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    bitmap_ = CreateCompatibleBitmap(screen, width, height);
    DeleteDC(screen);
  }
  old_ = SelectObject(dc_, bitmap_);
  HBRUSH b = CreateSolidBrush(fill);
  RECT r{0, 0, width, height};
  FillRect(dc_, &r, b);
  DeleteObject(b);
}

Canvas::~Canvas() {
  SelectObject(dc_, old_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

COLORREF Canvas::At(int x, int y) const {
  auto* b = platform::gdi::Get<platform::gdi::BitmapObj>(bitmap_, platform::gdi::Kind::Bitmap);
  if (!b || x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  return platform::gdi::ToColorRef(b->surf->Row(y)[x]);
}

Image Canvas::Snapshot() const {
  Image img;
  img.width = width_;
  img.height = height_;
  auto* b = platform::gdi::Get<platform::gdi::BitmapObj>(bitmap_, platform::gdi::Kind::Bitmap);
  if (b) img.px.assign(b->surf->store.begin(), b->surf->store.end());
  return img;
}

int Canvas::Count(COLORREF c, RECT r) const {
  int n = 0;
  for (int y = std::max(0, r.top); y < std::min(height_, r.bottom); ++y)
    for (int x = std::max(0, r.left); x < std::min(width_, r.right); ++x)
      if (At(x, y) == (c & 0xFFFFFF)) ++n;
  return n;
}

int Canvas::Ink(COLORREF background, RECT r) const {
  int n = 0;
  for (int y = std::max(0, r.top); y < std::min(height_, r.bottom); ++y)
    for (int x = std::max(0, r.left); x < std::min(width_, r.right); ++x)
      if (At(x, y) != (background & 0xFFFFFF)) ++n;
  return n;
}

RECT Canvas::Bounds(COLORREF c) const {
  RECT b{width_, height_, 0, 0};
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (At(x, y) == (c & 0xFFFFFF)) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  if (b.right <= b.left) return RECT{0, 0, 0, 0};
  return b;
}

std::string Canvas::Picture(COLORREF background, RECT r) const {
  std::string s;
  for (int y = std::max(0, r.top); y < std::min(height_, r.bottom); ++y) {
    for (int x = std::max(0, r.left); x < std::min(width_, r.right); ++x)
      s += At(x, y) == (background & 0xFFFFFF) ? '.' : '#';
    s += '\n';
  }
  return s;
}

}  // namespace testkit
