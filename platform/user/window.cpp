// The window tree: classes, creation and destruction, window data, properties.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "user/seam.h"
#include "user/state.h"
#include "win/dialog.h"

namespace platform::user {
namespace {

// Keeps the process's windows in a handle table and builds the Win16-style window API on it, with
// the table, classes and focus state in the single State that S() returns. CreateWindowEx finds
// the class, links a record into its parent's child list and then sends the creation messages;
// DestroyWindow prepares the removal, DestroyTree sends the final messages and FreeWindowRecord
// drops the record. Window procedures and hooks can destroy the window they are called for, so
// pointers are looked up again by handle after such calls. Child lists run from top to bottom in Z
// order.
constexpr ATOM kDesktopAtom = 0x8001;

LRESULT CALLBACK DesktopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      return 1;
    default:
      return DefWindowProc(hwnd, msg, wp, lp);
  }
}

// Takes the State as a parameter because S() calls this while the desktop handle is still 0;
// calling S() from here would start the same work again. The desktop counts as one window of its
// own class and begins with its full rectangle waiting to be painted.
void MakeDesktop(State& s) {
  auto cls = std::make_unique<Class>();
  cls->atom = kDesktopAtom;
  cls->style = CS_GLOBALCLASS;
  cls->proc = DesktopProc;
  cls->background = COLOR_BACKGROUND + 1;
  Class* c = cls.get();
  s.classes[kDesktopAtom] = std::move(cls);
  auto w = std::make_unique<Window>();
  w->cls = c;
  w->proc = DesktopProc;
  w->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_POPUP;
  int cx = 640, cy = 480;
  // The address tests come first because the screen functions may not be linked in. Without them,
  // or when Open fails, the desktop is 640 by 480.
  if (&screen::Open && screen::Open() && &screen::Width) {
    cx = screen::Width();
    cy = screen::Height();
  }
  w->rcWindow = RECT{0, 0, cx, cy};
  w->rcClient = w->rcWindow;
  w->created = true;
  w->everShown = true;
  c->windows++;
  Window* raw = w.get();
  s.desktop = s.windows.table.Insert(std::move(w));
  raw->hwnd = s.desktop;
  raw->update.push_back(raw->rcWindow);
  raw->erase = true;
}

// Resolves a class name to its atom (0 when unknown and not integer).
ATOM ClassAtom(LPCSTR name, bool create) {
  State& s = S();
  if (!name) return 0;
  // An integer name is taken as the atom itself, with no check that a class has it; FindClass then
  // looks it up in the class map.
  if (IS_INTRESOURCE(name)) return ATOM(uintptr_t(name));
  // A name such as "#32770" is read digit by digit (3, 32, 327, 3277, 32770) and gives that atom.
  // "#12a" fails on the letter and "#70000" fails because it passes 0xFFFF. A lone "#" is treated
  // as an ordinary name.
  if (name[0] == '#' && name[1]) {
    unsigned v = 0;
    for (const char* p = name + 1; *p; ++p) {
      if (!isdigit((unsigned char)*p)) return 0;
      v = v * 10 + unsigned(*p - '0');
      if (v > 0xFFFF) return 0;
    }
    return ATOM(v);
  }
  if (!*name) return 0;
  // The upper-case key makes class names case-insensitive, while classNames keeps the spelling
  // first used. UnregisterClass leaves both entries in place, so a name registered again gets its
  // earlier atom.
  std::string key = Upper(name);
  auto it = s.classAtoms.find(key);
  if (it != s.classAtoms.end()) return it->second;
  if (!create || s.nextClassAtom == 0xFFFF) return 0;
  ATOM a = s.nextClassAtom++;
  s.classAtoms[key] = a;
  s.classNames[a] = name;
  return a;
}

Class* FindClass(LPCSTR name) {
  ATOM a = ClassAtom(name, false);
  if (!a) return nullptr;
  auto it = S().classes.find(a);
  return it == S().classes.end() ? nullptr : it->second.get();
}

Class* ClassOf(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  return w ? w->cls : nullptr;
}

// Extra bytes: Win16 layout in the bytes, the whole pointer kept aside.
bool ExtraRange(const std::vector<uint8_t>& v, int off, int n) { return off >= 0 && size_t(off) + n <= v.size(); }

// Low byte first: bytes 34 12 read as 0x1234. There is no bounds check here or in the other byte
// helpers, so callers test ExtraRange first.
WORD GetExtraWord(const std::vector<uint8_t>& v, int off) { return WORD(v[off] | (v[off + 1] << 8)); }

void SetExtraWord(std::vector<uint8_t>& v, int off, WORD val) {
  v[off] = uint8_t(val);
  v[off + 1] = uint8_t(val >> 8);
}

int32_t GetExtraLong(const std::vector<uint8_t>& v, int off) {
  return int32_t(uint32_t(v[off]) | (uint32_t(v[off + 1]) << 8) | (uint32_t(v[off + 2]) << 16) |
                 (uint32_t(v[off + 3]) << 24));
}

// Rebuilds a pointer-sized value whose low 32 bits lie in the extra bytes. The wide copy counts
// only while its low half still equals those bytes; otherwise the bytes win and are sign-extended.
// So after a store of 0x123456789 the bytes hold 0x23456789 and the wide entry supplies the rest.
LONG_PTR ReadLong(const std::vector<uint8_t>& v, const std::map<int, intptr_t>& wide, int off) {
  int32_t low = GetExtraLong(v, off);
  auto it = wide.find(off);
  if (it != wide.end() && int32_t(uint32_t(uintptr_t(it->second))) == low) return it->second;
  return low;
}

// Stores the low 32 bits in the bytes and returns the previous value, which must be read before
// they change. A long at offset 4 covers bytes 4 to 7, so wide entries at 1 to 3 and 5 to 7 are
// dropped, while those at 0 and 8 stay.
LONG_PTR WriteLong(std::vector<uint8_t>& v, std::map<int, intptr_t>& wide, int off, LONG_PTR val) {
  LONG_PTR old = ReadLong(v, wide, off);
  uint32_t low = uint32_t(uintptr_t(val));
  for (int i = 0; i < 4; ++i) v[off + i] = uint8_t(low >> (8 * i));
  // Longs overlapping this one lose their wide value (their bytes changed).
  for (auto it = wide.begin(); it != wide.end();)
    if (it->first != off && it->first > off - 4 && it->first < off + 4)
      it = wide.erase(it);
    else
      ++it;
  // A wide entry is needed only when sign-extending the low half does not give the value back.
  // With a 64-bit LONG_PTR, -1 survives as 0xFFFFFFFF and needs none, but 0x80000000 would come
  // back negative and is kept whole.
  if (LONG_PTR(int32_t(low)) != val)
    wide[off] = val;
  else
    wide.erase(off);
  return old;
}

// Clears the references to the handle in the tree, in owner links, timers, posted messages and
// focus state, then erases the record. The erase must come last because the steps before it still
// read the record through w. Children are not handled here; DestroyTree removes them beforehand.
void FreeWindowRecord(HWND hwnd) {
  State& s = S();
  Window* w = FindLocal(hwnd);
  if (!w) return;
  if (Window* p = Find(w->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    if (p->focusChild == hwnd) p->focusChild = 0;
    if (p->lastActivePopup == hwnd) p->lastActivePopup = 0;
  }
  // Owned windows outlive this step, so they lose their owner link; otherwise a later window given
  // the same handle would appear to own them.
  s.windows.table.ForEach([&](uint16_t, Window& o) {
    if (o.owner == hwnd) o.owner = 0;
    if (o.lastActivePopup == hwnd) o.lastActivePopup = 0;
  });
  KillWindowTimers(hwnd);
  // Posted messages die with their window: the handle may live again later.
  s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                 s.posted.end());
  CaptureGone(hwnd);
  if (s.focus == hwnd) s.focus = 0;
  if (s.active == hwnd) s.active = 0;
  if (s.sysModal == hwnd) s.sysModal = 0;
  ForgetWindowDCs(hwnd);
  if (w->ownDC && &screen::DeleteScreenDC) screen::DeleteScreenDC(w->ownDC);
  // UnregisterClass refuses while this count is above zero, which keeps the class pointer in the
  // remaining windows valid.
  if (w->cls) w->cls->windows--;
  if (IsTopLevel(w)) RegistryChanged();
  s.windows.table.Erase(hwnd);
}

// Sends WM_DESTROY to a window before its children and WM_NCDESTROY after them, so a parent gets
// the first while its children still exist and the second when they are gone. Descendants come
// through here and not through DestroyWindow, so they cause no hook call and no WM_PARENTNOTIFY of
// their own.
void DestroyTree(HWND hwnd) {
  if (!FindLocal(hwnd)) return;
  Send(hwnd, WM_DESTROY, 0, 0);
  // Children created while being destroyed are destroyed too.
  for (int rounds = 0; rounds < 64; ++rounds) {
    Window* w = FindLocal(hwnd);
    if (!w || w->children.empty()) break;
    // Works on a copy because FreeWindowRecord removes each child from the real list. The outer
    // loop then looks for newcomers, and its limit of 64 rounds stops a handler that creates a
    // child every time from holding it forever.
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) {
      // With the flag set, a handler that calls DestroyWindow on this child gets TRUE at once and
      // does not start a second destruction.
      if (Window* kw = FindLocal(k)) kw->destroying = true;
      DestroyTree(k);
    }
  }
  if (!FindLocal(hwnd)) return;
  Send(hwnd, WM_NCDESTROY, 0, 0);
  FreeWindowRecord(hwnd);
}

// The front of the list is the top of the Z order. A topmost window goes to the very front;
// another one goes below the leading run of topmost windows, so adding plain B to T1, T2, A gives
// T1, T2, B, A. The record must already be in the table with its exStyle set, since that is read
// here.
void InsertChild(Window* parent, HWND hwnd, bool atTop) {
  auto& c = parent->children;
  if (atTop) {
    // Topmost windows stay above the others.
    size_t i = 0;
    Window* w = Find(hwnd);
    if (w && !(w->exStyle & WS_EX_TOPMOST))
      while (i < c.size()) {
        Window* o = Find(c[i]);
        if (!o || !(o->exStyle & WS_EX_TOPMOST)) break;
        ++i;
      }
    c.insert(c.begin() + long(i), hwnd);
  } else {
    c.push_back(hwnd);
  }
}

// Climbs from the window through its ancestors and sends each the same message, always naming the
// window where the climb began. It stops at a window that is not a child or has
// WS_EX_NOPARENTNOTIFY, and before the desktop. The id is read up front because a handler may
// destroy the window on the way.
HWND NotifyParent(HWND hwnd, UINT event) {
  Window* w = FindLocal(hwnd);
  if (!w) return 0;
  HWND child = hwnd;
  WORD id = WORD(w->idOrMenu);
  while (true) {
    Window* c = FindLocal(child);
    if (!c || !(c->style & WS_CHILD) || (c->exStyle & WS_EX_NOPARENTNOTIFY)) break;
    HWND parent = c->parent;
    if (parent == Desktop()) break;
    Send(parent, WM_PARENTNOTIFY, event, MAKELPARAM(hwnd, id));
    child = parent;
  }
  return 0;
}

}  // namespace

// The first call builds the state, and any call that finds no desktop makes one, so callers can
// rely on the desktop being there.
State& S() {
  static State* s = [] {
    auto* st = new State;  // lives for the process: windows outlive static destructors
    return st;
  }();
  if (!s->desktop) MakeDesktop(*s);
  return *s;
}

Window* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  return S().windows.table.Lookup(hwnd);
}

// Remote records are passed over, so callers treat such a handle as unknown. IsWindow and
// GetWindowText use Find instead because they also answer for remote windows.
Window* FindLocal(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && !w->remote) ? w : nullptr;
}

HWND Desktop() { return S().desktop; }

bool IsTopLevel(const Window* w) { return w && w->parent == S().desktop; }

// Climbs until the parent is the desktop. The desktop itself, an unknown handle and a chain with a
// missing link give 0.
HWND TopLevelOf(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  while (w && w->parent && w->parent != S().desktop) {
    hwnd = w->parent;
    w = FindLocal(hwnd);
  }
  return (w && hwnd != S().desktop) ? hwnd : 0;
}

// Rectangles are stored relative to the parent's client area, so the screen position is the sum of
// the client corners up the chain. A child client at (5, 7) in a top-level client at (10, 30) lies
// at (15, 37).
POINT ClientOrigin(HWND hwnd) {
  POINT p{0, 0};
  Window* w = FindLocal(hwnd);
  while (w) {
    p.x += w->rcClient.left;
    p.y += w->rcClient.top;
    if (!w->parent) break;
    w = FindLocal(w->parent);
  }
  return p;
}

// Uses the parent's client origin plus this window's outer corner. Starting from its own client
// origin would wrongly add the border and caption.
POINT WindowOrigin(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  if (!w) return POINT{0, 0};
  POINT p = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
  p.x += w->rcWindow.left;
  p.y += w->rcWindow.top;
  return p;
}

RECT ScreenWindowRect(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  if (!w) return RECT{0, 0, 0, 0};
  POINT o = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
  return RectOffset(w->rcWindow, o.x, o.y);
}

RECT ScreenClientRect(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  if (!w) return RECT{0, 0, 0, 0};
  POINT o = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
  return RectOffset(w->rcClient, o.x, o.y);
}

bool NameEquals(const std::string& a, const char* b) {
  if (!b) return false;
  size_t n = strlen(b);
  if (n != a.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (toupper((unsigned char)a[i]) != toupper((unsigned char)b[i])) return false;
  return true;
}

std::string Upper(const char* s) {
  std::string r = s ? s : "";
  // The cast matters for bytes above 127: where char is signed they would be negative, and toupper
  // is undefined for such values.
  for (char& c : r) c = char(toupper((unsigned char)c));
  return r;
}

// Falls back to 1 when the task function is not linked in or returns 0, so GetWindowTask gives a
// nonzero task for every local window.
HTASK CurrentTask() {
  HTASK task = &::GetCurrentTask ? ::GetCurrentTask() : 0;
  return task ? task : 1;
}

MenuHooks& Menus() { return S().menus; }

// The order matters: windows go before classes because each window points at its class, and the
// standard classes are registered last, once the map has been emptied. Class atoms are not
// cleared, so names keep their numbers from one test to the next.
void ResetForTests() {
  State& s = S();
  // Destroy every window but the desktop, children of the desktop first in Z order.
  for (int round = 0; round < 8; ++round) {
    // Another round catches windows created by handlers during the last one. Eight rounds are the
    // limit, since a hook can refuse a destruction every time.
    Window* d = Find(s.desktop);
    if (!d || d->children.empty()) break;
    std::vector<HWND> tops = d->children;
    for (HWND h : tops) DestroyWindow(h);
  }
  // Remote stand-ins and anything left.
  std::vector<HWND> rest;
  s.windows.table.ForEach([&](uint16_t h, Window&) {
    if (h != s.desktop) rest.push_back(h);
  });
  // What is left is erased directly, with no messages and without FreeWindowRecord, which is why
  // the desktop's child list is cleared by hand below.
  for (HWND h : rest) s.windows.table.Erase(h);
  RegistryShutdown();
  if (Window* d = Find(s.desktop)) d->children.clear();
  for (auto it = s.classes.begin(); it != s.classes.end();)
    if (it->first != kDesktopAtom)
      it = s.classes.erase(it);
    else
      ++it;
  s.posted.clear();
  s.quit = false;
  s.quitCode = 0;
  s.active = s.focus = s.capture = s.sysModal = 0;
  s.appActive = false;
  s.timers.clear();
  s.hooks.clear();
  s.observers.clear();
  s.observersRemoved.clear();
  s.notifying = 0;
  s.answerer = nullptr;
  s.inSend = 0;
  s.paintPending = true;
  s.menus = MenuHooks{};
  ResetInputForTests();
  ResetSystemForTests();
  if (Window* d = Find(s.desktop)) {
    d->update.clear();
    d->update.push_back(d->rcWindow);
    d->erase = true;
  }
  // The standard classes and the menu bar come back as after a start.
  DialogRegisterClasses();
}

}  // namespace platform::user

using namespace platform::user;

extern "C" {

// ---- Classes ----

WINAPI_EXPORT ATOM WINAPI RegisterClass(const WNDCLASS FAR* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 0x7FFF || wc->cbWndExtra > 0x7FFF) return 0;
  State& s = S();
  ATOM atom = ClassAtom(wc->lpszClassName, true);
  // A second registration under the same name or atom fails until the first class is unregistered.
  if (!atom || s.classes.count(atom)) return 0;
  auto c = std::make_unique<Class>();
  c->atom = atom;
  // A class registered by integer atom keeps an empty name, and GetClassName then makes up a text
  // for it.
  if (!IS_INTRESOURCE(wc->lpszClassName)) c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->cbClsExtra = wc->cbClsExtra;
  c->cbWndExtra = wc->cbWndExtra;
  c->inst = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  if (wc->lpszMenuName) {
    if (IS_INTRESOURCE(wc->lpszMenuName))
      c->menuId = uintptr_t(wc->lpszMenuName);
    else
      c->menuName = wc->lpszMenuName;
  }
  c->extra.assign(size_t(wc->cbClsExtra), 0);
  s.classes[atom] = std::move(c);
  return atom;
}

WINAPI_EXPORT BOOL WINAPI UnregisterClass(LPCSTR name, HINSTANCE hinst) {
  Class* c = FindClass(name);
  // Windows hold a plain pointer to their class, so a class in use cannot be removed.
  if (!c || c->atom == kDesktopAtom || c->windows > 0) return FALSE;
  // The instance is compared only when both sides give one and the class is not global; 0 on
  // either side matches anything.
  if (hinst && c->inst && hinst != c->inst && !(c->style & CS_GLOBALCLASS)) return FALSE;
  S().classes.erase(c->atom);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetClassInfo(HINSTANCE, LPCSTR name, WNDCLASS FAR* wc) {
  Class* c = FindClass(name);
  if (!c || !wc) return FALSE;
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->cbClsExtra;
  wc->cbWndExtra = c->cbWndExtra;
  wc->hInstance = c->inst;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  // A text menu name points into the class record, so it is valid only until the class is
  // unregistered.
  wc->lpszMenuName = c->menuName.empty() ? (LPCSTR)c->menuId : c->menuName.c_str();
  wc->lpszClassName = IS_INTRESOURCE(name) ? name : name;
  return TRUE;
}

WINAPI_EXPORT int WINAPI GetClassName(HWND hwnd, LPSTR buf, int cch) {
  Window* w = FindLocal(hwnd);
  if (!w || !buf || cch <= 0) return 0;
  std::string name = w->cls->name;
  if (name.empty()) {
    auto it = S().classNames.find(w->cls->atom);
    // A class without a stored name uses the spelling kept for its atom or, failing that, the "#"
    // form that ClassAtom can read back, such as "#32770".
    name = it != S().classNames.end() ? it->second : "#" + std::to_string(w->cls->atom);
  }
  // One byte is kept for the terminator: a buffer of 4 gets 3 characters, and a buffer of 1 gets
  // an empty string and a result of 0.
  int n = std::min<int>(int(name.size()), cch - 1);
  memcpy(buf, name.data(), size_t(n));
  buf[n] = 0;
  return n;
}

WINAPI_EXPORT WORD WINAPI GetClassWord(HWND hwnd, int idx) {
  Class* c = ClassOf(hwnd);
  if (!c) return 0;
  switch (idx) {
    case GCW_HBRBACKGROUND:
      return c->background;
    case GCW_HCURSOR:
      return c->cursor;
    case GCW_HICON:
      return c->icon;
    case GCW_HMODULE:
      return c->inst;
    case GCW_CBWNDEXTRA:
      return WORD(c->cbWndExtra);
    case GCW_CBCLSEXTRA:
      return WORD(c->cbClsExtra);
    case GCW_STYLE:
      return c->style;
    case GCW_ATOM:
      return c->atom;
    default:
      // Other indexes are offsets into the class's extra bytes, shared by all its windows.
      // ExtraRange also turns away unknown negative indexes.
      if (!ExtraRange(c->extra, idx, 2)) return 0;
      return GetExtraWord(c->extra, idx);
  }
}

WINAPI_EXPORT WORD WINAPI SetClassWord(HWND hwnd, int idx, WORD val) {
  Class* c = ClassOf(hwnd);
  if (!c) return 0;
  WORD old = GetClassWord(hwnd, idx);
  switch (idx) {
    case GCW_HBRBACKGROUND:
      c->background = val;
      break;
    case GCW_HCURSOR:
      c->cursor = val;
      break;
    case GCW_HICON:
      c->icon = val;
      break;
    case GCW_HMODULE:
      c->inst = val;
      break;
    case GCW_STYLE:
      c->style = val;
      break;
    case GCW_CBWNDEXTRA:
    case GCW_CBCLSEXTRA:
    case GCW_ATOM:
      return 0;
    default:
      if (!ExtraRange(c->extra, idx, 2)) return 0;
      SetExtraWord(c->extra, idx, val);
      // A word at offset 4 covers bytes 4 and 5, so it touches longs that start at 1 to 5. Their
      // wide values no longer match the bytes and are dropped.
      for (auto it = c->wideLongs.begin(); it != c->wideLongs.end();)
        if (it->first > idx - 4 && it->first < idx + 2)
          it = c->wideLongs.erase(it);
        else
          ++it;
  }
  return old;
}

WINAPI_EXPORT LONG_PTR WINAPI GetClassLong(HWND hwnd, int idx) {
  Class* c = ClassOf(hwnd);
  if (!c) return 0;
  if (idx == GCL_WNDPROC) return LONG_PTR(c->proc);
  if (idx == GCL_MENUNAME) return c->menuName.empty() ? LONG_PTR(c->menuId) : LONG_PTR(c->menuName.c_str());
  if (!ExtraRange(c->extra, idx, 4)) return 0;
  return ReadLong(c->extra, c->wideLongs, idx);
}

WINAPI_EXPORT LONG_PTR WINAPI SetClassLong(HWND hwnd, int idx, LONG_PTR val) {
  Class* c = ClassOf(hwnd);
  if (!c) return 0;
  if (idx == GCL_WNDPROC) {
    LONG_PTR old = LONG_PTR(c->proc);
    // Affects windows created from now on; existing ones keep the procedure they copied at
    // creation. A null value changes nothing but still returns the current procedure.
    if (val) c->proc = WNDPROC(val);
    return old;
  }
  if (idx == GCL_MENUNAME) return 0;
  if (!ExtraRange(c->extra, idx, 4)) return 0;
  return WriteLong(c->extra, c->wideLongs, idx, val);
}

// ---- Creation ----

WINAPI_EXPORT HWND WINAPI CreateWindow(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                                       HMENU menu, HINSTANCE inst, void FAR* param) {
  return CreateWindowEx(0, cls, title, style, x, y, cx, cy, parent, menu, inst, param);
}

WINAPI_EXPORT HWND WINAPI CreateWindowEx(DWORD exStyle, LPCSTR clsName, LPCSTR title, DWORD style, int x, int y, int cx,
                                         int cy, HWND hwndParent, HMENU menu, HINSTANCE inst, void FAR* param) {
  State& s = S();
  Class* cls = FindClass(clsName);
  if (!cls) return 0;
  // A child needs a valid parent and hangs under it. Any other window hangs under the desktop, and
  // the handle passed as parent becomes its owner, raised to a top-level window if it names a
  // child.
  HWND parent = s.desktop, owner = 0;
  if (style & WS_CHILD) {
    Window* p = FindLocal(hwndParent);
    if (!p) return 0;
    parent = hwndParent;
  } else if (hwndParent) {
    if (!FindLocal(hwndParent)) return 0;
    owner = TopLevelOf(hwndParent);
  }
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  if (!(style & WS_CHILD)) style |= WS_CLIPSIBLINGS;

  // Default positions for overlapped windows: cascade from the top left.
  if (!(style & (WS_CHILD | WS_POPUP))) {
    static int cascade = 0;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (x == CW_USEDEFAULT) {
      int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
      // A default x replaces y as well. Each window moves one step further down and right, and the
      // ninth starts again at the corner. A default cx likewise sets both sizes to three quarters
      // of the screen, 480 by 360 on a 640 by 480 one.
      x = y = (cascade % 8) * step;
      ++cascade;
    }
    if (cx == CW_USEDEFAULT) {
      cx = sw * 3 / 4;
      cy = sh * 3 / 4;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }

  auto rec = std::make_unique<Window>();
  rec->cls = cls;
  rec->proc = cls->proc;
  // These three bits are held back so that ShowWindow makes the change at the end, when the window
  // has been created and sized.
  rec->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  rec->exStyle = exStyle;
  rec->parent = parent;
  rec->owner = owner;
  rec->inst = inst;
  rec->idOrMenu = uintptr_t(menu);
  // The class menu is loaded only for a window that is not a child and was given no menu. For a
  // child this field holds the control id, so a menu must not land there.
  if (!(style & WS_CHILD) && !menu && (cls->menuId || !cls->menuName.empty()) && S().menus.classMenu)
    rec->idOrMenu = S().menus.classMenu(inst ? inst : cls->inst,
                                        cls->menuName.empty() ? MAKEINTRESOURCE(cls->menuId) : cls->menuName.c_str());
  if (title && !IS_INTRESOURCE(title)) rec->text = title;
  rec->extra.assign(size_t(cls->cbWndExtra), 0);
  Window* raw = rec.get();
  HWND hwnd = s.windows.table.Insert(std::move(rec));
  if (!hwnd) return 0;
  raw->hwnd = hwnd;
  // Counted only after the insert succeeds, so the failure path above has nothing to undo. From
  // here on, giving up must go through FreeWindowRecord or DestroyWindow.
  cls->windows++;
  InsertChild(Find(parent), hwnd, !(style & WS_CHILD));
  raw->rcWindow = RECT{x, y, x + cx, y + cy};
  raw->rcClient = raw->rcWindow;
  raw->rcNormal = raw->rcWindow;

  CREATESTRUCT cs{};
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = (style & WS_CHILD) ? parent : owner;
  cs.x = x;
  cs.y = y;
  cs.cx = cx;
  cs.cy = cy;
  cs.style = LONG(style);
  cs.lpszName = title;
  cs.lpszClass = clsName;
  cs.dwExStyle = exStyle;

  if (HasHook(WH_CBT)) {
    CBT_CREATEWND cbt{&cs, HWND_TOP};
    // A hook that refuses ends the creation before the window has heard any message, so the record
    // is freed without WM_NCDESTROY.
    if (CallHooks(WH_CBT, HCBT_CREATEWND, hwnd, LPARAM(&cbt))) {
      FreeWindowRecord(hwnd);
      return 0;
    }
    if (!FindLocal(hwnd)) return 0;
  }
  if (Window* w = FindLocal(hwnd)) {
    // The hook may have changed the position and size in cs, so they are read back here. Its
    // changes to other fields do not reach the record.
    w->rcWindow = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    w->rcClient = w->rcWindow;
    w->rcNormal = w->rcWindow;
  }

  if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
    MINMAXINFO mmi;
    GetMinMax(hwnd, &mmi);
    if (Window* w = FindLocal(hwnd)) {
      int wcx = w->rcWindow.right - w->rcWindow.left, wcy = w->rcWindow.bottom - w->rcWindow.top;
      // std::clamp needs its low bound not to exceed the high one, so the minimum is first cut to
      // the maximum: a minimum of 100 with a maximum of 80 gives 80.
      wcx = std::clamp<int>(wcx, std::min(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x), mmi.ptMaxTrackSize.x);
      wcy = std::clamp<int>(wcy, std::min(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y), mmi.ptMaxTrackSize.y);
      // A negative size becomes 0 and is not raised to the minimum.
      if (cs.cx < 0) wcx = 0;
      if (cs.cy < 0) wcy = 0;
      w->rcWindow.right = w->rcWindow.left + wcx;
      w->rcWindow.bottom = w->rcWindow.top + wcy;
      w->rcClient = w->rcWindow;
      w->rcNormal = w->rcWindow;
    }
  }
  if (Window* w = FindLocal(hwnd)) {
    // Windows that skipped the limits above can still have a negative size: x 10 with cx -5 puts
    // right at 5, and it is moved back to 10.
    if (w->rcWindow.right < w->rcWindow.left) w->rcWindow.right = w->rcWindow.left;
    if (w->rcWindow.bottom < w->rcWindow.top) w->rcWindow.bottom = w->rcWindow.top;
    w->rcClient = w->rcWindow;
  }

  if (!Send(hwnd, WM_NCCREATE, 0, LPARAM(&cs))) {
    if (FindLocal(hwnd)) {
      // A refused WM_NCCREATE is answered with WM_NCDESTROY alone; WM_DESTROY is left out because
      // WM_CREATE was never sent.
      Send(hwnd, WM_NCDESTROY, 0, 0);
      FreeWindowRecord(hwnd);
    }
    return 0;
  }
  if (Window* w = FindLocal(hwnd)) {
    RECT rc = w->rcWindow;
    // The rectangle goes in as the outer window and comes back as the client area, both relative
    // to the parent's client area. Until then the two are equal.
    Send(hwnd, WM_NCCALCSIZE, FALSE, LPARAM(&rc));
    if ((w = FindLocal(hwnd))) w->rcClient = rc;
  } else {
    return 0;
  }
  if (Send(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  Window* w = FindLocal(hwnd);
  if (!w) return 0;
  w->created = true;
  // A window made minimised hears its first size as an icon, from ShowWindow below.
  if (!(style & WS_MINIMIZE)) {
    int ccx = w->rcClient.right - w->rcClient.left, ccy = w->rcClient.bottom - w->rcClient.top;
    Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(ccx, ccy));
    if (!(w = FindLocal(hwnd))) return 0;
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(w->rcClient.left, w->rcClient.top));
  }
  if (!FindLocal(hwnd)) return 0;
  NotifyParent(hwnd, WM_CREATE);
  if (!FindLocal(hwnd)) return 0;

  // When both styles are given, minimising wins over maximising.
  if (style & WS_MINIMIZE)
    ShowWindow(hwnd, (style & WS_VISIBLE) ? SW_SHOWMINIMIZED : SW_MINIMIZE);
  else if (style & WS_MAXIMIZE)
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  else if (style & WS_VISIBLE)
    ShowWindow(hwnd, SW_SHOW);
  if (!FindLocal(hwnd)) return 0;
  if (!(style & WS_VISIBLE) && (style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    if (Window* ww = FindLocal(hwnd)) {
      // Minimised or maximised but hidden: keep the state, show later.
      if (ww->style & WS_VISIBLE)
        SetPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (!(style & WS_CHILD)) RegistryEnsure();
  return FindLocal(hwnd) ? hwnd : 0;
}

WINAPI_EXPORT BOOL WINAPI DestroyWindow(HWND hwnd) {
  State& s = S();
  Window* w = FindLocal(hwnd);
  if (!w || hwnd == s.desktop) return FALSE;
  // A nested call from a handler reports success and leaves the work to the destruction already
  // running.
  if (w->destroying) return TRUE;
  // The hook is asked before anything changes, so a refusal leaves the window as it was, with the
  // destroying flag still clear.
  if (HasHook(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, hwnd, 0)) return FALSE;
  if (!(w = FindLocal(hwnd))) return TRUE;
  w->destroying = true;
  bool child = (w->style & WS_CHILD) != 0;
  // Sent while the window is still linked into the tree, since NotifyParent climbs through its
  // parent.
  if (child) NotifyParent(hwnd, WM_DESTROY);

  // Focus leaves the windows going away.
  if (child && s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) {
    HWND parent = FindLocal(hwnd) ? FindLocal(hwnd)->parent : 0;
    SetFocus(parent);
  }
  if ((w = FindLocal(hwnd)) && (w->style & WS_VISIBLE))
    SetPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (child ? SWP_NOACTIVATE : 0));
  if (!FindLocal(hwnd)) return TRUE;
  if (!child && (s.active == hwnd)) ActivateOther(hwnd);

  // Owned windows go first.
  if (!child) {
    // The handles are collected first because destroying windows changes the table that ForEach
    // walks. Owned windows get the full DestroyWindow treatment, hook included.
    std::vector<HWND> owned;
    s.windows.table.ForEach([&](uint16_t h, Window& o) {
      if (o.owner == hwnd && !o.remote) owned.push_back(h);
    });
    for (HWND o : owned) DestroyWindow(o);
  }
  if (!FindLocal(hwnd)) return TRUE;
  FocusGone(hwnd);
  DestroyTree(hwnd);
  return TRUE;
}

// ---- State and tree ----

WINAPI_EXPORT BOOL WINAPI IsWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (w->remote) return RemoteIsWindow(w);
  return TRUE;
}

// A window is visible only if it and every ancestor up to the desktop have WS_VISIBLE. A broken
// chain gives FALSE.
WINAPI_EXPORT BOOL WINAPI IsWindowVisible(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (w->hwnd == S().desktop || !w->parent) return TRUE;
    w = FindLocal(w->parent);
  }
  return FALSE;
}

WINAPI_EXPORT BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// Climbs only through WS_CHILD windows, so an owned popup is not a child of its owner. A window is
// not its own child, and a parent of 0 gives FALSE.
WINAPI_EXPORT BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  Window* w = FindLocal(hwnd);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return parent != 0;
    w = FindLocal(w->parent);
  }
  return FALSE;
}

WINAPI_EXPORT BOOL WINAPI IsIconic(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

WINAPI_EXPORT BOOL WINAPI IsZoomed(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

WINAPI_EXPORT BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = FindLocal(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    Send(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Sent while the window is still enabled, so it can end what it is doing; it may also be
    // destroyed by this, hence the new lookup. Focus is then taken from the window or its
    // descendants, and capture only from the window itself.
    Send(hwnd, WM_CANCELMODE, 0, 0);
    if ((w = FindLocal(hwnd))) {
      w->style |= WS_DISABLED;
      State& s = S();
      if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) SetFocus(0);
      if (s.capture == hwnd) ReleaseCapture();
      Send(hwnd, WM_ENABLE, FALSE, 0);
    }
  }
  // Reports the state before the call, nonzero if the window was disabled, and not whether the
  // call worked.
  return wasDisabled;
}

WINAPI_EXPORT HWND WINAPI GetParent(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  if (!w) return 0;
  if (w->style & WS_CHILD) return w->parent;
  return w->owner;
}

WINAPI_EXPORT HWND WINAPI SetParent(HWND hwnd, HWND newParent) {
  State& s = S();
  Window* w = FindLocal(hwnd);
  if (!w || hwnd == s.desktop) return 0;
  if (!newParent) newParent = s.desktop;
  Window* np = FindLocal(newParent);
  if (!np) return 0;
  // No cycles: the new parent may not be the window or one of its children.
  for (HWND p = newParent; p; p = FindLocal(p) ? FindLocal(p)->parent : 0)
    if (p == hwnd) return 0;
  HWND old = w->parent;
  bool visible = (w->style & WS_VISIBLE) != 0;
  // Hidden during the move and shown again under the new parent without being activated. The style
  // bits are left alone, so WS_CHILD stays as it was.
  if (visible) ShowWindow(hwnd, SW_HIDE);
  if (!(w = FindLocal(hwnd))) return 0;
  if (Window* op = FindLocal(old)) {
    auto& c = op->children;
    c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
  }
  w->parent = newParent;
  InsertChild(FindLocal(newParent), hwnd, true);
  if (visible) ShowWindow(hwnd, SW_SHOWNA);
  // An old parent that was the desktop is reported as 0, the same value as a failure.
  return old == s.desktop ? 0 : old;
}

WINAPI_EXPORT HWND WINAPI GetWindow(HWND hwnd, UINT rel) {
  Window* w = FindLocal(hwnd);
  if (!w) return 0;
  if (rel == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (rel == GW_OWNER) return (w->style & WS_CHILD) ? 0 : w->owner;
  // The remaining relations are positions in the parent's child list, where next means one step
  // lower in Z order. The desktop has no parent and gets 0.
  Window* p = FindLocal(w->parent);
  if (!p) return 0;
  auto& c = p->children;
  auto it = std::find(c.begin(), c.end(), hwnd);
  if (it == c.end()) return 0;
  switch (rel) {
    case GW_HWNDFIRST:
      return c.front();
    case GW_HWNDLAST:
      return c.back();
    case GW_HWNDNEXT:
      return (it + 1) == c.end() ? 0 : *(it + 1);
    case GW_HWNDPREV:
      return it == c.begin() ? 0 : *(it - 1);
    default:
      return 0;
  }
}

WINAPI_EXPORT HWND WINAPI GetTopWindow(HWND hwnd) {
  if (!hwnd) hwnd = S().desktop;
  Window* w = FindLocal(hwnd);
  return (w && !w->children.empty()) ? w->children.front() : 0;
}

WINAPI_EXPORT HWND WINAPI GetNextWindow(HWND hwnd, UINT flag) {
  if (flag != GW_HWNDNEXT && flag != GW_HWNDPREV) return 0;
  return GetWindow(hwnd, flag);
}

WINAPI_EXPORT HWND WINAPI GetDesktopWindow(void) { return S().desktop; }

WINAPI_EXPORT HWND WINAPI GetLastActivePopup(HWND owner) {
  Window* w = FindLocal(owner);
  if (!w) return 0;
  // A popup that is gone or hidden does not count, and the owner is returned in its place.
  if (w->lastActivePopup && IsWindow(w->lastActivePopup) && IsWindowVisible(w->lastActivePopup))
    return w->lastActivePopup;
  return owner;
}

namespace {
// Visits each child and then its descendants before the next sibling. The list is copied because
// the callback may destroy windows, and those already gone are skipped. False from the callback
// stops the whole walk, while a parent that vanished lets it go on.
bool EnumChildren(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  Window* w = FindLocal(parent);
  if (!w) return true;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) {
    if (!FindLocal(k)) continue;
    if (!fn(k, lp)) return false;
    if (!EnumChildren(k, fn, lp)) return false;
  }
  return true;
}
}  // namespace

WINAPI_EXPORT BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  if (!fn || !FindLocal(parent)) return FALSE;
  return EnumChildren(parent, fn, lp) ? TRUE : FALSE;
}

WINAPI_EXPORT BOOL WINAPI EnumWindows(WNDENUMPROC fn, LPARAM lp) {
  if (!fn) return FALSE;
  Window* d = FindLocal(S().desktop);
  std::vector<HWND> tops = d->children;
  for (HWND h : tops)
    if (FindLocal(h) && !fn(h, lp)) return FALSE;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI EnumTaskWindows(HTASK task, WNDENUMPROC fn, LPARAM lp) {
  if (task && task != CurrentTask()) return FALSE;
  return EnumWindows(fn, lp);
}

WINAPI_EXPORT HWND WINAPI FindWindow(LPCSTR cls, LPCSTR title) {
  State& s = S();
  ATOM atom = 0;
  if (cls) {
    atom = ClassAtom(cls, false);
  }
  Window* d = FindLocal(s.desktop);
  // An unknown class name gives atom 0 and skips the local search, but the registry is still asked
  // by name. Titles must match exactly, including case; class names need not.
  if (!cls || atom) {
    for (HWND h : d->children) {
      Window* w = FindLocal(h);
      if (!w) continue;
      if (cls && w->cls->atom != atom) continue;
      if (title && w->text != title) continue;
      return h;
    }
  }
  // With neither class nor title the first local top-level window has been returned above, and the
  // registry is not asked.
  if (!cls && !title) return 0;
  return RegistryFind(cls, title);
}

WINAPI_EXPORT HWND WINAPI GetDlgItem(HWND dlg, int id) {
  Window* w = FindLocal(dlg);
  if (!w) return 0;
  for (HWND k : w->children) {
    Window* c = FindLocal(k);
    // Only direct children are searched and only the low 16 bits compared, so -1 finds a control
    // with id 0xFFFF. With duplicate ids the one higher in Z order wins.
    if (c && WORD(c->idOrMenu) == WORD(id)) return k;
  }
  return 0;
}

WINAPI_EXPORT int WINAPI GetDlgCtrlID(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  if (!w || !(w->style & WS_CHILD)) return 0;
  return int(WORD(w->idOrMenu));
}

WINAPI_EXPORT HTASK WINAPI GetWindowTask(HWND hwnd) { return FindLocal(hwnd) ? CurrentTask() : 0; }

// ---- Text ----

WINAPI_EXPORT int WINAPI GetWindowText(HWND hwnd, LPSTR buf, int cb) {
  Window* w = Find(hwnd);
  if (!w || !buf || cb <= 0) return 0;
  if (w->remote) return RemoteText(w, buf, cb);
  // Local text is asked for by message so that the window procedure can supply its own. The count
  // is capped to what a 16-bit value can hold.
  return int(Send(hwnd, WM_GETTEXT, WPARAM(std::min(cb, 0xFFFF)), LPARAM(buf)));
}

WINAPI_EXPORT void WINAPI SetWindowText(HWND hwnd, LPCSTR text) {
  if (!FindLocal(hwnd)) return;
  Send(hwnd, WM_SETTEXT, 0, LPARAM(text ? text : ""));
}

WINAPI_EXPORT int WINAPI GetWindowTextLength(HWND hwnd) {
  if (!FindLocal(hwnd)) return 0;
  return int(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Window words and longs ----

WINAPI_EXPORT WORD WINAPI GetWindowWord(HWND hwnd, int off) {
  Window* w = FindLocal(hwnd);
  if (!w) return 0;
  switch (off) {
    case GWW_HINSTANCE:
      return w->inst;
    case GWW_HWNDPARENT:
      return (w->style & WS_CHILD) ? w->parent : w->owner;
    case GWW_ID:
      return WORD(w->idOrMenu);
    default:
      if (!ExtraRange(w->extra, off, 2)) return 0;
      return GetExtraWord(w->extra, off);
  }
}

WINAPI_EXPORT WORD WINAPI SetWindowWord(HWND hwnd, int off, WORD val) {
  Window* w = FindLocal(hwnd);
  if (!w) return 0;
  WORD old = GetWindowWord(hwnd, off);
  switch (off) {
    case GWW_HINSTANCE:
      w->inst = val;
      break;
    case GWW_HWNDPARENT:
      // A child's parent cannot be changed here, as that would leave the parents' child lists out
      // of step; SetParent updates them.
      if (w->style & WS_CHILD) return 0;
      w->owner = val;
      break;
    case GWW_ID:
      w->idOrMenu = val;
      break;
    default:
      if (!ExtraRange(w->extra, off, 2)) return 0;
      SetExtraWord(w->extra, off, val);
      // A word at offset 2 overlaps a long at 0 but not one at 4, so the first loses its wide
      // value and the second keeps it.
      for (auto it = w->wideLongs.begin(); it != w->wideLongs.end();)
        if (it->first > off - 4 && it->first < off + 2)
          it = w->wideLongs.erase(it);
        else
          ++it;
  }
  return old;
}

WINAPI_EXPORT LONG_PTR WINAPI GetWindowLong(HWND hwnd, int off) {
  Window* w = FindLocal(hwnd);
  if (!w) return 0;
  switch (off) {
    case GWL_WNDPROC:
      return LONG_PTR(w->proc);
    case GWL_STYLE:
      // The 32 style bits are sign-extended, so with a 64-bit LONG_PTR a WS_POPUP window gives a
      // negative number. SetWindowLong takes just the low 32 bits, so the value can be passed back
      // unchanged.
      return LONG_PTR(int32_t(w->style));
    case GWL_EXSTYLE:
      return LONG_PTR(int32_t(w->exStyle));
    default:
      if (!ExtraRange(w->extra, off, 4)) return 0;
      return ReadLong(w->extra, w->wideLongs, off);
  }
}

WINAPI_EXPORT LONG_PTR WINAPI SetWindowLong(HWND hwnd, int off, LONG_PTR val) {
  Window* w = FindLocal(hwnd);
  if (!w) return 0;
  switch (off) {
    case GWL_WNDPROC: {
      LONG_PTR old = LONG_PTR(w->proc);
      // A window must keep a procedure, so null is refused with 0 and the current one stays.
      if (!val) return 0;
      w->proc = WNDPROC(val);
      return old;
    }
    case GWL_STYLE: {
      LONG_PTR old = LONG_PTR(int32_t(w->style));
      // Only the stored bits change; no message is sent and nothing is shown or hidden.
      w->style = DWORD(uint32_t(uintptr_t(val)));
      return old;
    }
    case GWL_EXSTYLE: {
      LONG_PTR old = LONG_PTR(int32_t(w->exStyle));
      w->exStyle = DWORD(uint32_t(uintptr_t(val)));
      return old;
    }
    default:
      if (!ExtraRange(w->extra, off, 4)) return 0;
      return WriteLong(w->extra, w->wideLongs, off, val);
  }
}

WINAPI_EXPORT LONG_PTR WINAPI GetWindowLongPtr(HWND hwnd, int off) { return GetWindowLong(hwnd, off); }
WINAPI_EXPORT LONG_PTR WINAPI SetWindowLongPtr(HWND hwnd, int off, LONG_PTR v) { return SetWindowLong(hwnd, off, v); }

WINAPI_EXPORT LRESULT WINAPI CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  return CallProc(proc, hwnd, msg, wp, lp);
}

// ---- Properties ----

namespace {
// Integer names match only properties set by atom, and strings match only those set by string,
// without regard to case. The pointer returned leads into the props vector and does not outlast an
// insertion or removal there.
Prop* FindProp(Window* w, LPCSTR name) {
  if (!w || !name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    ATOM a = ATOM(uintptr_t(name));
    for (Prop& p : w->props)
      if (p.atom == a && p.name.empty()) return &p;
    return nullptr;
  }
  std::string key = Upper(name);
  for (Prop& p : w->props)
    if (!p.name.empty() && p.name == key) return &p;
  return nullptr;
}
}  // namespace

WINAPI_EXPORT BOOL WINAPI SetProp(HWND hwnd, LPCSTR name, LONG_PTR data) {
  Window* w = FindLocal(hwnd);
  if (!w || !name || (!IS_INTRESOURCE(name) && !*name) || (IS_INTRESOURCE(name) && !uintptr_t(name))) return FALSE;
  if (Prop* p = FindProp(w, name)) {
    p->value = data;
    return TRUE;
  }
  Prop p;
  if (IS_INTRESOURCE(name)) {
    p.atom = ATOM(uintptr_t(name));
  } else {
    // The upper-case form is used for lookup; the caller's spelling is what EnumProps reports.
    // Setting the property again changes the value but keeps the first spelling.
    p.name = Upper(name);
    p.display = name;
  }
  p.value = data;
  w->props.push_back(std::move(p));
  return TRUE;
}

WINAPI_EXPORT LONG_PTR WINAPI GetProp(HWND hwnd, LPCSTR name) {
  Prop* p = FindProp(FindLocal(hwnd), name);
  return p ? p->value : 0;
}

WINAPI_EXPORT LONG_PTR WINAPI RemoveProp(HWND hwnd, LPCSTR name) {
  Window* w = FindLocal(hwnd);
  Prop* p = FindProp(w, name);
  if (!p) return 0;
  // Read before the erase, which moves later properties into this slot. A result of 0 can mean
  // either a missing property or a stored 0.
  LONG_PTR v = p->value;
  w->props.erase(w->props.begin() + (p - w->props.data()));
  return v;
}

WINAPI_EXPORT int WINAPI EnumProps(HWND hwnd, PROPENUMPROC fn) {
  Window* w = FindLocal(hwnd);
  if (!w || !fn) return -1;
  // The callback may add or remove properties, so the walk uses a copy, which also keeps the name
  // strings alive. The result is the callback's last value, or -1 if there were no properties.
  std::vector<Prop> copy = w->props;
  int last = -1;
  for (const Prop& p : copy) {
    LPCSTR name = p.name.empty() ? MAKEINTATOM(p.atom) : p.display.c_str();
    last = fn(hwnd, name, p.value);
    if (!last) break;
  }
  return last;
}

}  // extern "C"
