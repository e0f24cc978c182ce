// Activation of top-level windows and the keyboard focus.
#include <algorithm>

#include "user/state.h"

namespace platform::user {
namespace {

void SendActivateApp(bool on, HWND except) {
  Window* d = FindLocal(Desktop());
  // Works on a copy of the child list, since a WM_ACTIVATEAPP handler may create, destroy or
  // reorder windows during the loop. A window destroyed on the way fails the FindLocal test and is
  // skipped.
  std::vector<HWND> tops = d->children;
  for (HWND h : tops) {
    (void)except;
    if (FindLocal(h)) Send(h, WM_ACTIVATEAPP, on ? TRUE : FALSE, 0);
  }
}

bool Activatable(HWND h) {
  Window* w = FindLocal(h);
  return w && IsTopLevel(w) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

}  // namespace

// Each Send here may run a window procedure that destroys windows or activates another one, so
// handles and s.active are checked again between steps. Passing 0 leaves no window active.
void Activate(HWND hwnd, int how, bool fromMouse) {
  State& s = S();
  if (hwnd == s.active) return;
  if (hwnd && !FindLocal(hwnd)) return;
  // While a system-modal window is set, only it, its children and 0 get through.
  if (s.sysModal && hwnd && hwnd != s.sysModal && !IsChild(s.sysModal, hwnd)) return;
  if (HasHook(WH_CBT)) {
    CBTACTIVATESTRUCT cas{fromMouse ? TRUE : FALSE, s.active};
    // A nonzero hook answer cancels the activation before any state has changed.
    if (CallHooks(WH_CBT, HCBT_ACTIVATE, hwnd, LPARAM(&cas))) return;
  }
  HWND old = s.active;
  if (hwnd && FindLocal(hwnd)) SetPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (old && FindLocal(old)) {
    // The focus is noted in focusChild before the deactivation messages, whose handlers may move
    // it.
    if (s.focus && (s.focus == old || IsChild(old, s.focus)))
      if (Window* ow = FindLocal(old)) ow->focusChild = s.focus;
    Send(old, WM_NCACTIVATE, FALSE, 0);
    // The low word carries the other window, the high word the minimized flag: hwnd 0x0120 with
    // old minimized gives 0x00010120.
    if (FindLocal(old)) Send(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(hwnd, IsIconic(old) ? 1 : 0));
  }
  s.active = hwnd;
  // WM_ACTIVATEAPP goes out only when appActive flips: going from 0 to A sends it, going from A to
  // B does not.
  if (hwnd && !s.appActive) {
    s.appActive = true;
    SendActivateApp(true, 0);
  } else if (!hwnd && s.appActive) {
    s.appActive = false;
    SendActivateApp(false, 0);
  }
  if (!hwnd) {
    if (s.focus) SetFocus(0);
    return;
  }
  if (s.active != hwnd || !FindLocal(hwnd)) return;
  if (Window* w = FindLocal(hwnd))
    if (Window* o = FindLocal(w->owner)) o->lastActivePopup = hwnd;
  Send(hwnd, WM_NCACTIVATE, TRUE, 0);
  if (s.active != hwnd || !FindLocal(hwnd)) return;
  Send(hwnd, WM_ACTIVATE, WPARAM(how), MAKELPARAM(old, IsIconic(hwnd) ? 1 : 0));
  // The focus left in another top-level window goes.
  if (s.active == hwnd && s.focus && s.focus != hwnd && !IsChild(hwnd, s.focus)) SetFocus(0);
}

// Tries the owner first, then the topmost activatable window that is not minimized, then a
// minimized one, and finally 0.
void ActivateOther(HWND leaving) {
  State& s = S();
  Window* lw = FindLocal(leaving);
  HWND next = 0;
  if (lw && lw->owner && Activatable(lw->owner)) next = lw->owner;
  if (!next) {
    Window* d = FindLocal(Desktop());
    for (HWND h : d->children)
      if (h != leaving && Activatable(h) && !(FindLocal(h)->style & WS_MINIMIZE)) {
        next = h;
        break;
      }
  }
  if (!next) {
    Window* d = FindLocal(Desktop());
    for (HWND h : d->children)
      if (h != leaving && Activatable(h)) {
        next = h;
        break;
      }
  }
  // If a third window is already active, it keeps the activation.
  if (s.active != leaving && s.active) return;
  if (next)
    Activate(next, WA_ACTIVE, false);
  else
    Activate(0, WA_INACTIVE, false);
}

// Clears the focus silently: no WM_KILLFOCUS is sent and no hook is called.
void FocusGone(HWND hwnd) {
  State& s = S();
  if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) s.focus = 0;
}

void CaptureGone(HWND hwnd) {
  State& s = S();
  if (s.capture == hwnd) s.capture = 0;
}

}  // namespace platform::user

using namespace platform::user;

extern "C" {

WINAPI_EXPORT HWND WINAPI SetFocus(HWND hwnd) {
  State& s = S();
  HWND old = s.focus;
  if (!hwnd) {
    if (!old) return 0;
    if (HasHook(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, 0, LPARAM(old))) return 0;
    // Cleared before the message, so GetFocus inside the WM_KILLFOCUS handler returns 0.
    s.focus = 0;
    if (FindLocal(old)) Send(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  Window* w = FindLocal(hwnd);
  if (!w || hwnd == s.desktop) return 0;
  if (hwnd == old) return old;
  if (HasHook(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, hwnd, LPARAM(old))) return 0;
  HWND top = TopLevelOf(hwnd);
  if (top && top != s.active) {
    Activate(top, WA_ACTIVE, false);
    if (s.active != top) return 0;
    // Activation handlers may have moved the focus, even to hwnd itself, so the previous holder is
    // read again.
    old = s.focus;
    if (old == hwnd) return old;
  }
  if (!FindLocal(hwnd)) return 0;
  s.focus = hwnd;
  if (old && FindLocal(old)) Send(old, WM_KILLFOCUS, hwnd, 0);
  // If the WM_KILLFOCUS handler moved the focus or destroyed hwnd, WM_SETFOCUS would be stale and
  // is skipped.
  if (s.focus != hwnd || !FindLocal(hwnd)) return old;
  Send(hwnd, WM_SETFOCUS, old, 0);
  return old;
}

WINAPI_EXPORT HWND WINAPI GetFocus(void) { return S().focus; }

WINAPI_EXPORT HWND WINAPI SetActiveWindow(HWND hwnd) {
  State& s = S();
  Window* w = Find(hwnd);
  if (!w) return 0;
  // Another program's window: its session activates it; the answer is only success.
  if (w->remote) return RemoteActivate(w) ? hwnd : 0;
  HWND top = (w->style & WS_CHILD) ? TopLevelOf(hwnd) : hwnd;
  Window* t = FindLocal(top);
  if (!t || (t->style & WS_DISABLED)) return 0;
  HWND old = s.active;
  Activate(top, WA_ACTIVE, false);
  return old;
}

WINAPI_EXPORT HWND WINAPI GetActiveWindow(void) { return S().active; }

WINAPI_EXPORT HWND WINAPI SetSysModalWindow(HWND hwnd) {
  State& s = S();
  HWND old = s.sysModal;
  if (hwnd && !FindLocal(hwnd)) return old;
  // Set before activating, so that Activate's modal test already admits hwnd. Passing 0 ends the
  // modal state and leaves the activation alone.
  s.sysModal = hwnd;
  if (hwnd) SetActiveWindow(hwnd);
  return old;
}

WINAPI_EXPORT HWND WINAPI GetSysModalWindow(void) { return S().sysModal; }

}  // extern "C"
