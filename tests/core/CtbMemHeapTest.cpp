/*
 * Exercises a heap that cuts its blocks from a pool, a contiguous range whose end moves up and
 * down. The heap asks the pool for more space when no free chunk fits, and gives space back when
 * the free area at its top grows large enough. The first tests drive the pool and an unattached
 * heap directly; the rest use a fixture with a 2 MiB arena and predict addresses and usable sizes
 * exactly. A randomized workload at the end checks that blocks keep their contents and never
 * overlap. A pool has to be attached before anything can be allocated.
 */
#include "core/CtbMemHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/CtbMemPool.h"

namespace {

// A heap over an 8-aligned buffer of its own; the pool's limit keeps it inside the buffer.
class HeapTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(heap.AttachPool(arena.data(), arena.size() * 8)); }
  uint64_t PoolUsed() const { return heap.GetPool()->GetUsed(); }
  char* Alloc(size_t n) { return static_cast<char*>(heap.Allocate(n)); }
  // The counters are only refreshed by UpdateStatistics, so reading them without it could give an
  // old figure. The sum counts whole chunks, overhead included.
  uint32_t InUse() {
    heap.UpdateStatistics();
    return heap.GetInUseBytes();
  }

  // Declared before the heap, and so destroyed after it: the heap never outlives its memory.
  std::vector<uint64_t> arena = std::vector<uint64_t>(1 << 18);  // 2 MiB
  CtbMemHeap heap;
};

TEST(MemPool, GrowsToItsLimitThenRefuses) {
  std::vector<char> memory(1000);
  CtbMemPool pool(memory.data(), 1000);
  // MoreCore returns the end as it was before the move, which is where the new space begins:
  // offset 0 for the first 600 bytes, 600 for the next 400. A request for 0 therefore just reads
  // the current end.
  EXPECT_EQ(pool.MoreCore(600), memory.data());
  EXPECT_EQ(pool.MoreCore(400), memory.data() + 600);
  EXPECT_EQ(pool.MoreCore(0), memory.data() + 1000);
  try {
    pool.MoreCore(1);
    FAIL() << "growth past the limit was accepted";
  } catch (const std::bad_alloc& e) {
    EXPECT_EQ(std::string(e.what()), "bad allocation");
  }
  // The refused request moved nothing.
  EXPECT_EQ(pool.GetUsed(), 1000u);
  // Shrinking also returns the former end, 1000, while the used count falls to 700 and the maximum
  // stays.
  EXPECT_EQ(pool.MoreCore(-300), memory.data() + 1000);
  EXPECT_EQ(pool.GetUsed(), 700u);
  EXPECT_EQ(pool.GetMaximumUsed(), 1000u);
}

TEST(MemPool, WithoutLimitOnlyCounts) {
  std::vector<char> memory(16);
  // A limit of 0 means no limit, so the count may run far past the 16 real bytes. Giving back more
  // than was taken is still refused.
  CtbMemPool* pool = CtbMemPool::Create(memory.data(), 0);
  ASSERT_NE(pool, nullptr);
  pool->MoreCore(1 << 20);  // addresses only; nothing is touched
  EXPECT_EQ(pool->GetUsed(), 1u << 20);
  EXPECT_THROW(pool->MoreCore(-(2 << 20)), std::bad_alloc);
  delete pool;
}

// An unattached heap answers with null and does not throw; freeing null is allowed at any time.
TEST(MemHeap, WithoutPoolEveryAllocationFails) {
  CtbMemHeap heap;
  EXPECT_EQ(heap.Allocate(1), nullptr);
  EXPECT_EQ(heap.AllocateZeroed(2, 4), nullptr);
  EXPECT_EQ(heap.Reallocate(nullptr, 8), nullptr);
  EXPECT_EQ(heap.AllocateAligned(64, 8), nullptr);
  EXPECT_EQ(heap.Trim(0), 0);
  heap.Free(nullptr);
}

TEST(MemHeap, PoolLimitReachesTheCallerAsBadAlloc) {
  std::vector<uint64_t> memory(128);
  CtbMemHeap heap;
  ASSERT_TRUE(heap.AttachPool(memory.data(), 1000));
  EXPECT_NE(heap.Allocate(500), nullptr);
  // Running out of pool throws, unlike an oversized request, which returns null. The chunks would
  // take 504 and 608 bytes, 1112 together, against a limit of 1000.
  EXPECT_THROW(heap.Allocate(600), std::bad_alloc);
  // The heap is intact after the refusal.
  void* small = heap.Allocate(100);
  ASSERT_NE(small, nullptr);
  std::memset(small, 1, 100);
}

TEST(MemHeap, SecondPoolIsRefusedOnceSpaceWasTaken) {
  std::vector<uint64_t> first(64), second(64);
  CtbMemHeap heap;
  ASSERT_TRUE(heap.AttachPool(first.data()));
  ASSERT_TRUE(heap.AttachPool(second.data()));  // nothing taken yet: replaced
  ASSERT_NE(heap.Allocate(8), nullptr);
  // Once a block lives in the current pool, switching would leave the heap's chunks in two
  // unrelated ranges.
  EXPECT_FALSE(heap.AttachPool(first.data()));
}

TEST(MemHeap, MisalignedPoolStillGivesAlignedBlocks) {
  std::vector<uint64_t> memory(512);
  CtbMemHeap heap;
  // Starting three bytes past an 8-byte boundary forces the heap to skip a few bytes first; the
  // length is cut by the same three so the pool ends inside the vector.
  ASSERT_TRUE(heap.AttachPool(reinterpret_cast<char*>(memory.data()) + 3, memory.size() * 8 - 3));
  for (size_t n : {1, 30, 200}) {
    char* p = static_cast<char*>(heap.Allocate(n));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    std::memset(p, 5, n);
  }
}

// A chunk is the request plus 4 bytes of overhead, rounded up to a multiple of 8 and never under
// 16; the usable size is the chunk less those 4. So 12 gives a chunk of 16 and 12 usable, 13 gives
// 24 and 20, and 501 gives 512 and 508.
TEST_F(HeapTest, SmallRequestsGetSixteenByteChunks) {
  struct Case {
    size_t request;
    size_t usable;
  };
  for (Case c : {Case{0, 12}, Case{1, 12}, Case{12, 12}, Case{13, 20}, Case{20, 20}, Case{21, 28},
                 Case{500, 500}, Case{501, 508}, Case{5000, 5004}}) {
    char* p = Alloc(c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    EXPECT_EQ(heap.GetUsableSize(p), c.usable) << c.request;
    std::memset(p, 0xAB, heap.GetUsableSize(p));
  }
}

TEST_F(HeapTest, HugeRequestsAreRefused) {
  EXPECT_EQ(heap.Allocate(size_t{1} << 31), nullptr);
  EXPECT_EQ(heap.Reallocate(Alloc(8), size_t{1} << 31), nullptr);
  EXPECT_EQ(heap.AllocateAligned(size_t{1} << 31, 8), nullptr);
  EXPECT_EQ(heap.GetUsableSize(nullptr), 0u);
}

TEST_F(HeapTest, AllocateZeroedRefusesOverflowAndNegativeCounts) {
  EXPECT_EQ(heap.AllocateZeroed(-1, 8), nullptr);
  EXPECT_EQ(heap.AllocateZeroed(8, -1), nullptr);
  // The product must be checked before it is used: a wrapped one would yield a block far smaller
  // than the caller expects.
  EXPECT_EQ(heap.AllocateZeroed(INT64_MAX / 2, 3), nullptr);
  EXPECT_EQ(heap.AllocateZeroed(int64_t{1} << 32, int64_t{1} << 32), nullptr);  // wraps to 0
  EXPECT_EQ(heap.AllocateZeroed(65536, 65536), nullptr);  // 2^32: wraps to 0 in 32 bits
  EXPECT_EQ(heap.AllocateZeroed(65536, 32768), nullptr);  // 2^31
  // Reused memory is zeroed over its whole usable size.
  char* dirty = Alloc(70);
  std::memset(dirty, 0xFF, heap.GetUsableSize(dirty));
  // Keeps the block away from the top. Without it the freed block would join the top and its space
  // could go back to the pool.
  char* keep = Alloc(8);
  heap.Free(dirty);
  unsigned char* p = static_cast<unsigned char*>(heap.AllocateZeroed(10, 7));
  // Same address as before, so the zeros below come from clearing and not from untouched arena
  // memory.
  ASSERT_EQ(static_cast<void*>(p), static_cast<void*>(dirty));
  for (size_t i = 0; i < heap.GetUsableSize(p); ++i) EXPECT_EQ(p[i], 0) << i;
  heap.Free(keep);
}

// A freed block beside the top merges with it, and the surplus goes straight back to the pool,
// leaving at most a small remainder. Trim reports 1 when it gave something back and 0 when there
// was nothing to give.
TEST_F(HeapTest, FreeingTheBlockNextToTheTopGivesSpaceBack) {
  char* a = Alloc(100);
  const uint64_t afterA = PoolUsed();
  EXPECT_EQ(heap.Trim(0), 0);  // a top of 16 bytes is left as it is
  EXPECT_EQ(PoolUsed(), afterA);
  char* b = Alloc(1000);
  const uint64_t afterB = PoolUsed();
  EXPECT_GE(afterB, afterA + 1000);
  heap.Free(b);
  EXPECT_LE(PoolUsed(), afterA + 16);
  heap.Free(a);
  EXPECT_LE(PoolUsed(), 32u);
}

TEST_F(HeapTest, TrimThresholdDecidesWhenFreeingGivesBack) {
  // Option -1 sets how large the top may grow before Free shrinks the pool. The 1008-byte chunk
  // stays far under 1 MiB, so only the explicit Trim returns it.
  ASSERT_EQ(heap.SetOption(-1, 1 << 20), 1);
  Alloc(100);
  char* b = Alloc(1000);
  const uint64_t afterB = PoolUsed();
  heap.Free(b);
  EXPECT_EQ(PoolUsed(), afterB);
  EXPECT_EQ(heap.Trim(0), 1);
  EXPECT_LT(PoolUsed(), afterB);
}

TEST_F(HeapTest, TopPadKeepsSpareSpaceAtTheTop) {
  // Option -2 is extra space requested with each growth and also left in place when memory is
  // given back. An option number that is not known returns 0.
  ASSERT_EQ(heap.SetOption(-2, 4096), 1);
  char* a = Alloc(100);
  EXPECT_GE(PoolUsed(), 4096u);
  heap.Free(a);
  EXPECT_GE(PoolUsed(), 4096u);
  EXPECT_EQ(heap.SetOption(-3, 1), 0);
}

TEST_F(HeapTest, FreedChunksAreReusedAndMerged) {
  char* a = Alloc(40);
  char* b = Alloc(40);
  char* c = Alloc(40);
  char* guard = Alloc(8);
  heap.Free(b);
  // A freed block reports a usable size of 0, which other tests use to see that a block was
  // released.
  EXPECT_EQ(heap.GetUsableSize(b), 0u);
  EXPECT_EQ(Alloc(40), b);  // exact bin
  heap.Free(a);
  heap.Free(b);
  heap.Free(c);
  // The three neighbours are one free chunk again.
  char* big = Alloc(130);
  EXPECT_EQ(big, a);
  heap.Free(big);
  heap.Free(guard);
  EXPECT_EQ(InUse(), 0u);
}

TEST_F(HeapTest, SplitRemainderServesTheNextRequests) {
  char* big = Alloc(4000);
  char* guard = Alloc(8);
  heap.Free(big);
  char* first = Alloc(100);
  char* second = Alloc(100);
  EXPECT_EQ(first, big);
  // The freed chunk is cut from the front, each request taking 104 bytes, so the two blocks are
  // neighbours.
  EXPECT_EQ(second, big + 104);
  heap.Free(first);
  heap.Free(second);
  heap.Free(guard);
  EXPECT_EQ(InUse(), 0u);
}

// Larger free chunks would also serve most of these requests, yet each has to get back the block
// of its own size. The guards stop the freed blocks from merging into one.
TEST_F(HeapTest, LargeBinsGiveTheBestFit) {
  // Free chunks of several large sizes, separated by guards, then ask for each size.
  const size_t sizes[] = {3000, 1200, 9000, 600, 70000};
  std::vector<char*> blocks, guards;
  for (size_t size : sizes) {
    blocks.push_back(Alloc(size));
    guards.push_back(Alloc(8));
  }
  for (char* block : blocks) heap.Free(block);
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(Alloc(sizes[i]), blocks[i]) << sizes[i];
}

TEST_F(HeapTest, ReallocateGrowsIntoTheTopInPlace) {
  char* p = static_cast<char*>(heap.Reallocate(nullptr, 10));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcdefghij", 10);
  // The block is the last one before the top, so it can grow without moving, and its contents stay
  // where they are.
  EXPECT_EQ(heap.Reallocate(p, 5000), p);
  EXPECT_GE(heap.GetUsableSize(p), 5000u);
  EXPECT_EQ(std::memcmp(p, "abcdefghij", 10), 0);
}

TEST_F(HeapTest, ReallocateGrowsIntoAFreeSuccessor) {
  char* p = Alloc(40);
  char* next = Alloc(200);
  char* guard = Alloc(8);
  std::memcpy(p, "keep", 5);
  heap.Free(next);
  // The chunks of 48 and 208 bytes make 256, of which 160 are needed. The remaining 96 become a
  // free chunk, and the 64-byte chunk requested next lands there, before the guard.
  EXPECT_EQ(heap.Reallocate(p, 150), p);
  EXPECT_STREQ(p, "keep");
  // What is left of the successor is free and reusable.
  char* rest = Alloc(60);
  EXPECT_GT(rest, p);
  EXPECT_LT(rest, guard);
}

TEST_F(HeapTest, ReallocateMovesDownIntoAFreePredecessor) {
  char* prev = Alloc(200);
  char* p = Alloc(40);
  char* guard = Alloc(8);
  std::memcpy(p, "move me down", 13);
  heap.Free(prev);
  // The guard blocks growth upwards, so the block takes in the free chunk below and its contents
  // move to the front. The old pointer is no longer valid; callers have to keep the returned one.
  char* moved = static_cast<char*>(heap.Reallocate(p, 180));
  EXPECT_EQ(moved, prev);
  EXPECT_STREQ(moved, "move me down");
  heap.Free(moved);
  heap.Free(guard);
  EXPECT_EQ(InUse(), 0u);
}

TEST_F(HeapTest, ReallocateElsewhereCopiesAndFrees) {
  char* p = Alloc(40);
  char* guard = Alloc(8);
  std::memcpy(p, "copied", 7);
  // There is no free neighbour on either side, so this takes a new block, copies the contents and
  // frees the old one.
  char* q = static_cast<char*>(heap.Reallocate(p, 300));
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  EXPECT_STREQ(q, "copied");
  EXPECT_EQ(heap.GetUsableSize(p), 0u);
  heap.Free(q);
  heap.Free(guard);
  EXPECT_EQ(InUse(), 0u);
}

TEST_F(HeapTest, ShrinkingSplitsOffAUsableRemainder) {
  char* p = Alloc(1000);
  char* guard = Alloc(8);
  EXPECT_EQ(heap.Reallocate(p, 100), p);
  EXPECT_EQ(heap.GetUsableSize(p), 100u);
  // The shrunk chunk takes 104 of 1008 bytes; the 904 split off are free at once and hold the 808
  // needed here.
  EXPECT_EQ(Alloc(800), p + 104);
  // A surplus under 16 bytes stays with the block.
  char* q = Alloc(40);
  EXPECT_EQ(heap.Reallocate(q, 36), q);
  // A request of 36 needs a chunk of 40, leaving 8 of the 48 bytes. A chunk cannot be that small,
  // so the usable size stays at 44.
  EXPECT_EQ(heap.GetUsableSize(q), 44u);
  heap.Free(guard);
}

TEST_F(HeapTest, AlignedBlocksAreAlignedAndTheExcessIsFreed) {
  struct Case {
    size_t asked, granted;
  };
  // The alignment is raised to the next power of two, with 8 as the minimum: 12 becomes 16 and 24
  // becomes 32.
  for (Case c : {Case{1, 8}, Case{8, 8}, Case{12, 16}, Case{16, 16}, Case{24, 32}, Case{32, 32},
                 Case{64, 64}, Case{256, 256}, Case{4096, 4096}}) {
    const uint32_t before = InUse();
    char* p = static_cast<char*>(heap.AllocateAligned(c.asked, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.granted, 0u) << c.asked;
    EXPECT_GE(heap.GetUsableSize(p), 100u);
    EXPECT_LT(heap.GetUsableSize(p), 100u + 16);
    std::memset(p, 1, 100);
    // A request of 100 takes a chunk of 104; up to 8 further bytes may stay because they are too
    // few to split off.
    EXPECT_LE(InUse(), before + 112);  // the leading and trailing excess went back
    heap.Free(p);
  }
  char* page = static_cast<char*>(heap.AllocateWholePages(13));
  // The page functions align the address, while the size is treated as in Allocate: 13 gives 20
  // usable bytes.
  EXPECT_EQ(heap.GetUsableSize(page), 20u);
  EXPECT_EQ(heap.GetUsableSize(heap.AllocatePageAligned(13)), 20u);
}

TEST_F(HeapTest, StatisticsCountSpaceAndUse) {
  char* a = Alloc(100);
  char* b = Alloc(300);
  EXPECT_EQ(InUse(), 104u + 304u);
  EXPECT_EQ(heap.GetSystemBytes(), PoolUsed());
  heap.Free(a);
  EXPECT_EQ(InUse(), 304u);
  heap.Free(b);
  EXPECT_EQ(InUse(), 0u);
  EXPECT_GE(heap.GetMaxSystemBytes(), 408u);
  testing::internal::CaptureStderr();
  heap.PrintStatistics();
  const std::string printed = testing::internal::GetCapturedStderr();
  // Numbers are printed right-aligned in ten columns, so the padding is ten less the number of
  // digits.
  const std::string expected = "max system bytes = " +
                               std::string(10 - std::to_string(heap.GetMaxSystemBytes()).size(), ' ') +
                               std::to_string(heap.GetMaxSystemBytes()) + "\n";
  EXPECT_EQ(printed.substr(0, expected.size()), expected);
  EXPECT_NE(printed.find("system bytes     = "), std::string::npos);
  EXPECT_NE(printed.find("in use bytes     =          0\n"), std::string::npos);
}

TEST_F(HeapTest, HeapOperatorsFallBackToTheCLibrary) {
  // Memory has to be freed with the same heap argument it was allocated with, since that argument
  // alone selects between the heap and the C library.
  void* own = AllocFromHeap(64, &heap);
  EXPECT_GE(heap.GetUsableSize(own), 64u);
  FreeToHeap(own, &heap);
  void* process = AllocFromHeap(64, nullptr);
  ASSERT_NE(process, nullptr);
  FreeToHeap(process, nullptr);
}

// Random allocations, reallocations and frees: every live block keeps its own bytes, blocks never
// overlap, and once everything is freed nothing is in use and the pool has shrunk back.
class RandomHeapTest : public HeapTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(RandomHeapTest, WorkloadKeepsBlocksIntactAndDisjoint) {
  struct Block {
    char* p;
    size_t size;
    unsigned char fill;
  };
  std::vector<Block> live;
  uint32_t state = GetParam();
  auto next = [&state](uint32_t bound) {
    // A fixed linear congruential generator: the same seed gives the same workload on each run, so
    // a failure can be repeated. Unsigned arithmetic wraps by definition, and the result uses the
    // upper bits because the low bits of such a generator repeat after short periods.
    state = state * 214013u + 2531011u;
    return ((state >> 16) & 0x7FFF) % bound;
  };
  auto check = [](const Block& b) {
    for (size_t i = 0; i < b.size; ++i)
      if (static_cast<unsigned char>(b.p[i]) != b.fill) return false;
    return true;
  };
  for (int step = 0; step < 6000; ++step) {
    const uint32_t action = next(10);
    // About four steps in ten allocate, two reallocate and four free; an empty list forces an
    // allocation, since the other branches need a block to pick. Sizes of 0 can occur and must
    // still give a pointer.
    if (action < 4 || live.empty()) {
      const size_t size = next(4) == 0 ? next(20000) : next(300);
      char* p = static_cast<char*>(action == 3 ? heap.AllocateAligned(64, size) : heap.Allocate(size));
      ASSERT_NE(p, nullptr);
      ASSERT_GE(heap.GetUsableSize(p), size);
      const unsigned char fill = static_cast<unsigned char>(next(256));
      std::memset(p, fill, size);
      live.push_back({p, size, fill});
    } else if (action < 6) {
      Block& b = live[next(static_cast<uint32_t>(live.size()))];
      ASSERT_TRUE(check(b));
      const size_t size = next(3) == 0 ? next(15000) : next(500);
      char* p = static_cast<char*>(heap.Reallocate(b.p, size));
      ASSERT_NE(p, nullptr);
      // Only the shorter of the two lengths is guaranteed to survive. The block is then refilled
      // to its new size so that later checks cover all of it.
      const size_t kept = std::min(size, b.size);
      for (size_t i = 0; i < kept; ++i) ASSERT_EQ(static_cast<unsigned char>(p[i]), b.fill);
      std::memset(p, b.fill, size);
      b.p = p;
      b.size = size;
    } else {
      const size_t index = next(static_cast<uint32_t>(live.size()));
      ASSERT_TRUE(check(live[index]));
      heap.Free(live[index].p);
      live.erase(live.begin() + static_cast<ptrdiff_t>(index));
    }
    if (step % 500 == 0) {
      // Sorted by address, it is enough to compare each block's end with the start of the next one
      // to rule out any overlap.
      std::vector<Block> sorted = live;
      std::sort(sorted.begin(), sorted.end(), [](const Block& x, const Block& y) { return x.p < y.p; });
      for (size_t i = 1; i < sorted.size(); ++i)
        ASSERT_LE(sorted[i - 1].p + sorted[i - 1].size, sorted[i].p);
      for (const Block& b : live) ASSERT_TRUE(check(b));
    }
  }
  for (const Block& b : live) {
    ASSERT_TRUE(check(b));
    heap.Free(b.p);
  }
  // With all blocks freed, the chunks must have merged back into the top; a missed merge would
  // keep the pool large.
  EXPECT_EQ(InUse(), 0u);
  EXPECT_LE(PoolUsed(), 32u);
}

// Each seed runs as a test of its own, with a fresh arena and heap.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomHeapTest, testing::Values(1u, 42u, 12345u, 777777u));

}  // namespace
