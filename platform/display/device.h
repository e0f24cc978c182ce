// The display device behind the screen: a window on the person's desktop, or
// nothing at all for tests. The framebuffer itself lives with the screen.
#pragma once

#include <deque>
#include <memory>

#include "core/screen.h"
#include "gdi/gdi_internal.h"

namespace platform::display {

class Device {
 public:
  virtual ~Device() = default;
  virtual bool Open(int width, int height) = 0;
  // Shows rectangle r of the framebuffer.
  virtual void Present(const gdi::Surface& fb, const RECT& r) = 0;
  // Moves the input that is waiting into q.
  virtual void Pump(std::deque<screen::InputEvent>& q, const gdi::Surface& fb) = 0;
  // A descriptor that becomes readable when Pump has something to do, or -1.
  virtual int Fd() const = 0;
  virtual bool Headless() const = 0;
  // Shows a cursor picture (null: none) with its hot spot.
  virtual void SetCursor(const gdi::IconObj* cursor) = 0;
};

std::unique_ptr<Device> MakeHeadless();
// Null when SDL2 is not built in or no window can be opened.
std::unique_ptr<Device> MakeSdl();

// PNG files of 0xAARRGGBB pixels (written opaque).
bool WritePng(const char* path, const uint32_t* px, int width, int height, int stride);
bool ReadPng(const char* path, std::vector<uint32_t>& px, int& width, int& height);

}  // namespace platform::display
