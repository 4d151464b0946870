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
    return stopAtQuestion_ < 0 || questions < stopAtQuestion_;
  }
  void AddProgress(int n) override { progress.push_back(n); }
  void BeginPhase() override { ++phases; }
  void UpdatePercent() override { ++percentUpdates; }

  std::vector<int> progress;  // every AddProgress argument, in order
  int questions = 0;
  int phases = 0;
  int percentUpdates = 0;

private:
  int stopAtQuestion_;
};

}  // namespace testsupport
