/*
 * Counts work units twice, for the current phase and for the whole run, and turns both counts into
 * percentages that widgets hear about when they step. A run is set up with Start or StartPhases;
 * each phase then goes BeginPhase, AddProgress as units finish, UpdatePercent. That order matters,
 * because BeginPhase sets the phase's end mark and UpdatePercent lifts the total to it. The clock
 * runs apart from the counters: RestartClock starts it and clears the forecast, which is worked
 * out from elapsed time and the run's counts.
 */
#include "kernel/CtbProgressKernel.h"

#include <algorithm>
#include <utility>

#include "kernel/CtbDataControl.h"

namespace {

constexpr double kNoForecastYet = 1e50;
// Early forecasts run short: they are stretched while less than two phases' worth is done. The
// factor is the single-precision 1.2 on purpose.
constexpr double kEarlyForecastFactor = static_cast<double>(1.2f);

// a / b x 100, truncated; 0 when there is nothing to do.
int32_t Percent(int32_t a, int32_t b) {
  if (b == 0) return 0;
  return static_cast<int32_t>(static_cast<double>(a) / static_cast<double>(b) * 100.0);
}

}  // namespace

CtbProgressKernel::CtbProgressKernel() { m_clock.Reset(); }

void CtbProgressKernel::RegisterIds() {
  RegisterIdRanges(3000000, 3000001, 3000002, 3000012, 3000013, 3000014);
}

void CtbProgressKernel::GetValue(CtbDataControl& control) {
  switch (control.GetId()) {
    case kPhaseSizeId:
      control.SetInt(m_phaseSize);
      break;
    case kPhaseDoneId:
      control.SetInt(m_phaseDone);
      break;
    case kPhasePercentId:
      control.SetInt(m_phasePercent);
      break;
    case kTotalId:
      control.SetInt(m_total);
      break;
    case kTotalDoneId:
      control.SetInt(m_totalDone);
      break;
    case kTotalPercentId:
      control.SetInt(m_totalPercent);
      break;
    case kElapsedId:
      control.SetDouble(m_clock.GetTotal());
      break;
    case kRemainingId:
      control.SetDouble(ForecastRemaining());
      break;
    case kPhaseStartId:
      control.SetDouble(m_phaseStart);
      break;
    default:
      break;
  }
}

bool CtbProgressKernel::ContinueProcess() {
  if (m_continue) {
    CtbProgressNotifier notifier;
    Publish(&notifier);
    m_continue = notifier.m_continue;
  }
  return m_continue;
}

void CtbProgressKernel::Reset() {
  ResetContinue();
  ResetCounters();
}

// Leaves the clock, the best forecast, percent mode and the reporting options as they were, so a
// new run that needs a fresh forecast also needs RestartClock.
void CtbProgressKernel::ResetCounters() {
  m_phases.clear();
  m_nextPhase = 0;
  m_phaseSize = m_phaseDone = m_phasePercent = 0;
  m_total = m_totalDone = m_totalPercent = 0;
  m_phaseEndMark = 0;
  m_phaseStep = m_phaseRemainder = 0;
  m_totalStep = m_totalRemainder = 0;
}

void CtbProgressKernel::ResetPhase() {
  m_phaseSize = m_phaseDone = m_phasePercent = 0;
  m_phaseStep = m_phaseRemainder = 0;
}

void CtbProgressKernel::SetPhaseSize(int32_t n, int32_t) {
  m_phaseSize = n;
  m_phaseStep = n / 100;
  Announce(kPhaseSizeId);
  Announce(kPhasePercentId);
  if (m_reportCounts) Announce(kPhaseDoneId);
}

void CtbProgressKernel::AnnounceRunStart() {
  Announce(kPhaseSizeId);
  Announce(kTotalId);
  Announce(kPhasePercentId);
  Announce(kTotalPercentId);
  if (m_reportCounts) {
    Announce(kPhaseDoneId);
    Announce(kTotalDoneId);
  }
}

void CtbProgressKernel::Start(int32_t phaseSize, int32_t total, bool percentMode) {
  Reset();
  m_phaseSize = phaseSize;
  m_phaseStep = phaseSize / 100;
  m_total = total;
  m_totalStep = total / 100;
  m_percentMode = percentMode;
  AnnounceRunStart();
}

void CtbProgressKernel::StartPhases(const std::vector<int32_t>& phases, bool percentMode) {
  Reset();
  if (phases.empty()) return;
  if (phases.size() == 1) {
    // Start leaves the phase list empty, so BeginPhase then places its end mark by phase number,
    // and the phase size is known at once.
    Start(phases.front(), phases.front(), percentMode);
    return;
  }
  m_phases = phases;
  m_nextPhase = 0;
  m_total = 0;
  for (int32_t size : phases) m_total += size;
  m_totalStep = m_total / 100;
  m_percentMode = percentMode;
  AnnounceRunStart();
}

void CtbProgressKernel::BeginPhase(int32_t n) {
  m_phaseDone = 0;
  m_phasePercent = 0;
  m_phaseRemainder = 0;
  m_phaseStart = m_clock.GetTotal();
  if (!m_phases.empty()) {
    if (m_nextPhase < m_phases.size()) {
      m_phaseSize = m_phases[m_nextPhase++];
      m_phaseStep = m_phaseSize / 100;
    }
    // Past the last phase, the last phase size is counted again.
    m_phaseEndMark += m_phaseSize;
  } else {
    // Numbers count from 1: with phases of 50 units, n = 2 puts the mark at 100. In a listed run n
    // is ignored, and sizes 30 and 70 give marks 30, then 100.
    m_phaseEndMark = m_phaseSize * n;
  }
  Announce(kPhaseSizeId);
  Announce(kPhasePercentId);
  if (m_reportCounts) Announce(kPhaseDoneId);
}

bool CtbProgressKernel::Advance(int32_t n, int32_t done, int32_t size, int32_t step,
                                int32_t& remainder, int32_t& percent) const {
  if (step != 0) {
    remainder += n;
    bool stepped = false;
    // One large report can cross several steps: with step 2, a remainder of 1 and n = 5, the
    // percentage rises by 3.
    while (remainder >= step) {
      remainder -= step;
      ++percent;
      stepped = true;
    }
    if (!stepped) return false;
  } else {
    const int32_t p = Percent(done, size);
    if (p == percent) return false;
    percent = p;
  }
  // The step is rounded down, so counting can run ahead: 250 units have a step of 2 and would
  // reach 125 percent without this limit.
  percent = std::min(percent, 100);
  if (m_capAt99 && percent == 100) percent = 99;
  return true;
}

void CtbProgressKernel::AddProgress(int32_t n) {
  // Units reported once a phase is full are dropped from the total as well, and so is work
  // reported before the first BeginPhase of a listed run, whose phase size is still 0.
  if (m_phaseDone >= m_phaseSize) return;
  m_phaseDone += n;
  bool totalAdvanced = false;
  if (m_totalDone < m_total) {
    m_totalDone += n;
    totalAdvanced = true;
  }
  if (Advance(n, m_phaseDone, m_phaseSize, m_phaseStep, m_phaseRemainder, m_phasePercent)) {
    Announce(kPhasePercentId);
  }
  if (totalAdvanced &&
      Advance(n, m_totalDone, m_total, m_totalStep, m_totalRemainder, m_totalPercent)) {
    Announce(kTotalPercentId);
  }
  if (m_reportCounts) {
    Announce(kPhaseDoneId);
    Announce(kTotalDoneId);
  }
}

bool CtbProgressKernel::UpdatePercent() {
  if (!m_percentMode) return false;
  // A phase that reported fewer units than its size still counts whole.
  if (m_totalDone < m_phaseEndMark) m_totalDone = m_phaseEndMark;
  // Recomputed from the counts, which removes the drift of the rounded step: 125 of 250 units
  // count up to 62 percent in AddProgress but give 50 here. The 99 cap is not applied, so a
  // finished run can show 100.
  const int32_t p = Percent(m_totalDone, m_total);
  const bool changed = p != m_totalPercent;
  if (changed) {
    m_totalPercent = p;
    if (m_totalStep != 0) m_totalRemainder = m_totalDone % m_totalStep;
    Announce(kTotalPercentId);
  }
  if (m_reportCounts) Announce(kTotalDoneId);
  return changed;
}

void CtbProgressKernel::RestartClock() {
  m_clock.Stop();
  m_clock.Reset();
  m_clock.Start();
  m_bestForecast = kNoForecastYet;
}

double CtbProgressKernel::ForecastRemaining() {
  if (m_totalDone < 2 || (m_waitForFirstPhase && m_totalDone < m_phaseSize)) return -1.0;
  const double elapsed = m_clock.GetTotal();
  // Done beyond the total would make the estimate negative: nothing is left then.
  double estimate =
      std::max(0.0, elapsed * (static_cast<double>(m_total) / static_cast<double>(m_totalDone) - 1.0));
  // With 25 of 100 units done in 20000 ms the estimate is 60000; if a phase has 20 units, 25 is
  // below 40 and it becomes about 72000.
  if (m_totalDone < 2 * m_phaseSize) estimate *= kEarlyForecastFactor;
  if (!(estimate >= m_bestForecast)) {
    m_bestForecast = estimate;
    return estimate;
  }
  // With a best of 20000, an estimate of 25000 is held back and 20000 returned, while 31000
  // replaces it. A best of 10000 or less cannot rise until RestartClock.
  if (estimate > 1.5 * m_bestForecast && m_bestForecast > 10000.0) {
    m_bestForecast = estimate;
    return estimate;
  }
  return m_bestForecast;
}

bool CtbProgressKernel::SetReportCounts(bool on) { return std::exchange(m_reportCounts, on); }

bool CtbProgressKernel::SetCapAt99(bool on) { return std::exchange(m_capAt99, on); }

bool CtbProgressKernel::SetWaitForFirstPhase(bool on) {
  return std::exchange(m_waitForFirstPhase, on);
}
