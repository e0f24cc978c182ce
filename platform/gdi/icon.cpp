// Icons and cursors: AND/XOR image pairs, the stock shapes drawn by us, and
// bitmaps, icons and cursors loaded from a module's resources.
#include <algorithm>
#include <climits>
#include <cstring>

#include "gdi/bitmap.h"
#include "gdi/icon.h"

namespace platform::gdi {
// Builds icon and cursor objects from three sources: shapes painted in code, image resources of a
// module, and bit arrays given by the caller. The finished object goes into the shared handle
// table through Insert, and DrawIconAt later combines its two images with a surface. Loading by
// name runs from LoadGroup, which chooses a directory entry, through ResourceBytes to
// IconFromImage, which splits the DIB. Stock objects are painted on first request and their
// handles kept in one static table, which DestroyIcon consults so that shared handles stay valid.
std::vector<Region::Span> ShapeSpans(RECT r, int ew, int eh, int ylo = INT_MIN, int yhi = INT_MAX);
std::vector<Region::Span> PolygonSpans(const std::vector<std::vector<POINT>>& polys, int mode, int ylo = INT_MIN,
                                       int yhi = INT_MAX);

namespace {

// Paints a stock shape: opaque pixels clear the AND mask and take a colour.
struct Painter {
  // Borrowed: the painter must not outlive the icon it draws into.
  IconObj& ic;
  // Spans are half-open, x0 up to but not including x1, and are clipped to the icon. A later call
  // overwrites an earlier one, so shapes must be painted from back to front.
  void Spans(const std::vector<Region::Span>& spans, COLORREF c) {
    for (auto& s : spans)
      for (int x = std::max(s.x0, 0); x < std::min(s.x1, ic.width); ++x) {
        if (s.y < 0 || s.y >= ic.height) continue;
        ic.andMask->Row(s.y)[x] = kBlack;
        ic.xorImage->Row(s.y)[x] = ToPixel(c);
      }
  }
  // Inverts the screen: AND keeps it, XOR white flips it.
  void Invert(const std::vector<Region::Span>& spans) {
    for (auto& s : spans)
      for (int x = std::max(s.x0, 0); x < std::min(s.x1, ic.width); ++x) {
        if (s.y < 0 || s.y >= ic.height) continue;
        ic.andMask->Row(s.y)[x] = kWhite;
        ic.xorImage->Row(s.y)[x] = kWhite;
      }
  }
  // Right and bottom are exclusive: Rect(14, 6, 18, 20) fills columns 14 to 17 and rows 6 to 19.
  void Rect(int l, int t, int r, int b, COLORREF c) {
    std::vector<Region::Span> s;
    for (int y = t; y < b; ++y) s.push_back({y, l, r});
    Spans(s, c);
  }
  void Poly(std::vector<POINT> pts, COLORREF c) { Spans(PolygonSpans({pts}, WINDING), c); }
  void Disc(int l, int t, int r, int b, COLORREF c) { Spans(ShapeSpans(RECT{l, t, r, b}, r - l, b - t), c); }
  // An outlined polygon: black edge one pixel wide around a filled inside.
  void Outlined(const std::vector<POINT>& pts, COLORREF fill) {
    Poly(pts, RGB(0, 0, 0));
    std::vector<POINT> in;
    POINT c{0, 0};
    // The mean of the vertices serves as the centre; pts must not be empty, because its size is
    // the divisor below. The casts to int keep that division signed.
    for (auto& p : pts) c.x += p.x, c.y += p.y;
    c.x /= int(pts.size());
    c.y /= int(pts.size());
    // Moves each vertex one pixel towards the centre on both axes, and leaves a coordinate equal
    // to the centre's alone. For the arrow cursor the centre is (42/7, 95/7) = (6, 13), so (0, 17)
    // becomes (1, 16) and (4, 13) becomes (5, 13).
    for (auto& p : pts)
      in.push_back(POINT{p.x + (p.x < c.x ? 1 : p.x > c.x ? -1 : 0), p.y + (p.y < c.y ? 1 : p.y > c.y ? -1 : 0)});
    Poly(in, fill);
  }
};

// Starts fully transparent: a white AND mask keeps the screen and a black XOR image changes
// nothing, so only painted pixels will show.
std::unique_ptr<IconObj> Blank(int w, int h, bool cursor) {
  auto ic = std::make_unique<IconObj>();
  ic->cursor = cursor;
  ic->width = w;
  ic->height = h;
  ic->andMask = Surface::Make(w, h, true, 1, kWhite);
  ic->xorImage = Surface::Make(w, h, false, 24, kBlack);
  return ic;
}

// Each '#' becomes a 2 x 2 block, and a row ends at its terminating zero. Six rows of five
// characters placed at (11, 6) occupy x 11 to 20 and y 6 to 17.
void Glyph(Painter& p, const char* rows[], int n, int ox, int oy, COLORREF c) {
  for (int y = 0; y < n; ++y)
    for (int x = 0; rows[y][x]; ++x)
      if (rows[y][x] == '#') p.Rect(ox + x * 2, oy + y * 2, ox + x * 2 + 2, oy + y * 2 + 2, c);
}

std::unique_ptr<IconObj> StockIcon(int id) {
  auto ic = Blank(32, 32, false);
  Painter p{*ic};
  switch (id) {
    case 32513: {  // hand: a red stop sign
      // The slightly smaller disc painted over the black one leaves a black rim; the balloon and
      // the other round icons use the same trick.
      p.Disc(1, 1, 31, 31, RGB(0, 0, 0));
      p.Disc(2, 2, 30, 30, RGB(255, 0, 0));
      p.Poly({{9, 11}, {11, 9}, {23, 21}, {21, 23}}, RGB(255, 255, 255));
      p.Poly({{21, 9}, {23, 11}, {11, 23}, {9, 21}}, RGB(255, 255, 255));
      break;
    }
    case 32514: {  // question: a speech balloon with "?"
      p.Disc(1, 1, 31, 25, RGB(0, 0, 0));
      p.Disc(2, 2, 30, 24, RGB(255, 255, 255));
      p.Poly({{8, 20}, {14, 22}, {6, 30}}, RGB(0, 0, 0));
      static const char* q[] = {".###.", "#...#", "...#.", "..#..", ".....", "..#.."};
      Glyph(p, q, 6, 11, 6, RGB(0, 0, 128));
      break;
    }
    case 32515: {  // exclamation: "!" in a yellow circle
      p.Disc(1, 1, 31, 31, RGB(0, 0, 0));
      p.Disc(2, 2, 30, 30, RGB(255, 255, 0));
      p.Rect(14, 6, 18, 20, RGB(0, 0, 0));
      p.Rect(14, 22, 18, 26, RGB(0, 0, 0));
      break;
    }
    case 32516: {  // asterisk: "i" in a blue balloon
      p.Disc(1, 1, 31, 31, RGB(0, 0, 0));
      p.Disc(2, 2, 30, 30, RGB(255, 255, 255));
      p.Disc(13, 5, 19, 11, RGB(0, 0, 255));
      p.Rect(14, 13, 18, 26, RGB(0, 0, 255));
      p.Rect(12, 24, 20, 26, RGB(0, 0, 255));
      break;
    }
    // LoadIcon lets through only 32512 to 32516, so from there this branch serves 32512.
    default: {  // application: a window with a title bar
      p.Rect(2, 4, 30, 28, RGB(0, 0, 0));
      p.Rect(3, 5, 29, 27, RGB(255, 255, 255));
      // Painted last, so it covers rows 5 to 8 of the white client area.
      p.Rect(3, 5, 29, 9, RGB(0, 0, 128));
      break;
    }
  }
  return ic;
}

// Dark lines get a white surround and white shapes a black edge, so that a cursor shows on light
// and dark backgrounds. Each branch also sets the hotspot, in pixels from the top-left corner.
std::unique_ptr<IconObj> StockCursor(int id) {
  auto ic = Blank(32, 32, true);
  Painter p{*ic};
  auto vline = [&](int x, int y0, int y1) { p.Rect(x, y0, x + 1, y1, RGB(0, 0, 0)); };
  auto hline = [&](int y, int x0, int x1) { p.Rect(x0, y, x1, y + 1, RGB(0, 0, 0)); };
  switch (id) {
    case 32513:  // I-beam
      p.Rect(10, 2, 21, 5, RGB(255, 255, 255));
      p.Rect(10, 25, 21, 28, RGB(255, 255, 255));
      // White goes down first, three pixels wide (columns 14 to 16); the black line at column 15
      // then keeps a white pixel on either side.
      p.Rect(14, 2, 17, 28, RGB(255, 255, 255));
      hline(3, 11, 15), hline(3, 16, 20), hline(26, 11, 15), hline(26, 16, 20), vline(15, 3, 27);
      ic->hotspot = POINT{15, 15};
      break;
    case 32514:  // hourglass
      p.Outlined({{8, 2}, {24, 2}, {24, 5}, {17, 15}, {24, 26}, {24, 29}, {8, 29}, {8, 26}, {15, 15}, {8, 5}},
                 RGB(255, 255, 255));
      p.Poly({{11, 24}, {21, 24}, {21, 27}, {11, 27}}, RGB(0, 0, 0));
      ic->hotspot = POINT{16, 15};
      break;
    case 32515:  // cross
      p.Rect(14, 0, 17, 31, RGB(255, 255, 255));
      p.Rect(0, 14, 31, 17, RGB(255, 255, 255));
      vline(15, 1, 30), hline(15, 1, 30);
      ic->hotspot = POINT{15, 15};
      break;
    case 32516:  // up arrow
      p.Outlined({{15, 1}, {25, 11}, {19, 11}, {19, 30}, {12, 30}, {12, 11}, {6, 11}}, RGB(255, 255, 255));
      ic->hotspot = POINT{15, 1};
      break;
    // Both ids share this picture but have separate slots in CursorSlot, so they yield two
    // different handles.
    case 32640:  // four-headed size arrow
    case 32641:
      p.Outlined({{15, 1},  {21, 7},  {17, 7},  {17, 14}, {24, 14}, {24, 10}, {30, 16}, {24, 22},
                  {24, 18}, {17, 18}, {17, 25}, {21, 25}, {15, 31}, {9, 25},  {13, 25}, {13, 18},
                  {6, 18},  {6, 22},  {0, 16},  {6, 10},  {6, 14},  {13, 14}, {13, 7},  {9, 7}},
                 RGB(255, 255, 255));
      ic->hotspot = POINT{15, 16};
      break;
    case 32642:  // diagonal north-west to south-east
      p.Outlined({{3, 3}, {13, 3}, {10, 6}, {25, 21}, {28, 18}, {28, 28}, {18, 28}, {21, 25}, {6, 10}, {3, 13}},
                 RGB(255, 255, 255));
      ic->hotspot = POINT{15, 15};
      break;
    case 32643:  // diagonal north-east to south-west
      p.Outlined({{28, 3}, {28, 13}, {25, 10}, {10, 25}, {13, 28}, {3, 28}, {3, 18}, {6, 21}, {21, 6}, {18, 3}},
                 RGB(255, 255, 255));
      ic->hotspot = POINT{15, 15};
      break;
    case 32644:  // west-east
      p.Outlined({{1, 16}, {8, 9}, {8, 13}, {23, 13}, {23, 9}, {30, 16}, {23, 23}, {23, 19}, {8, 19}, {8, 23}},
                 RGB(255, 255, 255));
      ic->hotspot = POINT{15, 16};
      break;
    case 32645:  // north-south
      p.Outlined({{16, 1}, {23, 8}, {19, 8}, {19, 23}, {23, 23}, {16, 30}, {9, 23}, {13, 23}, {13, 8}, {9, 8}},
                 RGB(255, 255, 255));
      ic->hotspot = POINT{16, 15};
      break;
    default:  // arrow
      p.Outlined({{0, 0}, {0, 17}, {4, 13}, {8, 21}, {11, 20}, {7, 12}, {12, 12}}, RGB(255, 255, 255));
      ic->hotspot = POINT{0, 0};
      break;
  }
  return ic;
}

// Handles of the stock objects made so far, zero where none has been asked for. Icons are indexed
// by id - 32512, cursors by CursorSlot.
struct StockTable {
  HICON icons[5] = {};
  HCURSOR cursors[11] = {};
};

StockTable& Stock() {
  static StockTable t;
  return t;
}

// The position in ids is the index into StockTable::cursors, so both arrays must keep the same
// length. A search is used because the ids have a gap: 32516 gives 4 and 32640 gives 5. An unknown
// id gives -1.
int CursorSlot(int id) {
  static const int ids[11] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642, 32643, 32644, 32645};
  for (int i = 0; i < 11; ++i)
    if (ids[i] == id) return i;
  return -1;
}

// Cursors are stored under the same kind as icons, so functions built on this accept either
// handle.
IconObj* Icon(HICON h) { return Get<IconObj>(h, Kind::Icon); }

}  // namespace

void DrawIconAt(DcObj& dc, int x, int y, const IconObj& icon) {
  if (!dc.surf) return;
  Surface& D = *dc.surf;
  const Region& clip = dc.Clip();
  RECT box{x, y, x + icon.width, y + icon.height};
  for (const RECT& c : clip.rects) {
    // Stopping here, instead of moving on to the next rectangle, relies on the clip rectangles
    // being sorted by top edge.
    if (c.top >= box.bottom) break;
    RECT q{std::max(c.left, box.left), std::max(c.top, box.top), std::min(c.right, box.right),
           std::min(c.bottom, box.bottom)};
    if (q.right <= q.left || q.bottom <= q.top) continue;
    for (int yy = q.top; yy < q.bottom; ++yy) {
      // The intersection lies inside the icon's box, so yy - y and xx - x stay within the two
      // images.
      const Pixel* am = icon.andMask->Row(yy - y);
      const Pixel* xm = icon.xorImage->Row(yy - y);
      Pixel* row = D.Row(yy);
      for (int xx = q.left; xx < q.right; ++xx) {
        Pixel a = am[xx - x], v = xm[xx - x];
        // On a monochrome surface the XOR colour is first reduced to black or white, so that only
        // those two values are combined.
        if (D.mono) v = MonoOf(ToColorRef(v));
        // AND first, then XOR. A black mask pixel replaces the screen with the image colour; white
        // mask with black image leaves it; white with white inverts it, turning 0x0000FF into
        // 0xFFFF00. The top byte is masked off and set again, because the two operations would
        // disturb the alpha.
        row[xx] = (((row[xx] & a) ^ v) & 0x00FFFFFF) | kAlpha;
      }
    }
  }
}

const IconObj* IconOf(HICON h) { return Icon(h); }

}  // namespace platform::gdi

using namespace platform::gdi;

// Resources from the module loader, when it is linked in.
extern "C" HRSRC WINAPI FindResource(HINSTANCE, LPCSTR, LPCSTR) __attribute__((weak));
extern "C" HGLOBAL WINAPI LoadResource(HINSTANCE, HRSRC) __attribute__((weak));
extern "C" void FAR* WINAPI LockResource(HGLOBAL) __attribute__((weak));
extern "C" DWORD WINAPI SizeofResource(HINSTANCE, HRSRC) __attribute__((weak));
extern "C" BOOL WINAPI FreeResource(HGLOBAL) __attribute__((weak));

namespace {

// The bytes of a resource, copied, or empty when there is none.
std::vector<uint8_t> ResourceBytes(HINSTANCE hinst, LPCSTR name, LPCSTR type) {
  std::vector<uint8_t> out;
  // A weak function that was not linked has a null address, so it must be tested before the call.
  // FreeResource is optional and tested separately below.
  if (!FindResource || !LoadResource || !LockResource || !SizeofResource) return out;
  HRSRC r = FindResource(hinst, name, type);
  if (!r) return out;
  HGLOBAL g = LoadResource(hinst, r);
  if (!g) return out;
  const auto* p = static_cast<const uint8_t*>(LockResource(g));
  DWORD n = SizeofResource(hinst, r);
  // The copy has to be made before the resource is released; the caller then owns plain bytes and
  // has nothing to free. A missing resource and one of size zero look the same to it.
  if (p && n) out.assign(p, p + n);
  if (FreeResource) FreeResource(g);
  return out;
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// An icon or cursor image resource: a DIB of twice the height, XOR image over AND mask.
HICON IconFromImage(const std::vector<uint8_t>& img, bool cursor, POINT hotspot) {
  Dib d;
  // At least two rows are needed, one for each half.
  if (!ParseDib(img.data(), img.size(), DIB_RGB_COLORS, nullptr, d) || d.height < 2) return 0;
  int h = d.height / 2;
  // The whole double-height image is decoded at the colour depth, so only the XOR half of pixels
  // is meaningful; the mask is read again below as one bit per pixel.
  auto pixels = DecodeDib(d, img.data() + d.headerBytes, img.size() - d.headerBytes, 0, d.height);
  auto ic = std::make_unique<IconObj>();
  ic->cursor = cursor;
  ic->width = d.width;
  ic->height = h;
  ic->hotspot = hotspot;
  ic->andMask = Surface::Make(d.width, h, true, 1, kWhite);
  ic->xorImage = Surface::Make(d.width, h, false, 24, kBlack);
  if (!ic->andMask || !ic->xorImage) return 0;
  // The AND mask follows the XOR image: rows h..2h-1 of the bottom-up DIB are the top half.
  Dib m = d;
  m.bits = 1;
  m.colours = {kBlack, kWhite};
  // DIB rows are padded to 32 bits: a width of 32 takes 4 bytes, a width of 33 takes 8.
  m.rowBytes = ((d.width + 31) / 32) * 4;
  size_t xorBytes = size_t(d.rowBytes) * size_t(h);
  size_t avail = img.size() - d.headerBytes;
  for (int y = 0; y < h; ++y) {
    // In a bottom-up DIB the XOR half is stored first and so decodes to the lower rows: with h =
    // 32, icon row 0 comes from decoded row 32.
    std::copy_n(&pixels[size_t(y + (d.topDown ? 0 : h)) * size_t(d.width)], d.width, ic->xorImage->Row(y));
    // Mask rows are read from the bottom up. For a 32 x 32 image of 4 bits the XOR part is 16 * 32
    // = 512 bytes, so the top mask row starts 512 + 31 * 4 = 636 bytes after the header.
    size_t off = d.headerBytes + xorBytes + size_t(h - 1 - y) * size_t(m.rowBytes);
    // Mask rows beyond the end of a short resource are not read and keep the white fill.
    if (off + size_t(m.rowBytes) <= d.headerBytes + avail)
      UnpackRow(img.data() + off, 1, d.width, m.colours.data(), 2, ic->andMask->Row(y));
  }
  return Insert(std::move(ic));
}

// Picks from a group directory the entry nearest 32 x 32 and loads it.
HICON LoadGroup(HINSTANCE hinst, LPCSTR name, bool cursor) {
  auto dir = ResourceBytes(hinst, name, MAKEINTRESOURCE(cursor ? 12 : 14));
  // The directory starts with six bytes, the entry count in the last two; 14-byte entries follow.
  if (dir.size() < 6) return 0;
  int count = Le16(&dir[4]);
  int best = -1, bestScore = 1 << 30;
  // The count is checked against the real size: a 40-byte directory claiming five entries gives
  // only two, since 6 + 3 * 14 = 48 is too long.
  for (int i = 0; i < count && 6 + size_t(i + 1) * 14 <= dir.size(); ++i) {
    const uint8_t* e = &dir[6 + size_t(i) * 14];
    // Cursor entries hold a 16-bit width, icon entries a single byte in which 0 means 256.
    int w = cursor ? Le16(e) : (e[0] ? e[0] : 256);
    int score = std::abs(w - 32);
    // Only the width counts, and a tie keeps the earlier entry: widths 16, 32 and 48 score 16, 0
    // and 16, so the second wins.
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  if (best < 0) return 0;
  // The last two bytes of an entry name the resource that holds the image itself.
  WORD id = Le16(&dir[6 + size_t(best) * 14 + 12]);
  auto img = ResourceBytes(hinst, MAKEINTRESOURCE(id), MAKEINTRESOURCE(cursor ? 1 : 3));
  if (cursor) {
    if (img.size() < 4) return 0;
    // A cursor image begins with its hotspot, x then y. These four bytes must be removed so that
    // the DIB header comes first, as IconFromImage expects.
    POINT hs{Le16(&img[0]), Le16(&img[2])};
    img.erase(img.begin(), img.begin() + 4);
    return IconFromImage(img, true, hs);
  }
  (void)Le32;
  return IconFromImage(img, false, POINT{0, 0});
}

HICON MakeIcon(bool cursor, POINT hot, int w, int h, const void* andBits, const void* xorBits, int xorBitsPixel) {
  // No buffer lengths are passed, so the caller must supply h full rows in each array, at the row
  // sizes computed below.
  if (w <= 0 || h <= 0 || w > 256 || h > 256 || !andBits || !xorBits) return 0;
  auto ic = std::make_unique<IconObj>();
  ic->cursor = cursor;
  ic->width = w;
  ic->height = h;
  ic->hotspot = hot;
  ic->andMask = Surface::Make(w, h, true, 1, kWhite);
  ic->xorImage = Surface::Make(w, h, xorBitsPixel == 1, xorBitsPixel == 1 ? 1 : 24, kBlack);
  static const Pixel mono[2] = {kBlack, kWhite};
  // Rows here are padded to 16 bits, not to 32 as in a DIB, and run from the top down. A width of
  // 17 takes 4 bytes in the mask and, at 4 bits per pixel, (68 + 15) / 16 * 2 = 10 bytes in the
  // image.
  int andRow = ((w + 15) / 16) * 2;
  int xorRow = ((w * xorBitsPixel + 15) / 16) * 2;
  size_t ncol = 0;
  const Pixel* cols = DeviceColours(xorBitsPixel, ncol);
  for (int y = 0; y < h; ++y) {
    UnpackRow(static_cast<const uint8_t*>(andBits) + size_t(y) * size_t(andRow), 1, w, mono, 2, ic->andMask->Row(y));
    UnpackRow(static_cast<const uint8_t*>(xorBits) + size_t(y) * size_t(xorRow), xorBitsPixel, w, cols, ncol,
              ic->xorImage->Row(y));
  }
  return Insert(std::move(ic));
}

}  // namespace

extern "C" {

WINAPI_EXPORT HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR name) {
  EnsureInit();
  if (!name) return 0;
  if (!hinst) {
    // Without a module there is nowhere to look up a string name, so only numeric ids are
    // accepted.
    if (!IS_INTRESOURCE(name)) return 0;
    int id = int(uintptr_t(name));
    if (id < 32512 || id > 32516) return 0;
    HICON& slot = Stock().icons[id - 32512];
    // slot is a reference into the table, so the new handle is remembered. A cached handle that no
    // longer names an icon is replaced by a fresh one.
    if (!Icon(slot)) slot = Insert(StockIcon(id));
    return slot;
  }
  return LoadGroup(hinst, name, false);
}

WINAPI_EXPORT HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR name) {
  EnsureInit();
  if (!name) return 0;
  if (!hinst) {
    if (!IS_INTRESOURCE(name)) return 0;
    int slot = CursorSlot(int(uintptr_t(name)));
    if (slot < 0) return 0;
    HCURSOR& h = Stock().cursors[slot];
    if (!Icon(h)) h = Insert(StockCursor(int(uintptr_t(name))));
    return h;
  }
  return LoadGroup(hinst, name, true);
}

WINAPI_EXPORT HICON WINAPI CreateIcon(HINSTANCE, int w, int h, BYTE planes, BYTE bitsPixel, const void FAR* andBits,
                                      const void FAR* xorBits) {
  EnsureInit();
  int bpp = planes * bitsPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return 0;
  return MakeIcon(false, POINT{0, 0}, w, h, andBits, xorBits, bpp);
}

WINAPI_EXPORT HCURSOR WINAPI CreateCursor(HINSTANCE, int hx, int hy, int w, int h, const void FAR* andBits,
                                          const void FAR* xorBits) {
  EnsureInit();
  // Cursors made from bits are monochrome in both images, hence the fixed depth of 1.
  return MakeIcon(true, POINT{hx, hy}, w, h, andBits, xorBits, 1);
}

WINAPI_EXPORT BOOL WINAPI DestroyIcon(HICON h) {
  IconObj* ic = Icon(h);
  if (!ic) return FALSE;
  // Stock handles are shared by everyone who loaded them, so destroying one reports success but
  // leaves it in place.
  for (HICON s : Stock().icons)
    if (s == h) return TRUE;
  for (HCURSOR s : Stock().cursors)
    if (s == h) return TRUE;
  Objects().Erase(h);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI DestroyCursor(HCURSOR h) { return DestroyIcon(h); }

WINAPI_EXPORT HICON WINAPI CopyIcon(HINSTANCE, HICON h) {
  IconObj* ic = Icon(h);
  if (!ic) return 0;
  auto c = std::make_unique<IconObj>();
  c->cursor = ic->cursor;
  c->width = ic->width;
  c->height = ic->height;
  c->hotspot = ic->hotspot;
  c->andMask = std::make_shared<Surface>(*ic->andMask);
  // px must point into the copy's own store; otherwise it would still refer to the pixels of the
  // source icon, which may be destroyed first.
  c->andMask->px = c->andMask->store.data();
  c->xorImage = std::make_shared<Surface>(*ic->xorImage);
  c->xorImage->px = c->xorImage->store.data();
  return Insert(std::move(c));
}

WINAPI_EXPORT BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON h) {
  DcObj* dc = GetDc(hdc);
  IconObj* ic = Icon(h);
  if (!dc || !ic) return FALSE;
  // ToDevice turns logical coordinates into device ones; adding the DC's origin then gives the
  // surface point DrawIconAt needs.
  POINT p = dc->ToDevice(x, y);
  DrawIconAt(*dc, p.x + dc->origin.x, p.y + dc->origin.y, *ic);
  return TRUE;
}

WINAPI_EXPORT HBITMAP WINAPI LoadBitmap(HINSTANCE hinst, LPCSTR name) {
  EnsureInit();
  if (!name || !hinst) return 0;
  auto bytes = ResourceBytes(hinst, name, MAKEINTRESOURCE(2));
  // A bitmap resource may keep the 14-byte file header.
  size_t skip = (bytes.size() > 14 && bytes[0] == 'B' && bytes[1] == 'M') ? 14 : 0;
  Dib d;
  if (!ParseDib(bytes.data() + skip, bytes.size() - skip, DIB_RGB_COLORS, nullptr, d)) return 0;
  // The pixel data starts after the optional file header and the DIB header, so both are taken off
  // the pointer and off the remaining length.
  return NewBitmap(DibToSurface(d, bytes.data() + skip + d.headerBytes, bytes.size() - skip - d.headerBytes, true));
}

}  // extern "C"
