// The CTL3D stand-in: its version and failing registration from the settings,
// the grey colours, and subclassing.
#include <cstdlib>

#include "controls_fixture.h"
#include "platform/core/config.h"
#include "platform/testkit/screen_kit.h"

using namespace ctltest;

namespace {

// Checks the CTL3D functions from registration to the pixels they lead to. The registration and
// the TIVOR_ settings outlive a test object, so TearDown unwinds both. Most tests first look at a
// plain control, then register, subclass top_ and the control, repaint at once and compare screen
// points with system colours. A changed environment variable is followed by a config reload before
// its effect is checked.
class Ctl3dTest : public ControlTest {
 protected:
  void TearDown() override {
    // Runs until nothing is left to unregister, so it also clears up after a test that an ASSERT
    // ended early.
    while (Ctl3dUnregister(HINSTANCE(1))) {
    }
    unsetenv("TIVOR_CTL3D_VERSION");
    unsetenv("TIVOR_CTL3D_FAIL_REGISTER");
    // Reloaded after the variables are gone, so the next test starts from the defaults.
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
  // The list is built before the first setenv, so the last case holds the default version: a value
  // that cannot be read as a number falls back to it.
  for (Case c : {Case{"0x0120", 0x0120}, Case{"0x0231", 0x0231}, Case{"nonsense", Ctl3dGetVer()}}) {
    setenv("TIVOR_CTL3D_VERSION", c.value, 1);
    platform::config::Reload();
    EXPECT_EQ(Ctl3dGetVer(), c.want) << c.value;
  }
  setenv("TIVOR_CTL3D_FAIL_REGISTER", "1", 1);
  platform::config::Reload();
  // With registration made to fail, the calls that depend on it fail as well, and there is nothing
  // to unregister.
  EXPECT_FALSE(Ctl3dRegister(HINSTANCE(1)));
  EXPECT_FALSE(Ctl3dEnabled());
  EXPECT_FALSE(Ctl3dAutoSubclass(HINSTANCE(1)));
  EXPECT_FALSE(Ctl3dUnregister(HINSTANCE(1)));
  unsetenv("TIVOR_CTL3D_FAIL_REGISTER");
  platform::config::Reload();
  // The failure is not remembered: once the setting is gone, registering works in the same
  // process.
  EXPECT_TRUE(Ctl3dRegister(HINSTANCE(1)));
  EXPECT_TRUE(Ctl3dEnabled());
  EXPECT_TRUE(Ctl3dColorChange());
  // One registration is undone by one call, and the colour change is refused from then on.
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
  // Dialogs, static texts and buttons take the button face; edits and list boxes keep the window
  // colour.
  for (Case c :
       {Case{CTLCOLOR_DLG, COLOR_BTNFACE}, Case{CTLCOLOR_STATIC, COLOR_BTNFACE}, Case{CTLCOLOR_BTN, COLOR_BTNFACE},
        Case{CTLCOLOR_EDIT, COLOR_WINDOW}, Case{CTLCOLOR_LISTBOX, COLOR_WINDOW}}) {
    // The window handle goes in the low word and the control type in the high word.
    // GetSysColorBrush hands out a shared brush for each colour, so comparing handles is enough.
    EXPECT_EQ(Ctl3dCtlColorEx(WM_CTLCOLOR, WPARAM(dc), MAKELONG(top_, c.type)), GetSysColorBrush(c.colour)) << c.type;
    // The background colour must match the brush, or text would stand on patches of another
    // colour.
    EXPECT_EQ(GetBkColor(dc), GetSysColor(c.colour)) << c.type;
  }
  ReleaseDC(top_, dc);

  // A subclassed window answers its children's WM_CTLCOLOR grey.
  HWND edit = Make("EDIT", WS_BORDER, 80, 10, 10, 100, 24);
  EXPECT_TRUE(Ctl3dSubclassDlgEx(top_, CTL3D_ALL));
  EXPECT_TRUE(Ctl3dSubclassCtl(edit));
  HDC edc = GetDC(edit);
  // The handle is that of an edit, but the type says static, and the type decides the brush.
  EXPECT_EQ(HBRUSH(SendMessage(top_, WM_CTLCOLOR, WPARAM(edc), MAKELONG(edit, CTLCOLOR_STATIC))),
            GetSysColorBrush(COLOR_BTNFACE));
  ReleaseDC(edit, edc);
  // The sunken edge is two pixels deep: shadow over black above and left, highlight over
  // the face below and right; the outer ring lies on the dialog just outside the control.
  RedrawWindow(top_, nullptr, 0, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT wr;
  // The right and bottom of the rectangle are exclusive: wr.right - 1 is the control's last
  // column, while wr.right and wr.left - 1 already lie on the dialog.
  GetWindowRect(edit, &wr);
  struct Px {
    int x, y, colour;
  };
  // Kept as a lambda so that the same points are checked after both repaints. They lie 3 pixels
  // along each side, clear of the corners where two colours meet.
  auto checkEdge = [&](const char* when) {
    for (Px p : {Px{wr.left + 3, wr.top - 1, COLOR_BTNSHADOW}, Px{wr.left - 1, wr.top + 3, COLOR_BTNSHADOW},
                 Px{wr.left + 3, wr.top, COLOR_WINDOWFRAME}, Px{wr.left, wr.top + 3, COLOR_WINDOWFRAME},
                 Px{wr.left + 3, wr.bottom, COLOR_BTNHIGHLIGHT}, Px{wr.right, wr.top + 3, COLOR_BTNHIGHLIGHT},
                 Px{wr.left + 3, wr.bottom - 1, COLOR_BTNFACE}, Px{wr.right - 1, wr.top + 3, COLOR_BTNFACE},
                 Px{wr.left + 3, wr.top + 3, COLOR_WINDOW}})
      EXPECT_EQ(testkit::ScreenPixel(p.x, p.y), GetSysColor(p.colour)) << when << " at " << p.x << "," << p.y;
  };
  checkEdge("first paint");
  // The dialog's own repaint keeps the outer ring.
  RedrawWindow(top_, nullptr, 0, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
  // That repaint left out RDW_ALLCHILDREN, so the edit was not asked to draw. WS_CLIPCHILDREN
  // protects only the edit's own area; the outer ring lies on the dialog and would be lost if the
  // erase were all that happened.
  checkEdge("after the dialog repainted");
  // A control without a border gets no edge.
  HWND bare = Make("EDIT", 0, 81, 10, 60, 100, 24);
  // Subclassing succeeds even without a border; only the edge is left out.
  ASSERT_TRUE(Ctl3dSubclassCtl(bare));
  RedrawWindow(top_, nullptr, 0, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT br;
  GetWindowRect(bare, &br);
  // This is where a bordered control has its shadow.
  EXPECT_EQ(testkit::ScreenPixel(br.left + 3, br.top - 1), GetSysColor(COLOR_BTNFACE));
  // Bad handles fail.
  EXPECT_FALSE(Ctl3dSubclassCtl(HWND(0x7FF0)));
  EXPECT_FALSE(Ctl3dSubclassDlgEx(HWND(0x7FF0), CTL3D_ALL));
}

TEST_F(Ctl3dTest, GroupBoxesAreEtchedOnlyUnderTheThreeDLook) {
  HWND plain = Make("BUTTON", BS_GROUPBOX, 90, 10, 10, 120, 60, "Plain");
  // Painted and read before registering, since the plain frame has to be seen without the 3-D
  // look.
  RedrawWindow(plain, nullptr, 0, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
  RECT pr;
  GetWindowRect(plain, &pr);
  int mid = (pr.top + pr.bottom) / 2;
  EXPECT_EQ(testkit::ScreenPixel(pr.left, mid), GetSysColor(COLOR_WINDOWFRAME));

  ASSERT_TRUE(Ctl3dRegister(HINSTANCE(1)));
  ASSERT_TRUE(Ctl3dSubclassDlgEx(top_, CTL3D_ALL));
  HWND group = Make("BUTTON", BS_GROUPBOX, 91, 10, 80, 120, 60, "Etched");
  ASSERT_TRUE(Ctl3dSubclassCtl(group));
  RedrawWindow(group, nullptr, 0, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
  RECT r;
  GetWindowRect(group, &r);
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  struct Px {
    int x, y, colour;
  };
  // The etched line is a shadow pixel with a highlight pixel to its right or below it. On the
  // right side that gives r.right - 2 and r.right - 1.
  for (Px p :
       {Px{r.left, y, COLOR_BTNSHADOW}, Px{r.left + 1, y, COLOR_BTNHIGHLIGHT}, Px{r.right - 2, y, COLOR_BTNSHADOW},
        Px{r.right - 1, y, COLOR_BTNHIGHLIGHT}, Px{x, r.bottom - 2, COLOR_BTNSHADOW},
        Px{x, r.bottom - 1, COLOR_BTNHIGHLIGHT}, Px{r.left + 3, y, COLOR_BTNFACE}})
    EXPECT_EQ(testkit::ScreenPixel(p.x, p.y), GetSysColor(p.colour)) << p.x << "," << p.y;
}

// A two-pixel grey rectangle is the etched line under a heading; without the 3-D
// look it keeps the desktop colour, as grey rectangles always had.
TEST_F(Ctl3dTest, GreyRectanglesAreSunkenUnderTheThreeDLook) {
  HWND plain = Make("STATIC", SS_GRAYRECT, 92, 10, 10, 120, 2, "");
  RedrawWindow(plain, nullptr, 0, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
  RECT pr;
  GetWindowRect(plain, &pr);
  EXPECT_EQ(testkit::ScreenPixel(pr.left + 5, pr.top), GetSysColor(COLOR_BACKGROUND));

  ASSERT_TRUE(Ctl3dRegister(HINSTANCE(1)));
  ASSERT_TRUE(Ctl3dSubclassDlgEx(top_, CTL3D_ALL));
  HWND line = Make("STATIC", SS_GRAYRECT, 93, 10, 30, 120, 2, "");
  HWND box = Make("STATIC", SS_GRAYFRAME, 94, 10, 40, 120, 40, "");
  // The counterpart to the grey shapes: a black rectangle is subclassed as well but keeps its
  // colour.
  HWND black = Make("STATIC", SS_BLACKRECT, 95, 10, 90, 120, 2, "");
  for (HWND w : {line, box, black}) {
    ASSERT_TRUE(Ctl3dSubclassCtl(w));
    RedrawWindow(w, nullptr, 0, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
  }
  RECT l, b, k;
  GetWindowRect(line, &l);
  GetWindowRect(box, &b);
  GetWindowRect(black, &k);
  struct Px {
    int x, y, colour;
  };
  int y = (b.top + b.bottom) / 2;
  // In the line of height 2 the upper row is shadow and the lower row highlight. The frame has the
  // same pair on its left side, shadow at the top and highlight in its last row.
  for (Px p :
       {Px{l.left + 5, l.top, COLOR_BTNSHADOW}, Px{l.left + 5, l.top + 1, COLOR_BTNHIGHLIGHT},
        Px{b.left, y, COLOR_BTNSHADOW}, Px{b.left + 1, y, COLOR_BTNHIGHLIGHT}, Px{b.left + 5, b.top, COLOR_BTNSHADOW},
        Px{b.left + 5, b.bottom - 1, COLOR_BTNHIGHLIGHT}, Px{k.left + 5, k.top + 1, COLOR_WINDOWFRAME}})
    EXPECT_EQ(testkit::ScreenPixel(p.x, p.y), GetSysColor(p.colour)) << p.x << "," << p.y;
}

TEST_F(Ctl3dTest, AutoSubclassGreysDialogsMadeAfterIt) {
  // SetUp registers the control classes only.
  DialogRegisterClasses();
  // Made before automatic subclassing starts; it must stay plain even after the library is active.
  HWND before = CreateWindow(WC_DIALOG, "", WS_POPUP, 0, 0, 100, 100, top_, 0, 0, nullptr);
  ASSERT_TRUE(Ctl3dRegister(HINSTANCE(1)));
  ASSERT_TRUE(Ctl3dAutoSubclass(HINSTANCE(1)));
  HWND after = CreateWindow(WC_DIALOG, "", WS_POPUP, 0, 0, 100, 100, top_, 0, 0, nullptr);
  ASSERT_TRUE(before && after);
  HDC dc = GetDC(after);
  EXPECT_EQ(HBRUSH(SendMessage(after, WM_CTLCOLOR, WPARAM(dc), MAKELONG(after, CTLCOLOR_DLG))),
            GetSysColorBrush(COLOR_BTNFACE));
  // The DC belongs to the other dialog; only the brush in the answer is looked at.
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
