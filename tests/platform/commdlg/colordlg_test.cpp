// ChooseColor: picking a basic colour, mixing one and keeping it as a custom
// colour, and the hook's say before the dialog closes.
#include <cstring>

#include "commdlg_fixture.h"

namespace {

// Runs ChooseColor against scripted input. Each test queues its presses and looks on a ModalScript
// first, because the call does not return until the dialog closes, and afterwards reads the
// outcome from cc and custom. SetUp builds on the common session and resets cc, with sixteen white
// custom colours so that a slot the dialog fills stands out.
class ColorDlgTest : public cdtest::CommDlgTest {
 protected:
  void SetUp() override {
    CommDlgTest::SetUp();
    cc = CHOOSECOLOR{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner_;
    cc.lpCustColors = custom;
    for (COLORREF& c : custom) c = RGB(255, 255, 255);
  }
  CHOOSECOLOR cc{};
  COLORREF custom[16];
};

TEST_F(ColorDlgTest, ABasicColourIsPickedAndTheFieldsFollow) {
  testkit::ModalScript script;
  UINT red = 0;
  testkit::Press(script, COLOR_BASIC1 + 8);  // the second row starts with pure red
  testkit::Look(script, [&](HWND dlg) { red = GetDlgItemInt(dlg, COLOR_RED, nullptr, FALSE); });
  testkit::Press(script, IDOK);
  cc.Flags = CC_FULLOPEN;
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
  EXPECT_EQ(red, 255u);
}

TEST_F(ColorDlgTest, AMixedColourBecomesACustomColour) {
  testkit::ModalScript script;
  testkit::Press(script, COLOR_MIX);
  testkit::Look(script, [&](HWND dlg) {
    SetDlgItemText(dlg, COLOR_RED, "10");
    SetDlgItemText(dlg, COLOR_GREEN, "20");
    // 300 does not fit in a colour byte. The expected result is 255, a clamp; cutting it to a byte
    // would give 300 - 256 = 44.
    SetDlgItemText(dlg, COLOR_BLUE, "300");
  });
  testkit::Press(script, COLOR_ADD);
  testkit::Press(script, IDOK);
  cc.Flags = CC_RGBINIT;
  cc.rgbResult = RGB(1, 2, 3);
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(10, 20, 255)) << "a field past 255 is 255";
  EXPECT_EQ(custom[0], RGB(10, 20, 255));
  // The mix goes into the first slot and its neighbour must stay white.
  EXPECT_EQ(custom[1], RGB(255, 255, 255));
}

UINT g_colorOk = 0;
int g_vetoes = 0;
// Refuses the choice as many times as g_vetoes says, then lets it through. The count has to run
// out, or no OK could ever close the dialog.
UINT CALLBACK Hook(HWND, UINT m, WPARAM, LPARAM) {
  if (m == g_colorOk && g_vetoes > 0) {
    --g_vetoes;
    return 1;
  }
  return 0;
}

TEST_F(ColorDlgTest, TheHookMayKeepTheDialogOpenAndCancelChangesNothing) {
  // The number of a registered message is known only at run time, so it must be fetched before
  // ChooseColor runs for the hook to recognise it.
  g_colorOk = RegisterWindowMessage(COLOROKSTRING);
  g_vetoes = 1;
  testkit::ModalScript script;
  // This OK is vetoed, so the dialog is still up for the next two steps. The white result shows
  // that the later pick, not the first one, was returned.
  testkit::Press(script, IDOK);
  testkit::Press(script, COLOR_BASIC1 + 47);
  testkit::Press(script, IDOK);
  cc.Flags = CC_ENABLEHOOK | CC_PREVENTFULLOPEN;
  cc.lpfnHook = Hook;
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(g_vetoes, 0);
  EXPECT_EQ(cc.rgbResult, RGB(255, 255, 255));

  // A colour is picked before Cancel so that there is a change to discard; rgbResult must still
  // hold the 9, 9, 9 put in.
  testkit::Press(script, COLOR_BASIC1);
  testkit::Press(script, IDCANCEL);
  cc.Flags = CC_RGBINIT;
  cc.rgbResult = RGB(9, 9, 9);
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(9, 9, 9));
  cc.lStructSize = 3;
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

TEST_F(ColorDlgTest, TheColorDialogIsDrawn) {
  testkit::ModalScript script;
  std::string shot;
  testkit::Look(script, [&](HWND) {
    testkit::Pump();
    shot = testkit::SaveScreenSnapshot("commdlg_color");
  });
  testkit::Press(script, IDCANCEL);
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;
  cc.rgbResult = RGB(0, 128, 128);
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_FALSE(shot.empty());
}

}  // namespace
