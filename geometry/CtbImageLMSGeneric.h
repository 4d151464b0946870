#pragma once
// Robust fitting of a two-image model (a homography or a rotating camera) to point pairs, many of
// them wrong, by least median of squares (Rousseeuw): the model is solved exactly from many small
// random samples of pairs, each sample is scored by a chosen rank of the squared transfer errors of
// all pairs, and the sample with the lowest score wins. Optionally every pair is then classified
// against a threshold and the outliers are erased from the second map.
//
// Where ours departs from the textbook form:
//   - the samples are drawn with the engine's own run-time generator reseeded with 42 on every
//     draw, so that a fit repeats exactly; when the number of distinct samples does not exceed the
//     number asked for, every combination is used instead, in a fixed order;
//   - the score is the error of rank n / divisor (n counting every pair, also those the model
//     cannot transfer), found by selection; a model that transfers too few pairs never wins;
//   - there is no refinement on the inliers: the result is the winning sample's exact solution.
#include <cfloat>
#include <memory>
#include <span>
#include <vector>

#include "core/CtbVect2.h"
#include "geometry/PointMap.h"

// The index tuples of the samples of one fit: `count` samples of `sampleSize` indices each, into
// the list of matched pairs, stored one after another.
struct SampleTable {
  int sampleSize = 0;
  int count = 0;
  std::vector<int> indices;

  const int* Sample(int s) const { return indices.data() + size_t(s) * size_t(sampleSize); }
};

// Fills `table` (whose sampleSize is set: 2, 3 or 4) with samples of distinct indices below
// `pairCount`: `sampleCount` random ones, each sorted ascending and no two alike, or every
// combination when there are not more than that. Reseeds the run-time generator with 42 first.
// Any other sample size gives an empty table.
void DrawSampleIndices(int sampleCount, SampleTable& table, int pairCount);
// Seeds the thread's generator as every draw of samples first does.
void SeedSampleDraws();

template <class M>
class CtbImageLMSGeneric {
 public:
  // Sample count 1000, threshold 9 square pixels, median divisor 2.
  CtbImageLMSGeneric();
  CtbImageLMSGeneric(int sampleCount, int threshold, int medianDivisor);
  virtual ~CtbImageLMSGeneric() = default;

  // Maps a point of the first image into the second with the result model (useResult) or the
  // working model of the sample being scored; false when the model cannot map it.
  virtual bool Transform(const CtbVect2<double>& in, CtbVect2<double>& out, bool useResult) const = 0;
  // Solves the working model exactly from sampleSize pairs; with `final`, also makes it the result.
  virtual bool Solve(std::span<const CtbVect2<double>> first, std::span<const CtbVect2<double>> second,
                     bool final) = 0;
  virtual M GetResult() const = 0;

  // Fits the model to the pairs of equal ids. True when some sample gave a model with a finite
  // score; the result is then that sample's model. With `classify`, the statistics are set and
  // the ids of the outliers are erased from `second`. On failure nothing changes.
  bool Fit(const PointMap& first, PointMap& second, bool classify);

  int sampleSize = 0;       // pairs per sample
  int sampleCount;          // samples to draw
  double threshold;         // squared transfer error (square pixels) at and above which a pair is an outlier
  int medianDivisor;        // a sample's score is the squared error of rank (pairs / divisor)
  // Statistics of the last classification.
  int inlierCount = 0;
  int rejectedCount = 0;    // ids of the second map erased or never matched
  double rmsResidual = 0.0; // over the inliers; 0 when there are none

 protected:
  // Pairs the two maps by id into firstPoints_, secondPoints_ and pairIds_.
  void CollectPairs(const PointMap& first, const PointMap& second);
  // The score of the working model: the squared error of rank pairs / divisor among the pairs it
  // transfers, or the largest double when it transfers no more than that many. A score that is not
  // below `bound` is not worked out: the answer is then the largest double.
  double ScoreWorkingModel(double bound = DBL_MAX);
  // Solves the best sample as the result and sorts every pair into inliers and outliers.
  void ClassifyInliers(const int* bestSample, PointMap& second);
  // Gathers the points of one sample into the sample buffers.
  void GatherSample(const int* sample);
  // A copy of this fitter (its pairs, settings and models) that solves and scores samples on
  // another thread; null, the default, keeps the scoring on the calling thread.
  virtual std::unique_ptr<CtbImageLMSGeneric> CopyForScoring() const { return nullptr; }
  // Scores every sample of the table over all cores, each on a copy, into `scores` (not a number
  // for a sample that could not be solved); false, nothing scored, when the fit is too small to
  // spread or the fitter has no copy.
  bool ScoreSamplesOverAllCores(std::vector<double>& scores);

  std::vector<CtbVect2<double>> firstPoints_, secondPoints_;
  std::vector<int> pairIds_;
  std::vector<double> errors_;  // scratch for the scoring, sized once per fit
  CtbVect2<double> sampleFirst_[4], sampleSecond_[4];
  SampleTable table_;
};
