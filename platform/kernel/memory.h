// The global heap's blocks and the local heaps that live in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "win/types.h"

#if defined(__SANITIZE_ADDRESS__)
#define KERNEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KERNEL_ASAN 1
#endif
#endif
#ifdef KERNEL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace platform::kernel {

// Under the address sanitizer, bytes that no block owns are marked, so that a stray
// read or write (past a block, after a free) is reported where it happens.
inline void Poison(const void* p, size_t n) {
#ifdef KERNEL_ASAN
  if (n) __asan_poison_memory_region(p, n);
#endif
}
inline void Unpoison(const void* p, size_t n) {
#ifdef KERNEL_ASAN
  if (n) __asan_unpoison_memory_region(p, n);
#endif
}

// Host memory behind one global block: an address range reserved once, of which the
// first pages are usable, so that the block grows and shrinks without moving.
class Reservation {
 public:
  Reservation() = default;
  ~Reservation();
  Reservation(Reservation&& o) noexcept { *this = std::move(o); }
  Reservation& operator=(Reservation&& o) noexcept;

  // Reserves room for `reserve` bytes and makes the first `size` usable; false when
  // the host refuses.
  bool Make(size_t size, size_t reserve);
  // Makes the first `size` bytes usable, within the reservation.
  bool Resize(size_t size);
  uint8_t* Base() const { return base_; }
  size_t Reserved() const { return reserved_; }
  explicit operator bool() const { return base_ != nullptr; }

 private:
  uint8_t* base_ = nullptr;
  size_t reserved_ = 0;
  size_t usable_ = 0;  // page multiple
  size_t marked_ = 0;  // extent whose sanitizer marks must be cleared before unmapping
};

class LocalHeap;

struct GlobalBlock {
  HGLOBAL handle = 0;
  UINT flags = 0;  // GMEM_MOVEABLE, GMEM_DISCARDABLE, GMEM_DDESHARE as given
  DWORD size = 0;  // 0 while discarded
  uint8_t locks = 0;
  bool discarded = false;
  Reservation mem;
  std::unique_ptr<LocalHeap> heap;

  bool Moveable() const { return flags & 0x0002; }
  uint8_t* Base() const { return mem.Base(); }
};

// Guards the heaps and atom tables: the API is for one thread, but a stray call from
// another must not tear them.
std::recursive_mutex& KernelMutex();
#define KERNEL_LOCK std::lock_guard<std::recursive_mutex> kernel_lock_(platform::kernel::KernelMutex())

GlobalBlock* FindGlobal(uintptr_t h);
// Grows or shrinks a block without moving it; false when it cannot.
bool ResizeGlobalInPlace(GlobalBlock& b, DWORD size);

// A heap of small blocks inside a global block, between two offsets.
class LocalHeap {
 public:
  LocalHeap(GlobalBlock& seg, uint32_t begin, uint32_t end);

  HLOCAL Alloc(UINT flags, UINT size);
  HLOCAL ReAlloc(HLOCAL h, UINT size, UINT flags);
  HLOCAL Free(HLOCAL h);
  void* Lock(HLOCAL h);
  BOOL Unlock(HLOCAL h);
  UINT Size(HLOCAL h) const;
  UINT Flags(HLOCAL h) const;
  HLOCAL HandleAt(uint32_t offset) const;
  UINT Compact(UINT minFree);
  UINT Shrink(UINT keep);

  size_t LiveBlocks() const { return blocks_.size(); }
  // Marks free bytes and padding again after the segment's memory was remapped.
  void Shadow();
  uint32_t Begin() const { return begin_; }
  uint32_t End() const { return end_; }
  UINT LargestFree() const;

 private:
  struct Block {
    uint32_t off = 0;   // 0 while discarded
    uint32_t len = 0;   // bytes taken in the arena (size rounded up to 4)
    uint32_t size = 0;  // bytes asked for
    UINT flags = 0;
    uint8_t locks = 0;
    bool discarded = false;
    bool Moveable() const { return flags & 0x0002; }
    bool Pinned() const { return !Moveable() || locks > 0; }
  };

  Block* Find(HLOCAL h);
  const Block* Find(HLOCAL h) const;
  HLOCAL NewHandle() const;
  // Finds room for len bytes: first fit, then compaction, then a larger segment.
  bool Place(uint32_t len, bool mayCompact, uint32_t* off);
  bool FirstFit(uint32_t len, uint32_t* off) const;
  bool Grow(uint32_t len);
  void Take(uint32_t off, uint32_t len);
  void Release(uint32_t off, uint32_t len);
  // Extends the block at off (len bytes) to newLen in place when the bytes after it
  // are free.
  bool ExtendInPlace(Block& b, uint32_t newLen);
  uint8_t* Mem(uint32_t off) const;
  void Expose(const Block& b) const;
  void Hide(uint32_t off, uint32_t len) const { Poison(Mem(off), len); }

  GlobalBlock& seg_;
  uint32_t begin_, end_;
  std::unordered_map<HLOCAL, Block> blocks_;
  std::map<uint32_t, uint32_t> free_;  // offset -> length, coalesced
  std::map<uint32_t, HLOCAL> used_;    // offset -> handle
};

}  // namespace platform::kernel
