// The side windows in a headless session: TVDM loaded for the stand-in TIVOR, a
// frame with its MDI client, a fresh message base with its data folders and an
// empty out-basket; message boxes answered from a queue, modal dialogs by steps.
#pragma once

#include "tests/support/golden.h"
#include <gtest/gtest.h>

#include <tvdm.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"
#include "session/connectscript.h"
#include "shell/controls/tabbar.h"
#include "tests/support/mdi_fixture.h"
#include "tests/support/msgbase_fixture.h"
#include "views/resumes.h"
#include "views/servicehelp.h"
#include "views/fileindex.h"

// Drives windows and dialogs by sending them the messages a user's actions would cause, then reads
// back control text, list rows, queued records, the generated connect script or the window's
// pixels. The overridden hooks extend the MDI fixture with the tab bar class, the out-basket and
// the release of the resume, help and index stores. A modal dialog holds its caller until it
// closes, so a test calls OnDialog before the action that opens one; the steps collect in script,
// which ResetArea drops.
class SideWinTest : public MdiFrameTest {
 protected:
  SideWinTest() : MdiFrameTest("tivor_sw_") {}

  void BeforeTvdm() override {
    WNDCLASS had;
    // Registering a class name a second time fails, so this registers only when the lookup finds
    // nothing.
    if (!GetClassInfo(hInst, "tivor_tabbar", &had)) RegisterTabBarClass(hInst);
  }
  void AfterBase() override {
    // A failed ASSERT returns from this hook at once, which skips the frees and the mail identity
    // below.
    ASSERT_TRUE(DataDirsInit());
    ASSERT_TRUE(LoadOutBasket());
    FreeResumeIndex();
    FreeHelpList();
    FreeIndexCategories();
    strcpy(szNickname, "tester");
    strcpy(szMailDomain, "vab.example");
  }
  void ResetArea() override {
    // Steps left over from a test are dropped before the base class cleans up.
    script.reset();
    MdiFrameTest::ResetArea();
  }
  void FreeStores() override {
    FreeResumeIndex();
    FreeHelpList();
    FreeIndexCategories();
  }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> v;
    for (auto& b : boxes) v.push_back(b.first);
    return v;
  }

  // The next time a modal dialog waits, f runs with it; steps run in order.
  void OnDialog(std::function<void(HWND)> f) {
    if (!script) script = std::make_unique<testkit::ModalScript>();
    script->Then(MSGF_DIALOGBOX, [f] {
      // The step is handed whatever window is active when the dialog waits, so the dialog must be
      // the active window by then.
      f(GetActiveWindow());
      return 0;
    });
  }

  static void Command(HWND h, int id, WORD notify = BN_CLICKED) {
    SendMessage(h, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(h, id), notify));
    testkit::Pump();
  }
  // Does not pump as Command does, so messages the handler posts may still be waiting on return.
  static void Click(HWND d, int id) {
    SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(d, id), BN_CLICKED));
  }
  static bool Enabled(HWND h, int id) { return IsWindowEnabled(GetDlgItem(h, id)) != 0; }
  // Also false when a parent window is hidden, whatever the control's own style says.
  static bool Visible(HWND h, int id) { return IsWindowVisible(GetDlgItem(h, id)) != 0; }
  static std::string ItemText(HWND h, int id) {
    char buf[1000] = {};
    GetDlgItemText(h, id, buf, sizeof buf);
    return buf;
  }
  static std::vector<std::string> ListRows(HWND d, int id) {
    std::vector<std::string> rows;
    HWND l = GetDlgItem(d, id);
    int n = (int)SendMessage(l, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      // LB_GETTEXT takes no buffer size, so a row must fit in 300 bytes with its terminator.
      char buf[300] = {};
      SendMessage(l, LB_GETTEXT, WPARAM(i), LPARAM(buf));
      rows.push_back(buf);
    }
    return rows;
  }
  static int Rows(HWND d, int id) { return int(SendMessage(GetDlgItem(d, id), LB_GETCOUNT, 0, 0)); }
  static LPARAM RowData(HWND d, int id, int row) {
    return LPARAM(SendMessage(GetDlgItem(d, id), LB_GETITEMDATA, WPARAM(row), 0));
  }
  // For multiple-selection lists: index -1 clears every row first. The list sends no LBN_SELCHANGE
  // for a selection made by message, so it is sent by hand.
  static void Select(HWND d, int id, std::initializer_list<int> rows) {
    HWND l = GetDlgItem(d, id);
    SendMessage(l, LB_SETSEL, FALSE, MAKELPARAM(-1, 0));
    for (int r : rows) SendMessage(l, LB_SETSEL, TRUE, MAKELPARAM(r, 0));
    SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(l, LBN_SELCHANGE));
  }
  // For single-selection lists, where LB_SETSEL does not apply.
  static void SelectOne(HWND d, int id, int row) {
    HWND l = GetDlgItem(d, id);
    SendMessage(l, LB_SETCURSEL, WPARAM(row), 0);
    SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(l, LBN_SELCHANGE));
  }

  // The queued objects in queue order: (type, record bytes).
  static std::vector<std::vector<BYTE>> Objects() {
    std::vector<std::vector<BYTE>> v;
    for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
      // Bytes 1 and 2 hold the length, low byte first, counted from the type byte: 0x2C, 0x01
      // gives 300.
      WORD size = WORD(h->abRecord[1] | h->abRecord[2] << 8);
      v.emplace_back(h->abRecord, h->abRecord + size);
    }
    return v;
  }
  static std::vector<int> Types() {
    std::vector<int> v;
    for (HOBJECT h = lpFirstObject; h; h = h->lpNext) v.push_back(h->abRecord[0]);
    return v;
  }
  // The result is a view into b, so b must outlive it and hold at least sizeof(R) bytes.
  template <class R>
  static const R& As(const std::vector<BYTE>& b) {
    return *reinterpret_cast<const R*>(b.data());
  }
  // The script the generator writes for what is queued (no new messages asked).
  std::string Script() {
    fAutoMode = TRUE;
    csConnect = CONNECTSETTINGS{10, FALSE, FALSE, FALSE, FALSE, FALSE, 74, "usenet"};
    std::filesystem::create_directories(base_ + "/c/TIVOR/ARCHIVE");
    // EXPECT lets the function go on after a failure, so fAutoMode is lowered again.
    EXPECT_TRUE(BuildConnectScript(BCS_NONEWMESSAGES));
    fAutoMode = FALSE;
    // Either spelling may exist where file names are case-sensitive; with neither, the result is
    // empty.
    for (const char* name : {"/c/NEWMES.SCR", "/c/newmes.scr"})
      if (Exists(base_ + name)) return Slurp(base_ + name);
    return {};
  }
  // Only the file name is put in upper case; the folder must be given as it is on disk.
  std::string Folder(const std::string& folder, const std::string& name) const {
    std::string up = name;
    for (char& c : up) c = (char)toupper((unsigned char)c);
    return base_ + "/c/TIVOR/DATA/" + folder + "/" + up;
  }
  void PutFolder(const std::string& folder, const std::string& name, const std::string& data) {
    std::filesystem::create_directories(base_ + "/c/TIVOR/DATA/" + folder);
    Put(Folder(folder, name), data);
    // Must follow the write, which sets the time to now.
    FixTime(Folder(folder, name));
  }
  // 12 January 1994, 9:30: what the windows show as "Last updated" never changes.
  static void FixTime(const std::string& path) {
    std::tm tm{};
    tm.tm_year = 94;
    tm.tm_mon = 0;
    tm.tm_mday = 12;
    tm.tm_hour = 9;
    tm.tm_min = 30;
    // -1 lets mktime decide on daylight saving, so this is 9:30 local time in any zone.
    tm.tm_isdst = -1;
    auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    // The file clock may count from another epoch than the system clock, so the time is carried
    // over as a distance from now.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
                                                   when - std::chrono::system_clock::now()));
  }

  // The window's pixels against the golden picture in the tree (TIVOR_UPDATE_GOLDEN=1
  // writes it); the picture drawn now goes into the build folder.
  static void ExpectGolden(HWND h, const std::string& name) {
    tivortest::ExpectWindowGolden(h, "tests/views/sidewin/golden", name);
  }

  // Opens what exists and creates what is missing, so repeated calls with the same names can share
  // one topic.
  static HTOPIC Topic(const char* conf, const char* topic) {
    HCONF c = OPENCONFERENCE(conf);
    if (!c) c = CREATECONFERENCE(conf);
    HTOPIC t = OPENTOPIC(c, topic);
    return t ? t : CREATETOPIC(c, topic);
  }

  std::unique_ptr<testkit::ModalScript> script;
};
