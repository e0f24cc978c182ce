// The blocks that hold loaded resources: global blocks of the kernel's heap.
#pragma once

#include "win/types.h"

namespace platform::module {

HGLOBAL ResourceMemoryAlloc(const BYTE* data, DWORD size);
void* ResourceMemoryLock(HGLOBAL h);
BOOL ResourceMemoryUnlock(HGLOBAL h);
void ResourceMemoryFree(HGLOBAL h);

}  // namespace platform::module
