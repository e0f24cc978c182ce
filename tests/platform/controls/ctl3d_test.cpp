// The CTL3D stand-in: its version and failing registration from the settings,
// the grey colours, and subclassing.
#include <cstdlib>

#include "controls_fixture.h"
#include "platform/core/config.h"
#include "platform/testkit/screen_kit.h"

using namespace ctltest;

namespace {

class Ctl3dTest : public ControlTest {
 protected:
  void TearDown() override {
    while (Ctl3dUnregister(HINSTANCE(1))) {
    }
    unsetenv("TIVOR_CTL3D_VERSION");
    unsetenv("TIVOR_CTL3D_FAIL_REGISTER");
    platform::config::Reload();
    ControlTest::TearDown();
  }
};

TEST_F(Ctl3dTest, VersionAndRegistrationFollowTheSettings) {
  EXPECT_GE(Ctl3dGetVer(), 0x0200);
  struct Case {
    const char* value;
    WORD want;
  };
  for (Case c : {Case{"0x0120", 0x0120}, Case{"0x0231", 0x0231}, Case{"nonsense", Ctl3dGetVer()}}) {
    setenv("TIVOR_CTL3D_VERSION", c.value, 1);
    platform::config::Reload();
    EXPECT_EQ(Ctl3dGetVer(), c.want) << c.value;
  }
  setenv("TIVOR_CTL3D_FAIL_REGISTER", "1", 1);
  platform::config::Reload();
  EXPECT_FALSE(Ctl3dRegister(HINSTANCE(1)));
  EXPECT_FALSE(Ctl3dEnabled());
  EXPECT_FALSE(Ctl3dAutoSubclass(HINSTANCE(1)));
  EXPECT_FALSE(Ctl3dUnregister(HINSTANCE(1)));
  unsetenv("TIVOR_CTL3D_FAIL_REGISTER");
  platform::config::Reload();
  EXPECT_TRUE(Ctl3dRegister(HINSTANCE(1)));
  EXPECT_TRUE(Ctl3dEnabled());
  EXPECT_TRUE(Ctl3dColorChange());
  EXPECT_TRUE(Ctl3dUnregister(HINSTANCE(1)));
  EXPECT_FALSE(Ctl3dEnabled());
  EXPECT_FALSE(Ctl3dColorChange());
}

TEST_F(Ctl3dTest, DialogsTurnGreyAndEditsKeepTheWindowColour) {
  HDC dc = GetDC(top_);
  // Unregistered: window colours for all.
  EXPECT_EQ(Ctl3dCtlColorEx(WM_CTLCOLOR, WPARAM(dc), MAKELONG(top_, CTLCOLOR_DLG)), GetSysColorBrush(COLOR_WINDOW));
  ASSERT_TRUE(Ctl3dRegister(HINSTANCE(1)));
  struct Case {
    int type;
    int colour;
  };
  for (Case c :
       {Case{CTLCOLOR_DLG, COLOR_BTNFACE}, Case{CTLCOLOR_STATIC, COLOR_BTNFACE}, Case{CTLCOLOR_BTN, COLOR_BTNFACE},
        Case{CTLCOLOR_EDIT, COLOR_WINDOW}, Case{CTLCOLOR_LISTBOX, COLOR_WINDOW}}) {
    EXPECT_EQ(Ctl3dCtlColorEx(WM_CTLCOLOR, WPARAM(dc), MAKELONG(top_, c.type)), GetSysColorBrush(c.colour)) << c.type;
    EXPECT_EQ(GetBkColor(dc), GetSysColor(c.colour)) << c.type;
  }
  ReleaseDC(top_, dc);

  // A subclassed window answers its children's WM_CTLCOLOR grey.
  HWND edit = Make("EDIT", WS_BORDER, 80, 10, 10, 100, 24);
  EXPECT_TRUE(Ctl3dSubclassDlgEx(top_, CTL3D_ALL));
  EXPECT_TRUE(Ctl3dSubclassCtl(edit));
  HDC edc = GetDC(edit);
  EXPECT_EQ(HBRUSH(SendMessage(top_, WM_CTLCOLOR, WPARAM(edc), MAKELONG(edit, CTLCOLOR_STATIC))),
            GetSysColorBrush(COLOR_BTNFACE));
  ReleaseDC(edit, edc);
  // The sunken edge: the top-left border pixel is the shadow colour.
  RedrawWindow(edit, nullptr, 0, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  RECT wr;
  GetWindowRect(edit, &wr);
  EXPECT_EQ(testkit::ScreenPixel(wr.left + 3, wr.top), GetSysColor(COLOR_BTNSHADOW));
  // Bad handles fail.
  EXPECT_FALSE(Ctl3dSubclassCtl(HWND(0x7FF0)));
  EXPECT_FALSE(Ctl3dSubclassDlgEx(HWND(0x7FF0), CTL3D_ALL));
}

TEST_F(Ctl3dTest, AutoSubclassGreysDialogsMadeAfterIt) {
  DialogRegisterClasses();
  HWND before = CreateWindow(WC_DIALOG, "", WS_POPUP, 0, 0, 100, 100, top_, 0, 0, nullptr);
  ASSERT_TRUE(Ctl3dRegister(HINSTANCE(1)));
  ASSERT_TRUE(Ctl3dAutoSubclass(HINSTANCE(1)));
  HWND after = CreateWindow(WC_DIALOG, "", WS_POPUP, 0, 0, 100, 100, top_, 0, 0, nullptr);
  ASSERT_TRUE(before && after);
  HDC dc = GetDC(after);
  EXPECT_EQ(HBRUSH(SendMessage(after, WM_CTLCOLOR, WPARAM(dc), MAKELONG(after, CTLCOLOR_DLG))),
            GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_NE(HBRUSH(SendMessage(before, WM_CTLCOLOR, WPARAM(dc), MAKELONG(before, CTLCOLOR_DLG))),
            GetSysColorBrush(COLOR_BTNFACE));
  ReleaseDC(after, dc);
  // Once unregistered, new dialogs keep the plain look.
  EXPECT_TRUE(Ctl3dUnregister(HINSTANCE(1)));
  HWND later = CreateWindow(WC_DIALOG, "", WS_POPUP, 0, 0, 100, 100, top_, 0, 0, nullptr);
  dc = GetDC(later);
  EXPECT_NE(HBRUSH(SendMessage(later, WM_CTLCOLOR, WPARAM(dc), MAKELONG(later, CTLCOLOR_DLG))),
            GetSysColorBrush(COLOR_BTNFACE));
  ReleaseDC(later, dc);
}

}  // namespace
