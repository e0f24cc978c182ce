// Global blocks, local heaps and the far-pointer split.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

bool AllBytes(const void* p, size_t n, uint8_t v) {
  auto b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != v) return false;
  return true;
}

// Writes a pattern in which neighbours differ: seed 3 gives 3, 10, 17 and so on, modulo 256. Since
// 7 is odd, it repeats only after 256 bytes, so bytes that slipped by a few places are noticed by
// Holds.
void Fill(void* p, size_t n, uint8_t seed) {
  auto b = static_cast<uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
}

// Must use the same formula as Fill. Passing a smaller n than was filled checks just the start,
// which is what should survive a resize.
bool Holds(const void* p, size_t n, uint8_t seed) {
  auto b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != uint8_t(seed + i * 7)) return false;
  return true;
}

// ---- global blocks ----

TEST(GlobalMemory, SizesAreExactAndZeroInitClears) {
  // The sizes sit on and beside the 16-byte and 64 KB boundaries, and end at 0x1000000, the 16 MB
  // maximum; one byte more is refused in LimitsRefuseWithoutHarm.
  for (DWORD size : {1u, 16u, 17u, 4097u, 20000u, 65535u, 65536u, 70001u, 0x1000000u}) {
    HGLOBAL h = GlobalAlloc(GHND, size);
    ASSERT_NE(h, 0) << size;
    EXPECT_EQ(GlobalSize(h), size) << "the data's length, never padded";
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllBytes(p, size, 0)) << size;
    EXPECT_EQ(GlobalPtrHandle(static_cast<char*>(p) + size - 1), h);
    EXPECT_EQ(GlobalPtrHandle(static_cast<char*>(p) + size), 0);
    EXPECT_EQ(GlobalPtrOffset(p), 0) << "a locked block starts at offset 0";
    // If a later GHND block reused these bytes without clearing them, the zero check above would
    // find 0xA5.
    std::memset(p, 0xA5, size);  // dirty it before it goes back
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), 0);
  }
}

TEST(GlobalMemory, LockCountsForMoveableBlocksOnly) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_DDESHARE, 100);
  ASSERT_NE(h, 0);
  // The low byte of the flags is the lock count, 0 here, so GMEM_MOVEABLE, whose value is 2, is
  // not reported: it would read as two locks.
  EXPECT_EQ(GlobalFlags(h), UINT(GMEM_DISCARDABLE | GMEM_DDESHARE));
  void* p1 = GlobalLock(h);
  void* p2 = GlobalLock(h);
  EXPECT_EQ(p1, p2);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  // GlobalFree returns 0 on success and the handle itself when it refuses.
  EXPECT_EQ(GlobalFree(h), h) << "a locked block is not freed";
  // GlobalUnlock tells whether locks remain: 2 to 1 gives TRUE, 1 to 0 gives FALSE, and at 0 it
  // stays FALSE.
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h)) << "no count below zero";
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(GlobalFree(h), 0);

  // GPTR makes a fixed block. Locking it only yields its address, so it can be freed with no
  // unlock to match.
  HGLOBAL f = GlobalAlloc(GPTR, 64);
  ASSERT_NE(f, 0);
  EXPECT_NE(GlobalLock(f), nullptr);
  EXPECT_EQ(GlobalFlags(f) & GMEM_LOCKCOUNT, 0u);
  EXPECT_FALSE(GlobalUnlock(f));
  EXPECT_EQ(GlobalFree(f), 0) << "fixed blocks keep no lock count";
}

TEST(GlobalMemory, StaleAndBadHandlesGiveFailureValues) {
  HGLOBAL h = GlobalAlloc(GHND, 32);
  ASSERT_EQ(GlobalFree(h), 0);
  // Three kinds of bad handle: one just freed, zero, and a made-up value. No block is allocated
  // before the loop ends, so h stays stale throughout.
  for (HGLOBAL bad : {h, HGLOBAL(0), HGLOBAL(0xFFFF)}) {
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_FALSE(GlobalUnlock(bad));
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GlobalFlags(bad), UINT(GMEM_INVALID_HANDLE));
    EXPECT_EQ(GlobalHandle(bad), 0u);
    EXPECT_EQ(GlobalReAlloc(bad, 64, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalFree(bad), bad);
  }
  HGLOBAL next = GlobalAlloc(GHND, 32);
  EXPECT_NE(next, h) << "a freed handle is not given out again at once";
  GlobalFree(next);
}

TEST(GlobalMemory, ReAllocKeepsContentsAndMovesOnlyWhenAllowed) {
  // Locked moveable: grows in place up to 64 KB, refuses to move beyond.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1000);
  auto p = static_cast<uint8_t*>(GlobalLock(h));
  Fill(p, 1000, 3);
  // 60000 bytes stay under 64 KB, so the block grows where it is and p remains good although the
  // lock is held.
  EXPECT_EQ(GlobalReAlloc(h, 60000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  // This lock only reads the address again. The unlock after it brings the count back to 1, or the
  // FALSE expected further down would not come.
  EXPECT_EQ(GlobalLock(h), p);
  GlobalUnlock(h);
  EXPECT_TRUE(Holds(p, 1000, 3));
  EXPECT_TRUE(AllBytes(p + 1000, 60000 - 1000, 0)) << "ZEROINIT clears what growing adds";
  // The refusal must leave the block untouched: size and contents are checked right after.
  EXPECT_EQ(GlobalReAlloc(h, 200000, GMEM_MOVEABLE), 0) << "a locked block may not move";
  EXPECT_EQ(GlobalSize(h), 60000u);
  EXPECT_TRUE(Holds(p, 1000, 3));
  EXPECT_EQ(GlobalReAlloc(h, 100, 0), h) << "shrinking in place";
  EXPECT_EQ(GlobalSize(h), 100u);
  EXPECT_FALSE(GlobalUnlock(h));

  // Unlocked: may move, keeps contents.
  EXPECT_EQ(GlobalReAlloc(h, 300000, GMEM_MOVEABLE), h);
  auto q = static_cast<uint8_t*>(GlobalLock(h));
  // Only 100 bytes can be compared, because the shrink to 100 gave up the rest. The pointer is
  // fetched anew since the block may have moved.
  EXPECT_TRUE(Holds(q, 100, 3));
  // The last byte lies far beyond the first 64 KB, and the lookup still finds the block it belongs
  // to.
  EXPECT_EQ(GlobalPtrHandle(q + 299999), h);
  GlobalUnlock(h);
  GlobalFree(h);

  // Fixed: moves only when the caller says GMEM_MOVEABLE.
  HGLOBAL f = GlobalAlloc(GMEM_FIXED | GMEM_NODISCARD | GMEM_ZEROINIT, 40000);
  Fill(GlobalLock(f), 40000, 9);
  // The same growth is tried twice: without GMEM_MOVEABLE it fails, with it the handle stays and
  // the contents come along.
  EXPECT_EQ(GlobalReAlloc(f, 100000, 0), 0);
  EXPECT_EQ(GlobalReAlloc(f, 100000, GMEM_MOVEABLE | GMEM_NODISCARD), f);
  EXPECT_TRUE(Holds(GlobalLock(f), 40000, 9));
  EXPECT_EQ(GlobalFree(f), 0);
}

TEST(GlobalMemory, HandleFromAnyPointerInsideTheBlock) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 5000);
  auto p = static_cast<uint8_t*>(GlobalLock(h));
  struct Case {
    size_t at;
    WORD offset;
  } cases[] = {{0, 0}, {1, 1}, {4095, 4095}, {4096, 4096}, {4999, 4999}};
  for (auto c : cases) {
    EXPECT_EQ(GlobalPtrHandle(p + c.at), h) << c.at;
    EXPECT_EQ(GlobalPtrOffset(p + c.at), c.offset) << c.at;
    EXPECT_EQ(OFFSETOF(p + c.at), c.offset);
    // GlobalHandle takes the selector half of a far pointer and returns the handle in its low
    // word.
    EXPECT_EQ(LOWORD(GlobalHandle(SELECTOROF(p + c.at))), h);
    // Joining handle and offset must give back the very pointer that was split.
    EXPECT_EQ(PlatformMakeFarPtr(h, c.offset), p + c.at);
  }
  EXPECT_EQ(GlobalPtrHandle(p + 5000), 0) << "past the end";
  int onStack = 0;
  EXPECT_EQ(GlobalPtrHandle(&onStack), 0);
  // A pointer outside every global block has no handle, and its offset is simply the low word of
  // its address.
  EXPECT_EQ(GlobalPtrOffset(&onStack), LOWORD(&onStack));
  EXPECT_EQ(GlobalPtrHandle(nullptr), 0);
  EXPECT_EQ(PlatformMakeFarPtr(h, 5000), nullptr);
  Fill(p, 5000, 4);
  // Source and target overlap by 3999 bytes. A plain forward byte copy would repeat p[0] all the
  // way along; Holds passes only if the old bytes arrived intact.
  hmemcpy(p + 1, p, 4000);  // overlapping, as a huge copy may
  EXPECT_TRUE(Holds(p + 1, 4000, 4));
  // A null source and a negative count must get through without a crash. Taken as unsigned, -1
  // would be an enormous length.
  hmemcpy(p, nullptr, 10);
  hmemcpy(p, p + 1, -1);
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST(GlobalMemory, ZeroBytesDiscardAndRefill) {
  // Zero bytes mean two things: a fixed block is refused, while a moveable one gets a handle with
  // no memory, already marked discarded.
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), 0);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 0);
  ASSERT_NE(h, 0);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDED);
  EXPECT_EQ(GlobalLock(h), nullptr);
  // A discarded handle is brought back by resizing it, and keeps its value.
  EXPECT_EQ(GlobalReAlloc(h, 50, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_FALSE(GlobalFlags(h) & GMEM_DISCARDED);
  auto p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  // GlobalDiscard returns the handle on success and 0 when it refuses, the reverse of GlobalFree.
  EXPECT_EQ(GlobalDiscard(h), 0) << "a locked block is not discarded";
  GlobalUnlock(h);
  EXPECT_EQ(GlobalDiscard(h), h);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalPtrHandle(p), 0) << "its memory is gone";
  EXPECT_EQ(GlobalFree(h), 0);
}

TEST(GlobalMemory, ModifyChangesFlagsOnly) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
  // With GMEM_MODIFY the size argument is ignored, so the 0 does not empty the block: it still has
  // 64 bytes afterwards.
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDABLE);
  EXPECT_EQ(GlobalSize(h), 64u);
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY), h);
  EXPECT_FALSE(GlobalFlags(h) & GMEM_DISCARDABLE);
  GlobalFree(h);
}

TEST(GlobalMemory, LimitsRefuseWithoutHarm) {
  EXPECT_EQ(GlobalAlloc(GHND, 0x1000001), 0) << "over 16 MB";
  DWORD before = GetFreeSpace(0);
  HGLOBAL h = GlobalAlloc(GHND, 1 << 20);
  ASSERT_NE(h, 0);
  EXPECT_EQ(before - GetFreeSpace(0), DWORD(1 << 20));
  // Turns free space into used space, counting from a total of 0x10000000 bytes, which is 256 MB.
  // The limit is then set to leave room for one block of 4096 bytes and no more.
  const DWORD used = 0x10000000 - GetFreeSpace(0);
  DWORD old = PlatformSetGlobalLimit(used + 4096);
  HGLOBAL last = GlobalAlloc(GHND, 4096);
  EXPECT_NE(last, 0) << "exactly what is left";
  EXPECT_EQ(GlobalAlloc(GHND, 16), 0) << "nothing left";
  EXPECT_EQ(GetFreeSpace(0), 0u);
  // Growing needs another megabyte that is not there. The old block must survive the refusal at
  // its old size.
  EXPECT_EQ(GlobalReAlloc(h, 2 << 20, GMEM_MOVEABLE), 0);
  EXPECT_EQ(GlobalSize(h), DWORD(1 << 20));
  GlobalFree(last);
  GlobalFree(h);
  // The limit applies beyond this test, so it is put back once the blocks are freed.
  PlatformSetGlobalLimit(old);
}

// ---- local heaps ----

// A segment with a heap over all of it, made current for the test.
struct HeapFixture : ::testing::Test {
  HGLOBAL seg = 0, old = 0;
  // LocalInit takes the last usable offset, not a length: a size of 0x4000 gives the range 0 to
  // 0x3FFF. The previous heap is kept in old for TearDown.
  void Make(DWORD size, UINT flags = GMEM_MOVEABLE | GMEM_NODISCARD | GMEM_ZEROINIT | GMEM_DDESHARE) {
    seg = GlobalAlloc(flags, size);
    ASSERT_NE(seg, 0);
    ASSERT_NE(GlobalLock(seg), nullptr);
    ASSERT_TRUE(LocalInit(seg, 0, UINT(size - 1)));
    old = PlatformSetLocalHeap(seg);
  }
  void TearDown() override {
    // The segment stops being the current heap before it is freed.
    PlatformSetLocalHeap(old);
    if (seg) {
      GlobalUnlock(seg);
      // Two unlocks match two locks, the one in Make and the one LocalInit takes; with either
      // left, GlobalFree would refuse. Local blocks a test leaves behind go with the segment.
      GlobalUnlock(seg);
      EXPECT_EQ(GlobalFree(seg), 0);
    }
  }
};

TEST_F(HeapFixture, BlocksLieInTheSegmentAwayFromOffsetZero) {
  Make(0x4000);
  EXPECT_EQ(GlobalFlags(seg) & GMEM_LOCKCOUNT, 2u) << "LocalInit locks its segment";
  EXPECT_EQ(PlatformGetLocalHeap(), seg);
  std::vector<HLOCAL> hs;
  for (UINT size : {1u, 7u, 100u, 4000u}) {
    HLOCAL h = LocalAlloc(LMEM_ZEROINIT, size);
    ASSERT_NE(h, 0) << size;
    void* p = LocalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GlobalPtrHandle(p), seg);
    // Offset 0 would look like a null near pointer, so no block may start there.
    EXPECT_NE(GlobalPtrOffset(p), 0);
    EXPECT_EQ(LocalSize(h), size);
    EXPECT_TRUE(AllBytes(p, LocalSize(h), 0));
    EXPECT_EQ(LocalHandle(p), h);
    // LocalHandle accepts a pointer anywhere in the block, here its last byte.
    EXPECT_EQ(LocalHandle(static_cast<char*>(p) + LocalSize(h) - 1), h);
    hs.push_back(h);
  }
  for (HLOCAL h : hs) EXPECT_EQ(LocalFree(h), 0);
}

TEST_F(HeapFixture, FullHeapGrowsTo64KThenFails) {
  Make(0x4000);
  // A request as big as the heap still fits: the segment grows.
  HLOCAL big = LocalAlloc(LMEM_ZEROINIT, 0x4000);
  ASSERT_NE(big, 0);
  EXPECT_GT(GlobalSize(seg), 0x4000u);
  std::vector<HLOCAL> hs;
  // Allocates until the heap refuses. The first block took 16 KB of the 64, so at most 48 of these
  // can fit; the bound of 64 stops the loop if the heap never reports that it is full.
  for (;;) {
    HLOCAL h = LocalAlloc(LMEM_FIXED, 1024);
    if (!h) break;
    hs.push_back(h);
    ASSERT_LT(hs.size(), 64u);
  }
  EXPECT_LE(GlobalSize(seg), 0x10000u);
  EXPECT_GE(hs.size(), 40u) << "the heap filled its 64 KB";
  // What was allocated survived, and a freed block can be taken again.
  std::memset(LocalLock(hs[5]), 0x5A, 1024);
  ASSERT_EQ(LocalFree(hs[4]), 0);
  HLOCAL again = LocalAlloc(LMEM_FIXED, 1024);
  EXPECT_NE(again, 0);
  EXPECT_TRUE(AllBytes(LocalLock(hs[5]), 1024, 0x5A));
  // The one freed hole has been refilled, and what is left over is too small for 2048 bytes.
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 2048), 0);
}

TEST_F(HeapFixture, HandlesBelongToTheirHeap) {
  Make(0x4000);
  HLOCAL h = LocalAlloc(LHND, 40);
  ASSERT_NE(h, 0);
  char* p = static_cast<char*>(LocalLock(h));
  std::strcpy(p, "kept");
  LocalUnlock(h);

  // PlatformSetLocalHeap returns the heap that was current, here seg, so it can be put back below.
  HGLOBAL mine = PlatformSetLocalHeap(0);  // the task's own heap
  EXPECT_EQ(LocalLock(h), nullptr) << "another heap's handle";
  EXPECT_EQ(LocalFree(h), h);
  // LocalLock looks a handle up in the current heap, but a far pointer carries its segment, so
  // this works while another heap is current.
  EXPECT_EQ(LocalHandle(p), h) << "a pointer names its heap itself";
  HLOCAL t = LocalAlloc(LPTR, 16);
  EXPECT_NE(t, 0) << "the task heap needs no LocalInit";
  EXPECT_EQ(LocalFree(t), 0);
  PlatformSetLocalHeap(mine);

  EXPECT_STREQ(static_cast<char*>(LocalLock(h)), "kept");
  LocalUnlock(h);
  EXPECT_EQ(LocalFree(h), 0);
  EXPECT_EQ(LocalLock(h), nullptr) << "stale";
  EXPECT_EQ(LocalSize(h), 0u);
  EXPECT_EQ(LocalFlags(h), UINT(LMEM_INVALID_HANDLE));
  EXPECT_EQ(LocalReAlloc(h, 10, LMEM_MOVEABLE), 0);
  EXPECT_EQ(LocalFree(h), h);
  HLOCAL fresh = LocalAlloc(LHND, 40);
  EXPECT_NE(fresh, h) << "a freed local handle is not given out again at once";
  EXPECT_EQ(LocalFree(fresh), 0);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 0), 0);
  EXPECT_FALSE(LocalInit(0, 0, 100));
  EXPECT_FALSE(LocalInit(0xFFFF, 0, 100));

  // A bad current heap makes allocation fail; it does not fall back to the task's heap.
  PlatformSetLocalHeap(0xFFFE);  // names no heap
  EXPECT_EQ(LocalAlloc(LPTR, 4), 0);
  PlatformSetLocalHeap(seg);
}

TEST_F(HeapFixture, ReAllocMovesOnlyUnpinnedBlocks) {
  Make(0x1000);
  HLOCAL a = LocalAlloc(LMEM_MOVEABLE, 100);
  HLOCAL wall = LocalAlloc(LMEM_FIXED, 16);  // keeps a from growing in place
  ASSERT_TRUE(a && wall);
  Fill(LocalLock(a), 100, 1);
  // Locked: cannot move, stays as it was.
  EXPECT_EQ(LocalReAlloc(a, 400, LMEM_MOVEABLE), 0);
  EXPECT_EQ(LocalSize(a), 100u);
  EXPECT_EQ(LocalFree(a), a);
  LocalUnlock(a);
  // Once unlocked, the block can go to a larger place. The handle stays the same, but the address
  // must be fetched again.
  EXPECT_EQ(LocalReAlloc(a, 400, LMEM_MOVEABLE | LMEM_ZEROINIT), a);
  auto p = static_cast<uint8_t*>(LocalLock(a));
  EXPECT_TRUE(Holds(p, 100, 1));
  EXPECT_TRUE(AllBytes(p + 100, 300, 0));
  LocalUnlock(a);

  LocalFree(wall);
  LocalFree(a);
}

TEST_F(HeapFixture, FixedBlocksResizeOnlyInPlace) {
  Make(0x1000);
  HLOCAL f = LocalAlloc(LMEM_FIXED, 64);
  HLOCAL f2 = LocalAlloc(LMEM_FIXED, 64);
  void* fp = LocalLock(f);
  Fill(fp, 64, 2);
  // f2 lies right behind f, so there is no room for 128 bytes until f2 is freed.
  EXPECT_EQ(LocalReAlloc(f, 128, 0), 0) << "the next bytes are taken";
  EXPECT_EQ(LocalFree(f2), 0);
  EXPECT_EQ(LocalReAlloc(f, 128, 0), f) << "now in place";
  EXPECT_EQ(LocalLock(f), fp);
  EXPECT_TRUE(Holds(fp, 64, 2));
  EXPECT_EQ(LocalReAlloc(f, 20, 0), f);
  EXPECT_EQ(LocalSize(f), 20u);
  EXPECT_EQ(LocalLock(f), fp);
  // A fixed block moves when the caller allows it; the handle stays.
  HLOCAL g = LocalAlloc(LMEM_FIXED, 16);
  EXPECT_EQ(LocalReAlloc(f, 3000, 0), 0);
  EXPECT_EQ(LocalReAlloc(f, 3000, LMEM_MOVEABLE), f);
  EXPECT_NE(LocalLock(f), fp);
  // Only the first 20 bytes are left to compare after the shrink to 20.
  EXPECT_TRUE(Holds(LocalLock(f), 20, 2));
  LocalFree(g);
  LocalFree(f);
}

TEST_F(HeapFixture, DiscardKeepsTheHandle) {
  Make(0x1000);
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_DISCARDABLE, 32);
  EXPECT_EQ(LocalFlags(h) & LMEM_DISCARDABLE, UINT(LMEM_DISCARDABLE));
  // Discarding drops the memory but not the handle: locking then gives null until LocalReAlloc
  // supplies new memory.
  EXPECT_EQ(LocalDiscard(h), h);
  EXPECT_TRUE(LocalFlags(h) & LMEM_DISCARDED);
  EXPECT_EQ(LocalLock(h), nullptr);
  EXPECT_EQ(LocalReAlloc(h, 48, LMEM_MOVEABLE | LMEM_ZEROINIT), h);
  EXPECT_TRUE(AllBytes(LocalLock(h), 48, 0));
  LocalUnlock(h);
  EXPECT_EQ(LocalFree(h), 0);
  // A moveable block of zero bytes starts out in the same discarded state.
  HLOCAL e = LocalAlloc(LMEM_MOVEABLE, 0);
  EXPECT_NE(e, 0);
  EXPECT_TRUE(LocalFlags(e) & LMEM_DISCARDED);
  EXPECT_EQ(LocalFree(e), 0);
}

TEST_F(HeapFixture, CompactJoinsFreeSpaceAroundLockedBlocks) {
  Make(0x2000);
  std::vector<HLOCAL> hs;
  for (int i = 0; i < 12; ++i) {
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE, 512);
    ASSERT_NE(h, 0);
    Fill(LocalLock(h), 512, uint8_t(i));
    LocalUnlock(h);
    hs.push_back(h);
  }
  // The heap keeps 16 bytes for itself and the blocks take 12 times 512, so 6160 of the 8192 bytes
  // remain.
  EXPECT_EQ(LocalShrink(seg, 0), 16u + 12 * 512) << "the free end goes back to the segment";
  EXPECT_EQ(GlobalSize(seg), 16u + 12 * 512);
  void* pinned = LocalLock(hs[11]);
  // Frees blocks 0, 2, 4, 6 and 8, leaving five separate gaps of 512 bytes. A free run of 2560 can
  // then come about only by moving the unlocked blocks between them.
  for (int i = 0; i < 10; i += 2) LocalFree(hs[i]);
  UINT largest = LocalCompact(0);
  EXPECT_GE(largest, 5u * 512) << "the gaps came together";
  // The surviving odd blocks may have new addresses, so each is reached through its handle again.
  for (int i = 1; i < 12; i += 2) EXPECT_TRUE(Holds(LocalLock(hs[i]), 512, uint8_t(i))) << i;
  EXPECT_EQ(LocalLock(hs[11]), pinned) << "a locked block stays";
}

// A heap over part of a segment never writes outside its range, and cannot grow.
TEST(LocalHeap, HeapInsideASegmentKeepsToItsRange) {
  HGLOBAL seg = GlobalAlloc(GMEM_FIXED, 0x400);
  auto base = static_cast<uint8_t*>(GlobalLock(seg));
  // Marks the whole segment, so a write outside the heap's range shows as a byte that is no longer
  // 0xEE.
  std::memset(base, 0xEE, 0x400);
  // Both offsets are inclusive: 0x100 to 0x1FF is 256 bytes. The heap uses the first 16, so blocks
  // start at 0x110.
  ASSERT_TRUE(LocalInit(seg, 0x100, 0x1FF));
  {
    LocalHeapScope scope(seg);
    std::vector<HLOCAL> hs;
    // The loop ends by itself, since a heap over part of a segment cannot grow and at last returns
    // 0.
    while (HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 24)) {
      auto p = static_cast<uint8_t*>(LocalLock(h));
      ASSERT_GE(p, base + 0x110);
      ASSERT_LE(p + 24, base + 0x200);
      std::memset(p, 0x11, 24);
      LocalUnlock(h);
      hs.push_back(h);
    }
    // 0x200 less 0x110 is 240 bytes, which makes exactly ten blocks of 24 with nothing lost
    // between them.
    EXPECT_EQ(hs.size(), size_t((0x200 - 0x110) / 24));
    EXPECT_TRUE(AllBytes(base, 0x100, 0xEE));
    EXPECT_TRUE(AllBytes(base + 0x200, 0x200, 0xEE));
    EXPECT_EQ(GlobalSize(seg), 0x400u);
    // Freeing every other block gives the compaction gaps to close.
    for (size_t i = 0; i < hs.size(); i += 2) LocalFree(hs[i]);
    LocalCompact(0);
    EXPECT_TRUE(AllBytes(base + 0x200, 0x200, 0xEE)) << "compaction stays inside too";
    EXPECT_FALSE(LocalInit(seg, 0x100, 0x1FF)) << "a heap with live blocks is not made again";
    // The start lies after the end, so the range is refused.
    EXPECT_FALSE(LocalInit(seg, 0x300, 0x200));
    for (size_t i = 1; i < hs.size(); i += 2) EXPECT_EQ(LocalFree(hs[i]), 0);
  }
  EXPECT_EQ(GlobalFree(seg), 0) << "a fixed segment keeps no lock";
}

// The sub-heap pattern: a shared moveable segment, locked, a heap over it, zeroed
// fixed blocks locked in it, and the segment freed after both locks are undone.
TEST(LocalHeap, SubHeapLifecycle) {
  for (UINT heapSize : {16384u, 20000u, 32767u}) {
    SCOPED_TRACE(heapSize);
    HGLOBAL seg = GlobalAlloc(0x2062, heapSize);
    ASSERT_NE(seg, 0);
    ASSERT_NE(GlobalLock(seg), nullptr);
    ASSERT_TRUE(LocalInit(seg, 0, heapSize - 1));
    // These pointers stay good while the heap grows for the next request, because the segment is
    // locked and a locked one grows in place up to 64 KB.
    std::vector<void*> ptrs;
    {
      LocalHeapScope scope(seg);
      // A request as big as the heap fits; so does one more after it.
      for (UINT n : {heapSize, UINT(10)}) {
        HLOCAL h = LocalAlloc(LMEM_ZEROINIT, n);
        ASSERT_NE(h, 0) << n;
        void* p = LocalLock(h);
        EXPECT_TRUE(AllBytes(p, n, 0));
        EXPECT_NE(OFFSETOF(p), 0);
        EXPECT_EQ(SELECTOROF(p), seg);
        ptrs.push_back(p);
      }
    }
    EXPECT_NE(PlatformGetLocalHeap(), seg) << "the scope restored the heap";
    {
      LocalHeapScope scope(seg);
      for (void* p : ptrs) {
        // Only the pointer was kept, so the handle is recovered from it before unlocking and
        // freeing.
        HLOCAL h = LocalHandle(p);
        LocalUnlock(h);
        EXPECT_EQ(LocalFree(h), 0);
      }
    }
    // TRUE means the other lock is still held and FALSE that the count reached 0, which GlobalFree
    // needs.
    EXPECT_TRUE(GlobalUnlock(seg));
    EXPECT_FALSE(GlobalUnlock(seg));
    EXPECT_EQ(GlobalFree(seg), 0);
  }
}

// Random allocations, resizes and frees against a model: no block ever loses or
// mixes its bytes, and the heap's accounting stays whole.
TEST_F(HeapFixture, RandomOperationsKeepEveryBlocksBytes) {
  Make(0x4000);
  // A constant seed repeats the same sequence on each run, so a reported step number can be
  // reached again.
  std::mt19937 rng(1234);
  // What the test believes about a live block. The bytes themselves are not stored: size and seed
  // are enough for Holds to work them out.
  struct Model {
    UINT size;
    uint8_t seed;
    bool moveable;
  };
  std::map<HLOCAL, Model> live;
  for (int step = 0; step < 4000; ++step) {
    // Of ten values, 0 to 3 allocate, 4 to 6 free, 7 and 8 resize, and 9 compacts. With nothing
    // live the step allocates whatever was drawn.
    int op = int(rng() % 10);
    if (op < 4 || live.empty()) {
      bool moveable = rng() & 1;
      // Seven times in eight the size is 1 to 200, otherwise 1 to 3000, so small blocks and large
      // holes mix.
      UINT size = 1 + rng() % (rng() % 8 ? 200 : 3000);
      HLOCAL h = LocalAlloc(moveable ? LMEM_MOVEABLE : LMEM_FIXED, size);
      // A full heap is an expected outcome here, so the step is simply skipped.
      if (!h) continue;
      ASSERT_FALSE(live.count(h));
      uint8_t seed = uint8_t(rng());
      void* p = LocalLock(h);
      Fill(p, size, seed);
      // Moveable blocks are left unlocked so that compaction and resizing can shift them; a lock
      // left here would pin them.
      if (moveable) LocalUnlock(h);
      live[h] = {size, seed, moveable};
    } else {
      auto it = std::next(live.begin(), long(rng() % live.size()));
      HLOCAL h = it->first;
      Model& m = it->second;
      if (op < 7) {
        ASSERT_EQ(LocalFree(h), 0);
        live.erase(it);
      } else if (op < 9) {
        UINT size = 1 + rng() % 2000;
        // Flags of 0 let a fixed block resize only in place. When that is refused, the model keeps
        // the old size, and later checks prove the block was left alone.
        UINT flags = m.moveable ? LMEM_MOVEABLE : 0;
        if (LocalReAlloc(h, size, flags)) {
          void* p = LocalLock(h);
          // Compares what both sizes share: going from 300 to 100 checks 100 bytes, and from 100
          // to 300 also 100. The refill then covers the new length.
          ASSERT_TRUE(Holds(p, std::min(size, m.size), m.seed)) << "step " << step;
          Fill(p, size, m.seed);
          if (m.moveable) LocalUnlock(h);
          m.size = size;
        }
      } else {
        LocalCompact(0);
      }
    }
    // Checks all live blocks now and then, which catches damage to blocks that the recent steps
    // did not touch.
    if (step % 97 == 0) {
      for (auto& [h, m] : live) {
        void* p = LocalLock(h);
        ASSERT_TRUE(Holds(p, m.size, m.seed)) << "step " << step;
        ASSERT_EQ(LocalSize(h), m.size);
        if (m.moveable) LocalUnlock(h);
      }
    }
  }
  for (auto& [h, m] : live) ASSERT_EQ(LocalFree(h), 0);
  // 32 KB in one piece is available only if the freed blocks were joined again.
  HLOCAL whole = LocalAlloc(LMEM_FIXED, 0x8000);
  EXPECT_NE(whole, 0) << "everything freed came back together";
  LocalFree(whole);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro and Clang through __has_feature. That test sits in its
// own nested #if because a compiler without __has_feature could not parse it.
#define KERNEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KERNEL_TEST_ASAN 1
#endif
#endif

namespace {

// Under the address sanitizer, bytes no block owns are reported when touched: past the
// end of a global block, in a freed local block, in a heap's free space.
TEST(MemoryGuard, StrayAccessesAreReported) {
#ifndef KERNEL_TEST_ASAN
  GTEST_SKIP() << "needs the address sanitizer";
#else
  // In this style the child process runs the test again from the start, which avoids forking a
  // process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  HGLOBAL g = GlobalAlloc(GHND, 100);
  // volatile keeps the compiler from dropping accesses whose results are not used.
  volatile char* gp = static_cast<char*>(GlobalLock(g));
  gp[99] = 1;
  // The sanitizer tracks memory in groups of 8 bytes. Byte 100 shares the group 96 to 103 with the
  // block's last bytes, so 104 is the first byte in a group wholly outside.
  EXPECT_DEATH(gp[104] = 1, "use-after-poison");

  HGLOBAL seg = GlobalAlloc(GHND, 0x1000);
  GlobalLock(seg);
  ASSERT_TRUE(LocalInit(seg, 0, 0xFFF));
  LocalHeapScope scope(seg);
  HLOCAL a = LocalAlloc(LMEM_FIXED, 64);
  HLOCAL b = LocalAlloc(LMEM_FIXED, 64);
  volatile char* pa = static_cast<char*>(LocalLock(a));
  volatile char* pb = static_cast<char*>(LocalLock(b));
  // The last byte of a and the first of b are owned and must stay usable, so the guard may not
  // reach over a block's edge.
  pa[63] = 1;
  pb[0] = 1;
  LocalFree(a);
  EXPECT_DEATH(pa[0] = 1, "use-after-poison");
  // b has 64 bytes, so index 200 falls in the heap's free space; here a read is reported, not just
  // a write.
  EXPECT_DEATH((void)pb[200], "use-after-poison");
  LocalFree(b);
#endif
}

}  // namespace
