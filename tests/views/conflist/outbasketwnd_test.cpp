// The out-basket window driven headless: after every action its rows, count and
// buttons, checked against the objects in outbaskt.idx.
#include "window_fixture.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "msgbase/objrec.h"
#include "platform/dos/faults.h"
#include "res/conflist.h"
#include "views/outbasketwnd.h"

namespace {

// Works the out-basket window by commands and messages, and after a change compares the objects
// behind its rows with the records in the index file and with the count shown. The helpers queue
// mails and resignations straight into the out-basket, so a test also sees whether the window
// follows changes it did not make. ExpectInStep is the common check: it needs the same records in
// the same order on both sides, so a change that was shown but not saved fails.
class OutBasketWndTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(LoadOutBasket());
  }
  HWND Open() {
    HWND h = OpenOutBasketWindow(&wpOutBasketWnd);
    testkit::Pump();
    return h;
  }
  static HWND List(HWND h) { return GetDlgItem(h, IDC_OB_LIST); }
  // LB_SETCURSEL sends no notification, so LBN_SELCHANGE is sent by hand; the window learns of the
  // new row through it, before the tests look at the buttons.
  static void SelectRow(HWND h, int row) {
    SendMessage(List(h), LB_SETCURSEL, WPARAM(row), 0);
    SendMessage(h, WM_COMMAND, IDC_OB_LIST, MAKELPARAM(List(h), LBN_SELCHANGE));
  }
  static HOBJECT Mail(const char* to) {
    MAILOBJ r{};
    BuildMailObject(&r, to, "", "subject", "", 0);
    return PUTOBJECT(nullptr, &r, "text");
  }
  static HOBJECT Resign(const char* conf) {
    CONFNAMEOBJ r{};
    BuildConfNameObject(&r, OBJ_RESIGN, conf);
    return PUTOBJECT(nullptr, &r, nullptr);
  }
  // (type, flags) of each record of outbaskt.idx, read from the file.
  std::vector<std::pair<int, int>> IndexRecords() {
    std::vector<std::pair<int, int>> v;
    if (!Exists(Data("OUTBASKT.IDX"))) return v;
    std::string b = Slurp(Data("OUTBASKT.IDX"));
    // A record starts with its type byte, two bytes of size, low byte first, and a flag byte, so
    // four bytes must be left to read one. Size bytes 44 and 1 give 44 + 256 = 300, and the next
    // record starts 300 bytes on.
    for (size_t i = 0; i + 4 <= b.size();) {
      size_t size = BYTE(b[i + 1]) | BYTE(b[i + 2]) << 8;
      // A size of zero would never move i on, so it ends the reading.
      if (!size) break;
      v.emplace_back(BYTE(b[i]), BYTE(b[i + 3]) & (OF_HOLD | OF_KEEP));
      i += size;
    }
    return v;
  }
  // The same read from the window's rows.
  static std::vector<std::pair<int, int>> WindowRecords(HWND h) {
    std::vector<std::pair<int, int>> v;
    int n = int(SendMessage(List(h), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      auto o = reinterpret_cast<HOBJECT>(SendMessage(List(h), LB_GETITEMDATA, WPARAM(i), 0));
      // Checked before the record is read, so a row left behind for a deleted object is reported
      // and not followed.
      EXPECT_TRUE(IsObjectNode(o));
      if (IsObjectNode(o)) v.emplace_back(o->abRecord[0], o->abRecord[3] & (OF_HOLD | OF_KEEP));
    }
    return v;
  }
  void ExpectInStep(HWND h) {
    auto w = WindowRecords(h);
    EXPECT_EQ(w, IndexRecords());
    char want[40];
    snprintf(want, sizeof want, "(%d total)", int(w.size()));
    EXPECT_EQ(ItemText(h, IDC_OB_COUNT), want);
  }
};

using Recs = std::vector<std::pair<int, int>>;

TEST_F(OutBasketWndTest, HoldKeepAndTheirAllFormsAreSavedAtOnce) {
  Mail("alice");
  Resign("cooking");
  Mail("bob");
  HWND h = Open();
  ASSERT_NE(h, 0);
  EXPECT_EQ(hwndOutBasket, h);
  ExpectInStep(h);
  Mail("carol");  // queued elsewhere: the window follows
  testkit::Pump();
  ExpectInStep(h);
  EXPECT_EQ(IndexRecords().size(), 4u);
  // Removed in the out-basket, not by the window's own command: four objects become three, a mail,
  // the resign and a mail.
  REMOVEOBJECT(GETOUTBASKETOBJECT(lpLastObject->lpPrev));
  testkit::Pump();
  ExpectInStep(h);
  SelectRow(h, 0);
  EXPECT_TRUE(Enabled(h, IDC_OB_OPEN));  // mail is editable
  SelectRow(h, 1);
  EXPECT_FALSE(Enabled(h, IDC_OB_OPEN));  // a resign is not
  EXPECT_TRUE(Enabled(h, IDC_OB_DELETE));

  Command(h, IDC_OB_HOLD);
  EXPECT_EQ(ItemText(h, IDC_OB_HOLD), "Re&lease");
  // The first number of a pair is the type byte, 0 for a mail and 9 for a resign. The records come
  // from the file, so the flag was saved without closing the window.
  EXPECT_EQ(IndexRecords(), (Recs{{0, 0}, {9, OF_HOLD}, {0, 0}}));
  ExpectInStep(h);
  Command(h, IDC_OB_KEEP);
  EXPECT_EQ(ItemText(h, IDC_OB_KEEP), "Un&keep");
  Command(h, IDC_OB_HOLD);
  EXPECT_EQ(ItemText(h, IDC_OB_HOLD), "Ho&ld");
  // Hold and keep are separate bits: releasing the object leaves OF_KEEP set.
  EXPECT_EQ(IndexRecords(), (Recs{{0, 0}, {9, OF_KEEP}, {0, 0}}));

  Command(h, IDM_OB_HOLDALL);
  EXPECT_EQ(IndexRecords(), (Recs{{0, OF_HOLD}, {9, OF_HOLD | OF_KEEP}, {0, OF_HOLD}}));
  Command(h, IDM_OB_KEEPALL);  // reverses each
  EXPECT_EQ(IndexRecords(), (Recs{{0, OF_HOLD | OF_KEEP}, {9, OF_HOLD}, {0, OF_HOLD | OF_KEEP}}));
  EXPECT_EQ(ItemText(h, IDC_OB_KEEP), "&Keep");  // the selected row's state
  // Clears hold on the three objects and leaves keep as Keep All had set it.
  Command(h, IDM_OB_RELEASEALL);
  EXPECT_EQ(IndexRecords(), (Recs{{0, OF_KEEP}, {9, 0}, {0, OF_KEEP}}));
  ExpectInStep(h);

  // Closing only minimises.
  SendMessage(h, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_TRUE(IsWindow(h));
  EXPECT_TRUE(IsIconic(h));
}

TEST_F(OutBasketWndTest, DeleteAsksAndDeleteAllWritesTheIndexOnce) {
  Mail("alice");
  Resign("cooking");
  Mail("bob");
  HWND h = Open();
  SelectRow(h, 1);
  answers = {IDNO};
  Command(h, IDC_OB_DELETE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Delete this out-basket item ?");
  EXPECT_EQ(IndexRecords().size(), 3u);
  answers = {IDYES};
  Command(h, IDC_OB_DELETE);
  EXPECT_EQ(IndexRecords(), (Recs{{0, 0}, {0, 0}}));
  ExpectInStep(h);
  EXPECT_TRUE(Enabled(h, IDC_OB_DELETE));  // the row that took its place is selected

  // Delete All of n objects costs the same file operations whatever n is.
  auto opsFor = [&](int n) {
    for (int i = 0; i < n; ++i) Resign(("conf" + std::to_string(i)).c_str());
    OutBasketRefill(h);
    // Counting starts after the objects are queued and the rows refilled, so only the work of
    // Delete All is measured.
    platform::faults::Reset();
    answers = {IDYES};
    Command(h, IDM_OB_DELETEALL);
    EXPECT_EQ(GETOBJECTCOUNT(), 0);
    ExpectInStep(h);
    EXPECT_FALSE(Enabled(h, IDC_OB_DELETE));
    EXPECT_FALSE(Enabled(h, IDC_OB_OPEN));
    return platform::faults::MutatingOps();
  };
  // Two sizes are needed: a cost that grew with the number of objects would pass the limit at 100.
  int few = opsFor(5), many = opsFor(100);
  EXPECT_LE(few, 4);  // once per object would be 5 and 100 saves
  EXPECT_LE(many, 4);
  // Declined: everything stays.
  Mail("carol");
  OutBasketRefill(h);
  answers = {IDNO};
  Command(h, IDM_OB_DELETEALL);
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
}

TEST_F(OutBasketWndTest, WhatARunningScriptCarriesCannotBeDeleted) {
  HOBJECT carried = Mail("alice");
  Mail("bob");
  BeginScriptGeneration();
  MarkObjectCarried(carried);
  fInSession = TRUE;
  HWND h = Open();
  SelectRow(h, 0);
  // No reply is prepared: the command must refuse with a warning and not ask.
  Command(h, IDC_OB_DELETE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].second & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  EXPECT_EQ(GETOBJECTCOUNT(), 2);
  boxes.clear();
  answers = {IDYES};
  // Delete All passes over the carried object and removes the other, so one of two is left.
  Command(h, IDM_OB_DELETEALL);
  EXPECT_EQ(GETOBJECTCOUNT(), 1);
  EXPECT_EQ(GETOUTBASKETOBJECT(nullptr), carried);
  ExpectInStep(h);
  // The object's mark is not taken back, but it protects only during a session, so the same object
  // can now be deleted.
  fInSession = FALSE;
  SelectRow(h, 0);
  answers = {IDYES};
  Command(h, IDC_OB_DELETE);
  EXPECT_EQ(GETOBJECTCOUNT(), 0);
}

TEST_F(OutBasketWndTest, DeleteAllOfFiveThousand) {
  for (int i = 0; i < 5000; ++i) {
    CONFNAMEOBJ r{};
    BuildConfNameObject(&r, OBJ_RESIGN, ("c" + std::to_string(i)).c_str());
    // The nodes are added without PUTOBJECT, then the index is marked changed and saved once for
    // the 5000 of them.
    ASSERT_NE(AddObjectNode(&r), nullptr);
  }
  fOutBasketDirty = TRUE;
  ASSERT_TRUE(SaveOutBasket());
  HWND h = Open();
  platform::faults::Reset();
  auto t0 = std::chrono::steady_clock::now();
  answers = {IDYES};
  Command(h, IDM_OB_DELETEALL);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(GETOBJECTCOUNT(), 0);
  // The time is printed and not checked, so a slow machine cannot fail the test.
  printf("Delete All of 5000 objects: %.1f ms, %d file operations\n", ms, platform::faults::MutatingOps());
  ExpectInStep(h);
}

TEST_F(OutBasketWndTest, Snapshot) {
  Mail("alice");
  Resign("cooking");
  Mail("bob");
  // Set in the record before the window opens, so the first row is painted as held.
  GETOUTBASKETOBJECT(nullptr)->abRecord[3] |= OF_HOLD;
  wpOutBasketWnd = WINPLACEMENT{0, 0, 0, 0, 430, 200};
  HWND h = Open();
  SelectRow(h, 1);
  // The selected row's glyph column is on the highlight, as the rest of the row.
  RECT item;
  SendMessage(List(h), LB_GETITEMRECT, 1, LPARAM(&item));
  // The list gives the rectangle in its own client coordinates, while ScreenPixel reads the
  // screen, so both corners are converted as two points.
  MapWindowPoints(List(h), 0, reinterpret_cast<POINT*>(&item), 2);
  RedrawWindow(List(h), nullptr, 0, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(testkit::ScreenPixel(item.left + 20, item.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  ExpectGolden(h, "outbasket");
  wpOutBasketWnd = WINPLACEMENT{};
}

}  // namespace
