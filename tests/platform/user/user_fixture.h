// Shared set-up of the USER tests: a session, a test class whose procedure
// can be told what to do with a message, and helpers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/testkit/user_kit.h"

namespace usertest {

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool* handled)>;

// What the test procedure does, by message; anything else goes to DefWindowProc.
inline std::map<UINT, Handler>& Handlers() {
  static std::map<UINT, Handler> h;
  return h;
}

inline LRESULT CALLBACK TestProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto it = Handlers().find(msg);
  if (it != Handlers().end()) {
    bool handled = true;
    Handler h = it->second;  // the handler may replace itself
    LRESULT r = h(hwnd, msg, wp, lp, &handled);
    if (handled) return r;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Handlers().clear();
    session_ = std::make_unique<testkit::UserSession>();
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TestProc;
    wc.cbWndExtra = 34;
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszClassName = "TestWnd";
    ASSERT_NE(RegisterClass(&wc), 0);
    wc.style = 0;
    wc.lpszClassName = "PlainWnd";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override {
    Handlers().clear();
    session_.reset();
  }

  HWND Top(const char* title = "top", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, int x = 10, int y = 10,
           int cx = 300, int cy = 200) {
    return CreateWindow("TestWnd", title, style, x, y, cx, cy, 0, 0, 1, nullptr);
  }
  HWND Child(HWND parent, int id, int x, int y, int cx, int cy, DWORD style = WS_CHILD | WS_VISIBLE,
             const char* cls = "TestWnd") {
    return CreateWindow(cls, "child", style, x, y, cx, cy, parent, HMENU(id), 1, nullptr);
  }

  std::unique_ptr<testkit::UserSession> session_;
};

}  // namespace usertest
