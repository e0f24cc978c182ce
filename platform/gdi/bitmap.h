// Device-independent bitmaps and device bits, shared by the bitmap calls, the
// metafile player and icons.
#pragma once

#include <vector>

#include "gdi/gdi_internal.h"

namespace platform::gdi {

struct Dib {
  int width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  DWORD compression = BI_RGB;
  DWORD clrUsed = 0;
  std::vector<Pixel> colours;
  size_t headerBytes = 0;  // header and colour table
  int rowBytes = 0;
};

// Reads a BITMAPINFOHEADER or BITMAPCOREHEADER and its colour table from avail bytes.
bool ParseDib(const uint8_t* p, size_t avail, UINT colourUse, const DcObj* dc, Dib& out);
// Top-down pixels of the image; bits past avail stay black.
std::vector<Pixel> DecodeDib(const Dib& d, const uint8_t* bits, size_t avail, int first, int count);
// A surface with the image; monochrome when allowed and the DIB is black and white.
std::shared_ptr<Surface> DibToSurface(const Dib& d, const uint8_t* bits, size_t avail, bool allowMono);
HBITMAP NewBitmap(std::shared_ptr<Surface> s);
HBITMAP DefaultBitmap();
HBRUSH CreateDIBPatternBrushFromBytes(const uint8_t* p, size_t avail, UINT use);
// StretchDIBits on a DIB whose header and bits are bounded (metafile records).
int StretchDibBytes(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const uint8_t* info,
                    size_t infoBytes, const uint8_t* bits, size_t bitsBytes, UINT use, DWORD rop);

// Device bits as GetBitmapBits gives them: rows padded to 16 bits.
int DeviceBitsOf(const Surface& s);
int DeviceRowBytes(const Surface& s);
void UnpackRow(const uint8_t* src, int bits, int w, const Pixel* colours, size_t ncolours, Pixel* out);
void PackRow(const Pixel* in, int w, int bits, uint8_t* dst);
const Pixel* DeviceColours(int bits, size_t& n);

}  // namespace platform::gdi
