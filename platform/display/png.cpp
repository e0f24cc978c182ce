// PNG screenshots through libpng.
#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "display/device.h"

namespace platform::display {

// Turns 0xAARRGGBB pixels into PNG files and back through libpng. WritePng streams the rows as
// 8-bit RGB and drops the alpha byte, while ReadPng uses libpng's simplified interface and keeps
// alpha, so a picture written and read back comes out opaque. Both return false on failure, and
// ReadPng sets its outputs only on success.
bool WritePng(const char* path, const uint32_t* px, int width, int height, int stride) {
  if (!path || !px || width <= 0 || height <= 0) return false;
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  std::vector<png_byte> row(size_t(width) * 3);
  // libpng reports errors by jumping back to this point. The row buffer is built before it, so the
  // jump skips no destructor and the buffer is freed on return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::remove(path);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // The stride counts pixels, not bytes.
    const uint32_t* src = px + size_t(y) * size_t(stride);
    for (int x = 0; x < width; ++x) {
      // The pixel 0xFF112233 goes out as the bytes 11 22 33.
      row[size_t(x) * 3] = png_byte(src[x] >> 16);
      row[size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
      row[size_t(x) * 3 + 2] = png_byte(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may fail to reach the disk as late as here, so both results count.
  bool ok = std::fflush(f) == 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(path);
  return ok;
}

bool ReadPng(const char* path, std::vector<uint32_t>& px, int& width, int& height) {
  if (!path) return false;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path)) return false;
  img.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  std::vector<uint32_t> buf(size_t(img.width) * img.height);
  if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  width = int(img.width);
  height = int(img.height);
  px = std::move(buf);
  return true;
}

}  // namespace platform::display
