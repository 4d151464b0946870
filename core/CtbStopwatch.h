#pragma once
// A stopwatch on the high-resolution performance counter, for timing computations. Laps add up:
// Stop adds the running lap to the accumulated time, Start begins a new lap.
#include <cstdint>

class CtbStopwatch {
public:
  // Stopped, with nothing accumulated.
  CtbStopwatch();

  // Begins a lap; on a running stopwatch the current lap restarts and the accumulated time stays.
  void Start();
  // Adds the running lap to the accumulated time; nothing when stopped.
  void Stop();
  void Reset();
  // Milliseconds since the last Start, 0 when stopped.
  double GetElapsed() const;
  // The running lap plus the accumulated time, in milliseconds.
  double GetTotal() const;
  bool IsRunning() const { return m_running; }

private:
  int64_t m_frequency;  // counts per second
  int64_t m_startCount = 0;
  bool m_running = false;
  float m_accumulated = 0.0f;  // milliseconds of the laps already stopped
};

// Splits a count of seconds into days, hours, minutes and seconds (truncating, as C divides).
void SplitSeconds(int total, int& days, int& hours, int& minutes, int& seconds);
