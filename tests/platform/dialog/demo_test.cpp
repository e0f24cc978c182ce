// The demo's menus and dialog, driven as a person would.
#include "dlg_fixture.h"

void DemoDialogSetUp(HWND hwnd, HINSTANCE inst);

using namespace dlgtest;
using testkit::Key;
using testkit::KeyDown;

namespace {

class Demo : public DialogTest {};

TEST_F(Demo, FileDialogOpensTheDialogAndOkKeepsItsChoices) {
  DemoDialogSetUp(owner, inst);
  ASSERT_NE(GetMenu(owner), 0);
  SetActiveWindow(owner);
  testkit::ModalScript script;
  bool sawDialog = false;
  std::string msgText;
  script.Then(MSGF_MENU, [] {
    Key('D');  // File > Dialog...
    return 0;
  });
  script.Then(MSGF_DIALOGBOX, [&] {
    char caption[32];
    GetWindowText(GetActiveWindow(), caption, sizeof caption);
    sawDialog = std::string(caption) == "Demo dialog";
    Key(VK_DOWN);    // Red -> Green
    Key(VK_RETURN);  // OK
    return 0;
  });
  KeyDown(VK_MENU);
  Key('F');
  testkit::KeyUp(VK_MENU);
  testkit::Pump();
  EXPECT_TRUE(sawDialog);
  EXPECT_TRUE(script.Done());

  // The choice is kept: the dialog opens on Green next time.
  testkit::ModalScript again;
  bool green = false;
  again.Then(MSGF_MENU, [] {
    Key('D');
    return 0;
  });
  again.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    // The demo's radio buttons are 602 (Red), 603 (Green), 604 (Blue).
    green = IsDlgButtonChecked(dlg, 603) == 1 && IsDlgButtonChecked(dlg, 602) == 0;
    Key(VK_ESCAPE);
    return 0;
  });
  KeyDown(VK_MENU);
  Key('F');
  testkit::KeyUp(VK_MENU);
  testkit::Pump();
  EXPECT_TRUE(green);
}

TEST_F(Demo, AskShowsTwoMessageBoxesInTurn) {
  DemoDialogSetUp(owner, inst);
  SetActiveWindow(owner);
  testkit::ModalScript script;
  script.Then(MSGF_MENU, [] {
    Key('A');  // File > Ask...
    return 0;
  });
  script.Then(MSGF_MESSAGEBOX, [] { return IDNO; });
  script.Then(MSGF_MESSAGEBOX, [] { return IDOK; });
  KeyDown(VK_MENU);
  Key('F');
  testkit::KeyUp(VK_MENU);
  testkit::Pump();
  ASSERT_EQ(script.Asked().size(), 2u);
  EXPECT_EQ(script.Asked()[0], "Keep the changes to this window?");
  EXPECT_EQ(script.Asked()[1], "You chose No.");
}

}  // namespace
