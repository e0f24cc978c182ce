// Find in messages: the dates typed into its fields, the walk by every criterion and
// their combinations, a walk that survives deletes between two presses, and the
// criteria and search dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "msgbase/dates.h"
#include "msgbase/delete.h"
#include "msgbase/purge.h"
#include "msgbase/intl.h"
#include "res/findexp.h"
#include "tests/views/findexp/findexp_fixture.h"
#include "views/findmsg.h"

namespace {

// Drives the message search of findmsg.h against a small fixed base and compares what it reports
// with expected strings. Criteria go through SetCriteria into the global FindCriteria, Begin
// starts a search, Press advances it by one Find Next, and Walk repeats that to the end. Matches
// arrive through the lpfnFindShowMatch hook, which FindTest points at RecordHit, so they collect
// in the shared hits list. Since FindCriteria, the hook and the search position are global, a
// search has to be started after its criteria are set and ended before the base is freed.
// FindDialogs runs the same search through its two dialogs.
std::vector<std::string> hits;
// Turns a match into one comparable string. A text match at offset 8 of message 12 becomes
// "alpha/one#12@8"; a match with zero length, as an author or date search reports, has no offset
// part and reads "alpha/one#12".
void RecordHit(HTOPIC t, HMSG m, DWORD at, DWORD len) {
  hits.push_back(std::string(t->hConf->rec.szName) + "/" + t->rec.szName + "#" + std::to_string(m->rec.dwNumber) +
                 (len ? "@" + std::to_string(at) : ""));
}

// Gives the packed form in which the search holds its date bounds, so expected bounds and stored
// ones go through the same PackDate.
WORD Packed(int y, int m, int d) {
  DATEREC r{WORD(y), WORD(m), WORD(d), 0};
  return PackDate(&r);
}

// The defaults switch each criterion off, so a test names just the ones it wants with designated
// initializers, which must follow the order of the fields here.
struct Criteria {
  const char* text = "";
  const char* author = "";
  // 0 and 0xFFFF are the two ends of a WORD, so an untouched range excludes no packed date.
  WORD from = 0, to = 0xFFFF;
  const char* conf = "";
  const char* topic = "";
  BOOL matchCase = FALSE;
  BOOL markAll = FALSE;
};

void SetCriteria(const Criteria& c) {
  FINDCRITERIA& f = FindCriteria;
  // Clearing the whole record first keeps a criterion of the previous search from leaking into
  // this one.
  f = FINDCRITERIA{};
  // lstrcpyn counts the terminator in its limit, so an overlong text is cut to fit the field and
  // still ends in a zero.
  lstrcpyn(f.szText, c.text, sizeof f.szText);
  lstrcpyn(f.szAuthor, c.author, sizeof f.szAuthor);
  f.wDateFrom = c.from;
  f.wDateTo = c.to;
  lstrcpyn(f.szScopeConf, c.conf, sizeof f.szScopeConf);
  lstrcpyn(f.szScopeTopic, c.topic, sizeof f.szScopeTopic);
  f.fMatchCase = c.matchCase;
  f.fMarkAll = c.markAll;
}

// Presses Find Next as the search dialog does until nothing more is found.
bool firstPress;
// A text search moves on by itself, since one message can hold several matches. An author or date
// search matches the message as a whole, so it has to be moved past the current one before
// searching again; the first press has no current message yet and skips that step.
int Press() {
  if (!firstPress && !FindCriteria.szText[0]) FindStepPast();
  firstPress = false;
  return FindInMessages(0);
}
// Leaves the search open, with its position and topic lock, so a test can change the base between
// presses. The criteria have to be in place before StartFindSearch runs.
void Begin(const Criteria& c) {
  SetCriteria(c);
  StartFindSearch();
  hits.clear();
  firstPress = true;
}
std::vector<std::string> Walk(const Criteria& c) {
  Begin(c);
  // A result of 0 must end the loop, because another press would wrap to the start and report the
  // same matches again. The limit of 40 keeps a search that fails to end from hanging the run; the
  // base yields five matches at most in these walks.
  for (int i = 0; i < 40 && Press() > 0; ++i) {
  }
  // Ending the search gives back the lock on the topic it stopped in.
  EndFindSearch();
  return hits;
}

// Adds the recording hook and the standard base to the session, and puts the search's global state
// back after each test.
class FindTest : public FindExpTest {
 protected:
  void SetUp() override {
    FindExpTest::SetUp();
    hits.clear();
    // The hook replaces whatever would show the match in a window, so the walk can be tested
    // without a message window.
    lpfnFindShowMatch = RecordHit;
    BuildBase();
  }
  void TearDown() override {
    lpfnFindShowMatch = savedShow;
    // Has to come before the base class teardown, which frees the database: an open search still
    // holds a topic in it.
    EndFindSearch();
    FindCriteria = FINDCRITERIA{"", FALSE, FALSE, "", 0, 0xFFFF, "", ""};
    FindExpTest::TearDown();
  }
  // Initialised when the fixture object is built, that is before SetUp overwrites the hook, so it
  // holds the value to restore.
  decltype(lpfnFindShowMatch) savedShow = lpfnFindShowMatch;
  // Adds up the lock counts of all topics in all conferences. Between searches the sum is 0 here,
  // so a leftover lock shows up wherever it is.
  static int Locks() {
    int n = 0;
    for (HCONF c = lpFirstConf; c; c = c->lpNext)
      for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) n += t->wLockCount;
    return n;
  }
};

}  // namespace

// ---------------------------------------------------------------- dates

TEST(FindDates, DatesInEachOrderWithCenturyAndRanges) {
  // order gives the sequence of the parts: 0 is month, day, year; 1 is day, month, year; 2 is
  // year, month, day. result is 1 for a date, 0 for a malformed or impossible one and -1 for a
  // blank field, which lets the caller tell "no bound" from an error.
  struct Case {
    const char* text;
    char sep;
    int order;
    int result;
    int y, m, d;
  };
  // Two-digit years turn at 80: "1/1/80" is 1980 while "1/1/79" is 2079. Four-digit years are
  // taken from 1980 to 2107, the span of a packed date, so 1979 and 2108 fail. Spaces around the
  // date are allowed, other trailing characters are not, and the separator must be the one passed
  // in.
  const Case cases[] = {
      {"1/1/94", '/', 1, 1, 1994, 1, 1},
      {"31/12/94", '/', 1, 1, 1994, 12, 31},
      {"  5/6/07", '/', 1, 1, 2007, 6, 5},
      {"1/1/79", '/', 1, 1, 2079, 1, 1},
      {"1/1/80", '/', 1, 1, 1980, 1, 1},
      {"31/12/2001", '/', 1, 1, 2001, 12, 31},
      {"12/31/94", '/', 0, 1, 1994, 12, 31},
      {"1994.02.28", '.', 2, 1, 1994, 2, 28},
      {"29/2/96", '/', 1, 1, 1996, 2, 29},
      {"29/2/2000", '/', 1, 1, 2000, 2, 29},
      {"", '/', 1, -1, 0, 0, 0},
      {"   ", '/', 1, -1, 0, 0, 0},
      {"x", '/', 1, 0, 0, 0, 0},
      {"12/31/94", '/', 1, 0, 0, 0, 0},  // month 31
      {"31/12/94", '/', 0, 0, 0, 0, 0},
      {"29/2/95", '/', 1, 0, 0, 0, 0},
      {"31/4/94", '/', 1, 0, 0, 0, 0},
      {"0/1/94", '/', 1, 0, 0, 0, 0},
      {"1/0/94", '/', 1, 0, 0, 0, 0},
      {"1/1/1979", '/', 1, 0, 0, 0, 0},
      {"1/1/2108", '/', 1, 0, 0, 0, 0},
      {"1/1/994", '/', 1, 0, 0, 0, 0},
      {"1/1/94x", '/', 1, 0, 0, 0, 0},
      {"1-1-94", '/', 1, 0, 0, 0, 0},
      {"1-1-94", '-', 1, 1, 1994, 1, 1},
      {"1/1", '/', 1, 0, 0, 0, 0},
      {"123/1/94", '/', 1, 0, 0, 0, 0},
      {"1/1/94 ", '/', 1, 1, 1994, 1, 1},
  };
  for (const Case& c : cases) {
    // The sevens are a marker: after a refused or blank text the year must still be 7, which shows
    // the record was left alone.
    DATEREC d{7, 7, 7, 7};
    EXPECT_EQ(ParseDateText(c.text, c.sep, c.order, &d), c.result) << c.text;
    if (c.result == 1) {
      EXPECT_EQ(d.wYear, c.y) << c.text;
      EXPECT_EQ(d.wMonth, c.m) << c.text;
      EXPECT_EQ(d.wDay, c.d) << c.text;
    } else {
      EXPECT_EQ(d.wYear, 7) << c.text << ": the record keeps what it had";
    }
  }
}

// ---------------------------------------------------------------- the walk

TEST_F(FindTest, EachCriterionAndTheirCombinationsFindTheirMessagesInOrder) {
  struct Case {
    const char* name;
    Criteria c;
    std::vector<std::string> want;
  };
  // Results come in walk order, conference by conference, then topic, then message. Offsets count
  // from the start of the text: "cat and cat" gives 0 and 8. Both date bounds are inclusive:
  // message 30 of 31 December 1994 falls in the range for 1994, and message 31 of 1 January 1995
  // in the one that ends on that day.
  const Case cases[] = {
      {"text, any case",
       {.text = "cat"},
       {"alpha/one#10@4", "alpha/one#12@0", "alpha/one#12@8", "beta/three#30@0", "gamma/four#40@0"}},
      {"text, match case", {.text = "Cat", .matchCase = TRUE}, {"beta/three#30@0"}},
      {"text with ?", {.text = "c?t", .conf = "alpha"}, {"alpha/one#10@4", "alpha/one#12@0", "alpha/one#12@8"}},
      {"author", {.author = "ANN"}, {"alpha/one#10", "alpha/one#12", "beta/three#31", "gamma/four#40"}},
      {"dates of 1994",
       {.from = Packed(1994, 1, 1), .to = Packed(1994, 12, 31)},
       {"alpha/one#10", "alpha/one#12", "beta/three#30"}},
      {"dates, no lower bound", {.to = Packed(1993, 12, 31)}, {"alpha/one#11"}},
      {"dates from 2000 on",
       {.from = Packed(2000, 1, 1), .to = Packed(2107, 12, 31)},
       {"alpha/two#20", "gamma/four#40"}},
      {"author and dates",
       {.author = "ann", .from = Packed(1994, 6, 1), .to = Packed(1995, 1, 1)},
       {"alpha/one#12", "beta/three#31"}},
      {"text and author", {.text = "cat", .author = "bob"}, {"beta/three#30@0"}},
      {"text, author and dates",
       {.text = "cat", .author = "ann", .from = Packed(2000, 1, 1), .to = 0xFFFF},
       {"gamma/four#40@0"}},
      {"one conference", {.author = "ann", .conf = "beta"}, {"beta/three#31"}},
      {"one topic",
       {.text = "cat", .conf = "alpha", .topic = "one"},
       {"alpha/one#10@4", "alpha/one#12@0", "alpha/one#12@8"}},
      {"nothing", {.text = "zebra"}, {}},
  };
  // The cases share one base, which works because a plain walk changes no messages. EXPECT lets
  // the remaining cases run after a mismatch.
  for (const Case& c : cases) EXPECT_EQ(Walk(c.c), c.want) << c.name;
  EXPECT_EQ(Locks(), 0) << "every lock is released at the end";
}

TEST_F(FindTest, AnAuthorSearchWrapsToTheStartAfterReportingTheEnd) {
  Begin({.author = "bob"});
  // Message 11 and then 30 are bob's, the third press reaches the end, and the fourth finds 11
  // again.
  EXPECT_EQ(Press(), 1);
  EXPECT_EQ(Press(), 1);
  EXPECT_EQ(Press(), 0);  // "No match found"
  EXPECT_EQ(Press(), 1);  // and the next press starts over
  EXPECT_EQ(hits, (std::vector<std::string>{"alpha/one#11", "beta/three#30", "alpha/one#11"}));
  // Within one topic and one conference as well: the end is said once.
  Begin({.author = "ann", .conf = "alpha", .topic = "one"});
  // The elements of a braced list are evaluated from left to right, so the presses happen in the
  // order in which their results are listed.
  EXPECT_EQ(std::vector<int>({Press(), Press(), Press(), Press()}), std::vector<int>({1, 1, 0, 1}));
  EXPECT_EQ(hits, (std::vector<std::string>{"alpha/one#10", "alpha/one#12", "alpha/one#10"}));
  hits.clear();
  Begin({.author = "ann", .conf = "beta"});
  EXPECT_EQ(std::vector<int>({Press(), Press(), Press()}), std::vector<int>({1, 0, 1}));
  EXPECT_EQ(hits, (std::vector<std::string>{"beta/three#31", "beta/three#31"}));
}

TEST_F(FindTest, MarkAllMarksEveryMatchAndSaysHowMany) {
  Begin({.text = "cat", .markAll = TRUE});
  // Counts messages, not occurrences: "cat" occurs five times, but message 12 holds two of them,
  // so four messages are marked.
  EXPECT_EQ(Press(), 4);
  EXPECT_TRUE(hits.empty()) << "nothing is shown in mark-all mode";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "4 matches found and marked");
  for (auto [t, n] : {std::pair{one, 10}, {one, 12}, {three, 30}, {four, 40}}) EXPECT_TRUE(ISMARKED(Msg(t, n))) << n;
  EXPECT_FALSE(ISMARKED(Msg(one, 11)));
  boxes.clear();
  Begin({.text = "zebra", .markAll = TRUE});
  EXPECT_EQ(Press(), 0);
  // A search without matches opens no box from inside FindInMessages; the caller learns of it from
  // the 0 alone.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FindTest, AnAuthorOrDateSearchLoadsOnlyTheTopicsThatMayMatchAndFindsTheSame) {
  // Saves, frees and loads the base again, so that topics start out without their messages in
  // memory. The old topic handles die with FreeDatabase, hence the four lookups afterwards.
  auto reload = [&] {
    ASSERT_TRUE(SaveDatabase());
    FreeDatabase();
    ASSERT_TRUE(LoadDatabase());
    one = Topic("alpha", "one");
    two = Topic("alpha", "two");
    three = Topic("beta", "three");
    four = Topic("gamma", "four");
  };
  // Reads the flag directly. Going through Msg would load the topic and spoil what is being
  // checked.
  auto loaded = [](HTOPIC t) { return !(t->rec.wFlags & TF_NOTLOADED); };
  reload();
  // A window holds one topic, with a handle into it.
  ASSERT_TRUE(LoadTopicMsgs(three, TRUE));
  // The lock stands for the window's hold on the topic: the searches below must not unload it, or
  // held would point at freed memory.
  LOCKTOPIC(three);
  HMSG held = GETMSG(three->lpFirstMsg, 31);
  ASSERT_NE(held, nullptr);

  EXPECT_EQ(Walk({.author = "ann"}),
            (std::vector<std::string>{"alpha/one#10", "alpha/one#12", "beta/three#31", "gamma/four#40"}));
  EXPECT_FALSE(loaded(two)) << "no record of it could match";
  EXPECT_TRUE(loaded(one) && loaded(four));
  // Topic two holds a single message from 2001, so an upper bound in 1993 rules it out as surely
  // as the author did.
  EXPECT_EQ(Walk({.to = Packed(1993, 12, 31)}), (std::vector<std::string>{"alpha/one#11"}));
  EXPECT_FALSE(loaded(two));
  // Reads through the old handle after two searches; the tag still being there shows that the
  // message record was kept.
  EXPECT_EQ(held->bTag, TAG_MSG);
  UNLOCKTOPIC(three);

  // A message marked for deletion is found as a loaded topic would find it; a
  // deleted one is not.
  MARKMSGDELETE(Msg(two, 20), TRUE);
  // Unloading again forces the next search to decide from what is stored rather than from messages
  // already in memory.
  UnloadTopicMsgs(two);
  EXPECT_EQ(Walk({.author = "cy"}), (std::vector<std::string>{"alpha/two#20"}));
  DELETEMSG(Msg(two, 20));
  UnloadTopicMsgs(two);
  EXPECT_EQ(Walk({.author = "cy"}), (std::vector<std::string>{}));

  // Counts that a load would repair make the search load the topic, as it always did.
  reload();
  // Raising the topic, conference and grand total together keeps the three in step with each
  // other, but wrong against the messages. Loading the topic puts the count back to 0, which is
  // how the test sees that the load took place.
  two->rec.dwUnread++;
  two->hConf->dwUnread++;
  dwTotalUnread++;
  EXPECT_EQ(Walk({.author = "nobody"}), (std::vector<std::string>{}));
  EXPECT_TRUE(loaded(two));
  EXPECT_EQ(two->rec.dwUnread, 0u);
  ExpectCountsExact();

  // Marks made over unloaded topics reach the files and every count.
  reload();
  Begin({.author = "ann", .markAll = TRUE});
  EXPECT_EQ(Press(), 4);
  EndFindSearch();
  EXPECT_EQ(dwTotalMarked, 4u);
  // Loading afresh shows that the marks were written to disk and did not just change the records
  // in memory.
  reload();
  for (auto [t, n] : {std::pair{one, 10}, {one, 12}, {three, 31}, {four, 40}}) EXPECT_TRUE(ISMARKED(Msg(t, n))) << n;
  EXPECT_FALSE(ISMARKED(Msg(one, 11)));
  ExpectCountsExact();
}

TEST_F(FindTest, HiddenHeadersAreNotSearchedAndTheMatchIsPlacedInTheWholeText) {
  HTOPIC news = CREATETOPIC(CREATECONFERENCE("UseNet"), "comp.misc");
  LOCKTOPIC(news);
  // The first line is 18 bytes, the second 13 and the blank one 2, so the body starts at 33 and
  // its "cat" at 36. The "cat" in the Path line is at 6. With headers hidden the second match
  // alone is left, still at 36 and not at 3.
  Put(news, 1, 0, "x@y", "Path: cat!server\r\nSubject: hi\r\n\r\nmy cat\r\n");
  FlushTopicWrites();
  ReleaseTopicLock(news);
  strip = TRUE;
  EXPECT_EQ(Walk({.text = "cat", .conf = "UseNet"}), (std::vector<std::string>{"UseNet/comp.misc#1@36"}));
  strip = FALSE;
  EXPECT_EQ(Walk({.text = "cat", .conf = "UseNet"}),
            (std::vector<std::string>{"UseNet/comp.misc#1@6", "UseNet/comp.misc#1@36"}));
}

TEST_F(FindTest, TheWalkGoesOnFromTheRightPlaceAfterDeletesBetweenPresses) {
  // The current message deleted: the next press goes on with the one after it.
  Begin({.author = "ann"});
  ASSERT_EQ(Press(), 1);
  ASSERT_EQ(hits.back(), "alpha/one#10");
  // The search now stands on a message that no longer exists. Message 11 is bob's, so the next
  // match for ann has to be 12.
  DELETEMSG(Msg(one, 10));
  ASSERT_EQ(Press(), 1);
  EXPECT_EQ(hits.back(), "alpha/one#12");
  // A text search inside a message whose message goes: on with the next message.
  Begin({.text = "cat"});
  ASSERT_EQ(Press(), 1);
  ASSERT_EQ(hits.back(), "alpha/one#12@0");
  // The second "cat" of this message, at offset 8, goes with it, so the walk must not look for it
  // and continues in the next conference.
  DELETEMSG(Msg(one, 12));
  ASSERT_EQ(Press(), 1);
  EXPECT_EQ(hits.back(), "beta/three#30@0");
  // The current topic deleted: on with the topic after it.
  Put(two, 21, 0, "ann", "cat\r\n");
  FlushTopicWrites();
  Begin({.author = "ann"});
  ASSERT_EQ(Press(), 1);
  ASSERT_EQ(hits.back(), "alpha/two#21");
  EXPECT_EQ(Locks(), 1) << "the search holds its topic";
  // Deletes the topic while the search holds a lock on it. The search has to let go of it and
  // still know which topic came next.
  DELETETOPIC(two);
  ASSERT_EQ(Press(), 1);
  EXPECT_EQ(hits.back(), "beta/three#31");
  // The current conference deleted: on with the conference after it.
  DELETECONFERENCE(OPENCONFERENCE("beta"));
  ASSERT_EQ(Press(), 1);
  EXPECT_EQ(hits.back(), "gamma/four#40");
  EXPECT_EQ(Press(), 0);
  EndFindSearch();
  EXPECT_EQ(Locks(), 0);
}

TEST_F(FindTest, ALastMessageOrTopicDeletedEndsItsPartOfTheWalk) {
  Begin({.author = "bob"});
  ASSERT_EQ(Press(), 1);
  ASSERT_EQ(hits.back(), "alpha/one#11");
  // Message 12 goes first, so that when the current message 11 is deleted there is no successor
  // left to move to.
  DELETEMSG(Msg(one, 12));
  DELETEMSG(Msg(one, 11));  // nothing follows in the topic now
  ASSERT_EQ(Press(), 1);
  EXPECT_EQ(hits.back(), "beta/three#30");
  // With gamma gone beta is the last conference, so deleting it next leaves the search without a
  // place to continue.
  DELETECONFERENCE(OPENCONFERENCE("gamma"));
  DELETECONFERENCE(OPENCONFERENCE("beta"));  // the last conference, current
  EXPECT_EQ(Press(), 0);
  // No EndFindSearch was called here: losing the place and reaching the end has already released
  // the lock.
  EXPECT_EQ(Locks(), 0);
}

TEST_F(FindTest, AScopeThatIsGoneFindsNothing) {
  Begin({.author = "ann", .conf = "beta", .topic = "three"});
  ASSERT_EQ(Press(), 1);
  DELETECONFERENCE(OPENCONFERENCE("beta"));
  // A search limited to a deleted conference must not spill over into gamma, where message 40 by
  // ann would match.
  EXPECT_EQ(Press(), 0);
  EXPECT_EQ(Locks(), 0);
}

TEST_F(FindTest, AuthorAndDateSearchesNeedNoTexts) {
  // With the text files gone an author or date search still finds its messages.
  for (HTOPIC t : {one, two, three, four}) {
    char name[16];
    // The precision in "%.8s" stops the copy after eight characters even if the name field has no
    // terminator. Eight plus ".TXT" and the zero make 13 bytes.
    snprintf(name, sizeof name, "%.8s.TXT", t->rec.szFileName);
    CloseThdFile();
    ASSERT_TRUE(TVDELETEFILE(name, FOLDER_DATA));
  }
  EXPECT_EQ(Walk({.author = "bob"}), (std::vector<std::string>{"alpha/one#11", "beta/three#30"}));
  EXPECT_EQ(Walk({.to = Packed(1993, 12, 31)}), (std::vector<std::string>{"alpha/one#11"}));
  // The empty result confirms that the texts really are out of reach, so the matches above came
  // from the message records alone.
  EXPECT_EQ(Walk({.text = "cat"}), (std::vector<std::string>{}));
}

TEST_F(FindTest, ATextHeldBackByCreateIsSearchedToo) {
  // The text starts with "a new ", six characters, which puts the match at 6. Without the flush it
  // can be found only if the search also takes in text still waiting to be written.
  Put(four, 41, 0, "dan", "a new cat\r\n");  // not flushed
  EXPECT_EQ(Walk({.text = "cat", .conf = "gamma"}), (std::vector<std::string>{"gamma/four#40@0", "gamma/four#41@6"}));
}

// ---------------------------------------------------------------- the dialogs

class FindDialogs : public FindTest {
 protected:
  void SetUp() override {
    FindTest::SetUp();
    MakeFrame();
  }
  void TearDown() override {
    // A failed ASSERT can leave the search dialog open. It has to go before the session and the
    // base do.
    if (hwndFindDlg && IsWindow(hwndFindDlg)) DestroyWindow(hwndFindDlg);
    hwndFindDlg = 0;
    FindTest::TearDown();
  }
  static std::string ComboText(HWND hDlg, int id) {
    HWND h = GetDlgItem(hDlg, id);
    LRESULT i = SendMessage(h, CB_GETCURSEL, 0, 0);
    char sz[100] = "";
    // CB_GETLBTEXT takes no buffer size, so entries read here must fit in 99 characters. With
    // nothing selected the index is negative and the result stays empty.
    if (i >= 0) SendMessage(h, CB_GETLBTEXT, WPARAM(i), LPARAM(sz));
    return sz;
  }
  static void Choose(HWND hDlg, int id, const char* text) {
    HWND h = GetDlgItem(hDlg, id);
    SendMessage(h, CB_SETCURSEL, WPARAM(SendMessage(h, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text))), 0);
    // CB_SETCURSEL sends no notification by itself, so the selection change a user would cause is
    // sent by hand; the dialog needs it to refill its topic list.
    SendMessage(hDlg, WM_COMMAND, WPARAM(id), MAKELPARAM(h, CBN_SELCHANGE));
    testkit::Pump();
  }
};

TEST_F(FindDialogs, CriteriaEnableFindCheckDatesAndStoreTheSearch) {
  HWND hDlg = Open(IDD_FINDCRITERIA, FindDlgProc);
  ASSERT_NE(hDlg, 0);
  EXPECT_EQ(ComboText(hDlg, IDC_FX_CONFERENCE), "(All conferences)");
  EXPECT_EQ(ComboText(hDlg, IDC_FX_TOPIC), "(All topics)");
  EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_FX_TOPIC, CB_GETCOUNT, 0, 0), 1);
  EXPECT_FALSE(Enabled(hDlg, IDOK));
  // One filled field is enough to enable OK, and emptying it disables OK again. "x" will do for
  // the date fields too, as dates are checked on OK and not while typing.
  for (int id : {IDC_FX_TEXT, IDC_FD_AUTHOR, IDC_FX_DATEFROM, IDC_FX_DATETO}) {
    Type(hDlg, id, "x");
    EXPECT_TRUE(Enabled(hDlg, IDOK)) << id;
    Type(hDlg, id, "");
    EXPECT_FALSE(Enabled(hDlg, IDOK)) << id;
  }
  Choose(hDlg, IDC_FX_CONFERENCE, "alpha");
  // Three entries: "(All topics)" plus alpha's one and two.
  EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_FX_TOPIC, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ComboText(hDlg, IDC_FX_TOPIC), "(All topics)");
  Choose(hDlg, IDC_FX_TOPIC, "two");
  Type(hDlg, IDC_FX_TEXT, "cat");
  Type(hDlg, IDC_FD_AUTHOR, "ann");
  CheckDlgButton(hDlg, IDC_FD_MATCHCASE, 1);
  ExpectGolden(hDlg, "findcriteria");
  // A bad date or a range the wrong way round keeps the dialog open.
  Type(hDlg, IDC_FX_DATEFROM, "x");
  Command(hDlg, IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Error in date format");
  EXPECT_TRUE(IsWindow(hDlg));
  EXPECT_EQ(GetFocus(), GetDlgItem(hDlg, IDC_FX_DATEFROM));
  // Each date is valid alone, but 31 December 1995 lies after 1 January 1995, so this gets past
  // the format check and fails on the order.
  Type(hDlg, IDC_FX_DATEFROM, "31/12/1995");
  Type(hDlg, IDC_FX_DATETO, "1/1/95");
  Command(hDlg, IDOK);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].first, "The starting date must be before the ending date");
  EXPECT_TRUE(IsWindow(hDlg));
  EXPECT_STREQ(FindCriteria.szText, "") << "nothing is stored from a refused dialog";
  Type(hDlg, IDC_FX_DATEFROM, "");
  Type(hDlg, IDC_FX_DATETO, "31/12/05");
  Command(hDlg, IDOK);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_STREQ(FindCriteria.szText, "cat");
  EXPECT_STREQ(FindCriteria.szAuthor, "ann");
  EXPECT_TRUE(FindCriteria.fMatchCase);
  EXPECT_FALSE(FindCriteria.fMarkAll);
  EXPECT_EQ(FindCriteria.wDateFrom, 0) << "an empty From sets no lower bound";
  // "31/12/05" shows that the dialog applies the same two-digit rule as the parser: 05 becomes
  // 2005.
  EXPECT_EQ(FindCriteria.wDateTo, Packed(2005, 12, 31));
  EXPECT_STREQ(FindCriteria.szScopeConf, "alpha");
  EXPECT_STREQ(FindCriteria.szScopeTopic, "two");
  // Open creates the dialog modeless, so it may outlive OK; it must be gone before the second one
  // opens.
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  // Opened again, it offers the last search.
  hDlg = Open(IDD_FINDCRITERIA, FindDlgProc);
  EXPECT_EQ(ItemText(hDlg, IDC_FX_TEXT), "cat");
  EXPECT_EQ(ItemText(hDlg, IDC_FD_AUTHOR), "ann");
  EXPECT_EQ(IsDlgButtonChecked(hDlg, IDC_FD_MATCHCASE), 1u);
  DestroyWindow(hDlg);
}

TEST_F(FindDialogs, SearchDialogFindsOnOpeningMarksAndAnyCloseReleasesTheTopic) {
  SetCriteria({.author = "ann", .conf = "alpha", .topic = "one"});
  // The dialog continues a search that has already been started, so criteria and start come before
  // Open.
  StartFindSearch();
  hwndFindDlg = Open(IDD_FINDNEXT, FindNextDlgProc);
  ASSERT_NE(hwndFindDlg, 0);
  testkit::Pump();  // the first Find Next is posted
  EXPECT_EQ(hits, (std::vector<std::string>{"alpha/one#10"}));
  EXPECT_EQ(ItemText(hwndFindDlg, IDC_FN_SEARCHING), "alpha/one");
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwndFindDlg, IDC_FN_ESCTEXT)));
  EXPECT_TRUE(Enabled(hwndFindDlg, IDC_FN_MARK));
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
  ExpectGolden(hwndFindDlg, "findnext");
  EXPECT_GE(one->wLockCount, 1);
  Command(hwndFindDlg, IDC_FN_MARK);
  EXPECT_TRUE(ISMARKED(Msg(one, 10)));
  Command(hwndFindDlg, IDOK);
  EXPECT_EQ(hits.back(), "alpha/one#12");
  // After 10 and 12 the scope is used up. The dialog reports that in a box, stays open and wraps
  // to 10 on the next OK.
  Command(hwndFindDlg, IDOK);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().first, "No match found");
  Command(hwndFindDlg, IDOK);
  EXPECT_EQ(hits.back(), "alpha/one#10");
  EXPECT_GE(one->wLockCount, 1);
  // Closed from the system menu, not by its button: the lock goes all the same.
  SendMessage(hwndFindDlg, WM_CLOSE, 0, 0);
  testkit::Pump();
  EXPECT_EQ(hwndFindDlg, HWND(0));
  EXPECT_EQ(Locks(), 0);
}

TEST_F(FindDialogs, CloseButtonEndsTheSearchAndEscStopsALongOne) {
  // Enough messages that the walk pumps between them.
  HTOPIC big = CREATETOPIC(OPENCONFERENCE("gamma"), "big");
  LOCKTOPIC(big);
  // Message 150 alone contains "found", far enough in that a stopped walk cannot have reached it.
  for (DWORD n = 1; n <= 200; ++n) Put(big, n, 0, "zed", n == 150 ? "found it\r\n" : "no match here\r\n");
  FlushTopicWrites();
  ReleaseTopicLock(big);
  SetCriteria({.text = "found", .conf = "gamma", .topic = "big"});
  StartFindSearch();
  testkit::KeyDown(VK_ESCAPE);  // the first pump inside the walk sees it
  hwndFindDlg = Open(IDD_FINDNEXT, FindNextDlgProc);
  testkit::Pump();
  EXPECT_TRUE(hits.empty()) << "stopped before message 150";
  // With the key still down the next Find Next would be stopped as well.
  testkit::KeyUp(VK_ESCAPE);
  testkit::Pump();
  Command(hwndFindDlg, IDOK);
  EXPECT_EQ(hits, (std::vector<std::string>{"gamma/big#150@0"}));
  Command(hwndFindDlg, IDCANCEL);
  EXPECT_EQ(hwndFindDlg, HWND(0));
  EXPECT_EQ(Locks(), 0);
}

TEST_F(FindTest, APurgeWithCompactionBetweenPressesIsFollowedToo) {
  // The three matches of this text lie at 0, 5 and 13. Being a comment on 10, it keeps 10 alive as
  // a stub.
  Put(one, 13, 10, "ann", "cat, cat and cat\r\n");
  FlushTopicWrites();
  Begin({.text = "cat", .conf = "alpha", .topic = "one"});
  ASSERT_EQ(Press(), 1);
  ASSERT_EQ(Press(), 1);
  // The search now stands inside message 12, whose second match at 8 has not been reported yet.
  ASSERT_EQ(hits.back(), "alpha/one#12@0");
  // 11 goes; 10 and 12, the search's current message, stay as stubs without text
  // for 13, which comments on 10; the texts move in the compacted file.
  for (DWORD n : {10, 11, 12}) MARKMSGDELETE(Msg(one, n), TRUE);
  one->rec.po = PURGEOPTIONS{PO_DELETEDONLY | PO_COMPACT, 0, 0};
  ASSERT_EQ(PurgeTopic(one, nullptr), 0);
  ASSERT_EQ(Msg(one, 11), nullptr);
  ASSERT_EQ(Msg(one, 12)->rec.dwTextLength, 0u);
  // The pending match at 8 vanished with the text, so the search must drop its offset and move on
  // to 13 at 0, reading that text from its new place in the file.
  ASSERT_EQ(Press(), 1);
  EXPECT_EQ(hits.back(), "alpha/one#13@0");
  ASSERT_EQ(Press(), 1);
  EXPECT_EQ(hits.back(), "alpha/one#13@5");
  // Once more from the start: the stub holds no text to find.
  Begin({.text = "cat", .conf = "alpha", .topic = "one"});
  ASSERT_EQ(Press(), 1);
  EXPECT_EQ(hits.back(), "alpha/one#13@0");
}
