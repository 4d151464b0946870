#include "core/CtbMemHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/CtbMemPool.h"

namespace {

// A heap over a buffer of its own, aligned to 8.
class HeapTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(heap.AttachPool(arena.data())); }
  uint64_t PoolUsed() const { return heap.GetPool()->GetUsed(); }

  std::vector<uint64_t> arena = std::vector<uint64_t>(1 << 17);
  CtbMemHeap heap;
};

TEST(MemPool, GrowsToItsLimitThenRefuses) {
  std::vector<char> memory(1000);
  CtbMemPool pool(memory.data(), 1000);
  EXPECT_EQ(pool.MoreCore(600), memory.data());
  EXPECT_EQ(pool.MoreCore(400), memory.data() + 600);
  EXPECT_EQ(pool.MoreCore(0), memory.data() + 1000);
  try {
    pool.MoreCore(1);
    FAIL() << "growth past the limit was accepted";
  } catch (const std::bad_alloc& e) {
    EXPECT_EQ(std::string(e.what()), "bad allocation");
  }
  EXPECT_EQ(pool.GetUsed(), 1000u);
  EXPECT_EQ(pool.MoreCore(-300), memory.data() + 1000);
  EXPECT_EQ(pool.GetUsed(), 700u);
  EXPECT_EQ(pool.GetMaximumUsed(), 1000u);
}

TEST(MemPool, WithoutLimitOnlyCounts) {
  std::vector<char> memory(16);
  CtbMemPool* pool = CtbMemPool::Create(memory.data(), 0);
  ASSERT_NE(pool, nullptr);
  pool->MoreCore(1 << 20);  // addresses only; nothing is touched
  EXPECT_EQ(pool->GetUsed(), 1u << 20);
  EXPECT_THROW(pool->MoreCore(-(2 << 20)), std::bad_alloc);
  delete pool;
}

TEST(MemHeap, WithoutPoolEveryAllocationFails) {
  CtbMemHeap heap;
  EXPECT_EQ(heap.Allocate(1), nullptr);
  EXPECT_EQ(heap.AllocateZeroed(2, 4), nullptr);
  EXPECT_EQ(heap.Reallocate(nullptr, 8), nullptr);
}

TEST_F(HeapTest, SmallRequestsGetSixteenByteChunks) {
  struct Case {
    size_t request;
    size_t usable;
  };
  for (Case c : {Case{0, 12}, Case{1, 12}, Case{12, 12}, Case{13, 20}, Case{20, 20}, Case{21, 28}}) {
    void* p = heap.Allocate(c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    EXPECT_EQ(heap.GetUsableSize(p), c.usable) << c.request;
    std::memset(p, 0xAB, heap.GetUsableSize(p));
  }
}

TEST_F(HeapTest, HugeRequestsAreRefused) {
  EXPECT_EQ(heap.Allocate(size_t{1} << 31), nullptr);
  EXPECT_EQ(heap.GetUsableSize(nullptr), 0u);
}

TEST_F(HeapTest, AllocateZeroedRefusesOverflowAndNegativeCounts) {
  EXPECT_EQ(heap.AllocateZeroed(-1, 8), nullptr);
  EXPECT_EQ(heap.AllocateZeroed(INT64_MAX / 2, 3), nullptr);
  EXPECT_EQ(heap.AllocateZeroed(int64_t{1} << 32, int64_t{1} << 32), nullptr);  // wraps to 0 in 64 bits
  EXPECT_EQ(heap.AllocateZeroed(65536, 65536), nullptr);                        // 2^32 wraps to 0 in 32 bits
  unsigned char* p = static_cast<unsigned char*>(heap.AllocateZeroed(10, 7));
  ASSERT_NE(p, nullptr);
  for (size_t i = 0; i < heap.GetUsableSize(p); ++i) EXPECT_EQ(p[i], 0) << i;
}

TEST_F(HeapTest, FreedTopBlockGoesBackToThePool) {
  void* a = heap.Allocate(100);
  const uint64_t afterA = PoolUsed();
  void* b = heap.Allocate(1000);
  EXPECT_GT(PoolUsed(), afterA);
  heap.Free(b);
  EXPECT_LT(PoolUsed(), afterA + 1000);
  heap.Free(a);
}

TEST_F(HeapTest, ReallocateKeepsTheContents) {
  char* p = static_cast<char*>(heap.Reallocate(nullptr, 10));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcdefghij", 10);
  void* block = heap.Allocate(40);  // keeps p from growing into the top
  char* q = static_cast<char*>(heap.Reallocate(p, 500));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(std::memcmp(q, "abcdefghij", 10), 0);
  EXPECT_GE(heap.GetUsableSize(q), 500u);
  heap.Free(q);
  heap.Free(block);
}

TEST_F(HeapTest, AlignedBlocksAreAlignedAndUsable) {
  for (size_t alignment : {8, 16, 32, 64, 256, 4096}) {
    void* p = heap.AllocateAligned(alignment, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
    EXPECT_GE(heap.GetUsableSize(p), 100u);
    std::memset(p, 1, 100);
    heap.Free(p);
  }
}

TEST_F(HeapTest, HeapOperatorsFallBackToTheCLibrary) {
  void* own = AllocFromHeap(64, &heap);
  EXPECT_GE(heap.GetUsableSize(own), 64u);
  FreeToHeap(own, &heap);
  void* process = AllocFromHeap(64, nullptr);
  ASSERT_NE(process, nullptr);
  FreeToHeap(process, nullptr);
}

TEST_F(HeapTest, OptionsAreTrimThresholdAndTopPad) {
  EXPECT_EQ(heap.SetOption(-1, 1024), 1);
  EXPECT_EQ(heap.SetOption(-2, 64), 1);
  EXPECT_EQ(heap.SetOption(-3, 1), 0);
}

}  // namespace
