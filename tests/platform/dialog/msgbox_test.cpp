// MessageBox: answered by the test kit, and run for real with keys.
#include <string>

#include "dlg_fixture.h"

using namespace dlgtest;
using testkit::Key;

namespace {

// Checks MessageBox answered by a script and also run as a real window. A step that returns a
// button id is the answer and no box opens; a step that returns -1 lets the box run, and the step
// after it is called while the box is open. That second step copies what it needs through Inspect,
// because the box is gone once MessageBox returns, and then queues the keys that close it. Its
// keys must therefore end in an answer, or the call would keep waiting.
class MsgBox : public DialogTest {};

// The buttons of the box that is open now, left to right, and the default.
struct Shown {
  std::vector<std::string> texts;
  // Stays 0 when no button has the default look, which matches none of the expected ids.
  int defId = 0;
  int focusId = 0;
  std::string caption;
  bool icon = false;
  bool closeInMenu = false;
};

// Works on the active window, so it must be called from a step while the box is open.
Shown Inspect() {
  Shown s;
  HWND box = GetActiveWindow();
  char buf[64];
  GetWindowText(box, buf, sizeof buf);
  s.caption = buf;
  // Children come in window order, and the texts are compared in that order.
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    GetClassName(c, buf, sizeof buf);
    if (std::string(buf) == "BUTTON" || std::string(buf) == "button") {
      GetWindowText(c, buf, sizeof buf);
      s.texts.push_back(buf);
      if ((GetWindowLong(c, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) s.defId = GetDlgCtrlID(c);
    } else if ((GetWindowLong(c, GWL_STYLE) & 0x0F) == SS_ICON) {
      // An icon control counts once it really holds an icon, not just by its style.
      s.icon = SendMessage(c, STM_GETICON, 0, 0) != 0;
    }
  }
  s.focusId = GetDlgCtrlID(GetFocus());
  // GetMenuState answers -1 for an item that the menu does not have.
  s.closeInMenu = GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) != UINT(-1);
  return s;
}

TEST_F(MsgBox, TheKitAnswersWithoutABox) {
  testkit::ModalScript script;
  script.Then(MSGF_MESSAGEBOX, [] { return IDNO; });
  EXPECT_EQ(MessageBox(owner, "Delete the topic?", "Tivor", MB_YESNO | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0], "Delete the topic?");
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(MsgBox, ButtonSetsDefaultsAndKeys) {
  struct Case {
    const char* name;
    UINT type;
    std::vector<std::string> texts;
    int defId;
    std::function<void()> keys;
    int result;
    // False for the sets that closing could not answer: Yes/No and Abort/Retry/Ignore. A lone OK
    // button still allows it.
    bool closeInMenu;
  } cases[] = {
      {"OK: Enter", MB_OK, {"OK"}, IDOK, [] { Key(VK_RETURN); }, IDOK, true},
      {"OK: Esc is OK", MB_OK | MB_ICONHAND, {"OK"}, IDOK, [] { Key(VK_ESCAPE); }, IDOK, true},
      {"OK/Cancel: Esc", MB_OKCANCEL, {"OK", "Cancel"}, IDOK, [] { Key(VK_ESCAPE); }, IDCANCEL, true},
      {"Yes/No second default", MB_YESNO | MB_DEFBUTTON2, {"&Yes", "&No"}, IDNO, [] { Key(VK_RETURN); }, IDNO, false},
      {"Yes/No ignores Esc",
       MB_YESNO,
       {"&Yes", "&No"},
       IDYES,
       [] {
         // Esc must do nothing here, so a second key is needed to end the box; the No result shows
         // that the letter did it.
         Key(VK_ESCAPE);
         Key('N');
       },
       IDNO,
       false},
      {"Yes/No/Cancel third default",
       MB_YESNOCANCEL | MB_DEFBUTTON3,
       {"&Yes", "&No", "Cancel"},
       IDCANCEL,
       [] { Key(VK_RETURN); },
       IDCANCEL,
       true},
      {"Abort/Retry/Ignore by mnemonic",
       MB_ABORTRETRYIGNORE,
       {"&Abort", "&Retry", "&Ignore"},
       IDABORT,
       [] { Key('I'); },
       IDIGNORE,
       false},
      {"Retry/Cancel: Tab then Enter",
       MB_RETRYCANCEL,
       {"&Retry", "Cancel"},
       IDRETRY,
       [] {
         // Tab moves the focus from Retry to Cancel, and Enter then presses the focused button.
         Key(VK_TAB);
         Key(VK_RETURN);
       },
       IDCANCEL,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::ModalScript script;
    Shown shown;
    script.Then(MSGF_MESSAGEBOX, [] { return -1; });  // no answer: the box runs
    script.Then(MSGF_MESSAGEBOX, [&] {
      shown = Inspect();
      c.keys();
      return 0;
    });
    int r = MessageBox(owner, "Some text that the box shows.", "Title", c.type);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(shown.texts, c.texts);
    EXPECT_EQ(shown.defId, c.defId);
    EXPECT_EQ(shown.focusId, c.defId) << "the default button has the focus";
    EXPECT_EQ(shown.caption, "Title");
    EXPECT_EQ(shown.closeInMenu, c.closeInMenu);
    EXPECT_EQ(shown.icon, (c.type & MB_ICONMASK) != 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

TEST_F(MsgBox, TaskModalWithoutOwnerHoldsOffTheTasksWindowsAndCaptionDefaultsToError) {
  testkit::ModalScript script;
  bool ownerOff = false;
  std::string caption;
  script.Then(MSGF_MESSAGEBOX, [] { return -1; });
  script.Then(MSGF_MESSAGEBOX, [&] {
    // Read while the box is open, since the window is enabled again afterwards.
    ownerOff = !IsWindowEnabled(owner);
    caption = Inspect().caption;
    Key(VK_RETURN);
    return 0;
  });
  EXPECT_EQ(MessageBox(0, "Disk full", nullptr, MB_OK | MB_TASKMODAL), IDOK);
  EXPECT_TRUE(ownerOff);
  EXPECT_EQ(caption, "Error");
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(MsgBox, SystemModalBoxIsTheSystemModalWindowWhileItRuns) {
  testkit::ModalScript script;
  HWND sysModal = 0, box = 0;
  script.Then(MSGF_MESSAGEBOX, [] { return -1; });
  script.Then(MSGF_MESSAGEBOX, [&] {
    sysModal = GetSysModalWindow();
    box = GetActiveWindow();
    Key(VK_RETURN);
    return 0;
  });
  EXPECT_EQ(MessageBox(owner, "Stop", "T", MB_OK | MB_SYSTEMMODAL), IDOK);
  EXPECT_NE(box, 0);
  EXPECT_EQ(sysModal, box);
  // The system modal state ends with the box, so no window holds it now.
  EXPECT_EQ(GetSysModalWindow(), 0);
}

}  // namespace
