// A headless session over a fresh message base with the program's resources, and a
// small base to read: three conferences, threads, an orphan and an empty topic.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "msgbase/texts.h"
#include "platform/testkit/user_kit.h"
#include "tests/support/msgbase_fixture.h"

// Sets up a headless session for the user "me" and offers a small message base to the tests built
// on it. SetUp leaves the base empty: a test or derived fixture calls BuildBase itself, and until
// then the five topic handles are null. TearDown goes in the reverse order, freeing the database
// while the session still exists.
class MsgWndTest : public BaseTest {
 protected:
  MsgWndTest() : BaseTest("tivor_mw_") {}

  void SetUp() override {
    BaseTest::SetUp();
    session = std::make_unique<testkit::UserSession>();
    hInst = GetModuleHandle("TIVOR");
    ASSERT_NE(hInst, 0);
    strcpy(szNickname, "me");
    strcpy(szMailDomain, "vab.example");
  }
  void TearDown() override {
    FreeDatabase();
    session.reset();
    BaseTest::TearDown();
  }

  static HMSG StoreBy(HTOPIC t, DWORD n, DWORD c, const char* author, const char* title = "T") {
    HMSG m = nullptr;
    // The date and time are fixed because the information bar test expects exactly these values.
    DATEREC d{1994, 3, 5, 0};
    TIMEREC tm{9, 7, 0, 0};
    std::string text = "text of " + std::to_string(n) + "\r\n";
    CREATEMSG(t, &m, n, c, title, author, "", &d, &tm, text.data(), (DWORD)text.size());
    return m;
  }

  // alpha/one: 10 [11 [12]] 13, 14 -> 9 (not in the topic), 15
  // alpha/two: (no messages)
  // alpha/three: 30, 31 -> 30
  // beta/four: 40 [41]
  // gamma/five: 50
  void BuildBase() {
    HCONF a = CREATECONFERENCE("alpha"), b = CREATECONFERENCE("beta"), g = CREATECONFERENCE("gamma");
    one = CREATETOPIC(a, "one");
    two = CREATETOPIC(a, "two");
    three = CREATETOPIC(a, "three");
    four = CREATETOPIC(b, "four");
    five = CREATETOPIC(g, "five");
    // An unlocked topic drops its messages, so the locks keep the HMSG handles held by the tests
    // usable.
    for (HTOPIC t : {one, two, three, four, five}) LOCKTOPIC(t);
    StoreBy(one, 10, 0, "ann");
    // The author equals szNickname, which makes 11 the user's own message.
    StoreBy(one, 11, 10, "me");
    StoreBy(one, 12, 11, "bob");
    StoreBy(one, 13, 0, "bob");
    StoreBy(one, 14, 9, "ann");
    StoreBy(one, 15, 0, "ann");
    StoreBy(three, 30, 0, "ann");
    StoreBy(three, 31, 30, "bob");
    StoreBy(four, 40, 0, "ann");
    StoreBy(four, 41, 40, "bob");
    StoreBy(five, 50, 0, "ann");
    FlushTopicWrites();
    // Threads start open; a test that needs a closed one closes it itself.
    for (HTOPIC t : {one, two, three, four, five})
      for (HMSG m = t->lpFirstThread; m; m = m->lpNextThread) SetMsgExpanded(m, 1);
  }

  // An empty topic such as two has no first message to search from and gives nullptr.
  HMSG Msg(HTOPIC t, DWORD n) { return t->lpFirstMsg ? GETMSG(t->lpFirstMsg, n) : nullptr; }

  std::unique_ptr<testkit::UserSession> session;
  HTOPIC one{}, two{}, three{}, four{}, five{};
};
