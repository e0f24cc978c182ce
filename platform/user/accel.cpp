// Accelerator tables: loading and translating keys into commands.
#include <memory>
#include <vector>

#include "core/handles.h"
#include "user/dialog_internal.h"
#include "user/menu_internal.h"
#include "user/window.h"

namespace platform::user::accel {
namespace {

struct Entry {
  BYTE flags;
  WORD key;
  WORD cmd;
};

struct Table {
  std::vector<Entry> entries;
};

HandleTable<Table>& Tables() {
  static HandleTable<Table> t{0x0100, 0xFEFF};
  return t;
}

bool Matches(const Entry& e, const MSG& m) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool alt = (m.message == WM_SYSKEYDOWN || m.message == WM_SYSCHAR) && (HIWORD(m.lParam) & KF_ALTDOWN);
  if (m.message == WM_SYSKEYDOWN || m.message == WM_SYSCHAR) alt = alt || GetKeyState(VK_MENU) < 0;
  if (e.flags & FVIRTKEY) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    if (e.key != m.wParam) return false;
    return bool(e.flags & FSHIFT) == shift && bool(e.flags & FCONTROL) == ctrl && bool(e.flags & FALT) == alt;
  }
  if (m.message != WM_CHAR && m.message != WM_SYSCHAR) return false;
  if (e.key != (m.wParam & 0xFF)) return false;
  return bool(e.flags & FALT) == alt;
}

// The position of the bar's title whose popup (or cascade below it) holds
// the command, or of the command itself on the bar; -1 when none.
int TitleHolding(HMENU bar, UINT cmd) {
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    HMENU sub = GetSubMenu(bar, i);
    if (sub ? GetMenuState(sub, cmd, MF_BYCOMMAND) != UINT(-1) : GetMenuItemID(bar, i) == cmd) return i;
  }
  return -1;
}

}  // namespace
}  // namespace platform::user::accel

using namespace platform::user;
using namespace platform::user::accel;

extern "C" {

WINAPI_EXPORT HACCEL WINAPI LoadAccelerators(HINSTANCE inst, LPCSTR name) {
  HRSRC r = FindResource(inst, name, RT_ACCELERATOR);
  if (!r) return 0;
  HGLOBAL g = LoadResource(inst, r);
  if (!g) return 0;
  const auto* p = static_cast<const uint8_t*>(LockResource(g));
  DWORD size = SizeofResource(inst, r);
  auto t = std::make_unique<Table>();
  bool ended = false;
  for (DWORD at = 0; p && at + 5 <= size && !ended; at += 5) {
    Entry e{BYTE(p[at] & 0x7F), WORD(p[at + 1] | (p[at + 2] << 8)), WORD(p[at + 3] | (p[at + 4] << 8))};
    ended = (p[at] & 0x80) != 0;
    t->entries.push_back(e);
  }
  UnlockResource(g);
  FreeResource(g);
  // A table without its end mark was cut short: refuse it rather than guess.
  if (!ended) return 0;
  return Tables().Insert(std::move(t));
}

WINAPI_EXPORT BOOL WINAPI DestroyAcceleratorTable(HACCEL h) { return Tables().Erase(h) ? TRUE : FALSE; }

WINAPI_EXPORT int WINAPI TranslateAccelerator(HWND hwnd, HACCEL h, MSG FAR* m) {
  Table* t = Tables().Lookup(h);
  if (!t || !m || !IsWindow(hwnd)) return 0;
  if (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN && m->message != WM_CHAR && m->message != WM_SYSCHAR)
    return 0;
  for (const Entry& e : t->entries) {
    if (!Matches(e, *m)) continue;
    WORD cmd = e.cmd;
    // An item on the window's menu (or its system menu) is brought up to date
    // first, and a greyed or disabled one gives no command.
    HMENU bar = GetMenu(hwnd);
    HMENU sys = menu::SystemMenuOf(hwnd, false);
    bool onBar = bar && GetMenuState(bar, cmd, MF_BYCOMMAND) != UINT(-1);
    bool onSys = !onBar && sys && GetMenuState(sys, cmd, MF_BYCOMMAND) != UINT(-1);
    if (onBar || onSys) {
      if (onSys) menu::UpdateSystemMenu(hwnd);
      if (!IsIconic(hwnd) && GetCapture() == 0) {
        SendMessage(hwnd, WM_INITMENU, WPARAM(onBar ? bar : sys), 0);
        if (!IsWindow(hwnd)) return 1;
      }
      HMENU in = onBar ? GetMenu(hwnd) : menu::SystemMenuOf(hwnd, false);
      UINT state = in ? GetMenuState(in, cmd, MF_BYCOMMAND) : UINT(-1);
      if (state != UINT(-1) && (state & (MF_GRAYED | MF_DISABLED))) return 1;
    }
    if (onSys) {
      SendMessage(hwnd, WM_SYSCOMMAND, cmd, 0);
      return 1;
    }
    // The title on the bar that holds the item is lit while the command runs.
    HMENU lit = onBar && !(e.flags & FNOINVERT) ? GetMenu(hwnd) : 0;
    int title = lit ? TitleHolding(lit, cmd) : -1;
    if (title >= 0) HiliteMenuItem(hwnd, lit, UINT(title), MF_BYPOSITION | MF_HILITE);
    SendMessage(hwnd, WM_COMMAND, cmd, MAKELPARAM(0, 1));
    if (title >= 0 && IsWindow(hwnd) && GetMenu(hwnd) == lit)
      HiliteMenuItem(hwnd, lit, UINT(title), MF_BYPOSITION | MF_UNHILITE);
    return 1;
  }
  return 0;
}

}  // extern "C"
