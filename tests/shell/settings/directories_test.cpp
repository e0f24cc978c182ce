// The directories: the [Extensions] lookup, the association dialogs, the Directories
// dialog with its folder checks and the move onto another data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "platform/testkit/user_kit.h"
#include "res/settings.h"
#include "shell/directories.h"
#include "shell/shell.h"
#include "tests/support/drive_fixture.h"
#include "tvdm_kit.h"
#include "views/addrbook.h"

namespace {

// Tests where files are sent by their extension and how the program's directories are changed,
// with a real INI file and real folders on a test drive. Run plays one scripted turn inside
// ShellDialog; a turn that opens a further dialog queues a second script for it. Message boxes are
// kept in boxes and answered with boxAnswer, which SetUp sets to Yes. The last tests load a
// message base, which ResetArea frees before the library and the session go.
std::vector<std::string> boxes;
int boxAnswer = IDYES;
// The answer is read when the box comes up, so a test can change boxAnswer between two runs.
int Answer(LPCSTR text, UINT, int) {
  boxes.emplace_back(text);
  return boxAnswer;
}

std::vector<std::string> Rows(HWND hList) {
  std::vector<std::string> out;
  for (int i = 0; i < SendMessage(hList, LB_GETCOUNT, 0, 0); ++i) {
    char sz[120] = {};
    SendMessage(hList, LB_GETTEXT, WPARAM(i), LPARAM(sz));
    out.emplace_back(sz);
  }
  return out;
}

class DirectoriesTest : public tivortest::DriveTest {
 protected:
  DirectoriesTest() : DriveTest("tivor_dirs_") {}
  void SetUp() override {
    DriveTest::SetUp();
    _chdir("C:\\");
    snprintf(szIniFile, sizeof szIniFile, "%s", "C:\\TIVOR.INI");
    // The directories are set in the globals, not read from the INI. The folders are made as well,
    // so the dialog has nothing to ask about unless a test removes one.
    strcpy(szDownloadDir, "C:\\DL");
    strcpy(szUploadDir, "C:\\UP");
    strcpy(szScriptDir, "C:\\SCRIPTS");
    for (const char* d : {"DL", "UP", "SCRIPTS", "TIVOR/ARCHIVE"})
      std::filesystem::create_directories(base_ + "/c/" + d);
    session = std::make_unique<testkit::UserSession>();
    hInst = GetModuleHandle("TIVOR");
    tvdm.Load();
    boxes.clear();
    boxAnswer = IDYES;
    lpfnMessageBoxAnswer = Answer;
    fInSession = FALSE;
  }
  void ResetArea() override {
    // The bases and the address book are released while the library is still loaded; the INI cache
    // is flushed under the old name before szIniFile is set back.
    FreeDatabase();
    FreeOutBasket();
    ClearAddressBook();
    tvdm.Free();
    lpfnMessageBoxAnswer = nullptr;
    session.reset();
    WritePrivateProfileString(nullptr, nullptr, nullptr, szIniFile);
    snprintf(szIniFile, sizeof szIniFile, "%s", "TIVOR.INI");
  }
  // Runs a dialog with one scripted turn.
  int Run(UINT id, DLGPROC proc, LPARAM lParam, std::function<void(HWND)> turn) {
    testkit::ModalScript script;
    // The turn has to close its dialog, because ShellDialog does not return before that.
    script.Then(MSGF_DIALOGBOX, [turn] {
      turn(GetActiveWindow());
      return 0;
    });
    int r = ShellDialog(0, id, proc, lParam);
    EXPECT_TRUE(script.Done());
    return r;
  }
  static void Press(HWND d, int id) {
    SendMessage(d, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(d, id), BN_CLICKED));
  }
  std::unique_ptr<testkit::UserSession> session;
  TvdmLoaded tvdm;
};

TEST_F(DirectoriesTest, ExtensionsSendFilesToTheirDirectory) {
  // The argument is one list row: the extension, a tab and the directory. Without the tab and
  // directory, as further down, the key is removed.
  SetExtensionDirectory(".zip\tC:\\Zips");
  SetExtensionDirectory(".GZ\tC:\\Archives\\Gz");
  WritePrivateProfileString("Extensions", ".TXT", "", szIniFile);  // an empty value is none
  // Extensions match in either case, and a file without a known one goes to the download
  // directory. So does x.tar.gz although .GZ is listed, while A.GZ finds its entry: the part after
  // the last dot alone does not decide.
  struct Case {
    const char* file;
    const char* dir;
  } cases[] = {
      {"FILE.ZIP", "C:\\Zips"},
      {"file.zip", "C:\\Zips"},
      {"C:\\DL\\A.ZIP", "C:\\Zips"},
      {"x.tar.gz", "C:\\DL"},
      {"NOEXT", "C:\\DL"},
      {"readme.txt", "C:\\DL"},
      {"D:\\X\\A.GZ", "C:\\Archives\\Gz"},
      {"trailingdot.", "C:\\DL"},
  };
  for (const Case& c : cases) {
    char dir[260];
    GetExtensionDirectory(dir, sizeof dir, c.file);
    EXPECT_STREQ(dir, c.dir) << c.file;
  }
  char ini[64] = {};
  GetPrivateProfileString("Extensions", ".ZIP", "", ini, sizeof ini, szIniFile);
  EXPECT_STREQ(ini, "C:\\Zips");  // the directory keeps its case
  SetExtensionDirectory(".ZIP");  // no directory: the key goes
  // The fallback text shows that the key itself is gone; an empty value would come back as an
  // empty string.
  GetPrivateProfileString("Extensions", ".ZIP", "(gone)", ini, sizeof ini, szIniFile);
  EXPECT_STREQ(ini, "(gone)");
}

TEST_F(DirectoriesTest, AssociationsAreAddedOnceAndDeleted) {
  SetExtensionDirectory(".ARC\tC:\\ARC");
  int r = Run(IDD_ASSOCIATEDIRS, AssociateDirsDlgProc, 0, [&](HWND d) {
    HWND list = GetDlgItem(d, IDC_AD_LIST);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{".ARC\tC:\\ARC"}));
    // New: an extension typed without its dot and in lower case.
    testkit::ModalScript inner;
    // Both turns are queued before New is pressed, and each press uses up one of them in order.
    // The typed "zip" becomes ".ZIP", so the second entry counts as the same extension and
    // replaces the directory.
    inner.Then(MSGF_DIALOGBOX, [] {
      HWND a = GetActiveWindow();
      SetDlgItemText(a, IDC_AS_EXT, "zip");
      SetDlgItemText(a, IDC_AS_DIR, "C:\\Zips");
      Press(a, IDOK);
      return 0;
    });
    inner.Then(MSGF_DIALOGBOX, [] {
      HWND a = GetActiveWindow();
      SetDlgItemText(a, IDC_AS_EXT, ".ZIP");
      SetDlgItemText(a, IDC_AS_DIR, "C:\\Other");
      Press(a, IDOK);
      return 0;
    });
    Press(d, IDC_AD_NEW);
    Press(d, IDC_AD_NEW);  // the same extension again: still one row
    EXPECT_EQ(Rows(list), (std::vector<std::string>{".ARC\tC:\\ARC", ".ZIP\tC:\\Other"}));
    // The selection is set once for two deletions: after the first the dialog must select the
    // remaining row by itself, or the second press would have nothing to delete.
    SendMessage(list, LB_SETCURSEL, 0, 0);
    Press(d, IDC_AD_DELETE);
    Press(d, IDC_AD_DELETE);
    EXPECT_TRUE(Rows(list).empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_AD_DELETE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_AD_EDIT)));
    Press(d, IDOK);
  });
  EXPECT_EQ(r, 1);
  char ini[64] = {};
  // A null key asks for the names of all keys in the section, so an empty result means that none
  // is left.
  GetPrivateProfileString("Extensions", nullptr, "", ini, sizeof ini, szIniFile);
  EXPECT_STREQ(ini, "");  // every key deleted, none left empty
}

TEST_F(DirectoriesTest, AMissingDirectoryIsOfferedAndMade) {
  std::filesystem::remove_all(base_ + "/c/SCRIPTS");
  struct Case {
    int answer;
    bool made, closed;
  } cases[] = {{IDNO, false, false}, {IDYES, true, true}};
  for (const Case& c : cases) {
    boxes.clear();
    boxAnswer = c.answer;
    bool open = false;
    int r = Run(IDD_DIRECTORIES, DirectoriesDlgProc, 0, [&](HWND d) {
      char sz[144];
      GetDlgItemText(d, IDC_DR_SCRIPT, sz, sizeof sz);
      EXPECT_STREQ(sz, "C:\\SCRIPTS");
      Press(d, IDOK);
      // After No the dialog is still open and has to be cancelled here, giving 0; after Yes it has
      // closed itself with 1.
      open = IsWindowVisible(d) != 0;
      if (open) Press(d, IDCANCEL);
    });
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("Directory does not exist. Create it ?"), std::string::npos);
    EXPECT_EQ(std::filesystem::exists(base_ + "/c/SCRIPTS"), c.made);
    EXPECT_EQ(!open, c.closed);
    EXPECT_EQ(r, c.closed ? 1 : 0);
  }
  char ini[144] = {};
  GetPrivateProfileString("Directories", "script", "", ini, sizeof ini, szIniFile);
  EXPECT_STREQ(ini, "C:\\SCRIPTS");
}

TEST_F(DirectoriesTest, TheDataDirectorySwitchSavesFirstAndIsRefusedWhenItCannot) {
  std::filesystem::create_directories(base_ + "/c/OTHER");
  ASSERT_TRUE(LoadDatabase());
  ASSERT_NE(CREATECONFERENCE("Old"), nullptr);
  // Marks the base as unsaved, so that the switch has something to write before it leaves the old
  // directory.
  fDatabaseDirty = TRUE;
  // During a connection: refused, nothing changes.
  fInSession = TRUE;
  EXPECT_FALSE(SwitchDataDirectory(0, "C:\\OTHER"));
  fInSession = FALSE;
  EXPECT_STREQ(szDataDir, "C:\\TIVOR\\DATA");
  ASSERT_NE(OPENCONFERENCE("Old"), nullptr);
  // A save that fails keeps the old directory and the unsaved conference.
  platform::faults::FailNth(platform::faults::Op::Create, 1);
  EXPECT_FALSE(SwitchDataDirectory(0, "C:\\OTHER"));
  platform::faults::Reset();
  EXPECT_STREQ(szDataDir, "C:\\TIVOR\\DATA");
  EXPECT_NE(OPENCONFERENCE("Old"), nullptr);
  // Then it goes: the old base is on disk, the new one is loaded.
  boxes.clear();
  EXPECT_TRUE(SwitchDataDirectory(0, "C:\\OTHER"));
  EXPECT_STREQ(szDataDir, "C:\\OTHER");
  // The new directory holds no such conference, which shows that the old base was replaced and not
  // merely renamed.
  EXPECT_EQ(OPENCONFERENCE("Old"), nullptr);
  EXPECT_TRUE(Exists(base_ + "/c/TIVOR/DATA/DATABASE.DAT"));
  // Going back reads the base from disk again, so finding the conference proves that the first
  // switch really saved it.
  EXPECT_TRUE(SwitchDataDirectory(0, "C:\\TIVOR\\DATA"));
  EXPECT_NE(OPENCONFERENCE("Old"), nullptr);
}

TEST_F(DirectoriesTest, OnlyTheCaseOfTheMessagesPathIsNoSwitch) {
  ASSERT_TRUE(LoadDatabase());
  ASSERT_NE(CREATECONFERENCE("Kept"), nullptr);
  int r = Run(IDD_DIRECTORIES, DirectoriesDlgProc, 0, [&](HWND d) {
    SetDlgItemText(d, IDC_DR_DATA, "c:\\tivor\\data");
    Press(d, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_NE(OPENCONFERENCE("Kept"), nullptr) << "the base was not reloaded";
  // A switch would have left the path as typed, in lower case; the old spelling shows that none
  // took place.
  EXPECT_STREQ(szDataDir, "C:\\TIVOR\\DATA");
}

}  // namespace
