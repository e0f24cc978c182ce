// The global heap: handles, locks, moves and the far-pointer split.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/handles.h"
#include "kernel/memory.h"
#include "win/kernel.h"

namespace platform::kernel {
namespace {

constexpr DWORD kMaxBlock = 0x1000000;       // 16 MB
constexpr DWORD kDefaultLimit = 0x10000000;  // 256 MB in all
constexpr size_t kSmallReserve = 0x10000;    // blocks up to 64 KB grow in place

size_t PageSize() {
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return page;
}
// The mask works because a page size is a power of two: with 4096-byte pages, 5000 becomes 8192.
size_t RoundPage(size_t n) { return (n + PageSize() - 1) & ~(PageSize() - 1); }

// Larger blocks reserve twice their size so they can grow without moving: 0x18000 reserves
// 0x30000. The cap at kMaxBlock still covers the block, since callers refuse bigger sizes.
size_t ReserveFor(DWORD size) {
  if (size <= kSmallReserve) return kSmallReserve;
  return RoundPage(std::min<size_t>(size_t(size) * 2, kMaxBlock));
}

// blocks owns the entries and byAddress only points at them. used is the sum of the block sizes,
// so each change of a size must be mirrored there. A block must leave byAddress before its memory
// is replaced or released, because the key is its base address.
struct GlobalHeap {
  HandleTable<GlobalBlock> blocks;
  // Freed small reservations, kept for reuse: mapping one costs far more than a block.
  std::vector<Reservation> spare;
  std::map<uintptr_t, GlobalBlock*> byAddress;  // base -> block, blocks with memory
  uint64_t used = 0;
  DWORD limit = kDefaultLimit;

  void Index(GlobalBlock& b) {
    if (b.Base()) byAddress[uintptr_t(b.Base())] = &b;
  }
  void Unindex(GlobalBlock& b) {
    if (b.Base()) byAddress.erase(uintptr_t(b.Base()));
  }
  // The sum is 64 bits wide, so it cannot wrap for DWORD sizes.
  bool Fits(uint64_t more) const { return used + more <= limit; }
};

GlobalHeap& H() {
  static GlobalHeap h;
  return h;
}

constexpr size_t kSpareMax = 256;

// Host memory for a block of size bytes, zero-filled.
bool Acquire(Reservation& mem, DWORD size) {
  auto& spare = H().spare;
  if (ReserveFor(size) == kSmallReserve && !spare.empty()) {
    Reservation r = std::move(spare.back());
    spare.pop_back();
    // Reused pages still hold the previous block's bytes, hence the explicit clearing; a new
    // anonymous mapping reads as zeros by itself. If the resize fails, r is dropped and a new
    // mapping is tried.
    if (r.Resize(size)) {
      std::memset(r.Base(), 0, size);
      mem = std::move(r);
      return true;
    }
  }
  return mem.Make(size, ReserveFor(size));
}

// Leaves mem empty either way: a small reservation moves to the spare list while there is room,
// and anything else is unmapped by the assignment.
void Recycle(Reservation&& mem) {
  auto& spare = H().spare;
  if (mem && mem.Reserved() == kSmallReserve && spare.size() < kSpareMax) spare.push_back(std::move(mem));
  mem = Reservation();
}

// Finds the block with the greatest base not above p: with bases 0x10000 and 0x30000, p = 0x10020
// steps back from the second to the first, and matches if that block is longer than 0x20 bytes. An
// address one past the end does not match.
GlobalBlock* BlockAt(const void* p) {
  if (!p) return nullptr;
  GlobalHeap& h = H();
  auto it = h.byAddress.upper_bound(uintptr_t(p));
  if (it == h.byAddress.begin()) return nullptr;
  --it;
  GlobalBlock* b = it->second;
  if (uintptr_t(p) - it->first < b->size) return b;
  return nullptr;
}

void Zero(GlobalBlock& b, DWORD from, DWORD to) {
  if (to > from) std::memset(b.Base() + from, 0, to - from);
}

}  // namespace

// Marks belong to addresses, which a later mapping may receive again, so they are lifted over the
// largest extent ever marked before unmapping.
Reservation::~Reservation() {
  if (base_) {
    Unpoison(base_, marked_);
    munmap(base_, reserved_);
  }
}

Reservation& Reservation::operator=(Reservation&& o) noexcept {
  if (this != &o) {
    if (base_) {
      Unpoison(base_, marked_);
      munmap(base_, reserved_);
    }
    base_ = o.base_;
    reserved_ = o.reserved_;
    usable_ = o.usable_;
    marked_ = o.marked_;
    // The source must forget its mapping, or its destructor would unmap memory that now belongs
    // here.
    o.base_ = nullptr;
    o.reserved_ = o.usable_ = o.marked_ = 0;
  }
  return *this;
}

// Maps the whole reserve without access, then lets Resize open the first pages. The work is done
// in a local object, so a failure leaves the current memory as it was and the destructor cleans
// up.
bool Reservation::Make(size_t size, size_t reserve) {
  size_t r = RoundPage(std::max(size, reserve));
  void* p = mmap(nullptr, r, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  Reservation fresh;
  fresh.base_ = static_cast<uint8_t*>(p);
  fresh.reserved_ = r;
  if (!fresh.Resize(size)) return false;
  *this = std::move(fresh);
  return true;
}

// Changes how many pages are accessible; the base address does not change. With 4096-byte pages,
// going from 5000 to 9000 bytes opens one more page, 8192 to 12288. Beyond the reserve it fails
// and the caller has to move the block.
bool Reservation::Resize(size_t size) {
  size_t u = RoundPage(size);
  if (u > reserved_) return false;
  if (u > usable_) {
    if (mprotect(base_ + usable_, u - usable_, PROT_READ | PROT_WRITE) != 0) return false;
  } else if (u < usable_) {
    // Pages given back read as zeros when the block grows again.
    madvise(base_ + u, usable_ - u, MADV_DONTNEED);
    mprotect(base_ + u, usable_ - u, PROT_NONE);
  }
  usable_ = u;
  // Only the usable pages need marking; the rest cannot be touched at all.
  Unpoison(base_, size);
  Poison(base_ + size, usable_ - size);
  marked_ = std::max(marked_, usable_);
  return true;
}

// Recursive because entry points call each other while holding the lock, as GlobalCompact does
// with GetFreeSpace.
std::recursive_mutex& KernelMutex() {
  static std::recursive_mutex m;
  return m;
}

GlobalBlock* FindGlobal(uintptr_t h) { return H().blocks.Lookup(h); }

// Shared with the local heaps. The base stays the same, so pointers remain valid and byAddress
// needs no update; size and used change only after the pages did.
bool ResizeGlobalInPlace(GlobalBlock& b, DWORD size) {
  if (size > kMaxBlock || !b.Base()) return false;
  GlobalHeap& h = H();
  if (size > b.size && !h.Fits(size - b.size)) return false;
  if (!b.mem.Resize(size)) return false;
  h.used = h.used - b.size + size;
  b.size = size;
  return true;
}

}  // namespace platform::kernel

using platform::kernel::BlockAt;
using platform::kernel::FindGlobal;
using platform::kernel::GlobalBlock;
using platform::kernel::H;

extern "C" {

WINAPI_EXPORT HGLOBAL GlobalAlloc(UINT fuAlloc, DWORD cbAlloc) {
  KERNEL_LOCK;
  using namespace platform::kernel;
  if (cbAlloc > kMaxBlock) return 0;
  const bool moveable = fuAlloc & GMEM_MOVEABLE;
  if (cbAlloc == 0 && !moveable) return 0;
  GlobalHeap& h = H();
  const DWORD size = cbAlloc;
  if (!h.Fits(size)) return 0;
  auto b = std::make_unique<GlobalBlock>();
  b->flags = fuAlloc & (GMEM_MOVEABLE | GMEM_NODISCARD | GMEM_DDESHARE | GMEM_NOT_BANKED | GMEM_NOTIFY);
  if (moveable && (fuAlloc & GMEM_DISCARDABLE)) b->flags |= GMEM_DISCARDABLE;
  // A moveable block of size 0 is a handle without memory, in the same state as a discarded one;
  // GlobalReAlloc can give it memory later.
  if (size == 0) {
    b->discarded = true;
  } else {
    if (!Acquire(b->mem, size)) return 0;
    b->size = size;
  }
  GlobalBlock* raw = b.get();
  // The totals and the address index are updated only once a handle exists, so a failed insertion
  // needs no undoing there.
  HGLOBAL hg = h.blocks.Insert(std::move(b));
  if (!hg) return 0;
  raw->handle = hg;
  h.used += raw->size;
  h.Index(*raw);
  return hg;
}

// Returns the same handle on success and 0 on failure, when the block is left as it was. The cases
// are tried in order: change flags, discard, revive a discarded block, resize in place, move.
WINAPI_EXPORT HGLOBAL GlobalReAlloc(HGLOBAL hglb, DWORD cbNewSize, UINT fuAlloc) {
  KERNEL_LOCK;
  using namespace platform::kernel;
  GlobalBlock* b = FindGlobal(hglb);
  if (!b) return 0;
  GlobalHeap& h = H();
  if (fuAlloc & GMEM_MODIFY) {
    if ((fuAlloc & GMEM_MOVEABLE) && !b->Moveable()) b->flags |= GMEM_MOVEABLE;
    if ((fuAlloc & GMEM_DISCARDABLE) && b->Moveable())
      b->flags |= GMEM_DISCARDABLE;
    else if (!(fuAlloc & GMEM_DISCARDABLE))
      b->flags &= ~UINT(GMEM_DISCARDABLE);
    return hglb;
  }
  if (cbNewSize > kMaxBlock) return 0;
  const DWORD size = cbNewSize;
  const bool zero = fuAlloc & GMEM_ZEROINIT;

  if (size == 0) {
    // Discarding: only an unlocked moveable block without a heap in it.
    if (!b->Moveable() || b->locks || b->heap) return 0;
    if (!b->discarded) {
      h.Unindex(*b);
      h.used -= b->size;
      Recycle(std::move(b->mem));
      b->size = 0;
      b->discarded = true;
    }
    return hglb;
  }

  // The old contents are gone, so the revived block starts zero-filled whatever the flags say.
  if (b->discarded) {
    if (!h.Fits(size)) return 0;
    Reservation mem;
    if (!Acquire(mem, size)) return 0;
    b->mem = std::move(mem);
    b->size = size;
    b->discarded = false;
    h.used += size;
    h.Index(*b);
    return hglb;
  }

  const DWORD old = b->size;
  if (b->heap && size < b->heap->End()) return 0;  // would cut its local heap
  // The address is kept, so this path also serves locked and fixed blocks: a 100-byte block can
  // reach 64 KB here.
  if (size <= b->mem.Reserved()) {
    if (!ResizeGlobalInPlace(*b, size)) return 0;
    // After a shrink, old bytes can remain within the last page, so the regained part has to be
    // cleared explicitly.
    if (zero) Zero(*b, old, size);
    if (b->heap) b->heap->Shadow();
    return hglb;
  }
  // A moveable block may move while unlocked, a fixed one only if this call passes GMEM_MOVEABLE.
  // A block that carries a local heap stays put.
  const bool mayMove = !b->heap && (b->Moveable() ? b->locks == 0 : (fuAlloc & GMEM_MOVEABLE) != 0);
  if (!mayMove) return 0;
  if (size > old && !h.Fits(size - old)) return 0;
  Reservation mem;
  if (!Acquire(mem, size)) return 0;
  std::memcpy(mem.Base(), b->Base(), std::min(old, size));
  // Must run while the block still has its old base, after the copy and before the memory is
  // recycled.
  h.Unindex(*b);
  Recycle(std::move(b->mem));
  b->mem = std::move(mem);
  b->size = size;
  h.used = h.used - old + size;
  h.Index(*b);
  if (zero) Zero(*b, old, size);
  return hglb;
}

// Returns 0 on success and the handle on failure. A locked moveable block is refused; fixed blocks
// carry no lock count and can be freed at any time.
WINAPI_EXPORT HGLOBAL GlobalFree(HGLOBAL hglb) {
  KERNEL_LOCK;
  using namespace platform::kernel;
  GlobalBlock* b = FindGlobal(hglb);
  if (!b) return hglb;
  if (b->Moveable() && b->locks) return hglb;
  GlobalHeap& h = H();
  h.Unindex(*b);
  h.used -= b->size;
  std::unique_ptr<GlobalBlock> gone = h.blocks.Remove(hglb);
  // The local heap keeps a reference to its block, so it goes first.
  gone->heap.reset();
  Recycle(std::move(gone->mem));
  return 0;
}

WINAPI_EXPORT void FAR* GlobalLock(HGLOBAL hglb) {
  KERNEL_LOCK;
  GlobalBlock* b = FindGlobal(hglb);
  if (!b || b->discarded) return nullptr;
  if (b->Moveable()) {
    // GlobalFlags reports the count in its low byte, so it must not pass 0xFF.
    if (b->locks == 0xFF) return nullptr;
    ++b->locks;
  }
  return b->Base();
}

// TRUE means locks remain. FALSE covers the last unlock as well as an unknown, fixed or unlocked
// block.
WINAPI_EXPORT BOOL GlobalUnlock(HGLOBAL hglb) {
  KERNEL_LOCK;
  GlobalBlock* b = FindGlobal(hglb);
  if (!b || !b->Moveable() || b->locks == 0) return FALSE;
  --b->locks;
  return b->locks != 0;
}

WINAPI_EXPORT DWORD GlobalSize(HGLOBAL hglb) {
  KERNEL_LOCK;
  GlobalBlock* b = FindGlobal(hglb);
  return b ? b->size : 0;
}

WINAPI_EXPORT UINT GlobalFlags(HGLOBAL hglb) {
  KERNEL_LOCK;
  GlobalBlock* b = FindGlobal(hglb);
  if (!b) return GMEM_INVALID_HANDLE;
  UINT f = b->locks;
  if (b->flags & GMEM_DISCARDABLE) f |= GMEM_DISCARDABLE;
  if (b->flags & GMEM_DDESHARE) f |= GMEM_DDESHARE;
  if (b->discarded) f |= GMEM_DISCARDED;
  return f;
}

// The handle serves as its own selector, so both words of the result are equal.
WINAPI_EXPORT DWORD GlobalHandle(UINT uGlobalSel) {
  KERNEL_LOCK;
  if (!FindGlobal(uGlobalSel)) return 0;
  return DWORD(MAKELONG(uGlobalSel, uGlobalSel));
}

WINAPI_EXPORT DWORD GetFreeSpace(UINT fuFlags) {
  KERNEL_LOCK;
  auto& h = H();
  // The limit can be set below what is in use; the test keeps the subtraction from wrapping.
  return h.used >= h.limit ? 0 : DWORD(h.limit - h.used);
}

// Moves nothing: the answer is the free space, capped at the largest size one block can have.
WINAPI_EXPORT DWORD GlobalCompact(DWORD dwMinFree) {
  KERNEL_LOCK;
  DWORD free = GetFreeSpace(0);
  return std::min<DWORD>(free, platform::kernel::kMaxBlock);
}

WINAPI_EXPORT DWORD GlobalDosAlloc(DWORD cbAlloc) {
  KERNEL_LOCK;
  if (cbAlloc == 0 || cbAlloc > 0xFFFF0) return 0;
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, cbAlloc);
  return h ? DWORD(MAKELONG(h, h)) : 0;
}

WINAPI_EXPORT UINT GlobalDosFree(UINT uSelector) { return GlobalFree(uSelector); }

WINAPI_EXPORT void hmemcpy(void _huge* hpvDest, const void _huge* hpvSource, long cbCopy) {
  if (hpvDest && hpvSource && cbCopy > 0) std::memmove(hpvDest, hpvSource, size_t(cbCopy));
}

WINAPI_EXPORT HGLOBAL GlobalPtrHandle(const void* lp) {
  KERNEL_LOCK;
  GlobalBlock* b = BlockAt(lp);
  return b ? b->handle : 0;
}

// Together with GlobalPtrHandle this splits a pointer into block and offset. An address in no
// block gives its own low word.
WINAPI_EXPORT WORD GlobalPtrOffset(const void* lp) {
  KERNEL_LOCK;
  GlobalBlock* b = BlockAt(lp);
  if (!b) return LOWORD(lp);
  return WORD(static_cast<const uint8_t*>(lp) - b->Base());
}

// Joins handle and offset again. The lock count is not touched, so the pointer holds only until
// the block moves or is freed.
WINAPI_EXPORT void FAR* PlatformMakeFarPtr(HGLOBAL uSelector, UINT uOffset) {
  KERNEL_LOCK;
  GlobalBlock* b = FindGlobal(uSelector);
  if (!b || b->discarded || uOffset >= b->size) return nullptr;
  return b->Base() + uOffset;
}

// Zero restores the default. Existing blocks survive a limit below their total; further growth
// fails until enough is freed.
WINAPI_EXPORT DWORD PlatformSetGlobalLimit(DWORD cbLimit) {
  KERNEL_LOCK;
  auto& h = H();
  DWORD old = h.limit;
  h.limit = cbLimit ? cbLimit : platform::kernel::kDefaultLimit;
  return old;
}

}  // extern "C"
