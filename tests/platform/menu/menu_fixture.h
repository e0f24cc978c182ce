// Shared set-up of the menu tests: a session, a frame window with the test
// menu, and the test program's instance.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ids.h"
#include "platform/testkit/user_kit.h"

namespace menutest {

// One message as the frame received it, with its parameters still packed.
struct Got {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
// A static inside an inline function gives one log shared by every source file that includes this
// header. It lasts from test to test, so SetUp has to clear it.
inline std::vector<Got>& Seen() {
  static std::vector<Got> v;
  return v;
}
// Enables IDM_EXIT when WM_INITMENU comes, when set.
inline bool& EnableExitOnInit() {
  static bool b = false;
  return b;
}
// What FrameProc returns for WM_MENUCHAR; a test sets it to choose the answer.
inline LRESULT& MenuCharAnswer() {
  static LRESULT r = 0;
  return r;
}

// Logs the menu messages. Most end here with 0, but WM_SYSCOMMAND goes on to DefWindowProc so that
// system commands still take effect.
inline LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITMENU:
      Seen().push_back({msg, wp, lp});
      // WM_INITMENU comes before the menu is shown, so the change already counts for that opening.
      if (EnableExitOnInit()) EnableMenuItem(HMENU(wp), IDM_EXIT, MF_ENABLED);
      return 0;
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_COMMAND:
      Seen().push_back({msg, wp, lp});
      return 0;
    case WM_SYSCOMMAND:
      Seen().push_back({msg, wp, lp});
      break;
    case WM_MENUCHAR:
      Seen().push_back({msg, wp, lp});
      return MenuCharAnswer();
    default:
      break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the window exists, so messages from its creation stay in the log.
    Seen().clear();
    EnableExitOnInit() = false;
    MenuCharAnswer() = 0;
    // The session has to be running before any class is registered or window made, and TearDown
    // ends it.
    session_ = std::make_unique<testkit::UserSession>();
    DialogRegisterClasses();
    inst = GetModuleHandle("MENUTEST");
    ASSERT_NE(inst, 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszClassName = "Frame";
    ASSERT_NE(RegisterClass(&wc), 0);
    menu = LoadMenu(inst, "MAINMENU");
    ASSERT_NE(menu, 0);
    frame = CreateWindow("Frame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 500, 300, 0, menu, inst, nullptr);
    ASSERT_NE(frame, 0);
    SetActiveWindow(frame);
    testkit::Pump();
  }
  void TearDown() override { session_.reset(); }

  std::vector<UINT> Messages() const {
    std::vector<UINT> v;
    for (const Got& g : Seen()) v.push_back(g.msg);
    return v;
  }
  // Only the wParam of each WM_COMMAND, in order of arrival.
  std::vector<WPARAM> Commands() const {
    std::vector<WPARAM> v;
    for (const Got& g : Seen())
      if (g.msg == WM_COMMAND) v.push_back(g.wp);
    return v;
  }

  HINSTANCE inst = 0;
  HMENU menu = 0;
  HWND frame = 0;
  std::unique_ptr<testkit::UserSession> session_;
};

}  // namespace menutest
