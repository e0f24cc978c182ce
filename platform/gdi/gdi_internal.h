// GDI internals: surfaces, regions, objects and device contexts.
//
// Every surface keeps 32-bit pixels 0xFFRRGGBB; a monochrome surface holds only
// black and white, so the bitwise raster operations keep it monochrome.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/handles.h"
#include "win/gdi.h"
#include "win/types.h"

namespace platform::gdi {

using Pixel = uint32_t;
constexpr Pixel kAlpha = 0xFF000000u;
constexpr Pixel kBlack = 0xFF000000u;
constexpr Pixel kWhite = 0xFFFFFFFFu;

inline Pixel ToPixel(COLORREF c) {
  return kAlpha | (Pixel(c & 0xFF) << 16) | (Pixel((c >> 8) & 0xFF) << 8) | Pixel((c >> 16) & 0xFF);
}
inline COLORREF ToColorRef(Pixel p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

struct Surface {
  int width = 0, height = 0;
  bool mono = false;
  int bits = 24;   // what GetObject and GetDeviceCaps report
  int stride = 0;  // pixels per row
  std::vector<Pixel> store;
  Pixel* px = nullptr;

  Pixel* Row(int y) { return px + size_t(y) * size_t(stride); }
  const Pixel* Row(int y) const { return px + size_t(y) * size_t(stride); }
  // Fails (nullptr) for sizes that are not positive or too large.
  static std::shared_ptr<Surface> Make(int w, int h, bool mono, int bits, Pixel fill);
};

// A region as y-x banded rectangles: bands sorted from the top, rectangles within a
// band sorted from the left, never touching or overlapping.
class Region {
 public:
  std::vector<RECT> rects;

  static Region FromRect(const RECT& r);
  // Rows of [x0, x1) spans from y0 downwards; spans of a row must not overlap.
  struct Span {
    int y, x0, x1;
  };
  static Region FromSpans(std::vector<Span> spans);

  bool Empty() const { return rects.empty(); }
  RECT Box() const;
  int Kind() const;
  void Offset(int dx, int dy);
  bool Contains(int x, int y) const;
  bool Intersects(const RECT& r) const;
  bool operator==(const Region& o) const;
  static Region Combine(const Region& a, const Region& b, int op);
  Region Intersect(const RECT& r) const;
};

enum class Kind { Pen, Brush, Font, Bitmap, Region, Palette, Dc, MetaFile, Icon };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  bool doomed = false;  // deleted while selected: goes when the last DC lets it go
};

struct PenObj : Object {
  PenObj() : Object(Kind::Pen) {}
  LOGPEN lp{};
};

struct BrushObj : Object {
  BrushObj() : Object(Kind::Brush) {}
  LOGBRUSH lb{};
  // BS_PATTERN / BS_DIBPATTERN: the 8x8 cells; mono patterns take the DC's colours.
  std::array<Pixel, 64> pattern{};
  bool monoPattern = false;
};

struct FontObj : Object {
  FontObj() : Object(Kind::Font) {}
  LOGFONT lf{};
};

struct BitmapObj : Object {
  BitmapObj() : Object(Kind::Bitmap) {}
  std::shared_ptr<Surface> surf;
  HDC selectedIn = 0;
  SIZE dimension{};
};

struct RegionObj : Object {
  RegionObj() : Object(Kind::Region) {}
  Region rgn;
};

struct PaletteObj : Object {
  PaletteObj() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct MetaFileObj : Object {
  MetaFileObj() : Object(Kind::MetaFile) {}
  std::vector<uint8_t> bits;  // METAHEADER and records, without a placeable header
  HGLOBAL hmem = 0;           // the block it was made from, if any
};

struct IconObj : Object {
  IconObj() : Object(Kind::Icon) {}
  bool cursor = false;
  int width = 0, height = 0;
  POINT hotspot{};
  std::shared_ptr<Surface> andMask;   // mono: white keeps the screen
  std::shared_ptr<Surface> xorImage;  // colour or mono
};

enum class DcType { Screen, Memory, Info, Meta, Printer };
class MetaRec;

struct DcAttrs {
  HPEN pen = 0;
  HBRUSH brush = 0;
  HFONT font = 0;
  HBITMAP bitmap = 0;
  HPALETTE palette = 0;
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  int mapMode = MM_TEXT;
  POINT wOrg{}, vOrg{};
  SIZE wExt{1, 1}, vExt{1, 1};
  POINT cur{};
  UINT align = 0;
  int charExtra = 0;
  int breakExtra = 0, breakCount = 0;
  POINT brushOrg{};
  DWORD mapperFlags = 0;
  std::optional<Region> clip;  // device coordinates
};

struct DcObj : Object {
  DcObj();
  ~DcObj() override;
  HDC self = 0;
  DcType type = DcType::Memory;
  DcAttrs a;
  std::vector<DcAttrs> saved;
  std::shared_ptr<Surface> surf;
  POINT origin{};  // surface position of device point (0, 0)
  Region vis;      // surface coordinates
  Region eff;      // vis and the clip region, surface coordinates
  bool effDirty = true;
  std::unique_ptr<MetaRec> rec;  // a metafile being recorded

  const Region& Clip();
  void ClipChanged() { effDirty = true; }

  // Logical to device and device to logical.
  POINT ToDevice(int x, int y) const;
  POINT ToLogical(int x, int y) const;
  // Logical rectangle to a normalised surface rectangle.
  RECT ToSurfaceRect(int l, int t, int r, int b) const;
  int ScaleX(int v) const;  // a logical length along x to device units
  int ScaleY(int v) const;
  bool IsText() const { return a.mapMode == MM_TEXT; }
};

// ---- state ----
using ObjectTable = HandleTable<Object>;
ObjectTable& Objects();
void EnsureInit();

template <class T>
T* Get(uintptr_t h, Kind k) {
  EnsureInit();
  Object* o = Objects().Lookup(h);
  return (o && o->kind == k) ? static_cast<T*>(o) : nullptr;
}
inline DcObj* GetDc(HDC h) { return Get<DcObj>(h, Kind::Dc); }
HGDIOBJ Insert(std::unique_ptr<Object> o);
// Every device context alive, to find the users of an object.
std::vector<DcObj*>& LiveDcs();
HDC InsertDc(std::unique_ptr<DcObj> dc);
// Whether a DC has the object selected, now or in a saved state.
bool InUse(HGDIOBJ h);
// Deletes an object that was deleted while selected, once nothing holds it.
void Reap(HGDIOBJ h);
// Reaps everything a DC's attributes hold.
void ReapAll(const std::vector<HGDIOBJ>& handles);
std::vector<HGDIOBJ> HeldBy(const DcObj& dc);

// The screen's framebuffer and its settings.
std::shared_ptr<Surface> ScreenSurface();
int ScreenBits();
int LogPixels();
// The colour a device shows for c: exact on colour surfaces, black or white on mono.
Pixel DeviceColour(const DcObj& dc, COLORREF c);
Pixel MonoOf(COLORREF c);
COLORREF NearestOfTable(COLORREF c, int bits);

// ---- raster ----
Pixel Rop2(int code, Pixel pen, Pixel dst);
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d);

// A brush made ready for one DC: 8x8 device pixels, or nothing to draw.
struct Pattern {
  bool null = true;
  bool solid = false;
  Pixel cell[64]{};
  uint64_t skip = 0;   // cells left alone (transparent hatch background)
  int ox = 0, oy = 0;  // surface position of cell (0, 0)
  Pixel At(int x, int y) const { return cell[(((y - oy) & 7) << 3) | ((x - ox) & 7)]; }
  bool Skip(int x, int y) const { return skip && ((skip >> ((((y - oy) & 7) << 3) | ((x - ox) & 7))) & 1); }
};
Pattern Realize(const DcObj& dc, HBRUSH hbr);

// Fills surface rectangle r (already in surface coordinates) with a pattern under
// the DC's clipping, combining with ROP2 code.
void FillSurfaceRect(DcObj& dc, RECT r, const Pattern& p, int rop2);
// Fills spans (surface coordinates) with a pattern or a colour under clipping.
void FillSpans(DcObj& dc, const std::vector<Region::Span>& spans, const Pattern& p, int rop2);
void PatRect(DcObj& dc, RECT r, const Pattern& p, uint8_t rop3);
Pattern SolidPattern(Pixel c);

// ---- text (font.h) ----
struct RealFont;

// ---- icons ----
void DrawIconAt(DcObj& dc, int x, int y, const IconObj& icon);

// Win16 MulDiv: rounded half away from zero; -1 on a zero divisor.
int MulDivRound(int a, int b, int c);

// Text code pages: 1252 for ANSI faces, 437 for OEM ones.
char32_t Cp1252ToUnicode(unsigned char c);
char32_t Cp437ToUnicode(unsigned char c);
int UnicodeToCp1252(char32_t u);

}  // namespace platform::gdi
