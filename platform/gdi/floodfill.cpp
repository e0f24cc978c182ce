// FloodFill and ExtFloodFill: the current brush over the area reached from a
// point, bounded by a colour or made of one.
#include <vector>

#include "gdi/gdi_internal.h"
#include "gdi/metarec.h"

using namespace platform::gdi;

namespace {

BOOL Fill(HDC hdc, int x, int y, COLORREF cr, UINT type) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return FALSE;
  WORD fn = type == FLOODFILLBORDER ? WORD(META_FLOODFILL) : WORD(META_EXTFLOODFILL);
  if (Recording(*dc)) {
    if (fn == META_FLOODFILL) return Rec(*dc, fn, {int(cr & 0xFFFF), int(cr >> 16), y, x});
    return Rec(*dc, fn, {int(type), int(cr & 0xFFFF), int(cr >> 16), y, x});
  }
  if (!dc->surf) return FALSE;
  Surface& s = *dc->surf;
  POINT p = dc->ToDevice(x, y);
  p.x += dc->origin.x;
  p.y += dc->origin.y;
  const Region& clip = dc->Clip();
  auto inside = [&](int px, int py) {
    return px >= 0 && py >= 0 && px < s.width && py < s.height && clip.Contains(px, py);
  };
  if (!inside(p.x, p.y)) return FALSE;
  const Pixel target = DeviceColour(*dc, cr) & 0xFFFFFF;
  // A pixel belongs to the area: not the border colour, or the surface colour.
  auto belongs = [&](int px, int py) {
    Pixel v = s.Row(py)[px] & 0xFFFFFF;
    return type == FLOODFILLBORDER ? v != target : v == target;
  };
  if (!belongs(p.x, p.y)) return FALSE;
  Pattern brush = Realize(*dc, dc->a.brush);
  if (brush.null) return TRUE;
  std::vector<uint8_t> seen(size_t(s.width) * size_t(s.height), 0);
  std::vector<Region::Span> spans;
  std::vector<POINT> stack{p};
  // Scan lines: each seed fills its run left and right, then seeds the rows above and below.
  while (!stack.empty()) {
    POINT q = stack.back();
    stack.pop_back();
    if (!inside(q.x, q.y) || seen[size_t(q.y) * size_t(s.width) + size_t(q.x)] || !belongs(q.x, q.y)) continue;
    int l = q.x, r = q.x;
    while (l - 1 >= 0 && inside(l - 1, q.y) && !seen[size_t(q.y) * size_t(s.width) + size_t(l - 1)] &&
           belongs(l - 1, q.y))
      --l;
    while (r + 1 < s.width && inside(r + 1, q.y) && !seen[size_t(q.y) * size_t(s.width) + size_t(r + 1)] &&
           belongs(r + 1, q.y))
      ++r;
    for (int i = l; i <= r; ++i) seen[size_t(q.y) * size_t(s.width) + size_t(i)] = 1;
    spans.push_back(Region::Span{q.y, l, r + 1});
    for (int dy : {-1, 1}) {
      int ny = q.y + dy;
      if (ny < 0 || ny >= s.height) continue;
      bool run = false;
      for (int i = l; i <= r; ++i) {
        bool ok = inside(i, ny) && !seen[size_t(ny) * size_t(s.width) + size_t(i)] && belongs(i, ny);
        if (ok && !run) stack.push_back(POINT{i, ny});
        run = ok;
      }
    }
  }
  // The area is found before any of it is painted, so the brush cannot stop the search.
  FillSpans(*dc, spans, brush, R2_COPYPEN);
  return TRUE;
}

}  // namespace

extern "C" {

WINAPI_EXPORT BOOL WINAPI FloodFill(HDC hdc, int x, int y, COLORREF cr) { return Fill(hdc, x, y, cr, FLOODFILLBORDER); }

WINAPI_EXPORT BOOL WINAPI ExtFloodFill(HDC hdc, int x, int y, COLORREF cr, UINT type) {
  if (type != FLOODFILLBORDER && type != FLOODFILLSURFACE) return FALSE;
  return Fill(hdc, x, y, cr, type);
}
}
