// A headless session for the MDI windows: TVDM loaded for the stand-in TIVOR, a frame
// with its MDI client, a fresh message base, the current directory at C:\, and
// message boxes answered from a queue. A folder's fixture adds its own stores
// through the hooks.
#pragma once

#include <gtest/gtest.h>

#include <tvdm.h>

#include <deque>
#include <memory>
#include <string>

#include "msgbase/outbasket.h"
#include "platform/testkit/user_kit.h"
#include "tests/support/msgbase_fixture.h"

class MdiFrameTest : public BaseTest {
 protected:
  explicit MdiFrameTest(const char* prefix) : BaseTest(prefix) {}

  static LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return DefFrameProc(h, hwndMDIClient, msg, wp, lp);
  }
  template <class F>
  static F* Tvdm(HINSTANCE h, int ordinal) {
    return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(GetProcAddress(h, MAKEINTRESOURCE(ordinal))));
  }

  // Before the classes and TVDM: settings and classes of the folder's own.
  virtual void BeforeFrame() {}
  // After the message base is loaded: the folder's stores.
  virtual void AfterBase() {}
  // After the out-basket is freed at the end: the folder's stores.
  virtual void FreeStores() {}

  void SetUp() override {
    BaseTest::SetUp();
    _chdir("C:\\");
    PlatformSetCurrentTaskForTests(0);
    BeforeFrame();
    session = std::make_unique<testkit::UserSession>();
    hInst = GetModuleHandle("TIVOR");
    ASSERT_NE(hInst, 0);
    DialogRegisterClasses();
    BeforeTvdm();
    hTvdm = LoadLibrary((std::string(TIVOR_TEST_BINARY_DIR) + "/bin/TVDM.DLL").c_str());
    ASSERT_GE(hTvdm, 32);
    ASSERT_EQ(Tvdm<int WINAPI(HINSTANCE)>(hTvdm, 16)(hInst), 0);
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "tvx_frame";
    RegisterClass(&wc);
    hwndFrame = CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640, 480,
                             0, 0, hInst, nullptr);
    ASSERT_NE(hwndFrame, 0);
    Tvdm<HWND WINAPI(HWND)>(hTvdm, 20)(hwndFrame);
    CLIENTCREATESTRUCT ccs{0, 0xFF00};
    RECT rc;
    GetClientRect(hwndFrame, &rc);
    hwndMDIClient = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, rc.right,
                                 rc.bottom, hwndFrame, HMENU(1), hInst, &ccs);
    ASSERT_NE(hwndMDIClient, 0);
    ASSERT_TRUE(LoadDatabase());
    AfterBase();
    answers.clear();
    lpfnMessageBoxAnswer = &MdiFrameTest::Queued;
    testkit::Pump();
  }

  void ResetArea() override {
    if (hwndFrame && IsWindow(hwndFrame)) DestroyWindow(hwndFrame);
    testkit::Pump();
    hwndFrame = hwndMDIClient = 0;
    if (hTvdm >= 32) {
      Tvdm<int WINAPI(HINSTANCE)>(hTvdm, 17)(hInst);
      FreeLibrary(hTvdm);
    }
    hTvdm = 0;
    FreeOutBasket();
    FreeStores();
    session.reset();
    BaseTest::ResetArea();
  }

  // After the dialog classes, before TVDM: classes the folder's templates name.
  virtual void BeforeTvdm() {}

  // Boxes are answered in order from `answers` (IDYES, IDNO, ...); IDOK when it is empty.
  static inline std::deque<int> answers;
  static int Queued(LPCSTR text, UINT style, int) {
    boxes.emplace_back(text, style);
    if (answers.empty()) return IDOK;
    int a = answers.front();
    answers.pop_front();
    return a;
  }

  std::unique_ptr<testkit::UserSession> session;
  HINSTANCE hTvdm = 0;
};
