// Page Setup: the printer settings from the INI file, the style names, and the
// dialog's enabling, checks, OK and Cancel.
#include <tvdm.h>

#include <functional>

#include "platform/testkit/commdlg_kit.h"
#include "printing_fixture.h"
#include "platform/testkit/screen_kit.h"
#include "res/printing.h"

namespace {

// Checks the printer settings in the three places they live: the INI file, the globals such as
// flLeftMargin and lfPrinter, and the dialog's controls. Open shows the dialog modeless, to look
// at its controls; RunOk runs it modally, to see what OK stores or refuses. The settings are
// global, so a change of the INI file has no effect on them until LoadPrinterSettings runs again.
class PageSetupTest : public PrintingTest {
 protected:
  void SetUp() override {
    PrintingTest::SetUp();
    // The base SetUp leaves nPrintFontType at 2 and a fixed font in lfPrinter. Loading again from
    // a file without these keys brings back the defaults that the tests start from.
    LoadPrinterSettings();  // a fresh INI file
  }
  // The dialog is modeless, so the caller has to destroy it. Pump lets the waiting messages run
  // before the controls are read.
  HWND Open() {
    HWND h = CreateDialogParam(hInst, MAKEINTRESOURCE(IDD_PAGESETUP), hwndFrame, PageSetupDlgProc, 0);
    if (h) ShowWindow(h, SW_SHOW);
    testkit::Pump();
    return h;
  }
  // Runs the dialog modally: `setup` acts on it and OK is pressed; true when OK ended
  // it, else Cancel closes it.
  bool RunOk(std::function<void(HWND)> setup) {
    testkit::ModalScript script;
    bool stayed = false;
    testkit::Look(script, setup);
    testkit::Press(script, IDOK);
    // This step runs only if OK left the dialog open; Cancel then ends it so that the modal call
    // can return. If OK closed the dialog, neither step runs and stayed remains false.
    testkit::Look(script, [&](HWND) { stayed = true; });
    testkit::Press(script, IDCANCEL);
    DialogBoxParam(hInst, MAKEINTRESOURCE(IDD_PAGESETUP), hwndFrame, PageSetupDlgProc, 0);
    return !stayed;
  }
  // Sends what a click would send. MAKELPARAM puts the control's handle in the low word and the
  // notification code in the high word.
  static void Command(HWND hDlg, int id) {
    SendMessage(hDlg, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(hDlg, id), BN_CLICKED));
    testkit::Pump();
  }
  // CheckRadioButton moves the mark within the ID range but sends no WM_COMMAND. Without the
  // Command call the dialog would not learn of the choice and would not enable or grey the font
  // field.
  static void Choose(HWND hDlg, int id) {
    CheckRadioButton(hDlg, IDC_PS_DEVICEFONT, IDC_PS_OWNFONT, id);
    Command(hDlg, id);
  }
  static std::string Text(HWND hDlg, int id) {
    char sz[200] = {};
    GetDlgItemText(hDlg, id, sz, sizeof sz);
    return sz;
  }
  // The default "(none)" tells a key that was never written from one that is there but empty.
  std::string Ini(const char* key) {
    char sz[64] = {};
    GetPrivateProfileString("Printer", key, "(none)", sz, sizeof sz, szIniFile);
    return sz;
  }
  // The printer's unprintable edge in centimetres.
  static void Offsets(double* x, double* y) {
    HDC hdc = CreatePrinterDC();
    // ASSERT needs a void function, which is why the results go out through pointers. On failure
    // they keep the caller's values.
    ASSERT_NE(hdc, 0);
    POINT pt{};
    // The offset comes in printer dots. Resolution divided by size gives dots per millimetre, and
    // 0.1 turns millimetres into centimetres: 3000 dots on 200 mm is 15 per mm, so an offset of 75
    // dots is 5 mm, or 0.5 cm.
    Escape(hdc, GETPRINTINGOFFSET, 0, nullptr, &pt);
    *x = pt.x / (double(GetDeviceCaps(hdc, HORZRES)) / GetDeviceCaps(hdc, HORZSIZE)) * 0.1;
    *y = pt.y / (double(GetDeviceCaps(hdc, VERTRES)) / GetDeviceCaps(hdc, VERTSIZE)) * 0.1;
    DeleteDC(hdc);
  }
  static void SetMargins(HWND hDlg, const char* left, const char* right, const char* top, const char* bottom) {
    SetDlgItemText(hDlg, IDC_PS_LEFT, left);
    SetDlgItemText(hDlg, IDC_PS_RIGHT, right);
    SetDlgItemText(hDlg, IDC_PS_TOP, top);
    SetDlgItemText(hDlg, IDC_PS_BOTTOM, bottom);
  }
};

TEST_F(PageSetupTest, AFreshIniFileGivesTheDefaults) {
  EXPECT_FLOAT_EQ(flLeftMargin, 1.91f);
  EXPECT_FLOAT_EQ(flRightMargin, 1.91f);
  EXPECT_FLOAT_EQ(flTopMargin, 2.54f);
  EXPECT_FLOAT_EQ(flBottomMargin, 2.54f);
  EXPECT_EQ(nPrintFontType, 0);
  EXPECT_STREQ(lfPrinter.lfFaceName, "Courier New");
  EXPECT_EQ(lfPrinter.lfWeight, FW_NORMAL);
  EXPECT_EQ(lfPrinter.lfItalic, 0);
  EXPECT_EQ(lfPrinter.lfCharSet, DEFAULT_CHARSET);
  HWND hDlg = Open();
  ASSERT_NE(hDlg, HWND(0));
  EXPECT_EQ(Text(hDlg, IDC_PS_LEFT), "1.91");
  EXPECT_EQ(Text(hDlg, IDC_PS_RIGHT), "1.91");
  EXPECT_EQ(Text(hDlg, IDC_PS_TOP), "2.54");
  EXPECT_EQ(Text(hDlg, IDC_PS_BOTTOM), "2.54");
  EXPECT_EQ(Text(hDlg, IDC_PS_FONTTEXT), "Courier New Regular 10pt");
  // Font type 0 corresponds to this button. The specified font is shown all the same, but its
  // field and the change button are greyed.
  EXPECT_TRUE(IsDlgButtonChecked(hDlg, IDC_PS_DEVICEFONT));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_PS_FONTTEXT)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_PS_CHANGE)));
  testkit::SaveScreenSnapshot("printing_pagesetup");
  DestroyWindow(hDlg);
}

TEST_F(PageSetupTest, StyleNamesGoBothWays) {
  // Matching ignores case, and a name that is not known, or an empty one, falls back to Regular.
  // The way back always gives the standard spelling: "BOLD" returns as "Bold".
  struct Case {
    const char* text;
    int weight;
    int italic;
    const char* name;
  } cases[] = {
      {"Regular", 400, 0, "Regular"},         {"Bold", 700, 0, "Bold"},
      {"Italic", 400, 1, "Italic"},           {"Bold Italic", 700, 1, "Bold Italic"},
      {"bold italic", 700, 1, "Bold Italic"}, {"BOLD", 700, 0, "Bold"},
      {"Heavy", 400, 0, "Regular"},           {"", 400, 0, "Regular"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LOGFONT lf{};
    // Start values that no row expects together, so the test fails if StyleToLogFont leaves a
    // field untouched, for instance the italic flag for "Bold".
    lf.lfWeight = 100;
    lf.lfItalic = 1;
    StyleToLogFont(c.text, &lf);
    EXPECT_EQ(lf.lfWeight, c.weight);
    EXPECT_EQ(lf.lfItalic, c.italic);
    char sz[20];
    LogFontToStyle(&lf, sz, sizeof sz);
    EXPECT_STREQ(sz, c.name);
  }
}

TEST_F(PageSetupTest, TheSettingsAreReadFromTheIniFile) {
  // right_margin is left out on purpose: a missing key must give its default, 1.91, next to keys
  // that are present.
  WritePrivateProfileString("Printer", "left_margin", "0.750", szIniFile);
  WritePrivateProfileString("Printer", "top_margin", "3.000", szIniFile);
  WritePrivateProfileString("Printer", "fonttype", "2", szIniFile);
  WritePrivateProfileString("Printer", "fontname", "Times New Roman", szIniFile);
  WritePrivateProfileString("Printer", "fontstyle", "bold italic", szIniFile);
  WritePrivateProfileString("Printer", "fontsize", "14", szIniFile);
  LoadPrinterSettings();
  EXPECT_FLOAT_EQ(flLeftMargin, 0.75f);
  EXPECT_FLOAT_EQ(flRightMargin, 1.91f);
  EXPECT_FLOAT_EQ(flTopMargin, 3.0f);
  EXPECT_EQ(nPrintFontType, 2);
  EXPECT_STREQ(lfPrinter.lfFaceName, "Times New Roman");
  EXPECT_EQ(lfPrinter.lfWeight, FW_BOLD);
  EXPECT_EQ(lfPrinter.lfItalic, 1);
  HWND hDlg = Open();
  EXPECT_EQ(Text(hDlg, IDC_PS_FONTTEXT), "Times New Roman Bold Italic 14pt");
  EXPECT_TRUE(IsDlgButtonChecked(hDlg, IDC_PS_OWNFONT));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, IDC_PS_CHANGE)));
  DestroyWindow(hDlg);
}

TEST_F(PageSetupTest, TheFontChoiceEnablesTheFontField) {
  HWND hDlg = Open();
  // The specified font is chosen twice, so that greying is tested from the enabled state for both
  // of the other choices.
  struct Case {
    int id;
    bool enabled;
  } cases[] = {{IDC_PS_OWNFONT, true}, {IDC_PS_WINDOWFONT, false}, {IDC_PS_OWNFONT, true}, {IDC_PS_DEVICEFONT, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Choose(hDlg, c.id);
    // IsWindowEnabled returns a BOOL; the comparison makes it a bool that can be compared with the
    // table.
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(hDlg, IDC_PS_FONTTEXT)) != 0, c.enabled);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(hDlg, IDC_PS_CHANGE)) != 0, c.enabled);
  }
  // The dialog answers this message with the ID of the help string for the control named in
  // wParam.
  EXPECT_EQ(SendMessage(hDlg, WM_TVDMHELPID, IDC_PS_CHANGE, 0), IDS_PS_HELP_CHANGE);
  EXPECT_EQ(SendMessage(hDlg, WM_TVDMHELPID, IDC_PS_TOP, 0), IDS_PS_HELP_TOP);
  DestroyWindow(hDlg);
}

TEST_F(PageSetupTest, OkWritesTheMarginsAndTheFontTypeOnly) {
  EXPECT_TRUE(RunOk([](HWND hDlg) {
    SetMargins(hDlg, "2.5", "2", "3", "1.5");
    Choose(hDlg, IDC_PS_WINDOWFONT);
  }));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FLOAT_EQ(flLeftMargin, 2.5f);
  EXPECT_FLOAT_EQ(flRightMargin, 2.0f);
  EXPECT_FLOAT_EQ(flTopMargin, 3.0f);
  EXPECT_FLOAT_EQ(flBottomMargin, 1.5f);
  EXPECT_EQ(nPrintFontType, 1);
  // Margins are written with three decimals, whatever was typed: "2.5" becomes "2.500".
  EXPECT_EQ(Ini("left_margin"), "2.500");
  EXPECT_EQ(Ini("bottom_margin"), "1.500");
  EXPECT_EQ(Ini("fonttype"), "1");
  // The window font does not use the specified font, so its keys stay out of the file. This has to
  // be checked before the second run below, which writes them.
  EXPECT_EQ(Ini("fontname"), "(none)");
  EXPECT_EQ(Ini("fontsize"), "(none)");
  // With the specified font the font keys are written too.
  EXPECT_TRUE(RunOk([](HWND hDlg) { Choose(hDlg, IDC_PS_OWNFONT); }));
  EXPECT_EQ(Ini("fonttype"), "2");
  EXPECT_EQ(Ini("fontname"), "Courier New");
  EXPECT_EQ(Ini("fontstyle"), "Regular");
  EXPECT_EQ(Ini("fontsize"), "10");
}

TEST_F(PageSetupTest, MarginsInsideTheUnprintableEdgeAreRefused) {
  double xOff = 0, yOff = 0;
  Offsets(&xOff, &yOff);
  // The refused cases use a margin of 0.1, so they only make sense if the printer's edge is wider
  // than that.
  ASSERT_GT(xOff, 0.1);
  char szX[32], szY[32], szExpected[300];
  // Two decimals could round the edge down, such as 0.423333 to 0.42, and put the margin inside
  // it. Six decimals keep the typed value close enough to count as on the edge.
  snprintf(szX, sizeof szX, "%.6f", xOff);
  snprintf(szY, sizeof szY, "%.6f", yOff);
  // The message gives the same edge for left and right, and for top and bottom, rounded to two
  // decimals.
  snprintf(
      szExpected, sizeof szExpected,
      "The current printer cannot print outside these margins:\n\nLeft = %.2f, Top = %.2f\nRight = %.2f, Bottom = %.2f",
      xOff, yOff, xOff, yOff);
  // The accepted case must stay last: it stores its margins, and the refused cases check that the
  // globals and the INI file are still untouched.
  struct Case {
    const char* what;
    std::string left, top;
    bool accepted;
  } cases[] = {
      {"left inside the edge", "0.1", "2", false},
      {"top inside the edge", "2", "0.1", false},
      {"both exactly on the edge", szX, szY, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    EXPECT_EQ(RunOk([&](HWND hDlg) { SetMargins(hDlg, c.left.c_str(), "1", c.top.c_str(), "1"); }), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(boxes.empty());
      // The value went through six decimals of text and a float, so only near equality can be
      // expected.
      EXPECT_NEAR(flLeftMargin, xOff, 1e-4);
    } else {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{szExpected});
      EXPECT_FLOAT_EQ(flLeftMargin, 1.91f) << "nothing is stored";
      EXPECT_EQ(Ini("left_margin"), "(none)");
    }
  }
}

TEST_F(PageSetupTest, MarginsMustLeaveRoomOnThePage) {
  // The widths add up to 22 cm and the heights to 28 cm, each more than the page has. The negative
  // margin would leave room by its sum, 2 - 1 = 1, yet it is refused with the same text.
  struct Case {
    const char* what;
    const char *left, *right, *top, *bottom;
    const char* box;
  } cases[] = {
      {"left and right past the page width", "11", "11", "2", "2", "The margins do not leave room on the page"},
      {"top and bottom past the page height", "2", "2", "14", "14", "The margins do not leave room on the page"},
      {"a negative margin", "2", "-1", "2", "2", "The margins do not leave room on the page"},
      {"not a number", "two", "2", "2", "2", "The margins must be numbers, in centimetres."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    EXPECT_FALSE(RunOk([&](HWND hDlg) { SetMargins(hDlg, c.left, c.right, c.top, c.bottom); }))
        << "the dialog stays open";
    ASSERT_EQ(boxes.size(), 1u);
    // Only the beginning of the text is compared, so the box may say more after it.
    EXPECT_EQ(boxes[0].first.rfind(c.box, 0), 0u) << boxes[0].first;
    // Left is wrong in one row and right in another; checking both shows that a refused OK does
    // not store the good values either.
    EXPECT_FLOAT_EQ(flLeftMargin, 1.91f);
    EXPECT_FLOAT_EQ(flRightMargin, 1.91f);
  }
}

TEST_F(PageSetupTest, CancelKeepsNothingOfTheDialog) {
  // The specified font, a new face from Change..., an OK that the check refuses, then Cancel.
  testkit::ModalScript script;
  std::string shown;
  bool stayed = false;
  // The Change button opens the font dialog inside this step, and Command returns only when that
  // dialog has closed. So the text read next already shows the new face. The left margin of 0.1
  // then makes the following OK fail.
  testkit::Look(script, [&](HWND hDlg) {
    Choose(hDlg, IDC_PS_OWNFONT);
    Command(hDlg, IDC_PS_CHANGE);  // the font dialog runs the next two steps
    shown = Text(hDlg, IDC_PS_FONTTEXT);
    SetMargins(hDlg, "0.1", "1", "1", "1");
  });
  testkit::Look(script, [&](HWND dlg) {
    // Starting at -1 searches the whole list. LB_SETCURSEL does not notify the parent, so
    // LBN_SELCHANGE is sent by hand; without it the font dialog would not take up the new face.
    int at = int(SendDlgItemMessage(dlg, lst1, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Times New Roman")));
    SendDlgItemMessage(dlg, lst1, LB_SETCURSEL, WPARAM(at), 0);
    SendMessage(dlg, WM_COMMAND, lst1, MAKELPARAM(GetDlgItem(dlg, lst1), LBN_SELCHANGE));
  });
  // The first OK closes the font dialog. The second goes to Page Setup, which refuses it because
  // of the margin.
  testkit::Press(script, IDOK);
  testkit::Press(script, IDOK);
  testkit::Look(script, [&](HWND) { stayed = true; });
  testkit::Press(script, IDCANCEL);
  DialogBoxParam(hInst, MAKEINTRESOURCE(IDD_PAGESETUP), hwndFrame, PageSetupDlgProc, 0);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(shown, "Times New Roman Regular 10pt");
  EXPECT_TRUE(stayed) << "the refused OK kept the dialog open";
  EXPECT_EQ(nPrintFontType, 0);
  // The face picked through Change had reached the dialog's text but not the global, so Cancel has
  // nothing to undo.
  EXPECT_STREQ(lfPrinter.lfFaceName, "Courier New");
  EXPECT_EQ(Ini("fonttype"), "(none)");
}

TEST_F(PageSetupTest, WithNoPrinterThePrintableEdgeIsNotChecked) {
  // Both steps are needed: one takes the printer out of WIN.INI, the other drops the printer still
  // kept from before.
  WriteWinIni(false);
  ForgetPrinter();
  EXPECT_EQ(CreatePrinterDC(), 0);
  // 0.1 is refused while a printer is installed. Without one there is no edge to compare with, and
  // the margins are stored.
  EXPECT_TRUE(RunOk([](HWND hDlg) { SetMargins(hDlg, "0.1", "0.1", "0.1", "0.1"); }));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FLOAT_EQ(flLeftMargin, 0.1f);
}

}  // namespace
