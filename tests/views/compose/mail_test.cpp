// The mail and Usenet windows: replies, the appended original and quoting from the
// message a window was opened for, recipients that never lose an address, articles
// queued or stored.
#include "compose_fixture.h"
#include "res/addrbook.h"
#include "views/addrbook.h"

namespace {

using shelltest::Answers;
using shelltest::Boxes;
using shelltest::CountBoxesWith;

// Stands between the typed text and the appended message in each mail sent with the original.
const char kOriginal[] = "\r\n\r\n-------- Original Message --------\r\n\r\n";

TEST_F(ComposeTest, ReplyAppendsTheMessageItWasOpenedForWhereverTheWindowMovedOn) {
  // In a mail topic the comment command opens a mail window addressed to the author, not a comment
  // window.
  HWND mw = OpenTopic(inbox, Msg(inbox, 3));
  Command(mw, 2027);
  HWND w = Window("tvx_mailwnd");
  ASSERT_NE(w, 0);
  EXPECT_EQ(Text(w, IDC_MA_TO), "bob");
  EXPECT_EQ(Text(w, IDC_MA_SUBJECT), "Re: Parcel");
  EXPECT_TRUE(GetWindowLong(GetDlgItem(w, IDC_MA_APPEND), GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(IsDlgButtonChecked(w, IDC_MA_COPYSELF));
  // The message window moves on, and another reply re-points the quote source.
  OpenTopic(inbox, Msg(inbox, 1));
  // TRUE asks for another message window, so that the second reply comes from a different one.
  HWND other = OpenMessageWindow(apples, Msg(apples, 1), TRUE);
  testkit::Pump();
  Command(other, 2027);
  // The shared quote source now points elsewhere. If Save used it, the mail would get the wrong
  // original, so the window must keep its own note of the message.
  EXPECT_NE(hwndQuoteMsgWnd, mw);
  CheckDlgButton(w, IDC_MA_APPEND, 1);
  // Clearing the copy box is what puts MAILF_NOCOPY in the expected record.
  CheckDlgButton(w, IDC_MA_COPYSELF, 0);
  Set(w, IDC_CW_EDITOR, "Thanks");
  Press(w, IDOK);
  EXPECT_FALSE(IsWindow(w));
  auto objs = Objects();
  ASSERT_EQ(objs.size(), 1u);
  MAILOBJ want;
  BuildMailObject(&want, "bob", "", "Re: Parcel", "<7@vab>", MAILF_NOCOPY);
  ExpectRecord(objs[0], &want, sizeof want);
  // The text is what was typed, the separator and then message 3, although its window has since
  // moved to message 1.
  EXPECT_EQ(ObjectText(objs[0]), std::string("Thanks") + kOriginal + "Your parcel came.\r\n");
  // Reopened from the out-basket it is no longer a reply from a message: no Append,
  // and the copy box as it was saved.
  BYTE rec[OBJ_MAX_SIZE];
  GETOBJECTINFO(objs[0], rec);
  OpenObjectEditor(objs[0], rec);
  w = Window("tvx_mailwnd");
  EXPECT_FALSE(GetWindowLong(GetDlgItem(w, IDC_MA_APPEND), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(IsDlgButtonChecked(w, IDC_MA_COPYSELF));
  // The id of the answered mail survives in the record, so a reopened reply still refers to it.
  EXPECT_EQ(Text(w, IDC_MA_HIDDEN), "<7@vab>");
}

TEST_F(ComposeTest, AnOriginalThatIsGoneIsRefusedAndTheMailStays) {
  HWND mw = OpenTopic(inbox, Msg(inbox, 3));
  Command(mw, 2027);
  HWND w = Window("tvx_mailwnd");
  ASSERT_NE(w, 0);
  // The window showing the message is closed before the message is deleted, so that no window can
  // supply the text.
  SendMessage(mw, WM_CLOSE, 0, 0);
  testkit::Pump();
  DELETEMSG(Msg(inbox, 3));
  CheckDlgButton(w, IDC_MA_APPEND, 1);
  Set(w, IDC_CW_EDITOR, "Thanks");
  Boxes().clear();
  Press(w, IDOK);
  // The append is refused as a whole: the window stays, nothing is queued, and one box names the
  // message and says it is gone.
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(CountBoxesWith("message 3 in Mail/messages"), 1);
  EXPECT_EQ(CountBoxesWith("no longer exists"), 1);
  EXPECT_TRUE(Objects().empty());
  // Without the original the user can still send the mail.
  CheckDlgButton(w, IDC_MA_APPEND, 0);
  Press(w, IDOK);
  EXPECT_FALSE(IsWindow(w));
  ASSERT_EQ(Objects().size(), 1u);
  EXPECT_EQ(ObjectText(Objects()[0]), "Thanks");
}

TEST_F(ComposeTest, QuoteTakesTheRememberedMessageAfterTheSourceMovedOrClosed) {
  HWND mw = OpenTopic(apples, Msg(apples, 1));
  Command(mw, 2027);
  HWND w = Window("tvx_commentwnd");
  ASSERT_NE(w, 0);
  // The same message window now shows message 2, yet the quote below must still come from message
  // 1.
  OpenTopic(apples, Msg(apples, 2));
  // The editor is emptied before each quote, so the comparison sees just what that quote put in.
  Set(w, IDC_CW_EDITOR, "");
  SetFocus(GetDlgItem(w, IDC_CW_EDITOR));
  Command(w, 2081);
  EXPECT_EQ(Text(w, IDC_CW_EDITOR), "> Apple pie is best.\r\n");
  SendMessage(mw, WM_CLOSE, 0, 0);
  testkit::Pump();
  // The source window is closed by now, so this quote has to be read from the message base.
  Set(w, IDC_CW_EDITOR, "");
  Command(w, 2081);
  EXPECT_EQ(Text(w, IDC_CW_EDITOR), "> Apple pie is best.\r\n");
  DELETEMSG(Msg(apples, 1));
  Set(w, IDC_CW_EDITOR, "");
  Boxes().clear();
  // With the message deleted there is nothing left to quote: the editor stays empty and a box says
  // why.
  Command(w, 2081);
  EXPECT_EQ(Text(w, IDC_CW_EDITOR), "");
  EXPECT_EQ(CountBoxesWith("no longer exists"), 1);
}

TEST_F(ComposeTest, RepliesToOnesOwnMailGoBackToTheMailItAnswered) {
  // The user here is joe. Mail 2 is his own answer to mail 1, so replying to it goes to ann and
  // not to himself. Mails 1 and 3 came from others and are answered to their authors.
  struct Case {
    DWORD number;
    const char* to;
    const char* subject;
  } cases[] = {{2, "ann", "Re: Lunch"}, {1, "ann", "Re: Lunch"}, {3, "bob", "Re: Parcel"}};
  for (const Case& c : cases) {
    HWND mw = OpenTopic(inbox, Msg(inbox, c.number));
    Command(mw, 2027);
    HWND w = Window("tvx_mailwnd");
    ASSERT_NE(w, 0);
    EXPECT_EQ(Text(w, IDC_MA_TO), c.to) << c.number;
    EXPECT_EQ(Text(w, IDC_MA_SUBJECT), c.subject) << c.number;
    // The window is removed without a question so that the next row finds its own reply.
    SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(w), 0);
  }
  // The appended original of a reply to one's own mail is the mail it answers.
  HWND mw = OpenTopic(inbox, Msg(inbox, 2));
  Command(mw, 2027);
  HWND w = Window("tvx_mailwnd");
  ASSERT_NE(w, 0);
  CheckDlgButton(w, IDC_MA_APPEND, 1);
  Set(w, IDC_CW_EDITOR, "Friday is fine");
  Press(w, IDOK);
  ASSERT_EQ(Objects().size(), 1u);
  // The appended text is that of mail 1. Mail 2, from which the reply was started, says just
  // "Yes."
  EXPECT_EQ(ObjectText(Objects()[0]), std::string("Friday is fine") + kOriginal + "Lunch on Friday?\r\n");
  // An existing prefix is kept as it is, whatever its case. "Reply" begins with the same two
  // letters but has no colon, so it still gets one, and an empty title gives the prefix alone.
  struct Subject {
    const char* title;
    const char* subject;
  } subjects[] = {{"RE: x", "RE: x"}, {"re:x", "re:x"}, {"Reply", "Re: Reply"}, {"", "Re: "}};
  for (const Subject& s : subjects) {
    char out[81];
    ReplySubject(s.title, out, sizeof out);
    EXPECT_STREQ(out, s.subject) << s.title;
  }
}

TEST_F(ComposeTest, RecipientsAreTakenWholeOrRefusedWithAMessage) {
  MAILOBJ r;
  BuildMailObject(&r, "", "", "", "", 0);
  OpenMailWindow(0, &r, 0, nullptr);
  HWND w = Window("tvx_mailwnd");
  ASSERT_NE(w, 0);
  std::string list;
  // The first address has 17 characters and each later one adds 18 with its blank, so the loop
  // ends with seven addresses and 125 characters: too long for To with its 99, but short enough
  // for Cc.
  for (int i = 0; list.size() < 120; ++i)
    list += (list.empty() ? "" : " ") + ("user" + std::to_string(i) + "@example.org");
  ASSERT_GT(list.size(), 99u);
  ASSERT_LT(list.size(), 144u);
  Set(w, IDC_MA_TO, "kept");
  Boxes().clear();
  // A list that does not fit is refused whole. Cutting it at the limit could leave a broken
  // address that looks complete.
  EXPECT_FALSE(SetRecipientField(w, IDC_MA_TO, list.c_str()));
  EXPECT_EQ(Text(w, IDC_MA_TO), "kept") << "the field is left as it was";
  EXPECT_EQ(CountBoxesWith("holds at most 99"), 1);
  EXPECT_TRUE(SetRecipientField(w, IDC_MA_CC, list.c_str()));
  EXPECT_EQ(Text(w, IDC_MA_CC), list);
  // The last blank at or before position 99 is at 89, so five whole addresses remain and none is
  // split.
  std::string fits = list.substr(0, list.rfind(' ', 99));
  EXPECT_TRUE(SetRecipientField(w, IDC_MA_TO, fits.c_str()));
  EXPECT_EQ(Text(w, IDC_MA_TO), fits) << "the picker's list replaces the whole field";
  Set(w, IDC_CW_EDITOR, "Hello all");
  Press(w, IDOK);
  ASSERT_EQ(Objects().size(), 1u);
  MAILOBJ want;
  BuildMailObject(&want, fits.c_str(), list.c_str(), "", "", 0);
  // The record must hold both lists in full, which shows that nothing is cut between the fields
  // and the out-basket.
  ExpectRecord(Objects()[0], &want, sizeof want);
  // Typing past the field's end is refused with a message, not cut silently.
  BuildMailObject(&r, std::string(99, 'a').c_str(), "", "", "", 0);
  OpenMailWindow(0, &r, 0, nullptr);
  w = Window("tvx_mailwnd");
  Boxes().clear();
  HWND to = GetDlgItem(w, IDC_MA_TO);
  SetFocus(to);
  // The caret is put behind the last of the 99 characters, so the next one typed is the first that
  // does not fit.
  SendMessage(to, EM_SETSEL, 0, MAKELPARAM(99, 99));
  SendMessage(to, WM_CHAR, 'b', 0);
  testkit::Pump();
  EXPECT_EQ(Text(w, IDC_MA_TO), std::string(99, 'a'));
  EXPECT_EQ(CountBoxesWith("The To field holds at most 99 characters."), 1);
}

TEST_F(ComposeTest, ArticlesAreQueuedWhateverTheAccessAnswerOrStoredInALocalGroup) {
  // The newsgroup has no messages yet, so the window is opened without one.
  HWND mw = OpenTopic(group, nullptr);
  Command(mw, 2026);
  HWND w = Window("tvx_usenetwnd");
  ASSERT_NE(w, 0);
  EXPECT_EQ(Text(w, IDC_UN_GROUP), "comp.misc");
  Set(w, IDC_MA_SUBJECT, "Question");
  Set(w, IDC_CW_EDITOR, "Does it work?");
  // Access is switched off so that Save asks about it. No leaves the setting alone, but the
  // article is queued all the same.
  fUsenet = FALSE;
  Answers() = {IDNO};
  Press(w, IDOK);
  EXPECT_EQ(CountBoxesWith("enable Usenet access"), 1);
  EXPECT_FALSE(IsWindow(w));
  ASSERT_EQ(Objects().size(), 1u);
  USENETOBJ want;
  BuildUsenetObject(&want, "comp.misc", "Question", "");
  ExpectRecord(Objects()[0], &want, sizeof want);
  EXPECT_EQ(Ini().find("usenet=1"), std::string::npos);
  EXPECT_FALSE(fUsenet);
  // A local newsgroup stores the article at once, the subject as its title.
  SETTOPICFLAGS(group, TF_LOCAL, TRUE);
  Command(mw, 2026);
  w = Window("tvx_usenetwnd");
  Set(w, IDC_MA_SUBJECT, "Note");
  Set(w, IDC_CW_EDITOR, "To self");
  // Access is still off after the earlier No, so the question comes again, and this time Yes turns
  // it on and writes it to the settings file.
  Answers() = {IDYES};
  Press(w, IDOK);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(fUsenet);
  EXPECT_NE(Ini().find("usenet=1"), std::string::npos);
  // The one object is the article queued earlier. The local one added none.
  EXPECT_EQ(Objects().size(), 1u);
  auto msgs = Stored(group);
  ASSERT_EQ(msgs.size(), 1u);
  // The subject becomes the title but is not repeated as a first line of the text, unlike a
  // message from the say window.
  EXPECT_EQ(msgs[0], "joe|Note|To self\r\n");
}

}  // namespace

namespace {

// The top-level window (the modal dialog that is up) that has this control.
HWND TopWindowWith(int id) {
  // The children of the desktop are the top-level windows. The frame is left out, and compose
  // windows do not appear here because they are children of the MDI client.
  for (HWND t = GetWindow(GetDesktopWindow(), GW_CHILD); t; t = GetWindow(t, GW_HWNDNEXT))
    if (t != hwndFrame && GetDlgItem(t, id)) return t;
  return 0;
}

// The To button hands the field to the mail picker and takes its list back; the
// fax window's Number button takes the number and name from the fax picker.
TEST_F(ComposeTest, ThePickersFillTheFields) {
  // The second entry has no number, so just bob can fill the fax number below.
  ASSERT_TRUE(InsertAddressBookEntry("bob", "Bob Brown", "0208 555"));
  ASSERT_TRUE(InsertAddressBookEntry("cy", "Cy Cole", ""));
  MAILOBJ r;
  BuildMailObject(&r, "", "", "", "", 0);
  OpenMailWindow(0, &r, 0, nullptr);
  HWND w = Window("tvx_mailwnd");
  ASSERT_NE(w, 0);
  testkit::ModalScript script;
  // The steps are handed over before the button is pressed, because Press does not return until
  // the modal picker has closed.
  script.Then(MSGF_DIALOGBOX, [] {
    HWND d = TopWindowWith(IDC_MP_ADDALL);
    SendMessage(d, WM_COMMAND, IDC_MP_ADDALL, MAKELPARAM(GetDlgItem(d, IDC_MP_ADDALL), BN_CLICKED));
    SendMessage(d, WM_COMMAND, IDOK, MAKELPARAM(GetDlgItem(d, IDOK), BN_CLICKED));
    return 0;
  });
  Press(w, IDC_MA_TOBUTTON);
  EXPECT_TRUE(script.Done());
  std::string to = Text(w, IDC_MA_TO);
  // Just the presence of both names is checked, so their order and separator are left open.
  EXPECT_NE(to.find("bob"), std::string::npos) << to;
  EXPECT_NE(to.find("cy"), std::string::npos) << to;
  FAXOBJ f;
  BuildFaxObject(&f, 0, "", "", "", "");
  OpenFaxWindow(0, &f);
  HWND fw = Window("tvx_faxmailwnd");
  ASSERT_NE(fw, 0);
  testkit::ModalScript faxScript;
  faxScript.Then(MSGF_DIALOGBOX, [] {
    HWND d = TopWindowWith(IDOK);
    HWND list = 0;
    // The picker's list is found by its window class, so the script does not depend on the
    // control's number.
    for (HWND c = GetWindow(d, GW_CHILD); c && !list; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[16] = "";
      GetClassName(c, cls, sizeof cls);
      if (!lstrcmpi(cls, "listbox")) list = c;
    }
    // The first row is bob's entry, whose number and full name go into two fields of the fax
    // window.
    if (list) SendMessage(list, LB_SETCURSEL, 0, 0);
    SendMessage(d, WM_COMMAND, IDOK, MAKELPARAM(GetDlgItem(d, IDOK), BN_CLICKED));
    return 0;
  });
  Press(fw, IDC_FX_NUMBERBUTTON);
  EXPECT_TRUE(faxScript.Done());
  EXPECT_EQ(Text(fw, IDC_FX_NUMBER), "0208 555");
  EXPECT_EQ(Text(fw, IDC_FX_TO), "Bob Brown");
}

}  // namespace
