// Menus as the menu API, the menu bar and the menu loop share them.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace platform::user::menu {

struct Item {
  UINT flags = 0;    // MF_ bits (MF_POPUP, MF_GRAYED, MF_CHECKED, MF_BITMAP, MF_HILITE...)
  UINT id = 0;       // command id; for a popup, the popup menu
  std::string text;  // MF_STRING
  LPARAM data = 0;   // MF_BITMAP: the bitmap; MF_OWNERDRAW: the item data
  HBITMAP unchecked = 0, checked = 0;
  RECT rc{};  // where the item was laid out last (bar: window coordinates; popup: client)
};

struct Menu {
  bool popup = false;
  bool system = false;  // a window's system menu
  std::vector<Item> items;
};

Menu* FindMenu(HMENU h);
// The item by command (searching popups; `owner` is the menu that holds it) or by position.
Item* Locate(HMENU h, UINT idOrPos, UINT flags, HMENU* owner = nullptr, int* pos = nullptr);

// Bar layout and drawing (menu_bar.cpp).
int BarHeight(HWND hwnd, int width);
void DrawBar(HWND hwnd, HDC hdc, const RECT& bar);
void TrackBar(HWND hwnd, POINT screen, UINT key);
void RedrawBar(HWND hwnd);
// Runs a popup menu at a screen point for `owner`; the chosen command or 0.
UINT TrackPopup(HMENU menu, HWND owner, int x, int y, UINT flags, bool post);

HMENU SystemMenuOf(HWND hwnd, bool create);
// Greys the system commands the window's style and state do not allow.
void UpdateSystemMenu(HWND hwnd);
void WindowGone(HWND hwnd);

}  // namespace platform::user::menu
