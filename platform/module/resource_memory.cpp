// Loaded resources live in moveable global blocks, so that GlobalLock,
// GlobalSize and GlobalFree work on them as on Windows.
#include "module/resource_memory.h"

#include <cstring>

#include "win/kernel.h"

namespace platform::module {

HGLOBAL ResourceMemoryAlloc(const BYTE* data, DWORD size) {
  // A moveable block of 0 bytes would count as discarded: give it one byte.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
  if (!h) return 0;
  if (size) {
    void* p = GlobalLock(h);
    if (!p) {
      GlobalFree(h);
      return 0;
    }
    std::memcpy(p, data, size);
    GlobalUnlock(h);
  }
  return h;
}

void* ResourceMemoryLock(HGLOBAL h) { return GlobalLock(h); }

BOOL ResourceMemoryUnlock(HGLOBAL h) { return GlobalUnlock(h); }

void ResourceMemoryFree(HGLOBAL h) {
  // A caller may leave the block locked; freeing the resource still frees it.
  while (GlobalUnlock(h)) {
  }
  GlobalFree(h);
}

}  // namespace platform::module
