// BUTTON and STATIC: messages, notifications, owner drawing and pixels.
#include <vector>

#include "dlg_fixture.h"
#include "platform/testkit/screen_kit.h"
#include "win/controls.h"

using namespace dlgtest;

namespace {

// One WM_COMMAND in its 16-bit layout: the control id in wParam, the control's window in the low
// word of lParam and the notification code in the high word.
struct Note {
  UINT msg;
  WPARAM wp;
  WORD code;
  HWND ctl;
};
// Both lists are global because ParentProc has no access to the fixture. SetUp empties them before
// the parent window exists.
std::vector<Note> g_notes;
std::vector<DRAWITEMSTRUCT> g_draws;

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) g_notes.push_back({msg, wp, HIWORD(lp), HWND(LOWORD(lp))});
  if (msg == WM_DRAWITEM) {
    // The structure is copied because the pointer belongs to the sender and is good only while the
    // message is handled.
    g_draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
    return TRUE;
  }
  return DefWindowProc(h, msg, wp, lp);
}

class Buttons : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    g_notes.clear();
    g_draws.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszClassName = "BtnParent";
    ASSERT_NE(RegisterClass(&wc), 0);
    parent = CreateWindow("BtnParent", "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300, 0, 0, inst, nullptr);
    ASSERT_NE(parent, 0);
  }
  // The id travels in the menu argument, as it does for any child window. The tests below rely on
  // the default id 10 and on the fixed size of 80 by 24.
  HWND Make(DWORD style, int id = 10, int x = 10, int y = 10, const char* text = "&Go") {
    return CreateWindow("BUTTON", text, WS_CHILD | WS_VISIBLE | style, x, y, 80, 24, parent, HMENU(id), inst, nullptr);
  }
  // Sends the mouse messages straight to the control, so neither the cursor nor the window's place
  // on the screen matters. The point (5, 5) is inside the button, which makes the release a click.
  void ClickIt(HWND b) {
    SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  }
  int Clicks(HWND b) {
    int n = 0;
    for (const Note& x : g_notes)
      if (x.code == BN_CLICKED && x.ctl == b) ++n;
    return n;
  }
  HWND parent = 0;
};

// Clicks each style three times and reads the check after each click. An auto 3-state box goes 0,
// 1, 2, 0, so the readings are 1, 2, 0, while a plain check box stays at 0 because its owner is
// expected to set the check.
TEST_F(Buttons, ClickTable) {
  struct Case {
    const char* name;
    DWORD style;
    UINT dlgcode;
    std::vector<UINT> checks;  // BM_GETCHECK after each of three clicks
  } cases[] = {
      {"push", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, {0, 0, 0}},
      {"default push", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON, {0, 0, 0}},
      {"check box leaves the check to its owner", BS_CHECKBOX, DLGC_BUTTON, {0, 0, 0}},
      {"auto check box", BS_AUTOCHECKBOX, DLGC_BUTTON, {1, 0, 1}},
      {"3-state", BS_3STATE, DLGC_BUTTON, {0, 0, 0}},
      {"auto 3-state cycles", BS_AUTO3STATE, DLGC_BUTTON, {1, 2, 0}},
      {"radio", BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON, {0, 0, 0}},
      {"auto radio stays checked", BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON, {1, 1, 1}},
      {"owner-draw", BS_OWNERDRAW, DLGC_BUTTON, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, since a later button could be given the handle of one already
    // destroyed.
    g_notes.clear();
    HWND b = Make(c.style);
    ASSERT_NE(b, 0);
    EXPECT_EQ(UINT(SendMessage(b, WM_GETDLGCODE, 0, 0)), c.dlgcode);
    for (size_t i = 0; i < c.checks.size(); ++i) {
      ClickIt(b);
      EXPECT_EQ(UINT(SendMessage(b, BM_GETCHECK, 0, 0)), c.checks[i]) << "after click " << i + 1;
    }
    EXPECT_EQ(Clicks(b), 3);
    for (const Note& n : g_notes) EXPECT_EQ(n.wp, 10) << "the control id in wParam";
    DestroyWindow(b);
  }
}

// The button is 80 wide, so x = 200 is outside it and (6, 6) is inside. The pointer leaves,
// returns and leaves again with the button held down, and the pushed state has to follow each
// move. The release outside then gives up the capture without a BN_CLICKED.
TEST_F(Buttons, ReleasingOutsideIsNoClickAndPressedStateFollowsTheMouse) {
  HWND b = Make(BS_PUSHBUTTON);
  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(GetCapture(), b);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_FOCUS);
  SendMessage(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
  EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessage(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 6));
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessage(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
  SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
  EXPECT_EQ(GetCapture(), 0);
  EXPECT_EQ(Clicks(b), 0);
  // Space clicks it from the keyboard.
  SendMessage(b, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessage(b, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(Clicks(b), 1);
}

// A value too high for the style is lowered to its largest state: 2 on a check box gives 1, and 5
// on a 3-state box gives 2. Push buttons and group boxes hold no check and stay at 0.
TEST_F(Buttons, CheckMessagesTable) {
  struct Case {
    DWORD style;
    WPARAM set;
    UINT get;
  } cases[] = {
      {BS_CHECKBOX, 1, 1},    {BS_CHECKBOX, 2, 1},   {BS_3STATE, 2, 2},   {BS_AUTO3STATE, 5, 2},
      {BS_RADIOBUTTON, 1, 1}, {BS_PUSHBUTTON, 1, 0}, {BS_GROUPBOX, 1, 0}, {BS_AUTOCHECKBOX, 0, 0},
  };
  for (const Case& c : cases) {
    HWND b = Make(c.style);
    SendMessage(b, BM_SETCHECK, c.set, 0);
    EXPECT_EQ(UINT(SendMessage(b, BM_GETCHECK, 0, 0)), c.get) << "style " << c.style << " set " << c.set;
    // The low two bits of BM_GETSTATE repeat the check state. The mask drops the pushed and focus
    // bits above them.
    EXPECT_EQ(UINT(SendMessage(b, BM_GETSTATE, 0, 0)) & 3u, c.get);
    DestroyWindow(b);
  }
  HWND b = Make(BS_PUSHBUTTON);
  SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  SendMessage(b, BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessage(b, BM_SETSTATE, FALSE, 0);
  EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(Clicks(b), 0) << "BM_SETSTATE is no click";
}

// WS_GROUP on a and c splits the four buttons into the groups a, b and c, d. The groups follow the
// order of creation, so the Make calls must not be reordered.
TEST_F(Buttons, AutoRadioUnchecksOnlyItsGroup) {
  HWND a = Make(BS_AUTORADIOBUTTON | WS_GROUP, 1, 10, 10);
  HWND b = Make(BS_AUTORADIOBUTTON, 2, 10, 40);
  HWND c = Make(BS_AUTORADIOBUTTON | WS_GROUP, 3, 10, 70);
  HWND d = Make(BS_AUTORADIOBUTTON, 4, 10, 100);
  ClickIt(a);
  ClickIt(c);
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1);
  // Clears a, its neighbour in the group, and has to stop at c, where the next group starts.
  ClickIt(b);
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1) << "another group is untouched";
  ClickIt(d);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
}

TEST_F(Buttons, DoubleClickNotifiesOnlyRadioAndOwnerDrawn) {
  struct Case {
    DWORD style;
    bool dbl;
  } cases[] = {{BS_RADIOBUTTON, true}, {BS_OWNERDRAW, true}, {BS_PUSHBUTTON, false}, {BS_AUTOCHECKBOX, false}};
  for (const Case& c : cases) {
    g_notes.clear();
    HWND b = Make(c.style);
    SendMessage(b, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    int dbl = 0;
    // Adds 0 or 1 for each notification, so a double click reported twice would also fail the
    // test.
    for (const Note& n : g_notes) dbl += n.code == BN_DOUBLECLICKED;
    EXPECT_EQ(dbl, c.dbl ? 1 : 0) << "style " << c.style;
    DestroyWindow(b);
  }
}

TEST_F(Buttons, OwnerDrawGetsDrawItemWithActionAndState) {
  HWND b = Make(BS_OWNERDRAW, 33);
  // The first drawing comes from a paint message, so it needs the pump. The focus and mouse steps
  // further down are checked without one, which requires those changes to be drawn at once.
  testkit::Pump();
  ASSERT_FALSE(g_draws.empty());
  EXPECT_EQ(g_draws.back().CtlType, UINT(ODT_BUTTON));
  EXPECT_EQ(g_draws.back().CtlID, 33u);
  EXPECT_EQ(g_draws.back().itemAction, UINT(ODA_DRAWENTIRE));
  EXPECT_EQ(g_draws.back().hwndItem, b);
  RECT rc;
  GetClientRect(b, &rc);
  EXPECT_TRUE(EqualRect(&g_draws.back().rcItem, &rc));

  // Emptied before a step so that back() can only be a drawing made by that step.
  g_draws.clear();
  SetFocus(b);
  ASSERT_FALSE(g_draws.empty());
  EXPECT_EQ(g_draws.back().itemAction, UINT(ODA_FOCUS));
  EXPECT_TRUE(g_draws.back().itemState & ODS_FOCUS);
  g_draws.clear();
  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ASSERT_FALSE(g_draws.empty());
  EXPECT_EQ(g_draws.back().itemAction, UINT(ODA_SELECT));
  EXPECT_TRUE(g_draws.back().itemState & ODS_SELECTED);
  SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // The list was not emptied before the release. Its last entry would still say selected if the
  // release drew nothing, so this also proves that a new drawing was made.
  EXPECT_FALSE(g_draws.back().itemState & ODS_SELECTED);
  g_draws.clear();
  EnableWindow(b, FALSE);
  testkit::Pump();
  ASSERT_FALSE(g_draws.empty());
  EXPECT_TRUE(g_draws.back().itemState & ODS_DISABLED);
}

// The texts are empty so that no letter covers the sampled points. In the 80 by 24 button, (40,
// 12) is the middle of the face, (40, 0) lies on the top frame, and (0, 0) is the corner left in
// the parent's background colour.
TEST_F(Buttons, PushButtonAndBlackRectangleDrawTheirColours) {
  HWND b = Make(BS_PUSHBUTTON, 10, 10, 10, "");
  HWND s = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 120, 10, 30, 20, parent, HMENU(11), inst,
                        nullptr);
  ASSERT_NE(s, 0);
  testkit::Pump();
  POINT o{0, 0};
  ClientToScreen(b, &o);
  EXPECT_EQ(testkit::ScreenPixel(o.x + 40, o.y + 12), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(testkit::ScreenPixel(o.x + 40, o.y), GetSysColor(COLOR_WINDOWFRAME)) << "the frame";
  EXPECT_EQ(testkit::ScreenPixel(o.x, o.y), GetSysColor(COLOR_WINDOW)) << "rounded corner";
  POINT so{0, 0};
  ClientToScreen(s, &so);
  // The middle of the 30 by 20 rectangle.
  EXPECT_EQ(testkit::ScreenPixel(so.x + 15, so.y + 10), GetSysColor(COLOR_WINDOWFRAME));
}

TEST_F(Buttons, CheckBoxDrawsItsCheckInsideTheBox) {
  HWND b = Make(BS_AUTOCHECKBOX, 10, 10, 60, "");
  testkit::Pump();
  POINT o{0, 0};
  ClientToScreen(b, &o);
  RECT rc;
  GetClientRect(b, &rc);
  // The box is 13 pixels high and centred in the control. With a client height of 24 that puts its
  // top (24 - 13) / 2 = 5 rows down.
  int top = o.y + (rc.bottom - 13) / 2;
  // Counts the pixels that differ from the window colour in the 9 by 9 area inside the box,
  // leaving out two pixels on each side for the frame. Each call takes a new picture of the
  // screen, so the caller has to pump first to let a change be painted.
  auto inkInBox = [&] {
    testkit::Image img = testkit::ScreenImage();
    int n = 0;
    for (int y = top + 2; y < top + 11; ++y)
      for (int x = o.x + 2; x < o.x + 11; ++x) n += img.Rgb(x, y) != GetSysColor(COLOR_WINDOW);
    return n;
  };
  EXPECT_EQ(inkInBox(), 0);
  SendMessage(b, BM_SETCHECK, 1, 0);
  testkit::Pump();
  EXPECT_GT(inkInBox(), 8) << "the cross of a checked box";
  // Row 6 is the middle of the 13 rows, on the left edge of the frame.
  EXPECT_EQ(testkit::ScreenPixel(o.x, top + 6), GetSysColor(COLOR_WINDOWFRAME)) << "the box's frame";
  SendMessage(b, BM_SETCHECK, 0, 0);
  testkit::Pump();
  EXPECT_EQ(inkInBox(), 0);
}

TEST_F(Buttons, StaticIsTransparentToTheDialogManagerAndHoldsAnIcon) {
  HWND s = CreateWindow("STATIC", "&Label", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 80, 20, parent, HMENU(5), inst,
                        nullptr);
  EXPECT_EQ(SendMessage(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  char buf[16];
  GetWindowText(s, buf, sizeof buf);
  EXPECT_STREQ(buf, "&Label");
  // Made 5 by 5 on purpose, so that the width check below can pass only if the control takes the
  // icon's size.
  HWND ic = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, 10, 40, 5, 5, parent, HMENU(6), inst, nullptr);
  ASSERT_NE(ic, 0);
  EXPECT_EQ(SendMessage(ic, STM_GETICON, 0, 0), 0);
  HICON hand = LoadIcon(0, IDI_HAND), quest = LoadIcon(0, IDI_QUESTION);
  ASSERT_NE(hand, 0);
  // STM_SETICON returns the icon it replaces: 0 the first time, then the hand.
  EXPECT_EQ(SendMessage(ic, STM_SETICON, hand, 0), 0);
  EXPECT_EQ(SendMessage(ic, STM_SETICON, quest, 0), hand);
  EXPECT_EQ(SendMessage(ic, STM_GETICON, 0, 0), quest);
  RECT rc;
  GetClientRect(ic, &rc);
  EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXICON)) << "an icon static takes the icon's size";
  EXPECT_EQ(SendMessage(s, STM_SETICON, hand, 0), 0) << "a text static has no icon";
}

}  // namespace
