// The SDL2 display: a window the size of the framebuffer, and the person's keyboard
// and mouse as Windows would see them.
//
// Input: SDL has no descriptor of its own, so a 10 ms timer descriptor tells the
// poll loop when to pump SDL's queue; a waiting program wakes 100 times a second
// and does nothing else. Keys come as KeyDown/KeyUp with Windows virtual keys and
// set-1 scan codes (0x100 marks an extended key); characters come as Char events
// in code page 1252, including the control characters Windows makes for Enter,
// Backspace, Tab, Escape and Ctrl+letter.
#include "display/device.h"

#ifdef TIVOR_HAVE_SDL2
#include <SDL.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform::display {
namespace {

// The video libraries SDL loads keep allocations they never free; they are not
// ours to report.
struct LibraryAllocations {
#if defined(__SANITIZE_ADDRESS__)
  // Leak tracking is off for the lifetime of the object, so one declared at the top of a method
  // covers the SDL calls below it, early returns included.
  LibraryAllocations() { __lsan_disable(); }
  ~LibraryAllocations() { __lsan_enable(); }
#else
  // The empty constructor makes the type non-trivial, so an object that is declared and not used
  // draws no unused-variable warning.
  LibraryAllocations() {}  // a scope marker only
#endif
};

// Ties a physical key position to the virtual key and scan code reported for it. SDL scan codes
// name positions, so the person's keyboard layout doesn't change the result.
struct KeyMap {
  SDL_Scancode sc;
  UINT vk;
  UINT scan;
};

// Kept as a bit above the 8-bit scan code, so both travel in one value: the right Ctrl key is
// 0x100 | 0x1D = 0x11D, the left one plain 0x1D.
constexpr UINT kExt = 0x100;

// Searched from the front by MapKey, with one row for each SDL key. Keys that share a virtual key
// differ in the scan code: both Shift keys are 0x10, with 0x2A on the left and 0x36 on the right.
// The keypad rows hold the digits as typed with Num Lock on; MapKey swaps them when it is off.
// Pause and Num Lock share scan code 0x45 and differ in the virtual key.
const KeyMap kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x1B, 0x01},
    {SDL_SCANCODE_1, '1', 0x02},
    {SDL_SCANCODE_2, '2', 0x03},
    {SDL_SCANCODE_3, '3', 0x04},
    {SDL_SCANCODE_4, '4', 0x05},
    {SDL_SCANCODE_5, '5', 0x06},
    {SDL_SCANCODE_6, '6', 0x07},
    {SDL_SCANCODE_7, '7', 0x08},
    {SDL_SCANCODE_8, '8', 0x09},
    {SDL_SCANCODE_9, '9', 0x0A},
    {SDL_SCANCODE_0, '0', 0x0B},
    {SDL_SCANCODE_MINUS, 0xBD, 0x0C},
    {SDL_SCANCODE_EQUALS, 0xBB, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x08, 0x0E},
    {SDL_SCANCODE_TAB, 0x09, 0x0F},
    {SDL_SCANCODE_Q, 'Q', 0x10},
    {SDL_SCANCODE_W, 'W', 0x11},
    {SDL_SCANCODE_E, 'E', 0x12},
    {SDL_SCANCODE_R, 'R', 0x13},
    {SDL_SCANCODE_T, 'T', 0x14},
    {SDL_SCANCODE_Y, 'Y', 0x15},
    {SDL_SCANCODE_U, 'U', 0x16},
    {SDL_SCANCODE_I, 'I', 0x17},
    {SDL_SCANCODE_O, 'O', 0x18},
    {SDL_SCANCODE_P, 'P', 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B},
    {SDL_SCANCODE_RETURN, 0x0D, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x11, 0x1D},
    {SDL_SCANCODE_A, 'A', 0x1E},
    {SDL_SCANCODE_S, 'S', 0x1F},
    {SDL_SCANCODE_D, 'D', 0x20},
    {SDL_SCANCODE_F, 'F', 0x21},
    {SDL_SCANCODE_G, 'G', 0x22},
    {SDL_SCANCODE_H, 'H', 0x23},
    {SDL_SCANCODE_J, 'J', 0x24},
    {SDL_SCANCODE_K, 'K', 0x25},
    {SDL_SCANCODE_L, 'L', 0x26},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28},
    {SDL_SCANCODE_GRAVE, 0xC0, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x10, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B},
    {SDL_SCANCODE_Z, 'Z', 0x2C},
    {SDL_SCANCODE_X, 'X', 0x2D},
    {SDL_SCANCODE_C, 'C', 0x2E},
    {SDL_SCANCODE_V, 'V', 0x2F},
    {SDL_SCANCODE_B, 'B', 0x30},
    {SDL_SCANCODE_N, 'N', 0x31},
    {SDL_SCANCODE_M, 'M', 0x32},
    {SDL_SCANCODE_COMMA, 0xBC, 0x33},
    {SDL_SCANCODE_PERIOD, 0xBE, 0x34},
    {SDL_SCANCODE_SLASH, 0xBF, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x10, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x37},
    {SDL_SCANCODE_LALT, 0x12, 0x38},
    {SDL_SCANCODE_SPACE, 0x20, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x14, 0x3A},
    {SDL_SCANCODE_F1, 0x70, 0x3B},
    {SDL_SCANCODE_F2, 0x71, 0x3C},
    {SDL_SCANCODE_F3, 0x72, 0x3D},
    {SDL_SCANCODE_F4, 0x73, 0x3E},
    {SDL_SCANCODE_F5, 0x74, 0x3F},
    {SDL_SCANCODE_F6, 0x75, 0x40},
    {SDL_SCANCODE_F7, 0x76, 0x41},
    {SDL_SCANCODE_F8, 0x77, 0x42},
    {SDL_SCANCODE_F9, 0x78, 0x43},
    {SDL_SCANCODE_F10, 0x79, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, 0x46},
    {SDL_SCANCODE_KP_7, 0x67, 0x47},
    {SDL_SCANCODE_KP_8, 0x68, 0x48},
    {SDL_SCANCODE_KP_9, 0x69, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x6D, 0x4A},
    {SDL_SCANCODE_KP_4, 0x64, 0x4B},
    {SDL_SCANCODE_KP_5, 0x65, 0x4C},
    {SDL_SCANCODE_KP_6, 0x66, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x6B, 0x4E},
    {SDL_SCANCODE_KP_1, 0x61, 0x4F},
    {SDL_SCANCODE_KP_2, 0x62, 0x50},
    {SDL_SCANCODE_KP_3, 0x63, 0x51},
    {SDL_SCANCODE_KP_0, 0x60, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x53},
    {SDL_SCANCODE_F11, 0x7A, 0x57},
    {SDL_SCANCODE_F12, 0x7B, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x0D, kExt | 0x1C},
    {SDL_SCANCODE_RCTRL, 0x11, kExt | 0x1D},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, kExt | 0x35},
    {SDL_SCANCODE_RALT, 0x12, kExt | 0x38},
    {SDL_SCANCODE_HOME, 0x24, kExt | 0x47},
    {SDL_SCANCODE_UP, 0x26, kExt | 0x48},
    {SDL_SCANCODE_PAGEUP, 0x21, kExt | 0x49},
    {SDL_SCANCODE_LEFT, 0x25, kExt | 0x4B},
    {SDL_SCANCODE_RIGHT, 0x27, kExt | 0x4D},
    {SDL_SCANCODE_END, 0x23, kExt | 0x4F},
    {SDL_SCANCODE_DOWN, 0x28, kExt | 0x50},
    {SDL_SCANCODE_PAGEDOWN, 0x22, kExt | 0x51},
    {SDL_SCANCODE_INSERT, 0x2D, kExt | 0x52},
    {SDL_SCANCODE_DELETE, 0x2E, kExt | 0x53},
    {SDL_SCANCODE_PAUSE, 0x13, 0x45},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, kExt | 0x37},
};

// The keypad without Num Lock: the keys of the editing block, unextended.
UINT KeypadNavigation(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_KP_0:
      return 0x2D;
    case SDL_SCANCODE_KP_1:
      return 0x23;
    case SDL_SCANCODE_KP_2:
      return 0x28;
    case SDL_SCANCODE_KP_3:
      return 0x22;
    case SDL_SCANCODE_KP_4:
      return 0x25;
    case SDL_SCANCODE_KP_5:
      return 0x0C;
    case SDL_SCANCODE_KP_6:
      return 0x27;
    case SDL_SCANCODE_KP_7:
      return 0x24;
    case SDL_SCANCODE_KP_8:
      return 0x26;
    case SDL_SCANCODE_KP_9:
      return 0x21;
    case SDL_SCANCODE_KP_PERIOD:
      return 0x2E;
    // Zero means there is no navigation meaning, and MapKey then keeps the key from the table.
    default:
      return 0;
  }
}

// Looks up a key and returns false, leaving vk and scan untouched, for one that isn't in the
// table. With Num Lock off a keypad key changes its virtual key but keeps its scan code: keypad 7
// gives 0x24 with 0x47, while the separate Home key gives 0x24 with 0x147, so a program can still
// tell them apart.
bool MapKey(SDL_Scancode sc, SDL_Keymod mod, UINT& vk, UINT& scan) {
  for (auto& k : kKeys)
    if (k.sc == sc) {
      vk = k.vk;
      scan = k.scan;
      if (!(mod & KMOD_NUM))
        if (UINT nav = KeypadNavigation(sc)) vk = nav;
      return true;
    }
  return false;
}

// Decodes UTF-8 text input into code page 1252 characters.
void TextToChars(const char* text, std::deque<screen::InputEvent>& q) {
  // Read as unsigned bytes, so that lead bytes of 0x80 and above compare as positive numbers.
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    char32_t u = 0;
    int extra = 0;
    // The lead byte gives the number of continuation bytes and the top bits of the character. For
    // the bytes C3 A9, u starts as 3 with one byte to follow, and (3 << 6) | 0x29 gives 0xE9.
    if (*s < 0x80)
      u = *s;
    else if ((*s & 0xE0) == 0xC0)
      u = *s & 0x1F, extra = 1;
    else if ((*s & 0xF0) == 0xE0)
      u = *s & 0x0F, extra = 2;
    else if ((*s & 0xF8) == 0xF0)
      u = *s & 0x07, extra = 3;
    else {
      // A stray continuation byte or an impossible lead byte is skipped alone, and decoding
      // resumes at the next byte.
      ++s;
      continue;
    }
    ++s;
    // Stops early at a byte that isn't a continuation. The terminating zero isn't one either, so a
    // sequence cut short can't run past the end of the text.
    for (int i = 0; i < extra && (*s & 0xC0) == 0x80; ++i, ++s) u = (u << 6) | (*s & 0x3F);
    int c = gdi::UnicodeToCp1252(u);
    if (c < 0) continue;  // not in the code page: nothing to type
    screen::InputEvent ev;
    ev.kind = screen::InputKind::Char;
    ev.ch = unsigned(c);
    q.push_back(ev);
  }
}

// Owns the SDL window, the current cursor and the poll timer. Open must have succeeded before
// Present, Pump or SetCursor is called. The destructor copes with an Open that stopped halfway,
// because each member tells whether its part was made.
class SdlDevice final : public Device {
 public:
  ~SdlDevice() override {
    LibraryAllocations quiet;
    if (timer_ >= 0) close(timer_);
    if (cursor_) SDL_FreeCursor(cursor_);
    if (window_) SDL_DestroyWindow(window_);
    // Only the video subsystem started here is given back. SDL as a whole shuts down when nothing
    // else in the process still uses it.
    if (inited_) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
  }

  bool Open(int width, int height) override {
    LibraryAllocations quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "tivor: no SDL display (%s); running headless\n", SDL_GetError());
      return false;
    }
    // Set before the window is made, so that the destructor gives the subsystem back even if the
    // window can't be opened.
    inited_ = true;
    window_ =
        SDL_CreateWindow("Tivor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!window_) {
      std::fprintf(stderr, "tivor: cannot open a window (%s); running headless\n", SDL_GetError());
      return false;
    }
    SDL_StartTextInput();
    // If no timer can be had the window still opens. Fd then returns -1, and screen::Open leaves
    // the device out of its epoll set.
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timer_ >= 0) {
      itimerspec t{};
      t.it_interval.tv_nsec = 10 * 1000 * 1000;
      // The first expiry has to be non-zero too, since a zero it_value would leave the timer
      // disarmed.
      t.it_value.tv_nsec = 10 * 1000 * 1000;
      timerfd_settime(timer_, 0, &t, nullptr);
    }
    return true;
  }

  void Present(const gdi::Surface& fb, const RECT& r) override {
    LibraryAllocations quiet;
    // Asked for on each call instead of kept, because SDL replaces the window surface when the
    // window changes.
    SDL_Surface* ws = SDL_GetWindowSurface(window_);
    if (!ws) return;
    // Wraps the rectangle in a surface without copying pixels. The pitch is that of the full
    // framebuffer row, so each line of the part starts at the right place: for {10, 20, 110, 50}
    // the surface is 100 by 30 and begins at pixel 10 of row 20. The cast is there because SDL
    // takes a non-const pointer; the surface serves only as the source of the blit.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<gdi::Pixel*>(fb.Row(r.top) + r.left), r.right - r.left, r.bottom - r.top, 32,
        fb.stride * int(sizeof(gdi::Pixel)), SDL_PIXELFORMAT_ARGB8888);
    if (!src) return;
    SDL_Rect dst{r.left, r.top, r.right - r.left, r.bottom - r.top};
    SDL_BlitSurface(src, nullptr, ws, &dst);
    // Frees the wrapper alone; the pixels still belong to the framebuffer.
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurfaceRects(window_, &dst, 1);
  }

  // Empties SDL's queue and translates what a Windows program would see. Events are appended in
  // SDL's order, and kinds without a case are dropped. This is also where SDL gets to handle its
  // window messages, so the window stays responsive only while this is called regularly.
  void Pump(std::deque<screen::InputEvent>& q, const gdi::Surface& fb) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      screen::InputEvent ev;
      switch (e.type) {
        case SDL_QUIT:
          ev.kind = screen::InputKind::Quit;
          q.push_back(ev);
          break;
        case SDL_WINDOWEVENT:
          // The framebuffer holds the picture: show it again without asking anyone.
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED)
            Present(fb, RECT{0, 0, fb.width, fb.height});
          break;
        case SDL_MOUSEMOTION:
          ev.kind = screen::InputKind::MouseMove;
          ev.x = e.motion.x;
          ev.y = e.motion.y;
          q.push_back(ev);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          // SDL counts left, middle, right as 1, 2, 3; the events here use 1, 2, 3 for left,
          // right, middle. Further buttons give 0 and are dropped.
          int b = e.button.button == SDL_BUTTON_LEFT     ? 1
                  : e.button.button == SDL_BUTTON_RIGHT  ? 2
                  : e.button.button == SDL_BUTTON_MIDDLE ? 3
                                                         : 0;
          if (!b) break;
          ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? screen::InputKind::ButtonDown : screen::InputKind::ButtonUp;
          ev.button = b;
          ev.x = e.button.x;
          ev.y = e.button.y;
          q.push_back(ev);
          break;
        }
        case SDL_MOUSEWHEEL: {
          int mx = 0, my = 0;
          // The wheel's position is taken from SDL's mouse state, in window coordinates like the
          // other mouse events.
          SDL_GetMouseState(&mx, &my);
          ev.kind = screen::InputKind::Wheel;
          // A flipped wheel reports the opposite sign, so negating it gives the same direction in
          // both modes.
          ev.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
          ev.x = mx;
          ev.y = my;
          // A purely sideways scroll has y at 0 and produces no event.
          if (ev.wheel) q.push_back(ev);
          break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          UINT vk = 0, scan = 0;
          // A key missing from the table yields no key events, but text it types still arrives
          // through SDL_TEXTINPUT.
          if (!MapKey(e.key.keysym.scancode, SDL_Keymod(e.key.keysym.mod), vk, scan)) break;
          ev.kind = e.type == SDL_KEYDOWN ? screen::InputKind::KeyDown : screen::InputKind::KeyUp;
          ev.vk = vk;
          ev.scan = scan;
          ev.repeat = e.key.repeat != 0;
          q.push_back(ev);
          if (e.type == SDL_KEYDOWN) {
            unsigned ch = 0;
            SDL_Keymod mod = SDL_Keymod(e.key.keysym.mod);
            // Ctrl together with Alt doesn't count as Ctrl, since AltGr may be reported as both.
            // Its characters come as text input.
            bool ctrl = (mod & KMOD_CTRL) && !(mod & KMOD_ALT);
            // SDL sends no text input for these four keys, so their characters are made here.
            // Their virtual keys equal the characters, such as 0x0D for Enter. Ctrl with a letter
            // gives its place in the alphabet: Ctrl+C is 'C' - 'A' + 1 = 3.
            if (vk == 0x0D || vk == 0x08 || vk == 0x09 || vk == 0x1B)
              ch = vk;
            else if (ctrl && vk >= 'A' && vk <= 'Z')
              ch = vk - 'A' + 1;
            if (ch) {
              screen::InputEvent c;
              c.kind = screen::InputKind::Char;
              c.ch = ch;
              c.repeat = ev.repeat;
              // Queued behind its KeyDown, so the key arrives before the character it makes.
              q.push_back(c);
            }
          }
          break;
        }
        case SDL_TEXTINPUT: {
          SDL_Keymod mod = SDL_GetModState();
          if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT)) break;  // made above as a control character
          TextToChars(e.text.text, q);
          break;
        }
        default:
          break;
      }
    }
  }

  int Fd() const override { return timer_; }
  bool Headless() const override { return false; }

  // AND/XOR pictures become colour with alpha: AND 1 and XOR 0 is see-through; the
  // inverting pixels (AND 1, XOR 1) are drawn black, as SDL cannot invert.
  void SetCursor(const gdi::IconObj* c) override {
    LibraryAllocations quiet;
    // Hides the pointer but keeps cursor_, which a later call or the destructor frees.
    if (!c) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, c->width, c->height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    for (int y = 0; y < c->height; ++y) {
      // Rows are stepped by the pitch in bytes, because SDL may pad a row beyond its width times
      // 4.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < c->width; ++x) {
        // The top byte of both pictures is masked off, so only the colour bits decide.
        bool keep = (c->andMask->Row(y)[x] & 0xFFFFFF) != 0;
        uint32_t v = c->xorImage->Row(y)[x] & 0xFFFFFF;
        row[x] = !keep ? (0xFF000000u | v) : (v ? 0xFF000000u : 0u);
      }
    }
    SDL_Cursor* cur = SDL_CreateColorCursor(s, c->hotspot.x, c->hotspot.y);
    // SDL has copied the picture into the cursor, so the surface can go even before the result is
    // checked.
    SDL_FreeSurface(s);
    // On failure the previous cursor stays in use and stays owned.
    if (!cur) return;
    SDL_SetCursor(cur);
    SDL_ShowCursor(SDL_ENABLE);
    // The old cursor is freed after the new one is active; freeing the active one would make SDL
    // fall back to its default pointer.
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = cur;
  }

 private:
  SDL_Cursor* cursor_ = nullptr;
  bool inited_ = false;
  SDL_Window* window_ = nullptr;
  int timer_ = -1;
};

}  // namespace

// Comes back unopened. A display that can't be used shows as Open returning false, and
// screen::Open then switches to the headless device.
std::unique_ptr<Device> MakeSdl() {
  auto d = std::make_unique<SdlDevice>();
  return d;
}

}  // namespace platform::display

#else

namespace platform::display {
// Null makes screen::Open take the headless device.
std::unique_ptr<Device> MakeSdl() { return nullptr; }
}  // namespace platform::display

#endif
