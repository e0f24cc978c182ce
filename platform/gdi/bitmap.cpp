// Bitmaps: device-dependent bits, device-independent bitmaps (DIBs) and the
// calls that move pixels between them and device contexts.
#include <algorithm>
#include <cstring>

#include "gdi/bitmap.h"
#include "gdi/metarec.h"

namespace platform::gdi {
namespace {

// Turns packed pixel rows of 1 to 32 bits into Pixel surfaces and back. A DIB goes through
// ParseDib, which checks the header and builds the colour table, then through UnpackRow or
// DecodeDib into a Surface. Device bits use UnpackRow and PackRow with the fixed palettes instead
// of a table from the caller. The drawing calls wrap a temporary surface in a bitmap, select it
// into a memory DC and blit from there. DIB lines usually count from the bottom while surface rows
// count from the top, so the paths between them flip the row number.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The bytes are widened to uint32_t before shifting, so a high top byte never shifts into the sign
// bit of an int. Bytes 28 00 00 00 (hex) give 40.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The 256 colours of 8-bit device bits: the 20 static colours at both ends and a
// colour cube between.
const std::array<Pixel, 256>& Palette256() {
  // Built once, on the first call; later calls return a reference to the same table, so pointers
  // into it stay valid.
  static const std::array<Pixel, 256> p = [] {
    std::array<Pixel, 256> t{};
    const COLORREF lo[10] = {RGB(0, 0, 0),       RGB(128, 0, 0),    RGB(0, 128, 0),   RGB(128, 128, 0),
                             RGB(0, 0, 128),     RGB(128, 0, 128),  RGB(0, 128, 128), RGB(192, 192, 192),
                             RGB(192, 220, 192), RGB(166, 202, 240)};
    const COLORREF hi[10] = {RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),
                             RGB(0, 255, 0),     RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),
                             RGB(0, 255, 255),   RGB(255, 255, 255)};
    for (int i = 0; i < 10; ++i) {
      t[size_t(i)] = ToPixel(lo[i]);
      t[size_t(246 + i)] = ToPixel(hi[i]);
    }
    // The cube fills entries 10 to 225 with blue changing fastest: entry 10 + 36r + 6g + b. Pure
    // red (r = 5) lands at 190.
    int k = 10;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) t[size_t(k++)] = ToPixel(RGB(r * 51, g * 51, b * 51));
    // The 216 cube colours leave entries 226 to 245 free; a ramp of 20 greys from 8 to 236 in
    // steps of 12 fills them.
    for (int i = 0; k < 246; ++i) {
      int v = 8 + i * 12;
      t[size_t(k++)] = ToPixel(RGB(v, v, v));
    }
    return t;
  }();
  return p;
}

// The 16 colours of 4-bit device bits. The order differs from Palette256: here 7 is the darker
// grey and 8 the lighter, while there 7 is the lighter one, so an index means nothing without its
// depth.
const std::array<Pixel, 16>& Palette16() {
  static const std::array<Pixel, 16> p = [] {
    std::array<Pixel, 16> t{};
    const COLORREF c[16] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                            RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
                            RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                            RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    for (int i = 0; i < 16; ++i) t[size_t(i)] = ToPixel(c[i]);
    return t;
  }();
  return p;
}

// Finds the entry with the least squared distance in red, green and blue; alpha is ignored. The
// first of equal entries wins, so pure red in Palette256 gives 190 from the cube and not 249. Each
// call scans the table until an exact match turns up.
template <size_t N>
int NearestIndex(const std::array<Pixel, N>& pal, Pixel v) {
  int best = 0;
  long bestD = -1;
  for (size_t i = 0; i < N; ++i) {
    long dr = long((v >> 16) & 0xFF) - long((pal[i] >> 16) & 0xFF);
    long dg = long((v >> 8) & 0xFF) - long((pal[i] >> 8) & 0xFF);
    long db = long(v & 0xFF) - long(pal[i] & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = int(i);
      if (d == 0) break;
    }
  }
  return best;
}

// Bytes in a row of w pixels, rounded up to a multiple of align bytes. Three 24-bit pixels need 9
// bytes: align 2 gives 10, align 4 gives 12.
int WidthBytes(int w, int bits, int align) { return ((w * bits + align * 8 - 1) / (align * 8)) * align; }

}  // namespace

// Rounds the depth of a surface up to a format that PackRow and UnpackRow share. Everything above
// 16 becomes 24, so a 32-bit surface exchanges device bits of 3 bytes a pixel.
int DeviceBitsOf(const Surface& s) { return s.mono ? 1 : (s.bits <= 4 ? 4 : s.bits <= 8 ? 8 : s.bits <= 16 ? 16 : 24); }

// Device rows are padded to 2 bytes, DIB rows to 4; the two lengths must not be mixed.
int DeviceRowBytes(const Surface& s) { return WidthBytes(s.width, DeviceBitsOf(s), 2); }

// Expands one row; src must hold all w pixels and out must have room for them. The colour table
// counts only up to 8 bits. An index past its end gives black, except that a 1-bit index of 1
// gives white. A depth not listed gives black pixels.
void UnpackRow(const uint8_t* src, int bits, int w, const Pixel* colours, size_t ncolours, Pixel* out) {
  for (int x = 0; x < w; ++x) {
    Pixel v = kBlack;
    switch (bits) {
      case 1: {
        // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted right by 5.
        int i = (src[x >> 3] >> (7 - (x & 7))) & 1;
        v = size_t(i) < ncolours ? colours[i] : (i ? kWhite : kBlack);
        break;
      }
      case 4: {
        // Even pixels sit in the high half of the byte, odd ones in the low half.
        int i = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        v = size_t(i) < ncolours ? colours[i] : kBlack;
        break;
      }
      case 8: {
        int i = src[x];
        v = size_t(i) < ncolours ? colours[i] : kBlack;
        break;
      }
      case 16: {
        // Five bits each of red, green and blue; the top bit is ignored. Scaling by 255 / 31 takes
        // 31 to a full 255 and 16 to 131, where a plain shift would never reach white.
        uint16_t c = Le16(src + x * 2);
        v = ToPixel(RGB(((c >> 10) & 31) * 255 / 31, ((c >> 5) & 31) * 255 / 31, (c & 31) * 255 / 31));
        break;
      }
      case 24:
        // Stored as blue, green, red. The source has no alpha, so the pixel is made opaque here.
        v = kAlpha | (Pixel(src[x * 3 + 2]) << 16) | (Pixel(src[x * 3 + 1]) << 8) | src[x * 3];
        break;
      case 32:
        // The fourth byte is skipped and not taken as alpha.
        v = kAlpha | (Pixel(src[x * 4 + 2]) << 16) | (Pixel(src[x * 4 + 1]) << 8) | src[x * 4];
        break;
    }
    out[x] = v;
  }
}

// Packs one row. The 1-bit and 4-bit cases OR into dst, so the caller must clear the row first;
// the deeper ones overwrite their bytes. Padding after the last pixel is not written at any depth.
void PackRow(const Pixel* in, int w, int bits, uint8_t* dst) {
  switch (bits) {
    case 1:
      // Every colour but pure black sets the bit. GetDIBits does its own 1-bit packing because it
      // needs a threshold for colour surfaces.
      for (int x = 0; x < w; ++x)
        if (in[x] & 0xFFFFFF) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
      break;
    case 4:
      for (int x = 0; x < w; ++x) {
        int i = NearestIndex(Palette16(), in[x]);
        dst[x >> 1] |= uint8_t((x & 1) ? i : (i << 4));
      }
      break;
    case 8:
      for (int x = 0; x < w; ++x) dst[x] = uint8_t(NearestIndex(Palette256(), in[x]));
      break;
    case 16:
      for (int x = 0; x < w; ++x) {
        Pixel v = in[x];
        // Keeps the top five bits of each channel: 0xFF8000 becomes 31, 16, 0, packed as 0x7E00.
        // Unpacking gives 131 for the green 128, so a round trip can shift colours slightly.
        uint16_t c = uint16_t((((v >> 19) & 31) << 10) | (((v >> 11) & 31) << 5) | ((v >> 3) & 31));
        dst[x * 2] = uint8_t(c);
        dst[x * 2 + 1] = uint8_t(c >> 8);
      }
      break;
    case 24:
      for (int x = 0; x < w; ++x) {
        dst[x * 3] = uint8_t(in[x]);
        dst[x * 3 + 1] = uint8_t(in[x] >> 8);
        dst[x * 3 + 2] = uint8_t(in[x] >> 16);
      }
      break;
    case 32:
      for (int x = 0; x < w; ++x) {
        dst[x * 4] = uint8_t(in[x]);
        dst[x * 4 + 1] = uint8_t(in[x] >> 8);
        dst[x * 4 + 2] = uint8_t(in[x] >> 16);
        dst[x * 4 + 3] = 0;
      }
      break;
  }
}

// The table for device bits of a given depth. Depths of 16 and more also get the two-entry table,
// which UnpackRow does not look at there. The tables are static, so the caller does not free them.
const Pixel* DeviceColours(int bits, size_t& n) {
  if (bits == 4) {
    n = 16;
    return Palette16().data();
  }
  if (bits == 8) {
    n = 256;
    return Palette256().data();
  }
  static const Pixel mono[2] = {kBlack, kWhite};
  n = 2;
  return mono;
}

// Checks a DIB header and fills out, with the colour table already turned into pixels. avail
// bounds the header and table, not the bits. On false, out may be partly filled and must not be
// used. dc is needed only to look up DIB_PAL_COLORS entries.
bool ParseDib(const uint8_t* p, size_t avail, UINT colourUse, const DcObj* dc, Dib& out) {
  if (!p || avail < 12) return false;
  uint32_t size = Le32(p);
  out = Dib{};
  size_t entry = 4;
  // The 12-byte header has 16-bit sizes and colour entries of 3 bytes instead of 4. Width is read
  // unsigned, height signed.
  if (size == 12) {
    out.width = Le16(p + 4);
    out.height = int16_t(Le16(p + 6));
    out.bits = Le16(p + 10);
    entry = 3;
  } else if (size >= 40 && avail >= 40) {
    out.width = int32_t(Le32(p + 4));
    out.height = int32_t(Le32(p + 8));
    out.bits = Le16(p + 14);
    out.compression = Le32(p + 16);
    out.clrUsed = Le32(p + 32);
  } else {
    return false;
  }
  // The sign of the height tells only the row order; it moves into topDown so that later code can
  // count with a positive height.
  out.topDown = out.height < 0;
  if (out.topDown) out.height = -out.height;
  // The limit keeps width times bits inside an int: 32767 * 32 is just over a million. Products
  // with the height are taken in size_t.
  if (out.width <= 0 || out.height <= 0 || out.width > 32767 || out.height > 32767) return false;
  if (out.bits != 1 && out.bits != 4 && out.bits != 8 && out.bits != 16 && out.bits != 24 && out.bits != 32)
    return false;
  if (out.compression != BI_RGB && !(out.compression == BI_RLE8 && out.bits == 8) &&
      !(out.compression == BI_RLE4 && out.bits == 4))
    return false;
  size_t ncol = 0;
  // Zero in clrUsed means a full table, and a larger count than the depth can index is capped: 300
  // at 8 bits gives 256. Deeper formats get no table.
  if (out.bits <= 8) ncol = out.clrUsed ? std::min<size_t>(out.clrUsed, size_t(1) << out.bits) : size_t(1) << out.bits;
  // With DIB_PAL_COLORS the table holds 16-bit palette indices. A 40-byte header with 256 colours
  // thus takes 552 bytes instead of 1064.
  size_t esize = colourUse == DIB_PAL_COLORS ? 2 : entry;
  out.headerBytes = size + ncol * esize;
  // Must come before the loop below, which reads the whole table without further checks.
  if (out.headerBytes > avail) return false;
  const uint8_t* c = p + size;
  for (size_t i = 0; i < ncol; ++i) {
    if (colourUse == DIB_PAL_COLORS) {
      // Each index is looked up in the palette of the DC at this moment; later palette changes do
      // not reach the result. Without a DC the entries are black.
      WORD idx = Le16(c + i * 2);
      COLORREF rgb = RGB(0, 0, 0);
      if (dc) rgb = ToColorRef(DeviceColour(*dc, PALETTEINDEX(idx)));
      out.colours.push_back(ToPixel(rgb));
    } else {
      const uint8_t* q = c + i * esize;
      out.colours.push_back(kAlpha | (Pixel(q[2]) << 16) | (Pixel(q[1]) << 8) | q[0]);
    }
  }
  out.rowBytes = WidthBytes(out.width, out.bits, 4);
  return true;
}

// Decodes the bits of a DIB into top-down pixels (rows [first, first+count) of the
// bottom-up image when a band is given). Bits beyond `avail` are left black.
std::vector<Pixel> DecodeDib(const Dib& d, const uint8_t* bits, size_t avail, int first, int count) {
  // The result covers the whole image even when a band is decoded; rows outside the band stay
  // black.
  std::vector<Pixel> out(size_t(d.width) * size_t(d.height), kBlack);
  if (!bits) return out;
  auto rowOf = [&](int line) { return d.topDown ? line : d.height - 1 - line; };  // image line -> output row
  if (d.compression == BI_RGB) {
    for (int i = 0; i < count; ++i) {
      int line = first + i;  // line counted from the start of the bits
      if (line < 0 || line >= d.height) continue;
      // The offset counts from the start of the band, not of the image, because bits begins with
      // line first.
      size_t off = size_t(i) * size_t(d.rowBytes);
      // A row that is only partly there is not decoded, and those after it lie further out still,
      // so the loop can stop.
      if (off + size_t(d.rowBytes) > avail) break;
      UnpackRow(bits + off, d.bits, d.width, d.colours.data(), d.colours.size(),
                &out[size_t(rowOf(line)) * size_t(d.width)]);
    }
    return out;
  }
  // Run-length encoded bitmaps are bottom-up.
  int x = 0, y = 0;
  // From here on first and count are not used: runs have no fixed row offset, so decoding starts
  // at the beginning.
  size_t i = 0;
  // Writes one pixel and moves right. Pixels past the edge are dropped but still counted in x, so
  // a run that is too long does not spill into the next line. An index outside the table gives
  // black.
  auto put = [&](int idx) {
    if (x < d.width && y < d.height) {
      Pixel v = size_t(idx) < d.colours.size() ? d.colours[size_t(idx)] : kBlack;
      out[size_t(d.height - 1 - y) * size_t(d.width) + size_t(x)] = v;
    }
    ++x;
  };
  bool rle4 = d.compression == BI_RLE4;
  // Codes come in pairs of bytes; a single byte left at the end is ignored.
  while (i + 1 < avail) {
    uint8_t n = bits[i], v = bits[i + 1];
    i += 2;
    if (n) {
      // A run of n pixels. RLE4 alternates the two halves of v: n = 5 with v = 0x12 gives 1, 2, 1,
      // 2, 1. RLE8 repeats the whole byte.
      for (int k = 0; k < n; ++k) put(rle4 ? ((k & 1) ? (v & 0x0F) : (v >> 4)) : v);
      continue;
    }
    // After a zero count the second byte is a code: 0 ends the line, 1 ends the bitmap, 2 moves
    // the position, and 3 or more announces that many literal pixels.
    if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      if (i + 1 >= avail) break;
      // The move goes right and up from the current position; pixels jumped over stay black.
      x += bits[i];
      y += bits[i + 1];
      i += 2;
    } else {
      // Literal pixels are padded to an even number of bytes. Five RLE4 pixels take 3 bytes, and i
      // moves on by 4.
      size_t bytes = rle4 ? (size_t(v) + 1) / 2 : v;
      if (i + bytes > avail) break;
      for (int k = 0; k < v; ++k)
        put(rle4 ? ((k & 1) ? (bits[i + size_t(k / 2)] & 0x0F) : (bits[i + size_t(k / 2)] >> 4)) : bits[i + size_t(k)]);
      i += (bytes + 1) & ~size_t(1);
    }
  }
  return out;
}

// Makes a surface from a whole DIB, or null when none can be made. It is monochrome only if the
// caller allows it and the table is exactly black then white; other two-colour tables would lose
// their colours or come out inverted.
std::shared_ptr<Surface> DibToSurface(const Dib& d, const uint8_t* bits, size_t avail, bool allowMono) {
  bool mono = allowMono && d.bits == 1 && d.colours.size() == 2 && (d.colours[0] & 0xFFFFFF) == 0 &&
              (d.colours[1] & 0xFFFFFF) == 0xFFFFFF;
  auto s = Surface::Make(d.width, d.height, mono, ScreenBits(), kBlack);
  if (!s) return nullptr;
  auto px = DecodeDib(d, bits, avail, 0, d.height);
  std::copy(px.begin(), px.end(), s->store.begin());
  return s;
}

// Wraps a surface in a bitmap handle. A null surface gives 0, so a failed Surface::Make can be
// passed straight in. Ownership is shared: a caller that keeps its pointer can still fill the
// pixels afterwards.
HBITMAP NewBitmap(std::shared_ptr<Surface> s) {
  if (!s) return 0;
  auto b = std::make_unique<BitmapObj>();
  b->surf = std::move(s);
  return Insert(std::move(b));
}

}  // namespace platform::gdi

using namespace platform::gdi;

// Global memory from KERNEL, when it is linked in.
extern "C" void FAR* WINAPI GlobalLock(HGLOBAL) __attribute__((weak));
extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL) __attribute__((weak));
extern "C" DWORD WINAPI GlobalSize(HGLOBAL) __attribute__((weak));

namespace {

BitmapObj* Bmp(HBITMAP h) { return Get<BitmapObj>(h, Kind::Bitmap); }

// Copies decoded DIB rows into a surface: image lines [start, start + n) counted
// from the bottom, as SetDIBits numbers them.
int StoreDibLines(Surface& s, const Dib& d, const uint8_t* bits, UINT start, UINT n) {
  // Checked before the subtraction below, which is unsigned and would wrap. With height 100, start
  // 90 and n 50, ten lines remain.
  if (start >= UINT(d.height)) return 0;
  n = std::min<UINT>(n, UINT(d.height) - start);
  size_t avail = size_t(n) * size_t(d.rowBytes);
  if (d.compression != BI_RGB) avail = SIZE_MAX / 2;
  std::vector<Pixel> row(size_t(d.width));
  // A compressed image is decoded and copied whole, whatever band was asked for, and its full
  // height is returned. The copy is clipped to the smaller of the two sizes.
  if (d.compression != BI_RGB) {
    auto all = DecodeDib(d, bits, avail, 0, d.height);
    for (int y = 0; y < std::min(d.height, s.height); ++y)
      std::copy_n(&all[size_t(y) * size_t(d.width)], std::min(d.width, s.width), s.Row(y));
    return d.height;
  }
  for (UINT i = 0; i < n; ++i) {
    int line = int(start + i);
    int y = d.topDown ? line : d.height - 1 - line;
    // Lines that miss the surface are skipped but still count in the return value.
    if (y < 0 || y >= s.height) continue;
    UnpackRow(bits + size_t(i) * size_t(d.rowBytes), d.bits, d.width, d.colours.data(), d.colours.size(), row.data());
    // A monochrome surface must hold just kBlack and kWhite, so other colours go through MonoOf.
    for (int x = 0; x < std::min(d.width, s.width); ++x)
      s.Row(y)[x] = s.mono ? (((row[size_t(x)] & 0xFFFFFF) == 0xFFFFFF) ? kWhite : MonoOf(ToColorRef(row[size_t(x)])))
                           : row[size_t(x)];
  }
  return int(n);
}

}  // namespace

extern "C" {

WINAPI_EXPORT HBITMAP WINAPI CreateBitmap(int w, int h, UINT planes, UINT bitsPixel, const void FAR* bits) {
  EnsureInit();
  if (planes == 0 || bitsPixel == 0 || planes * bitsPixel > 32) return 0;
  // A zero size yields the default bitmap, not a failure.
  if (w == 0 || h == 0) return DefaultBitmap();
  bool mono = planes == 1 && bitsPixel == 1;
  auto s = Surface::Make(std::abs(w), std::abs(h), mono, int(planes * bitsPixel), kBlack);
  if (!s) return 0;
  HBITMAP hb = NewBitmap(s);
  // The byte count covers every row exactly, so bits must hold rows padded to 2 bytes.
  if (hb && bits) SetBitmapBits(hb, DWORD(DeviceRowBytes(*s)) * DWORD(s->height), bits);
  return hb;
}

// bmWidthBytes is not read: the row length follows from width and depth, so bmBits must be padded
// to 2 bytes a row.
WINAPI_EXPORT HBITMAP WINAPI CreateBitmapIndirect(BITMAP FAR* bm) {
  if (!bm) return 0;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

WINAPI_EXPORT HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int w, int h) {
  DcObj* dc = GetDc(hdc);
  if (!dc || w < 0 || h < 0) return 0;
  if (w == 0 || h == 0) return DefaultBitmap();
  // A memory DC holding a monochrome bitmap makes monochrome bitmaps.
  bool mono = dc->type == DcType::Memory && dc->surf && dc->surf->mono;
  auto s = Surface::Make(w, h, mono, ScreenBits(), mono ? kBlack : kBlack);
  return NewBitmap(s);
}

WINAPI_EXPORT HBITMAP WINAPI CreateDiscardableBitmap(HDC hdc, int w, int h) {
  return CreateCompatibleBitmap(hdc, w, h);
}

// Copies rows from the top until cb bytes are written; the last row may be cut. With rows of 10
// bytes and cb = 25, the third row gives 5.
WINAPI_EXPORT LONG WINAPI GetBitmapBits(HBITMAP hbm, LONG cb, void FAR* out) {
  auto* b = Bmp(hbm);
  if (!b || cb < 0 || !out) return 0;
  Surface& s = *b->surf;
  int bits = DeviceBitsOf(s), rb = DeviceRowBytes(s);
  auto* dst = static_cast<uint8_t*>(out);
  LONG done = 0;
  std::vector<uint8_t> row(static_cast<size_t>(rb));
  for (int y = 0; y < s.height && done < cb; ++y) {
    // PackRow only sets bits in the 1-bit and 4-bit formats, so what the previous row left must
    // go.
    std::fill(row.begin(), row.end(), 0);
    PackRow(s.Row(y), s.width, bits, row.data());
    LONG n = std::min<LONG>(cb - done, rb);
    std::memcpy(dst + done, row.data(), size_t(n));
    done += n;
  }
  return done;
}

// Stores whole rows only, unlike GetBitmapBits: with rows of 10 bytes and cb = 25, two rows are
// stored and 20 is returned. Stock bitmaps are shared and stay unchanged.
WINAPI_EXPORT LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void FAR* in) {
  auto* b = Bmp(hbm);
  if (!b || !in || b->stock) return 0;
  Surface& s = *b->surf;
  int bits = DeviceBitsOf(s), rb = DeviceRowBytes(s);
  size_t ncol = 0;
  const Pixel* cols = DeviceColours(bits, ncol);
  const auto* src = static_cast<const uint8_t*>(in);
  LONG done = 0;
  for (int y = 0; y < s.height && DWORD(done) + DWORD(rb) <= cb; ++y) {
    UnpackRow(src + done, bits, s.width, cols, ncol, s.Row(y));
    done += rb;
  }
  return done;
}

// Keeps a size for the caller and returns the previous one, width in the low word and height in
// the high word; the pixels are not touched. Zero can mean a bad handle or a size never set.
WINAPI_EXPORT DWORD WINAPI SetBitmapDimension(HBITMAP hbm, int w, int h) {
  auto* b = Bmp(hbm);
  if (!b) return 0;
  DWORD old = DWORD(MAKELONG(b->dimension.cx, b->dimension.cy));
  b->dimension = SIZE{w, h};
  return old;
}

WINAPI_EXPORT DWORD WINAPI GetBitmapDimension(HBITMAP hbm) {
  auto* b = Bmp(hbm);
  return b ? DWORD(MAKELONG(b->dimension.cx, b->dimension.cy)) : 0;
}

WINAPI_EXPORT HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER FAR* bih, DWORD init, const void FAR* bits,
                                            const BITMAPINFO FAR* bmi, UINT use) {
  DcObj* dc = GetDc(hdc);
  if (!bih) return 0;
  Dib hd;
  if (!ParseDib(reinterpret_cast<const uint8_t*>(bih), bih->biSize, use, dc, hd)) return 0;
  bool mono = dc && dc->type == DcType::Memory && dc->surf && dc->surf->mono;
  auto s = Surface::Make(hd.width, hd.height, mono, ScreenBits(), kBlack);
  if (!s) return 0;
  HBITMAP hb = NewBitmap(s);
  // Without CBM_INIT the bitmap stays black. If bmi is refused, the black bitmap is still
  // returned. The pixels go in through s, which the new handle shares.
  if (hb && (init & CBM_INIT) && bits && bmi) {
    Dib d;
    if (ParseDib(reinterpret_cast<const uint8_t*>(bmi), SIZE_MAX / 2, use, dc, d))
      StoreDibLines(*s, d, static_cast<const uint8_t*>(bits), 0, UINT(d.height));
  }
  return hb;
}

// Returns the number of lines taken, or 0 on refusal. hdc serves only to look up DIB_PAL_COLORS
// entries.
WINAPI_EXPORT int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT n, const void FAR* bits,
                                   const BITMAPINFO FAR* bmi, UINT use) {
  auto* b = Bmp(hbm);
  if (!b || b->stock || !bits || !bmi) return 0;
  Dib d;
  if (!ParseDib(reinterpret_cast<const uint8_t*>(bmi), SIZE_MAX / 2, use, GetDc(hdc), d)) return 0;
  return StoreDibLines(*b->surf, d, static_cast<const uint8_t*>(bits), start, n);
}

// Works in three ways: a zero biBitCount fills in the header alone, null bits adds the colour
// table, and otherwise lines are copied too. Size and compression in the header are overwritten
// with those of the surface, and lines come out bottom-up.
WINAPI_EXPORT int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT n, void FAR* bits, BITMAPINFO FAR* bmi,
                                   UINT use) {
  auto* b = Bmp(hbm);
  if (!b || !bmi || !GetDc(hdc)) return 0;
  Surface& s = *b->surf;
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize < 40) return 0;
  int bitCount = h.biBitCount;
  if (bitCount == 0) {
    // Only the format is asked for.
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    // 16 bits is not among the depths written below, so such a surface is reported as 24.
    h.biBitCount = WORD(DeviceBitsOf(s) == 16 ? 24 : DeviceBitsOf(s));
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(WidthBytes(s.width, h.biBitCount, 4)) * DWORD(s.height);
    return 1;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return 0;
  h.biWidth = s.width;
  h.biHeight = s.height;
  h.biPlanes = 1;
  h.biCompression = BI_RGB;
  int rb = WidthBytes(s.width, bitCount, 4);
  h.biSizeImage = DWORD(rb) * DWORD(s.height);
  size_t ncol = 0;
  const Pixel* cols = DeviceColours(bitCount, ncol);
  if (bitCount <= 8) {
    // Zero stands for a full table, which is what gets written: the caller needs room for 2, 16 or
    // 256 entries.
    h.biClrUsed = 0;
    for (size_t i = 0; i < ncol; ++i) {
      if (use == DIB_PAL_COLORS) {
        reinterpret_cast<WORD*>(bmi->bmiColors)[i] = WORD(i);
      } else {
        bmi->bmiColors[i] = RGBQUAD{BYTE(cols[i]), BYTE(cols[i] >> 8), BYTE(cols[i] >> 16), 0};
      }
    }
  }
  if (!bits) return int(std::min<UINT>(n, UINT(s.height)));
  auto* dst = static_cast<uint8_t*>(bits);
  int lines = 0;
  std::vector<Pixel> row(size_t(s.width));
  for (UINT i = 0; i < n; ++i) {
    int line = int(start + i);
    if (line >= s.height) break;
    int y = s.height - 1 - line;
    uint8_t* out = dst + size_t(i) * size_t(rb);
    // Clears the padding as well as the pixels, since the 1-bit and 4-bit formats are built by
    // setting bits.
    std::memset(out, 0, size_t(rb));
    if (bitCount == 1 || bitCount == 4 || bitCount == 8) {
      for (int x = 0; x < s.width; ++x) row[size_t(x)] = s.Row(y)[x];
      if (bitCount == 1) {
        // On a colour surface MonoOf decides which colours count as white; PackRow would turn even
        // a dark blue white.
        for (int x = 0; x < s.width; ++x)
          if ((row[size_t(x)] & 0xFFFFFF) == 0xFFFFFF || (!s.mono && MonoOf(ToColorRef(row[size_t(x)])) == kWhite))
            out[x >> 3] |= uint8_t(0x80 >> (x & 7));
      } else {
        PackRow(row.data(), s.width, bitCount, out);
      }
    } else {
      PackRow(s.Row(y), s.width, bitCount, out);
    }
    ++lines;
  }
  return lines;
}

WINAPI_EXPORT int WINAPI StretchDIBits(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs,
                                       const void FAR* bits, const BITMAPINFO FAR* bmi, UINT use, DWORD rop) {
  if (!bits || !bmi) return 0;
  // A DC that records a metafile gets the call written down and nothing is drawn; the source
  // height is returned as if it had been.
  if (DcObj* dc = GetDc(hdc); dc && Recording(*dc)) {
    RecStretchDib(*dc, xd, yd, wd, hd, xs, ys, ws, hs, bits, bmi, use, rop);
    return hs;
  }
  return StretchDibBytes(hdc, xd, yd, wd, hd, xs, ys, ws, hs, reinterpret_cast<const uint8_t*>(bmi), SIZE_MAX / 2,
                         static_cast<const uint8_t*>(bits), SIZE_MAX / 2, use, rop);
}

WINAPI_EXPORT int WINAPI SetDIBitsToDevice(HDC hdc, int xd, int yd, int cx, int cy, int xs, int ys, UINT start, UINT n,
                                           const void FAR* bits, const BITMAPINFO FAR* bmi, UINT use) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !bits || !bmi) return 0;
  Dib d;
  if (!ParseDib(reinterpret_cast<const uint8_t*>(bmi), SIZE_MAX / 2, use, dc, d)) return 0;
  // Compressed bits take the stretching path with equal source and target sizes, so nothing is
  // scaled.
  if (d.compression != BI_RGB) return StretchDIBits(hdc, xd, yd, cx, cy, xs, ys, cx, cy, bits, bmi, use, SRCCOPY);
  // The band given holds lines [start, start + n) of the image, from the bottom.
  auto s = Surface::Make(d.width, d.height, false, ScreenBits(), kBlack);
  if (!s) return 0;
  int stored = StoreDibLines(*s, d, static_cast<const uint8_t*>(bits), start, n);
  HBITMAP hb = NewBitmap(s);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, hb);
  // ys counts from the bottom of a bottom-up image: height 100, ys 10 and cy 20 start at surface
  // row 70.
  int top = d.topDown ? ys : d.height - ys - cy;
  BitBlt(hdc, xd, yd, cx, cy, mem, xs, top, SRCCOPY);
  // The old bitmap goes back first, so that hb is no longer selected when it is deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(hb);
  return stored;
}

WINAPI_EXPORT HBRUSH WINAPI CreateDIBPatternBrush(HGLOBAL hmem, UINT use) {
  EnsureInit();
  // The KERNEL functions are weak symbols: their address is null when nothing defines them, so
  // each is tested before its call.
  if (!GlobalLock || !hmem) return 0;
  const auto* p = static_cast<const uint8_t*>(GlobalLock(hmem));
  if (!p) return 0;
  // Without GlobalSize the length is 0, which ParseDib refuses, so no brush is made.
  size_t avail = GlobalSize ? GlobalSize(hmem) : 0;
  HBRUSH hb = CreateDIBPatternBrushFromBytes(p, avail, use);
  // The brush holds its own copy of the pattern by now, so the memory can be unlocked.
  if (GlobalUnlock) GlobalUnlock(hmem);
  return hb;
}

}  // extern "C"

namespace platform::gdi {

// Draws a DIB whose header and bits have known lengths. The image is decoded into a temporary
// surface and stretched from there. Returns the source height on success, not the number of target
// rows, and 0 on failure.
int StretchDibBytes(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const uint8_t* info,
                    size_t infoBytes, const uint8_t* bits, size_t bitsBytes, UINT use, DWORD rop) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !info || !bits) return 0;
  Dib d;
  if (!ParseDib(info, infoBytes, use, dc, d)) return 0;
  size_t avail = bitsBytes;
  if (d.compression == BI_RGB) {
    size_t need = size_t(d.rowBytes) * size_t(d.height);
    if (avail < need) return 0;  // a picture cut short is not drawn
    avail = need;
  }
  // Monochrome is not allowed here, so even a black and white DIB is decoded to a colour surface.
  auto s = DibToSurface(d, bits, avail, false);
  if (!s) return 0;
  HBITMAP hb = NewBitmap(s);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, hb);
  // Source coordinates count from the bottom line of the DIB.
  int top = d.topDown ? ys : d.height - ys - hs;
  BOOL ok = StretchBlt(hdc, xd, yd, wd, hd, mem, xs, top, ws, hs, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(hb);
  return ok ? hs : 0;
}

HBRUSH CreateDIBPatternBrushFromBytes(const uint8_t* p, size_t avail, UINT use) {
  Dib d;
  if (!ParseDib(p, avail, use, nullptr, d)) return 0;
  // The bits follow the colour table directly. The subtraction cannot wrap, because ParseDib
  // refuses a header longer than avail.
  auto s = DibToSurface(d, p + d.headerBytes, avail - d.headerBytes, false);
  if (!s) return 0;
  auto b = std::make_unique<BrushObj>();
  b->lb = LOGBRUSH{BS_DIBPATTERN, use, 0};
  // The pattern is always 8 by 8: a smaller image repeats, so one 4 pixels wide appears twice
  // across, and a larger one gives its top left corner.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b->pattern[size_t(y * 8 + x)] = s->Row(y % s->height)[x % s->width];
  return Insert(std::move(b));
}

}  // namespace platform::gdi
