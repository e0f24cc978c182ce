// What each row of the message list shows, the column widths and the information bar.
#include <gtest/gtest.h>

#include <string>

#include "msgbase/dates.h"
#include "msgbase/intl.h"
#include "tests/views/msgwnd/msgwnd_fixture.h"
#include "views/msgrows.h"

namespace {

// A row's look is made in two steps: GetMessageRowState collects the facts about a message into a
// MSGROWSTATE, and GetMessageRowLook turns them, with the selection, into icon, box, colour,
// indent and number text. The plain tests fill in the state by hand to try one rule at a time,
// while the MsgRowsBase tests take it from a real message base. Row starts from a zeroed state, so
// a flag that a case does not set is off, and its defaults describe a root in thread order.
MSGROWSTATE Row(WORD attr, DWORD depth = 0, BOOL thread = TRUE) {
  MSGROWSTATE s{};
  s.dwNumber = 123;
  s.wAttr = attr;
  s.dwDepth = depth;
  s.fThreadMode = thread;
  return s;
}

}  // namespace

// The cases pin two orders of precedence. For the icon, read lock comes before deleted, then keep,
// then unread, then withdrawn. For the colour, marked comes before ignored, then own, then
// priority; the highlight colour of a selected row is used only when none of these applies.
TEST(MsgRows, AppearanceTable) {
  struct Case {
    const char* what;
    MSGROWSTATE s;
    BOOL sel;
    int icon, box;
    BOOL overlay, bold;
    int colour, indent;
    const char* number;
  };
  // Most cases start from a read message, since an unread one would bring its own icon into the
  // result.
  const WORD R = MA_READ;
  // What a closed thread hides shows on its root: unread comments as an overlay, priority ones as
  // the root's colour unless the root has a stronger colour of its own.
  auto closed = [](MSGROWSTATE s, BOOL unread, BOOL prio) {
    s.fHasComments = TRUE;
    s.fExpanded = FALSE;
    s.fThreadUnread = unread;
    s.fThreadPriority = prio;
    return s;
  };
  // Both thread flags are set on purpose: the comments of an open thread have their own rows, so
  // its root must show neither overlay nor priority colour.
  auto open = [](MSGROWSTATE s) {
    s.fHasComments = TRUE;
    s.fExpanded = TRUE;
    s.fThreadUnread = TRUE;
    s.fThreadPriority = TRUE;
    return s;
  };
  auto own = [](MSGROWSTATE s) {
    s.fOwn = TRUE;
    return s;
  };
  // An orphan gets the leading dots only in thread order; the chronological case expects the bare
  // number.
  auto orphan = [](MSGROWSTATE s) {
    s.fOrphan = TRUE;
    return s;
  };
  auto prioonly = [](MSGROWSTATE s) {
    s.fPriorityOnly = TRUE;
    return s;
  };
  // The indent is 32 plus 4 for each level, so depth 3 gives 44. Bold marks a row of depth 0,
  // which outside thread order includes the rows tried here.
  const Case cases[] = {
      {"read root", Row(R), FALSE, MLC_NONE, MLC_NONE, FALSE, TRUE, MRC_NORMAL, 32, "123"},
      {"unread", Row(0), FALSE, MLC_UNREAD, MLC_NONE, FALSE, TRUE, MRC_NORMAL, 32, "123"},
      {"kept beats unread", Row(MA_KEEP), FALSE, MLC_KEEP, MLC_NONE, FALSE, TRUE, MRC_NORMAL, 32, "123"},
      {"deleted beats kept", Row(MA_DELETED | MA_KEEP | R), FALSE, MLC_DELETED, MLC_NONE, FALSE, TRUE, MRC_NORMAL, 32,
       "123"},
      {"read lock first", Row(MA_READLOCK | MA_DELETED), FALSE, MLC_READLOCK, MLC_NONE, FALSE, TRUE, MRC_NORMAL, 32,
       "123"},
      {"withdrawn, read", Row(MA_WITHDRAWN | R), FALSE, MLC_WITHDRAWN, MLC_NONE, FALSE, TRUE, MRC_NORMAL, 32, "123"},
      {"withdrawn, unread", Row(MA_WITHDRAWN), FALSE, MLC_UNREAD, MLC_NONE, FALSE, TRUE, MRC_NORMAL, 32, "123"},
      {"priority", Row(MA_PRIORITY | R), FALSE, MLC_NONE, MLC_NONE, FALSE, TRUE, MRC_PRIORITY, 32, "123"},
      {"priority, priority order", prioonly(Row(MA_PRIORITY | R, 0, FALSE)), FALSE, MLC_NONE, MLC_NONE, FALSE, TRUE,
       MRC_NORMAL, 32, "123"},
      {"own beats priority", own(Row(MA_PRIORITY | R)), FALSE, MLC_NONE, MLC_NONE, FALSE, TRUE, MRC_AUTHOR, 32, "123"},
      {"ignored beats own", own(Row(MA_IGNORED | MA_PRIORITY | R)), FALSE, MLC_NONE, MLC_NONE, FALSE, TRUE, MRC_IGNORED,
       32, "123"},
      {"marked beats all", own(Row(MA_MARKED | MA_IGNORED | MA_PRIORITY | R)), FALSE, MLC_NONE, MLC_NONE, FALSE, TRUE,
       MRC_MARKED, 32, "123"},
      {"selected", Row(R), TRUE, MLC_NONE, MLC_NONE, FALSE, TRUE, MRC_HIGHLIGHTTEXT, 32, "123"},
      {"selected keeps override", Row(MA_MARKED | R), TRUE, MLC_NONE, MLC_NONE, FALSE, TRUE, MRC_MARKED, 32, "123"},
      {"comment depth 3", Row(R, 3), FALSE, MLC_NONE, MLC_NONE, FALSE, FALSE, MRC_NORMAL, 44, "123"},
      {"depth outside thread order", Row(R, 0, FALSE), FALSE, MLC_NONE, MLC_NONE, FALSE, TRUE, MRC_NORMAL, 32, "123"},
      {"open thread", open(Row(R)), FALSE, MLC_NONE, MLC_OPENTHREAD, FALSE, TRUE, MRC_NORMAL, 32, "123"},
      {"closed thread, unread inside", closed(Row(R), TRUE, FALSE), FALSE, MLC_NONE, MLC_CLOSEDTHREAD, TRUE, TRUE,
       MRC_NORMAL, 32, "123"},
      {"closed thread, priority inside", closed(Row(R), FALSE, TRUE), FALSE, MLC_NONE, MLC_CLOSEDTHREAD, FALSE, TRUE,
       MRC_PRIORITY, 32, "123"},
      {"closed thread, priority inside, root marked", closed(Row(MA_MARKED | R), FALSE, TRUE), FALSE, MLC_NONE,
       MLC_CLOSEDTHREAD, FALSE, TRUE, MRC_MARKED, 32, "123"},
      {"closed thread outside thread order", closed(Row(R, 0, FALSE), TRUE, TRUE), FALSE, MLC_NONE, MLC_NONE, FALSE,
       TRUE, MRC_NORMAL, 32, "123"},
      {"orphan root", orphan(Row(R)), FALSE, MLC_NONE, MLC_NONE, FALSE, TRUE, MRC_NORMAL, 32, "...123"},
      {"orphan, chronological", orphan(Row(R, 0, FALSE)), FALSE, MLC_NONE, MLC_NONE, FALSE, TRUE, MRC_NORMAL, 32,
       "123"},
  };
  for (const Case& c : cases) {
    MSGROWLOOK l;
    GetMessageRowLook(&c.s, c.sel, &l);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(l.nIconCell, c.icon);
    EXPECT_EQ(l.nBoxCell, c.box);
    EXPECT_EQ(l.fUnreadOverlay, c.overlay);
    EXPECT_EQ(l.fBold, c.bold);
    EXPECT_EQ(l.nTextColour, c.colour);
    EXPECT_EQ(l.cxIndent, c.indent);
    EXPECT_STREQ(l.szNumber, c.number);
    EXPECT_EQ(l.fSelected, c.sel);
  }
}

// The result is the smaller of the first argument and the second less the third less 4. With 89
// and 53 that is 32, equal to the indent; with 54 it is 31, so the number moves one pixel left.
TEST(MsgRows, WideNumberShiftsIntoIndent) {
  EXPECT_EQ(NumberTextLeft(32, 89, 30), 32);
  EXPECT_EQ(NumberTextLeft(32, 89, 53), 32);       // exactly fits less 4
  EXPECT_EQ(NumberTextLeft(32, 89, 54), 89 - 58);  // one pixel too wide
  EXPECT_EQ(NumberTextLeft(44, 60, 40), 16);
}

// A field that is no number ends the parsing, and it and those after it keep their defaults:
// "10,,30" gives 10, 120, 600 and the 30 is not used. A number out of range loses only its own
// place, so "-5,40,50" still gives 40 and 50. The middle default is 200 for mail and 120
// otherwise.
TEST(MsgRows, ColumnWidthsParse) {
  struct Case {
    const char* text;
    BOOL mail;
    int w0, w1, w2;
  } cases[] = {
      {"", FALSE, 90, 120, 600},       {"", TRUE, 90, 200, 600},           {"50,60,70", FALSE, 50, 60, 70},
      {"50, 60", TRUE, 50, 60, 600},   {"x,1,2", FALSE, 90, 120, 600},     {"10,,30", FALSE, 10, 120, 600},
      {"-5,40,50", FALSE, 90, 40, 50}, {"99999,40,50", FALSE, 90, 40, 50},
  };
  for (const Case& c : cases) {
    int w[3];
    ParseColumnWidths(c.text, c.mail, w);
    EXPECT_EQ(w[0], c.w0) << c.text;
    EXPECT_EQ(w[1], c.w1) << c.text;
    EXPECT_EQ(w[2], c.w2) << c.text;
  }
}

TEST(MsgRows, InfoBarRuns) {
  // Byte 7 starts bold and byte 6 ends it. The literals are split because a hex escape takes every
  // hex digit that follows, so "\x07" written together with "12" would be read as one character.
  const char text[] =
      "Message \x07"
      "12\x06 from \x07"
      "ann\x06 \x07\x06.";
  INFORUN r[8];
  int n = SplitInfoBarText(text, r, 8);
  ASSERT_EQ(n, 6);
  // A run is a start and length within the original text, so that text must outlive the runs.
  auto run = [&](int i) { return std::string(text + r[i].nStart, r[i].nLength); };
  EXPECT_EQ(run(0), "Message ");
  EXPECT_FALSE(r[0].fBold);
  EXPECT_EQ(run(1), "12");
  EXPECT_TRUE(r[1].fBold);
  EXPECT_EQ(run(2), " from ");
  EXPECT_EQ(run(3), "ann");
  EXPECT_TRUE(r[3].fBold);
  EXPECT_EQ(run(4), " ");  // the empty bold run between is left out
  EXPECT_FALSE(r[4].fBold);
  EXPECT_EQ(run(5), ".");
  EXPECT_FALSE(r[5].fBold);
  // The last argument is the room in the array; further runs are dropped and the count returned
  // stays within it.
  EXPECT_EQ(SplitInfoBarText(text, r, 2), 2);
}

class MsgRowsBase : public MsgWndTest {};

TEST_F(MsgRowsBase, StateFromTheBase) {
  BuildBase();
  MSGROWSTATE s;
  // 12 comments on 11, which comments on the root 10, hence depth 2.
  GetMessageRowState(Msg(one, 12), MO_REFERENCE, &s);
  EXPECT_EQ(s.dwDepth, 2u);
  EXPECT_FALSE(s.fOwn);
  // Message 11 is a comment too, but outside thread order its depth is reported as 0.
  GetMessageRowState(Msg(one, 11), MO_CHRONOLOGICAL, &s);
  EXPECT_EQ(s.dwDepth, 0u);
  EXPECT_TRUE(s.fOwn);
  GetMessageRowState(Msg(one, 14), MO_ROOTS, &s);
  EXPECT_TRUE(s.fOrphan);
  EXPECT_FALSE(s.fHasComments);
  // A closed thread whose root is read but holds an unread comment.
  HMSG root = Msg(one, 10);
  MARKMSGREAD(root, TRUE);
  SetMsgExpanded(root, 0);
  GetMessageRowState(root, MO_ROOTS, &s);
  MSGROWLOOK l;
  GetMessageRowLook(&s, FALSE, &l);
  EXPECT_EQ(l.nIconCell, MLC_NONE);
  EXPECT_EQ(l.nBoxCell, MLC_CLOSEDTHREAD);
  EXPECT_TRUE(l.fUnreadOverlay);
  MARKMSGREAD(Msg(one, 11), TRUE);
  MARKMSGREAD(Msg(one, 12), TRUE);
  // The state is a snapshot, so it has to be fetched again after the comments are marked read.
  GetMessageRowState(root, MO_ROOTS, &s);
  GetMessageRowLook(&s, FALSE, &l);
  EXPECT_FALSE(l.fUnreadOverlay);
}

TEST_F(MsgRowsBase, InfoBarText) {
  BuildBase();
  char sz[300];
  FormatInfoBarText(nullptr, sz, sizeof sz);
  EXPECT_STREQ(sz, "This topic has no messages");
  DATEREC d{1994, 3, 5, 0};
  char date[DATE_TEXT_MAX];
  // The expected date comes from the program's own formatter, so the test does not depend on the
  // short date format in force.
  FormatShortDate(&d, date);
  const std::string head = std::string(
                               "Message \x07"
                               "12\x06 from \x07"
                               "bob\x06 on \x07") +
                           date +
                           "\x06 at \x07"
                           "09:07\x06.  Comment to message \x07"
                           "11\x06.";
  // All six messages of the topic, 10 to 15, are still unread, and the one shown counts among
  // them.
  FormatInfoBarText(Msg(one, 12), sz, sizeof sz);
  EXPECT_EQ(std::string(sz), head +
                                 "  \x07"
                                 "6\x06 unread messages in topic.");
  // Only 12 stays unread, which brings out the singular wording.
  for (DWORD n : {10, 11, 13, 14, 15}) MARKMSGREAD(Msg(one, n), TRUE);
  FormatInfoBarText(Msg(one, 12), sz, sizeof sz);
  EXPECT_EQ(std::string(sz), head +
                                 "  \x07"
                                 "1\x06 unread message in topic.");
  MARKMSGREAD(Msg(one, 12), TRUE);
  FormatInfoBarText(Msg(one, 12), sz, sizeof sz);
  EXPECT_EQ(std::string(sz), head + "  No unread messages in topic.");
  // A root carries no comment part; a small buffer is cut, not overrun.
  FormatInfoBarText(Msg(one, 10), sz, sizeof sz);
  EXPECT_EQ(std::string(sz).find("Comment"), std::string::npos);
  char small[20];
  FormatInfoBarText(Msg(one, 12), small, sizeof small);
  // The 20 bytes hold 19 characters and the terminating null.
  EXPECT_EQ(strlen(small), sizeof small - 1);
}

TEST_F(MsgRowsBase, MailTopicsKeepTheirOwnWidths) {
  BuildBase();
  HTOPIC mail = CREATETOPIC(CREATECONFERENCE("Mail"), "messages");
  EXPECT_TRUE(UsesMailColumns(mail));
  EXPECT_FALSE(UsesMailColumns(one));
  // The middle width differs from both defaults, so reading 210 back proves it was stored, and
  // reading 120 for ordinary topics proves the two sets are kept apart.
  const int w[3] = {70, 210, 400};
  WriteColumnWidths(TRUE, w);
  int r[3];
  ReadColumnWidths(FALSE, r);
  EXPECT_EQ(r[1], 120);  // the ordinary widths are untouched
  ReadColumnWidths(TRUE, r);
  EXPECT_EQ(r[0], 70);
  EXPECT_EQ(r[1], 210);
  EXPECT_EQ(r[2], 400);
}
