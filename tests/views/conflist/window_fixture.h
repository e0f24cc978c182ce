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
#include "tests/support/mdi_fixture.h"
#include "tests/support/msgbase_fixture.h"

class WindowTest : public MdiFrameTest {
 protected:
  WindowTest() : MdiFrameTest("tivor_cl_") {}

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
};
