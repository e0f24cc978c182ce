// The terminal's picture: ANSI colour art with the line-drawing characters of the
// OEM font, compared with the picture that was looked at and kept.
#include "window_fixture.h"

namespace termtest {
namespace {

BOOL ArtPlacement(RECT* rc, BOOL* maximized) {
  *rc = RECT{0, 0, 660, 230};
  *maximized = FALSE;
  return TRUE;
}

// Eight background bars, eight foregrounds on black, bold, underline and reverse,
// and a double-lined box with a shaded bar in it.
std::string ColourArt() {
  std::string s = "\x1b[2J\x1b[H";
  for (int bg = 0; bg < 8; bg++) s += "\x1b[" + std::to_string(40 + bg) + "m  " + std::to_string(bg) + "  ";
  s += "\x1b[0m\r\n";
  for (int fg = 0; fg < 8; fg++) s += "\x1b[" + std::to_string(30 + fg) + "mColour" + std::to_string(fg) + " ";
  s += "\x1b[0m\r\n\x1b[1mbold\x1b[0m \x1b[4munderlined\x1b[0m \x1b[7mreversed\x1b[0m \x1b[33;44m yellow on blue "
       "\x1b[0m\r\n";
  s += "\x1b[36m\xc9" + std::string(20, '\xcd') + "\xbb\r\n";
  s += "\xba\x1b[32m \xb0\xb1\xb2\xdb \x1b[31mVab\x1b[36m           \xba\r\n";
  s += "\xc8" + std::string(20, '\xcd') + "\xbc\x1b[0m\r\n";
  s += "\x1b[5;30H\x1b[35m\xda\xc4\xc4\xbf\x1b[6;30H\xc0\xc4\xc4\xd9\x1b[0m";
  return s;
}

class TerminalPicture : public TerminalTest {};

TEST_F(TerminalPicture, AnsiColourArtMatchesTheKeptPicture) {
  TERMINALSHELL sh{};
  sh.GetColours = TestColours;
  sh.GetPlacement = ArtPlacement;
  SetTerminalShell(&sh);
  Open();
  std::string art = ColourArt();
  TERMINAL_WRITESTRING(hwndTerminal, art.data(), int(art.size()), TRUE);
  UpdateWindow(hwndTerminal);
  HideCaret(hwndTerminal);  // the caret blinks: the picture is of the text alone
  testkit::Pump();
  RECT rc;
  GetClientRect(hwndTerminal, &rc);
  POINT org{0, 0};
  ClientToScreen(hwndTerminal, &org);
  testkit::Image screen = testkit::ScreenImage();
  testkit::Image pic;
  pic.width = 82 * TerminalCharWidth() < rc.right ? 82 * TerminalCharWidth() : rc.right;
  pic.height = 8 * TerminalCharHeight() < rc.bottom ? 8 * TerminalCharHeight() : rc.bottom;
  for (int y = 0; y < pic.height; y++)
    for (int x = 0; x < pic.width; x++) pic.px.push_back(screen.At(org.x + x, org.y + y));
  std::string out = std::string(TIVOR_TEST_BINARY_DIR) + "/snapshots/terminal_ansi_art.png";
  std::filesystem::create_directories(std::string(TIVOR_TEST_BINARY_DIR) + "/snapshots");
  ASSERT_TRUE(testkit::SavePng(out, pic));
  testkit::Image golden;
  std::string kept = std::string(TIVOR_TEST_SOURCE_DIR) + "/tests/session/terminal/golden/ansi_art.png";
  ASSERT_TRUE(testkit::LoadPng(kept, golden)) << "no kept picture; this run's is " << out;
  testkit::ImageDiff d = testkit::Compare(pic, golden);
  EXPECT_EQ(d.count, 0) << "first difference at " << d.first.x << "," << d.first.y << "; this run's picture is " << out;
  // The first bar's background is black, the second red, as the attributes say.
  EXPECT_EQ(pic.Rgb(1, 1), RGB(0, 0, 0));
  EXPECT_EQ(pic.Rgb(5 * TerminalCharWidth() + 1, 1), RGB(255, 0, 0));
}

}  // namespace
}  // namespace termtest

namespace termtest {
namespace {

testkit::Image ClientImage(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  POINT org{0, 0};
  ClientToScreen(hwnd, &org);
  testkit::Image screen = testkit::ScreenImage();
  testkit::Image pic;
  pic.width = rc.right;
  pic.height = rc.bottom;
  for (int y = 0; y < pic.height; y++)
    for (int x = 0; x < pic.width; x++) pic.px.push_back(screen.At(org.x + x, org.y + y));
  return pic;
}

// What the window shows after blocks that scroll its image (and a full buffer that
// drops lines under it) is what a full repaint of the same buffer shows.
TEST_F(TerminalPicture, ScrolledImageEqualsAFullRepaint) {
  TERMINALSHELL sh{};
  sh.GetColours = TestColours;
  sh.GetPlacement = ArtPlacement;
  SetTerminalShell(&sh);
  nTermBufferSize = 30;
  Open();
  for (int i = 0; i < 70; i++) {
    std::string line = "\x1b[" + std::to_string(31 + i % 7) + "mline " + std::to_string(i) + "\x1b[0m " +
                       std::string(size_t(i % 50), char('a' + i % 26)) + "\r\n";
    TERMINAL_WRITESTRING(hwndTerminal, line.data(), int(line.size()), TRUE);
    if (i % 3 == 0) {
      UpdateWindow(hwndTerminal);
      testkit::Pump();
    }
  }
  TERMINAL_WRITESTRING(hwndTerminal,
                       "\x1b[5;20r\x1b[20;1H\x1b"
                       "D\x1b"
                       "Dtail",
                       20, TRUE);
  UpdateWindow(hwndTerminal);
  HideCaret(hwndTerminal);
  testkit::Pump();
  testkit::Image step = ClientImage(hwndTerminal);
  InvalidateRect(hwndTerminal, nullptr, TRUE);
  UpdateWindow(hwndTerminal);
  testkit::Pump();
  testkit::Image full = ClientImage(hwndTerminal);
  testkit::ImageDiff d = testkit::Compare(step, full);
  EXPECT_EQ(d.count, 0) << "first difference at " << d.first.x << "," << d.first.y;
  nTermBufferSize = 100;
}

}  // namespace
}  // namespace termtest
