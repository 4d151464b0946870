#include "app/CbrevRowSeams.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/kernel/CqlkKernel.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/CtbDisto1Camera.h"
#include "image/CtbImage.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/CtbMosaic.h"

namespace {

constexpr int kLeastSamples = 200;
// A grey spread below this (in 0..255 levels) is too plain to compare.
constexpr double kLeastSpread = 4.0;

// A shot's image as the stitch reads it, held from the kernel until the end of the comparison and
// read as grey values at points of the shot's camera frame.
class HeldShot {
 public:
  HeldShot(CqlkKernel& kernel, int id) : m_kernel(kernel), m_image(kernel.AcquireShotImage(id, 0)) {
    const CtbShot* shot = kernel.GetDatabase()->GetShot(id);
    if (!m_image || m_image->IsEmpty() || !shot || shot->GetWidth() <= 0 || shot->GetHeight() <= 0) return;
    m_colour = dynamic_cast<const CtbImageT<CtbColor>*>(m_image);
    if (!m_colour) {
      // Other pixel kinds (16 bits a channel, grey) are read through a copy held for this pair only.
      m_converted = std::make_unique<CtbImageT<CtbColor>>(*m_image);
      if (m_converted->IsEmpty()) m_converted.reset();
      m_colour = m_converted.get();
    }
    m_scaleX = m_colour ? double(m_colour->GetWidth()) / shot->GetWidth() : 1.0;
    m_scaleY = m_colour ? double(m_colour->GetHeight()) / shot->GetHeight() : 1.0;
  }
  ~HeldShot() { m_kernel.ReleaseShotImage(m_image); }
  HeldShot(const HeldShot&) = delete;
  HeldShot& operator=(const HeldShot&) = delete;

  bool IsReady() const { return m_colour != nullptr; }
  double Grey(double x, double y) const {
    const CtbColor c = m_colour->GetPixelBilinear(x * m_scaleX, y * m_scaleY);
    return (double(c.red) + c.green + c.blue) / 3.0;
  }

 private:
  CqlkKernel& m_kernel;
  CtbImage* m_image;
  std::unique_ptr<CtbImageT<CtbColor>> m_converted;
  const CtbImageT<CtbColor>* m_colour = nullptr;
  // From the shot's camera frame to the image held (the same frame, unless the kernel says otherwise).
  double m_scaleX = 1, m_scaleY = 1;
};

}  // namespace

std::optional<std::pair<int, int>> CbrevRowSeams::FirstUnjoinedPair() {
  CtbStitch* stitch = m_kernel.GetSelectedStitch();
  if (!stitch) return std::nullopt;
  CtbMosaic mosaic;
  m_kernel.BuildMosaic(*stitch, mosaic);
  for (const auto& [id, shot] : stitch->members) {
    CqlStitchingComputationBasic::ShotOverlaps overlaps;
    int count = 0;
    m_kernel.FindOverlappingShots(mosaic, id, kLeastOverlap, overlaps, count);
    for (const auto& [other, fraction] : overlaps) {
      if (other <= id || !stitch->members.count(other)) continue;
      if (Correlation(mosaic, id, other) < kLeastCorrelation) return std::make_pair(id, int(other));
    }
  }
  return std::nullopt;
}

double CbrevRowSeams::Correlation(const CtbMosaic& mosaic, int a, int b) {
  const CtbShot* sa = m_kernel.GetDatabase()->GetShot(a);
  const CtbShot* sb = m_kernel.GetDatabase()->GetShot(b);
  if (!sa || !sb || !mosaic.HasShot(a) || !mosaic.HasShot(b)) return 1.0;
  const HeldShot pa(m_kernel, a), pb(m_kernel, b);
  if (!pa.IsReady() || !pb.IsReady()) return 1.0;
  const CtbDisto1Camera ca = mosaic.GetCamera(a).GetCamera(), cb = mosaic.GetCamera(b).GetCamera();
  const CtbVect3<double> axisB = CtbDisto1Camera::PixelToWorldRay(
      cb, CtbVect2<double>(mosaic.GetCamera(b).principalX, mosaic.GetCamera(b).principalY));
  const int wa = sa->GetWidth(), ha = sa->GetHeight(), wb = sb->GetWidth(), hb = sb->GetHeight();
  // About a hundred points across the shorter side, whatever the shots' size.
  const int step = std::max(2, std::min(wa, ha) / 96);
  double n = 0, sumA = 0, sumB = 0, sumAA = 0, sumBB = 0, sumAB = 0;
  for (int y = step / 2; y < ha - 1; y += step)
    for (int x = step / 2; x < wa - 1; x += step) {
      const CtbVect3<double> ray = CtbDisto1Camera::PixelToWorldRay(ca, CtbVect2<double>(x, y));
      if (ray.Dot(axisB) <= 0) continue;
      const CtbVect2<double> q = cb.Project(ray);
      if (!(q.x >= 1 && q.y >= 1 && q.x < wb - 2 && q.y < hb - 2)) continue;
      const double ga = pa.Grey(x, y), gb = pb.Grey(q.x, q.y);
      n += 1;
      sumA += ga;
      sumB += gb;
      sumAA += ga * ga;
      sumBB += gb * gb;
      sumAB += ga * gb;
    }
  if (n < kLeastSamples) return 1.0;
  const double varA = sumAA / n - (sumA / n) * (sumA / n), varB = sumBB / n - (sumB / n) * (sumB / n);
  if (varA < kLeastSpread * kLeastSpread || varB < kLeastSpread * kLeastSpread) return 1.0;
  return (sumAB / n - (sumA / n) * (sumB / n)) / std::sqrt(varA * varB);
}
