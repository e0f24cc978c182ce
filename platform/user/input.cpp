// Keyboard and mouse: raw events from the screen become messages when the
// queue reaches them (so hit-testing, capture and activation are current),
// key state, double clicks, capture, the cursor and character translation.
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "core/clock.h"
#include "core/loop.h"
#include "user/endsession.h"
#include "user/seam.h"
#include "user/state.h"

namespace platform::user {
namespace {

// One message waiting to be taken. PushCooked leaves chars empty except for the key-downs CookKey
// makes, and TranslateMessage later turns them into WM_CHAR or WM_SYSCHAR.
struct Cooked {
  MSG msg{};
  std::vector<unsigned> chars;  // characters typed with a key-down
};

// Events move from raw to cooked, and key-downs that are taken leave a copy in recentKeys. The
// three key tables follow the same keys at three moments: async when NoteRaw reads an event,
// cooking when CookKey or CookMouse handles it, keys when SetKeyStateFor sees the message. Mixing
// them up would show a program a key it has not heard of yet.
struct InputState {
  std::deque<screen::InputEvent> raw;
  // Messages stay here until a call with remove set takes them, so a filtered call can leave
  // earlier ones waiting.
  std::deque<Cooked> cooked;
  BYTE keys[256] = {};     // as of the message last taken: 0x80 down, 0x01 toggled
  BYTE async[256] = {};    // as of now: 0x80 down, 0x01 pressed since last asked
  BYTE cooking[256] = {};  // as of the event being turned into messages
  POINT cursor{0, 0};
  // clip has a meaning only while this is set.
  bool haveClip = false;
  RECT clip{};
  HCURSOR cursorShape = 0;
  // The shape shows while this is zero or more, so one ShowCursor(FALSE) from 0 gives -1 and hides
  // it.
  int cursorCount = 0;
  UINT dblTime = 500;
  bool swapped = false;
  // Double clicks.
  UINT lastButton = 0;
  DWORD lastTime = 0;
  POINT lastPt{};
  HWND lastHwnd = 0;
  // Keeps a third quick press from counting as a second double click.
  bool lastWasDouble = false;
  // The last key-down made, with its characters, for TranslateMessage.
  std::deque<Cooked> recentKeys;
  // 0 means not tried yet, -1 that the screen gave no descriptor; otherwise what loop::Watch
  // returned.
  int watch = 0;
  int watchedFd = -1;
  std::deque<screen::InputEvent> injected;  // when no screen is linked
};

InputState& I() {
  static InputState s;
  return s;
}

// Right and bottom edges are exclusive, hence the -1: on a screen 640 wide, x = 700 becomes 639,
// and a clip from 100 to 200 then makes it 199. The std::max calls keep the upper bound from
// falling under the lower one, which std::clamp requires.
void Clamp(POINT& p) {
  InputState& in = I();
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  p.x = std::clamp(p.x, 0, std::max(0, cx - 1));
  p.y = std::clamp(p.y, 0, std::max(0, cy - 1));
  if (in.haveClip) {
    p.x = std::clamp(p.x, in.clip.left, std::max(in.clip.left, in.clip.right - 1));
    p.y = std::clamp(p.y, in.clip.top, std::max(in.clip.top, in.clip.bottom - 1));
  }
}

// Updates async at once, before any message exists, so GetAsyncKeyState can report a key whose
// event still waits in raw. Hit-testing and targets are left to CookOne.
void NoteRaw(const screen::InputEvent& ev) {
  InputState& in = I();
  switch (ev.kind) {
    case screen::InputKind::KeyDown:
      if (ev.vk < 256) {
        // The pressed mark is set on the change from up to down, so auto-repeat does not set it
        // again after GetAsyncKeyState has cleared it.
        if (!(in.async[ev.vk] & 0x80)) in.async[ev.vk] |= 0x01;
        in.async[ev.vk] |= 0x80;
      }
      break;
    case screen::InputKind::KeyUp:
      if (ev.vk < 256) in.async[ev.vk] &= BYTE(~0x80);
      break;
    case screen::InputKind::ButtonDown:
    case screen::InputKind::ButtonUp: {
      int vk = ev.button == 1 ? VK_LBUTTON : ev.button == 2 ? VK_RBUTTON : VK_MBUTTON;
      // The raw event keeps its own button number, so CookMouse has to make the same exchange
      // again.
      if (in.swapped && vk != VK_MBUTTON) vk = vk == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
      if (ev.kind == screen::InputKind::ButtonDown)
        in.async[vk] |= 0x81;
      else
        in.async[vk] &= BYTE(~0x80);
      break;
    }
    case screen::InputKind::Quit:
      // Closing the screen ends the session, as leaving Windows did.
      RequestEndSession();
      // Returning here keeps the event out of raw.
      return;
    default:
      break;
  }
  in.raw.push_back(ev);
}

// Reads cooking, so the flags fit the event being handled. CookMouse updates the button first: a
// left press carries MK_LBUTTON and its release does not.
WORD MouseKeys() {
  InputState& in = I();
  WORD mk = 0;
  if (in.cooking[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
  if (in.cooking[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
  if (in.cooking[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
  if (in.cooking[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
  if (in.cooking[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
  return mk;
}

// The window under pt and its hit-test code, the way mouse input finds it.
HWND HitTestPoint(POINT pt, int* hit) {
  *hit = HTNOWHERE;
  // Walks down from the desktop. At each level the first child in list order that is visible,
  // holds the point and does not answer HTTRANSPARENT is taken.
  HWND parent = Desktop();
  HWND found = 0;
  for (;;) {
    Window* p = FindLocal(parent);
    if (!p) break;
    // A copy, because WM_NCHITTEST runs window procedures that can create or destroy windows and
    // so change the list under the loop.
    std::vector<HWND> kids = p->children;
    HWND next = 0;
    for (HWND k : kids) {
      Window* c = FindLocal(k);
      if (!c || !(c->style & WS_VISIBLE)) continue;
      if (!RectContains(ScreenWindowRect(k), pt)) continue;
      // A disabled child leaves the point to its parent. hit still holds the parent's answer,
      // HTCLIENT, since the walk descends from nothing else; directly under the desktop there is
      // no target.
      if ((c->style & WS_DISABLED) && (c->style & WS_CHILD)) {
        next = 0;
        found = parent == Desktop() ? 0 : parent;
        goto done;
      }
      // A disabled window that is not a child is reported with HTERROR, for which CookMouse sends
      // WM_SETCURSOR and queues nothing.
      if (c->style & WS_DISABLED) {
        *hit = HTERROR;
        return k;
      }
      LRESULT ht = Send(k, WM_NCHITTEST, 0, MAKELPARAM(WORD(int16_t(pt.x)), WORD(int16_t(pt.y))));
      if (ht == HTTRANSPARENT) continue;
      // The window went away while answering, so the event has no target.
      if (!FindLocal(k)) return 0;
      *hit = int(int16_t(ht));
      next = k;
      break;
    }
    if (!next) break;
    found = next;
    Window* n = FindLocal(next);
    // Children are searched only when the point is in the client area of a window that is not
    // minimized; a hit on the frame ends the walk with that window.
    if (!n || (n->style & WS_MINIMIZE) || *hit != HTCLIENT) break;
    parent = next;
  }
done:
  if (found && found != Desktop() && *hit == HTNOWHERE) {
    LRESULT ht = Send(found, WM_NCHITTEST, 0, MAKELPARAM(WORD(int16_t(pt.x)), WORD(int16_t(pt.y))));
    *hit = int(int16_t(ht));
  }
  return found;
}

// Time and position are those of the moment of cooking, not of the event's arrival. Callers that
// move the mouse must therefore set the cursor first.
void PushCooked(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, std::vector<unsigned> chars = {}) {
  Cooked c;
  c.msg.hwnd = hwnd;
  c.msg.message = msg;
  c.msg.wParam = wp;
  c.msg.lParam = lp;
  c.msg.time = clock::Ticks();
  c.msg.pt = I().cursor;
  c.chars = std::move(chars);
  I().cooked.push_back(std::move(c));
}

// A nonzero answer from the hook drops the message. CookMouse asks after activation and
// WM_SETCURSOR, so a dropped click has still activated its window.
bool MouseHookSaysSkip(UINT msg, HWND hwnd, int hit) {
  if (!HasHook(WH_MOUSE)) return false;
  MOUSEHOOKSTRUCT mh{I().cursor, hwnd, UINT(hit), 0};
  return CallHooks(WH_MOUSE, HC_ACTION, msg, LPARAM(&mh)) != 0;
}

// Cursor and button state are updated first, then the target is chosen, then come activation,
// WM_SETCURSOR, the hook and the parents, and last the queue. The sends in between can destroy the
// target, which is why FindLocal is asked again after them.
void CookMouse(const screen::InputEvent& ev) {
  State& s = S();
  InputState& in = I();
  POINT pt{ev.x, ev.y};
  Clamp(pt);
  // Compared after clamping, so pushing the mouse against the edge of the screen or clip makes no
  // WM_MOUSEMOVE.
  bool moved = pt.x != in.cursor.x || pt.y != in.cursor.y;
  in.cursor = pt;
  UINT base = 0;  // WM_LBUTTONDOWN etc. for buttons
  bool down = ev.kind == screen::InputKind::ButtonDown;
  if (ev.kind == screen::InputKind::ButtonDown || ev.kind == screen::InputKind::ButtonUp) {
    int b = ev.button;
    // With buttons swapped, button 2 becomes 1 and yields WM_LBUTTONDOWN; button 3 is never
    // exchanged.
    if (in.swapped && b != 3) b = b == 1 ? 2 : 1;
    // The other two messages are counted from this one: WM_LBUTTONDOWN is 0x201, its release base
    // + 1 = 0x202 and its double click base + 2 = 0x203.
    base = b == 1 ? WM_LBUTTONDOWN : b == 2 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    int vk = b == 1 ? VK_LBUTTON : b == 2 ? VK_RBUTTON : VK_MBUTTON;
    // Done before any early return, so the table stays right for later events even if this one
    // makes no message.
    if (down)
      in.cooking[vk] |= 0x80;
    else
      in.cooking[vk] &= BYTE(~0x80);
  } else if (ev.kind == screen::InputKind::MouseMove) {
    if (!moved) return;
  } else {
    return;
  }
  HWND hwnd;
  int hit;
  // A captured mouse skips hit-testing and counts as in the client area, so the window gets client
  // coordinates even when the mouse is outside it. If the capturing window has gone, the normal
  // search applies.
  if (s.capture && FindLocal(s.capture)) {
    hwnd = s.capture;
    hit = HTCLIENT;
  } else {
    hwnd = HitTestPoint(pt, &hit);
  }
  if (!hwnd || hwnd == Desktop()) {
    // Over the bare desktop the cursor is the arrow.
    if (&::LoadCursor) SetCursor(::LoadCursor(0, IDC_ARROW));
    return;
  }
  // While a system-modal window is up, input for windows outside it is dropped, with a beep for
  // presses. Capture lifts this test.
  if (s.sysModal && hwnd != s.sysModal && !IsChild(s.sysModal, hwnd) && !s.capture) {
    if (down) MessageBeep(0);
    return;
  }
  UINT msg = base ? (down ? base : base + 1) : WM_MOUSEMOVE;
  if (hit == HTERROR) {
    Send(hwnd, WM_SETCURSOR, hwnd, MAKELPARAM(WORD(HTERROR), msg));
    return;
  }
  bool client = hit == HTCLIENT;
  if (down) {
    DWORD now = clock::Ticks();
    int cx = GetSystemMetrics(SM_CXDOUBLECLK), cy = GetSystemMetrics(SM_CYDOUBLECLK);
    // The allowed distance is halved for each side: a width of 4 accepts 2 pixels left or right of
    // the first press.
    bool close = std::abs(pt.x - in.lastPt.x) <= cx / 2 && std::abs(pt.y - in.lastPt.y) <= cy / 2;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 0x20, or 32 ticks.
    bool dbl = in.lastButton == base && hwnd == in.lastHwnd && DWORD(now - in.lastTime) <= in.dblTime && close &&
               !in.lastWasDouble;
    Window* w = FindLocal(hwnd);
    bool classWants = w && w->cls && (w->cls->style & CS_DBLCLKS);
    // In the client area the class must ask for double clicks with CS_DBLCLKS, otherwise the
    // second press stays a plain one. On the frame the class is not asked.
    if (dbl && (classWants || !client)) {
      msg = base + 2;
      in.lastWasDouble = true;
    } else {
      in.lastWasDouble = false;
    }
    in.lastButton = base;
    in.lastTime = now;
    in.lastPt = pt;
    in.lastHwnd = hwnd;
    // A click in an inactive window activates it first.
    // A click on anything but the active window asks first (children pass the
    // question to their parents); an inactive top-level window is activated.
    if (!s.capture && hwnd != s.active) {
      HWND top = TopLevelOf(hwnd);
      if (top) {
        LRESULT ma = Send(hwnd, WM_MOUSEACTIVATE, top, MAKELPARAM(WORD(hit), msg));
        if (top != s.active && (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) && FindLocal(top))
          Activate(top, WA_CLICKACTIVE, true);
        // The click ends here without a mouse message, though for MA_ACTIVATEANDEAT the window has
        // already been activated above.
        if (ma == MA_ACTIVATEANDEAT || ma == 4) return;
        if (!FindLocal(hwnd)) return;
      }
    }
  }
  // No WM_SETCURSOR goes out during capture, so the capturing window keeps the shape it has set.
  if (!s.capture) {
    Send(hwnd, WM_SETCURSOR, hwnd, MAKELPARAM(WORD(hit), msg));
    if (!FindLocal(hwnd)) return;
  }
  if (MouseHookSaysSkip(msg, hwnd, hit)) return;
  // A button pressed on a child tells its parents (unless it asked them not to be told).
  if (down && client && msg != base + 2) {
    HWND child = hwnd;
    for (int depth = 0; depth < 64; ++depth) {
      Window* c = FindLocal(child);
      if (!c || !(c->style & WS_CHILD) || (c->exStyle & WS_EX_NOPARENTNOTIFY) || c->parent == Desktop()) break;
      HWND parent = c->parent;
      POINT pp = pt;
      ScreenToClient(parent, &pp);
      Send(parent, WM_PARENTNOTIFY, WPARAM(msg), MAKELPARAM(WORD(int16_t(pp.x)), WORD(int16_t(pp.y))));
      child = parent;
    }
    if (!FindLocal(hwnd)) return;
  }
  if (client) {
    POINT c = pt;
    ScreenToClient(hwnd, &c);
    WORD mk = MouseKeys();
    PushCooked(hwnd, msg, mk, MAKELPARAM(WORD(int16_t(c.x)), WORD(int16_t(c.y))));
  } else {
    // The frame messages run parallel to the client ones: for a left press 0x201 - 0x200 + 0xA0 =
    // 0xA1, WM_NCLBUTTONDOWN. They carry the hit code and screen coordinates in place of key flags
    // and client coordinates.
    UINT ncmsg = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    PushCooked(hwnd, ncmsg, WPARAM(hit), MAKELPARAM(WORD(int16_t(pt.x)), WORD(int16_t(pt.y))));
  }
}

// Packs the lParam of a key message: repeat count 1 in the low word, scan code from bit 16, then
// the flags. Releasing a key with scan code 0x1E without Alt gives 0xC01E0001.
LPARAM KeyData(UINT vk, UINT scan, bool up, bool prevDown, bool alt) {
  DWORD d = 1;
  d |= DWORD(scan & 0xFF) << 16;
  // Bit 24 marks an extended key and is decided from the virtual key alone, not from the scan
  // code.
  switch (vk) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_DIVIDE:
      d |= 1u << 24;
      break;
    default:
      break;
  }
  if (alt) d |= 1u << 29;
  // A key being released was down before, so bit 30 is set on every key-up.
  if (prevDown || up) d |= 1u << 30;
  if (up) d |= 1u << 31;
  return LPARAM(d);
}

// The last printable character TranslateMessage made from the built-in layout, or 0. CookOne drops
// one Char event equal to it, so a character that arrives after its key is not typed twice.
unsigned g_lastFallbackChar = 0;

void CookKey(const screen::InputEvent& ev, std::vector<unsigned> chars) {
  State& s = S();
  InputState& in = I();
  bool up = ev.kind == screen::InputKind::KeyUp;
  UINT vk = ev.vk & 0xFF;
  // Must be read before the table is changed just below, or each press would look like a repeat.
  bool prevDown = up ? true : (ev.repeat || (in.cooking[vk] & 0x80) != 0);
  if (up)
    in.cooking[vk] &= BYTE(~0x80);
  else
    in.cooking[vk] |= 0x80;
  bool alt = (in.cooking[VK_MENU] & 0x80) != 0;
  bool ctrl = (in.cooking[VK_CONTROL] & 0x80) != 0;
  // The release has already cleared the Alt bit. Setting alt again lets the release of Alt itself
  // go out as WM_SYSKEYUP when Ctrl is up.
  if (vk == VK_MENU && up) alt = true;
  // Without a focus or active window the key makes no message, but cooking has already recorded
  // it.
  HWND target = s.focus && FindLocal(s.focus) ? s.focus : s.active;
  if (!target || !FindLocal(target)) return;
  if (s.sysModal && target != s.sysModal && !IsChild(s.sysModal, target)) target = s.sysModal;
  // Ctrl with Alt counts as ordinary typing, so such a key is no system key unless it is F10 or
  // nothing has the focus.
  bool sys = (alt && !ctrl) || vk == VK_F10 || !s.focus;
  LPARAM lp = KeyData(vk, ev.scan, up, prevDown, alt && !ctrl);
  // A nonzero answer drops the key together with its characters.
  if (HasHook(WH_KEYBOARD) && CallHooks(WH_KEYBOARD, HC_ACTION, WPARAM(vk), lp)) return;
  UINT msg = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
  // A character inside the key event itself comes before those from the Char events that followed
  // it.
  if (!up && ev.ch) chars.insert(chars.begin(), ev.ch);
  PushCooked(target, msg, WPARAM(vk), lp, std::move(chars));
}

// Takes the oldest raw event and queues no, one or several messages for it. The event is copied
// and popped first, since window procedures run from here can themselves ask for input and get
// back to this queue.
void CookOne() {
  InputState& in = I();
  State& s = S();
  screen::InputEvent ev = in.raw.front();
  in.raw.pop_front();
  switch (ev.kind) {
    case screen::InputKind::MouseMove:
    case screen::InputKind::ButtonDown:
    case screen::InputKind::ButtonUp:
      CookMouse(ev);
      break;
    case screen::InputKind::Wheel: {
      // Windows 3.1 knows no wheel: each notch scrolls the window under the
      // mouse (or the nearest parent with a vertical scroll bar) three lines.
      int hit;
      POINT pt{ev.x, ev.y};
      Clamp(pt);
      in.cursor = pt;
      HWND h = s.capture ? s.capture : HitTestPoint(pt, &hit);
      while (h && h != Desktop()) {
        Window* w = FindLocal(h);
        if (!w) break;
        // Only a bar that is shown and has a range accepts the wheel; otherwise the search climbs
        // through child windows to their parents.
        if ((w->style & WS_VSCROLL) && w->vscroll.shown && w->vscroll.max > w->vscroll.min) break;
        h = (w->style & WS_CHILD) ? w->parent : 0;
      }
      if (!h || h == Desktop() || !ev.wheel) break;
      WPARAM code = ev.wheel > 0 ? SB_LINEUP : SB_LINEDOWN;
      // Counts at most ten notches: a wheel value of -2 queues 6 SB_LINEDOWN and one SB_ENDSCROLL,
      // while 25 queues 30 SB_LINEUP.
      int lines = 3 * std::min(std::abs(ev.wheel), 10);
      for (int i = 0; i < lines; ++i) PushCooked(h, WM_VSCROLL, code, 0);
      PushCooked(h, WM_VSCROLL, SB_ENDSCROLL, 0);
      break;
    }
    case screen::InputKind::KeyDown: {
      std::vector<unsigned> chars;
      // Char events directly behind a key-down belong to it and travel with its message, so that
      // they appear when the program calls TranslateMessage.
      while (!in.raw.empty() && in.raw.front().kind == screen::InputKind::Char) {
        chars.push_back(in.raw.front().ch);
        in.raw.pop_front();
      }
      CookKey(ev, std::move(chars));
      break;
    }
    case screen::InputKind::KeyUp:
      CookKey(ev, {});
      break;
    case screen::InputKind::Char: {
      if (g_lastFallbackChar && ev.ch == g_lastFallbackChar) {
        g_lastFallbackChar = 0;  // already made by TranslateMessage from its key
        break;
      }
      HWND target = s.focus ? s.focus : s.active;
      // A character with no key-down to carry it becomes WM_CHAR directly, with a repeat count of
      // 1 and no scan code.
      if (target && FindLocal(target)) PushCooked(target, WM_CHAR, WPARAM(ev.ch & 0xFF), 1);
      break;
    }
    case screen::InputKind::Expose: {
      Window* d = FindLocal(Desktop());
      InvalidateScreen(d->rcWindow);
      break;
    }
    default:
      break;
  }
}

// A window filter also lets its descendants through, and a range of 0 to 0 accepts all messages;
// otherwise both ends are included.
bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
  if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

// US keyboard layout for characters the screen did not type.
unsigned CharFor(UINT vk, const BYTE* keys) {
  // The state comes from the table passed in, so callers can ask about keys as they are or as they
  // would be. For Shift and Ctrl the down bit counts, for Caps Lock the toggle bit.
  bool shift = (keys[VK_SHIFT] & 0x80) != 0;
  bool ctrl = (keys[VK_CONTROL] & 0x80) != 0;
  bool caps = (keys[VK_CAPITAL] & 0x01) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl+A is 1 and Ctrl+Z is 26, so Ctrl+C gives 3, whatever Shift and Caps Lock say.
    if (ctrl) return vk - 'A' + 1;
    // Shift and Caps Lock cancel each other, giving a small letter.
    bool upper = shift != caps;
    return upper ? vk : vk + 32;
  }
  if (ctrl) {
    if (vk == VK_RETURN) return 10;
    if (vk == VK_BACK) return 127;
    if (vk == 0xDB) return 27;
    if (vk == 0xDD) return 29;
    if (vk == 0xDC) return 28;
    return 0;
  }
  static const char kShiftDigits[] = ")!@#$%^&*(";
  // The digit is the index into the table: Shift+2 gives '@', at position 2.
  if (vk >= '0' && vk <= '9') return shift ? unsigned(kShiftDigits[vk - '0']) : vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE:
      return ' ';
    case VK_RETURN:
      return '\r';
    case VK_TAB:
      return '\t';
    case VK_BACK:
      return '\b';
    case VK_ESCAPE:
      return 27;
    case VK_MULTIPLY:
      return '*';
    case VK_ADD:
      return '+';
    case VK_SUBTRACT:
      return '-';
    case VK_DECIMAL:
      return '.';
    case VK_DIVIDE:
      return '/';
    case 0xBA:
      return shift ? ':' : ';';
    case 0xBB:
      return shift ? '+' : '=';
    case 0xBC:
      return shift ? '<' : ',';
    case 0xBD:
      return shift ? '_' : '-';
    case 0xBE:
      return shift ? '>' : '.';
    case 0xBF:
      return shift ? '?' : '/';
    case 0xC0:
      return shift ? '~' : '`';
    case 0xDB:
      return shift ? '{' : '[';
    case 0xDC:
      return shift ? '|' : '\\';
    case 0xDD:
      return shift ? '}' : ']';
    case 0xDE:
      return shift ? '"' : '\'';
    default:
      return 0;
  }
}

}  // namespace

// Moves everything waiting into raw through NoteRaw and makes no messages. The descriptor is
// watched from the first call on.
void DrainScreenInput() {
  InputState& in = I();
  if (&screen::InputFd && in.watch == 0) {
    int fd = screen::InputFd();
    if (fd >= 0) {
      in.watchedFd = fd;
      // The callback only wakes the loop: events are read below.
      in.watch = loop::Watch(fd, POLLIN, [](int, short) { DrainScreenInput(); });
    } else {
      // Not 0, so later calls do not ask for a descriptor again.
      in.watch = -1;
    }
  }
  if (&screen::PollInput) {
    screen::InputEvent ev;
    // Takes at most 4096 events in one call, so a steady stream cannot hold up the caller.
    int guard = 0;
    while (guard++ < 4096 && screen::PollInput(ev)) NoteRaw(ev);
  }
  while (!in.injected.empty()) {
    NoteRaw(in.injected.front());
    in.injected.pop_front();
  }
}

// True also for events that will turn into no message, so NextInputMessage may still find nothing
// afterwards. The screen is not polled here.
bool HaveInput() {
  InputState& in = I();
  return !in.raw.empty() || !in.cooked.empty() || !in.injected.empty();
}

void InjectFallback(const screen::InputEvent& ev) { I().injected.push_back(ev); }

bool MouseButtonsSwapped() { return I().swapped; }

// Looks for a match among the messages already made; if there is none, cooks one raw event and
// looks again. Cooking this late lets each event meet the windows, capture and focus as earlier
// messages left them. Merging of mouse moves stops at the first event of another kind, so a click
// keeps the move before it.
bool NextInputMessage(HWND filter, UINT first, UINT last, MSG* out, bool remove) {
  InputState& in = I();
  for (int guard = 0; guard < 100000; ++guard) {
    for (auto it = in.cooked.begin(); it != in.cooked.end(); ++it) {
      if (!FindLocal(it->msg.hwnd)) continue;
      if (!Matches(it->msg, filter, first, last)) continue;
      *out = it->msg;
      if (remove) {
        // Key-downs are remembered when taken, since TranslateMessage gets a plain MSG with no
        // room for the characters. The 16 latest are kept.
        if (it->msg.message == WM_KEYDOWN || it->msg.message == WM_SYSKEYDOWN) {
          in.recentKeys.push_back(*it);
          if (in.recentKeys.size() > 16) in.recentKeys.pop_front();
        }
        in.cooked.erase(it);
      }
      return true;
    }
    // Messages for windows that have gone are dropped.
    if (!in.cooked.empty())
      in.cooked.erase(
          std::remove_if(in.cooked.begin(), in.cooked.end(), [](const Cooked& c) { return !FindLocal(c.msg.hwnd); }),
          in.cooked.end());
    if (in.raw.empty()) return false;
    // Coalesce moves: only the newest of a run of mouse moves matters.
    while (in.raw.size() > 1 && in.raw[0].kind == screen::InputKind::MouseMove &&
           in.raw[1].kind == screen::InputKind::MouseMove)
      in.raw.pop_front();
    CookOne();
  }
  return false;
}

// Brings keys up to date with one message, so GetKeyState answers as of that message and not as of
// events still queued.
void SetKeyStateFor(const MSG& m) {
  InputState& in = I();
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      UINT vk = m.wParam & 0xFF;
      // Flips the toggle when the key goes from up to down; auto-repeat of a held Caps Lock leaves
      // it alone.
      if (!(in.keys[vk] & 0x80)) in.keys[vk] ^= 0x01;
      in.keys[vk] |= 0x80;
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      in.keys[m.wParam & 0xFF] &= BYTE(~0x80);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      in.keys[VK_LBUTTON] |= 0x80;
      break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      in.keys[VK_LBUTTON] &= BYTE(~0x80);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
      in.keys[VK_RBUTTON] |= 0x80;
      break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      in.keys[VK_RBUTTON] &= BYTE(~0x80);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      in.keys[VK_MBUTTON] |= 0x80;
      break;
    case WM_MBUTTONUP:
      in.keys[VK_MBUTTON] &= BYTE(~0x80);
      break;
    default:
      break;
  }
}

// The watch on the screen's descriptor is kept. The last click's time and place can stay too,
// since a lastButton of 0 matches no press.
void ResetInputForTests() {
  InputState& in = I();
  in.raw.clear();
  in.cooked.clear();
  in.injected.clear();
  in.recentKeys.clear();
  memset(in.keys, 0, sizeof in.keys);
  memset(in.async, 0, sizeof in.async);
  memset(in.cooking, 0, sizeof in.cooking);
  in.cursor = POINT{0, 0};
  in.haveClip = false;
  in.lastButton = 0;
  in.lastHwnd = 0;
  in.lastWasDouble = false;
  in.dblTime = 500;
  in.swapped = false;
  in.cursorShape = 0;
  in.cursorCount = 0;
  g_lastFallbackChar = 0;
}

}  // namespace platform::user

using namespace platform::user;

extern "C" {

// Returns TRUE for key-ups without making a character. For key-downs it uses the characters the
// screen typed, and the US layout if there are none.
WINAPI_EXPORT BOOL WINAPI TranslateMessage(const MSG FAR* m) {
  if (!m) return FALSE;
  if (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN) {
    return m->message == WM_KEYUP || m->message == WM_SYSKEYUP;
  }
  InputState& in = I();
  std::vector<unsigned> chars;
  bool found = false;
  // Searched from the newest; window, key, data and time must all agree, so the caller's copy of
  // the message finds its own characters.
  for (auto it = in.recentKeys.rbegin(); it != in.recentKeys.rend(); ++it)
    if (it->msg.hwnd == m->hwnd && it->msg.wParam == m->wParam && it->msg.lParam == m->lParam &&
        it->msg.time == m->time) {
      chars = it->chars;
      found = true;
      break;
    }
  if (!found || chars.empty()) {
    unsigned c = CharFor(m->wParam & 0xFF, in.keys);
    if (c) {
      chars.push_back(c);
      // Remembered so that CookOne can drop the same character if the screen delivers it later.
      if (c >= ' ' && c < 127) g_lastFallbackChar = c;
    }
  }
  if (chars.empty()) return FALSE;
  UINT msg = m->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  State& s = S();
  // The characters come next, before anything already posted.
  std::vector<MSG> made;
  for (unsigned c : chars) {
    MSG cm = *m;
    cm.message = msg;
    cm.wParam = WPARAM(c & 0xFF);
    made.push_back(cm);
  }
  // Put in front as one block, which keeps the characters in order; inserting them one at a time
  // would reverse them.
  s.posted.insert(s.posted.begin(), made.begin(), made.end());
  return TRUE;
}

// A key that is down gives a negative number, so callers can test for < 0; down and toggled is
// 0xFF81, or -127.
WINAPI_EXPORT int WINAPI GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE k = I().keys[vk];
  return int(int16_t((k & 0x80 ? 0xFF80 : 0) | (k & 0x01)));
}

// Reads waiting screen events first. The first call after a press returns 0x8001 as a 16-bit
// value, -32767; while the key stays down the next returns -32768, because asking clears the low
// bit.
WINAPI_EXPORT int WINAPI GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  DrainScreenInput();
  BYTE& k = I().async[vk];
  int r = int(int16_t((k & 0x80 ? 0x8000 : 0) | (k & 0x01)));
  k &= BYTE(~0x01);
  return r;
}

WINAPI_EXPORT void WINAPI GetKeyboardState(BYTE FAR* keys) {
  if (keys) memcpy(keys, I().keys, 256);
}

// Replaces the table behind GetKeyState but not async or cooking, so mouse key flags and the
// repeat bit of coming keys do not change.
WINAPI_EXPORT void WINAPI SetKeyboardState(BYTE FAR* keys) {
  if (keys) memcpy(I().keys, keys, 256);
}

// Runs CharFor backwards: the low byte is the key and 0x100 means Shift, so 'a' gives 0x41 and 'A'
// gives 0x141. No match gives 0xFFFF.
WINAPI_EXPORT UINT WINAPI VkKeyScan(UINT ch) {
  ch &= 0xFF;
  if (ch >= 'a' && ch <= 'z') return ch - 32;
  if (ch >= 'A' && ch <= 'Z') return 0x100 | ch;
  BYTE keys[256] = {};
  // The lowest key code wins, so '*' gives 0x138, Shift+8, before the search reaches VK_MULTIPLY.
  for (UINT vk = 1; vk < 256; ++vk) {
    keys[VK_SHIFT] = 0;
    if (CharFor(vk, keys) == ch) return vk;
    keys[VK_SHIFT] = 0x80;
    if (CharFor(vk, keys) == ch) return 0x100 | vk;
  }
  return 0xFFFF;
}

WINAPI_EXPORT UINT WINAPI MapVirtualKey(UINT code, UINT type) {
  // Scan codes of the PC keyboard, by virtual key.
  static const BYTE* kScan = [] {
    static BYTE t[256] = {};
    const std::pair<int, int> pairs[] = {
        {VK_BACK, 14},    {VK_TAB, 15},     {VK_RETURN, 28},   {VK_SHIFT, 42}, {VK_CONTROL, 29},  {VK_MENU, 56},
        {VK_PAUSE, 69},   {VK_CAPITAL, 58}, {VK_ESCAPE, 1},    {VK_SPACE, 57}, {VK_PRIOR, 73},    {VK_NEXT, 81},
        {VK_END, 79},     {VK_HOME, 71},    {VK_LEFT, 75},     {VK_UP, 72},    {VK_RIGHT, 77},    {VK_DOWN, 80},
        {VK_INSERT, 82},  {VK_DELETE, 83},  {'0', 11},         {'1', 2},       {'2', 3},          {'3', 4},
        {'4', 5},         {'5', 6},         {'6', 7},          {'7', 8},       {'8', 9},          {'9', 10},
        {'A', 30},        {'B', 48},        {'C', 46},         {'D', 32},      {'E', 18},         {'F', 33},
        {'G', 34},        {'H', 35},        {'I', 23},         {'J', 36},      {'K', 37},         {'L', 38},
        {'M', 50},        {'N', 49},        {'O', 24},         {'P', 25},      {'Q', 16},         {'R', 19},
        {'S', 31},        {'T', 20},        {'U', 22},         {'V', 47},      {'W', 17},         {'X', 45},
        {'Y', 21},        {'Z', 44},        {VK_MULTIPLY, 55}, {VK_ADD, 78},   {VK_SUBTRACT, 74}, {VK_DIVIDE, 53},
        {VK_F1, 59},      {VK_F2, 60},      {VK_F3, 61},       {VK_F4, 62},    {VK_F5, 63},       {VK_F6, 64},
        {VK_F7, 65},      {VK_F8, 66},      {VK_F9, 67},       {VK_F10, 68},   {VK_F11, 87},      {VK_F12, 88},
        {VK_NUMLOCK, 69}, {VK_SCROLL, 70},  {0xBA, 39},        {0xBB, 13},     {0xBC, 51},        {0xBD, 12},
        {0xBE, 52},       {0xBF, 53},       {0xC0, 41},        {0xDB, 26},     {0xDC, 43},        {0xDD, 27},
        {0xDE, 40}};
    for (auto [vk, sc] : pairs)
      if (!t[vk]) t[vk] = BYTE(sc);
    return t;
  }();
  switch (type) {
    case 0:  // virtual key to scan code
      return code < 256 ? kScan[code] : 0;
    case 1:  // scan code to virtual key
      // Where two keys share a scan code the lower virtual key is returned: 53 gives VK_DIVIDE,
      // not 0xBF. Code 0 is refused because keys absent from the table hold 0.
      for (UINT vk = 1; vk < 256; ++vk)
        if (kScan[vk] == code && code) return vk;
      return 0;
    case 2: {  // virtual key to unshifted character
      BYTE keys[256] = {};
      return code < 256 ? CharFor(code, keys) : 0;
    }
    default:
      return 0;
  }
}

WINAPI_EXPORT int WINAPI ToAscii(UINT vk, UINT, BYTE FAR* keys, DWORD FAR* out, UINT) {
  if (!keys || !out || vk > 255) return 0;
  unsigned c = CharFor(vk, keys);
  if (!c) return 0;
  *out = c;
  return 1;
}

// Returns the previous capture window even when hwnd is refused, so the result does not show
// whether the call took effect.
WINAPI_EXPORT HWND WINAPI SetCapture(HWND hwnd) {
  State& s = S();
  HWND old = s.capture;
  if (hwnd && !FindLocal(hwnd)) return old;
  s.capture = hwnd;
  return old;
}

WINAPI_EXPORT void WINAPI ReleaseCapture(void) { S().capture = 0; }

WINAPI_EXPORT HWND WINAPI GetCapture(void) { return S().capture; }

WINAPI_EXPORT void WINAPI ClipCursor(const RECT FAR* rc) {
  InputState& in = I();
  if (!rc || RectEmpty(*rc)) {
    in.haveClip = false;
    return;
  }
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  in.clip = RectIntersect(*rc, RECT{0, 0, cx, cy});
  // A rectangle wholly off the screen leaves nothing after the cut and so frees the cursor.
  in.haveClip = !RectEmpty(in.clip);
  Clamp(in.cursor);
}

WINAPI_EXPORT void WINAPI GetClipCursor(RECT FAR* rc) {
  if (!rc) return;
  InputState& in = I();
  if (in.haveClip)
    *rc = in.clip;
  else
    *rc = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

WINAPI_EXPORT void WINAPI GetCursorPos(POINT FAR* pt) {
  if (pt) *pt = I().cursor;
}

WINAPI_EXPORT void WINAPI SetCursorPos(int x, int y) {
  InputState& in = I();
  POINT p{x, y};
  Clamp(p);
  // The mouse "moves" there: a move event queues as if the person moved it.
  in.cursor = p;
}

namespace {
// Passes shape 0 while the cursor is hidden; the chosen shape stays stored and comes back when the
// count reaches 0 again.
void ShowShape() {
  InputState& in = I();
  if (&platform::screen::SetCursorShape) platform::screen::SetCursorShape(in.cursorCount >= 0 ? in.cursorShape : 0);
}
}  // namespace

WINAPI_EXPORT HCURSOR WINAPI SetCursor(HCURSOR cur) {
  HCURSOR old = I().cursorShape;
  I().cursorShape = cur;
  if (old != cur) ShowShape();
  return old;
}

WINAPI_EXPORT HCURSOR WINAPI GetCursor(void) { return I().cursorShape; }

WINAPI_EXPORT int WINAPI ShowCursor(BOOL show) {
  InputState& in = I();
  in.cursorCount += show ? 1 : -1;
  ShowShape();
  return in.cursorCount;
}

WINAPI_EXPORT UINT WINAPI GetDoubleClickTime(void) { return I().dblTime; }

// 0 brings back the default of 500.
WINAPI_EXPORT void WINAPI SetDoubleClickTime(UINT ms) { I().dblTime = ms ? ms : 500; }

WINAPI_EXPORT BOOL WINAPI SwapMouseButton(BOOL swap) {
  BOOL old = I().swapped;
  I().swapped = swap != 0;
  return old;
}

}  // extern "C"
