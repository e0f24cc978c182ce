// The print job on the PDF printer: lines and word-wrapped text, page breaks, the
// spooler's errors, cancel, and the windows a job disables.
#include <chrono>
#include <map>

#include "printing_fixture.h"

namespace {

// Characters of each line that reach the page.
LPCSTR ListLine(int n, void* lpv) {
  // lpv is the vector given to PrintLinesJob. A null past its end ends the list: with three lines,
  // n = 3 gives null. The pointer reaches into the vector's own strings, so the vector must not
  // change while the job runs.
  auto* lines = static_cast<std::vector<std::string>*>(lpv);
  return n < int(lines->size()) ? (*lines)[size_t(n)].c_str() : nullptr;
}

// Prints through the shell's job calls and reads the finished PDF back as lines of text. A job
// runs in a fixed order: NewJob, RunPrintJob, the pages, EndPrintJob; the PDF is read only after
// the last. When RunPrintJob fails it is expected to have released the job itself, so the failure
// tests do not call EndPrintJob for it.
class JobTest : public PrintingTest {
 protected:
  // One text through PrintText on a line of nChars characters (0: the margins' width).
  std::vector<std::string> Wrap(const std::string& text, double nChars) {
    PRINTJOB job;
    NewJob(job, "wrap");
    EXPECT_TRUE(RunPrintJob(hwndFrame, &job));
    // Narrowed only after RunPrintJob, as xLeft and the character width are read from the running
    // job. With nChars 20 the line ends 20 widths right of xLeft; 0.5 makes it narrower than one
    // character.
    if (nChars > 0) job.xRight = job.xLeft + int(nChars * CharWidth(job));
    EXPECT_TRUE(PrintStartPage(hwndFrame, &job));
    EXPECT_TRUE(PrintText(hwndFrame, &job, text.c_str()));
    EXPECT_TRUE(PrintEndPage(hwndFrame, &job));
    EndPrintJob(hwndFrame, &job);
    auto pages = Pages(LastJob().path);
    return pages.empty() ? std::vector<std::string>{} : pages[0];
  }
};

TEST_F(JobTest, TextWrapsAtWordsInsideTheWidth) {
  // In the second case 9 + 1 + 10 characters fill the 20 exactly, so the next blank falls at the
  // edge and is not carried to the new line. The 30-character word is cut after 20, leaving 10. At
  // 0.5 each line still takes one character, which lets the text move on.
  struct Case {
    const char* what;
    std::string text;
    double nChars;
    std::vector<std::string> lines;
  } cases[] = {
      {"break at the last blank", "aaaa bbbb cccc dddd eeee", 20, {"aaaa bbbb cccc dddd", "eeee"}},
      {"a blank at the edge stays above", "aaaaaaaaa bbbbbbbbbb cc", 20, {"aaaaaaaaa bbbbbbbbbb", "cc"}},
      {"a word longer than the line is cut",
       "abcdefghijklmnopqrstuvwxyz0123",
       20,
       {"abcdefghijklmnopqrst", "uvwxyz0123"}},
      {"a long word after a short one wraps, then is cut",
       "ab cdefghijklmnopqrstuvwxyz",
       20,
       {"ab", "cdefghijklmnopqrstuv", "wxyz"}},
      {"CR LF and LF line ends are consumed", "one\r\ntwo\nthree\r\n", 20, {"one", "two", "three"}},
      {"a character wider than the line", "abc", 0.5, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Wrap(c.text, c.nChars), c.lines);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(JobTest, ATabGoesToTheDefaultStopFromTheLeftMargin) {
  // b lands in column 8. abcdefgh already ends at column 8, so its tab moves on to column 16.
  std::vector<std::string> lines = Wrap("a\tb\r\nabcdefgh\tc", 40);
  ASSERT_EQ(lines.size(), 2u);
  // Each word's left edge (points), from pdftotext's word boxes.
  std::string html = Run("pdftotext -bbox '" + LastJob().path + "' -");
  std::map<std::string, double> left;
  // Each word's text becomes the key and its xMin the value; stod stops at the closing quote. The
  // four words must differ, or a later one would overwrite an earlier.
  for (size_t at = html.find("<word"); at != std::string::npos; at = html.find("<word", at + 1)) {
    size_t x = html.find("xMin=\"", at) + 6, text = html.find('>', at) + 1;
    left[html.substr(text, html.find('<', text) - text)] = std::stod(html.substr(x));
  }
  ASSERT_EQ(left.size(), 4u) << html;
  PRINTJOB job;
  NewJob(job, "measure");
  ASSERT_TRUE(RunPrintJob(hwndFrame, &job));
  // From device units at 300 to the inch to points at 72 to the inch: a width of 25 gives 6
  // points.
  double cw = CharWidth(job) * 72.0 / 300.0;
  EndPrintJob(hwndFrame, &job);
  // The stops are eight characters apart from the left margin; a tab at a stop goes to the next.
  EXPECT_NEAR(left["b"] - left["a"], 8 * cw, 0.5);
  EXPECT_NEAR(left["c"] - left["abcdefgh"], 16 * cw, 0.5);
  EXPECT_NEAR(left["a"], left["abcdefgh"], 0.01);
}

TEST_F(JobTest, LinesBreakIntoPagesAndAnEmptyPageIsNotSent) {
  PRINTJOB job;
  NewJob(job, "pages");
  ASSERT_TRUE(RunPrintJob(hwndFrame, &job));
  int nPerPage = 0;
  // Counts as the page fills: a line is placed, and the page ends when the next would pass
  // yBottom. With yTop 0, cyLine 10 and yBottom 35, lines at 0, 10 and 20 fit, so the count is 3.
  for (int y = job.yTop;;) {
    y += job.cyLine;
    ++nPerPage;
    if (y + job.cyLine > job.yBottom) break;
  }
  ASSERT_GT(nPerPage, 20);
  // Two full pages and five lines more. If 50 lines fit, that is 105: page one holds 000 to 049,
  // page two begins with 050, page three ends with 104.
  int nLines = nPerPage * 2 + 5;
  ASSERT_TRUE(PrintStartPage(hwndFrame, &job));
  for (int i = 0; i < nLines; ++i) {
    char sz[20];
    snprintf(sz, sizeof sz, "Line %03d", i);
    ASSERT_TRUE(PrintLine(hwndFrame, &job, sz));
  }
  ASSERT_TRUE(PrintEndPage(hwndFrame, &job));
  // A page begun with nothing on it is not sent.
  ASSERT_TRUE(PrintStartPage(hwndFrame, &job));
  ASSERT_TRUE(PrintEndPage(hwndFrame, &job));
  EndPrintJob(hwndFrame, &job);
  EXPECT_EQ(LastJob().pages, 3);
  EXPECT_EQ(LastJob().doc, "pages");
  auto pages = Pages(LastJob().path);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].front(), "Line 000");
  EXPECT_EQ(pages[0].size(), size_t(nPerPage));
  char sz[20];
  snprintf(sz, sizeof sz, "Line %03d", nPerPage);
  EXPECT_EQ(pages[1].front(), sz);
  snprintf(sz, sizeof sz, "Line %03d", nLines - 1);
  EXPECT_EQ(pages[2].back(), sz);
  EXPECT_EQ(pages[2].size(), 5u);
}

TEST_F(JobTest, AListPrintsEveryCopyInOrder) {
  std::vector<std::string> lines = {"Conference List", "", "first row", "second row", "third row"};
  PRINTJOB job;
  NewJob(job, "list", 0, 2);
  ASSERT_TRUE(RunPrintJob(hwndFrame, &job));
  EXPECT_TRUE(PrintLinesJob(hwndFrame, &job, ListLine, &lines));
  EndPrintJob(hwndFrame, &job);
  auto pages = Pages(LastJob().path);
  // The empty second line has no text to read back, so four of the five lines are expected on each
  // copy's page.
  std::vector<std::string> one = {"Conference List", "first row", "second row", "third row"};
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], one);
  EXPECT_EQ(pages[1], one);
}

TEST_F(JobTest, MarginsThatLeaveNoLineEndTheJobWithAMessage) {
  struct Case {
    const char* what;
    float left, right, top, bottom;
  } cases[] = {
      {"left and right wider than the page", 12, 12, 2.54f, 2.54f},
      {"top and bottom leave less than a line", 1.91f, 1.91f, 13.9f, 13.9f},
      {"margins past the page", 1.91f, 1.91f, 30, 1},
  };
  HWND hChild = NewChild("child");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    flLeftMargin = c.left;
    flRightMargin = c.right;
    flTopMargin = c.top;
    flBottomMargin = c.bottom;
    PRINTJOB job;
    NewJob(job, "no room");
    EXPECT_FALSE(RunPrintJob(hwndFrame, &job));
    EXPECT_EQ(
        BoxTexts(),
        (std::vector<std::string>{"The page margins leave no room for a line of text. Change them in Page Setup."}));
    EXPECT_EQ(job.pd.hDC, 0) << "the printer DC is released";
    EXPECT_EQ(hfontPrint, HFONT(0));
    EXPECT_EQ(hwndPrinting, HWND(0));
    EXPECT_TRUE(IsWindowEnabled(hChild));
  }
  EXPECT_TRUE(platform::print::Jobs().empty());
}

TEST_F(JobTest, AFailedStartDocReleasesTheJob) {
  HWND hChild = NewChild("child");
  platform::print::InjectStartDocError(SP_ERROR);
  PRINTJOB job;
  NewJob(job, "refused");
  EXPECT_FALSE(RunPrintJob(hwndFrame, &job));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Cannot start print job"}));
  EXPECT_EQ(job.pd.hDC, 0);
  EXPECT_EQ(hfontPrint, HFONT(0));
  EXPECT_EQ(hwndPrinting, HWND(0));
  EXPECT_TRUE(IsWindowEnabled(hChild));
  // The next job prints.
  boxes.clear();
  std::vector<std::string> lines = {"after"};
  // The same PRINTJOB is filled again. The injected error is not cleared by hand, so this start
  // also shows that it struck only once.
  NewJob(job, "next");
  ASSERT_TRUE(RunPrintJob(hwndFrame, &job));
  EXPECT_TRUE(PrintLinesJob(hwndFrame, &job, ListLine, &lines));
  EndPrintJob(hwndFrame, &job);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(LastJob().pages, 1);
}

TEST_F(JobTest, EachSpoolerErrorIsShownOnceAndEndsTheJob) {
  struct Case {
    int code;
    const char* text;
    int afterPages;
  } cases[] = {
      {SP_ERROR, "Print error - printer not ready or out of paper", 1},
      {SP_APPABORT, "Print error - printing aborted", 2},
      {SP_USERABORT, "Print error - printing aborted", 1},
      {SP_OUTOFDISK, "Print error - out of disk space", 2},
      {SP_OUTOFMEMORY, "Print error - out of memory", 1},
  };
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) lines.push_back("row " + std::to_string(i));
  HWND hChild = NewChild("child");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    boxes.clear();
    platform::print::ClearJobs();
    PRINTJOB job;
    // Three copies, each beginning on its own page, give at least three pages, so an error after
    // page 1 or 2 falls before the job's end.
    NewJob(job, "failing", 0, 3);
    ASSERT_TRUE(RunPrintJob(hwndFrame, &job));
    platform::print::InjectEndPageError(c.afterPages, c.code);
    EXPECT_FALSE(PrintLinesJob(hwndFrame, &job, ListLine, &lines));
    // A failed print does not end the job: the children stay disabled until EndPrintJob.
    EXPECT_FALSE(IsWindowEnabled(hChild));
    EXPECT_EQ(nDocResult, c.code & ~SP_NOTREPORTED);
    EndPrintJob(hwndFrame, &job);
    // Checked after EndPrintJob, so a second box from there would show as well.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text});
    EXPECT_TRUE(platform::print::Jobs().empty()) << "no document is handed on";
    EXPECT_EQ(job.pd.hDC, 0);
    EXPECT_TRUE(IsWindowEnabled(hChild));
  }
}

TEST_F(JobTest, ErrorCodesAreReportedOnlyOnce) {
  // A known spooler code with the SP_NOTREPORTED bit still set is shown and comes back with the
  // bit cleared: SP_ERROR, -1, with 0x4000 taken out is -16385. Passing that value again shows
  // nothing. -6 has the bit set too, as a small negative number, but is expected back unchanged
  // and without a box.
  struct Case {
    int code, result;
    bool shown;
  } cases[] = {
      {5, 5, false},
      {SP_ERROR, SP_ERROR & ~SP_NOTREPORTED, true},
      {SP_ERROR & ~SP_NOTREPORTED, SP_ERROR & ~SP_NOTREPORTED, false},
      {SP_OUTOFDISK, SP_OUTOFDISK & ~SP_NOTREPORTED, true},
      {-6, -6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    boxes.clear();
    EXPECT_EQ(PrintErrorMessage(hwndFrame, c.code), c.result);
    EXPECT_EQ(boxes.size(), c.shown ? 1u : 0u);
  }
}

TEST_F(JobTest, CancelInThePrintingBoxAbortsThisJobOnly) {
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) lines.push_back("row " + std::to_string(i));
  PRINTJOB job;
  NewJob(job, "cancelled");
  ASSERT_TRUE(RunPrintJob(hwndFrame, &job));
  ASSERT_NE(hwndPrinting, HWND(0));
  char sz[100];
  GetDlgItemText(hwndPrinting, 6041, sz, sizeof sz);
  EXPECT_STREQ(sz, "Printing");
  GetDlgItemText(hwndPrinting, 6042, sz, sizeof sz);
  EXPECT_STREQ(sz, "cancelled on the");
  GetDlgItemText(hwndPrinting, 6043, sz, sizeof sz);
  EXPECT_STREQ(sz, "'PDF Printer' on FILE:");
  // The person presses Cancel; the abort procedure sees it at the first page's end.
  PostMessage(hwndPrinting, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(PrintLinesJob(hwndFrame, &job, ListLine, &lines));
  EXPECT_TRUE(fPrintCancelled);
  EndPrintJob(hwndFrame, &job);
  EXPECT_TRUE(platform::print::Jobs().empty());
  EXPECT_EQ(hwndPrinting, HWND(0));
  // The next job prints all of its pages.
  boxes.clear();
  NewJob(job, "after");
  ASSERT_TRUE(RunPrintJob(hwndFrame, &job));
  EXPECT_FALSE(fPrintCancelled);
  EXPECT_TRUE(PrintLinesJob(hwndFrame, &job, ListLine, &lines));
  EndPrintJob(hwndFrame, &job);
  EXPECT_TRUE(boxes.empty());
  ASSERT_EQ(platform::print::Jobs().size(), 1u);
  auto pages = Pages(LastJob().path);
  ASSERT_FALSE(pages.empty());
  ASSERT_FALSE(pages.back().empty());
  EXPECT_EQ(pages.back().back(), "row 299");
}

TEST_F(JobTest, EveryChildIsDisabledAndTheSameOnesEnabledAgain) {
  HWND a = NewChild("a"), b = NewChild("b"), c = NewChild("c");
  EnableWindow(c, FALSE);  // disabled before the job: stays so
  hwndActiveChild = b;
  PRINTJOB job;
  NewJob(job, "children");
  ASSERT_TRUE(RunPrintJob(hwndFrame, &job));
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_FALSE(IsWindowEnabled(b));
  EXPECT_FALSE(IsWindowEnabled(c));
  // Another window becomes the active one while the job runs.
  SendMessage(hwndMDIClient, WM_MDIACTIVATE, WPARAM(a), 0);
  hwndActiveChild = a;
  // The job must go by what it disabled at its start and not by which child is active now: a and b
  // come back although the active one changed, and c stays disabled because it was so before.
  EndPrintJob(hwndFrame, &job);
  EXPECT_TRUE(IsWindowEnabled(a));
  EXPECT_TRUE(IsWindowEnabled(b));
  EXPECT_FALSE(IsWindowEnabled(c));
}

}  // namespace
