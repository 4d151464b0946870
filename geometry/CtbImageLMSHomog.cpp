#include "geometry/CtbImageLMSHomog.h"

#include <cmath>

namespace {

// Products of triangle areas, and the unnormalised h33, below this size mean a degenerate sample.
const double kDegenerateProduct = 1e-10;

// Twice the signed area of the triangle p[i], p[j], p[k].
double DoubledArea(std::span<const CtbVect2<double>> p, int i, int j, int k) {
  return (p[j].x - p[i].x) * (p[k].y - p[i].y) - (p[j].y - p[i].y) * (p[k].x - p[i].x);
}

}  // namespace

CtbImageLMSHomog::CtbImageLMSHomog() { sampleSize = 4; }

CtbImageLMSHomog::CtbImageLMSHomog(int sampleCount_, int threshold_, int medianDivisor_)
    : CtbImageLMSGeneric<CtbMatrix33>(sampleCount_, threshold_, medianDivisor_) {
  sampleSize = 4;
}

bool CtbImageLMSHomog::Transform(const CtbVect2<double>& in, CtbVect2<double>& out, bool useResult) const {
  const double* h = (useResult ? result_ : working_).m;
  const double w = h[6] * in.x + h[7] * in.y + h[8];
  if (w == 0 || std::isnan(w)) return false;
  out = CtbVect2<double>((h[0] * in.x + h[1] * in.y + h[2]) / w, (h[3] * in.x + h[4] * in.y + h[5]) / w);
  return true;
}

// With p_i = (x_i, y_i, 1) the source and q_i the destination points, t the doubled triangle areas
// of the source and t' those of the destination, the homography is, up to scale,
//   G = sum over i = 0, 1, 2 of mu_i q_i c_i^T,
// where c_0 = p1 x p2, c_1 = p2 x p0, c_2 = p0 x p1 are the rows of the adjugate of [p0 p1 p2] and
// mu_0 = t'123 / (t012 t123), mu_1 = t'023 / (t012 t023), mu_2 = t'013 / (t012 t013) carry the
// fourth point's barycentric weights over from the source to the destination. G / G33 is the answer.
bool CtbImageLMSHomog::Solve(std::span<const CtbVect2<double>> p, std::span<const CtbVect2<double>> q, bool final) {
  working_ = CtbMatrix33::Identity();
  if (p.size() < 4 || q.size() < 4) return false;
  const double t012 = DoubledArea(p, 0, 1, 2);
  const double d0 = t012 * DoubledArea(p, 1, 2, 3);
  const double d1 = t012 * DoubledArea(p, 0, 2, 3);
  const double d2 = t012 * DoubledArea(p, 0, 1, 3);
  if (std::fabs(d0) < kDegenerateProduct || std::fabs(d1) < kDegenerateProduct ||
      std::fabs(d2) < kDegenerateProduct)
    return false;

  const double mu[3] = {DoubledArea(q, 1, 2, 3) / d0, DoubledArea(q, 0, 2, 3) / d1, DoubledArea(q, 0, 1, 3) / d2};
  const CtbVect3<double> c[3] = {
      CtbVect3<double>(p[1].y - p[2].y, p[2].x - p[1].x, p[1].x * p[2].y - p[1].y * p[2].x),
      CtbVect3<double>(p[2].y - p[0].y, p[0].x - p[2].x, p[2].x * p[0].y - p[2].y * p[0].x),
      CtbVect3<double>(p[0].y - p[1].y, p[1].x - p[0].x, p[0].x * p[1].y - p[0].y * p[1].x)};
  double g[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const double qi[3] = {q[i].x, q[i].y, 1.0};
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) g[3 * r + col] += mu[i] * qi[r] * c[i][col];
  }
  const double s = g[8];
  if (!(std::fabs(s) >= kDegenerateProduct)) return false;
  for (int e = 0; e < 8; ++e) working_.m[e] = g[e] / s;
  working_.m[8] = 1.0;
  if (final) result_ = working_;
  return true;
}
