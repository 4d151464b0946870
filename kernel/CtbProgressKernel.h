#pragma once
// Progress of a long computation: work counted per phase and in total, turned into percentages,
// with a forecast of the remaining time, every change announced by data id (block 3000000) so that
// bound progress widgets follow. At each continue question a CtbProgressNotifier is published;
// any subscriber may clear its continue flag to stop the computation at its next check. It is the
// progress sink of the engine's computations: they report to it through CtbComputationProgress_Itf.
//
// A percentage is a / b x 100 in floating point, truncated; with nothing to do (b = 0) it is 0.
#include <cstdint>
#include <vector>

#include "core/CtbComputationProgress_Itf.h"
#include "core/CtbNotifier.h"
#include "core/CtbStopwatch.h"
#include "core/CtbString.h"
#include "kernel/CtbSubKernel.h"

// Domain of the progress and status notices.
constexpr int32_t kCtbProgressDomain = 1000005;

class CtbProgressNotifier : public CtbNotifier {
 public:
  CtbProgressNotifier() : CtbNotifier(kCtbProgressDomain, 0) {}
  // Cleared by a subscriber that wants the computation to stop.
  bool m_continue = true;
};

// A status text for the progress display, published by the kernels that run a computation. The
// flags tell which texts were given; an emptied text is a status too.
class CtbStatusNotifier : public CtbNotifier {
 public:
  CtbStatusNotifier() : CtbNotifier(kCtbProgressDomain, 1) {}

  void SetText(const CtbString& text) { Set(m_text, m_textSet, text); }
  void SetText2(const CtbString& text) { Set(m_text2, m_text2Set, text); }
  void SetText3(const CtbString& text) { Set(m_text3, m_text3Set, text); }
  void ClearText() { Set(m_text, m_textSet, CtbString()); }
  void ClearText2() { Set(m_text2, m_text2Set, CtbString()); }
  void ClearText3() { Set(m_text3, m_text3Set, CtbString()); }
  // The running process can no longer be cancelled.
  void SetNoCancel(bool noCancel) { m_noCancel = noCancel; }

  CtbString m_text, m_text2, m_text3;
  bool m_textSet = false, m_text2Set = false, m_text3Set = false;
  bool m_noCancel = false;

 private:
  static void Set(CtbString& text, bool& flag, const CtbString& value) {
    text = value;
    flag = true;
  }
};

class CtbProgressKernel : public CtbSubKernel, public virtual CtbComputationProgress_Itf {
 public:
  // Data ids (values, get only).
  enum : CtbDataId {
    kPhaseSizeId = 3000003,
    kPhaseDoneId = 3000004,
    kPhasePercentId = 3000005,
    kTotalId = 3000006,
    kTotalDoneId = 3000007,
    kTotalPercentId = 3000008,
    kElapsedId = 3000009,
    kRemainingId = 3000010,
    kPhaseStartId = 3000011,
  };

  CtbProgressKernel();

  void RegisterIds() override;
  void GetValue(CtbDataControl& control) override;

  // Publishes a CtbProgressNotifier while the flag is up and keeps what the subscribers left in
  // it; once cleared it stays cleared, and nothing more is published, until ResetContinue.
  bool ContinueProcess() override;
  void ResetContinue() { m_continue = true; }
  // ResetContinue, then ResetCounters.
  void Reset();
  // Every count, percentage, step and remainder 0; the phase list emptied.
  void ResetCounters();
  void ResetPhase();
  void SetPhaseSize(int32_t n, int32_t unused = 0);
  // A run of one known phase size and total.
  void Start(int32_t phaseSize, int32_t total, bool percentMode);
  // A run of several phases; the phase size stays 0 until the first BeginPhase.
  void StartPhases(const std::vector<int32_t>& phases, bool percentMode);
  void AddProgress(int32_t n) override;
  // The next phase begins; `n` numbers it in a run of equal phases started with Start.
  void BeginPhase(int32_t n) override;
  // Brings the total up to the end of the phase just finished (percent mode only). True when the
  // total percentage changed and was announced.
  bool UpdatePercent() override;
  // Stops, zeroes and starts the clock; forgets the forecast.
  void RestartClock();
  // Milliseconds left, or -1 when too little is done to tell. It only falls, except for a jump up
  // by more than half once it is above ten seconds. Once the done count has reached the total
  // (a phase counted whole, a last phase run again) nothing is left: 0, never less.
  double ForecastRemaining();

  int32_t GetPhaseSize() const { return m_phaseSize; }
  int32_t GetPhaseDone() const { return m_phaseDone; }
  int32_t GetPhasePercent() const { return m_phasePercent; }
  int32_t GetTotal() const { return m_total; }
  int32_t GetTotalDone() const { return m_totalDone; }
  int32_t GetTotalPercent() const { return m_totalPercent; }
  int32_t GetPhaseEndMark() const { return m_phaseEndMark; }
  double GetPhaseStart() const { return m_phaseStart; }
  bool GetContinue() const { return m_continue; }

  // Each returns the old value.
  bool SetReportCounts(bool on);
  bool SetCapAt99(bool on);
  bool SetWaitForFirstPhase(bool on);

 private:
  // Adds `n` to a remainder and turns whole steps (or, for fewer than 100 units, the exact
  // fraction) into a percentage; true when the percentage is to be announced.
  bool Advance(int32_t n, int32_t done, int32_t size, int32_t step, int32_t& remainder,
               int32_t& percent) const;
  void Announce(CtbDataId id) { NotifyValueChanged(id, kCtbRefreshAll); }
  void AnnounceRunStart();

  std::vector<int32_t> m_phases;
  size_t m_nextPhase = 0;  // index in m_phases of the next phase to begin
  int32_t m_phaseSize = 0;
  int32_t m_phaseDone = 0;
  int32_t m_phasePercent = 0;
  int32_t m_total = 0;
  int32_t m_totalDone = 0;
  int32_t m_totalPercent = 0;
  int32_t m_phaseEndMark = 0;  // total done at the end of the current phase
  bool m_percentMode = false;
  int32_t m_phaseStep = 0;  // phase size / 100: units per phase percent
  int32_t m_phaseRemainder = 0;
  int32_t m_totalStep = 0;
  int32_t m_totalRemainder = 0;
  bool m_reportCounts = false;
  bool m_capAt99 = true;
  CtbStopwatch m_clock;
  double m_phaseStart = 0.0;
  double m_bestForecast = 1e50;
  bool m_waitForFirstPhase = false;
  bool m_continue = true;
};
