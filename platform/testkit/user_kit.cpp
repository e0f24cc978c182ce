#include "testkit/user_kit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "core/clock.h"
#include "core/screen.h"
#include "user/window.h"

namespace platform::screen {
__attribute__((weak)) bool Open();
__attribute__((weak)) void InjectInput(const InputEvent& ev);
}  // namespace platform::screen

namespace testkit {
namespace {

namespace scr = platform::screen;
namespace usr = platform::user;

void Inject(const scr::InputEvent& ev) {
  if (&scr::InjectInput)
    scr::InjectInput(ev);
  else
    usr::InjectFallback(ev);
}

scr::InputEvent Ev(scr::InputKind k) {
  scr::InputEvent e;
  e.kind = k;
  return e;
}

POINT g_mouse{0, 0};

}  // namespace

UserSession::UserSession() {
  setenv("TIVOR_SCREEN", "headless", 1);
  if (&scr::Open) scr::Open();
  platform::clock::UseVirtual(true);
  usr::ResetForTests();
  g_mouse = POINT{0, 0};
}

UserSession::~UserSession() {
  usr::ResetForTests();
  platform::clock::UseVirtual(false);
}

int Pump(int limit) {
  MSG m;
  int n = 0;
  while (n < limit && PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // Leave the quit for the caller's own loop to see.
      PostQuitMessage(int(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
    ++n;
  }
  return n;
}

void Advance(uint32_t ms) {
  platform::clock::Advance(ms);
  Pump();
}

void KeyDown(UINT vk, bool repeat) {
  scr::InputEvent e = Ev(scr::InputKind::KeyDown);
  e.vk = vk;
  e.scan = MapVirtualKey(vk, 0);
  e.repeat = repeat;
  Inject(e);
}

void KeyUp(UINT vk) {
  scr::InputEvent e = Ev(scr::InputKind::KeyUp);
  e.vk = vk;
  e.scan = MapVirtualKey(vk, 0);
  Inject(e);
}

void Key(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void TypeChar(unsigned ch) {
  scr::InputEvent e = Ev(scr::InputKind::Char);
  e.ch = ch;
  Inject(e);
}

void TypeText(const char* text) {
  for (const char* p = text; p && *p; ++p) {
    UINT scan = VkKeyScan(UINT((unsigned char)*p));
    bool shift = (scan & 0x100) != 0;
    UINT vk = scan & 0xFF;
    if (scan == 0xFFFF) {
      TypeChar((unsigned char)*p);
      continue;
    }
    if (shift) KeyDown(VK_SHIFT);
    KeyDown(vk);
    TypeChar((unsigned char)*p);
    KeyUp(vk);
    if (shift) KeyUp(VK_SHIFT);
  }
}

void MoveMouse(int x, int y) {
  scr::InputEvent e = Ev(scr::InputKind::MouseMove);
  e.x = x;
  e.y = y;
  g_mouse = POINT{x, y};
  Inject(e);
}

void ButtonDown(int x, int y, int button) {
  if (g_mouse.x != x || g_mouse.y != y) MoveMouse(x, y);
  scr::InputEvent e = Ev(scr::InputKind::ButtonDown);
  e.x = x;
  e.y = y;
  e.button = button;
  Inject(e);
}

void ButtonUp(int x, int y, int button) {
  if (g_mouse.x != x || g_mouse.y != y) MoveMouse(x, y);
  scr::InputEvent e = Ev(scr::InputKind::ButtonUp);
  e.x = x;
  e.y = y;
  e.button = button;
  Inject(e);
}

void Click(int x, int y, int button) {
  ButtonDown(x, y, button);
  ButtonUp(x, y, button);
}

void DoubleClick(int x, int y, int button) {
  Click(x, y, button);
  Click(x, y, button);
}

void Wheel(int x, int y, int notches) {
  scr::InputEvent e = Ev(scr::InputKind::Wheel);
  e.x = x;
  e.y = y;
  e.wheel = notches;
  Inject(e);
}

void Quit() { Inject(Ev(scr::InputKind::Quit)); }

// ---- Spies ----

MessageSpy::MessageSpy() {
  ignore_ = {WM_NCHITTEST, WM_SETCURSOR};
  id_ = usr::AddObserver([this](const usr::ProcCall& c) {
    if (!watch_.empty() && std::find(watch_.begin(), watch_.end(), c.hwnd) == watch_.end()) return;
    if (std::find(ignore_.begin(), ignore_.end(), c.msg) != ignore_.end()) return;
    records_.push_back(SpyRecord{c.hwnd, c.msg, c.wParam, c.lParam, c.posted});
  });
}

MessageSpy::~MessageSpy() { usr::RemoveObserver(id_); }

void MessageSpy::Watch(HWND hwnd) { watch_.push_back(hwnd); }
void MessageSpy::Ignore(UINT msg) { ignore_.push_back(msg); }
void MessageSpy::Keep(UINT msg) { ignore_.erase(std::remove(ignore_.begin(), ignore_.end(), msg), ignore_.end()); }
void MessageSpy::Clear() { records_.clear(); }

std::vector<UINT> MessageSpy::Messages(HWND hwnd) const {
  std::vector<UINT> out;
  for (const auto& r : records_)
    if (!hwnd || r.hwnd == hwnd) out.push_back(r.msg);
  return out;
}

bool MessageSpy::Saw(HWND hwnd, UINT msg) const { return Count(hwnd, msg) > 0; }

int MessageSpy::Count(HWND hwnd, UINT msg) const {
  int n = 0;
  for (const auto& r : records_)
    if ((!hwnd || r.hwnd == hwnd) && r.msg == msg) ++n;
  return n;
}

namespace {

std::string Describe(HWND hwnd, UINT msg, const std::optional<WPARAM>& wp, const std::optional<LPARAM>& lp) {
  char buf[160];
  std::string s = MessageName(msg);
  snprintf(buf, sizeof buf, "%04X %-22s", unsigned(hwnd), s.c_str());
  std::string out = buf;
  if (wp) {
    snprintf(buf, sizeof buf, " w=%04X", unsigned(*wp));
    out += buf;
  }
  if (lp) {
    snprintf(buf, sizeof buf, " l=%08lX", (unsigned long)(uintptr_t)*lp & 0xFFFFFFFFul);
    out += buf;
  }
  return out;
}

bool Same(const SpyRecord& r, const Expect& e) {
  if (r.hwnd != e.hwnd || r.msg != e.msg) return false;
  if (e.wParam && *e.wParam != r.wParam) return false;
  if (e.lParam && *e.lParam != r.lParam) return false;
  return true;
}

std::string SideBySide(const std::vector<SpyRecord>& got, const std::vector<Expect>& want) {
  size_t n = std::max(got.size(), want.size());
  size_t first = n;
  for (size_t i = 0; i < n; ++i)
    if (i >= got.size() || i >= want.size() || !Same(got[i], want[i])) {
      first = i;
      break;
    }
  if (first == n) return "";
  std::ostringstream os;
  os << "message sequence differs at " << first << ":\n";
  char head[200];
  snprintf(head, sizeof head, "    %-46s | %s\n", "expected", "got");
  os << head;
  for (size_t i = 0; i < n; ++i) {
    std::string l = i < want.size() ? Describe(want[i].hwnd, want[i].msg, want[i].wParam, want[i].lParam) : "";
    std::string r;
    if (i < got.size()) {
      const SpyRecord& g = got[i];
      std::optional<WPARAM> w = (i < want.size() && want[i].wParam) ? std::optional<WPARAM>(g.wParam) : std::nullopt;
      std::optional<LPARAM> lp = (i < want.size() && want[i].lParam) ? std::optional<LPARAM>(g.lParam) : std::nullopt;
      r = Describe(g.hwnd, g.msg, w, lp);
    }
    char line[400];
    snprintf(line, sizeof line, "%s %-46s | %s\n", i == first ? "=>" : "  ", l.c_str(), r.c_str());
    os << line;
  }
  return os.str();
}

}  // namespace

std::string MessageSpy::Compare(const std::vector<Expect>& expected) const { return SideBySide(records_, expected); }

std::string MessageSpy::CompareOnly(const std::vector<Expect>& expected) const {
  std::vector<SpyRecord> kept;
  for (const auto& r : records_)
    for (const auto& e : expected)
      if (e.msg == r.msg && e.hwnd == r.hwnd) {
        kept.push_back(r);
        break;
      }
  return SideBySide(kept, expected);
}

std::string MessageName(UINT msg) {
  static const std::map<UINT, const char*> names = {
      {WM_NULL, "WM_NULL"},
      {WM_CREATE, "WM_CREATE"},
      {WM_DESTROY, "WM_DESTROY"},
      {WM_MOVE, "WM_MOVE"},
      {WM_SIZE, "WM_SIZE"},
      {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_ENABLE, "WM_ENABLE"},
      {WM_SETREDRAW, "WM_SETREDRAW"},
      {WM_SETTEXT, "WM_SETTEXT"},
      {WM_GETTEXT, "WM_GETTEXT"},
      {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
      {WM_PAINT, "WM_PAINT"},
      {WM_CLOSE, "WM_CLOSE"},
      {WM_QUERYENDSESSION, "WM_QUERYENDSESSION"},
      {WM_QUIT, "WM_QUIT"},
      {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_SYSCOLORCHANGE, "WM_SYSCOLORCHANGE"},
      {WM_ENDSESSION, "WM_ENDSESSION"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_CTLCOLOR, "WM_CTLCOLOR"},
      {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
      {WM_CANCELMODE, "WM_CANCELMODE"},
      {WM_SETCURSOR, "WM_SETCURSOR"},
      {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
      {WM_CHILDACTIVATE, "WM_CHILDACTIVATE"},
      {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
      {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
      {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
      {WM_NCCREATE, "WM_NCCREATE"},
      {WM_NCDESTROY, "WM_NCDESTROY"},
      {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
      {WM_NCHITTEST, "WM_NCHITTEST"},
      {WM_NCPAINT, "WM_NCPAINT"},
      {WM_NCACTIVATE, "WM_NCACTIVATE"},
      {WM_GETDLGCODE, "WM_GETDLGCODE"},
      {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
      {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
      {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"},
      {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"},
      {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"},
      {WM_CHAR, "WM_CHAR"},
      {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
      {WM_SYSKEYUP, "WM_SYSKEYUP"},
      {WM_SYSCHAR, "WM_SYSCHAR"},
      {WM_COMMAND, "WM_COMMAND"},
      {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
      {WM_TIMER, "WM_TIMER"},
      {WM_HSCROLL, "WM_HSCROLL"},
      {WM_VSCROLL, "WM_VSCROLL"},
      {WM_SYSTIMER, "WM_SYSTIMER"},
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
      {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
      {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
      {WM_RBUTTONUP, "WM_RBUTTONUP"},
      {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
      {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
      {WM_COMMNOTIFY, "WM_COMMNOTIFY"},
  };
  auto it = names.find(msg);
  if (it != names.end()) return it->second;
  char buf[32];
  if (msg >= WM_USER && msg < 0x8000)
    snprintf(buf, sizeof buf, "WM_USER+%u", unsigned(msg - WM_USER));
  else
    snprintf(buf, sizeof buf, "msg 0x%04X", unsigned(msg));
  return buf;
}

// ---- Modal answers ----

ModalScript::ModalScript() {
  usr::SetModalAnswerer([this](const usr::ModalInfo& info) -> int {
    if (!info.text.empty()) asked_.push_back(info.text);
    for (size_t i = 0; i < steps_.size(); ++i) {
      if (steps_[i].kind != -1 && steps_[i].kind != info.kind) continue;
      auto step = steps_[i];
      steps_.erase(steps_.begin() + long(i));
      return step.action ? step.action() : -1;
    }
    return -1;
  });
}

ModalScript::~ModalScript() { usr::SetModalAnswerer(nullptr); }

void ModalScript::Then(int kind, std::function<int()> action) { steps_.push_back(ModalStep{kind, std::move(action)}); }

}  // namespace testkit
