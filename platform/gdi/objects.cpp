// The GDI object table, stock objects, pens, brushes, palettes and colours.
#include <algorithm>
#include <cstring>

#include "core/config.h"
#include "gdi/gdi_internal.h"
#include "gdi/metarec.h"

namespace platform::gdi {
namespace {

// Keeps the table that maps handles to GDI objects, together with the rules for creating,
// selecting and deleting them. Creators hand ownership to Insert, while a DC's attributes hold
// bare handles. Deleting an object that a DC still holds only marks it doomed; Reap erases it when
// called after the last DC state has let go. EnsureInit makes the stock objects once and must run
// before the stock table is read. Colours pass through ResolveColour and DeviceColour to become
// pixels, and Realize combines a brush with a DC's current state into an 8 x 8 pattern.
struct Stock {
  HGDIOBJ obj[17] = {};
  HBITMAP defaultBitmap = 0;
};

// A function-local static is built on first use, so start-up order between source files does not
// matter.
Stock& Stocks() {
  static Stock s;
  return s;
}

bool g_init = false;

// The stock flag is what makes DeleteObject report success and leave the object alone.
HGDIOBJ MakeStockPen(int style, COLORREF c) {
  auto p = std::make_unique<PenObj>();
  p->lp = LOGPEN{UINT(style), POINT{0, 0}, c};
  p->stock = true;
  return Insert(std::move(p));
}

HGDIOBJ MakeStockBrush(int style, COLORREF c) {
  auto b = std::make_unique<BrushObj>();
  b->lb = LOGBRUSH{UINT(style), c, 0};
  b->stock = true;
  return Insert(std::move(b));
}

// A positive height asks for a cell height rather than a character height. The copy stops at
// LF_FACESIZE - 1 characters and leaves the last element of the name untouched.
HGDIOBJ MakeStockFont(const char* face, int height, int weight, BYTE charset, BYTE pitch) {
  auto f = std::make_unique<FontObj>();
  f->lf.lfHeight = int16_t(height);
  f->lf.lfWeight = int16_t(weight);
  f->lf.lfCharSet = charset;
  f->lf.lfPitchAndFamily = pitch;
  std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
  f->stock = true;
  return Insert(std::move(f));
}

constexpr COLORREF kVga[16] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                               RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
                               RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                               RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
// The order matters: EnsureInit copies this table into the default palette, so a position here is
// also a palette index. Index 7 is light grey and index 19 is white.
constexpr COLORREF kStatic20[20] = {RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),
                                    RGB(0, 0, 128),     RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192),
                                    RGB(192, 220, 192), RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
                                    RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(255, 255, 0),
                                    RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};

// Compares squared RGB distances, with -1 meaning that nothing has been compared yet. The strict
// less-than lets the earliest entry win a tie. For RGB(200, 200, 200) in kVga, RGB(192, 192, 192)
// scores 3 * 64 = 192 and white 3 * 3025 = 9075, so the grey is returned.
COLORREF Nearest(COLORREF c, const COLORREF* table, int n) {
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < n; ++i) {
    long dr = long(GetRValue(c)) - GetRValue(table[i]);
    long dg = long(GetGValue(c)) - GetGValue(table[i]);
    long db = long(GetBValue(c)) - GetBValue(table[i]);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return table[best];
}

// Black marks the hatch lines and white the gaps. These are markers, not final colours: Realize
// tests for kBlack and puts in the DC's own colours. Straight lines lie on the last row or column,
// so tiled cells give one line every 8 pixels.
void HatchCells(int style, std::array<Pixel, 64>& cells) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      switch (style) {
        case HS_HORIZONTAL:
          on = y == 7;
          break;
        case HS_VERTICAL:
          on = x == 7;
          break;
        case HS_FDIAGONAL:
          on = x == y;
          break;
        case HS_BDIAGONAL:
          on = x + y == 7;
          break;
        case HS_CROSS:
          on = x == 7 || y == 7;
          break;
        case HS_DIAGCROSS:
          on = x == y || x + y == 7;
          break;
      }
      cells[y * 8 + x] = on ? kBlack : kWhite;
    }
}

PaletteObj* Pal(HPALETTE h) { return Get<PaletteObj>(h, Kind::Palette); }

}  // namespace

// Values up to 0x3F never name an object, so that a brush given as COLOR_xxx + 1
// (as class backgrounds are) cannot be mistaken for one.
ObjectTable& Objects() {
  static ObjectTable t(0x0040, 0xFFF0);
  return t;
}

HGDIOBJ Insert(std::unique_ptr<Object> o) { return Objects().Insert(std::move(o)); }

// Regions are missing because a DC does not hold the handle of a selected region here;
// SelectObject passes it to SelectClipRgn instead.
static bool Holds(const DcAttrs& a, HGDIOBJ h) {
  return a.pen == h || a.brush == h || a.font == h || a.palette == h || a.bitmap == h;
}

bool InUse(HGDIOBJ h) {
  for (DcObj* d : LiveDcs()) {
    if (Holds(d->a, h)) return true;
    // Saved states count as well, since restoring one would bring its handles back into use.
    for (auto& s : d->saved)
      if (Holds(s, h)) return true;
  }
  return false;
}

// Call this after the DC's attribute has been replaced. While the old handle is still there, InUse
// finds it and the doomed object stays.
void Reap(HGDIOBJ h) {
  Object* o = Objects().Lookup(h);
  if (o && o->doomed && !InUse(h)) Objects().Erase(h);
}

// A handle may be listed twice, for example when a saved state shares its pen with the current
// one. Once the first pass erases the object, the second lookup finds nothing and does no harm.
void ReapAll(const std::vector<HGDIOBJ>& handles) {
  for (HGDIOBJ h : handles) Reap(h);
}

// Lists the handles in the current and saved states, repeats and zeros included. Take the list
// while the DC still exists; reaping has an effect only once the DC no longer holds them.
std::vector<HGDIOBJ> HeldBy(const DcObj& dc) {
  std::vector<HGDIOBJ> v;
  auto add = [&](const DcAttrs& a) { v.insert(v.end(), {a.pen, a.brush, a.font, a.palette, a.bitmap}); };
  add(dc.a);
  for (auto& s : dc.saved) add(s);
  return v;
}

void EnsureInit() {
  if (g_init) return;
  // Set before the objects are made, so that a nested call during set-up returns at once instead
  // of starting again.
  g_init = true;
  Stock& s = Stocks();
  s.obj[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
  s.obj[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
  s.obj[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
  s.obj[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
  s.obj[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
  s.obj[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
  s.obj[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
  s.obj[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
  s.obj[NULL_PEN] = MakeStockPen(PS_NULL, 0);
  s.obj[OEM_FIXED_FONT] = MakeStockFont("Terminal", 12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN);
  s.obj[ANSI_FIXED_FONT] = MakeStockFont("Courier", 13, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN);
  s.obj[ANSI_VAR_FONT] = MakeStockFont("MS Sans Serif", 13, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS);
  s.obj[SYSTEM_FONT] = MakeStockFont("System", 16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS);
  s.obj[DEVICE_DEFAULT_FONT] = MakeStockFont("System", 16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS);
  s.obj[SYSTEM_FIXED_FONT] = MakeStockFont("Fixedsys", 15, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN);
  {
    auto p = std::make_unique<PaletteObj>();
    for (COLORREF c : kStatic20) p->entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
    p->stock = true;
    s.obj[DEFAULT_PALETTE] = Insert(std::move(p));
  }
  {
    auto b = std::make_unique<BitmapObj>();
    // One white monochrome pixel. It is kept outside the obj array because it has no stock index
    // that GetStockObject could be asked for.
    b->surf = Surface::Make(1, 1, true, 1, kWhite);
    b->stock = true;
    s.defaultBitmap = Insert(std::move(b));
  }
}

HBITMAP DefaultBitmap() {
  EnsureInit();
  return Stocks().defaultBitmap;
}

// Returns null for a side outside 1 to 32767 or for more than 2^26 pixels: 8192 x 8192 just fits,
// 8193 x 8192 does not. Each pixel takes a whole Pixel in the store, whatever bits says, so the
// stride counts pixels, not bytes.
std::shared_ptr<Surface> Surface::Make(int w, int h, bool mono, int bits, Pixel fill) {
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767 || size_t(w) * size_t(h) > (size_t(1) << 26)) return nullptr;
  auto s = std::make_shared<Surface>();
  s->width = w;
  s->height = h;
  s->mono = mono;
  s->bits = mono ? 1 : bits;
  s->stride = w;
  s->store.assign(size_t(w) * size_t(h), fill);
  // px points into store, so resizing store later would leave it dangling.
  s->px = s->store.data();
  return s;
}

// Rounds halves away from zero by moving the 64-bit product half a divisor outwards before the
// truncating division. For 7 * 1 / 2, half is 1 and (7 + 1) / 2 = 4; for -7 it is (-7 - 1) / 2 =
// -4. A zero divisor or a result outside int gives -1, which a caller cannot tell from a true -1.
int MulDivRound(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = int64_t(a) * b;
  int64_t half = (c < 0 ? -int64_t(c) : c) / 2;
  int64_t q = ((p < 0) != (c < 0)) ? (p - ((p < 0) ? half : -half)) / c : (p + ((p < 0) ? -half : half)) / c;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return int(q);
}

// The weights add up to 100, so white keeps 255. Pure green gives 255 * 59 / 100 = 150 and turns
// white; pure red gives 76 and turns black.
Pixel MonoOf(COLORREF c) {
  int lum = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
  return lum >= 128 ? kWhite : kBlack;
}

// Depths up to 1, 4 and 8 bits choose black and white, the 16 colours or the 20 static ones.
// Deeper surfaces return the colour unchanged apart from its cleared high byte.
COLORREF NearestOfTable(COLORREF c, int bits) {
  c &= 0x00FFFFFF;
  if (bits <= 1) return MonoOf(c) == kWhite ? RGB(255, 255, 255) : RGB(0, 0, 0);
  if (bits <= 4) return Nearest(c, kVga, 16);
  if (bits <= 8) return Nearest(c, kStatic20, 20);
  return c;
}

static COLORREF ResolveColour(const DcObj& dc, COLORREF c) {
  if ((c >> 24) == 0x01) {
    // PALETTEINDEX: an entry of the selected palette.
    PaletteObj* p = Pal(dc.a.palette);
    if (!p) p = Pal(Stocks().obj[DEFAULT_PALETTE]);
    // The low word is the index: 0x01000013 means entry 19, which is white in the default palette.
    // An index past the end gives black.
    size_t i = c & 0xFFFF;
    if (p && i < p->entries.size()) return RGB(p->entries[i].peRed, p->entries[i].peGreen, p->entries[i].peBlue);
    return RGB(0, 0, 0);
  }
  // Dropping the high byte turns a PALETTERGB value into its plain RGB colour.
  return c & 0x00FFFFFF;
}

Pixel DeviceColour(const DcObj& dc, COLORREF c) {
  c = ResolveColour(dc, c);
  // A DC without a surface, such as a recording one, falls through and keeps the full colour.
  if (dc.surf && dc.surf->mono) return MonoOf(c);
  return ToPixel(c);
}

Pattern SolidPattern(Pixel c) {
  Pattern p;
  p.null = false;
  p.solid = true;
  // The cells are filled as well as the solid flag, so code that reads cells gets the same colour.
  // No origin is needed because all cells are equal.
  std::fill(std::begin(p.cell), std::end(p.cell), c);
  return p;
}

// The result depends on the DC's colours, background mode and origins at the time of the call, so
// a pattern kept across a change to them is out of date. A bad handle or a BS_NULL brush returns
// the default Pattern, with its null flag not cleared.
Pattern Realize(const DcObj& dc, HBRUSH hbr) {
  Pattern p;
  auto* b = Get<BrushObj>(hbr, Kind::Brush);
  if (!b) return p;
  switch (b->lb.lbStyle) {
    case BS_SOLID:
      return SolidPattern(DeviceColour(dc, b->lb.lbColor));
    case BS_HATCHED: {
      p.null = false;
      std::array<Pixel, 64> cells;
      HatchCells(b->lb.lbHatch, cells);
      Pixel fg = DeviceColour(dc, b->lb.lbColor), bg = DeviceColour(dc, dc.a.bk);
      for (int i = 0; i < 64; ++i) {
        bool on = cells[i] == kBlack;
        p.cell[i] = on ? fg : bg;
        // In transparent mode the gaps are marked in skip, one bit for each cell. The cell at x =
        // 3, y = 2 is index 2 * 8 + 3 = 19, so bit 19 is set.
        if (!on && dc.a.bkMode == TRANSPARENT) p.skip |= uint64_t(1) << i;
      }
      break;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN: {
      p.null = false;
      if (b->monoPattern) {
        Pixel fg = DeviceColour(dc, dc.a.text), bg = DeviceColour(dc, dc.a.bk);
        // A monochrome pattern has no colours of its own: zero pixels take the DC's text colour
        // and the others its background colour.
        for (int i = 0; i < 64; ++i) p.cell[i] = (b->pattern[i] & 0xFFFFFF) ? bg : fg;
      } else if (dc.surf && dc.surf->mono) {
        for (int i = 0; i < 64; ++i) p.cell[i] = MonoOf(ToColorRef(b->pattern[i]));
      } else {
        for (int i = 0; i < 64; ++i) p.cell[i] = b->pattern[i];
      }
      break;
    }
    default:
      return p;
  }
  // The pattern is anchored to the DC's origin plus its brush origin, not to the corner of the
  // surface.
  p.ox = dc.origin.x + dc.a.brushOrg.x;
  p.oy = dc.origin.y + dc.a.brushOrg.y;
  return p;
}

// The surface is shared, so a caller that keeps the pointer keeps the pixels even after the bitmap
// object is erased.
std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP h) {
  auto* b = Get<BitmapObj>(h, Kind::Bitmap);
  return b ? b->surf : nullptr;
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace platform::gdi {
HGDIOBJ SelectFontObj(DcObj& dc, HFONT h);
HGDIOBJ SelectBitmapObj(DcObj& dc, HBITMAP h);
}  // namespace platform::gdi

extern "C" {

// Index 9 has no stock object, so its entry stays 0 and the call returns 0, just as for an index
// out of range.
WINAPI_EXPORT HGDIOBJ WINAPI GetStockObject(int i) {
  EnsureInit();
  if (i < 0 || i > SYSTEM_FIXED_FONT) return 0;
  return Stocks().obj[i];
}

// DCs, metafiles and icons live in the same table, so finding the handle is not enough and these
// kinds are ruled out.
WINAPI_EXPORT BOOL WINAPI IsGDIObject(HGDIOBJ h) {
  EnsureInit();
  Object* o = Objects().Lookup(h);
  return o && o->kind != Kind::Dc && o->kind != Kind::MetaFile && o->kind != Kind::Icon;
}

WINAPI_EXPORT HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  Object* o = Objects().Lookup(h);
  // A doomed object has already been deleted by the program, so it cannot be selected anew even
  // though it still exists.
  if (!o || o->doomed) return 0;
  if (Recording(*dc) && (o->kind == Kind::Pen || o->kind == Kind::Brush || o->kind == Kind::Font)) RecSelect(*dc, h);
  switch (o->kind) {
    case Kind::Pen: {
      HGDIOBJ old = dc->a.pen;
      dc->a.pen = h;
      // Reaping comes after the new handle is stored, or InUse would still see the old one. If the
      // old object was doomed it is erased here, and the handle returned no longer names anything.
      Reap(old);
      return old;
    }
    case Kind::Brush: {
      HGDIOBJ old = dc->a.brush;
      dc->a.brush = h;
      Reap(old);
      return old;
    }
    case Kind::Font: {
      HGDIOBJ old = SelectFontObj(*dc, h);
      Reap(old);
      return old;
    }
    case Kind::Bitmap: {
      HGDIOBJ old = SelectBitmapObj(*dc, h);
      if (old) Reap(old);
      return old;
    }
    case Kind::Region: {
      // Selecting a region sets the clip region and returns its kind.
      SelectClipRgn(hdc, h);
      return HGDIOBJ(dc->Clip().Kind());
    }
    default:
      return 0;
  }
}

WINAPI_EXPORT BOOL WINAPI DeleteObject(HGDIOBJ h) {
  EnsureInit();
  Object* o = Objects().Lookup(h);
  if (!o || o->kind == Kind::Dc || o->kind == Kind::MetaFile || o->kind == Kind::Icon) return FALSE;
  if (o->stock) return TRUE;
  // The delete record is written at once, even when the object itself is only marked below.
  RecDelete(h);
  // An object still selected into a DC is deleted when the DC lets it go, so
  // that deleting in the wrong order neither breaks drawing nor leaks.
  if (InUse(h)) {
    o->doomed = true;
    return TRUE;
  }
  Objects().Erase(h);
  return TRUE;
}

// With out null, returns the size needed; otherwise copies at most cb bytes and returns the number
// copied. A palette yields only its entry count as a WORD, not the entries.
WINAPI_EXPORT int WINAPI GetObject(HGDIOBJ h, int cb, void FAR* out) {
  EnsureInit();
  Object* o = Objects().Lookup(h);
  if (!o || cb < 0) return 0;
  auto copy = [&](const void* src, int size) {
    if (!out) return size;
    int n = std::min(cb, size);
    std::memcpy(out, src, size_t(n));
    return n;
  };
  switch (o->kind) {
    case Kind::Pen:
      return copy(&static_cast<PenObj*>(o)->lp, sizeof(LOGPEN));
    case Kind::Brush:
      return copy(&static_cast<BrushObj*>(o)->lb, sizeof(LOGBRUSH));
    case Kind::Font:
      return copy(&static_cast<FontObj*>(o)->lf, sizeof(LOGFONT));
    case Kind::Palette: {
      WORD n = WORD(static_cast<PaletteObj*>(o)->entries.size());
      return copy(&n, sizeof n);
    }
    case Kind::Bitmap: {
      auto& s = *static_cast<BitmapObj*>(o)->surf;
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = s.width;
      bm.bmHeight = s.height;
      int bits = s.mono ? 1 : s.bits;
      // Rows are rounded up to whole 16-bit words: a monochrome width of 17 gives (17 + 15) / 16 =
      // 2 words, or 4 bytes.
      bm.bmWidthBytes = ((s.width * bits + 15) / 16) * 2;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = BYTE(bits);
      bm.bmBits = nullptr;
      return copy(&bm, sizeof bm);
    }
    default:
      return 0;
  }
}

// There is nothing to reset, because Realize reads the brush origin afresh on each call. The
// result only tells whether h is a brush or a palette.
WINAPI_EXPORT BOOL WINAPI UnrealizeObject(HGDIOBJ h) {
  EnsureInit();
  Object* o = Objects().Lookup(h);
  return o && (o->kind == Kind::Brush || o->kind == Kind::Palette);
}

WINAPI_EXPORT HPEN WINAPI CreatePenIndirect(const LOGPEN FAR* lp) {
  EnsureInit();
  if (!lp || lp->lopnStyle > PS_INSIDEFRAME) return 0;
  auto p = std::make_unique<PenObj>();
  p->lp = *lp;
  // A negative width is taken as 0, not refused.
  if (p->lp.lopnWidth.x < 0) p->lp.lopnWidth.x = 0;
  return Insert(std::move(p));
}

WINAPI_EXPORT HPEN WINAPI CreatePen(int style, int width, COLORREF c) {
  if (style < 0) return 0;
  LOGPEN lp{UINT(style), POINT{width, 0}, c};
  return CreatePenIndirect(&lp);
}

WINAPI_EXPORT HBRUSH WINAPI CreateSolidBrush(COLORREF c) {
  LOGBRUSH lb{BS_SOLID, c, 0};
  return CreateBrushIndirect(&lb);
}

WINAPI_EXPORT HBRUSH WINAPI CreateHatchBrush(int style, COLORREF c) {
  if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return 0;
  LOGBRUSH lb{BS_HATCHED, c, style};
  return CreateBrushIndirect(&lb);
}

WINAPI_EXPORT HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  EnsureInit();
  auto surf = SurfaceOfBitmap(hbm);
  if (!surf) return 0;
  auto b = std::make_unique<BrushObj>();
  b->lb = LOGBRUSH{BS_PATTERN, 0, int(hbm)};
  b->monoPattern = surf->mono;
  // Copies the top left 8 x 8 pixels, so the brush does not need the bitmap's pixels afterwards. A
  // smaller bitmap repeats through the modulo: at width 3 the columns read 0, 1, 2, 0, 1, 2, 0, 1.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b->pattern[y * 8 + x] = surf->Row(y % surf->height)[x % surf->width];
  return Insert(std::move(b));
}

WINAPI_EXPORT HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH FAR* lb) {
  EnsureInit();
  if (!lb) return 0;
  switch (lb->lbStyle) {
    case BS_SOLID:
    case BS_NULL:
      break;
    case BS_HATCHED:
      if (lb->lbHatch < HS_HORIZONTAL || lb->lbHatch > HS_DIAGCROSS) return 0;
      break;
    case BS_PATTERN:
      // For the two pattern styles lbHatch carries a handle instead of a hatch number, and for a
      // DIB pattern lbColor carries the colour usage.
      return CreatePatternBrush(HBITMAP(lb->lbHatch));
    case BS_DIBPATTERN:
      return CreateDIBPatternBrush(HGLOBAL(lb->lbHatch), UINT(lb->lbColor));
    default:
      return 0;
  }
  auto b = std::make_unique<BrushObj>();
  b->lb = *lb;
  return Insert(std::move(b));
}

WINAPI_EXPORT DWORD WINAPI SetBrushOrg(HDC hdc, int x, int y) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  POINT old = dc->a.brushOrg;
  // The pattern repeats every 8 pixels, so only the offset modulo 8 counts. The mask also brings
  // negatives into range: -3 & 7 is 5.
  dc->a.brushOrg = POINT{x & 7, y & 7};
  return DWORD(MAKELONG(old.x, old.y));
}

WINAPI_EXPORT DWORD WINAPI GetBrushOrg(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  return DWORD(MAKELONG(dc->a.brushOrg.x, dc->a.brushOrg.y));
}

WINAPI_EXPORT COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF c) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF r = ResolveColour(*dc, c);
  if (dc->surf && dc->surf->mono) return NearestOfTable(r, 1);
  // A DC without a surface is answered for the depth of the screen.
  return NearestOfTable(r, dc->surf ? dc->surf->bits : ScreenBits());
}

WINAPI_EXPORT HPALETTE WINAPI CreatePalette(const LOGPALETTE FAR* lp) {
  EnsureInit();
  if (!lp || lp->palNumEntries == 0) return 0;
  auto p = std::make_unique<PaletteObj>();
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return Insert(std::move(p));
}

WINAPI_EXPORT HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !Pal(hpal)) return 0;
  // If the DC has no palette, the default one is reported as the old palette, so the caller gets a
  // handle it can select back.
  HPALETTE old = dc->a.palette ? dc->a.palette : HPALETTE(Stocks().obj[DEFAULT_PALETTE]);
  dc->a.palette = hpal;
  return old;
}

WINAPI_EXPORT UINT WINAPI RealizePalette(HDC hdc) {
  // The framebuffer shows every colour: nothing needs mapping.
  return GetDc(hdc) ? 0 : UINT(-1);
}

// With out null, returns the total count. Otherwise copying stops at the end of the palette: from
// 20 entries, start 18 and n 5 copy 2. A start past the end copies none.
WINAPI_EXPORT UINT WINAPI GetPaletteEntries(HPALETTE h, UINT start, UINT n, PALETTEENTRY FAR* out) {
  PaletteObj* p = Pal(h);
  if (!p) return 0;
  if (!out) return UINT(p->entries.size());
  UINT copied = 0;
  for (UINT i = start; i < p->entries.size() && copied < n; ++i) out[copied++] = p->entries[i];
  return copied;
}

// Uses the same squared distance as Nearest, but returns the position; the lowest index wins a
// tie. A bad or empty palette gives UINT(-1), which must not be used as an index.
WINAPI_EXPORT UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF c) {
  PaletteObj* p = Pal(h);
  if (!p || p->entries.empty()) return UINT(-1);
  UINT best = 0;
  long bestD = -1;
  for (UINT i = 0; i < p->entries.size(); ++i) {
    long dr = long(GetRValue(c)) - p->entries[i].peRed;
    long dg = long(GetGValue(c)) - p->entries[i].peGreen;
    long db = long(GetBValue(c)) - p->entries[i].peBlue;
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

}  // extern "C"
