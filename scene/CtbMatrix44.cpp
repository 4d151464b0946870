#include "scene/CtbMatrix44.h"

#include <cmath>
#include <utility>

namespace {

// Pivots and diagonal elements this close to zero are treated as zero by the inverse.
constexpr double kPivotEpsilon = 1e-15;
// A ray closer to parallel than this misses the plane.
constexpr double kParallelEpsilon = 1e-10;

bool IsPivot(double value) { return value > kPivotEpsilon || value < -kPivotEpsilon; }

}  // namespace

CtbMatrix44::CtbMatrix44() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

CtbMatrix44::CtbMatrix44(const double (&elements)[16]) {
  for (int i = 0; i < 16; ++i) m[i] = elements[i];
}

void CtbMatrix44::Copy(const CtbMatrix44& other) {
  for (int i = 0; i < 16; ++i) m[i] = other.m[i];
}

void CtbMatrix44::Multiply(CtbMatrix44& result, const CtbMatrix44& a, const CtbMatrix44& b) {
  // Formed in a local array first, so the result may be either operand.
  double product[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      product[4 * i + j] = a.m[4 * i + 0] * b.m[0 + j] + a.m[4 * i + 1] * b.m[4 + j] +
                           a.m[4 * i + 2] * b.m[8 + j] + a.m[4 * i + 3] * b.m[12 + j];
    }
  }
  for (int i = 0; i < 16; ++i) result.m[i] = product[i];
}

CtbMatrix44 CtbMatrix44::Inverse() const {
  // Rows and columns of the stored grid: W[r][c] is element 4r + c.
  double w[4][4];
  double x[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      w[r][c] = m[4 * r + c];
      x[r][c] = r == c ? 1.0 : 0.0;
    }
  }

  // Forward elimination with partial pivoting (the earlier row wins a tie).
  for (int i = 0; i < 4; ++i) {
    int pivotRow = i;
    double best = w[i][i] * w[i][i];
    for (int r = i + 1; r < 4; ++r) {
      const double square = w[r][i] * w[r][i];
      if (square > best) {
        best = square;
        pivotRow = r;
      }
    }
    if (pivotRow != i) {
      std::swap(w[i], w[pivotRow]);
      std::swap(x[i], x[pivotRow]);
    }
    if (!IsPivot(w[i][i])) continue;
    for (int j = i + 1; j < 4; ++j) {
      const double f = w[j][i] / w[i][i];
      for (int c = 0; c < 4; ++c) {
        w[j][c] -= f * w[i][c];
        x[j][c] -= f * x[i][c];
      }
      w[j][i] = 0.0;
    }
  }

  // Unit diagonal where there is one.
  for (int i = 0; i < 4; ++i) {
    if (!IsPivot(w[i][i])) continue;
    const double d = w[i][i];
    for (int c = 0; c < 4; ++c) {
      w[i][c] /= d;
      x[i][c] /= d;
    }
    w[i][i] = 1.0;
  }

  // Back substitution above the diagonal, column by column within each row.
  for (int r = 0; r < 3; ++r) {
    for (int c = r + 1; c < 4; ++c) {
      const double f = w[r][c];
      for (int k = 0; k < 4; ++k) {
        w[r][k] -= f * w[c][k];
        x[r][k] -= f * x[c][k];
      }
      w[r][c] = 0.0;
    }
  }

  CtbMatrix44 inverse;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) inverse.m[4 * r + c] = x[r][c];
  }
  return inverse;
}

bool CtbMatrix44::operator==(const CtbMatrix44& other) const {
  for (int i = 0; i < 16; ++i) {
    if (m[i] != other.m[i]) return false;
  }
  return true;
}

CtbVect3<double> CtbMatrix44::TransformPoint(const CtbVect3<double>& p) const {
  return CtbVect3<double>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

CtbVect3<double> CtbMatrix44::TransformDirection(const CtbVect3<double>& d) const {
  return CtbVect3<double>(m[0] * d.x + m[4] * d.y + m[8] * d.z,
                          m[1] * d.x + m[5] * d.y + m[9] * d.z,
                          m[2] * d.x + m[6] * d.y + m[10] * d.z);
}

CtbVect4 CtbMatrix44::TransformVector(const CtbVect4& v) const {
  double out[4];
  for (int j = 0; j < 4; ++j) out[j] = v.x * m[j] + v.y * m[4 + j] + v.z * m[8 + j] + v.w * m[12 + j];
  return CtbVect4(out[0], out[1], out[2], out[3]);
}

bool IntersectPlaneRay(const CtbPlane& plane, const CtbRay& ray, CtbVect3<double>& point) {
  const CtbVect3<double> normal(plane.x, plane.y, plane.z);
  const double g = normal.Dot(ray.direction);
  if (std::fabs(g) < kParallelEpsilon) return false;
  const double t = (normal.Dot(ray.origin) + plane.w) / g;
  point = ray.origin - ray.direction * t;
  return true;
}
