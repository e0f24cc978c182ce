// The program's allocator. Every node, record and work buffer comes from AllocMem
// and goes back through FreeMem; message texts and big buffers come from the global
// family (AllocGlobalMem). The two families must not be mixed; a block carries its
// family in a small header, so a block of the other family is refused, not freed.
#pragma once

#include <windows.h>

LPVOID AllocMem(WORD wSize);                    // zero-filled; null on failure
LPVOID ReallocMem(LPVOID lpBlock, WORD wSize);  // null on failure, the old block stays
WORD FreeMem(LPVOID lpBlock);                   // 1 freed; 0 null or not a block of ours
WORD MemSize(LPVOID lpBlock);

LPVOID AllocGlobalMem(DWORD dwSize);  // zero-filled
LPVOID ReallocGlobalMem(LPVOID lpBlock, DWORD dwSize);
void FreeGlobalMem(LPVOID lpBlock);
DWORD GlobalMemSize(LPVOID lpBlock);

// Tests: the nth allocation from now on (either family) fails, and every one after it
// while fSticky is set; 0 turns this off.
void AllocFailNth(long n, bool fSticky = false);
long AllocCount();
