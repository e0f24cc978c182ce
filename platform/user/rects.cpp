/*
 * Does the rectangle arithmetic for regions, with right and bottom edges exclusive, so rectangles
 * that merely touch share no point. The list operations rebuild their lists through RectIntersect,
 * and Add cuts a new rectangle against the existing ones before appending it. That keeps the
 * members disjoint, which Area relies on.
 */
#include "user/rects.h"

#include <algorithm>

namespace platform::user {

RECT RectIntersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Every empty result becomes all zeros, so inverted edges from disjoint inputs never reach
  // callers.
  if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

RECT RectUnion(const RECT& a, const RECT& b) {
  // An empty operand is skipped, otherwise its coordinates would stretch the result.
  if (RectEmpty(a)) return b;
  if (RectEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT RectOffset(RECT r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
  return r;
}

bool RectContains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void Subtract(RectList& list, const RECT& cut) {
  if (RectEmpty(cut)) return;
  RectList out;
  out.reserve(list.size() + 4);
  for (const RECT& r : list) {
    RECT i = RectIntersect(r, cut);
    if (RectEmpty(i)) {
      out.push_back(r);
      continue;
    }
    // Up to four pieces: the band above, the band below, and left/right of the cut.
    if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
    // The side pieces span only the cut's height, so they don't overlap the bands. Cutting 3,3,6,6
    // from 0,0,10,10 leaves 0,0,10,3, then 0,6,10,10, then 0,3,3,6 and 6,3,10,6.
    if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
  }
  list.swap(out);
}

void Subtract(RectList& list, const RectList& cut) {
  for (const RECT& c : cut) Subtract(list, c);
}

void Intersect(RectList& list, const RECT& keep) {
  RectList out;
  out.reserve(list.size());
  for (const RECT& r : list) {
    RECT i = RectIntersect(r, keep);
    if (!RectEmpty(i)) out.push_back(i);
  }
  list.swap(out);
}

RectList Intersection(const RectList& a, const RectList& b) {
  RectList out;
  for (const RECT& x : a)
    for (const RECT& y : b) {
      RECT i = RectIntersect(x, y);
      if (!RectEmpty(i)) out.push_back(i);
    }
  return out;
}

void Add(RectList& list, const RECT& r) {
  if (RectEmpty(r)) return;
  // Starts as the whole of r and shrinks to the parts that no member covers.
  RectList piece{r};
  for (const RECT& e : list) {
    Subtract(piece, e);
    if (piece.empty()) return;
  }
  list.insert(list.end(), piece.begin(), piece.end());
  // Keep long lists from fragmenting without bound: fall back to the bounding box.
  if (list.size() > 64) list = RectList{Bounds(list)};
}

void Offset(RectList& list, int dx, int dy) {
  for (RECT& r : list) r = RectOffset(r, dx, dy);
}

RECT Bounds(const RectList& list) {
  // The empty start is ignored by RectUnion, and an empty list yields it unchanged.
  RECT b{0, 0, 0, 0};
  for (const RECT& r : list) b = RectUnion(b, r);
  return b;
}

bool Overlaps(const RectList& list, const RECT& r) {
  for (const RECT& e : list)
    if (!RectEmpty(RectIntersect(e, r))) return true;
  return false;
}

long Area(const RectList& list) {
  long a = 0;
  // Overlapping members would be counted twice.
  for (const RECT& r : list) a += long(r.right - r.left) * (r.bottom - r.top);
  return a;
}

}  // namespace platform::user
