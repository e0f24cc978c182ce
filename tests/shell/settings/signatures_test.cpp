// Signatures: the files, and the Signature Editor with its New Signature dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "msgbase/delete.h"
#include "msgbase/intl.h"
#include "msgbase/msgbase.h"
#include "msgbase/texts.h"
#include "platform/testkit/user_kit.h"
#include "res/settings.h"
#include "shell/controls/controls.h"
#include "shell/fonts.h"
#include "shell/signatures.h"
#include "tests/support/crash_points.h"
#include "tests/support/drive_fixture.h"
#include "tvdm_kit.h"

namespace {

// Text and style of each message box shown, in order. It lives outside the fixture because the
// answer hook is a plain function.
std::vector<std::pair<std::string, UINT>> boxes;
int boxAnswer = IDOK;
int Answer(LPCSTR text, UINT style, int) {
  boxes.emplace_back(text, style);
  return boxAnswer;
}

std::string Text(HWND h) {
  // GetWindowText also writes a NUL, so the buffer is one longer than the text and is trimmed
  // afterwards.
  int n = GetWindowTextLength(h);
  std::string s(size_t(n) + 1, '\0');
  GetWindowText(h, s.data(), n + 1);
  s.resize(size_t(n));
  return s;
}

class SignaturesTest : public tivortest::DriveTest {
 protected:
  SignaturesTest() : DriveTest("tivor_sig_") {}

  // The order counts: the drive has to be mapped before the SIG folder is made in it, and hInst
  // set before TVDM is loaded, since its Init is given hInst. The window class, TVDM and the fonts
  // are all in place before a test opens the dialog.
  void SetUp() override {
    DriveTest::SetUp();
    std::filesystem::create_directories(base_ + "/c/TIVOR/DATA/SIG");
    session = std::make_unique<testkit::UserSession>();
    hInst = GetModuleHandle("TIVOR");
    RegisterHtextClass(hInst);
    tvdm.Load();
    LoadFonts();
    boxes.clear();
    boxAnswer = IDOK;
    lpfnMessageBoxAnswer = Answer;
  }
  // Undoes SetUp from the top: the dialog goes first, while its fonts and TVDM are still loaded,
  // and the session last.
  void ResetArea() override {
    if (hDlg && IsWindow(hDlg)) DestroyWindow(hDlg);
    FreeDatabase();
    FreeFonts();
    tvdm.Free();
    lpfnMessageBoxAnswer = nullptr;
    session.reset();
  }

  std::string Sig(const std::string& name) { return base_ + "/c/TIVOR/DATA/SIG/" + name + ".SIG"; }

  // Creates the dialog modeless, so that a test can send it messages directly and look at it
  // between steps.
  void Open() {
    hDlg = CreateDialogParam(hInst, MAKEINTRESOURCE(IDD_SIGNATURES), 0, SignatureDlgProc, 0);
    ASSERT_NE(hDlg, 0);
    ShowWindow(hDlg, SW_SHOW);
    testkit::Pump();
  }
  // Sends what the control itself would send: its id in wParam, its handle and the notification
  // packed in lParam.
  void Command(int id, WORD notify = BN_CLICKED) {
    SendMessage(hDlg, WM_COMMAND, WPARAM(id), MAKELPARAM(GetDlgItem(hDlg, id), notify));
    testkit::Pump();
  }
  // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand; without it
  // the dialog would not learn of the new choice.
  void Pick(const char* name) {
    LRESULT i = SendDlgItemMessage(hDlg, IDC_SG_LIST, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
    ASSERT_GE(i, 0) << name;
    SendDlgItemMessage(hDlg, IDC_SG_LIST, CB_SETCURSEL, WPARAM(i), 0);
    Command(IDC_SG_LIST, CBN_SELCHANGE);
  }
  // Typing into the editor, as a person does: the text changes and is marked modified.
  void Type(const char* text) {
    HWND e = GetDlgItem(hDlg, IDC_SG_EDITOR);
    SetWindowText(e, text);
    SendMessage(e, EM_SETMODIFY, 1, 0);
  }
  std::string Editor() { return Text(GetDlgItem(hDlg, IDC_SG_EDITOR)); }
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    HWND l = GetDlgItem(hDlg, IDC_SG_LIST);
    for (int i = 0; i < SendMessage(l, CB_GETCOUNT, 0, 0); ++i) {
      char sz[16] = {};
      SendMessage(l, CB_GETLBTEXT, WPARAM(i), LPARAM(sz));
      out.emplace_back(sz);
    }
    return out;
  }
  // New... with the name typed into the New Signature dialog and its OK.
  void New(const char* name, bool expectRefusal = false) {
    // The New Signature dialog is modal, so the command below returns only after it has closed.
    // Its input therefore has to be queued first.
    testkit::ModalScript script;
    script.Then(MSGF_DIALOGBOX, [name, expectRefusal] {
      HWND d = GetActiveWindow();
      SetDlgItemText(d, IDC_NS_NAME, name);
      SendMessage(d, WM_COMMAND, IDOK, MAKELPARAM(GetDlgItem(d, IDOK), BN_CLICKED));
      // A refused name leaves the dialog open, and without this cancel its modal loop would never
      // end.
      if (expectRefusal && IsWindow(d)) SendMessage(d, WM_COMMAND, IDCANCEL, 0);
      return 0;
    });
    Command(IDC_SG_NEW);
    // Proves that the dialog really came up and the script ran.
    EXPECT_TRUE(script.Done());
  }

  std::unique_ptr<testkit::UserSession> session;
  TvdmLoaded tvdm;
  HWND hDlg = 0;
};

TEST_F(SignaturesTest, FilesHoldTheTextAndANul) {
  // The length is passed so that the string keeps its NUL and the text behind it; reading must
  // stop at that NUL. The lower-case name below still finds A.SIG.
  Put(Sig("A"), std::string("Fred\r\nBloggs\0junk after", 22));
  std::string text;
  EXPECT_TRUE(ReadSignatureText("a", text));
  EXPECT_EQ(text, "Fred\r\nBloggs");
  EXPECT_FALSE(ReadSignatureText("MISSING", text));
  // A failed read empties the text and does not leave that of the read before.
  EXPECT_TRUE(text.empty());
  Put(Sig("BIG"), std::string(SIGNATURE_MAX + 2, 'x'));  // more than an editor holds: refused whole
  EXPECT_FALSE(ReadSignatureText("BIG", text));
  EXPECT_TRUE(WriteSignatureText("NEW", "one\r\ntwo"));
  // Eight characters and the closing NUL make nine bytes.
  EXPECT_EQ(Slurp(Sig("NEW")), std::string("one\r\ntwo\0", 9));
  platform::faults::FailNth(platform::faults::Op::Rename, 1);
  EXPECT_FALSE(WriteSignatureText("NEW", "changed"));
  EXPECT_EQ(Slurp(Sig("NEW")), std::string("one\r\ntwo\0", 9));  // a failed save keeps the old file
  char name[9];
  // A topic without a signature of its own falls back to GLOBAL.
  TopicSignatureName("", name, sizeof name);
  EXPECT_STREQ(name, "GLOBAL");
  TopicSignatureName("WORK", name, sizeof name);
  EXPECT_STREQ(name, "WORK");
}

TEST_F(SignaturesTest, EveryCrashPointOfASaveLeavesTheOldOrTheNewFile) {
  const std::string old("old words\0", 10), fresh("new words\0", 10);
  tivortest::CrashPoints run;
  run.what = "WriteSignatureText";
  // Each run starts with the old file in place and no temporary file left from a cut run.
  run.restore = [&] {
    platform::dos::ResetForTests();
    Put(Sig("HOME"), old);
    std::filesystem::remove(base_ + "/c/TIVOR/DATA/SIG/HOME.SI$");
  };
  run.op = [&] { WriteSignatureText("HOME", "new words"); };
  // The uncut run has to produce the new file, or accepting the new contents below would prove
  // nothing.
  run.counted = [&] { EXPECT_EQ(Slurp(Sig("HOME")), fresh); };
  run.check = [&](int k) {
    platform::faults::Reset();
    std::string now = Slurp(Sig("HOME"));
    EXPECT_TRUE(now == old || now == fresh) << k;
  };
  int points = 0;
  tivortest::EveryCrashPoint(run, &points);
  EXPECT_GT(points, 1);
}

TEST_F(SignaturesTest, TheEditorListsLoadsAndSavesWhenSwitching) {
  Put(Sig("HOME"), std::string("home text\0", 10));
  Put(Sig("WORK"), std::string("work text\0", 10));
  Open();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"HOME", "WORK"}));
  // The first entry is loaded as soon as the dialog opens.
  EXPECT_EQ(Editor(), "home text");
  Type("home changed");
  Pick("WORK");  // saved without asking
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Slurp(Sig("HOME")), std::string("home changed\0", 13));
  EXPECT_EQ(Editor(), "work text");
  EXPECT_EQ(Text(GetDlgItem(hDlg, IDCANCEL)), "&Close");
  Command(IDOK);  // nothing modified: nothing written
  EXPECT_EQ(Slurp(Sig("WORK")), std::string("work text\0", 10));
}

TEST_F(SignaturesTest, NewSignaturesAreUpperCaseAndEmptyOnesAreNotWritten) {
  Open();
  // With no signature to work on, there is nothing to save or delete.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDOK)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_SG_DELETE)));
  New("fred");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FRED"}));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, IDOK)));
  EXPECT_EQ(Editor(), "");
  Command(IDOK);
  EXPECT_FALSE(Exists(Sig("FRED")));  // never modified
  // FRED existed only in this dialog's list. Since no file was written, the next dialog starts
  // with an empty list and the same name can be made again.
  DestroyWindow(hDlg);
  Open();
  New("fred");
  Type("Fred\r\n");
  Command(IDOK);
  EXPECT_EQ(Slurp(Sig("FRED")), std::string("Fred\r\n\0", 7));
}

TEST_F(SignaturesTest, TextTypedBeforeTheFirstSignatureGoesIntoIt) {
  Open();
  Type("typed first");
  New("mine");
  // Making the signature keeps the text that was in the editor, and the text still counts as
  // modified, so OK writes it.
  EXPECT_EQ(Editor(), "typed first");
  Command(IDOK);
  EXPECT_EQ(Slurp(Sig("MINE")), std::string("typed first\0", 12));
}

TEST_F(SignaturesTest, ABadNameIsRefusedWithItsCharacter) {
  Open();
  // Passing true makes New cancel the dialog that stays open after the refusal.
  New("a b", true);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Invalid character in signature name : ' '");
  EXPECT_TRUE(Entries().empty());
}

TEST_F(SignaturesTest, CancelAsksAboutChanges) {
  // The answer to the question, whether the dialog then closes, and what the file holds at the
  // end. Only IDYES writes the edit.
  struct Case {
    int answer;
    bool closes;
    std::string file;
  } cases[] = {{IDCANCEL, false, std::string("home\0", 5)},
               {IDNO, true, std::string("home\0", 5)},
               {IDYES, true, std::string("edited\0", 7)}};
  for (const Case& c : cases) {
    // Written anew for each case, so that no case depends on what the one before left.
    Put(Sig("HOME"), std::string("home\0", 5));
    boxes.clear();
    bool open = false;
    testkit::ModalScript script;
    // SignatureSettings runs the dialog modally and returns only when it closes, so the script
    // does all the editing from inside it.
    script.Then(MSGF_DIALOGBOX, [&] {
      HWND d = GetActiveWindow();
      HWND e = GetDlgItem(d, IDC_SG_EDITOR);
      SetWindowText(e, "edited");
      SendMessage(e, EM_SETMODIFY, 1, 0);
      boxAnswer = c.answer;
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
      // EndDialog hides the window at once but leaves destroying it to the modal loop, so
      // visibility tells here whether the dialog has closed.
      open = IsWindowVisible(d) != 0;
      if (open) {
        boxAnswer = IDNO;  // then leave without saving
        SendMessage(d, WM_COMMAND, IDCANCEL, 0);
      }
      return 0;
    });
    EXPECT_EQ(SignatureSettings(0), 0);
    EXPECT_TRUE(script.Done());
    // The IDCANCEL case brings up a second box when the script leaves for good, hence at least
    // one.
    ASSERT_GE(boxes.size(), 1u) << c.answer;
    EXPECT_EQ(boxes[0].first, "Save changes to signature ?");
    // The low four bits of the style hold the button set; the icon and other flags lie above them.
    EXPECT_EQ(boxes[0].second & 0x0F, UINT(MB_YESNOCANCEL));
    EXPECT_EQ(open, !c.closes) << c.answer;
    EXPECT_EQ(Slurp(Sig("HOME")), c.file) << c.answer;
  }
}

TEST_F(SignaturesTest, DeletingRepointsTheTopicsThatUsedIt) {
  Put(Sig("WORK"), std::string("w\0", 2));
  Put(Sig("HOME"), std::string("h\0", 2));
  HCONF c = CREATECONFERENCE("conf");
  ASSERT_NE(c, nullptr);
  HTOPIC a = CREATETOPIC(c, "a"), b = CREATETOPIC(c, "b"), n = CREATETOPIC(c, "n");
  // The topic must be found although its name differs in case from the file's.
  SetTopicSignature(a, "work");  // a name written in another case
  SetTopicSignature(b, "HOME");
  Open();
  Pick("WORK");
  Command(IDC_SG_DELETE);
  EXPECT_FALSE(Exists(Sig("WORK")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"HOME"}));
  // The signature that remains is selected and its text loaded.
  EXPECT_EQ(Editor(), "h");
  EXPECT_STREQ(a->rec.szSignature, "GLOBAL");
  EXPECT_STREQ(b->rec.szSignature, "HOME");
  // A topic that named no signature stays as it was and is not set to GLOBAL.
  EXPECT_STREQ(n->rec.szSignature, "");
  // Deleting the last signature leaves an empty list and editor, with OK disabled again.
  Command(IDC_SG_DELETE);
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDOK)));
  EXPECT_EQ(Editor(), "");
}

TEST_F(SignaturesTest, ADiskErrorKeepsTheTextAndTheDialog) {
  Put(Sig("HOME"), std::string("home\0", 5));
  Open();
  Type("new words");
  // Armed only after the dialog is open, so that the fault hits the save.
  platform::faults::FailNth(platform::faults::Op::Create, 1);
  Command(IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Disk error - cannot save signature.");
  // OK normally ends the dialog; after a failed save it has to stay, or the typed text would be
  // lost.
  EXPECT_TRUE(IsWindow(hDlg) && IsWindowVisible(hDlg));
  EXPECT_EQ(Editor(), "new words");
  EXPECT_EQ(Slurp(Sig("HOME")), std::string("home\0", 5));
}

}  // namespace
