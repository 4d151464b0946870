#include "core/CtbThreadPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs the test body with the pool at a given size and puts the default size back afterwards.
class ThreadPoolTest : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override { CtbThreadPool::Instance().SetThreadCount(GetParam()); }
  void TearDown() override { CtbThreadPool::Instance().SetThreadCount(0); }
};

TEST_P(ThreadPoolTest, EveryPieceRunsOnceAndIsConsumedInOrder) {
  const int count = 257;
  std::vector<std::atomic<int>> runs(count);
  std::vector<int> consumed;
  const bool completed = CtbThreadPool::Instance().RunOrdered(
      count, [&](int i) { runs[size_t(i)]++; },
      [&](int i) {
        // A piece is consumed only once it has run.
        EXPECT_EQ(runs[size_t(i)].load(), 1);
        consumed.push_back(i);
        return true;
      });
  EXPECT_TRUE(completed);
  ASSERT_EQ(consumed.size(), size_t(count));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(consumed[size_t(i)], i);
    EXPECT_EQ(runs[size_t(i)].load(), 1);
  }
}

TEST_P(ThreadPoolTest, AFalseAnswerStopsTheWorkAfterThePiecesAlreadyStarted) {
  const int count = 1000;
  std::atomic<int> started{0};
  std::vector<int> consumed;
  const bool completed = CtbThreadPool::Instance().RunOrdered(
      count, [&](int) { started++; },
      [&](int i) {
        consumed.push_back(i);
        return i < 9;
      });
  EXPECT_FALSE(completed);
  EXPECT_EQ(consumed.size(), 10u);
  // On one thread the stop comes before the next piece; on more, pieces may have run ahead.
  if (GetParam() == 1) {
    EXPECT_EQ(started.load(), 10);
  }
  EXPECT_LE(started.load(), count);
}

TEST_P(ThreadPoolTest, AnExceptionInAPieceReachesTheCaller) {
  EXPECT_THROW(CtbThreadPool::Instance().Run(64,
                                             [](int i) {
                                               if (i == 17) throw std::runtime_error("piece failed");
                                             }),
               std::runtime_error);
  // The pool is usable afterwards.
  std::atomic<int> runs{0};
  CtbThreadPool::Instance().Run(32, [&](int) { runs++; });
  EXPECT_EQ(runs.load(), 32);
}

TEST_P(ThreadPoolTest, APoolCallInsideAPieceRunsEveryInnerPieceOnce) {
  std::vector<std::atomic<int>> sums(8);
  CtbThreadPool::Instance().Run(8, [&](int i) {
    CtbThreadPool::Instance().Run(10, [&](int j) { sums[size_t(i)] += j; });
  });
  for (auto& s : sums) EXPECT_EQ(s.load(), 45);
}

// The pieces of a call made inside a piece are taken by the threads the outer call leaves idle: one
// outer piece whose inner pieces each wait until two threads are inside them finishes only when a
// second thread joins (without sharing, it would wait out every piece's time limit).
TEST_P(ThreadPoolTest, IdleThreadsTakeThePiecesOfACallInsideAPiece) {
  if (GetParam() < 2) GTEST_SKIP() << "one thread runs every piece itself";
  std::atomic<int> inside{0}, met{0};
  CtbThreadPool::Instance().Run(1, [&](int) {
    CtbThreadPool::Instance().Run(2 * GetParam(), [&](int) {
      inside++;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (inside.load() < 2 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
      if (inside.load() >= 2) met++;
    });
  });
  EXPECT_EQ(met.load(), 2 * GetParam());
}

// Inner calls keep their own order and their own failures: each consumes its pieces in order on its
// own thread, and an exception of an inner piece reaches the piece that made the call, not its
// siblings.
TEST_P(ThreadPoolTest, CallsInsidePiecesConsumeInOrderAndKeepTheirOwnFailures) {
  const int outer = 6, inner = 40;
  std::vector<std::vector<int>> consumed(outer);
  std::vector<int> caught(outer, 0);
  CtbThreadPool::Instance().Run(outer, [&](int i) {
    try {
      CtbThreadPool::Instance().RunOrdered(
          inner,
          [&](int j) {
            if (i == 3 && j == 7) throw std::runtime_error("inner piece failed");
          },
          [&](int j) {
            consumed[size_t(i)].push_back(j);
            return true;
          });
    } catch (const std::runtime_error&) {
      caught[size_t(i)] = 1;
    }
  });
  for (int i = 0; i < outer; ++i) {
    EXPECT_EQ(caught[size_t(i)], i == 3 ? 1 : 0) << i;
    if (i == 3) {
      EXPECT_LE(consumed[size_t(i)].size(), 7u);
      continue;
    }
    ASSERT_EQ(consumed[size_t(i)].size(), size_t(inner)) << i;
    for (int j = 0; j < inner; ++j) EXPECT_EQ(consumed[size_t(i)][size_t(j)], j);
  }
}

// Calls from two threads at once both complete, each with every piece run once.
TEST_P(ThreadPoolTest, CallsFromTwoThreadsAtOnceBothComplete) {
  std::vector<std::atomic<int>> runs(2 * 300);
  auto call = [&](int half) {
    for (int round = 0; round < 20; ++round)
      CtbThreadPool::Instance().Run(15, [&](int i) { runs[size_t(half * 300 + round * 15 + i)]++; });
  };
  std::thread other(call, 1);
  call(0);
  other.join();
  for (auto& r : runs) EXPECT_EQ(r.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThreadPoolTest, ::testing::Values(1, 2, 4, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Threads";
                         });

TEST(ThreadPoolDefaultTest, TheDefaultSizeIsAtLeastOne) {
  EXPECT_GE(CtbThreadPool::DefaultThreadCount(), 1);
  EXPECT_GE(CtbThreadPool::Instance().GetThreadCount(), 1);
}

// A process pinned to some cores gets one thread per core it may run on, not one per core of the
// machine.
TEST(ThreadPoolDefaultTest, TheDefaultSizeIsTheCoresTheProcessMayRunOn) {
  if (std::getenv("VELQUIN_THREADS")) GTEST_SKIP() << "VELQUIN_THREADS sets the size";
  cpu_set_t before;
  CPU_ZERO(&before);
  ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
  EXPECT_EQ(CtbThreadPool::DefaultThreadCount(), CPU_COUNT(&before));
  // Pinned to one of its cores, then to two where it has them.
  std::vector<int> cores;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &before)) cores.push_back(c);
  for (size_t count = 1; count <= std::min<size_t>(2, cores.size()); ++count) {
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (size_t k = 0; k < count; ++k) CPU_SET(cores[k], &pinned);
    ASSERT_EQ(sched_setaffinity(0, sizeof(pinned), &pinned), 0);
    EXPECT_EQ(CtbThreadPool::DefaultThreadCount(), int(count));
    ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
  }
}

}  // namespace
