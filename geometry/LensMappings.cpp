#include "geometry/LensMappings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Every grid is walked by repeated addition of this step, so its length is fixed by rounding.
const double kGridStep = 0.01;
// A polynomial candidate must keep the radius 1 in place within these tolerances.
const double kSearchUnitTolerance = 0.0001;
const double kSimplifyUnitTolerance = 1e-8;
// Candidates closer than this (PolynomialDistance) count as the same mapping.
const double kSamePolynomialDistance = 0.00001;
// The largest lens angle the fisheye search tries is below this bound.
const double kLargestFisheyeAngle = 1.45;

enum class Bound { kBelow, kAtMost };

// The values start, start + step, ... (each the previous plus the step) while they stay below, or
// do not exceed, the bound.
std::vector<double> SteppedGrid(double start, double bound, Bound kind) {
  std::vector<double> values;
  for (double v = start; kind == Bound::kBelow ? v < bound : v <= bound; v += kGridStep)
    values.push_back(v);
  return values;
}

// The point moved along its ray by the factor newRadius / r. The centre stays where it is: the
// factor has no value there, and the point has nowhere else to go.
CtbLensPoint ScaledAlongRay(const CtbLensPoint& point, double newRadius) {
  const double r = point.GetR();
  if (r == 0)
    return CtbLensPoint(point.GetX(), point.GetY(), false);
  return CtbLensPoint(point.GetX() * newRadius / r, point.GetY() * newRadius / r, false);
}

// Writes every point of `lines` through `mapping` into `mapped`, which keeps its shape between calls
// so that the searches reuse its storage.
template <class Mapping>
void MapLines(const LensLineSet& lines, Mapping mapping, LensLineSet& mapped) {
  mapped.resize(lines.size());
  for (size_t l = 0; l < lines.size(); ++l) {
    mapped[l].resize(lines[l].size());
    for (size_t p = 0; p < lines[l].size(); ++p)
      mapped[l][p] = mapping(lines[l][p]);
  }
}

// Indices of the grid values that may complete `partialSum` to 1 within a tolerance far below the
// grid step: the nearest grid index and its two neighbours, clamped to the grid.
struct IndexRange {
  int first;
  int last;
};
IndexRange CompletingIndices(const std::vector<double>& grid, double partialSum) {
  const double wanted = (1 - partialSum - grid.front()) / kGridStep;
  const int count = static_cast<int>(grid.size());
  if (!(wanted > -2 && wanted < count + 1))
    return {0, -1};
  const int nearest = static_cast<int>(std::lround(wanted));
  return {std::max(0, nearest - 1), std::min(count - 1, nearest + 1)};
}

// Calls visit(k) for every polynomial k whose terms come from the grids and sum to 1 within
// `tolerance`, in grid order (k0 slowest, k3 fastest). Only the k3 next to 1 - k0 - k1 - k2 can
// pass, so the others are skipped without changing which candidates are visited, or their order.
template <class Visit>
void ForEachUnitPolynomial(const std::vector<double>& k0Grid, const std::vector<double>& k1Grid,
                           const std::vector<double>& k2Grid, const std::vector<double>& k3Grid,
                           double tolerance, Visit visit) {
  for (double k0 : k0Grid)
    for (double k1 : k1Grid)
      for (double k2 : k2Grid) {
        const IndexRange range = CompletingIndices(k3Grid, k0 + k1 + k2);
        for (int i = range.first; i <= range.last; ++i) {
          const double k3 = k3Grid[i];
          if (std::fabs(k0 + k1 + k2 + k3 - 1) > tolerance)
            continue;
          visit(RadialPolynomial{k0, k1, k2, k3});
        }
      }
}

}  // namespace

CtbLensPoint SineToTangent(const CtbLensPoint& point, double theta) {
  if (theta < kSmallestLensAngle)
    return point;
  return ScaledAlongRay(point, std::tan(std::asin(point.GetR() * std::sin(theta))) / std::tan(theta));
}

CtbLensPoint TangentToSine(const CtbLensPoint& point, double theta) {
  if (theta < kSmallestLensAngle)
    return point;
  return ScaledAlongRay(point, std::sin(std::atan(point.GetR() * std::tan(theta))) / std::sin(theta));
}

CtbLensPoint ApplyRadialPolynomial(const CtbLensPoint& point, const RadialPolynomial& k) {
  const double radius =
      k[0] * point.GetR() + k[1] * point.GetR3() + k[2] * point.GetR5() + k[3] * point.GetR7();
  return ScaledAlongRay(point, radius);
}

double TriangleDefect(const CtbLensPoint& a, const CtbLensPoint& b, const CtbLensPoint& c) {
  return std::fabs((b.GetX() - a.GetX()) * c.GetY() + (a.GetY() - b.GetY()) * c.GetX() +
                   a.GetX() * b.GetY() - b.GetX() * a.GetY());
}

double MeanTriangleDefect(const LensPointList& points) {
  const size_t n = points.size();
  if (n < 3)
    return 0;
  double sum = 0;
  int64_t triples = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      for (size_t k = j + 1; k < n; ++k) {
        sum += TriangleDefect(points[i], points[j], points[k]);
        ++triples;
      }
  return sum / static_cast<double>(triples);
}

double TotalStraightnessDefect(const LensLineSet& lines) {
  double total = 0;
  for (const LensPointList& line : lines)
    total += MeanTriangleDefect(line);
  return total;
}

double SearchFisheyeAngle(const LensLineSet& lines, int width, int height) {
  const double diagonal = std::sqrt(static_cast<double>(int64_t(width) * width + int64_t(height) * height));
  const CtbLensPoint probeX(width / diagonal, 0, true);
  const CtbLensPoint probeY(0, height / diagonal, true);

  double best = std::numeric_limits<double>::max();
  double bestTheta = 0;
  LensLineSet mapped;
  for (double theta : SteppedGrid(0, kLargestFisheyeAngle, Bound::kAtMost)) {
    MapLines(lines, [theta](const CtbLensPoint& p) { return SineToTangent(p, theta); }, mapped);
    double score = std::fabs(TotalStraightnessDefect(mapped));
    // A mapping that only enlarges the picture spreads the points and so scores worse; dividing by
    // the enlargement at the edge midpoints takes that away.
    score /= std::sqrt(std::fabs(SineToTangent(probeX, theta).GetX() / probeX.GetX()));
    score /= std::sqrt(std::fabs(SineToTangent(probeY, theta).GetY() / probeY.GetY()));
    if (!(score >= best)) {
      best = score;
      bestTheta = theta;
    }
  }
  return bestTheta;
}

RadialPolynomial SearchRadialPolynomial(const LensLineSet& lines) {
  const std::vector<double> k0Grid = SteppedGrid(0.1, 1, Bound::kAtMost);
  const std::vector<double> kGrid = SteppedGrid(-0.5, 0.5, Bound::kAtMost);

  double best = std::numeric_limits<double>::max();
  RadialPolynomial bestK = {1, 0, 0, 0};
  LensLineSet mapped;
  ForEachUnitPolynomial(k0Grid, kGrid, kGrid, kGrid, kSearchUnitTolerance, [&](const RadialPolynomial& k) {
    MapLines(lines, [&k](const CtbLensPoint& p) { return ApplyRadialPolynomial(p, k); }, mapped);
    const double score = std::fabs(TotalStraightnessDefect(mapped)) / (k[0] * k[0]);
    if (!(score >= best)) {
      best = score;
      bestK = k;
    }
  });
  return bestK;
}

double PolynomialDistance(const RadialPolynomial& a, const RadialPolynomial& b) {
  const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2], d3 = a[3] - b[3];
  double sum = 0;
  for (double r = 0; r < 1; r += kGridStep) {
    const double r2 = r * r;
    const double r3 = r2 * r, r5 = r3 * r2, r7 = r5 * r2;
    const double difference = d0 * r + d1 * r3 + d2 * r5 + d3 * r7;
    sum += difference * difference * kGridStep;
  }
  return sum;
}

RadialPolynomial SimplifyRadialPolynomial(const RadialPolynomial& k) {
  const std::vector<double> k0Grid = SteppedGrid(0.1, 1, Bound::kBelow);
  const std::vector<double> k1Grid = SteppedGrid(-0.5, 0.5, Bound::kBelow);
  const std::vector<double> k2Grid = SteppedGrid(-0.1, 0.1, Bound::kBelow);
  const std::vector<double> k3Grid = SteppedGrid(-0.1, 0.1, Bound::kAtMost);

  RadialPolynomial result = k;
  ForEachUnitPolynomial(k0Grid, k1Grid, k2Grid, k3Grid, kSimplifyUnitTolerance,
                        [&](const RadialPolynomial& candidate) {
                          // Compared with the input's term, not the best so far: the last
                          // acceptable candidate in grid order wins.
                          if (std::fabs(candidate[3]) < std::fabs(k[3]) &&
                              PolynomialDistance(k, candidate) < kSamePolynomialDistance)
                            result = candidate;
                        });
  return result;
}
