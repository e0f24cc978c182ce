// Device contexts: screen, memory and information contexts, their attributes,
// saved states, mapping modes and device capabilities.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core/config.h"
#include "core/screen.h"
#include "gdi/gdi_internal.h"
#include "print/printer.h"
#include "gdi/metarec.h"

namespace platform::gdi {

HBITMAP DefaultBitmap();

// Raw pointers that own nothing. The DcObj constructor adds itself and the destructor removes
// itself, so an entry lasts exactly as long as its object. The function-local static is built on
// first use, whichever context comes first.
std::vector<DcObj*>& LiveDcs() {
  static std::vector<DcObj*> v;
  return v;
}

DcObj::DcObj() : Object(Kind::Dc) { LiveDcs().push_back(this); }

DcObj::~DcObj() {
  auto& v = LiveDcs();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// The raw pointer is taken first because the move empties dc. It is touched again only when Insert
// gave a handle; the object then learns its own handle, which bitmap ownership is compared
// against.
HDC InsertDc(std::unique_ptr<DcObj> dc) {
  DcObj* raw = dc.get();
  HDC h = Insert(std::move(dc));
  if (h) raw->self = h;
  return h;
}

// Returns the region to draw in, in surface coordinates, rebuilt only while effDirty is set. The
// application's clip is kept relative to the context, so a copy is shifted by origin before it is
// intersected with vis. Code that changes vis, origin or a.clip has to mark the cache dirty, or
// drawing keeps using the old region.
const Region& DcObj::Clip() {
  if (!effDirty) return eff;
  effDirty = false;
  if (a.clip) {
    Region c = *a.clip;
    c.Offset(origin.x, origin.y);
    eff = Region::Combine(vis, c, RGN_AND);
  } else {
    eff = vis;
  }
  return eff;
}

// Subtracts the window origin, scales by viewport over window extent, then adds the viewport
// origin. With zero origins, window extents of 100 and viewport extents of 96 and -96, logical
// (200, 100) becomes (192, -96). The result is still relative to the context; origin is not added
// here. MM_TEXT skips the scaling.
POINT DcObj::ToDevice(int x, int y) const {
  if (a.mapMode == MM_TEXT) return POINT{x - a.wOrg.x + a.vOrg.x, y - a.wOrg.y + a.vOrg.y};
  return POINT{MulDivRound(x - a.wOrg.x, a.vExt.cx, a.wExt.cx) + a.vOrg.x,
               MulDivRound(y - a.wOrg.y, a.vExt.cy, a.wExt.cy) + a.vOrg.y};
}

// The inverse of ToDevice, with the extents swapped. Results are whole numbers, so when many
// logical units share one pixel a round trip need not give back the starting value.
POINT DcObj::ToLogical(int x, int y) const {
  if (a.mapMode == MM_TEXT) return POINT{x - a.vOrg.x + a.wOrg.x, y - a.vOrg.y + a.wOrg.y};
  return POINT{MulDivRound(x - a.vOrg.x, a.wExt.cx, a.vExt.cx) + a.wOrg.x,
               MulDivRound(y - a.vOrg.y, a.wExt.cy, a.vExt.cy) + a.wOrg.y};
}

// Adds origin to reach surface coordinates and sorts the corners, because a negative extent flips
// an axis and would otherwise put top below bottom.
RECT DcObj::ToSurfaceRect(int l, int t, int r, int b) const {
  POINT p = ToDevice(l, t), q = ToDevice(r, b);
  return RECT{std::min(p.x, q.x) + origin.x, std::min(p.y, q.y) + origin.y, std::max(p.x, q.x) + origin.x,
              std::max(p.y, q.y) + origin.y};
}

// Scales a length rather than a position, so the origins play no part and the sign is dropped. In
// MM_LOMETRIC at 96 pixels per inch, 127 units give 127 * 96 / 254 = 48 pixels.
int DcObj::ScaleX(int v) const {
  if (a.mapMode == MM_TEXT) return v;
  return std::abs(MulDivRound(v, a.vExt.cx, a.wExt.cx));
}

int DcObj::ScaleY(int v) const {
  if (a.mapMode == MM_TEXT) return v;
  return std::abs(MulDivRound(v, a.vExt.cy, a.wExt.cy));
}

// Rounds the configured depth up to the next one handled: 5 becomes 8, and anything above 16
// becomes 24. Zero and negative values become 1.
int ScreenBits() {
  int b = config::GetInt("screen", "bits", 8);
  if (b <= 1) return 1;
  if (b <= 4) return 4;
  if (b <= 8) return 8;
  if (b <= 16) return 16;
  return 24;
}

// The lower bound also keeps the value from being zero, which matters because Caps divides by it.
int LogPixels() {
  int l = config::GetInt("screen", "logpixels", 96);
  return std::clamp(l, 48, 600);
}

std::shared_ptr<Surface> FramebufferSurface();

// Opens the screen before asking for its surface. Callers here treat a null result as failure to
// create a context.
std::shared_ptr<Surface> ScreenSurface() {
  screen::Open();
  return FramebufferSurface();
}

namespace {

// Fills in just the stock objects; the other attributes keep the defaults of DcAttrs. The bitmap
// is left out because a memory context gets it through SetBitmap.
DcAttrs DefaultAttrs() {
  DcAttrs a;
  a.pen = GetStockObject(BLACK_PEN);
  a.brush = GetStockObject(WHITE_BRUSH);
  a.font = GetStockObject(SYSTEM_FONT);
  a.palette = GetStockObject(DEFAULT_PALETTE);
  return a;
}

// Makes the whole surface visible. Without a surface the region is empty, so nothing can be drawn.
void SetVisToSurface(DcObj& dc) {
  dc.vis = dc.surf ? Region::FromRect(RECT{0, 0, dc.surf->width, dc.surf->height}) : Region{};
  dc.ClipChanged();
}

// Moves the context's claim from the old bitmap to the new one. The old claim is cleared only if
// it still names this context. Stock bitmaps are never claimed, which lets the default bitmap sit
// in many memory contexts at once. The surface and visible region follow the bitmap; a handle that
// is not a bitmap leaves both empty.
void SetBitmap(DcObj& dc, HDC self, HBITMAP h) {
  if (auto* old = Get<BitmapObj>(dc.a.bitmap, Kind::Bitmap)) {
    if (old->selectedIn == self) old->selectedIn = 0;
  }
  dc.a.bitmap = h;
  auto* b = Get<BitmapObj>(h, Kind::Bitmap);
  if (b && !b->stock) b->selectedIn = self;
  dc.surf = b ? b->surf : nullptr;
  SetVisToSurface(dc);
}

// The context is inserted before its bitmap is selected, because SetBitmap needs the finished
// handle to record the claim.
HDC NewMemoryDc() {
  auto dc = std::make_unique<DcObj>();
  dc->type = DcType::Memory;
  dc->a = DefaultAttrs();
  DcObj* raw = dc.get();
  HDC h = InsertDc(std::move(dc));
  if (!h) return 0;
  SetBitmap(*raw, h, DefaultBitmap());
  return h;
}

// Printer contexts are answered by the print module. A screen context reports the size of its own
// surface; other contexts have no screen-sized surface, so they use the configured size.
int Caps(const DcObj* dc, int cap) {
  if (dc && dc->type == DcType::Printer) return print::Caps(dc->self, cap);
  int w = 640, h = 480;
  if (dc && dc->type == DcType::Screen && dc->surf) {
    w = dc->surf->width;
    h = dc->surf->height;
  } else {
    w = std::clamp(config::GetInt("screen", "width", 800), 1, 32767);
    h = std::clamp(config::GetInt("screen", "height", 600), 1, 32767);
    // Once the screen is open, its real size replaces the configured one.
    if (screen::Width() > 0) {
      w = screen::Width();
      h = screen::Height();
    }
  }
  int bits = ScreenBits();
  int lp = LogPixels();
  switch (cap) {
    case DRIVERVERSION:
      return 0x030A;
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZSIZE:
      // An inch is 25.4 mm, so both sides are multiplied by 10 to stay in integers: 960 pixels at
      // 96 per inch give 960 * 254 / 960 = 254 mm.
      return MulDivRound(w, 254, lp * 10);
    case VERTSIZE:
      return MulDivRound(h, 254, lp * 10);
    case HORZRES:
      return w;
    case VERTRES:
      return h;
    case BITSPIXEL:
      return bits;
    case PLANES:
      return 1;
    case NUMBRUSHES:
      return -1;
    case NUMPENS:
    case NUMCOLORS:
      if (bits == 1) return 2;
      if (bits == 4) return 16;
      // The same count that NUMRESERVED reports at this depth, not the 256 values a pixel can
      // hold.
      if (bits == 8) return 20;
      return -1;
    case NUMMARKERS:
      return 0;
    case NUMFONTS:
      return 0;
    case PDEVICESIZE:
      return 0;
    case CURVECAPS:
      return CC_CIRCLES | CC_PIE | CC_CHORD | CC_ELLIPSES | CC_WIDE | CC_STYLED | CC_INTERIORS | CC_ROUNDRECT;
    case LINECAPS:
      return LC_POLYLINE | LC_WIDE | LC_STYLED | LC_INTERIORS;
    case POLYGONALCAPS:
      return PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_SCANLINE | PC_WIDE | PC_INTERIORS;
    case TEXTCAPS:
      return TC_OP_CHARACTER | TC_CP_STROKE | TC_IA_ABLE | TC_UA_ABLE | TC_SO_ABLE | TC_RA_ABLE;
    case CLIPCAPS:
      return CP_RECTANGLE | CP_REGION;
    // RC_PALETTE is not set, in line with a SIZEPALETTE of 0.
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
             RC_STRETCHDIB | RC_OP_DX_OUTPUT;
    case ASPECTX:
      return 10;
    case ASPECTY:
      return 10;
    case ASPECTXY:
      // The diagonal of a 10 by 10 pixel: 10 times the square root of 2, cut to a whole number.
      return 14;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return lp;
    case SIZEPALETTE:
      return 0;
    case NUMRESERVED:
      return bits == 8 ? 20 : 0;
    case COLORRES:
      return 0;
    case CAPS1:
      return 0;  // no NEWTRANSPARENT
    default:
      return 0;
  }
}

// Changes only the viewport extents and keeps their signs, so a flipped axis stays flipped. With a
// window of 100 by 100 and a viewport of 200 by -100, the x scale is 2 and the y scale 1, so the
// viewport becomes 100 by -100. Has to run after each change of extents or mode; outside
// MM_ISOTROPIC it does nothing.
void AdjustIsotropic(DcObj& dc) {
  if (dc.a.mapMode != MM_ISOTROPIC) return;
  DcAttrs& a = dc.a;
  if (!a.wExt.cx || !a.wExt.cy || !a.vExt.cx || !a.vExt.cy) return;
  // Keep one logical unit the same size on both axes: shrink the larger viewport scale.
  double sx = std::abs(double(a.vExt.cx) / a.wExt.cx);
  double sy = std::abs(double(a.vExt.cy) / a.wExt.cy);
  if (sx > sy) {
    int v = MulDivRound(std::abs(a.wExt.cx), std::abs(a.vExt.cy), std::abs(a.wExt.cy));
    a.vExt.cx = a.vExt.cx < 0 ? -v : v;
  } else if (sy > sx) {
    int v = MulDivRound(std::abs(a.wExt.cy), std::abs(a.vExt.cx), std::abs(a.wExt.cx));
    a.vExt.cy = a.vExt.cy < 0 ? -v : v;
  }
}

// Packs x into the low word and y into the high word, each cut to 16 bits: (1, -1) gives
// 0xFFFF0001. Larger values lose their upper bits, so the packed results of the origin and extent
// calls are exact only within the 16-bit range.
DWORD Pack(POINT p) { return DWORD(MAKELONG(int16_t(p.x), int16_t(p.y))); }
DWORD Pack(SIZE s) { return DWORD(MAKELONG(int16_t(s.cx), int16_t(s.cy))); }

}  // namespace

// Returns the bitmap that was selected before, or 0 on refusal. Only memory contexts take bitmaps,
// and a bitmap can be in one context at a time; selecting it again into the same context is
// allowed.
HGDIOBJ SelectBitmapObj(DcObj& dc, HBITMAP h) {
  if (dc.type != DcType::Memory) return 0;
  auto* b = Get<BitmapObj>(h, Kind::Bitmap);
  if (!b) return 0;
  HDC self = dc.self;
  if (b->selectedIn && b->selectedIn != self) return 0;
  // A colour bitmap goes only into a context compatible with the screen; that is
  // every memory context here, so only its size matters.
  HBITMAP old = dc.a.bitmap;
  SetBitmap(dc, self, h);
  return old;
}

// Clears the claims this context has on its current bitmap and on those in its saved states. A
// claim left behind would name a dead context, and SelectBitmapObj would then refuse the bitmap
// everywhere else. Nothing is deleted here.
void ReleaseDcObjects(DcObj& dc) {
  HDC self = dc.self;
  if (auto* b = Get<BitmapObj>(dc.a.bitmap, Kind::Bitmap))
    if (b->selectedIn == self) b->selectedIn = 0;
  for (auto& s : dc.saved)
    if (auto* b = Get<BitmapObj>(s.bitmap, Kind::Bitmap))
      if (b->selectedIn == self) b->selectedIn = 0;
}

// The visible rectangles are in surface coordinates. They may overlap, as they are merged into one
// region, which is then cut to the surface so drawing cannot reach outside its pixels. An empty
// list gives a context in which nothing shows.
HDC NewScreenDc(POINT origin, const std::vector<RECT>& visible) {
  EnsureInit();
  auto surf = ScreenSurface();
  if (!surf) return 0;
  auto dc = std::make_unique<DcObj>();
  dc->type = DcType::Screen;
  dc->a = DefaultAttrs();
  dc->surf = surf;
  dc->origin = origin;
  Region v;
  RECT bounds{0, 0, surf->width, surf->height};
  for (auto& r : visible) v = Region::Combine(v, Region::FromRect(r), RGN_OR);
  dc->vis = v.Intersect(bounds);
  return InsertDc(std::move(dc));
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace platform::screen {

HDC CreateScreenDC(POINT origin, const std::vector<RECT>& visible) { return NewScreenDc(origin, visible); }

// Moves an existing screen context to a new place while its handle, attributes and saved states
// stay. The cached clip must be dropped even if vis is unchanged, since the application's clip is
// shifted by origin.
void SetScreenDCRegion(HDC hdc, POINT origin, const std::vector<RECT>& visible) {
  DcObj* dc = GetDc(hdc);
  if (!dc || dc->type != DcType::Screen) return;
  dc->origin = origin;
  Region v;
  for (auto& r : visible) v = Region::Combine(v, Region::FromRect(r), RGN_OR);
  dc->vis = v.Intersect(RECT{0, 0, dc->surf->width, dc->surf->height});
  dc->ClipChanged();
}

// The held objects are listed while the context still exists and reaped only after it is erased,
// when it no longer holds them. No bitmap claims need clearing, as screen contexts cannot have
// bitmaps selected.
void DeleteScreenDC(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  if (!dc || dc->type != DcType::Screen) return;
  auto held = HeldBy(*dc);
  Objects().Erase(hdc);
  ReapAll(held);
}

}  // namespace platform::screen

extern "C" {

// The source handle is only checked for validity. None of its attributes are copied, so each call
// yields a fresh memory context with default settings; a null handle is accepted too.
WINAPI_EXPORT HDC WINAPI CreateCompatibleDC(HDC hdc) {
  EnsureInit();
  if (hdc) {
    DcObj* src = GetDc(hdc);
    if (!src) return 0;
  }
  return NewMemoryDc();
}

// The driver name is compared without regard to case. DISPLAY gives a context over the whole
// screen with its origin at the top left; other names go to the print module.
WINAPI_EXPORT HDC WINAPI CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void FAR* init) {
  EnsureInit();
  if (!driver) return 0;
  if (strcasecmp(driver, "DISPLAY") == 0) {
    auto surf = ScreenSurface();
    if (!surf) return 0;
    return NewScreenDc(POINT{0, 0}, {RECT{0, 0, surf->width, surf->height}});
  }
  return platform::print::CreatePrinterDC(driver, device, port, static_cast<const DEVMODE*>(init), false);
}

// For DISPLAY the context gets no surface and the screen is not opened here, so size queries are
// answered from Caps's configured or open-screen values.
WINAPI_EXPORT HDC WINAPI CreateIC(LPCSTR driver, LPCSTR device, LPCSTR port, const void FAR* init) {
  EnsureInit();
  if (!driver) return 0;
  if (strcasecmp(driver, "DISPLAY") != 0)
    return platform::print::CreatePrinterDC(driver, device, port, static_cast<const DEVMODE*>(init), true);
  auto dc = std::make_unique<DcObj>();
  dc->type = DcType::Info;
  dc->a = DefaultAttrs();
  return InsertDc(std::move(dc));
}

// The order matters: the print module is told and the bitmap claims are cleared while the object
// is alive, the held objects are listed before the erase, and they are reaped after it.
WINAPI_EXPORT BOOL WINAPI DeleteDC(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (dc->type == DcType::Printer) platform::print::Forget(hdc);
  ReleaseDcObjects(*dc);
  auto held = HeldBy(*dc);
  Objects().Erase(hdc);
  ReapAll(held);
  return TRUE;
}

// Pushes a copy of all attributes and returns the new depth, counted from 1, which RestoreDC
// accepts as a positive level. 0 means failure.
WINAPI_EXPORT int WINAPI SaveDC(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  Rec(*dc, META_SAVEDC, {});
  dc->saved.push_back(dc->a);
  return int(dc->saved.size());
}

WINAPI_EXPORT BOOL WINAPI RestoreDC(HDC hdc, int n) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return FALSE;
  Rec(*dc, META_RESTOREDC, {n});
  int count = int(dc->saved.size());
  // Negative n counts back from the newest state. With three saved, -1 gives 3 + -1 + 1 = 3, the
  // newest, while 1 gives the oldest and discards the two above it. 0 matches no state and fails.
  int target = n < 0 ? count + n + 1 : n;
  if (target < 1 || target > count) return FALSE;
  // Taken before the attributes are overwritten, since the objects selected now could not be found
  // from the context afterwards.
  auto held = HeldBy(*dc);
  DcAttrs a = dc->saved[size_t(target - 1)];
  dc->saved.resize(size_t(target - 1));
  HBITMAP bm = a.bitmap;
  HBITMAP cur = dc->a.bitmap;
  dc->a = a;
  if (dc->type == DcType::Memory && bm != cur) {
    // Puts the current bitmap back for a moment so that SetBitmap sees it as the old one and
    // clears its claim. A saved bitmap that has since been deleted is replaced by the default one.
    dc->a.bitmap = cur;
    if (!Get<BitmapObj>(bm, Kind::Bitmap)) bm = DefaultBitmap();
    SetBitmap(*dc, hdc, bm);
  }
  // The clip came back with the attributes, so the cached region no longer matches.
  dc->ClipChanged();
  ReapAll(held);
  return TRUE;
}

WINAPI_EXPORT int WINAPI GetDeviceCaps(HDC hdc, int cap) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  return Caps(dc, cap);
}

WINAPI_EXPORT DWORD WINAPI GetDCOrg(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  return Pack(dc->origin);
}

// The colour is recorded as two 16-bit parameters, low word first: 0x00FF8040 becomes 0x8040 and
// 0x00FF.
WINAPI_EXPORT COLORREF WINAPI SetTextColor(HDC hdc, COLORREF c) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return CLR_INVALID;
  Rec(*dc, META_SETTEXTCOLOR, {int(c & 0xFFFF), int(c >> 16)});
  COLORREF old = dc->a.text;
  dc->a.text = c;
  return old;
}

// A bad handle gives 0, which is also black, so the result alone cannot show failure.
WINAPI_EXPORT COLORREF WINAPI GetTextColor(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? dc->a.text : 0;
}

WINAPI_EXPORT COLORREF WINAPI SetBkColor(HDC hdc, COLORREF c) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return CLR_INVALID;
  Rec(*dc, META_SETBKCOLOR, {int(c & 0xFFFF), int(c >> 16)});
  COLORREF old = dc->a.bk;
  dc->a.bk = c;
  return old;
}

WINAPI_EXPORT COLORREF WINAPI GetBkColor(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? dc->a.bk : 0;
}

// A rejected mode is neither recorded nor stored. Both valid modes are nonzero, so 0 can stand for
// failure.
WINAPI_EXPORT int WINAPI SetBkMode(HDC hdc, int mode) {
  DcObj* dc = GetDc(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  Rec(*dc, META_SETBKMODE, {mode});
  int old = dc->a.bkMode;
  dc->a.bkMode = mode;
  return old;
}

WINAPI_EXPORT int WINAPI GetBkMode(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? dc->a.bkMode : 0;
}

// The raster operations form one unbroken range from R2_BLACK to R2_WHITE, so a bounds check is
// enough.
WINAPI_EXPORT int WINAPI SetROP2(HDC hdc, int mode) {
  DcObj* dc = GetDc(hdc);
  if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
  Rec(*dc, META_SETROP2, {mode});
  int old = dc->a.rop2;
  dc->a.rop2 = mode;
  return old;
}

WINAPI_EXPORT int WINAPI GetROP2(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? dc->a.rop2 : 0;
}

WINAPI_EXPORT int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  DcObj* dc = GetDc(hdc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  Rec(*dc, META_SETPOLYFILLMODE, {mode});
  int old = dc->a.polyFill;
  dc->a.polyFill = mode;
  return old;
}

WINAPI_EXPORT int WINAPI GetPolyFillMode(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? dc->a.polyFill : 0;
}

WINAPI_EXPORT int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  DcObj* dc = GetDc(hdc);
  if (!dc || mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
  Rec(*dc, META_SETSTRETCHBLTMODE, {mode});
  int old = dc->a.stretchMode;
  dc->a.stretchMode = mode;
  return old;
}

WINAPI_EXPORT int WINAPI GetStretchBltMode(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? dc->a.stretchMode : 0;
}

// The value is recorded as given, but only the known alignment bits are stored, so GetTextAlign
// may return less than was set.
WINAPI_EXPORT UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  Rec(*dc, META_SETTEXTALIGN, {int(align)});
  UINT old = dc->a.align;
  dc->a.align = align & (TA_UPDATECP | TA_CENTER | TA_BASELINE);
  return old;
}

WINAPI_EXPORT UINT WINAPI GetTextAlign(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? dc->a.align : 0;
}

WINAPI_EXPORT int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
  DcObj* dc = GetDc(hdc);
  // Zero and small negative spacings are usable values, so failure needs a value far outside them.
  if (!dc) return 0x80000000;
  Rec(*dc, META_SETTEXTCHAREXTRA, {extra});
  int old = dc->a.charExtra;
  dc->a.charExtra = extra;
  return old;
}

WINAPI_EXPORT int WINAPI GetTextCharacterExtra(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? dc->a.charExtra : 0x80000000;
}

// A count of zero or less clears both fields, so no leftover extra is applied without breaks to
// spread it over.
WINAPI_EXPORT int WINAPI SetTextJustification(HDC hdc, int extra, int count) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  Rec(*dc, META_SETTEXTJUSTIFICATION, {count, extra});
  dc->a.breakExtra = count > 0 ? extra : 0;
  dc->a.breakCount = count > 0 ? count : 0;
  return 1;
}

// All bits set marks a bad handle, because 0 is a possible earlier value.
WINAPI_EXPORT DWORD WINAPI SetMapperFlags(HDC hdc, DWORD flags) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return DWORD(-1);
  DWORD old = dc->a.mapperFlags;
  dc->a.mapperFlags = flags;
  return old;
}

WINAPI_EXPORT int WINAPI SetMapMode(HDC hdc, int mode) {
  DcObj* dc = GetDc(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  Rec(*dc, META_SETMAPMODE, {mode});
  int old = dc->a.mapMode;
  int lp = LogPixels();
  // Maps perInch logical units to one inch of pixels. The negative y extent makes y grow upwards,
  // as the fixed-unit modes require.
  auto fixed = [&](int perInch) {
    dc->a.wExt = SIZE{perInch, perInch};
    dc->a.vExt = SIZE{lp, -lp};
  };
  switch (mode) {
    case MM_TEXT:
      // ToDevice ignores the extents in this mode, but a later switch to an isotropic or
      // anisotropic mode starts from them.
      dc->a.wExt = dc->a.vExt = SIZE{1, 1};
      break;
    case MM_LOMETRIC:
      fixed(254);
      break;
    case MM_HIMETRIC:
      fixed(2540);
      break;
    case MM_LOENGLISH:
      fixed(100);
      break;
    case MM_HIENGLISH:
      fixed(1000);
      break;
    case MM_TWIPS:
      fixed(1440);
      break;
    default:
      break;  // isotropic and anisotropic keep the current extents
  }
  dc->a.mapMode = mode;
  // The extents kept from the previous mode may scale the axes differently, so a switch to
  // MM_ISOTROPIC evens them out at once.
  AdjustIsotropic(*dc);
  return old;
}

WINAPI_EXPORT int WINAPI GetMapMode(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? dc->a.mapMode : 0;
}

// Parameters are recorded last argument first, as metafile records store them. The previous origin
// is returned packed, so an old origin of (0, 0) looks the same as failure.
WINAPI_EXPORT DWORD WINAPI SetWindowOrg(HDC hdc, int x, int y) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  Rec(*dc, META_SETWINDOWORG, {y, x});
  DWORD old = Pack(dc->a.wOrg);
  dc->a.wOrg = POINT{x, y};
  return old;
}

WINAPI_EXPORT DWORD WINAPI GetWindowOrg(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? Pack(dc->a.wOrg) : 0;
}

WINAPI_EXPORT DWORD WINAPI OffsetWindowOrg(HDC hdc, int dx, int dy) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  Rec(*dc, META_OFFSETWINDOWORG, {dy, dx});
  DWORD old = Pack(dc->a.wOrg);
  dc->a.wOrg.x += dx;
  dc->a.wOrg.y += dy;
  return old;
}

// The clip cache stays valid here: Clip works from the context's origin on the surface, not from
// the window and viewport mapping.
WINAPI_EXPORT DWORD WINAPI SetViewportOrg(HDC hdc, int x, int y) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  Rec(*dc, META_SETVIEWPORTORG, {y, x});
  DWORD old = Pack(dc->a.vOrg);
  dc->a.vOrg = POINT{x, y};
  return old;
}

WINAPI_EXPORT DWORD WINAPI GetViewportOrg(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? Pack(dc->a.vOrg) : 0;
}

WINAPI_EXPORT DWORD WINAPI OffsetViewportOrg(HDC hdc, int dx, int dy) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  Rec(*dc, META_OFFSETVIEWPORTORG, {dy, dx});
  DWORD old = Pack(dc->a.vOrg);
  dc->a.vOrg.x += dx;
  dc->a.vOrg.y += dy;
  return old;
}

// Extents can be changed only in the two modes that let the application choose them. In the others
// the call is recorded but returns the current extents unchanged. Zero is refused because the
// coordinate conversions divide by these values.
WINAPI_EXPORT DWORD WINAPI SetWindowExt(HDC hdc, int cx, int cy) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  Rec(*dc, META_SETWINDOWEXT, {cy, cx});
  DWORD old = Pack(dc->a.wExt);
  if (dc->a.mapMode != MM_ISOTROPIC && dc->a.mapMode != MM_ANISOTROPIC) return old;
  if (cx == 0 || cy == 0) return 0;
  dc->a.wExt = SIZE{cx, cy};
  AdjustIsotropic(*dc);
  return old;
}

WINAPI_EXPORT DWORD WINAPI GetWindowExt(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? Pack(dc->a.wExt) : 0;
}

// In MM_ISOTROPIC the stored extents may be smaller than requested: 200 by 100 over a window of
// 100 by 100 ends as 100 by 100.
WINAPI_EXPORT DWORD WINAPI SetViewportExt(HDC hdc, int cx, int cy) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  Rec(*dc, META_SETVIEWPORTEXT, {cy, cx});
  DWORD old = Pack(dc->a.vExt);
  if (dc->a.mapMode != MM_ISOTROPIC && dc->a.mapMode != MM_ANISOTROPIC) return old;
  if (cx == 0 || cy == 0) return 0;
  dc->a.vExt = SIZE{cx, cy};
  AdjustIsotropic(*dc);
  return old;
}

WINAPI_EXPORT DWORD WINAPI GetViewportExt(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  return dc ? Pack(dc->a.vExt) : 0;
}

WINAPI_EXPORT DWORD WINAPI ScaleWindowExt(HDC hdc, int xn, int xd, int yn, int yd) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !xd || !yd) return 0;
  DWORD old = Pack(dc->a.wExt);
  if (dc->a.mapMode != MM_ISOTROPIC && dc->a.mapMode != MM_ANISOTROPIC) return old;
  // Multiplying before dividing keeps the fraction: 100 * 3 / 2 is 150, whereas 3 / 2 alone would
  // be cut to 1. A result cut to zero, such as 1 * 1 / 2, is refused below and the old extents
  // stay.
  SIZE e{dc->a.wExt.cx * xn / xd, dc->a.wExt.cy * yn / yd};
  if (!e.cx || !e.cy) return 0;
  dc->a.wExt = e;
  AdjustIsotropic(*dc);
  return old;
}

// Works like ScaleWindowExt on the viewport side, where AdjustIsotropic may then shrink one of the
// scaled extents.
WINAPI_EXPORT DWORD WINAPI ScaleViewportExt(HDC hdc, int xn, int xd, int yn, int yd) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !xd || !yd) return 0;
  DWORD old = Pack(dc->a.vExt);
  if (dc->a.mapMode != MM_ISOTROPIC && dc->a.mapMode != MM_ANISOTROPIC) return old;
  SIZE e{dc->a.vExt.cx * xn / xd, dc->a.vExt.cy * yn / yd};
  if (!e.cx || !e.cy) return 0;
  dc->a.vExt = e;
  AdjustIsotropic(*dc);
  return old;
}

// Converts the points in place, relative to the context rather than the screen. A count of 0
// succeeds even with a null pointer; a negative count fails before anything is written.
WINAPI_EXPORT BOOL WINAPI LPtoDP(HDC hdc, POINT FAR* pts, int n) {
  DcObj* dc = GetDc(hdc);
  if (!dc || (!pts && n > 0) || n < 0) return FALSE;
  for (int i = 0; i < n; ++i) pts[i] = dc->ToDevice(pts[i].x, pts[i].y);
  return TRUE;
}

// Uses the mapping in force at the time of the call, so points converted under another mode or
// origin do not come back to their old values.
WINAPI_EXPORT BOOL WINAPI DPtoLP(HDC hdc, POINT FAR* pts, int n) {
  DcObj* dc = GetDc(hdc);
  if (!dc || (!pts && n > 0) || n < 0) return FALSE;
  for (int i = 0; i < n; ++i) pts[i] = dc->ToLogical(pts[i].x, pts[i].y);
  return TRUE;
}

}  // extern "C"
