// Regions as banded rectangles, and the region and clipping calls.
#include <algorithm>
#include <climits>
#include <cmath>

#include "gdi/gdi_internal.h"
#include "gdi/metarec.h"

namespace platform::gdi {
namespace {

// Half open: x1 is the first column outside. The lists are kept in ascending order without
// overlaps, which the merging loops rely on.
struct Interval {
  int x0, x1;
};

// The x intervals of a banded region over the band that starts at row y.
void IntervalsAt(const std::vector<RECT>& rects, size_t& cursor, int y, std::vector<Interval>& out) {
  // The cursor keeps its place between calls, so y must not go down from one call to the next over
  // the same region. Bands that end at or above y are passed for good, which spares a search from
  // the start.
  out.clear();
  while (cursor < rects.size() && rects[cursor].bottom <= y) ++cursor;
  for (size_t i = cursor; i < rects.size() && rects[i].top <= y; ++i)
    if (rects[i].bottom > y) out.push_back({rects[i].left, rects[i].right});
}

bool In(int op, bool a, bool b) {
  switch (op) {
    case RGN_AND:
      return a && b;
    case RGN_OR:
      return a || b;
    case RGN_XOR:
      return a != b;
    case RGN_DIFF:
      return a && !b;
    default:
      return a;
  }
}

// Cuts the row at the end points of both lists. Between neighbouring cuts membership in a and b
// cannot change, so testing the left cut settles the whole piece. For a = [0,10), b = [5,15) and
// RGN_XOR the cuts are 0, 5, 10, 15 and out becomes [0,5), [10,15).
void CombineIntervals(const std::vector<Interval>& a, const std::vector<Interval>& b, int op,
                      std::vector<Interval>& out) {
  out.clear();
  std::vector<int> xs;
  xs.reserve((a.size() + b.size()) * 2);
  for (auto& i : a) xs.insert(xs.end(), {i.x0, i.x1});
  for (auto& i : b) xs.insert(xs.end(), {i.x0, i.x1});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    int x = xs[k];
    while (ia < a.size() && a[ia].x1 <= x) ++ia;
    while (ib < b.size() && b[ib].x1 <= x) ++ib;
    bool inA = ia < a.size() && a[ia].x0 <= x;
    bool inB = ib < b.size() && b[ib].x0 <= x;
    if (In(op, inA, inB)) {
      // Pieces that touch are joined, so RGN_OR on [0,10) and [5,15) gives [0,15) and not three
      // pieces. AddBand and operator== compare rectangles one by one and need this single form.
      if (!out.empty() && out.back().x1 == x)
        out.back().x1 = xs[k + 1];
      else
        out.push_back({x, xs[k + 1]});
    }
  }
}

// Appends a band, merging it with the band above when they line up.
void AddBand(std::vector<RECT>& rects, size_t& lastBand, int y0, int y1, const std::vector<Interval>& iv) {
  // An empty band leaves a gap: the next band's y0 then lies below the last bottom, so the two are
  // not merged.
  if (iv.empty()) return;
  // lastBand is the index of the last band's first rectangle, so size - lastBand is that band's
  // count. Callers start it at size_t(-1), which fails the first test while there is no band yet.
  if (lastBand < rects.size() && rects[lastBand].bottom == y0 && rects.size() - lastBand == iv.size()) {
    bool same = true;
    for (size_t i = 0; i < iv.size(); ++i)
      if (rects[lastBand + i].left != iv[i].x0 || rects[lastBand + i].right != iv[i].x1) same = false;
    if (same) {
      for (size_t i = lastBand; i < rects.size(); ++i) rects[i].bottom = y1;
      return;
    }
  }
  lastBand = rects.size();
  for (auto& i : iv) rects.push_back({i.x0, y0, i.x1, y1});
}

}  // namespace

Region Region::FromRect(const RECT& r) {
  Region g;
  // An inverted rectangle gives an empty region, so callers whose corners may come in either order
  // use Norm first.
  if (r.right > r.left && r.bottom > r.top) g.rects.push_back(r);
  return g;
}

Region Region::FromSpans(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  Region g;
  size_t lastBand = size_t(-1);
  std::vector<Interval> iv;
  for (size_t i = 0; i < spans.size();) {
    int y = spans[i].y;
    iv.clear();
    for (; i < spans.size() && spans[i].y == y; ++i) {
      if (spans[i].x1 <= spans[i].x0) continue;
      // Touching or overlapping spans become one: [0,5), [5,9), [12,14) leave [0,9), [12,14). The
      // max matters when a span lies inside the one before it.
      if (!iv.empty() && spans[i].x0 <= iv.back().x1)
        iv.back().x1 = std::max(iv.back().x1, spans[i].x1);
      else
        iv.push_back({spans[i].x0, spans[i].x1});
    }
    AddBand(g.rects, lastBand, y, y + 1, iv);
  }
  return g;
}

RECT Region::Box() const {
  if (rects.empty()) return RECT{0, 0, 0, 0};
  // Bands run downwards, so the first rectangle already has the top edge and the loop leaves it
  // alone.
  RECT b = rects.front();
  for (auto& r : rects) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

int Region::Kind() const {
  if (rects.empty()) return NULLREGION;
  return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::Offset(int dx, int dy) {
  // Moving the rectangles by the same amount keeps the bands and their order, so nothing has to be
  // rebuilt.
  for (auto& r : rects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

bool Region::Contains(int x, int y) const {
  for (auto& r : rects) {
    // Tops do not decrease along the list, so no later rectangle can hold the point.
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

bool Region::Intersects(const RECT& q) const {
  for (auto& r : rects) {
    if (r.top >= q.bottom) break;
    if (r.bottom > q.top && r.left < q.right && r.right > q.left) return true;
  }
  return false;
}

bool Region::operator==(const Region& o) const {
  // This compares lists, not areas. It works because equal shapes are banded and merged in the
  // same way, so code that fills rects directly has to keep that form.
  if (rects.size() != o.rects.size()) return false;
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECT &a = rects[i], &b = o.rects[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

// Two bands, [0,10) above [0,20), cut at x = 10 become equal neighbours. The OR with an empty
// region sends them through AddBand again, which makes one band of them.
Region Region::Intersect(const RECT& q) const {
  Region g;
  for (auto& r : rects) {
    RECT c{std::max(r.left, q.left), std::max(r.top, q.top), std::min(r.right, q.right), std::min(r.bottom, q.bottom)};
    if (c.left < c.right && c.top < c.bottom) g.rects.push_back(c);
  }
  // Clipping a banded region to a rectangle may leave equal neighbouring bands.
  if (g.rects.size() > 1) return Combine(g, Region{}, RGN_OR);
  return g;
}

Region Region::Combine(const Region& a, const Region& b, int op) {
  if (op == RGN_COPY) return a;
  // The plane is cut at the top and bottom edges of both regions. Between two cuts the x intervals
  // of both are constant, so one CombineIntervals call settles the band. The result is built in g,
  // so CombineRgn may name a source as its destination.
  std::vector<int> ys;
  ys.reserve((a.rects.size() + b.rects.size()) * 2);
  for (auto& r : a.rects) ys.insert(ys.end(), {r.top, r.bottom});
  for (auto& r : b.rects) ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region g;
  size_t ca = 0, cb = 0, lastBand = size_t(-1);
  std::vector<Interval> ia, ib, out;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    IntervalsAt(a.rects, ca, ys[k], ia);
    IntervalsAt(b.rects, cb, ys[k], ib);
    CombineIntervals(ia, ib, op, out);
    AddBand(g.rects, lastBand, ys[k], ys[k + 1], out);
  }
  return g;
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

RegionObj* Rgn(HRGN h) { return Get<RegionObj>(h, Kind::Region); }

HRGN NewRegion(Region g) {
  auto o = std::make_unique<RegionObj>();
  o->rgn = std::move(g);
  return Insert(std::move(o));
}

RECT Norm(int l, int t, int r, int b) { return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }

// Spans of a rectangle with elliptic corners; also gives ellipses (full-size corners).
std::vector<Region::Span> RoundSpans(RECT r, int ew, int eh, int ylo = INT_MIN, int yhi = INT_MAX) {
  std::vector<Region::Span> spans;
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return spans;
  // Corner sizes may be negative and are cut down to the rectangle, so sizes equal to its width
  // and height give a full ellipse.
  ew = std::min(std::abs(ew), w);
  eh = std::min(std::abs(eh), h);
  double a = ew / 2.0, b = eh / 2.0;
  for (int y = std::max(r.top, ylo); y < std::min(r.bottom, yhi); ++y) {
    double cy = y + 0.5;
    // dy is how far the row centre lies inside the upper or lower curve, and stays 0 on the
    // straight part. The ellipse equation turns it into the columns lost on either side. In a 10 x
    // 10 circle row 0 has dy = 4.5, t = 0.19 and inset = 2.82, rounded to 3, so the span is [3,7).
    double inset = 0;
    double dy = 0;
    if (b > 0 && cy < r.top + b)
      dy = r.top + b - cy;
    else if (b > 0 && cy > r.bottom - b)
      dy = cy - (r.bottom - b);
    if (dy > 0 && a > 0) {
      double t = 1.0 - (dy * dy) / (b * b);
      inset = a - (t > 0 ? a * std::sqrt(t) : 0);
    }
    int x0 = r.left + int(inset + 0.5), x1 = r.right - int(inset + 0.5);
    if (x1 > x0) spans.push_back({y, x0, x1});
  }
  return spans;
}

}  // namespace

namespace platform::gdi {
std::vector<Region::Span> ShapeSpans(RECT r, int ew, int eh, int ylo, int yhi) {
  return RoundSpans(r, ew, eh, ylo, yhi);
}

// Scan conversion of polygons, sampling pixel centres.
std::vector<Region::Span> PolygonSpans(const std::vector<std::vector<POINT>>& polys, int mode, int ylo, int yhi) {
  // Edges are stored pointing down, y0 < y1; dir keeps the direction they were drawn in for the
  // winding count.
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  int ymin = INT32_MAX, ymax = INT32_MIN;
  for (auto& poly : polys) {
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      // The modulo joins the last point to the first, so a figure need not be closed. Horizontal
      // edges are left out, as a line through pixel centres cannot cross them.
      POINT p = poly[i], q = poly[(i + 1) % n];
      if (p.y == q.y) continue;
      int dir = q.y > p.y ? 1 : -1;
      if (dir < 0) std::swap(p, q);
      edges.push_back({double(p.x), double(p.y), double(q.x), double(q.y), dir});
      ymin = std::min(ymin, int(p.y));
      ymax = std::max(ymax, int(q.y));
    }
  }
  std::vector<Region::Span> spans;
  if (edges.empty()) return spans;
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> xs;
  // Vertices are whole numbers and row centres lie at .5, so a scan line does not run through a
  // vertex. The range ylo to yhi spares rows the caller does not need.
  for (int y = std::max(ymin, ylo); y < std::min(ymax, yhi); ++y) {
    double cy = y + 0.5;
    xs.clear();
    for (auto& e : edges)
      if (cy >= e.y0 && cy < e.y1) xs.push_back({e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    std::sort(xs.begin(), xs.end(), [](const Cross& a, const Cross& b) { return a.x < b.x; });
    int wind = 0;
    // Judges the gap between crossing i and the next. For two nested squares drawn in the same
    // direction wind runs 1, 2, 1, so WINDING fills all three gaps; in the other mode gap 1 is odd
    // and the inner square stays open.
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].dir;
      bool inside = mode == WINDING ? wind != 0 : (i % 2) == 0;
      if (!inside) continue;
      // Takes pixels whose centre is at or right of the crossing: 2.5 gives 2 and 2.6 gives 3. The
      // right end follows the same rule and is exclusive, so shapes that share an edge do not
      // overlap.
      int x0 = int(std::ceil(xs[i].x - 0.5)), x1 = int(std::ceil(xs[i + 1].x - 0.5));
      if (x1 > x0) spans.push_back({y, x0, x1});
    }
  }
  return spans;
}
}  // namespace platform::gdi

extern "C" {

WINAPI_EXPORT HRGN WINAPI CreateRectRgn(int l, int t, int r, int b) {
  EnsureInit();
  return NewRegion(Region::FromRect(Norm(l, t, r, b)));
}

WINAPI_EXPORT HRGN WINAPI CreateRectRgnIndirect(const RECT FAR* lprc) {
  if (!lprc) return 0;
  return CreateRectRgn(lprc->left, lprc->top, lprc->right, lprc->bottom);
}

WINAPI_EXPORT HRGN WINAPI CreateEllipticRgn(int l, int t, int r, int b) {
  EnsureInit();
  RECT q = Norm(l, t, r, b);
  return NewRegion(Region::FromSpans(RoundSpans(q, q.right - q.left, q.bottom - q.top)));
}

WINAPI_EXPORT HRGN WINAPI CreateEllipticRgnIndirect(const RECT FAR* lprc) {
  if (!lprc) return 0;
  return CreateEllipticRgn(lprc->left, lprc->top, lprc->right, lprc->bottom);
}

WINAPI_EXPORT HRGN WINAPI CreateRoundRectRgn(int l, int t, int r, int b, int ew, int eh) {
  EnsureInit();
  return NewRegion(Region::FromSpans(RoundSpans(Norm(l, t, r, b), ew, eh)));
}

WINAPI_EXPORT HRGN WINAPI CreatePolyPolygonRgn(const POINT FAR* lppt, const int FAR* counts, int n, int mode) {
  EnsureInit();
  if (!lppt || !counts || n <= 0) return 0;
  std::vector<std::vector<POINT>> polys;
  // The figures' points lie end to end: with counts {3, 4} the second figure starts at point 3. A
  // negative count is refused before p moves by it.
  const POINT* p = lppt;
  for (int i = 0; i < n; ++i) {
    if (counts[i] < 0) return 0;
    polys.emplace_back(p, p + counts[i]);
    p += counts[i];
  }
  return NewRegion(Region::FromSpans(PolygonSpans(polys, mode, INT_MIN, INT_MAX)));
}

WINAPI_EXPORT HRGN WINAPI CreatePolygonRgn(const POINT FAR* lppt, int n, int mode) {
  // One figure is a list of one, so the address of n serves as the counts array.
  return CreatePolyPolygonRgn(lppt, &n, 1, mode);
}

WINAPI_EXPORT void WINAPI SetRectRgn(HRGN h, int l, int t, int r, int b) {
  if (auto* g = Rgn(h)) g->rgn = Region::FromRect(Norm(l, t, r, b));
}

WINAPI_EXPORT int WINAPI CombineRgn(HRGN dst, HRGN s1, HRGN s2, int mode) {
  RegionObj *d = Rgn(dst), *a = Rgn(s1), *b = Rgn(s2);
  if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // RGN_COPY takes s1 alone, so s2 need not be a region for it.
  if (mode != RGN_COPY && !b) return ERROR;
  d->rgn = mode == RGN_COPY ? a->rgn : Region::Combine(a->rgn, b->rgn, mode);
  return d->rgn.Kind();
}

WINAPI_EXPORT BOOL WINAPI EqualRgn(HRGN h1, HRGN h2) {
  RegionObj *a = Rgn(h1), *b = Rgn(h2);
  if (!a || !b) return FALSE;
  return a->rgn == b->rgn;
}

WINAPI_EXPORT int WINAPI OffsetRgn(HRGN h, int dx, int dy) {
  auto* g = Rgn(h);
  if (!g) return ERROR;
  g->rgn.Offset(dx, dy);
  return g->rgn.Kind();
}

WINAPI_EXPORT int WINAPI GetRgnBox(HRGN h, RECT FAR* lprc) {
  auto* g = Rgn(h);
  if (!g || !lprc) return ERROR;
  *lprc = g->rgn.Box();
  return g->rgn.Kind();
}

WINAPI_EXPORT BOOL WINAPI PtInRegion(HRGN h, int x, int y) {
  auto* g = Rgn(h);
  return g && g->rgn.Contains(x, y);
}

WINAPI_EXPORT BOOL WINAPI RectInRegion(HRGN h, const RECT FAR* lprc) {
  auto* g = Rgn(h);
  if (!g || !lprc) return FALSE;
  return g->rgn.Intersects(Norm(lprc->left, lprc->top, lprc->right, lprc->bottom));
}

WINAPI_EXPORT int WINAPI SelectClipRgn(HDC hdc, HRGN h) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return ERROR;
  if (!h) {
    dc->a.clip.reset();
  } else {
    auto* g = Rgn(h);
    if (!g) return ERROR;
    // The DC takes the region's value, not the handle, so later changes to h do not reach it. No
    // mapping is applied: the region is in device units.
    dc->a.clip = g->rgn;
  }
  dc->ClipChanged();
  return dc->Clip().Kind();
}

WINAPI_EXPORT int WINAPI IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return ERROR;
  if (Rec(*dc, META_INTERSECTCLIPRECT, {b, r, t, l})) return SIMPLEREGION;
  // The corners become device units without the DC's origin, which is how a.clip is kept. Clip()
  // is in surface units, which is why PtVisible adds the origin.
  POINT p = dc->ToDevice(l, t), q = dc->ToDevice(r, b);
  Region rect = Region::FromRect(Norm(p.x, p.y, q.x, q.y));
  // Without a clip region of its own the DC clips to the whole device.
  dc->a.clip = dc->a.clip ? Region::Combine(*dc->a.clip, rect, RGN_AND) : rect;
  dc->ClipChanged();
  return dc->Clip().Kind();
}

WINAPI_EXPORT int WINAPI ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return ERROR;
  if (Rec(*dc, META_EXCLUDECLIPRECT, {b, r, t, l})) return COMPLEXREGION;
  POINT p = dc->ToDevice(l, t), q = dc->ToDevice(r, b);
  Region rect = Region::FromRect(Norm(p.x, p.y, q.x, q.y));
  // A difference needs something to cut from, so a DC without a clip region starts with a
  // rectangle over the 16-bit coordinate range.
  Region base = dc->a.clip ? *dc->a.clip : Region::FromRect(RECT{-32768, -32768, 32767, 32767});
  dc->a.clip = Region::Combine(base, rect, RGN_DIFF);
  dc->ClipChanged();
  return dc->Clip().Kind();
}

WINAPI_EXPORT int WINAPI OffsetClipRgn(HDC hdc, int dx, int dy) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return ERROR;
  // Without a clip region of its own the DC has nothing to move. The offsets are distances, so
  // they are scaled by the extents and take no origin.
  if (dc->a.clip) {
    int ddx = dc->IsText() ? dx : MulDivRound(dx, dc->a.vExt.cx, dc->a.wExt.cx);
    int ddy = dc->IsText() ? dy : MulDivRound(dy, dc->a.vExt.cy, dc->a.wExt.cy);
    dc->a.clip->Offset(ddx, ddy);
    dc->ClipChanged();
  }
  return dc->Clip().Kind();
}

WINAPI_EXPORT int WINAPI GetClipBox(HDC hdc, RECT FAR* lprc) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !lprc) return ERROR;
  const Region& c = dc->Clip();
  RECT b = c.Box();
  b.left -= dc->origin.x;
  b.right -= dc->origin.x;
  b.top -= dc->origin.y;
  b.bottom -= dc->origin.y;
  // Norm puts the corners back in order when the mapping flips an axis.
  POINT p = dc->ToLogical(b.left, b.top), q = dc->ToLogical(b.right, b.bottom);
  *lprc = Norm(p.x, p.y, q.x, q.y);
  // The origins shift even the zero box of an empty region, so it is set back to zeros here.
  if (c.Empty()) *lprc = RECT{0, 0, 0, 0};
  return c.Kind();
}

WINAPI_EXPORT BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return FALSE;
  POINT p = dc->ToDevice(x, y);
  return dc->Clip().Contains(p.x + dc->origin.x, p.y + dc->origin.y);
}

WINAPI_EXPORT BOOL WINAPI RectVisible(HDC hdc, const RECT FAR* lprc) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !lprc) return FALSE;
  return dc->Clip().Intersects(dc->ToSurfaceRect(lprc->left, lprc->top, lprc->right, lprc->bottom));
}

}  // extern "C"
