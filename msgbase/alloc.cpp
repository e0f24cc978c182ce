// Both families sit on the run time's heap. A 16-byte header ahead of each block
// holds its family and size; the 16-bit handle space of the platform's global heap
// could not carry a topic of 50,000 message nodes, one block each.
#include "alloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The block tags: a block is accepted by its own family's functions when its header carries that
// family's tag, and one retagged kFreed matches neither.
constexpr uint32_t kSmall = 0x4D454D31;   // AllocMem
constexpr uint32_t kGlobal = 0x474C4231;  // AllocGlobalMem
constexpr uint32_t kFreed = 0xDEADF00D;

// Sixteen bytes long, so the caller's data at h + 1 is as well aligned as the header itself.
struct alignas(16) BlockHeader {
  uint32_t dwTag;
  uint32_t dwReserved;
  uint64_t qwSize;
};
static_assert(sizeof(BlockHeader) == 16);

long lFailAt = 0;
bool fFailSticky = false;
long lAllocs = 0;

// Counts the call, then runs AllocFailNth's countdown: with n = 3 two calls pass and the third
// fails. In sticky mode the countdown goes back to 1, so the calls after it fail too.
bool InjectedFailure() {
  ++lAllocs;
  if (lFailAt <= 0) return false;
  if (--lFailAt == 0) {
    if (fFailSticky) lFailAt = 1;
    return true;
  }
  return false;
}

BlockHeader* HeaderOf(LPVOID p, uint32_t tag) {
  if (!p) return nullptr;
  auto* h = reinterpret_cast<BlockHeader*>(static_cast<char*>(p) - sizeof(BlockHeader));
  return h->dwTag == tag ? h : nullptr;
}

// A size of 0 still gets one byte behind the header, so null means failure alone and the stored
// size stays 0.
LPVOID Alloc(uint64_t size, uint32_t tag) {
  if (InjectedFailure()) return nullptr;
  auto* h = static_cast<BlockHeader*>(calloc(1, sizeof(BlockHeader) + (size ? size : 1)));
  if (!h) return nullptr;
  h->dwTag = tag;
  h->qwSize = size;
  return h + 1;
}

// A null block or one of the other family is refused before the failure countdown moves. The size
// is stored once realloc has succeeded, so a failed call leaves the old block and its header as
// they were. Bytes gained by growing are not zeroed, unlike those of a new block.
LPVOID Realloc(LPVOID p, uint64_t size, uint32_t tag) {
  BlockHeader* h = HeaderOf(p, tag);
  if (!h) return nullptr;
  if (InjectedFailure()) return nullptr;
  auto* n = static_cast<BlockHeader*>(realloc(h, sizeof(BlockHeader) + (size ? size : 1)));
  if (!n) return nullptr;
  n->qwSize = size;
  return n + 1;
}

bool Free(LPVOID p, uint32_t tag) {
  BlockHeader* h = HeaderOf(p, tag);
  if (!h) return false;
  h->dwTag = kFreed;
  free(h);
  return true;
}

}  // namespace

LPVOID AllocMem(WORD wSize) { return Alloc(wSize, kSmall); }

LPVOID ReallocMem(LPVOID lpBlock, WORD wSize) { return Realloc(lpBlock, wSize, kSmall); }

WORD FreeMem(LPVOID lpBlock) { return Free(lpBlock, kSmall) ? 1 : 0; }

WORD MemSize(LPVOID lpBlock) {
  BlockHeader* h = HeaderOf(lpBlock, kSmall);
  return h ? (WORD)h->qwSize : 0;
}

LPVOID AllocGlobalMem(DWORD dwSize) { return Alloc(dwSize, kGlobal); }

LPVOID ReallocGlobalMem(LPVOID lpBlock, DWORD dwSize) { return Realloc(lpBlock, dwSize, kGlobal); }

void FreeGlobalMem(LPVOID lpBlock) { Free(lpBlock, kGlobal); }

DWORD GlobalMemSize(LPVOID lpBlock) {
  BlockHeader* h = HeaderOf(lpBlock, kGlobal);
  return h ? (DWORD)h->qwSize : 0;
}

void AllocFailNth(long n, bool fSticky) {
  lFailAt = n;
  fFailSticky = fSticky;
}

long AllocCount() { return lAllocs; }
