#pragma once
// A clock that tests move by hand. While it lives, the platform's performance counter (and so every
// stopwatch) reads this clock instead of the machine's; it starts at zero and moves only when the
// test calls Advance. The clock that was installed before is put back on destruction.
#include <cstdint>

#include "platform/PlatEnvironment.h"

namespace testsupport {

class TestClock {
public:
  TestClock() {
    previous_ = plat::SetPerformanceCounterSource([this] { return ticks_; });
  }
  ~TestClock() { plat::SetPerformanceCounterSource(std::move(previous_)); }
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  void Advance(double milliseconds) {
    ticks_ += static_cast<int64_t>(milliseconds * 0.001 *
                                   static_cast<double>(plat::PerformanceFrequency()));
  }
  int64_t GetTicks() const { return ticks_; }

private:
  int64_t ticks_ = 0;
  plat::CounterSource previous_;
};

}  // namespace testsupport
