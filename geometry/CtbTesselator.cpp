#include "geometry/CtbTesselator.h"

#include <algorithm>
#include <cmath>

#include "geometry/CtbVect3.h"

namespace {

// Below this the polygon has no area, an edge no length, a normal no direction away from z.
constexpr double kTiny = 1e-10;
// Turns 1 - cos(angle), from 0 (a spike) to 2 (a straight angle), into a 24-bit priority.
constexpr double kPriorityScale = 8388607.5;
// Priorities sit below this; the marks above it are never cut as ears.
constexpr uint32_t kCandidateLimit = 0x10000000;
constexpr double kLargeEarShare = 0.75;

double CrossFromStart(double su, double sv, double eu, double ev, double pu, double pv) {
  return eu * (pv - sv) - ev * (pu - su);
}

}  // namespace

void TesselatorVertex::Clear() { *this = TesselatorVertex{}; }

CtbTesselator::~CtbTesselator() = default;

void CtbTesselator::Clear() { vertices_.clear(); }

void CtbTesselator::Reserve(int n) {
  if (n > 0) vertices_.reserve(static_cast<std::size_t>(n));
}

bool CtbTesselator::EmitPolygon(const int*, int) { return false; }

void CtbTesselator::AddVertex(double x, double y, double z) {
  TesselatorVertex vertex{};
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  vertices_.push_back(vertex);
}

bool CtbTesselator::Tesselate() {
  int n = static_cast<int>(vertices_.size());
  if (n < 3) return false;
  if (n == 3) {
    EmitTriangle(0, 1, 2);
    return true;
  }

  // Newell's normal; its length is twice the polygon's area.
  CtbVect3<double> normal;
  for (int i = 0; i < n; ++i) {
    const TesselatorVertex& a = vertices_[i];
    const TesselatorVertex& b = vertices_[(i + 1) % n];
    normal.x += (a.y - b.y) * (a.z + b.z);
    normal.y += (a.z - b.z) * (a.x + b.x);
    normal.z += (a.x - b.x) * (a.y + b.y);
  }
  double area2 = std::sqrt(normal.Dot(normal));
  if (area2 < kTiny) return false;
  normal *= 1.0 / area2;
  ProjectOntoPlane(normal.x, normal.y, normal.z);

  indices_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) indices_[i] = i;
  int reflexOrDegenerate = EvaluateEars(0, n, area2);

  for (;;) {
    if (reflexOrDegenerate == 0 && EmitPolygon(indices_.data(), n)) return true;

    int chosen = -1;
    bool degenerate = false;
    for (;;) {
      chosen = ChooseEar(reflexOrDegenerate);
      if (chosen < 0) return false;
      degenerate = vertices_[indices_[chosen]].earWord == kDegenerate;
      if (degenerate || reflexOrDegenerate == 0 || !EarHoldsAnotherVertex(chosen)) break;
      vertices_[indices_[chosen]].earWord = kRejected;
    }

    const int before = (chosen + n - 1) % n;
    const int after = (chosen + 1) % n;
    EmitTriangle(indices_[before], indices_[chosen], indices_[after]);

    // The neighbours are counted again when they are re-evaluated below.
    for (int neighbour : {before, after}) {
      const uint32_t word = vertices_[indices_[neighbour]].earWord;
      if (word == kReflex || word == kDegenerate) --reflexOrDegenerate;
    }
    area2 -= vertices_[indices_[chosen]].earArea;
    indices_.erase(indices_.begin() + chosen);
    --n;
    reflexOrDegenerate += EvaluateEars((chosen + n - 1) % n, 2, area2);
    if (n < 4) break;
  }
  EmitTriangle(indices_[0], indices_[1], indices_[2]);
  return true;
}

void CtbTesselator::ProjectOntoPlane(double nx, double ny, double nz) {
  const double g = -std::sqrt(nx * nx + ny * ny);
  double f, h, l;
  if (g >= -kTiny) {
    // The normal runs along z: keep x and y, mirroring y when it points down.
    f = 0;
    h = l = nz > 0 ? 1 : -1;
  } else {
    l = nz;
    f = ny / g;
    h = -nx / g;
  }
  for (TesselatorVertex& vertex : vertices_) {
    vertex.u = l * h * vertex.x - l * f * vertex.y + g * vertex.z;
    vertex.v = f * vertex.x + h * vertex.y;
  }
}

// A degenerate corner at once (it is no longer counted), else the convex corner with the lowest
// priority, the lower position winning a tie; -1 when there is none.
int CtbTesselator::ChooseEar(int& reflexOrDegenerate) {
  const int n = static_cast<int>(indices_.size());
  int best = -1;
  uint32_t bestWord = kCandidateLimit;
  for (int position = n - 1; position >= 0; --position) {
    const uint32_t word = vertices_[indices_[position]].earWord;
    if (word == kDegenerate) {
      --reflexOrDegenerate;
      return position;
    }
    if (word < kCandidateLimit && word <= bestWord) {
      best = position;
      bestWord = word;
    }
  }
  return best;
}

// Whether any other vertex of the polygon lies in the ear at the position, borders included.
bool CtbTesselator::EarHoldsAnotherVertex(int chosen) const {
  const int n = static_cast<int>(indices_.size());
  const int before = (chosen + n - 1) % n;
  const int after = (chosen + 1) % n;
  const TesselatorVertex& c = vertices_[indices_[chosen]];
  const TesselatorVertex& q = vertices_[indices_[after]];
  const TesselatorVertex& p = vertices_[indices_[before]];
  for (int position = (after + 1) % n; position != before; position = (position + 1) % n) {
    const TesselatorVertex& t = vertices_[indices_[position]];
    const double s1 = CrossFromStart(c.u, c.v, q.u - c.u, q.v - c.v, t.u, t.v);
    const double s2 = CrossFromStart(q.u, q.v, p.u - q.u, p.v - q.v, t.u, t.v);
    const double s3 = CrossFromStart(p.u, p.v, c.u - p.u, c.v - p.v, t.u, t.v);
    if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) return true;
  }
  return false;
}

int CtbTesselator::EvaluateEars(int first, int count, double polygonArea2) {
  const int n = static_cast<int>(indices_.size());
  int counted = 0;
  for (int k = 0; k < count; ++k) {
    const int position = (first + k) % n;
    TesselatorVertex& c = vertices_[indices_[position]];
    const TesselatorVertex& p = vertices_[indices_[(position + n - 1) % n]];
    const TesselatorVertex& q = vertices_[indices_[(position + 1) % n]];
    const double e1u = p.u - c.u, e1v = p.v - c.v;
    const double e2u = q.u - c.u, e2v = q.v - c.v;
    const double length1 = std::sqrt(e1u * e1u + e1v * e1v);
    const double length2 = std::sqrt(e2u * e2u + e2v * e2v);
    if (length1 <= kTiny || length2 <= kTiny) {
      c.earWord = kDegenerate;
      c.earArea = 0;
      ++counted;
      continue;
    }
    c.earArea = e2u * e1v - e2v * e1u;
    if (c.earArea < 0) {
      c.earWord = kReflex;
      ++counted;
      continue;
    }
    // Rounding can take the cosine a hair beyond +-1.
    const double cosine = std::clamp((e1u * e2u + e1v * e2v) / (length1 * length2), -1.0, 1.0);
    c.earWord = static_cast<uint32_t>((1 - cosine) * kPriorityScale);
    if (c.earArea > kLargeEarShare * polygonArea2) c.earWord += kLargeEar;
  }
  return counted;
}

void CtbTesselator2::Clear() {
  CtbTesselator::Clear();
  triangles_.clear();
}

void CtbTesselator2::Reserve(int n) {
  if (n > 0) triangles_.reserve(static_cast<std::size_t>(n));
}

void CtbTesselator2::EmitTriangle(int a, int b, int c) { triangles_.push_back({a, b, c}); }
