// The screen: its size from the settings, screen DCs clipped to their visible
// region, snapshots, and the input queue.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>

#include "platform/core/config.h"
#include "platform/core/screen.h"
#include "platform/testkit/screen_kit.h"

namespace screen = platform::screen;

namespace {

// Runs the headless screen at chosen sizes, draws through screen DCs and examines the resulting
// framebuffer. Each test starts from a freshly opened 640 x 480 screen, because settings from the
// environment take effect through a reload and the size through a reopen. Drawing tests clear the
// screen, fill through a DC with a known visible region, and count or probe pixels. The last tests
// compare a saved PNG with the framebuffer and follow the input descriptor as events are queued
// and taken.
constexpr COLORREF kRed = RGB(255, 0, 0);

class Screen : public ::testing::Test {
 protected:
  void SetUp() override { Resize(640, 480); }
  // The settings live in the process environment, so they are removed and reloaded to keep them
  // from reaching later tests.
  void TearDown() override {
    unsetenv("TIVOR_SCREEN_WIDTH");
    unsetenv("TIVOR_SCREEN_HEIGHT");
    platform::config::Reload();
  }
  // The order matters: the variables must be set before Reload reads them, and the old screen
  // closed before Open makes one of the new size.
  static void Resize(int w, int h) {
    setenv("TIVOR_SCREEN_WIDTH", std::to_string(w).c_str(), 1);
    setenv("TIVOR_SCREEN_HEIGHT", std::to_string(h).c_str(), 1);
    platform::config::Reload();
    screen::Close();
    ASSERT_TRUE(screen::Open());
  }
  // Uses its own DC over the whole screen, so the clip and origin of the DC under test do not
  // limit the clearing.
  static void Clear() {
    HDC dc = screen::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, screen::Width(), screen::Height()}});
    RECT all{0, 0, screen::Width(), screen::Height()};
    FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    screen::DeleteScreenDC(dc);
  }
  static int CountOnScreen(COLORREF c) {
    testkit::Image img = testkit::ScreenImage();
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.Rgb(x, y) == c) ++n;
    return n;
  }
};

TEST_F(Screen, SizeComesFromTheSettings) {
  EXPECT_TRUE(screen::IsHeadless());
  EXPECT_EQ(screen::Width(), 640);
  EXPECT_EQ(screen::Height(), 480);
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 640);
  EXPECT_EQ(GetDeviceCaps(ic, VERTRES), 480);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 96);
  // At 8 bits per pixel the driver reports the 20 static palette colours and not 256; at 4 bits it
  // reports 16.
  EXPECT_EQ(GetDeviceCaps(ic, NUMCOLORS), 20);
  EXPECT_NE(GetDeviceCaps(ic, RASTERCAPS) & RC_BITBLT, 0);
  DeleteDC(ic);
  Resize(1024, 768);
  EXPECT_EQ(screen::Width(), 1024);
  HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
  DeleteDC(dc);
  EXPECT_EQ(CreateDC("NOSUCH", nullptr, nullptr, nullptr), 0);
}

TEST_F(Screen, ColourCountAndResolutionAreSettings) {
  setenv("TIVOR_SCREEN_BITS", "4", 1);
  setenv("TIVOR_SCREEN_LOGPIXELS", "120", 1);
  // The screen stays open here: a reload followed by a new IC is enough for these two settings.
  platform::config::Reload();
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, NUMCOLORS), 16);
  EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), 4);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 120);
  // A colour between the sixteen comes back as the nearest of them.
  EXPECT_EQ(GetNearestColor(ic, RGB(250, 10, 5)), RGB(255, 0, 0));
  EXPECT_EQ(GetNearestColor(ic, RGB(190, 190, 195)), RGB(192, 192, 192));
  // Ten points at 120 pixels per inch.
  HFONT f = CreateFont(-MulDiv(10, GetDeviceCaps(ic, LOGPIXELSY), 72), 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(ic, f);
  TEXTMETRIC tm{};
  GetTextMetrics(ic, &tm);
  // A negative height asks for the em size, which is the cell height less the internal leading. 10
  // * 120 / 72 is 16.67, and MulDiv rounds it to 17.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 17);
  SelectObject(ic, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteDC(ic);
  setenv("TIVOR_SCREEN_BITS", "8", 1);
  platform::config::Reload();
  ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, NUMCOLORS), 20);
  // (192, 220, 192) is one of the 20 static colours but not of the basic 16, so this match needs
  // the 8-bit setting.
  EXPECT_EQ(GetNearestColor(ic, RGB(190, 218, 190)), RGB(192, 220, 192));
  DeleteDC(ic);
  unsetenv("TIVOR_SCREEN_BITS");
  unsetenv("TIVOR_SCREEN_LOGPIXELS");
  platform::config::Reload();
}

TEST_F(Screen, ScreenDcDrawsOnlyInsideItsVisibleRegionFromItsOrigin) {
  Clear();
  // A window at (100, 50) whose lower right part is covered.
  std::vector<RECT> visible{RECT{100, 50, 300, 100}, RECT{100, 100, 200, 150}};
  HDC dc = screen::CreateScreenDC(POINT{100, 50}, visible);
  ASSERT_NE(dc, 0);
  // The rectangle reaches past the window on every side, so what gets painted is decided by
  // clipping alone.
  RECT big{-50, -50, 1000, 1000};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(dc, &big, red);
  // The upper strip is 200 x 50 and the lower 100 x 50, together 15000 pixels. (250, 120) lies in
  // the covered corner and stays black.
  EXPECT_EQ(CountOnScreen(kRed), 200 * 50 + 100 * 50);
  EXPECT_EQ(testkit::ScreenPixel(100, 50), kRed);
  EXPECT_EQ(testkit::ScreenPixel(250, 120), RGB(0, 0, 0));
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  // The box is in client coordinates: the right edge 300 less the origin 100 gives 200, and the
  // bottom 150 less 50 gives 100.
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 200);
  EXPECT_EQ(box.bottom, 100);
  // A clip region of the program's own is in its client coordinates.
  IntersectClipRect(dc, 0, 0, 10, 10);
  Clear();
  FillRect(dc, &big, red);
  EXPECT_EQ(CountOnScreen(kRed), 100);
  // Client (9, 9), the last pixel of the 10 x 10 clip, is screen (109, 59).
  EXPECT_EQ(testkit::ScreenPixel(109, 59), kRed);
  // The program's clip region stays with the window when it moves and uncovers.
  screen::SetScreenDCRegion(dc, POINT{300, 200}, {RECT{300, 200, 500, 400}});
  Clear();
  FillRect(dc, &big, red);
  EXPECT_EQ(CountOnScreen(kRed), 100);
  EXPECT_EQ(testkit::ScreenPixel(309, 209), kRed);
  // Moving the window moves the drawing and the visible region with it.
  SelectClipRgn(dc, 0);
  screen::SetScreenDCRegion(dc, POINT{0, 0}, {RECT{0, 0, 20, 20}});
  Clear();
  RECT small{0, 0, 5, 5};
  FillRect(dc, &small, red);
  EXPECT_EQ(CountOnScreen(kRed), 25);
  EXPECT_EQ(testkit::ScreenPixel(0, 0), kRed);
  screen::Present(RECT{0, 0, 20, 20});
  screen::DeleteScreenDC(dc);
  // After DeleteScreenDC the handle must be refused like any other bad one.
  EXPECT_FALSE(FillRect(dc, &small, red));
  DeleteObject(red);
}

TEST_F(Screen, SnapshotReadsBackAsTheFramebuffer) {
  Clear();
  HDC dc = screen::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, 640, 480}});
  HBRUSH b = CreateSolidBrush(RGB(12, 34, 56));
  RECT r{10, 20, 200, 100};
  FillRect(dc, &r, b);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(250, 250, 0));
  TextOut(dc, 30, 40, "Snapshot", 8);
  std::string path = testkit::SaveScreenSnapshot("gdi_snapshot");
  ASSERT_FALSE(path.empty());
  testkit::Image back;
  ASSERT_TRUE(testkit::LoadPng(path, back));
  testkit::Image now = testkit::ScreenImage();
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.height, 480);
  EXPECT_EQ(testkit::Compare(now, back).count, 0);
  // (15, 25) is inside the filled rectangle but left of the text, which starts at x = 30.
  EXPECT_EQ(back.Rgb(15, 25), RGB(12, 34, 56));
  EXPECT_FALSE(screen::SavePng("/nonexistent-dir/x.png"));
  testkit::Image none;
  EXPECT_FALSE(testkit::LoadPng("/nonexistent-dir/x.png", none));
  screen::DeleteScreenDC(dc);
  DeleteObject(b);
}

TEST_F(Screen, InjectedInputMakesTheDescriptorReadableUntilTaken) {
  int fd = screen::InputFd();
  ASSERT_GE(fd, 0);
  screen::InputEvent ev;
  // Events left from earlier would keep the descriptor readable, so the queue is emptied before
  // the first poll.
  while (screen::PollInput(ev)) {
  }
  pollfd p{fd, POLLIN, 0};
  // With a timeout of 0, poll reports the present state without waiting: 0 for an empty queue, 1
  // while events remain.
  EXPECT_EQ(poll(&p, 1, 0), 0);
  screen::InputEvent a;
  a.kind = screen::InputKind::KeyDown;
  a.vk = 0x41;
  screen::InputEvent b;
  b.kind = screen::InputKind::Char;
  b.ch = 'a';
  screen::InjectInput(a);
  screen::InjectInput(b);
  EXPECT_EQ(poll(&p, 1, 0), 1);
  ASSERT_TRUE(screen::PollInput(ev));
  EXPECT_EQ(ev.kind, screen::InputKind::KeyDown);
  EXPECT_EQ(ev.vk, 0x41);
  // Taking one of two events must not clear the signal, or a program waiting on the descriptor
  // would miss the second.
  EXPECT_EQ(poll(&p, 1, 0), 1) << "an event is still waiting";
  ASSERT_TRUE(screen::PollInput(ev));
  EXPECT_EQ(ev.ch, unsigned('a'));
  EXPECT_FALSE(screen::PollInput(ev));
  EXPECT_EQ(poll(&p, 1, 0), 0);
}

}  // namespace
