// Shared set-up of the dialog tests: a session, an owner window, the test
// program's instance, and a dialog procedure that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ids.h"
#include "platform/testkit/user_kit.h"

namespace dlgtest {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

inline std::vector<Seen>& Log() {
  static std::vector<Seen> v;
  return v;
}
// Extra handling for the next dialog messages; answers TRUE when it handled one.
inline std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>& Extra() {
  static std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> f;
  return f;
}

inline BOOL CALLBACK RecordingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG || msg == WM_COMMAND || msg == WM_SETFONT) Log().push_back({h, msg, wp, lp});
  if (Extra()) return Extra()(h, msg, wp, lp);
  return msg == WM_INITDIALOG;
}

inline LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

// WM_COMMAND ids the dialog received, in order.
inline std::vector<int> Commands() {
  std::vector<int> ids;
  for (const Seen& s : Log())
    if (s.msg == WM_COMMAND) ids.push_back(int(s.wp));
  return ids;
}

// Delivers queued input the way a modeless dialog's loop does.
inline void PumpDialog(HWND hDlg) {
  MSG m;
  for (int n = 0; n < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++n) {
    if (m.message == WM_QUIT) break;
    if (!IsDialogMessage(hDlg, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    Extra() = nullptr;
    session_ = std::make_unique<testkit::UserSession>();
    DialogRegisterClasses();
    inst = GetModuleHandle("DLGTEST");
    ASSERT_NE(inst, 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszClassName = "Owner";
    ASSERT_NE(RegisterClass(&wc), 0);
    owner = CreateWindow("Owner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, 0, 0, inst, nullptr);
    ASSERT_NE(owner, 0);
  }
  void TearDown() override {
    Extra() = nullptr;
    session_.reset();
  }

  HWND Keys(LPARAM param = 0) {
    HWND h = CreateDialogParam(inst, MAKEINTRESOURCE(IDD_KEYS), owner, RecordingProc, param);
    if (h) {
      ShowWindow(h, SW_SHOW);
      testkit::Pump();
    }
    return h;
  }

  HINSTANCE inst = 0;
  HWND owner = 0;
  std::unique_ptr<testkit::UserSession> session_;
};

}  // namespace dlgtest
