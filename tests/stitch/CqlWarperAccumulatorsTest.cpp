// The store of render buffers: one render at a time works in the kept planes, which are reused while
// they fit and are not far too large; any render that finds them in use gets planes of its own; a
// release waits for the render using them.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "stitch/CqlWarperAccumulators.h"

namespace {

// Planes handed over uncleared still hold what the last render left in them; planes made afresh are
// zero.
constexpr float kLeftOver = 7.0f;

TEST(RenderDriverBufferStore, PlanesAreReusedWhileTheyFitAndMadeAgainWhenTooSmallOrFarTooLarge) {
  CqlAccumulatorStore store;
  {
    CqlAccumulatorLease lease(store);
    ASSERT_TRUE(lease.Prepare(100, 60, 3));
    const CqlAccumulators& acc = lease.Get();
    EXPECT_EQ(acc.channelCount, 3);
    EXPECT_EQ(acc.blockColumns, 5);
    EXPECT_EQ(std::count(acc.blockFlags, acc.blockFlags + 5 * 3, 0), 15);
    acc.blockFlags[4] = 1;
    acc.weights->Row(0)[0].value = kLeftOver;
  }
  EXPECT_GE(store.GetMemorySize(), int64_t(100) * 60 * 17);
  struct Case {
    int width, height, channels;
    bool reused;
  };
  // Smaller but over a quarter of the area, a grey render, wider, far smaller.
  const Case cases[] = {{61, 50, 3, true}, {100, 60, 1, true}, {120, 60, 4, false}, {20, 20, 3, false}};
  for (const Case& c : cases) {
    CqlAccumulatorLease lease(store);
    ASSERT_TRUE(lease.Prepare(c.width, c.height, c.channels));
    const CqlAccumulators& acc = lease.Get();
    EXPECT_EQ(acc.weights->Row(0)[0].value == kLeftOver, c.reused) << c.width << " x " << c.height;
    EXPECT_GE(acc.weights->GetWidth(), c.width);
    EXPECT_GE(acc.weights->GetHeight(), c.height);
    EXPECT_EQ(acc.width, c.width);
    EXPECT_EQ(acc.height, c.height);
    EXPECT_EQ(acc.channelCount, c.channels);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(acc.channels[k] != nullptr, k < c.channels);
    const int blocks = (c.width + 19) / 20 * ((c.height + 19) / 20);
    // Flags of an earlier render never survive.
    EXPECT_EQ(std::count(acc.blockFlags, acc.blockFlags + blocks, 0), blocks);
    acc.weights->Row(0)[0].value = kLeftOver;
  }
}

TEST(RenderDriverBufferStore, ARenderFindingThePlanesInUseWorksInPlanesOfItsOwn) {
  CqlAccumulatorStore store;
  {
    CqlAccumulatorLease outer(store);
    ASSERT_TRUE(outer.Prepare(200, 100, 3));
    {
      // A render started from within the first one, on the same thread.
      CqlAccumulatorLease inner(store);
      ASSERT_TRUE(inner.Prepare(200, 100, 3));
      EXPECT_NE(inner.Get().weights, outer.Get().weights);
      EXPECT_NE(inner.Get().blockFlags, outer.Get().blockFlags);
    }
    EXPECT_EQ(store.GetMemorySize(), 0);  // the planes are at work, not held idle
  }
  EXPECT_GE(store.GetMemorySize(), int64_t(200) * 100 * 17);
  EXPECT_LT(store.GetMemorySize(), int64_t(200) * 100 * 17 * 2);
}

TEST(RenderDriverBufferStore, AReleaseDuringARenderFreesThePlanesWhenItEnds) {
  CqlAccumulatorStore store;
  {
    CqlAccumulatorLease lease(store);
    ASSERT_TRUE(lease.Prepare(80, 40, 3));
    store.Release();
    // Still usable by the render that holds them.
    lease.Get().weights->Row(39)[79].value = 1;
  }
  EXPECT_EQ(store.GetMemorySize(), 0);
  {
    CqlAccumulatorLease lease(store);
    ASSERT_TRUE(lease.Prepare(80, 40, 3));
  }
  EXPECT_GT(store.GetMemorySize(), 0);
  store.Release();
  EXPECT_EQ(store.GetMemorySize(), 0);
}

TEST(RenderDriverBufferStore, RendersOnSeveralThreadsAtOnceEachWriteTheirOwnPlanes) {
  CqlAccumulatorStore store;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        CqlAccumulatorLease lease(store);
        if (!lease.Prepare(60 + t, 40, 3)) {
          ++wrong;
          continue;
        }
        const CqlAccumulators& acc = lease.Get();
        const float mark = float(t * 100 + round);
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 60 + t; ++x) acc.weights->Row(y)[x].value = mark;
        std::this_thread::yield();
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 60 + t; ++x) wrong += acc.weights->Row(y)[x].value != mark;
        if (round % 7 == 0) store.Release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
