// Printing messages: the current message, its thread and a range of numbers, with
// their header lines, through the job and through the Print dialog.
#include <chrono>

#include "platform/testkit/commdlg_kit.h"
#include "printing_fixture.h"

namespace {

// Stores one small topic before each test and prints from it in two ways: Print fills the shell's
// globals and drives the job functions directly, while the dialog tests script PrintMessagesDialog
// and its message boxes. Both ways end in a PDF that is read back as text. The tests then look at
// its header lines, so they check which messages came out and in what order, not how the page
// looks.
class MessagesTest : public PrintingTest {
 protected:
  void SetUp() override {
    PrintingTest::SetUp();
    HCONF c = CREATECONFERENCE("books");
    ASSERT_NE(c, nullptr);
    topic = CREATETOPIC(c, "novels");
    ASSERT_NE(topic, nullptr);
    // 10 is a thread root with 11 (on 10) and 12 (on 11); 13 stands alone; 14 is missing; 15 on 13.
    m10 = Store(topic, 10, 0, "The first text.\r\nIts second line.", "Opening");
    m11 = Store(topic, 11, 10, "A reply.", "Re: Opening");
    m12 = Store(topic, 12, 11, "A reply to the reply.", "Re: Opening");
    m13 = Store(topic, 13, 0, "Another subject.", "Second");
    m15 = Store(topic, 15, 13, "Late comment.", "Re: Second");
    ASSERT_TRUE(m10 && m11 && m12 && m13 && m15);
  }

  // The job as the dialog leaves it, printed; the text of its pages, words joined by one blank.
  std::vector<std::string> Print(DWORD flags, HMSG hMsg, DWORD from = 0, DWORD to = 0) {
    // The job functions take the topic's bounds and the range from globals, so these are set
    // before the job starts. 10 and 15 are the lowest and highest numbers that SetUp stores.
    dwTopicFirst = 10;
    dwTopicLast = 15;
    dwRangeFrom = from;
    dwRangeTo = to;
    // With neither flag set, the range shrinks to the one message and the caller's from and to are
    // overwritten: Print(0, m12) gives 12 to 12.
    if (!(flags & (PD_SELECTION | PD_PAGENUMS))) dwRangeFrom = dwRangeTo = hMsg->rec.dwNumber;
    PRINTJOB job;
    NewJob(job, "messages", flags);
    // The order matters: the job is started, filled and ended, and its PDF is read only after
    // that. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(RunPrintJob(hwndFrame, &job));
    EXPECT_TRUE(PrintMessagesJob(hwndFrame, &job, topic, hMsg));
    EndPrintJob(hwndFrame, &job);
    std::vector<std::string> lines;
    // Page borders are dropped here, so a message that runs over to the next page still reads as
    // one run of lines.
    for (auto& page : Pages(LastJob().path))
      for (auto& line : page) lines.push_back(Collapse(line));
    return lines;
  }
  // A blank is kept only after a character that is not a blank: "  a  b" becomes "a b". One
  // trailing blank can remain, and tabs are left as they are.
  static std::string Collapse(const std::string& s) {
    std::string out;
    for (char c : s)
      if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    return out;
  }
  // The prefix is ten characters long, so the number starts at index 10 and ends before the next
  // blank: "Message: #11 (books/novels)" has that blank at 12 and gives "11". The numbers stay in
  // printing order, duplicates included.
  static std::vector<std::string> Numbers(const std::vector<std::string>& lines) {
    std::vector<std::string> v;
    for (auto& l : lines)
      if (l.rfind("Message: #", 0) == 0) v.push_back(l.substr(10, l.find(" ", 10) - 10));
    return v;
  }

  HTOPIC topic = nullptr;
  HMSG m10 = nullptr, m11 = nullptr, m12 = nullptr, m13 = nullptr, m15 = nullptr;
};

TEST_F(MessagesTest, AMessagePrintsItsHeadersThenItsText) {
  std::vector<std::string> lines = Print(0, m11);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Message: #11 (books/novels)");
  // Message 11 was stored with "Re: Opening", yet a reply prints a subject that names the message
  // it answers. A root prints its own subject, as the check on message 10 below shows.
  EXPECT_EQ(lines[1], "Subject: Comment to message 10");
  EXPECT_EQ(lines[2].rfind("Date: ", 0), 0u);
  EXPECT_NE(lines[2].find(" at "), std::string::npos);
  EXPECT_NE(lines[2].find("94"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "From: author");
  EXPECT_EQ(lines[4], "A reply.");
  lines = Print(0, m10);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[1], "Subject: Opening");
  EXPECT_EQ(lines[4], "The first text.");
  EXPECT_EQ(lines[5], "Its second line.");
}

TEST_F(MessagesTest, ThreadAndRangeChoicesPrintTheirMessages) {
  // For a thread the start message decides what is printed: m11 leaves out its parent 10. For a
  // range only the bounds count: 12 to 15 starts past the current message 10 and passes over 14.
  struct Case {
    const char* what;
    DWORD flags;
    HMSG* start;
    DWORD from, to;
    std::vector<std::string> numbers;
  } cases[] = {
      {"current message", 0, &m12, 0, 0, {"12"}},
      {"thread from its root", PD_SELECTION, &m10, 0, 0, {"10", "11", "12"}},
      {"thread from a reply", PD_SELECTION, &m11, 0, 0, {"11", "12"}},
      {"thread of a message without replies", PD_SELECTION, &m12, 0, 0, {"12"}},
      {"range with a gap", PD_PAGENUMS, &m10, 12, 15, {"12", "13", "15"}},
      {"whole topic", PD_PAGENUMS, &m10, 10, 15, {"10", "11", "12", "13", "15"}},
      {"From above To", PD_PAGENUMS, &m10, 13, 12, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Jobs of earlier cases would otherwise add up and break the count of one below.
    platform::print::ClearJobs();
    EXPECT_EQ(Numbers(Print(c.flags, *c.start, c.from, c.to)), c.numbers);
    ASSERT_EQ(platform::print::Jobs().size(), 1u) << "the document is started and ended";
    // 13 to 12 selects no message. The job still succeeds and is recorded, but with zero pages.
    if (c.numbers.empty()) {
      EXPECT_EQ(LastJob().pages, 0);
    }
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MessagesTest, ThePrintDialogChecksTheRangeAgainstTheTopic) {
  // The steps run in the order they are queued, while the dialog is modal, so the whole script has
  // to be ready before PrintMessagesDialog is called.
  testkit::ModalScript script;
  std::string shownFrom, shownTo;
  // The offered range is read before anything is changed. Then From becomes 9, one below the
  // topic's first message, so the first OK brings up a message box.
  testkit::Look(script, [&](HWND dlg) {
    char sz[20];
    GetDlgItemText(dlg, 1152, sz, sizeof sz);
    shownFrom = sz;
    GetDlgItemText(dlg, 1153, sz, sizeof sz);
    shownTo = sz;
    CheckRadioButton(dlg, 1056, 1058, 1058);
    SetDlgItemText(dlg, 1152, "9");
  });
  testkit::Press(script, IDOK);
  testkit::AnswerMessageBox(script, IDOK);
  // The dialog is still open after the refusal. From is now good, but 16 is one above the last
  // message, so the second OK fails on To.
  testkit::Look(script, [&](HWND dlg) {
    SetDlgItemText(dlg, 1152, "11");
    SetDlgItemText(dlg, 1153, "16");
  });
  testkit::Press(script, IDOK);
  testkit::AnswerMessageBox(script, IDOK);
  // Only To is corrected. From keeps the 11 typed in the step before, which gives the title
  // "Messages 11 to 13".
  testkit::Look(script, [&](HWND dlg) { SetDlgItemText(dlg, 1153, "13"); });
  testkit::Press(script, IDOK);
  EXPECT_EQ(PrintMessagesDialog(hwndFrame, topic, m10), 1);
  EXPECT_EQ(shownFrom, "10");
  EXPECT_EQ(shownTo, "15");
  EXPECT_EQ(script.Asked(), (std::vector<std::string>{"The From message number is out of range",
                                                      "The To message number is out of range"}));
  ASSERT_EQ(platform::print::Jobs().size(), 1u);
  EXPECT_EQ(LastJob().doc, "Messages 11 to 13");
  std::vector<std::string> numbers;
  for (auto& page : Pages(LastJob().path))
    for (auto& line : page)
      if (line.rfind("Message: #", 0) == 0) numbers.push_back(line.substr(10, line.find(" ", 10) - 10));
  EXPECT_EQ(numbers, (std::vector<std::string>{"11", "12", "13"}));
  EXPECT_TRUE(script.Done());
}

TEST_F(MessagesTest, CancelInThePrintDialogPrintsNothing) {
  testkit::ModalScript script;
  testkit::Press(script, IDCANCEL);
  // The dialog function returns -1 when nothing was printed and 1 after a printed job.
  EXPECT_EQ(PrintMessagesDialog(hwndFrame, topic, m10), -1);
  EXPECT_TRUE(platform::print::Jobs().empty());
}

TEST_F(MessagesTest, TheCurrentThreadIsTitledByItsFirstMessage) {
  testkit::ModalScript script;
  // This is the middle button of the group of three. The thread starts at the current message, so
  // the title names 11 and not its parent 10.
  testkit::Look(script, [&](HWND dlg) { CheckRadioButton(dlg, 1056, 1058, 1057); });
  testkit::Press(script, IDOK);
  EXPECT_EQ(PrintMessagesDialog(hwndFrame, topic, m11), 1);
  ASSERT_EQ(platform::print::Jobs().size(), 1u);
  EXPECT_EQ(LastJob().doc, "Thread of message 11");
}

// Pages per second for a thread of 500 messages (printed in the test's output).
TEST_F(MessagesTest, AThreadOf500MessagesPrints) {
  HMSG root = nullptr;
  std::string text;
  for (int i = 0; i < 6; ++i) text += "A line of a message in a long thread, to fill the page a little.\r\n";
  // Messages 101 to 599 all answer 100 directly, so the thread is wide but only one level deep.
  // Numbers from 100 up keep clear of those stored by SetUp.
  for (DWORD n = 100; n < 600; ++n) {
    HMSG m = Store(topic, n, n == 100 ? 0 : 100, text, "Long thread");
    if (n == 100) root = m;
  }
  ASSERT_NE(root, nullptr);
  // The measured time covers all of Print, which includes turning the PDF back into text. It is
  // only reported, never checked, so a slow machine does not fail the test.
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::string> lines = Print(PD_SELECTION, root);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(Numbers(lines).size(), 500u);
  int pages = LastJob().pages;
  // A loose lower bound: more than 50 pages means fewer than ten messages to a page on average.
  EXPECT_GT(pages, 50);
  std::printf("[ bench ] 500-message thread: %d pages in %.2f s, %.1f pages/s\n", pages, seconds, pages / seconds);
}

}  // namespace
