#include "geometry/CtbImageLMSGeneric.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CtbThreadPool.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbMatrix33.h"
#include "mth/KthSmallest.h"
#include "mth/CrtRandom.h"

namespace {

// Every fit draws the same samples for the same pairs.
const unsigned kSampleSeed = 42;
const int kLargestSampleSize = 4;
// Samples scored as one piece of work on the pool, and the least work (samples times pairs) that is
// spread over the cores.
const int kSamplesPerPiece = 32;
const int64_t kParallelScoringWork = 20000;

// a * b, held at INT64_MAX instead of overflowing; the factors are never negative.
int64_t SaturatingProduct(int64_t a, int64_t b) {
  if (a == 0 || b == 0) return 0;
  if (a > INT64_MAX / b) return INT64_MAX;
  return a * b;
}

// n (n - 1) ... (n - k + 1), saturated.
int64_t FallingProduct(int n, int k) {
  int64_t p = 1;
  for (int i = 0; i < k; ++i) p = SaturatingProduct(p, std::max<int64_t>(0, int64_t(n) - i));
  return p;
}

// The random samples must be distinct. A set of the samples drawn so far, open addressing over the
// sample numbers, sized once for the whole draw: the test for a repeat stays constant time without
// allocating per sample.
class DrawnSamples {
 public:
  DrawnSamples(const SampleTable& table, int capacity) : table_(table) {
    size_t size = 16;
    while (size < size_t(capacity) * 2) size *= 2;
    slots_.assign(size, -1);
  }

  // Records sample `s` of the table unless an equal one is there; false for a repeat.
  bool Insert(int s) {
    const int* sample = table_.Sample(s);
    size_t i = Hash(sample) & (slots_.size() - 1);
    while (slots_[i] >= 0) {
      if (std::equal(sample, sample + table_.sampleSize, table_.Sample(slots_[i]))) return false;
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = s;
    return true;
  }

 private:
  size_t Hash(const int* sample) const {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < table_.sampleSize; ++k) {
      h ^= uint64_t(uint32_t(sample[k])) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
      h *= 0xBF58476D1CE4E5B9ull;
    }
    return size_t(h ^ (h >> 31));
  }

  const SampleTable& table_;
  std::vector<int> slots_;
};

int Draw(int n) { return CrtRand() % n; }

// One random sample: all indices drawn first, then each later one redrawn while it repeats an
// earlier one, then sorted.
void DrawOneSample(int* out, int size, int n) {
  for (int k = 0; k < size; ++k) out[k] = Draw(n);
  for (int k = 1; k < size; ++k)
    while (std::find(out, out + k, out[k]) != out + k) out[k] = Draw(n);
  std::sort(out, out + size);
}

// Every combination of `size` indices below n, largest index first, as nested descending loops.
void EnumerateCombinations(SampleTable& table, int n) {
  const int size = table.sampleSize;
  int c[kLargestSampleSize];
  // c[size - 1] is the outer loop; c[k] runs from c[k + 1] - 1 down to k.
  auto emit = [&]() {
    table.indices.insert(table.indices.end(), c, c + size);
    ++table.count;
  };
  auto recurse = [&](auto&& self, int k, int upper) -> void {
    for (int v = upper; v >= k; --v) {
      c[k] = v;
      if (k == 0) emit();
      else self(self, k - 1, v - 1);
    }
  };
  recurse(recurse, size - 1, n - 1);
}

}  // namespace

void SeedSampleDraws() { CrtSrand(kSampleSeed); }

void DrawSampleIndices(int sampleCount, SampleTable& table, int pairCount) {
  SeedSampleDraws();
  table.count = 0;
  table.indices.clear();
  const int size = table.sampleSize;
  const int n = std::max(0, pairCount);
  const int64_t s = std::max(0, sampleCount);
  if (size < 2 || size > kLargestSampleSize) return;

  // Random samples when there are more distinct ones than asked for (the first test that holds
  // decides, from n (n - 1) upwards); every combination otherwise.
  const int64_t factorial = size == 2 ? 2 : size == 3 ? 6 : 24;
  bool random = false;
  for (int k = 2; k <= size && !random; ++k)
    random = SaturatingProduct(factorial, s) < FallingProduct(n, k);

  if (!random) {
    table.indices.reserve(size_t(FallingProduct(n, size) / factorial) * size_t(size));
    EnumerateCombinations(table, n);
    return;
  }
  table.indices.resize(size_t(s) * size_t(size));
  DrawnSamples drawn(table, int(s));
  while (table.count < s) {
    DrawOneSample(table.indices.data() + size_t(table.count) * size_t(size), size, n);
    if (drawn.Insert(table.count)) ++table.count;
  }
}

// ---- CtbImageLMSGeneric ----

template <class M>
CtbImageLMSGeneric<M>::CtbImageLMSGeneric() : CtbImageLMSGeneric(1000, 9, 2) {}

template <class M>
CtbImageLMSGeneric<M>::CtbImageLMSGeneric(int sampleCount_, int threshold_, int medianDivisor_)
    : sampleCount(sampleCount_), threshold(double(threshold_)), medianDivisor(medianDivisor_) {}

template <class M>
bool CtbImageLMSGeneric<M>::Fit(const PointMap& first, PointMap& second, bool classify) {
  if (sampleSize > kLargestSampleSize || first.size() < size_t(sampleSize)) return false;
  CollectPairs(first, second);
  table_.sampleSize = sampleSize;
  DrawSampleIndices(sampleCount, table_, int(pairIds_.size()));
  errors_.resize(pairIds_.size());

  double bestScore = DBL_MAX;
  int best = -1;
  std::vector<double> scores;
  if (ScoreSamplesOverAllCores(scores)) {
    // The same choice as one thread makes: the first sample of the lowest score, in sample order.
    for (int s = 0; s < table_.count; ++s) {
      if (std::isnan(scores[size_t(s)]) || !(scores[size_t(s)] < bestScore)) continue;
      bestScore = scores[size_t(s)];
      best = s;
    }
  } else {
    for (int s = 0; s < table_.count; ++s) {
      GatherSample(table_.Sample(s));
      if (!Solve({sampleFirst_, size_t(sampleSize)}, {sampleSecond_, size_t(sampleSize)}, false)) continue;
      const double score = ScoreWorkingModel(bestScore);
      if (score < bestScore) {
        bestScore = score;
        best = s;
      }
    }
  }
  if (best < 0 || !std::isfinite(bestScore)) return false;

  if (classify) {
    ClassifyInliers(table_.Sample(best), second);
  } else {
    GatherSample(table_.Sample(best));
    Solve({sampleFirst_, size_t(sampleSize)}, {sampleSecond_, size_t(sampleSize)}, true);
  }
  return true;
}

template <class M>
bool CtbImageLMSGeneric<M>::ScoreSamplesOverAllCores(std::vector<double>& scores) {
  CtbThreadPool& pool = CtbThreadPool::Instance();
  const int count = table_.count;
  if (pool.GetThreadCount() < 2 || count < 2 * kSamplesPerPiece ||
      int64_t(count) * int64_t(pairIds_.size()) < kParallelScoringWork)
    return false;
  if (!CopyForScoring()) return false;
  // A sample that cannot be solved scores as not a number: no score is below it.
  scores.assign(size_t(count), std::nan(""));
  const int pieces = (count + kSamplesPerPiece - 1) / kSamplesPerPiece;
  // A sample that cannot beat an earlier one of its piece cannot be the first of the lowest score
  // either: it is left as not a number, unscored.
  pool.Run(pieces, [&](int piece) {
    const std::unique_ptr<CtbImageLMSGeneric> scorer = CopyForScoring();
    const int end = std::min(count, (piece + 1) * kSamplesPerPiece);
    double pieceBest = DBL_MAX;
    for (int s = piece * kSamplesPerPiece; s < end; ++s) {
      scorer->GatherSample(table_.Sample(s));
      if (!scorer->Solve({scorer->sampleFirst_, size_t(sampleSize)}, {scorer->sampleSecond_, size_t(sampleSize)},
                         false))
        continue;
      const double score = scorer->ScoreWorkingModel(pieceBest);
      if (score < pieceBest) scores[size_t(s)] = pieceBest = score;
    }
  });
  // This fitter is left as scoring the samples itself would leave it: with the last sample solved.
  GatherSample(table_.Sample(count - 1));
  Solve({sampleFirst_, size_t(sampleSize)}, {sampleSecond_, size_t(sampleSize)}, false);
  return true;
}

template <class M>
void CtbImageLMSGeneric<M>::CollectPairs(const PointMap& first, const PointMap& second) {
  firstPoints_.clear();
  secondPoints_.clear();
  pairIds_.clear();
  auto a = first.begin();
  auto b = second.begin();
  while (a != first.end() && b != second.end()) {
    if (a->first == b->first) {
      firstPoints_.push_back(a->second);
      secondPoints_.push_back(b->second);
      pairIds_.push_back(a->first);
      ++a;
      ++b;
    } else if (a->first < b->first) {
      ++a;
    } else {
      ++b;
    }
  }
}

template <class M>
void CtbImageLMSGeneric<M>::GatherSample(const int* sample) {
  for (int k = 0; k < sampleSize; ++k) {
    sampleFirst_[k] = firstPoints_[sample[k]];
    sampleSecond_[k] = secondPoints_[sample[k]];
  }
}

template <class M>
double CtbImageLMSGeneric<M>::ScoreWorkingModel(double bound) {
  if (medianDivisor <= 0) return DBL_MAX;
  const size_t n = pairIds_.size();
  const size_t k = n / size_t(medianDivisor);
  // Only the errors below the bound are kept: the score is below it exactly when more than k of
  // them are, and then it is the error of rank k among them. Once n - k pairs are not below it (or
  // cannot be transferred), no more can be.
  size_t below = 0, notBelow = 0;
  CtbVect2<double> mapped;
  for (size_t j = 0; j < n; ++j) {
    if (!Transform(firstPoints_[j], mapped, false)) {
      if (++notBelow >= n - k) return DBL_MAX;
      continue;
    }
    const double dx = mapped.x - secondPoints_[j].x, dy = mapped.y - secondPoints_[j].y;
    const double e = dx * dx + dy * dy;
    // An error that cannot be measured ranks as the worst, which keeps the selection well defined.
    if (e < bound) {
      errors_[below++] = e;
    } else if (++notBelow >= n - k) {
      return DBL_MAX;
    }
  }
  if (k >= below) return DBL_MAX;
  return KthSmallest(errors_.data(), below, k);
}

template <class M>
void CtbImageLMSGeneric<M>::ClassifyInliers(const int* bestSample, PointMap& second) {
  const int before = int(second.size());
  GatherSample(bestSample);
  Solve({sampleFirst_, size_t(sampleSize)}, {sampleSecond_, size_t(sampleSize)}, true);
  int inliers = 0;
  double sum = 0;
  CtbVect2<double> mapped;
  for (size_t j = 0; j < pairIds_.size(); ++j) {
    // A pair the result cannot transfer, or whose error is not a number, cannot be vouched for.
    bool inlier = false;
    double e = 0;
    if (Transform(firstPoints_[j], mapped, true)) {
      const double dx = mapped.x - secondPoints_[j].x, dy = mapped.y - secondPoints_[j].y;
      e = dx * dx + dy * dy;
      inlier = e < threshold;
    }
    if (!inlier) {
      second.erase(pairIds_[j]);
      continue;
    }
    ++inliers;
    sum += e;
  }
  inlierCount = inliers;
  rejectedCount = before - inliers;
  rmsResidual = inliers > 0 ? std::sqrt(sum / inliers) : 0.0;
}

template class CtbImageLMSGeneric<CtbMatrix33>;
template class CtbImageLMSGeneric<CtbDisto1Camera>;
