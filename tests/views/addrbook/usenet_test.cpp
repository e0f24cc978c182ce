// The Usenet settings dialog driven headless.
#include "dialog_fixture.h"

#include "res/addrbook.h"
#include "session/commsettings.h"
#include "views/addrbookui.h"
#include "session/usenet.h"

namespace {

// Drives the Usenet settings dialog and checks what it leaves in the globals and in the INI file.
// SetUp gives the header table three known rows. The dialog tests queue a handler with OnDialog
// before they call OpenUsenetSettings, since the handler does its work while that call is under
// way. Add fills and clicks the dialog's own controls, and Key reads a setting back, so that the
// effect of OK can be told from that of Cancel. One test calls the header type check directly, and
// another walks the help texts of a whole set of dialogs.
class UsenetTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    strcpy(szIniFile, "C:\\TIVOR.INI");
    fUsenet = FALSE;
    nUsenetHeaders = 3;
    strcpy(aUsenetHeaders[0].szName, "X-News-Software");
    strcpy(aUsenetHeaders[0].szValue, "Tivor");
    strcpy(aUsenetHeaders[1].szName, "Organization");
    strcpy(aUsenetHeaders[1].szValue, "Home");
    strcpy(aUsenetHeaders[2].szName, "X-Face");
    strcpy(aUsenetHeaders[2].szValue, "none");
  }
  void TearDown() override {
    // With null for section, key and value this call flushes what is cached of the INI file, so it
    // has to run while szIniFile still names the test's file.
    WritePrivateProfileString(nullptr, nullptr, nullptr, szIniFile);
    strcpy(szIniFile, "TIVOR.INI");
    DialogTest::TearDown();
  }
  static std::string Key(const char* key) {
    char buf[200] = {};
    GetPrivateProfileString("Settings", key, "<none>", buf, sizeof buf, szIniFile);
    return buf;
  }
  static void Add(HWND d, const char* type, const char* value) {
    SetText(d, IDC_UN_TYPE, type);
    SetText(d, IDC_UN_SETTING, value);
    Click(d, IDC_UN_ADD);
  }
};

TEST_F(UsenetTest, AddReplacesATypeInAnyCaseAndOkWritesTheTable) {
  // The rows are copied out of the handler because the dialog is gone by the time they are
  // compared.
  std::vector<std::string> seen;
  OnDialog([&](HWND d) {
    EXPECT_FALSE(Enabled(d, IDC_UN_ADD));
    EXPECT_FALSE(Enabled(d, IDC_UN_REMOVE));
    Add(d, "organization", "Work");  // replaces, at its sorted place
    Add(d, "X-Mood", "calm");        // a new type goes last
    seen = ListRows(d, IDC_UN_LIST);
    EXPECT_EQ(ItemText(d, IDC_UN_TYPE), "");
    EXPECT_TRUE(Enabled(d, IDC_UN_REMOVE));
    SelectRow(d, IDC_UN_LIST, 1);
    EXPECT_EQ(ItemText(d, IDC_UN_TYPE), "X-Face");
    // Row 1 is X-Face. Taking it from the four rows leaves three, which are saved as uheader1 to
    // uheader3 without a gap.
    Click(d, IDC_UN_REMOVE);
    CheckDlgButton(d, IDC_UN_ENABLE, 1);
    Click(d, IDOK);
  });
  OpenUsenetSettings(hwndFrame);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"organization\tWork", "X-Face\tnone", "X-News-Software\tTivor", "X-Mood\tcalm"}));
  EXPECT_TRUE(fUsenet);
  EXPECT_EQ(nUsenetHeaders, 3);
  EXPECT_EQ(Key("usenet"), "1");
  EXPECT_EQ(Key("uheader1"), "organization:Work");
  EXPECT_EQ(Key("uheader2"), "X-News-Software:Tivor");
  EXPECT_EQ(Key("uheader3"), "X-Mood:calm");
  EXPECT_EQ(Key("uheader4"), "<none>");
}

TEST_F(UsenetTest, TheTableHoldsSixteenAndTheTypeIsChecked) {
  OnDialog([&](HWND d) {
    // The three rows of SetUp and these thirteen make sixteen, the most the table holds.
    for (int i = 0; i < 13; ++i) Add(d, ("X-H" + std::to_string(i)).c_str(), "v");
    EXPECT_EQ(ListRows(d, IDC_UN_LIST).size(), 16u);
    boxes.clear();
    Add(d, "X-Seventeen", "v");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Headers table full - maximum 16 items");
    Add(d, "x-h3", "replaced");  // replacing always works
    EXPECT_EQ(ListRows(d, IDC_UN_LIST).size(), 16u);
    for (const char* bad : {"X:Y", "X Y", "Newsgroups", "from", "Message-ID"}) {
      boxes.clear();
      Add(d, bad, "v");
      EXPECT_EQ(boxes.size(), 1u) << bad;
      EXPECT_EQ(ItemText(d, IDC_UN_TYPE), bad);  // kept for correcting
    }
    Click(d, IDCANCEL);
  });
  OpenUsenetSettings(hwndFrame);
  EXPECT_EQ(nUsenetHeaders, 3);
  EXPECT_FALSE(fUsenet);
  EXPECT_EQ(Key("uheader1"), "<none>");  // Cancel writes nothing
}

TEST_F(UsenetTest, HeaderTypesThatWouldBreakAnArticleAreRefused) {
  struct Case {
    const char* type;
    BOOL ok;
  } cases[] = {{"X-Face", TRUE}, {"Organization", TRUE}, {"", FALSE},           {"A:B", FALSE}, {"A B", FALSE},
               {"A\tB", FALSE},  {"SUBJECT", FALSE},     {"References", FALSE}, {"\x7f", FALSE}};
  // Separators and control characters are refused wherever they stand, and reserved names in any
  // case, as "SUBJECT" shows.
  for (const auto& c : cases) EXPECT_EQ(IsValidUsenetHeaderType(c.type), c.ok) << c.type;
}

}  // namespace

namespace {

TEST_F(UsenetTest, ControlsAnswerWithTheirHelpTexts) {
  OnDialog([&](HWND d) {
    EXPECT_EQ(SendMessage(d, WM_TVDMHELPID, IDOK, 0), 7065);
    EXPECT_EQ(SendMessage(d, WM_TVDMHELPID, IDC_UN_TYPE, 0), 7068);
    EXPECT_EQ(SendMessage(d, WM_TVDMHELPID, IDCANCEL, 0), 7108);
    // 4242 is no control of this dialog, so the answer is 0 and not some other control's text.
    EXPECT_EQ(SendMessage(d, WM_TVDMHELPID, 4242, 0), 0);
    Click(d, IDCANCEL);
  });
  OpenUsenetSettings(hwndFrame);
  // Every help text of these dialogs is in the resources.
  int dialogs[] = {IDD_ADDRBOOK,   IDD_ABENTRY,    IDD_ABGROUP,      IDD_ABADDTOGROUP, IDD_MAILPICKER,
                   IDD_FAXPICKER,  IDD_MAILDIR,    IDD_MAILDOWNLOAD, IDD_SENDFILE,     IDD_MAILERASE,
                   IDD_MAILRENAME, IDD_MAILEXPORT, IDD_UUDECODE,     IDD_USENET};
  // Counting the texts keeps the loops from passing when ControlHelpText answers 0 for every
  // control.
  int found = 0;
  for (int dlg : dialogs)
    for (int ctl = 1; ctl < 8200; ++ctl)
      if (LRESULT s = ControlHelpText(dlg, ctl)) {
        EXPECT_STRNE(LoadText(UINT(s)), "") << dlg << "/" << ctl;
        ++found;
      }
  EXPECT_GT(found, 100);
}

}  // namespace
