// Menus: the handle table, the item API, loading from resources, system menus.
#include <cstring>
#include <map>
#include <memory>

#include "core/handles.h"
#include "user/dialog_internal.h"
#include "user/menu_internal.h"
#include "user/window.h"

namespace platform::user::menu {
namespace {

// Keeps menus as objects behind handles and implements the menu API on them. A popup item stores
// the handle of its submenu in id, so menus form trees linked by handle rather than by pointer.
// Calls that name an item go through Locate, by position in one menu or by command through the
// whole tree. Resource loading builds such trees with the same AppendMenu that programs call. A
// second table ties windows to their system menus, which are built on first request and dropped by
// WindowGone.
HandleTable<Menu>& Table() {
  static HandleTable<Menu> t{0x0100, 0xFEFF};
  return t;
}

std::map<HWND, HMENU>& SystemMenus() {
  static std::map<HWND, HMENU> m;
  return m;
}

HMENU NewMenu(bool popup) {
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  return Table().Insert(std::move(m));
}

// Removes the menu and then its submenus. The handle leaves the table before the walk, so a menu
// met a second time is not found and the recursion ends there.
void Destroy(HMENU h, int depth) {
  auto m = Table().Remove(h);
  if (!m || depth > 32) return;
  for (Item& it : m->items)
    if (it.flags & MF_POPUP) Destroy(HMENU(it.id), depth + 1);
}

// Searches depth first in item order: the contents of a popup come before the popup itself and
// before the items after it, and the first match wins. Separators do not match, not even for id 0.
// The pointer returned goes into the items vector, so it holds only until that vector changes.
Item* LocateIn(HMENU h, UINT id, HMENU* owner, int* pos, int depth) {
  Menu* m = FindMenu(h);
  if (!m || depth > 32) return nullptr;
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    if (it.flags & MF_POPUP) {
      if (Item* r = LocateIn(HMENU(it.id), id, owner, pos, depth + 1)) return r;
      // A popup named by its handle answers a by-command lookup too.
      if (it.id == id) {
        if (owner) *owner = h;
        if (pos) *pos = int(i);
        return &it;
      }
    } else if (it.id == id && !(it.flags & MF_SEPARATOR)) {
      if (owner) *owner = h;
      if (pos) *pos = int(i);
      return &it;
    }
  }
  return nullptr;
}

// Fills an item from the flags and the two arguments of AppendMenu and its kin.
bool Fill(Item* it, UINT flags, UINT id, LPCSTR item) {
  // Checked before anything is written, so a failed call leaves the item as it was.
  if ((flags & MF_POPUP) && !FindMenu(HMENU(id))) return false;
  // MF_APPEND and MF_DELETE share their bits with MF_OWNERDRAW and
  // MF_USECHECKBITMAPS, which an item keeps.
  it->flags = flags & ~(MF_BYPOSITION | MF_CHANGE | MF_REMOVE);
  it->id = (flags & MF_SEPARATOR) ? 0 : id;
  it->text.clear();
  it->data = 0;
  if (flags & MF_BITMAP)
    it->data = LPARAM(uintptr_t(item) & 0xFFFF);
  else if (flags & MF_OWNERDRAW)
    it->data = LPARAM(uintptr_t(item));
  else if (!(flags & MF_SEPARATOR) && item && !IS_INTRESOURCE(item))
    it->text = item;
  if (flags & MF_POPUP) {
    // A menu made by CreateMenu becomes a popup by being attached as one.
    if (Menu* sub = FindMenu(HMENU(id))) sub->popup = true;
  }
  return true;
}

// Parses one level of an RT_MENU resource into `h`.
bool ParseLevel(const uint8_t*& p, const uint8_t* end, HMENU h, int depth) {
  if (depth > 16) return false;
  while (true) {
    if (end - p < 2) return false;
    UINT flags = UINT(p[0] | (p[1] << 8));
    p += 2;
    UINT id = 0;
    if (!(flags & MF_POPUP)) {
      if (end - p < 2) return false;
      id = UINT(p[0] | (p[1] << 8));
      p += 2;
    }
    const uint8_t* s = p;
    while (p < end && *p) ++p;
    if (p >= end) return false;
    std::string text(reinterpret_cast<const char*>(s), size_t(p - s));
    ++p;
    // MF_END marks the end of a level and is not a state of the item, so it is kept out of the
    // stored flags.
    UINT itemFlags = flags & ~MF_END;
    if (itemFlags & MF_POPUP) {
      HMENU sub = NewMenu(true);
      if (!sub || !ParseLevel(p, end, sub, depth + 1)) {
        // The submenu is not attached to h yet, so destroying h would not reach it.
        if (sub) Destroy(sub, 0);
        return false;
      }
      AppendMenu(h, itemFlags, sub, text.c_str());
    } else if (itemFlags == 0 && id == 0 && text.empty()) {
      AppendMenu(h, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenu(h, itemFlags, id, text.c_str());
    }
    if (flags & MF_END) return true;
  }
}

// The MDI child variant names Ctrl+F4 and Ctrl+F6, the keys that TranslateMDISysAccel handles. The
// text after the tab is just a label; no key is bound here.
HMENU BuildSystemMenu(HWND hwnd) {
  HMENU m = NewMenu(true);
  if (!m) return 0;
  FindMenu(m)->system = true;
  DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
  bool child = style & WS_CHILD;
  // A dialog's system menu moves and closes it, no more.
  if (GetClassWord(hwnd, GCW_ATOM) == 0x8002) {
    AppendMenu(m, 0, SC_MOVE, "&Move");
    AppendMenu(m, 0, SC_CLOSE, "&Close\tAlt+F4");
    return m;
  }
  AppendMenu(m, 0, SC_RESTORE, "&Restore");
  AppendMenu(m, 0, SC_MOVE, "&Move");
  AppendMenu(m, 0, SC_SIZE, "&Size");
  AppendMenu(m, 0, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(m, 0, SC_MAXIMIZE, "Ma&ximize");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, 0, SC_CLOSE, child ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
  if (child) {
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, 0, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
  } else {
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, 0, SC_TASKLIST, "S&witch To...\tCtrl+Esc");
  }
  return m;
}

}  // namespace

Menu* FindMenu(HMENU h) { return Table().Lookup(h); }

// A position is looked up in this menu alone, a command in its submenus too. owner and pos tell
// callers that insert or erase where the item really sits, which may be a nested menu.
Item* Locate(HMENU h, UINT idOrPos, UINT flags, HMENU* owner, int* pos) {
  if (flags & MF_BYPOSITION) {
    Menu* m = FindMenu(h);
    if (!m || idOrPos >= m->items.size()) return nullptr;
    if (owner) *owner = h;
    if (pos) *pos = int(idOrPos);
    return &m->items[idOrPos];
  }
  return LocateIn(h, idOrPos, owner, pos, 0);
}

HMENU SystemMenuOf(HWND hwnd, bool create) {
  auto& sm = SystemMenus();
  auto it = sm.find(hwnd);
  // An entry whose menu has been destroyed counts as missing, and a new menu is built when create
  // is set.
  if (it != sm.end() && FindMenu(it->second)) return it->second;
  if (!create || !IsWindow(hwnd)) return 0;
  HMENU m = BuildSystemMenu(hwnd);
  if (m) sm[hwnd] = m;
  return m;
}

// Sets the commands from the window's present style; a window whose menu has not been built yet is
// skipped. For a maximised window Restore is enabled and Move, Size and Maximize are grey; for a
// minimised one Restore and Move are enabled and Size and Minimize are grey.
void UpdateSystemMenu(HWND hwnd) {
  HMENU m = SystemMenuOf(hwnd, false);
  if (!m) return;
  DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
  bool icon = style & WS_MINIMIZE, zoom = style & WS_MAXIMIZE;
  auto state = [&](UINT cmd, bool on) { EnableMenuItem(m, cmd, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  state(SC_RESTORE, icon || zoom);
  state(SC_MOVE, !zoom);
  state(SC_SIZE, (style & WS_THICKFRAME) && !icon && !zoom);
  state(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !icon);
  state(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !zoom);
  WNDCLASS wc;
  char cls[64];
  GetClassName(hwnd, cls, sizeof cls);
  bool noClose = GetClassInfo(HINSTANCE(GetWindowWord(hwnd, GWW_HINSTANCE)), cls, &wc) && (wc.style & CS_NOCLOSE);
  // Close is greyed for a CS_NOCLOSE class and otherwise left as it stands.
  if (noClose) state(SC_CLOSE, false);
}

void WindowGone(HWND hwnd) {
  auto& sm = SystemMenus();
  auto it = sm.find(hwnd);
  if (it != sm.end()) {
    Destroy(it->second, 0);
    sm.erase(it);
  }
  Window* w = FindLocal(hwnd);
  // idOrMenu is a menu for a top-level window but an id for a child. Without the style check a
  // child's id could be taken for a handle and an unrelated menu destroyed.
  if (w && !(w->style & WS_CHILD) && w->idOrMenu) {
    HMENU m = HMENU(w->idOrMenu);
    w->idOrMenu = 0;
    Destroy(m, 0);
  }
}

}  // namespace platform::user::menu

using namespace platform::user;
using namespace platform::user::menu;

extern "C" {

WINAPI_EXPORT HMENU WINAPI CreateMenu(void) {
  dlg::EnsureClasses();
  return NewMenu(false);
}

WINAPI_EXPORT HMENU WINAPI CreatePopupMenu(void) {
  dlg::EnsureClasses();
  return NewMenu(true);
}

WINAPI_EXPORT BOOL WINAPI IsMenu(HMENU h) { return FindMenu(h) != nullptr; }

WINAPI_EXPORT BOOL WINAPI DestroyMenu(HMENU h) {
  if (!FindMenu(h)) return FALSE;
  // A window that still shows it loses it.
  for (auto& [hwnd, sys] : SystemMenus())
    if (sys == h) sys = 0;
  Destroy(h, 0);
  return TRUE;
}

WINAPI_EXPORT HMENU WINAPI LoadMenuIndirect(const void FAR* tmpl) {
  dlg::EnsureClasses();
  if (!tmpl) return 0;
  const auto* p = static_cast<const uint8_t*>(tmpl);
  // Without a size the bytes stay within one 64 KB segment, as Win16's did.
  const uint8_t* end = p + 0xFFFF;
  UINT offset = UINT(p[2] | (p[3] << 8));
  p += 4 + offset;
  HMENU h = NewMenu(false);
  if (!h) return 0;
  if (!ParseLevel(p, end, h, 0)) {
    Destroy(h, 0);
    return 0;
  }
  return h;
}

WINAPI_EXPORT HMENU WINAPI LoadMenu(HINSTANCE inst, LPCSTR name) {
  dlg::EnsureClasses();
  HRSRC r = FindResource(inst, name, RT_MENU);
  if (!r) return 0;
  HGLOBAL g = LoadResource(inst, r);
  if (!g) return 0;
  const auto* p = static_cast<const uint8_t*>(LockResource(g));
  DWORD size = SizeofResource(inst, r);
  HMENU h = 0;
  // The 4 header bytes must be there before the offset in them is read, and the items must start
  // inside the resource.
  if (p && size >= 4) {
    const uint8_t* end = p + size;
    UINT offset = UINT(p[2] | (p[3] << 8));
    if (4 + size_t(offset) <= size) {
      const uint8_t* q = p + 4 + offset;
      h = NewMenu(false);
      if (h && !ParseLevel(q, end, h, 0)) {
        Destroy(h, 0);
        h = 0;
      }
    }
  }
  // The items hold their own copies of the text, so the resource can go once parsing is done.
  UnlockResource(g);
  FreeResource(g);
  return h;
}

// By position, 0xFFFF or a place past the end appends. By command, the new item goes in front of
// the one found, in the menu that holds it, which may be a submenu of h.
WINAPI_EXPORT BOOL WINAPI InsertMenu(HMENU h, UINT where, UINT flags, UINT id, LPCSTR item) {
  Menu* m = FindMenu(h);
  if (!m) return FALSE;
  HMENU target = h;
  size_t pos = m->items.size();
  if (flags & MF_BYPOSITION) {
    if (where != 0xFFFF && where < m->items.size()) pos = where;
  } else {
    int p = 0;
    if (!Locate(h, where, MF_BYCOMMAND, &target, &p)) return FALSE;
    pos = size_t(p);
  }
  Item it;
  // The item is filled before the menu is touched, so a failure inserts nothing.
  if (!Fill(&it, flags, id, item)) return FALSE;
  Menu* tm = FindMenu(target);
  tm->items.insert(tm->items.begin() + long(pos), std::move(it));
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI AppendMenu(HMENU h, UINT flags, UINT id, LPCSTR item) {
  return InsertMenu(h, 0xFFFF, flags | MF_BYPOSITION, id, item);
}

WINAPI_EXPORT BOOL WINAPI ModifyMenu(HMENU h, UINT where, UINT flags, UINT id, LPCSTR item) {
  HMENU owner = 0;
  int pos = 0;
  Item* it = Locate(h, where, flags, &owner, &pos);
  if (!it) return FALSE;
  // Worked on as a copy, so that a refused change leaves the item in the menu intact.
  Item copy = *it;
  if (!Fill(&copy, flags, id, item)) return FALSE;
  // The popup an item held goes when it is replaced by something else.
  if ((it->flags & MF_POPUP) && (!(flags & MF_POPUP) || id != it->id)) Destroy(HMENU(it->id), 0);
  copy.checked = it->checked;
  copy.unchecked = it->unchecked;
  FindMenu(owner)->items[size_t(pos)] = std::move(copy);
  return TRUE;
}

// Takes the item out but leaves a submenu alive, so the caller can attach it elsewhere or must
// destroy it. RemoveBarItems relies on this for the child's system menu.
WINAPI_EXPORT BOOL WINAPI RemoveMenu(HMENU h, UINT where, UINT flags) {
  HMENU owner = 0;
  int pos = 0;
  if (!Locate(h, where, flags, &owner, &pos)) return FALSE;
  Menu* m = FindMenu(owner);
  m->items.erase(m->items.begin() + pos);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI DeleteMenu(HMENU h, UINT where, UINT flags) {
  HMENU owner = 0;
  int pos = 0;
  Item* it = Locate(h, where, flags, &owner, &pos);
  if (!it) return FALSE;
  // Read before the erase, after which the pointer to the item no longer holds.
  HMENU sub = (it->flags & MF_POPUP) ? HMENU(it->id) : 0;
  Menu* m = FindMenu(owner);
  m->items.erase(m->items.begin() + pos);
  if (sub) Destroy(sub, 0);
  return TRUE;
}

// check carries both the way to find the item and the new state. Returns the former MF_CHECKED
// bit, or -1 when there is no such item.
WINAPI_EXPORT UINT WINAPI CheckMenuItem(HMENU h, UINT id, UINT check) {
  Item* it = Locate(h, id, check);
  if (!it) return UINT(-1);
  UINT old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

WINAPI_EXPORT UINT WINAPI EnableMenuItem(HMENU h, UINT id, UINT enable) {
  HMENU owner = 0;
  Item* it = Locate(h, id, enable, &owner);
  if (!it) return UINT(-1);
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  // MF_ENABLED has no bit of its own: clearing both others is what enables the item.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

WINAPI_EXPORT UINT WINAPI GetMenuState(HMENU h, UINT id, UINT flags) {
  Item* it = Locate(h, id, flags);
  if (!it) return UINT(-1);
  UINT f = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR |
                        MF_MENUBARBREAK | MF_MENUBREAK | MF_HILITE | MF_HELP | MF_USECHECKBITMAPS);
  if (it->flags & MF_POPUP) {
    Menu* sub = FindMenu(HMENU(it->id));
    // For a popup the high byte is its item count and the low byte its flags: five items and
    // MF_POPUP give 0x0510.
    return UINT(((sub ? sub->items.size() : 0) & 0xFF) << 8) | (f & 0xFF);
  }
  return f;
}

WINAPI_EXPORT int WINAPI GetMenuString(HMENU h, UINT id, LPSTR buf, int cb, UINT flags) {
  Item* it = Locate(h, id, flags);
  if (!it) return 0;
  // Without a buffer the result is the length of the full text. With cb = 5, "&Restore" is copied
  // as "&Res" and 4 is returned.
  if (!buf || cb <= 0) return int(it->text.size());
  int n = std::min<int>(int(it->text.size()), cb - 1);
  memcpy(buf, it->text.data(), size_t(n));
  buf[n] = 0;
  return n;
}

WINAPI_EXPORT HMENU WINAPI GetSubMenu(HMENU h, int pos) {
  Menu* m = FindMenu(h);
  if (!m || pos < 0 || size_t(pos) >= m->items.size()) return 0;
  const Item& it = m->items[size_t(pos)];
  return (it.flags & MF_POPUP) ? HMENU(it.id) : 0;
}

WINAPI_EXPORT int WINAPI GetMenuItemCount(HMENU h) {
  Menu* m = FindMenu(h);
  return m ? int(m->items.size()) : -1;
}

WINAPI_EXPORT UINT WINAPI GetMenuItemID(HMENU h, int pos) {
  Menu* m = FindMenu(h);
  if (!m || pos < 0 || size_t(pos) >= m->items.size()) return UINT(-1);
  const Item& it = m->items[size_t(pos)];
  // A popup's id field holds its submenu's handle, so -1 is returned rather than that.
  return (it.flags & MF_POPUP) ? UINT(-1) : it.id;
}

WINAPI_EXPORT BOOL WINAPI SetMenuItemBitmaps(HMENU h, UINT id, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  Item* it = Locate(h, id, flags);
  if (!it) return FALSE;
  it->unchecked = unchecked;
  it->checked = checked;
  if (unchecked || checked)
    it->flags |= MF_USECHECKBITMAPS;
  else
    it->flags &= ~MF_USECHECKBITMAPS;
  return TRUE;
}

WINAPI_EXPORT DWORD WINAPI GetMenuCheckMarkDimensions(void) {
  // A menu height of 20 gives a square of 14; heights below 14 stay at 8.
  int side = std::max(8, GetSystemMetrics(SM_CYMENU) - 6);
  return MAKELONG(side, side);
}

WINAPI_EXPORT BOOL WINAPI HiliteMenuItem(HWND hwnd, HMENU h, UINT id, UINT flags) {
  if (!IsWindow(hwnd)) return FALSE;
  Item* it = Locate(h, id, flags);
  if (!it) return FALSE;
  if (flags & MF_HILITE)
    it->flags |= MF_HILITE;
  else
    it->flags &= ~MF_HILITE;
  // The bar is redrawn when h is the window's own menu; a change in a submenu just sets the flag.
  if (GetMenu(hwnd) == h) RedrawBar(hwnd);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI SetMenu(HWND hwnd, HMENU h) {
  dlg::EnsureClasses();
  Window* w = FindLocal(hwnd);
  // A child window keeps its id in the field that would hold the menu, so it cannot have one.
  if (!w || (w->style & WS_CHILD)) return FALSE;
  if (h && !FindMenu(h)) return FALSE;
  w->idOrMenu = h;
  // SWP_FRAMECHANGED has the frame worked out anew, as a bar that comes or goes changes the client
  // area. The former menu is not destroyed; it stays with the caller.
  SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

WINAPI_EXPORT HMENU WINAPI GetMenu(HWND hwnd) {
  Window* w = FindLocal(hwnd);
  if (!w || (w->style & WS_CHILD)) return 0;
  return HMENU(w->idOrMenu);
}

WINAPI_EXPORT void WINAPI DrawMenuBar(HWND hwnd) {
  if (!GetMenu(hwnd)) return;
  // The bar may need more or fewer rows.
  SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

WINAPI_EXPORT HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL revert) {
  dlg::EnsureClasses();
  if (!IsWindow(hwnd)) return 0;
  // Reverting drops the window's own copy and returns 0; the next call without revert builds the
  // standard menu again.
  if (revert) {
    auto& sm = SystemMenus();
    auto it = sm.find(hwnd);
    if (it != sm.end()) {
      Destroy(it->second, 0);
      sm.erase(it);
    }
    return 0;
  }
  return SystemMenuOf(hwnd, true);
}

WINAPI_EXPORT BOOL WINAPI TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND hwnd, const RECT FAR*) {
  dlg::EnsureClasses();
  if (!FindMenu(h) || !IsWindow(hwnd)) return FALSE;
  TrackPopup(h, hwnd, x, y, flags, true);
  return TRUE;
}

}  // extern "C"
