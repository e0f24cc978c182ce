// The Conference List and the out-basket window in a headless session: TVDM loaded
// for the stand-in TIVOR, a frame with its MDI client, a fresh message base and
// out-basket, and message boxes answered from a queue.
#pragma once

#include "tests/support/golden.h"
#include <gtest/gtest.h>

#include <tvdm.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "msgbase/delete.h"
#include "msgbase/outbasket.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"
#include "tests/support/msgbase_fixture.h"

class WindowTest : public BaseTest {
 protected:
  WindowTest() : BaseTest("tivor_cl_") {}

  static LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return DefFrameProc(h, hwndMDIClient, msg, wp, lp);
  }
  template <class F>
  static F* Tvdm(HINSTANCE h, int ordinal) {
    return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(GetProcAddress(h, MAKEINTRESOURCE(ordinal))));
  }

  void SetUp() override {
    BaseTest::SetUp();
    _chdir("C:\\");
    PlatformSetCurrentTaskForTests(0);
    session = std::make_unique<testkit::UserSession>();
    hInst = GetModuleHandle("TIVOR");
    ASSERT_NE(hInst, 0);
    DialogRegisterClasses();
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
    answers.clear();
    lpfnMessageBoxAnswer = &WindowTest::Queued;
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
    session.reset();
    BaseTest::ResetArea();
  }

  // Boxes are answered in order from `answers` (IDYES, IDNO, ...); IDOK when it is empty.
  static inline std::deque<int> answers;
  static int Queued(LPCSTR text, UINT style, int) {
    boxes.emplace_back(text, style);
    if (answers.empty()) return IDOK;
    int a = answers.front();
    answers.pop_front();
    return a;
  }

  static void Command(HWND h, int id, WORD notify = BN_CLICKED) {
    SendMessage(h, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(h, id), notify));
    testkit::Pump();
  }
  static bool Enabled(HWND h, int id) { return IsWindowEnabled(GetDlgItem(h, id)) != 0; }
  static std::string ItemText(HWND h, int id) {
    char buf[300] = {};
    GetDlgItemText(h, id, buf, sizeof buf);
    return buf;
  }

  // The window's pixels against the golden picture in the tree (TIVOR_UPDATE_GOLDEN=1
  // writes it); the picture drawn now goes into the build folder.
  static void ExpectGolden(HWND h, const std::string& name) {
    tivortest::ExpectWindowGolden(h, "tests/views/conflist/golden", name);
  }

  // A conference with topics of n messages each (unread).
  static HCONF Conference(const char* name, std::initializer_list<const char*> topics, DWORD n = 0) {
    HCONF c = CREATECONFERENCE(name);
    for (const char* tn : topics) {
      HTOPIC t = CREATETOPIC(c, tn);
      for (DWORD i = 1; i <= n; ++i) Store(t, i, 0, "text " + std::to_string(i));
    }
    return c;
  }
  static HTOPIC Topic(const char* conf, const char* topic) { return OPENTOPIC(OPENCONFERENCE(conf), topic); }

  std::unique_ptr<testkit::UserSession> session;
  HINSTANCE hTvdm = 0;
};
