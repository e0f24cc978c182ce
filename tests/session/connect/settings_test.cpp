// The communication settings dialogs in a headless TIVOR: what OK writes, what it
// refuses, the modem sets of modems.ini, and their pictures.
#include "tests/support/golden.h"
#include <cstring>

#include "connect_fixture.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "platform/testkit/module_kit.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"
#include "res/connect.h"
#include "res/import.h"
#include "session/commsettings.h"
#include "session/commsettingsdlg.h"
#include "session/importdlg.h"
#include "session/script.h"
#include "shell/controls/controls.h"
#include "views/addrbook.h"

namespace connecttest {
namespace {

// A fixture with TIVOR running, in which the dialogs are opened modeless so that a test can act on
// the controls, look at the effect and go on. Open makes the dialog, Type and Command play the
// user, Text and Items read the controls, and Key reads what reached the ini file.
class SettingsDialogs : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    // Three ports go in, but the list is expected to hold only COM1 and COM2 from here; LPT1 is
    // there to be left out.
    std::ofstream(base_ + "/c/WINDOWS/WIN.INI", std::ios::binary)
        << "[ports]\r\nCOM1:=9600,n,8,1\r\nCOM2:=9600,n,8,1\r\n"
        << "LPT1:=\r\n";
    ASSERT_TRUE(StartTivor());
  }
  // CreateDialogParam returns at once, unlike a modal call, so the test keeps control. A failed
  // creation gives a null handle, which the tests assert on. The value in l reaches the dialog
  // procedure with WM_INITDIALOG.
  HWND Open(UINT id, DLGPROC proc, LPARAM l = 0) {
    HWND h = CreateDialogParam(hInst, MAKEINTRESOURCE(id), hwndFrame, proc, l);
    if (h) ShowWindow(h, SW_SHOW);
    testkit::Pump();
    return h;
  }
  // SendMessage returns after the dialog procedure has handled the command; the pump then deals
  // with messages that were only posted.
  static void Command(HWND hDlg, int id, WORD notify = BN_CLICKED) {
    SendMessage(hDlg, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(hDlg, id), notify));
    testkit::Pump();
  }
  // EN_CHANGE is sent explicitly, so the dialog rechecks its fields and its OK button even if
  // setting the text sends no notification.
  static void Type(HWND hDlg, int id, const char* text) {
    SetDlgItemText(hDlg, id, text);
    Command(hDlg, id, EN_CHANGE);
  }
  // Gives the texts in list order. CB_GETLBTEXT takes no buffer size, so an entry must stay below
  // 128 characters.
  static std::vector<std::string> Items(HWND hDlg, int id) {
    std::vector<std::string> out;
    HWND h = GetDlgItem(hDlg, id);
    for (LRESULT i = 0, n = SendMessage(h, CB_GETCOUNT, 0, 0); i < n; ++i) {
      char sz[128] = {};
      SendMessage(h, CB_GETLBTEXT, WPARAM(i), LPARAM(sz));
      out.push_back(sz);
    }
    return out;
  }
  static std::string Text(HWND hDlg, int id) {
    char sz[300] = {};
    GetDlgItemText(hDlg, id, sz, sizeof sz);
    return sz;
  }
  // The default "(none)" tells a key that is absent from one that is present but empty.
  std::string Key(const char* section, const char* key, const char* file = nullptr) {
    char sz[300];
    GetPrivateProfileString(section, key, "(none)", sz, sizeof sz, file ? file : szIniFile);
    return sz;
  }
  // After OK the window may be gone or merely hidden, so it is destroyed only if it still exists.
  static void Close(HWND h) {
    if (IsWindow(h)) DestroyWindow(h);
  }
};

TEST_F(SettingsDialogs, TelnetIsOfferedAndOkKeepsIt) {
  HWND h = Open(IDD_COMMSETTINGS, CommSettingsDlgProc);
  ASSERT_TRUE(h);
  EXPECT_EQ(Items(h, IDC_CS_PORT), (std::vector<std::string>{"COM1", "COM2", "TELNET"}));
  EXPECT_EQ(Text(h, IDC_CS_PORT), "TELNET");
  EXPECT_EQ(Text(h, IDC_CS_NUMBER1), "0");
  EXPECT_EQ(Text(h, IDC_CS_SCRIPT1), "TELNET.SCR");
  Type(h, IDC_CS_NUMBER2, "5550102");
  Type(h, IDC_CS_SCRIPT2, "CONNECT.SCR");
  Command(h, IDOK);
  EXPECT_EQ(Key("Settings", "port"), "TELNET");
  EXPECT_STREQ(szCommPort, "TELNET");
  // Script and number share one value with a blank between: "TELNET.SCR" and "0" become
  // "TELNET.SCR 0". The third entry was left empty, so its key is not written at all.
  EXPECT_EQ(Key("Settings", "phone1"), "TELNET.SCR 0");
  EXPECT_EQ(Key("Settings", "phone2"), "CONNECT.SCR 5550102");
  EXPECT_EQ(Key("Settings", "phone3"), "(none)");
  EXPECT_EQ(Key("Settings", "chardelay"), "8");
  Close(h);
}

TEST_F(SettingsDialogs, CommunicationFieldsAreCheckedAndAnOtherDeviceStays) {
  // Set before the dialog opens, because the dialog fills its port field on creation. The name is
  // in no list, yet it must survive OK.
  std::strcpy(szCommPort, "/dev/ttyUSB0");
  HWND h = Open(IDD_COMMSETTINGS, CommSettingsDlgProc);
  ASSERT_TRUE(h);
  EXPECT_EQ(Text(h, IDC_CS_PORT), "/dev/ttyUSB0");
  // OK needs the first number and script.
  Type(h, IDC_CS_NUMBER1, "");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDOK)));
  Type(h, IDC_CS_NUMBER1, "5550101");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, IDOK)));
  // External communications: the line fields go grey, the command line comes.
  CheckRadioButton(h, IDC_CS_INTERNAL, IDC_CS_EXTERNAL, IDC_CS_EXTERNAL);
  // CheckRadioButton only moves the mark and sends no command, so the click the dialog reacts to
  // has to follow it.
  Command(h, IDC_CS_EXTERNAL);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDC_CS_BAUD)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, IDC_CS_CMDLINE)));
  CheckRadioButton(h, IDC_CS_INTERNAL, IDC_CS_EXTERNAL, IDC_CS_INTERNAL);
  Command(h, IDC_CS_INTERNAL);
  // A time-out out of range keeps the dialog open and changes nothing.
  Type(h, IDC_CS_TIMEOUT, "1000");
  Command(h, IDOK);
  EXPECT_EQ(shelltest::CountBoxesWith("Incorrect number"), 1);
  EXPECT_TRUE(IsWindow(h) && IsWindowVisible(h));
  // The number field already holds 5550101, so the old value here shows that a refused time-out
  // stops the save before any key is written.
  EXPECT_EQ(Key("Settings", "phone1"), "TELNET.SCR 0");
  // Zero is accepted as a time-out, and it is stored under the key chardelay.
  Type(h, IDC_CS_TIMEOUT, "0");
  Command(h, IDOK);
  EXPECT_EQ(Key("Settings", "port"), "/dev/ttyUSB0");
  EXPECT_EQ(Key("Settings", "chardelay"), "0");
  EXPECT_EQ(Key("Settings", "phone1"), "TELNET.SCR 5550101");
  Close(h);
}

TEST_F(SettingsDialogs, VabSettingsNeedBothNamesAndKeepThePasswordOutOfTheFile) {
  HWND h = Open(IDD_VABSETTINGS, VabSettingsDlgProc);
  ASSERT_TRUE(h);
  EXPECT_EQ(Text(h, IDC_VS_NICKNAME), "alice");
  Type(h, IDC_VS_PASSWORD, "");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDOK)));
  Type(h, IDC_VS_PASSWORD, "n3w");
  // The blanks around the name are trimmed by OK: "  bob " is stored as "bob".
  Type(h, IDC_VS_NICKNAME, "  bob ");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, IDOK)));
  Type(h, IDC_VS_RECENT, "0");
  Command(h, IDOK);
  EXPECT_EQ(shelltest::CountBoxesWith("Incorrect number"), 1);
  // The nickname typed above was valid, but the bad number in another field keeps it from being
  // taken.
  EXPECT_STREQ(szNickname, "alice");
  Type(h, IDC_VS_RECENT, "50");
  CheckDlgButton(h, IDC_VS_ARCSCRATCH, 1);
  Command(h, IDOK);
  EXPECT_STREQ(szNickname, "bob");
  EXPECT_STREQ(szPassword, "n3w");
  EXPECT_EQ(Key("Settings", "recent"), "50");
  EXPECT_EQ(Key("Settings", "arcscratch"), "1");
  // The whole ini text is searched, not one key, so the password would be found under whatever
  // name it was written.
  EXPECT_EQ(Ini().find("n3w"), std::string::npos);
  ADDRBOOKENTRY e{};
  EXPECT_TRUE(GETADDRESSBOOK("bob", &e));
  Close(h);
}

TEST_F(SettingsDialogs, ModemSetsComeFromAndGoToModemsIni) {
  std::ofstream(base_ + "/c/TIVOR/MODEMS.INI", std::ios::binary)
      << "[Generic]\r\n[Fast 9600]\r\nInitialise=AT&F1\r\nLine Busy=BUSY!\r\n";
  // Opened after MODEMS.INI is written, so the list shows its sections. Generic has no keys and
  // shows the defaults; Fast 9600 gives two strings and takes the others, such as the reset string
  // ATZ, from the defaults.
  HWND h = Open(IDD_MODEMSETTINGS, ModemSettingsDlgProc);
  ASSERT_TRUE(h);
  EXPECT_EQ(Items(h, IDC_MS_LIST), (std::vector<std::string>{"Fast 9600", "Generic"}));
  EXPECT_EQ(Text(h, IDC_MS_LIST), "Generic");
  EXPECT_EQ(Text(h, IDC_MS_INIT), "ATZ");
  // The list is sorted, so index 0 is Fast 9600 although it comes second in the file. CB_SETCURSEL
  // sends no notification, hence the CBN_SELCHANGE after it.
  SendDlgItemMessage(h, IDC_MS_LIST, CB_SETCURSEL, 0, 0);
  Command(h, IDC_MS_LIST, CBN_SELCHANGE);
  EXPECT_EQ(Text(h, IDC_MS_INIT), "AT&F1");
  EXPECT_EQ(Text(h, IDC_MS_BUSY), "BUSY!");
  EXPECT_EQ(Text(h, IDC_MS_RESET), "ATZ");
  EXPECT_STREQ(szModemInit, "ATZ") << "only OK takes the fields";

  // Save As a new name: only the strings that differ from the defaults are written.
  HWND s = Open(IDD_SAVEMODEM, SaveModemDlgProc, LPARAM(h));
  ASSERT_TRUE(s);
  Type(s, IDC_SM_NAME, "");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, IDOK)));
  Type(s, IDC_SM_NAME, "Mine");
  Command(s, IDOK);
  EXPECT_EQ(Key("Mine", "Initialise", "C:\\TIVOR\\MODEMS.INI"), "AT&F1");
  EXPECT_EQ(Key("Mine", "Reset", "C:\\TIVOR\\MODEMS.INI"), "(none)");
  // The modem dialog is still open behind this one, and its list gains the new name without being
  // reopened.
  EXPECT_EQ(Items(h, IDC_MS_LIST), (std::vector<std::string>{"Fast 9600", "Generic", "Mine"}));
  Close(s);
  // Saving over an existing name asks; No keeps the dialog.
  s = Open(IDD_SAVEMODEM, SaveModemDlgProc, LPARAM(h));
  Type(s, IDC_SM_NAME, "Fast 9600");
  // The answer must be queued before OK, because the box comes up while that command is being
  // handled.
  shelltest::Answers() = {IDNO};
  Command(s, IDOK);
  EXPECT_EQ(shelltest::CountBoxesWith("Replace current settings for Fast 9600 ?"), 1);
  EXPECT_TRUE(IsWindow(s) && IsWindowVisible(s));
  Close(s);

  Command(h, IDOK);
  EXPECT_STREQ(szModemInit, "AT&F1");
  EXPECT_EQ(Key("Settings", "initialise"), "AT&F1");
  // The strings came from Fast 9600, but saving them under a new name made that name the current
  // set.
  EXPECT_EQ(Key("Settings", "modem"), "Mine");
  Close(h);
}

// The dialog's pixels, cut from the screen, against the picture kept in the tree;
// the picture drawn now goes into the build folder (TIVOR_UPDATE_GOLDEN=1 keeps it).
void ExpectGolden(HWND h, const std::string& name) {
  tivortest::ExpectWindowGolden(h, "tests/session/connect/golden", name);
}

TEST_F(SettingsDialogs, PicturesOfTheDialogs) {
  const struct {
    UINT id;
    DLGPROC proc;
    const char* name;
  } dialogs[] = {{IDD_VABSETTINGS, VabSettingsDlgProc, "vabsettings"},
                 {IDD_COMMSETTINGS, CommSettingsDlgProc, "commsettings"},
                 {IDD_MODEMSETTINGS, ModemSettingsDlgProc, "modemsettings"},
                 {IDD_FIRSTCOMMS, FirstCommSettingsDlgProc, "firstcomms"}};
  for (const auto& d : dialogs) {
    HWND h = Open(d.id, d.proc);
    ASSERT_TRUE(h) << d.name;
    // The driver's name is the library's; the picture keeps a fixed text.
    if (d.id == IDD_COMMSETTINGS) SetDlgItemText(h, IDC_CS_DRIVER, "Serial driver");
    // The pixels are cut from the screen, so painting has to be finished first, that of the child
    // controls included.
    UpdateWindow(h);
    testkit::Pump();
    ExpectGolden(h, d.name);
    Close(h);
  }
  HWND h = Open(IDD_READINGSCRATCHPAD, ReadingScratchpadDlgProc);
  ASSERT_TRUE(h);
  // No import is running, so the names and the gauge position are put in by hand to give a fixed
  // picture.
  SetDlgItemText(h, IDC_RS_NAME1, "vab");
  SetDlgItemText(h, IDC_RS_NAME2, "chat");
  SendDlgItemMessage(h, IDC_RS_GAUGE, GGM_SETPOS, 40, 0);
  UpdateWindow(h);
  testkit::Pump();
  ExpectGolden(h, "readingscratchpad");
  Close(h);
}

}  // namespace
}  // namespace connecttest

namespace connecttest {
namespace {

class ImportFolder : public ConnectTest {
 protected:
  // The rows of the Import list, as the dialog shows them.
  std::vector<std::string> Rows() {
    testkit::ModalScript script;
    std::vector<std::string> rows;
    // RunImport does not return until its dialog ends, so the reading is queued beforehand and
    // runs inside the modal loop. IDCANCEL then ends the dialog, and with it RunImport.
    script.Then(MSGF_DIALOGBOX, [&] {
      HWND d = GetActiveWindow();
      HWND list = GetDlgItem(d, IDC_IMP_LIST);
      for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
        char row[200] = {};
        SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(row));
        rows.push_back(row);
      }
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
      return 0;
    });
    RunImport(hwndFrame);
    // Without this check, a dialog that never appeared would look the same as an empty list.
    EXPECT_TRUE(script.Done());
    return rows;
  }
};

TEST_F(ImportFolder, NoFilterIsLoadedFromTheDownloadDirectory) {
  // The program as installed in C:\TIVOR, its filter beside it.
  testkit::ProgramAt at(C("TIVOR/TIVOR.EXE"));
  std::filesystem::copy_file(std::string(TIVOR_TEST_BINARY_DIR) + "/bin/MOOND1.CNV", C("TIVOR/MOOND1.CNV"));
  ASSERT_TRUE(StartTivor());
  // Two rows are there without the filter, as the second half shows; the third is MOOND1.CNV.
  EXPECT_EQ(Rows().size(), 3u) << "the filter beside the program is listed";
  Stop();
  quit_ = false;
  // The download directory is now the program's own folder, so the same filter file must drop out
  // of the list and leave a line in the event log.
  Directory("download", "C:\\TIVOR");
  ASSERT_TRUE(StartTivor());
  std::vector<std::string> rows = Rows();
  EXPECT_EQ(rows, (std::vector<std::string>{"Usenet Scratchpad\tUSENET.CNV", "Vab Scratchpad\tASCII.CNV"}));
  EXPECT_NE(Slurp(C("TIVOR/DATA/EVENT.LOG")).find("Import filters not loaded"), std::string::npos);
}

}  // namespace
}  // namespace connecttest
