// The engine's random numbers: the run-time generator's exact sequences and the helpers over it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "mth/CrtRandom.h"
#include "mth/mini.h"

namespace {

std::vector<int> Draw(int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(CrtRand());
  return values;
}

// Sequences of the run-time generator, computed outside this code base.
const std::vector<int> kUnseeded = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
const std::vector<int> kAfterSeed42 = {175, 400, 17869, 30056, 16083, 12879, 8016, 7644, 15809, 1769};
const std::vector<int> kAfterSeed0 = {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285, 10450, 30612};

}  // namespace

TEST(CrtRandom, FreshProcessStartsFromStateOne) {
  // The thread-safe style runs the statement in a newly started copy of this program, so nothing
  // has drawn from the generator yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(Draw(10) == kUnseeded ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(CrtRandom, SeedsGiveTheRunTimeSequences) {
  CrtSrand(42);
  EXPECT_EQ(Draw(10), kAfterSeed42);
  CrtSrand(0);
  EXPECT_EQ(Draw(10), kAfterSeed0);
  CrtSrand(1);
  EXPECT_EQ(Draw(10), kUnseeded);
}

// Each thread draws its own sequence: a thread starts from state 1, and what it draws leaves the
// calling thread's sequence where it was, so fits running side by side repeat exactly.
TEST(CrtRandom, EachThreadHasItsOwnSequence) {
  CrtSrand(42);
  const std::vector<int> firstHalf = Draw(5);
  std::vector<int> onWorker, seededOnWorker;
  std::thread worker([&] {
    onWorker = Draw(10);
    CrtSrand(0);
    seededOnWorker = Draw(10);
  });
  worker.join();
  EXPECT_EQ(onWorker, kUnseeded);
  EXPECT_EQ(seededOnWorker, kAfterSeed0);
  std::vector<int> whole = firstHalf;
  for (int v : Draw(5)) whole.push_back(v);
  EXPECT_EQ(whole, kAfterSeed42);
}

TEST(CrtRandom, ValuesStayWithinFifteenBits) {
  CrtSrand(12345);
  int low = kCrtRandMax, high = 0;
  for (int value : Draw(200000)) {
    low = std::min(low, value);
    high = std::max(high, value);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, kCrtRandMax);
}

TEST(MiniRandom, RepeatableModeSeedsWith42OnEveryCall) {
  miniSetRandomMode(1);
  miniSeedRandom();
  EXPECT_EQ(miniUniformRandom(-1.0, 3.0), -0.978637043366802);  // -1 + 175 / 32767 x 4
  miniSeedRandom();
  EXPECT_EQ(miniGaussianRandom(0.0, 1.0), -0.5347453230384218);
  miniSeedRandom();
  EXPECT_EQ(miniGaussianRandom(0.0, 1.0), -0.5347453230384218);
  miniSetRandomMode(0);
}

TEST(MiniRandom, UniformCoversTheIntervalEnds) {
  // rand() of 0 and 32767 map onto a and b exactly.
  double lowest = 10, highest = -10;
  CrtSrand(7);
  for (int i = 0; i < 200000; ++i) {
    double u = miniUniformRandom(2.0, 5.0);
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
  }
  EXPECT_EQ(lowest, 2.0);
  EXPECT_EQ(highest, 5.0);
}

TEST(MiniRandom, GaussianHasTheAskedMeanAndDeviation) {
  CrtSrand(42);
  const int count = 20000;
  double sum = 0, sumSquares = 0;
  for (int i = 0; i < count; ++i) {
    double g = miniGaussianRandom(3.0, 0.5);
    sum += g;
    sumSquares += g * g;
  }
  double mean = sum / count;
  double deviation = std::sqrt(sumSquares / count - mean * mean);
  EXPECT_NEAR(mean, 3.0, 0.02);
  EXPECT_NEAR(deviation, 0.5, 0.02);
}

TEST(MiniRandom, OtherModesSeedWithTheProcessIdOnlyOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        miniSetRandomMode(0);
        miniSeedRandom();
        std::vector<int> first = Draw(3);
        miniSeedRandom();  // must not restart the sequence
        std::vector<int> next = Draw(3);
        CrtSrand(static_cast<unsigned int>(getpid()));
        bool ok = Draw(3) == first && Draw(3) == next;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
