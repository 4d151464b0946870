#pragma once
// A progress sink for tests: it records every report and answers ContinueProcess from a script, so
// a test can cancel a computation at its n-th question and see what it reported before that.
#include <vector>

#include "core/CtbComputationProgress_Itf.h"

namespace testsupport {

class RecordingProgress : public virtual CtbComputationProgress_Itf {
public:
  // ContinueProcess answers true until it has been asked `stopAtQuestion` times; that question and
  // every later one get false. A negative value never stops.
  explicit RecordingProgress(int stopAtQuestion = -1) : stopAtQuestion_(stopAtQuestion) {}

  bool ContinueProcess() override {
    ++questions;
    const bool goOn = stopAtQuestion_ < 0 || questions < stopAtQuestion_;
    if (!goOn) ++stopsAnswered;
    return goOn;
  }
  void AddProgress(int n) override {
    progress.push_back(n);
    totalProgress += n;
  }
  void BeginPhase(int n) override {
    ++phases;
    phaseArguments.push_back(n);
  }
  bool UpdatePercent() override {
    ++percentUpdates;
    return true;
  }

  // Asks once more after the first stop: a computation should not, within one operation.
  bool AskedAfterStop() const { return stopsAnswered > 1; }

  std::vector<int> progress;        // every AddProgress argument, in order
  long long totalProgress = 0;      // their sum
  std::vector<int> phaseArguments;  // every BeginPhase argument, in order
  int questions = 0;
  int stopsAnswered = 0;            // questions answered false
  int phases = 0;
  int percentUpdates = 0;

private:
  int stopAtQuestion_;
};

}  // namespace testsupport
