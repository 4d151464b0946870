/*
 * Checks a stopwatch that adds up laps, and the splitting of a number of seconds into days, hours,
 * minutes and seconds. GetElapsed covers only the lap under way and is zero when stopped, while
 * GetTotal adds the earlier laps to it. Tests on the real performance counter can compare only
 * signs and order; the one that drives a TestClock can demand exact figures.
 */
#include "core/CtbStopwatch.h"

#include <gtest/gtest.h>

#include "platform/PlatEnvironment.h"
#include "tests/support/TestClock.h"

namespace {

// Spins until the performance counter has moved, so that a lap is never zero.
void LetTheCounterAdvance() {
  const int64_t start = plat::PerformanceCounter();
  while (plat::PerformanceCounter() == start) {
  }
}

TEST(Stopwatch, StoppedStopwatchHasNoElapsedButKeepsItsTotal) {
  CtbStopwatch watch;
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.GetElapsed(), 0.0);
  EXPECT_EQ(watch.GetTotal(), 0.0);
  watch.Start();
  LetTheCounterAdvance();
  watch.Stop();
  EXPECT_EQ(watch.GetElapsed(), 0.0);
  const double total = watch.GetTotal();
  EXPECT_GT(total, 0.0);
  watch.Stop();  // stopping again changes nothing
  EXPECT_EQ(watch.GetTotal(), total);
}

TEST(Stopwatch, LapsAccumulateUntilReset) {
  CtbStopwatch watch;
  watch.Start();
  LetTheCounterAdvance();
  watch.Stop();
  const double first = watch.GetTotal();
  watch.Start();
  LetTheCounterAdvance();
  EXPECT_GT(watch.GetElapsed(), 0.0);
  // The total already includes the lap under way, before Stop has added it to the earlier ones.
  EXPECT_GT(watch.GetTotal(), first);
  watch.Stop();
  EXPECT_GT(watch.GetTotal(), first);
  watch.Reset();
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.GetTotal(), 0.0);
}

TEST(Stopwatch, RestartKeepsTheAccumulatedTime) {
  CtbStopwatch watch;
  watch.Start();
  LetTheCounterAdvance();
  watch.Stop();
  const double accumulated = watch.GetTotal();
  watch.Start();
  watch.Start();
  // Starting a running watch again must not drop the stored laps. The test is for greater or equal
  // because the counter need not have moved since Start.
  EXPECT_GE(watch.GetTotal(), accumulated);
  EXPECT_TRUE(watch.IsRunning());
}

TEST(SplitSeconds, SplitsIntoDaysHoursMinutesSeconds) {
  struct Case {
    int total, days, hours, minutes, seconds;
  };
  // 90061 is 86400 + 3600 + 60 + 1, which puts 1 in each part. Division truncates toward zero, so
  // a negative total gives negative parts: -61 is -1 minute and -1 second.
  const Case cases[] = {
      {90061, 1, 1, 1, 1}, {59, 0, 0, 0, 59}, {3600, 0, 1, 0, 0}, {86399, 0, 23, 59, 59},
      {-61, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    int days, hours, minutes, seconds;
    SplitSeconds(c.total, days, hours, minutes, seconds);
    EXPECT_EQ(days, c.days) << c.total;
    EXPECT_EQ(hours, c.hours) << c.total;
    EXPECT_EQ(minutes, c.minutes) << c.total;
    EXPECT_EQ(seconds, c.seconds) << c.total;
  }
}

}  // namespace

TEST(Stopwatch, FollowsADrivenClock) {
  // The clock is set up before Start, so that the beginning of the lap is already taken from the
  // driven time.
  testsupport::TestClock clock;
  CtbStopwatch watch;
  watch.Start();
  clock.Advance(1500.0);
  EXPECT_DOUBLE_EQ(watch.GetTotal(), 1500.0);
  watch.Stop();
  // Time that passes while the watch is stopped is not counted, so the final total is 1500 + 250
  // and leaves out these 700.
  clock.Advance(700.0);
  EXPECT_DOUBLE_EQ(watch.GetTotal(), 1500.0);
  watch.Start();
  clock.Advance(250.0);
  EXPECT_DOUBLE_EQ(watch.GetElapsed(), 250.0);
  EXPECT_DOUBLE_EQ(watch.GetTotal(), 1750.0);
}
