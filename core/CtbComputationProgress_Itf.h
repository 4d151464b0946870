#pragma once
// The progress sink of long computations (sharpening in bands, pair registration, stitching,
// rendering). The computation reports units of work as it finishes them and asks, at points where it
// can stop cleanly, whether it should go on; the kernels and the stitching computation answer from
// the user's Cancel button. A computation class takes this interface as a virtual base, so that one
// object embedding several computations has one sink.
//
// A computation that is stopped reports that to its caller and does not ask again within the same
// operation. The unit of the work counted by AddProgress is the computation's own; sinks only add
// and compare them.
class CtbComputationProgress_Itf {
public:
  virtual ~CtbComputationProgress_Itf() = default;

  // False asks the computation to stop at once and report that it did not finish.
  virtual bool ContinueProcess() = 0;
  // `n` more units of work of the current phase are done.
  virtual void AddProgress(int n) = 0;
  // A new phase of the computation starts; `n` is what the computation passes to tell its phases
  // apart (an index or a size, by the computation's own convention).
  virtual void BeginPhase(int n) = 0;
  // The sink may bring its display of the percentage up to date. Computations do not act on the
  // answer; a sink answers whether it showed anything.
  virtual bool UpdatePercent() = 0;
};

// A sink for computations run on their own: it always lets the work go on and ignores reports.
class CtbComputationProgressNone : public virtual CtbComputationProgress_Itf {
public:
  bool ContinueProcess() override { return true; }
  void AddProgress(int) override {}
  void BeginPhase(int) override {}
  bool UpdatePercent() override { return false; }
};
