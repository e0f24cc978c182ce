// The screen: one framebuffer, the display device that shows it, and the queue
// of the person's input (from the device or injected by the test kit).
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "display/cursor.h"
#include "display/device.h"
#include "gdi/icon.h"

namespace platform {
namespace {

// Owns the one framebuffer, picks the device that shows it and queues input for callers. Open
// makes the framebuffer, tries SDL when a desktop seems present and falls back to headless, then
// joins the wake eventfd and the device's descriptor in one epoll descriptor, which InputFd hands
// out. InjectInput and the device's Pump both feed the queue and PollInput takes one event from
// its front, so a caller waits on InputFd and then polls until it gets false. Close drops the
// device, the descriptors and the queued events but keeps the framebuffer and the cursor for the
// next Open.
struct ScreenState {
  std::unique_ptr<display::Device> device;
  std::shared_ptr<gdi::Surface> fb;
  std::deque<screen::InputEvent> queue;
  int wake = -1;   // eventfd: injected input waiting
  int epoll = -1;  // the wake descriptor and the device's, as one
  bool open = false;
  HCURSOR cursor = 0;
};

ScreenState& S() {
  static ScreenState s;
  return s;
}

// The value headless or sdl decides at once. With another value or none, a non-empty DISPLAY or
// WAYLAND_DISPLAY selects the window.
bool WantHeadless() {
  const char* env = std::getenv("TIVOR_SCREEN");
  if (env && std::strcmp(env, "headless") == 0) return true;
  if (env && std::strcmp(env, "sdl") == 0) return false;
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return !((d && *d) || (w && *w));
}

// Reads until nothing is left, so fd must be non-blocking. An eventfd and a timer descriptor both
// deliver 8 bytes a read.
void Drain(int fd) {
  uint64_t v;
  while (fd >= 0 && read(fd, &v, sizeof v) == sizeof v) {
  }
}

// Set while the wake descriptor holds a count: the frequent looks for input (every
// key-state query) read it only then.
std::atomic<bool> g_signalled{false};

void Signal() {
  uint64_t one = 1;
  g_signalled = true;
  if (S().wake >= 0) (void)!write(S().wake, &one, sizeof one);
}

}  // namespace

namespace gdi {
std::shared_ptr<Surface> FramebufferSurface() { return S().fb; }
}  // namespace gdi

namespace display {
HCURSOR CursorShape() { return S().cursor; }
}  // namespace display

namespace screen {

bool Open() {
  ScreenState& s = S();
  if (s.open) return true;
  int w = std::clamp(config::GetInt("screen", "width", 800), 320, 8192);
  int h = std::clamp(config::GetInt("screen", "height", 600), 200, 8192);
  // A framebuffer of the same size is reused, so its pixels survive a Close and Open.
  if (!s.fb || s.fb->width != w || s.fb->height != h)
    s.fb = gdi::Surface::Make(w, h, false, gdi::ScreenBits(), gdi::kBlack);
  if (!s.fb) return false;
  s.device.reset();
  if (!WantHeadless()) s.device = display::MakeSdl();
  if (!s.device) s.device = display::MakeHeadless();
  if (!s.device->Open(w, h)) {
    s.device = display::MakeHeadless();
    s.device->Open(w, h);
  }
  s.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  s.epoll = epoll_create1(EPOLL_CLOEXEC);
  if (s.epoll >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    if (s.wake >= 0) epoll_ctl(s.epoll, EPOLL_CTL_ADD, s.wake, &ev);
    if (s.device->Fd() >= 0) epoll_ctl(s.epoll, EPOLL_CTL_ADD, s.device->Fd(), &ev);
  }
  s.open = true;
  if (s.cursor) s.device->SetCursor(gdi::IconOf(s.cursor));
  // Events injected before Open had no descriptor to signal; this makes up for it.
  if (!s.queue.empty()) Signal();
  return true;
}

void Close() {
  ScreenState& s = S();
  if (!s.open) return;
  s.device.reset();
  if (s.epoll >= 0) close(s.epoll);
  if (s.wake >= 0) close(s.wake);
  s.epoll = s.wake = -1;
  s.queue.clear();
  s.open = false;
}

bool IsHeadless() {
  Open();
  return S().device->Headless();
}

int Width() { return S().fb ? S().fb->width : 0; }
int Height() { return S().fb ? S().fb->height : 0; }
int BitsPerPixel() { return gdi::ScreenBits(); }

void Present(const RECT& r) {
  ScreenState& s = S();
  if (!s.open || !s.fb) return;
  // Clips to the framebuffer, so the device gets a non-empty rectangle inside it: {-5, 0, 10, 10}
  // becomes {0, 0, 10, 10}.
  RECT c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s.fb->width), std::min(r.bottom, s.fb->height)};
  if (c.right <= c.left || c.bottom <= c.top) return;
  s.device->Present(*s.fb, c);
}

const uint32_t* Pixels() {
  Open();
  return S().fb ? S().fb->px : nullptr;
}

bool SavePng(const char* path) {
  Open();
  auto& fb = S().fb;
  return fb && display::WritePng(path, fb->px, fb->width, fb->height, fb->stride);
}

int InputFd() {
  Open();
  return S().epoll;
}

bool PollInput(InputEvent& ev) {
  ScreenState& s = S();
  if (!s.open) return false;
  if (g_signalled.exchange(false)) Drain(s.wake);
  if (s.device->Fd() >= 0) Drain(s.device->Fd());
  s.device->Pump(s.queue, *s.fb);
  if (s.queue.empty()) return false;
  ev = s.queue.front();
  s.queue.pop_front();
  // Keep the descriptor readable while events remain.
  if (!s.queue.empty()) Signal();
  return true;
}

void SetCursorShape(HCURSOR h) {
  ScreenState& s = S();
  if (h == s.cursor) return;
  // Remembered even while the screen is closed; Open then passes it to the device.
  s.cursor = h;
  if (s.open) s.device->SetCursor(h ? gdi::IconOf(h) : nullptr);
}

void InjectInput(const InputEvent& ev) {
  ScreenState& s = S();
  s.queue.push_back(ev);
  Signal();
}

}  // namespace screen
}  // namespace platform
