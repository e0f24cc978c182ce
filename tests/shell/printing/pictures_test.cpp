// One page of each layout, a message thread and a list, as pictures against golden pages.
#include <cstdlib>

#include "platform/testkit/screen_kit.h"
#include "printing_fixture.h"

namespace {

// The rows share one static buffer, so a row is valid only until the next call. The null pointer
// at 30 ends the list, which therefore has rows 00 to 29.
LPCSTR Row(int n, void*) {
  static char sz[80];
  if (n >= 30) return nullptr;
  snprintf(sz, sizeof sz, "Row %02d\tof the list\twith tabs", n);
  return sz;
}

// Each test runs a complete job and then compares its first page with a stored picture.
// EndPrintJob has to come before ExpectPage, which reads the job's PDF.
class PicturesTest : public PrintingTest {
 protected:
  // The first page as a picture at 40 dots per inch, against golden/<name>.png.
  void ExpectPage(const std::string& name) {
    std::string dir = std::string(TIVOR_TEST_BINARY_DIR) + "/snapshots";
    std::filesystem::create_directories(dir);
    std::string out = dir + "/printing_" + name;
    // With -singlefile the tool adds no page number to the name, so the picture is found at
    // exactly out + ".png".
    Run("pdftoppm -r 40 -png -singlefile -f 1 -l 1 '" + LastJob().path + "' '" + out + "'");
    testkit::Image got, golden;
    ASSERT_TRUE(testkit::LoadPng(out + ".png", got));
    std::string goldenPath = std::string(TIVOR_PRINTING_GOLDEN) + "/" + name + ".png";
    ASSERT_TRUE(testkit::LoadPng(goldenPath, golden)) << "no golden page " << goldenPath << "; see " << out << ".png";
    // The loop below indexes both pictures by the size of the new one, so different sizes must
    // stop the test here.
    ASSERT_EQ(got.width, golden.width);
    ASSERT_EQ(got.height, golden.height);
    // Anti-aliased edges may differ by a shade; count pixels that differ clearly.
    int off = 0;
    // A pixel counts once, as soon as one of its three colour bytes differs by more than 48; the
    // break skips the others.
    for (size_t i = 0; i < got.px.size(); ++i)
      for (int sh = 0; sh < 24; sh += 8)
        if (std::abs(int((got.px[i] >> sh) & 0xFF) - int((golden.px[i] >> sh) & 0xFF)) > 48) {
          ++off;
          break;
        }
    // Fewer than one pixel in 200 may differ: a page of 150,000 pixels passes with up to 749.
    EXPECT_LT(off, int(got.px.size() / 200)) << "compare " << out << ".png with " << goldenPath;
  }
};

TEST_F(PicturesTest, AThreadPageLooksAsLaidOut) {
  HCONF c = CREATECONFERENCE("books");
  HTOPIC t = CREATETOPIC(c, "novels");
  std::string text;
  for (int i = 0; i < 5; ++i)
    text += "This is a line of the message that is long enough to be wrapped at the right margin of the page. ";
  HMSG root = Store(t, 1, 0, text + "\r\n\r\nThe end.", "The first");
  Store(t, 2, 1, "A short reply.\r\nOn two lines.", "Re: The first");
  Store(t, 3, 2, text, "Re: The first");
  PRINTJOB job;
  NewJob(job, "thread", PD_SELECTION);
  ASSERT_TRUE(RunPrintJob(hwndFrame, &job));
  ASSERT_TRUE(PrintMessagesJob(hwndFrame, &job, t, root));
  EndPrintJob(hwndFrame, &job);
  ExpectPage("thread");
}

TEST_F(PicturesTest, AListPageLooksAsLaidOut) {
  PRINTJOB job;
  NewJob(job, "list");
  ASSERT_TRUE(RunPrintJob(hwndFrame, &job));
  ASSERT_TRUE(PrintLinesJob(hwndFrame, &job, Row, nullptr));
  EndPrintJob(hwndFrame, &job);
  ExpectPage("list");
}

}  // namespace
