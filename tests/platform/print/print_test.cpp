// The printer: its DC and page, documents written as PDF files (read back with
// poppler), the print command, and the spooler's errors.
#include <cstring>

#include "print_fixture.h"
#include "platform/testkit/screen_kit.h"

namespace {

using printtest::PrintTest;
namespace print = platform::print;

// Creates a printer DC for each paper and orientation and checks every reported size against a 300
// dot per inch sheet with a quarter inch margin on each side. It ends by showing that an
// information context can be created but cannot start a document.
TEST_F(PrintTest, ThePrinterOfWinIniIsA300DotPage) {
  EXPECT_EQ(CreateDC("PDF", "No Such Printer", "LPT1:", nullptr), 0);
  struct Case {
    const char* name;
    short orientation, paper;
    int horz, vert, physW, physH;
  };
  // Sheet sizes are inches times 300, and the printable area is the sheet less 75 dots on each of
  // two sides. Letter is 8.5 x 11 inches, so 2550 x 3300, and 2550 - 150 = 2400 by 3300 - 150 =
  // 3150. Landscape swaps both pairs.
  const Case kCases[] = {
      {"letter", DMORIENT_PORTRAIT, DMPAPER_LETTER, 2400, 3150, 2550, 3300},
      {"letter landscape", DMORIENT_LANDSCAPE, DMPAPER_LETTER, 3150, 2400, 3300, 2550},
      {"A4", DMORIENT_PORTRAIT, DMPAPER_A4, 2330, 3358, 2480, 3508},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DEVMODE dm;
    // The structure starts uninitialised, so the defaults must be filled in before the two fields
    // under test are overwritten.
    print::DefaultDevMode("PDF Printer", dm);
    dm.dmOrientation = c.orientation;
    dm.dmPaperSize = c.paper;
    HDC dc = Printer(&dm);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horz);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vert);
    POINT size{}, offset{};
    // HORZRES and VERTRES cover only the printable area. These two escapes give the whole sheet
    // and where that area begins on it, both in device dots.
    EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
    EXPECT_EQ(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
    EXPECT_EQ(size.x, c.physW);
    EXPECT_EQ(size.y, c.physH);
    EXPECT_EQ(offset.x, 75);
    EXPECT_EQ(offset.y, 75);
    // QUERYESCSUPPORT reads the number of another escape through its input pointer. It is a 16-bit
    // value, which is why the variable is a short and the byte count is 2.
    short code = GETPHYSPAGESIZE;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&code), nullptr), 1);
    code = 4242;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&code), nullptr), 0);
    DeleteDC(dc);
  }
  HDC ic = CreateIC("PDF", "PDF Printer", "FILE:", nullptr);
  ASSERT_NE(ic, 0);
  DOCINFO di{sizeof(DOCINFO), "x", nullptr};
  EXPECT_EQ(StartDoc(ic, &di), SP_ERROR) << "an information context prints nothing";
  DeleteDC(ic);
}

// Two pages: lines of text in a 12 point font, a frame, a rule, a filled box and a bitmap.
void PrintSample(HDC dc, const char* name, int pages) {
  // A failed ASSERT in this helper returns only from the helper and the calling test runs on, so
  // callers check the number of finished jobs themselves.
  DOCINFO di{sizeof(DOCINFO), name, nullptr};
  ASSERT_GT(StartDoc(dc, &di), 0);
  // A negative height asks for the character height without internal leading. For 12 points at 300
  // dots per inch that is 12 * 300 / 72 = 50 dots.
  HFONT font = CreateFont(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0,
                          0, 0, FF_ROMAN, "Times New Roman");
  HFONT bold = CreateFont(-MulDiv(18, 300, 72), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
  HPEN pen = CreatePen(PS_SOLID, 6, RGB(0, 0, 0));
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  // A 4 x 4 checkerboard bitmap, red and blue.
  uint8_t bits[4 * 4 * 4];
  // Column plus row decides the colour: i = 5 is column 1, row 1, sum 2, so red. The bytes run
  // blue, green, red, unused, so red is 0, 0, 255, 0. With a positive biHeight the first row in
  // memory is the bottom row of the picture.
  for (int i = 0; i < 16; ++i) {
    bool red = ((i % 4) + (i / 4)) % 2 == 0;
    bits[i * 4 + 0] = red ? 0 : 255;
    bits[i * 4 + 1] = 0;
    bits[i * 4 + 2] = red ? 255 : 0;
    bits[i * 4 + 3] = 0;
  }
  // Zeroing the structure also sets biCompression to BI_RGB, which the plain 32-bit pixels above
  // need.
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 4;
  bmi.bmiHeader.biHeight = 4;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  for (int page = 1; page <= pages; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    // The previous font is kept so that it can be put back at the end of the page; the pen and the
    // brush are treated the same way.
    HGDIOBJ oldFont = SelectObject(dc, bold);
    char title[64];
    std::snprintf(title, sizeof title, "Conference digest, page %d", page);
    TextOut(dc, 0, 0, title, int(std::strlen(title)));
    // The body font has to be selected before GetTextMetrics, which measures the font currently in
    // the DC. The line spacing below comes from these metrics.
    SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < 5; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "Message %d of the topic, line %d", i + 1, page);
      TextOut(dc, 0, 150 + i * (tm.tmHeight + tm.tmExternalLeading), line, int(std::strlen(line)));
    }
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveTo(dc, 0, 120);
    LineTo(dc, 2400, 120);
    // Rectangle fills its inside with the current brush, so the null brush leaves just the outline
    // drawn by the 6 dot pen. FillRect takes its own brush and is not affected.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 600, 1200, 1200);
    RECT box{1300, 600, 2400, 1200};
    FillRect(dc, &box, grey);
    // The 4 x 4 bitmap is stretched to 400 x 400 dots, so each of its pixels becomes a square of
    // 100 dots, a third of an inch.
    StretchDIBits(dc, 100, 1300, 400, 400, 0, 0, 4, 4, bits, &bmi, DIB_RGB_COLORS, SRCCOPY);
    // The original objects go back into the DC because a GDI object must not be deleted while it
    // is selected, and the four made here are deleted after EndDoc.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  DeleteObject(font);
  DeleteObject(bold);
  DeleteObject(pen);
  DeleteObject(grey);
}

// Prints two pages, then reads the PDF back with poppler's tools to check the page count, the
// paper size and the order of the text.
TEST_F(PrintTest, ADocumentBecomesAPdfWithItsTextInOrder) {
  HDC dc = Printer();
  ASSERT_NE(dc, 0);
  PrintSample(dc, "Digest: May/June", 2);
  DeleteDC(dc);
  ASSERT_EQ(print::Jobs().size(), 1u);
  const print::Printed& job = print::Jobs()[0];
  EXPECT_EQ(job.pages, 2);
  // The colon and the slash are dropped and the space becomes an underscore, so "Digest: May/June"
  // gives Digest_MayJune, followed by -1 and the extension.
  EXPECT_EQ(job.path, dir_ + "/out/Digest_MayJune-1.pdf") << "the name is made safe";
  std::string info = Run("pdfinfo '" + job.path + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // PDF sizes are in points, 72 to the inch: 8.5 * 72 = 612 and 11 * 72 = 792. A printer DC made
  // without a DEVMODE is therefore expected to use letter paper.
  EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
  std::string text = Run("pdftotext -layout '" + job.path + "' -");
  // Each search starts where the previous match was found, so text that is present but out of
  // order fails. The position carries over from page 1 to page 2.
  size_t at = 0;
  for (int page = 1; page <= 2; ++page) {
    std::string want = "Conference digest, page " + std::to_string(page);
    at = text.find(want, at);
    ASSERT_NE(at, std::string::npos) << want << "\n" << text;
    for (int i = 1; i <= 5; ++i) {
      std::string line = "Message " + std::to_string(i) + " of the topic, line " + std::to_string(page);
      at = text.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << text;
    }
  }
}

// Renders the printed page to a picture and compares it with a stored one, allowing a small share
// of the pixels to differ.
TEST_F(PrintTest, ThePageLooksAsDrawn) {
  HDC dc = Printer();
  ASSERT_NE(dc, 0);
  PrintSample(dc, "picture", 1);
  DeleteDC(dc);
  ASSERT_EQ(print::Jobs().size(), 1u);
  std::string out = std::string(TIVOR_TEST_BINARY_DIR) + "/snapshots/print_page";
  std::filesystem::create_directories(std::string(TIVOR_TEST_BINARY_DIR) + "/snapshots");
  // With -singlefile pdftoppm adds only .png to the output name and no page number, which is the
  // name loaded below. At 40 dots per inch a letter page is 340 x 440 pixels.
  Run("pdftoppm -r 40 -png -singlefile '" + print::Jobs()[0].path + "' '" + out + "'");
  testkit::Image got, golden;
  ASSERT_TRUE(testkit::LoadPng(out + ".png", got));
  ASSERT_TRUE(testkit::LoadPng(std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/platform/print/golden/page.png", golden));
  ASSERT_EQ(got.width, golden.width);
  ASSERT_EQ(got.height, golden.height);
  // Anti-aliased edges may differ by a shade; count pixels that differ clearly.
  int off = 0;
  for (size_t i = 0; i < got.px.size(); ++i) {
    uint32_t a = got.px[i], b = golden.px[i];
    // Shifts 0, 8 and 16 cover the three colour channels and the top byte is ignored. The break
    // counts a pixel once even if several channels differ.
    for (int sh = 0; sh < 24; sh += 8)
      if (std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)) > 48) {
        ++off;
        break;
      }
  }
  // The limit is half a percent of the pixels. A 340 x 440 picture has 149600, so fewer than 748
  // may differ.
  EXPECT_LT(off, int(got.px.size() / 200)) << "compare " << out << ".png with the golden page";
}

// Prints rows with tabs and measures the distances between words in the PDF, which makes the test
// independent of the page margin.
TEST_F(PrintTest, TabbedTextOutLaysItsColumnsOnThePage) {
  HDC dc = Printer();
  ASSERT_NE(dc, 0);
  DOCINFO di{sizeof(DOCINFO), "columns", nullptr};
  ASSERT_GT(StartDoc(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  HFONT font = CreateFont(-MulDiv(12, 300, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  int stops[] = {600, 1200};  // 2 and 4 inches in
  const char* row = "Name\tSize\tDate";
  // The stops are in device dots from the origin given last, here 0. The low word of the result is
  // the width, and as "Date" begins at 1200 the width cannot be less.
  LONG r = TabbedTextOut(dc, 0, 300, row, int(std::strlen(row)), 2, stops, 0);
  EXPECT_GE(LOWORD(r), 1200) << "the width reaches the last stop";
  // One stop repeats every 600.
  int every[] = {600};
  const char* wide = "One\tTwo";
  TabbedTextOut(dc, 0, 500, wide, int(std::strlen(wide)), 1, every, 0);
  SelectObject(dc, old);
  DeleteObject(font);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  ASSERT_EQ(print::Jobs().size(), 1u);
  // Each word's left edge in points, as poppler finds it.
  std::string boxes = Run("pdftotext -bbox '" + print::Jobs()[0].path + "' -");
  // In the -bbox output a word's coordinates are attributes that stand before its text. The lambda
  // finds the word, searches back for the nearest xMin and skips the 6 characters of xMin=" to
  // reach the number. A word that is not found gives -1.
  auto left = [&](const std::string& word) {
    size_t at = boxes.find(">" + word + "</word>");
    if (at == std::string::npos) return -1.0;
    size_t x = boxes.rfind("xMin=\"", at);
    return x == std::string::npos ? -1.0 : std::atof(boxes.c_str() + x + 6);
  };
  double name = left("Name"), size = left("Size"), date = left("Date"), one = left("One"), two = left("Two");
  ASSERT_GE(name, 0) << boxes;
  ASSERT_GE(size, 0) << boxes;
  ASSERT_GE(date, 0) << boxes;
  ASSERT_GE(two, 0) << boxes;
  // 600 dots at 300 per inch are 2 inches, or 144 points, and 1200 dots are 288. The tolerance of
  // 2 points absorbs rounding and the space beside each glyph.
  EXPECT_NEAR(size - name, 144, 2) << "two inches apart";
  EXPECT_NEAR(date - name, 288, 2);
  EXPECT_NEAR(two - one, 144, 2);
}

// DrawText lays its words on the page as on the screen: centred, wrapped, right-aligned.
TEST_F(PrintTest, DrawTextWrapsAndAlignsOnThePage) {
  HDC dc = Printer();
  ASSERT_NE(dc, 0);
  DOCINFO di{sizeof(DOCINFO), "drawtext", nullptr};
  ASSERT_GT(StartDoc(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  HFONT font = CreateFont(-MulDiv(12, 300, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  RECT centre{0, 300, 2400, 400};
  int h = DrawText(dc, "Centred", -1, &centre, DT_CENTER | DT_SINGLELINE);
  EXPECT_GT(h, 0);
  RECT right{0, 500, 2400, 600};
  DrawText(dc, "Right", -1, &right, DT_RIGHT | DT_SINGLELINE);
  RECT wrap{0, 700, 600, 1400};  // two inches wide
  const char* para = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
  // DrawText returns the height of the text, so the single line measured before serves as the unit
  // for judging how many lines the paragraph took.
  int hw = DrawText(dc, para, -1, &wrap, DT_WORDBREAK);
  EXPECT_GT(hw, h * 2) << "the paragraph takes several lines";
  SelectObject(dc, old);
  DeleteObject(font);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  ASSERT_EQ(print::Jobs().size(), 1u);
  std::string boxes = Run("pdftotext -bbox '" + print::Jobs()[0].path + "' -");
  // Works backwards from the word to the named attribute; the added 2 skips the equals sign and
  // the opening quote. A missing word or attribute gives -1.
  auto attr = [&](const std::string& word, const char* name) {
    size_t at = boxes.find(">" + word + "</word>");
    if (at == std::string::npos) return -1.0;
    size_t x = boxes.rfind(std::string(name) + "=\"", at);
    return x == std::string::npos ? -1.0 : std::atof(boxes.c_str() + x + strlen(name) + 2);
  };
  // The page's printable area starts where the left-aligned paragraph does.
  double x0 = attr("alpha", "xMin");
  ASSERT_GE(x0, 0) << boxes;
  double cl = attr("Centred", "xMin"), cr = attr("Centred", "xMax");
  ASSERT_GE(cl, 0) << boxes;
  // The rectangle is 2400 dots wide, so its middle is at 1200 dots, or 1200 / 300 * 72 = 288
  // points from the left edge. The right edge is at 576 points.
  EXPECT_NEAR((cl + cr) / 2 - x0, 288, 3) << "centred on the 8-inch line";
  double rr = attr("Right", "xMax");
  ASSERT_GE(rr, 0) << boxes;
  EXPECT_NEAR(rr - x0, 576, 3) << "ends at 8 inches";
  double alpha = attr("alpha", "yMin"), kappa = attr("kappa", "yMin");
  ASSERT_GE(kappa, 0) << boxes;
  EXPECT_GT(kappa, alpha + 20) << "the words wrap onto later lines";
  EXPECT_LE(attr("kappa", "xMax") - x0, 144 + 2) << "within the two-inch box";
}

// Allows the first call and refuses later ones. The counter is static and is not reset, so another
// case that installed this procedure in the same run would be refused at once.
BOOL CALLBACK RefuseSecondPage(HDC, int) {
  static int calls = 0;
  return ++calls < 2;
}

TEST_F(PrintTest, SpoolerErrorsEndTheDocumentAndLeaveNoFile) {
  struct Case {
    const char* name;
    int failAt;
    int error;
    bool abortProc;
  };
  // A failAt of 0 injects nothing, which leaves the abort procedure as the sole cause of failure
  // in the last case.
  const Case kCases[] = {
      {"out of disk on page 2", 2, SP_OUTOFDISK, false},
      {"the person cancels on page 1", 1, SP_USERABORT, false},
      {"the abort procedure stops page 2", 0, SP_APPABORT, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HDC dc = Printer();
    ASSERT_NE(dc, 0);
    if (c.abortProc) SetAbortProc(dc, RefuseSecondPage);
    if (c.failAt) print::InjectEndPageError(c.failAt, c.error);
    DOCINFO di{sizeof(DOCINFO), "failing", nullptr};
    ASSERT_GT(StartDoc(dc, &di), 0);
    int result = 0;
    // Stops at the first negative result. If the expected error does not come, three pages pass
    // and the comparison after the loop fails.
    for (int page = 1; page <= 3 && result >= 0; ++page) {
      StartPage(dc);
      TextOut(dc, 0, 0, "x", 1);
      result = EndPage(dc);
    }
    EXPECT_EQ(result, c.error);
    EXPECT_EQ(EndDoc(dc), SP_ERROR) << "the document is gone";
    DeleteDC(dc);
    EXPECT_TRUE(print::Jobs().empty());
    // The folder may not have been created at all. The existence test must come first, because
    // is_empty throws for a missing path.
    EXPECT_TRUE(!std::filesystem::exists(dir_ + "/out") || std::filesystem::is_empty(dir_ + "/out"));
  }
  HDC dc = Printer();
  // The injected error is used up by one StartDoc, so the second call on the same DC succeeds and
  // gives AbortDoc an open document to end.
  print::InjectStartDocError(SP_OUTOFDISK);
  DOCINFO di{sizeof(DOCINFO), "x", nullptr};
  EXPECT_EQ(StartDoc(dc, &di), SP_OUTOFDISK);
  ASSERT_GT(StartDoc(dc, &di), 0);
  StartPage(dc);
  EXPECT_EQ(AbortDoc(dc), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/out"));
  DeleteDC(dc);
}

TEST_F(PrintTest, TheFinishedFileGoesToThePrintCommandWithoutAShell) {
  std::string script = dir_ + "/lp";
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" << dir_ << "/args'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // The quoted words must arrive as one argument and ;rm as plain text. The new setting takes
  // effect through the Reload that follows.
  setenv("TIVOR_PRINTER_COMMAND", (script + " -d \"office laser\" ;rm").c_str(), 1);
  platform::config::Reload();
  HDC dc = Printer();
  DOCINFO di{sizeof(DOCINFO), "$(touch pwned)", nullptr};
  ASSERT_GT(StartDoc(dc, &di), 0);
  StartPage(dc);
  TextOut(dc, 0, 0, "hello", 5);
  EndPage(dc);
  EXPECT_EQ(EndDoc(dc), 1);
  DeleteDC(dc);
  ASSERT_EQ(print::Jobs().size(), 1u);
  EXPECT_TRUE(print::Jobs()[0].handed);
  std::ifstream in(dir_ + "/args");
  std::stringstream ss;
  ss << in.rdbuf();
  // The path of the PDF is added as the last argument, after those from the setting.
  EXPECT_EQ(ss.str(), "[-d]\n[office laser]\n[;rm]\n[" + print::Jobs()[0].path + "]\n");
  // Had a shell expanded the document name, touch would have created this file in the working
  // folder.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(PrintTest, PrintingToAFileNamedByTheProgram) {
  HDC dc = Printer();
  // The third member is an output file given as a drive path. The PDF is then expected at that
  // place on drive C.
  DOCINFO di{sizeof(DOCINFO), "to file", "C:\\REPORT.PDF"};
  ASSERT_GT(StartDoc(dc, &di), 0);
  StartPage(dc);
  TextOut(dc, 0, 0, "filed", 5);
  EndPage(dc);
  ASSERT_EQ(EndDoc(dc), 1);
  DeleteDC(dc);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/c/REPORT.PDF"));
  EXPECT_NE(Run("pdftotext '" + dir_ + "/c/REPORT.PDF' -").find("filed"), std::string::npos);
}

}  // namespace
