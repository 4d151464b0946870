#include "geometry/LensRemap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

double HalfDiagonal(int width, int height) {
  return std::sqrt(static_cast<double>(int64_t(width) * width + int64_t(height) * height)) / 2;
}

// Probes at the two edge midpoints of a W x H image, in units of half the diagonal, with powers.
struct EdgeProbes {
  CtbLensPoint x;
  CtbLensPoint y;
};
EdgeProbes MakeEdgeProbes(int width, int height) {
  const double diagonal = 2 * HalfDiagonal(width, height);
  return {CtbLensPoint(width / diagonal, 0, true), CtbLensPoint(0, height / diagonal, true)};
}

// The smaller of the factors by which `mapping` moves the two edge midpoints.
template <class Mapping>
double SmallerEdgeScale(int width, int height, Mapping mapping) {
  const EdgeProbes probes = MakeEdgeProbes(width, height);
  return std::min(std::fabs(mapping(probes.x).GetX() / probes.x.GetX()),
                  std::fabs(mapping(probes.y).GetY() / probes.y.GetY()));
}

double ClampToRange(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Samples of an unchanged geometry should fall on pixel centres, but the trip through polar form
// leaves them a few units in the last place off; the truncating grey sampler would then turn a
// weight of 1 - 1e-16 into a value one below the pixel's. Such positions are taken as the pixel.
double SnapToPixel(double v) {
  const double nearest = std::nearbyint(v);
  return std::fabs(v - nearest) < 1e-9 ? nearest : v;
}

template <class P>
P SampleClamped(const CtbImageT<P>& source, double x, double y) {
  return source.GetPixelBilinear(SnapToPixel(ClampToRange(x, 0, source.GetWidth() - 1)),
                                 SnapToPixel(ClampToRange(y, 0, source.GetHeight() - 1)));
}

// The pixel step of the straightened picture in source pixels: the source width over the
// destination's, scaled so that the lens's picture fills the destination when `fit`.
double StraightenedStep(int width, int height, int destWidth, double lensAngle, bool fit) {
  double step = static_cast<double>(width) / destWidth;
  if (fit)
    step = LensFitScale(width, height, lensAngle) * width / destWidth;
  return step;
}

// The source position that a position on the straightened picture's grid (in source pixels) shows.
CtbVect2<double> LensSourcePosition(const CtbVect2<double>& rectilinear, int width, int height,
                                    double lensAngle) {
  const CtbLensPoint q = TangentToSine(NormaliseLensPoint(rectilinear, width, height), lensAngle);
  return DenormaliseLensPoint(q, width, height);
}

template <class P>
void RemapLensImage(const CtbImageT<P>& source, double lensAngle, CtbImageT<P>& destination, bool fit) {
  const int w = source.GetWidth(), h = source.GetHeight();
  const int wd = destination.GetWidth(), hd = destination.GetHeight();
  if (w == 0 || h == 0 || wd == 0 || hd == 0)
    return;

  const double step = StraightenedStep(w, h, wd, lensAngle, fit);
  const double startX = -(wd / 2) * step + (w / 2);
  const double startY = -(hd / 2) * step + (h / 2);

  // One quarter is computed; the mapping is symmetric about the centre, so the other three take
  // the mirrored source positions.
  for (int i = 0; i <= hd / 2; ++i) {
    P* top = destination.Row(i);
    P* bottom = destination.Row(hd - 1 - i);
    for (int j = 0; j <= wd / 2; ++j) {
      const CtbVect2<double> s = LensSourcePosition({startX + j * step, startY + i * step}, w, h, lensAngle);
      top[j] = SampleClamped(source, s.x, s.y);
      top[wd - 1 - j] = SampleClamped(source, w - 1 - s.x, s.y);
      bottom[j] = SampleClamped(source, s.x, h - 1 - s.y);
      bottom[wd - 1 - j] = SampleClamped(source, w - 1 - s.x, h - 1 - s.y);
    }
  }
}

bool InsideImage(const CtbVect2<double>& p, int width, int height) {
  return p.x >= 0 && p.x < width && p.y >= 0 && p.y < height;
}

}  // namespace

CtbLensPoint NormaliseLensPoint(const CtbVect2<double>& point, int width, int height) {
  const double r = HalfDiagonal(width, height);
  return CtbLensPoint((point.x - width / 2.0) / r, (point.y - height / 2.0) / r, true);
}

CtbVect2<double> DenormaliseLensPoint(const CtbLensPoint& point, int width, int height) {
  const double r = HalfDiagonal(width, height);
  const double theta = std::atan2(point.GetY(), point.GetX());
  const double rho = std::sqrt(point.GetX() * point.GetX() + point.GetY() * point.GetY());
  return {rho * r * std::cos(theta) + width / 2.0, rho * r * std::sin(theta) + height / 2.0};
}

double LensFitScale(int width, int height, double lensAngle) {
  return SmallerEdgeScale(width, height, [lensAngle](const CtbLensPoint& p) { return SineToTangent(p, lensAngle); });
}

void RemapLensGrey(const CtbImageT<CtbGrayT<unsigned char>>& source, double lensAngle,
                   CtbImageT<CtbGrayT<unsigned char>>& destination, bool fit) {
  RemapLensImage(source, lensAngle, destination, fit);
}

void RemapLensColor(const CtbImageT<CtbColor>& source, double lensAngle, CtbImageT<CtbColor>& destination,
                    bool fit) {
  RemapLensImage(source, lensAngle, destination, fit);
}

void RemapLensPoints(const PointMap& source, PointMap& destination, int width, int height, int destWidth,
                     int destHeight, double lensAngle, bool fit) {
  const double scale = fit ? LensFitScale(width, height, lensAngle) : 1.0;
  for (const auto& [id, point] : source) {
    const CtbLensPoint m = SineToTangent(NormaliseLensPoint(point, width, height), lensAngle);
    const CtbVect2<double> p =
        DenormaliseLensPoint(CtbLensPoint(m.GetX() / scale, m.GetY() / scale, false), destWidth, destHeight);
    if (InsideImage(p, destWidth, destHeight))
      destination[id] = p;
  }
}

void UnmapLensPoints(const PointMap& source, PointMap& destination, int width, int height, int destWidth,
                     int destHeight, double lensAngle, bool fit) {
  if (destWidth == 0)
    return;
  // The pixel step as the image remap takes it.
  const double step = StraightenedStep(width, height, destWidth, lensAngle, fit);
  for (const auto& [id, point] : source) {
    const CtbVect2<double> rectilinear((point.x - destWidth / 2) * step + width / 2,
                                       (point.y - destHeight / 2) * step + height / 2);
    const CtbVect2<double> s = LensSourcePosition(rectilinear, width, height, lensAngle);
    if (InsideImage(s, width, height))
      destination[id] = s;
  }
}

void RemapPolynomialColor(const CtbImageT<CtbColor>& source, const RadialPolynomial& k,
                          CtbImageT<CtbColor>& destination, bool fit) {
  const int w = source.GetWidth(), h = source.GetHeight();
  const int wd = destination.GetWidth(), hd = destination.GetHeight();
  if (w == 0 || h == 0 || wd == 0 || hd == 0)
    return;

  double step = static_cast<double>(w) / wd;
  if (fit)
    step *= SmallerEdgeScale(w, h, [&k](const CtbLensPoint& p) { return ApplyRadialPolynomial(p, k); });

  // Three samples per source pixel in each direction, so that a stretching polynomial leaves no
  // holes between the pixels it spreads apart.
  for (int r = 0; r < 3 * h; ++r) {
    const CtbColor* sourceRow = source.Row(r / 3);
    for (int c = 0; c < 3 * w; ++c) {
      const CtbVect2<double> position(c / 3.0, r / 3.0);
      const CtbVect2<double> p =
          DenormaliseLensPoint(ApplyRadialPolynomial(NormaliseLensPoint(position, w, h), k), w, h);
      const double column = std::trunc((p.x - wd / 2.0) / step + (wd + 1) / 2.0);
      const double row = std::trunc((p.y - hd / 2.0) / step + (hd + 1) / 2.0);
      if (column >= 0 && column < wd && row >= 0 && row < hd)
        destination.Row(static_cast<int>(row))[static_cast<int>(column)] = sourceRow[c / 3];
    }
  }
}
