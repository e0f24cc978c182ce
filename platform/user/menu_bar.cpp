// The menu bar and popup menus on the screen, and the menu loop (mouse and keyboard).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "user/dialog_internal.h"
#include "user/menu_internal.h"
#include "user/window.h"

namespace platform::user::menu {
namespace {

// One open menu of the running track. The levels form a stack: index 0 is the bar or the base
// popup, and each later level is a popup opened from the item selected in the level before it.
// Closing from some level on therefore takes down every popup that hangs from it.
struct Level {
  HMENU menu = 0;
  HWND wnd = 0;  // the popup window; 0 for the bar
  int sel = -1;
  // Item rectangles are kept relative to this point, so a screen position is tested against them
  // after subtracting it.
  POINT origin{};  // screen position of the level's item coordinates
};

// The state of one menu session. It lives on the stack of the function that starts the menu; the
// input handlers set done and the choice in it, Run stops on done, and Finish turns the choice
// into a message once the popups are gone.
struct Track {
  HWND owner = 0;
  std::vector<Level> levels;
  bool hasBar = false;
  bool system = false;  // the base popup is the system menu
  bool done = false;
  bool chose = false;
  UINT chosen = 0;
  // Decides in Finish whether the choice goes out as WM_SYSCOMMAND or as WM_COMMAND.
  bool chosenSystem = false;
  // Alt or F10 went down inside the loop and no other key has followed. It starts false, so
  // releasing the Alt that opened the menu does not close it again.
  bool altDown = false;
  bool mouseDown = false;
  bool closeOnUp = false;  // pressed on the title whose popup is open
  // Set only by a mouse release; a system command chosen from the keyboard carries 0, 0.
  POINT choosePt{};
};

// The running track, or null. It points into a stack frame, so Finish must clear it before that
// frame ends. While it is set, further attempts to open a menu return at once.
Track* g_track = nullptr;

// While a selection moves: the two items whose owner is told ODA_SELECT.
struct SelectChange {
  HMENU menu = 0;
  int from = -1, to = -1;
};
// Filled only while Select repaints. That works because the repaint is done before the call
// returns; any later paint finds it empty and reports ODA_DRAWENTIRE.
SelectChange g_selectChange;

UINT DrawAction(HMENU menu, int i) {
  return g_selectChange.menu == menu && (i == g_selectChange.from || i == g_selectChange.to) ? ODA_SELECT
                                                                                             : ODA_DRAWENTIRE;
}

HFONT MenuFont() { return HFONT(GetStockObject(SYSTEM_FONT)); }
int RowHeight() { return GetSystemMetrics(SM_CYMENU); }

// Width of a text without its "&" and after the tab.
int TextWidth(HDC dc, const std::string& s) {
  std::string shown;
  for (size_t i = 0; i < s.size(); ++i) {
    // An "&" marks the next character and takes no width, while "&&" stands for one visible "&".
    // "E&xit" is measured as "Exit" and "A && B" as "A & B". An "&" at the very end has nothing to
    // mark and is measured as itself.
    if (s[i] == '&' && i + 1 < s.size()) {
      if (s[i + 1] == '&') shown.push_back('&');
      ++i;
      if (s[i] != '&') shown.push_back(s[i]);
      continue;
    }
    shown.push_back(s[i]);
  }
  return LOWORD(GetTextExtent(dc, shown.c_str(), int(shown.size())));
}

// Returns the marked letter in upper case, or -1, which no typed character can equal. A doubled
// "&" is stepped over as a pair, so "Save && &Exit" gives 'E' and not a space or '&'.
int Mnemonic(const std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '&') continue;
    if (s[i + 1] == '&') {
      ++i;
      continue;
    }
    return toupper((unsigned char)s[i + 1]);
  }
  return -1;
}

// An item with no text, no bitmap and no popup shows as a separator and cannot
// be chosen: a command that cannot be seen must not be run by mistake.
bool IsSeparator(const Item& it) {
  if (it.flags & MF_SEPARATOR) return true;
  return !(it.flags & (MF_POPUP | MF_BITMAP | MF_OWNERDRAW)) && it.text.empty();
}

SIZE BitmapSize(HBITMAP bmp) {
  BITMAP bm{};
  // A missing or invalid bitmap counts as 0 by 0: it takes no room in the layout, and Blit draws
  // nothing for it.
  if (!bmp || !GetObject(bmp, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// An owner-drawn item's size as its owner gives it.
SIZE Measure(HWND owner, const Item& it) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_MENU;
  mis.itemID = it.id;
  // The row height is filled in beforehand, so it stands if the owner leaves the message
  // unanswered; the width then stays 0.
  mis.itemHeight = UINT(GetSystemMetrics(SM_CYMENU));
  mis.itemData = ULONG_PTR(it.data);
  if (owner && IsWindow(owner)) SendMessage(owner, WM_MEASUREITEM, 0, LPARAM(&mis));
  return SIZE{int(mis.itemWidth), int(mis.itemHeight)};
}

// The owner draws its item; the device context is given back as it was.
void OwnerDraw(HWND owner, HMENU menu, HDC dc, const Item& it, const RECT& r, bool selected, UINT action) {
  if (!owner || !IsWindow(owner)) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_MENU;
  dis.itemID = it.id;
  dis.itemAction = action;
  dis.itemState = (selected ? ODS_SELECTED : 0) | ((it.flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                  ((it.flags & MF_DISABLED) ? ODS_DISABLED : 0) | ((it.flags & MF_CHECKED) ? ODS_CHECKED : 0);
  dis.hwndItem = HWND(menu);
  dis.hDC = dc;
  dis.rcItem = r;
  dis.itemData = ULONG_PTR(it.data);
  int saved = SaveDC(dc);
  // Sent and not posted, because the owner works on the local structure and on a device context
  // that are valid only during this call.
  SendMessage(owner, WM_DRAWITEM, 0, LPARAM(&dis));
  RestoreDC(dc, saved);
}

// Draws a bitmap centred in r (item bitmaps, check-mark bitmaps).
void Blit(HDC dc, HBITMAP bmp, const RECT& r) {
  SIZE sz = BitmapSize(bmp);
  if (!sz.cx) return;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, bmp);
  // A smaller bitmap is centred: 16 wide in a rectangle of 40 starts at 12. For a larger one the
  // offset is held at 0 and the copied size is cut to the rectangle, so it loses its right and
  // bottom parts but never paints over a neighbour.
  int x = r.left + std::max(0, int((r.right - r.left - sz.cx) / 2)),
      y = r.top + std::max(0, int((r.bottom - r.top - sz.cy) / 2));
  BitBlt(dc, x, y, std::min<int>(sz.cx, r.right - r.left), std::min<int>(sz.cy, r.bottom - r.top), mem, 0, 0, SRCCOPY);
  // The bitmap must be out of the memory context before that is deleted, or it could not be
  // selected elsewhere in the meantime.
  SelectObject(mem, old);
  DeleteDC(mem);
}
// Used when an item is about to be chosen, not when it is selected: a greyed item can still be
// highlighted and reported to the owner.
bool IsUsable(const Item& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED)) && !IsSeparator(it); }

// Lays the bar out in rows of `width`; item rects relative to the bar's top left. Returns the height.
int LayoutBar(HMENU h, int width, HWND owner) {
  Menu* m = FindMenu(h);
  if (!m) return 0;
  HDC dc = GetDC(0);
  HGDIOBJ old = dc ? SelectObject(dc, MenuFont()) : 0;
  int row = RowHeight(), x = 0, y = 0;
  int pad = dc ? LOWORD(GetTextExtent(dc, "n", 1)) : 8;
  for (Item& it : m->items) {
    int w = (it.flags & MF_BITMAP)      ? int(BitmapSize(HBITMAP(it.data)).cx) + pad
            : (it.flags & MF_OWNERDRAW) ? int(Measure(owner, it).cx)
                                        : (dc ? TextWidth(dc, it.text) : int(it.text.size()) * 8) + 2 * pad;
    // The test for x keeps an item that is wider than the whole bar at the start of its row;
    // without it, an empty row would be left above. A break flag on the first item of a row has no
    // effect for the same reason.
    if (x > 0 && (x + w > width || (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK)))) {
      x = 0;
      y += row;
    }
    it.rc = RECT{x, y, x + w, y + row};
    x += w;
  }
  // MF_HELP puts an item, and those after it on its row, against the bar's right end.
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (!(m->items[i].flags & MF_HELP)) continue;
    int top = m->items[i].rc.top;
    size_t end = i;
    while (end + 1 < m->items.size() && m->items[end + 1].rc.top == top) ++end;
    // The whole run from the help item to the end of its row moves by the same amount. With a bar
    // 400 wide and the last item ending at 180, the shift is 220. A row that already reaches the
    // end is left alone.
    int shift = width - m->items[end].rc.right;
    if (shift > 0)
      for (size_t j = i; j <= end; ++j) OffsetRect(&m->items[j].rc, shift, 0);
    break;
  }
  if (dc) {
    SelectObject(dc, old);
    ReleaseDC(0, dc);
  }
  // The extra pixel holds the line DrawBar puts under the bar: two rows of 20 give a height of 41.
  return y + row + 1;
}

// The bar's top left on the screen and its width.
bool BarPlace(HWND hwnd, POINT* topLeft, int* width) {
  Window* w = FindLocal(hwnd);
  if (!w || !GetMenu(hwnd)) return false;
  RECT win = ScreenWindowRect(hwnd), client = ScreenClientRect(hwnd);
  // The side border is taken from the gap between window and client area. The bar sits directly on
  // top of the client area, so its top is the client top less the bar's height.
  int border = client.left - win.left;
  int wid = (win.right - win.left) - 2 * border;
  int h = BarHeight(hwnd, win.right - win.left);
  *topLeft = POINT{client.left, client.top - h};
  *width = wid;
  return true;
}

// Popup layout: item rects in client coordinates; the window's size.
SIZE LayoutPopup(HMENU h, HWND owner) {
  Menu* m = FindMenu(h);
  SIZE sz{0, 0};
  if (!m) return sz;
  HDC dc = GetDC(0);
  HGDIOBJ old = dc ? SelectObject(dc, MenuFont()) : 0;
  int row = RowHeight();
  int check = LOWORD(GetMenuCheckMarkDimensions()) + 4;
  int pad = dc ? LOWORD(GetTextExtent(dc, "n", 1)) : 8;
  int left = 0, right = 0;
  // Owner-drawn items are measured once and remembered, since the width is needed in the first
  // pass and the height in the second, and each measurement is a message to the owner.
  std::vector<SIZE> drawn(m->items.size(), SIZE{0, 0});
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].flags & MF_OWNERDRAW) drawn[i] = Measure(owner, m->items[i]);
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    if (it.flags & MF_OWNERDRAW) {
      left = std::max<int>(left, drawn[i].cx);
      continue;
    }
    std::string a = it.text, b;
    size_t tab = a.find('\t');
    if (tab != std::string::npos) {
      b = a.substr(tab + 1);
      a = a.substr(0, tab);
    }
    int wa = dc ? TextWidth(dc, a) : int(a.size()) * 8, wb = dc ? TextWidth(dc, b) : int(b.size()) * 8;
    // The bitmap's width replaces that of the text, but a text after a tab still counts for the
    // right column.
    if (it.flags & MF_BITMAP) wa = int(BitmapSize(HBITMAP(it.data)).cx);
    left = std::max(left, wa);
    right = std::max(right, wb);
  }
  // Check-mark column, widest left text, then a gap and the widest right text if there is one,
  // then a margin. With check 16, left 60, right 40 and pad 8 this is 16 + 60 + 24 + 40 + 16 =
  // 156. All items share this width, so the highlight runs across the full popup.
  int width = check + left + (right ? 3 * pad + right : 0) + 2 * pad;
  int y = 0;
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    int hgt = IsSeparator(it) ? row / 2 : row;
    if (it.flags & MF_BITMAP) hgt = std::max<int>(hgt, BitmapSize(HBITMAP(it.data)).cy);
    if (it.flags & MF_OWNERDRAW) hgt = drawn[i].cy;
    it.rc = RECT{0, y, width, y + hgt};
    y += hgt;
  }
  if (dc) {
    SelectObject(dc, old);
    ReleaseDC(0, dc);
  }
  int border = GetSystemMetrics(SM_CXBORDER);
  // The items are laid out in client coordinates, but the caller creates the window by its outer
  // size, so the border is added on both sides.
  sz.cx = width + 2 * border;
  sz.cy = y + 2 * border;
  return sz;
}

void DrawItemText(HDC dc, const Item& it, RECT r, bool selected, bool bar) {
  bool gray = it.flags & (MF_GRAYED);
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  SetBkMode(dc, TRANSPARENT);
  // Grey wins over the highlight colour, so an item that is greyed still looks so while it is
  // selected.
  SetTextColor(dc, gray ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  if (it.flags & MF_BITMAP) {
    Blit(dc, HBITMAP(it.data), r);
    return;
  }
  if (bar) {
    DrawText(dc, it.text.c_str(), int(it.text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  if (IsSeparator(it)) {
    RECT line{r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_MENUTEXT));
    return;
  }
  int check = LOWORD(GetMenuCheckMarkDimensions()) + 4;
  // With own check bitmaps the unchecked state may have a picture too. If the bitmap for the
  // current state is 0, a checked item falls back to the drawn tick below.
  HBITMAP mark = (it.flags & MF_USECHECKBITMAPS) ? ((it.flags & MF_CHECKED) ? it.checked : it.unchecked) : 0;
  if (mark) {
    Blit(dc, mark, RECT{r.left, r.top, r.left + check, r.bottom});
  } else if (it.flags & MF_CHECKED) {
    {
      int cy = (r.top + r.bottom) / 2;
      HPEN pen = CreatePen(0, 2, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
      HGDIOBJ op = SelectObject(dc, pen);
      MoveTo(dc, r.left + 3, cy);
      LineTo(dc, r.left + check / 2 - 1, cy + 3);
      LineTo(dc, r.left + check - 3, cy - 4);
      // The pen is taken out of the device context first, as a selected pen must not be deleted.
      SelectObject(dc, op);
      DeleteObject(pen);
    }
  }
  std::string a = it.text, b;
  size_t tab = a.find('\t');
  if (tab != std::string::npos) {
    b = a.substr(tab + 1);
    a = a.substr(0, tab);
  }
  RECT tr{r.left + check, r.top, r.right - 8, r.bottom};
  DrawText(dc, a.c_str(), int(a.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (!b.empty()) DrawText(dc, b.c_str(), int(b.size()), &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  if (it.flags & MF_POPUP) {
    // The arrow of a cascading popup.
    int cx = r.right - 6, cy = (r.top + r.bottom) / 2;
    // Four columns, each one pixel wide, with heights 7, 5, 3 and 1 around the middle line, make a
    // triangle that points right.
    for (int i = 0; i < 4; ++i) {
      RECT a1{cx - 4 + i, cy - 3 + i, cx - 3 + i, cy + 4 - i};
      FillRect(dc, &a1, GetSysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    }
  }
}

// The pointer goes into the levels vector and is good only until a level is opened or closed.
Level* LevelOfWindow(HWND wnd) {
  if (!g_track) return nullptr;
  for (Level& l : g_track->levels)
    if (l.wnd == wnd) return &l;
  return nullptr;
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEACTIVATE:
      // The owner stays the active window while the user clicks in its popups.
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      // WM_PAINT fills the whole client area itself, so erasing first would only add flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Level* l = LevelOfWindow(hwnd);
      Menu* m = l ? FindMenu(l->menu) : nullptr;
      if (dc && m) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(dc, &rc, GetSysColorBrush(COLOR_MENU));
        HGDIOBJ old = SelectObject(dc, MenuFont());
        for (size_t i = 0; i < m->items.size(); ++i) {
          const Item& it = m->items[i];
          if (it.flags & MF_OWNERDRAW)
            OwnerDraw(g_track->owner, l->menu, dc, it, it.rc, int(i) == l->sel, DrawAction(l->menu, int(i)));
          else
            DrawItemText(dc, it, it.rc, int(i) == l->sel, false);
        }
        SelectObject(dc, old);
      }
      // Called even if no level or menu was found. Without the BeginPaint and EndPaint pair the
      // window would stay invalid and be asked to paint again and again.
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wp, lp);
  }
}

// Paints at once, in both branches, and does not wait for the message loop; DrawAction depends on
// this while a selection moves.
void RepaintLevel(Track& t, size_t li) {
  Level& l = t.levels[li];
  if (l.wnd) {
    InvalidateRect(l.wnd, nullptr, FALSE);
    UpdateWindow(l.wnd);
  } else {
    RedrawBar(t.owner);
  }
}

UINT SelectFlags(const Track& t, const Item& it, bool mouse) {
  UINT f = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR);
  f |= MF_HILITE;
  if (t.system) f |= MF_SYSMENU;
  if (mouse) f |= MF_MOUSESELECT;
  return f;
}

// Moves the highlight of one level, repaints it and tells the owner. Selecting the item that is
// already selected does nothing, so the owner gets no repeated WM_MENUSELECT. The message can run
// owner code that changes the menu, so callers look the menu up again before they use it.
void Select(Track& t, size_t li, int index, bool mouse) {
  Level& l = t.levels[li];
  if (l.sel == index) return;
  g_selectChange = SelectChange{l.menu, l.sel, index};
  l.sel = index;
  Menu* m = FindMenu(l.menu);
  RepaintLevel(t, li);
  g_selectChange = SelectChange{};
  if (!m || index < 0 || size_t(index) >= m->items.size()) return;
  const Item& it = m->items[size_t(index)];
  UINT flags = SelectFlags(t, it, mouse) | (m->system ? MF_SYSMENU : 0);
  SendMessage(t.owner, WM_MENUSELECT, WPARAM(it.id), MAKELPARAM(flags, l.menu));
}

void CloseFrom(Track& t, size_t li) {
  while (t.levels.size() > li) {
    Level l = t.levels.back();
    // The level leaves the stack before its window is destroyed, so messages sent during the
    // destruction no longer find it. Popups go from the innermost outwards.
    t.levels.pop_back();
    if (l.wnd && IsWindow(l.wnd)) DestroyWindow(l.wnd);
  }
}

// Opens the popup of the selected item of level `li`.
bool OpenSub(Track& t, size_t li, bool selectFirst) {
  CloseFrom(t, li + 1);
  Level& l = t.levels[li];
  Menu* m = FindMenu(l.menu);
  if (!m || l.sel < 0 || size_t(l.sel) >= m->items.size()) return false;
  // A copy, because the owner may rebuild the menu during WM_INITMENUPOPUP, and a reference into
  // its items would then dangle.
  Item it = m->items[size_t(l.sel)];
  if (!(it.flags & MF_POPUP) || (it.flags & (MF_GRAYED | MF_DISABLED))) return false;
  // For an item with MF_POPUP the id field holds the handle of the submenu.
  HMENU sub = HMENU(it.id);
  // Sent before the layout so that the owner can still add, grey or check items; the popup is then
  // sized for what it left. The submenu is looked up afterwards because the owner may have
  // destroyed it.
  SendMessage(t.owner, WM_INITMENUPOPUP, WPARAM(sub), MAKELPARAM(l.sel, t.system && li == 0 && !t.hasBar));
  if (!g_track || !FindMenu(sub)) return false;
  SIZE sz = LayoutPopup(sub, t.owner);
  POINT at;
  if (!t.levels[li].wnd) {
    at = POINT{t.levels[li].origin.x + it.rc.left, t.levels[li].origin.y + it.rc.bottom};
  } else {
    RECT wr;
    GetWindowRect(t.levels[li].wnd, &wr);
    // A cascading popup overlaps its parent by two pixels and starts level with the item that
    // opened it; one opened from the bar hangs below its title.
    at = POINT{wr.right - 2, t.levels[li].origin.y + it.rc.top};
  }
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Pushed back onto the screen: on a screen 640 wide, a popup of 200 wanted at 500 moves to 440.
  // The outer max keeps the top left corner visible when the popup is larger than the screen.
  at.x = std::max(0, std::min<int>(at.x, sw - sz.cx));
  at.y = std::max(0, std::min<int>(at.y, sh - sz.cy));
  HWND w = CreateWindowEx(WS_EX_TOPMOST, WC_POPUPMENU, "", WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS, at.x, at.y, sz.cx,
                          sz.cy, t.owner, 0, 0, nullptr);
  Level nl;
  nl.menu = sub;
  nl.wnd = w;
  int border = GetSystemMetrics(SM_CXBORDER);
  nl.origin = POINT{at.x + border, at.y + border};
  // Must come before the window is shown: PopupProc finds its menu through the levels and would
  // paint nothing for a window not yet listed. Growing the vector may also move it, so references
  // to levels taken earlier are not used from here on.
  t.levels.push_back(nl);
  if (w) {
    ShowWindow(w, SW_SHOWNOACTIVATE);
    UpdateWindow(w);
  }
  if (selectFirst) {
    Menu* sm = FindMenu(sub);
    for (size_t i = 0; sm && i < sm->items.size(); ++i)
      if (!IsSeparator(sm->items[i])) {
        Select(t, t.levels.size() - 1, int(i), false);
        break;
      }
  }
  return true;
}

// A system menu's items are system commands wherever the menu shows (an MDI
// child's on the frame's bar too).
void Choose(Track& t, const Menu* m, const Item& it) {
  // Greyed items, separators and popup titles do not end the loop; the menu just stays open.
  if (!IsUsable(it) || (it.flags & MF_POPUP)) return;
  t.done = true;
  t.chose = true;
  t.chosen = it.id;
  t.chosenSystem = t.system || (m && m->system);
}

// Which level and item lie under a screen point.
bool HitItem(Track& t, POINT pt, size_t* li, int* index) {
  // The innermost popup is asked first, because popups may cover one another and the bar.
  for (size_t k = t.levels.size(); k-- > 0;) {
    Level& l = t.levels[k];
    Menu* m = FindMenu(l.menu);
    if (!m) continue;
    if (l.wnd) {
      RECT wr;
      GetWindowRect(l.wnd, &wr);
      if (!PtInRect(&wr, pt)) continue;
    }
    POINT q{pt.x - l.origin.x, pt.y - l.origin.y};
    for (size_t i = 0; i < m->items.size(); ++i)
      if (PtInRect(&m->items[i].rc, q)) {
        *li = k;
        *index = int(i);
        return true;
      }
    // A point inside a popup but on no item still belongs to that popup, with index -1. This keeps
    // it from reaching a level underneath and keeps a click there from counting as one outside the
    // menu.
    if (l.wnd) {
      *li = k;
      *index = -1;
      return true;
    }
  }
  return false;
}

void Move(Track& t, size_t li, int dir) {
  Menu* m = FindMenu(t.levels[li].menu);
  if (!m || m->items.empty()) return;
  int n = int(m->items.size()), at = t.levels[li].sel;
  for (int k = 1; k <= n; ++k) {
    // Walks round the menu with wrap-around. With nothing selected the start is -1 going down and
    // 0 going up: of 5 items, down gives (-1 + 1 + 10) % 5 = 0 and up gives (0 - 1 + 10) % 5 = 4.
    // Adding 2n keeps the value from going negative. After n steps each item has been tried once,
    // so a menu of separators alone ends the search.
    int i = ((at < 0 ? (dir > 0 ? -1 : 0) : at) + dir * k % n + n * 2) % n;
    if (!IsSeparator(m->items[size_t(i)])) {
      Select(t, li, i, false);
      return;
    }
  }
}

void MoveBar(Track& t, int dir) {
  // Whether a popup was open is noted before closing, so that the neighbouring title opens its own
  // popup only if the user was already inside one.
  bool wasOpen = t.levels.size() > 1;
  CloseFrom(t, 1);
  Move(t, 0, dir);
  if (wasOpen) OpenSub(t, 0, true);
}

// Keys act on the innermost level. At least one level must be open, which the condition of Run's
// loop provides.
void Key(Track& t, UINT vk) {
  size_t top = t.levels.size() - 1;
  Level& l = t.levels[top];
  Menu* m = FindMenu(l.menu);
  bool onBar = t.hasBar && top == 0;
  switch (vk) {
    case VK_ESCAPE:
      if (top == 0) {
        t.done = true;
      } else {
        // Escape takes back one level at a time; only at the base level does it end the menu.
        CloseFrom(t, top);
        if (!t.hasBar && t.levels.empty()) t.done = true;
      }
      break;
    case VK_LEFT:
      if (onBar)
        MoveBar(t, -1);
      else if (t.hasBar && top == 1)
        MoveBar(t, -1);
      else if (top > 0)
        CloseFrom(t, top);
      break;
    case VK_RIGHT:
      if (onBar) {
        MoveBar(t, 1);
      } else if (m && l.sel >= 0 && (m->items[size_t(l.sel)].flags & MF_POPUP)) {
        // Right first tries to go deeper; only an item without a submenu passes the key on to the
        // next title of the bar.
        OpenSub(t, top, true);
      } else if (t.hasBar) {
        MoveBar(t, 1);
      }
      break;
    case VK_UP:
    case VK_DOWN:
      if (onBar)
        OpenSub(t, 0, true);
      else
        Move(t, top, vk == VK_DOWN ? 1 : -1);
      break;
    case VK_RETURN:
      if (!m || l.sel < 0) break;
      if (m->items[size_t(l.sel)].flags & MF_POPUP)
        OpenSub(t, top, true);
      else
        Choose(t, m, m->items[size_t(l.sel)]);
      break;
    default:
      break;
  }
}

void Char(Track& t, unsigned ch) {
  size_t top = t.levels.size() - 1;
  Level& l = t.levels[top];
  Menu* m = FindMenu(l.menu);
  if (!m) return;
  int want = toupper(int(ch & 0xFF));
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (Mnemonic(m->items[i].text) != want) continue;
    // The first item with the letter wins, even if it is greyed; it is then selected, but neither
    // opened nor chosen.
    Select(t, top, int(i), false);
    // The owner may have changed the menu while it was told of the selection.
    if (!g_track || !(m = FindMenu(l.menu)) || i >= m->items.size()) return;
    if (m->items[i].flags & MF_POPUP)
      OpenSub(t, top, true);
    else
      Choose(t, m, m->items[i]);
    return;
  }
  UINT flags = (l.wnd ? MF_POPUP : 0) | (t.system ? MF_SYSMENU : 0);
  // No item has the letter, so the owner decides: the high word of its answer is the action and
  // the low word the item's position. Any other action ends in a beep.
  LRESULT r = SendMessage(t.owner, WM_MENUCHAR, WPARAM(ch & 0xFF), MAKELPARAM(flags, l.menu));
  if (!g_track) return;
  switch (HIWORD(r)) {
    case MNC_CLOSE:
      t.done = true;
      break;
    case MNC_EXECUTE:
    case MNC_SELECT: {
      size_t i = LOWORD(r);
      if (!(m = FindMenu(l.menu)) || i >= m->items.size()) break;
      Select(t, top, int(i), false);
      if (!g_track || !(m = FindMenu(l.menu)) || i >= m->items.size()) break;
      if (HIWORD(r) == MNC_EXECUTE) {
        if (m->items[i].flags & MF_POPUP)
          OpenSub(t, top, true);
        else
          Choose(t, m, m->items[i]);
      }
      break;
    }
    default:
      MessageBeep(0);
      break;
  }
}

void Mouse(Track& t, const MSG& msg) {
  POINT pt = msg.pt;
  size_t li = 0;
  int index = -1;
  bool hit = HitItem(t, pt, &li, &index);
  switch (msg.message) {
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      t.mouseDown = true;
      if (!hit) {
        t.done = true;
        return;
      }
      if (index >= 0) {
        // False only if this item is already selected and something is open beyond its level. On
        // the bar such a press may be the closing click, which is settled at the release.
        bool reopen = t.levels[li].sel != index || t.levels.size() <= li + 1;
        t.closeOnUp = !reopen && !t.levels[li].wnd;
        Select(t, li, index, true);
        if (reopen) OpenSub(t, li, false);
      }
      return;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      if (!hit || index < 0) return;
      // Merely passing over the bar changes nothing. The titles follow the mouse once a button is
      // held or a popup is open; items in a popup always follow it.
      if (t.levels[li].wnd || t.mouseDown || t.levels.size() > 1) {
        if (t.levels[li].sel != index) {
          Select(t, li, index, true);
          if (!g_track || li >= t.levels.size()) return;
          Menu* m = FindMenu(t.levels[li].menu);
          if (!m || size_t(index) >= m->items.size()) return;
          if (!t.levels[li].wnd || (m->items[size_t(index)].flags & MF_POPUP))
            OpenSub(t, li, false);
          else
            CloseFrom(t, li + 1);
        }
      }
      return;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: {
      t.mouseDown = false;
      // A release away from any item leaves the menu open, unlike a press outside it, which ends
      // the menu.
      if (!hit || index < 0) {
        t.closeOnUp = false;
        return;
      }
      // Released on the same title: the second click closes the menu.
      if (t.closeOnUp && !t.levels[li].wnd && t.levels[li].sel == index) {
        t.closeOnUp = false;
        t.done = true;
        return;
      }
      t.closeOnUp = false;
      Menu* m = FindMenu(t.levels[li].menu);
      // On the bar only a command is chosen by the release; a popup stays open.
      if (m && !t.levels[li].wnd && (m->items[size_t(index)].flags & MF_POPUP)) return;
      if (m) {
        t.choosePt = pt;
        Choose(t, m, m->items[size_t(index)]);
      }
      return;
    }
    default:
      return;
  }
}

// The menu loop; the base level is the bar (hasBar) or a popup already open.
void Run(Track& t) {
  while (!t.done && IsWindow(t.owner) && !t.levels.empty()) {
    MSG m;
    if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      ModalIdle(MSGF_MENU, t.owner);
      if (t.done) break;
      HWND top = t.levels.back().wnd;
      SendMessage(t.owner, WM_ENTERIDLE, MSGF_MENU, LPARAM(top));
      if (t.done) break;
      // Looks again without waiting, since the idle handlers may have posted something; only then
      // does GetMessage block.
      if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      } else if (!GetMessage(&m, 0, 0, 0)) {
        PostQuitMessage(int(m.wParam));
        break;
      }
    }
    if (m.message == WM_QUIT) {
      // The quit message was taken out of the queue here, so it is posted again for the loop
      // outside the menu to see.
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (CallMsgFilter(&m, MSGF_MENU)) continue;
    switch (m.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (m.wParam == VK_MENU || m.wParam == VK_F10) {
          t.altDown = true;
          break;
        }
        t.altDown = false;
        Key(t, m.wParam);
        // Turns the key into WM_CHAR, which is how mnemonics reach Char. Return and Escape also
        // yield characters, but those lie below the space and are dropped there.
        TranslateMessage(&m);
        break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        if ((m.wParam == VK_MENU || m.wParam == VK_F10) && t.altDown) t.done = true;
        break;
      case WM_CHAR:
      case WM_SYSCHAR:
        if (m.wParam >= ' ') Char(t, m.wParam);
        break;
      default:
        if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
            (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) {
          Mouse(t, m);
          break;
        }
        DispatchMessage(&m);
        break;
    }
    if (t.levels.empty()) t.done = true;
  }
}

// Runs a track to its end and sends what follows a closed menu.
void Finish(Track& t, bool post) {
  // The loop is already over at this point; what is left is to close the popups, clear the
  // highlight and report the result.
  CloseFrom(t, 0);
  if (t.hasBar) {
    if (Menu* bar = FindMenu(GetMenu(t.owner)))
      for (Item& it : bar->items) it.flags &= ~MF_HILITE;
  }
  // Cleared before the owner is told, so that its handler for the closing WM_MENUSELECT can open a
  // new menu.
  g_track = nullptr;
  if (t.hasBar) RedrawBar(t.owner);
  if (!IsWindow(t.owner)) return;
  SendMessage(t.owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  if (t.chose && post) {
    if (t.chosenSystem)
      PostMessage(t.owner, WM_SYSCOMMAND, WPARAM(t.chosen), MAKELPARAM(t.choosePt.x, t.choosePt.y));
    else
      PostMessage(t.owner, WM_COMMAND, WPARAM(t.chosen), 0);
  }
}

void StartPopup(Track& t, HMENU menu, int x, int y, bool initMenuPopup) {
  if (initMenuPopup) {
    SendMessage(t.owner, WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(0, t.system));
    // Returning without a level is enough to cancel: Run ends at once when the stack is empty, and
    // Finish cleans up.
    if (!FindMenu(menu)) return;
  }
  SIZE sz = LayoutPopup(menu, t.owner);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  x = std::max(0, std::min<int>(x, sw - sz.cx));
  y = std::max(0, std::min<int>(y, sh - sz.cy));
  HWND w = CreateWindowEx(WS_EX_TOPMOST, WC_POPUPMENU, "", WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS, x, y, sz.cx, sz.cy,
                          t.owner, 0, 0, nullptr);
  Level l;
  l.menu = menu;
  l.wnd = w;
  int border = GetSystemMetrics(SM_CXBORDER);
  l.origin = POINT{x + border, y + border};
  t.levels.push_back(l);
  if (w) {
    ShowWindow(w, SW_SHOWNOACTIVATE);
    UpdateWindow(w);
  }
}

void SystemPopup(HWND hwnd, bool mouse, POINT pt) {
  if (g_track) return;
  HMENU sys = GetSystemMenu(hwnd, FALSE);
  if (!sys) return;
  Track t;
  t.owner = hwnd;
  t.system = true;
  t.mouseDown = mouse;
  g_track = &t;
  UpdateSystemMenu(hwnd);
  // Sent after the standard update, so the owner has the last word on the state of the items.
  SendMessage(hwnd, WM_INITMENU, WPARAM(sys), 0);
  if (g_track && IsWindow(hwnd)) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    RECT cr = ScreenClientRect(hwnd);
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    // The window's left edge cancels out, leaving the client's left edge. With a caption, y works
    // out as the client top less the bar height: client top 140 and a bar of 21 open the menu at
    // 119, right under the caption.
    int x = wr.left + (cr.left - wr.left);
    int y =
        (style & WS_CAPTION) == WS_CAPTION ? wr.top + (cr.top - wr.top) - BarHeight(hwnd, wr.right - wr.left) : pt.y;
    if ((style & WS_CHILD) && (style & WS_MAXIMIZE) && GetParent(hwnd)) {
      // A maximised child's caption is out of sight: the menu opens at the
      // top left of the window that holds it.
      RECT pr = ScreenClientRect(GetParent(hwnd));
      x = pr.left;
      y = pr.top;
    }
    StartPopup(t, sys, x, y, true);
    // From the keyboard the first item is selected at once. The size is checked because StartPopup
    // may have opened nothing.
    if (!mouse && t.levels.size() == 1) Move(t, 0, 1);
    Run(t);
  }
  Finish(t, true);
}

}  // namespace

int BarHeight(HWND hwnd, int width) {
  HMENU h = GetMenu(hwnd);
  if (!FindMenu(h)) return 0;
  Window* w = FindLocal(hwnd);
  int border = 0;
  if (w) {
    // From the style, not the client rectangle: while the window moves, its
    // client rectangle still stands where it was.
    bool thick;
    border = BorderOf(w->style, w->exStyle, &thick);
    if (border < 0 || border > width / 2) border = 0;
  }
  // This is not a pure query: LayoutBar also writes the item rectangles for the width given.
  // Callers that need them for another width must lay the bar out again.
  return LayoutBar(h, std::max(1, width - 2 * border), hwnd);
}

void DrawBar(HWND hwnd, HDC hdc, const RECT& bar) {
  HMENU h = GetMenu(hwnd);
  Menu* m = FindMenu(h);
  if (!m) return;
  // Laid out anew for the rectangle to be painted, because the stored positions may come from a
  // call with another width.
  LayoutBar(h, bar.right - bar.left, hwnd);
  FillRect(hdc, &bar, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ old = SelectObject(hdc, MenuFont());
  // Only the window that owns the running track shows a selected title; other bars show just the
  // items flagged MF_HILITE.
  int sel =
      (g_track && g_track->owner == hwnd && g_track->hasBar && !g_track->levels.empty()) ? g_track->levels[0].sel : -1;
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    RECT r = it.rc;
    OffsetRect(&r, bar.left, bar.top);
    if (it.flags & MF_OWNERDRAW)
      OwnerDraw(hwnd, h, hdc, it, r, int(i) == sel || (it.flags & MF_HILITE), DrawAction(h, int(i)));
    else
      DrawItemText(hdc, it, r, int(i) == sel || (it.flags & MF_HILITE), true);
  }
  RECT line{bar.left, bar.bottom - 1, bar.right, bar.bottom};
  FillRect(hdc, &line, GetSysColorBrush(COLOR_WINDOWFRAME));
  SelectObject(hdc, old);
}

void RedrawBar(HWND hwnd) {
  // The bar is part of the window's frame, so the frame is invalidated; RDW_UPDATENOW has it
  // painted before the call returns.
  if (IsWindow(hwnd)) RedrawWindow(hwnd, nullptr, 0, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
}

void TrackBar(HWND hwnd, POINT pt, UINT key) {
  if (g_track || !IsWindow(hwnd)) return;
  // With no key and the left button down, the menu was opened by a press. With no key and the
  // button up, it was opened from the keyboard without a letter, and the first title is selected.
  bool mouse = key == 0 && GetKeyState(VK_LBUTTON) < 0;
  if (mouse) {
    LRESULT hit = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    if (hit == HTSYSMENU) {
      SystemPopup(hwnd, true, pt);
      return;
    }
  }
  if (key == ' ' || (key == '-' && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))) {
    SystemPopup(hwnd, false, pt);
    return;
  }
  HMENU bar = GetMenu(hwnd);
  if (!FindMenu(bar)) {
    if (key) MessageBeep(0);
    return;
  }
  POINT origin;
  int width;
  if (!BarPlace(hwnd, &origin, &width)) return;
  LayoutBar(bar, width, hwnd);
  Track t;
  t.owner = hwnd;
  t.hasBar = true;
  t.mouseDown = mouse;
  Level l;
  l.menu = bar;
  l.origin = origin;
  t.levels.push_back(l);
  g_track = &t;
  SendMessage(hwnd, WM_INITMENU, WPARAM(bar), 0);
  if (g_track && IsWindow(hwnd) && FindMenu(bar)) {
    if (mouse) {
      MSG m{};
      // The press that led here never went through the menu loop, so it is replayed by hand and
      // opens the title under the mouse like any later press.
      m.message = WM_NCLBUTTONDOWN;
      m.pt = pt;
      Mouse(t, m);
    } else if (key) {
      Char(t, key);
      // The letter matched no title and the owner selected none, so there is nothing to stay open
      // for.
      if (!t.done && t.levels.size() == 1 && t.levels[0].sel < 0) t.done = true;
    } else {
      Move(t, 0, 1);
    }
    Run(t);
  }
  Finish(t, true);
}

UINT TrackPopup(HMENU menu, HWND owner, int x, int y, UINT flags, bool post) {
  if (g_track) return 0;
  Track t;
  t.owner = owner;
  // Notes whether the button that belongs to this menu is still held from the click that brought
  // it up.
  t.mouseDown = GetKeyState((flags & TPM_RIGHTBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0;
  g_track = &t;
  SendMessage(owner, WM_INITMENU, WPARAM(menu), 0);
  if (g_track && IsWindow(owner) && FindMenu(menu)) {
    SIZE sz = LayoutPopup(menu, t.owner);
    // Moves the left edge so that x is the popup's middle: x 300 and a width of 120 give 240.
    if (flags & TPM_CENTERALIGN) x -= sz.cx / 2;
    if (flags & TPM_RIGHTALIGN) x -= sz.cx;
    StartPopup(t, menu, x, y, true);
    Run(t);
  }
  // 0 stands for a menu closed without a choice, and is also what a call gets while another menu
  // is running.
  UINT chosen = t.chose ? t.chosen : 0;
  Finish(t, post);
  return chosen;
}

void InstallMenus() {
  MenuHooks& h = Menus();
  // Calling this again is harmless: the hook itself shows that the work is done. Without the test
  // each call would add one more observer.
  if (h.barHeight == &BarHeight) return;
  h.barHeight = &BarHeight;
  h.drawBar = &DrawBar;
  h.trackBar = &TrackBar;
  h.systemMenu = [](HWND hwnd, POINT pt) { SystemPopup(hwnd, GetKeyState(VK_LBUTTON) < 0, pt); };
  h.classMenu = [](HINSTANCE inst, LPCSTR name) { return LoadMenu(inst, name); };
  // USER was reset (or never set up): the observer went with its hooks.
  AddObserver([](const ProcCall& c) {
    if (c.msg == WM_NCDESTROY) WindowGone(c.hwnd);
  });
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
  wc.lpfnWndProc = PopupProc;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = WC_POPUPMENU;
  RegisterClass(&wc);
}

}  // namespace platform::user::menu

namespace platform::user::dlg {
void InstallMenus() { menu::InstallMenus(); }
}  // namespace platform::user::dlg
