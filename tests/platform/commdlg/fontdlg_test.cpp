// ChooseFont: the LOGFONT given shows as the choice, what is picked comes back
// at the device's resolution, sizes outside the limits are refused.
#include <cstring>

#include "commdlg_fixture.h"

namespace {

// Runs ChooseFont with scripted input and checks the LOGFONT and CHOOSEFONT it fills. SetUp links
// cf to a zeroed lf, so a test that sets no font starts from an empty one. Look steps read and
// change the controls while the dialog is open, and the results are checked once the call returns.
// Expected heights are worked out from the device's dots per inch.
class FontDlgTest : public cdtest::CommDlgTest {
 protected:
  void SetUp() override {
    CommDlgTest::SetUp();
    cf = CHOOSEFONT{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner_;
    cf.lpLogFont = &lf;
    std::memset(&lf, 0, sizeof lf);
  }
  static std::string Text(HWND dlg, int id) {
    char buf[128];
    GetDlgItemText(dlg, id, buf, sizeof buf);
    return buf;
  }
  CHOOSEFONT cf{};
  LOGFONT lf{};
};

TEST_F(FontDlgTest, TheGivenFontIsShownAndThePickComesBack) {
  HDC screen = GetDC(0);
  int lp = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(0, screen);
  // Turns 12 points into device units; at 96 dots per inch that is 12 * 96 / 72 = 16. The minus
  // sign asks for a character height rather than a cell height.
  lf.lfHeight = int16_t(-MulDiv(12, lp, 72));
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Times New Roman");
  testkit::ModalScript script;
  std::string face, style, size;
  bool listed = false;
  testkit::Look(script, [&](HWND dlg) {
    face = Text(dlg, edt1);
    style = Text(dlg, edt2);
    size = Text(dlg, edt3);
    listed = SendDlgItemMessage(dlg, lst1, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Courier New")) >= 0;
    // The person picks Courier New, italic, 14 points, underlined.
    int at = int(SendDlgItemMessage(dlg, lst1, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Courier New")));
    SendDlgItemMessage(dlg, lst1, LB_SETCURSEL, WPARAM(at), 0);
    // LB_SETCURSEL sends no notification of its own, so the selection message a click would cause
    // is sent by hand. The dialog would otherwise not learn of the new choice.
    SendMessage(dlg, WM_COMMAND, lst1, MAKELPARAM(GetDlgItem(dlg, lst1), LBN_SELCHANGE));
    SendDlgItemMessage(dlg, lst2, LB_SETCURSEL, 1, 0);
    SendMessage(dlg, WM_COMMAND, lst2, MAKELPARAM(GetDlgItem(dlg, lst2), LBN_SELCHANGE));
    SetDlgItemText(dlg, edt3, "14");
    CheckDlgButton(dlg, chx2, 1);
  });
  testkit::Press(script, IDOK);
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  ASSERT_TRUE(ChooseFont(&cf)) << CommDlgExtendedError();
  EXPECT_EQ(face, "Times New Roman");
  EXPECT_EQ(style, "Bold");
  EXPECT_EQ(size, "12");
  EXPECT_TRUE(listed);
  EXPECT_STREQ(lf.lfFaceName, "Courier New");
  EXPECT_EQ(lf.lfHeight, -MulDiv(14, lp, 72));
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  // iPointSize is in tenths of a point, so 14 points read 140.
  EXPECT_EQ(cf.iPointSize, 140);
  EXPECT_EQ(cf.nFontType & (ITALIC_FONTTYPE | SCREEN_FONTTYPE), UINT(ITALIC_FONTTYPE | SCREEN_FONTTYPE));
}

TEST_F(FontDlgTest, PrinterFontsAreMeasuredAtThePrintersResolution) {
  File("WINDOWS/WIN.INI", "[windows]\r\ndevice=PDF Printer,PDF,FILE:\r\n[devices]\r\nPDF Printer=PDF,FILE:\r\n");
  // The same folder also serves as C:, where WIN.INI names the printer. The reload and reset must
  // come before CreateDC for the new drive to be seen.
  setenv("TIVOR_DRIVE_C", dir_.c_str(), 1);
  platform::config::Reload();
  platform::dos::ResetForTests();
  cf.hDC = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
  ASSERT_NE(cf.hDC, 0);
  testkit::ModalScript script;
  testkit::Look(script, [&](HWND dlg) {
    SetDlgItemText(dlg, edt1, "Arial");
    SetDlgItemText(dlg, edt3, "12");
  });
  testkit::Press(script, IDOK);
  cf.Flags = CF_PRINTERFONTS;
  ASSERT_TRUE(ChooseFont(&cf)) << CommDlgExtendedError();
  // 12 * 300 / 72 = 50, negative as a character height.
  EXPECT_EQ(lf.lfHeight, -50) << "12 points at 300 dots per inch";
  EXPECT_TRUE(cf.nFontType & PRINTER_FONTTYPE);
  DeleteDC(cf.hDC);
  unsetenv("TIVOR_DRIVE_C");
}

TEST_F(FontDlgTest, SizesOutsideTheLimitsAreRefused) {
  testkit::ModalScript script;
  // 14 is above the maximum of 12, so a message box appears and the dialog stays open. The 10
  // typed next lies within 8 to 12 and is accepted.
  testkit::TypeAndPress(script, edt3, "14");
  testkit::AnswerMessageBox(script, IDOK);
  testkit::TypeAndPress(script, edt3, "10");
  cf.Flags = CF_SCREENFONTS | CF_LIMITSIZE;
  cf.nSizeMin = 8;
  cf.nSizeMax = 12;
  ASSERT_TRUE(ChooseFont(&cf));
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0], "Size must be between 8 and 12 points.");
  EXPECT_EQ(cf.iPointSize, 100);

  CHOOSEFONT bad = cf;
  bad.Flags = 0;
  EXPECT_FALSE(ChooseFont(&bad));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CFERR_NOFONTS));
  // Asking for printer fonts without a printer DC gives the same error as asking for no fonts at
  // all.
  bad.Flags = CF_PRINTERFONTS;
  bad.hDC = 0;
  EXPECT_FALSE(ChooseFont(&bad));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CFERR_NOFONTS));
  // The record still lacks its DC here, yet the size error is the one reported: the size is
  // checked first.
  bad.lStructSize = 4;
  EXPECT_FALSE(ChooseFont(&bad));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

TEST_F(FontDlgTest, TheFontDialogIsDrawn) {
  testkit::ModalScript script;
  std::string shot;
  testkit::Look(script, [&](HWND) {
    testkit::Pump();
    shot = testkit::SaveScreenSnapshot("commdlg_font");
  });
  testkit::Press(script, IDCANCEL);
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS;
  EXPECT_FALSE(ChooseFont(&cf));
  EXPECT_FALSE(shot.empty());
}

}  // namespace
