// The reader's line parsers, each over a table of lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/records.h"
#include "session/scratchpad_parse.h"

// The result tells whether the header is complete, but the fields are filled as far as the line
// allows. Incomplete rows therefore expect the parts that were found, with empty strings and zeros
// for the rest.
TEST(ScratchpadParse, ThreadHeaders) {
  struct Case {
    const char* line;  // after ">>>"
    bool complete;
    // A name is cut at 14 characters without making the header incomplete: "averyveryverylongconf"
    // becomes "averyveryveryl".
    const char* conf;
    const char* topic;
    // The "#" and the comma after the number are optional: "#12," and "13" are both read.
    DWORD number;
    // The author runs up to the "(", so a name may hold blanks, as "jane smith" does. Where no
    // conference/topic is recognised, the text before the "(" ends up here, slash and number
    // included.
    const char* author;
    DWORD length;
    // Expected values stand as year, month, day, while the line has the day first. "5Mar94" and
    // "6mar1994" show that the month's case is free and the year may have two or four digits.
    WORD y, m, d, h, min;
    // A "c12" after the time marks a comment to message 12. Without it the flag is off and the
    // number is 0.
    bool comment;
    DWORD commentTo;
  };
  const Case cases[] = {
      {"general/chat #12, fred (28 5Mar94 14:20", true, "general", "chat", 12, "fred", 28, 1994, 3, 5, 14, 20, false,
       0},
      {"general/chat 13 jane smith (11 6mar1994 9:05 c12", true, "general", "chat", 13, "jane smith", 11, 1994, 3, 6, 9,
       5, true, 12},
      {"averyveryverylongconf/t #1, x (2 1Mar94 10:00", true, "averyveryveryl", "t", 1, "x", 2, 1994, 3, 1, 10, 0,
       false, 0},
      // Not complete: each lacks one of conference/topic, number, author and "(".
      {" as you said", false, "", "", 0, "as you said", 0, 0, 0, 0, 0, 0, false, 0},
      {"not/a header", false, "not", "a", 0, "header", 0, 0, 0, 0, 0, 0, false, 0},
      {"general/chat #12, fred", false, "general", "chat", 12, "fred", 0, 0, 0, 0, 0, 0, false, 0},
      {"general/chat fred (28 5Mar94 14:20", false, "general", "chat", 0, "fred", 28, 1994, 3, 5, 14, 20, false, 0},
      {"general/chat #12, (28 5Mar94 14:20", false, "general", "chat", 12, "", 28, 1994, 3, 5, 14, 20, false, 0},
      {"general/ #12, fred (28 5Mar94 14:20", false, "general", "", 12, "fred", 28, 1994, 3, 5, 14, 20, false, 0},
      {"/chat #12, fred (28 5Mar94 14:20", false, "", "", 0, "/chat #12, fred", 28, 1994, 3, 5, 14, 20, false, 0},
      // A quoted header names no conference.
      {">general/chat #30, fred (61 9Mar94 10:00", false, "", "", 0, ">general/chat #30, fred", 61, 1994, 3, 9, 10, 0,
       false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SPTHREADHEADER h;
    EXPECT_EQ(SpParseThreadHeader(c.line, &h) != 0, c.complete);
    EXPECT_STREQ(h.szConference, c.conf);
    EXPECT_STREQ(h.szTopic, c.topic);
    EXPECT_EQ(h.dwNumber, c.number);
    EXPECT_STREQ(h.szAuthor, c.author);
    EXPECT_EQ(h.dwLength, c.length);
    EXPECT_EQ(h.date.wYear, c.y);
    EXPECT_EQ(h.date.wMonth, c.m);
    EXPECT_EQ(h.date.wDay, c.d);
    EXPECT_EQ(h.time.wHour, c.h);
    EXPECT_EQ(h.time.wMinute, c.min);
    EXPECT_EQ(h.fComment != 0, c.comment);
    EXPECT_EQ(h.dwCommentTo, c.commentTo);
    // With ">>>" put back, the yes-or-no test must agree with the parser on each row. If the two
    // differed, a quoted line could be taken for the start of a message.
    EXPECT_EQ(SpIsThreadHeader((std::string(">>>") + c.line).c_str()) != 0, c.complete);
  }
}

// As with thread headers, the fields are filled even when the line is refused, so each row states
// the result and the parts separately.
TEST(ScratchpadParse, SeparatorHeaders) {
  struct Case {
    const char* line;
    bool complete;
    // Apart from completeness, this tells whether the line has the conference/topic form.
    // "general/ #7" has it although its topic is empty, so it is true there while the header is
    // still incomplete.
    bool confTopic;
    const char* conf;
    const char* topic;
    DWORD number;
    // The word before the author is not checked in a refused line: "Some text," gives "text" just
    // as "from bob," gives "bob".
    const char* author;
    DWORD length;
    // The date stays as the text after the length. Even "Xyz 7 10:30 95" is handed back unchanged,
    // though its month makes the header incomplete.
    const char* date;
  };
  const Case cases[] = {
      {"general/news #7, from bob, 29 chars, Mar 7 10:30 95", true, true, "general", "news", 7, "bob", 29,
       "Mar 7 10:30 95"},
      {"mail/messages #0, from x, 68 chars, Mar 9 10:00 94", true, true, "mail", "messages", 0, "x", 68,
       "Mar 9 10:00 94"},
      // Mail and UseNet need no date; others need a month.
      {"UseNet/comp.misc #0, from x, 5 chars", true, true, "UseNet", "comp.misc", 0, "x", 5, ""},
      {"general/news #7, from bob, 29 chars, Xyz 7 10:30 95", false, true, "general", "news", 7, "bob", 29,
       "Xyz 7 10:30 95"},
      {"general/news #7, from bob", false, true, "general", "news", 7, "bob", 0, ""},
      {"general/ #7, from bob, 29 chars, Mar 7 10:30 95", false, true, "general", "", 7, "bob", 29, "Mar 7 10:30 95"},
      {"Some text, 29 chars, Mar 7 10:30 95", false, false, "", "", 0, "text", 29, "Mar 7 10:30 95"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SPSEPHEADER h;
    EXPECT_EQ(SpParseSeparatorHeader(c.line, &h) != 0, c.complete);
    EXPECT_EQ(h.fConfTopic != 0, c.confTopic);
    EXPECT_STREQ(h.szConference, c.conf);
    EXPECT_STREQ(h.szTopic, c.topic);
    EXPECT_EQ(h.dwNumber, c.number);
    EXPECT_STREQ(h.szAuthor, c.author);
    EXPECT_EQ(h.dwLength, c.length);
    EXPECT_STREQ(h.lpszDate, c.date);
  }
}

// "(F)" sets the files flag. "READ ONLY" counts in either case, but only at the end of the line,
// trailing blanks aside, so "READ ONLY NOW" sets nothing.
TEST(ScratchpadParse, JoiningLines) {
  struct Case {
    const char* rest;  // after "Joining"
    const char* topic;
    WORD flags;
  };
  const Case cases[] = {
      {" chat (F) 2 new messages. READ ONLY", "chat", TF_FILES | TF_READONLY},
      {" chat (F) 2 new messages.", "chat", TF_FILES},
      {" chat 2 new messages. read only  ", "chat", TF_READONLY},
      {" general/talk ( ) 1 new message. READ ONLY NOW", "general/talk", 0},
      {" chat", "chat", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    SPJOINING j;
    SpParseJoining(c.rest, &j);
    EXPECT_STREQ(j.szTopic, c.topic);
    EXPECT_EQ(j.wFlags, c.flags);
  }
  // A joined name without a slash is compared with the topic alone; with one, the conference must
  // match too. Case is ignored, and an empty name matches no topic, so nothing counts as joined
  // before a Joining line was seen.
  struct Joined {
    const char* joined;
    const char* conf;
    const char* topic;
    bool same;
  } joined[] = {{"chat", "general", "chat", true},         {"CHAT", "general", "chat", true},
                {"general/chat", "general", "chat", true}, {"other/chat", "general", "chat", false},
                {"chat", "general", "news", false},        {"", "general", "chat", false}};
  for (const auto& j : joined) {
    SCOPED_TRACE(std::string(j.joined) + " " + j.conf + "/" + j.topic);
    EXPECT_EQ(SpIsJoinedTopic(j.joined, j.conf, j.topic) != 0, j.same);
  }
}

TEST(ScratchpadParse, ItemStartsMarkersAndRuns) {
  struct Case {
    const char* line;
    // Items are messages and blocks are marked sections; no row is both. A Memo or rnews line with
    // length 0 starts nothing, and ">>>" needs a complete header behind it.
    bool itemStart, blockStart;
  } cases[] = {
      {">>>general/chat #1, x (2 1Mar94 10:00", true, false},
      {">>> as you said", false, false},
      {"Memo #5 (12)", true, false},
      {"Memo #5 (0)", false, false},
      {"#! rnews 12", true, false},
      {"#! rnews 0", false, false},
      {" !*_ResumeStart_ fred", false, true},
      {"x!*_HelpStart_ mail", false, true},
      {"!*_HelpStart_ mail", false, false},  // the marker stands from the second character
      {"Joining chat", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SpIsItemStart(c.line, strlen(c.line)) != 0, c.itemStart);
    EXPECT_EQ(SpIsBlockStart(c.line, strlen(c.line)) != 0, c.blockStart);
  }
  // The last argument is the least length: ten "=" pass, nine are too few, and a "-" in the tenth
  // place breaks the run.
  EXPECT_TRUE(SpIsRun("==========", 10, '=', 10));
  EXPECT_FALSE(SpIsRun("=========", 9, '=', 10));
  EXPECT_FALSE(SpIsRun("=========-", 10, '=', 10));
  // The result points at the text behind the marker. The character before the marker may be
  // anything, but it must be there, or the result is null.
  EXPECT_STREQ(SpMarker(" !*_ID_7", 8, "!*_ID_"), "7");
  EXPECT_EQ(SpMarker("!*_ID_7", 7, "!*_ID_"), nullptr);

  // The "#", the comma and the word "chars" may be missing. The length is the number after "(", so
  // "Memo 7 x (9" gives 7 and 9.
  struct Memo {
    const char* line;
    bool stored;
    DWORD number, length;
  } memos[] = {{"Memo #101 (158 chars)", true, 101, 158},
               {"Memo #5, (12)", true, 5, 12},
               {"Memo 7 x (9", true, 7, 9},
               {"Memo #0 (0)", false, 0, 0}};
  for (const auto& m : memos) {
    SCOPED_TRACE(m.line);
    // Both start at 99 so that the zeros expected for the refused line show that the outputs are
    // written on failure too.
    DWORD n = 99, len = 99;
    EXPECT_EQ(SpParseMemoLine(m.line, &n, &len) != 0, m.stored);
    EXPECT_EQ(n, m.number);
    EXPECT_EQ(len, m.length);
  }
  // Room for 14 characters and the terminating zero, which is where the long name below is cut.
  char name[15];
  // Blanks before the name and blanks or tabs after it are dropped.
  SpBlockName("   GE1000.FLS  \t", name, sizeof name);
  EXPECT_STREQ(name, "GE1000.FLS");
  SpBlockName(" averyveryverylongname", name, sizeof name);
  EXPECT_STREQ(name, "averyveryveryl");
  BOOL noTopics;
  // The "1" after the name sets the flag and does not become part of the name.
  SpParseConfStart(" general 1", name, sizeof name, &noTopics);
  EXPECT_STREQ(name, "general");
  EXPECT_TRUE(noTopics);
  // The flag is still TRUE from the call before, so this shows that a line without the "1" clears
  // it.
  SpParseConfStart(" general", name, sizeof name, &noTopics);
  EXPECT_FALSE(noTopics);
}

TEST(ScratchpadParse, Addresses) {
  struct Case {
    const char* value;
    const char* cut;
    const char* address;
    // The name in parentheses counts only when the address stands in angle brackets. Quotes around
    // it are dropped, and a ")" inside them does not end it.
    const char* fullName;
  } cases[] = {
      {"\"Fred Bloggs\" <fred@vab.com> (Fred Bloggs)", "vab.com", "fred", "Fred Bloggs"},
      {"\"Fred Bloggs\" <fred@vab.com> (Fred Bloggs)", nullptr, "fred@vab.com", "Fred Bloggs"},
      {"fred@VAB.COM", "vab.com", "fred", ""},
      {"fred@vab.com.evil", "vab.com", "fred@vab.com.evil", ""},
      {"alice@example.com (Alice)", "vab.com", "alice@example.com", ""},  // no brackets: no full name
      {"<a@b> (\"Quoted) Name\")", nullptr, "a@b", "Quoted) Name"},
      {"  x <first> <second@b>", nullptr, "first", ""},  // the copy ends at the first ">"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    SPADDRESS a;
    SpParseAddress(c.value, c.cut, &a);
    EXPECT_STREQ(a.szAddress, c.address);
    EXPECT_STREQ(a.szFullName, c.fullName);
  }
}

TEST(ScratchpadParse, IdsAndReferences) {
  char id[80];
  SpParseMessageId("  <memo.100@vab.com>", id, sizeof id);
  EXPECT_STREQ(id, "memo.100@vab.com");
  DWORD n = 0;
  // Works on an id whose brackets are already gone. The digits after "memo." are read up to the
  // "@", or to the end as in "MEMO.7"; another prefix is refused even if a number follows.
  EXPECT_TRUE(SpMemoNumber(id, &n));
  EXPECT_EQ(n, 100u);
  EXPECT_TRUE(SpMemoNumber("MEMO.7", &n));
  EXPECT_EQ(n, 7u);
  EXPECT_FALSE(SpMemoNumber("local-7@vab.com", &n));

  // The outputs exclude each other: a memo reference gives its number and an empty id, another
  // reference gives the id and number 0.
  struct Reply {
    const char* value;
    bool memo;
    DWORD number;
    const char* id;
  } replies[] = {{"<memo.100@vab.com>", true, 100, ""},
                 {"<a1@example.com>", false, 0, "a1@example.com"},
                 {"a1@example.com", false, 0, "a1@example.com"}};
  for (const auto& r : replies) {
    SCOPED_TRACE(r.value);
    DWORD memo = 0;
    // The buffer still holds an id from earlier, so the empty string expected for the memo row
    // shows that it is cleared.
    EXPECT_EQ(SpParseInReplyTo(r.value, &memo, id, sizeof id) != 0, r.memo);
    EXPECT_EQ(memo, r.number);
    EXPECT_STREQ(id, r.id);
  }

  std::vector<std::string> ids;
  // The callback gets each id without brackets, in the order of the line, with the last argument
  // passed through as its first. Commas and blanks both separate, and "bare" shows that brackets
  // are optional.
  SpParseReferences(
      "<zz@none>, <a1@example.com> <yy@none>,bare",
      [](void* u, LPCSTR s) { static_cast<std::vector<std::string>*>(u)->emplace_back(s); }, &ids);
  EXPECT_EQ(ids, (std::vector<std::string>{"zz@none", "a1@example.com", "yy@none", "bare"}));

  char group[78];
  EXPECT_TRUE(SpParseArticle("500 of comp.misc", &n, group, sizeof group));
  EXPECT_EQ(n, 500u);
  EXPECT_STREQ(group, "comp.misc");
  // Without "of" and a group the line is refused, yet the number is still stored, as the next
  // check shows.
  EXPECT_FALSE(SpParseArticle("501", &n, group, sizeof group));
  EXPECT_EQ(n, 501u);

  // The header name must end at the colon, so "X-OLRX:" fails. Case and extra blanks do not
  // matter, and more text may follow "Binmail".
  EXPECT_TRUE(SpIsBinmailLine("X-OLR: Binmail"));
  EXPECT_TRUE(SpIsBinmailLine("x-olr:  binmail attached"));
  EXPECT_FALSE(SpIsBinmailLine("X-OLR: text"));
  EXPECT_FALSE(SpIsBinmailLine("X-OLRX: Binmail"));
}
