#include "geometry/WedgeCorner.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "mth/miniMinpack.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// The largest window half-size: the border walk of 8r pixels then stays within these arrays.
constexpr int kLargestHalfSize = 127;
constexpr int kLargestBorder = 8 * kLargestHalfSize;
// Distance of the bisector point from the apex, in pixels.
constexpr double kBisectorLength = 10.0;
// Start value of the blur and relative parameter tolerance of the refinement.
constexpr double kStartBlur = 1.0;
constexpr double kRefineTolerance = 0.001;
constexpr int kRefineParameterCount = 7;

// The record being refined: the residual function has no other way to reach its data, since the
// least-squares driver hands it only the parameters. Set for the duration of one refinement.
WedgeCorner* g_refinedWedge = nullptr;

class RefinedWedgeScope {
 public:
  explicit RefinedWedgeScope(WedgeCorner* wedge) : m_previous(g_refinedWedge) { g_refinedWedge = wedge; }
  ~RefinedWedgeScope() { g_refinedWedge = m_previous; }
  RefinedWedgeScope(const RefinedWedgeScope&) = delete;
  RefinedWedgeScope& operator=(const RefinedWedgeScope&) = delete;

 private:
  WedgeCorner* m_previous;
};

// An angle brought into [0, 2 pi) by adding or subtracting whole turns.
double WrapAngle(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  if (a >= kTwoPi) a -= kTwoPi;  // a tiny negative angle can round up to a full turn
  return a;
}

double Cross(const CtbVect2<double>& u, const CtbVect2<double>& v) { return u.x * v.y - u.y * v.x; }

// ---- The blurred wedge, integrated exactly -------------------------------------------------------
//
// With F the distribution function of K, the wedge's share at (u, w) is
//   W(u, w) = integral over u' >= 0 of K(u - u') [F(w + t u') - F(w - t u')] du'.
// K and F are polynomials of degree one times exponentials on either side of their kinks, so on
// each interval between the kinks u' = u and u' = w / t the integrand is a short sum of terms
// (c0 + c1 u' + c2 u'^2) e^(alpha u' + beta), each integrated in closed form.

// (p0 + p1 v) e^(q v + r)
struct ExpLinear {
  double p0, p1, q, r;
};

// J_j = integral over [0, length] of tau^j e^(-g tau), j = 0, 1, 2, for g >= 0; length may be
// infinite when g > 0. Short or gently decaying intervals use the power series, which has no
// cancellation there.
void DecayMoments(double g, double length, double moments[3]) {
  if (std::isinf(length)) {
    moments[0] = 1 / g;
    moments[1] = 1 / (g * g);
    moments[2] = 2 / (g * g * g);
    return;
  }
  const double x = g * length;
  if (x < 1.0) {
    constexpr int kSeriesTerms = 30;
    for (int j = 0; j < 3; ++j) {
      double sum = 0, power = 1;  // power = (-x)^n / n!
      for (int n = 0; n < kSeriesTerms; ++n) {
        sum += power / (n + j + 1);
        power *= -x / (n + 1);
      }
      moments[j] = sum * std::pow(length, j + 1);
    }
    return;
  }
  const double e = std::exp(-x);
  moments[0] = (1 - e) / g;
  moments[1] = (moments[0] - length * e) / g;
  moments[2] = (2 * moments[1] - length * length * e) / g;
}

// Integral over [a, b] (b may be infinite) of (c0 + c1 v + c2 v^2) e^(alpha v + beta). The
// expansion is taken at the end where the exponential is largest, so no partial value overflows.
double IntegrateTerm(double c0, double c1, double c2, double alpha, double beta, double a, double b) {
  double d0, d1, d2, base, g;
  if (alpha > 0 && !std::isinf(b)) {
    d0 = c0 + c1 * b + c2 * b * b;
    d1 = -(c1 + 2 * c2 * b);
    d2 = c2;
    base = alpha * b + beta;
    g = alpha;
  } else {
    d0 = c0 + c1 * a + c2 * a * a;
    d1 = c1 + 2 * c2 * a;
    d2 = c2;
    base = alpha * a + beta;
    g = -alpha;
  }
  double moments[3];
  DecayMoments(g, b - a, moments);
  return std::exp(base) * (d0 * moments[0] + d1 * moments[1] + d2 * moments[2]);
}

double BlurredWedgeOfOpenWedge(double u, double w, double t, double s) {
  // The kernel left and right of its kink at u' = u.
  const ExpLinear kernelBelow = {s / 4 * (1 + s * u), -s * s / 4, s, -s * u};
  const ExpLinear kernelAbove = {s / 4 * (1 - s * u), s * s / 4, -s, s * u};
  // The tail T(z) = (2 + s z) e^(-s z) / 4 of K beyond z >= 0 at z = w + t u', w - t u', t u' - w.
  const ExpLinear tailPlus = {(2 + s * w) / 4, s * t / 4, -s * t, -s * w};
  const ExpLinear tailMinus = {(2 + s * w) / 4, -s * t / 4, s * t, -s * w};
  const ExpLinear tailBeyond = {(2 - s * w) / 4, s * t / 4, -s * t, s * w};
  const ExpLinear one = {1, 0, 0, 0};

  const double c = w / t;  // where w - t u' changes sign
  std::array<double, 4> kinks = {0, 0, 0, 0};
  int kinkCount = 1;
  if (u > 0) kinks[kinkCount++] = u;
  if (c > 0) kinks[kinkCount++] = c;
  if (kinkCount == 3 && kinks[2] < kinks[1]) std::swap(kinks[1], kinks[2]);
  kinks[kinkCount] = INFINITY;

  double total = 0;
  for (int i = 0; i < kinkCount; ++i) {
    const double a = kinks[i], b = kinks[i + 1];
    if (!(b > a)) continue;
    const double middle = std::isinf(b) ? a + 1 : (a + b) / 2;
    const ExpLinear& k = middle < u ? kernelBelow : kernelAbove;
    // Between the edges' projections G = T(w - t u') - T(w + t u'); beyond them
    // G = 1 - T(w + t u') - T(t u' - w).
    struct Signed {
      double sign;
      const ExpLinear* term;
    };
    std::array<Signed, 3> g;
    int termCount;
    if (middle <= c) {
      g = {{{1, &tailMinus}, {-1, &tailPlus}, {0, nullptr}}};
      termCount = 2;
    } else {
      g = {{{1, &one}, {-1, &tailPlus}, {-1, &tailBeyond}}};
      termCount = 3;
    }
    for (int j = 0; j < termCount; ++j) {
      const ExpLinear& f = *g[j].term;
      total += g[j].sign * IntegrateTerm(k.p0 * f.p0, k.p0 * f.p1 + k.p1 * f.p0, k.p1 * f.p1, k.q + f.q,
                                         k.r + f.r, a, b);
    }
  }
  return total;
}

}  // namespace

double BlurredWedge(double u, double w, double t, double s) {
  w = std::fabs(w);
  s = std::fabs(s);
  if (t < 0) {
    t = -t;
    u = -u;
  }
  // An infinitely wide kernel spreads the wedge evenly: its share of the plane.
  if (s == 0) return std::atan(t) / kPi;
  if (t == 0) return 0;
  return BlurredWedgeOfOpenWedge(u, w, t, s);
}

int WedgeResidual(int m, int /*n*/, const double* parameters, double* residuals) {
  const WedgeCorner* wedge = g_refinedWedge;
  const double px = parameters[0], py = parameters[1];
  if (wedge == nullptr || wedge->image == nullptr || !(px >= wedge->x0 && px <= wedge->x1) ||
      !(py >= wedge->y0 && py <= wedge->y1)) {
    std::fill(residuals, residuals + m, WedgeCorner::kEmptySideCost);
    return 0;
  }
  const double orientation = parameters[2];
  const double t = std::tan(parameters[3] / 2);
  const double s = parameters[4];
  const double inside = parameters[5], outside = parameters[6];
  const double cosO = std::cos(orientation), sinO = std::sin(orientation);
  int k = 0;
  for (int i = wedge->x0; i <= wedge->x1; ++i) {
    for (int j = wedge->y0; j <= wedge->y1 && k < m; ++j) {
      const double u = (i - px) * cosO + (j - py) * sinO;
      const double w = std::fabs((j - py) * cosO - (i - px) * sinO);
      const double model = outside + (inside - outside) * BlurredWedge(u, w, t, s);
      residuals[k++] = model - double(wedge->image->Row(j)[i]);
    }
  }
  std::fill(residuals + k, residuals + m, WedgeCorner::kEmptySideCost);
  return 0;
}

void WedgeCorner::Fit(const GreyImage& source, double px, double py, int halfSize, int mode) {
  const int width = source.GetWidth(), height = source.GetHeight();
  const double xs = px + 0.5, ys = py + 0.5;
  // The comparisons are written so that a position that is not a number fails too; the window's
  // far corner must also be representable in the record's 16-bit bounds.
  if (width == 0 || height == 0 || halfSize < 1 || halfSize > kLargestHalfSize ||
      !(xs >= halfSize && xs < width - halfSize) || !(ys >= halfSize && ys < height - halfSize) ||
      xs + halfSize > 65535.0 || ys + halfSize > 65535.0) {
    failed = 1;
    return;
  }
  image = &source;
  r = uint8_t(halfSize);
  x = px;
  y = py;
  imageWidth = width;
  imageHeight = height;
  x0 = uint16_t(std::trunc(xs - halfSize));
  y0 = uint16_t(std::trunc(ys - halfSize));
  x1 = uint16_t(std::trunc(xs + halfSize));
  y1 = uint16_t(std::trunc(ys + halfSize));
  cost = -1.0;

  AnalyseBorder();
  switch (mode) {
    case 1:
      x = std::ceil(x + 0.5);
      y = std::ceil(y + 0.5);
      RegionCost(x, y, cost, insideLevel, outsideLevel);
      DescendApex();
      break;
    case 2:
      RegionCost(x, y, cost, insideLevel, outsideLevel);
      Refine();
      break;
    case 3:
      x = std::ceil(x + 0.5);
      y = std::ceil(y + 0.5);
      RegionCost(x, y, cost, insideLevel, outsideLevel);
      DescendApex();
      Refine();
      break;
    default:
      break;
  }
  failed = 0;
}

void WedgeCorner::AnalyseBorder() {
  if (image == nullptr) return;
  const int n = 8 * r;
  const int side = 2 * r;
  auto borderPixel = [&](int k) -> CtbVect2<int> {
    if (k <= side) return {x0, y0 + k};
    if (k <= 2 * side) return {x0 + k - side, y1};
    if (k > 3 * side) return {x1 + 3 * side - k, y0};
    return {x1, y1 + 2 * side - k};
  };
  auto wrap = [n](int k) { return (k % n + n) % n; };

  // The border intensities, their [1 2 1] smoothing, the smoothed step across each position and
  // the curvature of the smoothing.
  std::array<int, kLargestBorder> p, smoothed, step, curvature;
  for (int k = 0; k < n; ++k) {
    const CtbVect2<int> q = borderPixel(k);
    p[k] = image->Row(q.y)[q.x];
  }
  for (int k = 0; k < n; ++k) smoothed[k] = p[wrap(k - 1)] + 2 * p[k] + p[wrap(k + 1)];
  for (int k = 0; k < n; ++k) {
    step[k] = std::abs(smoothed[wrap(k + 1)] - smoothed[wrap(k - 1)]);
    curvature[k] = smoothed[wrap(k - 2)] + smoothed[wrap(k + 2)] - 2 * smoothed[k];
  }

  // The two largest step peaks; a run of equal steps counts where the smoothing bends down.
  int bestIndex = 0, bestValue = -32768, secondIndex = 0, secondValue = -32768;
  for (int k = 0; k < n; ++k) {
    const int g = step[k], before = step[wrap(k - 1)], after = step[wrap(k + 1)];
    const bool peak = (g > before && g > after) || (g > before && g == after && curvature[k] < 0) ||
                      (g == before && curvature[k] < 0);
    if (!peak) continue;
    if (g > bestValue) {
      secondIndex = bestIndex;
      secondValue = bestValue;
      bestIndex = k;
      bestValue = g;
    } else if (g > secondValue) {
      secondIndex = k;
      secondValue = g;
    }
  }
  const CtbVect2<int> a = borderPixel(bestIndex), b = borderPixel(secondIndex);
  firstEdgePoint = {double(a.x), double(a.y)};
  secondEdgePoint = {double(b.x), double(b.y)};
  UpdateEdgeAngles();
  UpdateBisectorPoint();
  UpdateEdgeLines();
}

void WedgeCorner::RegionCost(double px, double py, double& splitCost, double& inside,
                             double& outside) const {
  if (image == nullptr) {
    inside = outside = -1.0;
    splitCost = kEmptySideCost;
    return;
  }
  const CtbVect2<double> apex(px, py);
  const CtbVect2<double> d1 = firstEdgePoint - apex, d2 = secondEdgePoint - apex;
  uint64_t insideCount = 0, insideSum = 0, insideSquares = 0;
  uint64_t outsideCount = 0, outsideSum = 0, outsideSquares = 0;
  // The window's first and last rows take no part.
  for (int row = y0 + 1; row <= y1 - 1; ++row) {
    const auto* pixels = image->Row(row);
    for (int column = x0; column <= x1; ++column) {
      const CtbVect2<double> v(column - px, row - py);
      const uint64_t value = pixels[column];
      if (Cross(d1, v) < 0 || Cross(d2, v) > 0) {
        ++outsideCount;
        outsideSum += value;
        outsideSquares += value * value;
      } else {
        ++insideCount;
        insideSum += value;
        insideSquares += value * value;
      }
    }
  }
  if (insideCount == 0 || outsideCount == 0) {
    inside = outside = -1.0;
    splitCost = kEmptySideCost;
    return;
  }
  inside = double(insideSum) / double(insideCount);
  outside = double(outsideSum) / double(outsideCount);
  splitCost = (double(insideSquares) / double(insideCount) - inside * inside) +
              (double(outsideSquares) / double(outsideCount) - outside * outside);
}

bool WedgeCorner::TryApex(int px, int py) {
  if (px < x0 || px > x1 || py < y0 || py > y1) return false;
  double candidateCost, inside, outside;
  RegionCost(px, py, candidateCost, inside, outside);
  if (!(candidateCost < cost)) return false;
  cost = candidateCost;
  insideLevel = inside;
  outsideLevel = outside;
  x = px;
  y = py;
  return true;
}

void WedgeCorner::DescendApex() {
  // Directions 1 to 8 (index 0 unused): odd ones straight, even ones diagonal.
  static constexpr int kStepX[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
  static constexpr int kStepY[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
  auto direction = [](int d) { return (d - 1 + 16) % 8 + 1; };

  int candidates[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  int candidateCount = 8;
  for (;;) {
    const int startX = int(x), startY = int(y);
    int lastMove = 0;
    for (int i = 0; i < candidateCount; ++i) {
      const int d = candidates[i];
      if (TryApex(startX + kStepX[d], startY + kStepY[d])) lastMove = d;
    }
    if (lastMove == 0) break;
    // Only the neighbours ahead of the last move can still lower the cost.
    if (lastMove % 2 == 1) {
      candidates[0] = lastMove;
      candidates[1] = direction(lastMove - 1);
      candidates[2] = direction(lastMove + 1);
      candidateCount = 3;
    } else {
      candidates[0] = direction(lastMove - 1);
      candidates[1] = direction(lastMove - 2);
      candidates[2] = lastMove;
      candidates[3] = direction(lastMove + 1);
      candidates[4] = direction(lastMove + 2);
      candidateCount = 5;
    }
  }
  UpdateEdgeAngles();
  UpdateBisectorPoint();
  UpdateEdgeLines();
}

void WedgeCorner::Refine() {
  RefinedWedgeScope scope(this);
  double parameters[kRefineParameterCount] = {x, y, orientation, opening, kStartBlur, insideLevel,
                                               outsideLevel};
  const int side = 2 * r + 1;
  miniMinpackSolve(side * side, kRefineParameterCount, parameters, nullptr, nullptr, nullptr, WedgeResidual,
                   nullptr, nullptr, kRefineTolerance, 0, 0);
  x = parameters[0];
  y = parameters[1];
  orientation = parameters[2];
  opening = WrapAngle(parameters[3]);
  blur = parameters[4];
  insideLevel = parameters[5];
  outsideLevel = parameters[6];
  if (opening > kPi) {
    opening = kTwoPi - opening;
    orientation += kPi;
  }
  orientation = WrapAngle(orientation);
  PlaceEdgePoints();
  UpdateBisectorPoint();
}

void WedgeCorner::PlaceEdgePoints() {
  const double e1 = WrapAngle(orientation - opening / 2);
  const double e2 = WrapAngle(orientation + opening / 2);
  firstEdgeLine = {-std::sin(e1), std::cos(e1), x * std::sin(e1) - y * std::cos(e1)};
  secondEdgeLine = {-std::sin(e2), std::cos(e2), x * std::sin(e2) - y * std::cos(e2)};

  // Where the ray from the apex in direction e leaves the window: the side it points at (left or
  // right), unless it crosses the top or bottom first.
  auto exitPoint = [this](double e) -> CtbVect2<double> {
    const double slope = std::tan(e);
    const bool rightward = e < kPi / 2 || e >= 3 * kPi / 2;
    const bool downward = e < kPi;
    const double sideX = rightward ? x1 : x0;
    const double sideY = y + (sideX - x) * slope;
    if (sideY >= y0 && sideY <= y1) return {sideX, sideY};
    const double edgeY = downward ? y1 : y0;
    return {x + (edgeY - y) / slope, edgeY};
  };
  firstEdgePoint = exitPoint(e1);
  secondEdgePoint = exitPoint(e2);
}

void WedgeCorner::UpdateEdgeAngles() {
  const double a1 = WrapAngle(std::atan2(firstEdgePoint.y - y, firstEdgePoint.x - x));
  const double a2 = WrapAngle(std::atan2(secondEdgePoint.y - y, secondEdgePoint.x - x));
  const double d = a2 - a1;
  opening = d;
  orientation = (a1 + a2) / 2;
  if (d > kPi) {
    opening = kTwoPi - d;
    std::swap(firstEdgePoint, secondEdgePoint);
    orientation = WrapAngle((a1 + a2) / 2 + kPi);
  } else if (d > 0) {
    // already in order
  } else if (d > -kPi) {
    opening = -d;
    std::swap(firstEdgePoint, secondEdgePoint);
  } else {
    opening = d + kTwoPi;
    orientation = WrapAngle((a1 + a2) / 2 + kPi);
  }
}

void WedgeCorner::UpdateEdgeLines() {
  auto lineThrough = [this](const CtbVect2<double>& e) -> WedgeLine {
    return {-(e.y - y), e.x - x, x * (e.y - y) - y * (e.x - x)};
  };
  firstEdgeLine = lineThrough(firstEdgePoint);
  secondEdgeLine = lineThrough(secondEdgePoint);
}

void WedgeCorner::UpdateBisectorPoint() {
  bisectorPoint = {x + kBisectorLength * std::cos(orientation), y + kBisectorLength * std::sin(orientation)};
}
