// What every compose window shares: help, print, the fixed font, help texts, and the
// program's close over a window whose save fails.
#include <tvdm.h>
#include <commdlg.h>

#include <fstream>

#include "compose_fixture.h"
#include "platform/dos/faults.h"
#include "platform/testkit/commdlg_kit.h"
#include "shell/fonts.h"

namespace {

using shelltest::Answers;
using shelltest::Boxes;

struct Opened {
  const char* cls;
  DWORD help;
};

// Opens one window of each kind; their classes and help topics.
std::vector<Opened> OpenEveryKind() {
  // Each window is opened from an object filled by its own build call. All six stay open together,
  // so the caller must find each by its class and activate it before using the frame's commands.
  SAYOBJ say;
  BuildSayObject(&say, "chat", "apples", "t");
  OpenSayWindow(0, &say, 0);
  COMMENTOBJ com;
  BuildCommentObject(&com, "chat", "apples", 1);
  OpenCommentWindow(0, &com, 0);
  UPLOADOBJ up;
  BuildUploadObject(&up, "chat", "apples", "C:\\X.ZIP");
  OpenUploadWindow(0, &up, 0);
  MAILOBJ mail;
  BuildMailObject(&mail, "bob", "", "s", "", 0);
  OpenMailWindow(0, &mail, 0, nullptr);
  USENETOBJ news;
  BuildUsenetObject(&news, "comp.misc", "s", "");
  OpenUsenetWindow(0, &news, 0);
  FAXOBJ fax;
  BuildFaxObject(&fax, 0, "123", "a", "b", "s");
  OpenFaxWindow(0, &fax);
  // Lets the messages posted while the windows opened be handled before a test looks at them.
  testkit::Pump();
  return {{"tvx_saywnd", 252},  {"tvx_commentwnd", 253}, {"tvx_uploadwnd", 278},
          {"tvx_mailwnd", 254}, {"tvx_usenetwnd", 268},  {"tvx_faxmailwnd", 255}};
}

// Kept outside the test because the handlers installed below are lambdas without captures and can
// reach only such a variable.
std::vector<std::string> gCalls;

TEST_F(ComposeTest, HelpPrintAndFixedFontInEveryWindow) {
  // The host's handlers are global and outlive the test, so the old ones are kept and put back at
  // the end.
  auto help = ComposeHost.lpfnHelp;
  auto print = ComposeHost.lpfnPrintText;
  ComposeHost.lpfnHelp = [](HWND, DWORD n) { gCalls.push_back("help " + std::to_string(n)); };
  ComposeHost.lpfnPrintText = [](HWND, LPCSTR title, const LOGFONT*, LPCSTR text) {
    gCalls.push_back(std::string("print ") + title + ": " + text);
  };
  for (const Opened& o : OpenEveryKind()) {
    HWND w = Window(o.cls);
    ASSERT_NE(w, 0) << o.cls;
    SetDlgItemText(w, IDC_CW_EDITOR, "the text");
    // Print and the Edit commands go through the frame to the active window, so each window has to
    // be made active first.
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(w), 0);
    testkit::Pump();
    // Cleared after the activation, so that exactly the help and the print call are counted.
    gCalls.clear();
    Press(w, IDC_CW_HELP);
    Command(hwndFrame, 2028);  // File > Print prints the active window
    char caption[100];
    GetWindowText(w, caption, sizeof caption);
    ASSERT_EQ(gCalls.size(), 2u) << o.cls;
    EXPECT_EQ(gCalls[0], "help " + std::to_string(o.help));
    EXPECT_EQ(gCalls[1], std::string("print ") + caption + ": the text");
    // Every control of the window has its help text.
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      int id = GetDlgCtrlID(c);
      char cls[16] = "";
      GetClassName(c, cls, sizeof cls);
      // Controls without a usable id, the static labels and two controls of the mail window are
      // excused from having a help text.
      if (id <= 0 || id == 0xFFFF || id == IDC_MA_HIDDEN || id == IDC_MA_APPEND || !lstrcmpi(cls, "static")) continue;
      // The window answers with the number of a string, or 0 when it has none. The string itself
      // must not be empty either.
      LRESULT text = SendMessage(w, WM_TVDMHELPID, WPARAM(id), 0);
      EXPECT_NE(text, 0) << o.cls << " control " << id;
      if (text) {
        EXPECT_STRNE(LoadText(UINT(text)), "") << o.cls << " control " << id;
      }
    }
    // The Edit menu through the frame: Select All, Copy, Paste.
    Boxes().clear();
    SetFocus(GetDlgItem(w, IDC_CW_EDITOR));
    // With everything selected, Paste replaces the text with the copy of itself, so it ends
    // unchanged. A lost selection would show as doubled text.
    for (WORD id : {2053, 2022, 2037}) Command(hwndFrame, id);
    EXPECT_EQ(shelltest::CountBoxesWith("not built yet"), 0) << o.cls;
    EXPECT_EQ(Text(w, IDC_CW_EDITOR), "the text") << o.cls;
    // Fixed Font and back: the editor's own font returns.
    HWND e = GetDlgItem(w, IDC_CW_EDITOR);
    HFONT own = HFONT(SendMessage(e, WM_GETFONT, 0, 0));
    Command(w, 2179);
    EXPECT_EQ(HFONT(SendMessage(e, WM_GETFONT, 0, 0)), aFonts[FI_FIXED]) << o.cls;
    // The property is on the window only while the fixed font is in use, so the same command can
    // serve as a toggle.
    EXPECT_NE(GetProp(w, "tvx_font"), HANDLE(0));
    Command(w, 2179);
    EXPECT_EQ(HFONT(SendMessage(e, WM_GETFONT, 0, 0)), own) << o.cls;
    EXPECT_EQ(GetProp(w, "tvx_font"), HANDLE(0));
  }
  ComposeHost.lpfnHelp = help;
  ComposeHost.lpfnPrintText = print;
}

TEST_F(ComposeTest, TheProgramDoesNotCloseOverAWindowWhoseSaveFails) {
  SAYOBJ say;
  BuildSayObject(&say, "chat", "apples", "Title");
  OpenSayWindow(0, &say, 0);
  HWND w = Window("tvx_saywnd");
  Set(w, IDC_CW_EDITOR, "must survive the close");
  // One Yes is queued for the question whether to save, and the full disk then makes that save
  // fail.
  Answers() = {IDYES};
  platform::faults::DiskFullAfter(0);
  SendMessage(hwndFrame, WM_CLOSE, 0, 0);
  // The fault is lifted at once, or the second save further down would fail as well.
  platform::faults::Reset();
  testkit::Pump();
  ASSERT_TRUE(IsWindow(hwndFrame));
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(Text(w, IDC_CW_EDITOR), "must survive the close");
  ASSERT_FALSE(Boxes().empty());
  // The low four bits of a message box style tell which buttons it has.
  EXPECT_EQ(Boxes()[0].style & 0x0F, UINT(MB_YESNO)) << "no Cancel while the program closes";
  // Now it saves, and the program closes.
  Answers() = {IDYES};
  EXPECT_TRUE(Stop());
  // These handles point into a message base that no longer exists, so they are cleared before
  // anything can use them again.
  apples = notes = inbox = group = nullptr;  // the message base went with the program
  EXPECT_NE(IndexFile().find("Title"), std::string::npos) << "the new message was queued on the way out";
}

}  // namespace

namespace {

TEST_F(ComposeTest, ANewEditorFontReachesTheEditorOrWaitsBehindTheFixedFont) {
  SAYOBJ say;
  BuildSayObject(&say, "chat", "apples", "t");
  OpenSayWindow(0, &say, 0);
  HWND w = Window("tvx_saywnd");
  HWND e = GetDlgItem(w, IDC_CW_EDITOR);
  HFONT old = aFonts[FI_EDIT];
  HFONT big = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier");
  ASSERT_NE(big, HFONT(0));
  aFonts[FI_EDIT] = big;
  SendMessage(w, WM_DISPLAYCHANGED, 1, 0);
  EXPECT_EQ(HFONT(SendMessage(e, WM_GETFONT, 0, 0)), big);
  Command(w, 2179);  // the fixed font
  // The editor font changes back while the fixed font hides it. The window must therefore look the
  // font up again on switching back, and not return to the one it had when the fixed font was
  // chosen.
  aFonts[FI_EDIT] = old;
  SendMessage(w, WM_DISPLAYCHANGED, 1, 0);
  EXPECT_EQ(HFONT(SendMessage(e, WM_GETFONT, 0, 0)), aFonts[FI_FIXED]) << "the fixed font stays";
  Command(w, 2179);
  EXPECT_EQ(HFONT(SendMessage(e, WM_GETFONT, 0, 0)), old) << "back to the editor font as it is now";
  // The window goes first, so that no control can still hold the font when it is deleted.
  SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(w), 0);
  DeleteObject(big);
}

}  // namespace

// Insert File puts a file's text at the caret of the editor, with CR LF line ends
// and without a final end-of-file mark; a file too big or missing is refused.
TEST_F(ComposeTest, InsertFilePutsTheFileAtTheCaretOrSaysWhyNot) {
  HWND mw = OpenTopic(apples, Msg(apples, 1));
  ASSERT_NE(mw, 0);
  Command(mw, 2026);
  HWND w = Window("tvx_saywnd");
  ASSERT_NE(w, 0);
  HWND edit = GetDlgItem(w, IDC_CW_EDITOR);
  SetDlgItemText(w, IDC_CW_EDITOR, "before after");
  // Position 7 is just behind "before ", in front of "after". The edit control takes start and end
  // packed in lParam here.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(7, 7));
  std::filesystem::create_directories(base_ + "/c/DOCS");
  // Binary mode keeps the bare LF ends and the closing 0x1A as written, so the CR LF in the result
  // can only come from the insertion.
  std::ofstream(base_ + "/c/DOCS/NOTE.TXT", std::ios::binary) << "line one\nline two\n\x1A";
  std::ofstream(base_ + "/c/DOCS/BIG.TXT", std::ios::binary) << std::string(70000, 'x');
  struct Case {
    const char* file;
    const char* want;  // the editor afterwards
    const char* said;  // the box, or empty
  } cases[] = {
      {"C:\\DOCS\\NOTE.TXT", "before line one\r\nline two\r\nafter", ""},
      {"C:\\DOCS\\BIG.TXT", nullptr, "File is too big to insert"},
      {"C:\\DOCS\\GONE.TXT", nullptr, "Cannot open file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string before = Text(w, IDC_CW_EDITOR);
    SetFocus(edit);
    shelltest::Boxes().clear();
    // The file dialog is modal and holds the command until it closes, so the typing has to be
    // scripted before the command is sent.
    testkit::ModalScript s;
    testkit::TypeAndPress(s, edt1, c.file);
    SendMessage(w, WM_COMMAND, 2129, 0);
    testkit::Pump();
    EXPECT_TRUE(s.Done());
    // A null text means a refusal: the editor must be as it was before this case, including what
    // an earlier case inserted.
    if (c.want) {
      EXPECT_EQ(Text(w, IDC_CW_EDITOR), c.want);
      DWORD sel = DWORD(SendMessage(edit, EM_GETSEL, 0, 0));
      EXPECT_EQ(LOWORD(sel), 7) << "the caret stays before the inserted text";
      EXPECT_TRUE(shelltest::Boxes().empty());
    } else {
      EXPECT_EQ(Text(w, IDC_CW_EDITOR), before) << "nothing inserted";
      ASSERT_FALSE(shelltest::Boxes().empty());
      EXPECT_NE(shelltest::Boxes().back().text.find(c.said), std::string::npos) << shelltest::Boxes().back().text;
    }
  }
}

TEST_F(ComposeTest, AClosedWindowLeavesNoLineAndColumnBehind) {
  HWND mw = OpenTopic(apples, Msg(apples, 1));
  ASSERT_NE(mw, 0);
  for (WORD cmd : {WORD(2026), WORD(2027)}) {
    Command(mw, cmd);
    // The low word of the answer is the active child's handle. The high word tells whether it is
    // maximised and has to be cut off.
    HWND w = HWND(LOWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0)));
    ASSERT_NE(w, mw) << cmd;
    // Panes 2 and 3 show the caret's line and column, counted from 1 and padded with zeros to five
    // and three digits.
    EXPECT_STREQ(GetStatusText(2), "00001") << cmd;
    EXPECT_STREQ(GetStatusText(3), "001") << cmd;
    Press(w, IDCANCEL);
    ASSERT_FALSE(IsWindow(w)) << cmd;
    EXPECT_EQ(HWND(LOWORD(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0))), mw) << cmd;
    // Closing makes the message window active again, and the panes must be emptied then, or they
    // would go on showing the place of a caret that is gone.
    EXPECT_STREQ(GetStatusText(2), "") << cmd;
    EXPECT_STREQ(GetStatusText(3), "") << cmd;
  }
}
