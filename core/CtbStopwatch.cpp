/*
 * Measures laps as differences of a counter, scaled by a frequency read once at construction, and
 * splits second counts into calendar-style parts.
 */
#include "core/CtbStopwatch.h"

#include "platform/PlatEnvironment.h"

CtbStopwatch::CtbStopwatch() : m_frequency(plat::PerformanceFrequency()) {}

void CtbStopwatch::Start() {
  m_running = true;
  m_startCount = plat::PerformanceCounter();
}

void CtbStopwatch::Stop() {
  if (!m_running) return;
  // Must run before m_running is cleared, because GetElapsed answers 0 once stopped.
  m_accumulated = static_cast<float>(m_accumulated + GetElapsed());
  m_running = false;
}

void CtbStopwatch::Reset() {
  Stop();
  m_accumulated = 0.0f;
  m_running = false;
}

double CtbStopwatch::GetElapsed() const {
  if (!m_running) return 0.0;
  return static_cast<double>(plat::PerformanceCounter() - m_startCount) /
         (static_cast<double>(m_frequency) * 0.001);
}

double CtbStopwatch::GetTotal() const { return GetElapsed() + m_accumulated; }

// 90061 gives 1 day, 1 hour, 1 minute and 1 second.
void SplitSeconds(int total, int& days, int& hours, int& minutes, int& seconds) {
  seconds = total % 60;
  minutes = (total / 60) % 60;
  hours = (total / 3600) % 24;
  days = total / 86400;
}
