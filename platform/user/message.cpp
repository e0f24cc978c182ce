// Sending, posting and taking messages; the loop under GetMessage; hooks.
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstring>

#include "core/clock.h"
#include "core/loop.h"
#include "user/endsession.h"
#include "user/seam.h"
#include "user/state.h"

namespace platform::user {
namespace {

// Both bounds zero let every message through. An inverted pair such as 0x0200 to 0x0100 accepts
// 0x0300 and 0x0050 but not 0x0150.
bool InRange(UINT msg, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  if (first <= last) return msg >= first && msg <= last;
  return msg >= first || msg <= last;  // an inverted range means "outside"
}

// Without a filter everything matches; with one, the filter window itself or a window for which
// IsChild holds.
bool MatchesWindow(HWND msgHwnd, HWND filter) {
  if (!filter) return true;
  return msgHwnd == filter || IsChild(filter, msgHwnd);
}

uint64_t MonoMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

// The poll loop costs a system call; a tight PeekMessage loop (a pump per byte
// in an extraction) polls at most every 200 microseconds.
bool PollDescriptors(int timeout_ms) {
  static uint64_t last = 0;
  if (timeout_ms == 0) {
    uint64_t now = MonoMicros();
    // False here means that nothing was polled, which Peek treats like a poll that found nothing.
    if (now - last < 200) return false;
    last = now;
  }
  bool any = loop::RunOnce(timeout_ms);
  // Stamped again after the run, so time spent in handlers does not use up the pause: a poll from
  // 1000 to 1500 microseconds allows the next at 1700, not 1200.
  last = MonoMicros();
  return any;
}

// Tells the observers of a call just before the window procedure gets it. Send passes posted as
// false, DispatchMessage as true.
void Notify(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool posted) {
  State& s = S();
  if (s.observers.empty()) return;
  ProcCall c{hwnd, msg, wp, lp, posted};
  // No copy per call: an observer removed meanwhile is skipped and erased once
  // the outermost call is done; one added meanwhile may hear this call too.
  ++s.notifying;
  for (auto it = s.observers.begin(); it != s.observers.end(); ++it) {
    if (!s.observersRemoved.empty() &&
        std::find(s.observersRemoved.begin(), s.observersRemoved.end(), it->first) != s.observersRemoved.end())
      continue;
    it->second(c);
  }
  // Nested calls leave the erasing to the outermost one, because an outer loop's iterator may
  // stand on the very entry to be erased.
  if (--s.notifying == 0 && !s.observersRemoved.empty()) {
    for (int id : s.observersRemoved) s.observers.erase(id);
    s.observersRemoved.clear();
  }
}

// Gives the answerer a turn while a loop is idle. Its answer is dropped, so it can only act
// through side effects, such as posting a message, which Peek looks for afterwards.
void RunAnswererIdle(int kind, HWND hwnd) {
  State& s = S();
  if (!s.answerer) return;
  ModalInfo info{kind, hwnd, {}, 0};
  s.answerer(info);
}

// One look through the sources, in the Windows order.
bool Take(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  State& s = S();
  RegistryServe();
  ServeEndSession();
  // Oldest first. Entries that do not match stay where they are, so a filtered call can overtake
  // earlier messages without losing them.
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (it->hwnd && !MatchesWindow(it->hwnd, filter)) continue;
    // A message posted without a window reaches only callers that set no window filter.
    if (!it->hwnd && filter) continue;
    if (!InRange(it->message, first, last)) continue;
    *out = *it;
    if (remove) s.posted.erase(it);
    return true;
  }
  // Quitting is a flag, not a queue entry, so it is reported only once no posted message matches.
  // The window filter is ignored, the message range is not.
  if (s.quit && InRange(WM_QUIT, first, last)) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = WPARAM(s.quitCode);
    out->time = clock::Ticks();
    GetCursorPos(&out->pt);
    if (remove) s.quit = false;
    return true;
  }
  DrainScreenInput();
  ServeEndSession();  // the screen may have been closed
  if (NextInputMessage(filter, first, last, out, remove)) return true;
  if (DesktopNeedsPaint()) PaintDesktop();
  // Built on the spot for the window FindPaintWindow names, so `remove` plays no part: there is no
  // queue entry to take off.
  if (InRange(WM_PAINT, first, last)) {
    if (HWND h = FindPaintWindow(filter)) {
      *out = MSG{};
      out->hwnd = h;
      out->message = WM_PAINT;
      out->time = clock::Ticks();
      GetCursorPos(&out->pt);
      return true;
    }
  }
  // Timers come last and are reached only when no other source has a matching message.
  if (NextTimer(filter, first, last, out, remove)) return true;
  return false;
}

// With `block` set this returns only once it has a message; without it, false means that none
// matched even after a poll.
bool Peek(MSG* msg, HWND filter, UINT first, UINT last, UINT flags, bool block) {
  State& s = S();
  bool remove = (flags & PM_REMOVE) != 0;
  for (;;) {
    if (Take(msg, filter, first, last, remove)) {
      // Kept before the hook runs, so GetMessagePos and GetMessageTime report the message as it
      // was found, whatever the hook then changes.
      s.last = *msg;
      if (HasHook(WH_GETMESSAGE)) CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, LPARAM(msg));
      if (remove) SetKeyStateFor(*msg);
      return true;
    }
    if (!block) {
      // The poll may have brought something in, so the sources are searched a second time before
      // giving up.
      if (PollDescriptors(0) && Take(msg, filter, first, last, remove)) {
        s.last = *msg;
        if (HasHook(WH_GETMESSAGE)) CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, LPARAM(msg));
        if (remove) SetKeyStateFor(*msg);
        return true;
      }
      return false;
    }
    // Nothing ready: wait for a descriptor or the next timer.
    int64_t until = MsUntilNextTimer();
    if (clock::IsVirtual()) {
      // Descriptors that are ready now go before the clock is moved, so waiting input is not
      // overtaken by a timer.
      if (loop::RunOnce(0)) continue;
      if (HaveInput()) continue;
      if (until >= 0) {
        // Virtual time does not pass by waiting: move it to the timer.
        clock::Advance(uint32_t(std::max<int64_t>(until, 0)));
        continue;
      }
      // No input and no timer: the answerer may supply a message, input or a quit. If it does not,
      // only a descriptor can end the wait.
      RunAnswererIdle(MSGF_MAINLOOP, 0);
      if (!s.posted.empty() || s.quit || HaveInput()) continue;
      loop::RunOnce(-1);
      continue;
    }
    // No timer means waiting without limit; a longer wait than an int holds is cut short and the
    // loop simply comes round again.
    int timeout = until < 0 ? -1 : int(std::min<int64_t>(until, 0x7FFFFFFF));
    loop::RunOnce(timeout);
  }
}

}  // namespace

LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return proc(hwnd, msg, wp, lp); }

// Calls a local window's procedure at once, past the queue: first the WH_CALLWNDPROC hook, then
// the observers, then the procedure. An unknown window or one without a procedure gives 0.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLocal(hwnd);
  if (!w || !w->proc) return 0;
  WNDPROC proc = w->proc;
  if (HasHook(WH_CALLWNDPROC)) {
    CWPSTRUCT cwp{lp, wp, msg, hwnd};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, 0, LPARAM(&cwp));
    // The hook may have destroyed the window or replaced its procedure, so both are fetched again.
    // Its changes to message and parameters are carried on to observers and procedure.
    w = FindLocal(hwnd);
    if (!w) return 0;
    proc = w->proc;
    msg = cwp.message;
    wp = cwp.wParam;
    lp = cwp.lParam;
  }
  Notify(hwnd, msg, wp, lp, false);
  return proc(hwnd, msg, wp, lp);
}

// Time and cursor position are those of the posting, not of the later retrieval. The handle is not
// checked here; PostMessage does that first.
void Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = clock::Ticks();
  GetCursorPos(&m.pt);
  S().posted.push_back(m);
}

// Entries marked as removed do not count: they stay in the chain while a hook procedure is
// running.
bool HasHook(int id) {
  auto& h = S().hooks;
  auto it = h.find(id);
  if (it == h.end()) return false;
  for (auto& k : it->second)
    if (!k.removed) return true;
  return false;
}

namespace {
LRESULT CallFrom(int id, size_t start, int code, WPARAM wp, LPARAM lp, bool* called) {
  State& s = S();
  auto it = s.hooks.find(id);
  if (it == s.hooks.end()) return 0;
  for (size_t i = start; i < it->second.size(); ++i) {
    // A copy, because the procedure may install hooks and so move the elements of the vector.
    Hook h = it->second[i];
    if (h.removed) continue;
    if (called) *called = true;
    s.hookDepth++;
    LRESULT r = h.proc(code, wp, lp);
    s.hookDepth--;
    // Marked entries go only when no hook procedure is running any more. Until then a hook that
    // removed itself can still be found by CallNextHookEx, which needs its place in the chain.
    if (s.hookDepth == 0) {
      for (auto& [k, chain] : s.hooks)
        chain.erase(std::remove_if(chain.begin(), chain.end(), [](const Hook& x) { return x.removed; }), chain.end());
    }
    // Only the first live hook is called. The later ones run only if it passes the call on through
    // CallNextHookEx, which enters here again one place further.
    return r;
  }
  return 0;
}
}  // namespace

// Starts with the newest hook, which stands at the front. `called` is only ever set to true, so
// the caller must clear it first; it tells a hook's 0 from no hook at all.
LRESULT CallHooks(int id, int code, WPARAM wp, LPARAM lp, bool* called) {
  return CallFrom(id, 0, code, wp, lp, called);
}

int AddObserver(Observer ob) {
  State& s = S();
  int id = s.nextObserver++;
  s.observers[id] = std::move(ob);
  return id;
}

void RemoveObserver(int id) {
  State& s = S();
  if (s.notifying)
    s.observersRemoved.push_back(id);
  else
    s.observers.erase(id);
}

void SetModalAnswerer(ModalAnswerer fn) { S().answerer = std::move(fn); }

// A negative result means no answer; MessageBox then shows its box, while 0 or more becomes its
// result.
int AskModalAnswerer(const ModalInfo& info) {
  State& s = S();
  if (!s.answerer) return -1;
  return s.answerer(info);
}

void ModalIdle(int kind, HWND hwnd) { RunAnswererIdle(kind, hwnd); }

}  // namespace platform::user

using namespace platform::user;
namespace clk = platform::clock;

extern "C" {

WINAPI_EXPORT LRESULT WINAPI SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    Window* d = FindLocal(Desktop());
    // A copy of the list, because the procedures called may create or destroy top-level windows.
    // Send gives 0 for one that has gone.
    std::vector<HWND> tops = d->children;
    for (HWND h : tops) Send(h, msg, wp, lp);
    return 0;
  }
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (w->remote) {
    bool ok = false;
    return RemoteSend(w, msg, wp, lp, false, &ok);
  }
  return Send(hwnd, msg, wp, lp);
}

WINAPI_EXPORT BOOL WINAPI PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (hwnd == HWND_BROADCAST) {
    Window* d = FindLocal(Desktop());
    // No copy is needed here: Post only queues, and no window procedure runs during the loop.
    for (HWND h : d->children) Post(h, msg, wp, lp);
    return TRUE;
  }
  if (hwnd) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (w->remote) {
      bool ok = false;
      RemoteSend(w, msg, wp, lp, true, &ok);
      return ok ? TRUE : FALSE;
    }
  }
  Post(hwnd, msg, wp, lp);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI PostAppMessage(HTASK task, UINT msg, WPARAM wp, LPARAM lp) {
  if (task && task != CurrentTask()) return FALSE;
  Post(0, msg, wp, lp);
  return TRUE;
}

// Only sets the flag that Take looks at, so messages already posted are still delivered first. A
// second call replaces the exit code.
WINAPI_EXPORT void WINAPI PostQuitMessage(int code) {
  S().quit = true;
  S().quitCode = code;
}

WINAPI_EXPORT BOOL WINAPI GetMessage(MSG FAR* msg, HWND hwnd, UINT first, UINT last) {
  if (!msg) return FALSE;
  // A filter window that does not exist could never be satisfied: fail, do not wait for ever.
  if (hwnd && !FindLocal(hwnd)) {
    *msg = MSG{};
    // Not zero, so a loop that tests only for FALSE does not take this for WM_QUIT.
    return -1;
  }
  Peek(msg, hwnd, first, last, PM_REMOVE, true);
  return msg->message != WM_QUIT;
}

WINAPI_EXPORT BOOL WINAPI PeekMessage(MSG FAR* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
  if (!msg || (hwnd && !FindLocal(hwnd))) return FALSE;
  return Peek(msg, hwnd, first, last, flags, false) ? TRUE : FALSE;
}

WINAPI_EXPORT void WINAPI WaitMessage(void) {
  MSG m;
  Peek(&m, 0, 0, 0, PM_NOREMOVE, true);
}

WINAPI_EXPORT LONG_PTR WINAPI DispatchMessage(const MSG FAR* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER || msg->message == WM_SYSTIMER) {
    if (msg->lParam) {
      // Only a live timer's procedure is called: lParam may be anything posted.
      if (!TimerProcValid(msg->hwnd, msg->wParam, msg->lParam)) return 0;
      TIMERPROC proc = TIMERPROC(msg->lParam);
      proc(msg->hwnd, msg->message, msg->wParam, DWORD(clk::Ticks()));
      return 0;
    }
  }
  Window* w = FindLocal(msg->hwnd);
  if (!w || !w->proc) return 0;
  // Fetched before the observers run, so the window record is not touched after they may have
  // destroyed it.
  WNDPROC proc = w->proc;
  Notify(msg->hwnd, msg->message, msg->wParam, msg->lParam, true);
  LRESULT r = proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  return r;
}

WINAPI_EXPORT DWORD WINAPI GetMessagePos(void) {
  const MSG& m = S().last;
  // Each coordinate is cut to a signed 16-bit word: x = -5, y = 10 gives 0x000AFFFB, so readers
  // must extend the sign.
  return DWORD(MAKELONG(WORD(int16_t(m.pt.x)), WORD(int16_t(m.pt.y))));
}

WINAPI_EXPORT LONG WINAPI GetMessageTime(void) { return LONG(S().last.time); }

WINAPI_EXPORT LPARAM WINAPI GetMessageExtraInfo(void) { return 0; }

WINAPI_EXPORT BOOL WINAPI InSendMessage(void) { return S().inSend > 0; }

WINAPI_EXPORT void WINAPI ReplyMessage(LRESULT) {}

WINAPI_EXPORT UINT WINAPI RegisterWindowMessage(LPCSTR name) {
  if (!name || !*name) return 0;
  State& s = S();
  // Names are compared in upper case, so "Foo" and "FOO" share one number.
  std::string key = Upper(name);
  auto it = s.registeredMessages.find(key);
  if (it != s.registeredMessages.end()) return it->second;
  // The counter stops here; 0xFFFF itself is not handed out, and names already registered keep
  // working.
  if (s.nextRegistered == 0xFFFF) return 0;
  UINT v = s.nextRegistered++;
  s.registeredMessages[key] = v;
  return v;
}

WINAPI_EXPORT DWORD WINAPI GetQueueStatus(UINT flags) {
  State& s = S();
  DrainScreenInput();
  UINT now = 0;
  if (!s.posted.empty() || s.quit) now |= QS_POSTMESSAGE;
  // HaveInput does not tell keys from the mouse, so both bits are reported.
  if (HaveInput()) now |= QS_KEY | QS_MOUSE;
  if (FindPaintWindow(0)) now |= QS_PAINT;
  if (MsUntilNextTimer() == 0) now |= QS_TIMER;
  now &= flags;
  return DWORD(MAKELONG(now, now));
}

WINAPI_EXPORT BOOL WINAPI GetInputState(void) {
  DrainScreenInput();
  return HaveInput();
}

// ---- Hooks ----

WINAPI_EXPORT HHOOK WINAPI SetWindowsHookEx(int id, HOOKPROC proc, HINSTANCE, HTASK task) {
  if (id < WH_MSGFILTER || id > WH_SHELL || !proc) return 0;
  if (task && task != CurrentTask()) return 0;
  State& s = S();
  auto& chain = s.hooks[id];
  Hook h;
  // Skips 0 and handles still in a chain, including those marked as removed, so that a handle
  // names one hook at a time.
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    HHOOK cand = s.nextHook++;
    if (!cand) continue;
    bool used = false;
    for (auto& [k, c] : s.hooks)
      for (auto& x : c)
        if (x.handle == cand) used = true;
    if (!used) {
      h.handle = cand;
      break;
    }
  }
  if (!h.handle) return 0;
  h.id = id;
  h.proc = proc;
  // Newest first. This shifts the positions of the others, which is why CallNextHookEx searches by
  // handle.
  chain.insert(chain.begin(), h);
  return h.handle;
}

WINAPI_EXPORT BOOL WINAPI UnhookWindowsHookEx(HHOOK hhook) {
  State& s = S();
  for (auto& [id, chain] : s.hooks)
    for (auto it = chain.begin(); it != chain.end(); ++it)
      if (it->handle == hhook && !it->removed) {
        if (s.hookDepth)
          it->removed = true;
        else
          chain.erase(it);
        return TRUE;
      }
  return FALSE;
}

WINAPI_EXPORT LRESULT WINAPI CallNextHookEx(HHOOK hhook, int code, WPARAM wp, LPARAM lp) {
  State& s = S();
  for (auto& [id, chain] : s.hooks)
    for (size_t i = 0; i < chain.size(); ++i)
      if (chain[i].handle == hhook) {
        int hookId = id;
        return CallFrom(hookId, i + 1, code, wp, lp, nullptr);
      }
  return 0;
}

// TRUE means a filter has consumed the message and the calling loop must drop it. The system
// filter is asked first, and if it consumes the message the other is not asked.
WINAPI_EXPORT BOOL WINAPI CallMsgFilter(MSG FAR* msg, int code) {
  if (!msg) return FALSE;
  if (HasHook(WH_SYSMSGFILTER) && CallHooks(WH_SYSMSGFILTER, code, 0, LPARAM(msg))) return TRUE;
  if (HasHook(WH_MSGFILTER) && CallHooks(WH_MSGFILTER, code, 0, LPARAM(msg))) return TRUE;
  return FALSE;
}

}  // extern "C"
