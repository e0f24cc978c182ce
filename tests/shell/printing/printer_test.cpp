// The kept printer: it follows the Windows default printer unless the user chose
// one in Print Setup; and the File menu's Print without a window that prints.
#include "platform/testkit/commdlg_kit.h"
#include "printing_fixture.h"

namespace {

// Watches the printer kept in hDevNamesKept while WIN.INI changes beneath it. SetDefault and
// WriteWinIni rewrite that file, the shell's functions refresh, choose or forget the printer, and
// Kept turns the result into text that can be compared.
class PrinterTest : public PrintingTest {
 protected:
  // Replaces the whole of WIN.INI. Both printers stay installed and only the default changes. The
  // file is closed before the reset, so that its full text is on disk by then.
  void SetDefault(const char* device) {
    std::ofstream f(base_ + "/c/WINDOWS/WIN.INI", std::ios::trunc);
    f << "[windows]\r\ndevice=" << device << ",PDF,FILE:\r\n[devices]\r\nPDF Printer=PDF,FILE:\r\n"
      << "Office Laser=PDF,LPT1:\r\n";
    f.close();
    platform::dos::ResetForTests();
  }
  // A DEVNAMES block is a header followed by strings, with offsets counted from the start of the
  // block. The name is copied into a string before the block is unlocked, since the pointer is not
  // valid afterwards.
  static std::string Kept() {
    if (!hDevNamesKept) return "(none)";
    auto* p = static_cast<const char*>(GlobalLock(hDevNamesKept));
    DEVNAMES dn;
    std::memcpy(&dn, p, sizeof dn);
    std::string s = std::string(p + dn.wDeviceOffset) + ((dn.wDefault & DN_DEFAULTPRN) ? " (default)" : "");
    GlobalUnlock(hDevNamesKept);
    return s;
  }
};

TEST_F(PrinterTest, TheKeptPrinterFollowsTheDefaultUnlessChosen) {
  SetDefault("PDF Printer");
  // Starts without a kept printer, so that a choice made earlier cannot stand in for the default.
  ForgetPrinter();
  RefreshPrinterSettings(FALSE);
  EXPECT_EQ(Kept(), "PDF Printer (default)");
  SetDefault("Office Laser");
  RefreshPrinterSettings(FALSE);
  EXPECT_EQ(Kept(), "Office Laser (default)");
  // The user picks a printer of his own in Print Setup; a later default change leaves it.
  testkit::ModalScript script;
  testkit::Look(script, [&](HWND dlg) {
    // rad4 selects a named printer instead of the default, and cmb1 names it. That choice is why
    // Kept shows no "(default)" afterwards.
    CheckRadioButton(dlg, rad3, rad4, rad4);
    SendDlgItemMessage(dlg, cmb1, CB_SELECTSTRING, WPARAM(-1), LPARAM("PDF Printer"));
  });
  testkit::Press(script, IDOK);
  ASSERT_TRUE(PrinterSetup());
  EXPECT_EQ(Kept(), "PDF Printer");
  SetDefault("Office Laser");
  RefreshPrinterSettings(FALSE);
  EXPECT_EQ(Kept(), "PDF Printer");
  HDC hdc = CreatePrinterDC();
  EXPECT_NE(hdc, 0);
  if (hdc) DeleteDC(hdc);
}

TEST_F(PrinterTest, AKeptPrinterThatIsGoneIsForgotten) {
  SetDefault("PDF Printer");
  testkit::ModalScript script;
  testkit::Look(script, [&](HWND dlg) {
    CheckRadioButton(dlg, rad3, rad4, rad4);
    SendDlgItemMessage(dlg, cmb1, CB_SELECTSTRING, WPARAM(-1), LPARAM("Office Laser"));
  });
  testkit::Press(script, IDOK);
  ASSERT_TRUE(PrinterSetup());
  EXPECT_EQ(Kept(), "Office Laser");
  // The printer is taken out of WIN.INI: the next dialog fails and forgets it.
  WriteWinIni(true);
  EXPECT_FALSE(PrinterSetup());
  EXPECT_EQ(Kept(), "(none)");
  // With nothing kept, the next dialog starts from the default printer, and a plain OK takes that
  // one.
  testkit::ModalScript again;
  testkit::Press(again, IDOK);
  EXPECT_TRUE(PrinterSetup());
  EXPECT_EQ(Kept(), "PDF Printer (default)");
}

TEST_F(PrinterTest, PrintAsksTheActiveWindowAndDoesNothingForOneThatPrintsNothing) {
  HWND hChild = NewChild("list");
  hwndActiveChild = hChild;
  lpfnPrintWindow = nullptr;
  EXPECT_EQ(PrintCommand(hwndFrame, 2028, 0, 0), 1);
  EXPECT_TRUE(BoxTexts().empty()) << "a window with nothing to print: nothing happens";
  // The lambda has to convert to a plain function pointer, so it cannot capture; a static variable
  // can be used without that. It outlives the test, hence the reset on the next line.
  static HWND asked;
  asked = 0;
  lpfnPrintWindow = [](HWND h) -> BOOL {
    asked = h;
    return TRUE;
  };
  boxes.clear();
  // The result is 1 whether or not the window can print, so only asked shows that the callback was
  // reached with the active child.
  EXPECT_EQ(PrintCommand(hwndFrame, 2028, 0, 0), 1);
  EXPECT_EQ(asked, hChild);
  EXPECT_TRUE(boxes.empty());
  // The pointer is global and would otherwise still be set for later tests.
  lpfnPrintWindow = nullptr;
}

}  // namespace

namespace {

LPCSTR OneRow(int n, void*) { return n == 0 ? "one row" : nullptr; }

TEST_F(PrinterTest, TheFontButtonChangesThePrintFontForThisRunOnly) {
  // The printer's own font: the button is greyed.
  nPrintFontType = 0;
  bool enabled = true;
  {
    // The inner block ends this script before the next one is made.
    testkit::ModalScript script;
    testkit::Look(script, [&](HWND dlg) { enabled = IsWindowEnabled(GetDlgItem(dlg, 1025)) != 0; });
    testkit::Press(script, IDCANCEL);
    EXPECT_EQ(PrintLinesDialog(hwndFrame, "list", nullptr, OneRow, nullptr), -1);
  }
  EXPECT_FALSE(enabled);
  // The specified font: Fo&nt... picks Times New Roman, and the list prints in it.
  nPrintFontType = 2;
  testkit::ModalScript script;
  // The click on 1025 opens the font dialog inside this step. The next two steps act on that
  // dialog, and the last OK goes to the Print dialog again.
  testkit::Look(script, [&](HWND dlg) {
    enabled = IsWindowEnabled(GetDlgItem(dlg, 1025)) != 0;
    SendMessage(dlg, WM_COMMAND, 1025, MAKELPARAM(GetDlgItem(dlg, 1025), BN_CLICKED));
  });
  testkit::Look(script, [&](HWND dlg) {
    int at = int(SendDlgItemMessage(dlg, lst1, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Times New Roman")));
    SendDlgItemMessage(dlg, lst1, LB_SETCURSEL, WPARAM(at), 0);
    SendMessage(dlg, WM_COMMAND, lst1, MAKELPARAM(GetDlgItem(dlg, lst1), LBN_SELCHANGE));
  });
  testkit::Press(script, IDOK);  // the font
  testkit::Press(script, IDOK);  // Print
  EXPECT_EQ(PrintLinesDialog(hwndFrame, "list", nullptr, OneRow, nullptr), 1);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(script.Done());
  EXPECT_STREQ(lfPrinter.lfFaceName, "Times New Roman");
  HDC hdc = GetDC(0);
  // Ten points as a negative height, which means character height without internal leading: at 96
  // dots per inch, 10 * 96 / 72 gives -13.
  EXPECT_EQ(lfPrinter.lfHeight, -MulDiv(10, GetDeviceCaps(hdc, LOGPIXELSY), 72)) << "the size stays";
  ReleaseDC(0, hdc);
  char sz[64];
  GetPrivateProfileString("Printer", "fontname", "(none)", sz, sizeof sz, szIniFile);
  EXPECT_STREQ(sz, "(none)") << "nothing is written";
  ASSERT_EQ(platform::print::Jobs().size(), 1u);
  // The PDF names the font that was really used; for Times New Roman a name containing "Serif" is
  // expected.
  std::string fonts = Run("pdffonts '" + LastJob().path + "'");
  EXPECT_NE(fonts.find("Serif"), std::string::npos) << fonts;
  EXPECT_EQ(Pages(LastJob().path), (std::vector<std::vector<std::string>>{{"one row"}}));
}

}  // namespace

namespace {

TEST_F(PrinterTest, WithNoPrinterTheDialogsSaySo) {
  WriteWinIni(false);
  ForgetPrinter();
  EXPECT_FALSE(PrinterSetup());
  // The same -1 as for Cancel; the message box is what tells the two apart. Each of the two calls
  // shows its own box.
  EXPECT_EQ(PrintLinesDialog(hwndFrame, "list", nullptr, OneRow, nullptr), -1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"No printer is installed. Install a printer, then try again.",
                                                  "No printer is installed. Install a printer, then try again."}));
  EXPECT_TRUE(platform::print::Jobs().empty());
}

}  // namespace
