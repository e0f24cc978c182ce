// Copy and move of messages: the line that names the source, the copy stored into a
// local topic, and every out-basket record a copy or move queues, checked byte by
// byte against the record layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "res/findexp.h"
#include "tests/views/findexp/findexp_fixture.h"
#include "views/copymsg.h"

namespace {

// An expected record: zeros, then the fields at their offsets.
struct Field {
  size_t offset;
  std::string bytes;  // strings are written with their NUL by Str()
};
// The NUL counts in size(), so Record() writes it as well: Str("one") covers four bytes.
std::string Str(const char* s) { return std::string(s) + '\0'; }
// Low byte first, as the records hold numbers: 300 is 0x12C and becomes 2C 01 00 00.
std::string Dword(DWORD v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
// Byte 0 is the type, bytes 1 and 2 the size with the low byte first: 425 is 0x1A9, so A9 then 01.
// Bytes that no field names stay zero, so a comparison also catches stray bytes in a queued
// record.
std::string Record(BYTE type, WORD size, std::initializer_list<Field> fields) {
  std::string r(size, '\0');
  r[0] = char(type);
  r[1] = char(size & 0xFF);
  r[2] = char(size >> 8);
  for (const Field& f : fields) r.replace(f.offset, f.bytes.size(), f.bytes);
  return r;
}

// What is queued: each record's bytes past the fields PUTOBJECT owns (flags, date,
// time and text place), with the type and size kept, and its text.
struct Queued {
  std::string record;
  std::string text;
};
// Lists the basket in queue order, so tests can check by index that a copy comes before its
// withdraw. The result holds its own copy of the bytes and stays valid when the basket changes.
std::vector<Queued> Basket() {
  std::vector<Queued> out;
  for (HOBJECT h = lpFirstObject; h; h = h->lpNext) {
    WORD size = WORD(h->abRecord[1] | (h->abRecord[2] << 8));
    std::string r(reinterpret_cast<const char*>(h->abRecord), size);
    for (size_t i = 3; i < 17; ++i) r[i] = 0;
    LPSTR t = GETOBJECTTEXT(h);
    out.push_back({r, t ? t : ""});
    if (t) FreeMem(t);
  }
  return out;
}

// Offers one destination of each special kind: a local topic, Mail and UseNet; three from the base
// serves as a plain service topic. The out-basket is emptied before and after, so record counts
// start at zero.
class CopyTest : public FindExpTest {
 protected:
  void SetUp() override {
    FindExpTest::SetUp();
    FreeOutBasket();
    BuildBase();
    notes = CREATETOPIC(OPENCONFERENCE("alpha"), "notes");
    notes->rec.wFlags |= TF_LOCAL;
    mailbox = CREATETOPIC(CREATECONFERENCE("Mail"), "messages");
    news = CREATETOPIC(CREATECONFERENCE("UseNet"), "comp.misc");
    boxAnswer = IDYES;
    // A lambda without captures converts to the hook's function pointer, which is why it reads the
    // static recipient. An empty recipient plays Cancel by returning 0.
    lpfnAskMailRecipient = [](HWND, LPSTR to) {
      lstrcpy(to, recipient);
      return recipient[0] ? 1 : 0;
    };
  }
  void TearDown() override {
    lpfnAskMailRecipient = savedAsk;
    lpfnCopyPickTopic = savedPick;
    FreeOutBasket();
    FindExpTest::TearDown();
  }
  BOOL Copy(HMSG m, HTOPIC dst, BOOL move) {
    HTOPIC src = TOPICFROMMSG(m);
    return CopyMessageToTopic(0, m, src->hConf, src, dst->hConf, dst, move);
  }
  // The buffer holds the longest line tested here, 106 characters, so a cut seen in a record was
  // made for the record and not by this call.
  static std::string Header(HMSG m) {
    char sz[200];
    FormatCopyHeader(m, sz, sizeof sz);
    return sz;
  }
  static inline char recipient[200] = "fred";
  HTOPIC notes{}, mailbox{}, news{};
  decltype(lpfnAskMailRecipient) savedAsk = lpfnAskMailRecipient;
  decltype(lpfnCopyPickTopic) savedPick = lpfnCopyPickTopic;
};

}  // namespace

// The number in brackets is the text's size with its line end: 454 + 2 = 456. The year is printed
// less 1900, so 2005 gives 105. Message 124 answers number 100, which is not stored here, and the
// line still names it.
TEST_F(CopyTest, TheSourceLineNamesPlaceAuthorSizeDateAndThread) {
  HTOPIC general = CREATETOPIC(CREATECONFERENCE("chat"), "general");
  HMSG m = Put(general, 123, 0, "fred", std::string(454, 'x') + "\r\n", {1994, 1, 10, 0}, {14, 3, 0, 0});
  EXPECT_EQ(Header(m), "*** COPIED FROM: >>>chat/general 123 fred(456)10Jan94 14:03");
  HMSG c = Put(general, 124, 100, "fred", "x\r\n", {1994, 1, 10, 0}, {14, 3, 0, 0});
  EXPECT_EQ(Header(c), "*** COPIED FROM: >>>chat/general 124 fred(3)10Jan94 14:03 c100*");
  EXPECT_EQ(Header(Msg(one, 10)), "*** COPIED FROM: >>>alpha/one 10 ann(24)5Mar94 09:07m");
  EXPECT_EQ(Header(Msg(four, 40)), "*** COPIED FROM: >>>gamma/four 40 ann(11)6Jun105 09:07");
  // Names are cut to fourteen characters.
  HTOPIC longt = CREATETOPIC(CREATECONFERENCE("conference1234"), "a-very-long-topic-name");
  HMSG l = Put(longt, 7, 0, "someone-with-a-long-name", "x\r\n");
  EXPECT_EQ(Header(l), "*** COPIED FROM: >>>conference1234/a-very-long-to 7 someone-with-a(3)5Mar94 09:07");
}

// The copy takes the next number of its new topic and drops the comment link, since 12 and 10 are
// numbers of alpha/one, but keeps author, title, date and time. The source line goes in front of
// the text, and its (13) counts the source text alone: 11 characters and CR LF.
TEST_F(CopyTest, IntoALocalTopicTheCopyIsStoredReadAndAMoveDeletesTheSource) {
  HMSG src = Msg(one, 12);
  ASSERT_TRUE(Copy(src, notes, FALSE));
  EXPECT_TRUE(Basket().empty());
  HMSG copy = notes->lpFirstMsg;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->rec.dwNumber, 1u);
  EXPECT_EQ(copy->rec.dwCommentTo, 0u);
  EXPECT_STREQ(copy->rec.szAuthor, "ann");
  EXPECT_STREQ(copy->rec.szTitle, "T");
  EXPECT_EQ(copy->rec.wDate, src->rec.wDate);
  EXPECT_EQ(copy->rec.wTime, src->rec.wTime);
  EXPECT_TRUE(ISREAD(copy));
  LPSTR t = GETMSGTEXT(copy);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "*** COPIED FROM: >>>alpha/one 12 ann(13)1Jul94 09:07 c10*\r\ncat and cat\r\n");
  FREEMSGTEXTBUFFER(t);
  EXPECT_TRUE(boxes.empty()) << "no question for a local copy";
  // A move: the next number, and the source is gone.
  ASSERT_TRUE(Copy(Msg(one, 11), notes, TRUE));
  EXPECT_EQ(notes->lpLastMsg->rec.dwNumber, 2u);
  EXPECT_EQ(Msg(one, 11), nullptr);
  EXPECT_TRUE(Basket().empty());
}

// The offsets give the layout: number at 17, conference at 21 in 15 bytes, topic at 36 in 78, then
// the source's pair at 114 and 129, and 129 + 78 = 207. A withdraw has the first three fields and
// ends at 114, but its conference and topic are those of the source.
TEST_F(CopyTest, BetweenServiceTopicsTheServiceCopiesAndAMoveWithdraws) {
  HTOPIC dst = three;
  ASSERT_TRUE(Copy(Msg(one, 10), dst, FALSE));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Copy message to beta/three ?");
  const std::string copy10 =
      Record(OBJ_COPYMSG, 207,
             {{17, Dword(10)}, {21, Str("beta")}, {36, Str("three")}, {114, Str("alpha")}, {129, Str("one")}});
  auto b = Basket();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].record, copy10);
  EXPECT_EQ(b[0].text, "");
  EXPECT_FALSE(ISWITHDRAWN(Msg(one, 10)));
  // Answered No: nothing.
  boxAnswer = IDNO;
  EXPECT_FALSE(Copy(Msg(one, 11), dst, TRUE));
  EXPECT_EQ(Basket().size(), 1u);
  // A move.
  boxAnswer = IDYES;
  ASSERT_TRUE(Copy(Msg(one, 11), dst, TRUE));
  b = Basket();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[1].record,
            Record(OBJ_COPYMSG, 207,
                   {{17, Dword(11)}, {21, Str("beta")}, {36, Str("three")}, {114, Str("alpha")}, {129, Str("one")}}));
  EXPECT_EQ(b[2].record, Record(OBJ_WITHDRAW, 114, {{17, Dword(11)}, {21, Str("alpha")}, {36, Str("one")}}));
  EXPECT_TRUE(ISWITHDRAWN(Msg(one, 11)));
}

// The message goes out as a new one with its own text, and the source line fills the 80 bytes from
// 110 to 190. The mark set at the start does not hold back the withdraw request of the first move;
// the second move adds just the message, 2 + 1 = 3.
TEST_F(CopyTest, AWithdrawnMessageIsPostedAgainUnderItsSourceLine) {
  MARKMSGWITHDRAWN(Msg(one, 12), TRUE);
  ASSERT_TRUE(Copy(Msg(one, 12), three, TRUE));
  auto b = Basket();
  ASSERT_EQ(b.size(), 2u);
  const char* line = "*** COPIED FROM: >>>alpha/one 12 ann(13)1Jul94 09:07 c10*";
  EXPECT_EQ(b[0].record, Record(OBJ_SAY, 190, {{17, Str("beta")}, {32, Str("three")}, {110, Str(line)}}));
  EXPECT_EQ(b[0].text, "cat and cat\r\n");
  EXPECT_EQ(b[1].record, Record(OBJ_WITHDRAW, 114, {{17, Dword(12)}, {21, Str("alpha")}, {36, Str("one")}}));
  // Moved once more: the withdraw is not queued twice.
  ASSERT_TRUE(Copy(Msg(one, 12), three, TRUE));
  EXPECT_EQ(Basket().size(), 3u);
}

// The line has 106 characters: 20 up to the names, 29 for names and slash, 12 for the number and
// its spaces, 17 for author and size, 14 for date and time, 14 for the tail. The field has 190 -
// 110 = 80 bytes, so 79 characters and a NUL fit, and the cut falls after the first digit of the
// date.
TEST_F(CopyTest, ASourceLineLongerThanTheTitleIsCutToTheField) {
  HTOPIC longt = CREATETOPIC(CREATECONFERENCE("conference1234"), "a-very-long-topic-name");
  HMSG m =
      Put(longt, 4000000000u, 3999999999u, "someone-with-a-long-name", "words\r\n", {2107, 12, 31, 0}, {23, 59, 0, 0});
  // This reply gives the message's line its closing m.
  Put(longt, 4000000001u, 4000000000u, "x", "reply\r\n");
  MARKMSGWITHDRAWN(m, TRUE);  // posted again, under the line
  std::string line = Header(m);
  ASSERT_GT(line.size(), 79u) << line;
  EXPECT_EQ(line.substr(line.size() - 14), " c3999999999*m") << line;
  ASSERT_TRUE(Copy(m, three, FALSE));
  auto b = Basket();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].record,
            Record(OBJ_SAY, 190, {{17, Str("beta")}, {32, Str("three")}, {110, Str(line.substr(0, 79).c_str())}}));
}

// 70000 is more than 16 bits can hold; cut to 16 bits it would read 4464. The refusal comes after
// the user's Yes, and a move whose copy failed must not go on to withdraw the source.
TEST_F(CopyTest, ATextTheOutBasketRefusesIsSaidAndTheSourceStays) {
  HMSG big = Put(one, 16, 0, "ann", std::string(70000, 'y'));
  FlushTopicWrites();
  EXPECT_NE(Header(big).find("(70000)"), std::string::npos) << "the size is not cut at 16 bits";
  ASSERT_FALSE(Copy(big, news, TRUE));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].first, "Copy message to UseNet/comp.misc ?");
  EXPECT_EQ(boxes[1].first, "The message could not be put into the out-basket.");
  EXPECT_TRUE(Basket().empty());
  EXPECT_FALSE(ISWITHDRAWN(big));
}

// The source line goes into the record at 261 and the text is queued unchanged, unlike a local
// copy, where the line opens the text.
TEST_F(CopyTest, IntoMailTheRecipientIsAskedAndCancelQueuesAndWithdrawsNothing) {
  recipient[0] = 0;  // Cancel
  EXPECT_FALSE(Copy(Msg(one, 10), mailbox, TRUE));
  EXPECT_TRUE(Basket().empty());
  EXPECT_FALSE(ISWITHDRAWN(Msg(one, 10)));
  EXPECT_TRUE(boxes.empty()) << "no copy question for Mail";
  lstrcpy(recipient, "fred@example.com");
  ASSERT_TRUE(Copy(Msg(one, 10), mailbox, FALSE));
  auto b = Basket();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].record, Record(OBJ_MAIL, 425,
                                {{17, Str("fred@example.com")},
                                 {261, Str("*** COPIED FROM: >>>alpha/one 10 ann(24)5Mar94 09:07m")}}));
  EXPECT_EQ(b[0].text, "the cat sat on the mat\r\n");
}

// The record names no conference: the newsgroup has the 100 bytes from 17 to 117, where the source
// line starts.
TEST_F(CopyTest, IntoUseNetTheTopicIsTheNewsgroup) {
  ASSERT_TRUE(Copy(Msg(one, 11), news, FALSE));
  auto b = Basket();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].record,
            Record(OBJ_USENET, 281,
                   {{17, Str("comp.misc")}, {117, Str("*** COPIED FROM: >>>alpha/one 11 bob(7)31Dec93 09:07")}}));
  EXPECT_EQ(b[0].text, "a dog\r\n");
}

// The local message leaves its topic at once, while those from Mail and UseNet stay in place with
// a deletion mark, so their pointers can still be read after the move.
TEST_F(CopyTest, MovesFromLocalTopicsMailAndUseNetQueueNoWithdraw) {
  // From a local topic: posted again, and the source deleted here.
  LOCKTOPIC(notes);
  Put(notes, 1, 0, "me", "local words\r\n");
  ASSERT_TRUE(Copy(notes->lpFirstMsg, three, TRUE));
  EXPECT_EQ(notes->lpFirstMsg, nullptr);
  // From Mail and from UseNet: posted again, the source marked for deletion.
  LOCKTOPIC(mailbox);
  LOCKTOPIC(news);
  HMSG mail = Put(mailbox, 5, 0, "ann@vab", "a mail\r\n");
  HMSG art = Put(news, 6, 0, "x@y", "an article\r\n");
  ASSERT_TRUE(Copy(mail, three, TRUE));
  ASSERT_TRUE(Copy(art, three, TRUE));
  EXPECT_TRUE(ISDELETED(mail));
  EXPECT_TRUE(ISDELETED(art));
  EXPECT_FALSE(ISWITHDRAWN(mail));
  EXPECT_FALSE(ISWITHDRAWN(art));
  auto b = Basket();
  ASSERT_EQ(b.size(), 3u);
  // Compared as BYTE because a plain char may be signed, and a type of 0x80 or above would then
  // turn negative.
  for (const Queued& q : b) EXPECT_EQ(BYTE(q.record[0]), OBJ_SAY) << "no withdraw request";
  EXPECT_EQ(b[0].text, "local words\r\n");
  EXPECT_EQ(b[2].text, "an article\r\n");
  for (HTOPIC t : {notes, mailbox, news}) ReleaseTopicLock(t);
}

// The single box is the refusal: the topic is checked before the copy question, so the user is not
// asked to confirm a copy that cannot be made.
TEST_F(CopyTest, AReadOnlyTopicOfAConferenceNotModeratedIsRefused) {
  three->rec.wFlags |= TF_READONLY;
  EXPECT_FALSE(Copy(Msg(one, 10), three, FALSE));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Cannot copy - destination topic is read-only.");
  EXPECT_TRUE(Basket().empty());
}

// The hooks check with EXPECT_ because ASSERT_ returns without a value and a hook has to return a
// BOOL.
TEST_F(CopyTest, TheCommandTakesTheDestinationFromThePicker) {
  static std::string answer;
  lpfnCopyPickTopic = [](HWND, LPCONFPICKREC r) -> BOOL {
    EXPECT_EQ(r->wMode, CPM_TOPICONLY);
    EXPECT_STREQ(r->szCaption, "Copy Message");
    EXPECT_EQ(r->wHelpContext, 285);
    lstrcpyn(r->szResult, answer.c_str(), sizeof r->szResult);
    return TRUE;
  };
  answer = "beta";  // a conference alone ends the command
  EXPECT_EQ(CopyMoveCommand(0, Msg(one, 10)), 0);
  EXPECT_TRUE(Basket().empty());
  answer = "beta/three";
  EXPECT_EQ(CopyMoveCommand(0, Msg(one, 10)), 1);
  EXPECT_EQ(Basket().size(), 1u);
  // Ctrl held: a move.
  testkit::KeyDown(VK_CONTROL);
  testkit::Pump();
  lpfnCopyPickTopic = [](HWND, LPCONFPICKREC r) -> BOOL {
    EXPECT_STREQ(r->szCaption, "Move Message");
    lstrcpyn(r->szResult, "beta/three", sizeof r->szResult);
    return TRUE;
  };
  EXPECT_EQ(CopyMoveCommand(0, Msg(one, 11)), 1);
  testkit::KeyUp(VK_CONTROL);
  testkit::Pump();
  EXPECT_TRUE(ISWITHDRAWN(Msg(one, 11)));
  EXPECT_EQ(Basket().size(), 3u);
}

// The caller's buffer is filled by an accepted OK; after the refused one it is still empty and the
// dialog still open, so the user can correct the entry.
TEST_F(CopyTest, TheMailMessageDialogWantsARecipientThatFitsTheRecord) {
  MakeFrame();
  char to[144] = "";
  HWND hDlg = Open(IDD_MAILMESSAGE, MailMessageDlgProc, reinterpret_cast<LPARAM>(to));
  ASSERT_NE(hDlg, 0);
  EXPECT_FALSE(Enabled(hDlg, IDOK));
  Type(hDlg, IDC_FX_TEXT, "bob");
  EXPECT_TRUE(Enabled(hDlg, IDOK));
  ExpectGolden(hDlg, "mailmessage");
  SetDlgItemText(hDlg, IDC_FX_TEXT, std::string(120, 'a').c_str());  // as a list from the book may be
  Command(hDlg, IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "The recipient can be at most 99 characters long.");
  EXPECT_TRUE(IsWindow(hDlg));
  EXPECT_STREQ(to, "");
  Type(hDlg, IDC_FX_TEXT, "bob joe");
  Command(hDlg, IDOK);
  EXPECT_STREQ(to, "bob joe");
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
}

TEST_F(CopyTest, CopyWithoutAMessageWindowSaysWhy) {
  EXPECT_FALSE(CopyMessageCommand(0));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first,
            "This command is disabled because you are not in a message window, or the message window is empty.");
}
