// The Import dialog's list and the scratchpad-name dialogs.
#include "tests/filters/filters_fixture.h"

#include <tvdm.h>

#include "platform/testkit/module_kit.h"
#include "tests/support/golden.h"

// Drives the import dialogs without a user: a test queues callbacks in a ModalScript, then makes
// the call that opens the dialog, and the callbacks work on the active window while that call is
// still running. So the callbacks must be queued first, and each ends by sending IDOK or IDCANCEL,
// which lets the call go on. What they saw is checked after it returns, except the pictures, which
// are compared while the window is open.
TEST_F(FilterTest, FilesThatAreNotLibrariesAreLeftOutSilently) {
  // Beside the program, as installed in C:\TIVOR, with the three filters.
  testkit::ProgramAt at(base_ + "/c/TIVOR/TIVOR.EXE");
  for (const char* f : {"MOOND1.CNV", "BK1.CNV", "BK2.CNV"})
    std::filesystem::copy_file(std::string(TIVOR_TEST_BINARY_DIR) + "/bin/" + f, base_ + "/c/TIVOR/" + f);
  Put(base_ + "/c/TIVOR/JUNK.CNV", "not a library at all");
  testkit::ModalScript script;
  std::vector<std::string> seen;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND d = GetActiveWindow();
    HWND list = GetDlgItem(d, IDC_IMP_LIST);
    for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
      char row[200] = {};
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(row));
      seen.push_back(row);
    }
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  // The result is 1 although the dialog was cancelled, so it doesn't tell whether anything was
  // imported.
  EXPECT_EQ(RunImport(hwndFrame), 1);
  EXPECT_TRUE(script.Asked().empty()) << "no message for a library that is not a filter";
  // Three copied filters plus the two scratchpad rows, which are listed without a file beside the
  // program.
  ASSERT_EQ(seen.size(), 5u);
  for (const std::string& row : seen) {
    EXPECT_EQ(row.find("JUNK"), std::string::npos);
  }
}

TEST_F(FilterTest, TheScratchpadNameDialogStartsOnlyWithAName) {
  for (WORD fUsenet : {WORD(0), WORD(1)}) {
    SCOPED_TRACE(fUsenet);
    testkit::ModalScript script;
    // Static so that the callback, which captures nothing, can reach them; each round's callback
    // sets all three again.
    static bool wasEnabled, nowEnabled;
    static std::string heading;
    script.Then(MSGF_DIALOGBOX, [] {
      HWND d = GetActiveWindow();
      wasEnabled = IsWindowEnabled(GetDlgItem(d, IDOK)) != 0;
      SetDlgItemText(d, IDC_IMP_FILENAME, "C:\\IN\\NEW.DAT");
      // SendMessage returns once the dialog has handled the change, so the next line reads the
      // updated button.
      SendMessage(d, WM_COMMAND, IDC_IMP_FILENAME, MAKELPARAM(GetDlgItem(d, IDC_IMP_FILENAME), EN_CHANGE));
      nowEnabled = IsWindowEnabled(GetDlgItem(d, IDOK)) != 0;
      char text[80] = {};
      // GW_CHILD gives the first control in Z order, so the heading has to stay the dialog's first
      // control.
      GetWindowText(GetWindow(d, GW_CHILD), text, sizeof text);
      heading = text;
      SendMessage(d, WM_COMMAND, IDOK, 0);
      return 0;
    });
    char name[260] = "";
    EXPECT_TRUE(ImportAskScratchpadName(hwndFrame, fUsenet, name, sizeof name));
    EXPECT_FALSE(wasEnabled);
    EXPECT_TRUE(nowEnabled);
    EXPECT_EQ(heading, fUsenet ? "Usenet Scratchpad" : "Vab Scratchpad");
    EXPECT_STREQ(name, "C:\\IN\\NEW.DAT");
  }
}

// The Import dialog with its rows, the Moondial filter's own dialog and the
// scratchpad-name dialog, as pictures.
TEST_F(FilterTest, PicturesOfTheImportDialogs) {
  Lay("MD", "MD");
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [] {
    HWND d = GetActiveWindow();
    HWND list = GetDlgItem(d, IDC_IMP_LIST);
    for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
      char row[200] = {};
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(row));
      if (std::string(row).rfind("Moondial", 0) == 0) {
        SendMessage(list, LB_SETCURSEL, WPARAM(i), 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE itself, so the dialog is told here, before its
        // picture is taken.
        SendMessage(d, WM_COMMAND, IDC_IMP_LIST, MAKELPARAM(list, LBN_SELCHANGE));
      }
    }
    tivortest::ExpectWindowGolden(d, "tests/filters/golden", "import_dialog");
    // OK on the Moondial row opens the filter's own dialog, which the second step answers.
    SendMessage(d, WM_COMMAND, IDOK, 0);
    return 0;
  });
  script.Then(MSGF_DIALOGBOX, [] {
    HWND d = GetActiveWindow();
    tivortest::ExpectWindowGolden(d, "tests/filters/golden", "moondial_dialog");
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  EXPECT_EQ(RunImport(hwndFrame), 1);
  EXPECT_TRUE(script.Done());
  testkit::ModalScript names;
  names.Then(MSGF_DIALOGBOX, [] {
    HWND d = GetActiveWindow();
    tivortest::ExpectWindowGolden(d, "tests/filters/golden", "scratchpad_name");
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  char name[260] = "";
  EXPECT_FALSE(ImportAskScratchpadName(hwndFrame, 0, name, sizeof name));
}
