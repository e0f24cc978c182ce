// Visible regions, update regions, device contexts of windows, WM_PAINT and
// scrolling.
#include <algorithm>
#include <map>

#include "user/seam.h"
#include "user/state.h"

namespace platform::user {
// BeginPaint calls this before it takes over the update region, and EndPaint calls CaretPaintEnd
// after the painted pixels have been presented.
void CaretPaintBegin(HWND hwnd);
void CaretPaintEnd(HWND hwnd);

namespace {

// One record per device context handed out through MakeDC or GetDC. FinishDC reads it to know what
// to present and whether the context is deleted, and WindowFromDC reads it to map a context back
// to its window. The short-lived contexts in PaintDesktop and ScrollWindowEx are not recorded, so
// those functions present and delete by themselves.
struct DcRec {
  HWND hwnd = 0;
  // Set for CS_OWNDC and CS_CLASSDC windows; such a context and its record stay alive after
  // ReleaseDC and EndPaint.
  bool own = false;
  bool window = false;  // a window DC (whole window)
  RECT bounds{};        // screen rectangle to present when released
};

std::map<HDC, DcRec>& Dcs() {
  static std::map<HDC, DcRec> m;
  return m;
}

// The window named by LockWindowUpdate, or 0; one window at a time can be locked. While it is set,
// Painting is false for that window, so its visible region comes out empty and it is not offered
// for WM_PAINT.
HWND g_locked = 0;

RECT WindowLocalRect(const Window* w) {
  return RECT{0, 0, w->rcWindow.right - w->rcWindow.left, w->rcWindow.bottom - w->rcWindow.top};
}

// The client area in window coordinates.
RECT ClientInWindow(const Window* w) {
  return RECT{w->rcClient.left - w->rcWindow.left, w->rcClient.top - w->rcWindow.top,
              w->rcClient.right - w->rcWindow.left, w->rcClient.bottom - w->rcWindow.top};
}

bool Painting(const Window* w) { return w->redraw && w->hwnd != g_locked; }

// Adds the part of a screen rectangle that a window really shows to its update region, then does
// the same for its descendants. A hidden window ends the descent, and so does skip, together with
// its whole subtree.
void ExposeTree(HWND hwnd, const RECT& screen, HWND skip) {
  if (hwnd == skip) return;
  Window* w = FindLocal(hwnd);
  if (!w || !(w->style & WS_VISIBLE)) return;
  RectList vis = VisibleRegion(hwnd, false, false);
  Intersect(vis, screen);
  if (!vis.empty()) {
    POINT o = WindowOrigin(hwnd);
    RECT client = ClientInWindow(w);
    for (RECT r : vis) {
      // The update region is kept in window coordinates, with 0,0 at the outer top left corner, so
      // it stays valid when the window moves.
      r = RectOffset(r, -o.x, -o.y);
      Add(w->update, r);
      MarkPaintPending();
      if (!RectEmpty(RectIntersect(r, client)) || true) w->erase = true;
      RECT inClient = RectIntersect(r, client);
      // A rectangle that reaches outside the client area touches the frame, so WM_NCPAINT is
      // needed as well.
      if (!EqualRect(&inClient, &r)) w->ncPaint = true;
    }
  }
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) ExposeTree(k, screen, skip);
}

}  // namespace

// Returns screen rectangles. It starts from the client or whole window rectangle and walks up to
// the desktop, at each level clipping to the parent and cutting out the siblings in front. An
// unknown, hidden or locked window gives an empty list, which callers treat as nothing to draw.
RectList VisibleRegion(HWND hwnd, bool client, bool clipChildren, bool clipSiblings) {
  State& s = S();
  Window* w = FindLocal(hwnd);
  if (!w || !IsWindowVisible(hwnd) || !Painting(w)) return {};
  RECT base = client ? ScreenClientRect(hwnd) : ScreenWindowRect(hwnd);
  if (hwnd == s.desktop) base = w->rcWindow;
  RectList vis{base};
  HWND cur = hwnd;
  while (cur && cur != s.desktop) {
    Window* cw = FindLocal(cur);
    if (!cw) return {};
    Window* pw = FindLocal(cw->parent);
    if (!pw) break;
    Intersect(vis, cw->parent == s.desktop ? pw->rcWindow : ScreenClientRect(cw->parent));
    bool clips = IsTopLevel(cw) || (cw->style & WS_CLIPSIBLINGS) || (cur == hwnd && clipSiblings && false);
    if (clips)
      for (HWND sib : pw->children) {
        // The child list runs front to back, so only the siblings before this one can cover it.
        // With children A, B, C and cur equal to B, A is subtracted and C is not.
        if (sib == cur) break;
        Window* sw = FindLocal(sib);
        if (sw && (sw->style & WS_VISIBLE)) Subtract(vis, ScreenWindowRect(sib));
      }
    if (vis.empty()) return vis;
    cur = cw->parent;
  }
  if (clipChildren) {
    // A child shows only inside its parent's client area (none for an icon), so only
    // that part of it hides the parent.
    RECT inside = ScreenClientRect(hwnd);
    for (HWND k : w->children) {
      Window* kw = FindLocal(k);
      if (!kw || !(kw->style & WS_VISIBLE)) continue;
      RECT part = RectIntersect(ScreenWindowRect(k), inside);
      if (!RectEmpty(part)) Subtract(vis, part);
    }
  }
  return vis;
}

// The rectangle is in window coordinates, and null means the whole window. Without frame it is cut
// to the client area, so the border is never marked. Nothing is painted here; the area is only
// recorded until a later WM_PAINT or UpdateWindow.
void InvalidateWindowArea(HWND hwnd, const RECT* rc, bool erase, bool children, bool frame) {
  Window* w = FindLocal(hwnd);
  if (!w || !IsWindowVisible(hwnd)) return;
  RECT whole = WindowLocalRect(w);
  RECT r = rc ? RectIntersect(*rc, whole) : whole;
  RECT client = ClientInWindow(w);
  if (!frame) r = RectIntersect(r, client);
  if (RectEmpty(r)) return;
  Add(w->update, r);
  MarkPaintPending();
  if (erase) w->erase = true;
  RECT inClient = RectIntersect(r, client);
  if (frame && !EqualRect(&inClient, &r)) w->ncPaint = true;
  if (!children) return;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) {
    Window* kw = FindLocal(k);
    if (!kw || !(kw->style & WS_VISIBLE)) continue;
    // The child's rectangle in this window's coordinates.
    RECT kr = RectOffset(kw->rcWindow, client.left, client.top);
    // A child's rcWindow is relative to its parent's client area, hence the shift above. With the
    // client at 4,23 and a child at {10,10,60,30}, kr is {14,33,64,53}. An invalid area of
    // {4,23,34,43} then meets it in {14,33,34,43}, which the next offset turns into {0,0,20,10} in
    // the child's own coordinates.
    RECT part = RectIntersect(RectIntersect(kr, r), client);
    if (RectEmpty(part)) continue;
    part = RectOffset(part, -kr.left, -kr.top);
    InvalidateWindowArea(k, &part, erase, true, true);
  }
}

// Spreads a damaged screen rectangle over everything that shows in it. The desktop gets only what
// no visible top-level window covers, and ExposeTree gives each window its own visible share.
void InvalidateScreen(const RECT& screen) {
  State& s = S();
  Window* d = FindLocal(s.desktop);
  RectList dv = VisibleRegion(s.desktop, true, true);
  Intersect(dv, screen);
  for (const RECT& r : dv) Add(d->update, r);
  if (!dv.empty()) d->erase = true;
  std::vector<HWND> tops = d->children;
  for (HWND h : tops) ExposeTree(h, screen, 0);
}

// Called with the screen rectangle that a window used to cover. The desktop, the parent and the
// siblings are marked where they now show through; the moved window itself is left out, so its own
// repainting is up to the caller.
void WindowsChanged(const RECT& oldScreen, HWND moved) {
  State& s = S();
  Window* d = FindLocal(s.desktop);
  RectList dv = VisibleRegion(s.desktop, true, true);
  Intersect(dv, oldScreen);
  for (const RECT& r : dv) Add(d->update, r);
  if (!dv.empty()) d->erase = true;
  Window* m = FindLocal(moved);
  Window* p = m ? FindLocal(m->parent) : nullptr;
  if (!p) return;
  if (p->hwnd != s.desktop) {
    // A child moved: its parent (and the siblings) show what it uncovered.
    POINT po = WindowOrigin(p->hwnd);
    RECT local = RectOffset(oldScreen, -po.x, -po.y);
    // Children are excluded here because the loop below reaches each sibling through ExposeTree,
    // which can pass over the moved window.
    InvalidateWindowArea(p->hwnd, &local, true, false, false);
  }
  std::vector<HWND> sibs = p->children;
  for (HWND h : sibs) ExposeTree(h, oldScreen, moved);
}

void MarkPaintPending() { S().paintPending = true; }

// True when WM_PAINT is due: either it was requested through RDW_INTERNALPAINT, or the update
// region touches the client area. Damage to the frame alone does not count, since ncPaint and
// WM_NCPAINT deal with that.
bool NeedsPaint(const Window* w) {
  if (!Painting(w)) return false;
  if (w->internalPaint) return true;
  if (w->update.empty()) return false;
  RECT client = ClientInWindow(w);
  return Overlaps(w->update, client);
}

void SendNcPaint(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  if (!w) return;
  // The flag and the frame part of the update region are cleared before sending, so anything the
  // handler invalidates stays pending. The handler may also destroy the window, so callers must
  // look it up again afterwards.
  w->ncPaint = false;
  Intersect(w->update, ClientInWindow(w));
  Send(hwnd, WM_NCPAINT, 1, 0);
}

namespace {
// Searches depth first and returns a parent before its children. On the way it sends WM_NCPAINT to
// windows where only the frame is damaged, so the search itself can run window procedures. A
// window that does not match the filter is still descended into, because a match may lie below it.
HWND Visit(HWND h, HWND filter) {
  Window* w = FindLocal(h);
  if (!w || !(w->style & WS_VISIBLE)) return 0;
  bool match = !filter || h == filter || IsChild(filter, h);
  if (match && Painting(w)) {
    if (w->ncPaint && !NeedsPaint(w)) {
      SendNcPaint(h);
      if (!(w = FindLocal(h))) return 0;
    }
    if (NeedsPaint(w)) return h;
    // What remains here lies outside the client area and no frame paint is pending, so no paint
    // message would ever consume it.
    if (!w->update.empty() && !w->ncPaint) w->update.clear();
  }
  // The list is copied because a WM_NCPAINT handler may create or destroy children during the
  // loop; a handle that has gone is dropped by the lookup in Visit.
  std::vector<HWND> kids = w->children;
  for (HWND k : kids)
    if (HWND r = Visit(k, filter)) return r;
  return 0;
}
}  // namespace

HWND FindPaintWindow(HWND filter) {
  State& s = S();
  if (!s.paintPending) return 0;
  Window* d = FindLocal(Desktop());
  std::vector<HWND> tops = d->children;
  for (HWND h : tops)
    if (HWND r = Visit(h, filter)) return r;
  // Only an unfiltered search that finds nothing proves that no window is waiting. A filtered one
  // may have passed over others, so the flag has to stay set.
  if (!filter) s.paintPending = false;
  return 0;
}

bool DesktopNeedsPaint() {
  Window* d = FindLocal(Desktop());
  return d && !d->update.empty();
}

void PaintDesktop() {
  State& s = S();
  Window* d = FindLocal(s.desktop);
  if (!d) return;
  RectList vis = VisibleRegion(s.desktop, true, true);
  RectList area = Intersection(vis, d->update);
  // The desktop has no paint message; its region is taken and cleared here, and the exposed area
  // is filled directly with the background colour.
  d->update.clear();
  d->erase = false;
  if (area.empty() || !seam::HaveScreenDC() || !seam::HaveGdi()) return;
  HDC hdc = screen::CreateScreenDC(POINT{0, 0}, area);
  if (!hdc) return;
  RECT b = Bounds(area);
  ::FillRect(hdc, &b, GetSysColorBrush(COLOR_BACKGROUND));
  screen::DeleteScreenDC(hdc);
  PresentScreen(b);
}

void PresentScreen(const RECT& r) {
  if (&screen::Present && !RectEmpty(r)) screen::Present(r);
}

namespace {

// Builds the context behind GetDC, GetWindowDC and BeginPaint: an origin that maps 0,0 to the
// client or window corner, plus a clip list in screen coordinates. The optional limit must be in
// screen coordinates too, as it is intersected with the visible region.
HDC MakeDC(HWND hwnd, bool window, const RectList* limit, bool forPaint) {
  Window* w = FindLocal(hwnd);
  if (!w || !seam::HaveScreenDC()) return 0;
  bool clipChildren = (w->style & WS_CLIPCHILDREN) != 0 || window;
  RectList vis;
  POINT origin;
  if (window) {
    vis = VisibleRegion(hwnd, false, clipChildren);
    // The origin is the outer corner here, so drawing can reach the frame.
    origin = WindowOrigin(hwnd);
  } else if (w->cls && (w->cls->style & CS_PARENTDC) && (w->style & WS_CHILD) && !forPaint) {
    // A CS_PARENTDC child may draw anywhere in its parent's visible client area, though the origin
    // stays its own. BeginPaint passes forPaint to keep painting inside the child.
    vis = VisibleRegion(w->parent, true, false);
    origin = ClientOrigin(hwnd);
  } else {
    vis = VisibleRegion(hwnd, true, clipChildren);
    origin = ClientOrigin(hwnd);
  }
  if (limit) vis = Intersection(vis, *limit);
  bool own = !window && w->cls && (w->cls->style & (CS_OWNDC | CS_CLASSDC));
  HDC hdc;
  if (own && w->ownDC) {
    // The stored context is reused, so whatever the program selected into it survives. Only origin
    // and clipping are refreshed, as the window may have moved or been covered since.
    hdc = w->ownDC;
    if (&screen::SetScreenDCRegion) screen::SetScreenDCRegion(hdc, origin, vis);
  } else {
    hdc = screen::CreateScreenDC(origin, vis);
    if (!hdc) return 0;
    if (own) w->ownDC = hdc;
  }
  DcRec rec;
  rec.hwnd = hwnd;
  rec.own = own;
  rec.window = window;
  rec.bounds = Bounds(vis);
  // For a reused context this replaces the old record, so the next release presents the current
  // bounds.
  Dcs()[hdc] = rec;
  return hdc;
}

// Presents what was drawn, then deletes the context unless the window owns it. Presenting uses the
// bounds of the whole clip list, as the drawing calls are not tracked.
void FinishDC(HDC hdc) {
  auto it = Dcs().find(hdc);
  if (it == Dcs().end()) return;
  DcRec rec = it->second;
  PresentScreen(rec.bounds);
  if (!rec.own) {
    Dcs().erase(it);
    screen::DeleteScreenDC(hdc);
  }
}

}  // namespace

// Drops the DCs of a window that goes away.
void ForgetWindowDCs(HWND hwnd) {
  for (auto it = Dcs().begin(); it != Dcs().end();) {
    if (it->second.hwnd == hwnd) {
      // An owned context loses only its record here. For the others the handle is read from the
      // entry before the entry is erased.
      if (!it->second.own && &screen::DeleteScreenDC) screen::DeleteScreenDC(it->first);
      it = Dcs().erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace platform::user

using namespace platform::user;

extern "C" {

// Takes client coordinates and shifts them by the client offset. With the client at 4,23,
// {0,0,10,10} becomes {4,23,14,33}. A null window repaints the whole screen and ignores the
// rectangle. Children are marked too unless the parent has WS_CLIPCHILDREN.
WINAPI_EXPORT BOOL WINAPI InvalidateRect(HWND hwnd, const RECT FAR* rc, BOOL erase) {
  if (!hwnd) {
    Window* d = FindLocal(Desktop());
    InvalidateScreen(d->rcWindow);
    return TRUE;
  }
  Window* w = FindLocal(hwnd);
  if (!w) return FALSE;
  RECT client = ClientInWindow(w);
  RECT r = rc ? RectOffset(*rc, client.left, client.top) : client;
  r = RectIntersect(r, client);
  InvalidateWindowArea(hwnd, &r, erase != 0, !(w->style & WS_CLIPCHILDREN), false);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN hrgn, BOOL erase) {
  if (!hrgn || !&::GetRgnBox) return InvalidateRect(hwnd, nullptr, erase);
  RECT box;
  if (::GetRgnBox(hrgn, &box) == 0) return FALSE;
  // Rectangle lists are enough here: the region's bounding box is repainted.
  return InvalidateRect(hwnd, &box, erase);
}

WINAPI_EXPORT BOOL WINAPI ValidateRect(HWND hwnd, const RECT FAR* rc) {
  Window* w = FindLocal(hwnd);
  if (!w) return FALSE;
  if (!rc) {
    // Without a rectangle every pending request is dropped, including the frame and an internal
    // paint. With one, only that part of the update region goes, and the erase request lasts until
    // the region is empty.
    w->update.clear();
    w->erase = false;
    w->ncPaint = false;
    w->internalPaint = false;
    return TRUE;
  }
  RECT client = ClientInWindow(w);
  Subtract(w->update, RectOffset(*rc, client.left, client.top));
  if (w->update.empty()) w->erase = false;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI ValidateRgn(HWND hwnd, HRGN hrgn) {
  if (!hrgn) return ValidateRect(hwnd, nullptr);
  if (!&::GetRgnBox) return FALSE;
  RECT box;
  if (::GetRgnBox(hrgn, &box) == 0) return FALSE;
  return ValidateRect(hwnd, &box);
}

// The flags are applied in a fixed order: invalidate, internal paint, validate, no-erase, then
// immediate update. When opposing flags are combined, the later step wins. A rectangle takes
// precedence over a region, of which only the bounding box is used.
WINAPI_EXPORT BOOL WINAPI RedrawWindow(HWND hwnd, const RECT FAR* rc, HRGN rgn, UINT flags) {
  if (!hwnd) hwnd = Desktop();
  Window* w = FindLocal(hwnd);
  if (!w) return FALSE;
  RECT box;
  const RECT* area = rc;
  if (!area && rgn && &::GetRgnBox && ::GetRgnBox(rgn, &box)) area = &box;
  RECT client = ClientInWindow(w);
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (flags & RDW_INVALIDATE) {
    if (hwnd == Desktop()) {
      InvalidateScreen(area ? *area : w->rcWindow);
    } else {
      // A given area is in client coordinates and is shifted; the default is already in window
      // coordinates and covers the frame, so the next line narrows it to the client area unless
      // RDW_FRAME is set.
      RECT r = area ? RectOffset(*area, client.left, client.top)
                    : RECT{0, 0, w->rcWindow.right - w->rcWindow.left, w->rcWindow.bottom - w->rcWindow.top};
      if (!area && !(flags & RDW_FRAME)) r = client;
      InvalidateWindowArea(hwnd, &r, (flags & RDW_ERASE) != 0, children, (flags & RDW_FRAME) != 0);
    }
  }
  if ((w = FindLocal(hwnd)) && (flags & RDW_INTERNALPAINT)) {
    w->internalPaint = true;
    MarkPaintPending();
  }
  if ((w = FindLocal(hwnd)) && (flags & RDW_NOINTERNALPAINT)) w->internalPaint = false;
  if ((flags & RDW_VALIDATE) && (w = FindLocal(hwnd))) {
    if (area)
      ValidateRect(hwnd, area);
    else
      ValidateRect(hwnd, nullptr);
  }
  if ((w = FindLocal(hwnd)) && (flags & RDW_NOERASE)) w->erase = false;
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
  return TRUE;
}

// Sends the paint messages straight to the window procedure, parent first and then the whole
// subtree. Each message may destroy the window, which is why it is looked up again after every
// send.
WINAPI_EXPORT void WINAPI UpdateWindow(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  if (!w) return;
  if (hwnd == Desktop()) {
    if (DesktopNeedsPaint()) PaintDesktop();
    return;
  }
  if (w->ncPaint && !NeedsPaint(w) && IsWindowVisible(hwnd)) SendNcPaint(hwnd);
  if ((w = FindLocal(hwnd)) && NeedsPaint(w) && IsWindowVisible(hwnd)) Send(hwnd, WM_PAINT, 0, 0);
  if (!(w = FindLocal(hwnd))) return;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) UpdateWindow(k);
}

WINAPI_EXPORT BOOL WINAPI GetUpdateRect(HWND hwnd, RECT FAR* rc, BOOL erase) {
  Window* w = FindLocal(hwnd);
  if (!w) {
    if (rc) *rc = RECT{0, 0, 0, 0};
    return FALSE;
  }
  RECT client = ClientInWindow(w);
  // This copy keeps the answer steady: the erase handler below may change or destroy the window,
  // yet the result still describes the region as it was on entry.
  RectList part = w->update;
  Intersect(part, client);
  RECT b = RectOffset(Bounds(part), -client.left, -client.top);
  if (part.empty()) b = RECT{0, 0, 0, 0};
  if (rc) *rc = b;
  if (erase && w->erase && !part.empty()) {
    HDC hdc = GetDC(hwnd);
    if (Send(hwnd, WM_ERASEBKGND, hdc, 0))
      if ((w = FindLocal(hwnd))) w->erase = false;
    if (hdc) ReleaseDC(hwnd, hdc);
  }
  return part.empty() ? FALSE : TRUE;
}

WINAPI_EXPORT int WINAPI GetUpdateRgn(HWND hwnd, HRGN hrgn, BOOL erase) {
  RECT r;
  // This call may send WM_ERASEBKGND, so the window is looked up only afterwards.
  BOOL any = GetUpdateRect(hwnd, &r, erase);
  Window* w = FindLocal(hwnd);
  if (!w || !hrgn || !&::SetRectRgn || !&::CombineRgn || !&::CreateRectRgn) return 0;
  RECT client = ClientInWindow(w);
  RectList part = w->update;
  Intersect(part, client);
  ::SetRectRgn(hrgn, 0, 0, 0, 0);
  for (RECT p : part) {
    p = RectOffset(p, -client.left, -client.top);
    HRGN t = ::CreateRectRgn(p.left, p.top, p.right, p.bottom);
    ::CombineRgn(hrgn, hrgn, t, RGN_OR);
    ::DeleteObject(t);
  }
  if (!any) return NULLREGION;
  return part.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

WINAPI_EXPORT int WINAPI ExcludeUpdateRgn(HDC hdc, HWND hwnd) {
  Window* w = FindLocal(hwnd);
  if (!w || !hdc || !&::ExcludeClipRect) return 0;
  RECT client = ClientInWindow(w);
  RectList part = w->update;
  Intersect(part, client);
  int r = SIMPLEREGION;
  for (RECT p : part) {
    p = RectOffset(p, -client.left, -client.top);
    r = ::ExcludeClipRect(hdc, p.left, p.top, p.right, p.bottom);
  }
  return r;
}

// Takes over the update region, clears it, and returns a context clipped to it. The frame is
// painted first, because SendNcPaint trims the region to the client area.
WINAPI_EXPORT HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT FAR* ps) {
  Window* w = FindLocal(hwnd);
  if (!w || !ps) return 0;
  *ps = PAINTSTRUCT{};
  CaretPaintBegin(hwnd);
  if (w->ncPaint) {
    SendNcPaint(hwnd);
    if (!(w = FindLocal(hwnd))) return 0;
  }
  RECT client = ClientInWindow(w);
  RectList part = w->update;
  Intersect(part, client);
  bool erase = w->erase;
  // Cleared before WM_ERASEBKGND is sent, so whatever the handler invalidates stays pending for
  // the next paint.
  w->update.clear();
  w->erase = false;
  w->internalPaint = false;
  POINT wo = WindowOrigin(hwnd);
  RectList screenPart = part;
  // The same region is needed in two systems. With the window at 100,50 and the client at 4,23, an
  // update of {4,23,54,43} gives the screen clip {104,73,154,93} and an rcPaint of {0,0,50,20}.
  Offset(screenPart, wo.x, wo.y);
  RECT paint = RectOffset(Bounds(part), -client.left, -client.top);
  if (part.empty()) paint = RECT{0, 0, 0, 0};
  HDC hdc = MakeDC(hwnd, false, &screenPart, true);
  ps->hdc = hdc;
  ps->rcPaint = paint;
  ps->fErase = FALSE;
  if (erase) {
    LRESULT done = Send(hwnd, WM_ERASEBKGND, hdc, 0);
    // fErase tells the program to erase the background itself, when its WM_ERASEBKGND handler
    // returned zero.
    ps->fErase = done ? FALSE : TRUE;
  }
  return hdc;
}

WINAPI_EXPORT void WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT FAR* ps) {
  if (ps && ps->hdc) FinishDC(ps->hdc);
  CaretPaintEnd(hwnd);
}

WINAPI_EXPORT HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd) {
    if (!seam::HaveScreenDC()) return 0;
    Window* d = FindLocal(Desktop());
    HDC hdc = platform::screen::CreateScreenDC(POINT{0, 0}, RectList{d->rcWindow});
    if (!hdc) return 0;
    DcRec rec;
    // The record keeps hwnd 0, so ReleaseDC accepts it with any window handle, and the whole
    // desktop rectangle is presented on release.
    rec.bounds = d->rcWindow;
    Dcs()[hdc] = rec;
    return hdc;
  }
  if (!FindLocal(hwnd)) return 0;
  return MakeDC(hwnd, false, nullptr, false);
}

WINAPI_EXPORT HDC WINAPI GetDCEx(HWND hwnd, HRGN, DWORD flags) {
  if (flags & DCX_WINDOW) return GetWindowDC(hwnd);
  return GetDC(hwnd);
}

WINAPI_EXPORT HDC WINAPI GetWindowDC(HWND hwnd) {
  if (!hwnd) return GetDC(0);
  if (!FindLocal(hwnd)) return 0;
  return MakeDC(hwnd, true, nullptr, false);
}

WINAPI_EXPORT int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
  auto it = Dcs().find(hdc);
  if (it == Dcs().end()) return 0;
  // A context can be released only through its own window; a null handle on either side skips the
  // check.
  if (hwnd && it->second.hwnd && it->second.hwnd != hwnd) return 0;
  FinishDC(hdc);
  return 1;
}

WINAPI_EXPORT HWND WINAPI WindowFromDC(HDC hdc) {
  auto it = Dcs().find(hdc);
  return it == Dcs().end() ? 0 : it->second.hwnd;
}

WINAPI_EXPORT int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT FAR* prcScroll, const RECT FAR* prcClip,
                                        HRGN hrgnUpdate, RECT FAR* prcUpdate, UINT flags) {
  Window* w = FindLocal(hwnd);
  if (!w) return 0;
  RECT cr;
  GetClientRect(hwnd, &cr);
  RECT scroll = prcScroll ? RectIntersect(*prcScroll, cr) : cr;
  RECT clip = prcClip ? RectIntersect(*prcClip, cr) : cr;
  RECT area = RectIntersect(scroll, clip);
  // Everything counts as uncovered until pixels have really been moved. If no copy can be made,
  // the whole area is reported and repainted.
  RectList uncovered{area};
  if ((dx || dy) && !RectEmpty(area)) {
    POINT co = ClientOrigin(hwnd);
    RECT screenArea = RectOffset(area, co.x, co.y);
    RectList vis = VisibleRegion(hwnd, true, (w->style & WS_CLIPCHILDREN) != 0);
    Intersect(vis, screenArea);
    // Pixels can move where both their old and their new place are visible.
    RectList from = vis;
    Offset(from, dx, dy);
    // Scrolling a fully visible 100 by 100 client area by dy -10 shifts it to {0,-10,100,90}; the
    // overlap {0,0,100,90} can be copied, and {0,90,100,100} stays uncovered.
    RectList moved = Intersection(from, vis);
    RectList scrolledFrom{RectOffset(scroll, co.x + dx, co.y + dy)};
    moved = Intersection(moved, scrolledFrom);
    if (!moved.empty() && seam::HaveScreenDC() && seam::HaveBlt()) {
      HDC hdc = platform::screen::CreateScreenDC(co, moved);
      if (hdc) {
        RECT b = RectOffset(Bounds(moved), -co.x, -co.y);
        ::BitBlt(hdc, b.left, b.top, b.right - b.left, b.bottom - b.top, hdc, b.left - dx, b.top - dy, SRCCOPY);
        platform::screen::DeleteScreenDC(hdc);
        PresentScreen(RectOffset(b, co.x, co.y));
        RectList movedClient = moved;
        Offset(movedClient, -co.x, -co.y);
        Subtract(uncovered, movedClient);
      }
    }
    // The pending update region moves with the pixels.
    if ((w = FindLocal(hwnd))) {
      RECT ciw = ClientInWindow(w);
      RECT scrollW = RectOffset(scroll, ciw.left, ciw.top);
      RectList inside, outside;
      // Damage inside the scrolled rectangle is moved by dx, dy and then cut to the clip
      // rectangle; damage outside it stays put. Without this, stale pixels would be copied to a
      // new place that nobody repaints.
      for (const RECT& r : w->update) {
        RECT i = RectIntersect(r, scrollW);
        if (!RectEmpty(i)) inside.push_back(RectOffset(i, dx, dy));
        RectList rest{r};
        Subtract(rest, scrollW);
        outside.insert(outside.end(), rest.begin(), rest.end());
      }
      w->update = outside;
      for (const RECT& r : inside) Add(w->update, RectIntersect(r, RectOffset(clip, ciw.left, ciw.top)));
      MarkPaintPending();
    }
  }
  if (flags & SW_SCROLLCHILDREN || (!prcScroll && !(flags & 0x8000))) {
    if ((w = FindLocal(hwnd))) {
      std::vector<HWND> kids = w->children;
      for (HWND k : kids) {
        Window* kw = FindLocal(k);
        if (!kw) continue;
        // Child positions are relative to the parent's client area, so the deltas are added
        // directly. SWP_NOREDRAW is passed, and each child is invalidated as a whole afterwards.
        SetPos(k, 0, kw->rcWindow.left + dx, kw->rcWindow.top + dy, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        InvalidateRect(k, nullptr, TRUE);
      }
    }
  }
  RECT ub = Bounds(uncovered);
  if (prcUpdate) *prcUpdate = uncovered.empty() ? RECT{0, 0, 0, 0} : ub;
  if (hrgnUpdate && &::SetRectRgn) ::SetRectRgn(hrgnUpdate, ub.left, ub.top, ub.right, ub.bottom);
  if (flags & SW_INVALIDATE)
    for (const RECT& r : uncovered) InvalidateRect(hwnd, &r, (flags & SW_ERASE) != 0);
  if (uncovered.empty()) return NULLREGION;
  return uncovered.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

WINAPI_EXPORT void WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT FAR* prcScroll, const RECT FAR* prcClip) {
  // Without a scroll rectangle the children move along; with one, the flag passed instead keeps
  // ScrollWindowEx from moving them.
  ScrollWindowEx(hwnd, dx, dy, prcScroll, prcClip, 0, nullptr,
                 SW_INVALIDATE | SW_ERASE | (prcScroll ? 0x8000 : SW_SCROLLCHILDREN));
}

WINAPI_EXPORT BOOL WINAPI ScrollDC(HDC hdc, int dx, int dy, const RECT FAR* prcScroll, const RECT FAR* prcClip,
                                   HRGN hrgnUpdate, RECT FAR* prcUpdate) {
  if (!hdc || !prcScroll) return FALSE;
  RECT scroll = *prcScroll;
  RECT clip = prcClip ? RectIntersect(*prcClip, scroll) : scroll;
  // Only pixels that land inside the clip are copied. Scrolling {0,0,100,100} by dy -10 gives dst
  // {0,0,100,90} and leaves {0,90,100,100} for the caller to repaint, as nothing is invalidated
  // here.
  RECT dst = RectIntersect(RectOffset(scroll, dx, dy), clip);
  if (!RectEmpty(dst) && seam::HaveBlt())
    ::BitBlt(hdc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, hdc, dst.left - dx, dst.top - dy,
             SRCCOPY);
  RectList rest{clip};
  Subtract(rest, dst);
  RECT ub = Bounds(rest);
  if (rest.empty()) ub = RECT{0, 0, 0, 0};
  if (prcUpdate) *prcUpdate = ub;
  if (hrgnUpdate && &::SetRectRgn) ::SetRectRgn(hrgnUpdate, ub.left, ub.top, ub.right, ub.bottom);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI LockWindowUpdate(HWND hwnd) {
  if (hwnd) {
    if (g_locked || !FindLocal(hwnd)) return FALSE;
    g_locked = hwnd;
    return TRUE;
  }
  HWND was = g_locked;
  g_locked = 0;
  // Exposed areas are not recorded while a window is locked, because its visible region is empty,
  // so the window is redrawn in full with its frame and children after unlocking.
  if (FindLocal(was)) RedrawWindow(was, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

}  // extern "C"
