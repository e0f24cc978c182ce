// The one clock behind GetTickCount, timers and the C run time's time of day.
// Tests switch it to virtual time and move it by hand.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform::clock {

// Milliseconds since the session started (wraps at 2^32 like the Windows tick count).
uint32_t Ticks();
// Seconds since 1970, local wall time as the C run time sees it.
time_t Now();

// Virtual time: Ticks and Now advance only through Advance/SetTicks.
void UseVirtual(bool on);
bool IsVirtual();
void Advance(uint32_t ms);
void SetTicks(uint32_t ms);
void SetNow(time_t t);

}  // namespace platform::clock
