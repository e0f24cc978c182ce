// Shared set-up of the TVDM tests: a session, TVDM initialised for the task, a
// frame window, and a dialog procedure that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tvdm.h>

#include "ids.h"
#include "platform/testkit/user_kit.h"

namespace tvdmtest {

// Gives the TVDM tests a common environment and a record of what their dialogs receive.
// RecordingProc appends Seen entries to the shared Log, and CountSeen searches them; both Log and
// HelpAnswer are process-wide, so SetUp resets them. SetUp builds the session, loads the library,
// initialises TVDM and then creates the frame, and TearDown undoes this with the session last.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  RECT rcWindow;  // the dialog's place when the message arrived
};

// A static inside an inline function is one object for the whole program, so the test files share
// a single log.
inline std::vector<Seen>& Log() {
  static std::vector<Seen> v;
  return v;
}
// The answer to WM_TVDMHELPID.
inline LRESULT& HelpAnswer() {
  static LRESULT r = 0;
  return r;
}

inline BOOL CALLBACK RecordingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The range test relies on the TVDM message numbers from WM_TVDMHELPID to WM_TVDMMOVECONTROLS
  // being contiguous.
  if (msg == WM_INITDIALOG || msg == WM_COMMAND || (msg >= WM_TVDMHELPID && msg <= WM_TVDMMOVECONTROLS)) {
    Seen s{h, msg, wp, lp, {}};
    GetWindowRect(h, &s.rcWindow);
    Log().push_back(s);
  }
  if (msg == WM_TVDMHELPID) {
    // A dialog procedure's return value only says whether it handled the message; the answer
    // itself travels in DWL_MSGRESULT.
    SetWindowLong(h, DWL_MSGRESULT, HelpAnswer());
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

// WPARAM(-1) matches any wParam, so a message that really carries that value cannot be counted
// separately.
inline int CountSeen(UINT msg, WPARAM wp = WPARAM(-1)) {
  int n = 0;
  for (const Seen& s : Log())
    if (s.msg == msg && (wp == WPARAM(-1) || s.wp == wp)) ++n;
  return n;
}

inline LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

// Delivers queued messages the way a modeless dialog's loop does.
inline void PumpDialog(HWND hDlg) {
  MSG m;
  // The limit stops a dialog that keeps generating messages from hanging the test.
  for (int n = 0; n < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++n) {
    if (m.message == WM_QUIT) break;
    if (!IsDialogMessage(hDlg, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
}

inline RECT WindowRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

inline std::string Dump(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

class TvdmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    HelpAnswer() = 0;
    PlatformSetCurrentTaskForTests(0);
    session_ = std::make_unique<testkit::UserSession>();
    DialogRegisterClasses();
    inst = GetModuleHandle("TVDMTEST");
    ASSERT_NE(inst, 0);
    hLib = LoadLibrary((std::string(TIVOR_TEST_BINARY_DIR) + "/bin/TVDM.DLL").c_str());
    // In the 16-bit convention, LoadLibrary returns an error code below 32 on failure, not zero.
    ASSERT_GE(hLib, 32) << ModuleLastError();
    ASSERT_EQ(INITTVDM(inst), 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "TestFrame";
    wc.hInstance = inst;
    ASSERT_NE(RegisterClass(&wc), 0);
    frame = CreateWindow("TestFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 560, 400, 0, 0, inst, nullptr);
    ASSERT_NE(frame, 0);
    testkit::Pump();
  }
  // GoogleTest runs this even when an ASSERT in SetUp failed, hence the checks on frame and hLib.
  // EXITTVDM must come before the library is freed.
  void TearDown() override {
    PlatformSetCurrentTaskForTests(0);
    if (frame && IsWindow(frame)) DestroyWindow(frame);
    EXITTVDM(inst);
    if (hLib >= 32) FreeLibrary(hLib);
    session_.reset();
  }

  HWND Create(int id, LPARAM lp = 0) { return TVDMCREATEDIALOG(inst, frame, MAKEINTRESOURCE(id), RecordingProc, lp); }

  HINSTANCE inst = 0;
  HINSTANCE hLib = 0;
  HWND frame = 0;
  std::unique_ptr<testkit::UserSession> session_;
};

}  // namespace tvdmtest
