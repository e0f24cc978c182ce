// GetOpenFileName and GetSaveFileName: what the dialog lists, the checks on
// the name typed, what comes back in OPENFILENAME, hooks and templates.
#include <cstring>

#include "commdlg_fixture.h"
#include "platform/user/dialog_internal.h"

namespace {

using cdtest::CommDlgTest;

// Runs the open and save dialogs over a small tree on D:, with input queued on a ModalScript
// before each call because the call blocks until the dialog ends. SetUp fills one valid
// OPENFILENAME whose buffers belong to the fixture, and tests change just the fields they are
// about. Results are read back from file, title and ofn, while a Look step captures what the
// dialog showed while it was open.
class FileDlgTest : public CommDlgTest {
 protected:
  void SetUp() override {
    CommDlgTest::SetUp();
    File("NOTES.TXT");
    File("README.TXT");
    File("LETTER.DOC");
    File("SUB/INNER.TXT");
    File("SUB/DEEP/LEAF.TXT");
    ofn = OPENFILENAME{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_;
    // Label and pattern alternate, each ended by a NUL, and an empty string ends the list. The
    // literal's own terminator after the last \0 supplies that empty string. nFilterIndex counts
    // the pairs from 1.
    ofn.lpstrFilter = "Text files (*.txt)\0*.txt\0Documents\0*.doc;*.txt\0All files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    file[0] = 0;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = "D:\\";
  }
  OPENFILENAME ofn{};
  char file[128] = {0};
  char title[32] = {0};
};

TEST_F(FileDlgTest, ListsTheFilterAndFoldersAndReturnsTheNameChosen) {
  testkit::ModalScript script;
  testkit::FileDialogView seen;
  // The view is captured before the name is typed, so it shows the dialog as it opened, with the
  // filter's pattern in the name field.
  testkit::Look(script, [&](HWND dlg) { seen = testkit::ViewFileDialog(dlg); });
  testkit::TypeAndPress(script, edt1, "readme.txt");
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(seen.title, "Open");
  EXPECT_EQ(seen.folder, "d:\\");
  EXPECT_EQ(seen.name, "*.txt");
  // LETTER.DOC is missing because it does not match *.txt. Names created in upper case are listed
  // in lower case, and folders are indented two spaces per level.
  EXPECT_EQ(seen.files, (std::vector<std::string>{"notes.txt", "readme.txt"}));
  EXPECT_EQ(seen.folders, (std::vector<std::string>{"d:\\", "  sub"}));
  EXPECT_EQ(seen.filters, (std::vector<std::string>{"Text files (*.txt)", "Documents", "All files (*.*)"}));
  EXPECT_STREQ(file, "d:\\readme.txt");
  // In "d:\readme.txt" the name starts after the three characters "d:\", at 3. The dot is at 9, so
  // the extension starts at 10.
  EXPECT_EQ(ofn.nFileOffset, 3u);
  EXPECT_EQ(ofn.nFileExtension, 10u);
  EXPECT_STREQ(title, "readme.txt");
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDlgTest, TypedWildcardsAndFoldersMoveTheListInsteadOfEnding) {
  testkit::ModalScript script;
  std::vector<testkit::FileDialogView> seen;
  auto look = [&](HWND dlg) { seen.push_back(testkit::ViewFileDialog(dlg)); };
  testkit::TypeAndPress(script, edt1, "*.doc");
  testkit::Look(script, look);
  testkit::TypeAndPress(script, edt1, "sub");
  testkit::Look(script, look);
  // This path is relative to the folder the dialog is now in. The step before moved it to d:\sub,
  // which gives d:\sub\deep\leaf.txt.
  testkit::TypeAndPress(script, edt1, "deep\\leaf.txt");
  // The second filter matches both *.doc and *.txt, so a list with letter.doc alone proves that
  // the typed pattern replaced the filter's.
  ofn.nFilterIndex = 2;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].files, (std::vector<std::string>{"letter.doc"}));
  EXPECT_EQ(seen[1].folder, "d:\\sub");
  // The typed pattern outlives the change of folder; it does not fall back to the filter's
  // patterns.
  EXPECT_EQ(seen[1].name, "*.doc");
  EXPECT_EQ(seen[1].folders, (std::vector<std::string>{"d:\\", "  sub", "    deep"}));
  EXPECT_STREQ(file, "d:\\sub\\deep\\leaf.txt");
  // Typing a pattern is not choosing a filter, so the index comes back as it was given.
  EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(FileDlgTest, NamesThatFailTheFlagsAreRefusedWithTheWindowsTexts) {
  // One name typed into the dialog, the answers to the message boxes it raises and the outcome.
  // When the name is turned down, result is the substitute typed afterwards; in the IDYES row it
  // is the name itself.
  struct Case {
    const char* name;
    DWORD flags;
    bool save;
    std::vector<int> answers;  // message boxes, in order
    std::string firstText;     // the first message box's text
    const char* result;        // what lpstrFile holds at the end
  };
  const Case kCases[] = {
      {"missing.txt",
       OFN_FILEMUSTEXIST,
       false,
       {IDOK},
       "missing.txt\nFile not found.\nPlease verify the correct filename was given.",
       "d:\\notes.txt"},
      {"nodir\\x.txt",
       OFN_PATHMUSTEXIST,
       true,
       {IDOK},
       "Path does not exist.\nPlease verify that the correct path was given.",
       "d:\\notes.txt"},
      {"bad+name.txt", 0, true, {IDOK}, "bad+name.txt\nThe filename is not valid.", "d:\\notes.txt"},
      {"readme.txt",
       OFN_OVERWRITEPROMPT,
       true,
       {IDNO},
       "d:\\readme.txt already exists.\nDo you want to replace it?",
       "d:\\fresh.txt"},
      {"readme.txt",
       OFN_OVERWRITEPROMPT,
       true,
       {IDYES},
       "d:\\readme.txt already exists.\nDo you want to replace it?",
       "d:\\readme.txt"},
      {"new.txt",
       OFN_CREATEPROMPT,
       false,
       {IDNO},
       "d:\\new.txt\nThis file does not exist.\nCreate the file?",
       "d:\\notes.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.firstText);
    testkit::ModalScript script;
    testkit::TypeAndPress(script, edt1, c.name);
    for (int a : c.answers) testkit::AnswerMessageBox(script, a);
    // A refused name leaves the dialog up: the person then picks another.
    const char* other = (c.flags & OFN_OVERWRITEPROMPT) ? "fresh.txt" : "notes.txt";
    // In the IDYES row the name is accepted, so the dialog may be gone when this step runs. The
    // IsWindow test keeps the step from typing into a closed dialog.
    testkit::Look(script, [other](HWND dlg) {
      if (IsWindow(dlg)) {
        SetDlgItemText(dlg, edt1, other);
        SendMessage(dlg, WM_COMMAND, IDOK, 0);
      }
    });
    ofn.Flags = c.flags;
    // The row before left its result in the shared buffer; clearing it starts each dialog without
    // a name.
    file[0] = 0;
    ASSERT_TRUE(c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn));
    ASSERT_FALSE(script.Asked().empty());
    EXPECT_EQ(script.Asked()[0], c.firstText);
    EXPECT_STREQ(file, c.result);
  }
}

TEST_F(FileDlgTest, DefaultExtensionIsAddedAndAnotherIsFlagged) {
  struct Case {
    const char* typed;
    const char* result;
    bool different;
  };
  // "report" has no extension and gets the default one. "report.lst" keeps its own, which differs
  // from TXT, and so comes back with the flag set.
  const Case kCases[] = {{"report", "d:\\report.txt", false}, {"report.lst", "d:\\report.lst", true}};
  for (const Case& c : kCases) {
    testkit::ModalScript script;
    testkit::TypeAndPress(script, edt1, c.typed);
    ofn.lpstrDefExt = "TXT";
    // ChooseFile flags are also output: the call may set OFN_EXTENSIONDIFFERENT, so they are
    // cleared before each round.
    ofn.Flags = 0;
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_STREQ(file, c.result);
    EXPECT_EQ((ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.different);
  }
}

TEST_F(FileDlgTest, BadRecordsAndShortBuffersFailWithTheirErrors) {
  // Each bad record starts as a copy of the good one with one thing wrong, so the error reported
  // can have just that cause. None of these calls has a scripted step, as they must fail before a
  // dialog needs input.
  OPENFILENAME bad = ofn;
  bad.lStructSize = 10;
  EXPECT_FALSE(GetOpenFileName(&bad));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
  bad = ofn;
  bad.lpstrFile = nullptr;
  EXPECT_FALSE(GetOpenFileName(&bad));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_INITIALIZATION));
  bad = ofn;
  bad.Flags = OFN_ENABLEHOOK;
  EXPECT_FALSE(GetOpenFileName(&bad));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_NOHOOK));

  testkit::ModalScript script;
  testkit::TypeAndPress(script, edt1, "readme.txt");
  char small[8] = "keep";
  ofn.lpstrFile = small;
  ofn.nMaxFile = sizeof small;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
  // On a short buffer the first two bytes carry the size needed, low byte first. "d:\readme.txt"
  // has 13 characters, 14 with its NUL, which does not fit in 8.
  EXPECT_EQ(uint8_t(small[0]) | (uint8_t(small[1]) << 8), int(std::strlen("d:\\readme.txt") + 1));

  testkit::Press(script, IDCANCEL);
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  std::strcpy(file, "untouched");
  EXPECT_FALSE(GetOpenFileName(&ofn));
  // The zero also shows that the buffer error of the call before does not linger.
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancel is no error";
}

UINT g_okMsg = 0;
int g_refusals = 0;
LPARAM g_initParam = 0;
// Keeps the lParam of WM_INITDIALOG for the test to compare, and turns down as many names as
// g_refusals says. Once the count is used up it returns 0 and the dialog may close.
UINT CALLBACK Hook(HWND, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) {
    g_initParam = l;
    return TRUE;
  }
  if (m == g_okMsg && g_refusals > 0) {
    --g_refusals;
    return 1;  // keep the dialog up
  }
  return 0;
}

TEST_F(FileDlgTest, TheHookSeesTheRecordAndMayRefuseTheName) {
  g_okMsg = RegisterWindowMessage(FILEOKSTRING);
  g_refusals = 1;
  testkit::ModalScript script;
  // The hook refuses notes.txt, so the dialog stays up and takes the second name, which is the one
  // returned.
  testkit::TypeAndPress(script, edt1, "notes.txt");
  testkit::TypeAndPress(script, edt1, "readme.txt");
  ofn.Flags = OFN_ENABLEHOOK;
  ofn.lpfnHook = Hook;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  // The hook gets the address of the caller's own record, not of a copy.
  EXPECT_EQ(g_initParam, LPARAM(&ofn));
  EXPECT_EQ(g_refusals, 0);
  EXPECT_STREQ(file, "d:\\readme.txt");
}

TEST_F(FileDlgTest, ACustomTemplateByHandleIsUsedWithTheStandardIds) {
  platform::user::dlg::Template t;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION;
  t.cx = 200;
  t.cy = 100;
  t.caption = "Pick a mailbox";
  // Builds one control of the template. All share a size and leave their position alone, since the
  // test depends on classes, ids and styles rather than layout.
  auto item = [](const char* cls, WORD id, DWORD style) {
    platform::user::dlg::Item it;
    it.cls = cls;
    it.id = id;
    it.style = style | WS_CHILD | WS_VISIBLE;
    it.cx = 60;
    it.cy = 12;
    return it;
  };
  t.items = {item("EDIT", edt1, WS_BORDER),
             item("LISTBOX", lst1, LBS_SORT | LBS_HASSTRINGS),
             item("LISTBOX", lst2, LBS_HASSTRINGS),
             item("STATIC", stc1, 0),
             item("COMBOBOX", cmb1, CBS_DROPDOWNLIST),
             item("COMBOBOX", cmb2, CBS_DROPDOWNLIST),
             item("BUTTON", IDOK, 0),
             item("BUTTON", IDCANCEL, 0),
             item("BUTTON", chx1, BS_AUTOCHECKBOX),
             item("BUTTON", psh15, 0)};
  std::vector<uint8_t> bytes = platform::user::dlg::WriteTemplate(t);
  // The template travels as a movable global block: it is locked just for the copy and unlocked
  // before its handle goes to the dialog.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(bytes.size()));
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  testkit::ModalScript script;
  std::string caption;
  testkit::Look(script, [&](HWND dlg) { caption = testkit::ViewFileDialog(dlg).title; });
  testkit::TypeAndPress(script, edt1, "notes.txt");
  ofn.Flags = OFN_ENABLETEMPLATEHANDLE;
  // With OFN_ENABLETEMPLATEHANDLE this field carries the handle of the template block instead of a
  // module instance.
  ofn.hInstance = HINSTANCE(h);
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(caption, "Pick a mailbox");
  EXPECT_STREQ(file, "d:\\notes.txt");
  // The block still belongs to the caller after the dialog has closed.
  GlobalFree(h);
}

TEST_F(FileDlgTest, TheCurrentFolderFollowsTheChoiceUnlessNoChangeDir) {
  for (bool keep : {true, false}) {
    // Drives count from 1 for A:, so 4 is D:. Both rounds start again at its root, so the folder
    // seen afterwards is due to that round's choice.
    _chdrive(4);
    _chdir("D:\\");
    testkit::ModalScript script;
    testkit::TypeAndPress(script, edt1, "sub\\inner.txt");
    ofn.Flags = keep ? OFN_NOCHANGEDIR : 0;
    file[0] = 0;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    char cwd[128];
    ASSERT_NE(_getcwd(cwd, sizeof cwd), nullptr);
    // The current folder comes back in upper case, unlike the lower-case names the dialog returns.
    EXPECT_STREQ(cwd, keep ? "D:\\" : "D:\\SUB");
  }
}

TEST_F(FileDlgTest, TheOpenDialogIsDrawn) {
  testkit::ModalScript script;
  std::string shot;
  testkit::Look(script, [&](HWND) {
    testkit::Pump();
    shot = testkit::SaveScreenSnapshot("commdlg_open");
  });
  testkit::Press(script, IDCANCEL);
  ofn.Flags = OFN_SHOWHELP;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_FALSE(shot.empty());
}

}  // namespace
