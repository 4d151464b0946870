#pragma once
// The progress sink of long computations (sharpening in bands, pair registration, the automatic
// stitch). The computation reports units of work as it finishes them and asks, at points where it
// can stop cleanly, whether it should go on; the kernels and the stitching computation answer from
// the user's Cancel button. A computation class takes this interface as a virtual base, so that one
// object embedding several computations has one sink.
class CtbComputationProgress_Itf {
public:
  virtual ~CtbComputationProgress_Itf() = default;

  // False asks the computation to stop at once and report that it did not finish.
  virtual bool ContinueProcess() = 0;
  // `n` more units of work are done.
  virtual void AddProgress(int n) = 0;
  // A new phase of the computation starts.
  virtual void BeginPhase() = 0;
  // The sink may bring its display of the percentage up to date.
  virtual void UpdatePercent() = 0;
};

// A sink for computations run on their own: it always lets the work go on and ignores reports.
class CtbComputationProgressNone : public virtual CtbComputationProgress_Itf {
public:
  bool ContinueProcess() override { return true; }
  void AddProgress(int) override {}
  void BeginPhase() override {}
  void UpdatePercent() override {}
};
