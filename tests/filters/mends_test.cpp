// The reader's faults that are mended, as a table of message files, and the run's
// guards: an unreadable file, abort, a quit request, the windows held disabled.
#include "tests/filters/filters_fixture.h"

namespace {

// Each test writes small message files under the fixture's C: drive, queues the answers to the
// message boxes it expects, runs one import of C:\T and then compares the stored messages with
// what it wants. Answers are functions in the later queue, so a test can also act while a box is
// up, such as posting a message or reading a window's state. The boxes shown are collected in
// asked and the stored messages are read back through All. Write must come before Import, and so
// must the queued answers.
struct Want {
  std::string author, conf, topic;
  DWORD commentTo;
  std::string title;
};

// Rows are matched to stored messages by author, so each author may appear only once in a case. An
// empty title in a row means the title is not compared.
struct Case {
  const char* name;
  std::string file;          // the message file, lines joined with CR LF
  std::vector<int> answers;  // the message boxes' answers, in order
  std::vector<Want> want;    // every stored message, in storing order by author
};

std::string Crlf(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace

class FilterMends : public FilterTest {
 protected:
  // The import needs a pair of files: an empty one ending in .THR and, beside it under the same
  // name, the message file. Write("A", "CASE", text) makes C:\T\A\CASE.THR and C:\T\A\CASE.
  void Write(const std::string& folder, const std::string& base, const std::string& text) {
    std::filesystem::create_directories(base_ + "/c/T/" + folder);
    Put(base_ + "/c/T/" + folder + "/" + base + ".THR", "");
    Put(base_ + "/c/T/" + folder + "/" + base, text);
  }
};

// In the cases with IDCANCEL the first header has no topic after the slash, so its store is given
// up at the box; the second message must still arrive with its own header and comment number. In
// the comment case "comment to " is 11 characters long: the 99 after eleven X's stands where a
// number would, but without the prefix it gives 0, while "comment to 42." gives 42.
TEST_F(FilterMends, TableOfMessageFiles) {
  const std::vector<Case> cases = {
      {"a dropped store keeps the next separator header",
       Crlf({"==========", "general/ #5, from x, 4 chars, Jan 1 00:00 94", "----------", "----------", "abc",
             "==========", "general/chat #6, from y, 4 chars, Jan 2 00:00 94", "Comment to 5.", "----------", "def"}),
       {IDCANCEL},
       {{"y", "general", "chat", 5, ""}}},
      {"a dropped store keeps the next thread header",
       Crlf({">>>general/ 7 z(4)1Jan94 00:00", "abc", ">>>general/chat 8 w(4)1Jan94 00:00 c7", "def"}),
       {IDCANCEL},
       {{"w", "general", "chat", 7, ""}}},
      {"comment numbers only from a line long enough with the prefix",
       Crlf({"==========", "c/t #1, from a, 4 chars, Jan 1 00:00 94",  "short",          "-", "one",
             "==========", "c/t #2, from b, 4 chars, Jan 1 00:00 94",  "XXXXXXXXXXX99",  "-", "two",
             "==========", "c/t #3, from c, 4 chars, Jan 1 00:00 94",  "comment to 42.", "-", "thr",
             "==========", "c/t #4, from d, 10 chars, Jan 1 00:00 94", "Comments.",      "-", "The title",
             "x"}),
       {},
       {{"a", "c", "t", 0, ""}, {"b", "c", "t", 0, ""}, {"c", "c", "t", 42, ""}, {"d", "c", "t", 0, "The title"}}},
      {"a mail without Subject does not keep the last title",
       Crlf({"==========", "mail/messages #0, from p, 16 chars, Jan 1 00:00 94", "-", "Subject: First", "",
             "==========", "Mail/messages #0, from q, 7 chars, Jan 1 00:00 94", "-", "", "text", "",
             "==========", "mail/messages #0, from r, 17 chars, Jan 1 00:00 94", "-", "X-Other: 1", "", "body"}),
       {},
       {{"p", "Mail", "messages", 0, "First"},
        {"q", "Mail", "messages", 0, "*** NO TITLE ***"},
        {"r", "Mail", "messages", 0, "*** NO TITLE ***"}}},
      {"In-Reply-To memo threads the mail",
       Crlf({"==========", "mail/messages #0, from s, 60 chars, Jan 1 00:00 94", "-", "Message-Id: <memo.10@x>",
             "In-Reply-To: <memo.9@x>", "Subject: Re", "", "t"}),
       {},
       {{"s", "Mail", "messages", 0, "Re"}}},
  };
  // The message folder is deleted and the unused answers are dropped before each case, so that a
  // case that fails cannot feed its files or answers to the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    ASSERT_TRUE(LoadDatabase());
    std::filesystem::remove_all(base_ + "/c/T");
    Write("A", "CASE", c.file);
    later.clear();
    // The answer is captured by value because the function runs later, during Import, when the
    // loop variable is gone.
    for (int a : c.answers) later.push_back({MSGF_MESSAGEBOX, [a] { return a; }});
    Import("Moondial", "C:\\T");
    std::vector<Got> all = All();
    ASSERT_EQ(all.size(), c.want.size());
    for (const Want& w : c.want) {
      const Got* g = Find(all, w.author);
      ASSERT_NE(g, nullptr) << w.author;
      EXPECT_EQ(g->conf, w.conf) << w.author;
      EXPECT_EQ(g->topic, w.topic) << w.author;
      // A mail's comment number is not compared; the zeros in the Mail rows only fill the field.
      if (w.conf != "Mail") {
        EXPECT_EQ(g->commentTo, w.commentTo) << w.author;
      }
      if (!w.title.empty()) {
        EXPECT_EQ(g->title, w.title) << w.author;
      }
    }
    // With at, a case that showed fewer boxes than it has answers fails by an exception instead of
    // reading past the end.
    for (size_t i = 0; i < c.answers.size(); ++i) EXPECT_EQ(asked.at(i), "Import error");
    int mailConfs = 0;
    // The names are compared without regard to case, so "Mail" and "mail" side by side would count
    // as 2. Cases without mail give 0, hence at most 1 and not exactly 1.
    for (HCONF k = lpFirstConf; k; k = k->lpNext) mailConfs += lstrcmpi(k->rec.szName, "mail") == 0;
    EXPECT_LE(mailConfs, 1);
  }
}

// The conference exists as "mail" before the import and the file says "MAIL". The message must
// land in the existing one, which keeps its spelling.
TEST_F(FilterMends, MailInAnyCaseGoesIntoTheOneMailConference) {
  ASSERT_NE(CREATECONFERENCE("mail"), nullptr);
  Write("A", "CASE", Crlf({"==========", "MAIL/messages #0, from m, 7 chars, Jan 1 00:00 94", "-", "", "hello"}));
  Import("Moondial", "C:\\T");
  int mailConfs = 0;
  for (HCONF k = lpFirstConf; k; k = k->lpNext) mailConfs += lstrcmpi(k->rec.szName, "mail") == 0;
  EXPECT_EQ(mailConfs, 1);
  std::vector<Got> all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].conf, "mail");
}

// HOLE.THR makes the import look for HOLE, and opening a folder as a file fails. After OK the run
// goes on, so the messages from GOOD and MORE are both stored.
TEST_F(FilterMends, AnUnreadableMessageFileIsReportedAndTheRestImported) {
  Write("A", "GOOD", Crlf({">>>c/t 1 a(4)1Jan94 00:00", "one"}));
  std::filesystem::create_directories(base_ + "/c/T/A/HOLE");  // a folder where the file should be
  Put(base_ + "/c/T/A/HOLE.THR", "");
  Write("B", "MORE", Crlf({">>>c/t 2 b(4)1Jan94 00:00", "two"}));
  later.push_back({MSGF_MESSAGEBOX, [] { return IDOK; }});
  Import("Moondial", "C:\\T");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Cannot open"), std::string::npos);
  EXPECT_NE(asked[0].find("HOLE"), std::string::npos);
  EXPECT_EQ(All().size(), 2u);
}

// Three files are set up but only the message of FIRST may be stored: it was read before the box
// came up, and LATER comes after the abort. This relies on FIRST being read before HOLE, and
// folder A before B.
TEST_F(FilterMends, AbortStopsAfterTheFilesAlreadyRead) {
  Write("A", "FIRST", Crlf({">>>c/t 1 a(4)1Jan94 00:00", "one"}));
  std::filesystem::create_directories(base_ + "/c/T/A/HOLE");
  Put(base_ + "/c/T/A/HOLE.THR", "");
  Write("B", "LATER", Crlf({">>>c/t 2 b(4)1Jan94 00:00", "two"}));
  // At the box for the unreadable file the user presses Abort, and confirms it.
  later.push_back({MSGF_MESSAGEBOX, [] {
                     HWND status = FindWindow(nullptr, "Reading Scratchpad");
                     EXPECT_NE(status, 0);
                     // The command is posted, not sent, so it waits in the queue until this box
                     // has been answered. Only then does the import see it and ask for
                     // confirmation, which is the second box.
                     if (status) PostMessage(status, WM_COMMAND, IDCANCEL, 0);
                     return IDOK;
                   }});
  later.push_back({MSGF_MESSAGEBOX, [] { return IDYES; }});
  Import("Moondial", "C:\\T");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], "Are you sure you want to abort ?");
  std::vector<Got> all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].author, "a");
}

TEST_F(FilterMends, TheWindowsStayDisabledAndAQuitWaitsForTheEnd) {
  Write("A", "FIRST", Crlf({">>>c/t 1 a(4)1Jan94 00:00", "one"}));
  std::filesystem::create_directories(base_ + "/c/T/A/HOLE");
  Put(base_ + "/c/T/A/HOLE.THR", "");
  Write("B", "LATER", Crlf({">>>c/t 2 b(4)1Jan94 00:00", "two"}));
  static HWND frame;
  static bool frameEnabled, dialogEnabled;
  frame = hwndFrame;
  // The states are taken while the box is up, in the middle of the import, and checked after it.
  // The quit request is made at the same moment, with HOLE just reported and LATER still to be
  // read.
  later.push_back({MSGF_MESSAGEBOX, [] {
                     frameEnabled = IsWindowEnabled(frame) != 0;
                     HWND dlg = FindWindow(nullptr, "Import");
                     dialogEnabled = dlg && IsWindowEnabled(dlg);
                     PostQuitMessage(3);
                     return IDOK;
                   }});
  Import("Moondial", "C:\\T");
  EXPECT_FALSE(frameEnabled);
  EXPECT_FALSE(dialogEnabled);
  EXPECT_TRUE(IsWindowEnabled(hwndFrame));
  EXPECT_EQ(All().size(), 2u);  // the import went on to the end
  MSG m;
  bool quit = false;
  // WM_QUIT is handed out only once no other posted messages are left, so those are dispatched
  // first. The limit of 10000 keeps the test from hanging if messages never run out.
  for (int i = 0; i < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) {
    if (m.message == WM_QUIT) {
      quit = true;
      EXPECT_EQ(m.wParam, 3u);
      break;
    }
    DispatchMessage(&m);
  }
  EXPECT_TRUE(quit) << "the quit request was lost";
}
