#pragma once
// A synthetic world for the registration and stitching tests: a procedurally textured sphere at
// infinity, seen by pinhole cameras that share one centre and differ in focal length, rotation
// (pan, tilt, roll), radial distortion and tone (gain, gamma). It renders 8-bit grey or colour views with bilinear
// sampling of the texture, gives the ground truth (the homography K2 R2 R1^T K1^-1 between two
// views, the rotation R2 R1^T, the pixel of any direction) and makes corner pairs with injected
// wrong pairs.
//
// Nothing here calls the geometry code under test: projection, distortion and rotations are
// computed independently, so that tests judge the code against the scene, not against itself.
// Only plain value types (CtbMatrix33's elements, CtbVect2, PointMap) and the image class are used.
//
// Conventions (those of the system's cameras):
//   - pixel (i, j) of a view shows the scene at position (i, j): integer positions are pixel centres;
//   - a camera's rotation R turns world directions into camera axes: x right, y down, z forward;
//   - the world's axes are those of a camera with pan, tilt and roll 0: y down, z forward;
//   - pan turns the view to the right (about the vertical axis), tilt raises it, roll turns the
//     image clockwise about the viewing axis; camera to world = Ry(pan) Rx(tilt) Rz(roll);
//   - distortion k acts on normalised coordinates: the ideal point u and the imaged point d satisfy
//     u = d (1 + k |d|^2).
//
// The world's texture and its renders live in SyntheticScene.cpp (library velquin_testscene), which
// is always compiled optimised: the tests render millions of pixels of it, which unoptimised,
// sanitized code made the largest part of their running time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/CtbVect2.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/PointMap.h"
#include "image/CtbImage.h"

namespace testsupport {

// A 3x3 matrix as nine doubles, row by row; the scene's own arithmetic.
struct SceneMatrix {
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  double operator()(int i, int j) const { return m[3 * i + j]; }
  SceneMatrix operator*(const SceneMatrix& o) const {
    SceneMatrix r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[3 * i + j] = m[3 * i] * o.m[j] + m[3 * i + 1] * o.m[3 + j] + m[3 * i + 2] * o.m[6 + j];
    return r;
  }
  SceneMatrix Transpose() const {
    SceneMatrix r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[3 * i + j] = m[3 * j + i];
    return r;
  }
  void Apply(const double v[3], double out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
  }
  // Copies the elements into the system's matrix type (a plain value: no code under test runs).
  void CopyTo(CtbMatrix33& out) const { std::copy(m, m + 9, out.m); }

  static SceneMatrix RotationX(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{1, 0, 0, 0, c, -s, 0, s, c}};
  }
  static SceneMatrix RotationY(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{c, 0, s, 0, 1, 0, -s, 0, c}};
  }
  static SceneMatrix RotationZ(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{c, -s, 0, s, c, 0, 0, 0, 1}};
  }
};

inline double DegreesToRadians(double degrees) { return degrees * (3.14159265358979323846 / 180.0); }

// One view of the scene.
struct SceneCamera {
  int width = 640;
  int height = 480;
  double focal = 700;  // pixels
  double aspect = 1;   // vertical focal / horizontal focal
  double cx = 319.5;   // principal point, pixels: the centre of the default size (see WithSize)
  double cy = 239.5;
  double pan = 0;      // degrees
  double tilt = 0;     // degrees
  double roll = 0;     // degrees
  double k = 0;        // radial distortion
  // The view's tone. The scene's levels (25 to 230, most of them within 70 to 190) are first spread
  // about 128 by `contrast`, clamped to 0..255, and the level l so obtained is recorded as
  // 255 gain (l / 255)^gamma, rounded and clamped, as an exposure or response difference between two
  // photographs would.
  double contrast = 1;
  double gain = 1;
  double gamma = 1;

  // Another image size, with the principal point moved to its centre.
  SceneCamera& WithSize(int w, int h) {
    width = w;
    height = h;
    cx = (w - 1) / 2.0;
    cy = (h - 1) / 2.0;
    return *this;
  }

  // Another tone response (see gain and gamma).
  SceneCamera& WithTone(double gainFactor, double gammaExponent) {
    gain = gainFactor;
    gamma = gammaExponent;
    return *this;
  }

  // The level this view records for a scene level (not yet rounded, so that spreading it leaves no
  // gaps between the recorded levels).
  unsigned char Tone(double level) const {
    if (contrast == 1 && gain == 1 && gamma == 1) return (unsigned char)(std::lround(level));
    const double spread = std::clamp(128 + contrast * (level - 128.0), 0.0, 255.0);
    const double v = 255 * gain * std::pow(spread / 255.0, gamma);
    return (unsigned char)(std::clamp<long>(std::lround(v), 0, 255));
  }

  // Another orientation: pan, tilt and roll in degrees.
  SceneCamera& WithTurn(double panDegrees, double tiltDegrees, double rollDegrees) {
    pan = panDegrees;
    tilt = tiltDegrees;
    roll = rollDegrees;
    return *this;
  }

  // World to camera axes.
  SceneMatrix Rotation() const {
    const SceneMatrix cameraToWorld = SceneMatrix::RotationY(DegreesToRadians(pan)) *
                                      SceneMatrix::RotationX(DegreesToRadians(tilt)) *
                                      SceneMatrix::RotationZ(DegreesToRadians(roll));
    return cameraToWorld.Transpose();
  }
  // {f, 0, cx; 0, f aspect, cy; 0, 0, 1}.
  SceneMatrix Intrinsic() const { return {{focal, 0, cx, 0, focal * aspect, cy, 0, 0, 1}}; }
  SceneMatrix IntrinsicInverse() const {
    const double fy = focal * aspect;
    return {{1 / focal, 0, -cx / focal, 0, 1 / fy, -cy / fy, 0, 0, 1}};
  }

  // The unit world direction shown at an image position. Loops over many pixels pass the camera
  // to world rotation (Rotation().Transpose()) once instead of having it rebuilt for every pixel.
  void DirectionOfPixel(double x, double y, double out[3], const SceneMatrix* cameraToWorld = nullptr) const {
    const double dx = (x - cx) / focal, dy = (y - cy) / (focal * aspect);
    const double s = 1 + k * (dx * dx + dy * dy);
    const double camera[3] = {s * dx, s * dy, 1};
    if (cameraToWorld) cameraToWorld->Apply(camera, out);
    else Rotation().Transpose().Apply(camera, out);
    const double len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    for (int i = 0; i < 3; ++i) out[i] /= len;
  }

  // The image position of a world direction; false when it lies behind the camera or beyond the
  // radius where the distortion stops being one to one. The position may lie outside the view.
  bool PixelOfDirection(const double direction[3], CtbVect2<double>& out) const {
    double c[3];
    Rotation().Apply(direction, c);
    if (!(c[2] > 0)) return false;
    const double ux = c[0] / c[2], uy = c[1] / c[2];
    const double r = std::hypot(ux, uy);
    double rho = r;
    if (k != 0 && r > 0) {
      // rho (1 + k rho^2) = r on the branch through the origin, by bisection; for k < 0 the map
      // rises only up to rho = 1 / sqrt(-3k).
      double lo = 0, hi = k > 0 ? r : 1 / std::sqrt(-3 * k);
      if (k < 0 && hi * (1 + k * hi * hi) < r) return false;
      for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (mid * (1 + k * mid * mid) < r) lo = mid; else hi = mid;
      }
      rho = 0.5 * (lo + hi);
    }
    const double s = r > 0 ? rho / r : 1;
    out = CtbVect2<double>(focal * s * ux + cx, focal * aspect * s * uy + cy);
    return true;
  }

  bool Contains(const CtbVect2<double>& p, double margin = 0) const {
    return p.x >= margin && p.y >= margin && p.x <= width - 1 - margin && p.y <= height - 1 - margin;
  }
};

// R2 R1^T: the turn from the first camera's axes to the second's.
inline CtbMatrix33 RelativeRotation(const SceneCamera& first, const SceneCamera& second) {
  CtbMatrix33 out;
  (second.Rotation() * first.Rotation().Transpose()).CopyTo(out);
  return out;
}

// K2 R2 R1^T K1^-1, normalised to h33 = 1: maps undistorted positions of the first view onto those
// of the second (exact for views without distortion).
inline CtbMatrix33 GroundTruthHomography(const SceneCamera& first, const SceneCamera& second) {
  SceneMatrix h = second.Intrinsic() * second.Rotation() * first.Rotation().Transpose() * first.IntrinsicInverse();
  const double s = h.m[8];
  for (double& e : h.m) e /= s;
  CtbMatrix33 out;
  h.CopyTo(out);
  return out;
}

// The angle, in degrees, of the rotation a b^T (0 when the two rotations agree).
inline double RotationGapDegrees(const CtbMatrix33& a, const CtbMatrix33& b) {
  double trace = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) trace += a.m[3 * i + j] * b.m[3 * i + j];
  const double c = std::clamp((trace - 1) / 2, -1.0, 1.0);
  return std::acos(c) * (180.0 / 3.14159265358979323846);
}

// A small deterministic generator for the scene (never the run-time one, whose state the code
// under test reseeds): splitmix64.
class SceneRandom {
 public:
  explicit SceneRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

 private:
  uint64_t state_;
};

// The textured sphere at infinity. The texture is a grid of texels over longitude (about the
// vertical axis) and latitude, each texel's value a fixed function of its indices: layers of
// blocks of several sizes, offset against each other, which gives corners at many scales and no
// repetition. Views sample it bilinearly between texels.
class SyntheticWorld {
 public:
  // `texelsAround` texels cover a full turn of longitude (4096: about 0.09 degree a texel, close to
  // a pixel of a 700-pixel focal length); the latitude grid has the same spacing.
  explicit SyntheticWorld(uint32_t seed = 1, int texelsAround = 4096) : seed_(seed), around_(texelsAround) {}

  // Texture value of channel 0..2 at a unit world direction, 0 to 1.
  double Value(const double direction[3], int channel = 0) const;

  // An 8-bit grey view (values 25 to 230 before the view's tone).
  std::unique_ptr<CtbImageT<CtbGrayT<unsigned char>>> RenderGrey(const SceneCamera& camera) const;

  // A colour view; channel 0 (the grey texture) is green, the red and blue channels carry
  // textures of their own.
  std::unique_ptr<CtbImageT<CtbColor>> RenderColour(const SceneCamera& camera) const;

  // The scene's hash of 32 bits, for other scenes that want the same well-mixed values.
  static uint32_t Mix(uint32_t h);

 private:
  // A view whose every pixel is `pixelOf` the world direction it sees.
  template <class P, class PixelOf>
  std::unique_ptr<CtbImageT<P>> Render(const SceneCamera& camera, PixelOf pixelOf) const;

  // The scene's level of a texture value, 25 to 230.
  static double Level(double v) { return 25 + 205 * v; }
  // A value in [0, 1) for an integer cell of one layer.
  double Hash(int64_t a, int64_t b, uint32_t layer) const;
  static int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
  double Texel(int64_t i, int64_t j, int channel) const;

  uint32_t seed_;
  int64_t around_;
};

// Corner pairs between two views: positions of the first view and their images in the second,
// under equal ids, with some second positions replaced by wrong ones.
struct CornerPairs {
  PointMap first;
  PointMap second;
  std::set<int> outliers;  // ids whose second position is wrong
};

// `count` pairs whose first position lies at least `margin` pixels inside the first view and whose
// true image lies at least `margin` inside the second. A fraction `outlierFraction` of them (rounded
// down) gets a wrong second position, uniform over the second view but at least `outlierGap` pixels
// from the true one. Every position gets uniform noise of up to `noise` pixels in each coordinate.
// Ids run from 0. Fewer pairs come back when the views hardly overlap.
inline CornerPairs MakeCornerPairs(const SceneCamera& first, const SceneCamera& second, int count,
                                   double outlierFraction, uint64_t seed, double noise = 0, double margin = 12,
                                   double outlierGap = 20) {
  CornerPairs pairs;
  SceneRandom random(seed);
  const int wrong = int(count * outlierFraction);
  int id = 0;
  for (int attempt = 0; attempt < 1000 * count && id < count; ++attempt) {
    const CtbVect2<double> p(random.Uniform(margin, first.width - 1 - margin),
                             random.Uniform(margin, first.height - 1 - margin));
    double d[3];
    first.DirectionOfPixel(p.x, p.y, d);
    CtbVect2<double> q;
    if (!second.PixelOfDirection(d, q) || !second.Contains(q, margin)) continue;
    pairs.first[id] = CtbVect2<double>(p.x + random.Uniform(-noise, noise), p.y + random.Uniform(-noise, noise));
    pairs.second[id] = CtbVect2<double>(q.x + random.Uniform(-noise, noise), q.y + random.Uniform(-noise, noise));
    ++id;
  }
  // Spread the wrong pairs over the ids.
  const int made = id;
  for (int w = 0; w < wrong && w < made; ++w) {
    const int target = int((int64_t(w) * made) / std::max(1, wrong));
    const CtbVect2<double> truth = pairs.second[target];
    CtbVect2<double> q;
    do {
      q = CtbVect2<double>(random.Uniform(0, second.width - 1), random.Uniform(0, second.height - 1));
    } while (std::hypot(q.x - truth.x, q.y - truth.y) < outlierGap);
    pairs.second[target] = q;
    pairs.outliers.insert(target);
  }
  return pairs;
}

// The root-mean-square gap, in pixels, between where H sends positions of the first view and where
// the scene does, over a grid of `step` pixels of the first view whose true image lies inside the
// second; -1 when no grid position does.
inline double HomographyRmsGap(const CtbMatrix33& h, const SceneCamera& first, const SceneCamera& second,
                               int step = 8) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < first.height; y += step) {
    for (int x = 0; x < first.width; x += step) {
      double d[3];
      first.DirectionOfPixel(x, y, d);
      CtbVect2<double> truth;
      if (!second.PixelOfDirection(d, truth) || !second.Contains(truth)) continue;
      const double w = h.m[6] * x + h.m[7] * y + h.m[8];
      const double mx = (h.m[0] * x + h.m[1] * y + h.m[2]) / w, my = (h.m[3] * x + h.m[4] * y + h.m[5]) / w;
      sum += (mx - truth.x) * (mx - truth.x) + (my - truth.y) * (my - truth.y);
      ++n;
    }
  }
  return n > 0 ? std::sqrt(sum / n) : -1;
}

}  // namespace testsupport
