// The Font Settings and Display Settings dialogs, driven headless over the program's
// templates: what each control shows, what OK, Apply and Cancel keep, and which
// windows hear of a change.
#include "tests/support/golden.h"
#include <gtest/gtest.h>

#include <tvdm.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "platform/testkit/screen_kit.h"
#include "platform/testkit/user_kit.h"
#include "res/settings.h"
#include "session/sessionstate.h"
#include "shell/changedir.h"
#include "shell/colours.h"
#include "shell/directories.h"
#include "shell/display.h"
#include "shell/fonts.h"
#include "tests/support/drive_fixture.h"
#include "tvdm_kit.h"

// Runs the settings dialogs modeless over a real frame and MDI client, so that a test can act,
// look and act again. Open creates a dialog, Choose and Command send it the notifications a user
// would cause and then pump the queue. ChildProc notes display changes in heard and Answer notes
// message boxes in boxes; both lists outlive a test, so they are cleared before the step being
// measured. SetUp points szIniFile at the test drive before it loads fonts, display settings and
// colours. The colour parsing test needs none of this.
extern HWND hwndFontMsgWnd;

namespace {

// The frame receives its creation messages before this run's MDI client exists; hwndMDIClient is
// filled in afterwards.
LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return DefFrameProc(h, hwndMDIClient, msg, wp, lp);
}

// What the MDI children heard.
std::vector<std::pair<HWND, WPARAM>> heard;
LRESULT CALLBACK ChildProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The receiver is kept along with wParam, so a test can tell who was told as well as what
  // changed. The message still goes on to the default procedure.
  if (msg == WM_DISPLAYCHANGED) heard.emplace_back(h, wp);
  return DefMDIChildProc(h, msg, wp, lp);
}

std::vector<std::string> boxes;
// Replaces the real message box, which would wait for a user. The text is kept so that a test can
// check the wording.
int Answer(LPCSTR text, UINT, int) {
  boxes.emplace_back(text);
  return IDOK;
}

std::string Text(HWND h) {
  char buf[256] = {};
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

std::vector<std::string> Items(HWND hList) {
  std::vector<std::string> out;
  int n = int(SendMessage(hList, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char sz[64] = {};
    SendMessage(hList, CB_GETLBTEXT, WPARAM(i), LPARAM(sz));
    out.emplace_back(sz);
  }
  return out;
}

std::string Selected(HWND hDlg, int id) {
  HWND h = GetDlgItem(hDlg, id);
  LRESULT i = SendMessage(h, CB_GETCURSEL, 0, 0);
  // An editable combo box can hold text that matches no list entry; CB_GETCURSEL is then negative
  // and the text comes from the edit part.
  if (i < 0) return Text(h);
  char sz[64] = {};
  SendMessage(h, CB_GETLBTEXT, WPARAM(i), LPARAM(sz));
  return sz;
}

class SettingsDialogs : public tivortest::DriveTest {
 protected:
  SettingsDialogs() : DriveTest("tivor_setdlg_") {}

  void SetUp() override {
    DriveTest::SetUp();
    _chdir("C:\\");
    // A full path keeps the file on the test drive; a bare name would be looked up in the Windows
    // directory.
    snprintf(szIniFile, sizeof szIniFile, "%s", "C:\\TIVOR.INI");
    session = std::make_unique<testkit::UserSession>();
    hInst = GetModuleHandle("TIVOR");
    ASSERT_NE(hInst, 0);
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "tvx_frame";
    ASSERT_NE(RegisterClass(&wc), 0);
    // The same structure is registered twice, with just the procedure and the name changed for the
    // children.
    wc.lpfnWndProc = ChildProc;
    wc.lpszClassName = "TestChild";
    ASSERT_NE(RegisterClass(&wc), 0);
    hwndFrame = CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640, 460,
                             0, 0, hInst, nullptr);
    // No window menu is given; child windows are numbered from 0xFF00 upwards.
    CLIENTCREATESTRUCT ccs{0, 0xFF00};
    hwndMDIClient = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 600, 400,
                                 hwndFrame, HMENU(1), hInst, &ccs);
    ASSERT_NE(hwndMDIClient, 0);
    tvdm.Load();
    lpfnMessageBoxAnswer = Answer;
    boxes.clear();
    heard.clear();
    // These read the INI file and have to follow the setting of szIniFile. They also put the
    // program's globals back to a known state, since an earlier test may have changed them.
    LoadFonts();
    LoadDisplaySettings();
    LoadColours();
  }

  // A missing key comes back as "(none)", which tells it apart from a key with an empty value.
  std::string Ini(const char* section, const char* key) {
    char sz[64] = {};
    GetPrivateProfileString(section, key, "(none)", sz, sizeof sz, szIniFile);
    return sz;
  }

  void ResetArea() override {
    // Fonts and library go first, while the session that holds them still runs.
    FreeFonts();
    tvdm.Free();
    // These globals outlive the test, while their windows belong to its session. A handle left
    // behind could be taken for a live window by the next test.
    hwndTerminal = hwndFontMsgWnd = hwndConfList = 0;
    hwndFrame = hwndMDIClient = 0;
    lpfnMessageBoxAnswer = nullptr;
    session.reset();
    // With three null pointers the call flushes the cached INI file. It has to come before
    // szIniFile goes back to its plain name.
    WritePrivateProfileString(nullptr, nullptr, nullptr, szIniFile);
    snprintf(szIniFile, sizeof szIniFile, "%s", "TIVOR.INI");
  }

  HWND NewChild(const char* title) {
    // Child windows are made by asking the MDI client, which also activates the new one; the font
    // dialog's opening entry depends on that.
    MDICREATESTRUCT mcs{"TestChild", title, hInst, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0};
    HWND h = HWND(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)));
    // Delivers what creation left in the queue, so that it cannot arrive after a test has cleared
    // heard.
    testkit::Pump();
    return h;
  }

  HWND Open(UINT id, DLGPROC proc) {
    HWND h = CreateDialogParam(hInst, MAKEINTRESOURCE(id), hwndFrame, proc, 0);
    if (h) ShowWindow(h, SW_SHOW);
    testkit::Pump();
    return h;
  }

  // After OK or Cancel the dialog may already be destroyed when this returns, which is why callers
  // test IsWindow before destroying it.
  void Command(HWND hDlg, int id, WORD notify = BN_CLICKED) {
    SendMessage(hDlg, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(hDlg, id), notify));
    testkit::Pump();
  }

  void Choose(HWND hDlg, int id, const char* text) {
    HWND h = GetDlgItem(hDlg, id);
    LRESULT i = SendMessage(h, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    ASSERT_GE(i, 0) << text;
    // Setting the selection by message notifies nobody, so CBN_SELCHANGE is sent by hand; without
    // it the dialog would not learn of the choice.
    SendMessage(h, CB_SETCURSEL, WPARAM(i), 0);
    Command(hDlg, id, CBN_SELCHANGE);
  }

  // The expected heights are computed from the screen's own resolution, so the tests do not depend
  // on one fixed value.
  int Dpi() {
    HDC hdc = GetDC(0);
    int n = GetDeviceCaps(hdc, LOGPIXELSY);
    ReleaseDC(0, hdc);
    return n;
  }

  std::unique_ptr<testkit::UserSession> session;
  TvdmLoaded tvdm;
};

TEST_F(SettingsDialogs, FontSettingsOpensOnTheActiveWindowsFont) {
  struct Case {
    const char* what;
    int expected;  // dialog index
  } cases[] = {{"no window", 0}, {"message window", 0}, {"terminal", 2}, {"conference list", 5}, {"other", 1}};
  // Child windows pile up from case to case and the newest is the active one. By the last case the
  // message, terminal and conference windows all exist, yet the entry is 1, because the active
  // child is none of them.
  for (const Case& c : cases) {
    std::string what = c.what;
    if (what != "no window") {
      HWND h = NewChild(c.what);
      if (what == "message window") hwndFontMsgWnd = h;
      if (what == "terminal") hwndTerminal = h;
      if (what == "conference list") hwndConfList = h;
    }
    HWND hDlg = Open(IDD_FONTSETTINGS, FontSettingsDlgProc);
    ASSERT_NE(hDlg, 0);
    EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_FS_APPLYTO, CB_GETCURSEL, 0, 0), c.expected) << c.what;
    DestroyWindow(hDlg);
  }
}

TEST_F(SettingsDialogs, FontSettingsListsAndShowsTheRecords) {
  HWND hDlg = Open(IDD_FONTSETTINGS, FontSettingsDlgProc);
  ASSERT_NE(hDlg, 0);
  EXPECT_EQ(Text(hDlg), "Font Settings");
  EXPECT_EQ(Items(GetDlgItem(hDlg, IDC_FS_APPLYTO)),
            (std::vector<std::string>{"Message Window", "Edit Window", "Terminal Window", "Thread Window", "Status Bar",
                                      "Conference List", "Vab Lists", "Fixed Font"}));
  std::vector<std::string> faces = Items(GetDlgItem(hDlg, IDC_FS_FACE));
  ASSERT_FALSE(faces.empty());
  // The order is checked without regard to case, since a plain byte comparison would put
  // lower-case names after all capitals.
  EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end(), [](const std::string& a, const std::string& b) {
    return lstrcmpi(a.c_str(), b.c_str()) < 0;
  }));
  EXPECT_EQ(Selected(hDlg, IDC_FS_FACE), "Courier New");
  EXPECT_EQ(Selected(hDlg, IDC_FS_STYLE), "Regular");
  EXPECT_EQ(Selected(hDlg, IDC_FS_SIZE), "10");
  // Sizes in ascending order, without repeats.
  std::vector<int> sizes;
  // Compared as numbers: as text, "10" would sort before "8".
  for (const std::string& s : Items(GetDlgItem(hDlg, IDC_FS_SIZE))) sizes.push_back(std::stoi(s));
  ASSERT_FALSE(sizes.empty());
  EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
  EXPECT_EQ(std::adjacent_find(sizes.begin(), sizes.end()), sizes.end());
  // The terminal's entry offers fixed-pitch faces only.
  Choose(hDlg, IDC_FS_APPLYTO, "Terminal Window");
  std::vector<std::string> fixed = Items(GetDlgItem(hDlg, IDC_FS_FACE));
  EXPECT_LT(fixed.size(), faces.size());
  // The terminal's faces must be a true subset: fewer than before, and none that the full list
  // lacked.
  for (const std::string& f : fixed) EXPECT_EQ(std::find(faces.begin(), faces.end(), f) != faces.end(), true) << f;
  EXPECT_EQ(std::find(fixed.begin(), fixed.end(), "Arial"), fixed.end());
  EXPECT_EQ(Text(GetDlgItem(hDlg, IDCANCEL)), "&Close");  // another entry was chosen
  DestroyWindow(hDlg);
}

TEST_F(SettingsDialogs, OkAppliesWhatChangedAndSavesTheFile) {
  HWND msg = NewChild("Messages");
  hwndFontMsgWnd = msg;
  heard.clear();
  HWND hDlg = Open(IDD_FONTSETTINGS, FontSettingsDlgProc);
  Choose(hDlg, IDC_FS_SIZE, "12");
  Choose(hDlg, IDC_FS_STYLE, "Bold");
  // Copied after both choices but before OK. That its height differs from the final one shows that
  // the choices had not yet reached the record.
  LOGFONT before = aUserFonts[UF_MESSAGE];
  Command(hDlg, IDOK);
  EXPECT_EQ(aUserFonts[UF_MESSAGE].lfHeight, PointsToHeight(12, Dpi()));
  EXPECT_EQ(aUserFonts[UF_MESSAGE].lfWeight, 700);
  EXPECT_NE(before.lfHeight, aUserFonts[UF_MESSAGE].lfHeight);
  EXPECT_EQ(heard, (std::vector<std::pair<HWND, WPARAM>>{{msg, DC_MESSAGEFONT}}));  // only what changed
  std::string f = Slurp(Data("TIVOR.FNT"));
  // Eight records of 50 bytes after a 4-byte start: 4 + 8 * 50 = 404.
  ASSERT_EQ(f.size(), 404u);
  LOGFONT back;
  // The record is decoded from its place in the file instead of being copied over a LOGFONT, whose
  // layout in memory need not match the 50 bytes on disk.
  ReadLogFont(reinterpret_cast<const BYTE*>(f.data()) + 4 + UF_MESSAGE * 50, &back);
  EXPECT_EQ(back.lfHeight, PointsToHeight(12, Dpi()));
  EXPECT_EQ(back.lfWeight, 700);
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

TEST_F(SettingsDialogs, CancelKeepsNothingButWhatWasApplied) {
  HWND hDlg = Open(IDD_FONTSETTINGS, FontSettingsDlgProc);
  LOGFONT before = aUserFonts[UF_MESSAGE];
  Choose(hDlg, IDC_FS_SIZE, "14");
  Command(hDlg, IDCANCEL);
  // The whole record is compared, so a change to any field would show, not just one to the height.
  EXPECT_EQ(memcmp(&before, &aUserFonts[UF_MESSAGE], sizeof before), 0);
  EXPECT_FALSE(Exists(Data("TIVOR.FNT")));
  if (IsWindow(hDlg)) DestroyWindow(hDlg);

  // The second round differs by Apply: the record changes in memory at once and Cancel does not
  // take it back, but the font file is still not written.
  hDlg = Open(IDD_FONTSETTINGS, FontSettingsDlgProc);
  Choose(hDlg, IDC_FS_SIZE, "14");
  Command(hDlg, IDC_FS_APPLY);
  EXPECT_EQ(Text(GetDlgItem(hDlg, IDCANCEL)), "&Close");
  EXPECT_EQ(aUserFonts[UF_MESSAGE].lfHeight, PointsToHeight(14, Dpi()));
  Command(hDlg, IDCANCEL);
  EXPECT_EQ(aUserFonts[UF_MESSAGE].lfHeight, PointsToHeight(14, Dpi()));  // applied stays, unsaved
  EXPECT_FALSE(Exists(Data("TIVOR.FNT")));
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

TEST_F(SettingsDialogs, TheTerminalKeepsItsOemFont) {
  hwndTerminal = NewChild("Terminal");
  heard.clear();
  HWND hDlg = Open(IDD_FONTSETTINGS, FontSettingsDlgProc);
  // The terminal is the active child, so the dialog opens on its entry without a choice being
  // made.
  ASSERT_EQ(SendDlgItemMessage(hDlg, IDC_FS_APPLYTO, CB_GETCURSEL, 0, 0), 2);
  Command(hDlg, IDOK);  // the record is read back (weight 400 for Regular) and applied
  // 255 is OEM_CHARSET, and 0x31 below is FF_MODERN with FIXED_PITCH. Both must survive the trip
  // through the dialog's controls, which show neither.
  EXPECT_EQ(aUserFonts[UF_TERMINAL].lfCharSet, 255);
  EXPECT_EQ(aUserFonts[UF_TERMINAL].lfPitchAndFamily, 0x31);
  EXPECT_EQ(heard, (std::vector<std::pair<HWND, WPARAM>>{{hwndTerminal, 0}}));  // told directly, not broadcast
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

TEST_F(SettingsDialogs, DisplaySettingsChecksTheWrapColumn) {
  HWND child = NewChild("Messages");
  struct Case {
    const char* wrap;
    // 39 and 81 lie just outside the limits and x is no number. The valid 60 has to come last,
    // because the refused cases expect the column to be still 74.
    bool stays;
  } cases[] = {{"39", true}, {"81", true}, {"x", true}, {"60", false}};
  for (const Case& c : cases) {
    heard.clear();
    boxes.clear();
    HWND hDlg = Open(IDD_DISPLAYSETTINGS, DisplaySettingsDlgProc);
    ASSERT_NE(hDlg, 0);
    EXPECT_EQ(GetDlgItemInt(hDlg, IDC_DS_WRAP, nullptr, FALSE), UINT(nWordWrap));
    SetDlgItemText(hDlg, IDC_DS_WRAP, c.wrap);
    Command(hDlg, IDOK);
    if (c.stays) {
      // One box for each refusal. Neither the setting nor the child windows may have been touched
      // by then.
      ASSERT_EQ(boxes.size(), 1u) << c.wrap;
      EXPECT_NE(boxes[0].find("40 to 80"), std::string::npos) << boxes[0];
      EXPECT_EQ(nWordWrap, 74) << c.wrap;
      EXPECT_TRUE(heard.empty());
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(nWordWrap, 60);
      // The fallback of 0 cannot be mistaken for the saved value, so a key that was never written
      // fails the check.
      EXPECT_EQ(GetIniInt("Settings", "wordwrap", 0), 60);
      EXPECT_EQ(heard, (std::vector<std::pair<HWND, WPARAM>>{{child, DC_LAYOUT}}));
    }
    // A refused OK leaves the dialog open, so it is removed here before the next case opens its
    // own.
    if (IsWindow(hDlg)) DestroyWindow(hDlg);
  }
}

TEST_F(SettingsDialogs, DisplaySettingsFlagsWithoutALayoutChangeTellNobody) {
  NewChild("Messages");
  heard.clear();
  HWND hDlg = Open(IDD_DISPLAYSETTINGS, DisplaySettingsDlgProc);
  // Both flags start switched on, so clearing them is a real change and not a repeat of the loaded
  // state.
  EXPECT_EQ(IsDlgButtonChecked(hDlg, IDC_DS_BEEP), 1u);
  CheckDlgButton(hDlg, IDC_DS_BEEP, 0);
  CheckDlgButton(hDlg, IDC_DS_AUTOINDENT, 0);
  Command(hDlg, IDOK);
  EXPECT_FALSE(fMsgBeep);
  EXPECT_FALSE(fAutoIndent);
  EXPECT_TRUE(fNewKeys);
  // Each fallback is the opposite of the value expected, so a missing key cannot pass. New keys
  // was not touched in the dialog but is written all the same.
  EXPECT_EQ(GetIniInt("Settings", "msgbeep", 1), 0);
  EXPECT_EQ(GetIniInt("Settings", "autoindent", 1), 0);
  EXPECT_EQ(GetIniInt("Settings", "newkeys", 0), 1);
  EXPECT_TRUE(heard.empty());
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  // Cancel keeps nothing.
  hDlg = Open(IDD_DISPLAYSETTINGS, DisplaySettingsDlgProc);
  CheckDlgButton(hDlg, IDC_DS_BEEP, 1);
  Command(hDlg, IDCANCEL);
  EXPECT_FALSE(fMsgBeep);
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

}  // namespace

namespace {

// Compares with the golden picture kept in the tree; the picture drawn now is
// written into the build folder (TIVOR_UPDATE_GOLDEN=1 writes the golden one).
void ExpectGolden(HWND h, const std::string& name) {
  tivortest::ExpectWindowGolden(h, "tests/shell/settings/golden", name);
}

TEST(ColourValues, ParseAndFormat) {
  // Parts beyond a byte are cut to their low eight bits: 300 becomes 300 - 256 = 44 and -1 becomes
  // 255. Fewer than three numbers, or words, make the parse fail.
  struct Case {
    const char* text;
    BOOL ok;
    COLORREF cr;
  } cases[] = {
      {"0 128 255", TRUE, RGB(0, 128, 255)},
      {"  1   2 3", TRUE, RGB(1, 2, 3)},
      {"300 -1 5", TRUE, RGB(44, 255, 5)},
      {"1 2", FALSE, 0},
      {"", FALSE, 0},
      {"red green blue", FALSE, 0},
  };
  for (const Case& c : cases) {
    COLORREF cr = 0x12345678;
    EXPECT_EQ(ParseColour(c.text, &cr), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(cr, c.cr) << c.text;
    }
  }
  char sz[20];
  FormatColour(RGB(0, 128, 255), sz, sizeof sz);
  EXPECT_STREQ(sz, "0 128 255");
  EXPECT_EQ(PaletteColour(8), RGB(255, 0, 0));
  // Positions run from 0 to 47; one past the end gives 0, which is also the value of black, so the
  // result alone does not show that the position was out of range.
  EXPECT_EQ(PaletteColour(48), COLORREF(0));
  EXPECT_EQ(PalettePosition(RGB(0xC0, 0xDC, 0xC0)), 11);
  // A colour that is not in the palette has no position, which the colour dialog meets when the
  // INI holds one.
  EXPECT_EQ(PalettePosition(RGB(1, 2, 3)), -1);
}

TEST_F(SettingsDialogs, ColoursLoadFromTheIniOrTheirDefaults) {
  // One key is valid, one cannot be parsed and one is empty. The last two end at the default, just
  // as a missing key does.
  WritePrivateProfileString("Colours", "message", "0 128 255", szIniFile);
  WritePrivateProfileString("Colours", "edit", "not a colour", szIniFile);
  WritePrivateProfileString("Colours", "status", "", szIniFile);
  LoadColours();
  EXPECT_EQ(aColours[CI_MESSAGE], RGB(0, 128, 255));
  EXPECT_EQ(aColours[CI_EDIT], GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(aColours[CI_STATUS], GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(aColours[CI_MARKED], RGB(0, 0, 255));
  EXPECT_EQ(aColours[CI_TERMINALBACKGND], GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(aColours[CI_RESIGNEDTOPIC], GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(SettingsDialogs, ColourSettingsChangesOnlyWhatTheUserPicked) {
  WritePrivateProfileString("Colours", "message", "1 2 3", szIniFile);  // outside the palette
  LoadColours();
  HWND child = NewChild("Messages");
  heard.clear();
  HWND hDlg = Open(IDD_COLOURSETTINGS, ColoursDlgProc);
  ASSERT_NE(hDlg, 0);
  EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_CS_ITEM, LB_GETCOUNT, 0, 0), CI_COUNT);
  // The buttons past the palette are inert.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 6298)));
  // The palette buttons start at 6250, so 6297 is position 47, the last one, and 6298 is the first
  // past it.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 6297)));
  // Position 50. The command goes straight to the dialog and so gets past the disabled button; the
  // dialog has to ignore it by itself.
  Command(hDlg, 6300);
  Command(hDlg, IDOK);  // nothing picked: nothing changes, nothing is written
  EXPECT_EQ(aColours[CI_MESSAGE], RGB(1, 2, 3));
  EXPECT_EQ(Ini("Colours", "message"), "1 2 3");
  // A default colour that was not picked is not written, so it does not become a fixed value in
  // the file.
  EXPECT_EQ(Ini("Colours", "edit"), "(none)");
  if (IsWindow(hDlg)) DestroyWindow(hDlg);

  hDlg = Open(IDD_COLOURSETTINGS, ColoursDlgProc);
  SendDlgItemMessage(hDlg, IDC_CS_ITEM, LB_SETCURSEL, CI_MARKED, 0);
  Command(hDlg, IDC_CS_ITEM, LBN_SELCHANGE);
  // 6258 is position 8, red in the palette.
  Command(hDlg, 6258);  // red
  heard.clear();
  Command(hDlg, IDC_CS_APPLY);
  EXPECT_EQ(aColours[CI_MARKED], RGB(255, 0, 0));
  EXPECT_EQ(Ini("Colours", "marked"), "(none)");  // Apply writes nothing
  EXPECT_EQ(Text(GetDlgItem(hDlg, IDCANCEL)), "&Close");
  (void)child;
  // Nothing was picked after Apply, yet OK must still save the colour: applying it does not make
  // it count as saved.
  Command(hDlg, IDOK);
  EXPECT_EQ(Ini("Colours", "marked"), "255 0 0");
  // The colour outside the palette survives in the file and in memory, because its item was never
  // given a new one.
  EXPECT_EQ(Ini("Colours", "message"), "1 2 3");
  EXPECT_EQ(aColours[CI_MESSAGE], RGB(1, 2, 3));
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

TEST_F(SettingsDialogs, ColourDefaultsThenCancelKeepTheIni) {
  WritePrivateProfileString("Colours", "marked", "0 255 0", szIniFile);
  LoadColours();
  HWND hDlg = Open(IDD_COLOURSETTINGS, ColoursDlgProc);
  Command(hDlg, IDC_CS_DEFAULTS);
  EXPECT_EQ(aColours[CI_MARKED], RGB(0, 0, 255));  // set at once
  // Cancel does not undo the defaults in memory, but the file keeps its old value, so the next
  // LoadColours would bring green back.
  Command(hDlg, IDCANCEL);
  EXPECT_EQ(aColours[CI_MARKED], RGB(0, 0, 255));
  EXPECT_EQ(Ini("Colours", "marked"), "0 255 0");
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  // Defaults then OK: the keys go, so that system colours follow the system.
  hDlg = Open(IDD_COLOURSETTINGS, ColoursDlgProc);
  Command(hDlg, IDC_CS_DEFAULTS);
  Command(hDlg, IDOK);
  EXPECT_EQ(Ini("Colours", "marked"), "(none)");
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

TEST_F(SettingsDialogs, PicturesOfTheDialogs) {
  HWND hDlg = Open(IDD_FONTSETTINGS, FontSettingsDlgProc);
  // Painting is forced and the queue emptied before the picture is taken; otherwise parts of the
  // dialog might not be drawn yet.
  UpdateWindow(hDlg);
  testkit::Pump();
  ExpectGolden(hDlg, "fontsettings");
  DestroyWindow(hDlg);
  hDlg = Open(IDD_DISPLAYSETTINGS, DisplaySettingsDlgProc);
  UpdateWindow(hDlg);
  testkit::Pump();
  ExpectGolden(hDlg, "displaysettings");
  DestroyWindow(hDlg);
  hDlg = Open(IDD_COLOURSETTINGS, ColoursDlgProc);
  UpdateWindow(hDlg);
  testkit::Pump();
  ExpectGolden(hDlg, "coloursettings");
  DestroyWindow(hDlg);
  std::filesystem::create_directories(base_ + "/c/TIVOR/DATA");
  std::filesystem::create_directories(base_ + "/c/TIVOR/SCRIPTS");
  // The record below has an empty path, so the picker opens on the current folder. Both are fixed
  // here because the folders appear in the picture.
  _chdir("C:\\TIVOR");
  CHANGEDIRREC rec{};
  // Open passes no parameter, so this dialog is created directly. The record must stay alive for
  // as long as the dialog does, since it gets a pointer to it.
  hDlg = CreateDialogParam(hInst, MAKEINTRESOURCE(IDD_CHANGEDIR), hwndFrame, ChangeDirDlgProc, LPARAM(&rec));
  ShowWindow(hDlg, SW_SHOW);
  UpdateWindow(hDlg);
  testkit::Pump();
  ExpectGolden(hDlg, "changedirectory");
  DestroyWindow(hDlg);
  hDlg = Open(IDD_DIRECTORIES, DirectoriesDlgProc);
  UpdateWindow(hDlg);
  testkit::Pump();
  ExpectGolden(hDlg, "directories");
  DestroyWindow(hDlg);
}

}  // namespace
