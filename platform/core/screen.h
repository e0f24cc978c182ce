// What the window manager needs of the screen: the framebuffer's size, device
// contexts that draw on it within a visible region, presenting changed areas,
// and the person's input. The display backends (SDL2, headless) sit behind it.
#pragma once

#include <cstdint>
#include <vector>

#include "win/types.h"

namespace platform::screen {

// Starts the display backend chosen by the environment (headless when
// TIVOR_SCREEN=headless or no display is available). Safe to call twice.
bool Open();
void Close();
bool IsHeadless();
int Width();
int Height();
int BitsPerPixel();

// A device context whose logical origin is at `origin` (screen coordinates) and
// that draws only inside `visible` (screen rectangles, not overlapping).
HDC CreateScreenDC(POINT origin, const std::vector<RECT>& visible);
void SetScreenDCRegion(HDC hdc, POINT origin, const std::vector<RECT>& visible);
void DeleteScreenDC(HDC hdc);

// Shows what was drawn inside r (screen coordinates) to the person.
void Present(const RECT& r);

// 0xAARRGGBB pixels of the screen framebuffer, row by row.
const uint32_t* Pixels();
bool SavePng(const char* path);

enum class InputKind { None, MouseMove, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp, Char, Quit, Expose };

struct InputEvent {
  InputKind kind = InputKind::None;
  int x = 0, y = 0;     // screen position of the mouse
  int button = 0;       // 1 left, 2 right, 3 middle
  int wheel = 0;        // notches, positive away from the user
  UINT vk = 0;          // Windows virtual key for KeyDown/KeyUp
  UINT scan = 0;        // scan code
  bool repeat = false;  // key auto-repeat
  unsigned ch = 0;      // code-page 1252 character for Char
};

// Descriptor the message loop polls for input (-1 for none), and the next event
// waiting, if any.
int InputFd();
bool PollInput(InputEvent& ev);
// Test kit: input queued as if it came from the person.
void InjectInput(const InputEvent& ev);

// The mouse cursor USER wants shown (a cursor of LoadCursor/CreateCursor, or 0
// for none, as after ShowCursor(FALSE)); a person's screen draws it.
void SetCursorShape(HCURSOR cursor);

}  // namespace platform::screen
