// PrintDlg: the default printer's blocks without a dialog, the page range and
// copies checked, Setup changing the printer and page, and the DC it returns.
#include <cstring>

#include "commdlg_fixture.h"

namespace {

// Runs PrintDlg against two printers listed in a WIN.INI, which is found because the test folder
// is mapped as C: as well as D:. SetUp prepares a record for pages 1 to 9, and each test sets
// flags and queues its input before the call. PrintDlg leaves global blocks and a DC in pd; Device
// and Mode read the blocks, and TearDown frees whatever pd still holds. Copies of pd share those
// handles, so they must not free them.
class PrintDlgTest : public cdtest::CommDlgTest {
 protected:
  void SetUp() override {
    CommDlgTest::SetUp();
    // The device line makes PDF Printer the default. Office Laser is listed as a second choice, on
    // another port.
    File("WINDOWS/WIN.INI",
         "[windows]\r\ndevice=PDF Printer,PDF,FILE:\r\n[devices]\r\nPDF Printer=PDF,FILE:\r\n"
         "Office Laser=PDF,LPT1:\r\n");
    setenv("TIVOR_DRIVE_C", dir_.c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    pd = PRINTDLG{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner_;
    pd.nFromPage = 1;
    pd.nToPage = 1;
    pd.nMinPage = 1;
    pd.nMaxPage = 9;
    pd.nCopies = 1;
  }
  void TearDown() override {
    // These are released before the base TearDown, which ends the session they were made in.
    if (pd.hDC) DeleteDC(pd.hDC);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    unsetenv("TIVOR_DRIVE_C");
    CommDlgTest::TearDown();
  }
  // Joins driver, device and port into one string, with a mark for the default printer, as in
  // "PDF|PDF Printer|FILE:|default". The three offsets count from the start of the block, so the
  // strings are built while it is locked. Needs a call that has filled hDevNames.
  std::string Device() {
    auto* p = static_cast<const char*>(GlobalLock(pd.hDevNames));
    DEVNAMES dn;
    std::memcpy(&dn, p, sizeof dn);
    std::string s = std::string(p + dn.wDriverOffset) + "|" + (p + dn.wDeviceOffset) + "|" + (p + dn.wOutputOffset) +
                    (dn.wDefault & DN_DEFAULTPRN ? "|default" : "");
    GlobalUnlock(pd.hDevNames);
    return s;
  }
  // Copies the block out so that it can be unlocked before the caller looks at the fields.
  // hDevMode must have been filled.
  DEVMODE Mode() {
    DEVMODE dm;
    std::memcpy(&dm, GlobalLock(pd.hDevMode), sizeof dm);
    GlobalUnlock(pd.hDevMode);
    return dm;
  }
  PRINTDLG pd{};
};

TEST_F(PrintDlgTest, ReturnDefaultGivesTheBlocksAndADcWithoutADialog) {
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  ASSERT_TRUE(PrintDlg(&pd)) << CommDlgExtendedError();
  EXPECT_EQ(Device(), "PDF|PDF Printer|FILE:|default");
  EXPECT_STREQ(Mode().dmDeviceName, "PDF Printer");
  ASSERT_NE(pd.hDC, 0);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSY), 300);
  // Blocks given with PD_RETURNDEFAULT are refused.
  PRINTDLG again = pd;
  // With the DC cleared, the two blocks are what is left in the copy to cause the refusal.
  again.hDC = 0;
  EXPECT_FALSE(PrintDlg(&again));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_RETDEFFAILURE));
}

TEST_F(PrintDlgTest, BlocksThatDisagreeOrNameNoPrinterAreRefused) {
  pd.Flags = PD_RETURNDEFAULT;
  ASSERT_TRUE(PrintDlg(&pd));
  // DEVNAMES for a printer WIN.INI does not list.
  PRINTDLG bad = pd;
  DEVNAMES dn{sizeof(DEVNAMES), sizeof(DEVNAMES) + 4, sizeof(DEVNAMES) + 10, 0};
  char block[64] = {0};
  std::memcpy(block, &dn, sizeof dn);
  std::memcpy(block + sizeof dn, "PDF\0Gone\0LPT2:", 15);
  HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE, sizeof block);
  std::memcpy(GlobalLock(names), block, sizeof block);
  GlobalUnlock(names);
  bad.Flags = PD_PRINTSETUP;
  bad.hDevNames = names;
  // Without a DEVMODE there is nothing for the names to disagree with, so the unknown printer is
  // the error left to report.
  bad.hDevMode = 0;
  EXPECT_FALSE(PrintDlg(&bad));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_PRINTERNOTFOUND));
  GlobalFree(names);
  // A DEVMODE of another device than DEVNAMES names.
  DEVMODE other;
  std::memset(&other, 0, sizeof other);
  // Office Laser is in WIN.INI, so this printer exists. The fault is that pd's DEVNAMES names PDF
  // Printer, the default.
  std::strcpy(other.dmDeviceName, "Office Laser");
  other.dmSize = sizeof other;
  HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE, sizeof other);
  std::memcpy(GlobalLock(mode), &other, sizeof other);
  GlobalUnlock(mode);
  bad = pd;
  bad.Flags = 0;
  bad.hDevMode = mode;
  bad.hDC = 0;
  EXPECT_FALSE(PrintDlg(&bad));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_DNDMMISMATCH));
  GlobalFree(mode);
  PRINTDLG small = pd;
  small.lStructSize = 12;
  EXPECT_FALSE(PrintDlg(&small));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

TEST_F(PrintDlgTest, ThePageRangeAndCopiesAreCheckedThenReturned) {
  testkit::ModalScript script;
  std::string shown;
  testkit::Look(script, [&](HWND dlg) {
    char buf[128];
    GetDlgItemText(dlg, stc1, buf, sizeof buf);
    shown = buf;
    testkit::Pump();
    testkit::SaveScreenSnapshot("commdlg_print");
    CheckRadioButton(dlg, rad1, rad3, rad3);
    SetDlgItemText(dlg, edt1, "3");
    // 12 is past nMaxPage, which is 9, so OK brings up a message box and leaves the dialog open.
    SetDlgItemText(dlg, edt2, "12");
  });
  testkit::Press(script, IDOK);
  testkit::AnswerMessageBox(script, IDOK);
  testkit::Look(script, [&](HWND dlg) {
    // Just the bad field is typed again. The 3 entered before the refusal is still there and comes
    // back as nFromPage.
    SetDlgItemText(dlg, edt2, "5");
    SetDlgItemText(dlg, edt3, "2");
    CheckDlgButton(dlg, chx2, 1);
  });
  testkit::Press(script, IDOK);
  pd.Flags = PD_RETURNDC | PD_NOSELECTION;
  ASSERT_TRUE(PrintDlg(&pd)) << CommDlgExtendedError();
  EXPECT_EQ(shown, "Default Printer (PDF Printer on FILE:)");
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0], "This value is not within the page range.\nType a number between 1 and 9.");
  // PD_PAGENUMS and PD_COLLATE were not set on entry; they report the page-range button and the
  // check box.
  EXPECT_EQ(pd.Flags & (PD_PAGENUMS | PD_SELECTION | PD_COLLATE), DWORD(PD_PAGENUMS | PD_COLLATE));
  EXPECT_EQ(pd.nFromPage, 3u);
  EXPECT_EQ(pd.nToPage, 5u);
  EXPECT_EQ(pd.nCopies, 2u);
  EXPECT_NE(pd.hDC, 0);
}

TEST_F(PrintDlgTest, SetupChoosesAnotherPrinterAndALandscapeA4Page) {
  testkit::ModalScript script;
  // Setup opens on top of the Print dialog, so the steps up to the next OK act on Setup and those
  // after it act on Print again.
  testkit::Press(script, psh1);  // Setup... from the Print dialog
  testkit::Look(script, [&](HWND dlg) {
    // Switches from the default printer to a specific one before the printer is picked from the
    // list. The other pair of buttons, rad1 and rad2, sets the orientation.
    CheckRadioButton(dlg, rad3, rad4, rad4);
    SendDlgItemMessage(dlg, cmb1, CB_SELECTSTRING, WPARAM(-1), LPARAM("Office Laser"));
    CheckRadioButton(dlg, rad1, rad2, rad2);
    SendDlgItemMessage(dlg, cmb2, CB_SELECTSTRING, WPARAM(-1), LPARAM("A4"));
  });
  testkit::Press(script, IDOK);  // Setup
  std::string shown;
  testkit::Look(script, [&](HWND dlg) {
    char buf[128];
    GetDlgItemText(dlg, stc1, buf, sizeof buf);
    shown = buf;
  });
  testkit::Press(script, IDOK);  // Print
  pd.Flags = PD_RETURNDC;
  ASSERT_TRUE(PrintDlg(&pd)) << CommDlgExtendedError();
  EXPECT_EQ(shown, "Office Laser on LPT1:");
  // There is no "|default" at the end, because the printer chosen is not the one on WIN.INI's
  // device line.
  EXPECT_EQ(Device(), "PDF|Office Laser|LPT1:");
  DEVMODE dm = Mode();
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 3358) << "the DC has the page chosen";
}

// On WM_INITDIALOG, lParam is the caller's PRINTDLG, which is how lCustData gets to the hook. The
// new caption is the evidence the test looks for that the hook ran.
UINT CALLBACK PrintHook(HWND dlg, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) {
    SetWindowText(dlg, "Print Messages");
    return reinterpret_cast<PRINTDLG*>(l)->lCustData == 77;
  }
  return 0;
}

TEST_F(PrintDlgTest, ThePrintHookSeesTheRecordFirst) {
  testkit::ModalScript script;
  std::string caption;
  testkit::Look(script, [&](HWND dlg) {
    char buf[64];
    GetWindowText(dlg, buf, sizeof buf);
    caption = buf;
  });
  testkit::Press(script, IDCANCEL);
  pd.Flags = PD_ENABLEPRINTHOOK;
  pd.lpfnPrintHook = PrintHook;
  pd.lCustData = 77;
  // Cancel returns FALSE with error 0, which tells it apart from a failure.
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(caption, "Print Messages");
}

}  // namespace
