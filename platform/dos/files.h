// Inside the DOS layer: opening resolved paths, host descriptors, DOS packed times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "dos/dos.h"

namespace platform::dos {

// Open or create a resolved path with an OF_ access and share mode. 0 or the DOS error.
int OpenResolved(const Resolved& r, int mode, HFILE& out);
int CreateResolved(const Resolved& r, int mode, unsigned attrib, HFILE& out);
// A read-only handle whose file holds a copy of the bytes (not on any drive).
HFILE OpenMemoryFile(const void* data, size_t size, const char* name);
// The host descriptor behind a handle, or -1.
int HostFd(HFILE hf);

// Local time to the DOS packed date and time (years before 1980 give 1 Jan 1980).
void PackDosTime(time_t t, uint16_t& date, uint16_t& time);
// False for a date or time that does not exist.
bool UnpackDosTime(uint16_t date, uint16_t time, time_t& out);

}  // namespace platform::dos
