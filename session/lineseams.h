// Stand-ins for what the platform does not provide yet: remove each once it does.
#pragma once

#include <windows.h>


// USER's GetCurrentTime until USER implements it: the platform clock it reads.
namespace platform::clock {
uint32_t Ticks();
}
#pragma weak GetCurrentTime
inline DWORD SessionTicks() {
  if (&GetCurrentTime != nullptr) return GetCurrentTime();
  return platform::clock::Ticks();
}
