// Timers on the platform clock. A timer fires at most once per look at the
// queue, the way WM_TIMER is made on Windows: it is not queued but produced
// when nothing else is waiting.
#include <algorithm>

#include "core/clock.h"
#include "user/state.h"

namespace platform::user {
namespace {

int32_t Diff(uint32_t a, uint32_t b) { return int32_t(a - b); }  // wrap-safe a - b

UINT Add(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc, bool system) {
  State& s = S();
  if (hwnd && !FindLocal(hwnd)) return 0;
  if (elapse == 0) elapse = 1;
  uint32_t now = clock::Ticks();
  for (Timer& t : s.timers)
    if (t.hwnd == hwnd && t.id == id && t.system == system && hwnd) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = now + elapse;
      return id ? id : 1;
    }
  if (!hwnd) {
    // Timers without a window get an id of their own.
    UINT nid = 1;
    for (bool used = true; used;) {
      used = false;
      for (Timer& t : s.timers)
        if (!t.hwnd && t.id == nid) {
          used = true;
          ++nid;
        }
      if (nid == 0) return 0;
    }
    id = nid;
  }
  Timer t;
  t.hwnd = hwnd;
  t.id = id;
  t.elapse = elapse;
  t.proc = proc;
  t.due = now + elapse;
  t.system = system;
  t.serial = ++s.timerSerial;
  s.timers.push_back(t);
  return hwnd ? (id ? id : 1) : id;
}

BOOL Kill(HWND hwnd, UINT id, bool system) {
  State& s = S();
  auto it = std::find_if(s.timers.begin(), s.timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.system == system; });
  if (it == s.timers.end()) return FALSE;
  s.timers.erase(it);
  return TRUE;
}

}  // namespace

bool NextTimer(HWND filter, UINT first, UINT last, MSG* out, bool remove) {
  State& s = S();
  uint32_t now = clock::Ticks();
  Timer* best = nullptr;
  for (Timer& t : s.timers) {
    if (Diff(now, t.due) < 0) continue;
    UINT msg = t.system ? WM_SYSTIMER : WM_TIMER;
    if (!(first == 0 && last == 0) && (msg < first || msg > last)) continue;
    if (filter && t.hwnd != filter && !IsChild(filter, t.hwnd)) continue;
    if (!best || Diff(t.due, best->due) < 0) best = &t;
  }
  if (!best) return false;
  *out = MSG{};
  out->hwnd = best->hwnd;
  out->message = best->system ? WM_SYSTIMER : WM_TIMER;
  out->wParam = best->id;
  out->lParam = LPARAM(best->proc);
  out->time = now;
  GetCursorPos(&out->pt);
  // Late timers do not pile up: the next one is a full period after now.
  if (remove) best->due = now + best->elapse;
  return true;
}

int64_t MsUntilNextTimer() {
  State& s = S();
  if (s.timers.empty()) return -1;
  uint32_t now = clock::Ticks();
  int64_t best = -1;
  for (Timer& t : s.timers) {
    int64_t d = std::max<int32_t>(0, Diff(t.due, now));
    if (best < 0 || d < best) best = d;
  }
  return best;
}

void KillWindowTimers(HWND hwnd) {
  auto& t = S().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

bool TimerProcValid(HWND hwnd, UINT id, LPARAM proc) {
  for (const Timer& t : S().timers)
    if (t.hwnd == hwnd && t.id == id && LPARAM(t.proc) == proc) return true;
  return false;
}

}  // namespace platform::user

using namespace platform::user;

extern "C" {

WINAPI_EXPORT UINT WINAPI SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
  return Add(hwnd, id, elapse, proc, false);
}

WINAPI_EXPORT BOOL WINAPI KillTimer(HWND hwnd, UINT id) { return Kill(hwnd, id, false); }

WINAPI_EXPORT UINT WINAPI SetSystemTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
  if (!hwnd) return 0;
  return Add(hwnd, id, elapse, proc, true);
}

WINAPI_EXPORT BOOL WINAPI KillSystemTimer(HWND hwnd, UINT id) { return Kill(hwnd, id, true); }

}  // extern "C"
