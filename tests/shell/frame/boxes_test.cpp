// The progress dialogs' Stop, Log In, About, and the pictures of the frame and
// its boxes.
#include "shell_fixture.h"

#include <cstring>

#include "msgbase/outbasket.h"
#include "res/shell.h"
#include "msgbase/files.h"
#include "platform/testkit/commdlg_kit.h"
#include "platform/testkit/screen_kit.h"

namespace shelltest {
namespace {

// Pressing Stop only raises fStopRequested, and only after a Yes. The window stays up, so whatever
// runs the operation has to notice the flag and close the dialog itself. The same procedure serves
// all the templates in the list, and SCOPED_TRACE names the one that failed.
TEST_F(ShellTest, EveryProgressDialogAsksBeforeItStops) {
  ASSERT_TRUE(Start());
  for (UINT id : {IDD_UNCOMPRESS, IDD_RENUMBERING, IDD_REBUILDING, IDD_PROGRESS, IDD_CHECKING, IDD_CONVERTING}) {
    SCOPED_TRACE(id);
    // Raised beforehand so that the check after creation proves the dialog cleared it. A request
    // left from an earlier operation would otherwise stop the next one at once.
    fStopRequested = TRUE;
    HWND dlg = ShellCreateDialog(hwndFrame, id, ProgressDlgProc, 0);
    ASSERT_NE(dlg, 0);
    EXPECT_FALSE(fStopRequested) << "a new progress dialog starts with the flag clear";
    Answers() = {IDNO};
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(fStopRequested) << "No changes nothing";
    EXPECT_TRUE(IsWindow(dlg));
    // One Yes for each of the two presses: a repeated Stop must leave the flag raised and the
    // window alive.
    Answers() = {IDYES, IDYES};
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(fStopRequested);
    EXPECT_TRUE(IsWindow(dlg)) << "the operation ends the dialog, not Stop";
    EXPECT_EQ(Boxes().back().text, "Are you sure you want to abort ?");
    EXPECT_EQ(Boxes().back().help, 526);
    DestroyWindow(dlg);
  }
}

// With the last argument TRUE, a name that does not fit is put to the user together with a
// converted proposal, and the result is FALSE if the user cancels. With FALSE the proposal is used
// without asking.
TEST_F(ShellTest, AnInvalidNameFromTheServiceIsOfferedForChangeAndTheAnswerChecked) {
  ASSERT_TRUE(Start());
  char out[16] = "";
  // A valid name needs no question.
  {
    testkit::ModalScript s;
    EXPECT_TRUE(MakeDosFileName(hwndFrame, "notes.txt", out, TRUE));
    EXPECT_TRUE(s.Asked().empty());
  }
  EXPECT_STREQ(out, "notes.txt");
  {
    testkit::ModalScript s;
    std::string given, offered;
    // Queued ahead of the typing step, so the edit field is read while it still holds the
    // proposal. "Meeting Minutes.text" becomes "meeting.tex": lower case, nothing kept from the
    // space on, and the extension cut to three letters.
    testkit::Look(s, [&](HWND dlg) {
      char t[64] = "";
      GetDlgItemText(dlg, IDC_NAMEGIVEN, t, sizeof t);
      given = t;
      GetDlgItemText(dlg, IDC_NAMEEDIT, t, sizeof t);
      offered = t;
    });
    testkit::TypeAndPress(s, IDC_NAMEEDIT, "minutes.txt");
    EXPECT_TRUE(MakeDosFileName(hwndFrame, "Meeting Minutes.text", out, TRUE));
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(given, "Meeting Minutes.text");
    EXPECT_EQ(offered, "meeting.tex");
  }
  EXPECT_STREQ(out, "minutes.txt");
  {
    // Cancel refuses the file; the caller skips it.
    testkit::ModalScript s;
    testkit::Press(s, IDCANCEL);
    strcpy(out, "kept");
    EXPECT_FALSE(MakeDosFileName(hwndFrame, "..\\..\\AUTOEXEC.BAT", out, TRUE));
    EXPECT_TRUE(s.Done());
  }
  {
    // Without the question the converted name is taken at once.
    testkit::ModalScript s;
    EXPECT_TRUE(MakeDosFileName(hwndFrame, "Meeting Minutes.text", out, FALSE));
    EXPECT_TRUE(s.Asked().empty());
    EXPECT_STREQ(out, "meeting.tex");
  }
}

// Each case runs the modal dialog once: act plays the user and must end the dialog, or ShellDialog
// would not return. The "new user" case sends the button's command directly, so it works even
// while the button is hidden.
TEST_F(ShellTest, LoginEnablesOkOnlyWithBothFieldsAndNewNeedsTheSignUpLibrary) {
  struct Case {
    const char* what;
    const char* nick;
    std::function<void(HWND)> act;
    int result;
    const char* nickAfter;
  } cases[] = {
      {"typed both", "",
       [](HWND d) {
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
         SetDlgItemText(d, IDC_NICKNAME, "ann");
         SetDlgItemText(d, IDC_PASSWORD, "x");
         // Sent by hand so that the dialog procedure has judged both fields again before the state
         // of OK is read.
         SendMessage(d, WM_COMMAND, IDC_PASSWORD, MAKELPARAM(0, EN_CHANGE));
         EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
         SetDlgItemText(d, IDC_PASSWORD, "");
         SendMessage(d, WM_COMMAND, IDC_PASSWORD, MAKELPARAM(0, EN_CHANGE));
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
         SetDlgItemText(d, IDC_PASSWORD, "pw");
         SendMessage(d, WM_COMMAND, IDC_PASSWORD, MAKELPARAM(0, EN_CHANGE));
         SendMessage(d, WM_COMMAND, IDOK, 0);
       },
       1, "ann"},
      {"stored nickname", "bob",
       [](HWND d) {
         char t[40];
         GetDlgItemText(d, IDC_NICKNAME, t, sizeof t);
         EXPECT_STREQ(t, "bob");
         // With the nickname already filled in, the password is the only thing left to type.
         EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_PASSWORD));
         EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_NEWUSER))) << "no sign-up library";
         SendMessage(d, WM_COMMAND, IDCANCEL, 0);
       },
       0, "bob"},
      {"new user", "", [](HWND d) { SendMessage(d, WM_COMMAND, IDC_NEWUSER, 0); }, 1, "new"},
  };
  ASSERT_TRUE(Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dialog takes its starting nickname from this global and leaves its answer there, so both
    // globals are set afresh for each case.
    std::strcpy(szNickname, c.nick);
    szPassword[0] = 0;
    testkit::ModalScript script;
    // Must be queued before ShellDialog, which blocks in its own message loop until the dialog
    // ends.
    script.Then(MSGF_DIALOGBOX, [&] {
      c.act(GetActiveWindow());
      return 0;
    });
    EXPECT_EQ(ShellDialog(0, IDD_LOGIN, LoginDlgProc, 0), c.result);
    EXPECT_STREQ(szNickname, c.nickAfter);
  }
}

TEST_F(ShellTest, AboutShowsTheFiguresInWholeKilobytes) {
  ASSERT_TRUE(Start());
  // Drives count from 1 for A, so C gives 3 and 0 is free to mean that the path names no drive.
  EXPECT_EQ(DriveOfPath("c:\\tivor\\data"), 3);
  EXPECT_EQ(DriveOfPath("\\\\server\\data"), 0) << "no drive letter: the current drive";
  std::string disk, memory;
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND d = GetActiveWindow();
    char t[60];
    GetDlgItemText(d, IDC_DISK, t, sizeof t);
    disk = t;
    GetDlgItemText(d, IDC_MEMORY, t, sizeof t);
    memory = t;
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);  // the system menu's Close
    return 0;
  });
  SendMessage(hwndFrame, WM_COMMAND, 2009, 0);
  EXPECT_TRUE(script.Done());
  // The amounts depend on the machine, so only the wording is checked here; the grouping of digits
  // is checked below on a fixed number.
  EXPECT_NE(disk.find(" KB Free"), std::string::npos) << disk;
  EXPECT_NE(memory.find(" KB Free"), std::string::npos) << memory;
  char num[20];
  EXPECT_STREQ(FormatThousands(1234, num), "1,234");
}

// The golden picture of name, compared when it is kept in the tree; the picture
// taken is written to the build folder either way.
void CheckGolden(const std::string& name) {
  std::string taken = testkit::SaveScreenSnapshot("shell_" + name);
  ASSERT_FALSE(taken.empty());
  std::string golden = std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/shell/frame/golden/" + name + ".png";
  // The skip leaves only this helper. The calling test runs on, so its later pictures are still
  // taken.
  if (!std::filesystem::exists(golden)) GTEST_SKIP() << "no golden picture yet: " << taken;
  testkit::Image a, b;
  ASSERT_TRUE(testkit::LoadPng(golden, a));
  ASSERT_TRUE(testkit::LoadPng(taken, b));
  testkit::ImageDiff d = testkit::Compare(a, b);
  EXPECT_EQ(d.count, 0) << name << " differs first at " << d.first.x << "," << d.first.y << "; see " << taken;
}

// Paints the same fixed content every time, so the frame's picture can be compared exactly.
LRESULT CALLBACK NotesProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    // The class is registered without a background brush, so the white has to be painted here.
    FillRect(dc, &rc, HBRUSH(GetStockObject(WHITE_BRUSH)));
    TextOut(dc, 8, 8, "A message window", 16);
    EndPaint(h, &ps);
    return 0;
  }
  // An MDI child must hand its other messages to DefMdiChildProc, not DefWindowProc, or
  // activating, maximizing and menu handling in the frame break.
  return DefMdiChildProc(h, m, w, l);
}

TEST_F(ShellTest, PicturesOfTheFrameAboutAndLogIn) {
  ASSERT_TRUE(Start());
  // A fixed place and size keep the layout the same from run to run, since a single differing
  // pixel fails the comparison.
  MoveWindow(hwndFrame, 0, 0, 640, 480, TRUE);
  WNDCLASS wc{};
  wc.lpfnWndProc = NotesProc;
  wc.hInstance = inst_;
  wc.hIcon = LoadIcon(inst_, "TIVORTHRWND");
  wc.lpszClassName = "shelltest_notes";
  RegisterClass(&wc);
  MDICREATESTRUCT mcs{"shelltest_notes", "Vab/general", inst_, 20, 20, 360, 220, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0};
  ASSERT_NE(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)), 0);
  // The start opened the Conference List and the out-basket window as icons.
  ASSERT_TRUE(IsIconic(hwndConfList));
  ASSERT_TRUE(IsIconic(hwndOutBasket));
  // Lets waiting paint messages run first; otherwise the picture could show half-drawn windows.
  testkit::Pump();
  CheckGolden("frame");
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [] {
    // The machine's own figures change from run to run; the picture keeps fixed ones.
    SetDlgItemText(GetActiveWindow(), IDC_MEMORY, "1,234 KB Free");
    SetDlgItemText(GetActiveWindow(), IDC_DISK, "56,789 KB Free");
    testkit::Pump();
    CheckGolden("about");
    EndDialog(GetActiveWindow(), 0);
    return 0;
  });
  SendMessage(hwndFrame, WM_COMMAND, 2009, 0);
  std::strcpy(szNickname, "joe");
  // Queued only once the About box has closed, so this step meets the login dialog. The nickname
  // set above appears in the picture.
  script.Then(MSGF_DIALOGBOX, [] {
    testkit::Pump();
    CheckGolden("login");
    EndDialog(GetActiveWindow(), 0);
    return 0;
  });
  ShellDialog(hwndFrame, IDD_LOGIN, LoginDlgProc, 0);
  EXPECT_TRUE(script.Done());
}

}  // namespace
}  // namespace shelltest
