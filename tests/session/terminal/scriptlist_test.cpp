// The script list: script.lst read and written, the Script dialog's Add, New, Edit
// and Remove, the owner-drawn list's order and type-ahead, Script Edit's file
// button, and the Input dialog behind the templates' %s.
#include "msgbase/outbasket.h"
#include "session/scriptlist.h"
#include "window_fixture.h"

namespace termtest {
namespace {

class ScriptList : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    // The list is global and outlives a test, so it is emptied on the way in as well as in
    // TearDown.
    FreeScriptList();
    std::filesystem::create_directories(drive + "/SCRIPTS");
    std::strcpy(szScriptDir, "C:\\SCRIPTS");
    boxes.clear();
    current = &boxes;
    // The lambda captures nothing and reaches this test's boxes through the static pointer. A text
    // that starts with "Remove" is answered Yes, so a removal goes through; other texts get OK.
    lpfnMessageBoxAnswer = [](LPCSTR text, UINT, int) {
      current->push_back(text);
      return (*current).back().rfind("Remove", 0) == 0 ? IDYES : IDOK;
    };
  }
  void TearDown() override {
    // The hooks are global too. The message box hook writes into a member of this object and must
    // be gone before the object is.
    lpfnMessageBoxAnswer = nullptr;
    lpfnScriptFileDialog = nullptr;
    lpfnTemplateInput = nullptr;
    FreeScriptList();
    TerminalTest::TearDown();
  }

  // Walks lpNext from the head and copies the strings, so the result can still be compared after
  // the list is freed or changed.
  std::vector<std::pair<std::string, std::string>> Nodes() const {
    std::vector<std::pair<std::string, std::string>> v;
    for (LPSCRIPTNODE p = lpScriptList; p; p = p->lpNext) v.push_back({p->szFile, p->szDescription});
    return v;
  }
  // The DOS layer names what it creates in capitals; script.lst is found either way.
  std::string LstPath() const {
    for (const auto& e : std::filesystem::directory_iterator(drive + "/DATA")) {
      std::string n = e.path().filename().string();
      // The cast to unsigned char matters for bytes above 127: tolower is undefined for a negative
      // char.
      for (auto& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (n == "script.lst") return e.path().string();
    }
    return "";
  }
  // A missing file and an empty one both give an empty string here; LstExists tells them apart.
  std::string Lst() const { return LstPath().empty() ? "" : ReadFile(LstPath()); }
  bool LstExists() const { return !LstPath().empty(); }
  // The item data of the list box is the node itself, so the text comes from the list and not from
  // what is drawn. The index must be that of an existing item: LB_ERR is not null and would pass
  // the check on p.
  static std::string ItemText(HWND dlg, int i) {
    auto* p = reinterpret_cast<LPSCRIPTNODE>(SendDlgItemMessage(dlg, IDC_SL_LIST, LB_GETITEMDATA, WPARAM(i), 0));
    return p ? p->szDescription : "";
  }
  // Gives LB_ERR, which is -1, when nothing is selected.
  static int Sel(HWND dlg) { return int(SendDlgItemMessage(dlg, IDC_SL_LIST, LB_GETCURSEL, 0, 0)); }
  static bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)); }
  static std::string Text(HWND dlg, int id) {
    char sz[200] = {};
    GetDlgItemText(dlg, id, sz, sizeof sz);
    return sz;
  }

  std::vector<std::string> boxes;
  static inline std::vector<std::string>* current = nullptr;
};

// Six lines and a blank one go in, and three nodes are expected. Runs of blanks and tabs, a
// missing opening quote and a missing closing quote are accepted. The second x.scr has no
// description, and last.scr has no line end, so neither makes a node.
TEST_F(ScriptList, ReadsNamesAndDescriptionsAsWritten) {
  std::ofstream(drive + "/DATA/script.lst", std::ios::binary)
      << "connect.scr    \"Daily connect\"\r\nx.scr Daily\r\nx.scr\r\n\r\nc:\\other\\y.scr \t\"Tab then quote\r\n"
      << "last.scr \"no line end\"";
  EXPECT_EQ(LoadScriptList(), 0);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(
      Nodes(),
      (std::vector<P>{{"connect.scr", "Daily connect"}, {"x.scr", "Daily"}, {"c:\\other\\y.scr", "Tab then quote"}}));
  // Two steps back from the tail must reach the head of a list of three, which checks the lpPrev
  // links that Nodes does not follow.
  EXPECT_EQ(lpScriptListTail->lpPrev->lpPrev, lpScriptList);
}

TEST_F(ScriptList, TheLongestLineTheWriterMakesReadsBackWhole) {
  // With the blank, two quotes and CR LF the line is 143 + 1 + 2 + 99 + 2 = 247 bytes, and a
  // shorter line buffer in the reader would split or cut it.
  std::string file(143, 'f'), description(99, 'd');
  AppendScriptNode(file.c_str(), description.c_str());
  ASSERT_EQ(ScriptListSave(), 0);
  FreeScriptList();
  ASSERT_EQ(LoadScriptList(), 0);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(Nodes(), (std::vector<P>{{file, description}}));
}

TEST_F(ScriptList, MissingFileGivesAnEmptyList) {
  EXPECT_EQ(LoadScriptList(), -1);
  EXPECT_EQ(lpScriptList, nullptr);
}

TEST_F(ScriptList, SaveWritesEveryNodeAndAnEmptyListDeletesTheFile) {
  AppendScriptNode("a.scr", "First");
  AppendScriptNode("b.scr", "Second one");
  EXPECT_EQ(ScriptListSave(), 0);
  EXPECT_EQ(Lst(), "a.scr \"First\"\r\nb.scr \"Second one\"\r\n");
  // Freed before the load, so the two nodes counted below can have come only from the file.
  FreeScriptList();
  EXPECT_EQ(LoadScriptList(), 0);
  EXPECT_EQ(Nodes().size(), 2u);
  FreeScriptList();
  EXPECT_EQ(ScriptListSave(), 0);
  EXPECT_FALSE(LstExists());
}

TEST_F(ScriptList, ListIsSortedByDescriptionAndTypeAheadFindsTheNextMatch) {
  // Added out of order, so the order seen in the dialog cannot be that of insertion.
  AppendScriptNode("c.scr", "charlie");
  AppendScriptNode("a.scr", "Alpha");
  AppendScriptNode("b.scr", "bravo");
  AppendScriptNode("a2.scr", "another");
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    EXPECT_EQ(ItemText(dlg, 0), "Alpha");
    EXPECT_EQ(ItemText(dlg, 1), "another");
    EXPECT_EQ(ItemText(dlg, 2), "bravo");
    EXPECT_EQ(ItemText(dlg, 3), "charlie");
    EXPECT_EQ(Sel(dlg), 0);
    HWND list = GetDlgItem(dlg, IDC_SL_LIST);
    // The high word of lParam is the caret's index and the search starts after it: from 0, 'A'
    // passes over Alpha itself and finds "another" at 1, whatever the case.
    EXPECT_EQ(SendMessage(dlg, WM_CHARTOITEM, 'A', MAKELONG(list, 0)), 1);
    EXPECT_EQ(SendMessage(dlg, WM_CHARTOITEM, 'B', MAKELONG(list, 3)), 2) << "wraps past the last";
    // To a list box, -2 says the key has been dealt with and the selection stays, whereas -1 would
    // ask for the default search.
    EXPECT_EQ(SendMessage(dlg, WM_CHARTOITEM, 'z', MAKELONG(list, 2)), -2);
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  EXPECT_EQ(ScriptDialog(hwndFrame), 0);
}

TEST_F(ScriptList, RemovingTheOnlyScriptDeletesTheListFileAndDisablesTheButtons) {
  AppendScriptNode("only.scr", "Only one");
  // Puts script.lst on disk first; without it the check that the file is gone would hold from the
  // start.
  ScriptListSave();
  std::ofstream(drive + "/SCRIPTS/ONLY.SCR") << "put \"x\"\r\n";
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    SendMessage(dlg, WM_COMMAND, IDC_SL_REMOVE, 0);
    return 0;
  });
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    EXPECT_FALSE(Enabled(dlg, IDC_SL_ADD));
    EXPECT_FALSE(Enabled(dlg, IDC_SL_EDIT));
    EXPECT_FALSE(Enabled(dlg, IDC_SL_REMOVE));
    // The removal has already taken effect, so leaving through this button does not bring the
    // script back.
    EXPECT_EQ(Text(dlg, IDCANCEL), "&Close");
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  ScriptDialog(hwndFrame);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Remove script 'Only one' ?");
  EXPECT_EQ(lpScriptList, nullptr);
  EXPECT_FALSE(LstExists());
  EXPECT_TRUE(std::filesystem::exists(drive + "/SCRIPTS/ONLY.SCR")) << "the script file stays";
}

TEST_F(ScriptList, RemovingTheLastItemSelectsTheNewLast) {
  AppendScriptNode("a.scr", "a");
  AppendScriptNode("b.scr", "b");
  AppendScriptNode("c.scr", "c");
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    // Index 2 of three is removed, which leaves indexes 0 and 1; the selection has to move back to
    // 1 or the buttons would have no script to act on.
    SendDlgItemMessage(dlg, IDC_SL_LIST, LB_SETCURSEL, 2, 0);
    SendMessage(dlg, WM_COMMAND, IDC_SL_REMOVE, 0);
    return 0;
  });
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    EXPECT_EQ(Sel(dlg), 1);
    EXPECT_EQ(ItemText(dlg, 1), "b");
    EXPECT_TRUE(Enabled(dlg, IDC_SL_REMOVE));
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  ScriptDialog(hwndFrame);
  // The test never saves the list itself: the dialog writes the file when a script is removed.
  EXPECT_EQ(Lst(), "a.scr \"a\"\r\nb.scr \"b\"\r\n");
}

TEST_F(ScriptList, NewScriptIsAppendedLowerCasedSelectedAndSaved) {
  // Static because the hook below captures nothing.
  static std::string offered;
  lpfnScriptFileDialog = [](HWND, BOOL fSave, LPCSTR title, DWORD, LPCSTR filter, LPSTR file, int cch) -> BOOL {
    // A dialog filter is a row of strings split by NULs, so appending it takes just the first, the
    // visible label.
    offered = std::string(title) + "|" + filter + "|" + (fSave ? "save" : "open");
    lstrcpyn(file, "C:\\SCRIPTS\\Daily.SCR", cch);
    return TRUE;
  };
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    EXPECT_FALSE(Enabled(dlg, IDC_SL_ADD)) << "an empty list";
    // Posted, not sent: New opens a second modal dialog, and a sent message would hold this step
    // until that dialog closed. The next step then finds Script Edit as the active window.
    PostMessage(dlg, WM_COMMAND, IDC_SL_NEW, 0);
    return 0;
  });
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND edit = GetActiveWindow();
    EXPECT_FALSE(Enabled(edit, IDOK));
    SendMessage(edit, WM_COMMAND, IDC_SE_FILEBUTTON, 0);
    // The field keeps the case of the chosen file; the lower case shows up in the saved line,
    // daily.scr.
    EXPECT_EQ(Text(edit, IDC_SE_FILE), "Daily.SCR") << "a file of the scripts folder keeps its bare name";
    EXPECT_FALSE(Enabled(edit, IDOK)) << "no description yet";
    SetDlgItemText(edit, IDC_SE_DESCRIPTION, "Daily run");
    EXPECT_TRUE(Enabled(edit, IDOK));
    SendMessage(edit, WM_COMMAND, IDOK, 0);
    return 0;
  });
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    EXPECT_EQ(ItemText(dlg, Sel(dlg)), "Daily run");
    EXPECT_TRUE(Enabled(dlg, IDC_SL_ADD));
    EXPECT_EQ(Text(dlg, IDCANCEL), "&Close");
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  ScriptDialog(hwndFrame);
  EXPECT_EQ(offered, "Script File|Script Files (*.scr)|open");
  EXPECT_EQ(Lst(), "daily.scr \"Daily run\"\r\n");
}

TEST_F(ScriptList, FileFromElsewhereKeepsItsFullPathInLowerCase) {
  lpfnScriptFileDialog = [](HWND, BOOL, LPCSTR, DWORD, LPCSTR, LPSTR file, int cch) -> BOOL {
    lstrcpyn(file, "C:\\OTHER\\Night.SCR", cch);
    return TRUE;
  };
  LPSCRIPTNODE made = nullptr;
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND edit = GetActiveWindow();
    SendMessage(edit, WM_COMMAND, IDC_SE_FILEBUTTON, 0);
    EXPECT_EQ(Text(edit, IDC_SE_FILE), "C:\\OTHER\\Night.SCR");
    SetDlgItemText(edit, IDC_SE_DESCRIPTION, "Nightly");
    SendMessage(edit, WM_COMMAND, IDOK, 0);
    return 0;
  });
  // With no node to edit, the dialog makes one on OK and hands it back through the third argument.
  EXPECT_EQ(ScriptEditDialog(hwndFrame, nullptr, &made), 1);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->szFile, "c:\\other\\night.scr");
}

TEST_F(ScriptList, EditChangesTheNodeAndCancelChangesNothing) {
  LPSCRIPTNODE n = AppendScriptNode("e.scr", "Old text");
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND edit = GetActiveWindow();
    EXPECT_EQ(Text(edit, IDC_SE_FILE), "e.scr");
    EXPECT_EQ(GetFocus(), GetDlgItem(edit, IDC_SE_DESCRIPTION));
    SetDlgItemText(edit, IDC_SE_DESCRIPTION, "Cancelled text");
    SendMessage(edit, WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND edit = GetActiveWindow();
    SetDlgItemText(edit, IDC_SE_DESCRIPTION, "New text");
    SendMessage(edit, WM_COMMAND, IDOK, 0);
    return 0;
  });
  // One step is used by each call: the first call is cancelled and returns 0, the second is
  // confirmed and returns 1.
  EXPECT_EQ(ScriptEditDialog(hwndFrame, n, nullptr), 0);
  EXPECT_STREQ(n->szDescription, "Old text");
  // AppendScriptNode does not write the file, so a script.lst here could have come only from the
  // cancelled dialog.
  EXPECT_FALSE(LstExists());
  EXPECT_EQ(ScriptEditDialog(hwndFrame, n, nullptr), 1);
  EXPECT_STREQ(n->szDescription, "New text");
  EXPECT_EQ(Lst(), "e.scr \"New text\"\r\n");
}

TEST_F(ScriptList, AddQueuesThePreparedScript) {
  // The out-basket is global like the list, and is emptied so that the script goes into a fresh
  // one.
  FreeOutBasket();
  std::ofstream(drive + "/SCRIPTS/PUT.SCR") << "put \"hello\"\r\n";
  AppendScriptNode("put.scr", "Say hello");
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    // Sending is enough here: the script has no %s to ask about, and the one message box is
    // answered by the hook.
    SendMessage(dlg, WM_COMMAND, IDC_SL_ADD, 0);
    EXPECT_EQ(Text(dlg, IDCANCEL), "&Close");
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  ScriptDialog(hwndFrame);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Script added to the out-basket.");
  // The prepared copy takes the script's name with a number for extension, 000 being the first.
  // Either case is accepted, since the host's file names are case-sensitive.
  EXPECT_TRUE(std::filesystem::exists(drive + "/SCRIPTS/PUT.000") ||
              std::filesystem::exists(drive + "/SCRIPTS/put.000"));
}

TEST_F(ScriptList, RunScriptWithAnEmptyListCannotRun) {
  LPSCRIPTNODE chosen = nullptr;
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    EXPECT_FALSE(Enabled(dlg, IDOK));
    SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  EXPECT_EQ(RunScriptDialog(hwndFrame, &chosen), 0);
  EXPECT_EQ(chosen, nullptr);
}

// The Input dialog answers the template's %s: caption, prompt, the answer without
// line breaks, and Cancel that drops the copy.
TEST_F(ScriptList, TemplateInputAsksWithItsCaptionAndPrompt) {
  InstallScriptTemplateQuestions();
  // The first argument is left empty and the caption comes out as "Input"; the quoted second one
  // becomes the prompt.
  std::ofstream(drive + "/SCRIPTS/ASK.SCR") << "put %s(,'Your name:')\r\n";
  SCRIPTNODE node{};
  std::strcpy(node.szFile, "ask.scr");
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    HWND dlg = GetActiveWindow();
    char caption[50] = {};
    GetWindowText(dlg, caption, sizeof caption);
    EXPECT_STREQ(caption, "Input");
    EXPECT_EQ(Text(dlg, IDC_IN_PROMPT), "Your name:");
    EXPECT_FALSE(Enabled(dlg, IDOK));
    // CR LF is dropped with nothing put in its place, so the two lines join as AnnSmith in the
    // copy.
    SetDlgItemText(dlg, IDC_IN_EDIT, "Ann\r\nSmith");
    EXPECT_TRUE(Enabled(dlg, IDOK));
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    return 0;
  });
  char out[144] = {};
  ASSERT_TRUE(ExpandScriptTemplate(hwndFrame, &node, out, nullptr));
  EXPECT_EQ(ReadFile(drive + "/SCRIPTS/ASK.000"), "put AnnSmith\r\n");

  testkit::ModalScript cancel;
  cancel.Then(MSGF_DIALOGBOX, [&] {
    SendMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  // ASK.000 is still there from the first run, so a copy left behind by the cancelled one would be
  // ASK.001.
  EXPECT_FALSE(ExpandScriptTemplate(hwndFrame, &node, out, nullptr));
  EXPECT_FALSE(std::filesystem::exists(drive + "/SCRIPTS/ASK.001"));
}

}  // namespace
}  // namespace termtest
