/*
 * Gives the rest of the program its tick count and time of day, read from the system clocks or, in
 * virtual mode, worked out from one counter that callers move.
 */
#include "core/clock.h"

#include <chrono>

namespace platform::clock {
namespace {
using Steady = std::chrono::steady_clock;
const Steady::time_point kStart = Steady::now();
bool g_virtual = false;
uint64_t g_vticks = 0;
time_t g_vnow = 0;
uint64_t g_vnow_base_ticks = 0;

uint64_t RealTicks() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - kStart).count());
}
}  // namespace

uint32_t Ticks() { return uint32_t(g_virtual ? g_vticks : RealTicks()); }

time_t Now() {
  if (!g_virtual) return std::time(nullptr);
  // With g_vnow set to 1000 at tick 5000, tick 7999 gives 1002, as part seconds are dropped.
  return g_vnow + time_t((g_vticks - g_vnow_base_ticks) / 1000);
}

void UseVirtual(bool on) {
  if (on == g_virtual) return;
  if (on) {
    g_vticks = RealTicks();
    g_vnow = std::time(nullptr);
    g_vnow_base_ticks = g_vticks;
  }
  g_virtual = on;
}

bool IsVirtual() { return g_virtual; }
void Advance(uint32_t ms) { g_vticks += ms; }
void SetTicks(uint32_t ms) { g_vticks = ms; }
void SetNow(time_t t) {
  g_vnow = t;
  g_vnow_base_ticks = g_vticks;
}

}  // namespace platform::clock
