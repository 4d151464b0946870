#include "app/CbrevRowSeams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "app/kernel/CqlkKernel.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/CtbDisto1Camera.h"
#include "image/CtbImage.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/CtbMosaic.h"

namespace {

constexpr int kLeastSamples = 200;
// The shots are compared at about this many points across their shorter side, whatever their size:
// each point the mean of the pixels it stands for, so that the comparison sees the scene and little
// of the sensor's noise.
constexpr int kPointsAcross = 96;
// Fine-scale noise is estimated from at most about this many pixels of a shot.
constexpr int kNoiseProbes = 200000;
// A shot is too plain to tell where what the overlap shows varies less than its noise.
constexpr double kLeastSignalToNoise = 1.0;
// Rounding a point's mean to whole levels adds the variance of a uniform step.
constexpr double kRoundingVariance = 1.0 / 12.0;

double Grey(const CtbColor& c) { return (double(c.red) + c.green + c.blue) / 3.0; }

// The variance of a shot's noise at its own pixels, from how far each pixel stands off its
// neighbours: the 3x3 mask that is the product of two second differences ignores any level, slope
// and curve of the scene across three pixels and sums white noise of variance v to variance 36 v.
// The median absolute response stands for the noise where edges and texture are few, and the
// noise of plain parts is what matters here: 0.6745 sigma is the median absolute value of a normal
// deviate.
double FineNoiseVariance(const CtbImageT<CtbColor>& image) {
  const int w = image.GetWidth(), h = image.GetHeight();
  if (w < 3 || h < 3) return 0;
  const double probes = double(w - 2) * double(h - 2);
  const int stride = std::max(1, int(std::ceil(std::sqrt(probes / kNoiseProbes))));
  std::vector<float> responses;
  responses.reserve(size_t(probes / (double(stride) * stride)) + 1);
  for (int y = 1; y < h - 1; y += stride) {
    const CtbColor* up = image.Row(y - 1);
    const CtbColor* row = image.Row(y);
    const CtbColor* down = image.Row(y + 1);
    for (int x = 1; x < w - 1; x += stride) {
      const double r = Grey(up[x - 1]) - 2 * Grey(up[x]) + Grey(up[x + 1]) -
                       2 * (Grey(row[x - 1]) - 2 * Grey(row[x]) + Grey(row[x + 1])) + Grey(down[x - 1]) -
                       2 * Grey(down[x]) + Grey(down[x + 1]);
      responses.push_back(float(std::fabs(r)));
    }
  }
  if (responses.empty()) return 0;
  const auto middle = responses.begin() + std::ptrdiff_t(responses.size() / 2);
  std::nth_element(responses.begin(), middle, responses.end());
  const double sigma = *middle / (6 * 0.6745);
  return sigma * sigma;
}

// A shot's image as the stitch reads it, reduced to the points it is compared at (the grey mean of
// the pixels each stands for), with the noise those points carry. The image is held from the kernel
// only while it is reduced: a check of many pairs reduces each shot once and keeps the points alone,
// which matters in High Definition, where the kernel keeps the photographs at their full size.
class HeldShot {
 public:
  HeldShot(CqlkKernel& kernel, int id) {
    CtbImage* const image = kernel.AcquireShotImage(id, 0);
    struct Release {
      CqlkKernel& kernel;
      CtbImage* image;
      ~Release() { kernel.ReleaseShotImage(image); }
    } const release{kernel, image};
    const CtbShot* shot = kernel.GetDatabase()->GetShot(id);
    if (!image || image->IsEmpty() || !shot || shot->GetWidth() <= 0 || shot->GetHeight() <= 0) return;
    const CtbImageT<CtbColor>* colour = dynamic_cast<const CtbImageT<CtbColor>*>(image);
    std::unique_ptr<CtbImageT<CtbColor>> converted;
    if (!colour) {
      // Other pixel kinds (16 bits a channel, grey) are read through a copy held while reducing.
      converted = std::make_unique<CtbImageT<CtbColor>>(*image);
      if (converted->IsEmpty()) return;
      colour = converted.get();
    }
    const int w = colour->GetWidth(), h = colour->GetHeight();
    const double reduction = std::max(1.0, double(std::min(w, h)) / kPointsAcross);
    m_width = std::max(1, int(std::lround(w / reduction)));
    m_height = std::max(1, int(std::lround(h / reduction)));
    std::unique_ptr<CtbImageT<CtbColor>> reduced;
    if (m_width < w || m_height < h) {
      reduced.reset(colour->Resample(m_width, m_height));
      if (!reduced || reduced->IsEmpty()) return;
    }
    const CtbImageT<CtbColor>& points = reduced ? *reduced : *colour;
    m_grey.resize(size_t(m_width) * m_height);
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x) m_grey[size_t(y) * m_width + x] = Grey(points.Row(y)[x]);
    // From the shot's camera frame (the working size the kernel records it at) to the image held,
    // then to the points: each point stands for the block of pixels whose middle it is.
    m_pointX = double(w) / m_width;
    m_pointY = double(h) / m_height;
    m_toHeldX = double(w) / shot->GetWidth();
    m_toHeldY = double(h) / shot->GetHeight();
    // White noise keeps of its variance what the reduction's weights let through: about a block's
    // worth less when each point is the weighed sum of the pixels about it.
    m_noise = FineNoiseVariance(*colour) * ResampledNoiseShare(w, m_width) * ResampledNoiseShare(h, m_height) +
              (reduced ? kRoundingVariance : 0.0);
  }
  HeldShot(const HeldShot&) = delete;
  HeldShot& operator=(const HeldShot&) = delete;

  bool IsReady() const { return !m_grey.empty(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  double Noise() const { return m_noise; }
  double Point(int x, int y) const { return m_grey[size_t(y) * m_width + x]; }

  // The camera frame's position of point (x, y), and back.
  CtbVect2<double> FrameOfPoint(double x, double y) const {
    return CtbVect2<double>(((x + 0.5) * m_pointX - 0.5) / m_toHeldX, ((y + 0.5) * m_pointY - 0.5) / m_toHeldY);
  }
  CtbVect2<double> PointOfFrame(const CtbVect2<double>& p) const {
    return CtbVect2<double>((p.x * m_toHeldX + 0.5) / m_pointX - 0.5, (p.y * m_toHeldY + 0.5) / m_pointY - 0.5);
  }

  // The grey value between the points at (x, y), inside the points' grid, and the sum of the squared
  // weights the four neighbours are read with: the share of one point's noise the value keeps.
  double Bilinear(double x, double y, double& weightSquares) const {
    const int x0 = std::min(int(x), m_width - 2), y0 = std::min(int(y), m_height - 2);
    const double fx = x - x0, fy = y - y0;
    weightSquares = ((1 - fx) * (1 - fx) + fx * fx) * ((1 - fy) * (1 - fy) + fy * fy);
    const double top = Point(x0, y0) + (Point(x0 + 1, y0) - Point(x0, y0)) * fx;
    const double bottom = Point(x0, y0 + 1) + (Point(x0 + 1, y0 + 1) - Point(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
  }

 private:
  std::vector<double> m_grey;
  int m_width = 0, m_height = 0;
  double m_pointX = 1, m_pointY = 1;
  double m_toHeldX = 1, m_toHeldY = 1;
  double m_noise = 0;
};

// The grey values a shot shows at the compared points, less the smooth part of them: a quadratic
// in the shot's own frame (the light's fall-off towards the corners, an exposure's gradient and the
// slow brightening of a sky towards the horizon, which differ from shot to shot or are alike in any
// two parts of a sky). What is left is the scene's structure, which tells one part from another.
class Residuals {
 public:
  void Add(double x, double y, double value) {
    const std::array<double, 6> terms = Terms(x, y);
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) m_normal[i][j] += terms[i] * terms[j];
      m_right[i] += terms[i] * value;
    }
    m_samples.push_back({x, y, value});
  }

  // The residuals, in the order added (empty when the fit cannot be made).
  std::vector<double> Solve() const {
    std::array<std::array<double, 7>, 6> m{};
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) m[i][j] = m_normal[i][j];
      m[i][6] = m_right[i];
    }
    for (int c = 0; c < 6; ++c) {
      int pivot = c;
      for (int r = c + 1; r < 6; ++r)
        if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
      if (!(std::fabs(m[pivot][c]) > 1e-9 * (1 + std::fabs(m_normal[0][0])))) return {};
      std::swap(m[c], m[pivot]);
      for (int r = 0; r < 6; ++r) {
        if (r == c) continue;
        const double f = m[r][c] / m[c][c];
        for (int k = c; k < 7; ++k) m[r][k] -= f * m[c][k];
      }
    }
    std::vector<double> out;
    out.reserve(m_samples.size());
    for (const Sample& s : m_samples) {
      const std::array<double, 6> terms = Terms(s.x, s.y);
      double fit = 0;
      for (int i = 0; i < 6; ++i) fit += terms[i] * m[i][6] / m[i][i];
      out.push_back(s.value - fit);
    }
    return out;
  }

  // Coordinates are given in units of about the comparison grid's size, so that the terms stay
  // of one order.
  void SetScale(double scale) { m_scale = scale; }

 private:
  struct Sample {
    double x, y, value;
  };
  std::array<double, 6> Terms(double x, double y) const {
    const double u = x / m_scale, v = y / m_scale;
    return {1, u, v, u * u, u * v, v * v};
  }

  double m_scale = 1;
  double m_normal[6][6] = {};
  double m_right[6] = {};
  std::vector<Sample> m_samples;
};

CbrevRowSeams::Agreement CompareHeld(const CtbMosaic& mosaic, int a, const HeldShot& pa, int b,
                                     const HeldShot& pb);

}  // namespace

std::optional<std::pair<int, int>> CbrevRowSeams::FirstUnjoinedPair() {
  CtbStitch* stitch = m_kernel.GetSelectedStitch();
  if (!stitch) return std::nullopt;
  CtbMosaic mosaic;
  m_kernel.BuildMosaic(*stitch, mosaic);
  // Each shot is reduced once, however many pairs it is compared in.
  std::map<int, std::unique_ptr<HeldShot>> held;
  const auto Held = [&](int id) -> const HeldShot& {
    std::unique_ptr<HeldShot>& slot = held[id];
    if (!slot) slot = std::make_unique<HeldShot>(m_kernel, id);
    return *slot;
  };
  for (const auto& [id, shot] : stitch->members) {
    CqlStitchingComputationBasic::ShotOverlaps overlaps;
    int count = 0;
    m_kernel.FindOverlappingShots(mosaic, id, kLeastOverlap, overlaps, count);
    for (const auto& [other, fraction] : overlaps) {
      if (other <= id || !stitch->members.count(other)) continue;
      if (!m_kernel.GetDatabase()->GetShot(id) || !m_kernel.GetDatabase()->GetShot(int(other)) ||
          !mosaic.HasShot(id) || !mosaic.HasShot(int(other)))
        continue;
      if (!CompareHeld(mosaic, id, Held(id), int(other), Held(int(other))).Joins())
        return std::make_pair(id, int(other));
    }
  }
  return std::nullopt;
}

std::optional<int> CbrevRowSeams::FirstLoneShot() {
  CtbStitch* stitch = m_kernel.GetSelectedStitch();
  if (!stitch || stitch->members.size() < 2) return std::nullopt;
  CtbMosaic mosaic;
  m_kernel.BuildMosaic(*stitch, mosaic);
  for (const auto& [id, shot] : stitch->members) {
    CqlStitchingComputationBasic::ShotOverlaps overlaps;
    int count = 0;
    m_kernel.FindOverlappingShots(mosaic, id, kLeastJoin, overlaps, count);
    if (overlaps.empty()) return id;
  }
  return std::nullopt;
}

CbrevRowSeams::Agreement CbrevRowSeams::Compare(int a, int b) {
  CtbStitch* stitch = m_kernel.GetSelectedStitch();
  if (!stitch) return Agreement();
  CtbMosaic mosaic;
  m_kernel.BuildMosaic(*stitch, mosaic);
  return Compare(mosaic, a, b);
}

namespace {

// How well shots a and b, reduced to their points, agree where the mosaic lays them over each other.
CbrevRowSeams::Agreement CompareHeld(const CtbMosaic& mosaic, int a, const HeldShot& pa, int b,
                                     const HeldShot& pb) {
  using Agreement = CbrevRowSeams::Agreement;
  const Agreement cannotTell;
  if (!pa.IsReady() || !pb.IsReady() || pb.Width() < 2 || pb.Height() < 2) return cannotTell;
  const CtbDisto1Camera ca = mosaic.GetCamera(a).GetCamera(), cb = mosaic.GetCamera(b).GetCamera();
  const CtbVect3<double> axisB = CtbDisto1Camera::PixelToWorldRay(
      cb, CtbVect2<double>(mosaic.GetCamera(b).principalX, mosaic.GetCamera(b).principalY));
  Residuals residualsA, residualsB;
  residualsA.SetScale(std::max(pa.Width(), pa.Height()));
  residualsB.SetScale(std::max(pb.Width(), pb.Height()));
  double weightSquares = 0;
  int n = 0;
  for (int y = 0; y < pa.Height(); ++y)
    for (int x = 0; x < pa.Width(); ++x) {
      const CtbVect3<double> ray = CtbDisto1Camera::PixelToWorldRay(ca, pa.FrameOfPoint(x, y));
      if (ray.Dot(axisB) <= 0) continue;
      const CtbVect2<double> q = pb.PointOfFrame(cb.Project(ray));
      if (!(q.x >= 0 && q.y >= 0 && q.x <= pb.Width() - 1 && q.y <= pb.Height() - 1)) continue;
      double share = 0;
      const double gb = pb.Bilinear(q.x, q.y, share);
      residualsA.Add(x, y, pa.Point(x, y));
      residualsB.Add(q.x, q.y, gb);
      weightSquares += share;
      ++n;
    }
  if (n < kLeastSamples) return cannotTell;
  const std::vector<double> ra = residualsA.Solve(), rb = residualsB.Solve();
  if (ra.size() != size_t(n) || rb.size() != size_t(n)) return cannotTell;
  double varA = 0, varB = 0, cov = 0;
  for (int i = 0; i < n; ++i) {
    varA += ra[size_t(i)] * ra[size_t(i)];
    varB += rb[size_t(i)] * rb[size_t(i)];
    cov += ra[size_t(i)] * rb[size_t(i)];
  }
  varA /= n;
  varB /= n;
  cov /= n;
  // What each side shows is the scene's structure plus its noise; the second side is read between
  // its points, which averages away part of the noise.
  const double noiseA = pa.Noise(), noiseB = pb.Noise() * weightSquares / n;
  const double signalA = varA - noiseA, signalB = varB - noiseB;
  if (!(signalA > kLeastSignalToNoise * noiseA) || !(signalB > kLeastSignalToNoise * noiseB)) return cannotTell;
  // Two noisy views of one scene correlate at most at the geometric mean of the shares of their
  // variance that the scene makes; the bar is a fraction of that.
  Agreement out;
  out.plain = false;
  out.correlation = cov / std::sqrt(varA * varB);
  out.least = CbrevRowSeams::kLeastCorrelation * std::sqrt(signalA / varA * signalB / varB);
  return out;
}

}  // namespace

CbrevRowSeams::Agreement CbrevRowSeams::Compare(const CtbMosaic& mosaic, int a, int b) {
  if (!m_kernel.GetDatabase()->GetShot(a) || !m_kernel.GetDatabase()->GetShot(b) || !mosaic.HasShot(a) ||
      !mosaic.HasShot(b))
    return Agreement();
  const HeldShot pa(m_kernel, a), pb(m_kernel, b);
  return CompareHeld(mosaic, a, pa, b, pb);
}
