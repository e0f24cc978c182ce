// Local heaps inside global blocks, and the current heap that stands in for DS.
#include <cstring>

#include "kernel/memory.h"
#include "win/kernel.h"

namespace platform::kernel {
namespace {

constexpr uint32_t kHeapHeader = 16;  // bytes at the heap's start never handed out
constexpr uint32_t kSegmentMax = 0x10000;
constexpr uint32_t kGrowStep = 256;

// Rounds up to a multiple of four: 5 becomes 8, 8 stays 8.
uint32_t Round4(uint32_t n) { return (n + 3) & ~uint32_t(3); }

struct LocalState {
  HGLOBAL current = 0;      // 0: the task's own heap
  HGLOBAL taskHeap = 0;     // segment of the task's own heap, made on first use
  uint16_t nextHandle = 0;  // local handles are drawn from one sequence for all heaps
};

LocalState& L() {
  static LocalState s;
  return s;
}

LocalHeap* HeapOf(HGLOBAL seg) {
  GlobalBlock* b = FindGlobal(seg);
  return b ? b->heap.get() : nullptr;
}

// Creates the heap on first use, and again if the remembered segment no longer has one. With these
// bounds it hands out offsets 16 to 4095.
LocalHeap* TaskHeap() {
  LocalState& s = L();
  if (LocalHeap* h = HeapOf(s.taskHeap)) return h;
  HGLOBAL seg = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0x1000);
  if (!seg) return nullptr;
  if (!LocalInit(seg, 0, 0x0FFF)) {
    GlobalFree(seg);
    return nullptr;
  }
  s.taskHeap = seg;
  return HeapOf(seg);
}

// If the chosen segment has no heap the result is null; there is no fallback to the task's heap.
LocalHeap* Current() { return L().current ? HeapOf(L().current) : TaskHeap(); }

}  // namespace

// The whole range starts as one hidden free run. From here on free_ maps the offset of each run to
// its length, used_ maps the offset of each block with memory to its handle, and blocks_ holds the
// details by handle. These three must agree after each operation.
LocalHeap::LocalHeap(GlobalBlock& seg, uint32_t begin, uint32_t end) : seg_(seg), begin_(begin), end_(end) {
  if (end_ > begin_) free_[begin_] = end_ - begin_;
  Hide(begin_, end_ - begin_);
}

uint8_t* LocalHeap::Mem(uint32_t off) const { return seg_.Base() + off; }

// Opens just the bytes asked for and marks the rounding: size 5 with len 8 leaves 3 bytes marked.
void LocalHeap::Expose(const Block& b) const {
  Unpoison(Mem(b.off), b.size);
  Poison(Mem(b.off + b.size), b.len - b.size);
}

// Rebuilds the marks from the maps. Needed after the segment is resized, because
// Reservation::Resize clears marks over the whole block.
void LocalHeap::Shadow() {
  Hide(begin_, end_ - begin_);
  for (auto& [off, h] : used_) Expose(blocks_.at(h));
}

LocalHeap::Block* LocalHeap::Find(HLOCAL h) {
  auto it = blocks_.find(h);
  return it == blocks_.end() ? nullptr : &it->second;
}

const LocalHeap::Block* LocalHeap::Find(HLOCAL h) const {
  auto it = blocks_.find(h);
  return it == blocks_.end() ? nullptr : &it->second;
}

HLOCAL LocalHeap::NewHandle() const {
  // A heap holds at most 16K blocks, so a free value is always near.
  uint16_t& next = L().nextHandle;
  for (;;) {
    next = next == 0xFFFF ? 1 : uint16_t(next + 1);
    if (!blocks_.count(next)) return next;
  }
}

// Picks the lowest run that is long enough and leaves it in free_; the caller must Take it.
bool LocalHeap::FirstFit(uint32_t len, uint32_t* off) const {
  for (auto& [o, l] : free_) {
    if (l >= len) {
      *off = o;
      return true;
    }
  }
  return false;
}

// The range must lie inside one free run. Taking 20 bytes at 40 from a run of 100 at 16 leaves 24
// bytes at 16 and 56 at 60.
void LocalHeap::Take(uint32_t off, uint32_t len) {
  auto it = free_.upper_bound(off);
  --it;  // the free run that holds [off, off + len)
  const uint32_t runOff = it->first, runLen = it->second;
  free_.erase(it);
  if (off > runOff) free_[runOff] = off - runOff;
  if (off + len < runOff + runLen) free_[off + len] = runOff + runLen - (off + len);
}

// Merges with both neighbours, so free runs never touch, which ExtendInPlace and Grow rely on.
// With free runs of 16 at 16 and at 48, releasing 16 at 32 leaves one run of 48 at 16.
void LocalHeap::Release(uint32_t off, uint32_t len) {
  if (!len) return;
  auto next = free_.lower_bound(off);
  if (next != free_.end() && next->first == off + len) {
    len += next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == off) {
      prev->second += len;
      return;
    }
  }
  free_[off] = len;
}

// Works only if the heap reaches the end of its segment. Call it after FirstFit failed for len:
// the free tail is then shorter than len and need cannot wrap. With end 4096, a free tail of 100
// and len 300, need is 200 and the new end is 4352.
bool LocalHeap::Grow(uint32_t len) {
  if (end_ != seg_.size || end_ >= kSegmentMax) return false;
  uint32_t tail = 0;
  if (!free_.empty()) {
    auto last = std::prev(free_.end());
    if (last->first + last->second == end_) tail = last->second;
  }
  const uint32_t need = len - tail;
  if (end_ + need > kSegmentMax) return false;
  uint32_t newEnd = std::min(kSegmentMax, (end_ + need + kGrowStep - 1) / kGrowStep * kGrowStep);
  if (!ResizeGlobalInPlace(seg_, newEnd)) return false;
  Release(end_, newEnd - end_);
  // Has to change before Shadow, which marks up to end_.
  end_ = newEnd;
  Shadow();
  return true;
}

// Tries the cheapest way first: an existing run, then compaction, then a larger segment.
// Compaction changes the offsets of other blocks, so offsets read before the call may be stale.
// The range found is not yet taken.
bool LocalHeap::Place(uint32_t len, bool mayCompact, uint32_t* off) {
  if (FirstFit(len, off)) return true;
  uint32_t freeBytes = 0;
  for (auto& [o, l] : free_) freeBytes += l;
  if (mayCompact && freeBytes >= len) {  // else moving blocks cannot make room
    Compact(0);
    if (FirstFit(len, off)) return true;
  }
  return Grow(len) && FirstFit(len, off);
}

// Looks only at the run directly behind the block. A block of 8 at 16 followed by 32 free bytes at
// 24 can become 20 long, leaving 20 free at 36.
bool LocalHeap::ExtendInPlace(Block& b, uint32_t newLen) {
  auto it = free_.find(b.off + b.len);
  if (it == free_.end() || b.len + it->second < newLen) return false;
  Take(b.off + b.len, newLen - b.len);
  b.len = newLen;
  return true;
}

// A moveable request for 0 bytes gives a handle in the discarded state, without an offset in
// used_; a fixed one fails.
HLOCAL LocalHeap::Alloc(UINT flags, UINT size) {
  const bool moveable = flags & LMEM_MOVEABLE;
  Block b;
  b.flags = flags & LMEM_MOVEABLE;
  if (moveable) b.flags |= flags & LMEM_DISCARDABLE;
  if (size == 0) {
    if (!moveable) return 0;
    b.discarded = true;
  } else {
    b.size = size;
    b.len = Round4(size);
    if (!Place(b.len, !(flags & LMEM_NOCOMPACT), &b.off)) return 0;
    Take(b.off, b.len);
    Expose(b);
    if (flags & LMEM_ZEROINIT) std::memset(Mem(b.off), 0, size);
  }
  HLOCAL h = NewHandle();
  if (!b.discarded) used_[b.off] = h;
  blocks_[h] = b;
  return h;
}

HLOCAL LocalHeap::ReAlloc(HLOCAL h, UINT size, UINT flags) {
  Block* b = Find(h);
  if (!b) return 0;
  if (flags & LMEM_MODIFY) {
    if ((flags & LMEM_DISCARDABLE) && b->Moveable())
      b->flags = (b->flags & ~UINT(LMEM_DISCARDABLE)) | (flags & LMEM_DISCARDABLE);
    else if (!(flags & LMEM_DISCARDABLE))
      b->flags &= ~UINT(LMEM_DISCARDABLE);
    return h;
  }
  const bool zero = flags & LMEM_ZEROINIT;
  // Size 0 discards the contents but keeps the handle, and is refused for a fixed or locked block.
  if (size == 0) {
    if (!b->Moveable() || b->locks) return 0;
    if (!b->discarded) {
      used_.erase(b->off);
      Release(b->off, b->len);
      Hide(b->off, b->len);
      b->off = b->len = b->size = 0;
      b->discarded = true;
    }
    return h;
  }
  const uint32_t newLen = Round4(size);
  if (b->discarded) {
    uint32_t off;
    if (!Place(newLen, !(flags & LMEM_NOCOMPACT), &off)) return 0;
    b = Find(h);
    Take(off, newLen);
    b->off = off;
    b->len = newLen;
    b->size = size;
    b->discarded = false;
    used_[off] = h;
    Expose(*b);
    if (zero) std::memset(Mem(off), 0, size);
    return h;
  }
  const uint32_t oldLen = b->len, oldSize = b->size;
  // Also covers growth inside the rounding: from size 5 to 7 the length stays 8, Release gets 0
  // bytes and does nothing, and the two extra bytes are cleared if asked.
  if (newLen <= oldLen) {
    Release(b->off + newLen, oldLen - newLen);
    Hide(b->off + newLen, oldLen - newLen);
    b->len = newLen;
    b->size = size;
    Expose(*b);
    if (zero && size > oldSize) std::memset(Mem(b->off + oldSize), 0, size - oldSize);
    return h;
  }
  if (ExtendInPlace(*b, newLen)) {
    b->size = size;
    Expose(*b);
    if (zero) std::memset(Mem(b->off + oldSize), 0, size - oldSize);
    return h;
  }
  // A lock pins a moveable block; a fixed one moves only if this call passes LMEM_MOVEABLE.
  const bool mayMove = b->Moveable() ? b->locks == 0 : (flags & LMEM_MOVEABLE) != 0;
  if (!mayMove) return 0;
  uint32_t off;
  // Compaction may slide this very block; its entry is updated in place.
  if (Place(newLen, !(flags & LMEM_NOCOMPACT), &off)) {
    Take(off, newLen);
    Unpoison(Mem(off), oldSize);
    // The old bytes are still in use while the new place is chosen, so the ranges cannot overlap.
    // b->off is read only now, after any compaction.
    std::memcpy(Mem(off), Mem(b->off), oldSize);
    used_.erase(b->off);
    Release(b->off, oldLen);
    Hide(b->off, oldLen);
  } else {
    // Perhaps it fits once its own bytes are counted free; the bytes stay put until
    // the move, and nothing else is written meanwhile.
    const uint32_t oldOff = b->off;
    // With 20 free bytes at 16 and this block of 40 at 36, a request for 56 fits nowhere until the
    // block itself is released; then a run of 60 starts at 16.
    used_.erase(oldOff);
    Release(oldOff, oldLen);
    if (!FirstFit(newLen, &off) && !(Grow(newLen) && FirstFit(newLen, &off))) {
      // Puts the block back where it was, with its contents untouched, so the caller keeps a valid
      // handle.
      Take(oldOff, oldLen);
      used_[oldOff] = h;
      Shadow();
      return 0;
    }
    Take(off, newLen);
    Unpoison(Mem(off), newLen);
    Unpoison(Mem(oldOff), oldSize);
    // Must be memmove: the new place may overlap the old one, as 16 and 36 do in the case above.
    std::memmove(Mem(off), Mem(oldOff), oldSize);
    b->off = off;
    b->len = newLen;
    b->size = size;
    used_[off] = h;
    Shadow();
  }
  b->off = off;
  b->len = newLen;
  b->size = size;
  used_[off] = h;
  Expose(*b);
  if (zero) std::memset(Mem(off + oldSize), 0, size - oldSize);
  return h;
}

// Returns 0 on success and the handle when it is unknown or locked.
HLOCAL LocalHeap::Free(HLOCAL h) {
  Block* b = Find(h);
  if (!b || (b->Moveable() && b->locks)) return h;
  if (!b->discarded) {
    used_.erase(b->off);
    Release(b->off, b->len);
    Hide(b->off, b->len);
  }
  // Comes last, because b points into this map.
  blocks_.erase(h);
  return 0;
}

// The pointer stays good while the lock is held, since Compact and ReAlloc do not move a locked
// block. Fixed blocks are not counted.
void* LocalHeap::Lock(HLOCAL h) {
  Block* b = Find(h);
  if (!b || b->discarded) return nullptr;
  if (b->Moveable()) {
    if (b->locks == 0xFF) return nullptr;
    ++b->locks;
  }
  return Mem(b->off);
}

BOOL LocalHeap::Unlock(HLOCAL h) {
  Block* b = Find(h);
  if (!b || !b->Moveable() || !b->locks) return FALSE;
  --b->locks;
  return b->locks != 0;
}

UINT LocalHeap::Size(HLOCAL h) const {
  const Block* b = Find(h);
  return b && !b->discarded ? UINT(b->size) : 0;
}

UINT LocalHeap::Flags(HLOCAL h) const {
  const Block* b = Find(h);
  if (!b) return LMEM_INVALID_HANDLE;
  UINT f = b->locks | (b->flags & LMEM_DISCARDABLE);
  if (b->discarded) f |= LMEM_DISCARDED;
  return f;
}

// Matches any offset inside the block, rounding included: a 5-byte block at 16 answers for 16 to
// 23.
HLOCAL LocalHeap::HandleAt(uint32_t offset) const {
  auto it = used_.upper_bound(offset);
  if (it == used_.begin()) return 0;
  --it;
  const Block* b = Find(it->second);
  return b && offset < b->off + b->len ? it->second : 0;
}

UINT LocalHeap::LargestFree() const {
  uint32_t best = 0;
  for (auto& [o, l] : free_) best = std::max(best, l);
  // A run of 64 KB is reported as 65535, the most a 16-bit result can hold.
  return UINT(std::min<uint32_t>(best, 0xFFFF));
}

// Slides blocks down in offset order, skipping pinned ones, so gaps remain only in front of pinned
// blocks and at the end. With blocks of 8 at 16 and at 32, the second moves to 24; if it is
// pinned, the gap of 8 stays. minFree does not affect the work.
UINT LocalHeap::Compact(UINT minFree) {
  // The moves copy whole lengths, including rounding bytes that are marked.
  Unpoison(Mem(begin_), end_ - begin_);
  uint32_t dst = begin_;
  // Offsets are the keys of used_, so the new map is built aside while the old one is walked.
  std::map<uint32_t, HLOCAL> moved;
  for (auto& [off, h] : used_) {
    Block& b = blocks_.at(h);
    if (!b.Pinned() && dst < b.off) {
      std::memmove(Mem(dst), Mem(b.off), b.len);
      b.off = dst;
    }
    moved[b.off] = h;
    dst = b.off + b.len;
  }
  used_ = std::move(moved);
  free_.clear();
  uint32_t at = begin_;
  for (auto& [off, h] : used_) {
    if (off > at) free_[at] = off - at;
    at = off + blocks_.at(h).len;
  }
  if (end_ > at) free_[at] = end_ - at;
  Shadow();
  return LargestFree();
}

// Gives back the free tail of a heap that reaches the end of its segment, keeping at least keep
// bytes from its start. With begin 16, end 4096, a tail from 1000 and keep 500, the new end is
// 1008 and 8 bytes stay free. Blocks are not moved, so call Compact first to gain more.
UINT LocalHeap::Shrink(UINT keep) {
  if (end_ == seg_.size && !free_.empty()) {
    auto last = std::prev(free_.end());
    if (last->first + last->second == end_) {
      uint32_t newEnd = std::max(last->first, std::min(end_, begin_ + Round4(keep)));
      newEnd = std::min(end_, (newEnd + 15) & ~uint32_t(15));
      if (newEnd < end_ && ResizeGlobalInPlace(seg_, newEnd)) {
        // Saved before the erase, which invalidates last.
        const uint32_t start = last->first;
        free_.erase(last);
        if (newEnd > start) free_[start] = newEnd - start;
        end_ = newEnd;
        Shadow();
      }
    }
  }
  return UINT(std::min<uint32_t>(end_, 0xFFFF));
}

}  // namespace platform::kernel

using namespace platform::kernel;

extern "C" {

// uEndAddr is the last byte included, so 0 and 0x0FFF give a heap from 16 to 4096. The segment is
// enlarged in place if it is too short, and a heap with live blocks is not replaced.
WINAPI_EXPORT BOOL LocalInit(UINT uSegment, UINT uStartAddr, UINT uEndAddr) {
  KERNEL_LOCK;
  GlobalBlock* seg = FindGlobal(uSegment);
  if (!seg || seg->discarded || uStartAddr > uEndAddr) return FALSE;
  const uint32_t begin = Round4(uStartAddr) + kHeapHeader;
  uint32_t end = uint32_t(uEndAddr) + 1;
  if (begin >= end) return FALSE;
  if (seg->heap && seg->heap->LiveBlocks()) return FALSE;
  if (end > seg->size && !ResizeGlobalInPlace(*seg, end)) return FALSE;
  // The new heap may cover a different range, so marks of the old one are lifted first.
  if (seg->heap) Unpoison(seg->Base() + seg->heap->Begin(), seg->heap->End() - seg->heap->Begin());
  seg->heap = std::make_unique<LocalHeap>(*seg, begin, end);
  std::memset(seg->Base() + begin - kHeapHeader, 0, kHeapHeader);
  // The lock is left in place on success. A moveable segment can therefore not be freed until the
  // caller unlocks it.
  GlobalLock(uSegment);
  return TRUE;
}

WINAPI_EXPORT HLOCAL LocalAlloc(UINT fuAllocFlags, UINT fuAlloc) {
  KERNEL_LOCK;
  LocalHeap* h = Current();
  return h ? h->Alloc(fuAllocFlags, fuAlloc) : 0;
}

WINAPI_EXPORT HLOCAL LocalReAlloc(HLOCAL hloc, UINT fuNewSize, UINT fuFlags) {
  KERNEL_LOCK;
  LocalHeap* h = Current();
  return h ? h->ReAlloc(hloc, fuNewSize, fuFlags) : 0;
}

WINAPI_EXPORT HLOCAL LocalFree(HLOCAL hloc) {
  KERNEL_LOCK;
  LocalHeap* h = Current();
  // Without a heap the handle comes back, which is the failure result of Free too.
  return h ? h->Free(hloc) : hloc;
}

WINAPI_EXPORT void NEAR* LocalLock(HLOCAL hloc) {
  KERNEL_LOCK;
  LocalHeap* h = Current();
  return h ? h->Lock(hloc) : nullptr;
}

WINAPI_EXPORT BOOL LocalUnlock(HLOCAL hloc) {
  KERNEL_LOCK;
  LocalHeap* h = Current();
  return h ? h->Unlock(hloc) : FALSE;
}

WINAPI_EXPORT UINT LocalSize(HLOCAL hloc) {
  KERNEL_LOCK;
  LocalHeap* h = Current();
  return h ? h->Size(hloc) : 0;
}

WINAPI_EXPORT UINT LocalFlags(HLOCAL hloc) {
  KERNEL_LOCK;
  LocalHeap* h = Current();
  return h ? h->Flags(hloc) : LMEM_INVALID_HANDLE;
}

// Finds the heap from the address, so it also works for a heap that is not the current one.
WINAPI_EXPORT HLOCAL LocalHandle(const void NEAR* pvMem) {
  KERNEL_LOCK;
  HGLOBAL seg = GlobalPtrHandle(pvMem);
  LocalHeap* h = HeapOf(seg);
  return h ? h->HandleAt(GlobalPtrOffset(pvMem)) : 0;
}

WINAPI_EXPORT UINT LocalCompact(UINT uMinFree) {
  KERNEL_LOCK;
  LocalHeap* h = Current();
  return h ? h->Compact(uMinFree) : 0;
}

WINAPI_EXPORT UINT LocalShrink(HGLOBAL hSeg, UINT cbShrink) {
  KERNEL_LOCK;
  LocalHeap* h = hSeg ? HeapOf(hSeg) : Current();
  return h ? h->Shrink(cbShrink) : 0;
}

// Zero selects the task's own heap. The segment is not checked here; if it has no heap, calls that
// use the current heap fail. Handles are looked up in the current heap, so select the one they
// came from.
WINAPI_EXPORT HGLOBAL PlatformSetLocalHeap(HGLOBAL hSeg) {
  KERNEL_LOCK;
  HGLOBAL old = L().current;
  L().current = hSeg;
  return old;
}

WINAPI_EXPORT HGLOBAL PlatformGetLocalHeap(void) {
  KERNEL_LOCK;
  if (L().current) return L().current;
  // TaskHeap has to run first, because it may be what sets taskHeap.
  return TaskHeap() ? L().taskHeap : 0;
}

}  // extern "C"
