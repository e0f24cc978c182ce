// The folder picker: the tree of a folder, the drive list with its kinds, and
// CHANGEDIRECTORY's choices, typed paths and cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "msgbase/texts.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/user_kit.h"
#include "res/settings.h"
#include "shell/changedir.h"
#include "tests/support/drive_fixture.h"
#include "tvdm_kit.h"

namespace {

// Tests the folder picker on a temporary C: drive by reading back what its controls hold. The tree
// and drive list are filled into bare controls and compared row by row; the dialog itself goes
// through Run, which queues one turn that acts on the active window while CHANGEDIRECTORY is
// waiting. SetUp makes OTHER the current folder, away from the paths the tests open, so a picker
// that left the current folder changed would be noticed.
struct Row {
  std::string text;
  WORD level, kind;
  bool operator==(const Row&) const = default;
};

// Each row's item data packs two numbers: the depth in the low word and the CD_ kind in the high
// word. A folder one step below the root thus reads back as level 1 with its kind beside it.
std::vector<Row> Rows(HWND h) {
  std::vector<Row> out;
  int n = int(SendMessage(h, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char sz[64] = {};
    SendMessage(h, LB_GETTEXT, WPARAM(i), LPARAM(sz));
    DWORD d = DWORD(SendMessage(h, LB_GETITEMDATA, WPARAM(i), 0));
    out.push_back({sz, LOWORD(d), HIWORD(d)});
  }
  return out;
}

std::string Text(HWND h) {
  char sz[300] = {};
  GetWindowText(h, sz, sizeof sz);
  return sz;
}

class ChangeDirTest : public tivortest::DriveTest {
 protected:
  ChangeDirTest() : DriveTest("tivor_cd_") {}
  void SetUp() override {
    DriveTest::SetUp();
    // ARCHIVE is made last although it sorts first, so the order the tree test expects does not
    // simply follow creation.
    for (const char* d : {"TIVOR/DATA", "TIVOR/SCRIPTS", "TIVOR/ARCHIVE", "OTHER"})
      std::filesystem::create_directories(base_ + "/c/" + d);
    _chdir("C:\\OTHER");
    session = std::make_unique<testkit::UserSession>();
    hInst = GetModuleHandle("TIVOR");
    tvdm.Load();
  }
  // Undoes SetUp in reverse: the library is freed while the user session it was loaded into still
  // exists.
  void ResetArea() override {
    tvdm.Free();
    session.reset();
  }
  // Runs CHANGEDIRECTORY with one scripted turn of the dialog.
  int Run(CHANGEDIRREC& rec, std::function<void(HWND)> turn) {
    testkit::ModalScript script;
    // The script must be queued before the modal call, which does not return until the dialog
    // ends. The turn therefore has to close the dialog itself, by OK, Cancel or a double click on
    // the current row.
    script.Then(MSGF_DIALOGBOX, [turn] {
      turn(GetActiveWindow());
      return 0;
    });
    int r = CHANGEDIRECTORY(&rec);
    // Catches a dialog that never opened, in which case the checks inside the turn would silently
    // not have run.
    EXPECT_TRUE(script.Done());
    return r;
  }
  // Looks the row up by its text at the time of the call, so it works on whatever the tree shows
  // after an earlier double click. The ASSERT leaves this helper only; the calling test goes on.
  static void DoubleClick(HWND hDlg, const char* row) {
    HWND tree = GetDlgItem(hDlg, IDC_CD_TREE);
    LRESULT i = SendMessage(tree, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(row));
    ASSERT_GE(i, 0) << row;
    // LB_SETCURSEL sends no notification, so the double click is reported by hand, with the list
    // handle and the code packed into lParam.
    SendMessage(tree, LB_SETCURSEL, WPARAM(i), 0);
    SendMessage(hDlg, WM_COMMAND, IDC_CD_TREE, MAKELPARAM(tree, LBN_DBLCLK));
  }
  static void Press(HWND hDlg, int id) {
    SendMessage(hDlg, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(hDlg, id), BN_CLICKED));
  }

  std::unique_ptr<testkit::UserSession> session;
  TvdmLoaded tvdm;
};

TEST_F(ChangeDirTest, TheTreeHoldsAncestorsTheFolderAndItsSubfolders) {
  HWND tree = CreateWindow("LISTBOX", "", WS_CHILD, 0, 0, 100, 100, GetDesktopWindow(), 0, hInst, nullptr);
  HWND hidden = CreateWindow("LISTBOX", "", WS_CHILD, 0, 0, 100, 100, GetDesktopWindow(), 0, hInst, nullptr);
  // The path is given with and without its closing backslash and must give the same rows. The
  // second pass fills the same list again, so rows left over from the first would show up as
  // duplicates.
  for (const char* path : {"C:\\TIVOR", "C:\\TIVOR\\"}) {
    FillDirectoryTree(tree, hidden, path);
    EXPECT_EQ(Text(tree), "c:\\tivor") << path;
    EXPECT_EQ(Rows(tree), (std::vector<Row>{{"c:\\", 0, CD_ANCESTOR},
                                            {"tivor", 1, CD_CURRENT},
                                            {"archive", 2, CD_SUBFOLDER},
                                            {"data", 2, CD_SUBFOLDER},
                                            {"scripts", 2, CD_SUBFOLDER}}))
        << path;
    // Row 1 is the current folder: one ancestor, the root, stands above it.
    EXPECT_EQ(SendMessage(tree, LB_GETCURSEL, 0, 0), 1);
  }
  FillDirectoryTree(tree, hidden, "C:\\");
  std::vector<Row> root = Rows(tree);
  ASSERT_FALSE(root.empty());
  // The root has no ancestor, so it is itself the current row at level 0.
  EXPECT_EQ(root[0], (Row{"c:\\", 0, CD_CURRENT}));
  for (const Row& r : root) EXPECT_NE(r.text[0], '.') << r.text;
  DestroyWindow(tree);
  DestroyWindow(hidden);
}

TEST_F(ChangeDirTest, DriveKindsLabelsAndNetworkNames) {
  for (const char* d : {"d", "e", "f"}) std::filesystem::create_directories(base_ + "/" + d);
  // C gets a label but no type and is still expected to be fixed. The dot in Tivor.Disk is dropped
  // and the case lowered, which gives "tivordisk" in the list.
  Put(base_ + "/platform.ini", "[drive]\nD=" + base_ + "/d\nD.type=cdrom\nE=" + base_ + "/e\nE.type=remote\n" +
                                   "E.network=\\\\SERVER\\SHARE\nF=" + base_ +
                                   "/f\nF.type=ramdisk\nC.label=Tivor.Disk\n");
  setenv("TIVOR_CONFIG", (base_ + "/platform.ini").c_str(), 1);
  // The file and the variable have to be in place before the reload; the DOS layer is then reset
  // so that it starts from the new drives.
  platform::config::Reload();
  platform::dos::ResetForTests();
  struct Case {
    const char* row;
    UINT type;
  } cases[] = {{"c:", CD_FIXED}, {"d:", CD_CDROM}, {"e:", CD_NETWORK}, {"f:", CD_RAMDISK}, {"g:", 0}};
  for (const Case& c : cases) EXPECT_EQ(DriveType(c.row), c.type) << c.row;
  HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 100, 100,
                            GetDesktopWindow(), 0, hInst, nullptr);
  HWND hidden = CreateWindow("LISTBOX", "", WS_CHILD, 0, 0, 100, 100, GetDesktopWindow(), 0, hInst, nullptr);
  FillDriveList(combo, hidden);
  std::vector<std::string> rows;
  for (int i = 0; i < SendMessage(combo, CB_GETCOUNT, 0, 0); ++i) {
    char sz[64] = {};
    SendMessage(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(sz));
    rows.emplace_back(sz);
    DWORD d = DWORD(SendMessage(combo, CB_GETITEMDATA, WPARAM(i), 0));
    // DriveType is given the whole row here, label or share name included, so it has to cope with
    // text after the colon.
    EXPECT_EQ(HIWORD(d), DriveType(sz)) << sz;
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"c:  tivordisk", "d:  ", "e:  \\\\server\\share", "f:  "}));
  char sel[64] = {};
  SendMessage(combo, CB_GETLBTEXT, WPARAM(SendMessage(combo, CB_GETCURSEL, 0, 0)), LPARAM(sel));
  // The selection starts on the current drive, which SetUp left at C.
  EXPECT_EQ(sel[0], 'c');
  DestroyWindow(combo);
  DestroyWindow(hidden);
}

TEST_F(ChangeDirTest, ChoosingAFolderByDoubleClicks) {
  CHANGEDIRREC rec{};
  strcpy(rec.szTitle, "Pick the Folder");
  strcpy(rec.szPrompt, "&Folder:");
  strcpy(rec.szPath, "C:\\TIVOR");
  std::string caption, prompt, edit;
  int r = Run(rec, [&](HWND d) {
    caption = Text(d);
    prompt = Text(GetDlgItem(d, IDC_CD_PROMPT));
    // The first double click moves the tree into data; the lookup for the second then finds data
    // as the current row.
    DoubleClick(d, "data");
    edit = Text(GetDlgItem(d, IDC_CD_EDIT));
    DoubleClick(d, "data");  // the shown folder's own row: as OK
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(caption, "Pick the Folder");
  EXPECT_EQ(prompt, "&Folder:");
  EXPECT_EQ(edit, "c:\\tivor\\data");
  EXPECT_STREQ(rec.szPath, "c:\\tivor\\data");
  char cwd[_MAX_PATH];
  _getcwd(cwd, sizeof cwd);
  EXPECT_STREQ(cwd, "C:\\OTHER");  // the current folder comes back whatever was chosen
}

TEST_F(ChangeDirTest, AncestorsTypedPathsAndCancel) {
  CHANGEDIRREC rec{};
  strcpy(rec.szPath, "C:\\TIVOR\\DATA\\");
  std::string shown;
  int r = Run(rec, [&](HWND d) {
    // The record's title is empty, so the dialog falls back to its own caption.
    EXPECT_EQ(Text(d), "Change Directory");
    DoubleClick(d, "tivor");  // an ancestor
    shown = Text(GetDlgItem(d, IDC_CD_EDIT));
    // A typed path is neither checked for existence nor lowered in case, unlike one picked from
    // the tree.
    SetDlgItemText(d, IDC_CD_EDIT, "C:\\NOT\\THERE");
    Press(d, IDOK);  // typed: returned as typed
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(shown, "c:\\tivor");
  EXPECT_STREQ(rec.szPath, "C:\\NOT\\THERE");

  CHANGEDIRREC none{};
  strcpy(none.szPath, "C:\\TIVOR");
  r = Run(none, [&](HWND d) {
    // Browsing changes the tree and the edit field, but the record is left alone unless the dialog
    // ends with OK.
    DoubleClick(d, "scripts");
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(none.szPath, "C:\\TIVOR");
  char cwd[_MAX_PATH];
  _getcwd(cwd, sizeof cwd);
  EXPECT_STREQ(cwd, "C:\\OTHER");
}

TEST_F(ChangeDirTest, AnEmptyPathStartsAtTheCurrentFolder) {
  CHANGEDIRREC rec{};
  std::vector<Row> rows;
  int r = Run(rec, [&](HWND d) {
    rows = Rows(GetDlgItem(d, IDC_CD_TREE));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));  // nothing typed yet
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(r, 0);
  // Two rows, the root and OTHER: the folder has no subfolders, and an empty path resolved to the
  // current folder.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (Row{"other", 1, CD_CURRENT}));
}

TEST_F(ChangeDirTest, AnUnterminatedRecordIsReadWithinItsFields) {
  CHANGEDIRREC rec;
  // No field holds a terminating zero. Reading the title as a plain string would run on into the
  // fields after it and give a caption longer than 39 characters.
  memset(&rec, 'x', sizeof rec);
  rec.hwndOwner = HWND(0x7777);  // no such window
  std::string caption;
  int r = Run(rec, [&](HWND d) {
    caption = Text(d);
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(r, 0);
  EXPECT_LE(caption.size(), 39u);
}

}  // namespace
