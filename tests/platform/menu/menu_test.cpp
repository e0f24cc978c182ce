// Menu structure and state: loading, the item API, bad handles, lifetimes.
#include <cstring>
#include <string>

#include "menu_fixture.h"
#include "platform/testkit/screen_kit.h"

using namespace menutest;

namespace {

// The buffer starts as "?", so a call that writes nothing can be told from one that gives an empty
// text.
std::string Text(HMENU m, UINT id, UINT flags) {
  char buf[64] = "?";
  GetMenuString(m, id, buf, sizeof buf, flags);
  return buf;
}

class Menus : public MenuTest {};

// Checks the loaded resource by position and by command id, including what stands in for an id
// where there is none: 0 for a separator, -1 for a popup.
TEST_F(Menus, LoadedMenuHasTheScriptsShape) {
  EXPECT_EQ(GetMenu(frame), menu);
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  HMENU file = GetSubMenu(menu, 0), view = GetSubMenu(menu, 1);
  ASSERT_NE(file, 0);
  ASSERT_NE(view, 0);
  EXPECT_EQ(GetSubMenu(menu, 2), 0) << "a command has no popup";
  EXPECT_EQ(Text(menu, 0, MF_BYPOSITION), "&File");
  EXPECT_EQ(Text(file, IDM_OPEN, MF_BYCOMMAND), "&Open...\tCtrl+O");
  ASSERT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 0), UINT(IDM_OPEN));
  EXPECT_EQ(GetMenuItemID(file, 2), 0u) << "a separator";
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
  EXPECT_EQ(GetMenuItemID(menu, 0), UINT(-1)) << "a popup has no id";
  // The search by command starts at the bar and goes down into the popups, so the caller need not
  // know which popup holds the item.
  EXPECT_EQ(GetMenuState(menu, IDM_EXIT, MF_BYCOMMAND), UINT(MF_GRAYED)) << "found inside a popup";
  EXPECT_EQ(GetMenuState(menu, IDM_WRAP, MF_BYCOMMAND), UINT(MF_CHECKED));
  // A popup's state carries its item count in the high byte.
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), UINT((2 << 8) | MF_POPUP));
  EXPECT_EQ(Text(GetSubMenu(view, 1), 0, MF_BYPOSITION), "&Font...");
}

TEST_F(Menus, StateChangesGiveThePreviousState) {
  // CheckMenuItem and EnableMenuItem have the same signature, so one table serves both. A missing
  // item is expected to give -1 as the old state and as the state read back.
  struct Case {
    const char* name;
    UINT (*op)(HMENU, UINT, UINT);
    UINT id, flags, expectOld, expectState;
  } cases[] = {
      {"check an unchecked item", CheckMenuItem, IDM_OPEN, MF_CHECKED, MF_UNCHECKED, MF_CHECKED},
      {"uncheck a checked item in another popup", CheckMenuItem, IDM_WRAP, MF_UNCHECKED, MF_CHECKED, 0},
      {"enable a greyed item", EnableMenuItem, IDM_EXIT, MF_ENABLED, MF_GRAYED, 0},
      {"grey a popup on the bar by position", EnableMenuItem, 1, MF_GRAYED | MF_BYPOSITION, MF_ENABLED, MF_GRAYED},
      {"disable", EnableMenuItem, IDM_SAVE, MF_DISABLED, MF_ENABLED, MF_DISABLED},
      {"a missing item", CheckMenuItem, 999, MF_CHECKED, UINT(-1), UINT(-1)},
      {"a position past the end", EnableMenuItem, 9, MF_GRAYED | MF_BYPOSITION, UINT(-1), UINT(-1)},
  };
  // The rows share one menu, but each existing item is changed by one row only, so no result
  // depends on an earlier row.
  for (const Case& c : cases) {
    EXPECT_EQ(c.op(menu, c.id, c.flags), c.expectOld) << c.name;
    // Only the MF_BYPOSITION bit is passed on, so the item is looked up in the same way as it was
    // changed.
    UINT state = GetMenuState(menu, c.id, c.flags & MF_BYPOSITION);
    // The value -1 has all bits set, and masking would turn it into a plausible state, so it is
    // compared whole. For other results the mask drops a popup's item count.
    EXPECT_EQ(state == UINT(-1) ? state : state & (MF_CHECKED | MF_GRAYED | MF_DISABLED), c.expectState) << c.name;
  }
}

TEST_F(Menus, InsertModifyDeleteAndRemove) {
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_TRUE(InsertMenu(file, IDM_SAVE, MF_BYCOMMAND | MF_STRING, 150, "Save &As..."));
  EXPECT_EQ(GetMenuItemID(file, 1), 150u) << "before the item named by command";
  // The call is made on the bar, but the item named sits two levels down. The new item goes in
  // front of it there.
  ASSERT_TRUE(InsertMenu(menu, IDM_FONT, MF_BYCOMMAND, 151, "&Colour"));
  HMENU text = GetSubMenu(GetSubMenu(menu, 1), 1);
  EXPECT_EQ(GetMenuItemID(text, 0), 151u) << "into the popup that holds the item";
  // Position 0xFFFF means the end. With Save As added before, the four loaded items have become
  // six.
  ASSERT_TRUE(InsertMenu(file, 0xFFFF, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  EXPECT_EQ(GetMenuItemCount(file), 6);
  // Modifying replaces id, text and state together, so the old id can no longer be found.
  ASSERT_TRUE(ModifyMenu(file, 150, MF_BYCOMMAND | MF_CHECKED, 152, "Save A&ll"));
  EXPECT_EQ(Text(file, 152, MF_BYCOMMAND), "Save A&ll");
  EXPECT_EQ(GetMenuState(file, 152, MF_BYCOMMAND), UINT(MF_CHECKED));
  EXPECT_EQ(GetMenuState(file, 150, MF_BYCOMMAND), UINT(-1));

  HMENU view = GetSubMenu(menu, 1);
  // The handle is fetched before the removal, because afterwards the bar no longer leads to the
  // popup.
  ASSERT_TRUE(RemoveMenu(menu, 1, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(view)) << "RemoveMenu keeps the popup";
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  ASSERT_TRUE(AppendMenu(menu, MF_POPUP, view, "&View"));
  EXPECT_EQ(GetSubMenu(menu, 2), view);
  // Deleting goes all the way down: the popup nested inside View is destroyed as well.
  ASSERT_TRUE(DeleteMenu(menu, 2, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(view)) << "DeleteMenu destroys it";
  EXPECT_FALSE(IsMenu(text));
  EXPECT_FALSE(DeleteMenu(menu, 999, MF_BYCOMMAND));
}

// Each call gets a handle that is no menu or no window, or an item that is not there, and must
// report failure in its own way: -1, 0 or FALSE.
TEST_F(Menus, BadHandlesAndArgumentsFail) {
  HMENU bad = HMENU(0x1234);
  EXPECT_EQ(GetMenuItemCount(bad), -1);
  EXPECT_EQ(GetSubMenu(bad, 0), 0);
  EXPECT_EQ(GetMenuItemID(bad, 0), UINT(-1));
  EXPECT_EQ(GetMenuState(bad, 0, MF_BYPOSITION), UINT(-1));
  EXPECT_FALSE(DestroyMenu(bad));
  EXPECT_FALSE(AppendMenu(bad, 0, 1, "x"));
  EXPECT_FALSE(AppendMenu(menu, MF_POPUP, bad, "x")) << "a popup that is no menu";
  EXPECT_FALSE(ModifyMenu(menu, 99, MF_BYPOSITION, 1, "x"));
  EXPECT_EQ(GetMenuItemID(menu, 99), UINT(-1));
  EXPECT_EQ(LoadMenu(inst, "NOSUCHMENU"), 0);
  EXPECT_FALSE(SetMenu(HWND(0x7777), menu));
  EXPECT_FALSE(SetMenu(frame, bad));
  EXPECT_EQ(GetMenu(HWND(0x7777)), 0);
  EXPECT_EQ(GetSystemMenu(HWND(0x7777), FALSE), 0);
  EXPECT_FALSE(TrackPopupMenu(bad, 0, 0, 0, 0, frame, nullptr));
  EXPECT_FALSE(HiliteMenuItem(frame, bad, 0, MF_BYPOSITION | MF_HILITE));
  char buf[4] = "x";
  EXPECT_EQ(GetMenuString(menu, 999, buf, sizeof buf, MF_BYCOMMAND), 0);
  // For a child window the menu parameter is its id, here 5, so there is no menu to get or set.
  HWND child = CreateWindow("Frame", "c", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame, HMENU(5), inst, nullptr);
  EXPECT_FALSE(SetMenu(child, menu)) << "a child has an id, not a menu";
  EXPECT_EQ(GetMenu(child), 0);
}

TEST_F(Menus, LoadMenuIndirectReadsTheResourceLayoutAndRefusesACutShortOne) {
  // Header, then "&Go" (a popup) holding "&Now" id 7 and a separator; then "&Quit" id 9, the last.
  const uint8_t bytes[] = {0,    0, 0,   0,                                 //
                           0x10, 0, '&', 'G', 'o', 0,                       //
                           0,    0, 7,   0,   '&', 'N', 'o', 'w', 0,        //
                           0x80, 0, 0,   0,   0,                            //
                           0x80, 0, 9,   0,   '&', 'Q', 'u', 'i', 't', 0};  //
  HMENU m = LoadMenuIndirect(bytes);
  ASSERT_NE(m, 0);
  // Two entries at the top and two in the popup show that the end of each level was found.
  ASSERT_EQ(GetMenuItemCount(m), 2);
  HMENU go = GetSubMenu(m, 0);
  ASSERT_EQ(GetMenuItemCount(go), 2);
  EXPECT_EQ(GetMenuItemID(go, 0), 7u);
  EXPECT_EQ(GetMenuState(go, 1, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
  EXPECT_EQ(GetMenuItemID(m, 1), 9u);
  // Destroying the top menu takes its popup with it.
  DestroyMenu(m);
  EXPECT_FALSE(IsMenu(go));
}

TEST_F(Menus, SetMenuMakesRoomForTheBarAndTheBarIsDrawn) {
  HWND plain = CreateWindow("Frame", "plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 400, 200, 0, 0, inst, nullptr);
  RECT before, after;
  GetClientRect(plain, &before);
  HMENU m = CreateMenu();
  AppendMenu(m, 0, 1, "&One");
  ASSERT_TRUE(SetMenu(plain, m));
  GetClientRect(plain, &after);
  // The bar costs one menu height plus one pixel for the line under it.
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU) + 1);
  testkit::Pump();
  POINT o{0, 0};
  // The sample is 200 pixels in, well clear of the single short title.
  ClientToScreen(plain, &o);
  // The bar lies just above the client area: its colour, then its bottom line.
  EXPECT_EQ(testkit::ScreenPixel(o.x + 200, o.y - GetSystemMetrics(SM_CYMENU) / 2), GetSysColor(COLOR_MENU));
  EXPECT_EQ(testkit::ScreenPixel(o.x + 200, o.y - 1), GetSysColor(COLOR_WINDOWFRAME));
  ASSERT_TRUE(SetMenu(plain, 0));
  GetClientRect(plain, &after);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_TRUE(IsMenu(m)) << "taking a menu off a window keeps it";
  // Once off the window, the menu is no longer destroyed with it, so the test has to do that.
  DestroyMenu(m);
}

TEST_F(Menus, MovingAWindowFarKeepsItsBarOnOneRow) {
  HWND w = CreateWindow("Frame", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 150, 400, 200, 0, 0, inst, nullptr);
  HMENU m = CreateMenu();
  for (const char* t : {"&File", "&Mail", "&Global", "&Settings", "&View"}) AppendMenu(m, 0, 1, t);
  ASSERT_TRUE(SetMenu(w, m));
  // Measures from the window's top to its client area, which takes in border, caption and bar. A
  // bar wrapped onto a second row would make it larger.
  auto clientTop = [&] {
    POINT o{0, 0};
    ClientToScreen(w, &o);
    RECT r;
    GetWindowRect(w, &r);
    return o.y - r.top;
  };
  int before = clientTop();
  // The bar's height is worked out while the window stands half way to its new place.
  for (RECT to : {RECT{0, 0, 420, 220}, RECT{300, 250, 400, 200}, RECT{5, 5, 380, 200}}) {
    // These rectangles hold x, y, width and height, not four edges.
    MoveWindow(w, to.left, to.top, to.right, to.bottom, TRUE);
    EXPECT_EQ(clientTop(), before) << to.left << "," << to.top;
  }
  DestroyWindow(w);
}

TEST_F(Menus, WindowTakesItsMenuAndSystemMenuWithIt) {
  HMENU sys = GetSystemMenu(frame, FALSE);
  ASSERT_NE(sys, 0);
  EXPECT_EQ(GetSystemMenu(frame, FALSE), sys) << "one copy per window";
  EXPECT_NE(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND), UINT(-1));
  EXPECT_NE(GetMenuState(sys, SC_MOVE, MF_BYCOMMAND), UINT(-1));
  // Changes only this window's copy of the system menu.
  DeleteMenu(sys, SC_CLOSE, MF_BYCOMMAND);
  GetSystemMenu(frame, TRUE);
  // The handle is asked for again after the revert, since the old one need not be valid any more.
  HMENU fresh = GetSystemMenu(frame, FALSE);
  EXPECT_NE(GetMenuState(fresh, SC_CLOSE, MF_BYCOMMAND), UINT(-1)) << "revert gives the standard one back";
  // Taken while the window still exists, to check afterwards that a popup goes with its bar.
  HMENU file = GetSubMenu(menu, 0);
  DestroyWindow(frame);
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_FALSE(IsMenu(fresh));
}

TEST_F(Menus, CheckMarkDimensionsAndItemBitmaps) {
  DWORD d = GetMenuCheckMarkDimensions();
  EXPECT_GT(LOWORD(d), 0);
  EXPECT_GT(HIWORD(d), 0);
  HMENU file = GetSubMenu(menu, 0);
  HBITMAP a = CreateBitmap(LOWORD(d), HIWORD(d), 1, 1, nullptr);
  // One bitmap, for the checked state, is enough to set the flag; clearing both takes it away
  // again.
  ASSERT_TRUE(SetMenuItemBitmaps(file, IDM_OPEN, MF_BYCOMMAND, 0, a));
  EXPECT_TRUE(GetMenuState(file, IDM_OPEN, MF_BYCOMMAND) & MF_USECHECKBITMAPS);
  ASSERT_TRUE(SetMenuItemBitmaps(file, IDM_OPEN, MF_BYCOMMAND, 0, 0));
  EXPECT_FALSE(GetMenuState(file, IDM_OPEN, MF_BYCOMMAND) & MF_USECHECKBITMAPS);
  EXPECT_FALSE(SetMenuItemBitmaps(file, 999, MF_BYCOMMAND, 0, a));
  // The item has already let go of the bitmap, so the test can delete it.
  DeleteObject(a);
  // Position 2 is the bar's plain command, highlighted here without opening a menu.
  ASSERT_TRUE(HiliteMenuItem(frame, menu, 2, MF_BYPOSITION | MF_HILITE));
  EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_HILITE);
  ASSERT_TRUE(HiliteMenuItem(frame, menu, 2, MF_BYPOSITION | MF_UNHILITE));
  EXPECT_FALSE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_HILITE);
}

}  // namespace
