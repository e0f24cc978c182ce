// Positions, sizes, Z order, showing, minimising and maximising.
#include <algorithm>
#include <cstring>

#include "core/handles.h"
#include "user/seam.h"
#include "user/state.h"

namespace platform::user {
namespace {

// Places windows: it decides their rectangles, their rank among siblings and whether they are
// shown, minimised or maximised. SetPos is the centre; ShowWindow, MoveWindow, the deferred
// batches and SetWindowPlacement turn their arguments into its flags, and SetPos drops what would
// change nothing before it messages the window and updates its record. ShowWindow first lets
// ChangeState set the style bits and pick the new rectangle. Much of this sends messages whose
// handlers may destroy the window, so a Window pointer is looked up again after a send before it
// is used. The rest answers questions about geometry: coordinate mapping, frame sizes and which
// window lies under a point.
bool ZChanges(Window* w, HWND after) {
  Window* p = FindLocal(w->parent);
  if (!p) return false;
  auto& c = p->children;
  auto it = std::find(c.begin(), c.end(), w->hwnd);
  if (it == c.end()) return false;
  if (after == HWND_TOP) {
    // Already the highest of its band (topmost windows stay above the others).
    for (auto j = c.begin(); j != it; ++j) {
      Window* o = FindLocal(*j);
      if (o && ((o->exStyle & WS_EX_TOPMOST) == (w->exStyle & WS_EX_TOPMOST))) return true;
    }
    return false;
  }
  // The list runs from the top of the Z order down, so the lowest window is the last entry.
  if (after == HWND_BOTTOM) return (it + 1) != c.end();
  if (after == HWND_TOPMOST) return !(w->exStyle & WS_EX_TOPMOST) || it != c.begin();
  if (after == HWND_NOTOPMOST) return (w->exStyle & WS_EX_TOPMOST) != 0;
  if (after == w->hwnd) return false;
  auto a = std::find(c.begin(), c.end(), after);
  if (a == c.end()) return false;
  // Already directly below the named sibling means no change: with children A, B, C, placing B
  // after A finds A + 1 equal to B.
  return (a + 1) != it;
}

// Takes the window out of its parent's list and puts it back at the new rank. Asking for
// HWND_TOPMOST or HWND_NOTOPMOST also sets or clears WS_EX_TOPMOST; the other requests leave that
// bit alone.
void Reorder(Window* w, HWND after) {
  Window* p = FindLocal(w->parent);
  if (!p) return;
  auto& c = p->children;
  auto it = std::find(c.begin(), c.end(), w->hwnd);
  if (it == c.end()) return;
  c.erase(it);
  // Counts the topmost windows at the head of the list. It runs after the erase, so the moving
  // window is not counted. Example: T1, T2, A, B with B sent to HWND_TOP becomes T1, T2, A, the
  // count is 2, and the result is T1, T2, B, A.
  auto firstNonTop = [&]() {
    size_t i = 0;
    while (i < c.size()) {
      Window* o = FindLocal(c[i]);
      if (!o || !(o->exStyle & WS_EX_TOPMOST)) break;
      ++i;
    }
    return i;
  };
  if (after == HWND_TOPMOST) {
    w->exStyle |= WS_EX_TOPMOST;
    c.insert(c.begin(), w->hwnd);
  } else if (after == HWND_NOTOPMOST) {
    w->exStyle &= ~DWORD(WS_EX_TOPMOST);
    c.insert(c.begin() + long(firstNonTop()), w->hwnd);
  } else if (after == HWND_TOP) {
    size_t i = (w->exStyle & WS_EX_TOPMOST) ? 0 : firstNonTop();
    c.insert(c.begin() + long(i), w->hwnd);
  } else if (after == HWND_BOTTOM) {
    c.push_back(w->hwnd);
  } else {
    // Searched after the erase, because erasing invalidates iterators from that point on.
    auto a = std::find(c.begin(), c.end(), after);
    if (a == c.end())
      c.insert(c.begin(), w->hwnd);
    else
      c.insert(a + 1, w->hwnd);
  }
}

// A hidden, minimised or zero-sized window still keeps its place; these give the
// resting spot of an icon: the first free slot along the bottom of the parent.
POINT IconSlot(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  Window* p = w ? FindLocal(w->parent) : nullptr;
  if (!p) return POINT{0, 0};
  int pw = p->rcClient.right - p->rcClient.left, ph = p->rcClient.bottom - p->rcClient.top;
  int sx = GetSystemMetrics(SM_CXICONSPACING), sy = GetSystemMetrics(SM_CYICONSPACING);
  // At least one per row, or a parent narrower than the spacing would give a division by zero
  // below.
  int perRow = std::max(1, pw / sx);
  for (int slot = 0; slot < 4096; ++slot) {
    // Slots run left to right, the bottom row first, then upwards. With a parent 640 wide and a
    // spacing of 75 there are 8 per row, so slot 9 lies at x = 75, two rows up from the bottom
    // edge.
    POINT pt{(slot % perRow) * sx, ph - (slot / perRow + 1) * sy};
    bool taken = false;
    for (HWND k : p->children) {
      Window* o = FindLocal(k);
      if (!o || k == hwnd || !(o->style & WS_MINIMIZE)) continue;
      // Only an exact match of the corner takes a slot; an icon lying off the grid blocks none.
      // Hidden icons count as well.
      if (o->rcWindow.left == pt.x && o->rcWindow.top == pt.y) taken = true;
    }
    if (!taken) return pt;
  }
  // With every slot tried and taken, icons share the first one.
  return POINT{0, ph - sy};
}

// The icon and, below it, room for a title of two lines.
SIZE IconSize() {
  // As wide as a grid cell. With an icon height of 32 and a caption height of 20 the height is 32
  // + 2 + 2 * 16 = 66.
  return SIZE{GetSystemMetrics(SM_CXICONSPACING),
              GetSystemMetrics(SM_CYICON) + 2 + 2 * (GetSystemMetrics(SM_CYCAPTION) - 4)};
}

}  // namespace

// Fills in the default limits, then lets the window change them in place through WM_GETMINMAXINFO.
// The handler may destroy the window, so callers must look it up again. An unknown handle gives an
// all-zero structure.
void GetMinMax(HWND hwnd, MINMAXINFO* mmi) {
  Window* w = FindLocal(hwnd);
  *mmi = MINMAXINFO{};
  if (!w) return;
  Window* p = FindLocal(w->parent);
  int pw = p ? p->rcClient.right - p->rcClient.left : GetSystemMetrics(SM_CXSCREEN);
  int ph = p ? p->rcClient.bottom - p->rcClient.top : GetSystemMetrics(SM_CYSCREEN);
  int bx = 0, by = 0;
  if (w->style & WS_THICKFRAME) {
    bx = GetSystemMetrics(SM_CXFRAME);
    by = GetSystemMetrics(SM_CYFRAME);
  } else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
    bx = GetSystemMetrics(SM_CXDLGFRAME);
    by = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (w->style & WS_BORDER) {
    bx = GetSystemMetrics(SM_CXBORDER);
    by = GetSystemMetrics(SM_CYBORDER);
  }
  // A maximised window is larger than the parent's client area by its frame on each side and
  // starts that far outside it, so the frame falls beyond the edges. With a frame of 4 and a
  // parent 640 wide it is 648 wide at x = -4.
  mmi->ptMaxSize = POINT{pw + 2 * bx, ph + 2 * by};
  mmi->ptMaxPosition = POINT{-bx, -by};
  mmi->ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXSCREEN) + 2 * bx, GetSystemMetrics(SM_CYSCREEN) + 2 * by};
  mmi->ptReserved = POINT{w->rcWindow.left, w->rcWindow.top};
  Send(hwnd, WM_GETMINMAXINFO, 0, LPARAM(mmi));
}

// Returns false for an unknown window, the desktop, an insert-after window that is not a sibling,
// or a window destroyed while the change was being negotiated. A request that changes nothing
// succeeds.
bool SetPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  State& s = S();
  Window* w = FindLocal(hwnd);
  if (!w || hwnd == s.desktop) return false;
  bool visible = (w->style & WS_VISIBLE) != 0;
  // Noted before the flags are reduced: a child already at the requested rank must still get
  // WM_CHILDACTIVATE.
  const bool zRequested = !(flags & SWP_NOZORDER);
  // The style bit is the window's own, whatever its ancestors' state. Showing a shown window or
  // hiding a hidden one is dropped here, so it does not count as a change later.
  if (visible) flags &= ~SWP_SHOWWINDOW;
  if (!visible) flags &= ~SWP_HIDEWINDOW;
  if ((flags & SWP_SHOWWINDOW) && (flags & SWP_HIDEWINDOW)) flags &= ~SWP_HIDEWINDOW;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  if (!(flags & SWP_NOZORDER)) {
    if (after != HWND_TOP && after != HWND_BOTTOM && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
      Window* a = FindLocal(after);
      if (!a || a->parent != w->parent) return false;
    }
    if (!ZChanges(w, after)) flags |= SWP_NOZORDER;
  }
  // A child "activated" by SetWindowPos hears of it (MDI children rely on it).
  bool childActivate = (w->style & WS_CHILD) && !(flags & SWP_NOACTIVATE);
  // Children do not become the active window; childActivate has kept the request for the message
  // sent instead.
  if (w->style & WS_CHILD) flags |= SWP_NOACTIVATE;
  // Turns a move to the same corner or a resize to the same size into SWP_NOMOVE or SWP_NOSIZE. It
  // runs again after WM_WINDOWPOSCHANGING, since the handler may have changed the numbers.
  auto settle = [&](Window* ww, UINT& f, int nx, int ny, int ncx, int ncy) {
    if (!(f & SWP_NOMOVE) && nx == ww->rcWindow.left && ny == ww->rcWindow.top) f |= SWP_NOMOVE;
    if (!(f & SWP_NOSIZE) && ncx == ww->rcWindow.right - ww->rcWindow.left &&
        ncy == ww->rcWindow.bottom - ww->rcWindow.top)
      f |= SWP_NOSIZE;
  };
  settle(w, flags, x, y, cx, cy);
  const UINT kChanges = SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED;
  bool wantsActivation = !(flags & SWP_NOACTIVATE) && s.active != hwnd && (visible || (flags & SWP_SHOWWINDOW));
  if ((flags & SWP_NOMOVE) && (flags & SWP_NOSIZE) && (flags & SWP_NOZORDER) && !(flags & kChanges)) {
    // Nothing moves: nothing is sent (a window moving itself in WM_MOVE must not recurse).
    if (wantsActivation && IsTopLevel(w)) Activate(hwnd, WA_ACTIVE, false);
    if (childActivate && zRequested) Send(hwnd, WM_CHILDACTIVATE, 0, 0);
    return true;
  }

  WINDOWPOS pos{hwnd, after, x, y, cx, cy, flags};
  // The handler must see the real rectangle, not the caller's ignored arguments, when a move or
  // size was not asked for.
  if (flags & SWP_NOMOVE) {
    pos.x = w->rcWindow.left;
    pos.y = w->rcWindow.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = w->rcWindow.right - w->rcWindow.left;
    pos.cy = w->rcWindow.bottom - w->rcWindow.top;
  }
  Send(hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
  if (!(w = FindLocal(hwnd))) return false;
  // The handler has the last word: its flags, position and insert-after window replace the
  // caller's, so every no-change test is repeated on them.
  flags = pos.flags;
  settle(w, flags, pos.x, pos.y, std::max(0, pos.cx), std::max(0, pos.cy));
  if (!(flags & SWP_NOZORDER) && !ZChanges(w, pos.hwndInsertAfter)) flags |= SWP_NOZORDER;

  // Captured before the record changes; the repaint below needs to know which part of the screen
  // the window used to cover.
  RECT oldScreen = ScreenWindowRect(hwnd);
  bool wasVisible = IsWindowVisible(hwnd);
  RECT oldWindow = w->rcWindow, oldClient = w->rcClient;
  RECT nw = oldWindow;
  // Moving shifts the whole rectangle, and the size is then measured from the new corner. From
  // (10,10)-(110,60), a move to (30,40) with size 200 by 100 gives (30,40)-(230,140).
  if (!(flags & SWP_NOMOVE)) nw = RectOffset(nw, pos.x - nw.left, pos.y - nw.top);
  if (!(flags & SWP_NOSIZE)) {
    nw.right = nw.left + std::max(0, pos.cx);
    nw.bottom = nw.top + std::max(0, pos.cy);
  }
  if (!(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS ncp{};
    // On entry the first rectangle is the proposed window; on return it holds the client area. The
    // other two are the old window and the old client area.
    ncp.rgrc[0] = nw;
    ncp.rgrc[1] = oldWindow;
    ncp.rgrc[2] = oldClient;
    ncp.lppos = &pos;
    // Set before the message so that a handler asking for the window's rectangle gets the new one,
    // and again afterwards because nested calls may have altered it.
    w->rcWindow = nw;
    Send(hwnd, WM_NCCALCSIZE, TRUE, LPARAM(&ncp));
    if (!(w = FindLocal(hwnd))) return false;
    w->rcWindow = nw;
    w->rcClient = ncp.rgrc[0];
  } else {
    // Without a resize or frame change the client area keeps its place inside the window, so it
    // shifts by the same distance and no WM_NCCALCSIZE is needed.
    w->rcWindow = nw;
    w->rcClient = RectOffset(oldClient, nw.left - oldWindow.left, nw.top - oldWindow.top);
  }
  if (!(flags & SWP_NOZORDER)) Reorder(w, pos.hwndInsertAfter);
  if (flags & SWP_SHOWWINDOW) {
    w->style |= WS_VISIBLE;
    w->everShown = true;
  }
  if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;

  bool nowVisible = IsWindowVisible(hwnd);
  // SWP_NOREDRAW does not hold back the repaint when the window is being shown or hidden.
  if (!(flags & SWP_NOREDRAW) || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) {
    bool geometry = !(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED) ||
                    !(flags & SWP_NOZORDER) || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW));
    if (geometry) {
      // The area the window covered before is reported first, then the window itself is
      // invalidated with its frame and children at the new place.
      if (wasVisible) WindowsChanged(oldScreen, hwnd);
      if (nowVisible) InvalidateWindowArea(hwnd, nullptr, true, true, true);
    }
  }
  // Done after the window has its place and visibility, so activation handlers find it in its
  // final state.
  if (!(flags & SWP_NOACTIVATE) && nowVisible && (w = FindLocal(hwnd)) && IsTopLevel(w) && s.active != hwnd)
    Activate(hwnd, WA_ACTIVE, false);
  // Destroyed by an activation handler: the positioning itself was carried out, so this counts as
  // success.
  if (!FindLocal(hwnd)) return true;
  // WM_WINDOWPOSCHANGED reports the outcome, including the corner and size of parts that did not
  // change.
  pos.flags = flags;
  pos.x = nw.left;
  pos.y = nw.top;
  pos.cx = nw.right - nw.left;
  pos.cy = nw.bottom - nw.top;
  Send(hwnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
  if (childActivate && FindLocal(hwnd) && IsWindowVisible(hwnd)) Send(hwnd, WM_CHILDACTIVATE, 0, 0);
  // A hidden window gives up the focus and the activation once it is hidden.
  if ((flags & SWP_HIDEWINDOW) && (w = FindLocal(hwnd))) {
    // IsChild makes this cover focus held by any descendant, not just by the hidden child itself.
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus)) && (w->style & WS_CHILD)) SetFocus(w->parent);
    if (s.active == hwnd) ActivateOther(hwnd);
  }
  return true;
}

}  // namespace platform::user

using namespace platform::user;

namespace {

// Minimise, maximise or restore: the new rectangle and the style bits.
void ChangeState(HWND hwnd, int cmd, UINT& swp, RECT& target) {
  Window* w = FindLocal(hwnd);
  target = w->rcWindow;
  bool wasMin = (w->style & WS_MINIMIZE) != 0, wasMax = (w->style & WS_MAXIMIZE) != 0;
  // Saved only from the normal state. Going from icon to maximised would otherwise store the
  // icon's rectangle as the one to restore.
  if (!wasMin && !wasMax) w->rcNormal = w->rcWindow;
  switch (cmd) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      if (wasMin) return;
      // Remembers where a later restore leads: back to maximised, or to the normal rectangle.
      if (wasMax)
        w->restoreToMax = true;
      else
        w->restoreToMax = false;
      // An icon returns to its earlier spot; a negative x, as in a new window, means none has been
      // assigned yet.
      POINT slot = w->ptIcon.x >= 0 ? w->ptIcon : IconSlot(hwnd);
      w->ptIcon = slot;
      SIZE sz = IconSize();
      w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
      target = RECT{slot.x, slot.y, slot.x + sz.cx, slot.y + sz.cy};
      swp |= SWP_FRAMECHANGED;
      break;
    }
    case SW_SHOWMAXIMIZED: {
      if (wasMax) return;
      MINMAXINFO mmi;
      GetMinMax(hwnd, &mmi);
      // GetMinMax has sent a message, so the old pointer may be stale.
      if (!(w = FindLocal(hwnd))) return;
      w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      target = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                    mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
      swp |= SWP_FRAMECHANGED;
      break;
    }
    default: {  // restore
      // Restoring takes two steps here: a maximised window that was minimised first becomes
      // maximised again, and a second restore brings back rcNormal. The flag is cleared now so the
      // second call takes the branch below.
      if (wasMin && w->restoreToMax) {
        w->style &= ~WS_MINIMIZE;
        w->restoreToMax = false;
        MINMAXINFO mmi;
        GetMinMax(hwnd, &mmi);
        if (!(w = FindLocal(hwnd))) return;
        w->style |= WS_MAXIMIZE;
        target = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                      mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
      } else if (wasMin || wasMax) {
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        target = w->rcNormal;
      } else {
        return;
      }
      swp |= SWP_FRAMECHANGED;
    }
  }
}

}  // namespace

extern "C" {

// Returns whether the window was visible before the call, not whether the call worked.
WINAPI_EXPORT BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  State& s = S();
  Window* w = Find(hwnd);
  if (!w || hwnd == s.desktop) return FALSE;
  if (w->remote) return RemoteShow(w, cmd);
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  const bool wasIconic = (w->style & WS_MINIMIZE) != 0;
  UINT swp = 0;
  bool show = true;
  bool activate = true;
  bool changeState = false;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      show = false;
      swp = SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
      break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
      activate = false;
      changeState = true;
      break;
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      changeState = true;
      break;
    case SW_SHOWNOACTIVATE:
      activate = false;
      changeState = true;
      // From here on it is an ordinary restore, also for the hook; only the cleared activate
      // differs.
      cmd = SW_SHOWNORMAL;
      break;
    case SW_SHOW:
      break;
    case SW_SHOWNA:
      activate = false;
      break;
    default:
      return FALSE;
  }
  // A nonzero answer from the hook vetoes the change before any style bit or message.
  if (changeState && HasHook(WH_CBT) && CallHooks(WH_CBT, HCBT_MINMAX, hwnd, cmd)) return wasVisible;
  if (!(w = FindLocal(hwnd))) return FALSE;
  // Sent before the change, so the handler still finds the window in its old state.
  if (show && !wasVisible) {
    Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = FindLocal(hwnd))) return FALSE;
  } else if (!show) {
    Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
    if (!(w = FindLocal(hwnd))) return FALSE;
  }
  RECT target = w->rcWindow;
  if (changeState) ChangeState(hwnd, cmd, swp, target);
  if (!(w = FindLocal(hwnd))) return FALSE;
  if (show) {
    swp |= SWP_SHOWWINDOW;
    // No new rectangle was chosen, so the position and size must stay as they are.
    if (!(swp & SWP_FRAMECHANGED)) swp |= SWP_NOMOVE | SWP_NOSIZE;
    // Without activation, and for children, the window is shown at its present rank instead of
    // being raised.
    if (!activate || (w->style & WS_CHILD)) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
  }
  bool wasActive = s.active == hwnd;
  SetPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top, swp);
  if (!(w = FindLocal(hwnd))) return wasVisible;
  // Popups owned by a window that becomes an icon go with it, and come back with it.
  bool nowIconic = (w->style & WS_MINIMIZE) != 0;
  if (IsTopLevel(w) && nowIconic != wasIconic) {
    std::vector<HWND> owned;
    // Collected first because the messages sent below can create or destroy windows while the
    // table would still be walked.
    s.windows.table.ForEach([&](uint16_t h, Window& o) {
      if (o.owner == hwnd && !o.remote) owned.push_back(h);
    });
    for (HWND o : owned) {
      Window* ow = FindLocal(o);
      if (!ow) continue;
      if (nowIconic && (ow->style & WS_VISIBLE)) {
        Send(o, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
        if ((ow = FindLocal(o))) {
          // Marks popups hidden by this step, so that restoring the owner leaves alone those that
          // were already hidden.
          ow->hiddenWithOwner = true;
          SetPos(o, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      } else if (!nowIconic && ow->hiddenWithOwner) {
        ow->hiddenWithOwner = false;
        Send(o, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
        if (FindLocal(o))
          SetPos(o, 0, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    if (!(w = FindLocal(hwnd))) return wasVisible;
  }
  // Minimising the active window hands activation on.
  if (cmd == SW_MINIMIZE && (wasActive || s.active == hwnd) && IsTopLevel(w)) ActivateOther(hwnd);
  if ((w = FindLocal(hwnd)) && (swp & SWP_FRAMECHANGED) && (w->style & WS_CHILD) && (w->style & WS_MAXIMIZE)) (void)0;
  return wasVisible;
}

WINAPI_EXPORT BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  // The zero insert-after is ignored under SWP_NOZORDER; moving neither raises nor activates.
  return SetPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW)) ? TRUE : FALSE;
}

WINAPI_EXPORT BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  return SetPos(hwnd, after, x, y, cx, cy, flags) ? TRUE : FALSE;
}

}  // extern "C"

namespace {
// One batch of pending positions, kept in order of first mention until EndDeferWindowPos.
struct DeferRec {
  std::vector<WINDOWPOS> items;
};
platform::HandleTable<DeferRec>& Defers() {
  static platform::HandleTable<DeferRec> t(1, 0x3FFF);
  return t;
}
}  // namespace

extern "C" {

WINAPI_EXPORT HDWP WINAPI BeginDeferWindowPos(int n) {
  if (n < 0) return 0;
  auto r = std::make_unique<DeferRec>();
  // The count is just a hint: the reservation stops at 256 and the list grows beyond it when
  // needed.
  r->items.reserve(size_t(std::min(n, 256)));
  return Defers().Insert(std::move(r));
}

WINAPI_EXPORT HDWP WINAPI DeferWindowPos(HDWP hdwp, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  DeferRec* r = Defers().Lookup(hdwp);
  if (!r) return 0;
  // One bad window discards the whole batch, earlier entries included, and its handle is no longer
  // valid.
  if (!FindLocal(hwnd)) {
    Defers().Erase(hdwp);
    return 0;
  }
  // A window named twice keeps its place in the order, but the later request replaces the earlier
  // one entirely; flags are not merged.
  for (WINDOWPOS& p : r->items)
    if (p.hwnd == hwnd) {
      p = WINDOWPOS{hwnd, after, x, y, cx, cy, flags};
      return hdwp;
    }
  r->items.push_back(WINDOWPOS{hwnd, after, x, y, cx, cy, flags});
  return hdwp;
}

WINAPI_EXPORT BOOL WINAPI EndDeferWindowPos(HDWP hdwp) {
  // Taken out of the table first, so handlers running during the moves can no longer add to this
  // batch.
  auto r = Defers().Remove(hdwp);
  if (!r) return FALSE;
  // Applied one after another. A window destroyed meanwhile fails its own SetPos without stopping
  // the rest, and the result is still TRUE.
  for (const WINDOWPOS& p : r->items) SetPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags);
  return TRUE;
}

WINAPI_EXPORT void WINAPI BringWindowToTop(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w && w->remote) {
    RemoteActivate(w);
    return;
  }
  // SWP_NOACTIVATE is left out on purpose of effect: a visible top-level window is also activated,
  // and a child gets WM_CHILDACTIVATE.
  SetPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Minimises the window; it does not destroy it.
WINAPI_EXPORT BOOL WINAPI CloseWindow(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  ShowWindow(hwnd, SW_MINIMIZE);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI OpenIcon(HWND hwnd) {
  if (!IsIconic(hwnd)) return FALSE;
  // An icon that was maximised before comes back maximised, through restoreToMax.
  ShowWindow(hwnd, SW_SHOWNORMAL);
  return TRUE;
}

WINAPI_EXPORT UINT WINAPI ArrangeIconicWindows(HWND hwnd) {
  Window* p = FindLocal(hwnd ? hwnd : Desktop());
  if (!p) return 0;
  std::vector<HWND> icons;
  for (HWND k : p->children)
    if (Window* o = FindLocal(k); o && (o->style & WS_MINIMIZE) && (o->style & WS_VISIBLE)) icons.push_back(k);
  for (HWND k : icons)
    if (Window* o = FindLocal(k)) o->ptIcon = POINT{-30000, -30000};
  // Parked far off the grid so that IconSlot does not find the old places taken.
  for (HWND k : icons) {
    Window* o = FindLocal(k);
    if (!o) continue;
    o->rcWindow = RectOffset(o->rcWindow, -30000 - o->rcWindow.left, -30000 - o->rcWindow.top);
  }
  // Each icon is placed before the next slot is searched, so its slot then counts as taken: with
  // an empty grid three icons get slots 0, 1 and 2, in Z order from the top.
  for (HWND k : icons) {
    Window* o = FindLocal(k);
    if (!o) continue;
    POINT slot = IconSlot(k);
    o->ptIcon = slot;
    SetPos(k, 0, slot.x, slot.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return UINT(icons.size());
}

WINAPI_EXPORT BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT FAR* wp) {
  Window* w = FindLocal(hwnd);
  if (!w || !wp) return FALSE;
  wp->length = sizeof(WINDOWPLACEMENT);
  wp->flags = w->restoreToMax ? WPF_RESTORETOMAXIMIZED : 0;
  // Hidden wins over the other states, so a hidden icon reports SW_HIDE.
  if (!(w->style & WS_VISIBLE))
    wp->showCmd = SW_HIDE;
  else if (w->style & WS_MINIMIZE)
    wp->showCmd = SW_SHOWMINIMIZED;
  else if (w->style & WS_MAXIMIZE)
    wp->showCmd = SW_SHOWMAXIMIZED;
  else
    wp->showCmd = SW_SHOWNORMAL;
  wp->ptMinPosition = w->ptIcon;
  wp->ptMaxPosition = w->ptMax;
  // In the normal state rcNormal may be out of date, as moves do not update it, so the live
  // rectangle is given.
  wp->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->rcNormal : w->rcWindow;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT FAR* wp) {
  Window* w = FindLocal(hwnd);
  if (!w || !wp) return FALSE;
  const RECT& r = wp->rcNormalPosition;
  // Inverted rectangles are refused before anything is stored; empty ones pass.
  if (r.right < r.left || r.bottom < r.top) return FALSE;
  if (wp->flags & WPF_SETMINPOSITION) w->ptIcon = wp->ptMinPosition;
  w->ptMax = wp->ptMaxPosition;
  // An icon or maximised window just remembers the rectangle for a later restore; a normal one
  // moves there at once.
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    w->rcNormal = r;
  } else {
    SetPos(hwnd, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if ((w = FindLocal(hwnd))) w->rcNormal = r;
  }
  if (!FindLocal(hwnd)) return FALSE;
  ShowWindow(hwnd, int(wp->showCmd));
  return TRUE;
}

WINAPI_EXPORT void WINAPI GetWindowRect(HWND hwnd, RECT FAR* rc) {
  if (!rc) return;
  if (!FindLocal(hwnd)) {
    *rc = RECT{0, 0, 0, 0};
    return;
  }
  *rc = ScreenWindowRect(hwnd);
}

WINAPI_EXPORT void WINAPI GetClientRect(HWND hwnd, RECT FAR* rc) {
  if (!rc) return;
  Window* w = FindLocal(hwnd);
  if (!w) {
    *rc = RECT{0, 0, 0, 0};
    return;
  }
  *rc = RECT{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
}

WINAPI_EXPORT void WINAPI ClientToScreen(HWND hwnd, POINT FAR* pt) {
  if (!pt || !FindLocal(hwnd)) return;
  POINT o = ClientOrigin(hwnd);
  pt->x += o.x;
  pt->y += o.y;
}

WINAPI_EXPORT void WINAPI ScreenToClient(HWND hwnd, POINT FAR* pt) {
  if (!pt || !FindLocal(hwnd)) return;
  POINT o = ClientOrigin(hwnd);
  pt->x -= o.x;
  pt->y -= o.y;
}

// A null handle stands for the screen. With client origins (100,50) for from and (30,20) for to,
// the point (5,5) becomes (75,35).
WINAPI_EXPORT void WINAPI MapWindowPoints(HWND from, HWND to, POINT FAR* pts, UINT n) {
  if (!pts) return;
  POINT a = from ? ClientOrigin(from) : POINT{0, 0};
  POINT b = to ? ClientOrigin(to) : POINT{0, 0};
  for (UINT i = 0; i < n; ++i) {
    pts[i].x += a.x - b.x;
    pts[i].y += a.y - b.y;
  }
}

WINAPI_EXPORT void WINAPI AdjustWindowRectEx(RECT FAR* rc, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rc) return;
  // Measures the frame on a sample rectangle and adds it to the caller's. If the sample's client
  // area were (4,24)-(996,996), the result would grow by 4 at the left, right and bottom and by 24
  // at the top.
  RECT probe{0, 0, 1000, 1000};
  RECT client = DefaultNcClient(style, exStyle, menu != 0, probe);
  rc->left -= client.left - probe.left;
  rc->top -= client.top - probe.top;
  rc->right += probe.right - client.right;
  rc->bottom += probe.bottom - client.bottom;
}

WINAPI_EXPORT void WINAPI AdjustWindowRect(RECT FAR* rc, DWORD style, BOOL menu) {
  AdjustWindowRectEx(rc, style, menu, 0);
}

}  // extern "C"

namespace {
// The deepest visible, enabled window under pt, asking WM_NCHITTEST on the way.
HWND HitWindow(HWND parent, POINT pt, bool skipDisabled, bool askHitTest) {
  Window* p = FindLocal(parent);
  if (!p) return 0;
  // A copy, since a WM_NCHITTEST handler may reorder, add or destroy children during the loop.
  std::vector<HWND> kids = p->children;
  for (HWND k : kids) {
    Window* c = FindLocal(k);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    RECT r = ScreenWindowRect(k);
    if (!RectContains(r, pt)) continue;
    if (askHitTest) {
      LRESULT ht = Send(k, WM_NCHITTEST, 0, MAKELPARAM(WORD(int16_t(pt.x)), WORD(int16_t(pt.y))));
      // A transparent window lets the search go on to the siblings beneath it.
      if (ht == HTTRANSPARENT) continue;
      if (!(c = FindLocal(k))) continue;
    }
    // A disabled child hides what lies under it, and the hit goes to its parent. Disabled
    // top-level windows are not treated this way.
    if (skipDisabled && (c->style & WS_DISABLED) && (c->style & WS_CHILD)) return parent;
    if (c->style & WS_MINIMIZE) return k;
    // Children are searched only inside the client area; a hit on the frame belongs to the window
    // itself.
    if (RectContains(ScreenClientRect(k), pt)) {
      HWND deeper = HitWindow(k, pt, skipDisabled, askHitTest);
      if (deeper) return deeper;
    }
    return k;
  }
  return 0;
}
}  // namespace

namespace platform::user {
HWND WindowUnder(POINT pt) {
  HWND h = HitWindow(Desktop(), pt, true, true);
  return h;
}
}  // namespace platform::user

extern "C" {

WINAPI_EXPORT HWND WINAPI WindowFromPoint(POINT pt) {
  // Works from geometry alone: no window is asked, and disabled children are returned like others.
  HWND h = HitWindow(Desktop(), pt, false, false);
  return h;
}

// Takes pt in the parent's client coordinates and looks at direct children only, hidden and
// disabled ones included. Outside the client area the answer is 0; inside it but over no child,
// the parent.
WINAPI_EXPORT HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) {
  Window* p = FindLocal(parent);
  if (!p) return 0;
  RECT rc;
  GetClientRect(parent, &rc);
  if (!RectContains(rc, pt)) return 0;
  POINT o = ClientOrigin(parent);
  POINT sp{pt.x + o.x, pt.y + o.y};
  for (HWND k : p->children) {
    Window* c = FindLocal(k);
    if (!c) continue;
    if (RectContains(ScreenWindowRect(k), sp)) return k;
  }
  return parent;
}

}  // extern "C"
