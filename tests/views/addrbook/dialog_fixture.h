// The address book's dialogs in a headless session: TVDM loaded and set up for the
// stand-in TIVOR (whose resources are the program's), a frame with its MDI client,
// and modal dialogs answered by scripted steps.
#pragma once

#include <tvdm.h>

#include <functional>
#include <memory>

#include "store_fixture.h"
#include "platform/testkit/user_kit.h"

// Lets a test open real modal dialogs with no user present. SetUp builds the session, loads TVDM,
// then creates the frame and its MDI client; TearDown takes them down in the opposite order. A
// test queues its steps with OnDialog before it opens the dialog, because the modal call blocks
// until a step ends it. Inside a step the static helpers read and change the dialog's items by id.
class DialogTest : public AddrBookTest {
 protected:
  static LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return DefFrameProc(h, Client(), msg, wp, lp);
  }
  // A function static, because FrameProc is a plain callback with no fixture to ask. It is still 0
  // while the frame is being created.
  static HWND& Client() {
    static HWND h = 0;
    return h;
  }
  // F must match the export's real signature; nothing checks it.
  template <class F>
  static F* Tvdm(HINSTANCE h, int ordinal) {
    return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(GetProcAddress(h, MAKEINTRESOURCE(ordinal))));
  }

  void SetUp() override {
    AddrBookTest::SetUp();
    PlatformSetCurrentTaskForTests(0);
    session = std::make_unique<testkit::UserSession>();
    DialogRegisterClasses();
    hTvdm = LoadLibrary((std::string(TIVOR_TEST_BINARY_DIR) + "/bin/TVDM.DLL").c_str());
    // LoadLibrary returns an error code below 32 when it fails.
    ASSERT_GE(hTvdm, 32) << ModuleLastError();
    // Returns 0 on success; TearDown calls ordinal 17 with the same instance.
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
    // No window menu lists the children, and their ids count up from 0xFF00.
    CLIENTCREATESTRUCT ccs{0, 0xFF00};
    RECT rc;
    GetClientRect(hwndFrame, &rc);
    hwndMDIClient = Client() = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                            rc.right, rc.bottom, hwndFrame, HMENU(1), hInst, &ccs);
    ASSERT_NE(hwndMDIClient, 0);
    testkit::Pump();
  }
  void TearDown() override {
    script.reset();
    if (hwndFrame && IsWindow(hwndFrame)) DestroyWindow(hwndFrame);
    hwndFrame = hwndMDIClient = Client() = 0;
    // TearDown runs even when SetUp stopped early, so a library that failed to load must be
    // skipped.
    if (hTvdm >= 32) {
      // Has to come before FreeLibrary, as its code lies in the library.
      Tvdm<int WINAPI(HINSTANCE)>(hTvdm, 17)(hInst);
      FreeLibrary(hTvdm);
    }
    hTvdm = 0;
    session.reset();
    AddrBookTest::TearDown();
  }

  // The next time a modal dialog waits, f runs with it; steps run in order.
  void OnDialog(std::function<void(HWND)> f) {
    if (!script) script = std::make_unique<testkit::ModalScript>();
    // f is copied, because the step runs after OnDialog has returned.
    script->Then(MSGF_DIALOGBOX, [f] {
      f(GetActiveWindow());
      return 0;
    });
  }
  static std::string ItemText(HWND d, int id) {
    char buf[300] = {};
    GetDlgItemText(d, id, buf, sizeof buf);
    return buf;
  }
  // Sends the notification itself, so it gets through even if the button is disabled.
  static void Click(HWND d, int id) {
    SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(d, id), BN_CLICKED));
  }
  static void SetText(HWND d, int id, const char* text) { SetDlgItemText(d, id, text); }
  static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != 0; }
  static bool Visible(HWND d, int id) { return IsWindowVisible(GetDlgItem(d, id)) != 0; }
  static std::vector<std::string> ListRows(HWND d, int id) {
    std::vector<std::string> rows;
    HWND l = GetDlgItem(d, id);
    int n = (int)SendMessage(l, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      char buf[300] = {};
      // LB_GETTEXT takes no buffer size, so a row must stay under 300 characters.
      SendMessage(l, LB_GETTEXT, WPARAM(i), LPARAM(buf));
      rows.push_back(buf);
    }
    return rows;
  }
  static void SelectRow(HWND d, int id, int row) {
    HWND l = GetDlgItem(d, id);
    SendMessage(l, LB_SETCURSEL, WPARAM(row), 0);
    // LB_SETCURSEL does not notify the dialog, so the message is sent by hand.
    SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(l, LBN_SELCHANGE));
  }

  std::unique_ptr<testkit::UserSession> session;
  std::unique_ptr<testkit::ModalScript> script;
  HINSTANCE hTvdm = 0;
};
