// Regions as lists of non-overlapping rectangles: enough for visible and update
// regions of overlapping rectangular windows.
#pragma once

#include <vector>

#include "win/types.h"

namespace platform::user {

using RectList = std::vector<RECT>;

inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT RectIntersect(const RECT& a, const RECT& b);
RECT RectUnion(const RECT& a, const RECT& b);
RECT RectOffset(RECT r, int dx, int dy);
bool RectContains(const RECT& r, POINT p);

// Removes `cut` from every rectangle of the list.
void Subtract(RectList& list, const RECT& cut);
void Subtract(RectList& list, const RectList& cut);
// Keeps only what lies inside `keep`.
void Intersect(RectList& list, const RECT& keep);
RectList Intersection(const RectList& a, const RectList& b);
// Adds r (the parts not already covered).
void Add(RectList& list, const RECT& r);
void Offset(RectList& list, int dx, int dy);
RECT Bounds(const RectList& list);
bool Overlaps(const RectList& list, const RECT& r);
long Area(const RectList& list);

}  // namespace platform::user
