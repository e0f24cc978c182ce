// F1 and F12 in dialogs, and the right-button popup help.
#include <cstring>
#include <string>

#include "platform/core/clock.h"
#include "fixture.h"

// Simulates keys and mouse presses over an edit control in a dialog, then checks the messages the
// dialog receives and the spopup window that shows the help. Input is handled when PumpDialog
// runs, so checks come after it. HelpAnswer holds the dialog's reply to a help request and must be
// set before the press; Log holds the messages received and is cleared where a test counts them.
// The brush tests create popups directly and follow the one brush they share from the first window
// to the last.
extern "C" HBRUSH WINAPI TvdmShadowBrush(void);

namespace tvdmtest {
namespace {

// Presses a second apart, so that none makes a double click.
void ButtonDown(int x, int y, int button) {
  platform::clock::Advance(1000);
  testkit::ButtonDown(x, y, button);
}
using testkit::ButtonUp;

class TvdmPopup : public TvdmTest {
 protected:
  // The pump deals with the messages caused by showing the dialog and moving the focus. The log is
  // cleared only after that, so the tests count from zero.
  void SetUp() override {
    TvdmTest::SetUp();
    dlg = Create(IDD_SMALL);
    ASSERT_NE(dlg, 0);
    ShowWindow(dlg, SW_SHOW);
    edit = GetDlgItem(dlg, IDC_NAME);
    SetFocus(edit);
    PumpDialog(dlg);
    Log().clear();
  }
  // Gives screen coordinates, as the simulated mouse expects: edges at 100 and 180 give 140.
  POINT Centre(HWND h) {
    RECT rc = WindowRect(h);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  // Looks the popup up by class and returns 0 if there is none, so it serves to prove absence as
  // well.
  static HWND Popup() { return FindWindow("spopup", nullptr); }
  // The buffer is larger than the 511 characters a popup takes, so any cut the tests see is the
  // popup's own.
  static std::string Text(HWND h) {
    char sz[1024] = "";
    GetWindowText(h, sz, sizeof(sz));
    return sz;
  }
  HWND dlg = 0, edit = 0;
};

TEST_F(TvdmPopup, F1AndF12ArePostedToTheDialogAndNeverReachTheControl) {
  struct Case {
    UINT vk;
    UINT msg;
  };
  for (const Case& c : {Case{VK_F1, WM_TVDMHELP}, Case{VK_F12, WM_TVDMF12}}) {
    SCOPED_TRACE(c.vk);
    Log().clear();
    testkit::MessageSpy spy;
    spy.Watch(edit);
    testkit::Key(c.vk);
    PumpDialog(dlg);
    EXPECT_EQ(CountSeen(c.msg), 1);
    // Checks the other key's message too, so that F1 is not also reported as F12 or the reverse.
    EXPECT_EQ(CountSeen(c.msg == WM_TVDMHELP ? WM_TVDMF12 : WM_TVDMHELP), 0);
    for (const auto& r : spy.Records())
      EXPECT_FALSE(r.msg == WM_KEYDOWN && r.wParam == c.vk) << "the key was swallowed";
  }
}

TEST_F(TvdmPopup, RightPressShowsTheControlsHelpUntilTheRelease) {
  static const char szPointer[] = "Help given as a pointer.";
  char szString[256];
  LoadString(inst, IDS_NAMEHELP, szString, sizeof(szString));
  struct Case {
    const char* what;
    // One value carries either a string id or a pointer to the text; 0 means there is no help.
    LRESULT answer;
    const char* text;  // nullptr: no popup
  };
  const Case cases[] = {
      {"string id", IDS_NAMEHELP, szString},
      {"far pointer", reinterpret_cast<LRESULT>(szPointer), szPointer},
      {"no help", 0, nullptr},
      {"empty text", reinterpret_cast<LRESULT>(""), nullptr},
      {"string id not in the table", 9999, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log().clear();
    // Set before the press, since the dialog is asked while the messages are pumped.
    HelpAnswer() = c.answer;
    testkit::MessageSpy spy;
    spy.Watch(edit);
    POINT pt = Centre(edit);
    ButtonDown(pt.x, pt.y, 2);
    PumpDialog(dlg);
    // Fatal, because the first log entry is read next.
    ASSERT_EQ(CountSeen(WM_TVDMHELPID), 1);
    EXPECT_EQ(Log()[0].wp, WPARAM(IDC_NAME)) << "asked for the control under the mouse";
    EXPECT_TRUE(spy.Saw(edit, WM_RBUTTONDOWN)) << "the press is passed on";
    HWND popup = Popup();
    if (c.text) {
      ASSERT_NE(popup, 0);
      EXPECT_EQ(Text(popup), c.text);
      EXPECT_TRUE(IsWindowVisible(popup));
      // A disabled window takes no mouse or keyboard input, so the popup cannot draw the release
      // away from the control.
      EXPECT_FALSE(IsWindowEnabled(popup));
      RECT rc = WindowRect(popup);
      // The popup starts two pixels right of and below the mouse: a press at (100, 50) puts it at
      // (102, 52).
      EXPECT_EQ(rc.left, pt.x + 2);
      EXPECT_EQ(rc.top, pt.y + 2);
      // With the capture, the control's thread gets the release even if the mouse has moved off
      // the control.
      EXPECT_EQ(GetCapture(), edit);
    } else {
      EXPECT_EQ(popup, 0);
    }
    // Runs for the cases without a popup too: the release is still swallowed and no capture may be
    // left behind.
    ButtonUp(pt.x, pt.y, 2);
    PumpDialog(dlg);
    EXPECT_EQ(Popup(), 0);
    EXPECT_FALSE(spy.Saw(edit, WM_RBUTTONUP)) << "the release is always swallowed";
    EXPECT_EQ(GetCapture(), 0);
  }
}

TEST_F(TvdmPopup, LongHelpIsBoundedWrappedAndKeptOnTheScreen) {
  // Longer than the buffer: at most 511 characters are taken.
  std::string tooLong(700, 'w');
  // Puts a space at indexes 7, 15, 23 and so on, giving words of seven letters that can wrap.
  for (size_t i = 7; i < tooLong.size(); i += 8) tooLong[i] = ' ';
  char szLong[256];
  LoadString(inst, IDS_LONGHELP, szLong, sizeof(szLong));
  int lineHeight = 0;
  {
    HelpAnswer() = reinterpret_cast<LRESULT>("Short");
    POINT pt = Centre(edit);
    ButtonDown(pt.x, pt.y, 2);
    PumpDialog(dlg);
    ASSERT_NE(Popup(), 0);
    RECT rc = WindowRect(Popup());
    // The height of a one-line popup less the 24 pixels around its text is the height of one line:
    // 40 would give 16.
    lineHeight = rc.bottom - rc.top - 24;
    ButtonUp(pt.x, pt.y, 2);
    PumpDialog(dlg);
  }
  // With a height of zero or less, the two-line check further down would prove nothing.
  ASSERT_GT(lineHeight, 0);

  HelpAnswer() = reinterpret_cast<LRESULT>(tooLong.c_str());
  POINT pt = Centre(edit);
  ButtonDown(pt.x, pt.y, 2);
  PumpDialog(dlg);
  ASSERT_NE(Popup(), 0);
  EXPECT_EQ(Text(Popup()), tooLong.substr(0, 511));
  ButtonUp(pt.x, pt.y, 2);
  PumpDialog(dlg);

  HelpAnswer() = reinterpret_cast<LRESULT>(szLong);
  ButtonDown(pt.x, pt.y, 2);
  PumpDialog(dlg);
  ASSERT_NE(Popup(), 0);
  RECT rc = WindowRect(Popup());
  // 160 pixels of text at most, and 28 more for what surrounds it.
  EXPECT_LE(rc.right - rc.left, 160 + 28) << "wraps at 160 pixels";
  EXPECT_GE(rc.bottom - rc.top - 24, 2 * lineHeight) << "on more than one line";
  ButtonUp(pt.x, pt.y, 2);
  PumpDialog(dlg);

  // Near the bottom-right corner the popup ends at the screen edges.
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  RECT rcDlg = WindowRect(dlg), rcE = WindowRect(edit);
  // Moves the dialog so that the edit control ends 4 pixels short of the screen's corner. With cx
  // 640 and the control's right edge at 300 the shift is 336, which puts that edge at 636.
  SetWindowPos(dlg, 0, rcDlg.left + (cx - 4 - rcE.right), rcDlg.top + (cy - 4 - rcE.bottom), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  PumpDialog(dlg);
  RECT rcEdit = WindowRect(edit);
  ASSERT_LT(rcEdit.right, cx);
  ASSERT_LT(rcEdit.bottom, cy);
  HelpAnswer() = reinterpret_cast<LRESULT>(szLong);
  // Two pixels inside the control, so the press still hits it, while a popup at the usual offset
  // would run off the screen.
  pt = {rcEdit.right - 2, rcEdit.bottom - 2};
  ButtonDown(pt.x, pt.y, 2);
  PumpDialog(dlg);
  ASSERT_NE(Popup(), 0);
  rc = WindowRect(Popup());
  EXPECT_EQ(rc.right, cx);
  EXPECT_EQ(rc.bottom, cy);
  // The popup is moved back rather than cut, so it now begins left of the mouse.
  EXPECT_LT(rc.left, pt.x);
  ButtonUp(pt.x, pt.y, 2);
  PumpDialog(dlg);
}

TEST_F(TvdmPopup, LeftButtonHeldShowsNothingAndLeftPressClosesAPopup) {
  HelpAnswer() = reinterpret_cast<LRESULT>("Some help");
  POINT pt = Centre(edit);
  // With the left button already down, a right press must not even ask the dialog for help.
  ButtonDown(pt.x, pt.y, 1);
  ButtonDown(pt.x, pt.y, 2);
  PumpDialog(dlg);
  EXPECT_EQ(Popup(), 0);
  EXPECT_EQ(CountSeen(WM_TVDMHELPID), 0);
  ButtonUp(pt.x, pt.y, 2);
  ButtonUp(pt.x, pt.y, 1);
  PumpDialog(dlg);

  ButtonDown(pt.x, pt.y, 2);
  PumpDialog(dlg);
  HWND popup = Popup();
  ASSERT_NE(popup, 0);
  // The left press alone must close the popup, as the right button is still held here.
  ButtonDown(pt.x, pt.y, 1);
  PumpDialog(dlg);
  EXPECT_FALSE(IsWindow(popup));
  // Both buttons are released so that no held state outlasts the test.
  ButtonUp(pt.x, pt.y, 1);
  ButtonUp(pt.x, pt.y, 2);
  PumpDialog(dlg);
}

TEST_F(TvdmPopup, APressWhoseReleaseWasLostClosesTheOldPopupFirst) {
  HelpAnswer() = reinterpret_cast<LRESULT>("First");
  POINT pt = Centre(edit);
  ButtonDown(pt.x, pt.y, 2);
  PumpDialog(dlg);
  HWND first = Popup();
  ASSERT_NE(first, 0);
  // The release never comes; the next press starts again.
  HelpAnswer() = reinterpret_cast<LRESULT>("Second");
  // Given straight to the message filter, as a dialog's modal loop does before it dispatches a
  // message. This allows a second press without a release in between.
  MSG m{};
  m.hwnd = edit;
  m.message = WM_RBUTTONDOWN;
  m.lParam = MAKELONG(3, 3);
  CallMsgFilter(&m, MSGF_DIALOGBOX);
  EXPECT_FALSE(IsWindow(first));
  HWND second = Popup();
  ASSERT_NE(second, 0);
  EXPECT_EQ(Text(second), "Second");
  m.message = WM_RBUTTONUP;
  // TRUE means the filter has taken the message and it must not be dispatched.
  EXPECT_TRUE(CallMsgFilter(&m, MSGF_DIALOGBOX));
  EXPECT_FALSE(IsWindow(second));
}

TEST_F(TvdmPopup, TwoPopupsShareOneShadowBrushDeletedWithTheLast) {
  // There is no brush until the first popup exists.
  EXPECT_EQ(TvdmShadowBrush(), 0);
  HWND a = CreateWindow("spopup", "", WS_POPUP, 0, 0, 50, 40, 0, 0, inst, nullptr);
  ASSERT_NE(a, 0);
  HBRUSH hbr = TvdmShadowBrush();
  EXPECT_NE(hbr, 0);
  HWND b = CreateWindow("spopup", "", WS_POPUP, 60, 0, 50, 40, 0, 0, inst, nullptr);
  ASSERT_NE(b, 0);
  EXPECT_EQ(TvdmShadowBrush(), hbr);
  DestroyWindow(a);
  // The brush must survive the first window's end, since the second still uses it.
  EXPECT_EQ(TvdmShadowBrush(), hbr);
  EXPECT_TRUE(IsGDIObject(hbr));
  DestroyWindow(b);
  EXPECT_EQ(TvdmShadowBrush(), 0);
  // Checks the handle itself: the brush is really deleted, not just forgotten.
  EXPECT_FALSE(IsGDIObject(hbr));
  // The client area leaves one pixel at the top left and the shadow at the bottom right.
  HWND c = CreateWindow("spopup", "", WS_POPUP, 0, 0, 50, 40, 0, 0, inst, nullptr);
  RECT rcClient{};
  GetClientRect(c, &rcClient);
  EXPECT_EQ(rcClient.right, 50 - 10);
  EXPECT_EQ(rcClient.bottom, 40 - 10);
  DestroyWindow(c);
}

TEST_F(TvdmPopup, PopupIsPaintedInTheSetColours) {
  struct Case {
    COLORREF back, text;
  };
  for (const Case& c : {Case{0x0000FFFF, 0}, Case{RGB(255, 255, 255), RGB(0, 0, 128)}}) {
    // The call returns the text colour just set. It comes before the press so that the new popup
    // is painted with it.
    EXPECT_EQ(TVDMSETPOPUPHELPCOLOURS(c.back, c.text), c.text);
    HelpAnswer() = reinterpret_cast<LRESULT>("Colour");
    POINT pt = Centre(edit);
    ButtonDown(pt.x, pt.y, 2);
    PumpDialog(dlg);
    HWND popup = Popup();
    ASSERT_NE(popup, 0);
    HDC hdc = GetDC(popup);
    // Compared with the nearest colour, as the display may not have the exact one. A COLORREF
    // holds red in its lowest byte, so 0x0000FFFF is yellow.
    EXPECT_EQ(GetPixel(hdc, 2, 2), GetNearestColor(hdc, c.back)) << "the client area is filled";
    ReleaseDC(popup, hdc);
    ButtonUp(pt.x, pt.y, 2);
    PumpDialog(dlg);
  }
}

}  // namespace
}  // namespace tvdmtest
