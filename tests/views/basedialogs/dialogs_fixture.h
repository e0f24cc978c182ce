// A headless session over a fresh message base: the frame, the gauge class, and
// helpers that open the dialogs modeless and drive them by their controls.
#pragma once

#include <gtest/gtest.h>

#include <tvdm.h>

#include <filesystem>
#include <memory>
#include <string>

#include "msgbase/delete.h"
#include "msgbase/purge.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"
#include "res/msgbase.h"
#include "shell/controls/controls.h"
#include "tests/support/golden.h"
#include "tests/support/msgbase_fixture.h"

// Each test gets its own window session on top of the message base fixture. SetUp works in a fixed
// order: the session, the window classes, the frame that Open hands to the dialogs as parent, and
// last the database. Command, SetCheck and Type act on a control and then pump the waiting
// messages, so the next line of a test reads a settled dialog.
class DialogTest : public BaseTest {
 protected:
  DialogTest() : BaseTest("tivor_bd_") {}

  void SetUp() override {
    BaseTest::SetUp();
    _chdir("C:\\");
    session = std::make_unique<testkit::UserSession>();
    hInst = GetModuleHandle("TIVOR");
    ASSERT_NE(hInst, 0);
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "tvx_frame";
    ASSERT_NE(RegisterClass(&wc), 0);
    ASSERT_TRUE(RegisterGaugeClass(hInst));
    ASSERT_TRUE(RegisterHtextClass(hInst));
    hwndFrame =
        CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 460, 0, 0, hInst, nullptr);
    ASSERT_NE(hwndFrame, 0);
    ASSERT_TRUE(LoadDatabase());
  }

  // The frame handle is only cleared, not destroyed, and the session goes before the base class
  // resets its own state.
  void ResetArea() override {
    hwndFrame = 0;
    session.reset();
    BaseTest::ResetArea();
  }

  // Returns 0 when the dialog could not be created, so callers assert on it. Being modeless, the
  // dialog leaves the test in control between steps.
  HWND Open(UINT id, DLGPROC proc, LPARAM lParam = 0) {
    HWND h = CreateDialogParam(hInst, MAKEINTRESOURCE(id), hwndFrame, proc, lParam);
    if (h) ShowWindow(h, SW_SHOW);
    testkit::Pump();
    return h;
  }

  // Packs the control's handle and the notify code together in lParam, the 16-bit layout of
  // WM_COMMAND.
  static void Command(HWND hDlg, int id, WORD notify = BN_CLICKED) {
    SendMessage(hDlg, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(hDlg, id), notify));
    testkit::Pump();
  }
  static UINT Check(HWND hDlg, int id) { return IsDlgButtonChecked(hDlg, id); }
  // CheckDlgButton tells the parent nothing, so the click follows it, once the new state is in
  // place.
  static void SetCheck(HWND hDlg, int id, UINT state) {
    CheckDlgButton(hDlg, id, state);
    Command(hDlg, id);
  }
  static void Type(HWND hDlg, int id, const char* text) {
    SetDlgItemText(hDlg, id, text);  // the edit tells its parent EN_CHANGE
    testkit::Pump();
  }
  static std::string Text(HWND h) {
    char buf[256] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  static std::string ItemText(HWND hDlg, int id) { return Text(GetDlgItem(hDlg, id)); }
  static bool Enabled(HWND hDlg, int id) { return IsWindowEnabled(GetDlgItem(hDlg, id)) != 0; }

  // The dialog's pixels against its golden picture.
  static void ExpectGolden(HWND h, const std::string& name) {
    tivortest::ExpectWindowGolden(h, "tests/views/basedialogs/golden", name);
  }

  // A conference with topics of n messages each, saved.
  static HCONF Conference(const char* name, std::initializer_list<const char*> topics, DWORD n = 0) {
    HCONF c = CREATECONFERENCE(name);
    for (const char* tn : topics) {
      HTOPIC t = CREATETOPIC(c, tn);
      // Message numbers start at 1: n = 3 stores "text 1" to "text 3", and the default 0 leaves
      // the topics empty.
      for (DWORD i = 1; i <= n; ++i) Store(t, i, 0, "text " + std::to_string(i));
    }
    return c;
  }
  static HTOPIC Topic(const char* conf, const char* topic) { return OPENTOPIC(OPENCONFERENCE(conf), topic); }

  std::unique_ptr<testkit::UserSession> session;
};
