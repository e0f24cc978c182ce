// The SDL2 display, run on SDL's off-screen video driver: the window shows the
// framebuffer, and SDL's events arrive as Windows keys and characters.
#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "platform/core/config.h"
#include "platform/core/screen.h"
#include "platform/display/cursor.h"

namespace screen = platform::screen;

namespace {

// Switches the platform to its SDL display, feeds it SDL events and checks the Windows-style input
// and the window pixels that result. SetUp selects SDL's off-screen driver before the screen is
// reopened and skips the test if the screen still comes up headless. The input tests push events
// into SDL's queue, and Take collects what the platform makes of them. TearDown closes the SDL
// screen before it changes the settings and opens the next one.
class SdlScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TIVOR_SCREEN", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::config::Reload();
    screen::Close();
    screen::Open();
    if (screen::IsHeadless()) GTEST_SKIP() << "SDL has no off-screen driver here";
  }
  void TearDown() override {
    screen::Close();
    setenv("TIVOR_SCREEN", "headless", 1);
    unsetenv("SDL_VIDEODRIVER");
    screen::Open();
  }
  // Waits for the input descriptor, then takes every event.
  static std::vector<screen::InputEvent> Take() {
    std::vector<screen::InputEvent> out;
    pollfd p{screen::InputFd(), POLLIN, 0};
    // The wait is limited to one second, so a missing event gives a short list and a failed check,
    // not a hang.
    poll(&p, 1, 1000);
    screen::InputEvent ev;
    while (screen::PollInput(ev)) out.push_back(ev);
    return out;
  }
};

TEST_F(SdlScreen, KeysCharactersAndButtonsArriveAsWindowsInput) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  e.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&e);
  // SDL_Event is a union, so it is cleared before it is reused for another kind of event.
  e = SDL_Event{};
  e.type = SDL_TEXTINPUT;
  std::strcpy(e.text.text, "\xC3\xA9\xE2\x82\xAC");  // é and the euro sign
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_DELETE;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 12;
  e.button.y = 34;
  SDL_PushEvent(&e);

  auto evs = Take();
  // Five SDL events become seven: the text holds two characters, and Return gives a key and a
  // character, 0x0D.
  ASSERT_EQ(evs.size(), 7u);
  EXPECT_EQ(evs[0].kind, screen::InputKind::KeyDown);
  EXPECT_EQ(evs[0].vk, UINT('A'));
  EXPECT_EQ(evs[0].scan, 0x1Eu);
  EXPECT_EQ(evs[1].kind, screen::InputKind::Char);
  EXPECT_EQ(evs[1].ch, 0xE9u);
  EXPECT_EQ(evs[2].ch, 0x80u);  // the euro sign in code page 1252
  EXPECT_EQ(evs[3].vk, 0x2Eu);
  // Delete has scan code 0x53, and 0x100 marks it as an extended key.
  EXPECT_EQ(evs[3].scan, 0x153u);  // extended
  EXPECT_EQ(evs[4].vk, 0x0Du);
  EXPECT_EQ(evs[5].kind, screen::InputKind::Char);
  EXPECT_EQ(evs[5].ch, 0x0Du);
  EXPECT_EQ(evs[6].kind, screen::InputKind::ButtonDown);
  EXPECT_EQ(evs[6].button, 2);
  EXPECT_EQ(evs[6].x, 12);
  EXPECT_EQ(evs[6].y, 34);
}

TEST_F(SdlScreen, KeypadFollowsNumLock) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_KP_8;
  SDL_PushEvent(&e);
  // The same key is pushed again with Num Lock on. The scan code belongs to the key, while the
  // virtual key changes from 0x26 to 0x68.
  e.key.keysym.mod = KMOD_NUM;
  SDL_PushEvent(&e);
  auto evs = Take();
  ASSERT_EQ(evs.size(), 2u);
  EXPECT_EQ(evs[0].vk, 0x26u);  // up
  EXPECT_EQ(evs[1].vk, 0x68u);  // keypad 8
  EXPECT_EQ(evs[0].scan, 0x48u);
}

TEST_F(SdlScreen, PresentShowsTheFramebufferInTheWindow) {
  HDC dc = screen::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, screen::Width(), screen::Height()}});
  RECT r{0, 0, 50, 50};
  HBRUSH b = CreateSolidBrush(RGB(0, 200, 100));
  FillRect(dc, &r, b);
  screen::Present(r);
  SDL_Window* w = SDL_GetWindowFromID(1);
  // If no window has the id 1, the one with the keyboard focus is used.
  if (!w) w = SDL_GetKeyboardFocus();
  ASSERT_NE(w, nullptr);
  SDL_Surface* s = SDL_GetWindowSurface(w);
  ASSERT_NE(s, nullptr);
  SDL_LockSurface(s);
  // The pitch is in bytes, so it is divided by 4 to step through 32-bit pixels; this reads (10,
  // 10), inside the filled square.
  uint32_t px = static_cast<uint32_t*>(s->pixels)[10 * (s->pitch / 4) + 10];
  SDL_UnlockSurface(s);
  uint8_t rr, gg, bb;
  // The surface has its own pixel format, so SDL splits the value into channels before the
  // comparison.
  SDL_GetRGB(px, s->format, &rr, &gg, &bb);
  EXPECT_EQ(rr, 0);
  EXPECT_EQ(gg, 200);
  EXPECT_EQ(bb, 100);
  // The off-screen driver has no pointer; setting one must still be safe.
  platform::screen::SetCursorShape(LoadCursor(0, IDC_WAIT));
  EXPECT_EQ(platform::display::CursorShape(), LoadCursor(0, IDC_WAIT));
  platform::screen::SetCursorShape(0);
  screen::DeleteScreenDC(dc);
  DeleteObject(b);
}

}  // namespace
