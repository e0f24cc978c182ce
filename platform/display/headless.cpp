// The headless display: the framebuffer is all there is; input comes from the test kit.
#include "display/device.h"

namespace platform::display {
namespace {

class NoScreen final : public Device {
 public:
  bool Open(int, int) override { return true; }
  void Present(const gdi::Surface&, const RECT&) override {}
  void Pump(std::deque<screen::InputEvent>&, const gdi::Surface&) override {}
  int Fd() const override { return -1; }
  bool Headless() const override { return true; }
  void SetCursor(const gdi::IconObj*) override {}
};

}  // namespace

std::unique_ptr<Device> MakeHeadless() { return std::make_unique<NoScreen>(); }

}  // namespace platform::display
