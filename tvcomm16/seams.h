// Stand-in for USER's GetCurrentTime until USER implements it: the platform clock
// that GetCurrentTime reads. Remove once USER is linked in everywhere.
#pragma once

#include <windows.h>

#include "core/clock.h"

#pragma weak GetCurrentTime

inline DWORD TvcTicks() {
  if (&GetCurrentTime != nullptr) return GetCurrentTime();
  return platform::clock::Ticks();
}
