// Inside the comm layer: hooks for the platform's own tests and the line doubles.
#pragma once

#include <functional>

#include "win/comm.h"

namespace platform::comm {

// Where WM_COMMNOTIFY goes. By default it is USER's PostMessage (found when USER is
// linked in); a test may catch the posts instead. Returns the previous sink.
using PostSink = std::function<bool(HWND, UINT, WPARAM, LPARAM)>;
PostSink SetPostSink(PostSink sink);

// Forces the emulated CTS line of a port without real modem lines (pty, TCP) low or
// back to high. Real tty lines are not touched.
bool ForceCtsLow(int id, bool low);

// The host descriptor behind a comm id (-1 when not open), for tests that poll it.
int HostFd(int id);

// The device a port name maps to ("" when the name is not a port), e.g. "COM1"
// -> "/dev/ttyS0", "TELNET" -> "tcp:127.0.0.1:23".
std::string DeviceFor(const char* name);

// Called when PlatformWaitComm's slice passed with nothing to do, with the slice's
// length: tests move the virtual clock on from here.
using IdleHook = std::function<void(UINT ms)>;
IdleHook SetIdleHook(IdleHook hook);

}  // namespace platform::comm
