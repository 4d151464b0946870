#pragma once
// Ground truth for the camera-solving tests: shots with known synthetic cameras sharing one centre, a
// set of world directions spread over the sphere, and the correspondences made by projecting those
// directions through the true cameras (one point id per direction). No image is registered: the
// correspondences are exact, so what a solver recovers is judged against the cameras that made them.
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/CtbMosaic.h"
#include "stitch/StitchPointMaps.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SyntheticCamera.h"

namespace solvetest {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

class Computation : public CqlStitchingComputationManual,
                    public testsupport::RecordingProgress,
                    public testsupport::FakeImageSource {
public:
  explicit Computation(int stopAtQuestion = -1) : testsupport::RecordingProgress(stopAtQuestion) {}
};

// Camera to world = Ry(pan) Rx(tilt) Rz(roll) (x right, y down, z forward; pan to the right, tilt
// up); the camera's rotation is its transpose.
inline CtbMatrix33 RotationOf(double panDegrees, double tiltDegrees, double rollDegrees = 0) {
  using testsupport::RodriguesRotation;
  const CtbMatrix33 toWorld = RodriguesRotation(CtbVect3<double>(0, 1, 0), panDegrees * kDegree) *
                              RodriguesRotation(CtbVect3<double>(-1, 0, 0), tiltDegrees * kDegree) *
                              RodriguesRotation(CtbVect3<double>(0, 0, 1), rollDegrees * kDegree);
  return toWorld.Transpose();
}

// About n directions spread evenly over the whole sphere (a Fibonacci lattice).
inline std::vector<CtbVect3<double>> SphereDirections(int n) {
  std::vector<CtbVect3<double>> directions;
  const double golden = kPi * (3 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    const double y = 1 - 2 * (i + 0.5) / n;
    const double r = std::sqrt(1 - y * y);
    directions.emplace_back(r * std::cos(golden * i), y, r * std::sin(golden * i));
  }
  return directions;
}

inline CtbCameraParameters ParametersOf(const testsupport::SyntheticCamera& c) {
  CtbCameraParameters p;
  p.focal = c.focal;
  p.aspect = c.aspect;
  p.distortion = c.k;
  p.principalX = c.cx;
  p.principalY = c.cy;
  p.rotation = c.rotation;
  return p;
}

// The largest element difference of two matrices.
inline double MaxDifference(const CtbMatrix33& a, const CtbMatrix33& b) {
  double d = 0;
  for (int i = 0; i < 9; ++i) d = std::fmax(d, std::fabs(a.m[i] - b.m[i]));
  return d;
}

// The matches moved by up to half of `amplitude` pixels each way, the same for a given seed.
inline MatchMap WithNoise(MatchMap matches, double amplitude, uint32_t seed) {
  uint32_t state = seed;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / 16777216.0 - 0.5;
  };
  for (auto& [shot, points] : matches)
    for (auto& [id, pixel] : points) {
      pixel.x += amplitude * next();
      pixel.y += amplitude * next();
    }
  return matches;
}

// The angle in degrees of the rotation a b^T.
inline double AngleBetween(const CtbMatrix33& a, const CtbMatrix33& b) {
  const CtbMatrix33 d = a * b.Transpose();
  const double c = std::fmax(-1.0, std::fmin(1.0, (d(0, 0) + d(1, 1) + d(2, 2) - 1) / 2));
  return std::acos(c) / kDegree;
}

// Shots of one size with known cameras, the directions they see, and a mosaic holding them.
struct Rig {
  int width = 640;
  int height = 480;
  std::map<int32_t, testsupport::SyntheticCamera> truth;
  std::vector<CtbVect3<double>> directions = SphereDirections(6000);
  CtbMosaic mosaic;

  // A shot looking along (pan, tilt), with the rig's size, the given focal and distortion.
  testsupport::SyntheticCamera& Add(int32_t id, double pan, double tilt, double focal = 700, double k = 0,
                                    double roll = 0) {
    testsupport::SyntheticCamera c;
    c.focal = focal;
    c.k = k;
    c.cx = width / 2.0;
    c.cy = height / 2.0;
    c.rotation = RotationOf(pan, tilt, roll);
    truth[id] = c;
    return truth[id];
  }

  // The pixel of a direction in a camera, when the camera sees it inside its image.
  bool Sees(const testsupport::SyntheticCamera& c, const CtbVect3<double>& d, CtbVect2<double>& pixel) const {
    const CtbVect3<double> v = c.rotation.MultVect(d);
    if (v.z <= 0.2 * std::sqrt(v.Dot(v))) return false;
    pixel = c.PixelOfVector(d);
    return pixel.x >= 0 && pixel.y >= 0 && pixel.x < width && pixel.y < height;
  }

  // Every shot's view of every direction it sees, one id per direction.
  MatchMap Matches() const {
    MatchMap matches;
    for (const auto& [id, c] : truth) {
      ShotPointMap& points = matches[id];
      for (size_t i = 0; i < directions.size(); ++i) {
        CtbVect2<double> pixel;
        if (Sees(c, directions[i], pixel)) points[int32_t(i)] = pixel;
      }
    }
    return matches;
  }

  // Puts every shot into the mosaic with its true camera, in `group`, and links every pair that
  // shares at least `minShared` points.
  void FillMosaic(const MatchMap& matches, int group = 1, size_t minShared = 4) {
    for (const auto& [id, c] : truth)
      mosaic.AddShot(width, height, id, 0, group, nullptr, 1.0f, 2, ParametersOf(c));
    for (auto a = truth.begin(); a != truth.end(); ++a)
      for (auto b = std::next(a); b != truth.end(); ++b)
        if (Shared(matches, a->first, b->first) >= minShared) mosaic.Link(a->first, b->first);
  }

  static size_t Shared(const MatchMap& matches, int32_t a, int32_t b) {
    const auto pa = matches.find(a), pb = matches.find(b);
    if (pa == matches.end() || pb == matches.end()) return 0;
    size_t n = 0;
    for (const auto& [id, p] : pa->second) n += pb->second.count(id);
    return n;
  }
};

}  // namespace solvetest
