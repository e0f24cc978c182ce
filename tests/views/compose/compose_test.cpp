// The new-message, comment and upload windows in a headless TIVOR: what Save queues
// or stores, what happens when it cannot, the save question and the placement.
#include "compose_fixture.h"
#include "platform/dos/faults.h"
#include "views/addrbook.h"

namespace {

using shelltest::Answers;
using shelltest::Boxes;
using shelltest::CountBoxesWith;

// Follows a message from the menu command to the out-basket: Save stays disabled until there is
// both a title and a text, and saving closes the window and leaves one object.
TEST_F(ComposeTest, SayFromTheMessageWindowQueuesItsRecordAndText) {
  HWND mw = OpenTopic(apples, Msg(apples, 1));
  ASSERT_NE(mw, 0);
  Command(mw, 2026);
  HWND w = Window("tvx_saywnd");
  ASSERT_NE(w, 0);
  // The message window a compose window was opened from is remembered as the source for quoting,
  // and forgotten again when the compose window closes.
  EXPECT_EQ(hwndQuoteMsgWnd, mw);
  EXPECT_EQ(Text(w, IDC_CW_CONF), "chat");
  EXPECT_EQ(Text(w, IDC_CW_TOPIC), "apples");
  EXPECT_FALSE(Enabled(w, IDOK));
  Type(w, IDC_CW_TITLE, "Hello");
  EXPECT_FALSE(Enabled(w, IDOK)) << "a title alone is not a message";
  Type(w, IDC_CW_EDITOR, "Hi all");
  EXPECT_TRUE(Enabled(w, IDOK));
  Press(w, IDOK);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(hwndQuoteMsgWnd, 0);
  auto objs = Objects();
  ASSERT_EQ(objs.size(), 1u);
  SAYOBJ want;
  BuildSayObject(&want, "chat", "apples", "Hello");
  ExpectRecord(objs[0], &want, sizeof want);
  EXPECT_EQ(ObjectText(objs[0]), "Hi all");
  // With one object queued the index file equals its record, so nothing stands before or after it.
  EXPECT_EQ(IndexFile(), Record(objs[0])) << "the index holds the record as queued";
  EXPECT_TRUE(Stored(notes).empty());
}

TEST_F(ComposeTest, LocalTopicsStoreAtOnceAndQueueNothing) {
  SAYOBJ say;
  // The percent signs would be damaged if the title were ever used as a format string on its way
  // to the message base.
  BuildSayObject(&say, "chat", "notes", "50% off %s");
  OpenSayWindow(0, &say, 0);
  HWND w = Window("tvx_saywnd");
  ASSERT_NE(w, 0);
  EXPECT_EQ(Text(w, IDC_CW_TOPIC), "notes") << "local topics are offered";
  // The text has two lines and no final line end, which the stored message below has gained.
  Set(w, IDC_CW_EDITOR, "Cheap\r\npies");
  Press(w, IDOK);
  EXPECT_FALSE(IsWindow(w));
  COMMENTOBJ com;
  BuildCommentObject(&com, "chat", "notes", 1);
  OpenCommentWindow(0, &com, 0);
  w = Window("tvx_commentwnd");
  ASSERT_NE(w, 0);
  Set(w, IDC_CW_EDITOR, "Nice one");
  Press(w, IDOK);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(Objects().empty());
  auto msgs = Stored(notes);
  ASSERT_EQ(msgs.size(), 2u);
  // A stored message begins with its title as a line of its own, then the typed text, then a
  // closing line end.
  EXPECT_EQ(msgs[0], "joe|50% off %s|50% off %s\r\nCheap\r\npies\r\n") << "the title line as typed";
  EXPECT_EQ(msgs[1].rfind("joe|", 0), 0u);
  // The comment window was given no title, so an empty middle part would mean that none had been
  // derived.
  EXPECT_NE(msgs[1], "joe||Nice one\r\n") << "the title comes from the text";
  EXPECT_NE(msgs[1].find("|Nice one\r\n"), std::string::npos) << "no title line in a comment";
  MSGINFO i;
  // The inner call finds the first message and the outer one the message after it, which is the
  // comment.
  HMSG second = GETNEXTMSG(notes, GETNEXTMSG(notes, nullptr, MO_CHRONOLOGICAL), MO_CHRONOLOGICAL);
  GETMSGINFO(second, &i);
  EXPECT_EQ(i.dwCommentTo, 1u);
}

// A save that cannot queue or store keeps the window and the text, and says so; the
// next try goes through.
TEST_F(ComposeTest, FailedSavesKeepTheWindowAndItsText) {
  namespace f = platform::faults;
  // The topic picks the path under test, apples for the out-basket and notes for the message base.
  // The fault is a lambda without captures, so it fits a plain function pointer and can be armed
  // late.
  struct Case {
    const char* name;
    const char* topic;
    void (*fault)();
    const char* said;
  } cases[] = {
      {"disk full", "apples", [] { f::DiskFullAfter(10); }, "could not be saved"},
      {"text write fails", "apples", [] { f::FailNth(f::Op::Write, 1, 29); }, "could not be saved"},
      {"index rename fails", "apples", [] { f::FailNth(f::Op::Rename, 1); }, "could not be saved"},
      {"local topic disk full", "notes", [] { f::DiskFullAfter(10); }, "could not be stored"},
  };
  for (const Case& c : cases) {
    SAYOBJ say;
    BuildSayObject(&say, "chat", c.topic, "Keep me");
    OpenSayWindow(0, &say, 0);
    HWND w = Window("tvx_saywnd");
    ASSERT_NE(w, 0) << c.name;
    std::string text = "Words that must not be lost. " + std::string(c.name);
    Set(w, IDC_CW_EDITOR, text);
    Boxes().clear();
    // The fault is armed last, after the window is open and filled, so that its count of bytes or
    // operations starts with the save itself.
    f::Reset();
    c.fault();
    Press(w, IDOK);
    // The fault is lifted before the checks, which lets the second press of Save go through with
    // the same window and text.
    f::Reset();
    ASSERT_TRUE(IsWindow(w)) << c.name;
    EXPECT_EQ(Text(w, IDC_CW_EDITOR), text) << c.name;
    EXPECT_EQ(CountBoxesWith(c.said), 1) << c.name;
    // A failed save must not leave a half-written object behind, or the retry would queue the
    // message twice.
    EXPECT_TRUE(Objects().empty()) << c.name;
    Press(w, IDOK);
    EXPECT_FALSE(IsWindow(w)) << c.name;
    if (std::string(c.topic) == "apples") {
      ASSERT_EQ(Objects().size(), 1u) << c.name;
      EXPECT_EQ(ObjectText(Objects()[0]), text) << c.name;
      // The out-basket has to be empty again for the next row, which expects no object after its
      // failed save.
      REMOVEOBJECT(Objects()[0]);
    } else {
      auto msgs = Stored(notes);
      ASSERT_FALSE(msgs.empty()) << c.name;
      // Stored messages are not removed between rows, so the newest one is checked.
      EXPECT_NE(msgs.back().find(text), std::string::npos) << c.name;
    }
  }
}

// A comment is queued for message 1, reopened and renumbered twice, which shows both answers to
// the question about the first comment.
TEST_F(ComposeTest, ChangingAQueuedCommentsNumberAsksWhetherToKeepTheFirst) {
  HWND mw = OpenTopic(apples, Msg(apples, 1));
  Command(mw, 2027);
  HWND w = Window("tvx_commentwnd");
  ASSERT_NE(w, 0);
  char caption[100];
  GetWindowText(w, caption, sizeof caption);
  EXPECT_STREQ(caption, "Comment to message 1 in chat/apples");
  Set(w, IDC_CW_EDITOR, "Agreed");
  Press(w, IDOK);
  ASSERT_EQ(Objects().size(), 1u);
  HOBJECT first = Objects()[0];
  // A second Comment on the same message offers the queued one.
  Answers() = {IDYES};
  // The answer is set before the command because the box comes up while the command is being
  // handled.
  Command(mw, 2027);
  EXPECT_EQ(CountBoxesWith("already a comment to this message"), 1);
  w = Window("tvx_commentwnd");
  ASSERT_NE(w, 0);
  EXPECT_EQ(Text(w, IDC_CW_EDITOR), "Agreed");
  // objects is the count expected after the save. With No the queued comment itself becomes number
  // 2, leaving 1 object. With Yes it stays as number 2 and a new comment with number 1 joins it,
  // making 2.
  struct Step {
    const char* number;
    int answer;
    size_t objects;
  } steps[] = {{"2", IDNO, 1}, {"1", IDYES, 2}};
  for (const Step& s : steps) {
    // The first step uses the window opened above. The second reopens the object through its old
    // handle, which still works after the object was rewritten with another number.
    if (!w) {
      BYTE rec[OBJ_MAX_SIZE];
      GETOBJECTINFO(first, rec);
      OpenObjectEditor(first, rec);
      testkit::Pump();
      w = Window("tvx_commentwnd");
      ASSERT_NE(w, 0);
    }
    Set(w, IDC_CW_NUMBER, s.number);
    Boxes().clear();
    Answers() = {s.answer};
    Press(w, IDOK);
    EXPECT_EQ(CountBoxesWith("comment number has changed"), 1) << s.number;
    EXPECT_EQ(Objects().size(), s.objects) << s.number;
    // The save closed the window, so its handle is dropped to make the next step open a new one.
    w = 0;
  }
  COMMENTOBJ two, one;
  BuildCommentObject(&two, "chat", "apples", 2);
  BuildCommentObject(&one, "chat", "apples", 1);
  // The rewritten comment keeps its place in the queue and the new one comes after it.
  ExpectRecord(Objects()[0], &two, sizeof two);
  ExpectRecord(Objects()[1], &one, sizeof one);
  // Zero is refused and the window stays.
  OpenCommentWindow(0, &one, 0);
  w = Window("tvx_commentwnd");
  Set(w, IDC_CW_EDITOR, "x");
  Set(w, IDC_CW_NUMBER, "0");
  Press(w, IDOK);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(CountBoxesWith("No message number zero."), 1);
}

TEST_F(ComposeTest, AnObjectBeingEditedOnlyActivatesItsWindow) {
  UPLOADOBJ up;
  BuildUploadObject(&up, "chat", "apples", "C:\\FILES\\PIE.ZIP");
  // The object is queued directly, without a window, so the editor has to get its fields and text
  // from the out-basket alone.
  HOBJECT h = PUTOBJECT(0, &up, "A pie recipe");
  ASSERT_NE(h, nullptr);
  BYTE rec[OBJ_MAX_SIZE];
  GETOBJECTINFO(h, rec);
  OpenObjectEditor(h, rec);
  HWND w = Window("tvx_uploadwnd");
  ASSERT_NE(w, 0);
  EXPECT_EQ(FindComposeWindow(h), w);
  // Minimised, the window shows that opening the object again restores it as well as finding it.
  ShowWindow(w, SW_MINIMIZE);
  OpenObjectEditor(h, rec);
  testkit::Pump();
  EXPECT_EQ(Count("tvx_uploadwnd"), 1);
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(Text(w, IDC_CW_EDITOR), "A pie recipe");
  EXPECT_EQ(Text(w, IDC_CW_FILE), "C:\\FILES\\PIE.ZIP");
}

TEST_F(ComposeTest, UploadOffersServiceTopicsAndQueuesWithOrWithoutDescription) {
  HWND mw = OpenTopic(apples, Msg(apples, 1));
  // The topic has no file list, so the upload command asks first, and Yes lets the window open.
  Answers() = {IDYES};
  Command(mw, 2128);
  EXPECT_EQ(CountBoxesWith("Topic may not have a file list"), 1);
  HWND w = Window("tvx_uploadwnd");
  ASSERT_NE(w, 0);
  HWND topics = GetDlgItem(w, IDC_CW_TOPIC);
  // Of the two topics in chat just apples is offered, since notes is local.
  EXPECT_EQ(SendMessage(topics, CB_GETCOUNT, 0, 0), 1) << "no local topic";
  EXPECT_EQ(SendMessage(GetDlgItem(w, IDC_CW_CONF), CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Mail")), CB_ERR);
  EXPECT_TRUE(IsDlgButtonChecked(w, IDC_CW_DESCRIBE));
  Set(w, IDC_CW_FILE, "C:\\UP\\CAKE.ARC");
  EXPECT_FALSE(Enabled(w, IDOK)) << "a description is wanted while the box is checked";
  // The box is cleared by hand before Press, which only tells the window that it was clicked. The
  // window then reads the new state and enables Save.
  CheckDlgButton(w, IDC_CW_DESCRIBE, 0);
  Press(w, IDC_CW_DESCRIBE);
  EXPECT_TRUE(Enabled(w, IDOK));
  Press(w, IDOK);
  ASSERT_EQ(Objects().size(), 1u);
  UPLOADOBJ want;
  BuildUploadObject(&want, "chat", "apples", "C:\\UP\\CAKE.ARC");
  ExpectRecord(Objects()[0], &want, sizeof want);
  EXPECT_EQ(ObjectText(Objects()[0]), "");
}

TEST_F(ComposeTest, TheSaveQuestionFollowsTheProgramsClose) {
  // closing is the value of fClosing when the window is told to close, and closingAfter its value
  // once the question is answered. While the program closes the box has no Cancel button, and a No
  // lets the close go on.
  struct Case {
    BOOL closing;
    int answer;
    UINT buttons;
    bool stays;
    BOOL closingAfter;
  } cases[] = {
      {FALSE, IDCANCEL, MB_YESNOCANCEL, true, FALSE},
      {TRUE, IDNO, MB_YESNO, false, TRUE},
      {FALSE, IDNO, MB_YESNOCANCEL, false, FALSE},
  };
  for (const Case& c : cases) {
    SAYOBJ say;
    BuildSayObject(&say, "chat", "apples", "t");
    OpenSayWindow(0, &say, 0);
    HWND w = Window("tvx_saywnd");
    Set(w, IDC_CW_EDITOR, "unsaved words");
    fClosing = c.closing;
    Boxes().clear();
    Answers() = {c.answer};
    SendMessage(w, WM_CLOSE, 0, 0);
    testkit::Pump();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Save changes to message ?");
    // The low four bits of the style hold the button set, so the mask drops the icon and other
    // flags before comparing.
    EXPECT_EQ(Boxes()[0].style & 0x0F, c.buttons);
    EXPECT_EQ(IsWindow(w) != 0, c.stays);
    EXPECT_EQ(fClosing, c.closingAfter);
    // A cancelled close leaves the window up. WM_MDIDESTROY removes it without passing through
    // WM_CLOSE, so no second question comes.
    if (IsWindow(w)) SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(w), 0);
    fClosing = FALSE;
  }
  // Yes while the program closes, with a save that fails: the window and the text
  // stay, and the program does not close over them.
  SAYOBJ say;
  BuildSayObject(&say, "chat", "apples", "t");
  OpenSayWindow(0, &say, 0);
  HWND w = Window("tvx_saywnd");
  Set(w, IDC_CW_EDITOR, "unsaved words");
  fClosing = TRUE;
  Answers() = {IDYES};
  // No byte can be written from here on, so the save that Yes asks for must fail.
  platform::faults::DiskFullAfter(0);
  SendMessage(w, WM_CLOSE, 0, 0);
  platform::faults::Reset();
  testkit::Pump();
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(Text(w, IDC_CW_EDITOR), "unsaved words");
  // The failed save also calls off the closing of the program, which would otherwise take the text
  // with it.
  EXPECT_FALSE(fClosing);
  // An untouched window closes without a question.
  SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(w), 0);
  OpenSayWindow(0, &say, 0);
  // Nothing was typed in this window. The title passed in when it was opened does not count as a
  // change.
  w = Window("tvx_saywnd");
  Boxes().clear();
  SendMessage(w, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ComposeTest, NeverOpensIconicAndFollowsAMaximisedChild) {
  // The remembered placement is set to iconic before the window opens, to show that a new compose
  // window does not follow it.
  aPlacements[PL_EDIT].dwState = WP_ICONIC;
  SAYOBJ say;
  BuildSayObject(&say, "chat", "apples", "t");
  OpenSayWindow(0, &say, 0);
  HWND w = Window("tvx_saywnd");
  ASSERT_NE(w, 0);
  EXPECT_FALSE(IsIconic(w));
  EXPECT_FALSE(IsZoomed(w));
  // With one MDI child maximised, the next child to be opened must come up maximised too.
  SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, WPARAM(w), 0);
  testkit::Pump();
  COMMENTOBJ com;
  BuildCommentObject(&com, "chat", "apples", 1);
  OpenCommentWindow(0, &com, 0);
  HWND c = Window("tvx_commentwnd");
  ASSERT_NE(c, 0);
  EXPECT_TRUE(IsZoomed(c));
}

TEST_F(ComposeTest, SignaturesComeFromTheTopicOrGlobalAndTooLongOnesAreRefused) {
  // Writes a signature file in pieces of at most 30000 bytes, because a count for _lwrite may be
  // just 16 bits wide: 70000 bytes go out as 30000, 30000 and 10000.
  auto write = [](const char* name, const std::string& bytes) {
    HFILE h = TVCREATEFILE(name, FOLDER_SIG, 0);
    ASSERT_NE(h, HFILE_ERROR);
    for (size_t at = 0; at < bytes.size(); at += 30000)
      _lwrite(h, bytes.data() + at, UINT(std::min<size_t>(30000, bytes.size() - at)));
    _lclose(h);
  };
  // A topic without a signature name takes global.sig, and one named PIES takes PIES.sig. The text
  // is put in the editor after two line ends, which leaves room to type above it. In the last row
  // 70000 bytes are refused with one box and the editor stays empty.
  struct Case {
    const char* topicSig;  // the topic's signature name ("" none)
    const char* file;
    std::string bytes;
    std::string editor;
    int boxes;
  } cases[] = {
      {"", "global.sig", "--\r\nJoe", "\r\n\r\n--\r\nJoe", 0},
      {"PIES", "PIES.sig", "Pie man", "\r\n\r\nPie man", 0},
      {"", "global.sig", std::string(70000, 'x'), "", 1},
  };
  for (const Case& c : cases) {
    write(c.file, c.bytes);
    // The name goes straight into the open topic's record, and lstrcpyn keeps it within the field.
    lstrcpyn(apples->rec.szSignature, c.topicSig, sizeof apples->rec.szSignature);
    Boxes().clear();
    SAYOBJ say;
    BuildSayObject(&say, "chat", "apples", "t");
    OpenSayWindow(0, &say, 0);
    HWND w = Window("tvx_saywnd");
    ASSERT_NE(w, 0);
    EXPECT_EQ(Text(w, IDC_CW_EDITOR), c.editor) << c.file;
    EXPECT_EQ(CountBoxesWith("too long to be inserted"), c.boxes) << c.file;
    // The window is removed without the save question, so that the next row finds its own.
    SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(w), 0);
  }
  // Both sources are removed for the last check: a missing global file gives an empty editor.
  TVDELETEFILE("global.sig", FOLDER_SIG);
  lstrcpyn(apples->rec.szSignature, "", sizeof apples->rec.szSignature);
  SAYOBJ say;
  BuildSayObject(&say, "chat", "apples", "t");
  OpenSayWindow(0, &say, 0);
  EXPECT_EQ(Text(Window("tvx_saywnd"), IDC_CW_EDITOR), "") << "no global.sig";
}

TEST_F(ComposeTest, SignatureBlockIsBoundedByItsLength) {
  BOOL tooLong = FALSE;
  LPSTR p = BuildSignatureBlock("abc", 3, &tooLong);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "\r\n\r\nabc");
  // The block belongs to the caller, which must free it.
  FreeGlobalMem(p);
  // Each length is past the limit of 65000 in its own way. 65001 is the first one too long, 65531
  // reaches 65536 with the two line ends and the null, and 70000 and 0x10005 would shrink to 4464
  // and 5 in 16 bits. The source is an empty string, so the length must be refused before any text
  // is copied.
  for (DWORD n : {DWORD(65000 + 1), DWORD(65531), DWORD(70000), DWORD(0x10005)}) {
    EXPECT_EQ(BuildSignatureBlock("", n, &tooLong), nullptr) << n;
    EXPECT_TRUE(tooLong) << n;
  }
}

TEST_F(ComposeTest, MenusReachEveryWindow) {
  HWND mw = OpenTopic(apples, Msg(apples, 2));
  struct Case {
    HWND target;  // 0: the frame
    WORD id;
    const char* cls;
  } cases[] = {
      {0, 2026, "tvx_saywnd"},      // Message > Say through the frame
      {0, 2027, "tvx_commentwnd"},  // Comment
      {0, 2051, "tvx_mailwnd"},     // Mail > Create Mail
      {0, 2110, "tvx_faxmailwnd"},  // Mail > Create Fax
      {0, 2152, "tvx_mailwnd"},     // Forward
  };
  for (const Case& c : cases) {
    // The frame passes these commands on to the active child, and the previous row left its
    // compose window active, so the message window is brought back first.
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(mw), 0);
    testkit::Pump();
    Boxes().clear();
    // Windows from earlier rows stay open, so the count is compared with the one before. The mail
    // class goes from 0 to 1 for Create Mail and from 1 to 2 for Forward.
    int before = Count(c.cls);
    Command(c.target ? c.target : hwndFrame, c.id);
    EXPECT_EQ(Count(c.cls), before + 1) << c.id;
    EXPECT_EQ(CountBoxesWith("not built yet"), 0) << c.id;
  }
  // Create Mail is addressed to the author of the current message.
  EXPECT_EQ(Text(Window("tvx_mailwnd"), IDC_MA_TO), "") << "the newest mail window is the forward";
  HWND forward = Window("tvx_mailwnd");
  EXPECT_EQ(Text(forward, IDC_MA_SUBJECT), "*** Forwarded from chat/apples: message 2 ***");
  EXPECT_EQ(Text(forward, IDC_CW_EDITOR), "Pears are better.\r\n");
  bool addressed = false;
  // The mail window from Create Mail is no longer on top, so all children are searched. Windows
  // without a To field give an empty text and do not match.
  for (HWND h = GetWindow(hwndMDIClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (h != forward && Text(h, IDC_MA_TO) == "bob") addressed = true;
  EXPECT_TRUE(addressed);
  // The key S in the message window.
  SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(mw), 0);
  int says = Count("tvx_saywnd");
  // The command is posted, not sent, so it is handled inside the Pump that follows.
  PostMessage(mw, WM_COMMAND, 2026, 0);
  testkit::Pump();
  EXPECT_EQ(Count("tvx_saywnd"), says + 1);
}

TEST_F(ComposeTest, ReadOnlyTopicsIgnoreSayAndComment) {
  // The flag is set before the window opens, and both commands must then leave the desktop as it
  // was.
  SETTOPICFLAGS(apples, TF_READONLY, TRUE);
  HWND mw = OpenTopic(apples, Msg(apples, 1));
  Command(mw, 2026);
  Command(mw, 2027);
  EXPECT_EQ(Window("tvx_saywnd"), 0);
  EXPECT_EQ(Window("tvx_commentwnd"), 0);
}

}  // namespace

namespace {

TEST_F(ComposeTest, AddToAddressBookOffersTheAuthor) {
  HWND mw = OpenTopic(apples, Msg(apples, 2));
  testkit::ModalScript script;
  // The script is set up before the command, which does not return while its dialog is open.
  // Cancel is posted so that the dialog closes after the hook has returned.
  script.Then(MSGF_DIALOGBOX, [] {
    PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
    return 0;
  });
  ADDRBOOKENTRY e{};
  // The entry must be absent first, or finding it afterwards would prove nothing.
  EXPECT_FALSE(GETADDRESSBOOK("bob", &e));
  Command(mw, 2075);
  EXPECT_TRUE(GETADDRESSBOOK("bob", &e)) << "the entry stays when its dialog is cancelled";
  EXPECT_TRUE(script.Done());
}

TEST_F(ComposeTest, AMessageTooLongToForwardSaysSo) {
  // At 70000 characters the message can be stored and shown, but the forward is refused and no
  // mail window opens.
  std::string big(70000, 'z');
  HMSG m = Add(apples, 3, 0, "cy", "Big", "<3@vab>", big.c_str());
  ASSERT_NE(m, nullptr);
  HWND mw = OpenTopic(apples, m);
  shelltest::Boxes().clear();
  Command(mw, 2152);
  EXPECT_EQ(Window("tvx_mailwnd"), 0);
  EXPECT_EQ(shelltest::CountBoxesWith("too long to be forwarded"), 1);
}

}  // namespace
