// Lines, shapes, rectangle fills and region painting.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "gdi/gdi_internal.h"
#include "gdi/metarec.h"

namespace platform::gdi {
// Paints GDI lines, outlined and filled shapes, rectangles and regions onto a DC's surface. The
// exported calls look up the DC, hand the call to the metafile recorder where they have a
// recording branch, and otherwise turn logical coordinates into surface pixels. Lines then go
// through Segment, closed shapes through Shape as row spans, and regions through PaintRegion.
// State is read from the DC's attributes at the moment of drawing: pen, brush, raster op,
// background and current position. Right and bottom edges are exclusive, and a thin line leaves
// out its last point, so joined pieces do not paint a pixel twice.
std::vector<Region::Span> ShapeSpans(RECT r, int ew, int eh, int ylo = INT_MIN, int yhi = INT_MAX);
std::vector<Region::Span> PolygonSpans(const std::vector<std::vector<POINT>>& polys, int mode, int ylo = INT_MIN,
                                       int yhi = INT_MAX);
}  // namespace platform::gdi

using namespace platform::gdi;

// The system colour behind a brush value COLOR_xxx + 1, when USER supplies it.
extern "C" DWORD WINAPI GetSysColor(int nIndex) __attribute__((weak));

namespace {

// A pen resolved for one DC: width in device pixels and colour already in surface form. The
// defaults describe a null pen, which is what PenOf returns for a missing pen or PS_NULL.
struct RealPen {
  bool null = true;
  int style = PS_SOLID;
  int width = 1;
  Pixel colour = 0;
};

RealPen PenOf(const DcObj& dc) {
  RealPen p;
  auto* pen = Get<PenObj>(dc.a.pen, Kind::Pen);
  if (!pen || pen->lp.lopnStyle == PS_NULL) return p;
  p.null = false;
  p.style = int(pen->lp.lopnStyle);
  // A width of 0, or one that scales down to nothing, still draws one pixel wide.
  p.width = std::max(1, dc.ScaleX(pen->lp.lopnWidth.x));
  if (p.width > 1 && p.style != PS_INSIDEFRAME) p.style = PS_SOLID;  // styles are for thin pens only
  p.colour = DeviceColour(dc, pen->lp.lopnColor);
  return p;
}

// Dash patterns in pixels, on and off alternately.
const std::vector<int>& DashOf(int style) {
  // The empty vector means no pattern. Callers test for it to take the solid path, so PS_SOLID and
  // PS_INSIDEFRAME both draw unbroken lines.
  static const std::vector<int> dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3}, none{};
  switch (style) {
    case PS_DASH:
      return dash;
    case PS_DOT:
      return dot;
    case PS_DASHDOT:
      return dashdot;
    case PS_DASHDOTDOT:
      return dashdotdot;
    default:
      return none;
  }
}

// Takes surface coordinates and drops points off the surface or outside the clip, so callers need
// not clip. The bounds test has to come before Row(y) is indexed.
void PutPixel(DcObj& dc, int x, int y, Pixel c, int rop2) {
  if (!dc.surf || x < 0 || y < 0 || x >= dc.surf->width || y >= dc.surf->height) return;
  if (!dc.Clip().Contains(x, y)) return;
  Pixel& d = dc.surf->Row(y)[x];
  d = Rop2(rop2, c, d);
}

// Builds a thick line as a rectangle along the segment plus a round cap at each end. With equal
// ends only the caps remain, so a zero-length wide line leaves a dot.
void WideSegment(DcObj& dc, POINT a, POINT b, const RealPen& pen) {
  std::vector<Region::Span> spans;
  double half = pen.width / 2.0;
  double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
  if (len > 0) {
    // The unit normal times half the width, which pushes the segment's two sides apart. Dividing
    // by len is why zero length is kept out.
    double nx = -dy / len * half, ny = dx / len * half;
    double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
    std::vector<std::vector<POINT>> quad{{POINT{int(std::lround(ax + nx)), int(std::lround(ay + ny))},
                                          POINT{int(std::lround(bx + nx)), int(std::lround(by + ny))},
                                          POINT{int(std::lround(bx - nx)), int(std::lround(by - ny))},
                                          POINT{int(std::lround(ax - nx)), int(std::lround(ay - ny))}}};
    spans = PolygonSpans(quad, WINDING, 0, dc.surf->height);
  }
  // Splits odd widths so the disc is exactly pen.width across: width 5 gives lo 2 and hi 3, a box
  // from p-2 to p+3.
  int lo = pen.width / 2, hi = pen.width - lo;
  for (POINT p : {a, b}) {
    auto disc = ShapeSpans(RECT{p.x - lo, p.y - lo, p.x + hi, p.y + hi}, pen.width, pen.width, 0, dc.surf->height);
    spans.insert(spans.end(), disc.begin(), disc.end());
  }
  // The quad and the discs overlap. Merging them in a Region makes the raster op hit each pixel
  // once; under R2_XORPEN a second hit would undo the first.
  Region g = Region::FromSpans(spans);
  std::vector<Region::Span> merged;
  for (auto& r : g.rects)
    for (int y = r.top; y < r.bottom; ++y) merged.push_back({y, r.left, r.right});
  FillSpans(dc, merged, SolidPattern(pen.colour), dc.a.rop2);
}

// A line in surface coordinates from a to b, b itself not drawn.
void Segment(DcObj& dc, POINT a, POINT b, const RealPen& pen, int& stylePos) {
  // stylePos counts the pixels stepped so far in the dash pattern. The caller owns it and passes
  // it from one segment to the next, so dashes run on around corners.
  if (pen.null || !dc.surf) return;
  if (pen.width > 1) {
    WideSegment(dc, a, b, pen);
    return;
  }
  const auto& dash = DashOf(pen.style);
  int rop = dc.a.rop2;
  if (dash.empty()) {
    // Straight lines go through the rectangle fill.
    // From a up to, not including, b.
    if (a.y == b.y && a.x != b.x) {
      // Going leftwards the range shifts by one to keep a and leave out b: from 10 to 4 it fills
      // columns 5 to 10, stored as 5 and 11.
      int x0 = b.x > a.x ? a.x : b.x + 1, x1 = b.x > a.x ? b.x : a.x + 1;
      FillSurfaceRect(dc, RECT{x0, a.y, x1, a.y + 1}, SolidPattern(pen.colour), rop);
      return;
    }
    if (a.x == b.x && a.y != b.y) {
      int y0 = b.y > a.y ? a.y : b.y + 1, y1 = b.y > a.y ? b.y : a.y + 1;
      FillSurfaceRect(dc, RECT{a.x, y0, a.x + 1, y1}, SolidPattern(pen.colour), rop);
      return;
    }
  }
  // Stays 0 for a solid slanted line, which switches off the pattern lookup below and also avoids
  // a modulo by zero.
  int total = 0;
  for (int d : dash) total += d;
  Pixel bg = DeviceColour(dc, dc.a.bk);
  bool opaque = dc.a.bkMode == OPAQUE;
  // Bresenham stepping with dy held negative, so one error term serves every direction. From (0,0)
  // to (4,2) it plots (0,0), (1,1), (2,1) and (3,2), then stops on reaching b.
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  while (x != b.x || y != b.y) {
    bool on = true;
    if (total) {
      // Walks the pattern to find the run holding this pixel; even runs are ink. For PS_DASHDOT,
      // position 16 loses 9 and then 6, landing in run 2 with 1 left, so it is drawn.
      int p = stylePos % total, k = 0;
      while (p >= dash[size_t(k)]) p -= dash[size_t(k++)];
      on = (k % 2) == 0;
      ++stylePos;
    }
    if (on)
      PutPixel(dc, x, y, pen.colour, rop);
    else if (opaque)
      PutPixel(dc, x, y, bg, rop);
    // Both tests must use the error from before either step; reading the updated err in the second
    // would bend the line.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Mapping gives device coordinates relative to the DC; adding the origin makes them surface
// coordinates, which Segment and the span fills expect.
POINT ToSurface(const DcObj& dc, int x, int y) {
  POINT p = dc.ToDevice(x, y);
  return POINT{p.x + dc.origin.x, p.y + dc.origin.y};
}

// One dash counter serves the whole chain. Fewer than two points draw nothing.
void DrawPolyline(DcObj& dc, const std::vector<POINT>& pts, const RealPen& pen) {
  int stylePos = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) Segment(dc, pts[i], pts[i + 1], pen, stylePos);
}

// Rows of `outer` that lie outside `inner`.
std::vector<Region::Span> Ring(const std::vector<Region::Span>& outer, const std::vector<Region::Span>& inner) {
  std::vector<Region::Span> out;
  // Both lists must be in ascending row order, with at most one inner span per row, because j only
  // moves forward and only one inner span is compared.
  size_t j = 0;
  for (auto& o : outer) {
    while (j < inner.size() && inner[j].y < o.y) ++j;
    if (j < inner.size() && inner[j].y == o.y && inner[j].x0 < inner[j].x1) {
      // An outer row 0 to 10 with an inner row 2 to 8 leaves 0 to 2 and 8 to 10. The min and max
      // keep the pieces within the outer row when the inner one sticks out.
      if (inner[j].x0 > o.x0) out.push_back({o.y, o.x0, std::min(inner[j].x0, o.x1)});
      if (inner[j].x1 < o.x1) out.push_back({o.y, std::max(inner[j].x1, o.x0), o.x1});
    } else {
      out.push_back(o);
    }
  }
  return out;
}

RECT Deflate(RECT r, int d) { return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// The rectangle the pen's outline occupies for a shape drawn in r.
RECT PenBox(RECT r, const RealPen& pen) {
  // A thin pen or PS_INSIDEFRAME stays within r. Other wide pens are centred on the edge pixels:
  // width 5 on columns 10 to 30 gives 8 to 32, covering 8 to 12 on the left and 27 to 31 on the
  // right.
  if (pen.width <= 1 || pen.style == PS_INSIDEFRAME) return r;
  int lo = pen.width / 2;
  return RECT{r.left - lo, r.top - lo, r.right - 1 - lo + pen.width, r.bottom - 1 - lo + pen.width};
}

enum class Cut { None, Pie, Chord };

// A cut around the centre cx, cy: it starts at angle a0 and runs counterclockwise on screen for
// sweep radians. full means the whole turn is kept.
struct Angles {
  double cx, cy, a0, sweep;
  bool full;
};

// Surface y grows downwards, so it is negated to make angles grow counterclockwise as seen on
// screen.
double AngleOf(double cx, double cy, double x, double y) { return std::atan2(-(y - cy), x - cx); }

bool InSweep(const Angles& g, double x, double y) {
  if (g.full) return true;
  // The difference is brought into one turn before comparing, since atan2 jumps at the left side.
  // With a0 = 3 and a point at -3, -6 becomes about 0.28, which lies inside a sweep of 1.
  double a = AngleOf(g.cx, g.cy, x, y) - g.a0;
  while (a < 0) a += 2 * M_PI;
  while (a >= 2 * M_PI) a -= 2 * M_PI;
  return a <= g.sweep;
}

std::vector<Region::Span> Filter(const std::vector<Region::Span>& in, const std::function<bool(int, int)>& keep) {
  std::vector<Region::Span> out;
  for (auto& s : in) {
    // -1 marks that no run is open, so columns must not be negative. Shape passes its spans
    // through clipX first for this reason.
    int run = -1;
    // Goes one column past the span, where k is false, so a run reaching the right end is still
    // closed and stored.
    for (int x = s.x0; x <= s.x1; ++x) {
      bool k = x < s.x1 && keep(x, s.y);
      if (k && run < 0) run = x;
      if (!k && run >= 0) {
        out.push_back({s.y, run, x});
        run = -1;
      }
    }
  }
  return out;
}

// Projects a point onto the ellipse inscribed in r along the ray from its centre. In a 20 by 10
// box at the origin, (30,5) has t = 2 and lands on (20,5). r must not be empty, as its half axes
// are divisors.
POINT EllipsePoint(RECT r, double px, double py) {
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double a = (r.right - r.left) / 2.0, b = (r.bottom - r.top) / 2.0;
  double dx = px - cx, dy = py - cy;
  double t = std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
  if (t == 0) return POINT{int(cx), int(cy)};
  return POINT{int(std::lround(cx + dx / t)), int(std::lround(cy + dy / t))};
}

// Rectangles, rounded rectangles, ellipses and their cut forms.
BOOL Shape(HDC hdc, int l, int t, int r, int b, int ew, int eh, bool round, Cut cut, bool fill, int x1, int y1, int x2,
           int y2) {
  // Two sentinels steer this function: ew of INT32_MAX asks for an ellipse, and x1 of INT32_MIN
  // says there are no radial points. A DC without a surface succeeds without drawing.
  DcObj* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (!dc->surf) return TRUE;
  RECT box = dc->ToSurfaceRect(l, t, r, b);
  RealPen pen = PenOf(*dc);
  Pattern brush = fill ? Realize(*dc, dc->a.brush) : Pattern{};
  int w = pen.null ? 0 : pen.width;
  // Without a pen the shape loses its last column and row; with one, the box grows to hold the
  // pen's outer edge.
  RECT outer = pen.null ? RECT{box.left, box.top, box.right - 1, box.bottom - 1} : PenBox(box, pen);
  if (outer.right <= outer.left || outer.bottom <= outer.top) return TRUE;
  int sew = round ? dc->ScaleX(ew) : 0, seh = round ? dc->ScaleY(eh) : 0;
  bool ellipse = ew == INT32_MAX;
  // Only the rows on the surface are worked out.
  int ylo = 0, yhi = dc->surf->height;
  // Spans of the shape in box q, where d is how far q has been deflated. Corner ellipses shrink by
  // 2 * d so that the inner curve stays parallel to the outer one.
  auto spansOf = [&](RECT q, int d) {
    if (ellipse) return ShapeSpans(q, q.right - q.left, q.bottom - q.top, ylo, yhi);
    if (round) return ShapeSpans(q, std::max(0, sew - 2 * d), std::max(0, seh - 2 * d), ylo, yhi);
    std::vector<Region::Span> s;
    for (int y = std::max(q.top, ylo); y < std::min(q.bottom, yhi); ++y)
      if (q.right > q.left) s.push_back({y, q.left, q.right});
    return s;
  };
  // Only rows were limited so far. Columns are cut here because Filter tests every one, and a
  // shape far wider than the surface would cost time for nothing.
  auto clipX = [&](std::vector<Region::Span> v) {
    for (auto& sp : v) {
      sp.x0 = std::max(sp.x0, 0);
      sp.x1 = std::min(sp.x1, dc->surf->width);
    }
    v.erase(std::remove_if(v.begin(), v.end(), [](const Region::Span& sp) { return sp.x1 <= sp.x0; }), v.end());
    return v;
  };
  auto outerSpans = spansOf(outer, 0);
  // The brush gets only the area inside the pen's ring, so fill and outline do not mix under a
  // raster op. With no pen the brush takes the whole shape.
  auto innerSpans = w ? spansOf(Deflate(outer, w), w) : outerSpans;
  auto ring = w ? Ring(outerSpans, innerSpans) : std::vector<Region::Span>{};

  // Arc arrives with Cut::None but real radial points, so x1 has to be tested as well as the cut.
  if (cut != Cut::None || (ellipse && x1 != INT32_MIN)) {
    Angles g;
    g.cx = (outer.left + outer.right) / 2.0;
    g.cy = (outer.top + outer.bottom) / 2.0;
    POINT p1 = ToSurface(*dc, x1, y1), p2 = ToSurface(*dc, x2, y2);
    g.a0 = AngleOf(g.cx, g.cy, p1.x, p1.y);
    double a1 = AngleOf(g.cx, g.cy, p2.x, p2.y);
    g.sweep = a1 - g.a0;
    while (g.sweep < 0) g.sweep += 2 * M_PI;
    // Two points in the same direction from the centre mean the complete ellipse, not an empty
    // slice.
    g.full = std::abs(g.sweep) < 1e-9;
    POINT e1 = EllipsePoint(outer, p1.x, p1.y), e2 = EllipsePoint(outer, p2.x, p2.y);
    auto keepPie = [&](int x, int y) { return InSweep(g, x + 0.5, y + 0.5); };
    auto keepChord = [&](int x, int y) {
      // The sign tells the side of the chord from e1 to e2; the counterclockwise arc lies where it
      // is not positive. With e1 (20,10) and e2 (10,0), pixel (16,3) gives -30 and stays, while
      // (10,10) gives 100 and goes.
      double cross = double(e2.x - e1.x) * (-(y + 0.5 - e1.y)) - double(-(e2.y - e1.y)) * (x + 0.5 - e1.x);
      return g.full || cross <= 0;
    };
    std::function<bool(int, int)> keep = keepPie;
    if (cut == Cut::Chord) keep = keepChord;
    if (cut != Cut::None) {
      if (fill) FillSpans(*dc, Filter(clipX(innerSpans), keep), brush, dc->a.rop2);
    }
    if (w) {
      // The curved outline is chosen by angle for chords too, since it must span only the arc
      // between the two radials.
      FillSpans(*dc, Filter(clipX(ring), keepPie), SolidPattern(pen.colour), dc->a.rop2);
      RealPen thin = pen;
      int sp = 0;
      POINT c{int(std::lround(g.cx)), int(std::lround(g.cy))};
      if (cut == Cut::Pie) {
        // Drawn inwards and then outwards with one dash counter, so the centre pixel belongs to
        // the second line alone.
        Segment(*dc, e1, c, thin, sp);
        Segment(*dc, c, e2, thin, sp);
      } else if (cut == Cut::Chord) {
        Segment(*dc, e2, e1, thin, sp);
      }
    }
    return TRUE;
  }

  if (fill) FillSpans(*dc, innerSpans, brush, dc->a.rop2);
  if (w) {
    // Only a thin rectangle follows its dash pattern, walked as four segments with one counter.
    // Other outlines are painted as a solid ring.
    if (!round && !ellipse && pen.width == 1 && !DashOf(pen.style).empty()) {
      int sp = 0;
      std::vector<POINT> pts{{outer.left, outer.top},
                             {outer.right - 1, outer.top},
                             {outer.right - 1, outer.bottom - 1},
                             {outer.left, outer.bottom - 1},
                             {outer.left, outer.top}};
      for (size_t i = 0; i + 1 < pts.size(); ++i) Segment(*dc, pts[i], pts[i + 1], pen, sp);
    } else {
      FillSpans(*dc, ring, SolidPattern(pen.colour), dc->a.rop2);
    }
  }
  return TRUE;
}

Pattern BrushFor(DcObj& dc, HBRUSH hbr) {
  // Small values are system colour indexes plus one: 6 asks for GetSysColor(5). The symbol is weak
  // and may be null, in which case the value goes to Realize like any handle.
  if (hbr >= 1 && hbr <= 32 && GetSysColor) return SolidPattern(DeviceColour(dc, GetSysColor(int(hbr) - 1)));
  return Realize(dc, hbr);
}

void PaintRegion(DcObj& dc, const Region& g, const Pattern& p, int rop2, bool invert) {
  // A copy is shifted so the caller's region stays in device coordinates.
  Region s = g;
  s.Offset(dc.origin.x, dc.origin.y);
  // With invert set, raster code 0x55 flips the destination, and rop2 plays no part.
  for (auto& r : s.rects) {
    if (invert)
      PatRect(dc, r, p, 0x55);
    else
      FillSurfaceRect(dc, r, p, rop2);
  }
}

Region DeviceRegion(DcObj& dc, const Region& logical) {
  // Here logical and device coordinates coincide, so the region can be returned without mapping
  // each rectangle.
  if (dc.IsText() && dc.a.wOrg.x == dc.a.vOrg.x && dc.a.wOrg.y == dc.a.vOrg.y) return logical;
  Region out;
  for (auto& r : logical.rects) {
    // An axis may run backwards under the mapping and swap the corners, hence the min and max that
    // put them in order again.
    POINT p = dc.ToDevice(r.left, r.top), q = dc.ToDevice(r.right, r.bottom);
    out = Region::Combine(
        out, Region::FromRect(RECT{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)}),
        RGN_OR);
  }
  return out;
}

}  // namespace

extern "C" {

// Returns the old position with y in the high word, cut to 16 bits each. A bad DC gives 0, which
// looks the same as an old position of (0,0).
WINAPI_EXPORT DWORD WINAPI MoveTo(HDC hdc, int x, int y) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  // Parameters are recorded last argument first, as metafile records store them. The result is
  // ignored, so the position also moves while recording.
  Rec(*dc, META_MOVETO, {y, x});
  POINT old = dc->a.cur;
  dc->a.cur = POINT{x, y};
  return DWORD(MAKELONG(int16_t(old.x), int16_t(old.y)));
}

WINAPI_EXPORT BOOL WINAPI MoveToEx(HDC hdc, int x, int y, POINT FAR* old) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return FALSE;
  Rec(*dc, META_MOVETO, {y, x});
  if (old) *old = dc->a.cur;
  dc->a.cur = POINT{x, y};
  return TRUE;
}

WINAPI_EXPORT DWORD WINAPI GetCurrentPosition(HDC hdc) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return 0;
  return DWORD(MAKELONG(int16_t(dc->a.cur.x), int16_t(dc->a.cur.y)));
}

WINAPI_EXPORT BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DcObj* dc = GetDc(hdc);
  if (!dc) return FALSE;
  // When the call was recorded nothing is drawn, but the position must still advance for later
  // calls.
  if (Rec(*dc, META_LINETO, {y, x})) {
    dc->a.cur = POINT{x, y};
    return TRUE;
  }
  RealPen pen = PenOf(*dc);
  int sp = 0;
  // The current position is kept in logical units and mapped only now, so a mapping change since
  // MoveTo affects the start. The dash pattern begins anew with each LineTo.
  Segment(*dc, ToSurface(*dc, dc->a.cur.x, dc->a.cur.y), ToSurface(*dc, x, y), pen, sp);
  dc->a.cur = POINT{x, y};
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI Polyline(HDC hdc, const POINT FAR* pts, int n) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !pts || n < 2) return FALSE;
  if (Recording(*dc)) {
    // &n serves as a one-element count array. Points are recorded in logical units, before any
    // mapping, and the current position is neither used nor changed.
    RecPoints(*dc, META_POLYLINE, pts, &n, 1);
    return TRUE;
  }
  std::vector<POINT> s;
  for (int i = 0; i < n; ++i) s.push_back(ToSurface(*dc, pts[i].x, pts[i].y));
  DrawPolyline(*dc, s, PenOf(*dc));
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI PolyPolygon(HDC hdc, const POINT FAR* pts, const int FAR* counts, int n) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !pts || !counts || n <= 0) return FALSE;
  if (Recording(*dc)) {
    // Every count is checked before the record is written, so a bad polygon leaves nothing half
    // recorded.
    for (int i = 0; i < n; ++i)
      if (counts[i] < 2) return FALSE;
    RecPoints(*dc, n == 1 ? META_POLYGON : META_POLYPOLYGON, pts, counts, n);
    return TRUE;
  }
  std::vector<std::vector<POINT>> polys;
  const POINT* p = pts;
  for (int i = 0; i < n; ++i) {
    // Leaves before anything has been painted, as filling starts only once all polygons are
    // mapped.
    if (counts[i] < 2) return FALSE;
    std::vector<POINT> s;
    for (int k = 0; k < counts[i]; ++k) s.push_back(ToSurface(*dc, p[k].x, p[k].y));
    polys.push_back(std::move(s));
    p += counts[i];
  }
  // All polygons are filled in one call so that the fill mode can see their overlaps; filling them
  // one by one would lose the holes.
  if (dc->surf)
    FillSpans(*dc, PolygonSpans(polys, dc->a.polyFill, 0, dc->surf->height), Realize(*dc, dc->a.brush), dc->a.rop2);
  RealPen pen = PenOf(*dc);
  for (auto& poly : polys) {
    std::vector<POINT> closed = poly;
    // The first point is repeated to close the outline. Since a thin segment omits its end, no
    // corner is drawn twice.
    closed.push_back(poly.front());
    DrawPolyline(*dc, closed, pen);
  }
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI Polygon(HDC hdc, const POINT FAR* pts, int n) { return PolyPolygon(hdc, pts, &n, 1); }

WINAPI_EXPORT BOOL WINAPI Rectangle(HDC hdc, int l, int t, int r, int b) {
  if (DcObj* dc = GetDc(hdc); dc && Rec(*dc, META_RECTANGLE, {b, r, t, l})) return TRUE;
  // A null DC also gets here, and Shape turns it into FALSE.
  return Shape(hdc, l, t, r, b, 0, 0, false, Cut::None, true, INT32_MIN, 0, 0, 0);
}

WINAPI_EXPORT BOOL WINAPI RoundRect(HDC hdc, int l, int t, int r, int b, int ew, int eh) {
  if (DcObj* dc = GetDc(hdc); dc && Rec(*dc, META_ROUNDRECT, {eh, ew, b, r, t, l})) return TRUE;
  return Shape(hdc, l, t, r, b, ew, eh, true, Cut::None, true, INT32_MIN, 0, 0, 0);
}

WINAPI_EXPORT BOOL WINAPI Ellipse(HDC hdc, int l, int t, int r, int b) {
  if (DcObj* dc = GetDc(hdc); dc && Rec(*dc, META_ELLIPSE, {b, r, t, l})) return TRUE;
  return Shape(hdc, l, t, r, b, INT32_MAX, INT32_MAX, true, Cut::None, true, INT32_MIN, 0, 0, 0);
}

WINAPI_EXPORT BOOL WINAPI Arc(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  if (DcObj* dc = GetDc(hdc); dc && Rec(*dc, META_ARC, {y2, x2, y1, x1, b, r, t, l})) return TRUE;
  // No fill and no cut, but real radial points: only the ring between the two angles is painted.
  return Shape(hdc, l, t, r, b, INT32_MAX, INT32_MAX, true, Cut::None, false, x1, y1, x2, y2);
}

WINAPI_EXPORT BOOL WINAPI Pie(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  if (DcObj* dc = GetDc(hdc); dc && Rec(*dc, META_PIE, {y2, x2, y1, x1, b, r, t, l})) return TRUE;
  return Shape(hdc, l, t, r, b, INT32_MAX, INT32_MAX, true, Cut::Pie, true, x1, y1, x2, y2);
}

WINAPI_EXPORT BOOL WINAPI Chord(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  if (DcObj* dc = GetDc(hdc); dc && Rec(*dc, META_CHORD, {y2, x2, y1, x1, b, r, t, l})) return TRUE;
  return Shape(hdc, l, t, r, b, INT32_MAX, INT32_MAX, true, Cut::Chord, true, x1, y1, x2, y2);
}

WINAPI_EXPORT COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF c) {
  DcObj* dc = GetDc(hdc);
  // The colour is split into two 16-bit words to fit the record's parameters.
  if (dc && Rec(*dc, META_SETPIXEL, {int(c & 0xFFFF), int(c >> 16), y, x})) return c & 0x00FFFFFF;
  if (!dc || !dc->surf) return CLR_INVALID;
  POINT p = ToSurface(*dc, x, y);
  if (p.x < 0 || p.y < 0 || p.x >= dc->surf->width || p.y >= dc->surf->height || !dc->Clip().Contains(p.x, p.y))
    return CLR_INVALID;
  Pixel v = DeviceColour(*dc, c);
  dc->surf->Row(p.y)[p.x] = v;
  // Reports the colour actually stored, which can differ from c after conversion for the device.
  // The DC's raster op is not applied.
  return ToColorRef(v);
}

// A point outside the clip gives CLR_INVALID even if it lies on the surface.
WINAPI_EXPORT COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !dc->surf) return CLR_INVALID;
  POINT p = ToSurface(*dc, x, y);
  if (p.x < 0 || p.y < 0 || p.x >= dc->surf->width || p.y >= dc->surf->height || !dc->Clip().Contains(p.x, p.y))
    return CLR_INVALID;
  return ToColorRef(dc->surf->Row(p.y)[p.x]);
}

WINAPI_EXPORT void WINAPI LineDDA(int x0, int y0, int x1, int y1, LINEDDAPROC fn, LPARAM data) {
  if (!fn) return;
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  // Steps as Segment does: the end point is not reported, and equal ends give no callback at all.
  while (x0 != x1 || y0 != y1) {
    fn(x0, y0, data);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// On a recording DC (a metafile, the printer's page) a brush fill is kept as
// the brush selected, PATCOPY and the old brush back, as USER's FillRect does.
bool RecBrushFill(HDC hdc, DcObj& dc, HBRUSH hbr, const RECT& r) {
  if (!Recording(dc)) return false;
  // Uses the public calls so that each one is recorded; the old brush goes back afterwards to
  // leave the DC's selection as it was.
  HGDIOBJ old = SelectObject(hdc, hbr);
  PatBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
  if (old) SelectObject(hdc, old);
  return true;
}

WINAPI_EXPORT int WINAPI FillRect(HDC hdc, const RECT FAR* rc, HBRUSH hbr) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !rc) return FALSE;
  if (RecBrushFill(hdc, *dc, hbr, *rc)) return TRUE;
  Pattern p = BrushFor(*dc, hbr);
  // A null brush is a success that paints nothing, while a zero handle counts as failure.
  if (p.null) return hbr != 0;
  RECT r = dc->ToSurfaceRect(rc->left, rc->top, rc->right, rc->bottom);
  if (p.skip)
    FillSurfaceRect(*dc, r, p, R2_COPYPEN);
  else
    PatRect(*dc, r, p, 0xF0);
  return TRUE;
}

WINAPI_EXPORT int WINAPI FrameRect(HDC hdc, const RECT FAR* rc, HBRUSH hbr) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !rc) return FALSE;
  if (Recording(*dc)) {
    const RECT& q = *rc;
    RecBrushFill(hdc, *dc, hbr, RECT{q.left, q.top, q.right, q.top + 1});
    RecBrushFill(hdc, *dc, hbr, RECT{q.left, q.bottom - 1, q.right, q.bottom});
    // The sides leave out the top and bottom rows, which already hold the corners. A rect from
    // (0,0) to (10,5) gets rows 0 and 4 in full and rows 1 to 3 at the sides.
    RecBrushFill(hdc, *dc, hbr, RECT{q.left, q.top + 1, q.left + 1, q.bottom - 1});
    RecBrushFill(hdc, *dc, hbr, RECT{q.right - 1, q.top + 1, q.right, q.bottom - 1});
    return TRUE;
  }
  Pattern p = BrushFor(*dc, hbr);
  if (p.null) return hbr != 0;
  RECT r = dc->ToSurfaceRect(rc->left, rc->top, rc->right, rc->bottom);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  PatRect(*dc, RECT{r.left, r.top, r.right, r.top + 1}, p, 0xF0);
  PatRect(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, p, 0xF0);
  PatRect(*dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, p, 0xF0);
  PatRect(*dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, p, 0xF0);
  return TRUE;
}

WINAPI_EXPORT void WINAPI InvertRect(HDC hdc, const RECT FAR* rc) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !rc) return;
  // The code 0x55 only flips the destination, so the black pattern has no effect and a second call
  // restores the pixels.
  PatRect(*dc, dc->ToSurfaceRect(rc->left, rc->top, rc->right, rc->bottom), SolidPattern(kBlack), 0x55);
}

WINAPI_EXPORT void WINAPI DrawFocusRect(HDC hdc, const RECT FAR* rc) {
  DcObj* dc = GetDc(hdc);
  if (!dc || !rc || !dc->surf) return;
  RECT r = dc->ToSurfaceRect(rc->left, rc->top, rc->right, rc->bottom);
  if (r.right <= r.left || r.bottom <= r.top) return;
  // Every other pixel of the frame is inverted, so a second call takes it away.
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0) PutPixel(*dc, x, y, kWhite, R2_XORPEN);
  };
  for (int x = r.left; x < r.right; ++x) {
    dot(x, r.top);
    // In a frame one row high, top and bottom are the same pixels; a second XOR would erase the
    // first. The column loop guards one-column frames likewise.
    if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    if (r.right - 1 > r.left) dot(r.right - 1, y);
  }
}

WINAPI_EXPORT BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  DcObj* dc = GetDc(hdc);
  auto* g = Get<RegionObj>(hrgn, Kind::Region);
  if (!dc || !g) return FALSE;
  Pattern p = BrushFor(*dc, hbr);
  if (p.null) return TRUE;
  PaintRegion(*dc, DeviceRegion(*dc, g->rgn), p, R2_COPYPEN, false);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
  DcObj* dc = GetDc(hdc);
  auto* g = Get<RegionObj>(hrgn, Kind::Region);
  if (!dc || !g) return FALSE;
  // Unlike FillRgn, this uses the DC's own brush and honours its current raster op.
  PaintRegion(*dc, DeviceRegion(*dc, g->rgn), Realize(*dc, dc->a.brush), dc->a.rop2, false);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn) {
  DcObj* dc = GetDc(hdc);
  auto* g = Get<RegionObj>(hrgn, Kind::Region);
  if (!dc || !g) return FALSE;
  PaintRegion(*dc, DeviceRegion(*dc, g->rgn), SolidPattern(kBlack), R2_NOT, true);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  DcObj* dc = GetDc(hdc);
  auto* g = Get<RegionObj>(hrgn, Kind::Region);
  if (!dc || !g || w < 0 || h < 0) return FALSE;
  Region dev = DeviceRegion(*dc, g->rgn);
  // At least one pixel each way, so a frame does not vanish when w or h is 0 or scales to nothing.
  int sw = std::max(1, dc->ScaleX(w)), sh = std::max(1, dc->ScaleY(h));
  // The frame is the region less the region shrunk by the frame's size.
  Region inner = dev;
  for (int d : {0, 1, 2, 3}) {
    Region moved = dev;
    // A pixel stays inside only if the region also holds the pixels sw to its left and right and
    // sh above and below. For columns 0 to 10 and sw 2, the copies leave 2 to 8, so the frame is 0
    // to 2 and 8 to 10.
    moved.Offset(d == 0 ? sw : d == 1 ? -sw : 0, d == 2 ? sh : d == 3 ? -sh : 0);
    inner = Region::Combine(inner, moved, RGN_AND);
  }
  Pattern p = BrushFor(*dc, hbr);
  if (p.null) return TRUE;
  PaintRegion(*dc, Region::Combine(dev, inner, RGN_DIFF), p, R2_COPYPEN, false);
  return TRUE;
}

}  // extern "C"
