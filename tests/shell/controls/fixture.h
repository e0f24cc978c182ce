// A parent window that records what the controls tell it and answers their
// owner-draw requests, and screen read-back of one window.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"

namespace ctltest {

// Pixels of a window as the screen shows them, in its client coordinates.
struct Shot {
  testkit::Image screen;
  POINT origin{};
  COLORREF At(int x, int y) const { return screen.Rgb(origin.x + x, origin.y + y); }
};

inline Shot Capture(HWND h) {
  Shot s;
  s.screen = testkit::ScreenImage();
  ClientToScreen(h, &s.origin);
  return s;
}

// A point of a window's client area in screen coordinates, for the injector.
inline POINT OnScreen(HWND h, int x, int y) {
  POINT pt{x, y};
  ClientToScreen(h, &pt);
  return pt;
}

struct Drawn {
  UINT ctlType, ctlId, itemId, action, state;
  HWND hwndItem;
  RECT rc;
  ULONG_PTR data;
};

// What the parent saw: WM_COMMAND lParams and WM_DRAWITEM records; a hook
// answers anything else first when it returns true.
struct ParentLog {
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  std::vector<Drawn> drawn;
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> hook;
  COLORREF ownerFill = RGB(255, 0, 255);  // what WM_DRAWITEM paints
};

ParentLog& Log();
HWND MakeParent(HINSTANCE inst, int x, int y, int cx, int cy, DWORD style = WS_POPUP | WS_VISIBLE);

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  testkit::UserSession session;
  HINSTANCE inst = 0;
  HWND parent = 0;
};

}  // namespace ctltest
