// The Lists window and the join dialogs in a headless session: TVDM loaded for the
// stand-in TIVOR, a frame with its MDI client, a fresh message base and out-basket,
// the current directory at C:\ where the downloads land, and message boxes
// answered from a queue.
#pragma once

#include <gtest/gtest.h>

#include <tvdm.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "msgbase/intl.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"
#include "tests/support/golden.h"
#include "tests/support/mdi_fixture.h"
#include "tests/support/msgbase_fixture.h"

class ListsTest : public MdiFrameTest {
 protected:
  ListsTest() : MdiFrameTest("tivor_lists_") {}

  void BeforeFrame() override { strcpy(szIniFile, "C:\\TIVOR\\TIVOR.INI"); }

  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> v;
    for (auto& b : boxes) v.push_back(b.first);
    return v;
  }

  static void Command(HWND h, int id, WORD notify = BN_CLICKED) {
    SendMessage(h, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(h, id), notify));
    testkit::Pump();
  }
  static bool Enabled(HWND h, int id) { return IsWindowEnabled(GetDlgItem(h, id)) != 0; }
  static bool Visible(HWND h, int id) { return IsWindowVisible(GetDlgItem(h, id)) != 0; }
  static std::string ItemText(HWND h, int id) {
    char buf[300] = {};
    GetDlgItemText(h, id, buf, sizeof buf);
    return buf;
  }

  // A file in C:\, where the connect run leaves its downloads.
  std::string Root(const std::string& name) const { return base_ + "/c/" + name; }

  // The queued objects' records, byte for byte, in queue order.
  static std::vector<std::string> Queue() {
    std::vector<std::string> v;
    for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
      WORD size = WORD(h->abRecord[1] | h->abRecord[2] << 8);
      v.emplace_back(reinterpret_cast<const char*>(h->abRecord), size);
    }
    return v;
  }
  template <class T>
  static std::string Bytes(const T& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof rec);
  }
  // A queued record compared from its body on (the header's date and time are the queue's).
  static std::string Body(const std::string& rec) { return rec.size() > 17 ? rec.substr(17) : ""; }
  static std::string Head(const std::string& rec) { return rec.substr(0, 3); }

  // Runs `body` while the next modal dialog is answered by `action` (which gets it).
  static void WithDialog(std::function<void(HWND)> action, std::function<void()> body) {
    testkit::ModalScript script;
    static std::function<void(HWND)> act;
    act = action;
    script.Then(MSGF_DIALOGBOX, [] {
      act(GetActiveWindow());
      return 0;
    });
    body();
  }

  // The window's pixels against its golden picture.
  static void ExpectGolden(HWND h, const std::string& name) {
    tivortest::ExpectWindowGolden(h, "tests/views/lists/golden", name);
  }
};
