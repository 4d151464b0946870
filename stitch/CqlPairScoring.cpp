// Corner features and pair scoring of the automatic stitch.
//
// Every pair of shots is scored on the coarsest level of their first pyramids: each pair of similar
// wedges (one corner of each shot) proposes a camera turn, hence a homography from the first shot
// to the second; a proposal whose mapped texture corners land mostly on the second shot's texture
// is kept and votes, in a 20 x 20 histogram, for where the first shot's centre lands. The pair's
// score is the peak of that vote, weighted by how central the corners of both shots are.
//
// The pairs are independent, so they are scored on all cores. The progress questions that the
// one-thread form asks (after every accepted proposal and after every pair) are asked on the
// calling thread as the pairs complete in order, so the answers, the results and the order of the
// questions do not depend on the number of threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "geometry/CtbImageAlgoMCM.h"
#include "geometry/CtbImageLMSCam.h"
#include "stitch/CqlStitchingComputationAuto.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kVoteBins = 20;
// Largest difference of the openings of two wedges that may be the same corner (radians).
constexpr double kOpeningTolerance = 0.3;
// Largest excess of the bisectors' difference over the turn the shots' orientations explain.
constexpr double kBisectorTolerance = 0.9;
// A proposal is kept when this many mapped texture corners hit texture, and at least half of those
// that land inside the second shot do.
constexpr int kMinimumHits = 4;

// The parts of a wedge that the scoring reads, packed for the quadratic loop.
struct VoteWedge {
  CtbVect2<double> apex;
  CtbVect2<double> bisectorPoint;
  double bisector = 0;
  double opening = 0;
};

std::vector<VoteWedge> PackWedges(const CqlWedgeMap& wedges) {
  std::vector<VoteWedge> packed;
  packed.reserve(wedges.size());
  for (const auto& [id, w] : wedges)
    packed.push_back(VoteWedge{CtbVect2<double>(w.x, w.y), w.bisectorPoint, w.orientation, w.opening});
  return packed;
}

// The positions of a point map, in id order, their x and their y apart.
struct PointColumns {
  std::vector<double> x, y;
};

PointColumns PointsOf(const PointMap& points) {
  PointColumns positions;
  positions.x.reserve(points.size());
  positions.y.reserve(points.size());
  for (const auto& entry : points) {
    positions.x.push_back(entry.second.x);
    positions.y.push_back(entry.second.y);
  }
  return positions;
}

// The largest bisector difference (radians) that two wedges of shots with these orientation angles
// (degrees) may show.
double BisectorLimit(int angleI, int angleJ) {
  if (angleI == angleJ) return kBisectorTolerance;
  const double expected = std::abs(angleI - angleJ) == 180 ? kPi : kPi / 2;
  return expected + kBisectorTolerance;
}

// The centre of the vote and its histogram over a second shot of width x height (coarse pixels).
struct VoteFrame {
  CtbVect2<double> centre;
  CtbHistogram2D histogram;
  VoteFrame(int width, int height)
      : centre(width / 2, height / 2),
        histogram(-(width / 2), (3 * width) / 2, kVoteBins, -(height / 2), (3 * height) / 2, kVoteBins) {}
};

// What voting over one pair found: the accepted proposals in the order found and the vote's peak.
struct PairVote {
  CqlCandidateList found;
  int peakCount = 0;
  CtbVect2<double> peakMean;
};

// Votes every pair of similar wedges of i and j. `proceed` is asked after each accepted proposal;
// false ends the vote at once (answer false), the proposals found so far kept.
//
// Each wedge pair proposes the camera that a CtbImageLMSCam fits to the apexes and bisector points
// (two pairs: the one sample there is decides, whatever the sample count and threshold), and the
// homography to it from shot i's camera; the fitter of exactly two pairs gives both without the
// general fit's tables, the rays of each wedge made once.
template <class Proceed>
bool VoteWedgePairs(const std::vector<VoteWedge>& wedgesI, const std::vector<VoteWedge>& wedgesJ, int angleI,
                    int angleJ, const MarkedPixels& maskJ, const PointColumns& texturePointsI,
                    const CtbDisto1Camera& cameraI, VoteFrame& frame, CqlCandidateList& found, Proceed&& proceed) {
  const double bisectorLimit = BisectorLimit(angleI, angleJ);
  const TwoPairTurnFitter fitter(cameraI);
  std::vector<TwoPairTurnFitter::Side> sidesJ;
  sidesJ.reserve(wedgesJ.size());
  for (const VoteWedge& v : wedgesJ) sidesJ.push_back(fitter.SecondSide(v.apex, v.bisectorPoint));
  const int textureCount = int(texturePointsI.x.size());
  bool fitted = false;
  // The general fit seeds the generator for its samples: the thread's generator is left as its
  // fits would leave it.
  struct Reseed {
    const bool& fitted;
    ~Reseed() {
      if (fitted) SeedSampleDraws();
    }
  } reseed{fitted};
  for (const VoteWedge& u : wedgesI) {
    bool firstMade = false;
    TwoPairTurnFitter::Side first;
    for (size_t j = 0; j < wedgesJ.size(); ++j) {
      const VoteWedge& v = wedgesJ[j];
      if (!(std::abs(u.opening - v.opening) <= kOpeningTolerance)) continue;
      // One-sided: a difference below the expected turn always passes.
      if (!(std::abs(u.bisector - v.bisector) <= bisectorLimit)) continue;
      if (!firstMade) {
        first = fitter.FirstSide(u.apex, u.bisectorPoint);
        firstMade = true;
      }
      fitted = true;
      // A fit without a model proposes nothing (its result would be the untouched reference).
      CtbMatrix33 h;
      if (!fitter.Propose(first, sidesJ[j], h)) continue;
      if (!ProjectionsMostlyMarked(texturePointsI.x.data(), texturePointsI.y.data(), textureCount, maskJ, h,
                                   kMinimumHits))
        continue;
      found.push_back(h);
      CtbVect2<double> landed;
      if (ApplyHomography(h, frame.centre, landed)) frame.histogram.Add(landed.x, landed.y);
      if (!proceed()) return false;
    }
  }
  return true;
}

// The vote's peak after voting (count 0 when nothing voted).
void TakePeak(const VoteFrame& frame, PairVote& vote) {
  vote.peakCount = 0;
  if (frame.histogram.total == 0) return;
  double mx = 0, my = 0;
  frame.histogram.Peak(vote.peakCount, mx, my);
  vote.peakMean = CtbVect2<double>(mx, my);
}

// Moves the candidate that sends the centre nearest the peak to the front (the first among equals;
// the others keep their order). Candidates that cannot map the centre are never the nearest.
void PutBestFirst(CqlCandidateList& candidates, const CtbVect2<double>& centre, const CtbVect2<double>& peak) {
  size_t best = 0;
  double nearest = HUGE_VAL;
  bool any = false;
  for (size_t k = 0; k < candidates.size(); ++k) {
    CtbVect2<double> landed;
    if (!ApplyHomography(candidates[k], centre, landed)) continue;
    const double d = (landed.x - peak.x) * (landed.x - peak.x) + (landed.y - peak.y) * (landed.y - peak.y);
    if (std::isnan(d)) continue;
    if (!any || d < nearest) {  // a later candidate must be strictly nearer
      any = true;
      nearest = d;
      best = k;
    }
  }
  if (best > 0) std::rotate(candidates.begin(), candidates.begin() + ptrdiff_t(best), candidates.begin() + ptrdiff_t(best) + 1);
}

// The product of the centredness of both shots' corners in a width x height frame; 0 when either
// shot has no wedge.
double Centredness(const std::vector<VoteWedge>& wedgesI, const std::vector<VoteWedge>& wedgesJ, int width,
                   int height) {
  if (wedgesI.empty() || wedgesJ.empty()) return 0.0;
  const double w = width / 2.0, h = height / 2.0;
  auto factor = [&](const std::vector<VoteWedge>& wedges) {
    double sx = 0, sy = 0;
    for (const VoteWedge& wedge : wedges) {
      sx += wedge.apex.x;
      sy += wedge.apex.y;
    }
    const double mx = sx / double(wedges.size()), my = sy / double(wedges.size());
    return (1 - std::abs(my - h) / h) * (1 - std::abs(mx - w) / w);
  };
  return factor(wedgesI) * factor(wedgesJ);
}

// The camera of shot i in the vote: no rotation, centred on its first pyramid, with the focal
// length and principal point of the level the corners are on (level 0's, scaled down).
CtbDisto1Camera VoteCamera(const CqlAutoStitchData& data, int level, double focal, double distortion) {
  const int w0 = data.firstPyramid.GetLevelWidth(0);
  const int h0 = data.firstPyramid.GetLevelHeight(0);
  const double scale = std::ldexp(1.0, std::clamp(level, 0, 30));
  return CtbDisto1Camera(CtbVect3<double>(0, 0, 0), CtbMatrix33(), focal / scale, 1.0, double(w0 / 2) / scale,
                         double(h0 / 2) / scale, distortion);
}

}  // namespace

// ---- Wedge derivations ----

void ComputeWedgeAngles(CtbCornerWedge& wedge) { wedge.UpdateEdgeAngles(); }

void ComputeWedgeLines(CtbCornerWedge& wedge) { wedge.UpdateEdgeLines(); }

void ComputeBisectorPoint(CtbCornerWedge& wedge) { wedge.UpdateBisectorPoint(); }

bool FitCoarseWedge(const CqlGreyImage& level, double x, double y, int halfWindow, CtbCornerWedge& wedge) {
  wedge.Fit(level, x, y, halfWindow, 0);
  if (wedge.failed) return false;
  wedge.x /= 2;
  wedge.y /= 2;
  wedge.firstEdgePoint = CtbVect2<double>(wedge.firstEdgePoint.x / 2, wedge.firstEdgePoint.y / 2);
  wedge.secondEdgePoint = CtbVect2<double>(wedge.secondEdgePoint.x / 2, wedge.secondEdgePoint.y / 2);
  ComputeWedgeAngles(wedge);
  ComputeWedgeLines(wedge);
  ComputeBisectorPoint(wedge);
  return true;
}

// ---- Debugging marks ----

void MarkCross(CqlGreyImage& image, const CtbVect2<double>& point, unsigned char value) {
  const double limit = 1e9;
  if (!(std::abs(point.x) < limit) || !(std::abs(point.y) < limit)) return;
  const int x = int(point.x), y = int(point.y);
  const int width = image.GetWidth(), height = image.GetHeight();
  if (y >= 0 && y < height) {
    auto* row = image.Row(y);
    for (int c = std::max(0, x - 5); c < std::min(x + 5, width); ++c) row[c].value = value;
  }
  if (x >= 0 && x < width)
    for (int r = std::max(0, y - 5); r < std::min(y + 5, height); ++r) image.Row(r)[x].value = value;
}

void MarkCrosses(CqlGreyImage& image, ShotPointMap::const_iterator first, ShotPointMap::const_iterator last) {
  for (; first != last; ++first) MarkCross(image, first->second, 255);
}

// ---- Vote histogram ----

CtbHistogram2D::CtbHistogram2D(double x0_, double x1_, int nx_, double y0_, double y1_, int ny_)
    : x0(x0_), x1(x1_), y0(y0_), y1(y1_), nx(std::max(nx_, 0)), ny(std::max(ny_, 0)),
      dx(nx > 0 ? (x1_ - x0_) / nx : 0.0), dy(ny > 0 ? (y1_ - y0_) / ny : 0.0), binCount(nx * ny),
      counts(size_t(binCount), 0), sums(size_t(binCount), {0.0, 0.0}) {}

bool CtbHistogram2D::Add(double x, double y) {
  if (binCount == 0 || !std::isfinite(x) || !std::isfinite(y)) return false;
  // The bin is found and clamped in floating point, so that no value converts out of range; a
  // value just below the upper bound whose quotient rounds up to n lands in the last bin.
  auto bin = [](double v, double lo, double hi, double step, int n, bool& clamped) {
    if (v < lo) {
      clamped = true;
      return 0;
    }
    if (v >= hi) {
      clamped = true;
      return n - 1;
    }
    const double q = step > 0 ? std::floor((v - lo) / step) : 0.0;
    return int(std::clamp(q, 0.0, double(n - 1)));
  };
  bool clamped = false;
  const int ix = bin(x, x0, x1, dx, nx, clamped);
  const int iy = bin(y, y0, y1, dy, ny, clamped);
  const size_t k = size_t(ix) * size_t(ny) + size_t(iy);
  ++counts[k];
  sums[k].first += x;
  sums[k].second += y;
  ++total;
  return !clamped;
}

bool CtbHistogram2D::Peak(int& count, double& meanX, double& meanY) const {
  int best = -1, bestBin = 0, ties = 0;
  for (int k = 0; k < binCount; ++k) {
    if (counts[size_t(k)] == best) {
      ++ties;
    } else if (counts[size_t(k)] > best) {
      best = counts[size_t(k)];
      bestBin = k;
      ties = 1;
    }
  }
  count = std::max(best, 0);
  if (count > 0) {
    meanX = sums[size_t(bestBin)].first / count;
    meanY = sums[size_t(bestBin)].second / count;
  } else {
    meanX = meanY = 0.0;
  }
  return ties == 1;
}

// ---- Pair scoring ----

double CqlStitchingComputationAuto::ScorePair(const CqlWedgeMap& wedgesI, const CqlWedgeMap& wedgesJ, int angleI,
                                              int angleJ, const CqlGreyImage& maskJ, const PointMap& texturePointsI,
                                              const CtbDisto1Camera& cameraI, CqlCandidateList& candidates) {
  const int width = maskJ.GetWidth(), height = maskJ.GetHeight();
  if (width <= 0 || height <= 0) return 0.0;
  const std::vector<VoteWedge> packedI = PackWedges(wedgesI), packedJ = PackWedges(wedgesJ);
  const PointColumns textureI = PointsOf(texturePointsI);
  VoteFrame frame(width, height);
  if (!VoteWedgePairs(packedI, packedJ, angleI, angleJ, MarkedPixels(maskJ), textureI, cameraI, frame, candidates,
                      [this] { return ContinueProcess(); }))
    return 0.0;
  PairVote vote;
  if (!candidates.empty()) {
    TakePeak(frame, vote);
    if (vote.peakCount > 0) PutBestFirst(candidates, frame.centre, vote.peakMean);
    if (!ContinueProcess()) return 0.0;
  }
  return vote.peakCount * Centredness(packedI, packedJ, width, height);
}

std::vector<int> CqlStitchingComputationAuto::RankCandidatesByVote(const CqlCandidateList& candidates, int width,
                                                                   int height, int binCount) {
  std::vector<int> rank(candidates.size(), 0);
  if (candidates.empty() || width <= 0 || height <= 0) return rank;
  // The vote again: every candidate voted where it sends the centre. Votes beyond the histogram's
  // range are left out here: the edge bins gather them from anywhere out there, so a pile of chance
  // proposals that overlap little or nothing can outnumber a true overlap's bin.
  const VoteFrame range(width, height);
  const CtbHistogram2D& bins = range.histogram;
  std::vector<CtbVect2<double>> landed(candidates.size());
  std::vector<bool> placed(candidates.size(), false);
  for (size_t k = 0; k < candidates.size(); ++k)
    placed[k] = ApplyHomography(candidates[k], range.centre, landed[k]) && landed[k].x >= bins.x0 &&
                landed[k].x < bins.x1 && landed[k].y >= bins.y0 && landed[k].y < bins.y1;
  if (std::find(placed.begin(), placed.end(), true) == placed.end()) return rank;
  std::fill(rank.begin(), rank.end(), -1);
  rank[0] = 0;
  // Each round takes the fullest bin of the votes not taken yet: every proposal of that bin lands
  // within a bin of the bin's mean along each axis.
  for (int round = 0; round < binCount; ++round) {
    VoteFrame frame(width, height);
    for (size_t k = 1; k < candidates.size(); ++k)
      if (placed[k] && rank[k] < 0) frame.histogram.Add(landed[k].x, landed[k].y);
    if (round == 0 && placed[0]) frame.histogram.Add(landed[0].x, landed[0].y);
    PairVote vote;
    TakePeak(frame, vote);
    if (vote.peakCount == 0) break;
    const double reachX = frame.histogram.dx, reachY = frame.histogram.dy;
    for (size_t k = 1; k < candidates.size(); ++k)
      if (placed[k] && rank[k] < 0 && std::abs(landed[k].x - vote.peakMean.x) <= reachX &&
          std::abs(landed[k].y - vote.peakMean.y) <= reachY)
        rank[k] = round;
  }
  return rank;
}

std::vector<bool> CqlStitchingComputationAuto::CandidatesInTheVote(const CqlCandidateList& candidates, int width,
                                                                   int height) {
  const std::vector<int> rank = RankCandidatesByVote(candidates, width, height, 1);
  std::vector<bool> in(rank.size());
  for (size_t k = 0; k < rank.size(); ++k) in[k] = rank[k] == 0;
  return in;
}

int CqlStitchingComputationAuto::ScorePairs(ScoredPairSet& scoredPairs, CqlAutoStitchDataMap& data,
                                            const CqlShotPairList& allowedPairs, double focalLength,
                                            double distortionValue, int level, bool sequential) {
  CtbThreadPool& pool = CtbThreadPool::Instance();

  // The shots in ascending id order, with what the scoring reads of each.
  struct Shot {
    int32_t id = 0;
    CqlAutoStitchData* data = nullptr;
    std::vector<VoteWedge> wedges;
    PointColumns texturePoints;
    std::unique_ptr<CqlGreyImage> mask;
    std::unique_ptr<MarkedPixels> marked;  // the mask's marked pixels
    int angle = 0;
  };
  std::vector<Shot> shots;
  shots.reserve(data.size());
  for (auto& [id, shotData] : data) {
    Shot shot;
    shot.id = id;
    shot.data = shotData.get();
    if (shotMap) {
      const auto angle = shotMap->find(id);
      if (angle != shotMap->end()) shot.angle = angle->second;
    }
    shots.push_back(std::move(shot));
  }

  // Texture points and masks of the coarse level, one shot per piece. A shot without that level has
  // neither and scores 0 with every other shot. The coarsest level is kept with each shot; another
  // one is had from its pyramid, locked meanwhile.
  std::vector<const CqlGreyImage*> coarseLevels(shots.size(), nullptr);
  {
    std::vector<int32_t> toLock;
    for (const Shot& shot : shots)
      if (shot.data && !shot.data->firstPyramid.GetKeptLevel(level)) toLock.push_back(shot.id);
    CqlLockedPyramids locked;
    if (!toLock.empty()) LockFirstPyramids(data, toLock, locked);
    for (size_t k = 0; k < shots.size(); ++k) {
      const CqlAutoStitchData* shotData = shots[k].data;
      if (!shotData || level < 0 || level >= shotData->firstPyramid.GetLevelCount()) continue;
      coarseLevels[k] = shotData->firstPyramid.GetKeptLevel(level);
      if (!coarseLevels[k] && shotData->firstPyramid.Get()) coarseLevels[k] = shotData->firstPyramid.Get()->GetLevel(level);
    }
    pool.Run(int(shots.size()), [&](int k) {
      Shot& shot = shots[size_t(k)];
      if (!shot.data) return;
      shot.wedges = PackWedges(shot.data->wedges);
      if (!coarseLevels[size_t(k)]) return;
      const CqlGreyImage& coarse = *coarseLevels[size_t(k)];
      shot.mask = std::make_unique<CqlGreyImage>(coarse.GetWidth(), coarse.GetHeight(), true);
      PointMap texturePoints;
      MarkHarrisCorners(coarse, texturePoints, *shot.mask);
      shot.marked = std::make_unique<MarkedPixels>(*shot.mask);
      shot.texturePoints = PointsOf(texturePoints);
    });
  }
  if (!ContinueProcess()) return 1;

  // The walk over the pairs in the one-thread order: entries of 0 and progress questions between
  // the scored pairs, which are the pieces spread over the threads.
  enum class StepKind { kInsertZero, kAsk, kScore };
  struct Step {
    StepKind kind;
    int i;  // indices into shots
    int j;
  };
  std::set<std::pair<int32_t, int32_t>> allowed(allowedPairs.begin(), allowedPairs.end());
  std::vector<Step> steps;
  std::vector<int> scoredStep;  // step index of every piece
  const int n = int(shots.size());
  for (int i = 0; i < n; ++i) {
    const int next = (i + 1) % n;
    for (int j = 0; j < n; ++j) {
      const int32_t idI = shots[size_t(i)].id, idJ = shots[size_t(j)].id;
      if (sequential) {
        // A shot is never scored against itself (a run of one shot has no following shot).
        if (j != next || j == i) {
          if (idI < idJ) steps.push_back({StepKind::kInsertZero, i, j});
          steps.push_back({StepKind::kAsk, i, j});
          continue;
        }
      } else if (idI >= idJ) {
        steps.push_back({StepKind::kAsk, i, j});
        continue;
      }
      if (!allowed.empty() && allowed.count({idI, idJ}) == 0) {
        steps.push_back({StepKind::kInsertZero, i, j});
        continue;
      }
      scoredStep.push_back(int(steps.size()));
      steps.push_back({StepKind::kScore, i, j});
    }
  }

  // Every scored pair's camera is made on the calling thread, its list looked up (created empty)
  // here too, so that the pieces touch no shared map.
  const int pieces = int(scoredStep.size());
  std::vector<PairVote> votes(static_cast<size_t>(pieces));
  std::vector<double> centredness(size_t(pieces), 0.0);
  std::vector<CtbDisto1Camera> cameras;
  std::vector<CqlCandidateList*> lists;
  cameras.reserve(size_t(pieces));
  lists.reserve(size_t(pieces));
  for (int p = 0; p < pieces; ++p) {
    const Step& step = steps[size_t(scoredStep[size_t(p)])];
    Shot& shotI = shots[size_t(step.i)];
    cameras.push_back(VoteCamera(*shotI.data, level, focalLength, distortionValue));
    lists.push_back(&shotI.data->pairResults[shots[size_t(step.j)].id]);
  }

  std::atomic<bool> stopped{false};
  auto work = [&](int p) {
    const Step& step = steps[size_t(scoredStep[size_t(p)])];
    const Shot& shotI = shots[size_t(step.i)];
    const Shot& shotJ = shots[size_t(step.j)];
    if (!shotJ.mask) return;
    const int width = shotJ.mask->GetWidth(), height = shotJ.mask->GetHeight();
    if (width <= 0 || height <= 0) return;
    VoteFrame frame(width, height);
    PairVote& vote = votes[size_t(p)];
    if (!VoteWedgePairs(shotI.wedges, shotJ.wedges, shotI.angle, shotJ.angle, *shotJ.marked, shotI.texturePoints,
                        cameras[size_t(p)], frame, vote.found, [&] { return !stopped.load(std::memory_order_relaxed); }))
      return;
    TakePeak(frame, vote);
    centredness[size_t(p)] = Centredness(shotI.wedges, shotJ.wedges, width, height);
  };

  // Runs the steps up to (not including) `end` on the calling thread; false when told to stop.
  size_t cursor = 0;
  auto runSteps = [&](size_t end) {
    for (; cursor < end; ++cursor) {
      const Step& step = steps[cursor];
      if (step.kind == StepKind::kInsertZero) {
        scoredPairs.Insert(0.0, shots[size_t(step.i)].id, shots[size_t(step.j)].id);
      } else if (step.kind == StepKind::kAsk) {
        if (!ContinueProcess()) return false;
      }
    }
    return true;
  };

  auto consume = [&](int p) {
    const size_t at = size_t(scoredStep[size_t(p)]);
    if (!runSteps(at)) return false;
    const Step& step = steps[at];
    PairVote& vote = votes[size_t(p)];
    CqlCandidateList& list = *lists[size_t(p)];
    // The questions the vote would have asked after each accepted proposal.
    for (size_t k = 0; k < vote.found.size(); ++k) {
      if (!ContinueProcess()) {
        list.insert(list.end(), vote.found.begin(), vote.found.begin() + ptrdiff_t(k) + 1);
        return false;
      }
    }
    list.insert(list.end(), vote.found.begin(), vote.found.end());
    const CqlGreyImage* maskJ = shots[size_t(step.j)].mask.get();
    const int width = maskJ ? maskJ->GetWidth() : 0, height = maskJ ? maskJ->GetHeight() : 0;
    if (!list.empty()) {
      if (vote.peakCount > 0) PutBestFirst(list, CtbVect2<double>(width / 2, height / 2), vote.peakMean);
      if (!ContinueProcess()) return false;
    }
    const double score = vote.peakCount * centredness[size_t(p)];
    scoredPairs.Insert(score, shots[size_t(step.i)].id, shots[size_t(step.j)].id);
    vote = PairVote();
    cursor = at + 1;
    if (!ContinueProcess()) return false;  // the question after every pair
    return true;
  };

  bool goOn = pool.RunOrdered(pieces, work, [&](int p) {
    const bool more = consume(p);
    if (!more) stopped.store(true, std::memory_order_relaxed);
    return more;
  });
  if (goOn) goOn = runSteps(steps.size());
  return goOn ? 0 : 1;
}
